// The border library: the designs a run knows, read from border files on
// first use and written back to the user's library file on request, and
// the operations on a design's parts. The library is the instance's list;
// each node's bytes are a BorderDesign and its name is the design's name.
#ifndef TALVENOR_BORDERS_LIBRARY_H
#define TALVENOR_BORDERS_LIBRARY_H

#include <cstdint>
#include <vector>

#include "borders.h"

namespace talvenor::borders {

// Defaults of a design made by a command.
constexpr COORD kDefaultDesignSize = 457200;
// The longest name a design keeps or a file holds, in bytes.
constexpr int32_t kNameBytes = 63;
// Whole turns and quarter turns in thousandths of a degree.
constexpr int64_t kFullTurn = 360000;
constexpr int64_t kQuarterTurn = 90000;

// Loading and saving. loadborderpaths loads the library once (the list
// stays NULL only when memory runs out); saveborderpaths writes it whole
// beside the library file and replaces that file only when every byte is
// on the disk: 0 when it could not (the old file is left as it was), 1
// also when there is no library to write.
int32_t loadborderpaths(BorderInstance *instance);
int32_t saveborderpaths(BorderInstance *instance);
int32_t loadborderpath(BorderInstance *instance, const char *folder);
int32_t loadborderfile(BorderInstance *instance, const char *path);
int32_t recursive_loadborder(BorderInstance *instance, struct FileHandle *file, int64_t size);
int32_t readbordernode(BorderInstance *instance, struct FileHandle *file, int64_t size);
// A "PATH" chunk's elements as a new design path handle (a 32-bit byte
// length, then the elements in memory form); NULL when memory runs out.
MHandle readpathdata(apphandle app, const uint8_t *data, uint32_t length);
int32_t writebordernode(BorderInstance *instance, struct IFFWriter *writer, BorderDesign *design);
int32_t writepathdata(apphandle app, struct IFFWriter *writer, const uint8_t *elements, uint32_t length);
// The path of the user's library file (special folder -28), the caller's
// to free with TV_FreePath; NULL when it cannot be built.
char *libraryFilePath(BorderInstance *instance);

// A native name's Unicode form as VNUM characters, cut to at most
// kNameBytes on a whole character; empty when it does not convert.
std::vector<uint8_t> unicodeName(apphandle app, const char *name);

// Designs. A new design is appended (findDesign's order is the list's,
// so callers sort after adding); its name is cut to kNameBytes on a whole
// character. NULL when memory runs out.
BorderDesign *newDesign(BorderInstance *instance, const char *name);
BorderDesign *findDesign(BorderInstance *instance, const char *name);
const char *designName(const BorderDesign *design);
int32_t renameDesign(BorderDesign *design, const char *name);
void sortLibrary(BorderInstance *instance);
// Unlinks and frees a design and its path.
void freeDesign(BorderDesign *design);
// A copy of a design path handle (the same bytes); NULL for none or when
// memory runs out.
MHandle copyDesignPath(MHandle path);
// A native name cut to at most `room` - 1 bytes on a whole character of
// the application's set.
void cutName(apphandle app, const char *name, char *out, int32_t room);

// Parts. The offset of the part header with the number in a design path
// (after the length word), or -1.
int64_t findPartOffset(MHandle path, uint16_t number);
int32_t delborderpath(apphandle app, BorderInstance *instance, BorderDesign *design, uint16_t number);
// Replaces or adds the part with the outline's elements (object-path
// memory form), its nominal width and height and a drawing box computed
// from the outline.
int32_t addPartFromOutline(apphandle app, BorderDesign *design, uint16_t number, COORD width, COORD height,
                           const uint8_t *outline, uint32_t length);
int16_t getpathbboxfunc(int32_t x0, int32_t y0, int32_t x1, int32_t y1, struct TVD_ProcessPathInfo *info);

}  // namespace talvenor::borders

#endif

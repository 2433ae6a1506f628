// The stream kind of file handles, served by the stream plug-ins: what the
// file handles call for FH_STREAM.
#ifndef TALVENOR_APP_MODSTREAM_H
#define TALVENOR_APP_MODSTREAM_H

#include "TalvenorApp.h"

namespace talvenor::app::mod {

// Asks the stream module `module` to open a stream over `file` (which stays
// the caller's) with the text after ':' as `argument`; the stream, or NULL.
void *openStream(apphandle app, const char *module, const char *argument, int32_t mode, FileHandle *file,
                 const TagItem *tags);

int32_t streamRead(FileHandle &file, void *buffer, uint32_t length, uint32_t &count);
int32_t streamWrite(FileHandle &file, const void *buffer, uint32_t length);
int32_t streamSeek(FileHandle &file, int32_t offset, int32_t mode);
uint32_t streamPosition(FileHandle &file);
uint32_t streamSize(FileHandle &file);
int32_t streamFlush(FileHandle &file);
void streamClose(FileHandle &file);

// Open stream handles lose their plug-ins; safe to call twice.
void closeStreams(apphandle app);

}  // namespace talvenor::app::mod

#endif

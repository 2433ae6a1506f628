// Shared inside the framework library: making records, used by start-up,
// and the rule for names that become folder and file names.
#ifndef TALVENOR_APP_INTERNAL_H
#define TALVENOR_APP_INTERNAL_H

#include <string_view>

#include "TalvenorApp.h"

namespace talvenor::app {

// A module-instance record of `parent`: a copy of it with lists of its own
// and the values a new module starts with; not yet among the parent's
// children. NULL when memory runs out.
apphandle copyRecord(apphandle parent);

// Frees every module-instance record made from `app`, children first.
void freeChildren(apphandle app);

// A node of `size` bytes named by its own copy of `name` (NULL: unnamed).
// NULL when the node or the copy cannot be allocated: a record never goes on
// without the name it was given.
void *createNamedNode(uint32_t size, const char *name);

// A name that names one entry of a folder and nothing else: not empty, not
// "." or "..", without '/'.
bool isPlainName(std::string_view name);

// The file watches made through `from` (a module's record that ends) go on
// under `to`, so that no watch names a record that is gone.
void handOverFileWatches(apphandle from, apphandle to);

// The length of the longest start of `text` that fits `limit` bytes and
// ends after a whole UTF-8 character.
size_t wholeCharacters(std::string_view text, size_t limit);

// The text of a debug line in an alert (type 1, button "Ok"), for DEBUGALERT.
void showDebugAlert(apphandle app, std::string_view text);

// Frees every tool bar of the record.
void freeToolbars(apphandle app);

// Ends a conversion of a built-in Unicode set: frees its state. Answers 0.
int32_t freeConversion(CSetConversion *conv);

}  // namespace talvenor::app

// ---------------------------------------------------------------------------
// Functions of areas not built yet. Each has its real signature and C
// linkage, so that the area's own definition, whatever its arguments, meets
// the stand-in at link time; the stand-ins sit in the files their areas will
// fill (scripts/stand-ins.sh lists them).

extern "C" {

// menuM.cpp: the menu bar from the MENU resource `id` (1 when built), the
// font menu under its item, the bar handed to the host, the bar freed; the
// plain-key menu equivalents of document windows switched on or off.
int32_t createmenubar(apphandle app, uint16_t id);
void add_font_menu(apphandle app);
void update_app_menu_bar(apphandle app);
void freemenubar(apphandle app);
void enabledocwindow(apphandle app, int32_t on);

// toolbar.cpp: the application's tool bar in a new document window.
void install_toolbar(WindowHandle *window);

}  // extern "C"

#endif

// The services of the command and macro engine that the application record
// uses. Until the engine exists, recorded commands carry no words of their
// own and no scripting library is ever loaded.
#include "TalvenorApp.h"

namespace {

// Sorts a command table ({name, handler} pairs up to a NULL name) in place
// by name ignoring case, so that look-ups can search it by halves.
template <class Entry>
int32_t sortCommandTable(apphandle app, Entry *table) {
  if (!table) return 0;
  int32_t count = 0;
  while (table[count].name) ++count;
  if (count == 0) return 0;
  OS_QuickSort(table, static_cast<size_t>(count), sizeof(Entry), [](const void *a, const void *b) {
    return OS_stricmp(static_cast<const Entry *>(a)->name, static_cast<const Entry *>(b)->name);
  });
  TV_dprintf(app, "sortmacrotable count:%d\n", count);
  return count;
}

}  // namespace

// The engine's recorded commands will own word lists, freed here with them.
void TV_FreeAppMacro(apphandle app) {
  if (app) OS_ClearList(app->recordedmacro);
}

int32_t sortmacrotable(apphandle app, MacroCommand *table) { return sortCommandTable(app, table); }

int32_t sorttvmacrotable(apphandle app, AppMacroCommand *table) { return sortCommandTable(app, table); }

// The scripting bridge will answer whether its library is loaded.
int32_t CanPlayExternal(apphandle) { return 0; }

/* TalvenorApp_protos.h: every exported function of the application
 * framework.
 *
 * One declaration a line, starting at column 0 with TVAPPAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorApp.h rather than this file.
 *
 * Contracts hold for a whole group unless a line of it says otherwise.
 * Results are 1 for success and 0 for failure, or a pointer that is NULL on
 * failure; a failure leaves what the caller can see as it was. A NULL record
 * or handle makes a call do nothing and answer 0 or NULL. What a call makes
 * and hands back is the caller's, to be ended with the group's free or close
 * function; what it finds belongs to its owner. Everything runs on the event
 * loop's thread. The variable-argument forms (V) collect their tags as the
 * A forms take them, with a debug line when there are too many.
 */
#ifndef TALVENOR_APP_PROTOS_H
#define TALVENOR_APP_PROTOS_H

/* clang-format off */

/* memory
 * The operating-system layer's blocks and handles (TalvenorOS_protos.h)
 * under the framework's names: zero-filled, NULL-safe, freed with TV_MFree /
 * TV_MHFree. The application record and TV_MHAlloc's flags are ignored.
 * Attributes, guards and available memory answer 0 and do nothing; there is
 * never a locked handle to report. */
TVAPPAPI void *TV_MAlloc(TVAPPPARAM apphandle app, size_t size);
TVAPPAPI void TV_MFree(TVAPPPARAM void *block);
TVAPPAPI MHandle TV_MHAlloc(TVAPPPARAM apphandle app, size_t size, uint32_t flags);
TVAPPAPI void TV_MHFree(TVAPPPARAM MHandle handle);
TVAPPAPI int32_t TV_MHRealloc(TVAPPPARAM MHandle handle, size_t size);
TVAPPAPI int32_t TV_MHGrow(TVAPPPARAM MHandle handle, size_t amount);
TVAPPAPI int32_t TV_MHShrink(TVAPPPARAM MHandle handle, size_t amount);
TVAPPAPI void *TV_MHLock(TVAPPPARAM MHandle handle);
TVAPPAPI void TV_MHUnlock(TVAPPPARAM MHandle handle);
TVAPPAPI uintptr_t TV_GetMHAttr(TVAPPPARAM MHandle handle, uint32_t tag);
TVAPPAPI void TV_SetMHAttr(TVAPPPARAM MHandle handle, const struct TagItem *tags);
TVAPPAPI void TV_MGuard(TVAPPPARAM void *block);
TVAPPAPI void TV_MHGuard(TVAPPPARAM MHandle handle);
TVAPPAPI size_t TV_GetAvailableMemory(TVAPPPARAMVOID);
TVAPPAPI size_t TV_MAvail(TVAPPPARAMVOID);
TVAPPAPI int32_t TV_AppDebugFindLockedMH(TVAPPPARAMVOID);

/* lists
 * The layer's lists and nodes under the framework's names, with the same
 * contracts; the application record is ignored. */
TVAPPAPI void *TV_CreateNodeA(TVAPPPARAM apphandle app, uint32_t size, const struct TagItem *tags);
TVAPPAPIV void *TV_CreateNode(TVAPPPARAM apphandle app, uint32_t size, ...);
TVAPPAPI void TV_FreeNode(TVAPPPARAM void *node);
TVAPPAPI uintptr_t TV_GetNodeAttr(TVAPPPARAM void *node, uint32_t tag);
TVAPPAPI void TV_SetNodeAttrA(TVAPPPARAM void *node, const struct TagItem *tags);
TVAPPAPIV void TV_SetNodeAttr(TVAPPPARAM void *node, ...);
TVAPPAPI void *TV_NextNode(TVAPPPARAM void *node);
TVAPPAPI void *TV_PrevNode(TVAPPPARAM void *node);
TVAPPAPI void *TV_FirstNode(TVAPPPARAM struct List *list);
TVAPPAPI void *TV_LastNode(TVAPPPARAM struct List *list);
TVAPPAPI void *TV_FindNodeName(TVAPPPARAM struct List *list, const char *name, int16_t casesensitive, int32_t *pos);
TVAPPAPI void *TV_FindNodeUserData(TVAPPPARAM struct List *list, uintptr_t data, int32_t *pos);
TVAPPAPI void *TV_FindNodePos(TVAPPPARAM struct List *list, int32_t index);
TVAPPAPI void *TV_FindNodeFunc(TVAPPPARAM struct List *list, OS_NodeTestFunc test, int32_t *pos);
TVAPPAPI void TV_AddNodeHead(TVAPPPARAM struct List *list, void *node);
TVAPPAPI void TV_AddNodeTail(TVAPPPARAM struct List *list, void *node);
TVAPPAPI void TV_AddNodeAfter(TVAPPPARAM struct List *list, void *after, void *node);
TVAPPAPI void TV_AddNodeBefore(TVAPPPARAM struct List *list, void *before, void *node);
TVAPPAPI int32_t TV_AddNodeSorted(TVAPPPARAM struct List *list, void *node, int16_t order, int16_t casesensitive);
TVAPPAPI int32_t TV_AddNodeSortedFunc(TVAPPPARAM struct List *list, void *node, OS_NodeCompareFunc compare);
TVAPPAPI void TV_RemoveNode(TVAPPPARAM void *node);
TVAPPAPI void *TV_RemoveNodeHead(TVAPPPARAM struct List *list);
TVAPPAPI void *TV_RemoveNodeTail(TVAPPPARAM struct List *list);
TVAPPAPI int32_t TV_CountNodes(TVAPPPARAM struct List *list);
TVAPPAPI int32_t TV_IsListEmpty(TVAPPPARAM struct List *list);
TVAPPAPI struct List *TV_CreateListA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV struct List *TV_CreateList(TVAPPPARAM apphandle app, ...);
TVAPPAPI void TV_FreeList(TVAPPPARAM struct List *list);
TVAPPAPI void TV_ClearList(TVAPPPARAM struct List *list);
TVAPPAPI uintptr_t TV_GetListAttr(TVAPPPARAM struct List *list, uint32_t tag);
TVAPPAPI void TV_SetListAttrA(TVAPPPARAM struct List *list, const struct TagItem *tags);
TVAPPAPIV void TV_SetListAttr(TVAPPPARAM struct List *list, ...);
TVAPPAPI void TV_SortList(TVAPPPARAM struct List *list, int16_t order, int16_t casesensitive);
TVAPPAPI void TV_SortListRange(TVAPPPARAM struct List *list, int16_t order, int16_t casesensitive, int32_t first, int32_t last);
TVAPPAPI void TV_SortListFunc(TVAPPPARAM struct List *list, OS_NodeCompareFunc compare);
TVAPPAPI void TV_SortListFuncRange(TVAPPPARAM struct List *list, OS_NodeCompareFunc compare, int32_t first, int32_t last);
TVAPPAPI void TV_SortListField(TVAPPPARAM struct List *list, int16_t order, int16_t casesensitive, int16_t item);
TVAPPAPI void TV_SortListFieldRange(TVAPPPARAM struct List *list, int16_t order, int16_t casesensitive, int16_t item, int32_t first, int32_t last);

/* debug output
 * Formats with the framework's own formatter (at most 2,047 bytes a line)
 * and writes where the application's DEBUG arguments send it; with a NULL
 * record, or before start-up read them, to standard output. */
TVAPPAPIV void TV_dprintf(TVAPPPARAM apphandle app, const char *format, ...);
TVAPPAPI void TV_vdprintf(TVAPPPARAM apphandle app, const char *format, va_list args);

/* application record
 * Attributes of the record that TV_AppInitA made (APPATTR_); unknown tags
 * are passed over, a NULL record ignored (0). Texts read are the record's. */
TVAPPAPI void TV_SetAppAttrA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV void TV_SetAppAttr(TVAPPPARAM apphandle app, ...);
TVAPPAPI uintptr_t TV_GetAppAttr(TVAPPPARAM apphandle app, uint32_t tag);

/* application services
 * TV_AppWaitState counts nested waits (the busy pointer shows while any is
 * open); TV_SetAppPointer answers the pointer id it replaces. TV_Help opens
 * the page of the application's help book (the book argument is not read);
 * 1 when it was handed to the desktop. TV_Beep sounds; TV_GetErrorString
 * has no error text here (NULL). Semaphores belong to the record, found by
 * name with case; with one thread, locking and unlocking do nothing and
 * TV_TryLockSemaphore answers 0. TV_FreeSemaphore takes one out of the
 * record and frees it (NULL ignored). */
TVAPPAPI void TV_AppWaitState(TVAPPPARAM apphandle app, int32_t wait);
TVAPPAPI uint16_t TV_SetAppPointer(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI int32_t TV_Help(TVAPPPARAM apphandle app, const char *book, const char *page, const char *anchor);
TVAPPAPI void TV_Beep(TVAPPPARAMVOID);
TVAPPAPI const char *TV_GetErrorString(TVAPPPARAMVOID);
TVAPPAPI struct AppSemaphore *TV_CreateSemaphore(TVAPPPARAM apphandle app, const char *name);
TVAPPAPI struct AppSemaphore *TV_FindSemaphore(TVAPPPARAM apphandle app, const char *name);
TVAPPAPI void TV_LockSemaphore(TVAPPPARAM struct AppSemaphore *semaphore);
TVAPPAPI void TV_UnlockSemaphore(TVAPPPARAM struct AppSemaphore *semaphore);
TVAPPAPI int32_t TV_TryLockSemaphore(TVAPPPARAM struct AppSemaphore *semaphore);
TVAPPAPI void TV_FreeSemaphore(TVAPPPARAM struct AppSemaphore *semaphore);

/* plug-in modules
 * TV_OpenModuleA scans the family's folder (MODTYPE_) once, loads what fits
 * the subtypes and answers the caller's list of module instances, NULL when
 * no module was found or memory ran out; TV_CloseModule ends the instances
 * and the list (NULL ignored). TV_DoModuleA calls the command in the
 * modules of the list and answers the module's result, 0 when none took it.
 * findmodule answers the path of a loaded module of that folder and name,
 * owned by the loader. mod_OpenLibrary opens a shared object by absolute
 * path (a debug line on failure); mod_GetLibrarySymbol and mod_CloseLibrary
 * ignore the record. destroymlist frees a list of module families. */
TVAPPAPI struct List *TV_OpenModuleA(TVAPPPARAM apphandle app, uint32_t type, uint32_t subtypes, const struct TagItem *tags);
TVAPPAPIV struct List *TV_OpenModule(TVAPPPARAM apphandle app, uint32_t type, uint32_t subtypes, ...);
TVAPPAPI void TV_CloseModule(TVAPPPARAM struct List *modules);
TVAPPAPI uintptr_t TV_DoModuleA(TVAPPPARAM struct List *modules, uint32_t command, uint32_t subtypes, void *object, const struct TagItem *tags);
TVAPPAPIV uintptr_t TV_DoModule(TVAPPPARAM struct List *modules, uint32_t command, uint32_t subtypes, void *object, ...);
TVAPPAPI int32_t TV_QueryModule(TVAPPPARAM struct List *modules, const char *name, uint32_t command);
TVAPPAPI void *TV_FindModuleFunc(TVAPPPARAM const struct ModuleFunction *table, uint32_t id);
TVAPPAPI const char *findmodule(TVAPPPARAM apphandle app, const char *folder, const char *name);
TVAPPAPI void destroymlist(TVAPPPARAM struct List *families);
TVAPPAPI void *mod_OpenLibrary(TVAPPPARAM apphandle app, const char *path, int32_t flags);
TVAPPAPI void *mod_GetLibrarySymbol(TVAPPPARAM apphandle app, void *library, const char *name);
TVAPPAPI void mod_CloseLibrary(TVAPPPARAM apphandle app, void *library);

/* program arguments and settings
 * Arguments and settings are items named by their first word (the key,
 * without case). Words answered belong to the record and last until the key
 * changes. A key set while temporary settings are loaded goes to those
 * and to the running settings. Loading and saving go through the settings
 * file at `path`, replaced durably; a failed load leaves the settings as
 * they were. TV_LoadTempSettings loads a missing or empty file as no
 * settings (a file still to be written) and answers 0 for a file there that
 * does not read. TV_FindArg
 * answers the index of the word equal to the keyword (without case) among
 * words 1 to count - 1, 0 when none; TV_FindAppArg answers 1 when the
 * record has the key. TV_SetAppArgData does nothing (0). */
TVAPPAPI int32_t TV_GetAppArgCV(TVAPPPARAM apphandle app, const char *key, int32_t *count, char ***words);
TVAPPAPI char *TV_GetAppArgData(TVAPPPARAM apphandle app, const char *key, int32_t index);
TVAPPAPI int32_t TV_FindAppArg(TVAPPPARAM apphandle app, const char *key);
TVAPPAPI int32_t TV_SetAppArgCV(TVAPPPARAM apphandle app, int32_t count, const char *const *words);
TVAPPAPI void TV_DeleteAppArg(TVAPPPARAM apphandle app, const char *key);
TVAPPAPI int32_t TV_SetAppArgData(TVAPPPARAMVOID);
TVAPPAPI int32_t TV_FindArg(TVAPPPARAM int32_t count, const char *const *words, const char *keyword);
TVAPPAPI int32_t TV_LoadSettings(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_SaveSettings(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_LoadTempSettings(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_SaveTempSettings(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_FreeTempSettings(TVAPPPARAM apphandle app);

/* framework start-up and clean-up
 * TV_AppInitA makes the application's record and starts the framework on it
 * (settings, arguments, resources, host layer); NULL when a step fails, with
 * what was started ended again. TV_AppCleanup ends it all and frees the
 * record. A module's record (TV_ModuleInitA) shares the application's lists
 * and folders and is ended with TV_ModuleCleanup or with its application.
 * TV_SystemInit cannot fail; TV_SystemCleanup does nothing. */
TVAPPAPI int32_t TV_SystemInit(TVAPPPARAMVOID);
TVAPPAPI void TV_SystemCleanup(TVAPPPARAMVOID);
TVAPPAPI apphandle TV_AppInitA(TVAPPPARAM int32_t argc, char **argv, const struct TagItem *tags);
TVAPPAPIV apphandle TV_AppInit(TVAPPPARAM int32_t argc, char **argv, ...);
TVAPPAPI void TV_AppCleanup(TVAPPPARAM apphandle app);
TVAPPAPI apphandle TV_ModuleInitA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV apphandle TV_ModuleInit(TVAPPPARAM apphandle app, ...);
TVAPPAPI void TV_ModuleCleanup(TVAPPPARAM apphandle child);

/* event loop
 * TV_AppEventHandler runs the loop until the application quits, and
 * TV_WinEventHandler a modal level for the window until it ends; both answer
 * 1 (0 for NULL). Sending delivers at once and answers the callback's answer
 * (0 when the window or application is busy or waiting); posting queues the
 * message for the loop, and does nothing while the window is busy. The APP_
 * forms take a second argument that is not read. Cancel and clear take the
 * window's queued messages away. A timer request belongs to the record's
 * list until TV_EndTimerRequest. */
TVAPPAPI int32_t TV_AppEventHandler(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_WinEventHandler(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI int16_t APP_SendWinMsg(TVAPPPARAM struct WindowHandle *window, void *ignored, uint16_t type, uint16_t id, uintptr_t data);
TVAPPAPI int16_t APP_SendWinMsgExt(TVAPPPARAM struct WindowHandle *window, void *ignored, uint16_t type, uint16_t id, uintptr_t data, uint16_t value);
TVAPPAPI void APP_PostWinMsg(TVAPPPARAM struct WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data);
TVAPPAPI void postwinmsg(TVAPPPARAM struct WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data, uint16_t value);
TVAPPAPI void cancelwinmsg(TVAPPPARAM struct WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data);
TVAPPAPI void clearpostedwinmsg(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI int32_t sendappmsg(TVAPPPARAM apphandle app, uint16_t type, uintptr_t value);
TVAPPAPI void postappmsg(TVAPPPARAM apphandle app, uint16_t type, uintptr_t value);
TVAPPAPI void clearpostedmsg(TVAPPPARAM apphandle app);
TVAPPAPI void freepostedmsg(TVAPPPARAM struct PostedMessage *node);
TVAPPAPI struct TimerRequest *TV_StartNewTimerRequest(TVAPPPARAM apphandle app, uint32_t date, uint32_t time, uint32_t flags, uint32_t userdata);
TVAPPAPI int32_t TV_EndTimerRequest(TVAPPPARAM struct TimerRequest *timer);

/* command and macro engine
 * A command (TV_BeginCmd) is the caller's until TV_ExecuteCmd or
 * TV_RecordCmd has taken it and TV_FreeCmd frees it (a command a macro holds
 * is left to the macro). executemacro runs a command line already split into
 * words and answers the command's result code, 0 for an unknown command.
 * TV_CreateArg and TV_DestroyArg are the layer's argument vectors and
 * TV_ParseArg its templates (OS_ParseArgv); they ignore the record. The sort
 * and find functions work on command tables: finds answer 1 and store the
 * entry's index when the name is there. Results and variables are set on the
 * record only while a script asks for them (otherwise the set answers 1 and
 * keeps nothing); an array given to a result or variable is taken over,
 * emptied, and still freed by the caller with TV_FreeMacroArray. A macro is
 * a list of commands: the caller's, freed with TV_FreeMacro (NULL ignored).
 * TV_ExtractMacro writes its text into `buffer` (at most `size` bytes) and
 * answers the bytes written; TV_MacroLength the size the whole text needs.
 * TV_BeginMacroArray ignores the record; TV_EndMacroArray does nothing (1).
 * Saving writes a new file at `path`. CanPlayExternal answers 1 once Python
 * is ready for scripts, starting it when it is not yet (the application
 * attribute answers whether scripts can be offered, without starting it);
 * TV_PlayExternalMacro runs a script file, 0 when none can run. */
TVAPPAPI struct MacroCmd *TV_BeginCmd(TVAPPPARAM apphandle app, const char *name);
TVAPPAPI int32_t TV_AddCmdStr(TVAPPPARAM struct MacroCmd *cmd, const char *word);
TVAPPAPI int32_t TV_AddCmdInt(TVAPPPARAM struct MacroCmd *cmd, int32_t value);
TVAPPAPI int32_t TV_EndCmd(TVAPPPARAM struct MacroCmd *cmd);
TVAPPAPI int32_t TV_ExecuteCmd(TVAPPPARAM struct MacroCmd *cmd);
TVAPPAPI void TV_FreeCmd(TVAPPPARAM struct MacroCmd *cmd);
TVAPPAPI int32_t TV_RecordCmd(TVAPPPARAM struct MacroCmd *cmd);
TVAPPAPI int32_t executemacro(TVAPPPARAM apphandle app, int32_t count, char **words);
TVAPPAPI int32_t TV_CreateArg(TVAPPPARAM apphandle app, const char *text, char ***words);
TVAPPAPI void TV_DestroyArg(TVAPPPARAM apphandle app, int32_t count, char **words);
TVAPPAPI int32_t TV_ParseArg(TVAPPPARAM apphandle app, int32_t count, char **words, uintptr_t *slots, const char *argtemplate);
TVAPPAPI int32_t sortmacrotable(TVAPPPARAM apphandle app, struct MacroCommand *table);
TVAPPAPI int32_t sorttvmacrotable(TVAPPPARAM apphandle app, struct AppMacroCommand *table);
TVAPPAPI int32_t findmacro(TVAPPPARAM int32_t *index, const char *name, const struct MacroCommand *table, int32_t count);
TVAPPAPI int32_t findtvmacro(TVAPPPARAM int32_t *index, const char *name, const struct AppMacroCommand *table, int32_t count);
TVAPPAPI int32_t findintmacro(TVAPPPARAM int32_t *index, const char *name, const struct AppMacroCommand *table, int32_t count);
TVAPPAPI int32_t TV_SetCmdResultStr(TVAPPPARAM apphandle app, const char *text);
TVAPPAPI int32_t TV_SetCmdResultInt(TVAPPPARAM apphandle app, int32_t value);
TVAPPAPI int32_t TV_SetCmdResultArray(TVAPPPARAM apphandle app, struct MacroArray *array);
TVAPPAPI void destroycmdresult(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_SetMacroVarStr(TVAPPPARAM apphandle app, const char *name, const char *text);
TVAPPAPI int32_t TV_SetMacroVarInt(TVAPPPARAM apphandle app, const char *name, int32_t value);
TVAPPAPI int32_t TV_SetMacroVarCOORD(TVAPPPARAM apphandle app, const char *name, COORD value, uint16_t unit);
TVAPPAPI int32_t TV_SetMacroVarDec(TVAPPPARAM apphandle app, const char *name, int32_t value, uint16_t divisor);
TVAPPAPI int32_t TV_SetMacroVarArray(TVAPPPARAM apphandle app, const char *name, struct MacroArray *array);
TVAPPAPI struct MacroArray *TV_BeginMacroArray(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_EndMacroArray(TVAPPPARAM struct MacroArray *array);
TVAPPAPI void TV_FreeMacroArray(TVAPPPARAM struct MacroArray *array);
TVAPPAPI int32_t TV_AddMacroArrayStr(TVAPPPARAM struct MacroArray *array, const char *name, const char *text);
TVAPPAPI int32_t TV_AddMacroArrayInt(TVAPPPARAM struct MacroArray *array, const char *name, int32_t value);
TVAPPAPI int32_t TV_AddMacroArrayCOORD(TVAPPPARAM struct MacroArray *array, const char *name, COORD value, uint16_t unit);
TVAPPAPI int32_t TV_AddMacroArrayDec(TVAPPPARAM struct MacroArray *array, const char *name, int32_t value, uint16_t divisor);
TVAPPAPI int32_t TV_AddMacroArrayArray(TVAPPPARAM struct MacroArray *array, const char *name, struct MacroArray *nested);
TVAPPAPI void clearmacrovarlist(TVAPPPARAM struct List *list);
TVAPPAPI struct List *TV_CreateMacro(TVAPPPARAM apphandle app, const char *text);
TVAPPAPI int32_t TV_PlayMacro(TVAPPPARAM apphandle app, struct List *macro);
TVAPPAPI int32_t TV_ExtractMacro(TVAPPPARAM struct List *macro, char *buffer, int32_t size);
TVAPPAPI int32_t TV_MacroLength(TVAPPPARAM struct List *macro);
TVAPPAPI struct List *TV_CreateAppMacro(TVAPPPARAM apphandle app);
TVAPPAPI struct List *TV_CreateAppMacroFunc(TVAPPPARAM apphandle app, TV_MacroMergeFunc merge);
TVAPPAPI void TV_FreeAppMacro(TVAPPPARAM apphandle app);
TVAPPAPI void TV_FreeMacro(TVAPPPARAM struct List *macro);
TVAPPAPI int32_t TV_SaveMacro(TVAPPPARAM apphandle app, struct List *macro, const char *path);
TVAPPAPI int32_t savepython(TVAPPPARAM apphandle app, struct List *macro, struct FileHandle *file, const char *path);
TVAPPAPI int32_t savearexx(TVAPPPARAM apphandle app, struct List *macro, struct FileHandle *file, const char *path);
TVAPPAPI int32_t InitScripting(TVAPPPARAM apphandle app);
TVAPPAPI void ExitScripting(TVAPPPARAM apphandle app);
TVAPPAPI int32_t CanPlayExternal(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_PlayExternalMacro(TVAPPPARAM apphandle app, const char *name, int32_t count, char **words);

/* strings and formatted output
 * Texts from TV_DuplicateString, TV_ConcatString and TV_StringPrintF are the
 * caller's, freed with TV_FreeString (NULL ignored); they ignore the record
 * and answer NULL for a NULL text or when memory runs out. The formatter is
 * the system's own, independent of the host locale (TalvenorApp.h gives its
 * conversions and sizes); TV_sprintf and TV_vsprintf answer the end of what
 * they wrote, NULL for a NULL buffer. Comparisons, copies and searches are
 * the layer's text functions with the same NULL rules: copies and searches do
 * nothing for NULL; the destination must hold the copy. The internal_ digit
 * writers write at `out`, never at or past `limit`, and answer where they
 * stopped, with no terminator. */
TVAPPAPI size_t TV_strlen(TVAPPPARAM const char *text);
TVAPPAPI char *TV_DuplicateString(TVAPPPARAM apphandle app, const char *text);
TVAPPAPI char *TV_ConcatString(TVAPPPARAM apphandle app, const char *a, const char *b);
TVAPPAPI void TV_FreeString(TVAPPPARAM char *text);
TVAPPAPIV char *TV_StringPrintF(TVAPPPARAM apphandle app, const char *format, ...);
TVAPPAPI char *TV_StringVPrintF(TVAPPPARAM apphandle app, const char *format, va_list args);
TVAPPAPIV char *TV_sprintf(TVAPPPARAM char *buffer, int32_t size, const char *format, ...);
TVAPPAPI char *TV_vsprintf(TVAPPPARAM char *buffer, int32_t size, const char *format, va_list args);
TVAPPAPI int32_t TV_strcmp(TVAPPPARAM const char *a, const char *b);
TVAPPAPI int32_t TV_strncmp(TVAPPPARAM const char *a, const char *b, int32_t n);
TVAPPAPI int32_t TV_stricmp(TVAPPPARAM const char *a, const char *b);
TVAPPAPI int32_t TV_strnicmp(TVAPPPARAM const char *a, const char *b, int32_t n);
TVAPPAPI int32_t TV_stricmptail(TVAPPPARAM const char *text, const char *tail);
TVAPPAPI char *TV_strcpy(TVAPPPARAM char *dest, const char *text);
TVAPPAPI char *TV_strncpy(TVAPPPARAM char *dest, const char *text, int32_t n);
TVAPPAPI void TV_strcpyupper(TVAPPPARAM char *dest, const char *text);
TVAPPAPI void TV_strcpylower(TVAPPPARAM char *dest, const char *text);
TVAPPAPI char *TV_strcat(TVAPPPARAM char *dest, const char *text);
TVAPPAPI char *TV_strpbrk(TVAPPPARAM const char *text, const char *set);
TVAPPAPI char *TV_strstr(TVAPPPARAM const char *text, const char *part);
TVAPPAPI char *TV_strchr(TVAPPPARAM const char *text, int32_t byte);
TVAPPAPI char *TV_strrchr(TVAPPPARAM const char *text, int32_t byte);
TVAPPAPI size_t TV_strspn(TVAPPPARAM const char *text, const char *set);
TVAPPAPI int32_t TV_toupper(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_tolower(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_isspace(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_isalpha(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_isalnum(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_isdigit(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_isxdigit(TVAPPPARAM int32_t byte);
TVAPPAPI int32_t TV_memcmp(TVAPPPARAM const void *a, const void *b, size_t n);
TVAPPAPI void TV_memmove(TVAPPPARAM void *dest, const void *source, size_t n);
TVAPPAPI void TV_memcpy(TVAPPPARAM void *dest, const void *source, size_t n);
TVAPPAPI void TV_memset(TVAPPPARAM void *buffer, int32_t byte, size_t n);
TVAPPAPI char *internal_itoa(TVAPPPARAM int32_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_utoa(TVAPPPARAM uint32_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_u64toa(TVAPPPARAM uint64_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_otoa(TVAPPPARAM uint32_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_xtoa(TVAPPPARAM uint32_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_Xtoa(TVAPPPARAM uint32_t value, int32_t width, char *out, char *limit);
TVAPPAPI char *internal_ftoa(TVAPPPARAM double value, int32_t width, int32_t precision, char *out, char *limit);
TVAPPAPI char *internal_strcpy(TVAPPPARAM const char *text, char *out, char *limit);

/* measurement units
 * Units are the TV_UNIT_ numbers (an unknown one counts as inches).
 * getunitconv stores the unit's size and sub-unit in points and its decimals
 * through whichever pointers are not NULL. The writers fill the caller's
 * buffer (TV_CTOA_SIZE, TV_ITOA_SIZE: TalvenorApp.h) and answer it, NULL for
 * a NULL buffer; tv_recursive_itoa answers the end of the digits. The readers
 * evaluate an expression of numbers and unit words, in the system's own
 * number format whatever the host locale; `callback` values words they do
 * not know (NULL: none); a text that does not read gives 0. */
TVAPPAPI int32_t getunitconv(TVAPPPARAM uint16_t unit, double *size, double *subsize, int32_t *decimals);
TVAPPAPI const char *TV_UnitKeyword(TVAPPPARAM uint16_t unit);
TVAPPAPI uint16_t TV_FindUnitKeyword(TVAPPPARAM const char *word);
TVAPPAPI char *TV_CtoA(TVAPPPARAM COORD coord, uint16_t unit, char *buffer);
TVAPPAPI COORD TV_AtoC(TVAPPPARAM const char *text, uint16_t unit, OS_ExpressionWordFunc callback, void *userdata);
TVAPPAPI int32_t TV_AtoD(TVAPPPARAM const char *text, uint16_t scale, OS_ExpressionWordFunc callback, void *userdata);
TVAPPAPI double TV_AtoF(TVAPPPARAM const char *text, OS_ExpressionWordFunc callback, void *userdata);
TVAPPAPI int32_t eef_atod(TVAPPPARAM const char *word, void *reader, double *value);
TVAPPAPI char *TV_DtoA(TVAPPPARAM int32_t value, uint16_t scale, const char *suffix, char *buffer);
TVAPPAPI char *TV_ItoA(TVAPPPARAM int32_t value, char *buffer);
TVAPPAPI char *tv_recursive_itoa(TVAPPPARAM uint32_t value, char *out);
TVAPPAPI int32_t TV_AtoI(TVAPPPARAM const char *text);
TVAPPAPI int32_t TV_AtoH(TVAPPPARAM const char *text);

/* matrices
 * A matrix from TV_CreateTM2D or TV_CloneTM2D is the caller's, freed with
 * TV_FreeTM2D (NULL ignored); it starts as the identity. Operations on a
 * NULL matrix do nothing; comparisons with one answer 0. A singular matrix
 * is not inverted (TV_InvertTM2D answers 0 and leaves it), and its inverse
 * applications give back the point unchanged. Results are rounded to
 * coordinates and clamped to their range; output pointers may be NULL. */
TVAPPAPI TM2D *TV_CreateTM2D(TVAPPPARAM apphandle app);
TVAPPAPI TM2D *TV_InitTM2D(TVAPPPARAM TM2D *matrix);
TVAPPAPI void TV_FreeTM2D(TVAPPPARAM TM2D *matrix);
TVAPPAPI void TV_CopyTM2D(TVAPPPARAM TM2D *destination, const TM2D *source);
TVAPPAPI TM2D *TV_CloneTM2D(TVAPPPARAM const TM2D *matrix);
TVAPPAPI void TV_GetTM2D(TVAPPPARAM const TM2D *matrix, int32_t values[6], int32_t scale);
TVAPPAPI void TV_GetTM2DF(TVAPPPARAM const TM2D *matrix, double values[6]);
TVAPPAPI TM2D *TV_SetTM2DF(TVAPPPARAM TM2D *matrix, const double values[6]);
TVAPPAPI void TV_ConcateTM2D(TVAPPPARAM TM2D *matrix, const TM2D *then);
TVAPPAPI int32_t TV_InvertTM2D(TVAPPPARAM TM2D *matrix);
TVAPPAPI void TV_TranslateTM2D(TVAPPPARAM TM2D *matrix, COORD dx, COORD dy);
TVAPPAPI void TV_ScaleTM2D(TVAPPPARAM TM2D *matrix, int32_t xnum, int32_t xden, int32_t ynum, int32_t yden);
TVAPPAPI void TV_RotateTM2D(TVAPPPARAM TM2D *matrix, int32_t num1, int32_t den1, int32_t num2, int32_t den2, COORD cx, COORD cy);
TVAPPAPI int32_t TV_IsIdentityTM2D(TVAPPPARAM const TM2D *matrix);
TVAPPAPI int32_t TV_IsEqualTM2D(TVAPPPARAM const TM2D *m, const TM2D *n);
TVAPPAPI void TV_ApplyTM2D(TVAPPPARAM const TM2D *matrix, COORD *x, COORD *y, COORD x0, COORD y0);
TVAPPAPI void TV_ApplyTM2DF(TVAPPPARAM const TM2D *matrix, double *x, double *y, const double *x0, const double *y0);
TVAPPAPI void TV_DeltaApplyTM2D(TVAPPPARAM const TM2D *matrix, COORD *dx, COORD *dy, COORD dx0, COORD dy0);
TVAPPAPI void TV_InverseApplyTM2D(TVAPPPARAM const TM2D *matrix, COORD *x, COORD *y, COORD x1, COORD y1);
TVAPPAPI void TV_InverseApplyTM2DF(TVAPPPARAM const TM2D *matrix, double *x, double *y, const double *x1, const double *y1);
TVAPPAPI void TV_InverseDeltaApplyTM2D(TVAPPPARAM const TM2D *matrix, COORD *dx, COORD *dy, COORD dx1, COORD dy1);

/* support functions
 * Coordinate arithmetic is done in double precision, truncated toward zero
 * and clamped to the coordinate range; a division by 0 gives the range's end
 * in the dividend's direction (0 for 0). Angles are thousandths of a degree,
 * sines and cosines 2.14 fixed point (16,384 = 1). TV_RandomNumber keeps its
 * state in the record (NULL: 0). TV_BinarySearch answers an equal item of the
 * sorted array or NULL (also for NULL array or comparison). The date, time,
 * byte-order and tag functions are the layer's under the framework's names
 * (the byte buffers take no NULL); the Get and Set tag lists are the wider
 * items of TalvenorApp.h walked with the same control tags. tv_memcpy is
 * safe for overlapping areas. */
TVAPPAPI COORD TV_DoubleToCoord(TVAPPPARAM double value);
TVAPPAPI COORD TV_DiffCOORD(TVAPPPARAM COORD a, COORD b);
TVAPPAPI COORD TV_MulsDivsCOORD(TVAPPPARAM COORD a, int32_t b, int32_t c);
TVAPPAPI COORD TV_MuluDivuCOORD(TVAPPPARAM COORD a, int32_t b, int32_t c);
TVAPPAPI COORD TV_MulsDivuCOORD(TVAPPPARAM COORD a, int32_t b, int32_t c);
TVAPPAPI COORD TV_RatioCOORD(TVAPPPARAM int32_t a, COORD b, int32_t c);
TVAPPAPI COORD TV_LRatioCOORD(TVAPPPARAM uint32_t a, COORD b, int32_t c);
TVAPPAPI COORD TV_RotateCOORD(TVAPPPARAM COORD v, int32_t f);
TVAPPAPI COORD TV_RotateXCOORD(TVAPPPARAM COORD a, int32_t b, COORD c, int32_t e);
TVAPPAPI COORD TV_RotateYCOORD(TVAPPPARAM COORD a, int32_t b, COORD c, int32_t e);
TVAPPAPI COORD TV_DRotateXCOORD(TVAPPPARAM COORD a, int32_t b, COORD c, int32_t e, int32_t f);
TVAPPAPI COORD TV_DRotateYCOORD(TVAPPPARAM COORD a, int32_t b, COORD c, int32_t e, int32_t f);
TVAPPAPI COORD TV_CalcDistanceCOORD(TVAPPPARAM COORD x1, COORD y1, COORD x2, COORD y2);
TVAPPAPI int32_t TV_CalcAngleCOORD(TVAPPPARAM COORD x1, COORD y1, COORD x2, COORD y2);
TVAPPAPI void TV_GetSinCos(TVAPPPARAM int32_t angle, int16_t *sine, int16_t *cosine);
TVAPPAPI uint32_t TV_RandomNumber(TVAPPPARAM apphandle app, uint32_t max);
TVAPPAPI void *TV_BinarySearch(TVAPPPARAM const void *key, const void *base, size_t count, size_t width, OS_ArrayCompareFunc compare);
TVAPPAPI void TV_QuickSort(TVAPPPARAM void *base, size_t count, size_t width, OS_ArrayCompareFunc compare);
TVAPPAPI uint32_t TV_GetDate(TVAPPPARAMVOID);
TVAPPAPI uint32_t TV_GetTime(TVAPPPARAMVOID);
TVAPPAPI int32_t TV_MakeNativeWord(TVAPPPARAM int32_t value, int16_t order);
TVAPPAPI uint32_t TV_MakeNativeLong(TVAPPPARAM uint32_t value, int16_t order);
TVAPPAPI int32_t TV_MakeForeignWord(TVAPPPARAM int32_t value, int16_t order);
TVAPPAPI uint32_t TV_MakeForeignLong(TVAPPPARAM uint32_t value, int16_t order);
TVAPPAPI int32_t TV_MakeNativeWordBuffer(TVAPPPARAM const void *address, int16_t order);
TVAPPAPI uint32_t TV_MakeNativeLongBuffer(TVAPPPARAM const void *address, int16_t order);
TVAPPAPI void TV_MakeForeignWordBuffer(TVAPPPARAM void *address, int32_t value, int16_t order);
TVAPPAPI void TV_MakeForeignLongBuffer(TVAPPPARAM void *address, uint32_t value, int16_t order);
TVAPPAPI float TV_MakeNativeFloatBuffer(TVAPPPARAM const void *address, int16_t order);
TVAPPAPI void TV_MakeForeignFloatBuffer(TVAPPPARAM void *address, float value, int16_t order);
TVAPPAPI uint64_t TV_MakeNative64Buffer(TVAPPPARAM const void *address, int16_t order);
TVAPPAPI void TV_MakeForeign64Buffer(TVAPPPARAM void *address, uint64_t value, int16_t order);
TVAPPAPI double TV_MakeNativeDoubleBuffer(TVAPPPARAM const void *address, int16_t order);
TVAPPAPI void TV_MakeForeignDoubleBuffer(TVAPPPARAM void *address, double value, int16_t order);
TVAPPAPI const struct TagItem *TV_FindTagItem(TVAPPPARAM uint32_t tag, const struct TagItem *list);
TVAPPAPI const struct TagItem *TV_NextTagItem(TVAPPPARAM const struct TagItem **cursor);
TVAPPAPI const struct GetTagItem *TV_FindGetTagItem(TVAPPPARAM uint32_t tag, const struct GetTagItem *list);
TVAPPAPI const struct GetTagItem *TV_NextGetTagItem(TVAPPPARAM const struct GetTagItem **cursor);
TVAPPAPI const struct SetTagItem *TV_FindSetTagItem(TVAPPPARAM uint32_t tag, const struct SetTagItem *list);
TVAPPAPI const struct SetTagItem *TV_NextSetTagItem(TVAPPPARAM const struct SetTagItem **cursor);
TVAPPAPI void *tv_memcpy(TVAPPPARAM void *to, const void *from, size_t length);

/* command strings and variable-length numbers
 * A builder (TV_BeginCommandString) nests commands and ends with
 * TV_EndCommandString, which frees it and answers the string (the caller's,
 * freed with TV_MFree) and its length, or with TV_AbortCommandString (NULL
 * ignored), which frees all. An add that cannot grow the string answers 0 and
 * leaves it as it was. TV_MakeVNUM and TV_MakeSVNUM write at most
 * VNUM_MAXBYTES bytes and answer the count (NULL buffer: 0). The readers take
 * one number at the cursor, never past `remaining` bytes, advance both and
 * answer the bytes taken; 0 with the cursor unmoved when there is none
 * (NULL pointers, nothing left). TV_GetVNumArray answers 0, the cursor
 * unmoved, for a command whose header is cut short or whose payload runs
 * past `remaining`. Values are stored when the pointer is not NULL. */
TVAPPAPI struct CommandStringBuilder *TV_BeginCommandString(TVAPPPARAMVOID);
TVAPPAPI int32_t TV_StartCommand(TVAPPPARAM struct CommandStringBuilder *builder, uint32_t code, uint32_t value);
TVAPPAPI int32_t TV_StartCommandLen(TVAPPPARAM struct CommandStringBuilder *builder);
TVAPPAPI int32_t TV_AddCommandVNUM(TVAPPPARAM struct CommandStringBuilder *builder, uint32_t number);
TVAPPAPI int32_t TV_AddCommandSVNUM(TVAPPPARAM struct CommandStringBuilder *builder, int32_t number);
TVAPPAPI int32_t TV_AddCommandDATA(TVAPPPARAM struct CommandStringBuilder *builder, const void *bytes, uint32_t length);
TVAPPAPI int32_t TV_EndCommand(TVAPPPARAM struct CommandStringBuilder *builder);
TVAPPAPI int32_t TV_EndCommandLen(TVAPPPARAM struct CommandStringBuilder *builder);
TVAPPAPI uint8_t *TV_EndCommandString(TVAPPPARAM struct CommandStringBuilder *builder, uint32_t *length);
TVAPPAPI void TV_AbortCommandString(TVAPPPARAM struct CommandStringBuilder *builder);
TVAPPAPI int32_t TV_MakeVNUM(TVAPPPARAM uint8_t *buffer, uint32_t number);
TVAPPAPI int32_t TV_MakeSVNUM(TVAPPPARAM uint8_t *buffer, int32_t number);
TVAPPAPI int32_t TV_GetVNumL(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint32_t *value);
TVAPPAPI int32_t TV_GetVNumW(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint16_t *value);
TVAPPAPI int32_t TV_GetVNumB(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint8_t *value);
TVAPPAPI int32_t TV_GetSVNumL(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, int32_t *value);
TVAPPAPI int32_t TV_GetSVNumW(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, int16_t *value);
TVAPPAPI int32_t TV_SkipVNum(TVAPPPARAM const uint8_t **cursor, int32_t *remaining);
TVAPPAPI int32_t TV_GetVNumArray(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint32_t values[4]);
TVAPPAPI int32_t TV_GetNumL(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint32_t *value);
TVAPPAPI int32_t TV_GetNumW(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, int16_t *value);
TVAPPAPI int32_t TV_GetNumB(TVAPPPARAM const uint8_t **cursor, int32_t *remaining, uint8_t *value);

/* character sets
 * The record's character sets are made by InitCharacterSets (built in and
 * from the CSets folder) and freed by ExitCharacterSets; the tables found
 * belong to the record. TV_FindCharacterSet takes a name (compared loosely,
 * as stricmpcset does) or a set number, NULL when none. TV_GetCharacterSetsList
 * fills the caller's list with a node per set and answers the index of the
 * preferred (or current) one, -1 when it is not there, for a NULL record or a
 * NULL list (which applies the CHARSET argument instead). BuildNativeArray
 * builds a set's reverse table (a NULL set: 1). tv_getstr, tv_geteol,
 * tv_cmpstring and numatoi read the lines of a character-set file and never
 * read past `length`. */
TVAPPAPI int32_t InitCharacterSets(TVAPPPARAM apphandle app);
TVAPPAPI struct CharacterSetTable *BuildCharacterSet(TVAPPPARAM apphandle app, const uint32_t *table, const char *name, const char *guiname, int32_t libid, int32_t newline);
TVAPPAPI void ExitCharacterSets(TVAPPPARAM apphandle app);
TVAPPAPI struct CharacterSetTable *TV_FindCharacterSet(TVAPPPARAM apphandle app, const char *name);
TVAPPAPI int32_t TV_GetCharacterSetsList(TVAPPPARAM apphandle app, struct List *list, const char *preferred);
TVAPPAPI uintptr_t TV_GetCharacterSetAttr(TVAPPPARAM struct CharacterSetTable *set, uint32_t tag);
TVAPPAPI struct CharacterSetTable *TV_GetBestFitCharacterSet(TVAPPPARAM apphandle app, const uint8_t *bytes, int32_t length, const char *preferred);
TVAPPAPI int32_t stricmpcset(TVAPPPARAM const char *a, const char *b);
TVAPPAPI int32_t BuildNativeArray(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI const char *tv_getstr(TVAPPPARAM const char *text, int32_t length, char *buffer, int32_t size);
TVAPPAPI void tv_geteol(TVAPPPARAM const char **text, int32_t *length);
TVAPPAPI const char *tv_cmpstring(TVAPPPARAM const char *line, int32_t length, const char *key);
TVAPPAPI int32_t numatoi(TVAPPPARAM const char *text);
TVAPPAPI int32_t qsortfunc_sortnativearray(TVAPPPARAM const void *a, const void *b);

/* character-set conversion and Unicode letters
 * The buffer conversions write at most size - 1 bytes and answer 1, storing
 * the length written when `length` is not NULL; 0 when the output does not
 * hold it all or an argument is NULL or unknown (the output may then hold a
 * part). The forms that take a set record ignore the application record
 * (those that take a name or number find the set in it). The single-code
 * forms answer 1 and store the result, 0 when the code has no counterpart.
 * A conversion (TV_Start...Conv) keeps state across calls, belongs to the
 * caller and is ended with its TV_End...Conv, which frees it (NULL: 0). The
 * _callback functions are the built-in Unicode sets' own and answer the
 * bytes written or read, 0 when the code or bytes do not fit. The letter
 * functions answer the code itself when it has no case or accent pair. */
TVAPPAPI int32_t TV_NativeToUnicodeBuffer(TVAPPPARAM apphandle app, uint8_t *out, int32_t size, int32_t *length, const char *text, int32_t set);
TVAPPAPI int32_t TV_NativeToUnicodeBufferSet(TVAPPPARAM apphandle app, uint8_t *out, int32_t size, int32_t *length, const char *text, struct CharacterSetTable *set);
TVAPPAPI int32_t TV_UnicodeToNativeBuffer(TVAPPPARAM apphandle app, char *out, int32_t size, const uint8_t *text, int32_t length, int32_t set);
TVAPPAPI int32_t TV_UnicodeToNativeBufferSet(TVAPPPARAM apphandle app, char *out, int32_t size, const uint8_t *text, int32_t length, struct CharacterSetTable *set);
TVAPPAPI int32_t TV_NativeToNativeBuffer(TVAPPPARAM apphandle app, char *out, int32_t size, const char *outset, const char *text, int32_t length, const char *textset);
TVAPPAPI int32_t TV_NativeToNativeBufferSet(TVAPPPARAM apphandle app, char *out, int32_t size, struct CharacterSetTable *outset, const char *text, int32_t length, struct CharacterSetTable *textset);
TVAPPAPI int32_t tonative(TVAPPPARAM apphandle app, struct CharacterSetTable *set, uint8_t *out, int32_t room, uint32_t code);
TVAPPAPI int32_t TV_UnicodeToNative(TVAPPPARAM apphandle app, uint16_t *native, uint32_t code, int32_t set);
TVAPPAPI int32_t TV_UnicodeToNativeSet(TVAPPPARAM apphandle app, uint16_t *native, uint32_t code, struct CharacterSetTable *set);
TVAPPAPI int32_t TV_NativeToUnicode(TVAPPPARAM apphandle app, uint32_t *code, uint32_t native, int32_t set);
TVAPPAPI int32_t TV_NativeToUnicodeSet(TVAPPPARAM apphandle app, uint32_t *code, uint32_t native, struct CharacterSetTable *set);
TVAPPAPI struct CSetConversion *TV_StartUnicodeToNativeConv(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI int32_t TV_UnicodeToNativeConv(TVAPPPARAM struct CSetConversion *conv, uint8_t *out, int32_t room, uint32_t code);
TVAPPAPI int32_t TV_EndUnicodeToNativeConv(TVAPPPARAM struct CSetConversion *conv);
TVAPPAPI struct CSetConversion *TV_StartNativeToUnicodeConv(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI int32_t TV_NativeToUnicodeConv(TVAPPPARAM struct CSetConversion *conv, uint32_t *code, const uint8_t *bytes, int32_t length);
TVAPPAPI int32_t TV_EndNativeToUnicodeConv(TVAPPPARAM struct CSetConversion *conv);
TVAPPAPI void TV_SetCSetConvAttrA(TVAPPPARAM struct CSetConversion *conv, const struct TagItem *tags);
TVAPPAPIV void TV_SetCSetConvAttr(TVAPPPARAM struct CSetConversion *conv, ...);
TVAPPAPI struct CSetConversion *utf16_starttonative_callback(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI struct CSetConversion *utf16_starttounicode_callback(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI struct CSetConversion *ucs4_starttonative_callback(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI struct CSetConversion *ucs4_starttounicode_callback(TVAPPPARAM apphandle app, struct CharacterSetTable *set);
TVAPPAPI int32_t utf8_tonative_callback(TVAPPPARAM struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
TVAPPAPI int32_t utf8_tounicode_callback(TVAPPPARAM struct CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code);
TVAPPAPI int32_t utf16_tonative_callback(TVAPPPARAM struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
TVAPPAPI int32_t utf16_tounicode_callback(TVAPPPARAM struct CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code);
TVAPPAPI int32_t ucs2_tonative_callback(TVAPPPARAM struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
TVAPPAPI int32_t ucs2_tounicode_callback(TVAPPPARAM struct CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code);
TVAPPAPI int32_t ucs4_tonative_callback(TVAPPPARAM struct CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code);
TVAPPAPI int32_t ucs4_tounicode_callback(TVAPPPARAM struct CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code);
TVAPPAPI uint32_t TV_MakeUnicodeUpper(TVAPPPARAM uint32_t code);
TVAPPAPI uint32_t TV_MakeUnicodeLower(TVAPPPARAM uint32_t code);
TVAPPAPI int32_t TV_UnicodeIsUpper(TVAPPPARAM uint32_t code);
TVAPPAPI int32_t TV_UnicodeIsLower(TVAPPPARAM uint32_t code);
TVAPPAPI int32_t TV_UnicodeIsLetter(TVAPPPARAM uint32_t code);
TVAPPAPI uint32_t TV_StripUnicodeAccent(TVAPPPARAM uint32_t code);
TVAPPAPI int32_t bsearchfunc_getnative(TVAPPPARAM const void *key, const void *entry);
TVAPPAPI int32_t bsearchfunc_getcase(TVAPPPARAM const void *key, const void *entry);

/* file handles
 * A FileHandle reads and writes a disk file, a part of another handle, a
 * stream plug-in, a memory handle, a block of memory or a clipboard flavour
 * through one set of calls. It is the caller's until TV_CloseFile (NULL
 * ignored); a stream or sub-file handle must be closed before the handle it
 * reads. Opens answer NULL when the path, the flavour or memory fails; a
 * disk file opened to write replaces the old one only when the new one is
 * ready. Calls on a NULL handle answer 0; reads and writes of 0 bytes
 * succeed; TV_ReadFileV stores the bytes read, also on failure.
 * Folders are paths or special-folder ids (FOLDER_), found through the
 * record. Paths from TV_CreatePath and the other Create/Duplicate calls are
 * the caller's, freed with TV_FreePath; the Make/Get forms write at most
 * `outsize` bytes into `out` and answer it, NULL when it does not fit.
 * createspecialpath answers a special folder's path. The calls by path
 * (exists, size, info, delete, rename, copy) are the layer's and ignore the
 * record; TV_CopyFile takes the new path first. Files are not locked here
 * (TV_LockFile: 0, the record ignored). A file watch belongs to the record until
 * TV_EndFileNotify (NULL ignored) and posts APPMSG_FILENOTIFY when
 * TV_CheckFileNotify finds its file changed; it cannot watch a file that
 * does not exist (NULL). */
TVAPPAPI struct FileHandle *TV_OpenFileA(TVAPPPARAM apphandle app, const char *path, int32_t mode, const struct TagItem *tags);
TVAPPAPIV struct FileHandle *TV_OpenFile(TVAPPPARAM apphandle app, const char *path, int32_t mode, ...);
TVAPPAPI struct FileHandle *TV_OpenSubFile(TVAPPPARAM struct FileHandle *file);
TVAPPAPI struct FileHandle *TV_OpenStreamA(TVAPPPARAM apphandle app, const char *name, int32_t mode, struct FileHandle *file, const struct TagItem *tags);
TVAPPAPIV struct FileHandle *TV_OpenStream(TVAPPPARAM apphandle app, const char *name, int32_t mode, struct FileHandle *file, ...);
TVAPPAPI struct FileHandle *TV_OpenMHandleFileA(TVAPPPARAM apphandle app, MHandle handle, int32_t mode, const struct TagItem *tags);
TVAPPAPIV struct FileHandle *TV_OpenMHandleFile(TVAPPPARAM apphandle app, MHandle handle, int32_t mode, ...);
TVAPPAPI struct FileHandle *TV_OpenMemoryFileA(TVAPPPARAM apphandle app, void *address, int32_t mode, const struct TagItem *tags);
TVAPPAPIV struct FileHandle *TV_OpenMemoryFile(TVAPPPARAM apphandle app, void *address, int32_t mode, ...);
TVAPPAPI struct FileHandle *TV_OpenClipboard(TVAPPPARAM apphandle app, int32_t flavour, int32_t mode);
TVAPPAPI int32_t TV_ReadFileV(TVAPPPARAM struct FileHandle *file, void *buffer, uint32_t length, uint32_t *count);
TVAPPAPI int32_t TV_ReadFile(TVAPPPARAM struct FileHandle *file, void *buffer, uint32_t length);
TVAPPAPI int32_t TV_WriteFile(TVAPPPARAM struct FileHandle *file, const void *buffer, uint32_t length);
TVAPPAPI int32_t TV_SeekFile(TVAPPPARAM struct FileHandle *file, int32_t offset, int32_t mode);
TVAPPAPI uint32_t TV_GetFilePos(TVAPPPARAM struct FileHandle *file);
TVAPPAPI uint32_t TV_GetFileSizeFH(TVAPPPARAM struct FileHandle *file);
TVAPPAPI int32_t TV_FlushFile(TVAPPPARAM struct FileHandle *file);
TVAPPAPI int32_t TV_GetExFileInfoFH(TVAPPPARAM struct FileHandle *file, struct FileInfo *info);
TVAPPAPI void TV_CloseFile(TVAPPPARAM struct FileHandle *file);
TVAPPAPI uintptr_t TV_GetFileHandleAttr(TVAPPPARAM struct FileHandle *file, uint32_t tag);
TVAPPAPI void TV_SetFileHandleAttrA(TVAPPPARAM struct FileHandle *file, const struct TagItem *tags);
TVAPPAPIV void TV_SetFileHandleAttr(TVAPPPARAM struct FileHandle *file, ...);
TVAPPAPI char *TV_CreatePath(TVAPPPARAM apphandle app, const char *folder, const char *name);
TVAPPAPI char *TV_MakePathAH(TVAPPPARAM apphandle app, const char *folder, const char *name, char *out, int32_t outsize);
TVAPPAPI char *TV_MakePath(TVAPPPARAM const char *folder, const char *name, char *out, int32_t outsize);
TVAPPAPI char *createspecialpath(TVAPPPARAM apphandle app, const char *folder);
TVAPPAPI void TV_FreePath(TVAPPPARAM char *path);
TVAPPAPI char *TV_DuplicatePath(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI char *TV_CreatePathFromString(TVAPPPARAM apphandle app, const char *text);
TVAPPAPI char *TV_CreateStringFromPath(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI char *TV_CreateFileName(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI char *TV_CreateFilePath(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI char *TV_GetFileName(TVAPPPARAM const char *path, char *out, int32_t outsize);
TVAPPAPI char *TV_GetFilePath(TVAPPPARAM const char *path, char *out, int32_t outsize);
TVAPPAPI char *TV_CreatePathDisplayString(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_CreateFolder(TVAPPPARAM apphandle app, const char *folder);
TVAPPAPI int32_t makeprefpath(TVAPPPARAM apphandle app);
TVAPPAPI int32_t gettalvenorfolder(TVAPPPARAM apphandle app, char *out, int32_t outsize);
TVAPPAPI struct OSDirScan *TV_BeginExamine(TVAPPPARAM apphandle app, const char *folder);
TVAPPAPI struct FileInfo *TV_ExamineFirstFile(TVAPPPARAM struct OSDirScan *scan);
TVAPPAPI struct FileInfo *TV_ExamineNextFile(TVAPPPARAM struct OSDirScan *scan);
TVAPPAPI void TV_EndExamine(TVAPPPARAM struct OSDirScan *scan);
TVAPPAPI int32_t TV_DoesFileExist(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI uint32_t TV_GetFileSize(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_GetExFileInfo(TVAPPPARAM apphandle app, const char *path, struct FileInfo *info);
TVAPPAPI int32_t TV_DeleteFile(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI int32_t TV_RenameFile(TVAPPPARAM apphandle app, const char *path, const char *newpath);
TVAPPAPI int32_t TV_CopyFile(TVAPPPARAM apphandle app, const char *newpath, const char *path);
TVAPPAPI int32_t TV_LockFile(TVAPPPARAM apphandle app, const char *path, int32_t mode);
TVAPPAPI void TV_UnlockFile(TVAPPPARAM apphandle app, int32_t lock);
TVAPPAPI struct FileWatch *TV_StartFileNotifyA(TVAPPPARAM apphandle app, const char *path, uintptr_t userdata, const struct TagItem *tags);
TVAPPAPIV struct FileWatch *TV_StartFileNotify(TVAPPPARAM apphandle app, const char *path, uintptr_t userdata, ...);
TVAPPAPI void TV_SetFileNotifyAttrA(TVAPPPARAM struct FileWatch *watch, const struct TagItem *tags);
TVAPPAPIV void TV_SetFileNotifyAttr(TVAPPPARAM struct FileWatch *watch, ...);
TVAPPAPI uintptr_t TV_GetFileNotifyAttr(TVAPPPARAM struct FileWatch *watch, uint32_t tag);
TVAPPAPI void TV_EndFileNotify(TVAPPPARAM struct FileWatch *watch);
TVAPPAPI void TV_CheckFileNotify(TVAPPPARAM apphandle app);

/* windows and screens
 * A window (TV_CreateWindowA: a document window; createwhA: any WINKIND_,
 * with the resources its panels come from) is the caller's, counted:
 * ref_window adds a reference, TV_FreeWindow drops one and the last closes
 * and frees the window. NULL when the kind is unknown or the host refuses
 * the window; createwh takes the kind in an int32_t (its low 16 bits), as
 * variable arguments cannot follow a 16-bit parameter. Calls on a NULL
 * window do nothing (0). Attributes are the
 * WINATTR_ tags; bounds outside the screens are brought onto them. Window
 * menus and dragging are not here yet (0, nothing done). open_window and
 * close_window show and hide the host window; the modal records chain on the
 * application's root record (inmodal: 1 while one is open); whwaitstate
 * counts the window's waits. The Draw calls bracket and clip drawing on the
 * window's drawing state: TV_BeginDraw answers 1 (also with nothing to draw
 * on) and each is closed by its TV_EndDraw; clip rectangles are inclusive,
 * in the view's pixels. TV_SetDrawAttrA reads no tag yet. The view classes
 * (init_/cleanup_) are the record's own; CreateLayoutWidget and
 * CreateDrawingWidget store a new view in *view and answer a VIEWSTATUS_
 * code, and CreateListviewWidget stores the container of a list-view
 * widget (its rows, with a vertical scroll bar and, for a nonzero growbox,
 * room for a grow box) in *container the same way. Screens are the host's: TV_OpenScreenA answers NULL and the screen
 * calls do nothing. */
TVAPPAPI struct WindowHandle *TV_CreateWindowA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV struct WindowHandle *TV_CreateWindow(TVAPPPARAM apphandle app, ...);
TVAPPAPI struct WindowHandle *createwhA(TVAPPPARAM apphandle app, void *resources, uint16_t kind, const struct TagItem *tags);
TVAPPAPIV struct WindowHandle *createwh(TVAPPPARAM apphandle app, void *resources, int32_t kind, ...);
TVAPPAPI void TV_FreeWindow(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void ref_window(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI uintptr_t TV_GetWindowAttr(TVAPPPARAM struct WindowHandle *window, uint32_t tag);
TVAPPAPI void TV_SetWindowAttrA(TVAPPPARAM struct WindowHandle *window, const struct TagItem *tags);
TVAPPAPIV void TV_SetWindowAttr(TVAPPPARAM struct WindowHandle *window, ...);
TVAPPAPI void TV_RevealWindow(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_HideWindow(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_SetWindowPointer(TVAPPPARAM struct WindowHandle *window, uint16_t pointer);
TVAPPAPI void TV_WindowToFront(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_ActivateWindow(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_DamageWindow(TVAPPPARAM struct WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI int32_t TV_AttachWindowMenu(TVAPPPARAM struct WindowHandle *window, void *menu);
TVAPPAPI void TV_DetachWindowMenu(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI int32_t TV_StartDrag(TVAPPPARAM struct WindowHandle *window, void *data);
TVAPPAPI void TV_AbortDrag(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_EndDrag(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI int32_t open_window(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void close_window(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void startmodal(TVAPPPARAM apphandle app, struct ModalRecord *record);
TVAPPAPI void endmodal(TVAPPPARAM apphandle app, struct ModalRecord *record);
TVAPPAPI int32_t inmodal(TVAPPPARAM apphandle app);
TVAPPAPI void whwaitstate(TVAPPPARAM struct WindowHandle *window, int32_t on);
TVAPPAPI void convert_app_ltwh_to_sys_ltwh(TVAPPPARAM struct WindowHandle *window, int32_t *left, int32_t *top, int32_t *width, int32_t *height);
TVAPPAPI void reposition_window_decorations(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void initscroll(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void resizescroll(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void free_drawhandle(TVAPPPARAM struct DrawHandle *draw);
TVAPPAPI int32_t TV_BeginDraw(TVAPPPARAM struct DrawHandle *draw);
TVAPPAPI void TV_EndDraw(TVAPPPARAM struct DrawHandle *draw);
TVAPPAPI int32_t TV_BeginWindowDraw(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_EndWindowDraw(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_DrawClearClip(TVAPPPARAM struct DrawHandle *draw);
TVAPPAPI void TV_DrawSetClipFull(TVAPPPARAM struct DrawHandle *draw);
TVAPPAPI void TV_DrawOrClip(TVAPPPARAM struct DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_DrawAndClip(TVAPPPARAM struct DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_DrawXorClip(TVAPPPARAM struct DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_ClearWindowClip(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_SetWindowClipFull(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void TV_OrWindowClip(TVAPPPARAM struct WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_AndWindowClip(TVAPPPARAM struct WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_XorWindowClip(TVAPPPARAM struct WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI void TV_DrawDamage(TVAPPPARAM struct DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
TVAPPAPI uintptr_t TV_GetDrawAttr(TVAPPPARAM struct DrawHandle *draw, uint32_t tag);
TVAPPAPI void TV_SetDrawAttrA(TVAPPPARAM struct DrawHandle *draw, const struct TagItem *tags);
TVAPPAPIV void TV_SetDrawAttr(TVAPPPARAM struct DrawHandle *draw, ...);
TVAPPAPI int32_t init_window_classes(TVAPPPARAM apphandle app);
TVAPPAPI int32_t init_layout_class(TVAPPPARAM apphandle app);
TVAPPAPI int32_t init_drawing_class(TVAPPPARAM apphandle app);
TVAPPAPI int32_t init_listview_class(TVAPPPARAM apphandle app);
TVAPPAPI void cleanup_window_classes(TVAPPPARAM apphandle app);
TVAPPAPI void cleanup_layout_class(TVAPPPARAM apphandle app);
TVAPPAPI void cleanup_drawing_class(TVAPPPARAM apphandle app);
TVAPPAPI void cleanup_listview_class(TVAPPPARAM apphandle app);
TVAPPAPI int32_t CreateLayoutWidget(TVAPPPARAM apphandle app, void *window, const struct WinRect *bounds, void **view);
TVAPPAPI int32_t CreateDrawingWidget(TVAPPPARAM apphandle app, void *window, const struct WinRect *bounds, void **view);
TVAPPAPI int32_t CreateListviewWidget(TVAPPPARAM apphandle app, void *window, const struct WinRect *bounds, int32_t growbox, void **container);
TVAPPAPI int32_t create_mdi_frame_window(TVAPPPARAM apphandle app);
TVAPPAPI void close_mdi_frame_window(TVAPPPARAM apphandle app);
TVAPPAPI void *TV_OpenScreenA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV void *TV_OpenScreen(TVAPPPARAM apphandle app, ...);
TVAPPAPI void TV_CloseScreen(TVAPPPARAM void *screen);
TVAPPAPI uintptr_t TV_GetScreenAttr(TVAPPPARAM void *screen, uint32_t tag);
TVAPPAPI void TV_SetScreenAttrA(TVAPPPARAM void *screen, const struct TagItem *tags);
TVAPPAPIV void TV_SetScreenAttr(TVAPPPARAM void *screen, ...);

/* drawing primitives and rulers
 * A draw handle paints only inside a draw pass (TV_BeginDraw to TV_EndDraw
 * of a draw cycle), on its cairo context, in the handle's coordinates with
 * its origin added; boxes are inclusive. Outside a pass a figure damages
 * the area it would cover, so that the next draw cycle paints it, and pens,
 * modes, styles, fonts and text do nothing. TV_SetDrawMode answers the mode
 * before (0 for NULL) and changes it only in a pass and to a DRAWMODE_.
 * Pens are 0xRRGGBB (TV_AllocPenRGB); TV_FreePen and TV_SetBackPen do
 * nothing. TV_OpenFont makes a font (NULL when memory runs out) that the
 * caller closes with TV_CloseFont once no draw handle holds it; TV_SetFont
 * answers the font before (NULL outside a pass or for a NULL font). Text is
 * UTF-8, drawn black; a negative length reads to the zero byte;
 * TV_CalcTextLength answers whole pixels. Templates and display bitmaps
 * (at most 21,845 pixels wide) are the caller's, freed with TV_FreeTemplate
 * and TV_FreeDisplayBitmap; reads, writes, copies and draws are cut to them
 * (a pixel outside reads 0, TV_ReadDisplayBitmapRow answers how many pixels
 * it read); the packed template rows are not kept (0, nothing done). The
 * scroll calls damage the area, never move it; TV_UpdateWindow does
 * nothing. TV_DrawRuler numbers with the record's default font.
 * TV_DrawBoxFramesXY shows what TV_DrawBoxXY of each box in turn shows;
 * in the invert mode with a solid line it paints them as one figure, and
 * outside a pass it damages the bounds of them all once.
 * TV_DrawLineSegments shows what TV_DrawMoveTo to each segment's start and
 * TV_DrawLineTo to its end show, in turn, and leaves the pen at the last
 * end; in the invert mode with a solid line it takes the window's surface
 * and clip once for them all. */
TVAPPAPI void TV_DrawMoveTo(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y);
TVAPPAPI void TV_DrawLineTo(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y);
TVAPPAPI void TV_DrawCurveTo(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
TVAPPAPI void TV_DrawPoint(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y);
TVAPPAPI void TV_DrawLine(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_DrawLineSegments(TVAPPPARAM struct DrawHandle *draw, const struct DrawSegment *segments, int32_t count);
TVAPPAPI void TV_DrawCurve(TVAPPPARAM struct DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
TVAPPAPI void TV_DrawBoxXY(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_DrawFilledBoxXY(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_DrawOutBoxXY(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_DrawInBoxXY(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_DrawBoxWH(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height);
TVAPPAPI void TV_DrawFilledBoxWH(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height);
TVAPPAPI void TV_DrawOutBoxWH(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height);
TVAPPAPI void TV_DrawInBoxWH(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height);
TVAPPAPI void TV_DrawBoxFramesXY(TVAPPPARAM struct DrawHandle *draw, const struct WinRect *boxes, int32_t count);
TVAPPAPI void TV_DrawEllipse(TVAPPPARAM struct DrawHandle *draw, int16_t cx, int16_t cy, uint16_t rx, uint16_t ry);
TVAPPAPI void TV_DrawFilledEllipse(TVAPPPARAM struct DrawHandle *draw, int16_t cx, int16_t cy, uint16_t rx, uint16_t ry);
TVAPPAPI void TV_DrawIcon(TVAPPPARAM struct DrawHandle *draw, uint16_t icon, int16_t x, int16_t y);
TVAPPAPI void TV_DrawIconDisabled(TVAPPPARAM struct DrawHandle *draw, uint16_t icon, int16_t x, int16_t y);
TVAPPAPI void TV_DrawIconAsTemplate(TVAPPPARAM struct DrawHandle *draw, uint16_t icon, int16_t x, int16_t y);
TVAPPAPI void TV_DrawText(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, const char *text, int32_t length);
TVAPPAPI int32_t TV_CalcTextLength(TVAPPPARAM struct DrawHandle *draw, const char *text, int32_t length);
TVAPPAPI void TV_ScrollWindowXY(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
TVAPPAPI void TV_ScrollWindowWH(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height);
TVAPPAPI void TV_ScrollWindowPane(TVAPPPARAM struct DrawHandle *draw, const struct WinRect *rects, int32_t count);
TVAPPAPI void TV_MoveWindowPixels(TVAPPPARAM struct DrawHandle *draw, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dx, int16_t dy);
TVAPPAPI void TV_UpdateWindow(TVAPPPARAMVOID);
TVAPPAPI int16_t TV_SetDrawMode(TVAPPPARAM struct DrawHandle *draw, int16_t mode);
TVAPPAPI void TV_SetForePen(TVAPPPARAM struct DrawHandle *draw, uint32_t pen);
TVAPPAPI void TV_SetBackPen(TVAPPPARAM struct DrawHandle *draw, uint32_t pen);
TVAPPAPI void TV_SetFillStyle(TVAPPPARAM struct DrawHandle *draw, const uint8_t *pattern);
TVAPPAPI void TV_SetLineStyle(TVAPPPARAM struct DrawHandle *draw, uint16_t pattern);
TVAPPAPI uint32_t TV_AllocPenRGB(TVAPPPARAM apphandle app, uint32_t red, uint32_t green, uint32_t blue);
TVAPPAPI void TV_FreePen(TVAPPPARAM apphandle app, uint32_t pen);
TVAPPAPI void *TV_OpenFont(TVAPPPARAM apphandle app, const char *name, int32_t size);
TVAPPAPI void TV_CloseFont(TVAPPPARAM void *font);
TVAPPAPI void *TV_SetFont(TVAPPPARAM struct DrawHandle *draw, void *font);
TVAPPAPI struct DrawTemplate *TV_CreateTemplate(TVAPPPARAM apphandle app, uint16_t width, uint16_t height);
TVAPPAPI void TV_FreeTemplate(TVAPPPARAM struct DrawTemplate *pattern);
TVAPPAPI int32_t TV_ReadTemplatePixel(TVAPPPARAM struct DrawTemplate *pattern, int32_t x, int32_t y);
TVAPPAPI void TV_WriteTemplatePixel(TVAPPPARAM struct DrawTemplate *pattern, int32_t x, int32_t y, uint32_t value);
TVAPPAPI int32_t TV_ReadTemplateRowPacked(TVAPPPARAM struct DrawTemplate *pattern, int32_t x, int32_t y, int32_t count, void *bits);
TVAPPAPI void TV_WriteTemplateRowPacked(TVAPPPARAM struct DrawTemplate *pattern, int32_t x, int32_t y, int32_t count, const void *bits);
TVAPPAPI void TV_DrawTemplate(TVAPPPARAM struct DrawHandle *draw, struct DrawTemplate *pattern, int16_t x, int16_t y);
TVAPPAPI void TV_DrawTemplateRect(TVAPPPARAM struct DrawHandle *draw, struct DrawTemplate *pattern, int16_t x, int16_t y, int16_t sourcex, int16_t sourcey, uint16_t width, uint16_t height);
TVAPPAPI struct DisplayBitmap *TV_CreateDisplayBitmap(TVAPPPARAM apphandle app, uint16_t width, uint16_t height);
TVAPPAPI void TV_FreeDisplayBitmap(TVAPPPARAM struct DisplayBitmap *bitmap);
TVAPPAPI uintptr_t TV_GetDisplayBitmapAttr(TVAPPPARAM struct DisplayBitmap *bitmap, uint32_t tag);
TVAPPAPI void TV_SetDisplayBitmapAttrA(TVAPPPARAM struct DisplayBitmap *bitmap, const struct TagItem *tags);
TVAPPAPIV void TV_SetDisplayBitmapAttr(TVAPPPARAM struct DisplayBitmap *bitmap, ...);
TVAPPAPI int32_t TV_ReadDisplayBitmapRow(TVAPPPARAM struct DisplayBitmap *bitmap, int32_t x, int32_t y, int32_t count, uint32_t *pixels);
TVAPPAPI void TV_WriteDisplayBitmapRow(TVAPPPARAM struct DisplayBitmap *bitmap, int32_t x, int32_t y, int32_t count, const uint32_t *pixels);
TVAPPAPI int32_t TV_ReadDisplayBitmapPixel(TVAPPPARAM struct DisplayBitmap *bitmap, int32_t x, int32_t y);
TVAPPAPI void TV_WriteDisplayBitmapPixel(TVAPPPARAM struct DisplayBitmap *bitmap, int32_t x, int32_t y, uint32_t rgb);
TVAPPAPI void TV_CopyDisplayBitmap(TVAPPPARAM struct DisplayBitmap *target, int32_t targetx, int32_t targety, struct DisplayBitmap *source, int32_t sourcex, int32_t sourcey, int32_t width, int32_t height);
TVAPPAPI void TV_DrawDisplayBitmap(TVAPPPARAM struct DrawHandle *draw, struct DisplayBitmap *bitmap, int16_t x, int16_t y);
TVAPPAPI void TV_DrawDisplayBitmapRect(TVAPPPARAM struct DrawHandle *draw, struct DisplayBitmap *bitmap, int16_t x, int16_t y, int16_t sourcex, int16_t sourcey, uint16_t width, uint16_t height);
TVAPPAPI void TV_DrawRGB(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t bytesperrow, const uint8_t *pixels);
TVAPPAPI void TV_DrawRuler(TVAPPPARAM struct DrawHandle *draw, int16_t x, int16_t y, uint16_t length, uint16_t kind, uint16_t unit, uint16_t zoom, uint16_t flags, COORD offset);

/* row and icon drawing of controls
 * Rows draw on a cairo context (void *) the caller's draw pass holds, in
 * fixed colours; a NULL context, rectangle or text draws nothing.
 * calcnamefieldsize answers 1 with the record's columns measured in whole
 * pixels (hidden columns count). draw_name_rec_text answers the width its
 * text took. get_imageref_from_icon answers a copy of an icon's image
 * (index 0: the image for the screen, n: the n-th) that the caller frees
 * with TV_MFree; NULL when there is no such image or memory runs out. */
TVAPPAPI int32_t calcnamefieldsize(TVAPPPARAM struct CtrlHandle *control, const struct NodeRecord *record, int32_t *width, int32_t *height);
TVAPPAPI void draw_name_rec(TVAPPPARAM void *context, struct CtrlHandle *control, void *node, const struct NameRect *rect, int32_t selected, int32_t disabled, uint32_t flags);
TVAPPAPI double draw_name_rec_text(TVAPPPARAM void *context, struct CtrlHandle *control, uint32_t flags, const struct NodeRecord *item, const char *text, int32_t font, double left, double width, double right, const struct NameRect *rect, int32_t rowdisabled, int32_t controldisabled, int32_t selected, int32_t columnmode);
TVAPPAPI struct IconImage *get_imageref_from_icon(TVAPPPARAM apphandle app, struct RsrcIcon *icon, int32_t index, struct NameRect *rect, int32_t pressed, int32_t dimmed);
TVAPPAPI void draw_icon(TVAPPPARAM apphandle app, void *context, struct RsrcIcon *icon, int32_t index, double x, double y, int32_t pressed, int32_t dimmed);
TVAPPAPI void setforecolor(TVAPPPARAM struct CtrlHandle *control, void *context, int32_t disabled, int32_t selected);
TVAPPAPI void setbackcolor(TVAPPPARAM struct CtrlHandle *control, void *context, int32_t disabled, int32_t selected, uint32_t flags);

/* control framework
 * A control (CtrlHandle) is made by its class through CTRL_DoControl or
 * CTRL_CreateControl[A] (NULL for a kind without class) and is
 * the caller's until CTRL_DestroyControl, which frees that control alone;
 * controls in a tree go with the tree (destroycontrol). Every operation on
 * a NULL control, and every operation a class does not serve, answers 0.
 * Tags nobody serves are passed over on set and answer 0 on get. The
 * varargs forms keep at most 19 tag pairs and write an overflow line to the
 * debug output for more; CTRL_CreateControl takes its kind as a full word,
 * so that the arguments after it are read soundly (one above 65535 makes
 * nothing). fixlabelstring answers a copy the caller frees with
 * TV_FreeString. getctrlfont and parsefontspec write at most
 * CTRL_FONTNAMESIZE bytes to name, the zero included. */
TVAPPAPI uintptr_t CTRL_DoControl(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI struct CtrlHandle *CTRL_CreateControlA(TVAPPPARAM apphandle app, uint16_t kind, const struct TagItem *tags);
TVAPPAPIV struct CtrlHandle *CTRL_CreateControl(TVAPPPARAM apphandle app, uint32_t kind, ...);
TVAPPAPI uintptr_t CTRL_DestroyControl(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI uintptr_t CTRL_GetControlAttr(TVAPPPARAM struct CtrlHandle *control, uint32_t tag);
TVAPPAPI uintptr_t CTRL_SetControlAttrA(TVAPPPARAM struct CtrlHandle *control, const struct TagItem *tags);
TVAPPAPIV uintptr_t CTRL_SetControlAttr(TVAPPPARAM struct CtrlHandle *control, ...);
TVAPPAPI uintptr_t CTRL_CalculateMinSize(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI uintptr_t CTRL_Resize(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI uint16_t CTRL_WantFocus(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI uintptr_t CTRL_Reparent(TVAPPPARAM struct CtrlHandle *control, void *window);
TVAPPAPI int32_t init_ctrlhandleA(TVAPPPARAM apphandle app, struct CtrlHandle *control, uint16_t kind, const struct TagItem *tags);
TVAPPAPI void cleanup_ctrlhandle(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI int32_t get_ctrlhandle_attr(TVAPPPARAM uintptr_t *out, struct CtrlHandle *control, uint32_t tag);
TVAPPAPI int32_t set_ctrlhandle_attrA(TVAPPPARAM struct CtrlHandle *control, const struct TagItem *tags, const struct TagItem *ignore);
TVAPPAPI char *fixlabelstring(TVAPPPARAM apphandle app, const char *text, uint16_t *key);
TVAPPAPI void calclabelsize(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI int32_t calcstringsize(TVAPPPARAM struct CtrlHandle *control, void *view, const char *text, int32_t *width, int32_t *height, int32_t wrap);
TVAPPAPI void LOCAL_control_setminsize(TVAPPPARAM struct CtrlHandle *control, void *view, int32_t width, int32_t height);
TVAPPAPI void LOCAL_control_resize(TVAPPPARAM struct CtrlHandle *control, void *view, int32_t x, int32_t y, int32_t width, int32_t height);
TVAPPAPI void LOCAL_control_show(TVAPPPARAM void *view);
TVAPPAPI void LOCAL_control_setfontsize(TVAPPPARAM apphandle app, struct CtrlHandle *control, void *view, int32_t sizelevel);
TVAPPAPI void LOCAL_control_addhint(TVAPPPARAM apphandle app, struct CtrlHandle *control, void *view, const char *text);
TVAPPAPI int32_t getctrlfont(TVAPPPARAM apphandle app, struct RsrcHandle *resources, uint16_t id, char *name, int32_t *size, int32_t *style);
TVAPPAPI int32_t parsefontspec(TVAPPPARAM const char *fontspec, char *name, int32_t *size, int32_t *style);
TVAPPAPI int32_t getspacing(TVAPPPARAM int32_t choice, int32_t a, int32_t b, int32_t c);

/* control trees
 * createcontrols builds a tree from a control description, children first;
 * a child that cannot be made is left out, a root that cannot be made gives
 * NULL. The tree is the caller's until destroycontrol (which frees its
 * children with it), unless it is installed in a window (addreqctrl,
 * WINATTR_ControlTree): the window then owns it and destroys the tree it
 * had. The look-ups answer NULL when no control fits; getcontrol searches
 * the whole tree depth first, hidden controls included. */
TVAPPAPI struct CtrlHandle *createcontrols(TVAPPPARAM apphandle app, struct WindowHandle *window, struct RsrcHandle *resources, const struct RsrcControl *description, uint16_t spacingstyle, const int16_t *spacingtable, int32_t sizelevel);
TVAPPAPI struct List *buildctrldatalist(TVAPPPARAM apphandle app, struct RsrcHandle *resources, const int16_t *ids);
TVAPPAPI struct CtrlHandle *getcontrol(TVAPPPARAM struct CtrlHandle *root, uint16_t id);
TVAPPAPI struct CtrlHandle *getdefaultcontrol(TVAPPPARAM struct CtrlHandle *root);
TVAPPAPI struct CtrlHandle *getesccontrol(TVAPPPARAM struct CtrlHandle *root);
TVAPPAPI struct CtrlHandle *getfocuscontrol(TVAPPPARAM struct CtrlHandle *root);
TVAPPAPI void setdefctrl(TVAPPPARAM struct CtrlHandle *root, struct WindowHandle *window);
TVAPPAPI void addctrlwh(TVAPPPARAM struct CtrlHandle *root, struct WindowHandle *window);
TVAPPAPI void addreqctrl(TVAPPPARAM struct WindowHandle *window, struct CtrlHandle *root);
TVAPPAPI void destroycontrol(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI int32_t controls_initsize(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI uintptr_t controls_resize(TVAPPPARAM struct WindowHandle *window);
TVAPPAPI void LOCAL_control_changedsize(TVAPPPARAM struct CtrlHandle *control);

/* layout groups
 * HBOX, VBOX, GRID and BGROUP place their children within the rectangle
 * the layout gives them; hidden children take no room. buildgridarray
 * answers 1 with the column and row tracks in new arrays the caller frees
 * with TV_MFree (0 and NULL arrays for a grid without children or when
 * memory runs out). */
TVAPPAPI uintptr_t dolayout(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI int32_t buildgridarray(TVAPPPARAM struct CtrlHandle *group, int32_t compute, struct GridTrack **columns, int32_t *firstcolumn, int32_t *columnend, struct GridTrack **rows, int32_t *firstrow, int32_t *rowend);
TVAPPAPI void calclabelpos(TVAPPPARAM struct CtrlHandle *group, struct CtrlHandle *child, int32_t *width, int32_t *height);
TVAPPAPI int32_t getlabelh(TVAPPPARAM struct CtrlHandle *group);
TVAPPAPI void recursive_addsubview(TVAPPPARAM void *window, struct CtrlHandle *control);
TVAPPAPI void recursive_removesubview(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI int32_t layout_event_callback(TVAPPPARAM struct CtrlHandle *group, void *context);

/* panes, tabs and sub-requesters
 * A pane (TAB, GROUP, PARENT) shows the tree of a sub-requester, which it
 * borrows until it is given another one or TV_RemSubRequester; the tree
 * returns to its sub-requester then, and when the pane is destroyed. A
 * sub-requester freed while its tree is lent leaves the tree with the pane.
 * TV_AddSubRequester answers 1 when the tree moved, 0 when the id names no
 * pane, the sub-requester has no tree or is the requester itself;
 * TV_RemSubRequester answers 1 when a tree went back, else 0. */
TVAPPAPI uintptr_t doparent(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI int32_t TV_AddSubRequester(TVAPPPARAM struct WindowHandle *requester, struct WindowHandle *subrequester, uint16_t id);
TVAPPAPI int32_t TV_RemSubRequester(TVAPPPARAM struct WindowHandle *requester, uint16_t id);
TVAPPAPI int32_t tabitem_clicked_callback(TVAPPPARAM struct CtrlHandle *pane, int32_t index);

/* control classes
 * The class functions of CTRL_DoControl, by kind: buttons, toggles and
 * check boxes (dobutton), little arrows, help buttons, one-line and
 * multi-line text fields, sliders, progress bars, display texts and
 * spaces, pop-ups and mini-menus, font pop-ups and font lists (dofont),
 * list views, drawings and fly-outs. showhelp opens the help page a help
 * button names, else its window's (page#anchor), and answers 1; 0 for no
 * help button or no page. The font choosers read the caller's font list in
 * place (CTRLATTR_List: family nodes whose user bytes begin with their
 * faces List, or NULL, and their font number; face nodes with one word and
 * their font number) and write into its node user data, NODEATTR_Flag4 and
 * the faces Lists' user data; the list must outlive the control.
 * update_popupitems and update_listitems rebuild a font chooser's menus or
 * rows from its list; find_popupitem answers the family or face node of a
 * font number (NULL when none) with its menu, item index and family
 * position (any out pointer may be NULL); set_popupcheckmark checks or
 * unchecks a font number's item and answers its family position, -1 for a
 * number not in the list. flyout_track runs a fly-out's pop-out while the
 * button is held; it is started by the press itself. */
TVAPPAPI uintptr_t dobutton(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t doarrow(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dohelp(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI int32_t showhelp(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI uintptr_t dostring(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t domultiline(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t doslider(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dotherm(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dodisplay(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dospace(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dopopup(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dominimenu(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dofont(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI void update_popupitems(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI void update_listitems(TVAPPPARAM struct CtrlHandle *control);
TVAPPAPI void *find_popupitem(TVAPPPARAM struct CtrlHandle *control, int32_t number, void **menu, int32_t *item, int32_t *position);
TVAPPAPI int32_t set_popupcheckmark(TVAPPPARAM struct CtrlHandle *control, int32_t number, int32_t on);
TVAPPAPI uintptr_t dolistview(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t dodrawing(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI uintptr_t doflyout(TVAPPPARAM struct CtrlMsg *msg);
TVAPPAPI void flyout_track(TVAPPPARAM struct CtrlHandle *control);

/* requesters
 * A requester is a window built from a REQUESTER description, closed until
 * it is run; it is the caller's until TV_FreeRequester or
 * TV_FreeSubRequester, which free its control tree with it. The building
 * calls answer NULL when the description is missing or no root control can
 * be made. TV_DoRequester runs it modally and answers its WinMsg (the
 * message that ended the loop), NULL for a NULL requester; the requester is
 * left open or closed as it was, its controls keep what the user entered.
 * Controls are named by their ids (searched in the main tree, the tree lent
 * elsewhere, then the panels); an id that names none answers NULL and
 * changes nothing. TV_SetReqObjAttr takes the id as a full word for the
 * arguments after it. TV_FontRequester does nothing and answers 0. */
TVAPPAPI struct WindowHandle *TV_CreateRequester(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI struct WindowHandle *TV_CreateRequesterRH(TVAPPPARAM apphandle app, struct RsrcHandle *resources, uint16_t id);
TVAPPAPI struct WindowHandle *TV_CreateSubRequester(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI struct WindowHandle *TV_CreateSubRequesterRH(TVAPPPARAM apphandle app, struct RsrcHandle *resources, uint16_t id);
TVAPPAPI struct WindowHandle *createreq(TVAPPPARAM apphandle app, struct RsrcHandle *resources, uint16_t id, int32_t subrequester);
TVAPPAPI void TV_FreeRequester(TVAPPPARAM struct WindowHandle *requester);
TVAPPAPI void TV_FreeSubRequester(TVAPPPARAM struct WindowHandle *requester);
TVAPPAPI struct WinMsg *TV_DoRequester(TVAPPPARAM struct WindowHandle *requester, TV_WinFunc callback, uintptr_t userdata);
TVAPPAPI int32_t TV_StartRequester(TVAPPPARAM struct WindowHandle *requester, TV_WinFunc callback, uintptr_t userdata);
TVAPPAPI void TV_EndRequester(TVAPPPARAM struct WindowHandle *requester);
TVAPPAPI int32_t TV_IsRequesterOpen(TVAPPPARAM struct WindowHandle *requester);
TVAPPAPI void TV_DoPendingRequesterEvents(TVAPPPARAMVOID);
TVAPPAPI uintptr_t TV_GetReqWinAttr(TVAPPPARAM struct WindowHandle *requester, uint32_t tag);
TVAPPAPI void TV_SetReqWinAttrA(TVAPPPARAM struct WindowHandle *requester, const struct TagItem *tags);
TVAPPAPIV void TV_SetReqWinAttr(TVAPPPARAM struct WindowHandle *requester, ...);
TVAPPAPI uintptr_t TV_GetReqObjAttr(TVAPPPARAM struct WindowHandle *requester, uint16_t id, uint32_t tag);
TVAPPAPI uintptr_t TV_SetReqObjAttrA(TVAPPPARAM struct WindowHandle *requester, uint16_t id, const struct TagItem *tags);
TVAPPAPIV uintptr_t TV_SetReqObjAttr(TVAPPPARAM struct WindowHandle *requester, uint32_t id, ...);
TVAPPAPI int32_t TV_FontRequester(TVAPPPARAMVOID);

/* standard requesters
 * An alert formats its message with the framework's formatter (the A form
 * from an array of argument words) into at most 255 bytes, cut after a whole
 * character; the first "|" parts the headline from the explanation. The
 * button text names the buttons ("|" between them, "^" the default and "~"
 * the cancel button); the answer is 1 for the default button, 0 for the
 * cancel button or a closed alert, 2, 3, ... for the others. Alerts of up to
 * three buttons are the desktop's message dialog, alerts of more a requester
 * of the framework's own (type ALERT_ gives its icon). TV_AlertRequester
 * answers the same as an unsigned 16-bit value. A test may answer every
 * alert (TalvenorApp_testing.h).
 * TV_FileRequesterA runs the desktop's file dialog (FILEREQ_OPEN, _SAVE) or
 * folder dialog (FILEREQ_FOLDER: drawer_requester) with FILEREQ_ tags and
 * answers the chosen path: in `buffer` when one is given, else a copy the
 * caller frees (TV_FreeString). NULL when cancelled or when the path does not
 * fit a nonzero `size`; a path also needs to fit the FILEREQ_Drawer and
 * FILEREQ_File buffers to be written into them. myPreviewProc answers 0
 * (no previews); myFilterProc answers 1 for folders and text files.
 * A progress requester (TV_CreateProgressRequesterA, PROGREQ_ tags) is the
 * caller's until TV_DestroyProgressRequester; with PROGREQ_Delayed (the
 * default) an opening waits until the task ran a second and is below 60 %.
 * Setting lets the requester handle its pending events; reading
 * PROGREQ_Cancelled tells whether Stop was clicked. NULL records answer 0.
 * TV_BusyRequesterA serves BUSYREQ_ operations on the same records.
 * TV_ScreenRequester asks for the screen resolution and answers 0. */
TVAPPAPI int32_t TV_AlertRequesterA(TVAPPPARAM apphandle app, struct WindowHandle *window, int32_t type, const char *format, const char *buttons, const uintptr_t *args);
TVAPPAPIV uint16_t TV_AlertRequester(TVAPPPARAM apphandle app, struct WindowHandle *window, int32_t type, const char *format, const char *buttons, ...);
TVAPPAPI char *TV_FileRequesterA(TVAPPPARAM apphandle app, int32_t mode, char *buffer, int32_t size, const struct TagItem *tags);
TVAPPAPIV char *TV_FileRequester(TVAPPPARAM apphandle app, int32_t mode, char *buffer, int32_t size, ...);
TVAPPAPI char *drawer_requester(TVAPPPARAM apphandle app, char *buffer, int32_t size, const struct TagItem *tags);
TVAPPAPI int32_t myPreviewProc(TVAPPPARAM void *data);
TVAPPAPI int32_t myFilterProc(TVAPPPARAM const char *item, const struct FileInfo *information);
TVAPPAPI void *TV_CreateProgressRequesterA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV void *TV_CreateProgressRequester(TVAPPPARAM apphandle app, ...);
TVAPPAPI void TV_SetProgressRequesterAttrA(TVAPPPARAM void *requester, const struct TagItem *tags);
TVAPPAPIV void TV_SetProgressRequesterAttr(TVAPPPARAM void *requester, ...);
TVAPPAPI uintptr_t TV_GetProgressRequesterAttr(TVAPPPARAM void *requester, uint32_t tag);
TVAPPAPI void TV_DestroyProgressRequester(TVAPPPARAM void *requester);
TVAPPAPI uintptr_t TV_BusyRequesterA(TVAPPPARAM void *requester, int32_t operation, const struct TagItem *tags);
TVAPPAPIV uintptr_t TV_BusyRequester(TVAPPPARAM void *requester, int32_t operation, ...);
TVAPPAPI int32_t TV_ScreenRequester(TVAPPPARAM apphandle app);

/* IFF writer
 * A writer writes nested parts into the caller's open file handle, which it
 * never closes. TV_EndIFFSave frees the writer and answers the bytes written
 * at the top level (NULL: 0); parts still open are left unpatched. Each
 * Begin is closed by one End, which writes the part's size back and pads it
 * to an even length; the named Ends do not check the kind they close. A
 * PUNK longer than its 16-bit size is refused at its end (0, a debug line).
 * TV_WriteIFFData with NULL data (TV_WroteDATA) only counts bytes the caller
 * wrote to the file itself. A failed write answers 0 and leaves the file as
 * far as it got. */
TVAPPAPI struct IFFWriter *TV_BeginIFFSave(TVAPPPARAM apphandle app, struct FileHandle *file);
TVAPPAPI uint32_t TV_EndIFFSave(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_BeginIFFPart(TVAPPPARAM struct IFFWriter *writer, uint16_t kind, uint32_t id);
TVAPPAPI int32_t TV_EndIFFPart(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_BeginFORM(TVAPPPARAM struct IFFWriter *writer, uint32_t type);
TVAPPAPI int32_t TV_BeginLIST(TVAPPPARAM struct IFFWriter *writer, uint32_t type);
TVAPPAPI int32_t TV_BeginCHUNK(TVAPPPARAM struct IFFWriter *writer, uint32_t id);
TVAPPAPI int32_t TV_BeginPUNK(TVAPPPARAM struct IFFWriter *writer, uint16_t id);
TVAPPAPI int32_t TV_EndFORM(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_EndLIST(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_EndCHUNK(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_EndPUNK(TVAPPPARAM struct IFFWriter *writer);
TVAPPAPI int32_t TV_WriteDATA(TVAPPPARAM struct IFFWriter *writer, const void *data, uint32_t length);
TVAPPAPI int32_t TV_WriteIFFData(TVAPPPARAM struct IFFWriter *writer, const void *data, uint32_t length);
TVAPPAPI int32_t TV_WroteDATA(TVAPPPARAM struct IFFWriter *writer, uint32_t length);

/* stacks
 * A stack of copies of fixed-size items (0 bytes: NULL), the caller's until
 * TV_FreeStack (NULL ignored). Push and pop copy an item in or out; a pop or
 * index read of an empty stack or with a NULL output answers 0. The current
 * item pointer belongs to the stack and lasts until the next push or pop.
 * TV_ClearStack empties it and answers it. */
TVAPPAPI struct Stack *TV_CreateStack(TVAPPPARAM apphandle app, uint32_t itemsize);
TVAPPAPI int32_t TV_PushStack(TVAPPPARAM struct Stack *stack, const void *item);
TVAPPAPI int32_t TV_PopStack(TVAPPPARAM struct Stack *stack, void *out);
TVAPPAPI void *TV_GetCurrentStack(TVAPPPARAM struct Stack *stack);
TVAPPAPI int32_t TV_GetStackByIndex(TVAPPPARAM struct Stack *stack, uint32_t index, void *out);
TVAPPAPI uint32_t TV_GetStackCount(TVAPPPARAM struct Stack *stack);
TVAPPAPI struct Stack *TV_ClearStack(TVAPPPARAM struct Stack *stack);
TVAPPAPI void TV_FreeStack(TVAPPPARAM struct Stack *stack);

/* resources: the resource-file parser
 * parsersrcfile parses the handle's text under a language code into its
 * records; 1 when done, 0 when its state cannot be allocated. The lexical
 * functions read at `cursor` and advance it, never past the line end;
 * parseseg and parsearg answer 1 when they read a word. The line handlers
 * (parse_*) read their keyword's line (and the lines that belong to it) and
 * leave the cursor at the next line; a line they cannot use is passed over
 * and adds nothing. They take no NULL parser. The control parsers answer the
 * control they added to the requester being read, NULL when none. readhex
 * answers a hexadecimal digit's value, 0 for any other character;
 * parseerror does nothing. findstringcontextid answers the automatic
 * string's id, 0 when none. */
TVAPPAPI int32_t parsersrcfile(TVAPPPARAM struct RsrcHandle *handle, uint32_t language);
TVAPPAPI int32_t parseseg(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI int32_t parsearg(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parseline(TVAPPPARAM const char **cursor);
TVAPPAPI int32_t readhex(TVAPPPARAM int32_t character);
TVAPPAPI void parseerror(TVAPPPARAMVOID);
TVAPPAPI void parse_menu(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_mtitle(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_mitem(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_msub(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_stringtable(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_stringitem(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_string(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_replacestring(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_icon(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_iconmask(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_iconpart(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI void parse_kbe(TVAPPPARAM const char *text, uint16_t *modifiers, int16_t *key);
TVAPPAPI uint16_t findstringcontextid(TVAPPPARAM struct RsrcHandle *handle, uint16_t kind, uint16_t n1, uint16_t n2, uint16_t n3, uint16_t n4, uint16_t type);
TVAPPAPI void parse_requester(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI struct RsrcControl *parse_control(TVAPPPARAM const char **cursor, struct RsrcParser *parser);
TVAPPAPI struct RsrcControl *parse_layout(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_group(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_tab(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_text(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_drawing(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_display(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_popup(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_listview(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_fontlist(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_list(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_therm(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_slider(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_arrow(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_help(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_button(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_choose(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
TVAPPAPI struct RsrcControl *parse_space(TVAPPPARAM const char **cursor, struct RsrcParser *parser, uint16_t kind);
/* menus: the menu bar, font and context menus, key-equivalent text
 * The menu bar is built from the MENU resource that APPATTR_MenuBar names and
 * shown in every document window. Entries are named by (bar, title, item,
 * sub-item) ids; MENU_NONE (-1) selects the first title, the title itself
 * or the item itself. The operations answer 1, or 0 (changing nothing) when
 * the record has no bar, the bar id differs or an entry is missing. Labels
 * are shown cut to 255 bytes after a whole character. A pick reaches the
 * application callback as APPMSG_MENU with id << 16 | qualifiers; a font
 * pick (sub-items MENU_FIRSTFONT onward, at most MENU_MAXFONTS) reports the
 * font item, and TV_GetFontMenuName then writes the font's name, at most
 * MENU_FONTNAMESIZE bytes with the zero (NULL and an empty text when none
 * was picked). add_kbe_to_menu_text writes at most MENU_KBETEXTSIZE bytes.
 * A context menu is its caller's until TV_FreeContextMenu (NULL ignored);
 * TV_StartContextMenu opens it for a button message and returns once the
 * user chose (reported as a pick of the menu bar's entry of that id) or
 * cancelled. createmenustring writes at most MENU_LABELSIZE bytes. */
TVAPPAPI int32_t TV_AddMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, const char *label, uint32_t modifiers, int32_t key, int32_t checkable, int32_t id);
TVAPPAPI int32_t TV_InsertMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t place, const char *label, uint32_t modifiers, int32_t key, int32_t checkable, int32_t id);
TVAPPAPI int32_t TV_AddSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, const char *label, uint32_t modifiers, int32_t key, int32_t checkable, int32_t id);
TVAPPAPI int32_t TV_InsertSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t place, const char *label, uint32_t modifiers, int32_t key, int32_t checkable, int32_t id);
TVAPPAPI int32_t TV_RemoveMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item);
TVAPPAPI int32_t TV_RemoveSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub);
TVAPPAPI int32_t TV_RenameMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, const char *label);
TVAPPAPI int32_t TV_RenameSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, const char *label);
TVAPPAPI int32_t TV_CheckMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t on);
TVAPPAPI int32_t TV_CheckSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on);
TVAPPAPI int32_t TV_DisableMenuItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t on);
TVAPPAPI int32_t TV_DisableSubItem(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on);
TVAPPAPI int32_t TV_DisableMenu(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t on);
TVAPPAPI int32_t TV_MenuKeyCheck(TVAPPPARAM apphandle app, int32_t bar, int32_t key, uint16_t qualifiers);
TVAPPAPI void TV_BeginMenuUpdate(TVAPPPARAM apphandle app, int32_t bar);
TVAPPAPI void TV_EndMenuUpdate(TVAPPPARAM apphandle app, int32_t bar);
TVAPPAPI struct MenuItem *find_menu_item(TVAPPPARAM apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, void **menu, int32_t *position);
TVAPPAPI void *buildmenu(TVAPPPARAM apphandle app, uint16_t id, struct List *list);
TVAPPAPI int32_t buildmenuitem(TVAPPPARAM apphandle app, void *menu, struct MenuItem *item);
TVAPPAPI struct List *createmenulist(TVAPPPARAM apphandle app, void *owner, struct List *nodes);
TVAPPAPI void freemenulist(TVAPPPARAM struct List *list);
TVAPPAPI void freemitem(TVAPPPARAM struct MenuItem *item);
TVAPPAPI struct MenuItem *newmenuitem(TVAPPPARAMVOID);
TVAPPAPI struct List *newmenulist(TVAPPPARAMVOID);
TVAPPAPI int32_t addsubmenu(TVAPPPARAM apphandle app, struct MenuItem *item, void *menu, int32_t position);
TVAPPAPI char *createmenustring(TVAPPPARAM const char *label, char *buffer);
TVAPPAPI void enabledocwindow(TVAPPPARAM apphandle app, int32_t on);
TVAPPAPI struct MenuItem *find_menuitem(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI void add_font_menu(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_CheckFontMenuItem(TVAPPPARAM apphandle app, const char *name);
TVAPPAPI char *TV_GetFontMenuName(TVAPPPARAM apphandle app, char *buffer);
TVAPPAPI struct ContextMenu *TV_CreateContextMenu(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI void TV_FreeContextMenu(TVAPPPARAM struct ContextMenu *menu);
TVAPPAPI int32_t TV_DisableContextMenuItem(TVAPPPARAM struct ContextMenu *menu, int32_t id, int32_t on);
TVAPPAPI int32_t TV_CheckContextMenuItem(TVAPPPARAM struct ContextMenu *menu, int32_t id, int32_t on);
TVAPPAPI void TV_StartContextMenu(TVAPPPARAM struct ContextMenu *menu, struct WinMsg *message);
TVAPPAPI void *buildcontext(TVAPPPARAM apphandle app, struct ContextMenu *menu);
TVAPPAPI struct MenuItem *find_context_menu_item(TVAPPPARAM struct List *entries, int32_t id, void **menu, int32_t *position);
TVAPPAPI int32_t add_kbe_to_menu_text(TVAPPPARAM char *buffer, const char *label, int32_t key, uint32_t modifiers);
/* tool bars
 * The application's tool bar is shown under the menu bar of every document
 * window while it is visible; a click reaches the application callback as
 * APPMSG_TOOLBAR. TV_CreateToolBar answers NULL (leaving nothing behind)
 * without an application name or host tool bar; the bar is the caller's
 * until TV_FreeToolBar (NULL ignored) or the application's clean-up. Items
 * are found by their command; a command of no item changes nothing and
 * reads 0. The source nodes of TOOLBARATTR_Items carry the command as user
 * data, the label as name, the icon id as icon (or first number) and a
 * zero-ended help text as their user bytes. */
TVAPPAPI struct ToolBarRecord *TV_CreateToolBar(TVAPPPARAM apphandle app);
TVAPPAPI void TV_SetToolBarAttrA(TVAPPPARAM struct ToolBarRecord *toolbar, const struct TagItem *tags);
TVAPPAPIV void TV_SetToolBarAttr(TVAPPPARAM struct ToolBarRecord *toolbar, ...);
TVAPPAPI uintptr_t TV_GetToolBarAttr(TVAPPPARAM struct ToolBarRecord *toolbar, uint32_t tag);
TVAPPAPI void TV_SetToolItemAttrA(TVAPPPARAM struct ToolBarRecord *toolbar, uint32_t command, const struct TagItem *tags);
TVAPPAPIV void TV_SetToolItemAttr(TVAPPPARAM struct ToolBarRecord *toolbar, uint32_t command, ...);
TVAPPAPI uintptr_t TV_GetToolItemAttr(TVAPPPARAM struct ToolBarRecord *toolbar, uint32_t command, uint32_t tag);
TVAPPAPI void TV_FreeToolBar(TVAPPPARAM struct ToolBarRecord *toolbar);
TVAPPAPI void install_toolbar(TVAPPPARAM struct WindowHandle *window);
/* resources: handles and look-up
 * A resource handle reads a resource file (NULL when it does not exist or
 * memory runs out) and is the caller's until RSRC_DestroyRsrcHandle (NULL
 * ignored), which frees every record in it. Everything found (records,
 * strings, icons, images) belongs to the handle and lasts as long as it.
 * TV_GetString and TV_GetIcon look in the application's own resources;
 * the RH forms in the handle given (TV_GetIconRH ignores the record). Look-ups
 * answer NULL when there is no such resource. get_best_fit_iconitem picks the
 * image nearest the depth (its second argument is not read). */
TVAPPAPI struct RsrcHandle *RSRC_CreateRsrcHandle(TVAPPPARAM apphandle app, const char *path);
TVAPPAPI void RSRC_DestroyRsrcHandle(TVAPPPARAM struct RsrcHandle *handle);
TVAPPAPI void *RSRC_GetRsrc(TVAPPPARAM struct RsrcHandle *handle, uint32_t kind, uint16_t id);
TVAPPAPI const char *TV_GetStringRH(TVAPPPARAM apphandle app, struct RsrcHandle *handle, uint16_t table, uint16_t id);
TVAPPAPI const char *TV_GetString(TVAPPPARAM apphandle app, uint16_t table, uint16_t id);
TVAPPAPI struct RsrcIcon *TV_GetIconRH(TVAPPPARAM apphandle app, struct RsrcHandle *handle, uint16_t id);
TVAPPAPI struct RsrcIcon *TV_GetIcon(TVAPPPARAM apphandle app, uint16_t id);
TVAPPAPI struct RsrcIconImage *TV_GetIconItem(TVAPPPARAM apphandle app, struct RsrcIcon *icon);
TVAPPAPI struct RsrcIconImage *get_best_fit_iconitem(TVAPPPARAM struct RsrcIcon *icon, void *unused, uint32_t depth);
TVAPPAPI uintptr_t TV_GetIconItemAttr(TVAPPPARAM struct RsrcIconImage *image, uint32_t tag);
TVAPPAPI void localizestringtable(TVAPPPARAM apphandle app, struct RsrcStringCache *cache);
TVAPPAPI int32_t sortrstr_compare(TVAPPPARAM const void *a, const void *b);
/* resources: building records
 * The addrsrc_ functions add a record to the handle (or find the one with
 * that id) and answer it, owned by the handle; NULL for a NULL handle or
 * parent, or when memory runs out, with nothing added. */
TVAPPAPI struct RsrcMenuBar *addrsrc_menubar(TVAPPPARAM struct RsrcHandle *handle, uint16_t id);
TVAPPAPI struct RsrcStringTable *addrsrc_stringtable(TVAPPPARAM struct RsrcHandle *handle, uint16_t id);
TVAPPAPI struct RsrcIcon *addrsrc_icon(TVAPPPARAM struct RsrcHandle *handle, uint16_t id);
TVAPPAPI struct RsrcStringLanguage *addrsrc_stringlanguage(TVAPPPARAM struct RsrcHandle *handle, struct RsrcStringTable *table, uint32_t language);
TVAPPAPI struct RsrcString *addrsrc_string(TVAPPPARAM struct RsrcHandle *handle, struct RsrcStringLanguage *language, uint16_t id, const char *text);
TVAPPAPI void setstringcontext(TVAPPPARAM struct RsrcString *string, uint16_t kind, uint16_t n1, uint16_t n2, uint16_t n3, uint16_t n4, uint16_t type);
TVAPPAPI struct RsrcMenuNode *addrsrc_menu(TVAPPPARAM struct RsrcHandle *handle, struct RsrcMenuBar *bar, uint16_t id, uint16_t label, uint16_t hint);
TVAPPAPI struct RsrcMenuNode *addrsrc_menuitem(TVAPPPARAM struct RsrcHandle *handle, struct RsrcMenuNode *parent, uint16_t id, uint16_t label, uint16_t hint, uint16_t flags, uint16_t modifiers, int16_t key);
TVAPPAPI struct RsrcRequester *addrsrc_requester(TVAPPPARAM struct RsrcHandle *handle, uint16_t id, uint16_t flags, uint16_t width, uint16_t height, uint16_t title, uint16_t hint);
TVAPPAPI struct RsrcIconImage *addrsrc_iconitem(TVAPPPARAM struct RsrcHandle *handle, struct RsrcIcon *icon, uint16_t depth, uint16_t width, uint16_t height, uint16_t xres, uint16_t yres, const uint8_t *pixels);
TVAPPAPI int32_t addchildrc(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, struct RsrcControl *child);
TVAPPAPI struct RsrcControl *addrsrc_control_layout(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t groupflags);
TVAPPAPI struct RsrcControl *addrsrc_control_group(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t frame);
TVAPPAPI struct RsrcControl *addrsrc_control_tab(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, struct List *items);
TVAPPAPI struct RsrcControl *addrsrc_control_text(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t maxchars, uint16_t width, uint16_t height, uint16_t text);
TVAPPAPI struct RsrcControl *addrsrc_control_slider(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t orientation, int16_t minimum, int16_t maximum);
TVAPPAPI struct RsrcControl *addrsrc_control_arrow(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t style);
TVAPPAPI struct RsrcControl *addrsrc_control_therm(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label);
TVAPPAPI struct RsrcControl *addrsrc_control_drawing(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t scroll, uint16_t frame, uint16_t width, uint16_t height);
TVAPPAPI struct RsrcControl *addrsrc_control_display(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t alignment, uint16_t frame, int16_t text, uint16_t width, uint16_t height);
TVAPPAPI struct RsrcControl *addrsrc_control_space(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, uint16_t width, uint16_t height);
TVAPPAPI struct RsrcControl *addrsrc_control_listview(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t width, uint16_t height, int16_t label, struct List *items);
TVAPPAPI struct RsrcControl *addrsrc_control_fontlist(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t width, uint16_t height, int16_t label);
TVAPPAPI struct RsrcControl *addrsrc_control_popup(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label, struct List *items);
TVAPPAPI struct RsrcControl *addrsrc_control_help(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t labelmode, uint16_t text);
TVAPPAPI struct RsrcControl *addrsrc_control_button(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t width, int16_t label);
TVAPPAPI struct RsrcControl *addrsrc_control_choose(TVAPPPARAM struct RsrcHandle *handle, struct RsrcControl *parent, uint16_t kind, uint16_t id, int16_t left, int16_t top, int16_t right, int16_t bottom, int16_t label);
/* resources: freeing records
 * Each frees a record and everything under it, once it is out of its list;
 * NULL is ignored. */
TVAPPAPI void destroy_control(TVAPPPARAM struct RsrcControl *control);
TVAPPAPI void destroy_requester(TVAPPPARAM struct RsrcRequester *requester);
TVAPPAPI void destroy_menu(TVAPPPARAM struct RsrcMenuBar *bar);
TVAPPAPI void destroy_menuitem(TVAPPPARAM struct RsrcMenuNode *node);
TVAPPAPI void destroy_strtable(TVAPPPARAM struct RsrcStringTable *table);
TVAPPAPI void destroy_strlang(TVAPPPARAM struct RsrcStringLanguage *language);
TVAPPAPI void destroy_str(TVAPPPARAM struct RsrcString *string);
TVAPPAPI void destroy_strcache(TVAPPPARAM struct RsrcStringCache *cache);
TVAPPAPI void destroy_icon(TVAPPPARAM struct RsrcIcon *icon);
TVAPPAPI void destroy_iconitem(TVAPPPARAM struct RsrcIconImage *image);
/* resources: languages and the application's resources
 * Language codes are the RSRC_LANG_ values; an unknown text reads as en_US.
 * RSRC_AppendLanguage and RSRC_ApplyOverlays lay a language's (and a
 * theme's) file over a handle; a missing overlay answers 0 and leaves the
 * handle as it was (the handle's own language: 1). initapprsrc and
 * cleanupapprsrc are start-up's and clean-up's. The exports write the
 * handle's strings for translators into a new file (RSRC_ExportLanguage
 * answers 0 either way). getlanguagename answers a new text, the caller's
 * (TV_FreeString), NULL when the language is unknown. */
TVAPPAPI uint32_t RSRC_ParseLanguageString(TVAPPPARAM const char *text);
TVAPPAPI int32_t RSRC_BuildLanguageString(TVAPPPARAM uint32_t code, char *out);
TVAPPAPI int32_t RSRC_AppendLanguage(TVAPPPARAM struct RsrcHandle *handle, const char *path, uint32_t language);
TVAPPAPI int32_t initapprsrc(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPI void cleanupapprsrc(TVAPPPARAM apphandle app);
TVAPPAPI void RSRC_ApplyOverlays(TVAPPPARAM apphandle app, struct RsrcHandle *handle, const char *path);
TVAPPAPI int32_t RSRC_ExportLanguage(TVAPPPARAM struct RsrcHandle *handle, const char *path, uint32_t language);
TVAPPAPI int32_t exportlanguagefile(TVAPPPARAM struct RsrcHandle *handle, struct FileHandle *file, uint32_t language);
TVAPPAPI int32_t TV_GetLocaleList(TVAPPPARAM apphandle app, struct List *list);
TVAPPAPI char *getlanguagename(TVAPPPARAM apphandle app, uint32_t code);
TVAPPAPI uintptr_t TV_GetLocaleAttr(TVAPPPARAM apphandle app, uint32_t code, uint32_t tag);
/* resources: string arrays
 * TV_GetStringTableAH reads a string table of a resource file into a new
 * array of texts, the caller's, freed with TV_FreeStringTable (which clears
 * the pointer); 1 when done or when *array is already set, 0 when the file
 * or table is missing. The forms without the record read the file without
 * the application's language. */
TVAPPAPI int32_t TV_GetStringTableAH(TVAPPPARAM apphandle app, char ***array, int32_t *count, uint32_t table, const struct TagItem *tags);
TVAPPAPI int32_t TV_GetStringTableA(TVAPPPARAM char ***array, int32_t *count, uint32_t table, const struct TagItem *tags);
TVAPPAPIV int32_t TV_GetStringTable(TVAPPPARAM char ***array, int32_t *count, uint32_t table, ...);
TVAPPAPI void TV_FreeStringTable(TVAPPPARAM char ***array, int32_t *count);
/* resources: icon themes
 * RSRC_AppendTheme lays the theme's icons over the handle's, RSRC_ExportTheme
 * writes them out through a bitmap filter; their language argument is not
 * read, and no theme (NULL or empty) is 1. The M..._themeicon functions are
 * the bitmap calls a filter makes on a theme icon while it writes or reads
 * it; they take NULL and do nothing. */
TVAPPAPI int32_t RSRC_AppendTheme(TVAPPPARAM struct RsrcHandle *handle, const char *path, uint32_t language, const char *theme);
TVAPPAPI int32_t RSRC_ExportTheme(TVAPPPARAM struct RsrcHandle *handle, const char *path, uint32_t language, const char *theme);
TVAPPAPI void Mgetattr_themeicon(TVAPPPARAM void *bitmap, const struct TagItem *tags);
TVAPPAPI void Msetattr_themeicon(TVAPPPARAM void *bitmap, const struct TagItem *tags);
TVAPPAPI void *Mnewbm_themeicon(TVAPPPARAM void *bitmap, uint32_t width, uint32_t height, uint32_t depth, const struct TagItem *tags);
TVAPPAPI void Mfreebm_themeicon(TVAPPPARAM void *bitmap);
TVAPPAPI int32_t Mreadbmrow_themeicon(TVAPPPARAM void *bitmap, uint32_t column, uint32_t row, uint32_t count, void *words);
TVAPPAPI int32_t Mreadbmrowa_themeicon(TVAPPPARAM void *bitmap, uint32_t column, uint32_t row, uint32_t count, void *bytes);
TVAPPAPI int32_t Mwritebmrow_themeicon(TVAPPPARAM void *bitmap, uint32_t column, uint32_t row, uint32_t count, void *words);
TVAPPAPI int32_t Mwritebmrowa_themeicon(TVAPPPARAM void *bitmap, uint32_t column, uint32_t row, uint32_t count, void *bytes);

/* clang-format on */

#endif

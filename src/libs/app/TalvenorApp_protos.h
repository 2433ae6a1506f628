/* TalvenorApp_protos.h: every function of the application framework.
 *
 * One declaration a line, starting at column 0 with TVAPPAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorApp.h rather than this file.
 */
#ifndef TALVENOR_APP_PROTOS_H
#define TALVENOR_APP_PROTOS_H

/* memory */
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

/* lists */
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

/* debug output */
TVAPPAPIV void TV_dprintf(TVAPPPARAM apphandle app, const char *format, ...);
TVAPPAPI void TV_vdprintf(TVAPPPARAM apphandle app, const char *format, va_list args);

/* application record */
TVAPPAPI apphandle createapprecord(TVAPPPARAMVOID);
TVAPPAPI void freeapprecord(TVAPPPARAM apphandle app);
TVAPPAPI void TV_SetAppAttrA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV void TV_SetAppAttr(TVAPPPARAM apphandle app, ...);
TVAPPAPI uintptr_t TV_GetAppAttr(TVAPPPARAM apphandle app, uint32_t tag);

/* application services */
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

/* command and macro engine */
TVAPPAPI void TV_FreeAppMacro(TVAPPPARAM apphandle app);
TVAPPAPI int32_t sortmacrotable(TVAPPPARAM apphandle app, struct MacroCommand *table);
TVAPPAPI int32_t sorttvmacrotable(TVAPPPARAM apphandle app, struct AppMacroCommand *table);
TVAPPAPI int32_t CanPlayExternal(TVAPPPARAM apphandle app);

/* strings and formatted output */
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

/* measurement units */

/* matrices */

/* support functions */

/* command strings and variable-length numbers */

#endif

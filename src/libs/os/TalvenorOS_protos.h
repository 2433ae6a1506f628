/* TalvenorOS_protos.h: every function of the operating-system layer.
 *
 * One declaration a line, starting at column 0 with TVOSAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorOS.h rather than this file.
 */
#ifndef TALVENOR_OS_PROTOS_H
#define TALVENOR_OS_PROTOS_H

/* tag lists */
TVOSAPI const struct TagItem *OS_FindTagItem(TVOSPARAM uint32_t tag, const struct TagItem *list);
TVOSAPI const struct TagItem *OS_NextTagItem(TVOSPARAM const struct TagItem **cursor);
TVOSAPI int32_t OS_CollectTagArgs(TVOSPARAM va_list *args, struct TagItem *items, int32_t size);

/* memory blocks and handles */
TVOSAPI void *OS_AllocateMemory(TVOSPARAM size_t size);
TVOSAPI void OS_FreeMemory(TVOSPARAM void *block);
TVOSAPI void OS_GuardMemory(TVOSPARAM void *block);
TVOSAPI size_t OS_GetAvailableMemory(TVOSPARAMVOID);
TVOSAPI MHandle OS_AllocateMemoryHandle(TVOSPARAM size_t size);
TVOSAPI void OS_FreeMemoryHandle(TVOSPARAM MHandle handle);
TVOSAPI void *OS_LockMemoryHandle(TVOSPARAM MHandle handle);
TVOSAPI void OS_UnlockMemoryHandle(TVOSPARAM MHandle handle);
TVOSAPI int32_t OS_ReAllocateMemoryHandle(TVOSPARAM MHandle handle, size_t size);
TVOSAPI int32_t OS_GrowMemoryHandle(TVOSPARAM MHandle handle, size_t amount);
TVOSAPI int32_t OS_ShrinkMemoryHandle(TVOSPARAM MHandle handle, size_t amount);
TVOSAPI void OS_GuardMemoryHandle(TVOSPARAM MHandle handle);
TVOSAPI uintptr_t OS_GetMemoryHandleAttr(TVOSPARAM MHandle handle, uint32_t tag);
TVOSAPI void OS_SetMemoryHandleAttr(TVOSPARAM MHandle handle, uint32_t tag, uintptr_t value);

/* lists and nodes */
TVOSAPI struct List *OS_CreateListA(TVOSPARAM const struct TagItem *tags);
TVOSAPI void OS_SetListAttrA(TVOSPARAM struct List *list, const struct TagItem *tags);
TVOSAPIV void OS_SetListAttr(TVOSPARAM struct List *list, ...);
TVOSAPI uintptr_t OS_GetListAttr(TVOSPARAM struct List *list, uint32_t tag);
TVOSAPI void OS_ClearList(TVOSPARAM struct List *list);
TVOSAPI void OS_DestroyList(TVOSPARAM struct List *list);
TVOSAPI void *OS_CreateNodeA(TVOSPARAM uint32_t size, const struct TagItem *tags);
TVOSAPIV void *OS_CreateNode(TVOSPARAM uint32_t size, ...);
TVOSAPI void OS_SetNodeAttrA(TVOSPARAM void *node, const struct TagItem *tags);
TVOSAPIV void OS_SetNodeAttr(TVOSPARAM void *node, ...);
TVOSAPI uintptr_t OS_GetNodeAttr(TVOSPARAM void *node, uint32_t tag);
TVOSAPI void OS_DestroyNode(TVOSPARAM void *node);
TVOSAPI void OS_AddNodeHead(TVOSPARAM struct List *list, void *node);
TVOSAPI void OS_AddNodeTail(TVOSPARAM struct List *list, void *node);
TVOSAPI void OS_AddNodeAfter(TVOSPARAM struct List *list, void *after, void *node);
TVOSAPI void OS_AddNodeBefore(TVOSPARAM struct List *list, void *before, void *node);
TVOSAPI void OS_RemoveNode(TVOSPARAM void *node);
TVOSAPI void *OS_RemoveNodeHead(TVOSPARAM struct List *list);
TVOSAPI void *OS_RemoveNodeTail(TVOSPARAM struct List *list);
TVOSAPI void *OS_FirstNode(TVOSPARAM struct List *list);
TVOSAPI void *OS_LastNode(TVOSPARAM struct List *list);
TVOSAPI void *OS_NextNode(TVOSPARAM void *node);
TVOSAPI void *OS_PrevNode(TVOSPARAM void *node);
TVOSAPI int32_t OS_IsListEmpty(TVOSPARAM struct List *list);
TVOSAPI int32_t OS_CountNodes(TVOSPARAM struct List *list);
TVOSAPI void *OS_FindNodePos(TVOSPARAM struct List *list, int32_t index);
TVOSAPI void *OS_FindNodeName(TVOSPARAM struct List *list, const char *name, int16_t casesensitive, int32_t *pos);
TVOSAPI void *OS_FindNodeUserData(TVOSPARAM struct List *list, uintptr_t data, int32_t *pos);
TVOSAPI void *OS_FindNodeFunc(TVOSPARAM struct List *list, OS_NodeTestFunc test, int32_t *pos);
TVOSAPI void *OS_IterateList(TVOSPARAM struct List *list, OS_NodeVisitFunc visit, void *data);

/* list sorting and sorted insertion */
TVOSAPI void OS_SortList(TVOSPARAM struct List *list, int16_t order, int16_t casesensitive);
TVOSAPI void OS_SortListRange(TVOSPARAM struct List *list, int16_t order, int16_t casesensitive, int32_t first, int32_t last);
TVOSAPI void OS_SortListField(TVOSPARAM struct List *list, int16_t order, int16_t casesensitive, int16_t item);
TVOSAPI void OS_SortListFieldRange(TVOSPARAM struct List *list, int16_t order, int16_t casesensitive, int16_t item, int32_t first, int32_t last);
TVOSAPI void OS_SortListFunc(TVOSPARAM struct List *list, OS_NodeCompareFunc compare);
TVOSAPI void OS_SortListFuncRange(TVOSPARAM struct List *list, OS_NodeCompareFunc compare, int32_t first, int32_t last);
TVOSAPI int32_t OS_AddNodeSorted(TVOSPARAM struct List *list, void *node, int16_t order, int16_t casesensitive);
TVOSAPI int32_t OS_AddNodeSortedFunc(TVOSPARAM struct List *list, void *node, OS_NodeCompareFunc compare);
TVOSAPI void OS_QuickSort(TVOSPARAM void *base, size_t count, size_t width, OS_ArrayCompareFunc compare);
TVOSAPI void ListQuickSort(TVOSPARAM void **array, size_t count, size_t width, OS_NodeCompareFunc compare);
TVOSAPI int32_t sorttextnameA(TVOSPARAM void *a, void *b);
TVOSAPI int32_t sorttextnameAI(TVOSPARAM void *a, void *b);
TVOSAPI int32_t sorttextnameD(TVOSPARAM void *a, void *b);
TVOSAPI int32_t sorttextnameDI(TVOSPARAM void *a, void *b);

/* start-up, dates and times */
TVOSAPI int32_t OS_SystemInit(TVOSPARAMVOID);
TVOSAPI void OS_SystemCleanup(TVOSPARAMVOID);
TVOSAPI uint32_t OS_GetDate(TVOSPARAMVOID);
TVOSAPI uint32_t OS_GetTime(TVOSPARAMVOID);

/* byte order */
TVOSAPI int32_t OS_MakeNativeWord(TVOSPARAM int32_t value, int16_t order);
TVOSAPI int32_t OS_MakeForeignWord(TVOSPARAM int32_t value, int16_t order);
TVOSAPI uint32_t OS_MakeNativeLong(TVOSPARAM uint32_t value, int16_t order);
TVOSAPI uint32_t OS_MakeForeignLong(TVOSPARAM uint32_t value, int16_t order);
TVOSAPI int32_t OS_MakeNativeWordBuffer(TVOSPARAM const void *address, int16_t order);
TVOSAPI uint32_t OS_MakeNativeLongBuffer(TVOSPARAM const void *address, int16_t order);
TVOSAPI void OS_MakeForeignWordBuffer(TVOSPARAM void *address, int32_t value, int16_t order);
TVOSAPI void OS_MakeForeignLongBuffer(TVOSPARAM void *address, uint32_t value, int16_t order);

/* text functions */
TVOSAPI int32_t OS_stricmp(TVOSPARAM const char *a, const char *b);
TVOSAPI int32_t OS_strnicmp(TVOSPARAM const char *a, const char *b, int32_t n);
TVOSAPI int32_t os_strcmp(TVOSPARAM const char *a, const char *b);
TVOSAPI int32_t os_toupper(TVOSPARAM int32_t c);
TVOSAPI int32_t os_tolower(TVOSPARAM int32_t c);
TVOSAPI char *OS_strupr(TVOSPARAM char *s);
TVOSAPI char *OS_strlwr(TVOSPARAM char *s);
TVOSAPI char *OS_stpblk(TVOSPARAM const char *s);
TVOSAPI int32_t os_isspace(TVOSPARAM int32_t c);
TVOSAPI size_t OS_strlen(TVOSPARAM const char *s);
TVOSAPI void OS_strcpy(TVOSPARAM char *to, const char *from);
TVOSAPI void OS_strcpyupper(TVOSPARAM char *to, const char *from);
TVOSAPI void OS_strcpylower(TVOSPARAM char *to, const char *from);
TVOSAPI void OS_strcpyrembs(TVOSPARAM char *to, const char *from);
TVOSAPI int32_t OS_strcpyaddbs(TVOSPARAM char *to, const char *from);
TVOSAPI char *os_strchr(TVOSPARAM const char *s, int32_t c);
TVOSAPI char *os_strncpy(TVOSPARAM char *to, const char *from, int32_t n);
TVOSAPI char *os_strcat(TVOSPARAM char *to, const char *from);
TVOSAPI char *os_strpbrk(TVOSPARAM const char *s, const char *set);
TVOSAPI void *os_memmove(TVOSPARAM void *to, const void *from, size_t n);
TVOSAPI void *os_memcpy(TVOSPARAM void *to, const void *from, size_t n);
TVOSAPI void *os_memset(TVOSPARAM void *to, int32_t c, size_t n);

/* numbers */
TVOSAPI double OS_atof(TVOSPARAM const char *s);
TVOSAPI int32_t OS_AtoI(TVOSPARAM const char *s);

/* debug output */
TVOSAPIV void OS_dprintf(TVOSPARAM const char *format, ...);
TVOSAPI void OS_vdprintf(TVOSPARAM const char *format, va_list args);

/* files and folders */
TVOSAPI struct OSFile *OS_OpenFileA(TVOSPARAM const char *path, int32_t mode, const struct TagItem *tags);
TVOSAPIV struct OSFile *OS_OpenFile(TVOSPARAM const char *path, int32_t mode, ...);
TVOSAPI void OS_CloseFile(TVOSPARAM struct OSFile *file);
TVOSAPI int32_t OS_ReadFile(TVOSPARAM struct OSFile *file, void *buffer, uint32_t length);
TVOSAPI int32_t OS_ReadFileV(TVOSPARAM struct OSFile *file, void *buffer, uint32_t length, uint32_t *count);
TVOSAPI int32_t OS_WriteFile(TVOSPARAM struct OSFile *file, const void *buffer, uint32_t length);
TVOSAPI int32_t OS_SeekFile(TVOSPARAM struct OSFile *file, int32_t offset, int32_t mode);
TVOSAPI int32_t OS_FlushFile(TVOSPARAM struct OSFile *file);
TVOSAPI uint32_t OS_GetFilePos(TVOSPARAM struct OSFile *file);
TVOSAPI uint32_t OS_GetFileSizeFH(TVOSPARAM struct OSFile *file);
TVOSAPI int32_t OS_GetFileInfoFH(TVOSPARAM struct OSFile *file, struct FileInfo *info);
TVOSAPI struct OSFile *OS_OpenSubFile(TVOSPARAM struct OSFile *file);
TVOSAPI uint32_t OS_GetFileSize(TVOSPARAM const char *path);
TVOSAPI int32_t OS_GetFileInfo(TVOSPARAM const char *path, struct FileInfo *info);
TVOSAPI int32_t OS_DoesFileExist(TVOSPARAM const char *path);
TVOSAPI int32_t OS_DeleteFile(TVOSPARAM const char *path);
TVOSAPI int32_t OS_RenameFile(TVOSPARAM const char *path, const char *newpath);
TVOSAPI int32_t OS_CopyFile(TVOSPARAM const char *path, const char *newpath);
TVOSAPI int32_t OS_BackupFile(TVOSPARAM const char *path, const char *folder, int32_t count);
TVOSAPI char *OS_MakePath(TVOSPARAM const char *folder, const char *name, char *out, int32_t outsize);
TVOSAPI char *OS_GetFileName(TVOSPARAM const char *path, char *out, int32_t outsize);
TVOSAPI char *OS_GetFilePath(TVOSPARAM const char *path, char *out, int32_t outsize);
TVOSAPI struct OSDirScan *OS_BeginDirectoryScan(TVOSPARAM const char *path);
TVOSAPI struct FileInfo *OS_ScanNextFile(TVOSPARAM struct OSDirScan *scan);
TVOSAPI void OS_EndDirectoryScan(TVOSPARAM struct OSDirScan *scan);
TVOSAPI struct OSFile *OS_OpenTemporaryFile(TVOSPARAM const char *name, int32_t mode);
TVOSAPI struct OSFile *OS_OpenClipboard(TVOSPARAM int32_t unit, int32_t mode);
TVOSAPI void *OS_CreateClipboardPost(TVOSPARAM int32_t unit);
TVOSAPI void OS_DestroyClipboardPost(TVOSPARAM void *post);
TVOSAPI int32_t OS_CheckClipboardPost(TVOSPARAM void *post);
TVOSAPI int32_t OS_GetClipboardPostUnit(TVOSPARAM void *post);
TVOSAPI struct OSFile *OS_OpenMacOSResourceFileFH(TVOSPARAM struct OSFile *file, int32_t mode);
TVOSAPI int32_t OS_LockFile(TVOSPARAM const char *path, int32_t mode);
TVOSAPI void OS_UnlockFile(TVOSPARAM int32_t lock);

/* preference files and argument vectors */
TVOSAPI int32_t OS_SetPreferenceItem(TVOSPARAM struct List *list, int32_t count, const char *const *words);
TVOSAPI int32_t OS_GetPreferenceItem(TVOSPARAM struct List *list, const char *key, int32_t *count, char ***words);
TVOSAPI void OS_DeletePreferenceItem(TVOSPARAM struct List *list, const char *key);
TVOSAPI void OS_ClearPreferenceList(TVOSPARAM struct List *list);
TVOSAPI int32_t OS_LoadPreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_AppendPreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_SavePreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_CreateArgv(TVOSPARAM const char *text, char ***words);
TVOSAPI void OS_DestroyArgv(TVOSPARAM int32_t count, char **words);

/* argument templates */
TVOSAPI int32_t OS_ParseArgv(TVOSPARAM uint16_t count, const char *const *words, uintptr_t *slots, const char *argtemplate);

/* expression evaluator */
TVOSAPI int32_t OS_EvaluateExpression(TVOSPARAM double *result, const char *text, OS_ExpressionWordFunc callback, void *userdata);

#endif

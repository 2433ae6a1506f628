/* TalvenorOS_protos.h: every exported function of the operating-system
 * layer.
 *
 * One declaration a line, starting at column 0 with TVOSAPI (V: variable
 * arguments, S: not vectored); the include-maker reads these lines to make
 * the library's other headers, so keep each declaration on one line.
 * Include TalvenorOS.h rather than this file.
 *
 * Contracts hold for a whole group unless a line of it says otherwise.
 * Results are 1 for success and 0 for failure, or a pointer that is NULL on
 * failure; a failure changes nothing the caller can see. Every function runs
 * on the caller's thread and keeps no lock: one thread at a time per object.
 */
#ifndef TALVENOR_OS_PROTOS_H
#define TALVENOR_OS_PROTOS_H

/* clang-format off */

/* tag lists
 * Lists are walked with the control tags (TAG_END, TAG_IGNORE, TAG_MORE,
 * TAG_SKIP); a NULL list or cursor is an empty list. Found items belong to
 * the list. OS_CollectTagArgs reads tag and data words into `items`, which
 * holds `size`, and answers the count read up to and with TAG_END. */
TVOSAPI const struct TagItem *OS_FindTagItem(TVOSPARAM uint32_t tag, const struct TagItem *list);
TVOSAPI const struct TagItem *OS_NextTagItem(TVOSPARAM const struct TagItem **cursor);
TVOSAPI int32_t OS_CollectTagArgs(TVOSPARAM va_list *args, struct TagItem *items, int32_t size);

/* memory blocks and handles
 * Blocks and handle data come zero-filled, belong to the caller and are freed
 * with OS_FreeMemory / OS_FreeMemoryHandle, which take NULL. A handle whose
 * resize fails keeps its data and size. NULL handles are ignored (0 / NULL).
 * Guard, available memory and the handle attributes do nothing here (0). */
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

/* lists and nodes
 * A node is the caller's bytes behind a hidden header; OS_CreateNodeA answers
 * the zero-filled bytes, NULL when memory runs out, and a node is in at most
 * one list. OS_DestroyList and OS_ClearList free every node in the list; a
 * node is freed alone with OS_DestroyNode after it left its list. NULL lists
 * and nodes are ignored: finds and walks answer NULL, counts 0, OS_IsListEmpty
 * 1. Names compared without case fold ASCII letters only. A `pos` pointer,
 * when not NULL, receives the found node's index (untouched when none). */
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

/* list sorting and sorted insertion
 * Sorts work in place and leave a list unchanged when it, the comparison or
 * the range is empty (a last of -1 or beyond the end is the end); equal
 * nodes may change places. order SORT_ASCENDING, any other value descending;
 * fields are items 0 to 9, another item sorts nothing. The sorted insertions answer
 * the node's index; a NULL list or node does nothing (0), a NULL comparison
 * (or an unnamed node) adds at the head. OS_QuickSort and ListQuickSort sort
 * arrays and take NULL array or comparison as nothing to do. The sorttextname
 * comparisons order nodes by name: A ascending, D descending, I without case. */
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

/* start-up, dates and times
 * Dates and times are the packed OS_DATE / OS_TIME values of local time (TZ
 * honoured); a leap second reads as 59. Start-up cannot fail (1). */
TVOSAPI int32_t OS_SystemInit(TVOSPARAMVOID);
TVOSAPI void OS_SystemCleanup(TVOSPARAMVOID);
TVOSAPI uint32_t OS_GetDate(TVOSPARAMVOID);
TVOSAPI uint32_t OS_GetTime(TVOSPARAMVOID);

/* byte order
 * order OS_BYTEORDER_BIGENDIAN swaps, any other order is the host's own.
 * Words are sign-extended 16-bit values. The buffer forms read or write 2 or
 * 4 bytes at any alignment; the address must be valid (NULL is not checked). */
TVOSAPI int32_t OS_MakeNativeWord(TVOSPARAM int32_t value, int16_t order);
TVOSAPI int32_t OS_MakeForeignWord(TVOSPARAM int32_t value, int16_t order);
TVOSAPI uint32_t OS_MakeNativeLong(TVOSPARAM uint32_t value, int16_t order);
TVOSAPI uint32_t OS_MakeForeignLong(TVOSPARAM uint32_t value, int16_t order);
TVOSAPI int32_t OS_MakeNativeWordBuffer(TVOSPARAM const void *address, int16_t order);
TVOSAPI uint32_t OS_MakeNativeLongBuffer(TVOSPARAM const void *address, int16_t order);
TVOSAPI void OS_MakeForeignWordBuffer(TVOSPARAM void *address, int32_t value, int16_t order);
TVOSAPI void OS_MakeForeignLongBuffer(TVOSPARAM void *address, uint32_t value, int16_t order);

/* text functions
 * Texts are zero-terminated bytes; case folding is ASCII only. Comparisons
 * answer <0, 0 or >0; os_strcmp takes NULL as equal to anything (0). Copies
 * and searches do nothing for NULL (copies answer the destination, searches
 * NULL), OS_strlen(NULL) is 0. Destinations must hold the whole copy: the
 * layer does not know their size. OS_stricmp, OS_strnicmp, OS_stpblk and the
 * mem functions take no NULL. os_memcpy is safe for overlapping areas. */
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

/* numbers
 * Read the leading number of a text, in the C locale whatever the host's;
 * NULL or no digits give 0. */
TVOSAPI double OS_atof(TVOSPARAM const char *s);
TVOSAPI int32_t OS_AtoI(TVOSPARAM const char *s);

/* debug output
 * Formats with printf rules to standard output and flushes; a NULL format
 * writes nothing. */
TVOSAPIV void OS_dprintf(TVOSPARAM const char *format, ...);
TVOSAPI void OS_vdprintf(TVOSPARAM const char *format, va_list args);

/* files and folders
 * An opened OSFile and a folder scan belong to the caller until
 * OS_CloseFile / OS_EndDirectoryScan (both take NULL). Opening in mode 2
 * replaces the file only once the new one is ready; a failed open leaves the
 * old file. NULL paths and handles fail (0 / NULL). Reads of 0 bytes succeed;
 * OS_ReadFileV stores the bytes read, also on failure. A FileInfo from
 * OS_ScanNextFile belongs to the scan and lasts until its next call. The
 * name functions write at most `outsize` bytes, zero-terminated, and answer
 * `out`, or NULL when it does not fit. OS_RenameFile never replaces an
 * existing file; OS_CopyFile leaves no partial copy. OS_ReplaceFile makes a
 * finished file (`replacement`) take the place of `target` so that even a
 * power cut leaves the old file or the whole new one: its data reach the
 * disk, it is renamed over target, and the folder's entry reaches the disk;
 * 0 when the data cannot reach the disk or the rename fails, target then as
 * it was (when only the folder's entry failed, the new file stands but may
 * not outlive a power cut). OS_BackupFile leaves the file under its name,
 * its newest backup sharing its data until a replacement (mode 2 or
 * OS_ReplaceFile) takes the name: write the new file through one.
 * Temporary files, the layer clipboard, locks and resource forks do not
 * exist here: they answer NULL or 0 and do nothing. */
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
TVOSAPI int32_t OS_ReplaceFile(TVOSPARAM const char *replacement, const char *target);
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

/* preference files and argument vectors
 * A preference list holds items named by their first word; the words
 * OS_GetPreferenceItem answers belong to the list and last until the item
 * changes. Setting copies the words; a failed set or load leaves the list as
 * it was, except that OS_LoadPreferenceFile clears it first. Saving replaces
 * the file durably. OS_CreateArgv answers the word count (0 for NULL text)
 * and gives the caller the words, freed with OS_DestroyArgv (NULL ignored). */
TVOSAPI int32_t OS_SetPreferenceItem(TVOSPARAM struct List *list, int32_t count, const char *const *words);
TVOSAPI int32_t OS_GetPreferenceItem(TVOSPARAM struct List *list, const char *key, int32_t *count, char ***words);
TVOSAPI void OS_DeletePreferenceItem(TVOSPARAM struct List *list, const char *key);
TVOSAPI void OS_ClearPreferenceList(TVOSPARAM struct List *list);
TVOSAPI int32_t OS_LoadPreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_AppendPreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_SavePreferenceFile(TVOSPARAM struct List *list, const char *path);
TVOSAPI int32_t OS_CreateArgv(TVOSPARAM const char *text, char ***words);
TVOSAPI void OS_DestroyArgv(TVOSPARAM int32_t count, char **words);

/* argument templates
 * Fills `slots` (one per template item) from words 1 to count - 1; answers 1
 * when the words fit the template, 0 otherwise. Slots point into `words`,
 * which must outlive them. Fewer than 2 words or a NULL argument is 1 with
 * the slots untouched. */
TVOSAPI int32_t OS_ParseArgv(TVOSPARAM uint16_t count, const char *const *words, uintptr_t *slots, const char *argtemplate);

/* expression evaluator
 * Evaluates the arithmetic expression at the start of `text` into *result;
 * `callback` values the words it does not know (NULL: none). 1 on success; 0
 * leaves *result unchanged. */
TVOSAPI int32_t OS_EvaluateExpression(TVOSPARAM double *result, const char *text, OS_ExpressionWordFunc callback, void *userdata);

/* clang-format on */

#endif

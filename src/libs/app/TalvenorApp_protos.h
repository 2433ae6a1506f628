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

/* plug-in modules */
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

/* program arguments and settings */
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
TVAPPAPI void handleappargs(TVAPPPARAM apphandle app, int32_t argc, char **argv, const struct AppArgDefault *defaults);

/* framework start-up and clean-up */
TVAPPAPI int32_t TV_SystemInit(TVAPPPARAMVOID);
TVAPPAPI void TV_SystemCleanup(TVAPPPARAMVOID);
TVAPPAPI apphandle TV_AppInitA(TVAPPPARAM int32_t argc, char **argv, const struct TagItem *tags);
TVAPPAPIV apphandle TV_AppInit(TVAPPPARAM int32_t argc, char **argv, ...);
TVAPPAPI void TV_AppCleanup(TVAPPPARAM apphandle app);
TVAPPAPI apphandle TV_ModuleInitA(TVAPPPARAM apphandle app, const struct TagItem *tags);
TVAPPAPIV apphandle TV_ModuleInit(TVAPPPARAM apphandle app, ...);
TVAPPAPI void TV_ModuleCleanup(TVAPPPARAM apphandle child);

/* event loop */
TVAPPAPI int32_t TV_AppEventHandler(TVAPPPARAM apphandle app);
TVAPPAPI int32_t sendappmsg(TVAPPPARAM apphandle app, uint16_t type, uintptr_t value);
TVAPPAPI void postappmsg(TVAPPPARAM apphandle app, uint16_t type, uintptr_t value);
TVAPPAPI int32_t sendpostedmsg(TVAPPPARAM apphandle app);
TVAPPAPI void clearpostedmsg(TVAPPPARAM apphandle app);
TVAPPAPI void freepostedmsg(TVAPPPARAM struct PostedMessage *node);
TVAPPAPI struct TimerRequest *TV_StartNewTimerRequest(TVAPPPARAM apphandle app, uint32_t date, uint32_t time, uint32_t flags, uint32_t userdata);
TVAPPAPI int32_t TV_EndTimerRequest(TVAPPPARAM struct TimerRequest *timer);

/* command and macro engine */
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
TVAPPAPI int32_t savepython(TVAPPPARAM apphandle app, struct List *macro, struct OSFile *file, const char *path);
TVAPPAPI int32_t savearexx(TVAPPPARAM apphandle app, struct List *macro, struct OSFile *file, const char *path);
TVAPPAPI int32_t InitScripting(TVAPPPARAM apphandle app);
TVAPPAPI void ExitScripting(TVAPPPARAM apphandle app);
TVAPPAPI int32_t CanPlayExternal(TVAPPPARAM apphandle app);
TVAPPAPI int32_t TV_PlayExternalMacro(TVAPPPARAM apphandle app, const char *name, int32_t count, char **words);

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

/* matrices */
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

/* support functions */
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

/* command strings and variable-length numbers */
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

/* character sets */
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

/* character-set conversion and Unicode letters */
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
TVAPPAPI int32_t csetconv_end_callback(TVAPPPARAM struct CSetConversion *conv);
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

/* file handles */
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

/* IFF writer */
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

/* stacks */
TVAPPAPI struct Stack *TV_CreateStack(TVAPPPARAM apphandle app, uint32_t itemsize);
TVAPPAPI int32_t TV_PushStack(TVAPPPARAM struct Stack *stack, const void *item);
TVAPPAPI int32_t TV_PopStack(TVAPPPARAM struct Stack *stack, void *out);
TVAPPAPI void *TV_GetCurrentStack(TVAPPPARAM struct Stack *stack);
TVAPPAPI int32_t TV_GetStackByIndex(TVAPPPARAM struct Stack *stack, uint32_t index, void *out);
TVAPPAPI uint32_t TV_GetStackCount(TVAPPPARAM struct Stack *stack);
TVAPPAPI struct Stack *TV_ClearStack(TVAPPPARAM struct Stack *stack);
TVAPPAPI void TV_FreeStack(TVAPPPARAM struct Stack *stack);


#endif

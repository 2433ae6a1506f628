/* TalvenorApp.h: types, constants and functions of the application
 * framework.
 *
 * Every TV_ function is declared in TalvenorApp_protos.h, one a line, in the
 * form the include-maker reads; the area headers included here define what
 * those lines need, one header per area.
 */
#ifndef TALVENOR_APP_H
#define TALVENOR_APP_H

#include "TalvenorApp_base.h"

#include "TalvenorApp_record.h"
#include "TalvenorApp_events.h"
#include "TalvenorApp_modules.h"
#include "TalvenorApp_args.h"
#include "TalvenorApp_macros.h"
#include "TalvenorApp_strings.h"
#include "TalvenorApp_units.h"
#include "TalvenorApp_tm.h"
#include "TalvenorApp_coord.h"
#include "TalvenorApp_tags.h"
#include "TalvenorApp_cmdstring.h"
#include "TalvenorApp_charset.h"
#include "TalvenorApp_file.h"
#include "TalvenorApp_win.h"
#include "TalvenorApp_gfx.h"
#include "TalvenorApp_ctrl.h"
#include "TalvenorApp_screen.h"
#include "TalvenorApp_iff.h"
#include "TalvenorApp_stack.h"
#include "TalvenorApp_rsrc.h"
#include "TalvenorApp_menu.h"

#include "TalvenorApp_protos.h"

#ifdef __cplusplus
/* These macros must stand below the include of TalvenorApp_protos.h: a prototype read after them
   would itself be taken for a macro call. Each one hides the function of the same name and passes
   the arguments after the fixed ones through TV_TAGWORDS. The parentheses around the name in the
   replacement make it a plain function call, and code that defines such a function after this
   header needs them too. */
#define TV_CreateNode(app, size, ...) (TV_CreateNode)(app, size, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetNodeAttr(node, ...) (TV_SetNodeAttr)(node, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateList(app, ...) (TV_CreateList)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetListAttr(list, ...) (TV_SetListAttr)(list, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetAppAttr(app, ...) (TV_SetAppAttr)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenModule(app, type, subtypes, ...) (TV_OpenModule)(app, type, subtypes, TV_TAGWORDS(__VA_ARGS__))
/* Four arguments are fixed here, so the tags start at the fifth. Leaving one out moves the first
   tag into its place. */
#define TV_DoModule(modules, command, subtypes, object, ...) \
  (TV_DoModule)(modules, command, subtypes, object, TV_TAGWORDS(__VA_ARGS__))

#define TV_AppInit(argc, argv, ...) (TV_AppInit)(argc, argv, TV_TAGWORDS(__VA_ARGS__))
#define TV_ModuleInit(app, ...) (TV_ModuleInit)(app, TV_TAGWORDS(__VA_ARGS__))
/* For example, TV_SetCSetConvAttr(conv, CSETCONV_Strict, 1, TAG_END) becomes
   (TV_SetCSetConvAttr)(conv, TV_TAGWORDS(CSETCONV_Strict, 1, TAG_END)). */
#define TV_SetCSetConvAttr(conv, ...) (TV_SetCSetConvAttr)(conv, TV_TAGWORDS(__VA_ARGS__))
#define TV_GetStringTable(array, count, table, ...) (TV_GetStringTable)(array, count, table, TV_TAGWORDS(__VA_ARGS__))
/* Each fixed argument appears once in the replacement, so an expression with side effects given as
   path or mode is not repeated by this macro. */
#define TV_OpenFile(app, path, mode, ...) (TV_OpenFile)(app, path, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenStream(app, name, mode, file, ...) (TV_OpenStream)(app, name, mode, file, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenMHandleFile(app, handle, mode, ...) (TV_OpenMHandleFile)(app, handle, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenMemoryFile(app, address, mode, ...) (TV_OpenMemoryFile)(app, address, mode, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetFileHandleAttr(file, ...) (TV_SetFileHandleAttr)(file, TV_TAGWORDS(__VA_ARGS__))
#define TV_StartFileNotify(app, path, userdata, ...) (TV_StartFileNotify)(app, path, userdata, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetFileNotifyAttr(watch, ...) (TV_SetFileNotifyAttr)(watch, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateWindow(app, ...) (TV_CreateWindow)(app, TV_TAGWORDS(__VA_ARGS__))
/* Macros know no scope: a member function called createwh, used after this header, would be
   rewritten as well and fail to compile. */
#define createwh(app, resources, kind, ...) (createwh)(app, resources, kind, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetWindowAttr(window, ...) (TV_SetWindowAttr)(window, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetReqObjAttr(requester, id, ...) (TV_SetReqObjAttr)(requester, id, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetDrawAttr(draw, ...) (TV_SetDrawAttr)(draw, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetDisplayBitmapAttr(bitmap, ...) (TV_SetDisplayBitmapAttr)(bitmap, TV_TAGWORDS(__VA_ARGS__))
#define TV_OpenScreen(app, ...) (TV_OpenScreen)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetScreenAttr(screen, ...) (TV_SetScreenAttr)(screen, TV_TAGWORDS(__VA_ARGS__))
/* The kind is a fixed argument, a CTRLKIND_ value, and not a tag; CTRLATTR_Kind serves only to ask
   for it later. */
#define CTRL_CreateControl(app, kind, ...) (CTRL_CreateControl)(app, kind, TV_TAGWORDS(__VA_ARGS__))
#define CTRL_SetControlAttr(control, ...) (CTRL_SetControlAttr)(control, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetReqWinAttr(requester, ...) (TV_SetReqWinAttr)(requester, TV_TAGWORDS(__VA_ARGS__))
/* A comma outside parentheses, as in a template argument list, splits a fixed argument in two and
   shifts those after it; an extra pair of parentheses keeps it whole. */
#define TV_FileRequester(app, mode, buffer, size, ...) \
  (TV_FileRequester)(app, mode, buffer, size, TV_TAGWORDS(__VA_ARGS__))
#define TV_CreateProgressRequester(app, ...) (TV_CreateProgressRequester)(app, TV_TAGWORDS(__VA_ARGS__))
#define TV_SetProgressRequesterAttr(requester, ...) (TV_SetProgressRequesterAttr)(requester, TV_TAGWORDS(__VA_ARGS__))
/* Only a name followed by an opening parenthesis is replaced, so taking the function's address
   still names the function itself. */
#define TV_BusyRequester(requester, operation, ...) (TV_BusyRequester)(requester, operation, TV_TAGWORDS(__VA_ARGS__))
#endif

#endif

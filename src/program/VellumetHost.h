/* VellumetHost.h: the host function table as plug-ins see it.
 *
 * Plug-ins never call the program by name: every module call that lets a
 * plug-in reach a document carries the table (MODTAG_HostFunctions), and
 * the plug-in looks a function up by its id with TV_FindModuleFunc. A
 * missing id makes the plug-in fall back or fail. The nodes handed over are
 * the document tree's: each begins with a 16-bit node type and the parent.
 */
#ifndef VELLUMET_HOST_H
#define VELLUMET_HOST_H

#include "TalvenorApp.h"

/* Ids of the table and the shapes of their functions. */
#define VLMHOST_GetNext 11    /* void *(void *node): the next node of its list, NULL at the end */
#define VLMHOST_GetParent 12  /* void *(void *node): the node's parent */
#define VLMHOST_GetChild 13   /* void *(void *node, uint16_t kind): the first child of a kind, or NULL */
#define VLMHOST_GetType 14    /* uint16_t (void *node): the node type, without the top bit */
#define VLMHOST_GetAppAttr 88 /* int32_t (const struct TagItem *tags): the program's texts, see below */
#define VLMHOST_Install 300   /* int32_t (const struct TagItem *tags): installs a tool, kind, command or item */

typedef void *(*VLMHost_NodeFunc)(void *node);
typedef void *(*VLMHost_ChildFunc)(void *node, uint16_t kind);
typedef uint16_t (*VLMHost_TypeFunc)(void *node);
typedef int32_t (*VLMHost_TagFunc)(const struct TagItem *tags);

/* Child kinds of VLMHOST_GetChild. */
#define VLMCHILD_CHAPTERS 1
#define VLMCHILD_MASTERPAGES 2
#define VLMCHILD_MPGS 3
#define VLMCHILD_PAGES 5
#define VLMCHILD_REVISIONS 6
#define VLMCHILD_STYLETAGS 7
#define VLMCHILD_ARTICLES 8
#define VLMCHILD_OBJECTS 9
#define VLMCHILD_VARIABLES 11

/* VLMHOST_GetAppAttr: each tag of the list that names one of the program's
 * texts (name, credit, version, notice, date, major and minor version) has
 * the text's pointer stored where its data points; other tags are left. */
#define VLMAPP_Name 0x80000001u
#define VLMAPP_Credit 0x80000002u
#define VLMAPP_Version 0x80000003u
#define VLMAPP_Notice 0x80000004u
#define VLMAPP_Date 0x80000005u
#define VLMAPP_Major 0x8000003Du
#define VLMAPP_Minor 0x8000003Eu

/* VLMHOST_Install: the item's kind and name are required. */
#define VLMINSTALL_Kind 0x80000191u    /* one of VLMITEM_ */
#define VLMINSTALL_Name 0x80000004u    /* const char *: the module's internal name */
#define VLMINSTALL_SubKind 0x80000047u /* an object kind's number; an item's sub-kind */
#define VLMINSTALL_Data 0x8000000Eu    /* a tool's icon; a script command's name */
#define VLMINSTALL_Hint 0x80000016u    /* const char *: a tool's hint */
#define VLMITEM_TOOL 0x80000066u
#define VLMITEM_OBJECTKIND 0x80000068u
#define VLMITEM_COMMAND 0x80000069u
#define VLMITEM_NONE 0x8000006Au

#endif

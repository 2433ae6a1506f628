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
#define VLMHOST_GetNext 11   /* void *(void *node): the next node of its list, NULL at the end */
#define VLMHOST_GetParent 12 /* void *(void *node): the node's parent */
#define VLMHOST_GetType 14   /* uint16_t (void *node): the node type, without the top bit */

typedef void *(*VLMHost_NodeFunc)(void *node);
typedef uint16_t (*VLMHost_TypeFunc)(void *node);

#endif

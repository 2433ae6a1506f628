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
#define VLMHOST_GetChild 13  /* void *(void *node, uint16_t kind): the first child of a kind, or NULL */
#define VLMHOST_GetType 14   /* uint16_t (void *node): the node type, without the top bit */
#define VLMHOST_SetAttr \
  15 /* int32_t (void *node, const struct TagItem *tags): sets a node's attributes, by its type and kind */
#define VLMHOST_GetAttr \
  16 /* int32_t (void *node, const struct TagItem *tags): reads them, each into where its data points */
#define VLMHOST_GetAppAttr 88    /* int32_t (const struct TagItem *tags): the program's texts, see below */
#define VLMHOST_SetPrintPrefs 86 /* int32_t (void *document, const uint8_t *data, uint32_t length): print data read */
#define VLMHOST_GetPrintPrefs 87 /* int32_t (void *document, MHandle data, uint32_t *length): print data to keep */
#define VLMHOST_Install 300      /* int32_t (const struct TagItem *tags): installs a tool, kind, command or item */
/* The index and contents of a document, as its file keeps them: the
 * settings as strings of commands (code, no flags, the field's bytes or one
 * number), topics and cross-references by name. A name answered is the
 * host's until its next such answer. */
#define VLMHOST_SetIndexPrefs 72 /* int32_t (void *document, const uint8_t *data, uint32_t length) */
#define VLMHOST_GetIndexPrefs 73 /* int32_t (void *document, MHandle data, uint32_t *length) */
#define VLMHOST_NewIndexTopic 74 /* void *(void *document, const struct VStr *name) */
#define VLMHOST_NewIndexXRef 75  /* void *(void *document, const struct VStr *source, const struct VStr *target) */
#define VLMHOST_GetIndexTopic 76 /* void *(void *document, int32_t topic, struct VStr **name): the name, or NULL */
#define VLMHOST_GetIndexXRef \
  77 /* void *(void *document, int32_t topic, int32_t xref, struct VStr **name): the target's name, or NULL */
#define VLMHOST_SetTofPrefs 78   /* int32_t (void *document, const uint8_t *data, uint32_t length) */
#define VLMHOST_GetTofPrefs 79   /* int32_t (void *document, MHandle data, uint32_t *length) */
#define VLMHOST_NewFigureType 80 /* void *(void *document, const struct VStr *name): a new type */
/* The name of the type at a position; position 0 answers an empty name. */
#define VLMHOST_GetFigureType 81 /* void *(void *document, int32_t position, struct VStr **name) */
#define VLMHOST_SetTocPrefs 82   /* int32_t (void *document, const uint8_t *data, uint32_t length) */
#define VLMHOST_GetTocPrefs 83   /* int32_t (void *document, MHandle data, uint32_t *length) */
/* The document window of a framework window (nothing for one that is
 * none); each answers 1. */
#define VLMHOST_SnapPoint 301   /* int32_t (struct WindowHandle *, COORD point[2]): snapped to grid and guides */
#define VLMHOST_OnScreen 302    /* int32_t (struct WindowHandle *, COORD x, COORD y): scrolled into view */
#define VLMHOST_SetPageClip 303 /* int32_t (struct WindowHandle *): its page clip set */
/* The current document window's mouse messages go to the callback (with
 * its data) until it is removed; installing without a current window
 * installs nothing. */
#define VLMHOST_InstallWindowCallback \
  322 /* int32_t (int32_t (*callback)(void *dwindow, struct WinMsg *message, void *data), void *data) */
#define VLMHOST_RemoveWindowCallback 323 /* int32_t (void): the window's tool takes the mouse back */
/* A plug-in's page in the edit palette, struct WindowHandle *(struct
 * WindowHandle *page, struct RsrcIcon *icon, int32_t (*callback)(struct
 * WinMsg *message, void *data), void *data): shown with its icon, control
 * events and Return going to the callback with its data (no page: the
 * general page); the palette window, or NULL while it is closed. Updated:
 * no page updates the pointer position (1); else 1 when the palette shows
 * that page with that icon and was refreshed, 0 otherwise. */
#define VLMHOST_SetEditPalette 304
#define VLMHOST_UpdateEditPalette 324 /* int32_t (struct WindowHandle *page, struct RsrcIcon *icon) */
#define VLMHOST_NewTag                                                                        \
  20 /* void *(void *node, uint16_t kind, uint32_t flags, const VStr *name, const VStr *next, \
        const uint8_t *data, uint32_t length): the tag holding this definition, found or made */
#define VLMHOST_GetTag                                                                                          \
  21                          /* int32_t (void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, \
                                 MHandle data, uint32_t *length): a tag's contents; the names stay the program's */
#define VLMHOST_TAGREF 0x8007 /* a node standing for a tag: type, then the tag */
/* Text variables of a node's nearest layout element; a variable's value is
 * its characters (VNUMs). */
#define VLMHOST_NewVariable                                                 \
  70 /* void *(void *node, uint16_t kind, uint32_t flags, const VStr *name, \
        const uint8_t *value, uint32_t length): the variable holding it, found or made */
#define VLMHOST_GetVariable                                                                             \
  71                          /* int32_t (void *variable, uint16_t *kind, uint16_t *flags, VStr **name, \
                                 MHandle value, uint32_t *length); the name stays the program's */
#define VLMHOST_VARREF 0x800B /* a node standing for a variable: type, then the variable */
/* Style lists of a node's nearest layout element (the list's flags and
 * entries are the program's; see its style lists). */
#define VLMHOST_CreateStyleList 326     /* struct List *(void *node, uint16_t kind, uint16_t flags) */
#define VLMHOST_SetStyleList 327        /* int32_t (struct List *list, void *node, uint16_t kind, uint16_t flags) */
#define VLMHOST_HasStyleListChanged 328 /* uint16_t (struct List *list, uint16_t mask): the bits set, now cleared */
#define VLMHOST_SetStyleListChanged 329 /* int32_t (struct List *list, uint16_t bits) */
#define VLMHOST_UpdateStyleList 330     /* int32_t (struct List *list): rebuilt */
#define VLMHOST_FreeStyleList 331       /* int32_t (struct List *list) */
#define VLMHOST_SetCurrentStyle 332     /* int16_t (struct List *list, const VStr *name, int16_t changed): its entry */
#define VLMHOST_NoCurrentStyle 333      /* int32_t (struct List *list): -1 */
#define VLMHOST_SearchTag 334           /* void *(void *node, const VStr *name): the tag, or NULL (error 1006) */

/* Loading and saving: a plug-in resolves the context of its call (the
 * MODTAG_Object of a filter's load or save) for the kind of data it reads
 * or writes (a filter subtype) and gets the node to fill or read. The
 * version is 1; the operation MODCMD_Load or MODCMD_Save. */
#define VLMHOST_ResolveData 10 /* void *(int32_t version, uint16_t kind, uint32_t operation, void *context) */
#define VLMHOST_NewResolveData                                                                  \
  66 /* void *(int32_t version, uint16_t kind, uint32_t operation, const struct TagItem *tags): \
        the context in tag MODTAG_Object */
typedef void *(*VLMHost_ResolveFunc)(int32_t version, uint16_t kind, uint32_t operation, void *context);
typedef void *(*VLMHost_NewResolveFunc)(int32_t version, uint16_t kind, uint32_t operation, const struct TagItem *tags);

/* Documents, chapters, revisions, master pages, their pages, spreads, pages
 * and guides, made without undo; the attribute entries (15, 16) read and
 * write their tags. Texts are VStr; those handed back stay the host's
 * until the next request of the same kind of text. */
#define VLMHOST_NewChapter 17 /* void *(void *element, const struct TagItem *tags) */
#define VLMHOST_NewRevision                                                             \
  18 /* void *(void *node, uint16_t kind, uint32_t date, uint32_t time, uint16_t major, \
        uint16_t minor, const VStr *user, const VStr *description) */
#define VLMHOST_GetRevision                                                                                  \
  19                             /* int32_t (void *revision, uint16_t *kind, uint32_t *date, uint32_t *time, \
                                    uint16_t *major, uint16_t *minor, VStr **user, VStr **description) */
#define VLMHOST_NewMasterPage 25 /* void *(void *element, const struct TagItem *tags) */
#define VLMHOST_NewMPG 26 /* void *(void *masterpage, int16_t side, const struct TagItem *tags): side 0 is RIGHT */
#define VLMHOST_WriteGuides                                                                                   \
  27                          /* int32_t (void *mpg, int16_t kind, const int32_t *positions, uint16_t count): \
                                 kind 0 horizontal, 1 vertical */
#define VLMHOST_ReadGuides 28 /* int32_t (void *mpg, int16_t kind, MHandle positions, uint16_t *count) */
#define VLMHOST_NewSpread 29  /* void *(void *element, int32_t first, int32_t last, const struct TagItem *tags) */
#define VLMHOST_NewPage 30    /* void *(void *element, int32_t number, const struct TagItem *tags) */
typedef void *(*VLMHost_NewFunc)(void *node, const struct TagItem *tags);
typedef void *(*VLMHost_NewMPGFunc)(void *masterpage, int16_t side, const struct TagItem *tags);
typedef void *(*VLMHost_NewSpreadFunc)(void *element, int32_t first, int32_t last, const struct TagItem *tags);
typedef void *(*VLMHost_NewPageFunc)(void *element, int32_t number, const struct TagItem *tags);
typedef int32_t (*VLMHost_WriteGuidesFunc)(void *mpg, int16_t kind, const int32_t *positions, uint16_t count);
typedef int32_t (*VLMHost_ReadGuidesFunc)(void *mpg, int16_t kind, MHandle positions, uint16_t *count);

/* Attribute tags of documents and chapters (layout elements), master
 * pages, master-page pages, spreads and pages. */
#define LEATTR_FilterName 0x80000004u  /* const char * */
#define LEATTR_Name 0x80000029u        /* VStr * (also master pages and pages) */
#define LEATTR_Description 0x8000002Au /* VStr * (also master pages and pages) */
#define LEATTR_Author 0x8000002Bu
#define LEATTR_Copyright 0x8000002Cu
#define LEATTR_File 0x8000002Eu
#define DOCATTR_StoredText 0x8000002Fu
#define CHAPATTR_Number 0x80000030u /* uint16_t */
#define LEATTR_ChapterNumbering 0x80000031u
#define LEATTR_PageNumbering 0x80000032u
#define DOCATTR_Bounds 0x80000048u   /* CBBox, read only */
#define DOCATTR_Template 0x8000008Bu /* read: 2 when set */
#define DOCATTR_CreatedDate 0x800000B0u
#define DOCATTR_ModifiedDate 0x800000B1u
#define DOCATTR_SavedDate 0x800000B2u
#define DOCATTR_PrintedDate 0x800000B3u
#define DOCATTR_CreatedTime 0x800000B4u
#define DOCATTR_ModifiedTime 0x800000B5u
#define DOCATTR_SavedTime 0x800000B6u
#define DOCATTR_PrintedTime 0x800000B7u
#define MPATTR_Double 0x80000033u
#define MPGATTR_Side 0x80000034u
#define SPREADATTR_Arrangement 0x80000035u /* 0 automatic, 1 side by side, 2 one above the other */
#define SPREADATTR_First 0x80000036u
#define SPREADATTR_Last 0x80000037u
#define PAGEATTR_Number 0x80000038u
#define PAGEATTR_ShowMaster 0x80000039u
#define PAGEATTR_MasterInFront 0x8000003Au
#define PAGEATTR_MasterPage 0x8000003Bu
#define MPATTR_Landscape 0x8000003Cu
#define MPATTR_Rect 0x8000003Du
#define MPATTR_Bleed 0x8000003Eu
#define MPATTR_Grid 0x8000003Fu
#define MPATTR_GridInterval 0x80000040u
#define MPATTR_Margins 0x80000041u
#define MPATTR_Columns 0x80000042u
#define MPGATTR_VGuideRange 0x80000043u
#define MPGATTR_HGuideRange 0x80000044u
#define MPATTR_Facing 0x800000ACu
#define SPREADATTR_Automatic 0x800000B9u

/* The records some of these tags carry: set from, and read into, the record
 * the tag's data points at.
 * LEATTR_ChapterNumbering, LEATTR_PageNumbering: the start and length modes
 * and values, and the master page's name (set: NULL keeps it; read: a copy
 * the host keeps). */
struct HostNumbering {
  uint16_t startmode;
  int32_t start;
  uint16_t lengthmode;
  int32_t length;
  void *masterpage; /* VStr *: the host's and each plug-in's counted text alike */
};
/* MPATTR_Grid: flags bit 0 limits snapping to the snap range. */
struct HostGrid {
  uint32_t flags;
  int32_t spacingx, spacingy;
  int32_t offsetx, offsety;
  int32_t rangex, rangey;
};
/* MPATTR_Columns. */
struct HostColumns {
  uint16_t count;
  uint16_t spare;
  int32_t gutter;
};
/* MPGATTR_VGuideRange, MPGATTR_HGuideRange. */
struct HostGuideRange {
  uint32_t flag;
  int32_t distance;
};
#ifdef __cplusplus
/* Plug-ins built before these records were shared lay them out so. */
static_assert(sizeof(HostNumbering) == 24 && sizeof(HostGrid) == 28 && sizeof(HostColumns) == 8 &&
                  sizeof(HostGuideRange) == 8,
              "the host attribute records keep their layout");
#endif

typedef void *(*VLMHost_NodeFunc)(void *node);
typedef void *(*VLMHost_ChildFunc)(void *node, uint16_t kind);
typedef uint16_t (*VLMHost_TypeFunc)(void *node);
typedef int32_t (*VLMHost_TagFunc)(const struct TagItem *tags);
typedef int32_t (*VLMHost_AttrFunc)(void *node, const struct TagItem *tags);

/* Child kinds of VLMHOST_GetChild. */
#define VLMCHILD_CHAPTERS 1
#define VLMCHILD_MASTERPAGES 2
#define VLMCHILD_MPGS 3
#define VLMCHILD_PAGES 5
#define VLMCHILD_REVISIONS 6
#define VLMCHILD_STYLETAGS 7
#define VLMCHILD_ARTICLES 8
#define VLMCHILD_OBJECTS 9
#define VLMCHILD_BITMAP 10 /* a picture's bitmap handle */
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

/* MODCMD_ScriptEvent: a script runs a command a plug-in installed
 * (VLMITEM_COMMAND); the call names the plug-in (MODINFO_Name) and holds
 * the command's words from its name on. The 16-bit result is the
 * command's. */
#define VLMSCRIPT_Count 0x80000192u /* the number of words */
#define VLMSCRIPT_Words 0x80000193u /* char **: the words */

/* The object entries: making, linking, copying, deleting and damaging
 * objects, their header through attribute tags, their outlines as paths,
 * and filter data for their kinds. None records undo. Where an entry takes
 * "an object or a reference", a node of type VLMHOST_OBJECTREF whose third
 * 32-bit word is the object stands for it. */
#define VLMHOST_BuildObjectFillPath 33   /* int32_t (void *object, MHandle path, uint32_t *length) */
#define VLMHOST_BuildObjectStrokePath 34 /* the same, the stroke outline */
#define VLMHOST_NewGroup \
  37 /* struct Object *(void *parent, COORD l, COORD t, COORD r, COORD b, const struct TagItem *) */
#define VLMHOST_NewCompound 38 /* the same, a compound */
#define VLMHOST_NewBox \
  39 /* struct Object *(void *parent, COORD x1, COORD y1, COORD x2, COORD y2, const struct TagItem *) */
#define VLMHOST_LoadObjectData 67    /* uintptr_t (struct Object *, void *data, uint32_t size) */
#define VLMHOST_SaveObjectData 68    /* uintptr_t (void *object, MHandle output, uint32_t *size): size made */
#define VLMHOST_LoadObject 69        /* struct Object *(void *parent, int16_t kind) */
#define VLMHOST_GetParentWH 92       /* struct WindowHandle *(struct Object *) */
#define VLMHOST_GetPageCV 305        /* void *(int32_t count, char **words) */
#define VLMHOST_CreateObject 306     /* struct Object *(int16_t kind, uint32_t privatesize, const struct TagItem *) */
#define VLMHOST_AddObjectInFront 307 /* int32_t (void *parent, struct Object *) */
#define VLMHOST_AddObjectInBack 308  /* int32_t (void *parent, struct Object *) */
#define VLMHOST_LockObject 309       /* void *(struct Object *): its private data */
#define VLMHOST_UnlockObject 310     /* int32_t (void) */
#define VLMHOST_DuplicateObject 311  /* struct Object *(void *parent, struct Object *, uint32_t privatesize) */
#define VLMHOST_DeleteObject 312     /* int32_t (struct Object *) */
#define VLMHOST_AddObjectToList 315  /* struct OBEntry *(struct List *, struct Object *) */
#define VLMHOST_SetObjectAttr 316    /* int32_t (struct Object *, const struct TagItem *) */
#define VLMHOST_GetObjectAttr 317    /* int32_t (void *object, const struct TagItem *) */
#define VLMHOST_SelectObject 318     /* int32_t (struct Object *) */
#define VLMHOST_DamageObject 319     /* int32_t (struct Object *) */
#define VLMHOST_GetObjectCV 320      /* struct Object *(int32_t count, char **words) */
#define VLMHOST_CreateObjectTM2D 321 /* TM2D *(struct Object *) */
#define VLMHOST_CreateParentObjectTM2D 325 /* TM2D *(struct Object *) */
#define VLMHOST_LiveObject 339 /* struct Object *(uint32_t id): while in a document, else NULL; sets no error */

/* The paint of objects as fill and stroke data: the stream itself (31
 * replaces it, the handle it replaces freed, and refuses a stream whose
 * items run past its end; 32 copies it into the caller's handle, resized),
 * and the fill and stroke attributes read from it (313, 314). 32 to 314
 * take an object or a reference. */
#define VLMHOST_WriteObjectFS 31        /* int32_t (void *object, const uint8_t *bytes, uint32_t length) */
#define VLMHOST_ReadObjectFS 32         /* int32_t (void *object, MHandle stream, uint32_t *length) */
#define VLMHOST_ReadObjectFillCmd 313   /* the same, the fill attributes */
#define VLMHOST_ReadObjectStrokeCmd 314 /* the same, the stroke attributes */

/* A colour the plug-in keeps as colour items (a colour list, a style
 * reference or a definition, its tint and blend): the user edits it in the
 * colour-style dialog or the colour editor, and on OK the handle is
 * replaced by the edited colour as one colour list and the length stored;
 * on Cancel, or for a style name longer than 64 bytes, handle and length
 * stay as they were. 1 when the user accepted. */
#define VLMHOST_EditColor 335 /* int32_t (void *object, MHandle colour, uint32_t *length) */

#define VLMHOST_OBJECTREF 0x8009

/* The makers of the drawing kinds and the path data of path objects:
 * (parent, four coordinates, tag list) unless said. */
#define VLMHOST_NewDrawingAlias 35 /* the same entry as VLMHOST_NewDrawing */
#define VLMHOST_NewDrawing 36
#define VLMHOST_NewLine 40
#define VLMHOST_NewEllipse 41
#define VLMHOST_NewArc 42     /* (parent, four coordinates, int32_t begin, int32_t end, tags): an ARC */
#define VLMHOST_NewGrid 44    /* (parent, four coordinates, uint16_t across, uint16_t down, tags) */
#define VLMHOST_NewPolygon 45 /* (parent, four coordinates, int32_t sides, tags) */
#define VLMHOST_NewPath 46
#define VLMHOST_WritePathData 47 /* int32_t (void *path, const uint8_t *elements, uint32_t length): appended */
#define VLMHOST_ReadPathData 48  /* int32_t (void *path, MHandle elements, uint32_t *length) */
#define VLMHOST_NewEPS 49
#define VLMHOST_WriteEPSData 50 /* int32_t (void *eps, const uint8_t *bytes, uint32_t length): appended */
#define VLMHOST_ReadEPSData 51  /* int32_t (void *eps, MHandle bytes, uint32_t *length) */
#define VLMHOST_NewPicture 52
#define VLMHOST_NewTextObject 63 /* (parent, int32_t x, int32_t y, tags) */
#define VLMHOST_NewTable 84      /* (parent, four coordinates, tags): one row, one column, no cells */
#define VLMHOST_NewCell                                                               \
  85 /* void *(struct Object *table, int32_t column, int32_t row, int32_t columnspan, \
        int32_t rowspan, tags): NULL unless the object is a table */

/* Articles and text columns for import filters: a new article in the
 * layout element above a node, a new column (no container) in front of a
 * parent's objects. */
#define VLMHOST_NewArticle 22 /* void *(void *node, const struct TagItem *tags) */
/* The text of an article, a text object, a cell or a text range in the form
 * that travels between documents: inline objects by their ids, style tags
 * and other document records by name. 23 appends to it. */
#define VLMHOST_WriteText 23 /* int32_t (void *node, const uint8_t *data, uint32_t length) */
#define VLMHOST_ReadText 24  /* int32_t (void *node, MHandle out, uint32_t *length) */
#define VLMHOST_NewColumn \
  43 /* struct Object *(void *parent, COORD l, COORD t, COORD r, COORD b, const struct TagItem *) */

/* Article attribute tags. Set: the value (names as VStr pointers); get: a
 * pointer to where the answer goes. A text-range node of article text
 * stands for its article. */
#define ARTATTR_LinkFormat 0x80000004u /* const char * or NULL */
#define ARTATTR_Name 0x80000029u
#define ARTATTR_Desc 0x8000002Au
#define ARTATTR_Author 0x8000002Bu
#define ARTATTR_Copyright 0x8000002Cu
#define ARTATTR_FileLink 0x8000002Eu /* struct VLMFileLink * */
#define ARTATTR_Number 0x80000045u
#define ARTATTR_Containers 0x80000046u /* get only */
#define ARTATTR_Anchored 0x800000BCu   /* get: the word holds an attachment key; the object goes back, or NULL */
/* The file an article's text is linked to: flags bit 0 EXTERNAL. */
struct VLMFileLink {
  uint16_t flags;
  uint16_t pathform;
  uint32_t date, time;
  char *path;
};

/* Object attribute tags. Set: the value, or a pointer to boxes, points and
 * records; get: a pointer to where the answer goes; booleans are 16-bit. */
#define OBJATTR_FrameInsets 0x80000041u
#define OBJATTR_FrameColumns 0x80000042u /* {int16 count, int32 gutter} */
#define OBJATTR_Kind 0x80000047u
#define OBJATTR_DisplayBBox 0x80000048u
#define OBJATTR_BaseSize 0x80000049u /* groups and compounds: {int32 width, int32 height} */
#define OBJATTR_CoordBox 0x8000004Au
#define OBJATTR_Locked 0x8000004Bu
#define OBJATTR_Constrain 0x8000004Cu
#define OBJATTR_NoPrint 0x8000004Du
#define OBJATTR_Filled 0x8000004Eu
#define OBJATTR_Stroked 0x8000004Fu
#define OBJATTR_Angles 0x80000050u
#define OBJATTR_FixedCentre 0x80000051u
#define OBJATTR_Centre 0x80000052u
#define OBJATTR_WrapShape 0x80000053u
#define OBJATTR_WrapMode 0x80000054u
#define OBJATTR_Framed 0x80000055u /* groups and compounds */
#define OBJATTR_TextFrame 0x80000057u
#define OBJATTR_Article 0x80000058u
#define OBJATTR_FrameNumber 0x80000059u
#define OBJATTR_ContentScale 0x8000005Au    /* groups and compounds: {int16 h, int16 v}, tenths of a percent */
#define OBJATTR_ContentOffset 0x8000005Bu   /* groups and compounds: {COORD x, COORD y} */
#define OBJATTR_ContentRotation 0x8000005Cu /* groups and compounds: {int32 slant, int32 twist} */
#define OBJATTR_CornerType 0x80000065u      /* boxes: 0 NORMAL, 1 ROUND, 2 SCALLOP, 3 BEVEL, 4 INSET (get: 16-bit) */
#define OBJATTR_CornerRadii 0x80000066u     /* boxes: {COORD horizontal, COORD vertical} */
#define OBJATTR_ArcType 0x80000067u         /* ellipses: 0 ELLIPSE, 1 ARC, 2 PIE (get: 16-bit) */
#define OBJATTR_ArcAngles 0x80000068u       /* ellipses: {int32 begin, int32 end}, thousandths of a degree */
#define OBJATTR_GridCorners 0x80000069u     /* grids: {COORD x, y} of P1 to P4 */
#define OBJATTR_GridDivisions 0x8000006Au   /* grids: {uint16 columns, uint16 rows}, at most 9,999 */
#define OBJATTR_CornerIndex 0x80000070u     /* boxes: the corner the corner tags after it read or write */
#define OBJATTR_Standoffs 0x80000089u
#define OBJATTR_ArticleNumber 0x80000096u
#define OBJATTR_AnchorX 0x800000BAu
#define OBJATTR_AnchorY 0x800000BBu
#define OBJATTR_Attachment 0x800000BCu
#define OBJATTR_Id 0x800000BDu /* get: the uint32_t id by which texts anchor the object */
#define OBJATTR_XDataID 0x800000C4u
#define OBJATTR_XData 0x800000C5u
#define OBJATTR_FrameColumnList 0x800000C7u /* {int16 n, n pairs of int32} */
#define OBJATTR_HUnits 0x8000012Du
#define OBJATTR_VUnits 0x8000012Eu
#define OBJATTR_RUnits 0x8000012Fu
#define OBJATTR_TUnits 0x80000130u

/* Object tags of polygons and path objects. */
#define OBJATTR_Name 0x80000029u                   /* path objects: VStr * */
#define OBJATTR_Description 0x8000002Au            /* path objects: VStr * */
#define OBJATTR_PolygonShape 0x8000006Bu           /* polygons: 0 NORMAL, 1 STAR, 2 PUFFY, 3 SCALLOP, 4 WAVY, 5 GEAR */
#define OBJATTR_PolygonSides 0x8000006Cu           /* polygons: the side count (get: 16-bit) */
#define OBJATTR_PolygonOffset 0x8000006Du          /* polygons: thousandths of a degree (get: 32-bit) */
#define OBJATTR_PolygonDeflection 0x8000006Eu      /* polygons: hundredths of a per cent (get: 16-bit) */
#define OBJATTR_PolygonAngleDeflection 0x8000006Fu /* polygons: hundredths of a per cent (get: 16-bit) */

/* Object tags of pictures, besides the content tags and the names above. */
#define OBJATTR_ModuleName 0x80000004u         /* const char *: the filter that read the file, or NULL */
#define OBJATTR_Author 0x8000002Bu             /* VStr * */
#define OBJATTR_Copyright 0x8000002Cu          /* VStr * */
#define OBJATTR_FileInfo 0x8000002Eu           /* struct VLMFileLink * */
#define OBJATTR_ReducedXResolution 0x800000A2u /* the FPO resolution (get: 16-bit) */
#define OBJATTR_ReducedYResolution 0x800000A3u
#define OBJATTR_FramePath 0x800000AEu     /* MHandle: the frame path, copied */
#define OBJATTR_Reduction 0x800000C3u     /* the FPO level, 0 to 4 (get: 16-bit) */
#define OBJATTR_ContentScaleL 0x800000C8u /* {int32 h, int32 v}, millionths */

/* Tags of the call that hands an effect plug-in a picture's bitmap: the
 * words of the DoPictureFX command that runs it, and the begun command to
 * which the effect adds the words of its options while a script records. */
#define VLMEFFECT_Command 0x8000001Du /* the begun command (the palette's button) */
#define VLMEFFECT_Count 0x8000001Eu   /* the number of words */
#define VLMEFFECT_Words 0x8000001Fu   /* char **: the words */

/* Object tags of drawings, besides the content, name and file tags. */
#define OBJATTR_Layer 0x800000E1u       /* drawings: nonzero a layer (get: 32-bit) */
#define OBJATTR_Invisible 0x800000E2u   /* drawings: nonzero a hidden layer (get: 32-bit) */
#define OBJATTR_NonEditable 0x800000E3u /* drawings: nonzero a locked layer (get: 32-bit) */

#endif

// The host function table: what plug-ins reach of the program, by id, and
// the entry points that are the table's own (the program's texts, the tree
// walk, installing tools, object kinds and commands).
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "shell/hostentry.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using talvenor::vlm::invalidParameter;
using talvenor::vlm::tagValue;

namespace {

constexpr uint16_t kTypeMask = 0x7FFF;
constexpr uint16_t kPluginToolGroup = 20;

TreeNode *treeNode(void *node) { return static_cast<TreeNode *>(node); }

// ---------------------------------------------------------- the program's texts

bool isProgramText(uint32_t tag) {
  return (tag >= VLMAPP_Name && tag <= VLMAPP_Date) || tag == VLMAPP_Major || tag == VLMAPP_Minor;
}

// Values are pointer-wide: each found tag's data points at a pointer slot.
int32_t Mget_appattr(const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (!isProgramText(item->ti_Tag) || !item->ti_Data) continue;
    const TagItem *own = TV_FindTagItem(item->ti_Tag, apptags);
    if (own) *reinterpret_cast<uintptr_t *>(item->ti_Data) = own->ti_Data;
  }
  return 1;
}

// ---------------------------------------------------------- the tree walk

// Every node handed to plug-ins is a list node that begins with its type and
// its parent.
void *Mget_next(void *node) { return node ? TV_NextNode(node) : nullptr; }

void *Mget_parent(void *node) { return node ? treeNode(node)->parent : nullptr; }

uint16_t Mget_type(void *node) { return node ? treeNode(node)->nodetype & kTypeMask : 0; }

List *layoutElementChildren(LayoutElement *le, uint16_t kind) {
  switch (kind) {
    case VLMCHILD_CHAPTERS: return le->chapters;
    case VLMCHILD_MASTERPAGES: return le->masterpages;
    case VLMCHILD_PAGES: return le->pages;
    case VLMCHILD_REVISIONS: return le->revisions;
    case VLMCHILD_STYLETAGS: return le->styletags;
    case VLMCHILD_ARTICLES: return le->articles;
    case VLMCHILD_OBJECTS: return le->pasteboard;
    case VLMCHILD_VARIABLES: return le->variables;
    default: return nullptr;
  }
}

// An export's object range: its revisions, tags, text ranges (in the
// articles' place), objects and variables.
List *rangeChildren(ObjectRange *range, uint16_t kind) {
  switch (kind) {
    case VLMCHILD_REVISIONS: return range->revisions;
    case VLMCHILD_STYLETAGS: return range->tags;
    case VLMCHILD_ARTICLES: return range->texts;
    case VLMCHILD_OBJECTS: return range->objects;
    case VLMCHILD_VARIABLES: return range->variables;
    default: return nullptr;
  }
}

// The lists of the layout, its pages and objects; a picture's bitmap and a
// table's cells are answered by their kinds.
List *childList(void *node, uint16_t kind) {
  const bool objects = kind == VLMCHILD_OBJECTS, revisions = kind == VLMCHILD_REVISIONS;
  switch (treeNode(node)->nodetype) {
    case NODETYPE_DOCUMENT:
    case NODETYPE_CHAPTER: return layoutElementChildren(static_cast<LayoutElement *>(node), kind);
    case NODETYPE_MASTERPAGE: {
      auto *masterpage = static_cast<MasterPage *>(node);
      if (kind == VLMCHILD_MPGS || kind == VLMCHILD_PAGES) return masterpage->mpgs;
      return revisions ? masterpage->revisions : nullptr;
    }
    case NODETYPE_MPG: return objects ? static_cast<MPG *>(node)->objects : nullptr;
    case NODETYPE_SPREAD: {
      auto *spread = static_cast<Spread *>(node);
      if (kind == VLMCHILD_PAGES) return spread->pages;
      return objects ? spread->objects : revisions ? spread->revisions : nullptr;
    }
    case NODETYPE_PAGE: {
      auto *page = static_cast<Page *>(node);
      return objects ? page->objects : revisions ? page->revisions : nullptr;
    }
    case NODETYPE_OBJECT: {
      auto *object = static_cast<Object *>(node);
      return objects && talvenor::vlm::isContainerKind(object->kind)
                 ? reinterpret_cast<ContainerObject *>(object)->objects
                 : nullptr;
    }
    case NODETYPE_OBJECTRANGE: return rangeChildren(static_cast<ObjectRange *>(node), kind);
    case VLMHOST_OBJECTREF: return objects ? static_cast<ObjectRef *>(node)->children : nullptr;
    case NODETYPE_TEXTRANGE: {
      auto *range = static_cast<TextRange *>(node);
      return kind == VLMCHILD_STYLETAGS ? range->styletags : kind == VLMCHILD_VARIABLES ? range->variables : nullptr;
    }
    default: return nullptr;
  }
}

// An object range hands filters references in place of its objects (a
// copy, a drawing export, a drag); the bitmap is the referenced picture's.
void *pictureBitmap(void *node) {
  Object *object = talvenor::vlm::objectOfNode(node);
  if (!object || object->node.nodetype != NODETYPE_OBJECT) return nullptr;
  return object->kind == KIND_PICTURE ? reinterpret_cast<PictureObj *>(object)->bitmap : nullptr;
}

// A reference's cells are its table's, as its bitmap is its picture's: a
// copied, exported or dragged table keeps its cells.
void *Mget_child(void *node, uint16_t kind) {
  constexpr uint16_t kCells = 12;
  if (kind == kCells) return TABLE_FirstCell(talvenor::vlm::objectOfNode(node));
  if (kind == VLMCHILD_BITMAP) return pictureBitmap(node);
  List *list = node ? childList(node, kind) : nullptr;
  return list ? TV_FirstNode(list) : nullptr;
}

// ---------------------------------------------------------- attributes

using AttributeWriter = int32_t (*)(Object *, const TagItem *);
using AttributeReader = int32_t (*)(void *, const TagItem *);

struct KindAttributes {
  int16_t kind;
  AttributeWriter set;
  AttributeReader get;
};

int32_t setTextObjectAttributes(Object *object, const TagItem *tags) { return Mset_textobjattr(object, tags); }

// Compounds keep the group's record, and with it the group's tags.
constexpr KindAttributes kKindAttributes[] = {
    {KIND_DRAWING, Mset_drawingattr, Mget_drawingattr},
    {KIND_GROUP, Mset_groupattr, Mget_groupattr},
    {KIND_COMPOUND, Mset_groupattr, Mget_groupattr},
    {KIND_BOX, Mset_boxattr, Mget_boxattr},
    {KIND_LINE, Mset_lineattr, Mget_lineattr},
    {KIND_ELLIPSE, Mset_ellipseattr, Mget_ellipseattr},
    {KIND_GRID, Mset_gridattr, Mget_gridattr},
    {KIND_POLYGON, Mset_polygonattr, Mget_polygonattr},
    {KIND_PATH, Mset_pathattr, Mget_pathattr},
    {KIND_COLUMN, Mset_columnattr, Mget_columnattr},
    {KIND_PICTURE, Mset_pictureattr, Mget_pictureattr},
    {KIND_EPS, Mset_epsattr, Mget_epsattr},
    {KIND_TEXTOBJ, setTextObjectAttributes, Mget_textobjattr},
    {KIND_TABLE, Mset_tableattr, Mget_tableattr},
};

// The kinds plug-ins add have the common tags only.
KindAttributes kindAttributes(int16_t kind) {
  for (const KindAttributes &row : kKindAttributes)
    if (row.kind == kind) return row;
  return {kind, Mset_objectattr, Mget_objectattr};
}

// An export context hands out ranges of text, each saying whose text it
// holds.
int32_t textAttributes(void *node, const TagItem *tags, bool set) {
  uint8_t kind = TEXTKIND_ARTICLE;
  if (treeNode(node)->nodetype == NODETYPE_TEXTRANGE) kind = static_cast<TextRange *>(node)->kind;
  switch (kind) {
    case TEXTKIND_ARTICLE: return set ? Mset_articleattr(node, tags) : Mget_articleattr(node, tags);
    case TEXTKIND_TEXTOBJ: return set ? Mset_textobjattr(node, tags) : Mget_textobjattr(node, tags);
    default: return 0;
  }
}

// A writer takes the object itself, never a reference standing for it; a
// reader follows a reference on its own.
int32_t objectAttributes(void *node, const TagItem *tags, bool set) {
  Object *object = talvenor::vlm::objectOfNode(node);
  if (!object) return 0;
  const KindAttributes functions = kindAttributes(object->kind);
  return set ? functions.set(object, tags) : functions.get(node, tags);
}

// An export context's object range stands for the node it covers when it
// is read, but it is not that node's record: nothing is written through it.
bool refusesWriting(void *node) {
  const uint16_t type = treeNode(node)->nodetype;
  return (type & ~kTypeMask) && type != NODETYPE_TEXTRANGE && type != VLMHOST_OBJECTREF;
}

int32_t attributes(void *node, const TagItem *tags, bool set) {
  if (!node || (set && refusesWriting(node))) return 0;
  switch (Mget_type(node)) {
    case NODETYPE_DOCUMENT: return set ? Mset_docattr(static_cast<Document *>(node), tags) : Mget_docattr(node, tags);
    case NODETYPE_CHAPTER: return set ? Mset_chapattr(static_cast<Chapter *>(node), tags) : Mget_chapattr(node, tags);
    case NODETYPE_MASTERPAGE:
      return set ? Mset_masterpageattr(static_cast<MasterPage *>(node), tags) : Mget_masterpageattr(node, tags);
    case NODETYPE_MPG: return set ? Mset_mpgattr(static_cast<MPG *>(node), tags) : Mget_mpgattr(node, tags);
    case NODETYPE_SPREAD: return set ? Mset_spreadattr(static_cast<Spread *>(node), tags) : Mget_spreadattr(node, tags);
    case NODETYPE_PAGE: return set ? Mset_pageattr(static_cast<Page *>(node), tags) : Mget_pageattr(node, tags);
    case NODETYPE_ARTICLE: return textAttributes(node, tags, set);
    case NODETYPE_OBJECT: return objectAttributes(node, tags, set);
    case NODETYPE_BITMAP: return set ? Mset_bmattrA(node, tags) : Mget_bmattrA(node, tags);
    case NODETYPE_VARIABLE: return set ? Mset_variableattr(node, tags) : Mget_variableattr(node, tags);
    case NODETYPE_CELL: return set ? Mset_cellattr(node, tags) : Mget_cellattr(node, tags);
    default: return 0;
  }
}

int32_t Mset_attr(void *node, const TagItem *tags) { return attributes(node, tags, true); }

int32_t Mget_attr(void *node, const TagItem *tags) { return attributes(node, tags, false); }

// ---------------------------------------------------------- installing

// A plug-in's tool goes after the others, its tool mode naming its place.
// The list keeps a closing record, so a full list refuses the tool.
int32_t installTool(const char *name, const TagItem *tags) {
  const uint16_t position = gd->maintoolcount;
  if (position + 1 >= GD_TOOLITEMS) {
    TV_dprintf(vlmApp, "Minstall: the main toolbox is full, tool %s refused\n", name);
    return 0;
  }
  MainToolItem &item = gd->maintoolitems[position];
  item = MainToolItem{};
  item.kind = TOOLITEM_TOOL;
  item.toolid = static_cast<int16_t>(TOOLMODE_PLUGIN + position);
  item.group = kPluginToolGroup;
  item.icon = tagValue<void *>(tags, VLMINSTALL_Data);
  const char *hint = tagValue<const char *>(tags, VLMINSTALL_Hint);
  TV_strncpy(item.moduletoolname, name, sizeof(item.moduletoolname) - 1);
  TV_strncpy(item.toolmodename, name, sizeof(item.toolmodename) - 1);
  TV_strncpy(item.hint, hint ? hint : name, sizeof(item.hint) - 1);
  gd->maintoolitems[position + 1] = MainToolItem{};
  gd->maintoolcount = position + 1;
  return 1;
}

int32_t installCommand(const char *name, const TagItem *tags) {
  if (!gd->scripthandlers && !(gd->scripthandlers = TV_CreateList(vlmApp, TAG_END))) return 0;
  const char *command = tagValue<const char *>(tags, VLMINSTALL_Data);
  if (!command) return 1;
  auto *handler =
      static_cast<ScriptHandler *>(TV_CreateNode(vlmApp, sizeof(ScriptHandler), NODEATTR_Name, command, TAG_END));
  if (!handler) return 0;
  TV_strncpy(handler->modulename, name, sizeof(handler->modulename) - 1);
  TV_AddNodeTail(gd->scripthandlers, handler);
  return 1;
}

int32_t installItem(uint32_t kind, const char *name, const TagItem *tags) {
  if (!gd->installeditems && !(gd->installeditems = TV_CreateList(vlmApp, TAG_END))) return 0;
  auto *item = static_cast<InstalledItem *>(TV_CreateNode(vlmApp, sizeof(InstalledItem), NODEATTR_Name, name, TAG_END));
  if (!item) return 0;
  item->kind = kind;
  item->subkind = tagValue<uint16_t>(tags, VLMINSTALL_SubKind);
  TV_strncpy(item->name, name, sizeof(item->name) - 1);
  TV_AddNodeTail(gd->installeditems, item);
  return 1;
}

int32_t Minstall(const TagItem *tags) {
  const TagItem *kind = TV_FindTagItem(VLMINSTALL_Kind, tags);
  const char *name = tagValue<const char *>(tags, VLMINSTALL_Name);
  if (!kind || !name || !gd) return invalidParameter();
  switch (kind->ti_Data) {
    case VLMITEM_TOOL: return installTool(name, tags);
    case VLMITEM_OBJECTKIND: {
      const TagItem *number = TV_FindTagItem(VLMINSTALL_SubKind, tags);
      if (number) VLM_AddObjectEvent(static_cast<int16_t>(number->ti_Data), name);
      return 1;
    }
    case VLMITEM_COMMAND: return installCommand(name, tags);
    case VLMITEM_NONE: return 1;
    default: return installItem(static_cast<uint32_t>(kind->ti_Data), name, tags);
  }
}

}  // namespace

// Rows are added as the areas that serve them arrive; the first row of an
// id is the one found.
const ModuleFunction modfunctbl[] = {
    {VLMHOST_GetAppAttr, hostEntry<Mget_appattr>()},
    {VLMHOST_GetNext, hostEntry<Mget_next>()},
    {VLMHOST_GetParent, hostEntry<Mget_parent>()},
    {VLMHOST_GetChild, hostEntry<Mget_child>()},
    {VLMHOST_GetType, hostEntry<Mget_type>()},
    {VLMHOST_SetAttr, hostEntry<Mset_attr>()},
    {VLMHOST_GetAttr, hostEntry<Mget_attr>()},
    {VLMHOST_Install, hostEntry<Minstall>()},
    {VLMHOST_SetPrintPrefs, hostEntry<Mset_printprefs>()},
    {VLMHOST_GetPrintPrefs, hostEntry<Mget_printprefs>()},
    {VLMHOST_SetIndexPrefs, hostEntry<Mset_indexprefs>()},
    {VLMHOST_GetIndexPrefs, hostEntry<Mget_indexprefs>()},
    {VLMHOST_NewIndexTopic, hostEntry<Mnew_indextopic>()},
    {VLMHOST_NewIndexXRef, hostEntry<Mnew_indexxref>()},
    {VLMHOST_GetIndexTopic, hostEntry<Mget_indextopic>()},
    {VLMHOST_GetIndexXRef, hostEntry<Mget_indexxref>()},
    {VLMHOST_SetTofPrefs, hostEntry<Mset_tofprefs>()},
    {VLMHOST_GetTofPrefs, hostEntry<Mget_tofprefs>()},
    {VLMHOST_NewFigureType, hostEntry<Mnew_figuretype>()},
    {VLMHOST_GetFigureType, hostEntry<Mget_figuretype>()},
    {VLMHOST_SetTocPrefs, hostEntry<Mset_tocprefs>()},
    {VLMHOST_GetTocPrefs, hostEntry<Mget_tocprefs>()},
    {VLMHOST_NewTag, hostEntry<Mnew_tag>()},
    {VLMHOST_GetTag, hostEntry<Mget_tag>()},
    {VLMHOST_NewVariable, hostEntry<Mnew_variable>()},
    {VLMHOST_GetVariable, hostEntry<Mget_variable>()},
    {VLMHOST_CreateStyleList, hostEntry<Mcreate_stylelist>()},
    {VLMHOST_SetStyleList, hostEntry<Mset_stylelist>()},
    {VLMHOST_HasStyleListChanged, hostEntry<Mhas_stylelistchanged>()},
    {VLMHOST_SetStyleListChanged, hostEntry<Mset_stylelistchanged>()},
    {VLMHOST_UpdateStyleList, hostEntry<Mupdate_stylelist>()},
    {VLMHOST_FreeStyleList, hostEntry<Mfree_stylelist>()},
    {VLMHOST_SetCurrentStyle, hostEntry<Mset_currentstyle>()},
    {VLMHOST_NoCurrentStyle, hostEntry<Mno_currentstyle>()},
    {VLMHOST_SearchTag, hostEntry<Msearch_tag>()},
    {VLMHOST_ResolveData, hostEntry<Mresolve_data>()},
    {VLMHOST_NewResolveData, hostEntry<Mnewresolve_data>()},
    {VLMHOST_NewChapter, hostEntry<Mnew_chapter>()},
    {VLMHOST_NewRevision, hostEntry<Mnew_revision>()},
    {VLMHOST_GetRevision, hostEntry<Mget_revision>()},
    {VLMHOST_NewMasterPage, hostEntry<Mnew_masterpage>()},
    {VLMHOST_NewMPG, hostEntry<Mnew_mpg>()},
    {VLMHOST_WriteGuides, hostEntry<Mwrite_guidedata>()},
    {VLMHOST_ReadGuides, hostEntry<Mread_guidedata>()},
    {VLMHOST_NewSpread, hostEntry<Mnew_spread>()},
    {VLMHOST_NewPage, hostEntry<Mnew_page>()},
    {VLMHOST_NewArticle, hostEntry<Mnew_article>()},
    {VLMHOST_WriteText, hostEntry<Mwrite_text>()},
    {VLMHOST_ReadText, hostEntry<Mread_text>()},
    {MODFUNC_CONTINUE, windowmodfunctbl},
    {0, nullptr},
};

void VLM_FreeInstalledItems(void) {
  TV_FreeList(gd->scripthandlers);
  TV_FreeList(gd->installeditems);
  gd->installeditems = gd->scripthandlers = nullptr;
}

namespace {

// The first item installed with the type; later items of the type are
// not looked at, so a kind that differs finds nothing.
const InstalledItem *installedItem(uint32_t type, uint16_t kind) {
  if (!gd) return nullptr;
  for (void *node = TV_FirstNode(gd->installeditems); node; node = TV_NextNode(node)) {
    const auto *item = static_cast<const InstalledItem *>(node);
    if (item->kind == type) return item->subkind == kind ? item : nullptr;
  }
  return nullptr;
}

}  // namespace

const char *VLM_FindInstalledName(uint32_t type, uint16_t kind) {
  const InstalledItem *item = installedItem(type, kind);
  return item ? item->name : nullptr;
}

// The name the user knows the item's extension by, read from the module
// itself.
const char *VLM_FindInstalledGUIName(uint32_t type, uint16_t kind) {
  const InstalledItem *item = installedItem(type, kind);
  if (!item) return nullptr;
  void *module = TV_FindNodeName(gd->extensionmodules, item->name, 0, nullptr);
  return module ? talvenor::vlm::moduleInfoText(module, MODINFO_DisplayName) : nullptr;
}

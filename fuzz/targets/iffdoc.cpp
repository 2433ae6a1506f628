// Native document files: the payload is a file read by the iff-doc filter
// through the module loader into the host the drawing filter's tests use,
// with the makers of chapters, master pages, their pages, spreads and pages
// added; the drawings and texts inside go to iff-ilus and iff-ctxt as in
// the program. A file the filter answers as read is saved again.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app_record.h"
#include "doc.h"
#include "drawing_host.h"

namespace talvenor::fuzz {

namespace {

// The document tree's nodes, kept apart from the drawing's lists: the
// drawing host knows nothing of chapters or pages.
std::vector<std::unique_ptr<drawing::Node>> *made = nullptr;

void *makeNode(uint16_t type) {
  made->push_back(std::make_unique<drawing::Node>());
  made->back()->type = type;
  return made->back().get();
}

void *newChapter(void *, const TagItem *) { return makeNode(1); }
void *newMasterPage(void *, const TagItem *) { return makeNode(2); }
void *newMPG(void *, int16_t, const TagItem *) { return makeNode(3); }
void *newSpread(void *, int32_t, int32_t, const TagItem *) { return makeNode(4); }
void *newPage(void *, int32_t, const TagItem *) { return makeNode(5); }

// Texts of the document tree that the drawing host would keep as numbers:
// they are answered empty and never stored.
bool isTreeText(uint32_t tag) {
  switch (tag) {
    case DOCATTR_StoredText:
    case PAGEATTR_MasterPage:
    case LEATTR_ChapterNumbering:
    case LEATTR_PageNumbering:
    case 0x8000008Du:
    case 0x8000008Eu:
    case 0x80000090u:
    case 0x80000091u: return true;
    default: return false;
  }
}

std::vector<TagItem> withoutTreeTexts(const TagItem *tags) {
  std::vector<TagItem> kept;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (!isTreeText(item->ti_Tag)) kept.push_back(*item);
  kept.push_back({TAG_END, 0});
  return kept;
}

int32_t setAttr(void *node, const TagItem *tags) { return drawing::setAttr(node, withoutTreeTexts(tags).data()); }

// A numbering record is answered zero; a text pointer NULL (written empty).
int32_t getAttr(void *node, const TagItem *tags) {
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    if (!isTreeText(item->ti_Tag)) continue;
    const bool record = item->ti_Tag == LEATTR_ChapterNumbering || item->ti_Tag == LEATTR_PageNumbering;
    std::memset(reinterpret_cast<void *>(item->ti_Data), 0, record ? sizeof(iff::doc::HostNumbering) : sizeof(void *));
  }
  return drawing::getAttr(node, withoutTreeTexts(tags).data());
}

std::vector<ModuleFunction> hostTable(const drawing::DrawingHost &host) {
  std::vector<ModuleFunction> table = {
      {VLMHOST_NewChapter, drawing::entry(newChapter)}, {VLMHOST_NewMasterPage, drawing::entry(newMasterPage)},
      {VLMHOST_NewMPG, drawing::entry(newMPG)},         {VLMHOST_NewSpread, drawing::entry(newSpread)},
      {VLMHOST_NewPage, drawing::entry(newPage)},       {VLMHOST_SetAttr, drawing::entry(setAttr)},
      {VLMHOST_GetAttr, drawing::entry(getAttr)},
  };
  for (const ModuleFunction &row : host.table()) table.push_back(row);
  return table;
}

uintptr_t call(List *modules, const std::vector<ModuleFunction> &table, uint32_t command, void *node,
               FileHandle *file) {
  return TV_DoModule(modules, command, MODSUB_FILTER_DOCUMENT, node, MODINFO_Name, "iff-doc", MODTAG_File, file,
                     MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
}

}  // namespace

void Run(Bytes payload) {
  AppRecord app(RunTreeFolder());
  if (!app) return;
  Modules modules = OpenFilter(app.get(), MODSUB_FILTER_DOCUMENT, "iff-doc");
  std::vector<std::unique_ptr<drawing::Node>> nodes;
  made = &nodes;
  drawing::DrawingHost host;
  host.root.type = 0;
  const std::vector<ModuleFunction> table = hostTable(host);
  LoadThenSave(app.get(), payload, &host.root, [&](uint32_t command, void *node, FileHandle *file) {
    return call(modules.get(), table, command, node, file);
  });
  made = nullptr;
}

}  // namespace talvenor::fuzz

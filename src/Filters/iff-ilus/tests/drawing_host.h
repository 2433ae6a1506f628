// A host of the tests' own for the drawing filter: a tree of nodes (the
// page or master page a form fills, its objects, articles, revisions, tags
// and variables) with the attributes the filter sets and reads, reached
// through a host function table as the program's is. Each test makes one
// DrawingHost; the table's functions answer for it.
#ifndef TALVENOR_IFF_ILUS_TESTS_DRAWING_HOST_H
#define TALVENOR_IFF_ILUS_TESTS_DRAWING_HOST_H

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "IffCommon.h"
#include "ilus.h"

namespace drawing {

namespace iff = talvenor::iff;
namespace ilus = talvenor::ilus;

// One corner of a box: a type and two radii. Equality is member by member, so the tests can
// compare whole vectors of corners, and a corner that differs in one radius counts as different.
struct Corner {
  int16_t type = 0;
  int32_t radii[2] = {};
  bool operator==(const Corner &) const = default;
};

// Children are owned through unique_ptr, so a pointer to a child stays good while its list grows
// and also when the whole Node is moved into another variable. The children's parent pointers are
// not updated by such a move: they keep the old address, and a moved tree is therefore to be read
// through its lists, not walked with getNext.
struct Node {
  uint16_t type = 9;  // node type: 2 master page, 5 page, 8 article, 9 object
  uint16_t kind = 0;  // object kind
  Node *parent = nullptr;
  // Attributes whose tag data is the value itself. A tag that was not set has no entry here, which
  // lets a test tell "set to 0" from "left alone" with count.
  std::map<uint32_t, int64_t> values;
  // Attributes handed over by pointer or by handle, kept as raw bytes in memory order, without the
  // length word that a handle carries.
  std::map<uint32_t, std::vector<uint8_t>> records;
  std::map<uint32_t, std::string> texts;
  Corner corners[4];
  // The corner that the next corner type or radii tag applies to. AttrCornerIndex selects it, and
  // the choice lasts from one call to the next; 4 selects the four corners together when setting.
  int corner = 0;
  std::vector<uint8_t> paint, path, framePath, effectPath, xdata, text, eps;
  std::vector<int32_t> guides[2];
  std::vector<std::unique_ptr<Node>> objects;
  std::vector<std::unique_ptr<Node>> articles;
  std::vector<std::unique_ptr<Node>> cells;  // a table's, node type 12
  std::unique_ptr<Node> bitmap;              // a picture's, node type 10
  // setAttr appends to this before it acts on a tag, so repeats show up, and so does a tag whose
  // value was then refused. Values a test puts into the maps directly do not appear.
  std::vector<uint32_t> order;               // the tags set, in the order they came
  iff::FileLink link{};
  std::string linkPath;
  // setAttr and getAttr test this first and answer 0 without touching the node; reads and writes
  // of text, paths, paint and the like do not look at it.
  bool refuse = false;  // every attribute refused

  // Type 12 makes getNext look for the cell's neighbours in the parent's cells list, so the type
  // and the parent must both be set here.
  Node *addCell(int32_t column, int32_t row, int32_t columnSpan = 1, int32_t rowSpan = 1) {
    cells.push_back(std::make_unique<Node>());
    Node *made = cells.back().get();
    made->type = 12;
    made->parent = this;
    made->values = {{ilus::AttrCellColumn, column},
                    {ilus::AttrCellRow, row},
                    {ilus::AttrCellColumnSpan, columnSpan},
                    {ilus::AttrCellRowSpan, rowSpan}};
    return made;
  }
  // The new node keeps the default type 9, which getNext relies on to search the parent's objects
  // list.
  Node *add(uint16_t objectKind) {
    objects.push_back(std::make_unique<Node>());
    Node *made = objects.back().get();
    made->kind = objectKind;
    made->parent = this;
    return made;
  }
  // Stores the bytes of the value as they lie in memory, replacing an earlier record of the tag. T
  // has to be a plain, trivially copyable type, and its size should be what recordSize gives for
  // the tag, since getAttr copies that many bytes out again.
  template <typename T>
  void set(uint32_t tag, const T &value) {
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    records[tag] = bytes;
  }
  // A missing record gives a zeroed T, and a record shorter than T fills only its front: 4 bytes
  // read as two int32 give the first number and 0. A longer record is cut to the size of T.
  template <typename T>
  T get(uint32_t tag) const {
    T value{};
    const auto found = records.find(tag);
    if (found != records.end()) std::memcpy(&value, found->second.data(), std::min(sizeof value, found->second.size()));
    return value;
  }
  // Answers 0 for a tag that was not set; use values.count where the difference matters.
  int64_t value(uint32_t tag) const {
    const auto found = values.find(tag);
    return found == values.end() ? 0 : found->second;
  }
};

// Bytes that a pointer-valued tag points to; 0 for a tag whose value is
// the data itself.
inline size_t recordSize(uint32_t tag) {
  using namespace ilus;
  // The size serves both ways: setAttr copies this many bytes from the filter's data, and getAttr
  // copies this many into the filter's buffer. A wrong number here would cut a record or overrun
  // that buffer. Boxes are four int32 (16), pairs of int32 are 8 and pairs of 16-bit numbers are
  // 4.
  switch (tag) {
    case AttrDisplayBox:
    case AttrBox:
    case AttrPageRect:
    case AttrBleed:
    case AttrMargins: return 16;
    case AttrReferenceSize:
    case AttrAngles:
    case AttrCentre:
    case AttrContentOffset:
    case AttrContentRotation:
    case AttrPreciseScale:
    case AttrStandoffs:
    case AttrArcAngles:
    case AttrHGuideRange:
    case AttrVGuideRange: return 8;
    case AttrColumns: return sizeof(Columns);
    case AttrContentScale:
    case AttrGridDivisions:
    case AttrGridInterval: return 4;
    case AttrGridCorners: return 32;
    case AttrGraphicBox: return 16;
    case AttrGrid: return 28;
    default: return 0;
  }
}

// Values the host answers as 32 bits; every other value is 16 bits.
inline bool isWide(uint32_t tag) {
  using namespace ilus;
  // getAttr writes 4 bytes for these tags and 2 for the others, so the list must agree with the
  // variables the filter reads into. The range test for the cell tags needs AttrCellColumn to
  // AttrCellRowSpan to be numbered in one run.
  return tag == AttrFrameArticle || tag == AttrFrameNumber || tag == AttrArticleNumber || tag == AttrArticleFrames ||
         tag == AttrPolygonOffset || tag == AttrSourcePage || tag == AttrSourcePageCount || tag == AttrRows ||
         tag == AttrColumnCount || (tag >= AttrCellColumn && tag <= AttrCellRowSpan) || tag == AttrCellFormatKind ||
         tag == AttrCellValueKind;
}

// Tags whose data is a handle {uint32 length, bytes}: cell texts and paints.
inline bool isHanded(uint32_t tag) {
  using namespace ilus;
  // The second half is a range test, so the cell's fill and border tags must stay numbered in one
  // run from AttrCellFill to AttrCellBottom.
  return tag == AttrCellFormatText || tag == AttrCellValueText || (tag >= AttrCellFill && tag <= AttrCellBottom);
}

// Row heights and column widths: one int32 for each row or column.
inline uint32_t linesOf(uint32_t tag) {
  using namespace ilus;
  // Answers the tag that holds the number of lines, not the number itself; 0 means that the tag is
  // not a list of lines. The caller looks the count up on the node, so rows and columns must be
  // set before their heights and widths.
  if (tag == AttrRowHeights) return AttrRows;
  return tag == AttrColumnWidths ? uint32_t{AttrColumnCount} : 0u;
}

class DrawingHost;
// The host that the table's functions answer for. They are plain functions without a context
// argument, so those that need the root, the call log or the string slots find them here; this
// allows one DrawingHost at a time.
inline DrawingHost *current = nullptr;

class DrawingHost {
 public:
  DrawingHost() { current = this; }
  ~DrawingHost() { current = nullptr; }

  Node root;                   // the node a save writes and a load fills
  // table reads this each time it is called, so a change takes effect with the next load or save.
  std::set<uint32_t> missing;  // host functions the table lacks
  // Makes the functions that go through make answer null; newArticle and newCell do not look at
  // it.
  bool refuseMakers = false;
  // Grows for as long as the host lives: a new load does not clear it.
  std::vector<std::string> calls;  // makers called, in order
  // Strings lent to the filter by getAttr, used in turn. A pointer handed out stays good until
  // eight more texts have been asked for.
  iff::OwnedVStr handed[8];
  int slot = 0;

  std::vector<ModuleFunction> table() const;

  // Null when no article of the form has the number; setAttr uses that to refuse a text frame. An
  // article that has not been numbered yet counts as number 0.
  Node *article(int32_t number) {
    for (auto &made : root.articles)
      if (made->value(ilus::AttrArticleNumber) == number) return made.get();
    return nullptr;
  }
};

inline Node *nodeOf(void *node) { return static_cast<Node *>(node); }

inline void *resolve(int32_t, uint16_t, uint32_t operation, const TagItem *tags) {
  // A nested form fills the node its caller named; the drawing the root.
  void *named = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  // A save gets the node that was named, even if that is null. A load that names no object, as the
  // tests' load does, falls through to the host's root.
  if (operation == MODCMD_Save || named) return named;
  return &current->root;
}

// Applies the tags in list order up to TAG_END, so one tag may depend on an earlier one, as corner
// values do on the index. A refusal in mid-list answers 0 at once, with the tags before it applied
// and those after it not.
inline int32_t setAttr(void *target, const TagItem *tags) {
  Node *node = nodeOf(target);
  if (node->refuse) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    const uint32_t tag = item->ti_Tag;
    const uintptr_t data = item->ti_Data;
    if (tag == TAG_IGNORE) continue;
    node->order.push_back(tag);
    if (isHanded(tag)) {
      auto handle = reinterpret_cast<MHandle>(data);
      // The first 4 bytes of the handle give the length in memory order. Only the bytes after them
      // are kept, and getAttr puts the length word back.
      uint32_t length;
      std::memcpy(&length, handle->data, 4);
      const auto *bytes = static_cast<const uint8_t *>(handle->data) + 4;
      node->records[tag].assign(bytes, bytes + length);
      continue;
    }
    if (const uint32_t lines = linesOf(tag)) {
      const auto *bytes = reinterpret_cast<const uint8_t *>(data);
      // The count comes from the node, not from the data: with AttrRows at 3 this takes 12 bytes,
      // and with no count set it takes none.
      node->records[tag].assign(bytes, bytes + 4 * node->value(lines));
      continue;
    }
    switch (tag) {
      case ilus::AttrCornerIndex: node->corner = static_cast<int>(data); break;
      case ilus::AttrCornerType:
      case ilus::AttrCornerRadii:
        // With index 4 the loop changes all four corners; with index 2 it passes over the others
        // and changes corners[2] alone.
        for (int corner = 0; corner < 4; ++corner) {
          if (node->corner != 4 && node->corner != corner) continue;
          if (tag == ilus::AttrCornerType)
            node->corners[corner].type = static_cast<int16_t>(data);
          else
            std::memcpy(node->corners[corner].radii, reinterpret_cast<const void *>(data), 8);
        }
        break;
      case ilus::AttrFrameArticle:
        // A frame can only join an article that exists already, so the file's articles have to be
        // made before the frames that name them. With article 5 alone in the form, number 9 is
        // refused here.
        if (!current->article(static_cast<int32_t>(data))) return 0;
        node->values[tag] = static_cast<int32_t>(data);
        break;
      case ilus::AttrCustomColumns: {
        const auto *columns = reinterpret_cast<const ilus::CustomColumns *>(data);
        // A count word of 4 bytes is followed by 2 * count - 1 numbers of 4 bytes: 3 columns make
        // 4 + 4 * 5 = 24 bytes.
        std::vector<uint8_t> bytes(4 + 4 * (2 * columns->count - 1));
        std::memcpy(bytes.data(), columns, bytes.size());
        node->records[tag] = bytes;
        break;
      }
      case ilus::AttrFramePath:
      case ilus::AttrEffectPath: {
        // As the program keeps paths: a length word, the elements, spare bytes.
        auto handle = reinterpret_cast<MHandle>(data);
        int32_t length = 0;
        // A handle under 8 bytes has no room for the length word and the spare word, so it is
        // taken as an empty path.
        if (handle->size >= 8) std::memcpy(&length, handle->data, 4);
        const auto *bytes = static_cast<const uint8_t *>(handle->data) + 4;
        // The stated length is held to what the handle can contain: a handle of 48 bytes that
        // claims 100 gives 40. A length of zero or less gives an empty path.
        const size_t held = length > 0 ? std::min<size_t>(length, handle->size - 8) : 0;
        (tag == ilus::AttrFramePath ? node->framePath : node->effectPath).assign(bytes, bytes + held);
        break;
      }
      case iff::kAttrFileLink: {
        const auto *link = reinterpret_cast<const iff::FileLink *>(data);
        node->link = *link;
        // The path is copied into a string of the node's own, because the pointer inside the link
        // belongs to the caller. A null path becomes an empty one.
        node->linkPath = link->path ? link->path : "";
        break;
      }
      // Accepted without being stored, though it still shows in order.
      case iff::kAttrFilterName: break;
      case iff::kAttrName:
      case iff::kAttrDescription:
      case iff::kAttrAuthor:
      case iff::kAttrCopyright: {
        const auto *text = reinterpret_cast<const iff::VStr *>(data);
        // Built from the stated length, so the text need not end in a zero byte and may contain
        // one.
        node->texts[tag] = std::string(reinterpret_cast<const char *>(text->text), text->length);
        break;
      }
      default:
        if (const size_t size = recordSize(tag)) {
          const auto *bytes = reinterpret_cast<const uint8_t *>(data);
          node->records[tag].assign(bytes, bytes + size);
        } else {
          // The whole tag word is kept; getAttr narrows it to 32 or 16 bits on the way out.
          node->values[tag] = static_cast<int64_t>(data);
        }
    }
  }
  return 1;
}

// For most tags the data is the address to write the answer to; for handle-valued tags it is an
// MHandle that is resized to fit. A tag the node does not hold is no failure: the answer is still
// 1.
inline int32_t getAttr(void *target, const TagItem *tags) {
  Node *node = nodeOf(target);
  if (node->refuse) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    const uint32_t tag = item->ti_Tag;
    auto *where = reinterpret_cast<uint8_t *>(item->ti_Data);
    if (isHanded(tag)) {
      auto handle = reinterpret_cast<MHandle>(item->ti_Data);
      // Looking a tag up this way adds an empty record to the node if there was none, so a save
      // can leave empty entries behind; comparisons should treat absent and empty alike.
      const std::vector<uint8_t> &bytes = node->records[tag];
      TV_MHRealloc(handle, 4 + bytes.size());
      const auto length = static_cast<uint32_t>(bytes.size());
      std::memcpy(handle->data, &length, 4);
      if (length) std::memcpy(static_cast<uint8_t *>(handle->data) + 4, bytes.data(), length);
      continue;
    }
    if (const uint32_t lines = linesOf(tag)) {
      std::vector<uint8_t> bytes = node->records[tag];
      // Works on a copy, so that missing lines read as 0 without changing the node: 3 rows with 8
      // bytes stored give 12 bytes, the last height 0.
      bytes.resize(4 * node->value(lines));
      if (!bytes.empty()) std::memcpy(where, bytes.data(), bytes.size());
      continue;
    }
    switch (tag) {
      // Even in a fetch this tag carries a number rather than an address: it selects the corner
      // that the following tags of the list are read from.
      case ilus::AttrCornerIndex: node->corner = static_cast<int>(item->ti_Data); break;
      case ilus::AttrCornerType: std::memcpy(where, &node->corners[node->corner].type, 2); break;
      case ilus::AttrCornerRadii: std::memcpy(where, node->corners[node->corner].radii, 8); break;
      case ilus::AttrKind: std::memcpy(where, &node->kind, 2); break;
      case ilus::AttrAnchor: {
        const auto anchor = static_cast<uintptr_t>(node->value(tag));
        // An anchor is as wide as a pointer, so it cannot go through the 16-bit or 32-bit path
        // below.
        std::memcpy(where, &anchor, sizeof anchor);
        break;
      }
      case ilus::AttrCustomColumns: {
        auto handle = reinterpret_cast<MHandle>(item->ti_Data);
        const auto found = node->records.find(tag);
        // Without custom columns the handle stays as the caller passed it.
        if (found == node->records.end()) break;
        TV_MHRealloc(handle, found->second.size());
        std::memcpy(handle->data, found->second.data(), found->second.size());
        break;
      }
      case ilus::AttrFramePath:
      case ilus::AttrEffectPath: {
        // As the program keeps paths: a length word, the elements, spare bytes.
        auto handle = reinterpret_cast<MHandle>(item->ti_Data);
        const std::vector<uint8_t> &path = tag == ilus::AttrFramePath ? node->framePath : node->effectPath;
        // Room for the length word, the elements and 4 spare bytes. Clearing the handle first
        // makes the spare word zero, and the layout is the one setAttr takes apart.
        TV_MHRealloc(handle, 8 + path.size());
        std::memset(handle->data, 0, handle->size);
        const auto length = static_cast<int32_t>(path.size());
        std::memcpy(handle->data, &length, 4);
        if (!path.empty()) std::memcpy(static_cast<uint8_t *>(handle->data) + 4, path.data(), path.size());
        break;
      }
      case iff::kAttrFileLink: {
        iff::FileLink link = node->link;
        // The stored link still has the setter's pointer in it, so the copy is pointed at the
        // node's own string; that string must not change while the filter uses the link.
        link.path = node->linkPath.data();
        std::memcpy(where, &link, sizeof link);
        break;
      }
      case iff::kAttrFilterName: {
        // Answers a null name, so no node of this host names a filter.
        const char *none = nullptr;
        std::memcpy(where, &none, sizeof none);
        break;
      }
      case iff::kAttrName:
      case iff::kAttrDescription:
      case iff::kAttrAuthor:
      case iff::kAttrCopyright: {
        const std::string &text = node->texts[tag];
        // The filter is given a pointer, not a copy, so the text has to outlive this call; the
        // slots keep the last eight alive.
        iff::OwnedVStr &kept = current->handed[current->slot++ % 8];
        kept = iff::OwnedVStr(text.data(), static_cast<uint32_t>(text.size()));
        iff::VStr *handed = kept.get();
        std::memcpy(where, &handed, sizeof handed);
        break;
      }
      default:
        if (const size_t size = recordSize(tag)) {
          // When neither a record nor a value is found, the caller's variable is not written and
          // keeps whatever it held before the call.
          const auto found = node->records.find(tag);
          if (found != node->records.end()) std::memcpy(where, found->second.data(), size);
        } else if (node->values.count(tag)) {
          if (isWide(tag)) {
            const auto value = static_cast<int32_t>(node->value(tag));
            std::memcpy(where, &value, sizeof value);
          } else {
            const auto value = static_cast<int16_t>(node->value(tag));
            std::memcpy(where, &value, sizeof value);
          }
        }
    }
  }
  return 1;
}

// Answers the first of a list, from which getNext goes on. An empty list, a picture without a
// bitmap and a kind not named here give null, which ends the walk before it starts.
inline void *getChild(void *parent, uint16_t kind) {
  Node *node = nodeOf(parent);
  if (kind == VLMCHILD_OBJECTS) return node->objects.empty() ? nullptr : node->objects.front().get();
  if (kind == VLMCHILD_ARTICLES) return node->articles.empty() ? nullptr : node->articles.front().get();
  if (kind == ilus::kChildBitmap) return node->bitmap.get();
  if (kind == ilus::kChildCells) return node->cells.empty() ? nullptr : node->cells.front().get();
  return nullptr;
}

// The nodes hold no link to their neighbour, so the parent's list is searched for the item and the
// one after it is answered. The last item gives null, as does a node without a parent, such as the
// root or a bitmap made on its own.
inline void *getNext(void *item) {
  Node *node = nodeOf(item);
  if (!node->parent) return nullptr;
  auto &list = node->type == 8    ? node->parent->articles
               : node->type == 12 ? node->parent->cells
                                  : node->parent->objects;
  for (size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i].get() == node) return list[i + 1].get();
  return nullptr;
}

inline uint16_t getType(void *node) { return nodeOf(node)->type; }

// Goes into the root whatever parent is named. The article has no number until AttrArticleNumber
// is set, and until then a lookup by its number does not find it.
inline void *newArticle(void *, const TagItem *) {
  current->root.articles.push_back(std::make_unique<Node>());
  Node *made = current->root.articles.back().get();
  made->type = 8;
  made->parent = &current->root;
  return made;
}

inline void *make(void *parent, uint16_t kind, const char *name) {
  // Logged before the refusal, so the log shows attempts as well as objects made.
  current->calls.push_back(name);
  if (current->refuseMakers) return nullptr;
  return nodeOf(parent)->add(kind);
}

// The box, and the tags, given to this and the following makers are dropped: a node has a box only
// if the filter sets one by attribute. That lets a test see which coordinates the filter sets on
// its own.
inline void *newGroup(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 3, "group"); }
inline void *newCompound(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 4, "compound"); }
inline void *newDrawing(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 2, "drawing"); }
inline void *newBox(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 5, "box"); }
inline void *newLine(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 6, "line"); }
inline void *newEllipse(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 7, "ellipse"); }
inline void *newGrid(void *p, COORD, COORD, COORD, COORD, uint16_t, uint16_t, const TagItem *) {
  return make(p, 8, "grid");
}
inline void *newPolygon(void *p, COORD, COORD, COORD, COORD, int32_t, const TagItem *) { return make(p, 9, "polygon"); }
inline void *newPath(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 10, "path"); }
inline void *newColumn(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 11, "column"); }
inline void *newPicture(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 12, "picture"); }
inline void *newEPS(void *p, COORD, COORD, COORD, COORD, const TagItem *) { return make(p, 13, "eps"); }
inline void *newTextObject(void *p, int32_t, int32_t, const TagItem *) { return make(p, 14, "text object"); }
inline void *newTable(void *p, COORD, COORD, COORD, COORD, const TagItem *) {
  void *made = make(p, 16, "table");
  // A new table starts with one row and one column, so the counts that linesOf points to are
  // defined before the filter sets its own.
  if (made) nodeOf(made)->values = {{ilus::AttrRows, 1}, {ilus::AttrColumnCount, 1}};
  return made;
}
inline void *newCell(void *table, int32_t column, int32_t row, int32_t columnSpan, int32_t rowSpan, const TagItem *) {
  current->calls.push_back("cell");
  Node *node = nodeOf(table);
  // A cell can only be made in a table (kind 16). A filter that was given some other object in a
  // table's place gets null here, with the attempt logged.
  if (node->kind != 16) return nullptr;
  return node->addCell(column, row, columnSpan, rowSpan);
}
// Appends, so the data may arrive in several pieces; writePath, writeText and writeGuides do the
// same, while writeFS and loadObjectData replace what was there.
inline int32_t writeEPS(void *object, const uint8_t *bytes, uint32_t length) {
  auto &eps = nodeOf(object)->eps;
  eps.insert(eps.end(), bytes, bytes + length);
  return 1;
}
// The handle is sized to the data and the length given beside it. Empty data skips the copy, since
// neither pointer needs to be a real address then; the other readers below follow the same
// pattern.
inline int32_t readEPS(void *object, MHandle out, uint32_t *length) {
  const auto &eps = nodeOf(object)->eps;
  TV_MHRealloc(out, eps.size());
  if (!eps.empty()) std::memcpy(out->data, eps.data(), eps.size());
  *length = static_cast<uint32_t>(eps.size());
  return 1;
}
inline int32_t readText(void *node, MHandle out, uint32_t *length) {
  const auto &text = nodeOf(node)->text;
  TV_MHRealloc(out, text.size());
  if (!text.empty()) std::memcpy(out->data, text.data(), text.size());
  *length = static_cast<uint32_t>(text.size());
  return 1;
}
// For kinds that have no maker of their own; the kind from the file is kept on the node as it is.
inline void *loadObject(void *p, int16_t kind) { return make(p, static_cast<uint16_t>(kind), "extension"); }

inline int32_t writeFS(void *object, const uint8_t *bytes, uint32_t length) {
  nodeOf(object)->paint.assign(bytes, bytes + length);
  return 1;
}
inline int32_t readFS(void *object, MHandle stream, uint32_t *length) {
  const auto &paint = nodeOf(object)->paint;
  TV_MHRealloc(stream, paint.size());
  if (!paint.empty()) std::memcpy(stream->data, paint.data(), paint.size());
  *length = static_cast<uint32_t>(paint.size());
  return 1;
}
inline int32_t writePath(void *object, const uint8_t *elements, uint32_t length) {
  auto &path = nodeOf(object)->path;
  path.insert(path.end(), elements, elements + length);
  return 1;
}
inline int32_t readPath(void *object, MHandle elements, uint32_t *length) {
  const auto &path = nodeOf(object)->path;
  TV_MHRealloc(elements, path.size());
  if (!path.empty()) std::memcpy(elements->data, path.data(), path.size());
  *length = static_cast<uint32_t>(path.size());
  return 1;
}
inline uintptr_t loadObjectData(void *object, const void *data, uint32_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  nodeOf(object)->xdata.assign(bytes, bytes + size);
  return 1;
}
inline uintptr_t saveObjectData(void *object, MHandle output, uint32_t *length) {
  const auto &data = nodeOf(object)->xdata;
  TV_MHRealloc(output, data.size());
  if (!data.empty()) std::memcpy(output->data, data.data(), data.size());
  *length = static_cast<uint32_t>(data.size());
  return 1;
}
inline int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  auto &text = nodeOf(node)->text;
  text.insert(text.end(), data, data + length);
  return 1;
}
inline int32_t writeGuides(void *node, int16_t direction, const int32_t *positions, uint16_t count) {
  // The lowest bit of the direction picks one of the two lists.
  auto &guides = nodeOf(node)->guides[direction & 1];
  guides.insert(guides.end(), positions, positions + count);
  return 1;
}
inline int32_t readGuides(void *node, int16_t direction, MHandle positions, uint16_t *count) {
  const auto &guides = nodeOf(node)->guides[direction & 1];
  TV_MHRealloc(positions, guides.size() * 4);
  if (!guides.empty()) std::memcpy(positions->data, guides.data(), guides.size() * 4);
  *count = static_cast<uint16_t>(guides.size());
  return 1;
}
// Revisions, tags and variables: the lists stay empty in these tests.
inline void *newTag(void *, uint16_t, uint32_t, const iff::VStr *, const iff::VStr *, const uint8_t *, uint32_t) {
  // A pointer that is not null counts as made; nothing is stored. newVariable and newRevision
  // answer in the same way.
  return &current->root;
}
inline int32_t getTag(void *, uint16_t *, uint16_t *, iff::VStr **, iff::VStr **, MHandle, uint32_t *) { return 0; }
inline void *newVariable(void *, uint16_t, uint32_t, const iff::VStr *, const uint8_t *, uint32_t) {
  return &current->root;
}
inline int32_t getVariable(void *, uint16_t *, uint16_t *, iff::VStr **, MHandle, uint32_t *) { return 0; }
inline void *newRevision(void *, uint16_t, uint32_t, uint32_t, uint16_t, uint16_t, const iff::VStr *,
                         const iff::VStr *) {
  return &current->root;
}
inline int32_t getRevision(void *, uint16_t *, uint32_t *, uint32_t *, uint16_t *, uint16_t *, iff::VStr **,
                           iff::VStr **) {
  return 0;
}

// Turns a function into the untyped pointer the table holds. The compiler can no longer check the
// signature after this, so each function must be declared exactly as the filter calls it.
template <typename F>
const void *entry(F function) {
  return reinterpret_cast<const void *>(function);
}

// Defined down here because it names the functions above. The result holds the rows themselves, so
// the caller must keep the vector for as long as the filter may call into it.
inline std::vector<ModuleFunction> DrawingHost::table() const {
  using namespace ilus;
  const std::vector<ModuleFunction> all = {
      {VLMHOST_NewResolveData, entry(resolve)},
      {VLMHOST_SetAttr, entry(setAttr)},
      {VLMHOST_GetAttr, entry(getAttr)},
      {VLMHOST_GetChild, entry(getChild)},
      {VLMHOST_GetNext, entry(getNext)},
      {VLMHOST_GetType, entry(getType)},
      {VLMHOST_NewArticle, entry(newArticle)},
      {VLMHOST_WriteGuides, entry(writeGuides)},
      {VLMHOST_ReadGuides, entry(readGuides)},
      {VLMHOST_NewTag, entry(newTag)},
      {VLMHOST_GetTag, entry(getTag)},
      {iff::kHostNewVariable, entry(newVariable)},
      {iff::kHostGetVariable, entry(getVariable)},
      {VLMHOST_NewRevision, entry(newRevision)},
      {VLMHOST_GetRevision, entry(getRevision)},
      {HostWriteText, entry(writeText)},
      {VLMHOST_NewPicture, entry(newPicture)},
      {VLMHOST_ReadText, entry(readText)},
      {HostNewTable, entry(newTable)},
      {HostNewCell, entry(newCell)},
      {HostWriteEPSData, entry(writeEPS)},
      {HostReadEPSData, entry(readEPS)},
      {VLMHOST_WriteObjectFS, entry(writeFS)},
      {VLMHOST_ReadObjectFS, entry(readFS)},
      {VLMHOST_NewDrawing, entry(newDrawing)},
      {VLMHOST_NewGroup, entry(newGroup)},
      {VLMHOST_NewCompound, entry(newCompound)},
      {VLMHOST_NewBox, entry(newBox)},
      {VLMHOST_NewLine, entry(newLine)},
      {VLMHOST_NewEllipse, entry(newEllipse)},
      {VLMHOST_NewColumn, entry(newColumn)},
      {VLMHOST_NewPolygon, entry(newPolygon)},
      {VLMHOST_NewGrid, entry(newGrid)},
      {VLMHOST_NewPath, entry(newPath)},
      {VLMHOST_WritePathData, entry(writePath)},
      {VLMHOST_ReadPathData, entry(readPath)},
      {VLMHOST_NewEPS, entry(newEPS)},
      {VLMHOST_NewTextObject, entry(newTextObject)},
      {VLMHOST_LoadObject, entry(loadObject)},
      {VLMHOST_LoadObjectData, entry(loadObjectData)},
      {VLMHOST_SaveObjectData, entry(saveObjectData)},
  };
  std::vector<ModuleFunction> table;
  for (const ModuleFunction &row : all)
    if (!missing.count(row.mf_ID)) table.push_back(row);
  // A row of id 0 ends the table; the filter gets only the address of the first row and no count.
  table.push_back({0, nullptr});
  return table;
}

}  // namespace drawing

#endif

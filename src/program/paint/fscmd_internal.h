// What the fill and stroke commands share with the mask commands: finished
// items, the gradient words both read, and the undo step that paints every
// target object or none; and the command lines the paint and text issuers
// build.
#ifndef VELLUMET_PAINT_FSCMD_INTERNAL_H
#define VELLUMET_PAINT_FSCMD_INTERNAL_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"

namespace talvenor::vlm {

// A finished item: its bytes and length, freed with the item.
struct Built {
  struct Free {
    void operator()(uint8_t *bytes) const { TV_MFree(bytes); }
  };
  std::unique_ptr<uint8_t, Free> bytes;
  uint32_t length = 0;
};

// One item of a level of fill and stroke data: a character (its bytes) or
// a command.
struct FSDItem {
  bool character;
  FSDBytes bytes;  // a character's bytes
  uint32_t code, flags;
  FSDBytes payload;  // a command's payload, cut to the level
};
// The next item of the level, which moves past it; false at the end or at a
// character that cannot be read.
bool nextFSDItem(FSDBytes &level, FSDItem &item);
void copyFSDItem(struct CommandStringBuilder *b, const FSDItem &item);
// A length block holding the bytes.
void copyFSDBlock(struct CommandStringBuilder *b, FSDBytes block);

// The command data of a style tag replaced by the bytes (a tag without data
// gets a handle of its own); false when memory runs out, the data then as
// it was.
bool replaceTagData(struct StyleTag *tag, const uint8_t *bytes, uint32_t length);

// GRADIENT angle [ABSANGLE], RADIAL x y or SHAPE size (tried in that order,
// each only with its values there) as one item of the code, the gradient
// types counted from `linear`, the ramp read at the word after the values.
// False when none of the words is there; `made` has no bytes when memory
// runs out.
bool gradientItem(int32_t count, char **words, uint16_t code, uint16_t linear, Built &made);

// Every target or none: a command that cannot finish takes back what it
// changed. The list is freed.
template <typename Each>
int32_t onTargets(Document *document, List *targets, Each each) {
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_STYLETAG));
  if (!capture || !VLM_ObjectDamageUndoCapture(capture, document, targets, 1)) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && ok; object = VLM_NextObject(&cursor))
    ok = each(object, cursor, capture);
  ok = ok && VLM_ObjectDamageUndoCapture(capture, document, targets, 0);
  VLM_FreeOBList(targets);
  if (!ok) return group::failStep(document, capture);
  return VLM_EndUndoCapture(capture);
}

// The words a caller puts last on every line an issuer builds.
using IssueWords = std::vector<const char *>;

// One command line of an issuer: words added in order, the caller's words
// last; a line missing a word (no memory) is never run. The paint and the
// text issuers build every line so.
class IssueLine {
 public:
  IssueLine(const char *name, const IssueWords &tail) : cmd_(TV_BeginCmd(vlmApp, name)), tail_(tail) {}
  ~IssueLine() {
    if (cmd_) TV_FreeCmd(cmd_);
  }
  IssueLine(const IssueLine &) = delete;
  IssueLine &operator=(const IssueLine &) = delete;

  IssueLine &word(const char *text) { return add(cmd_ && TV_AddCmdStr(cmd_, text)); }
  IssueLine &word(const std::string &text) { return word(text.c_str()); }
  IssueLine &decimal(int32_t value, uint16_t scale, const char *suffix) {
    return add(cmd_ && VLM_AddCmdDec(cmd_, value, scale, suffix));
  }
  IssueLine &text(COORD value) { return add(cmd_ && VLM_AddCmdTCOORD(cmd_, value)); }
  IssueLine &across(COORD value) { return add(cmd_ && VLM_AddCmdHCOORD(cmd_, value)); }
  IssueLine &down(COORD value) { return add(cmd_ && VLM_AddCmdVCOORD(cmd_, value)); }
  IssueLine &number(int32_t value) { return add(cmd_ && TV_AddCmdInt(cmd_, value)); }

  int32_t run() {
    for (const char *each : tail_) word(each);
    if (!ok_ || !cmd_) return 0;
    MacroCmd *cmd = cmd_;
    cmd_ = nullptr;
    return TV_ExecuteCmd(cmd);
  }

 private:
  IssueLine &add(bool added) {
    ok_ = ok_ && added;
    return *this;
  }
  MacroCmd *cmd_;
  const IssueWords &tail_;
  bool ok_ = true;
};

// The angle unit the lines write after a degree value.
inline const char *issuedAngleUnit() {
  const char *unit = programText(STR_DEGREES);
  return unit ? unit : "";
}

// VNUM characters of a record as native text.
inline std::string issuedName(const uint8_t *characters, uint32_t length) {
  char buffer[1024] = {};
  TV_UnicodeToNativeBuffer(vlmApp, buffer, sizeof buffer, characters, static_cast<int32_t>(length), 0);
  return buffer;
}

}  // namespace talvenor::vlm

#endif

// The transparency-mask commands: SetMask writes the mask's type item,
// SetMaskBlend one blend level, each merged into the mask item of the
// objects' paint (one undo step) or of a style tag's data.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/fscmd_internal.h"
#include "paint/paint.h"
#include "styles/styles.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kMaskPercent = 100;
constexpr int16_t kMaskTypeAddress = -1;

struct MaskChange {
  int16_t blend;  // -1 the type item, n the (n+1)-th blend block
  uint16_t code;
  const uint8_t *bytes;
  uint32_t length;
};

void addNew(CommandStringBuilder *b, const MaskChange &change) { TV_AddCommandDATA(b, change.bytes, change.length); }

// A blend list that holds only the new item at its position, the blocks
// before it empty.
void freshBlends(CommandStringBuilder *b, const MaskChange &change) {
  TV_StartCommand(b, FSD_MASK_BLENDS, 0);
  TV_AddCommandVNUM(b, static_cast<uint32_t>(change.blend) + 1);
  for (int16_t i = 0; i < change.blend; ++i) TV_AddCommandVNUM(b, 0);
  TV_StartCommandLen(b);
  addNew(b, change);
  TV_EndCommandLen(b);
  TV_EndCommand(b);
}

// The items of a level without those of the code.
void copyWithout(CommandStringBuilder *b, FSDBytes level, uint32_t code) {
  FSDItem item{};
  while (nextFSDItem(level, item))
    if (item.character || item.code != code) copyFSDItem(b, item);
}

// The blend list with the new item in its block; the count grows to reach
// it. A count larger than the bytes could hold is cut to them, so that a
// damaged list cannot make the merge write billions of blocks.
void mergeBlends(CommandStringBuilder *b, FSDBytes payload, const MaskChange &change) {
  uint32_t m = payload.number();
  m = std::min<uint32_t>(m, static_cast<uint32_t>(std::max(payload.left, 0)));
  const auto n = static_cast<uint32_t>(change.blend);
  TV_AddCommandVNUM(b, std::max(m, n + 1));
  for (uint32_t i = 0; i < m; ++i) {
    FSDBytes block = payload.block();
    if (i != n) {
      copyFSDBlock(b, block);
      continue;
    }
    TV_StartCommandLen(b);
    copyWithout(b, block, change.code);
    addNew(b, change);
    TV_EndCommandLen(b);
  }
  if (n < m) return;
  for (uint32_t i = m; i < n; ++i) TV_AddCommandVNUM(b, 0);
  TV_StartCommandLen(b);
  addNew(b, change);
  TV_EndCommandLen(b);
}

// Inside the mask: a type item goes behind everything else; a blend level
// goes into its block of the blend list, made when the mask has none.
void mergeMask(CommandStringBuilder *b, FSDBytes content, const MaskChange &change) {
  if (change.blend < 0) {
    copyWithout(b, content, change.code);
    addNew(b, change);
    return;
  }
  bool met = false;
  FSDItem item{};
  while (nextFSDItem(content, item)) {
    if (item.character) {
      copyFSDItem(b, item);
    } else if (item.code == FSD_MASK_BLENDS) {
      met = true;
      TV_StartCommand(b, item.code, item.flags);
      mergeBlends(b, item.payload, change);
      TV_EndCommand(b);
    } else if (item.code != change.code) {
      copyFSDItem(b, item);
    }
  }
  if (!met) freshBlends(b, change);
}

// The paint with its mask merged; a paint without a mask gets one at its
// end.
void mergePaint(CommandStringBuilder *b, FSDBytes level, const MaskChange &change) {
  bool met = false;
  FSDItem item{};
  while (nextFSDItem(level, item)) {
    if (item.character || item.code != FSD_MASK) {
      copyFSDItem(b, item);
      continue;
    }
    met = true;
    TV_StartCommand(b, item.code, item.flags);
    mergeMask(b, item.payload, change);
    TV_EndCommand(b);
  }
  if (met) return;
  TV_StartCommand(b, FSD_MASK, 0);
  if (change.blend < 0)
    addNew(b, change);
  else
    freshBlends(b, change);
  TV_EndCommand(b);
}

Built mergedMask(const uint8_t *stream, uint32_t length, const MaskChange &change) {
  Built made;
  CommandStringBuilder *b = TV_BeginCommandString();
  if (!b) return made;
  setmask_recursive1(b, stream, length, change.blend, change.code, change.length, change.bytes);
  made.bytes.reset(TV_EndCommandString(b, &made.length));
  if (!made.bytes) made.length = 0;
  return made;
}

// A style tag's data takes the change with no undo step, as the other
// definitions of a tag between its begin and end do.
int32_t maskTag(int32_t count, char **words, const MaskChange &change) {
  StyleTag *tag = VLM_GetTag(count, words);
  if (!tag) return 0;
  uint32_t length = 0;
  const uint8_t *stream = tagStream(tag, &length);
  Built result = mergedMask(stream, length, change);
  return result.bytes && replaceTagData(tag, result.bytes.get(), result.length) ? 1 : 0;
}

// The objects' old paint is recorded, so that Undo takes the masks back
// rather than the command before them.
int32_t maskObjects(int32_t count, char **words, const MaskChange &change) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  return onTargets(document, targets, [&](Object *object, OBEntry *, UndoCapture *capture) {
    VLM_DamageObject(object);
    uint32_t length = 0;
    const uint8_t *stream = fsdStream(object->fsd, &length);
    Built result = mergedMask(stream, length, change);
    if (!result.bytes || !captureundo_fsdhandle(&object->fsd, capture) ||
        !VLM_SetObjectFSD(object, result.bytes.get(), result.length, nullptr))
      return false;
    VLM_DamageObject(object);
    VLM_ObjectChanged(object);
    return true;
  });
}

// One item whose payload is the number.
Built maskNumberItem(uint16_t code, uint32_t value) {
  Built made;
  CommandStringBuilder *b = TV_BeginCommandString();
  if (!b) return made;
  TV_StartCommand(b, code, 0);
  TV_AddCommandVNUM(b, value);
  TV_EndCommand(b);
  made.bytes.reset(TV_EndCommandString(b, &made.length));
  if (!made.bytes) made.length = 0;
  return made;
}

Built maskTypeItem(int32_t count, char **words) {
  if (TV_FindArg(count, words, "BASIC")) return maskNumberItem(FSD_MASK_TYPE, TVD_MASK_UNIFORM);
  Built gradient;
  if (gradientItem(count, words, FSD_MASK_TYPE, TVD_MASK_LINEAR, gradient)) return gradient;
  return maskNumberItem(FSD_MASK_TYPE, TVD_MASK_NONE);
}

}  // namespace

int32_t setmask_recursive1(CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t blend,
                           uint16_t code, uint32_t newlength, const uint8_t *newbytes) {
  if (!builder) return 0;
  mergePaint(builder, FSDBytes::of(bytes, length), {blend, code, newbytes, newbytes ? newlength : 0});
  return 1;
}

int32_t setmask_recursive2(CommandStringBuilder *builder, const uint8_t *bytes, uint32_t length, int16_t blend,
                           uint16_t code, uint32_t newlength, const uint8_t *newbytes) {
  if (!builder) return 0;
  mergeMask(builder, FSDBytes::of(bytes, length), {blend, code, newbytes, newbytes ? newlength : 0});
  return 1;
}

int32_t set_maskcommand(int32_t count, char **words, int16_t blend, uint16_t code, uint32_t length,
                        const uint8_t *bytes) {
  if (!bytes) return 0;
  const MaskChange change{blend, code, bytes, length};
  if (TV_FindArg(count, words, "STYLETAG")) return maskTag(count, words, change);
  return maskObjects(count, words, change);
}

int32_t Sset_mask(int32_t count, char **words) {
  Built item = maskTypeItem(count, words);
  if (!item.bytes) return 0;
  return set_maskcommand(count, words, kMaskTypeAddress, FSD_MASK_TYPE, item.length, item.bytes.get());
}

// A level without its amount is refused rather than read past the words.
int32_t Sset_maskblend(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  int32_t blend = 0;
  if (const char *number = keywordValue(count, words, "BLENDNUMBER"))
    blend = static_cast<int16_t>(VLM_AtoI(number, nullptr, nullptr));
  // Negative numbers address no blend block.
  if (blend < 0) return invalidParameter();
  const int32_t amount = std::clamp<int32_t>(TV_AtoD(words[1], kMaskPercent, nullptr, nullptr), 0, FS_FULL);
  Built item = maskNumberItem(FSD_MASK_BLEND, static_cast<uint32_t>(amount));
  if (!item.bytes) return 0;
  return set_maskcommand(count, words, static_cast<int16_t>(blend), FSD_MASK_BLEND, item.length, item.bytes.get());
}

// ------------------------------------------------------------- issuers

namespace {

// One command line: the name, the words `add` puts, then the caller's
// words; a line missing a word (no memory) is never run.
template <typename Add>
int32_t issueMaskLine(const char *name, int32_t count, char **words, Add add) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, name);
  if (!cmd) return 0;
  bool ok = add(cmd);
  for (int32_t i = 0; ok && words && i < count; ++i) ok = TV_AddCmdStr(cmd, words[i]);
  if (!ok) {
    TV_FreeCmd(cmd);
    return 0;
  }
  return TV_ExecuteCmd(cmd);
}

int32_t issueLevel(uint16_t level, const char *number, int32_t count, char **words) {
  return issueMaskLine("SETMASKBLEND", count, words, [&](MacroCmd *cmd) {
    return VLM_AddCmdDec(cmd, level, kMaskPercent, "%") && TV_AddCmdStr(cmd, "BLENDNUMBER") &&
           TV_AddCmdStr(cmd, number);
  });
}

// The type keyword, its values and the ramp's words.
bool maskTypeWords(MacroCmd *cmd, const MaskEdit &mask) {
  FillEdit ramp{};
  ramp.ramp = mask.ramp;
  ramp.rampnamelength = std::min<uint32_t>(mask.rampnamelength, FS_NAMESIZE);
  std::memcpy(ramp.rampname, mask.rampname, sizeof ramp.rampname);
  const char *unit = programText(STR_DEGREES);
  switch (mask.kind) {
    case TVD_MASK_UNIFORM: return TV_AddCmdStr(cmd, "BASIC");
    case TVD_MASK_LINEAR:
      return TV_AddCmdStr(cmd, "GRADIENT") && VLM_AddCmdDec(cmd, mask.angle, 1000, unit ? unit : "") &&
             makerampmacro(cmd, &ramp);
    case TVD_MASK_RADIAL:
      return TV_AddCmdStr(cmd, "RADIAL") && VLM_AddCmdHCOORD(cmd, mask.geometry[0]) &&
             VLM_AddCmdVCOORD(cmd, mask.geometry[1]) && makerampmacro(cmd, &ramp);
    case TVD_MASK_SHAPE:
      return TV_AddCmdStr(cmd, "SHAPE") && VLM_AddCmdTCOORD(cmd, mask.geometry[0]) && makerampmacro(cmd, &ramp);
    default: return TV_AddCmdStr(cmd, "NONE");
  }
}

}  // namespace

int32_t Rsetmask(MaskEdit *mask, int32_t count, char **words) {
  if (!mask) return 0;
  int32_t answer = issueMaskLine("SETMASK", count, words, [&](MacroCmd *cmd) { return maskTypeWords(cmd, *mask); });
  if (mask->kind >= TVD_MASK_UNIFORM && mask->kind <= TVD_MASK_SHAPE)
    answer = issueLevel(mask->levels[0], "0", count, words);
  if (mask->kind >= TVD_MASK_LINEAR && mask->kind <= TVD_MASK_SHAPE)
    answer = issueLevel(mask->levels[1], "1", count, words);
  return answer;
}

// One level as the first blend, the words appended.
int32_t Rsetblend(uint16_t level, int32_t count, char **words) {
  return issueMaskLine("SETMASKBLEND", count, words,
                       [&](MacroCmd *cmd) { return VLM_AddCmdDec(cmd, level, kMaskPercent, "%") != 0; });
}

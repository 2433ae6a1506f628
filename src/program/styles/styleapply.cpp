// Paragraph and character tags at work in text: what a tag's commands make
// of the default attributes, a tag applied like any attribute command, and
// the tag the selection is set in.
#include <memory>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kTagReferenceFlags = 0;
// A native tag name fits here whatever its characters.
constexpr int32_t kNativeSize = 1024;
constexpr const char *kUndefined = "<UNDEFINED>";

struct FreeAttributes {
  void operator()(TextAttributes *record) const { TV_MFree(record); }
};
using Attributes = std::unique_ptr<TextAttributes, FreeAttributes>;

bool isSet(const uint32_t (&bits)[2], int bit) { return bits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit); }

// The tag's name field of the record for its kind.
const VStr64 &tagName(const TextAttributes &record, uint16_t kind) {
  return kind == STYLEKIND_PARAGRAPH ? record.paragraphTag : record.characterTag;
}

int bitOf(uint16_t kind) { return kind == STYLEKIND_PARAGRAPH ? TABIT_PARAGRAPHTAG : TABIT_CHARACTERTAG; }

// One attribute into the variable after its keyword: the value, or
// "<UNDEFINED>" when the tag leaves the attribute as the defaults have it.
template <typename Store>
void answer(int32_t count, char **words, const char *keyword, bool defined, Store store) {
  const char *variable = keywordValue(count, words, keyword);
  if (!variable) return;
  if (defined)
    store(variable);
  else
    TV_SetMacroVarStr(vlmApp, variable, kUndefined);
}

}  // namespace

int32_t talvenor::vlm::textTagData(StyleTag *tag, int32_t count, char **words) {
  if (!tag) return 0;
  Attributes record(static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes))));
  if (!record) return 0;
  VLM_DefaultTextAttributes(record.get());
  uint32_t length = 0;
  const uint8_t *stream = tagStream(tag, &length);
  VLM_GetTA(static_cast<LayoutElement *>(tag->node.parent), tag, record.get(), stream, length);

  const TextAttributes &r = *record;
  answer(count, words, "TYPEFONT", isSet(r.definedBits, TABIT_FONT),
         [&](const char *variable) { TV_SetMacroVarStr(vlmApp, variable, r.fontName); });
  answer(count, words, "TYPESIZE", isSet(r.definedBits, TABIT_SIZE),
         [&](const char *variable) { VLM_SetMacroVarTCOORD(vlmApp, variable, r.typeSize); });
  answer(count, words, "TYPEWIDTH", isSet(r.definedBits, TABIT_WIDTH),
         [&](const char *variable) { TV_SetMacroVarDec(vlmApp, variable, r.typeWidth, 100); });
  answerColor(count, words, r.textPaint.fill.colors[0]);
  return 1;
}

int32_t talvenor::vlm::applyStyle(uint16_t kind, int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  // The reference holds the name as a tag keeps it; a longer one would be
  // read as no reference at all.
  VStr64 name{};
  setName(name, words[1]);
  auto *text = reinterpret_cast<VStr *>(&name);
  VStrCopy2(text, text, TEXT_TAGNAMEMAX);
  const uint32_t code = kind == STYLEKIND_PARAGRAPH ? STYLETAG_PARAGRAPH : STYLETAG_CHARACTER;
  Writer out(TV_BeginCommandString());
  out.command(code, kTagReferenceFlags, [&] { out.block([&] { out.name(name); }); });
  if (!out.ok()) {
    TV_AbortCommandString(out.builder());
    return 0;
  }
  uint32_t size = 0;
  uint8_t *command = TV_EndCommandString(out.builder(), &size);
  if (!command) return 0;
  const int32_t applied = set_command(count, words, command, size);
  TV_MFree(command);
  return applied;
}

int32_t talvenor::vlm::styleAtSelection(uint16_t kind) {
  Attributes record(VLM_GetTSTextAttributes(nullptr));
  if (!record) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  if (isSet(record->mixedBits, bitOf(kind))) return TV_SetCmdResultStr(vlmApp, "MIXED");
  char native[kNativeSize];
  if (!nativeName(tagName(*record, kind), native, sizeof native)) native[0] = 0;
  return TV_SetCmdResultStr(vlmApp, native);
}

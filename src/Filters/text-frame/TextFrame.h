// text-frame: the frame every text filter is built on. A filter keeps one
// TextFilterInstance per module list (the codec engines it may hand text
// to), reads the options of a call into TextLoadParams or TextSaveParams,
// and gives or takes its CommandString through a codec engine or the
// host's text functions.
#ifndef TALVENOR_TEXT_FRAME_H
#define TALVENOR_TEXT_FRAME_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"

// A length and its bytes, as the host's style tags name themselves. Global,
// as the program defines it: a host function called through a filter's
// pointer must have the very type it was defined with.
#ifndef TALVENOR_FILTER_VSTR
#define TALVENOR_FILTER_VSTR
struct VStr {
  uint32_t length;
  uint8_t text[];
};
#endif

namespace talvenor::textfilter {

// Call tags of a text filter besides the loader's.
constexpr uint32_t kTagRecordCommand = TAG_USER + 0x1D;
constexpr uint32_t kTagArgumentCount = TAG_USER + 0x1E;
constexpr uint32_t kTagArguments = TAG_USER + 0x1F;
constexpr uint32_t kTagPlainText = TAG_USER + 0xEA;
constexpr uint32_t kTagCodecName = TAG_USER + 0x04;

// The ids of the options panels and their controls.
constexpr uint16_t kLoadPanel = 100;
constexpr uint16_t kSavePanel = 101;
constexpr uint16_t kRetainFormatControl = 103;
constexpr uint16_t kCodecControl = 111;

// Host functions of text and style tags.
using ResolveFunc = VLMHost_NewResolveFunc;
using WriteTextFunc = int32_t (*)(void *node, const uint8_t *data, uint32_t length);
using ReadTextFunc = int32_t (*)(void *node, MHandle out, uint32_t *length);
using GetAttrFunc = int32_t (*)(void *node, const TagItem *tags);
using GetChildFunc = void *(*)(void *node, uint16_t kind);
using GetNextFunc = void *(*)(void *node);
using NewTagFunc = void *(*)(void *node, uint16_t kind, uint32_t flags, const VStr *name, const VStr *next,
                             const uint8_t *data, uint32_t length);
using GetTagFunc = int32_t (*)(void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, MHandle data,
                               uint32_t *length);

// The host function of an id in the call's table, or null.
template <typename F>
F hostFunction(const TagItem *tags, uint32_t id) {
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

// CommandStrings as the filters build them: a number, a length and its
// bytes, a command with its payload.
using Bytes = std::string;
Bytes vnum(uint32_t value);
Bytes svnum(int32_t value);
Bytes block(const Bytes &content);
Bytes command(uint32_t code, uint32_t flags, const Bytes &payload);

// One per module list: the codec engines, or none when none could be opened.
struct TextFilterInstance {
  List *codecs;
};

constexpr size_t kCodecNameSize = 32;

// The options of one load; a save uses the codec name alone.
struct TextLoadParams {
  uint32_t charset;   // filled by the filter itself
  uint16_t codePage;  // likewise
  uint16_t retainFormat;
  char textcode[kCodecNameSize];
};
using TextSaveParams = TextLoadParams;

// What a codec engine reads (import) or fills (export): the container, the
// text as a CommandString and its length; on export the table of 256 code
// points or the framework's set the codec writes in, or 0.
struct CodecTextBlock {
  void *container;
  MHandle text;
  uint32_t length;
  uintptr_t table;    // pointer-wide words: they may carry a table or a set
  uintptr_t charset;  // a CharacterSetTable *, or 0
};

TextFilterInstance *initInstance(apphandle app);
void cleanupInstance(TextFilterInstance *instance);

// The options of a call: defaults, then the panel's record (freed here),
// the script's words and the host's plain-text request, each overriding
// the one before; then the words are added to a command being recorded.
void getLoadParam(apphandle app, const TagItem *tags, TextLoadParams &params);
void getSaveParam(apphandle app, const TagItem *tags, TextSaveParams &params);

// The options panels, by the action of the call (create, free, read, drop).
uintptr_t optionsGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load);

// The codec list of a filter's own options panel: entry `noCodecEntry` of
// its string table `table`, then the call's codecs by name without regard
// to case; null when it cannot be made.
List *namedCodecEntries(apphandle app, const TagItem *tags, const TagItem *moduleTags, uint32_t table,
                        uint16_t noCodecEntry);

// The progress requester of a load, when the call gives one.
class Progress {
 public:
  Progress(const TagItem *tags, uint32_t total);
  // The position reached; true when the user asked to stop.
  bool at(uint32_t position);
  void finish();

 private:
  void *requester_;
  uint32_t total_;
};

// The target (import) or source (export) of the call: through host
// function 66 when there is one, else the call's own context; null when
// the host cannot resolve it.
void *resolveContainer(const TagItem *tags, bool import);

// Hands an imported CommandString to the codec named in the options, or to
// the host's function 23. Nonzero on success.
int32_t deliverText(apphandle app, const TextFilterInstance *instance, const TextLoadParams &params,
                    const TagItem *tags, void *target, MHandle text, uint32_t length);

// Fills the handle with the source's text, through the named codec or the
// host's function 24. Nonzero on success.
// `charset` is the set a codec is to write in (the block's last word).
int32_t fetchText(apphandle app, const TextFilterInstance *instance, const TextSaveParams &params, const TagItem *tags,
                  void *source, MHandle text, uint32_t &length, uintptr_t charset = 0);

}  // namespace talvenor::textfilter

#endif

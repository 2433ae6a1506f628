// Reading FORM "CTXT" into an article: the text of every CTXT chunk, in
// file order and turned into today's text commands, its style tags,
// revisions and information, and the inline objects of a nested drawing.
#include <cstring>
#include <new>
#include <vector>

#include "ctxt.h"
#include "textversion.h"

namespace talvenor::iff::ctxt {

namespace {

constexpr uint32_t kLoadFunctions[] = {VLMHOST_NewResolveData, VLMHOST_WriteText, VLMHOST_SetAttr,
                                       VLMHOST_GetAttr,        VLMHOST_NewTag,    VLMHOST_NewRevision};

// Texts nested deeper than this are passed over: no file of ours nests
// texts at all, and a hostile one must not exhaust the stack.
constexpr int kMaxNesting = 32;

// The ARTI chunk: reserved word, article number, frame count.
constexpr uint32_t kArticleRecord = 12;

struct CtxtLoadState : LoadContext {
  Instance *instance = nullptr;
  Parameters parameters{};
  WriteTextFunc writeText = nullptr;
  VLMHost_AttrFunc getAttr = nullptr;
  std::vector<uint8_t> text;  // gathered from every CTXT chunk
  int nesting = 0;
  bool cancelled = false;
  uint32_t chunkDone = 0;  // progress at the CTXT chunk being converted
};

CtxtLoadState &stateOf(LoadContext &context) { return static_cast<CtxtLoadState &>(context); }

// The article's inline object stored with `id`, by the number the text
// gives it today.
uint32_t resolveObject(void *user, uint32_t id) {
  auto &state = *static_cast<CtxtLoadState *>(user);
  uintptr_t found = id;
  const TagItem anchored[] = {{ARTATTR_Anchored, reinterpret_cast<uintptr_t>(&found)}, {TAG_END, 0}};
  if (!state.getAttr(state.target, anchored) || !found) return 0;
  uint32_t current = 0;
  const TagItem number[] = {{OBJATTR_Id, reinterpret_cast<uintptr_t>(&current)}, {TAG_END, 0}};
  return state.getAttr(reinterpret_cast<void *>(found), number) ? current : 0;
}

// A long conversion moves the bar within its chunk's share.
bool conversionProgress(void *user, uint32_t consumed) {
  auto &state = *static_cast<CtxtLoadState *>(user);
  const uint32_t done = state.progress.done;
  state.progress.done = state.chunkDone + consumed;
  const bool going = stepProgress(state);
  state.progress.done = done;
  return going;
}

bool convert(CtxtLoadState &state, std::span<const uint8_t> data, bool withProgress, ConvertedText &out) {
  TextConversion how;
  how.clearOpticalSwitches = true;
  how.resolve = resolveObject;
  how.progress = withProgress && state.progress.requester ? conversionProgress : nullptr;
  how.user = &state;
  const bool converted = convertText(state.version, state.revision, data, how, out);
  state.cancelled = state.cancelled || how.cancelled;
  return converted;
}

// Style tags go through the same conversion as the text of their form.
bool convertTagData(LoadContext &context, std::span<const uint8_t> data, std::vector<uint8_t> &out) {
  ConvertedText converted;
  if (!convert(stateOf(context), data, false, converted) || !converted.bytes) return false;
  out.assign(converted.bytes.get(), converted.bytes.get() + converted.length);
  return true;
}

int32_t open_CTXT(CtxtLoadState &state, uint32_t size) {
  std::vector<uint8_t> stored;
  if (!readAll(state.file, size, stored)) return 0;
  state.chunkDone = state.progress.done;
  ConvertedText converted;
  if (!convert(state, stored, true, converted)) {
    TV_dprintf(state.app, "iff-ctxt: a text of %lu bytes cannot be converted\n", static_cast<unsigned long>(size));
    return 0;
  }
  const uint8_t *bytes = converted.bytes ? converted.bytes.get() : stored.data();
  const size_t length = converted.bytes ? converted.length : stored.size();
  state.text.insert(state.text.end(), bytes, bytes + length);
  return 1;
}

int32_t open_ARTI(CtxtLoadState &state, uint32_t size) {
  uint8_t record[kArticleRecord];
  if (!readFixed(state.file, size, record, sizeof record)) return 0;
  const TagItem number[] = {{ARTATTR_Number, getU32(record + 4)}, {TAG_END, 0}};
  return state.setAttr(state.target, number) ? 1 : 0;
}

int32_t open_FORM(CtxtLoadState &state, uint32_t size);

const ChunkEntry kChunks[] = {
    {kFORM, handler<CtxtLoadState, open_FORM>},
    {kARTI, handler<CtxtLoadState, open_ARTI>},
    {kCTXT, handler<CtxtLoadState, open_CTXT>},
    {kCTAG, open_CTAG},
    {kREVS, open_REVS},
    {kFILE, open_FILE},
    {kNAME, open_NAME},
    {kANNO, open_ANNO},
    {kAUTH, open_AUTH},
    {kCOPY, open__C_b},
    {kVERS, open_VERS},
    {0, nullptr},
};

// A text inside the text is read as if its chunks stood here; a drawing
// holds the inline objects, which iff-ilus puts into the article.
int32_t open_FORM(CtxtLoadState &state, uint32_t size) {
  uint32_t type = 0;
  if (size < 4 || !readU32(state.file, type)) return size < 4 ? 1 : 0;
  if (type == kCTXT) {
    if (state.nesting >= kMaxNesting) return 1;
    const uint32_t done = state.progress.done;
    ++state.nesting;
    const int32_t read = parseForm(state, kChunks, size - 4);
    --state.nesting;
    state.progress.done = done;
    return read;
  }
  if (type != kILUS) return 1;
  if (!openNestedFilter(state.app, state.instance->ilus, "iff-ilus", MODSUB_FILTER_VECTOR)) {
    showAlert(state.strings, state.window, traits, kAlertNoDrawingsOnLoad);
    return 0;
  }
  return loadNested(state, state.instance->ilus, "iff-ilus", MODSUB_FILTER_VECTOR, state.target, size);
}

int32_t readForm(LoadContext &context, uint32_t remaining) { return parseForm(context, kChunks, remaining); }

// The gathered text goes to the article, or to the codec engine the call
// named when there is one to take it.
int32_t storeText(CtxtLoadState &state) {
  List *codecs = state.instance->codecs;
  if (state.parameters.codec[0] && codecs && !TV_IsListEmpty(codecs)) {
    MHandle text = TV_MHAlloc(state.app, state.text.size(), 0);
    if (!text) return 0;
    if (!state.text.empty()) std::memcpy(text->data, state.text.data(), state.text.size());
    CodecCall call{state.target, text, static_cast<uint32_t>(state.text.size()), {0, 0}};
    const uintptr_t done = TV_DoModule(codecs, MODCMD_Load, MODSUB_ENGINE_CODEC, &call, MODTAG_HostFunctions,
                                       state.host, MODINFO_Name, state.parameters.codec, TAG_END);
    TV_MHFree(text);
    return done ? 1 : 0;
  }
  if (state.text.empty()) return 1;
  return state.writeText(state.target, state.text.data(), static_cast<uint32_t>(state.text.size())) ? 1 : 0;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  try {
    auto *instance = reinterpret_cast<Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
    CtxtLoadState state;
    if (!callParameters(app, tags, state.parameters) || !instance) return 0;
    state.instance = instance;
    state.strings = instance->strings;
    state.convert = convertTagData;
    if (!beginLoad(state, app, tags, traits, kLoadFunctions)) return 0;
    state.writeText = hostFunction<WriteTextFunc>(state.host, VLMHOST_WriteText);
    state.getAttr = hostFunction<VLMHost_AttrFunc>(state.host, VLMHOST_GetAttr);
    // A cancel seen inside the last text ends the load as one seen between
    // chunks does.
    if (!loadForm(state, readForm) || state.cancelled) return 0;
    return storeText(state) ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "iff-ctxt: out of memory while loading\n");
    return 0;
  }
}

}  // namespace talvenor::iff::ctxt

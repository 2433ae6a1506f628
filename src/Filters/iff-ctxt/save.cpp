// Writing an article or a range of text as FORM "CTXT": the version, the
// revisions, style tags and variables it offers, its inline objects as a
// drawing written by iff-ilus, and last the text itself.
#include <cstring>
#include <new>

#include "ctxt.h"

namespace talvenor::iff::ctxt {

namespace {

constexpr uint32_t kSaveFunctions[] = {VLMHOST_NewResolveData, VLMHOST_ReadText, VLMHOST_GetNext,     VLMHOST_GetChild,
                                       VLMHOST_GetAttr,        VLMHOST_GetTag,   VLMHOST_GetRevision, kHostGetVariable};

struct CtxtSaveState : SaveContext {
  Instance *instance = nullptr;
  Parameters parameters{};
  ReadTextFunc readText = nullptr;
};

// Inline objects, or the objects of an exported range, travel as a drawing.
int32_t saveObjects(CtxtSaveState &state) {
  if (!state.getChild(state.target, VLMCHILD_OBJECTS)) return 1;
  if (!openNestedFilter(state.app, state.instance->ilus, "iff-ilus", MODSUB_FILTER_VECTOR)) {
    showAlert(state.strings, state.window, traits, kAlertNoDrawingsOnSave);
    return 0;
  }
  return saveNested(state, state.instance->ilus, "iff-ilus", MODSUB_FILTER_VECTOR, state.target);
}

// The text from the codec engine the call named, else from the host.
int32_t saveText(CtxtSaveState &state) {
  if (!resetScratch(state)) return 0;
  uint32_t length = 0;
  List *codecs = state.instance->codecs;
  if (state.parameters.codec[0] && codecs && !TV_IsListEmpty(codecs)) {
    CodecCall call{state.target, state.scratch, 0, {0, 0}};
    if (!TV_DoModule(codecs, MODCMD_Save, MODSUB_ENGINE_CODEC, &call, MODTAG_HostFunctions, state.host, MODINFO_Name,
                     state.parameters.codec, MODTAG_Window, state.window, TAG_END))
      return 0;
    length = call.length;
  } else if (!state.readText(state.target, state.scratch, &length)) {
    return 0;
  }
  const std::span<const uint8_t> text = scratchBytes(state, length);
  if (text.size() != length) return 0;
  return writeChunk(state, kCTXT, text.data(), length);
}

int32_t writeForm(CtxtSaveState &state) {
  return TV_BeginFORM(state.writer, kCTXT) && writeVERS(state) && save_REVS(state, state.target) &&
                 save_CTAG(state, state.target) && save_VARI(state, state.target) && saveObjects(state) &&
                 saveText(state) && TV_EndFORM(state.writer)
             ? 1
             : 0;
}

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  CtxtSaveState state;
  try {
    auto *instance = reinterpret_cast<Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
    if (!callParameters(app, tags, state.parameters) || !instance) return 0;
    state.instance = instance;
    state.strings = instance->strings;
    if (!beginSave(state, app, tags, traits, kSaveFunctions)) return 0;
    state.readText = hostFunction<ReadTextFunc>(state.host, VLMHOST_ReadText);
    const int32_t saved = writeForm(state);
    endSave(state);
    return saved ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "iff-ctxt: out of memory while saving\n");
    endSave(state);
    return 0;
  }
}

}  // namespace talvenor::iff::ctxt

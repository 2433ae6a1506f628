// iff-foreign: the export entry of the IFF text filters. It gathers what
// the filter's format writer needs and runs it inside an IFF writer on the
// call's file.
#include "IffForeign.h"

namespace talvenor::iffforeign {

namespace tf = textfilter;

uintptr_t save(apphandle app, const TagItem *tags, FormatWriter writer) {
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  IffSaveContext context{};
  context.app = app;
  context.file = file;
  context.host = host;
  context.instance = instance;
  context.resolve = tf::hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  context.readText = tf::hostFunction<ReadTextFunc>(tags, VLMHOST_ReadText);
  context.getAttr = tf::hostFunction<GetAttrFunc>(tags, VLMHOST_GetAttr);
  if (!instance || !file || !host || !OS_FindTagItem(MODTAG_Object, tags) || !writer || !context.resolve ||
      !context.readText || !context.getAttr) {
    // The panel's record is this call's to free, whatever becomes of it.
    TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0)));
    return 0;
  }
  get_saveparam(app, tags, context.options);
  context.source = context.resolve(1, MODSUB_FILTER_TEXT, 0x80000002u, tags);
  if (!context.source) return 0;
  context.writer = TV_BeginIFFSave(app, file);
  if (!context.writer) return 0;
  const int32_t done = writer(context, context.source);
  TV_EndIFFSave(context.writer);
  return done ? 1 : 0;
}

}  // namespace talvenor::iffforeign

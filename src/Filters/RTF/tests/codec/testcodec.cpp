// A text codec engine for the text filters' tests: on import it hands the
// host the text behind a mark of its name, on export it answers its name
// as the text, so a test sees which way the text went.
#include <cstring>
#include <string>

#include "TalvenorModule.h"
#include "TextFrame.h"

namespace {

namespace tf = talvenor::textfilter;

uintptr_t load(apphandle, const TagItem *tags) {
  auto *block = reinterpret_cast<tf::CodecTextBlock *>(TVModule_Tag(tags, MODTAG_Object, 0));
  auto write = tf::hostFunction<tf::WriteTextFunc>(tags, VLMHOST_WriteText);
  if (!block || !write) return 0;
  const std::string text =
      std::string("[" CODEC_NAME "]") + std::string(static_cast<const char *>(block->text->data), block->length);
  return write(block->container, reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size()));
}

uintptr_t save(apphandle, const TagItem *tags) {
  auto *block = reinterpret_cast<tf::CodecTextBlock *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const std::string text = std::string(CODEC_NAME);
  if (!block || !TV_MHRealloc(block->text, text.size())) return 0;
  std::memcpy(block->text->data, text.data(), text.size());
  block->length = static_cast<uint32_t>(text.size());
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, load),
    TVMODULE_FUNCTION(MODCMD_Save, save),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_CODEC},
    {MODINFO_Name, TVMODULE_TEXT(CODEC_NAME)},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT

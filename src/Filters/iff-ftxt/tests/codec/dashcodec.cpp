// A text codec engine for the FTXT filter's tests: on export it answers a
// text of dashes and typographic quotes whatever the source holds, so that
// a form whose set was chosen from the source's Latin-1 text receives
// characters that set lacks.
#include <cstring>
#include <string>

#include "TalvenorModule.h"
#include "TextFrame.h"

namespace {

namespace tf = talvenor::textfilter;

uintptr_t save(apphandle, const TagItem *tags) {
  auto *block = reinterpret_cast<tf::CodecTextBlock *>(TVModule_Tag(tags, MODTAG_Object, 0));
  std::string text;
  for (char32_t c : std::u32string(U"a\u2013b\u2014c \u201Cq\u201D \u2018s\u2019")) text += tf::vnum(c);
  if (!block || !block->charset || !TV_MHRealloc(block->text, text.size())) return 0;
  std::memcpy(block->text->data, text.data(), text.size());
  block->length = static_cast<uint32_t>(text.size());
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Save, save),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_CODEC},
    {MODINFO_Name, TVMODULE_TEXT("dashes")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT

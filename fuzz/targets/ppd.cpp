// PPD files: the payload is a printer description, cut at "\n*%%FUZZ\n"
// into the file read and a second file that it may include; "@SELF@" and
// "@INC@" in either stand for the two files' paths. Whatever it holds,
// what the reader keeps is a tree whose keywords and translations fit
// their buffers, and the option record takes its name and screens from it.
#include <cstring>
#include <string>

#include "app_record.h"
#include "options.h"

namespace talvenor::fuzz {

namespace {

using namespace talvenor::ps;

void replaceAll(std::string &text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void checkKeys(const PPDKey *key) {
  for (; key; key = key->next) {
    if (!key->keyword || std::strlen(key->keyword) >= kPPDKeywordSize) Fail("a keyword longer than its buffer");
    if (key->optiontranslation && std::strlen(key->optiontranslation) >= kPPDTextSize)
      Fail("an option translation longer than its buffer");
    if (key->valuetranslation && std::strlen(key->valuetranslation) >= kPPDTextSize)
      Fail("a value translation longer than its buffer");
    if (key->type != kPPDNoValue && key->type != kPPDText && key->type != kPPDSymbol && key->type != kPPDQuoted)
      Fail("a value type the reader does not make");
  }
}

void checkUIs(const PPDUI *ui) {
  for (; ui; ui = ui->next) {
    if (ui->type < kPPDPickOne || ui->type > kPPDBoolean) Fail("a UI entry of no known type");
    checkKeys(ui->keys);
  }
}

}  // namespace

void Run(Bytes payload) {
  const Split parts = SplitAt(payload, "\n*%%FUZZ\n");
  const std::string self = Folder() + "/p.ppd", included = Folder() + "/i.ppd";
  std::string main(reinterpret_cast<const char *>(parts.first.data()), parts.first.size());
  replaceAll(main, "@SELF@", self);
  replaceAll(main, "@INC@", included);
  std::string second(reinterpret_cast<const char *>(parts.second.data()), parts.second.size());
  replaceAll(second, "@SELF@", self);
  replaceAll(second, "@INC@", included);
  WriteFile("p.ppd", main);
  WriteFile("i.ppd", second);
  AppRecord record;
  if (!record) return;
  apphandle app = record.get();
  InitCharacterSets(app);
  PSPPData *options = NewPSPPData(app);
  if (!options) return;
  {
    FailingAllocations failing;
    GetPSPPData(app, nullptr, options, self.c_str());
    buildScreenSets(app, options);
  }
  if (const PPDDescription *d = options->ppd) {
    checkKeys(d->keys);
    checkUIs(d->uis);
    // Groups nest: walked through the lookups the driver makes.
    for (const char *name : {"PageSize", "InputSlot", "Duplex", "ManualFeed", "MirrorPrint"}) {
      const PPDUI *ui = ppdFindUI(d, name);
      if (ui) checkKeys(ui->keys);
      PPDGet(d, kPPDUI, ui, kPPDGetKey, "OrderDependency");
      ppdOptionCode(d, name, "True");
    }
    int32_t width = 0, height = 0, area[4] = {};
    ppdPaperDimension(d, "Letter", &width, &height);
    ppdImageableArea(d, "Letter", area);
    ppdFindGroupUI(ppdFindGroup(d, "Imagesetter"), "MirrorPrint");
    if (!ppdNickName(d)) Fail("a record kept a description without NickName");
  }
  FreePSPPData(options);
}

}  // namespace talvenor::fuzz

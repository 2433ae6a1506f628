// The printer-driver protocol at work: the commands of brackets, transforms
// and drawing, written into an output's driver-call block and handed to its
// printer driver through the module loader, or to its PDF callback.
#include <algorithm>
#include <iterator>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

// The caller's bracket tags and the names the drivers know them by.
struct Translation {
  uint32_t caller, driver;
};

// clang-format off
constexpr Translation kTranslations[] = {
    {BRKTAG_HUnit, DRVTAG_HUnit},           {BRKTAG_VUnit, DRVTAG_VUnit},
    {BRKTAG_Title, DRVTAG_Title},           {BRKTAG_For, DRVTAG_For},
    {BRKTAG_Copyright, DRVTAG_Copyright},   {BRKTAG_Setting, DRVTAG_Setting},
    {BRKTAG_Copies, DRVTAG_Copies},         {BRKTAG_ToFile, DRVTAG_OwnFile},
    {BRKTAG_Screens, DRVTAG_Screens},
    {BRKTAG_Left, DRVTAG_Left},             {BRKTAG_Top, DRVTAG_Top},
    {BRKTAG_Right, DRVTAG_Right},           {BRKTAG_Bottom, DRVTAG_Bottom},
    {BRKTAG_PageX, DRVTAG_PageX},           {BRKTAG_PageY, DRVTAG_PageY},
    {BRKTAG_PageFarX, DRVTAG_PageFarX},     {BRKTAG_PageFarY, DRVTAG_PageFarY},
    {BRKTAG_ScaleX, DRVTAG_ScaleX},         {BRKTAG_ScaleY, DRVTAG_ScaleY},
    {BRKTAG_Marks, DRVTAG_Marks},           {BRKTAG_Mirror, DRVTAG_Mirror},
    {BRKTAG_Negative, DRVTAG_Negative},     {BRKTAG_ColorMode, DRVTAG_ColorMode},
    {BRKTAG_Knockout, DRVTAG_Knockout},     {BRKTAG_PlateName, DRVTAG_PlateName},
    {BRKTAG_Separation, DRVTAG_Separation}, {BRKTAG_FileName, DRVTAG_FileName},
    {BRKTAG_MarkOffset, DRVTAG_MarkOffset}, {BRKTAG_MarkLength, DRVTAG_MarkLength},
};
// clang-format on

const Translation *translationOf(uint32_t tag) {
  const auto *found = std::ranges::find(kTranslations, tag, &Translation::caller);
  return found == std::end(kTranslations) ? nullptr : found;
}

// Pairs of the block, the end marker included: a PDF output's is smaller.
int32_t blockPairs(const TVD_Output &o) { return o.kind == TVD_OUTPUT_PDF ? TVD_PDFCALL_PAIRS : TVD_DRIVERCALL_PAIRS; }

}  // namespace

namespace talvenor::disp {

DriverCommand::DriverCommand(TVD_Output &output, const char *caller)
    : output_(output),
      caller_(caller),
      used_(output.fixedpairs),
      room_(output.drivercall ? blockPairs(output) - 1 : 0) {}

DriverCommand &DriverCommand::add(uint32_t tag, uintptr_t data) {
  if (used_ < room_) {
    output_.drivercall[used_++] = {tag, data};
  } else if (used_ == room_) {
    // Said once per command: the pairs after this one are dropped as well.
    TV_dprintf(output_.app, "%s buffer overflow %d\n", caller_, blockPairs(output_));
    ++used_;
  }
  return *this;
}

DriverCommand &DriverCommand::addTranslated(const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (const Translation *translation = translationOf(item->ti_Tag)) add(translation->driver, item->ti_Data);
  return *this;
}

uintptr_t DriverCommand::answer(uint32_t command, uint32_t subtype) {
  TVD_Output &o = output_;
  if (!o.drivercall) return 0;
  o.drivercall[std::min(used_, room_)] = {TAG_END, 0};
  if (o.kind == TVD_OUTPUT_PDF)
    return o.pdfcallback ? static_cast<uint16_t>(o.pdfcallback(&o, o.pdfuserdata, command, o.drivercall)) : 0;
  return TV_DoModuleA(o.display->printerdrivers, command, subtype, o.driverinstance, o.drivercall);
}

int32_t DriverCommand::send(uint32_t command, uint32_t subtype) { return answer(command, subtype) ? 1 : 0; }

bool driverOffers(const TVD_Output &output, uint32_t command) {
  const auto *found = std::ranges::find(kOptionalCommands, command);
  return found != std::end(kOptionalCommands) && output.driveroffers[found - std::begin(kOptionalCommands)] != 0;
}

int32_t callPDF(TVD_Output &output, uint32_t command) {
  return output.pdfcallback && output.pdfcallback(&output, output.pdfuserdata, command, nullptr) ? 1 : 0;
}

}  // namespace talvenor::disp

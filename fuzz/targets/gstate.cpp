// The graphics state from command strings: a text attribute string applied
// to the defaults of an output, as text output hands it over; whatever it
// holds, every name and data length stays within its field.
#include <cstring>
#include <memory>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorDisp.h"
#include "harness.h"

namespace talvenor::fuzz {

namespace {

void checkLength(int32_t length, size_t capacity, const char *why) {
  if (length < 0 || static_cast<size_t>(length) > capacity) Fail(why);
}

void checkFill(const TVD_FillAttr &fill) {
  checkLength(fill.ramplength, TVD_RAMPDATA_SIZE, "a ramp longer than its field");
  for (const TVD_ColorAttr &color : fill.colors)
    checkLength(color.namelength, TVD_COLORNAME_SIZE, "a colour name longer than its field");
}

void checkPaint(const TVD_Paint &paint) {
  if (paint.strokecount > TVD_STROKES) Fail("more strokes than a paint holds");
  for (const TVD_ScreenAttr &screen : paint.screens)
    checkLength(screen.namelength, TVD_SPOTNAME_SIZE, "a spot function name longer than its field");
  checkFill(paint.fill);
  for (const TVD_StrokeAttr &stroke : paint.strokes) {
    checkLength(stroke.dashlength, TVD_DASHDATA_SIZE - 1, "dash data longer than 63 bytes");
    checkLength(stroke.linestartlength, TVD_LINEENDDATA_SIZE, "line start data longer than its field");
    checkLength(stroke.lineendlength, TVD_LINEENDDATA_SIZE, "line end data longer than its field");
    checkFill(stroke.fill);
  }
}

}  // namespace

void Run(Bytes payload) {
  // A copy of exactly the payload's size, so that a read past it is caught.
  const std::vector<uint8_t> string(payload.begin(), payload.end());
  auto state = std::make_unique<TVD_GraphicsState>();
  auto output = std::make_unique<TVD_Output>();
  defaulttextattributes(nullptr, state.get());
  TVD_Paint &paint = state->textpaint;
  parsecmdattr(state.get(), output.get(), &paint, nullptr, &paint.fill, &paint.fill.colors[0], string.data(),
               static_cast<int32_t>(string.size()));
  if (!std::memchr(state->fontname, 0, sizeof state->fontname)) Fail("a font name without its end");
  for (const TVD_Paint *each :
       {&state->textpaint, &state->underlinepaint, &state->outlinepaint, &state->reversepaint, &state->shadowpaint})
    checkPaint(*each);
  checkLength(output->mask.ramplength, TVD_RAMPDATA_SIZE, "a mask ramp longer than its field");
}

}  // namespace talvenor::fuzz

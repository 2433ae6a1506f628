// The text shaper's command strings: the payload is a command string whose
// characters go into a shape and whose commands are passed over. Whatever
// the bytes hold, the shape takes no more characters than its limit or the
// bytes can hold, HarfBuzz's buffer holds exactly those characters, each
// numbered by its place, and the script and direction the shape guessed
// come from characters that have one.
#include <hb.h>

#include "TalvenorDisp.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

void check(const TVD_TextShape &shape, size_t bytes) {
  if (shape.count > bytes) Fail("more characters than the string can hold");
  unsigned length = 0;
  const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(static_cast<hb_buffer_t *>(shape.buffer), &length);
  if (length != shape.count) Fail("the buffer holds other characters than the shape counts");
  for (unsigned i = 0; i < length; ++i)
    if (infos[i].cluster != i) Fail("a character not numbered by its place");
  if (shape.direction != TVD_TEXTSHAPE_UNKNOWNDIRECTION && shape.direction != TVD_TEXTSHAPE_LEFTTORIGHT &&
      shape.direction != TVD_TEXTSHAPE_RIGHTTOLEFT)
    Fail("a direction the shaper does not know");
  if (shape.script == HB_SCRIPT_COMMON || shape.script == HB_SCRIPT_INHERITED)
    Fail("a script taken from a character of no script of its own");
}

}  // namespace

void Run(Bytes payload) {
  AppRecord record;
  if (!record) return;
  TVD_Display display{};
  display.app = record.get();
  if (!inittextshaper(&display)) return;
  {
    FailingAllocations failing;
    if (TVD_TextShape *shape = TVD_CreateTextShape(&display)) {
      if (!TVD_AddTextShapeCStr(shape, payload.data(), static_cast<int32_t>(payload.size())))
        Fail("a command string is refused");
      if (shape->buffer) check(*shape, payload.size());
      TVD_FreeTextShape(shape);
    }
  }
  cleanuptextshaper(&display);
}

}  // namespace talvenor::fuzz

#include "Vellumet_testing.h"
#include "objects/objects.h"

namespace {

// What the items were asked for since the tests last looked (bit 1
// Information, bit 2 Line and Fill), so that they can tell when the Edit
// menu reached them.
int32_t asked = 0;

}  // namespace

// Object information, an object's line and fill, the object styles.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Object styles, info and line-and-fill
void Robject_info(void) { asked |= 1; }
// STAND-IN: Object styles, info and line-and-fill
void Robject_linefill(void) { asked |= 2; }
// STAND-IN: Object styles, info and line-and-fill
void Rdefine_objectstyles(void) {}
// STAND-IN: Object styles, info and line-and-fill
void execute_objectstylesmenu(uint16_t, uint16_t) {}

int32_t VLM_TestTakeObjectInfoRequests(void) {
  const int32_t taken = asked;
  asked = 0;
  return taken;
}

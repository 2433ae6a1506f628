// The objects that carry more than attributes: text (nested FORM "CTXT" and
// raw "CTXT" chunks, handed to the text filter or the host), pictures, EPS
// objects, text objects and tables.
#include "ilus.h"

namespace talvenor::ilus {

// The text goes to the current cell, else the current object, else the
// current article, else a new article of the load target.
int32_t open_FORMCTXT(IlusLoadState &state, uint32_t size) {
  void *target = state.cell ? state.cell : state.object ? state.object : state.article;
  if (!target && !(target = state.newArticle(state.target, nullptr))) return 0;
  if (!openSlot(*state.instance, state.app, state.window, SlotText, MsgNoTextLoad)) return 0;
  return iff::loadNested(state, state.instance->slots[SlotText], "iff-ctxt", MODSUB_FILTER_TEXT, target, size);
}

int32_t open_CTXT(IlusLoadState &state, uint32_t size) {
  std::vector<uint8_t> bytes, converted;
  if (!iff::readAll(state.file, size, bytes)) return 0;
  if (bytes.empty() || !state.object) return 1;
  const std::span<const uint8_t> text = iff::currentData(state, bytes, converted);
  return state.writeText(state.object, text.data(), static_cast<uint32_t>(text.size())) ? 1 : 0;
}

namespace {

int32_t notYet(apphandle app, const char *what, const char *done) {
  TV_dprintf(app, "iff-ilus: %s cannot be %s yet\n", what, done);
  return 0;
}

}  // namespace

// Until pictures, EPS objects, text objects and tables are stored, a form
// holding one fails to load and a page holding one fails to save, with a
// debug line: nothing is written or read half.
// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_PI(IlusLoadState &state, uint32_t, const uint8_t *) { return notYet(state.app, "pictures", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_PS(IlusLoadState &state, uint32_t, const uint8_t *) { return notYet(state.app, "EPS objects", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_TO(IlusLoadState &state, uint32_t, const uint8_t *) { return notYet(state.app, "text objects", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_TA(IlusLoadState &state, uint32_t, const uint8_t *) { return notYet(state.app, "tables", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_FORMILBM(IlusLoadState &state, uint32_t) { return notYet(state.app, "picture bitmaps", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_FORMAEPS(IlusLoadState &state, uint32_t) { return notYet(state.app, "EPS data", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_FORMAPDF(IlusLoadState &state, uint32_t) { return notYet(state.app, "PDF data", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_FORMPICT(IlusLoadState &state, uint32_t) { return notYet(state.app, "EPS data", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_FORMCELL(IlusLoadState &state, uint32_t) { return notYet(state.app, "table cells", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_OBMH(IlusLoadState &state, uint32_t) { return notYet(state.app, "picture bitmaps", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_PICT(IlusLoadState &state, uint32_t) { return notYet(state.app, "EPS data", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_BODY(IlusLoadState &state, uint32_t) { return notYet(state.app, "EPS data", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t open_CELL(IlusLoadState &state, uint32_t) { return notYet(state.app, "table cells", "read"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t save_PICTURE(IlusSaveState &state, void *) { return notYet(state.app, "pictures", "saved"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t save_EPS(IlusSaveState &state, void *) { return notYet(state.app, "EPS objects", "saved"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t save_TEXTOBJ(IlusSaveState &state, void *) { return notYet(state.app, "text objects", "saved"); }

// STAND-IN: pictures, EPS data, text objects and tables
int32_t save_TABLE(IlusSaveState &state, void *) { return notYet(state.app, "tables", "saved"); }

}  // namespace talvenor::ilus

// Field texts: what page numbers, revisions, dates, times and names show in
// the text.
#include "vellumet_internal.h"

namespace {

// No field text is made yet: a field shows nothing and takes no room.
int32_t noText(FieldText *out) {
  if (out) out->length = 0;
  return 0;
}

}  // namespace

// STAND-IN: field texts
int32_t string_TEXT_NUMBER(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *out) {
  return noText(out);
}

// STAND-IN: field texts
int32_t string_TEXT_REVISION(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *out) {
  return noText(out);
}

// STAND-IN: field texts
int32_t string_TEXT_DATE(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *out) {
  return noText(out);
}

// STAND-IN: field texts
int32_t string_TEXT_TIME(ContainerView *, const FormatAttributes *, const uint8_t **, int32_t *, FieldText *out) {
  return noText(out);
}

// STAND-IN: field texts
int32_t string_TEXT_NAME(ContainerView *, void *, const uint8_t **, int32_t *, FieldText *out, uint32_t) {
  return noText(out);
}

// Inline objects in quick redraws are drawn as in full ones, keeping the
// pending text line.
// STAND-IN: field texts
void displayq_TEXT_INLINEOBJECT(PositionStruct *p, const uint8_t **cursor, int32_t *remaining) {
  talvenor::vlm::drawInlineObject(p, cursor, remaining, true);
}

// Style tags and text variables: their records, look-up by name, the
// style-tag files and the recomposition of text fields.
#include "vellumet_internal.h"

// No tag exists before the style tags do.
// STAND-IN: style tags
StyleTag *VLM_SearchTag(LayoutElement *, StyleTag *, StyleTag *, const VStr *) {
  return static_cast<StyleTag *>(SetErrorLP(vlmApp, ERR_NOTAG, 0, ERRSTR_NOTAG));
}

// STAND-IN: style tags
Variable *VLM_SearchVar(LayoutElement *, const VStr *) {
  return static_cast<Variable *>(SetErrorLP(vlmApp, ERR_NOVARIABLE, 0, ERRSTR_NOVARIABLE));
}

// Makes a style tag of the document from its command data; until tags
// exist none is made.
// STAND-IN: style tags
StyleTag *Mnew_tag(Document *, uint16_t, uint32_t, const VStr *, const VStr *, const uint8_t *, uint32_t) {
  return nullptr;
}

// STAND-IN: style tags
int32_t VLM_DeleteTag(StyleTag *tag, UndoCapture *) {
  TV_FreeNode(tag);
  return 1;
}

// STAND-IN: style tags
int32_t VLM_DeleteVar(Variable *variable, UndoCapture *) {
  TV_FreeNode(variable);
  return 1;
}

// Reads a style-tag file into the document; until tag files are read it
// adds nothing, as for a missing file.
// STAND-IN: style tags
int32_t VLM_AppendStyleTags(Document *, const char *, uint32_t) { return 1; }

// Texts are not composed yet, so no field waits for recomposition.
// STAND-IN: style tags
int32_t VLM_DamageTextCmd(LayoutElement *, uint32_t, uint32_t) { return 1; }

// Attribute commands on text: where an attribute command goes (the
// defaults, a style tag, the command capture, the pending attributes or
// the selected text), and the merge of one command into a range of text.
#include "vellumet_internal.h"

// Nothing can receive an attribute command yet: the command fails, so no
// caller takes it as applied.
// STAND-IN: text editing
int32_t set_command(int32_t, char **, const uint8_t *, uint32_t) { return 0; }

// STAND-IN: text editing
void ParseDefaultTA(TextAttributes *, const uint8_t *, uint32_t) {}

// STAND-IN: text editing
int32_t VLM_SetTagSubCommand(StyleTag *, StyleTag *, uint32_t, TextEdit *, uint32_t *, uint32_t *, const uint8_t *,
                             uint32_t, UndoCapture *) {
  return 0;
}

// STAND-IN: text editing
int32_t begin_commandcapture(int32_t, char **) { return 0; }

// STAND-IN: text editing
int32_t end_commandcapture(int32_t, char **) { return 0; }

// STAND-IN: text editing
int32_t apply_commanddefaults(Document *, UndoCapture *) { return 0; }

// STAND-IN: text editing
int32_t apply_commands(Document *, const uint8_t *, uint32_t, UndoCapture *) { return 0; }

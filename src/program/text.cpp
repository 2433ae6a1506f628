// The text stream and text editing as the rest of the program reaches them.
#include "vellumet_internal.h"

// Copies the selected text to the clipboard.
// STAND-IN: text editing
int32_t copy_text(int32_t, char **) { return 0; }

// Copies the selected text to the clipboard and deletes it.
// STAND-IN: text editing
int32_t cut_text(int32_t, char **) { return 0; }

// Deletes the selected text.
// STAND-IN: text editing
int32_t delete_text(int32_t, char **) { return 0; }

// Inserts the clipboard's text at the text selection.
// STAND-IN: text editing
int32_t paste_text(int32_t, char **) { return 0; }

// Selects all of the current text, or none of it, or a part.
// STAND-IN: text editing
int32_t select_text(int32_t, char **) { return 0; }

// Copies a byte range of a text stream as self-contained text data.
// STAND-IN: text editing
int32_t readlocaltextdata(Document *, MHandle, uint32_t, uint32_t, MHandle, uint32_t *length) {
  if (length) *length = 0;
  return 0;
}

// Inserts text data into a text at a position.
// STAND-IN: text editing
int32_t writetextdata(Document *, TextEdit *, uint32_t *, const uint8_t *, uint32_t, UndoCapture *) { return 0; }

// Clears the document's text selections; a document has none yet.
// STAND-IN: text editing
void VLM_ClearTextSelection(Document *) {}

// Drops the text selections inside an object's text; a document has none
// yet.
// STAND-IN: text editing
void VLM_RemoveTSObject(Document *, Object *) {}

// Whether the list holds exactly one selection with a range in it.
// STAND-IN: text editing
int32_t VLM_TextSelectIsRange(List *) { return 0; }

// Sends a text-edit event to the text's container kind.
// STAND-IN: text editing
uintptr_t VLM_TextEditEventA(TextEdit *, uint32_t, const TagItem *) { return 0; }

// Writes a readable summary of the record; until the summaries exist it is
// empty.
// STAND-IN: text editing
void VLM_GetFillStrokeEditString(const FillStrokeEdit *, char *buffer) {
  if (buffer) buffer[0] = 0;
}

// Hides the document's text cursor or selection; there is none yet.
// STAND-IN: text editing
void VLM_RefreshTextSelection(Document *) {}

// Derives the text selection's places again after its text changed.
// STAND-IN: text editing
void VLM_GetTSPositions(Document *) {}

// Shows the document's text cursor or selection again.
// STAND-IN: text editing
void VLM_RefreshNewTextSelection(Document *) {}

// Forgets the attributes typing would give the next characters.
// STAND-IN: text editing
void VLM_ClearTextCommandDefaults(Document *) {}

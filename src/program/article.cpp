// Articles and text frames as the rest of the program reaches them. No
// article exists yet, so no object is the frame of one.
#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

bool isFrame(const Object *object) { return object && (object->flags & OBFLAG_TEXTFRAME); }

}  // namespace

// Makes an empty article in the layout element.
// STAND-IN: text flow
Article *VLM_CreateArticle(LayoutElement *, UndoCapture *) { return nullptr; }

// Deletes an article with its frames' containers and its text.
// STAND-IN: text flow
int32_t VLM_DeleteArticle(Article *, UndoCapture *) { return 0; }

// Makes the object a text frame of the article.
// STAND-IN: text flow
int32_t VLM_AddContainer(Article *, Object *, int32_t *, UndoCapture *) { return 0; }

// Takes a text frame out of its article.
// STAND-IN: text flow
int32_t VLM_DeleteContainer(Object *, UndoCapture *) { return 0; }

// The article of a text frame and the frame's place in it.
// STAND-IN: text flow
int32_t VLM_FindArticle(Object *, Article **article, int32_t *position) {
  if (article) *article = nullptr;
  if (position) *position = 0;
  return SetError(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE);
}

// The article with that number in the node's document.
// STAND-IN: text flow
Article *VLM_FindArticleNumber(void *, int32_t) {
  return static_cast<Article *>(SetErrorLP(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE));
}

// Sets a text frame's number in its article.
// STAND-IN: text flow
int32_t VLM_SetContainerNumber(Object *, int32_t) { return 0; }

// Marks a text frame's lines (bit 0) or shape (bit 1) for recomposition;
// a test hears which frames were marked.
// STAND-IN: text flow
int32_t VLM_SetContainerFlags(Object *frame, uint16_t flags) {
  if (!isFrame(frame)) return 0;
  testNote("VLM_SetContainerFlags", frame, flags);
  return 1;
}

// Scales a text frame's column widths by new / old width; a test hears
// which frames were scaled.
// STAND-IN: text flow
int32_t VLM_ScaleContainer(Object *frame, COORD newwidth, COORD oldwidth, UndoCapture *) {
  if (!isFrame(frame)) return 0;
  testNote("VLM_ScaleContainer", frame, newwidth, oldwidth);
  return 1;
}

// Copies column and gutter settings between containers.
// STAND-IN: text flow
void VLM_CopyTCAttributes(Container *, Container *) {}

// A text edit record for the article's text.
// STAND-IN: text flow
TextEdit *createtextedit_ARTICLE(Article *) { return nullptr; }

// Allocates the pens of a text frame's text.
// STAND-IN: text flow
int32_t allocpens_container(TVD_Output *, Object *) { return 0; }

// Draws a text frame's text.
// STAND-IN: text flow
int32_t refresh_container(TVD_Output *, void *, Object *) { return 0; }

// Draws a text frame's text quickly.
// STAND-IN: text flow
int32_t refreshq_container(TVD_Output *, void *, Object *) { return 0; }

// The byte range of the article's text shown by one of its containers;
// no article has containers yet.
// STAND-IN: text flow
bool talvenor::vlm::containerTextRange(Article *, int32_t, uint32_t *start, uint32_t *end) {
  if (start) *start = 0;
  if (end) *end = 0;
  return false;
}

// The article name and description dialog of the selected text.
// STAND-IN: text flow
void Redit_article(void) {}

// Numbers the article's name until no other article of the layout element
// has it.
// STAND-IN: text flow
int32_t VLM_UniqueArticleName(LayoutElement *, Article *) { return 1; }

// Recomputes the chapter level of every article of the document from the
// pages of its frames.
// STAND-IN: text flow
int32_t VLM_AdjustAllArticleLevels(Document *, UndoCapture *) { return 1; }

/* text_internal.h: the text stream, text editing, articles and text frames,
 * as the rest of the program reaches them.
 *
 * An article is one flow of text through a chain of text frames; each frame
 * of the chain is a container of the article. A text frame is any object
 * whose text-frame flag is set.
 */
#ifndef VELLUMET_TEXT_INTERNAL_H
#define VELLUMET_TEXT_INTERNAL_H

extern "C" {

struct Container; /* a frame's place in its article: the text flow's */
struct TextEdit;  /* a text and its owner, for text-edit events: the text stream's */

struct Article {
  struct TreeNode node;        /* NODETYPE_ARTICLE; parent: its layout element */
  uint32_t flags;              /* bit 0: overset */
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  uint32_t linkflags;
  uint32_t linkdate, linktime;
  uint16_t linkpathform;
  char *linkpath;
  char *linkformat;
  void *filewatch;
  struct List *anchored;       /* objects anchored in the text */
  MHandle text;                /* byte length, then the items */
  int32_t number;              /* -1 when it has none */
  int32_t containercount;
  struct List *containers;     /* in text order */
};

/* Text editing. */
int32_t copy_text(int32_t count, char **words);
int32_t cut_text(int32_t count, char **words);
int32_t delete_text(int32_t count, char **words);
int32_t paste_text(int32_t count, char **words);
int32_t select_text(int32_t count, char **words);
int32_t readlocaltextdata(struct Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                          uint32_t *length);
int32_t writetextdata(struct Document *document, struct TextEdit *edit, uint32_t *position, const uint8_t *data,
                      uint32_t length, struct UndoCapture *capture);
void VLM_ClearTextSelection(struct Document *document);
void VLM_RemoveTSObject(struct Document *document, struct Object *object);
int32_t VLM_TextSelectIsRange(struct List *selections);
uintptr_t VLM_TextEditEventA(struct TextEdit *edit, uint32_t event, const struct TagItem *tags);
/* A readable summary of a fill and stroke record; the buffer holds
 * TEXT_SUMMARYSIZE bytes. */
#define TEXT_SUMMARYSIZE 5000
void VLM_GetFillStrokeEditString(const struct FillStrokeEdit *record, char *buffer);

/* Articles and text frames. */
struct Article *VLM_CreateArticle(struct LayoutElement *element, struct UndoCapture *capture);
int32_t VLM_DeleteArticle(struct Article *article, struct UndoCapture *capture);
int32_t VLM_AddContainer(struct Article *article, struct Object *frame, int32_t *position, struct UndoCapture *capture);
int32_t VLM_DeleteContainer(struct Object *frame, struct UndoCapture *capture);
int32_t VLM_FindArticle(struct Object *frame, struct Article **article, int32_t *position);
struct Article *VLM_FindArticleNumber(void *node, int32_t number);
int32_t VLM_SetContainerNumber(struct Object *frame, int32_t number);
int32_t VLM_SetContainerFlags(struct Object *frame, uint16_t flags);
int32_t VLM_ScaleContainer(struct Object *frame, COORD newwidth, COORD oldwidth, struct UndoCapture *capture);
void VLM_CopyTCAttributes(struct Container *target, struct Container *source);
struct TextEdit *createtextedit_ARTICLE(struct Article *article);
int32_t allocpens_container(struct TVD_Output *output, struct Object *frame);
int32_t refresh_container(struct TVD_Output *output, void *region, struct Object *frame);
int32_t refreshq_container(struct TVD_Output *output, void *region, struct Object *frame);
void Redit_article(void);
int32_t VLM_UniqueArticleName(struct LayoutElement *element, struct Article *article);
int32_t VLM_AdjustAllArticleLevels(struct Document *document, struct UndoCapture *capture);

/* Style tags and text variables: found by name in a layout element and
 * its parents (NULL, with error 1006 or 1007, when none), made, freed. */
struct StyleTag;
struct Variable;
#define STYLEKIND_COLOR 4
#define STYLEFLAG_LOCKED 0x1u
struct StyleTag *VLM_SearchTag(struct LayoutElement *element, struct StyleTag *skip, struct StyleTag *skip2,
                               const struct VStr *name);
struct Variable *VLM_SearchVar(struct LayoutElement *element, const struct VStr *name);
struct StyleTag *Mnew_tag(struct Document *document, uint16_t kind, uint32_t flags, const struct VStr *name,
                          const struct VStr *next, const uint8_t *data, uint32_t length);
int32_t VLM_DeleteTag(struct StyleTag *tag, struct UndoCapture *capture);
int32_t VLM_DeleteVar(struct Variable *variable, struct UndoCapture *capture);
/* Adds the tags of the kinds in the mask (bit n: style kind n) from a
 * style-tag file; error 3 when it cannot be read. */
int32_t VLM_AppendStyleTags(struct Document *document, const char *path, uint32_t kinds);
/* Marks for recomposition every text of the element and its chapters that
 * holds a field of that command and kind. */
#define TEXT_NUMBER 16
#define TEXT_NAME 20
#define TEXTNAME_DOCUMENT 1
#define TEXTNAME_CHAPTER 2
int32_t VLM_DamageTextCmd(struct LayoutElement *element, uint32_t command, uint32_t kind);

}  // extern "C"

namespace talvenor::vlm {
// The byte range of an article's text that the container at `position` of
// its container list shows; false when there is no such container.
bool containerTextRange(struct Article *article, int32_t position, uint32_t *start, uint32_t *end);
}  // namespace talvenor::vlm

#endif

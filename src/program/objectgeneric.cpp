// What most kinds share beside their events: the copy every kind makes of
// itself, and the small range tests of their hit tests and drawing.
#include <cstring>

#include "vellumet_internal.h"

namespace {

// The header fields a copy takes over; the text-frame bit stays behind,
// since the copy is a frame only once it has an article of its own.
void copyHeader(Object *copy, const Object *source) {
  copy->kind = source->kind;
  copy->flags = source->flags & ~OBFLAG_TEXTFRAME;
  copy->coordbox = source->coordbox;
  copy->displaybox = source->displaybox;
  copy->centerx = source->centerx, copy->centery = source->centery;
  copy->angle1 = source->angle1, copy->angle2 = source->angle2;
  copy->standoffx = source->standoffx, copy->standoffy = source->standoffy;
  copy->attachment = 0;
}

// Unlinks and frees a copy that cannot become what its source was.
void discardCopy(Object *copy, UndoCapture *capture) {
  VLM_RemoveObject(copy, capture);
  VLM_ObjectEvent(copy, OBJEVENT_DELETE, TAG_END);
}

// A copy of a text frame becomes the first frame of a new article.
// Composing the source frame and carrying its text over belong to the
// text flow, which holds no frames yet.
Object *attachArticle(Object *copy, UndoCapture *capture) {
  Article *article = VLM_CreateArticle(VLM_ParentLE(copy), capture);
  if (!article) {
    discardCopy(copy, capture);
    return nullptr;
  }
  if (!VLM_AddContainer(article, copy, nullptr, capture)) {
    VLM_DeleteArticle(article, capture);
    discardCopy(copy, capture);
    return nullptr;
  }
  copy->flags |= OBFLAG_TEXTFRAME;
  return copy;
}

}  // namespace

Object *duplicateOBJECT(void *parent, Object *object, uint32_t size, int16_t infront, UndoCapture *capture) {
  if (!parent || !object || size < sizeof(Object)) return nullptr;
  Object *copy = VLM_NewObject(parent, size, infront, capture);
  if (!copy) return nullptr;
  copyHeader(copy, object);
  if (object->fsd) copy->fsd = VLM_DuplicateFSData(object->fsd);
  std::memcpy(reinterpret_cast<uint8_t *>(copy) + sizeof(Object),
              reinterpret_cast<const uint8_t *>(object) + sizeof(Object), size - sizeof(Object));
  if (!(object->flags & OBFLAG_TEXTFRAME)) return copy;
  // A frame that lost its article copies as a plain object; the lookup's
  // error is no failure of the copy.
  Article *article = nullptr;
  if (!VLM_FindArticle(object, &article, nullptr)) {
    SetError(vlmApp, 0, 0, nullptr);
    return copy;
  }
  return attachArticle(copy, capture);
}

int32_t VLM_HandleInRange(const TM2D *map, const CBBox *box, COORD x, COORD y) {
  if (!box) return 0;
  COORD px = x, py = y;
  if (map) TV_ApplyTM2D(map, &px, &py, x, y);
  return px >= box->left && px <= box->right && py >= box->top && py <= box->bottom;
}

int32_t VLM_HandleInRangeOutput(TVD_Output *output, const CBBox *box, COORD x, COORD y) {
  if (!output || !box) return 0;
  int32_t point[2] = {x, y};
  TVD_ApplyTM2D(output, point, x, y);
  return point[0] >= box->left && point[0] <= box->right && point[1] >= box->top && point[1] <= box->bottom;
}

void boundPoint(const TM2D *map, CBBox *box, COORD x, COORD y) {
  if (!box) return;
  COORD px = x, py = y;
  if (map) TV_ApplyTM2D(map, &px, &py, x, y);
  VLM_AddCPointCBBox(box, px, py);
}

int32_t VLM_ContainerInRange(TVD_Output *output, Object *object, const CBBox *box, Object **found, int16_t *kind) {
  if (!object || !box) return 0;
  const auto hit = [&] {
    return VLM_ObjectEvent(object, OBJEVENT_INRANGE, OBJTAG_Box, box, OBJTAG_Mode, 1, OBJTAG_Output, output, TAG_END) !=
           0;
  };
  if (object->flags & OBFLAG_TEXTFRAME) {
    if (!hit()) return 0;
    if (found) *found = object;
    if (kind) *kind = 1;
    return 1;
  }
  auto *edit = reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
  if (!edit) return 0;
  const int16_t editkind = *reinterpret_cast<const uint8_t *>(edit);
  TV_MFree(edit);
  if (!hit()) return 0;
  if (found) *found = object;
  if (kind) *kind = editkind;
  return 1;
}

int32_t VLM_RefreshQContainer(Object *object, TVD_Output *output, void *region) {
  if (object && (object->flags & OBFLAG_TEXTFRAME)) refreshq_container(output, region, object);
  return 1;
}

int32_t VLM_RefreshContainer(Object *object, TVD_Output *output, void *region) {
  if (object && (object->flags & OBFLAG_TEXTFRAME)) refresh_container(output, region, object);
  return 1;
}

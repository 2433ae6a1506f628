// What the span shapes' two files share: row records and their value
// arrays, building a shape from a path, and the span-list operations that
// both construction and the set operations use.
#ifndef TALVENOR_DISP_SHAPE_INTERNAL_H
#define TALVENOR_DISP_SHAPE_INTERNAL_H

#include "TalvenorDisp_shape.h"
#include "disp_internal.h"

namespace talvenor::disp {

// Room a new record's span array starts with. A record made here carries
// that array in its own block, so that a row's spans lie beside its rows.
constexpr int32_t kSpanRoom = 10;

// The array inside the block of a record made by newScanline; a record
// whose spans lie elsewhere has them in an array of their own.
const int32_t *inlineValues(const TVD_Scanline *record);

// A record for one row, taken from the spare list (emptied, its array kept)
// or allocated with room for at least `room` span values; NULL when memory
// runs out. Its rows are left to the caller.
TVD_Scanline *newScanline(apphandle app, TVD_Scanline *&spare, int32_t room);

// Makes room for `more` values beyond the count; false (the list unchanged)
// when the array cannot grow. An array that is `fixed` (a record's own) is
// left in place rather than freed when the values move out.
bool reserveSpans(apphandle app, TVD_SpanList &list, int32_t more, const int32_t *fixed = nullptr);

// Whether a list holds exactly these values.
inline bool sameSpans(const TVD_SpanList &list, const int32_t *values, int32_t count) {
  if (list.count != count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (list.values[i] != values[i]) return false;
  return true;
}

// Frees one record with its two arrays.
void freeScanline(TVD_Scanline *record);

// The last record of a list, or NULL for an empty one.
TVD_Scanline *lastScanline(TVD_Scanline *first);

// Appends records to the end of a list (an output's spare records).
void appendScanlines(TVD_Scanline *&list, TVD_Scanline *records);

// The shape of a 32-bit path as TVD_CreateShapeFromPath makes it; `collapse`
// false leaves equal neighbouring rows unmerged.
TVD_Shape *shapeFromPath(apphandle app, const void *elements, int32_t count, const int32_t *clip, bool collapse);

// Unites a record's spans with a source list, the record's own array kept
// in place when the values outgrow it; false when memory runs out.
bool uniteRecordSpans(TVD_Scanline &record, const TVD_SpanList &source, apphandle app);

}  // namespace talvenor::disp

extern "C" {

// Removes records without spans and merges neighbouring rows with equal spans.
void collapseshapey(TVD_Shape *shape);

// Orders the corners so that the first has the smallest y (the earliest of
// equals) and gives their rectangle x1, y1, x2, y2 when `rect` is not NULL.
void normalizebox(TVD_Quad *quad, int32_t *rect);

// Span lists: destination := destination united with the source, or
// clipped to the columns a to b. The union is false when the destination's
// array cannot grow; the destination is then unchanged.
int32_t orxspanxspan(TVD_SpanList *destination, const TVD_SpanList *source, apphandle app);
void andx1x2xspan(TVD_SpanList *list, int32_t a, int32_t b);

}  // extern "C"

#endif

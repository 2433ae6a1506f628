// The PDF output's callback: every primitive the display library draws on
// a page arrives here as a command with a tag list and is turned into the
// page's content stream. This file holds the dispatch, the object and
// sub-object brackets with the graphic-state stack, the transforms, clips
// and path construction; paint goes on to the fill, stroke, text and image
// writers.
//
// A "q" costs a level nothing until it changes the graphics state: objects
// that only paint write no "q"/"Q" pair.
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "common/common.h"
#include "paint/paint.h"
#include "pdf/pdf.h"

using talvenor::vlm::tagItem;
using talvenor::vlm::tagValue;

namespace {

// Commands of the PDF output the other headers do not name.
constexpr uint32_t kBeginPath = TAG_USER + 0x41;
constexpr uint32_t kWritePath = TAG_USER + 0x42;
constexpr uint32_t kPathMoveTo = TAG_USER + 0x4B;
constexpr uint32_t kPathLineTo = TAG_USER + 0x4C;
constexpr uint32_t kPathCurveTo = TAG_USER + 0x4D;
constexpr uint32_t kPathClose = TAG_USER + 0x4E;

constexpr int32_t kThousandths = 1000;
constexpr int32_t kMillionths = 1000000;
constexpr double kPi = 3.14159265358979323846;

using Handler = int16_t (*)(TVD_Output *, PDFWriter *, const TagItem *);

struct Command {
  uint32_t tag;
  Handler handler;
};

// Searched from the start, the first match wins; ended by a zero handler.
// clang-format off
const Command _pdf_mactfunc[] = {
    {TVD_CMD_BEGINPAGE, pdf_beginpage},
    {TVD_CMD_BEGINOBJECT, pdf_beginobject},
    {TVD_CMD_ENDOBJECT, pdf_endobject},
    {TVD_CMD_BEGINSUBOBJECT, pdf_beginsubobject},
    {TVD_CMD_ENDSUBOBJECT, pdf_endsubobject},
    {TVD_CMD_ROTATETM, pdf_rotatetm},
    {TVD_CMD_SCALETM, pdf_scaletm},
    {TVD_CMD_TRANSLATETM, pdf_translatetm},
    {TVD_CMD_SENDEPS, pdf_sendeps},
    {TVD_CMD_SENDBITMAP, pdf_sendbitmap},
    {TVD_CMD_DOWNLOADFONTQ, pdf_downloadfontq},
    {TVD_CMD_DOWNLOADFONT, pdf_downloadfont},
    {TVD_CMD_FILLTEXT, pdf_filltext},
    {TVD_CMD_STROKETEXT, pdf_stroketext},
    {TVD_CMD_BEGINCLIP, pdf_beginclip},
    {TVD_CMD_ENDCLIP, pdf_endclip},
    {kBeginPath, pdf_beginpath},
    {kPathMoveTo, pdf_moveto},
    {kPathLineTo, pdf_lineto},
    {kPathCurveTo, pdf_curveto},
    {kPathClose, pdf_closepath},
    {kWritePath, pdf_writepath},
    {TVD_CMD_FILLPATH, pdf_fillpath},
    {TVD_CMD_STROKEPATH, pdf_strokepath},
    {0, nullptr},
};
// clang-format on

bool cancelled(TVD_Output *output) { return output && TVD_GetOutputAttrTag(output, OUTATTR_Cancelled) == 1; }

PDFStateLevel *topLevel(PDFWriter *writer) { return writer->states.empty() ? nullptr : &writer->states.back(); }

// Records the change in the top level's sub-object, when one is open.
void recordChange(PDFWriter *writer, uint16_t kind, int32_t a, int32_t b, int32_t c = 0, int32_t d = 0) {
  if (PDFTransformChange *change = pdf_pushtm2dchange(writer)) *change = {kind, {a, b, c, d}};
}

// A quotient whose denominator may be negative (a mirroring scale undone).
char *signedQuotient(char *buffer, int32_t numerator, int32_t denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  return pdf_dtoa(buffer, numerator, static_cast<uint32_t>(denominator));
}

void writeScale(PDFWriter *writer, int32_t xn, int32_t xd, int32_t yn, int32_t yd) {
  char x[32], y[32];
  pdf_bufferlinef(writer, "%s 0 0 %s 0 0 cm", signedQuotient(x, xn, xd), signedQuotient(y, yn, yd));
  TV_ScaleTM2D(&writer->transform, xn, xd, yn, yd);
}

void writeRotation(PDFWriter *writer, int32_t xangle, int32_t yangle) {
  const double x = xangle / 1000.0 * kPi / 180.0;
  const double y = yangle / 1000.0 * kPi / 180.0;
  // Adding zero turns a negative zero into the plain one.
  pdf_bufferlinef(writer, "%f %f %f %f 0 0 cm", std::cos(y) + 0.0, std::sin(y) + 0.0, -std::sin(x) + 0.0,
                  std::cos(x) + 0.0);
  TV_RotateTM2D(&writer->transform, xangle, kThousandths, yangle, kThousandths, 0, 0);
}

void writeTranslation(PDFWriter *writer, int32_t dx, int32_t dy) {
  char x[32], y[32];
  pdf_bufferlinef(writer, "1 0 0 1 %s %s cm", pdf_ctoa(x, dx), pdf_ctoa(y, dy));
  TV_TranslateTM2D(&writer->transform, dx, dy);
}

// A point of a path element, mapped and in points.
std::string pointText(PDFWriter *writer, const uint8_t *at) {
  int32_t x, y;
  pdf_convertxy(writer, talvenor::vlm::pdfpaint::pathValue(at), talvenor::vlm::pdfpaint::pathValue(at + 4), &x, &y);
  char a[32], b[32];
  return std::string(pdf_ctoa(a, x)) + " " + pdf_ctoa(b, y);
}

// The path element a construction command points to; NULL when absent.
const uint8_t *pathElement(const TagItem *tags) { return tagValue<const uint8_t *>(tags, DRVTAG_Data); }

// Both path tags, for the path writer.
bool wholePath(const TagItem *tags, const uint8_t *&path, uint32_t &length) {
  const TagItem *data = tagItem(tags, DRVTAG_Data);
  const TagItem *size = tagItem(tags, DRVTAG_DataLength);
  if (!data || !size) return false;
  path = reinterpret_cast<const uint8_t *>(data->ti_Data);
  length = static_cast<uint32_t>(size->ti_Data);
  return path != nullptr;
}

// A point tag {x, y}; absent when missing or {0, 0}.
bool pointTag(uint32_t tag, const TagItem *tags, int32_t (&point)[2]) {
  const auto *value = tagValue<const int32_t *>(tags, tag);
  if (!value) return false;
  point[0] = value[0];
  point[1] = value[1];
  return point[0] != 0 || point[1] != 0;
}

}  // namespace

// ---------------------------------------------------------------- dispatch

int16_t pdf_outputfunc(TVD_Output *output, void *userdata, uint32_t command, const TagItem *tags) {
  if (cancelled(output)) return 0;
  auto *writer = static_cast<PDFWriter *>(userdata);
  for (const Command *entry = _pdf_mactfunc; entry->handler; ++entry)
    if (entry->tag == command) return writer ? entry->handler(output, writer, tags) : 0;
  return 1;
}

// ------------------------------------------------------- graphic state

int32_t pdf_changecurstate(PDFWriter *writer) {
  PDFStateLevel *level = topLevel(writer);
  if (level && !level->qwritten) {
    pdf_bufferline(writer, "q");
    level->qwritten = 1;
  }
  return 1;
}

int32_t pdf_pushstate(PDFWriter *writer) {
  try {
    writer->states.push_back({0, writer->transform, false, {}});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  return 1;
}

int32_t pdf_popstate(PDFWriter *writer) {
  if (writer->states.empty()) return 0;
  const PDFStateLevel level = std::move(writer->states.back());
  writer->states.pop_back();
  if (level.qwritten) {
    pdf_bufferline(writer, "Q");
    pdf_clearcurrentta(writer);
  }
  if (!TV_IsEqualTM2D(&writer->transform, &level.saved)) TV_CopyTM2D(&writer->transform, &level.saved);
  return 1;
}

PDFTransformChange *pdf_pushtm2dchange(PDFWriter *writer) {
  PDFStateLevel *level = topLevel(writer);
  if (!level || !level->subobjects) return nullptr;
  try {
    level->changes.push_back({PDFCHANGE_MARKER, {0, 0, 0, 0}});
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  return &level->changes.back();
}

int32_t pdf_tm2dscale(PDFWriter *writer, int32_t xnumerator, int32_t xdenominator, int32_t ynumerator,
                      int32_t ydenominator) {
  pdf_changecurstate(writer);
  writeScale(writer, xnumerator, xdenominator, ynumerator, ydenominator);
  recordChange(writer, PDFCHANGE_SCALE, xnumerator, xdenominator, ynumerator, ydenominator);
  return 1;
}

int32_t pdf_tm2drotate(PDFWriter *writer, int32_t xangle, int32_t yangle) {
  pdf_changecurstate(writer);
  writeRotation(writer, xangle, yangle);
  recordChange(writer, PDFCHANGE_ROTATE, xangle, yangle);
  return 1;
}

int32_t pdf_tm2dtranslate(PDFWriter *writer, int32_t dx, int32_t dy) {
  pdf_changecurstate(writer);
  writeTranslation(writer, dx, dy);
  recordChange(writer, PDFCHANGE_TRANSLATE, dx, dy);
  return 1;
}

void pdf_clearcurrentta(PDFWriter *writer) {
  writer->fillcache.clear();
  writer->strokecache.clear();
  writer->textcache.clear();
}

void pdf_beginpagestate(PDFWriter *writer) {
  writer->states.clear();
  writer->clips = 0;
  TV_InitTM2D(&writer->transform);
  VLM_DefaultFillStrokeEdit(&writer->fsedit);
  pdf_clearcurrentta(writer);
}

// An object that failed halfway leaves its levels and clips open; the
// page's content closes them, so that every "q" has its "Q".
void pdf_endpagestate(PDFWriter *writer) {
  while (!writer->states.empty()) pdf_popstate(writer);
  for (; writer->clips > 0; --writer->clips) pdf_bufferline(writer, "Q");
  pdf_clearcurrentta(writer);
}

// ------------------------------------------------------------ brackets

int16_t pdf_beginpage(TVD_Output *output, PDFWriter *writer, const TagItem *tags) {
  if (cancelled(output)) return 0;
  static constexpr uint32_t kBox[] = {DRVTAG_PageX, DRVTAG_PageY, DRVTAG_PageFarX, DRVTAG_PageFarY};
  int32_t *fields[] = {&writer->pagebox.left, &writer->pagebox.top, &writer->pagebox.right, &writer->pagebox.bottom};
  for (size_t i = 0; i < std::size(kBox); ++i)
    if (const TagItem *item = tagItem(tags, kBox[i])) *fields[i] = static_cast<int32_t>(item->ti_Data);
  TV_InitTM2D(&writer->transform);
  return 1;
}

int16_t pdf_beginobject(TVD_Output *output, PDFWriter *writer, const TagItem *) {
  if (cancelled(output)) return 0;
  pdf_pushstate(writer);
  return 1;
}

int16_t pdf_endobject(TVD_Output *, PDFWriter *writer, const TagItem *) {
  pdf_popstate(writer);
  return 1;
}

int16_t pdf_beginsubobject(TVD_Output *, PDFWriter *writer, const TagItem *) {
  PDFStateLevel *level = topLevel(writer);
  if (!level) return 1;
  if (!level->subobjects) {
    level->subobjects = true;
    return 1;
  }
  try {
    level->changes.push_back({PDFCHANGE_MARKER, {0, 0, 0, 0}});
  } catch (const std::bad_alloc &) {
  }
  return 1;
}

// The sub-object's changes undone newest first by their inverse matrices;
// no "Q", so the paint state set inside it stays in force.
int16_t pdf_endsubobject(TVD_Output *, PDFWriter *writer, const TagItem *) {
  PDFStateLevel *level = topLevel(writer);
  if (!level || !level->subobjects) return 1;
  while (!level->changes.empty()) {
    const PDFTransformChange change = level->changes.back();
    level->changes.pop_back();
    const int32_t *v = change.values;
    switch (change.kind) {
      case PDFCHANGE_MARKER: return 1;
      case PDFCHANGE_SCALE: writeScale(writer, v[1], v[0], v[3], v[2]); break;
      case PDFCHANGE_ROTATE: writeRotation(writer, -v[0], -v[1]); break;
      case PDFCHANGE_TRANSLATE: writeTranslation(writer, -v[0], -v[1]); break;
      default: break;
    }
  }
  return 1;
}

// ----------------------------------------------------------- transforms

int16_t pdf_rotatetm(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const auto *angles = tagValue<const int32_t *>(tags, DRVTAG_Rotation);
  if (!angles) return 0;
  if (angles[0] == 0 && angles[1] == 0) return 1;
  if (const auto *centre = tagValue<const int32_t *>(tags, DRVTAG_Position)) {
    int32_t a, b;
    pdf_convertxy(writer, centre[0], centre[1], &a, &b);
    pdf_tm2dtranslate(writer, a, b);
    pdf_tm2drotate(writer, angles[0], angles[1]);
    pdf_tm2dtranslate(writer, -a, -b);
  } else {
    pdf_tm2drotate(writer, angles[0], angles[1]);
  }
  return 1;
}

int16_t pdf_translatetm(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const auto *offset = tagValue<const int32_t *>(tags, DRVTAG_Position);
  if (!offset) return 0;
  if (offset[0] == 0 && offset[1] == 0) return 1;
  // Document y runs down the page, PDF's up.
  pdf_tm2dtranslate(writer, offset[0], -offset[1]);
  return 1;
}

int16_t pdf_scaletm(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  int32_t first[2] = {}, second[2] = {};
  const bool hasFirst = pointTag(DRVTAG_Target, tags, first);
  const bool hasSecond = pointTag(DRVTAG_Position, tags, second);
  const auto *coarse = tagValue<const int16_t *>(tags, DRVTAG_Scale);
  const auto *fine = tagValue<const int32_t *>(tags, DRVTAG_LScale);
  const bool hasCoarse = coarse && (coarse[0] != kThousandths || coarse[1] != kThousandths);
  const bool hasFine = fine && (fine[0] != kMillionths || fine[1] != kMillionths);
  if (!hasCoarse && !hasFine) {
    if (!hasFirst && !hasSecond) return 1;
    if (hasFirst && hasSecond && first[0] == second[0] && first[1] == second[1]) return 1;
  }
  if (hasFirst) {
    int32_t a, b;
    pdf_convertxy(writer, first[0], first[1], &a, &b);
    pdf_tm2dtranslate(writer, a, b);
  }
  if (hasFine)
    pdf_tm2dscale(writer, fine[0], kMillionths, fine[1], kMillionths);
  else if (hasCoarse)
    pdf_tm2dscale(writer, coarse[0], kThousandths, coarse[1], kThousandths);
  if (hasSecond) {
    int32_t a, b;
    pdf_convertxy(writer, second[0], second[1], &a, &b);
    pdf_tm2dtranslate(writer, -a, -b);
  }
  return 1;
}

// EPS objects leave no content of their own in the file.
int16_t pdf_sendeps(TVD_Output *, PDFWriter *writer, const TagItem *) {
  writer->procset |= PDFPROCSET_PDF;
  return 1;
}

// ------------------------------------------------------- clips and paths

// The clip's "q" is not a level of the stack: its end restores it.
int16_t pdf_beginclip(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  pdf_bufferline(writer, "q");
  ++writer->clips;
  const uint8_t *path = nullptr;
  uint32_t length = 0;
  if (wholePath(tags, path, length)) pdf_outputpath(writer, path, length);
  pdf_bufferline(writer, "W* n");
  return 1;
}

int16_t pdf_endclip(TVD_Output *, PDFWriter *writer, const TagItem *) {
  pdf_bufferline(writer, "Q");
  if (writer->clips > 0) --writer->clips;
  pdf_clearcurrentta(writer);
  return 1;
}

int16_t pdf_beginpath(TVD_Output *, PDFWriter *, const TagItem *) { return 1; }

int16_t pdf_moveto(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  if (const uint8_t *element = pathElement(tags))
    pdf_bufferline(writer, (pointText(writer, element + 4) + " m").c_str());
  return 1;
}

int16_t pdf_lineto(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  if (const uint8_t *element = pathElement(tags))
    pdf_bufferline(writer, (pointText(writer, element + 4) + " l").c_str());
  return 1;
}

int16_t pdf_curveto(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  if (const uint8_t *element = pathElement(tags))
    pdf_bufferline(writer, (pointText(writer, element + 4) + " " + pointText(writer, element + 12) + " " +
                            pointText(writer, element + 20) + " c")
                               .c_str());
  return 1;
}

int16_t pdf_closepath(TVD_Output *, PDFWriter *writer, const TagItem *) {
  pdf_bufferline(writer, "h");
  return 1;
}

int16_t pdf_writepath(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  const uint8_t *path = nullptr;
  uint32_t length = 0;
  if (wholePath(tags, path, length)) pdf_outputpath(writer, path, length);
  return 1;
}

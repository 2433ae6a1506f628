// The job log of the test printer drivers and the tests' PDF callback: one
// line for each command received, with its name, who it went to and every
// pair of its tag list, each value as its receiver reads it. Pointers are
// shown by what they point to, so that a log reads the same in every run.
#ifndef TALVENOR_DISP_TESTS_JOBLOG_H
#define TALVENOR_DISP_TESTS_JOBLOG_H

#include <cstring>
#include <string>
#include <string_view>

#include "TalvenorDisp.h"

namespace joblog {

inline const char *commandName(uint32_t command) {
  switch (command) {
    case TVD_CMD_OUTPUTQ: return "outputq";
    case TVD_CMD_OPENOUTPUT: return "OpenOutput";
    case TVD_CMD_CLOSEOUTPUT: return "CloseOutput";
    case TVD_CMD_BEGINDOCUMENT: return "BeginDocument";
    case TVD_CMD_ENDDOCUMENT: return "EndDocument";
    case TVD_CMD_BEGINTILE: return "BeginTile";
    case TVD_CMD_ENDTILE: return "EndTile";
    case TVD_CMD_BEGINTHUMBNAIL: return "BeginThumbnail";
    case TVD_CMD_ENDTHUMBNAIL: return "EndThumbnail";
    case TVD_CMD_BEGINPAGE: return "BeginPage";
    case TVD_CMD_ENDPAGE: return "EndPage";
    case TVD_CMD_ENDSTRIP: return "EndStrip";
    case TVD_CMD_BEGINOBJECT: return "BeginObject";
    case TVD_CMD_ENDOBJECT: return "EndObject";
    case TVD_CMD_BEGINSUBOBJECT: return "BeginSubObject";
    case TVD_CMD_ENDSUBOBJECT: return "EndSubObject";
    case TVD_CMD_ROTATETM: return "RotateTM";
    case TVD_CMD_SCALETM: return "ScaleTM";
    case TVD_CMD_TRANSLATETM: return "TranslateTM";
    case TVD_CMD_BEGINCLIP: return "BeginClip";
    case TVD_CMD_ENDCLIP: return "EndClip";
    case TVD_CMD_FILLPATH: return "FillPath";
    case TVD_CMD_STROKEPATH: return "StrokePath";
    case TVD_CMD_SENDEPS: return "SendEps";
    case TVD_CMD_SENDBITMAP: return "SendBitmap";
    case TVD_CMD_FILLTEXT: return "FillText";
    case TVD_CMD_STROKETEXT: return "StrokeText";
    case TVD_CMD_DOWNLOADFONTQ: return "DownloadFontQ";
    case TVD_CMD_DOWNLOADFONT: return "DownloadFont";
    default: return "command";
  }
}

inline std::string number(int32_t value) {
  char text[16];
  TV_sprintf(text, sizeof text, "%d", value);
  return text;
}

inline std::string quoted(const char *text) { return text ? "\"" + std::string(text) + "\"" : "0"; }

// A counted text: a 32-bit byte length, then the framework's Unicode form.
inline std::string counted(apphandle app, const uint8_t *data) {
  if (!data) return "0";
  uint32_t length = 0;
  std::memcpy(&length, data, sizeof length);
  char native[256] = {};
  TV_UnicodeToNativeBuffer(app, native, sizeof native, data + sizeof length, static_cast<int32_t>(length), 0);
  return "u" + quoted(native);
}

// `count` values of type T that `data` points to.
template <class T>
std::string values(uintptr_t data, int count) {
  if (!data) return "0";
  std::string out = "(";
  for (int i = 0; i < count; ++i) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(data) + i * sizeof(T), sizeof value);
    out += (i ? "," : "") + number(value);
  }
  return out + ")";
}

inline std::string screens(uintptr_t data) {
  if (!data) return "0";
  TVD_ScreenRequest requests[TVD_SCREENS];
  std::memcpy(requests, reinterpret_cast<const void *>(data), sizeof requests);
  std::string out = "[";
  for (const TVD_ScreenRequest &r : requests) {
    out += out.size() > 1 ? " " : "";
    out += r.frequencygiven ? number(r.frequency) : "-";
    out += "/";
    out += r.anglegiven ? number(r.angle) : "-";
  }
  return out + "]";
}

// A path in the 32-bit layout: M, L, C with their points, Z.
inline std::string path(const void *elements, uint32_t length) {
  if (!elements) return "0";
  const auto *data = static_cast<const uint8_t *>(elements);
  std::string out = "[";
  for (uint32_t at = 0; at + 2 <= length;) {
    uint16_t type;
    std::memcpy(&type, data + at, sizeof type);
    type &= TVD_PATH_TYPEMASK;
    const int points = type == TVD_PATH_CURVETO ? 3 : type == TVD_PATH_MOVETO || type == TVD_PATH_LINETO ? 1 : 0;
    const uint32_t size = points ? 4 + 8 * points : 2;
    if (size > length - at) break;
    out += out.size() > 1 ? " " : "";
    out += type == TVD_PATH_MOVETO      ? "M"
           : type == TVD_PATH_LINETO    ? "L"
           : type == TVD_PATH_CURVETO   ? "C"
           : type == TVD_PATH_CLOSEPATH ? "Z"
                                        : "?";
    for (int i = 0; i < points; ++i)
      out += " " + values<int32_t>(reinterpret_cast<uintptr_t>(data + at + 4 + 8 * i), 2);
    at += size;
  }
  return out + "]";
}

// The codes of a paint string's commands, in order.
inline std::string paintCodes(const uint8_t *paint, uint32_t length) {
  if (!paint) return "0";
  std::string out = "{";
  const uint8_t *cursor = paint;
  auto remaining = static_cast<int32_t>(length);
  uint32_t marker = 0, code = 0, value = 0, bytes = 0;
  while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &marker) && marker == 0 &&
         TV_GetVNumL(&cursor, &remaining, &code) && TV_GetVNumL(&cursor, &remaining, &value) &&
         TV_GetVNumL(&cursor, &remaining, &bytes) && bytes <= uint32_t(remaining)) {
    out += (out.size() > 1 ? "," : "") + number(int32_t(code));
    cursor += bytes;
    remaining -= int32_t(bytes);
  }
  return out + "}";
}

inline std::string pathPaint(uintptr_t data) {
  if (!data) return "0";
  TVD_PathPaint record;
  std::memcpy(&record, reinterpret_cast<const void *>(data), sizeof record);
  return path(record.path, record.pathlength) + paintCodes(record.paint, record.paintlength);
}

// The value of a tag of the same list.
inline uintptr_t tagValue(const TagItem *tags, uint32_t tag) {
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == tag) return item->ti_Data;
  return 0;
}

// Whether a pointer was given, for pointers whose address would change from
// run to run.
inline std::string given(uintptr_t data, const char *what) { return data ? what : "0"; }

// The painting commands' tags: what their pointers hold.
inline bool paintingValue(uint32_t command, const TagItem *tags, uint32_t tag, uintptr_t data, std::string &out) {
  if (command != TVD_CMD_FILLPATH && command != TVD_CMD_STROKEPATH && command != TVD_CMD_BEGINCLIP) return false;
  switch (tag) {
    case DRVTAG_PathPaint: out = pathPaint(data); return true;
    case DRVTAG_Data:
      out = path(reinterpret_cast<const void *>(data), static_cast<uint32_t>(tagValue(tags, DRVTAG_DataLength)));
      return true;
    case DRVTAG_PathBox: out = values<int32_t>(data, 4); return true;
    case DRVTAG_GradientCorners: out = values<int32_t>(data, 8); return true;
    case DRVTAG_GradientCentre: out = values<int32_t>(data, 2); return true;
    default: return false;
  }
}

// One item of a text command string: the name, size, width, angles and
// styles with what they carry (angles and kerns signed), the font name as
// text; paint commands by their code alone; characters as 'c' or U+XXXX.
inline bool textItem(const uint8_t *&cursor, int32_t &remaining, std::string &out) {
  uint32_t first = 0;
  if (*cursor != 0) {
    if (!TV_GetVNumL(&cursor, &remaining, &first)) return false;
    if (first > 0x20 && first < 0x7F) {
      out += "'" + std::string(1, static_cast<char>(first)) + "'";
      return true;
    }
    char text[16];
    TV_sprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(first));
    out += text;
    return true;
  }
  uint32_t code = 0, value = 0, bytes = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &first) || !TV_GetVNumL(&cursor, &remaining, &code) ||
      !TV_GetVNumL(&cursor, &remaining, &value) || !TV_GetVNumL(&cursor, &remaining, &bytes) ||
      bytes > uint32_t(remaining))
    return false;
  const uint8_t *payload = cursor;
  cursor += bytes;
  remaining -= int32_t(bytes);
  out += number(int32_t(code));
  if (value) out += "/" + number(int32_t(value));
  if (code == TEXT_TYPEFONT) {
    out += "=" + quoted(std::string(reinterpret_cast<const char *>(payload), bytes).c_str());
  } else if (code == TEXT_TYPESIZE || code == TEXT_TYPEWIDTH || code == TEXT_ROTATE || code == TEXT_BOLD ||
             code == TEXT_ITALIC || code == TEXT_SMALLCAPS || code == 70) {
    const bool sign = code == TEXT_ROTATE || code == 70;
    std::string numbers;
    for (auto left = int32_t(bytes); left > 0;) {
      int32_t n = 0;
      uint32_t u = 0;
      if (sign ? !TV_GetSVNumL(&payload, &left, &n) : !TV_GetVNumL(&payload, &left, &u)) return false;
      numbers += (numbers.empty() ? "" : ",") + number(sign ? n : int32_t(u));
    }
    out += "=" + numbers;
  }
  return true;
}

// FillText and StrokeText: the line's x, y and end x, then the items of
// its command string.
inline std::string textLine(uintptr_t data) {
  if (!data) return "0";
  TVD_TextCommand record;
  std::memcpy(&record, reinterpret_cast<const void *>(data), sizeof record);
  const int32_t box[3] = {record.x, record.y, record.endx};
  std::string out = values<int32_t>(reinterpret_cast<uintptr_t>(box), 3) + "{";
  const uint8_t *cursor = record.string;
  int32_t remaining = cursor ? record.length : 0;
  while (remaining > 0) {
    out += out.back() == '{' ? "" : " ";
    if (!textItem(cursor, remaining, out)) return out + " ?}";
  }
  return out + "}";
}

// SendEps: the EPS text, as many bytes as its length tag gives with its
// line ends shown as \n so that the command stays one line of the log,
// and the bounding box.
inline bool epsValue(uint32_t command, const TagItem *tags, uint32_t tag, uintptr_t data, std::string &out) {
  if (command != TVD_CMD_SENDEPS) return false;
  if (tag == DRVTAG_EPSBox) {
    out = values<int32_t>(data, 4);
    return true;
  }
  if (tag != DRVTAG_Data) return false;
  out = "0";
  if (!data) return true;
  out = "\"";
  const auto length = static_cast<size_t>(tagValue(tags, DRVTAG_DataLength));
  for (const char c : std::string_view(reinterpret_cast<const char *>(data), length))
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  out += "\"";
  return true;
}

// The used characters of a face: each code in hexadecimal with its glyph
// name, up to the zero entry.
inline std::string characters(uintptr_t data) {
  if (!data) return "0";
  const auto *bytes = reinterpret_cast<const uint8_t *>(data);
  std::string out = "[";
  for (const uint8_t *at = bytes;; at += sizeof(TVD_CSetEntry)) {
    TVD_CSetEntry entry;
    std::memcpy(&entry, at, sizeof entry);
    if (!entry.code && !entry.glyph && !entry.name) break;
    char code[16];
    TV_sprintf(code, sizeof code, "%X", static_cast<unsigned>(entry.code));
    out += (out.size() > 1 ? " " : "") + std::string(code) + "=" +
           (entry.name ? reinterpret_cast<const char *>(bytes + entry.name) : "-");
  }
  return out + "]";
}

// DownloadFontQ and DownloadFont: the download record's name and program
// length, the used characters and the PDF description's box.
inline bool fontValue(uint32_t command, uint32_t tag, uintptr_t data, std::string &out) {
  if (command != TVD_CMD_DOWNLOADFONTQ && command != TVD_CMD_DOWNLOADFONT) return false;
  switch (tag) {
    case DRVTAG_FontDownload: {
      if (!data) return (out = "0"), true;
      const auto *record = reinterpret_cast<const TVD_FontDownload *>(data);
      out = "record(" + quoted(record->name) + "," + number(int32_t(record->length)) + "," +
            (record->program ? "program" : "none") + "," + number(record->one) + ")";
      return true;
    }
    case DRVTAG_CharSet: out = characters(data); return true;
    case DRVTAG_GlyphData: out = given(data, "glyphdata"); return true;
    case DRVTAG_PDFFontBox: out = values<int16_t>(data, 4); return true;
    default: return false;
  }
}

inline std::string value(apphandle app, uint32_t command, const TagItem *tags, uint32_t tag, uintptr_t data) {
  const bool documentTexts = command == TVD_CMD_BEGINDOCUMENT;
  if (std::string painted; paintingValue(command, tags, tag, data, painted)) return painted;
  if (std::string eps; epsValue(command, tags, tag, data, eps)) return eps;
  if ((command == TVD_CMD_FILLTEXT || command == TVD_CMD_STROKETEXT) && tag == DRVTAG_TextLine) return textLine(data);
  if (std::string font; fontValue(command, tag, data, font)) return font;
  switch (tag) {
    case DRVTAG_Name:
    case DRVTAG_FileName:
    case DRVTAG_PlateName: return quoted(reinterpret_cast<const char *>(data));
    case DRVTAG_Title:
      return documentTexts ? counted(app, reinterpret_cast<const uint8_t *>(data))
                           : quoted(reinterpret_cast<const char *>(data));
    case DRVTAG_For:
    case DRVTAG_Copyright:
      return documentTexts ? counted(app, reinterpret_cast<const uint8_t *>(data)) : number(int32_t(data));
    case DRVTAG_Window: return given(data, "window");
    case DRVTAG_Settings: return given(data, "settings");
    case DRVTAG_File: return given(data, "file");
    case DRVTAG_Table: return given(data, "table");
    case DRVTAG_ArgWords: return given(data, "words");
    case DRVTAG_Output: return given(data, "output");
    case DRVTAG_Bitmap: return given(data, "bitmap");
    case MOD_BitmapPalette: return given(data, "palette");
    case DRVTAG_PageList: return data ? "list(" + number(TV_CountNodes(reinterpret_cast<List *>(data))) + ")" : "0";
    case DRVTAG_Rotation:
    case DRVTAG_Position:
    case DRVTAG_Target:
    case DRVTAG_LScale: return values<int32_t>(data, 2);
    case DRVTAG_Scale: return values<int16_t>(data, 2);
    case DRVTAG_Screens: return screens(data);
    case DRVTAG_Data: return given(data, "paint");
    default: return number(static_cast<int32_t>(data));
  }
}

// The line of one command; `route` says whom it went to (the subtype of a
// driver call, "pdf" for the callback). A NULL tag list is shown as such.
inline std::string line(apphandle app, uint32_t command, const std::string &route, const TagItem *tags) {
  std::string out = std::string(commandName(command)) + " " + route;
  if (!tags) return out + " (no list)";
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    if (item->ti_Tag == TAG_IGNORE) {
      out += " IGNORE";
      continue;
    }
    char tag[16];
    TV_sprintf(tag, sizeof tag, "0x%8X", static_cast<unsigned>(item->ti_Tag));
    out += " " + std::string(tag) + "=" + value(app, command, tags, item->ti_Tag, item->ti_Data);
  }
  return out;
}

}  // namespace joblog

#endif

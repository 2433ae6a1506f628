// The job log of the test printer drivers and the tests' PDF callback: one
// line for each command received, with its name, who it went to and every
// pair of its tag list, each value as its receiver reads it. Pointers are
// shown by what they point to, so that a log reads the same in every run.
#ifndef TALVENOR_DISP_TESTS_JOBLOG_H
#define TALVENOR_DISP_TESTS_JOBLOG_H

#include <cstring>
#include <string>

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

template <class T>
std::string pair(uintptr_t data) {
  if (!data) return "0";
  T values[2];
  std::memcpy(values, reinterpret_cast<const void *>(data), sizeof values);
  return "(" + number(values[0]) + "," + number(values[1]) + ")";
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

// Whether a pointer was given, for pointers whose address would change from
// run to run.
inline std::string given(uintptr_t data, const char *what) { return data ? what : "0"; }

inline std::string value(apphandle app, uint32_t command, uint32_t tag, uintptr_t data) {
  const bool documentTexts = command == TVD_CMD_BEGINDOCUMENT;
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
    case DRVTAG_PageList: return data ? "list(" + number(TV_CountNodes(reinterpret_cast<List *>(data))) + ")" : "0";
    case DRVTAG_Rotation:
    case DRVTAG_Position:
    case DRVTAG_Target:
    case DRVTAG_LScale: return pair<int32_t>(data);
    case DRVTAG_Scale: return pair<int16_t>(data);
    case DRVTAG_Screens: return screens(data);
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
    out += " " + std::string(tag) + "=" + value(app, command, item->ti_Tag, item->ti_Data);
  }
  return out;
}

}  // namespace joblog

#endif

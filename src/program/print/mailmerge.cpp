// Mail merge: the chosen pages print once for each record of a text file,
// the document's merge variables set from the record's fields first. A
// record is a line, its fields are separated by TAB; whichever of CR and
// LF comes first ends every line of the file, and the other is passed
// over, so that CR LF, LF and CR files read alike. The file is read
// through a buffer of at most 5,000 bytes, and a strip of a tile goes back
// to where the tile began reading.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "print/print.h"
#include "styles/styles.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint8_t kMergeTab = 0x09, kMergeLineFeed = 0x0A, kMergeReturn = 0x0D;
constexpr uint32_t kTextType = 0x54455854;  // 'TEXT'

bool endsRecord(uint8_t c) { return c == kMergeReturn || c == kMergeLineFeed; }

FileHandle *openMergeFile(const char *path) {
  return path && *path ? TV_OpenFile(vlmApp, path, OSFILE_MODE_READ, TAG_END) : nullptr;
}

bool takeMergePath(PrintJob &job, const std::string &path) {
  char *copy = TV_DuplicateString(vlmApp, path.c_str());
  if (!copy) return false;
  TV_FreeString(job.mergepath);
  job.mergepath = copy;
  return true;
}

// The field's text in the framework's Unicode form, cut at a whole
// character to the value buffer.
bool assignField(const Document &document, const char *text, uint32_t index) {
  for (void *node = TV_FirstNode(document.le.variables); node; node = TV_NextNode(node)) {
    auto *variable = static_cast<Variable *>(node);
    if (!(variable->flags & VARIABLEFLAG_MERGE) || variable->column != index + 1) continue;
    VStr *converted = NativeToVStr(text);
    if (!converted) return false;
    const uint8_t *cursor = converted->text;
    auto remaining = static_cast<int32_t>(converted->length);
    uint32_t kept = 0;
    while (remaining > 0) {
      const int32_t taken = TV_SkipVNum(&cursor, &remaining);
      if (taken <= 0 || kept + static_cast<uint32_t>(taken) > MAILMERGE_VALUESIZE) break;
      kept += static_cast<uint32_t>(taken);
    }
    const bool set = VLM_SetVarData(variable, converted->text, kept) != 0;
    VStrFree(converted);
    return set;
  }
  // A field without a variable is dropped.
  return true;
}

// The field text collected so far, as long as the work buffer allows.
struct MergeField {
  char text[MAILMERGE_FIELDSIZE];
  uint32_t length = 0;
  uint32_t index = 0;

  void append(uint8_t c) {
    if (length + 1 < sizeof text) text[length++] = static_cast<char>(c);
  }
  bool finish(PrintJob &job) {
    text[length] = 0;
    const bool set = assignField(*job.document, text, index);
    ++index;
    length = 0;
    return set;
  }
};

// The next bytes of the file into the buffer; false when reading failed.
// An empty buffer afterwards is the end of the file.
bool refill(PrintJob &job) {
  MailMergeState &merge = job.merge;
  MailMergeLocation &at = merge.at;
  at.readpos = 0;
  at.inbuffer = std::min(merge.capacity, at.left);
  at.bufferpos = TV_GetFilePos(merge.file);
  if (at.inbuffer == 0) return true;
  if (!TV_ReadFile(merge.file, merge.buffer, at.inbuffer)) {
    at.inbuffer = 0;
    return false;
  }
  at.left -= at.inbuffer;
  return true;
}

}  // namespace

std::string talvenor::vlm::print::chooseMergeFile(const char *named) {
  char folder[GD_PATHSIZE] = "", file[GD_PATHSIZE] = "";
  if (named && *named) {
    OS_GetFilePath(named, folder, sizeof folder);
    OS_GetFileName(named, file, sizeof file);
  } else {
    TV_strncpy(folder, gd->mailmergepath, sizeof folder - 1);
  }
  WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(programText(STR_MERGETITLE))},
                          {FILEREQ_Message, reinterpret_cast<uintptr_t>(programText(STR_MERGEPROMPT))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {folder[0] ? FILEREQ_Drawer : TAG_IGNORE, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(file)},
                          {FILEREQ_FileSize, sizeof file},
                          {FILEREQ_Type, kTextType},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>("Ascii (*.txt,*.text)\0*.txt;*.text\0")},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("TXT")},
                          {window ? FILEREQ_Window : TAG_IGNORE, reinterpret_cast<uintptr_t>(window)},
                          {TAG_END, 0}};
  char chosen[GD_PATHSIZE];
  const char *path = TV_FileRequesterA(vlmApp, FILEREQ_OPEN, chosen, sizeof chosen, tags);
  if (!path) return "";
  char parent[GD_PATHSIZE];
  if (OS_GetFilePath(path, parent, sizeof parent)) TV_strncpy(gd->mailmergepath, parent, GD_PATHSIZE - 1);
  return path;
}

int32_t VLM_BeginMailMerge(PrintJob *job) {
  if (!job || !job->document) return 0;
  MailMergeState &merge = job->merge;
  merge.file = openMergeFile(job->mergepath);
  if (!merge.file) {
    // The user is asked once: a chosen file that does not open either fails
    // the pass, since asking again for an answer a script or the dialog
    // gives unchanged would never end.
    const std::string chosen = print::chooseMergeFile(job->mergepath);
    if (chosen.empty() || !takeMergePath(*job, chosen)) return 0;
    merge.file = openMergeFile(job->mergepath);
    if (!merge.file) return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
  }
  const uint32_t size = TV_GetFileSizeFH(merge.file);
  merge.capacity = std::min<uint32_t>(size, MAILMERGE_BUFFERSIZE);
  // An empty file still gets a buffer: it merely holds no record.
  merge.buffer = static_cast<uint8_t *>(TV_MAlloc(vlmApp, std::max<uint32_t>(merge.capacity, 1)));
  if (!merge.buffer) {
    TV_CloseFile(merge.file);
    merge.file = nullptr;
    return 0;
  }
  merge.lineend = 0;
  merge.at = {size, 0, 0, 0, 0};
  merge.saved = merge.at;
  return 1;
}

int32_t VLM_GetNextMailMerge(PrintJob *job, uint16_t *more) {
  if (more) *more = 0;
  if (!job || !more || !job->merge.file || !job->merge.buffer) return 0;
  MailMergeState &merge = job->merge;
  MailMergeLocation &at = merge.at;
  MergeField field;
  for (;;) {
    if (job->rangegiven && at.record > job->lastrecord) return 1;
    if (at.readpos >= at.inbuffer) {
      if (!refill(*job)) return 0;
      if (at.inbuffer == 0) {
        // The last record may end with the file instead of a line end.
        if (field.length == 0) return 1;
        if (!field.finish(*job)) return 0;
        ++at.record;
        *more = 1;
        return 1;
      }
    }
    const uint8_t c = merge.buffer[at.readpos++];
    if (job->rangegiven && at.record < job->firstrecord) {
      // Records before the range are only counted.
      if (!endsRecord(c)) continue;
      if (!merge.lineend) merge.lineend = c;
      if (c == merge.lineend) ++at.record;
      continue;
    }
    if (c == kMergeTab) {
      if (!field.finish(*job)) return 0;
    } else if (endsRecord(c)) {
      if (merge.lineend && c != merge.lineend) continue;
      merge.lineend = c;
      if (!field.finish(*job)) return 0;
      ++at.record;
      *more = 1;
      return 1;
    } else {
      field.append(c);
    }
  }
}

int32_t VLM_GetFirstMailMerge(PrintJob *job, uint16_t *more) { return VLM_GetNextMailMerge(job, more); }

int32_t VLM_SaveMailMergeLocation(PrintJob *job) {
  if (job) job->merge.saved = job->merge.at;
  return 1;
}

int32_t VLM_RestoreMailMergeLocation(PrintJob *job) {
  if (!job || !job->merge.file || !job->merge.buffer) return 0;
  MailMergeState &merge = job->merge;
  const MailMergeLocation &saved = merge.saved;
  if (saved.bufferpos != merge.at.bufferpos) {
    if (saved.inbuffer > merge.capacity ||
        !TV_SeekFile(merge.file, static_cast<int32_t>(saved.bufferpos), OSFILE_SEEK_START) ||
        !TV_ReadFile(merge.file, merge.buffer, saved.inbuffer))
      return 0;
  }
  merge.at = saved;
  return 1;
}

int32_t VLM_EndMailMerge(PrintJob *job) {
  if (!job) return 1;
  TV_MFree(job->merge.buffer);
  job->merge.buffer = nullptr;
  TV_CloseFile(job->merge.file);
  job->merge.file = nullptr;
  return 1;
}

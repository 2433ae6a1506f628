// iff-foreign: what the filters of foreign IFF texts and documents share
// (FTXT and the word-processor imports): the walk that finds the filter's
// form among nested FORM and CAT containers and hands each chunk to the
// filter's table, the options of a text import and of an IFF export with
// their panels, and the export entry that starts the IFF writer.
//
// The walker knows nothing of any chunk's contents; it reads headers,
// seeks over what no table names and never reads past the container it
// walks. Nothing here is exported: the library is linked into each filter.
#ifndef TALVENOR_IFF_FOREIGN_H
#define TALVENOR_IFF_FOREIGN_H

#include <cstddef>
#include <cstdint>

#include "TextFrame.h"

namespace talvenor::iffforeign {

// ------------------------------------------------------------------ walker

struct WalkState;

// A chunk handler is called with the file at the chunk's first data byte
// and the chunk's length; a form handler after a nested FORM's type, with
// the length less the type. Nonzero is success.
using ChunkHandler = int32_t (*)(WalkState &state, uint32_t length);

// {id, handler} rows ended by id 0; ids are the four characters read as a
// big-endian number. The first matching row wins.
struct ChunkEntry {
  uint32_t id;
  ChunkHandler handler;
};

// What every walk needs; a filter's load state derives from it.
struct WalkState {
  FileHandle *file = nullptr;
  void *progress = nullptr;  // the busy requester, or none
  uint32_t progressMax = 0;  // bytes of the filter's form
  uint32_t progressPos = 0;  // of them read before the current chunk
  uint32_t formType = 0;     // the form searched for
  // The id of the container recursive_load enters next ("FORM" or "CAT "):
  // a CAT's type only hints at what it holds, so it is never the form.
  uint32_t container = IFF_ID('F', 'O', 'R', 'M');
  const ChunkEntry *chunks = nullptr;  // openc_func
  const ChunkEntry *forms = nullptr;   // openf_func: nested forms by type
  // Set once the filter's form was entered: a walk that failed inside it
  // ends the search instead of reading on from within the failed form.
  bool entered = false;
  // Set when a read or a seek of the walk failed (the file is cut short or
  // unreadable), as against a walk that found no form of the type.
  bool readFailed = false;
  int depth = 0;
};

// Nesting deeper than this is taken for damage: no real file nests so
// deep, and a hostile one must not exhaust the stack.
constexpr int kMaxDepth = 64;

// The container whose type is next in the file, `length` bytes with its
// type: 1 when the filter's form was found in it and walked successfully.
int32_t recursive_load(WalkState &state, uint32_t length);
// The chunks of the current form, `length` bytes: 1 when all were read.
int32_t parse_form(WalkState &state, uint32_t length);
// The handler of the "FORM" chunk: a nested form through the form table.
int32_t open_FORM(WalkState &state, uint32_t length);

// Reads a big-endian 32-bit number; false on a read failure.
bool readU32(FileHandle *file, uint32_t &value);

// ----------------------------------------------------------------- options

// Call tags of the options besides the frame's.
constexpr uint32_t kTagOptionsAction = TAG_USER + 0x18;

// The options of a word-processor import, and the record the load panel's
// read action answers.
struct TextImportOptions {
  uint16_t convertQuote;
  uint16_t convertDash;
  uint16_t retainFormat;
  char textcode[textfilter::kCodecNameSize];
};
// The options of an IFF export, in the same layout.
using TextExportOptions = TextImportOptions;

// Defaults, the panel's record (freed), the script's words, the host's
// plain-text request, then the words added to a command being recorded.
// Some filters start with RETAINFORMAT off.
void get_loadparam(apphandle app, const TagItem *tags, TextImportOptions &options, bool retainFormat = true);
void get_saveparam(apphandle app, const TagItem *tags, TextExportOptions &options);

// The switches' words of a command being recorded.
void recordSwitch(MacroCmd *command, const char *name, uint16_t value);
void recordCodec(MacroCmd *command, const char *codec);

// What a panel's read action found in its controls; the filter makes its
// own record of it (freed by the next call as MODTAG_Options).
struct PanelValues {
  uint16_t control100, control101, control102, control103;
  char textcode[textfilter::kCodecNameSize];
};
using MakeRecordFunc = uintptr_t (*)(apphandle app, const PanelValues &values);

// How a filter's panels differ from the shared ones.
struct PanelTraits {
  uint16_t noCodecEntry;  // entry of string table 101 naming "no codec"
  bool lineFeedSwitch;    // the load panel has control 102 (off)
  bool formatPopup;       // the save panel has control 110 (first entry)
  MakeRecordFunc loadRecord;
  MakeRecordFunc saveRecord;
};

// The options panels by the call's action (create, free, read, drop);
// `moduleTags` make the module's own record, which holds its resources.
uintptr_t optionsGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load,
                     const PanelTraits &traits);

// The shared panels of the word-processor imports (TextImportOptions).
uintptr_t loadgui(apphandle app, const TagItem *tags, const TagItem *moduleTags, uint16_t noCodecEntry = 1);

// ------------------------------------------------------------------ export

// The host functions an IFF export calls, beyond resolving its source.
using GetAttrFunc = int32_t (*)(void *node, const TagItem *tags);
using ReadTextFunc = textfilter::ReadTextFunc;

// What a filter's format writer works with; it sets the character set.
struct IffSaveContext {
  apphandle app;
  IFFWriter *writer;
  FileHandle *file;
  void *source;
  CharacterSetTable *charset;
  uint32_t charsetId;
  VLMHost_NewResolveFunc resolve;  // host function 66
  ReadTextFunc readText;           // 24
  GetAttrFunc getAttr;             // 16
  TextExportOptions options;
  const ModuleFunction *host;
  const textfilter::TextFilterInstance *instance;
};
using FormatWriter = int32_t (*)(IffSaveContext &context, void *source);

// The export entry: the call's tags and host functions, the options, the
// source, the IFF writer on the file around the filter's writer. Answers
// the writer's result; 0 when anything it needs is missing.
uintptr_t save(apphandle app, const TagItem *tags, FormatWriter writer);

}  // namespace talvenor::iffforeign

#endif

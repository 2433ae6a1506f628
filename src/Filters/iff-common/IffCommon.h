/* IffCommon.h: what the native filters (iff-ilus, iff-ctxt, iff-doc) share
 * of their IFF forms: big-endian fields, counted strings (vstr), PUNK lists,
 * the chunk walker over {id, handler} tables, the information, file-link,
 * revision, variable, style-tag, version and extension chunks, nesting a
 * form through another filter, and the progress display of a load.
 *
 * Each filter keeps its own load and save state, derived from LoadContext
 * and SaveContext, and describes where it differs from the others in one
 * FilterTraits record. Nothing here is exported: the library is linked into
 * each filter. Every call answers 1 on success and 0 on failure; a reader
 * never reads past the part it was given, and a writer fails rather than
 * write a part cut short.
 */
#ifndef TALVENOR_IFF_COMMON_H
#define TALVENOR_IFF_COMMON_H

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "TalvenorModule.h"
#include "VellumetHost.h"

/* The host's counted text: a 32-bit byte count and the bytes. It is the
 * program's own type, declared as the program declares it and outside any
 * namespace: a host function called through a filter's pointer must have
 * the very type it was defined with. */
#ifndef TALVENOR_FILTER_VSTR
#define TALVENOR_FILTER_VSTR
struct VStr {
  uint32_t length;
  uint8_t text[];
};
#endif

namespace talvenor::iff {

/* ------------------------------------------------------------ identifiers */

constexpr uint32_t kFORM = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kCAT = IFF_ID('C', 'A', 'T', ' ');
constexpr uint32_t kVERS = IFF_ID('V', 'E', 'R', 'S');
constexpr uint32_t kNAME = IFF_ID('N', 'A', 'M', 'E');
constexpr uint32_t kANNO = IFF_ID('A', 'N', 'N', 'O');
constexpr uint32_t kAUTH = IFF_ID('A', 'U', 'T', 'H');
constexpr uint32_t kCOPY = IFF_ID('(', 'C', ')', ' ');
constexpr uint32_t kFILE = IFF_ID('F', 'I', 'L', 'E');
constexpr uint32_t kREVS = IFF_ID('R', 'E', 'V', 'S');
constexpr uint32_t kVARI = IFF_ID('V', 'A', 'R', 'I');
constexpr uint32_t kCTAG = IFF_ID('C', 'T', 'A', 'G');
constexpr uint32_t kXDAT = IFF_ID('X', 'D', 'A', 'T');
constexpr uint32_t kXTND = IFF_ID('X', 'T', 'N', 'D');
constexpr uint16_t kRV = IFF_PUNKID('R', 'V');
constexpr uint16_t kVA = IFF_PUNKID('V', 'A');
constexpr uint16_t kTG = IFF_PUNKID('T', 'G');

/* The version this system writes; a form of kRefusedVersion or later is
 * refused. A form without a version chunk is version 1. */
constexpr uint32_t kWrittenVersion = 2;
constexpr uint32_t kWrittenRevision = 1;
constexpr uint32_t kRefusedVersion = 3;

/* Call tags of the native filters besides the loader's MODTAG_ ones. */
constexpr uint32_t kTagSharedProgress = TAG_USER + 0x97; /* the caller's progress requester */
constexpr uint32_t kTagProgressBase = TAG_USER + 0x98;   /* where the nested form's share starts */
constexpr uint32_t kTagProgressRange = TAG_USER + 0x99;  /* how much of the bar the nested form fills */
constexpr uint32_t kTagRecordCommand = TAG_USER + 0x1D;  /* command that records the options used, 0 none */

/* Host attribute tags of the shared chunks. */
constexpr uint32_t kAttrFilterName = 0x80000004u;
constexpr uint32_t kAttrName = 0x80000029u;
constexpr uint32_t kAttrDescription = 0x8000002Au;
constexpr uint32_t kAttrAuthor = 0x8000002Bu;
constexpr uint32_t kAttrCopyright = 0x8000002Cu;
constexpr uint32_t kAttrFileLink = 0x8000002Eu;
constexpr uint32_t kAttrXDataId = 0x800000C4u;
constexpr uint32_t kAttrXData = 0x800000C5u;

/* Host functions the shared chunks call, beyond VellumetHost.h's ids. */
constexpr uint32_t kHostNewVariable = 70;
constexpr uint32_t kHostGetVariable = 71;

/* Largest part data a PUNK's or a vstr's 16-bit count can give. */
constexpr uint32_t kMaxCounted = 0xFFFF;

/* ------------------------------------------------------------ byte order */

uint16_t getU16(const uint8_t *bytes);
uint32_t getU32(const uint8_t *bytes);
int32_t getI32(const uint8_t *bytes);
int16_t getI16(const uint8_t *bytes);
void putU16(uint8_t *bytes, uint16_t value);
void putU32(uint8_t *bytes, uint32_t value);

/* A part's data and its pad byte. */
inline uint64_t paddedSize(uint32_t size) { return uint64_t{size} + (size & 1u); }

/* The bytes of one record as they go into a file, built field by field. */
class Bytes {
 public:
  Bytes &u8(uint8_t value);
  Bytes &u16(uint16_t value);
  Bytes &u32(uint32_t value);
  Bytes &i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
  Bytes &raw(const void *data, size_t length);
  Bytes &zeros(size_t count);
  const uint8_t *data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  void clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

/* ----------------------------------------------------------------- texts */

/* The host's counted text (struct VStr, below). */
using VStr = ::VStr;

/* A VStr of our own, followed by one zero byte so that it also serves as a
 * terminated string. */
class OwnedVStr {
 public:
  OwnedVStr() : OwnedVStr(nullptr, 0) {}
  OwnedVStr(const void *text, uint32_t length);
  const VStr *get() const { return reinterpret_cast<const VStr *>(block_.data()); }
  VStr *get() { return reinterpret_cast<VStr *>(block_.data()); }
  uint32_t length() const { return get()->length; }
  const char *c_str() const { return reinterpret_cast<const char *>(get()->text); }
  uint8_t *text() { return get()->text; }

 private:
  std::vector<uint32_t> block_;  // words, so that the count is aligned
};

/* The file link of a node as the host exchanges it. */
using FileLink = VLMFileLink;
constexpr uint16_t kLinkExternal = 0x0001;

/* --------------------------------------------------------- host functions */

using NewRevisionFunc = void *(*)(void *node, uint16_t kind, uint32_t date, uint32_t time, uint16_t major,
                                  uint16_t minor, const VStr *user, const VStr *description);
using GetRevisionFunc = int32_t (*)(void *revision, uint16_t *kind, uint32_t *date, uint32_t *time, uint16_t *major,
                                    uint16_t *minor, VStr **user, VStr **description);
using NewTagFunc = void *(*)(void *node, uint16_t kind, uint32_t flags, const VStr *name, const VStr *next,
                             const uint8_t *data, uint32_t length);
using GetTagFunc = int32_t (*)(void *tag, uint16_t *kind, uint16_t *flags, VStr **name, VStr **next, MHandle data,
                               uint32_t *length);
/* The flags of a new variable are a full 32-bit word, as the host takes them. */
using NewVariableFunc = void *(*)(void *node, uint16_t kind, uint32_t flags, const VStr *name, const uint8_t *data,
                                  uint32_t length);
using GetVariableFunc = int32_t (*)(void *variable, uint16_t *kind, uint16_t *flags, VStr **name, MHandle data,
                                    uint32_t *length);
using LoadObjectDataFunc = uintptr_t (*)(void *object, const void *data, uint32_t size);

/* A function of the host table by id, NULL when the table lacks it. */
template <typename F>
F hostFunction(const ModuleFunction *table, uint32_t id) {
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

/* -------------------------------------------------------- filter traits */

struct LoadContext;

/* Where the three filters differ in what they share. */
struct FilterTraits {
  uint32_t formType;        /* the filter's own form: "ILUS", "CTXT", "DOC " */
  uint16_t dataKind;        /* the data kind it resolves its target for (MODSUB_FILTER_) */
  uint32_t tagFlagsAdded;   /* or-ed into the flags of every style tag read */
  uint32_t revisionNameMax; /* a revision user name longer than this is passed empty; 0: no limit */
  uint16_t alertButtons;    /* entry of the filter's string table naming the alert's buttons */
  uint16_t alertTooNew;     /* entry of the alert for a form of a refused version */
  /* Where information chunks (NAME ... FILE, XTND) go; NULL: the load target. */
  void *(*informationTarget)(LoadContext &context);
  /* Where revisions, style tags and variables go; NULL: the load target. */
  void *(*listTarget)(LoadContext &context);
};

/* -------------------------------------------------------------- progress */

/* The progress of one load: a requester of the call's own, or a share of
 * the caller's (nested forms). */
struct Progress {
  void *requester = nullptr;
  bool shared = false;
  bool rangeGiven = false;
  uint32_t base = 0;
  uint32_t range = 0;
  uint32_t total = 0; /* bytes of the filter's form */
  uint32_t done = 0;  /* bytes of it read so far */
};

/* ----------------------------------------------------------------- loading */

/* Converts style-tag, fill and text data of an older form into the current
 * command codes; answers true with `out` filled when it converted anything. */
using ConvertFunc = bool (*)(LoadContext &context, std::span<const uint8_t> data, std::vector<uint8_t> &out);

/* What a load or save call works with: the call's tags, the filter's own
 * record (its string table 102), and the node it fills or writes. */
struct CallContext {
  apphandle app = nullptr;
  apphandle strings = nullptr;
  WindowHandle *window = nullptr;
  FileHandle *file = nullptr;
  const ModuleFunction *host = nullptr;
  const TagItem *tags = nullptr;
  const FilterTraits *traits = nullptr;
  void *target = nullptr;
};

/* Takes the call's window, file and host table, checks that the host has
 * every function of `required` and resolves the target for the filter's
 * data kind and the operation (MODCMD_Load or MODCMD_Save); 0 when any of
 * them is missing. */
int32_t beginCall(CallContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required, uint32_t operation);

/* What every chunk handler of a load sees. A filter's own state derives from
 * it and its handlers cast back (see handler<>). */
struct LoadContext : CallContext {
  uint32_t version = 1;
  uint32_t revision = 0;
  Progress progress;
  ConvertFunc convert = nullptr; /* NULL: convertVersion1 */
  VLMHost_AttrFunc setAttr = nullptr;
  NewRevisionFunc newRevision = nullptr;
  NewTagFunc newTag = nullptr;
  NewVariableFunc newVariable = nullptr;
  LoadObjectDataFunc loadObjectData = nullptr;
};

/* Starts a load: the call's window, file, host table and target (resolved
 * through the host for the filter's data kind), the host functions of the
 * shared chunks and the progress display. 0 when a tag, a host function of
 * `required` or the target is missing; the file is not touched. */
int32_t beginLoad(LoadContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required);

/* A chunk handler gets the chunk's data size; the file stands at its data.
 * It may read less than the chunk. */
using ChunkHandler = int32_t (*)(LoadContext &context, uint32_t size);
struct ChunkEntry {
  uint32_t id; /* 0 ends a table */
  ChunkHandler open;
};

/* Adapts a handler of a filter's own state to the table's shape. */
template <class State, int32_t (*Handler)(State &, uint32_t)>
int32_t handler(LoadContext &context, uint32_t size) {
  return Handler(static_cast<State &>(context), size);
}

/* Walks the chunks of a form (the file past its type), `remaining` bytes,
 * calling the table's handler of each known id and skipping the others. A
 * chunk larger than what remains ends the walk with success; a header whose
 * id is no IFF id (damage) fails it. */
int32_t parseForm(LoadContext &context, const ChunkEntry *table, uint32_t remaining);

/* The file stands at the start of a file or of a nested FORM or CAT: finds
 * the first form of the filter's type in it (at any depth) and has
 * `readForm` read it, the file past the type. */
int32_t loadForm(LoadContext &context, int32_t (*readForm)(LoadContext &context, uint32_t remaining));

/* The check of a load: 2 when the header or the file holds a form of the
 * type, 1 when only a file could tell and there is none, else 0. */
uintptr_t checkForm(const TagItem *tags, uint32_t formType);

/* Reading within a part: exact reads, and reads of a fixed record of which
 * the part may hold less (the rest of `out` is zeroed). */
bool readExact(FileHandle *file, void *buffer, uint32_t length);
bool readFixed(FileHandle *file, uint32_t available, void *out, uint32_t length);
bool readU16(FileHandle *file, uint16_t &value);
bool readU32(FileHandle *file, uint32_t &value);
bool skipBytes(FileHandle *file, uint64_t count);
bool readAll(FileHandle *file, uint32_t size, std::vector<uint8_t> &out);
/* The start of a record read whole, copied into a fixed record of `length`
 * bytes, zeroed beyond what the record holds; answers the bytes taken. */
size_t takeFixed(const std::vector<uint8_t> &bytes, void *out, size_t length);

/* One vstr of the file, NULL-free: false on a read failure. */
bool readvstr(FileHandle *file, OwnedVStr &out);
/* A vstr from the bytes of a record: false when it runs past `end`. */
bool takevstr(const uint8_t *&cursor, const uint8_t *end, OwnedVStr &out);

/* Walks the PUNKs of a chunk of `size` bytes, calling `each` with the PUNK's
 * id and data size while the file stands at its data. A PUNK running past
 * the chunk ends the walk with success; `each` answering 0 fails it. */
int32_t forEachPunk(LoadContext &context, uint32_t size,
                    const std::function<int32_t(uint16_t id, uint32_t size)> &each);

/* The shared chunk readers. openVSTR sets the chunk as a text under `tag`. */
int32_t openVSTR(LoadContext &context, uint32_t size, uint32_t tag);
int32_t open_NAME(LoadContext &context, uint32_t size);
int32_t open_ANNO(LoadContext &context, uint32_t size);
int32_t open_AUTH(LoadContext &context, uint32_t size);
int32_t open__C_b(LoadContext &context, uint32_t size);
int32_t open_FILE(LoadContext &context, uint32_t size);
int32_t open_REVS(LoadContext &context, uint32_t size);
/* One "RV" record of a REVS chunk, as open_REVS hands it to the host. */
struct RevisionRecord {
  uint16_t kind = 0;
  uint32_t date = 0, time = 0;
  uint16_t major = 0, minor = 0;
  OwnedVStr user, description;
};
/* Reads the records of a REVS chunk, handing each to `each`. */
int32_t readREVS(LoadContext &context, uint32_t size, const std::function<int32_t(const RevisionRecord &)> &each);
/* Makes one revision of `owner` from a record. */
int32_t newRevision(LoadContext &context, void *owner, const RevisionRecord &record);
int32_t open_VARI(LoadContext &context, uint32_t size);
int32_t open_CTAG(LoadContext &context, uint32_t size);
int32_t open_VERS(LoadContext &context, uint32_t size);
int32_t open_XTND(LoadContext &context, uint32_t size);
/* The object's own data, handed to its kind. */
int32_t open_XDAT(LoadContext &context, uint32_t size, void *object);

/* Command data as the host takes it: converted when the form is older.
 * Answers the data to use (`data` itself or `converted`). */
std::span<const uint8_t> currentData(LoadContext &context, std::span<const uint8_t> data,
                                     std::vector<uint8_t> &converted);

/* The version-1 conversion of command data (text, style tags, fill and
 * stroke data): true with `out` filled when it converted anything. */
bool convertVersion1(LoadContext &context, std::span<const uint8_t> data, std::vector<uint8_t> &out);

/* ------------------------------------------------------------------ saving */

struct SaveContext : CallContext {
  IFFWriter *writer = nullptr;
  MHandle scratch = nullptr; /* reused by every record that fetches variable-length data */
  VLMHost_AttrFunc getAttr = nullptr;
  VLMHost_AttrFunc setAttr = nullptr;
  VLMHost_ChildFunc getChild = nullptr;
  VLMHost_NodeFunc getNext = nullptr;
  VLMHost_TypeFunc getType = nullptr;
  GetRevisionFunc getRevision = nullptr;
  GetTagFunc getTag = nullptr;
  GetVariableFunc getVariable = nullptr;
};

/* Starts a save: the call's tags, target, the shared host functions, the
 * scratch handle and the IFF writer on the call's file. endSave ends the
 * writer and frees the scratch handle whatever happened. */
int32_t beginSave(SaveContext &context, apphandle app, const TagItem *tags, const FilterTraits &traits,
                  std::span<const uint32_t> required);
void endSave(SaveContext &context);

/* The bytes of the scratch handle after a host function filled it. */
std::span<const uint8_t> scratchBytes(const SaveContext &context, uint32_t length);
/* Empties the scratch handle. */
bool resetScratch(SaveContext &context);

int32_t writeChunk(SaveContext &context, uint32_t id, const void *data, uint32_t length);
int32_t writePunk(SaveContext &context, uint16_t id, const void *data, uint32_t length);
/* Appends a vstr to a record: false when the text is longer than a vstr holds. */
bool putvstr(Bytes &bytes, const VStr *text);
int32_t writevstr(SaveContext &context, const VStr *text);
int32_t writeVERS(SaveContext &context);
/* NAME, ANNO, AUTH, "(C) " (each when not empty) and FILE of a node. */
int32_t save_info(SaveContext &context, void *node);
int32_t write_FILE(SaveContext &context, const FileLink &link, const char *filterName);
/* The lists of a node: nothing when it has none. */
int32_t save_REVS(SaveContext &context, void *owner);
int32_t save_VARI(SaveContext &context, void *owner);
int32_t save_CTAG(SaveContext &context, void *owner);

/* ----------------------------------------------------------------- nesting */

/* A filter opened by internal name into a slot of the caller's instance,
 * once; false when the module loader has no such filter. */
bool openNestedFilter(apphandle app, List *&slot, const char *name, uint32_t subtype);
void closeNestedFilter(List *&slot);

/* Alerts with an entry of the filter's string table. */
void showAlert(apphandle strings, WindowHandle *window, const FilterTraits &traits, uint16_t message);

/* The file stands past the header and type of a nested FORM of `size`
 * bytes (type included): the filter in `slot` loads it into `target`. The
 * file is left where the filter left it. */
int32_t loadNested(LoadContext &context, List *slot, const char *name, uint32_t kind, void *target, uint32_t size);

/* The filter in `slot` writes `node` as a whole form at the file's position;
 * the IFF writer is told the bytes it wrote. */
int32_t saveNested(SaveContext &context, List *slot, const char *name, uint32_t kind, void *node);

/* Before each chunk: moves the bar; false when the user cancelled. */
bool stepProgress(LoadContext &context);

}  // namespace talvenor::iff

#endif

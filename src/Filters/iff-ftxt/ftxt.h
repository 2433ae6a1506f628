// iff-ftxt: what the IFF FTXT filter's files share: its options, the state
// of one import with its staging buffer, and its entry points. The
// character-stream conversion and the staging buffer serve the
// word-processor imports too.
#ifndef TALVENOR_FTXT_H
#define TALVENOR_FTXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "IffForeign.h"

namespace talvenor::ftxt {

constexpr uint32_t kFTXT = IFF_ID('F', 'T', 'X', 'T');
constexpr uint32_t kCSET = IFF_ID('C', 'S', 'E', 'T');
constexpr uint32_t kCHRS = IFF_ID('C', 'H', 'R', 'S');
constexpr uint32_t kUTF8 = IFF_ID('U', 'T', 'F', '8');

// The options of a load, and the record the load panel's read action
// answers. RETAINFORMAT is accepted and read by nothing here.
struct FtxtLoadOptions {
  uint16_t convertQuote;
  uint16_t convertDash;
  uint16_t lineHasLF;
  uint16_t retainFormat;
  char textcode[textfilter::kCodecNameSize];
};
using FtxtSaveOptions = iffforeign::TextExportOptions;

void get_loadparam(apphandle app, const TagItem *tags, FtxtLoadOptions &options);

// The staging buffer: converted characters collect here and join the
// gathered text about a hundred bytes at a time.
constexpr size_t kStagingSize = 112;
constexpr uint32_t kStagingFlush = 101;

// The working record of one import, made for the call and freed by it.
struct FtxtLoadState : iffforeign::WalkState {
  apphandle app = nullptr;
  void *target = nullptr;
  const ModuleFunction *host = nullptr;
  VLMHost_NewResolveFunc resolve = nullptr;
  textfilter::WriteTextFunc writeText = nullptr;
  VLMHost_AttrFunc setAttr = nullptr;
  CharacterSetTable *charset = nullptr;
  uint32_t charsetId = 0;
  bool utf8Read = false;
  MHandle text = nullptr;  // the CommandString gathered so far
  uint32_t length = 0;
  uint8_t staging[kStagingSize] = {};
  uint32_t stagingPos = 0;
  uint32_t stagingCount = 0;
  MHandle chunk = nullptr;  // the copy of the chunk being converted
  uint32_t chunkLeft = 0;   // its bytes not yet converted
  uint32_t chunkLength = 0;
  FtxtLoadOptions options{};
  // The information chunks read, by their attribute tags: set on the
  // target only once the whole form was read.
  std::vector<std::pair<uint32_t, std::string>> info;
};

// One chunk of text in the set into the gathered text; 1 on success.
int32_t load_text(FtxtLoadState &state, uint32_t length, CharacterSetTable *set);
// The staging buffer onto the gathered text; 0 when the text cannot grow
// or the user cancelled (the chunk's copy is then freed).
int32_t flushbuffer(FtxtLoadState &state);

// The whole FTXT form of the source; 1 on success.
int32_t save_FTXT(iffforeign::IffSaveContext &context, void *source);

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

}  // namespace talvenor::ftxt

#endif

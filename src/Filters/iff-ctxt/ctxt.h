// iff-ctxt: the program's native text files, FORM "CTXT", and the text of
// every article inside a native document. What the filter's three files
// share: its instance, its parameters, and the traits its reader and
// writer give the native forms' common code.
#ifndef TALVENOR_IFF_CTXT_H
#define TALVENOR_IFF_CTXT_H

#include "IffCommon.h"

namespace talvenor::iff::ctxt {

constexpr uint32_t kCTXT = IFF_ID('C', 'T', 'X', 'T');
constexpr uint32_t kILUS = IFF_ID('I', 'L', 'U', 'S');
constexpr uint32_t kARTI = IFF_ID('A', 'R', 'T', 'I');

// Entries of the filter's string table of alerts.
constexpr uint16_t kAlertButtons = 1;
constexpr uint16_t kAlertNoDrawingsOnLoad = 2;
constexpr uint16_t kAlertNoDrawingsOnSave = 3;
constexpr uint16_t kAlertTooNew = 4;

// Call tags of a text filter besides the loader's.
constexpr uint32_t kTagArgumentCount = TAG_USER + 0x1E;
constexpr uint32_t kTagArguments = TAG_USER + 0x1F;
constexpr uint32_t kTagPlainText = TAG_USER + 0xEA;

// Host functions of text.
using WriteTextFunc = int32_t (*)(void *node, const uint8_t *data, uint32_t length);
using ReadTextFunc = int32_t (*)(void *node, MHandle out, uint32_t *length);

// One per module list that opened the filter.
struct Instance {
  apphandle app;
  apphandle strings;  // the filter's own record: its string tables
  List *codecs;       // every text codec engine, opened with the instance; may be none
  List *ilus;         // iff-ilus, opened on first need
};

uintptr_t load(apphandle app, const TagItem *tags);
uintptr_t save(apphandle app, const TagItem *tags);

// The options of one load or save: kept for scripts, and the codec engine
// that takes the text in place of the host's text functions.
constexpr size_t kCodecNameSize = 32;
struct Parameters {
  uint16_t retainFormat;
  char codec[kCodecNameSize];
};

// What the call asks, from its tags: the requester's record, the script's
// words and the host's plain-text request; recorded in the call's command
// when it gives one. False when a codec name does not fit.
bool callParameters(apphandle app, const TagItem *tags, Parameters &parameters);

// The record a codec engine reads or fills.
struct CodecCall {
  void *node;
  MHandle text;
  uint32_t length;
  uint32_t reserved[2];
};

extern const FilterTraits traits;

}  // namespace talvenor::iff::ctxt

#endif

// Text data written by earlier versions of the native forms, turned into
// the text command set of today before it reaches the program.
//
// Version 1 (and 0, and a form without a VERS chunk) wrote older command
// codes: every native filter converts its texts, style tags and paint data
// with convertVersion1. Version 2 revision 0 stored inline objects by an id
// of the file, and later revisions store current data whose inline objects
// must still be found again: iff-ctxt alone reads those, with
// convertVersion2 and rebuildText, or convertText, which picks by version.
//
// Every routine reads its input only within the given bytes, whatever they
// say, and answers false only when memory ran out or the data nest deeper
// than a command string can hold; a cancel through the progress callback
// ends a conversion early with what it made so far (`cancelled` says so).
#ifndef TALVENOR_IFF_TEXTVERSION_H
#define TALVENOR_IFF_TEXTVERSION_H

#include <cstdint>
#include <memory>
#include <span>

#include "TalvenorApp.h"

namespace talvenor::iff {

// Asked after every 300 bytes of input by the outermost conversion, with
// the bytes consumed so far; false stops the conversion (the user cancelled).
using ConversionProgress = bool (*)(void *user, uint32_t consumed);
// The value an inline object's command carries today for the id it was
// stored with (0 when no object of the text has that id).
using ObjectResolver = uint32_t (*)(void *user, uint32_t id);

struct TextConversion {
  // iff-ctxt's own reading of version-1 texts: optical margin alignment and
  // hanging punctuation (codes 73 and 74) are switched off.
  bool clearOpticalSwitches = false;
  ConversionProgress progress = nullptr;
  ObjectResolver resolve = nullptr;  // required by convertVersion2 and rebuildText
  void *user = nullptr;
  bool cancelled = false;  // out
};

struct FreeBlock {
  void operator()(uint8_t *block) const { TV_MFree(block); }
};

// A converted copy: a block of the framework's memory and its length.
struct ConvertedText {
  std::unique_ptr<uint8_t, FreeBlock> bytes;
  uint32_t length = 0;
};

bool convertVersion1(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out);
bool convertVersion2(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out);
// Current data holding an inline object or a payload of 64 KiB or more is
// built again with every inline object resolved; other data is left as it
// is stored: `out.bytes` stays empty.
bool rebuildText(std::span<const uint8_t> data, TextConversion &how, ConvertedText &out);
// The routine a form of this version and revision needs; `out.bytes` stays
// empty when the data are to be used as stored.
bool convertText(uint32_t version, uint32_t revision, std::span<const uint8_t> data, TextConversion &how,
                 ConvertedText &out);

}  // namespace talvenor::iff

#endif

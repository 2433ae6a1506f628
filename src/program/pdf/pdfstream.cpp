// PDF streams and string values. Every stream passes through the same
// chain of up to three layers: compressed first, then armoured in ASCII,
// then enciphered. A reader deciphers a stream's bytes before it applies
// any of its filters, so the cipher has to be the last layer: armour
// written over enciphered bytes would be read as garbage. Each layer is a
// stream plug-in, or a view of the layer below where it does not apply.
//
// A chain is built in memory and the result written to the file with the
// writer's checked writes: whatever the plug-ins write ends up either in
// the file whole or failing the export.
#include <cstring>
#include <memory>

#include "pdf/pdf.h"

namespace {

struct CloseFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};
using OpenFile = std::unique_ptr<FileHandle, CloseFile>;

struct FreeHandle {
  void operator()(MemoryHandle *handle) const { OS_FreeMemoryHandle(handle); }
};
using OwnedHandle = std::unique_ptr<MemoryHandle, FreeHandle>;

bool encodingApplies(const PDFWriter *writer, int32_t binary, int32_t encryption, int32_t compression) {
  return (binary || encryption || compression) &&
         (writer->encoding == PDFENCODING_ASCII85 || writer->encoding == PDFENCODING_ASCIIHEX);
}

// The layers of one chain over a memory file, closed top first.
class Chain {
 public:
  Chain(PDFWriter *writer, PDFObjectRef *object, int32_t binary, int32_t encryption, int32_t compression,
        bool differenced)
      : memory_(OS_AllocateMemoryHandle(0)), compressing_(compression == PDFCOMPRESS_FLATE) {
    if (!memory_) return;
    base_.reset(TV_OpenMHandleFile(writer->app, memory_.get(), OSFILE_MODE_CREATE, TAG_END));
    if (!base_) return;
    encryption_.reset(pdf_encryption_openstream(writer, base_.get(), object));
    if (!encryption_) return;
    encoding_.reset(pdf_encoding_openstream(writer, encryption_.get(), binary, encryption, compression));
    if (!encoding_) return;
    compression_.reset(compressing_ && differenced ? TV_OpenStream(writer->app, "ZLib:differenced", OSFILE_MODE_CREATE,
                                                                   encoding_.get(), TAG_END)
                                                   : pdf_compression_openstream(writer, encoding_.get(), compression));
  }
  ~Chain() { close(); }
  Chain(const Chain &) = delete;
  Chain &operator=(const Chain &) = delete;

  bool opened() const { return compression_ != nullptr; }
  bool write(const void *data, uint32_t length) {
    return length == 0 || TV_WriteFile(compression_.get(), data, length) != 0;
  }
  // Pads the data to a whole number of `group` bytes with `filler`.
  bool pad(uint32_t length, uint32_t group, uint8_t filler) {
    const uint32_t missing = (group - length % group) % group;
    const uint8_t bytes[4] = {filler, filler, filler, filler};
    return missing == 0 || write(bytes, missing);
  }
  // A compressor may still be working on what it was given, and its close
  // cannot report a failure: its flush waits for the work and does.
  bool flushed() { return !compressing_ || TV_FlushFile(compression_.get()) != 0; }
  // Closes the layers in order; the bytes made, in the memory handle.
  void close() {
    compression_.reset();
    encoding_.reset();
    encryption_.reset();
  }
  const uint8_t *bytes() const { return static_cast<const uint8_t *>(memory_->data); }
  uint32_t length() const { return base_ ? TV_GetFileSizeFH(base_.get()) : 0; }

 private:
  OwnedHandle memory_;
  OpenFile base_, encryption_, encoding_, compression_;
  bool compressing_;
};

// The literal-string form: a backslash before every backslash and
// parenthesis.
std::string literal(const char *text) {
  std::string out;
  for (const char *at = text; *at; ++at) {
    if (*at == '\\' || *at == '(' || *at == ')') out += '\\';
    out += *at;
  }
  return out;
}

std::string keyPrefix(const char *key) { return key ? std::string("/") + key + " " : std::string(); }

// Bytes through "hex-stream" and, when encrypting, "ARC4" under the
// object's key, after "/Key <"; the hex stream's close ends the value.
bool writeHexValue(PDFWriter *writer, PDFObjectRef *object, const char *key, const uint8_t *bytes, uint32_t length) {
  OwnedHandle memory(OS_AllocateMemoryHandle(0));
  if (!memory) return false;
  {
    OpenFile base(TV_OpenMHandleFile(writer->app, memory.get(), OSFILE_MODE_CREATE, TAG_END));
    if (!base) return false;
    OpenFile hex(TV_OpenStream(writer->app, "hex-stream", OSFILE_MODE_CREATE, base.get(), TAG_END));
    if (!hex) return false;
    OpenFile top(writer->encryption ? pdf_encryption_openstream(writer, hex.get(), object) : TV_OpenSubFile(hex.get()));
    if (!top) return false;
    if (length > 0 && !TV_WriteFile(top.get(), bytes, length)) return false;
    top.reset();
    hex.reset();
    const uint32_t size = TV_GetFileSizeFH(base.get());
    pdf_writestring(writer, (keyPrefix(key) + "<").c_str());
    return pdf_writedata(writer, memory->data, size) != 0;
  }
}

}  // namespace

// ----------------------------------------------------------------- layers

FileHandle *pdf_encoding_openstream(PDFWriter *writer, FileHandle *file, int32_t binary, int32_t encryption,
                                    int32_t compression) {
  if (!encodingApplies(writer, binary, encryption, compression)) return TV_OpenSubFile(file);
  const char *module = writer->encoding == PDFENCODING_ASCII85 ? "base85-stream" : "hex-stream";
  return TV_OpenStream(writer->app, module, OSFILE_MODE_CREATE, file, TAG_END);
}

FileHandle *pdf_encryption_openstream(PDFWriter *writer, FileHandle *file, PDFObjectRef *object) {
  if (!writer->encryption) return TV_OpenSubFile(file);
  uint8_t key[16];
  const uint32_t length = pdf_encryption_objectkey(writer, object, key);
  FileHandle *stream = TV_OpenStream(writer->app, "ARC4", OSFILE_MODE_CREATE, file, MODTAG_StreamKey, key,
                                     MODTAG_StreamKeyLength, length, TAG_END);
  std::memset(key, 0, sizeof key);
  return stream;
}

FileHandle *pdf_compression_openstream(PDFWriter *writer, FileHandle *file, int32_t compression) {
  if (compression != PDFCOMPRESS_FLATE) return TV_OpenSubFile(file);
  return TV_OpenStream(writer->app, "ZLib", OSFILE_MODE_CREATE, file, TAG_END);
}

const char *pdf_encoding_getfilterstring(PDFWriter *writer, int32_t binary, int32_t encryption, int32_t compression) {
  if (!encodingApplies(writer, binary, encryption, compression)) return "";
  return writer->encoding == PDFENCODING_ASCII85 ? "/ASCII85Decode" : "/ASCIIHexDecode";
}

const char *pdf_compression_getfilterstring(int32_t compression) {
  switch (compression) {
    case PDFCOMPRESS_FLATE: return "/FlateDecode";
    case PDFCOMPRESS_DCT: return "/DCTDecode";
    case PDFCOMPRESS_JPX: return "/JPXDecode";
    default: return "";
  }
}

int32_t pdf_stream_writefilterstring(PDFWriter *writer, int32_t binary, int32_t encryption, int32_t compression) {
  const char *encoding = pdf_encoding_getfilterstring(writer, binary, encryption, compression);
  const char *compressed = pdf_compression_getfilterstring(compression);
  if (*encoding && *compressed) return pdf_writelinef(writer, "/Filter [%s%s]", encoding, compressed);
  if (*encoding || *compressed) return pdf_writelinef(writer, "/Filter %s", *encoding ? encoding : compressed);
  return 1;
}

// ------------------------------------------------------ in-memory streams

namespace {

// Ghostscript 10.0 reads an enciphered base-85 stream to its end for ever
// when its last group is a short one, so such a stream gets whole groups:
// text ends in blanks, which every text stream here reads as white space,
// and binary data in zero bytes past what its reader takes (font programs,
// glyph maps and samples are read by their own lengths and counts). A
// compressed stream ends where its compressed data does and needs none.
bool padsToGroups(const PDFWriter *writer, int32_t binary, int32_t encryption, int32_t compression) {
  return encryption && compression == PDFCOMPRESS_NONE && writer->encoding == PDFENCODING_ASCII85 &&
         encodingApplies(writer, binary, encryption, compression);
}

constexpr uint32_t kBase85Group = 4;

}  // namespace

bool talvenor::vlm::pdfstream::buildStream(PDFWriter *writer, PDFObjectRef *object, int32_t binary, int32_t encryption,
                                           int32_t compression, const Producer &produce, const Consumer &consume,
                                           bool differenced) {
  Chain chain(writer, object, binary, encryption, compression, differenced);
  if (!chain.opened()) return false;
  uint64_t length = 0;
  bool written = produce([&](const void *data, uint32_t count) {
    length += count;
    return chain.write(data, count);
  });
  if (written && padsToGroups(writer, binary, encryption, compression))
    written = chain.pad(static_cast<uint32_t>(length % kBase85Group), kBase85Group, binary ? '\0' : ' ');
  written = written && chain.flushed();
  chain.close();
  return written && consume(chain.bytes(), chain.length());
}

uint8_t *pdf_stream_build(PDFWriter *writer, PDFObjectRef *object, const void *data, uint32_t length, int32_t binary,
                          int32_t encryption, int32_t compression, uint32_t *outlength) {
  *outlength = 0;
  uint8_t *block = nullptr;
  const auto whole = [&](const talvenor::vlm::pdfstream::Piece &write) { return write(data, length); };
  const auto copy = [&](const uint8_t *bytes, uint32_t built) {
    block = static_cast<uint8_t *>(TV_MAlloc(writer->app, built > 0 ? built : 1));
    if (!block) return false;
    if (built > 0) std::memcpy(block, bytes, built);
    *outlength = built;
    return true;
  };
  return talvenor::vlm::pdfstream::buildStream(writer, object, binary, encryption, compression, whole, copy) ? block
                                                                                                             : nullptr;
}

namespace {

int32_t endWithStream(PDFWriter *writer, PDFObjectRef *object, const void *bytes, uint32_t count, int32_t binary) {
  const int32_t compression = writer->compression ? PDFCOMPRESS_FLATE : PDFCOMPRESS_NONE;
  uint32_t built = 0;
  uint8_t *block = pdf_stream_build(writer, object, bytes, count, binary, writer->encryption, compression, &built);
  if (!block) {
    writer->failed = true;
    return 0;
  }
  pdf_stream_writefilterstring(writer, binary, writer->encryption, compression);
  pdf_writelinef(writer, "/Length %u", built);
  pdf_writeline(writer, ">>");
  pdf_writeline(writer, "stream");
  pdf_stream_writedata(writer, block, built);
  TV_MFree(block);
  pdf_writeline(writer, "endobj");
  return writer->failed ? 0 : 1;
}

}  // namespace

int32_t pdf_stream_writedata(PDFWriter *writer, const uint8_t *bytes, uint32_t length) {
  pdf_writedata(writer, bytes, length);
  // Armour ends its data with a line end already, but enciphered armour
  // only ends in a line-end byte by chance and needs one of its own.
  if (length == 0 || writer->encryption || bytes[length - 1] != '\n') pdf_writeline(writer, "");
  return pdf_writeline(writer, "endstream");
}

int32_t pdf_endobj_stringstream(PDFWriter *writer, PDFObjectRef *object, const char *text) {
  return endWithStream(writer, object, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, 0);
}

int32_t pdf_endobj_binarystream(PDFWriter *writer, PDFObjectRef *object, const void *bytes, uint32_t count) {
  return endWithStream(writer, object, bytes, count, 1);
}

// ---------------------------------------------------------- string values

int32_t pdf_encryption_writestring(PDFWriter *writer, PDFObjectRef *object, const char *key, const char *text) {
  if (!text) text = "";
  if (!writer->encryption) return pdf_writeline(writer, (keyPrefix(key) + "(" + literal(text) + ")").c_str()) != 0;
  if (writeHexValue(writer, object, key, reinterpret_cast<const uint8_t *>(text),
                    static_cast<uint32_t>(std::strlen(text))))
    return 1;
  writer->failed = true;
  return 0;
}

int32_t pdf_encryption_writehex(PDFWriter *writer, PDFObjectRef *object, const uint8_t *bytes, uint32_t length) {
  if (writeHexValue(writer, object, nullptr, bytes, length)) return 1;
  writer->failed = true;
  return 0;
}

int32_t pdf_encryption_writeunistring(PDFWriter *writer, PDFObjectRef *object, const char *key,
                                      const uint8_t *characters, uint32_t length) {
  std::vector<uint32_t> codes;
  const uint8_t *cursor = characters;
  auto remaining = static_cast<int32_t>(length);
  uint32_t code = 0;
  while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &code) > 0) codes.push_back(code);
  bool ascii = true;
  for (uint32_t c : codes) ascii = ascii && c < 128;
  if (ascii) {
    const std::string text(codes.begin(), codes.end());
    return pdf_encryption_writestring(writer, object, key, text.c_str());
  }
  // UTF-16 big-endian after its byte-order mark, pairs of surrogates above
  // the basic plane.
  std::vector<uint8_t> utf16 = {0xFE, 0xFF};
  auto unit = [&](uint32_t value) {
    utf16.push_back(static_cast<uint8_t>(value >> 8));
    utf16.push_back(static_cast<uint8_t>(value));
  };
  for (uint32_t c : codes) {
    if (c > 0x10FFFF) continue;
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  if (writeHexValue(writer, object, key, utf16.data(), static_cast<uint32_t>(utf16.size()))) return 1;
  writer->failed = true;
  return 0;
}

// The IFF writer: nested FORM, LIST, chunk and PUNK parts written in one
// forward pass. Each part begins with a zero size, counts what goes into it,
// and has its size written back into its header when it ends.
#include "TalvenorApp.h"

namespace {

constexpr int16_t kBigEndian = OS_BYTEORDER_BIGENDIAN;

IFFPart *innermost(IFFWriter &writer) { return static_cast<IFFPart *>(TV_GetCurrentStack(writer.parts)); }

bool isPartKind(uint16_t kind) {
  return kind == IFFPART_FORM || kind == IFFPART_LIST || kind == IFFPART_CHUNK || kind == IFFPART_PUNK;
}

bool hasType(uint16_t kind) { return kind == IFFPART_FORM || kind == IFFPART_LIST; }

// A part's header as it goes into the file, its size field still 0.
struct Header {
  uint8_t bytes[8] = {};
  uint32_t length = 8;
};

Header headerOf(uint16_t kind, uint32_t id) {
  Header header;
  switch (kind) {
    case IFFPART_FORM: TV_MakeForeignLongBuffer(header.bytes, IFF_ID('F', 'O', 'R', 'M'), kBigEndian); break;
    case IFFPART_LIST: TV_MakeForeignLongBuffer(header.bytes, IFF_ID('L', 'I', 'S', 'T'), kBigEndian); break;
    case IFFPART_PUNK:
      TV_MakeForeignWordBuffer(header.bytes, static_cast<uint16_t>(id), kBigEndian);
      header.length = 4;
      break;
    default: TV_MakeForeignLongBuffer(header.bytes, id, kBigEndian); break;
  }
  return header;
}

// The size field lies just before the part's data; a PUNK's is 2 bytes wide.
bool patchSize(IFFWriter &writer, const IFFPart &part) {
  const uint32_t width = part.kind == IFFPART_PUNK ? 2 : 4;
  if (part.start < width || part.start > INT32_MAX) return false;
  uint8_t field[4];
  if (width == 2)
    TV_MakeForeignWordBuffer(field, static_cast<uint16_t>(part.size), kBigEndian);
  else
    TV_MakeForeignLongBuffer(field, part.size, kBigEndian);
  return TV_SeekFile(writer.file, static_cast<int32_t>(part.start - width), OSFILE_SEEK_START) &&
         TV_WriteFile(writer.file, field, width) && TV_SeekFile(writer.file, 0, OSFILE_SEEK_END);
}

}  // namespace

IFFWriter *TV_BeginIFFSave(apphandle app, FileHandle *file) {
  if (!file) return nullptr;
  auto *writer = static_cast<IFFWriter *>(TV_MAlloc(app, sizeof(IFFWriter)));
  if (!writer) return nullptr;
  writer->app = app;
  writer->file = file;
  writer->parts = TV_CreateStack(app, sizeof(IFFPart));
  const IFFPart root{IFFPART_ROOT, 0, 0};
  if (writer->parts && TV_PushStack(writer->parts, &root)) return writer;
  TV_FreeStack(writer->parts);
  TV_MFree(writer);
  return nullptr;
}

// Parts still open are dropped; the root counts every byte written.
uint32_t TV_EndIFFSave(IFFWriter *writer) {
  if (!writer) return 0;
  IFFPart root{};
  TV_GetStackByIndex(writer->parts, 0, &root);
  TV_FreeStack(writer->parts);
  TV_MFree(writer);
  return root.size;
}

// The header counts in the enclosing part, a FORM's or LIST's type in the
// part itself.
int32_t TV_BeginIFFPart(IFFWriter *writer, uint16_t kind, uint32_t id) {
  if (!writer || !isPartKind(kind)) return 0;
  IFFPart *enclosing = innermost(*writer);
  if (!enclosing) return 0;
  const Header header = headerOf(kind, id);
  enclosing->size += header.length;
  const IFFPart part{kind, enclosing->start + enclosing->size, 0};
  if (!TV_WriteFile(writer->file, header.bytes, header.length) || !TV_PushStack(writer->parts, &part)) return 0;
  if (!hasType(kind)) return 1;
  uint8_t type[4];
  TV_MakeForeignLongBuffer(type, id, kBigEndian);
  return TV_WriteIFFData(writer, type, sizeof type);
}

// A PUNK too long for its 16-bit size field is not ended: a cut size would
// make every reader misplace what follows.
int32_t TV_EndIFFPart(IFFWriter *writer) {
  if (!writer || TV_GetStackCount(writer->parts) < 2) return 0;
  IFFPart part = *innermost(*writer);
  if (part.kind == IFFPART_PUNK && part.size > IFF_PUNKMAXSIZE) {
    TV_dprintf(writer->app, "TV_EndIFFPart: a PUNK of %u bytes does not fit its 16-bit size\n", part.size);
    return 0;
  }
  TV_PopStack(writer->parts, &part);
  IFFPart *enclosing = innermost(*writer);
  enclosing->size += part.size;
  if (!patchSize(*writer, part)) return 0;
  if (enclosing->kind == IFFPART_ROOT || enclosing->size % 2 == 0) return 1;
  static constexpr uint8_t kPad = 0;
  return TV_WriteIFFData(writer, &kPad, 1);
}

int32_t TV_BeginFORM(IFFWriter *writer, uint32_t type) { return TV_BeginIFFPart(writer, IFFPART_FORM, type); }
int32_t TV_BeginLIST(IFFWriter *writer, uint32_t type) { return TV_BeginIFFPart(writer, IFFPART_LIST, type); }
int32_t TV_BeginCHUNK(IFFWriter *writer, uint32_t id) { return TV_BeginIFFPart(writer, IFFPART_CHUNK, id); }
int32_t TV_BeginPUNK(IFFWriter *writer, uint16_t id) { return TV_BeginIFFPart(writer, IFFPART_PUNK, id); }

// The named ends do not check the kind they close.
int32_t TV_EndFORM(IFFWriter *writer) { return TV_EndIFFPart(writer); }
int32_t TV_EndLIST(IFFWriter *writer) { return TV_EndIFFPart(writer); }
int32_t TV_EndCHUNK(IFFWriter *writer) { return TV_EndIFFPart(writer); }
int32_t TV_EndPUNK(IFFWriter *writer) { return TV_EndIFFPart(writer); }

// NULL data only count: the bytes went into the file by other means.
int32_t TV_WriteIFFData(IFFWriter *writer, const void *data, uint32_t length) {
  IFFPart *part = writer ? innermost(*writer) : nullptr;
  if (!part) return 0;
  part->size += length;
  if (length == 0 || !data) return 1;
  return TV_WriteFile(writer->file, data, length);
}

int32_t TV_WriteDATA(IFFWriter *writer, const void *data, uint32_t length) {
  return TV_WriteIFFData(writer, data, length);
}

int32_t TV_WroteDATA(IFFWriter *writer, uint32_t length) { return TV_WriteIFFData(writer, nullptr, length); }

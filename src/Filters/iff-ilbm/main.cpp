// IFF ILBM: the bitmap filter of planar IFF pictures, read and written.
// Built a second time as iff-anim, which takes the first picture of an
// animation and writes a single picture.
#include <cstring>
#include <new>

#include "ilbm.h"

namespace talvenor::ilbm {

namespace {

namespace bm = talvenor::bitmap;

// The shifted bytes are widened first, so a leading byte of 0x80 or more does not run into the
// sign bit of an int.
uint32_t be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

}  // namespace

// The file must stand at a container's type field, and `size` counts that type and the contents.
// The answer is 1 with the file just behind the ILBM type and `length` set to the rest of the
// form, 0 when no picture is found or a read fails, and -1 when the nesting is too deep.
int findPicture(bm::FileReader &file, uint32_t id, uint32_t size, int depth, uint32_t &length) {
  if (depth > kDeepestNesting) return -1;
  uint8_t head[8];
  if (size < 4 || !file.read(head, 4)) return 0;
  // A CAT's type only says what its forms hold: a CAT "ILBM" is walked.
  if (be32(head) == kILBM && id != kCAT) {
    length = size - 4;
    return 1;
  }
  uint32_t left = size - 4;
  while (left >= 8) {
    if (!file.read(head, 8)) return 0;
    left -= 8;
    const uint32_t id = be32(head), chunk = be32(head + 4);
    // A chunk that claims more than its parent has left ends the walk, so a nested container is
    // not followed past its parent's end.
    if (chunk > left) break;
    // An empty chunk has no data or pad to skip: the file already stands at the next header.
    if (chunk == 0) continue;
    // Taken before the recursion, which moves the file; the seek below depends on it.
    const uint32_t next = file.position() + chunk;
    if (id == kFORM || id == kCAT) {
      const int found = findPicture(file, id, chunk, depth + 1, length);
      // The -1 of too deep a nesting is passed up as well, so it ends the whole search and not
      // just this branch.
      if (found) return found;
    }
    const uint32_t step = chunk + (chunk & 1u);
    if (!file.seek(next + (chunk & 1u))) return 0;
    // The pad byte may be missing behind the last chunk: with 5 bytes left and a chunk of 5 the
    // step is 6, and the cut to `left` keeps the unsigned count from wrapping.
    left -= step < left ? step : left;
  }
  return 0;
}

// Decides from the header bytes where it can and searches the file only when they leave the
// question open. The search starts at the file's current position, which is put back afterwards.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 256);
  if (!bytes || length < 4) return MODCHECK_NO;
  if (std::memcmp(bytes, "FORM", 4) != 0 && std::memcmp(bytes, "CAT ", 4) != 0) return MODCHECK_NO;
  if (length > 12 && std::memcmp(bytes + 8, "ILBM", 4) == 0) return MODCHECK_YES;
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  // Without a file the contents of the container stay unknown, so the answer is left open.
  if (!file) return MODCHECK_MAYBE;
  const uint32_t start = TV_GetFilePos(file);
  int found = 0;
  try {
    bm::FileReader input(file);
    uint8_t head[8];
    if (input.read(head, 8)) {
      const uint32_t size = be32(head + 4);
      uint32_t picture = 0;
      // The outer size is cut to the file's own, so a header stating too much still has its
      // contents searched. Eight bytes were just read, so the subtraction cannot wrap.
      found = findPicture(input, be32(head), size < input.size() - 8 ? size : input.size() - 8, 1, picture);
    }
  } catch (const std::bad_alloc &) {
    found = 0;
  }
  // Stands behind the try block so that the position is restored after a failed search too.
  TV_SeekFile(file, static_cast<int32_t>(start), OSFILE_SEEK_START);
  if (found <= 0) return MODCHECK_NO;
  // A picture inside a FORM of another kind (a drawing or a document that
  // embeds it) is that form's filter's before it is ours: only a CAT or an
  // animation is surely a picture file.
  const bool container = std::memcmp(bytes, "CAT ", 4) == 0 || (length > 12 && std::memcmp(bytes + 8, "ANIM", 4) == 0);
  return container ? MODCHECK_YES : MODCHECK_MAYBE;
}

}  // namespace talvenor::ilbm

namespace ilbm = talvenor::ilbm;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT(ilbm::kModuleName)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("2.0c")},
    {APPATTR_Date, TVMODULE_TEXT("6/8/00")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
#ifdef TALVENOR_ILBM_ANIM
[[maybe_unused]] const char kVersion[] = "$VER: iff-anim 2.0b (8.6.00)";
const char *const kExtensions[] = {"ANI", "ANM", "ANIM", nullptr};
const char *const kMimeTypes[] = {"application/iff-anim", nullptr};
#else
[[maybe_unused]] const char kVersion[] = "$VER: iff-ilbm 2.0b (8.6.00)";
const char *const kExtensions[] = {"IFF", "ILM", "ILBM", nullptr};
const char *const kMimeTypes[] = {"application/iff-ilbm", nullptr};
#endif
}  // namespace

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ilbm::load),
    TVMODULE_FUNCTION(MODCMD_Save, ilbm::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

// Keyed by the same command ids as `cmd`, but these functions answer with a MODCHECK value and
// leave the loading or saving undone.
const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ilbm::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, ilbm::savecheck),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, ilbm::kSubType},
    {MODINFO_Name, TVMODULE_TEXT(ilbm::kModuleName)},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
#ifdef TALVENOR_ILBM_ANIM
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF ANIM")},
    {MODINFO_FileType, IFF_ID('A', 'N', 'I', 'M')},
    {MODINFO_Extension, TVMODULE_TEXT("ANI")},
    {MODINFO_ColorModels, 8},
#else
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF ILBM")},
    {MODINFO_FileType, IFF_ID('I', 'L', 'B', 'M')},
    {MODINFO_Extension, TVMODULE_TEXT("IFF")},
    {MODINFO_ColorModels, 31},
    {MODINFO_FlagDC, 1},
#endif
    {TAG_END, 0},
};

TVMODULE_NEWINIT

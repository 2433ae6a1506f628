// Colour profiles and transforms on Little CMS: built-in and file profiles
// shared by name, profiles from ICC data, cached transforms, the colour
// state every output opens, and the file handler through which Little CMS
// reads and writes profile files.
//
// Profile files are outside input: whatever their bytes, a profile that
// cannot be read gives NULL, never more.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr char kCustomName[] = "Custom";
constexpr uint16_t kMaxUses = 0xFFFF;
constexpr double kD65Temperature = 6504.0;
constexpr double kGrayGamma = 2.2;
constexpr size_t kPathSize = 1024;

// The output's colour state: grey, RGB and CMYK, in that order.
constexpr const char *kOutputProfiles[3] = {"*Gray22", "*srgb", "GenericCMYK.icm"};
constexpr int kGrey = 0, kRGB = 1, kCMYK = 2;

cmsContext contextOf(const TVD_Display &display) { return static_cast<cmsContext>(display.cmscontext); }

// Little CMS reports through the debug output of the application whose
// context it works in.
void logError(cmsContext context, cmsUInt32Number code, const char *text) {
  TV_dprintf(static_cast<apphandle>(cmsGetContextUserData(context)), "[lcms] %d: %s\n", static_cast<int>(code), text);
}

// File errors go through Little CMS's error signal, formatted by the
// framework's formatter.
template <class... Args>
void signalFileError(cmsContext context, const char *format, Args... args) {
  char text[kPathSize + 64];
  TV_sprintf(text, sizeof text, format, args...);
  cmsSignalError(context, cmsERROR_FILE, "%s", text);
}

// --------------------------------------------------------------- file handler

FileHandle *streamOf(cmsIOHANDLER *io) { return static_cast<FileHandle *>(io->stream); }

// The application whose file functions a context uses.
apphandle appOf(cmsContext context) { return static_cast<apphandle>(cmsGetContextUserData(context)); }

cmsUInt32Number tvd_cmsFileRead(cmsIOHANDLER *io, void *buffer, cmsUInt32Number size, cmsUInt32Number count) {
  const uint64_t total = uint64_t(size) * count;
  uint32_t got = 0;
  if (total > UINT32_MAX || !TV_ReadFileV(streamOf(io), buffer, static_cast<uint32_t>(total), &got) || got != total) {
    signalFileError(io->ContextID, "Read error. Got %d bytes, block should be of %d bytes", static_cast<int>(got),
                    static_cast<int>(total));
    return 0;
  }
  return count;
}

cmsBool tvd_cmsFileSeek(cmsIOHANDLER *io, cmsUInt32Number offset) {
  if (offset > INT32_MAX || !TV_SeekFile(streamOf(io), static_cast<int32_t>(offset), OSFILE_SEEK_START)) {
    signalFileError(io->ContextID, "Seek error; probably corrupted file");
    return FALSE;
  }
  return TRUE;
}

// The last bytes written reach the file only here.
cmsBool tvd_cmsFileClose(cmsIOHANDLER *io) {
  const bool flushed = TV_FlushFile(streamOf(io)) != 0;
  TV_CloseFile(streamOf(io));
  _cmsFree(io->ContextID, io);
  return flushed ? TRUE : FALSE;
}

cmsUInt32Number tvd_cmsFileTell(cmsIOHANDLER *io) { return TV_GetFilePos(streamOf(io)); }

cmsBool tvd_cmsFileWrite(cmsIOHANDLER *io, cmsUInt32Number size, const void *data) {
  if (size == 0) return TRUE;
  io->UsedSpace += size;
  return TV_WriteFile(streamOf(io), data, size);
}

// A handler over an open file, which it owns from here on. The colour
// engine's path field is shorter than the system's paths; a longer path is
// kept cut, as a name for its messages only.
cmsIOHANDLER *makeHandler(cmsContext context, FileHandle *file, uint32_t reportedSize, const char *path) {
  auto *io = static_cast<cmsIOHANDLER *>(_cmsMallocZero(context, sizeof(cmsIOHANDLER)));
  if (!io) {
    TV_CloseFile(file);
    return nullptr;
  }
  io->ContextID = context;
  io->stream = file;
  io->ReportedSize = reportedSize;
  if (path) TV_strncpy(io->PhysicalFile, path, sizeof io->PhysicalFile - 1);  // n characters, then the zero
  io->Read = tvd_cmsFileRead;
  io->Seek = tvd_cmsFileSeek;
  io->Close = tvd_cmsFileClose;
  io->Tell = tvd_cmsFileTell;
  io->Write = tvd_cmsFileWrite;
  return io;
}

// Only the first character of the mode counts: r reads, w creates.
cmsIOHANDLER *openFileHandler(cmsContext context, const char *path, const char *mode) {
  if (!path || !mode) return nullptr;
  FileHandle *file = nullptr;
  apphandle app = appOf(context);
  switch (mode[0]) {
    case 'w':
      file = TV_OpenFileA(app, path, OSFILE_MODE_CREATE, nullptr);
      if (!file) signalFileError(context, "Couldn't create '%s'", path);
      break;
    case 'r':
      file = TV_OpenFileA(app, path, OSFILE_MODE_READ, nullptr);
      if (!file) signalFileError(context, "File '%s' not found", path);
      break;
    default: signalFileError(context, "Unknown access mode '%c'", static_cast<int>(mode[0])); break;
  }
  if (!file) return nullptr;
  return makeHandler(context, file, mode[0] == 'r' ? TV_GetFileSizeFH(file) : 0, path);
}

// ------------------------------------------------------------------ profiles

auto *asProfile(void *node) { return static_cast<TVD_ColorProfile *>(node); }
auto *asTransform(void *node) { return static_cast<TVD_ColorTransform *>(node); }

const char *nameOf(const TVD_ColorProfile *profile) {
  return profile
             ? reinterpret_cast<const char *>(TV_GetNodeAttr(const_cast<TVD_ColorProfile *>(profile), NODEATTR_Name))
             : "";
}

// A profile file lies in the Profiles folder itself: a name that would reach
// another folder names no profile.
bool isPlainFileName(const char *name) {
  return *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

cmsHPROFILE openProfileFile(const TVD_Display &display, const char *name) {
  if (!isPlainFileName(name)) return nullptr;
  char *path = TV_CreatePath(display.app, FOLDER_PROFILES, name);
  cmsIOHANDLER *io = path ? openFileHandler(contextOf(display), path, "r") : nullptr;
  TV_FreePath(path);
  return io ? cmsOpenProfileFromIOhandlerTHR(contextOf(display), io) : nullptr;
}

cmsHPROFILE grayProfile(cmsContext context) {
  cmsToneCurve *curve = cmsBuildGamma(context, kGrayGamma);
  if (!curve) return nullptr;
  cmsHPROFILE profile = cmsCreateGrayProfileTHR(context, cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return profile;
}

cmsHPROFILE openProfileByName(const TVD_Display &display, const char *name) {
  cmsContext context = contextOf(display);
  if (OS_stricmp(name, "*Lab") == 0) return cmsCreateLab2ProfileTHR(context, nullptr);
  if (OS_stricmp(name, "*LabD65") == 0) {
    cmsCIExyY white;
    return cmsWhitePointFromTemp(&white, kD65Temperature) ? cmsCreateLab2ProfileTHR(context, &white) : nullptr;
  }
  if (OS_stricmp(name, "*XYZ") == 0) return cmsCreateXYZProfileTHR(context);
  if (OS_stricmp(name, "*srgb") == 0) return cmsCreate_sRGBProfileTHR(context);
  if (OS_stricmp(name, "*Gray22") == 0) return grayProfile(context);
  return openProfileFile(display, name);
}

uint16_t channelsOf(cmsHPROFILE profile) {
  const cmsInt32Number channels = cmsChannelsOfColorSpace(cmsGetColorSpace(profile));
  return static_cast<uint16_t>(channels > 0 ? channels : 3);
}

// Links a new profile node around an open engine profile; the engine profile
// is closed when that cannot be done.
TVD_ColorProfile *adoptProfile(TVD_Display &display, const char *name, cmsHPROFILE handle) {
  if (!handle) return nullptr;
  auto *profile = asProfile(TV_CreateNode(display.app, sizeof(TVD_ColorProfile), NODEATTR_Name, name, TAG_END));
  if (!profile) {
    cmsCloseProfile(handle);
    return nullptr;
  }
  profile->display = &display;
  profile->usecount = 1;
  profile->profile = handle;
  profile->colorspace = cmsGetColorSpace(handle);
  profile->channels = channelsOf(handle);
  TV_AddNodeHead(display.profiles, profile);
  return profile;
}

TVD_ColorProfile *addUse(TVD_ColorProfile *profile) {
  if (profile->usecount == kMaxUses) return nullptr;  // one more would wrap to no use at all
  ++profile->usecount;
  return profile;
}

// ---------------------------------------------------------------- transforms

uint32_t substituteFormat(uint32_t format, const TVD_ColorProfile &profile) {
  if (format == TVD_FORMAT_CHANNELSEXTRA) return (uint32_t(profile.channels) * 8) | 0x4481;
  if (format == TVD_FORMAT_CHANNELS) return uint32_t(profile.channels) * 8 + 1;
  return format;
}

bool matches(const TVD_ColorTransform &t, const TVD_ColorProfile *source, uint32_t sourceFormat,
             const TVD_ColorProfile *destination, uint32_t destinationFormat) {
  return t.source == source && t.sourceformat == sourceFormat && t.destination == destination &&
         t.destinationformat == destinationFormat;
}

TVD_ColorTransform *findTransform(TVD_Display &display, TVD_ColorProfile *source, uint32_t sourceFormat,
                                  TVD_ColorProfile *destination, uint32_t destinationFormat) {
  for (void *node = TV_FirstNode(display.transforms); node; node = TV_NextNode(node))
    if (matches(*asTransform(node), source, sourceFormat, destination, destinationFormat)) return asTransform(node);
  return nullptr;
}

// The engine's transform, made when first needed: building one from a
// CMYK profile's tables is the dearest step of opening an output, and most
// outputs never convert a colour. It is made at the latest before one of
// its profiles ends.
bool engineTransform(TVD_ColorTransform &t) {
  if (t.transform) return true;
  if (!t.display || !t.source || !t.destination) return false;
  t.transform = cmsCreateTransformTHR(contextOf(*t.display), t.source->profile, t.sourceformat, t.destination->profile,
                                      t.destinationformat, INTENT_PERCEPTUAL, 0);
  if (!t.transform)
    TV_dprintf(t.display->app, "failed creating ctm %s -> %s\n", nameOf(t.source), nameOf(t.destination));
  return t.transform != nullptr;
}

// A new transform in the display's cache; `now` makes the engine's
// transform at once, and a transform that cannot be made is none.
TVD_ColorTransform *makeTransform(TVD_Display &display, TVD_ColorProfile *source, uint32_t sourceFormat,
                                  TVD_ColorProfile *destination, uint32_t destinationFormat, bool now) {
  if (!display.transforms) return nullptr;
  auto *t = asTransform(TV_CreateNodeA(display.app, sizeof(TVD_ColorTransform), nullptr));
  if (!t) return nullptr;
  t->display = &display;
  t->usecount = 1;
  t->source = source;
  t->destination = destination;
  t->sourceformat = substituteFormat(sourceFormat, *source);
  t->destinationformat = substituteFormat(destinationFormat, *destination);
  t->transform = nullptr;
  if (now && !engineTransform(*t)) {
    TV_FreeNode(t);
    return nullptr;
  }
  TV_AddNodeHead(display.transforms, t);
  return t;
}

// What ends a profile or a transform once it is out of its list.
void releaseProfile(TVD_ColorProfile *profile) {
  if (profile->profile) cmsCloseProfile(profile->profile);
  TV_MFree(profile->iccdata);
  TV_FreeNode(profile);
}

void releaseTransform(TVD_ColorTransform *transform) {
  if (transform->transform) cmsDeleteTransform(transform->transform);
  TV_FreeNode(transform);
}

// Freeing outright is closing the last use: a profile or transform that
// others still use stays as it is, or they would go on with a freed one.
template <class Counted>
bool refuseFreeInUse(const Counted *counted, const char *what) {
  if (counted->usecount <= 1) return false;
  TV_dprintf(counted->display ? counted->display->app : nullptr, "%s: still in use %d times, not freed\n", what,
             static_cast<int>(counted->usecount));
  return true;
}

// A transform outlives the profiles it was made from: one not made yet is
// made while they are still there.
void forgetProfile(TVD_Display &display, const TVD_ColorProfile *profile) {
  for (void *node = TV_FirstNode(display.transforms); node; node = TV_NextNode(node)) {
    TVD_ColorTransform *t = asTransform(node);
    if (t->source == profile || t->destination == profile) engineTransform(*t);
    if (t->source == profile) t->source = nullptr;
    if (t->destination == profile) t->destination = nullptr;
  }
}

}  // namespace

// ===================================================================== profiles

TVD_ColorProfile *TVD_OpenColorProfile(TVD_Display *display, const char *name, uintptr_t) {
  if (!display || !name || !display->profiles) return nullptr;
  if (void *open = TV_FindNodeName(display->profiles, name, 0, nullptr)) return addUse(asProfile(open));
  return adoptProfile(*display, name, openProfileByName(*display, name));
}

TVD_ColorProfile *TVD_OpenColorProfileData(TVD_Display *display, const void *data, uint32_t size) {
  if (!display || !data || size == 0 || !display->profiles) return nullptr;
  TVD_ColorProfile *profile =
      adoptProfile(*display, kCustomName, cmsOpenProfileFromMemTHR(contextOf(*display), data, size));
  if (!profile) return nullptr;
  if (auto *copy = static_cast<uint8_t *>(TV_MAlloc(display->app, size_t(size) + 1))) {
    std::memcpy(copy, data, size);
    profile->iccdata = copy;
    profile->iccsize = size;
  }
  return profile;
}

TVD_ColorProfile *TVD_CloneColorProfile(TVD_ColorProfile *profile) { return profile ? addUse(profile) : nullptr; }

void TVD_CloseColorProfile(TVD_ColorProfile *profile) {
  if (!profile) return;
  if (profile->usecount > 1) {
    --profile->usecount;
    return;
  }
  if (profile->display) forgetProfile(*profile->display, profile);
  TV_RemoveNode(profile);
  releaseProfile(profile);
}

void *TVD_BuildColorProfileData(TVD_ColorProfile *profile, uint32_t *size) {
  if (!profile || !profile->profile) return nullptr;
  if (!profile->iccdata) {
    cmsUInt32Number needed = 0;
    if (!cmsSaveProfileToMem(profile->profile, nullptr, &needed) || needed == 0) return nullptr;
    apphandle app = profile->display ? profile->display->app : nullptr;
    auto *block = static_cast<uint8_t *>(TV_MAlloc(app, size_t(needed) + 1));
    if (!block) return nullptr;
    if (!cmsSaveProfileToMem(profile->profile, block, &needed)) {
      TV_MFree(block);
      return nullptr;
    }
    profile->iccdata = block;
    profile->iccsize = needed;
  }
  if (size) *size = profile->iccsize;
  return profile->iccdata;
}

// The data belongs to its profile and goes with it.
void TVD_FreeColorProfileData(TVD_ColorProfile *, void *) {}

void FreeColorProfile(TVD_ColorProfile *profile) {
  if (!profile || refuseFreeInUse(profile, "FreeColorProfile")) return;
  TVD_CloseColorProfile(profile);
}

// =================================================================== transforms

TVD_ColorTransform *TVD_OpenColorTransform(TVD_Display *display, TVD_ColorProfile *source, uint32_t sourceformat,
                                           TVD_ColorProfile *destination, uint32_t destinationformat) {
  if (!display || !source || !destination || !source->profile || !destination->profile) return nullptr;
  if (TVD_ColorTransform *cached = findTransform(*display, source, sourceformat, destination, destinationformat))
    return engineTransform(*cached) ? TVD_CloneColorTransform(cached) : nullptr;
  return makeTransform(*display, source, sourceformat, destination, destinationformat, true);
}

TVD_ColorTransform *TVD_CloneColorTransform(TVD_ColorTransform *transform) {
  if (!transform || transform->usecount == kMaxUses) return nullptr;  // one more would wrap to no use at all
  ++transform->usecount;
  return transform;
}

void TVD_CloseColorTransform(TVD_ColorTransform *transform) {
  if (!transform) return;
  if (transform->usecount > 1) {
    --transform->usecount;
    return;
  }
  TV_RemoveNode(transform);
  releaseTransform(transform);
}

void FreeColorTransform(TVD_ColorTransform *transform) {
  if (!transform || refuseFreeInUse(transform, "FreeColorTransform")) return;
  TVD_CloseColorTransform(transform);
}

int32_t TVD_DoColorTransform(TVD_ColorTransform *transform, const void *input, void *output, uint32_t count) {
  if (!transform || !input || !output || !engineTransform(*transform)) return 0;
  cmsDoTransform(transform->transform, input, output, count);
  return 1;
}

// ============================================================= start and end

// Each display context has a colour engine context of its own whose user
// data is the application, so that the engine's messages reach that
// application's debug output.
int32_t initcolors(TVD_Display *display) {
  if (!display) return 0;
  display->profiles = TV_CreateListA(display->app, nullptr);
  display->transforms = display->profiles ? TV_CreateListA(display->app, nullptr) : nullptr;
  cmsContext context = display->transforms ? cmsCreateContext(nullptr, display->app) : nullptr;
  if (!context) {
    TV_FreeList(display->transforms);
    TV_FreeList(display->profiles);
    display->profiles = display->transforms = nullptr;
    return 0;
  }
  cmsSetLogErrorHandler(logError);
  cmsSetLogErrorHandlerTHR(context, logError);
  display->cmscontext = context;
  return 1;
}

void cleanupcolors(TVD_Display *display) {
  if (!display) return;
  while (void *node = TV_RemoveNodeHead(display->transforms)) releaseTransform(asTransform(node));
  TV_FreeList(display->transforms);
  while (void *node = TV_RemoveNodeHead(display->profiles)) releaseProfile(asProfile(node));
  TV_FreeList(display->profiles);
  display->transforms = display->profiles = nullptr;
  if (display->cmscontext) cmsDeleteContext(contextOf(*display));
  display->cmscontext = nullptr;
}

int32_t initcolors_output(TVD_Output *output) {
  if (!output || !output->display) return 0;
  TVD_Display *display = output->display;
  const int target = output->colorspace == TVD_COLORSPACE_CMYK   ? kCMYK
                     : output->colorspace == TVD_COLORSPACE_GREY ? kGrey
                                                                 : kRGB;
  output->outputprofile = TVD_OpenColorProfile(display, kOutputProfiles[target], 0);
  if (!output->outputprofile) return 0;
  for (int i = kGrey; i <= kCMYK; ++i) {
    output->sourceprofiles[i] = TVD_OpenColorProfile(display, kOutputProfiles[i], 0);
    if (!output->sourceprofiles[i]) return 0;
    // The output's own format never meets the cache; the engine's
    // transform waits for the first colour converted.
    output->sourcetransforms[i] = makeTransform(*display, output->sourceprofiles[i], TVD_FORMAT_CHANNELS,
                                                output->outputprofile, TVD_FORMAT_CHANNELS, false);
    if (!output->sourcetransforms[i]) return 0;
  }
  return 1;
}

void cleanupcolors_output(TVD_Output *output) {
  if (!output) return;
  for (TVD_ColorTransform *&t : output->sourcetransforms) {
    TVD_CloseColorTransform(t);
    t = nullptr;
  }
  for (TVD_ColorProfile *&p : output->sourceprofiles) {
    TVD_CloseColorProfile(p);
    p = nullptr;
  }
  TVD_CloseColorProfile(output->outputprofile);
  output->outputprofile = nullptr;
}

// ================================================================ file handler

// The engine's types stay out of the public header: the handler is a
// cmsIOHANDLER and the context a cmsContext.
void *tvd_cmsOpenIOhandlerFromFile(void *context, const char *path, const char *mode) {
  return openFileHandler(static_cast<cmsContext>(context), path, mode);
}

void *tvd_cmsOpenIOhandlerFromStream(void *context, FileHandle *file) {
  return file ? makeHandler(static_cast<cmsContext>(context), file, TV_GetFileSizeFH(file), nullptr) : nullptr;
}

int32_t tvd_cmsCloseIOhandler(void *handler) {
  auto *io = static_cast<cmsIOHANDLER *>(handler);
  return io ? io->Close(io) : 0;
}

// ====================================================================
// Colour-model conversions: integer arithmetic on amounts of 0 to 10,000
// (10,000 = 100 %) and hues in thousandths of a degree. Every division
// truncates toward zero.

namespace {

constexpr int32_t kFull = 10000;
constexpr int64_t kHueTurn = 360000;
constexpr int64_t kHueSector = 60000;

struct Light {
  int64_t r, g, b;
};

int64_t reducedHue(int64_t h) {
  h %= kHueTurn;
  return h < 0 ? h + kHueTurn : h;
}

void put(uint16_t *to, int64_t value) {
  if (to) *to = static_cast<uint16_t>(value);
}

void putHue(int32_t *to, int64_t value) {
  if (to) *to = static_cast<int32_t>(value);
}

void putLight(const Light &l, uint16_t *r, uint16_t *g, uint16_t *b) {
  put(r, l.r);
  put(g, l.g);
  put(b, l.b);
}

// The light an ink leaves with black: none once the two, summed as a 16-bit
// number, pass full ink.
int64_t lightOf(uint16_t ink, uint16_t k) {
  const auto sum = static_cast<uint16_t>(ink + k);
  return sum > kFull ? 0 : kFull - sum;
}

Light cmykLight(uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  return {lightOf(c, k), lightOf(m, k), lightOf(y, k)};
}

int64_t greyOf(const Light &l) { return (30 * l.r + 59 * l.g + 11 * l.b) / 100; }

// Inks with full black generation: black takes what the three share.
void putInks(const Light &l, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  const auto ci = static_cast<uint16_t>(kFull - l.r), mi = static_cast<uint16_t>(kFull - l.g);
  const auto yi = static_cast<uint16_t>(kFull - l.b);
  const uint16_t black = std::min({ci, mi, yi});
  put(c, ci - black);
  put(m, mi - black);
  put(y, yi - black);
  put(k, black);
}

Light hlsLight(int32_t h, uint16_t lightness, uint16_t saturation) {
  const int64_t l = lightness, s = saturation;
  const int64_t m2 = l <= kFull / 2 ? l * (s + kFull) / kFull : l + s - l * s / kFull;
  if (s == 0) return {l, l, l};
  const int64_t m1 = 2 * l - m2;
  auto value = [&](int64_t hue) {
    hue = reducedHue(hue);
    if (hue < kHueSector) return m1 + (m2 - m1) * hue / kHueSector;
    if (hue < 3 * kHueSector) return m2;
    if (hue < 4 * kHueSector) return m1 + (m2 - m1) * (4 * kHueSector - hue) / kHueSector;
    return m1;
  };
  return {value(int64_t(h) + 2 * kHueSector), value(h), value(int64_t(h) - 2 * kHueSector)};
}

Light hsvLight(int32_t h, uint16_t saturation, uint16_t value) {
  const int64_t s = saturation, v = value;
  if (s == 0) return {v, v, v};
  const int64_t hue = reducedHue(h);
  const int64_t sector = hue / kHueSector, f = (hue - sector * kHueSector) / 6;
  const int64_t p = (kFull - s) * v / kFull;
  const int64_t q = (kFull - f * s / kFull) * v / kFull;
  const int64_t t = (kFull - (kFull - f) * s / kFull) * v / kFull;
  switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

// The hue of a colour whose largest amount is `top` and spread d > 0. The
// division comes before the multiplication by 6, so hues fall on multiples
// of 6; red wins a tie for the largest, then green.
int64_t hueOf(const Light &l, int64_t top, int64_t d) {
  int64_t h;
  if (l.r == top)
    h = (l.g - l.b) * kFull / d * 6;
  else if (l.g == top)
    h = (l.b - l.r) * kFull / d * 6 + 2 * kHueSector;
  else
    h = (l.r - l.g) * kFull / d * 6 + 4 * kHueSector;
  while (h < 0) h += kHueTurn;
  return h;
}

struct Hls {
  int64_t h, l, s;
};

struct Hsv {
  int64_t h, s, v;
};

// Amounts above full make the saturation's divisor 0 or less: such a
// colour is taken as grey rather than divided by 0.
Hls toHls(const Light &c) {
  const int64_t top = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
  const int64_t l = (top + low) >> 1;
  if (top == low) return {0, l, 0};
  const int64_t d = top - low;
  const int64_t divisor = l > kFull / 2 ? 2 * kFull - top - low : top + low;
  return {hueOf(c, top, d), l, divisor > 0 ? d * kFull / divisor : 0};
}

Hsv toHsv(const Light &c) {
  const int64_t v = std::max({c.r, c.g, c.b});
  if (v <= 0) return {0, 0, v};
  const int64_t d = v - std::min({c.r, c.g, c.b});
  const int64_t s = d * kFull / v;
  return {s == 0 ? 0 : hueOf(c, v, d), s, v};
}

void putHls(const Hls &c, int32_t *h, uint16_t *l, uint16_t *s) {
  putHue(h, c.h);
  put(l, c.l);
  put(s, c.s);
}

void putHsv(const Hsv &c, int32_t *h, uint16_t *s, uint16_t *v) {
  putHue(h, c.h);
  put(s, c.s);
  put(v, c.v);
}

}  // namespace

void TVD_CMYKtoRGB(uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t *r, uint16_t *g, uint16_t *b) {
  putLight(cmykLight(c, m, y, k), r, g, b);
}

void TVD_RGBtoCMYK(uint16_t r, uint16_t g, uint16_t b, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  putInks({r, g, b}, c, m, y, k);
}

void TVD_CMYKtoGRAY(uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t *grey) {
  put(grey, greyOf(cmykLight(c, m, y, k)));
}

void TVD_RGBtoGRAY(uint16_t r, uint16_t g, uint16_t b, uint16_t *grey) { put(grey, greyOf({r, g, b})); }

void TVD_HLStoGRAY(int32_t h, uint16_t l, uint16_t s, uint16_t *grey) { put(grey, greyOf(hlsLight(h, l, s))); }

void TVD_HSVtoGRAY(int32_t h, uint16_t s, uint16_t v, uint16_t *grey) { put(grey, greyOf(hsvLight(h, s, v))); }

void TVD_HLStoRGB(int32_t h, uint16_t l, uint16_t s, uint16_t *r, uint16_t *g, uint16_t *b) {
  putLight(hlsLight(h, l, s), r, g, b);
}

void TVD_HSVtoRGB(int32_t h, uint16_t s, uint16_t v, uint16_t *r, uint16_t *g, uint16_t *b) {
  putLight(hsvLight(h, s, v), r, g, b);
}

void TVD_HLStoCMYK(int32_t h, uint16_t l, uint16_t s, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  putInks(hlsLight(h, l, s), c, m, y, k);
}

void TVD_HSVtoCMYK(int32_t h, uint16_t s, uint16_t v, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  putInks(hsvLight(h, s, v), c, m, y, k);
}

void TVD_RGBtoHLS(uint16_t r, uint16_t g, uint16_t b, int32_t *h, uint16_t *l, uint16_t *s) {
  putHls(toHls({r, g, b}), h, l, s);
}

void TVD_CMYKtoHLS(uint16_t c, uint16_t m, uint16_t y, uint16_t k, int32_t *h, uint16_t *l, uint16_t *s) {
  putHls(toHls(cmykLight(c, m, y, k)), h, l, s);
}

void TVD_HSVtoHLS(int32_t h, uint16_t s, uint16_t v, int32_t *hout, uint16_t *l, uint16_t *sout) {
  putHls(toHls(hsvLight(h, s, v)), hout, l, sout);
}

void TVD_RGBtoHSV(uint16_t r, uint16_t g, uint16_t b, int32_t *h, uint16_t *s, uint16_t *v) {
  putHsv(toHsv({r, g, b}), h, s, v);
}

void TVD_CMYKtoHSV(uint16_t c, uint16_t m, uint16_t y, uint16_t k, int32_t *h, uint16_t *s, uint16_t *v) {
  putHsv(toHsv(cmykLight(c, m, y, k)), h, s, v);
}

void TVD_HLStoHSV(int32_t h, uint16_t l, uint16_t s, int32_t *hout, uint16_t *sout, uint16_t *v) {
  putHsv(toHsv(hlsLight(h, l, s)), hout, sout, v);
}

void TVD_GRAYtoCMYK(uint16_t grey, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  put(c, 0);
  put(m, 0);
  put(y, 0);
  put(k, kFull - grey);
}

void TVD_GRAYtoRGB(uint16_t grey, uint16_t *r, uint16_t *g, uint16_t *b) {
  const int64_t light = kFull - grey;
  putLight({light, light, light}, r, g, b);
}

void TVD_GRAYtoHLS(uint16_t grey, int32_t *h, uint16_t *l, uint16_t *s) { putHls({0, kFull - grey, 0}, h, l, s); }

void TVD_GRAYtoHSV(uint16_t grey, int32_t *h, uint16_t *s, uint16_t *v) { putHsv({0, 0, kFull - grey}, h, s, v); }

// ====================================================================
// Pens, separations and tone tables: colours separated for the plate being
// printed, inverted for negatives, and turned into the pen bytes of the
// output's tile raster; the fill pattern raster; the UCR, GCR and gamma
// tables.

namespace {

struct Inks {
  int64_t c, m, y, k;
};

// A pen byte from an amount; amounts past full ink, or below none, are
// taken as full and none rather than wrapped.
uint8_t to8(int64_t x) { return static_cast<uint8_t>((std::clamp<int64_t>(x, 0, kFull) * 255 + 5000) / kFull); }

int64_t tinted(int64_t x, int64_t tint) { return tint == kFull ? x : (x * tint + 5000) / kFull; }

// The black of a grey composite: one ink that darkens as the colour does.
int64_t greyInk(const Inks &i) {
  const auto light = [&](int64_t ink) { return std::max<int64_t>(0, kFull - ink - i.k); };
  return kFull - (30 * light(i.c) + 59 * light(i.m) + 11 * light(i.y) + 50) / 100;
}

Inks plateOnly(int64_t k) { return {0, 0, 0, k}; }

// Names as long as a plate colour name can be, and their zero.
using PlateName = char[TVD_PLATENAME_SIZE + 1];

// A colour-style name in native text; a character the native set lacks may
// take several bytes there.
bool nativeName(apphandle app, const TVD_ColorAttr &color, PlateName &out) {
  char native[TVD_COLORNAME_SIZE * 8];
  const int32_t length = std::clamp<int32_t>(color.namelength, 0, TVD_COLORNAME_SIZE);
  if (!TV_UnicodeToNativeBuffer(app, native, sizeof native, reinterpret_cast<const uint8_t *>(color.name), length, 0))
    return false;
  TV_strncpy(out, native, TVD_PLATENAME_SIZE);
  return true;
}

bool namesThePlate(const TVD_Output &o, const TVD_ColorAttr &color) {
  PlateName name, plate;
  TV_strncpy(plate, o.platename, TVD_PLATENAME_SIZE);
  return nativeName(o.app, color, name) && TV_stricmp(name, plate) == 0;
}

Inks separated(const TVD_ColorAttr &color, const TVD_Output &o) {
  const Inks i{tinted(color.c, color.tint), tinted(color.m, color.tint), tinted(color.y, color.tint),
               tinted(color.k, color.tint)};
  switch (o.colormode) {
    case TVD_COLORMODE_GREY: return plateOnly(greyInk(i));
    case TVD_COLORMODE_CYAN:
    case TVD_COLORMODE_MAGENTA:
    case TVD_COLORMODE_YELLOW:
    case TVD_COLORMODE_BLACK: {
      const int64_t plate[4] = {i.c, i.m, i.y, i.k};
      const bool spotLeftOut = color.spot && o.separation != TVD_SEPARATION_SPOTSONPROCESS;
      return plateOnly(spotLeftOut ? 0 : plate[o.colormode - TVD_COLORMODE_CYAN]);
    }
    case TVD_COLORMODE_SPOT: {
      const bool byName = o.separation == TVD_SEPARATION_BYNAME || color.spot;
      return plateOnly(byName && namesThePlate(o, color) ? color.tint : 0);
    }
    default: return i;
  }
}

// A negative: with separations each plate's black is inverted; without,
// the colour is inverted and its grey part given back with under-colour
// removal and grey-component replacement.
Inks negative(const Inks &i, const TVD_Output &o) {
  if (o.separation != TVD_SEPARATION_NONE) return {i.c, i.m, i.y, kFull - i.k};
  const auto light = [&](int64_t ink) { return lightOf(static_cast<uint16_t>(ink), static_cast<uint16_t>(i.k)); };
  const int64_t r = light(i.c), g = light(i.m), b = light(i.y);
  const int64_t w = std::min({r, g, b});
  const int64_t u = (o.ucr * w + 5000) / kFull;
  const auto less = [&](int64_t v) { return std::max<int64_t>(v - u, 0); };
  return {less(r), less(g), less(b), (o.gcr * w + 5000) / kFull};
}

void writePen(zz_pen &pen, uint16_t kind, const Inks &i, uint16_t opacity) {
  pen.kind = static_cast<uint8_t>(kind);
  const auto light = [&](int64_t ink) { return lightOf(static_cast<uint16_t>(ink), static_cast<uint16_t>(i.k)); };
  const int64_t r = light(i.c), g = light(i.m), b = light(i.y);
  const uint8_t o = to8(opacity);
  auto set = [&](std::initializer_list<int64_t> values) {
    int n = 0;
    for (int64_t v : values) {
      pen.value[n] = to8(v);
      pen.opacity[n++] = o;
    }
  };
  switch (kind) {
    case TVD_RASTER_GREY: return set({greyOf({r, g, b})});
    case TVD_RASTER_RGB: return set({r, g, b});
    case TVD_RASTER_CMYK: return set({i.c, i.m, i.y, i.k});
    case TVD_RASTER_BGR: return set({b, g, r});
  }
}

// Bitmap pixel values scaled to amounts: x of n as (x x 10,000 + n / 2) / n.
// Values past n count as n.
int64_t pixelAmount(uint32_t x, uint32_t n) { return (std::min(x, n) * int64_t(kFull) + (n >> 1)) / n; }

// The largest value of a bits-deep sample; 0 for a depth the pens do not take.
uint32_t sampleTop(uint16_t bits) { return bits >= 1 && bits <= 16 ? (uint32_t(1) << bits) - 1 : 0; }

int32_t pixelPen(TVD_Output *o, Inks i, zz_pen *pen) {
  if (!o) return 0;
  uint16_t c = static_cast<uint16_t>(i.c), m = static_cast<uint16_t>(i.m), y = static_cast<uint16_t>(i.y),
           k = static_cast<uint16_t>(i.k);
  separate_color(&c, o->colormode, &m, &y, &k);
  return get_pen_from_uems_cmyk(o, c, m, y, k, kFull, pen);
}

// Light amounts as inks with full black generation.
Inks inksOfLight(int64_t r, int64_t g, int64_t b) {
  const int64_t c = kFull - r, m = kFull - g, y = kFull - b, k = std::min({c, m, y});
  return {c - k, m - k, y - k, k};
}

int32_t rgbPen(TVD_Output *o, uint32_t r, uint32_t g, uint32_t b, uint32_t top, zz_pen *pen) {
  if (!top) return 0;
  return pixelPen(o, inksOfLight(pixelAmount(r, top), pixelAmount(g, top), pixelAmount(b, top)), pen);
}

int32_t cmykPen(TVD_Output *o, uint32_t c, uint32_t m, uint32_t y, uint32_t k, uint32_t top, zz_pen *pen) {
  if (!top) return 0;
  return pixelPen(o, {pixelAmount(c, top), pixelAmount(m, top), pixelAmount(y, top), pixelAmount(k, top)}, pen);
}

int32_t greyPen(TVD_Output *o, uint32_t g, uint32_t top, zz_pen *pen) {
  if (!top) return 0;
  return pixelPen(o, plateOnly(kFull - pixelAmount(g, top)), pen);
}

bool inksLeft(TVD_Output &o, TVD_ColorAttr &color) {
  const Inks i = separated(color, o);
  return i.c || i.m || i.y || i.k;
}

// A fill that overprints draws only where it leaves ink on the plate.
bool overprints(const TVD_Output &o, const TVD_FillAttr &fill) {
  if (fill.trapmode == 2) return true;
  if (fill.trapmode != 0) return false;
  return o.knockout || fill.colors[0].overprint || (fill.style != TVD_FILL_SOLID && fill.colors[1].overprint);
}

// The plate colour name as a colour-style name: whole characters of it, as
// many as the name field holds.
void plateNameAsStyle(const TVD_Output &o, TVD_ColorAttr &color) {
  PlateName plate;
  TV_strncpy(plate, o.platename, TVD_PLATENAME_SIZE);
  uint8_t text[TVD_PLATENAME_SIZE * 5];
  int32_t length = 0;
  std::memset(color.name, 0, sizeof color.name);
  color.namelength = 0;
  if (!TV_NativeToUnicodeBuffer(o.app, text, sizeof text, &length, plate, 0)) return;
  int32_t kept = 0;
  for (int32_t at = 0; at < length;) {
    int32_t end = at;
    while (end < length && (text[end] & 0x80)) ++end;
    if (end >= length || end + 1 > TVD_COLORNAME_SIZE - 1) break;
    kept = at = end + 1;
  }
  std::memcpy(color.name, text, static_cast<size_t>(kept));
  color.namelength = kept;
}

bool isSolidPattern(const uint8_t *pattern) {
  return std::all_of(pattern, pattern + TVD_PATTERN_ROWS, [](uint8_t row) { return row == 0xFF; });
}

// The pattern raster of the tile raster's size, kept when it has it.
zz_raster *patternRaster(TVD_Output &o) {
  const zz_raster *tile = o.tileraster;
  zz_raster *&slot = o.patternraster;
  if (slot && tile && slot->width == tile->width && slot->height == tile->height) return slot;
  zz_raster_free(slot);
  slot = tile ? zz_raster_new(o.app, TVD_RASTER_GREY, 0, tile->width, tile->height) : nullptr;
  return slot;
}

// One side of the pattern's cells across the raster: cells of `size`
// 1/72 pixel from an accumulator that starts half a cell in. A cell is one
// point square at a tile scale of 1,000,000; a scale too small for 1/72
// pixel still makes cells of that size, so that the walk always moves on.
// The products are formed in 64 bits: high resolutions at large tile
// scales pass 32.
class CellWalk {
 public:
  CellWalk(uint64_t scale, uint64_t resolution)
      : size_(std::max<uint64_t>(scale * resolution / 1000000, 1)), accumulator_(scale * resolution / 2000000) {}
  int cell() const { return cell_; }
  void next() {
    while (accumulator_ > size_) {
      accumulator_ -= size_;
      cell_ = (cell_ + 1) % TVD_PATTERN_ROWS;
    }
    accumulator_ += 72;
  }

 private:
  uint64_t size_, accumulator_;
  int cell_ = 0;
};

uint64_t asUnsigned(int32_t value) { return static_cast<uint32_t>(value); }

// Every raster row of one cell row is the same: each is drawn once and
// copied after.
// A screen strip that renders part of its window starts the cells where
// the whole tile has them at the part's corner, so that the part meets
// the picture around it.
void paintPattern(const TVD_Output &o, zz_raster &r, const uint8_t *pattern) {
  int32_t firstRowOf[TVD_PATTERN_ROWS];
  std::fill(std::begin(firstRowOf), std::end(firstRowOf), -1);
  const bool screen = o.kind == TVD_OUTPUT_SCREEN;
  CellWalk rows(asUnsigned(o.tilescaley), asUnsigned(o.yresolution));
  for (int32_t skipped = 0; screen && skipped < o.stripy; ++skipped) rows.next();
  for (int32_t y = 0; y < r.height; ++y, rows.next()) {
    uint8_t *row = r.data + static_cast<size_t>(y) * static_cast<size_t>(r.rowbytes);
    int32_t &first = firstRowOf[rows.cell()];
    if (first >= 0) {
      std::memcpy(row, r.data + static_cast<size_t>(first) * static_cast<size_t>(r.rowbytes),
                  static_cast<size_t>(r.width));
      continue;
    }
    first = y;
    const uint8_t bits = pattern[rows.cell()];
    CellWalk columns(asUnsigned(o.tilescalex), asUnsigned(o.xresolution));
    for (int32_t skipped = 0; screen && skipped < o.stripx; ++skipped) columns.next();
    for (int32_t x = 0; x < r.width; ++x, columns.next()) row[x] = bits & (0x80 >> columns.cell()) ? 0xFF : 0;
  }
}

uint8_t amountTable(int32_t i, uint16_t amount) {
  return static_cast<uint8_t>(std::min<int64_t>((int64_t(i) * amount + 5000) / kFull, 255));
}

constexpr uint16_t kGammaOne = 100;

void gammaTable(uint8_t (&table)[TVD_TONETABLE_SIZE], uint16_t gamma) {
  const double power = gamma / 100.0;
  double x = 0;
  for (int i = 0; i < TVD_TONETABLE_SIZE; ++i, x += 0.00392156862745098)
    table[i] = gamma == kGammaOne ? static_cast<uint8_t>(i)
                                  : static_cast<uint8_t>(std::min(255.0, std::floor(255 * std::pow(x, power) + 0.5)));
}

}  // namespace

// ================================================================ pens

void separate_coloredit(TVD_ColorAttr *color, TVD_Output *output, uint16_t *c, uint16_t *m, uint16_t *y, uint16_t *k) {
  if (!color || !output) return;
  const Inks i = separated(*color, *output);
  put(c, i.c);
  put(m, i.m);
  put(y, i.y);
  put(k, i.k);
}

void get_uems_from_coloredit(TVD_Output *output, TVD_ColorAttr *color, uint16_t *c, uint16_t *m, uint16_t *y,
                             uint16_t *k, uint16_t *opacity) {
  if (!color || !output) return;
  separate_coloredit(color, output, c, m, y, k);
  put(opacity, color->blendtype == 2 ? color->blendamount : kFull);
}

int32_t get_pen_from_coloredit(TVD_Output *output, TVD_ColorAttr *color, zz_pen *pen) {
  if (!color || !output) return 0;
  uint16_t c = 0, m = 0, y = 0, k = 0, opacity = 0;
  get_uems_from_coloredit(output, color, &c, &m, &y, &k, &opacity);
  return get_pen_from_uems_cmyk(output, c, m, y, k, opacity, pen);
}

int32_t set_pen_from_coloredit(TVD_Output *output, TVD_ColorAttr *color, TVD_FillAttr *fill) {
  if (!output || !color) return 0;
  const int32_t made = get_pen_from_coloredit(output, color, &output->pen);
  if (fill) set_patternbrush(output, fill->pattern);
  return made;
}

int32_t get_pen_from_uems_cmyk(TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t opacity,
                               zz_pen *pen) {
  if (!output || !pen || !output->tileraster) return 0;
  const Inks given{c, m, y, k};
  writePen(*pen, output->tileraster->kind, output->negative ? negative(given, *output) : given, opacity);
  return 1;
}

void set_pen(TVD_Output *output, const zz_pen *pen) {
  if (output && pen) output->pen = *pen;
}

int32_t compare_pens(const zz_pen *a, const zz_pen *b) {
  if (!a || !b || a->kind != b->kind) return 0;
  int used;
  switch (a->kind) {
    case TVD_RASTER_GREY: used = 1; break;
    case TVD_RASTER_RGB:
    case TVD_RASTER_BGR: used = 3; break;
    case TVD_RASTER_CMYK: used = 4; break;
    default: return 0;
  }
  return std::equal(a->value, a->value + used, b->value) && std::equal(a->opacity, a->opacity + used, b->opacity);
}

int32_t get_pen_from_8bit_cmyk(TVD_Output *output, uint8_t c, uint8_t m, uint8_t y, uint8_t k, zz_pen *pen) {
  return cmykPen(output, c, m, y, k, 255, pen);
}

int32_t get_pen_from_n_bit_cmyk(TVD_Output *output, uint16_t c, uint16_t m, uint16_t y, uint16_t k, uint16_t bits,
                                zz_pen *pen) {
  return cmykPen(output, c, m, y, k, sampleTop(bits), pen);
}

int32_t get_pen_from_8bit_rgb(TVD_Output *output, uint8_t r, uint8_t g, uint8_t b, zz_pen *pen) {
  return rgbPen(output, r, g, b, 255, pen);
}

int32_t get_pen_from_n_bit_rgb(TVD_Output *output, uint16_t r, uint16_t g, uint16_t b, uint16_t bits, zz_pen *pen) {
  return rgbPen(output, r, g, b, sampleTop(bits), pen);
}

int32_t get_pen_from_8bit_gray(TVD_Output *output, uint8_t g, zz_pen *pen) { return greyPen(output, g, 255, pen); }

// A colour composite passes the light of each channel through unchanged:
// amounts of 10,000ths and back give every byte again.
bool talvenor::disp::rgbPensArePlain(const TVD_Output &output) {
  return output.tileraster && output.tileraster->kind == TVD_RASTER_RGB && output.colormode == TVD_COLORMODE_COLOR &&
         !output.negative;
}

int32_t get_pen_from_n_bit_gray(TVD_Output *output, uint16_t g, uint16_t bits, zz_pen *pen) {
  return greyPen(output, g, sampleTop(bits), pen);
}

void separate_color(uint16_t *c, int16_t colormode, uint16_t *m, uint16_t *y, uint16_t *k) {
  if (!c || !m || !y || !k) return;
  switch (colormode) {
    case TVD_COLORMODE_GREY: *k = static_cast<uint16_t>(greyInk({*c, *m, *y, *k})); break;
    case TVD_COLORMODE_CYAN: *k = *c; break;
    case TVD_COLORMODE_MAGENTA: *k = *m; break;
    case TVD_COLORMODE_YELLOW: *k = *y; break;
    case TVD_COLORMODE_BLACK: break;
    case TVD_COLORMODE_SPOT: *k = 0; break;
    default: return;
  }
  *c = *m = *y = 0;
}

// ================================================================ plates

int32_t is_filledit_printable(TVD_Output *output, TVD_FillAttr *fill) {
  if (!output || output->separation == TVD_SEPARATION_NONE) return 1;
  if (!fill) return 0;
  if (!overprints(*output, *fill)) return 1;
  return inksLeft(*output, fill->colors[0]) || (fill->style != TVD_FILL_SOLID && inksLeft(*output, fill->colors[1]));
}

void make_coloredit_printable(TVD_Output *output, TVD_ColorAttr *color) {
  if (!output || !color) return;
  color->c = color->m = color->y = color->k = 0;
  color->tint = kFull;
  switch (output->colormode) {
    case TVD_COLORMODE_CYAN: color->c = kFull; break;
    case TVD_COLORMODE_MAGENTA: color->m = kFull; break;
    case TVD_COLORMODE_YELLOW: color->y = kFull; break;
    case TVD_COLORMODE_SPOT:
      color->spot = 1;
      plateNameAsStyle(*output, *color);
      break;
    case TVD_COLORMODE_GREY:
    case TVD_COLORMODE_COLOR:
    case TVD_COLORMODE_BLACK: color->k = kFull; break;
  }
}

int32_t set_patternbrush(TVD_Output *output, const uint8_t *pattern) {
  if (!output) return 0;
  if (!pattern || isSolidPattern(pattern)) {
    zz_raster_free(output->patternraster);
    output->patternraster = nullptr;
    return 1;
  }
  zz_raster *raster = patternRaster(*output);
  if (!raster) return 0;
  paintPattern(*output, *raster, pattern);
  return 1;
}

// ================================================================ tone tables

void builducrtable(TVD_Output *output) {
  if (!output) return;
  for (int32_t i = 0; i < TVD_TONETABLE_SIZE; ++i) output->ucrtable[i] = amountTable(i, output->ucr);
}

void buildgcrtable(TVD_Output *output) {
  if (!output) return;
  for (int32_t i = 0; i < TVD_TONETABLE_SIZE; ++i) output->gcrtable[i] = amountTable(i, output->gcr);
}

void buildgammatables(TVD_Output *output) {
  if (!output) return;
  for (int n = 0; n < 4; ++n) gammaTable(output->gammatables[n], output->gamma[n]);
}

// Palette pens belong to platforms whose screens draw through palettes;
// here every pen is made when it is drawn with.
int32_t TVD_ClearPens(TVD_Output *) { return 1; }
int32_t TVD_AllocatePens(TVD_Output *) { return 1; }
int32_t TVD_AddFillPens(TVD_Output *) { return 1; }
int32_t TVD_AddStrokePens(TVD_Output *) { return 1; }

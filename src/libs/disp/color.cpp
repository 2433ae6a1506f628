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

cmsBool tvd_cmsFileClose(cmsIOHANDLER *io) {
  TV_CloseFile(streamOf(io));
  _cmsFree(io->ContextID, io);
  return TRUE;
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
  if (path) TV_strncpy(io->PhysicalFile, path, sizeof io->PhysicalFile);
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
    default:
      signalFileError(context, "Unknown access mode '%c'", static_cast<int>(mode[0]));
      break;
  }
  if (!file) return nullptr;
  return makeHandler(context, file, mode[0] == 'r' ? TV_GetFileSizeFH(file) : 0, path);
}

// ------------------------------------------------------------------ profiles

auto *asProfile(void *node) { return static_cast<TVD_ColorProfile *>(node); }
auto *asTransform(void *node) { return static_cast<TVD_ColorTransform *>(node); }

const char *nameOf(const TVD_ColorProfile *profile) {
  return profile ? reinterpret_cast<const char *>(TV_GetNodeAttr(const_cast<TVD_ColorProfile *>(profile), NODEATTR_Name))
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

TVD_ColorTransform *makeTransform(TVD_Display &display, TVD_ColorProfile *source, uint32_t sourceFormat,
                                  TVD_ColorProfile *destination, uint32_t destinationFormat) {
  if (!display.transforms) return nullptr;
  auto *t = asTransform(TV_CreateNodeA(display.app, sizeof(TVD_ColorTransform), nullptr));
  if (!t) return nullptr;
  t->display = &display;
  t->usecount = 1;
  t->source = source;
  t->destination = destination;
  t->sourceformat = substituteFormat(sourceFormat, *source);
  t->destinationformat = substituteFormat(destinationFormat, *destination);
  t->transform = cmsCreateTransformTHR(contextOf(display), source->profile, t->sourceformat, destination->profile,
                                       t->destinationformat, INTENT_PERCEPTUAL, 0);
  if (!t->transform) {
    TV_dprintf(display.app, "failed creating ctm %s -> %s\n", nameOf(source), nameOf(destination));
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

// A transform outlives the profiles it was made from.
void forgetProfile(TVD_Display &display, const TVD_ColorProfile *profile) {
  for (void *node = TV_FirstNode(display.transforms); node; node = TV_NextNode(node)) {
    TVD_ColorTransform *t = asTransform(node);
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
    return TVD_CloneColorTransform(cached);
  return makeTransform(*display, source, sourceformat, destination, destinationformat);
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
  if (!transform || !transform->transform || !input || !output) return 0;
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
    output->sourcetransforms[i] =
        TVD_OpenColorTransform(display, output->sourceprofiles[i], TVD_FORMAT_CHANNELS, output->outputprofile,
                               TVD_FORMAT_CHANNELS);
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

// =============================================================== tone tables

// The tables are not built yet: outputs keep their amounts only.
// STAND-IN: tone tables
void buildgammatables(TVD_Output *) {}

// STAND-IN: tone tables
void builducrtable(TVD_Output *) {}

// STAND-IN: tone tables
void buildgcrtable(TVD_Output *) {}

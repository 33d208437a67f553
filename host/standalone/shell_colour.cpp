// Colour management of the standalone shell through Little CMS (lcms2.dll,
// loaded by name on first use): previews drawn from the image's profile to
// sRGB or to the monitor's profile, results converted to sRGB before saving.
#include "host/standalone/ShellColour.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "framework/Dialog.h"
#include "framework/Text.h"
#include "platform/lcms2/include/lcms2_bridge.h"

#include <cstdio>
#include <cstring>

namespace {

// Colour conversion through function pointers looked up once in lcms2.dll and kept in one shared
// binding. The entry points that need the library call LoadLcms first and return 0 when it is not
// available, so a caller can go on with unconverted pixels. Conversions open a source and a target
// profile and hand both to RunTransform, which closes them whatever happens. The settings-driven
// wrappers add the image's kept profile and the shell's intent and black point choices.
struct LcmsBinding {
  HMODULE module = nullptr;
  bool failed = false;  // the library was looked for and is missing
  LcmsOpenProfileFromMemFn openMem = nullptr;
  LcmsOpenProfileFromFileFn openFile = nullptr;
  LcmsCreateTransformFn createTransform = nullptr;
  LcmsCloseProfileFn closeProfile = nullptr;
  LcmsDoTransformFn doTransform = nullptr;
  LcmsDeleteTransformFn deleteTransform = nullptr;
  LcmsCreateSrgbProfileFn createSrgb = nullptr;
  LcmsGetProfileInfoAsciiFn profileInfo = nullptr;
};
LcmsBinding sLcms;

// Needs sLcms.module to be set. A name the library does not export gives null, which LoadLcms
// checks for after all lookups.
template <class Fn>
Fn Lookup(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(sLcms.module, name)));
}

// The dialog's numbering is not the ICC one: 1 means saturation here, while ICC counts relative
// colorimetric as 1. Dialog value 2 and any unknown value give relative colorimetric.
uint32_t IccIntent(int32_t dialogIntent) {
  switch (dialogIntent) {
    case 0: return LCMS_INTENT_PERCEPTUAL;
    case 1: return LCMS_INTENT_SATURATION;
    case 3: return LCMS_INTENT_ABSOLUTE_COLORIMETRIC;
    default: return LCMS_INTENT_RELATIVE_COLORIMETRIC;
  }
}

// One transform over the pixels (in place when output is null); both profiles closed.
int32_t RunTransform(cmsHPROFILE from, cmsHPROFILE to, uint32_t format, int32_t intent, int32_t bpc,
                     const void* input, void* output, int32_t pixelCount) {
  cmsHTRANSFORM t = from && to ? sLcms.createTransform(from, format, to, format, IccIntent(intent),
                                                       bpc ? uint32_t(LCMS_FLAGS_BLACKPOINTCOMPENSATION) : 0u)
                               : nullptr;
  // A Little CMS transform does not need its profiles once it is created, so they are closed here,
  // before the failure return, and neither path leaks a handle.
  if (from) sLcms.closeProfile(from);
  if (to) sLcms.closeProfile(to);
  if (!t) return 0;
  sLcms.doTransform(t, input, output ? output : const_cast<void*>(input), uint32_t(pixelCount));
  sLcms.deleteTransform(t);
  return 1;
}

}  // namespace

int32_t LoadLcms() {
  if (sLcms.module) return 1;
  // A missing library is told once; previews then stay unmanaged for the run.
  if (sLcms.failed) return 0;
  sLcms.module = LoadLibraryA("lcms2.dll");
  if (sLcms.module) {
    sLcms.openMem = Lookup<LcmsOpenProfileFromMemFn>("cmsOpenProfileFromMem");
    sLcms.openFile = Lookup<LcmsOpenProfileFromFileFn>("cmsOpenProfileFromFile");
    sLcms.createTransform = Lookup<LcmsCreateTransformFn>("cmsCreateTransform");
    sLcms.closeProfile = Lookup<LcmsCloseProfileFn>("cmsCloseProfile");
    sLcms.doTransform = Lookup<LcmsDoTransformFn>("cmsDoTransform");
    sLcms.deleteTransform = Lookup<LcmsDeleteTransformFn>("cmsDeleteTransform");
    sLcms.createSrgb = Lookup<LcmsCreateSrgbProfileFn>("cmsCreate_sRGBProfile");
    sLcms.profileInfo = Lookup<LcmsGetProfileInfoAsciiFn>("cmsGetProfileInfoASCII");
    if (sLcms.openMem && sLcms.openFile && sLcms.createTransform && sLcms.closeProfile && sLcms.doTransform &&
        sLcms.deleteTransform && sLcms.createSrgb && sLcms.profileInfo)
      return 1;
    // A library without every name is no use: never call through a null pointer.
    FreeLibrary(sLcms.module);
    // This reset also clears the failed flag, so the flag has to be set after it. Without the
    // reset the freed module handle would pass as loaded on the next call.
    sLcms = LcmsBinding{};
  }
  sLcms.failed = true;
  ShowInfoBox("Could not load lcms2.dll.");
  return 0;
}

// Clears the failed flag too, so a later LoadLcms looks for the library again.
void UnloadLcms() {
  if (sLcms.module) FreeLibrary(sLcms.module);
  sLcms = LcmsBinding{};
}

int32_t ConvertToWorkingSpace(const void* profile, uint32_t profileSize, int32_t intent, int32_t bpc, void* input,
                              void* output, int32_t pixelCount, int32_t bits) {
  if (!input || !profile || profileSize == 0 || pixelCount < 1 || !LoadLcms()) return 0;
  cmsHPROFILE from = sLcms.openMem(profile, profileSize);
  cmsHPROFILE to = sLcms.createSrgb();
  // Any bit depth other than 8 is taken as 16 bits per channel. The count is in pixels: 100 pixels
  // are 300 bytes at 8 bits and 600 at 16.
  return RunTransform(from, to, bits == 8 ? LCMS_TYPE_RGB_8 : LCMS_TYPE_RGB_16, intent, bpc, input, output,
                      pixelCount);
}

// The buffer must hold MAX_PATH characters. It is emptied first and again on failure, so it is a
// valid string even when 0 is returned.
int32_t GetMonitorProfilePath(HWND window, char* out) {
  if (!out) return 0;
  out[0] = 0;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  SetICMMode(dc, ICM_ON);
  DWORD size = MAX_PATH;
  const BOOL ok = GetICMProfileA(dc, &size, out);
  ReleaseDC(window, dc);
  if (!ok) out[0] = 0;
  return ok && out[0] ? 1 : 0;
}

int32_t TransformToMonitor(HWND window, const void* profile, uint32_t profileSize, int32_t useMonitor, int32_t intent,
                           int32_t bpc, uint8_t* input, uint8_t* output, int32_t pixelCount) {
  if (!input || pixelCount < 1 || !LoadLcms()) return 0;
  // Pixels without an embedded profile are taken as sRGB.
  cmsHPROFILE from = profile && profileSize ? sLcms.openMem(profile, profileSize) : sLcms.createSrgb();
  cmsHPROFILE to = nullptr;
  char path[MAX_PATH + 1];
  // When the monitor has no profile, the target stays null; RunTransform then closes the source
  // and returns 0 instead of falling back to sRGB.
  if (useMonitor && GetMonitorProfilePath(window, path)) to = sLcms.openFile(path, "r");
  else if (!useMonitor) to = sLcms.createSrgb();
  return RunTransform(from, to, LCMS_TYPE_RGB_8, intent, bpc, input, output, pixelCount);
}

int32_t TransformForDisplay(uint8_t* pixels, uint8_t* target, int32_t pixelCount) {
  // From sRGB to sRGB nothing changes: such pixels are drawn as they are,
  // without loading the colour library for them.
  if (!HasImageProfile() && !gShellSettings.colorMonitorProfile) return 0;
  return TransformToMonitor(gDialogWindow, gKept.profile.data, gKept.profile.size,
                            int32_t(gShellSettings.colorMonitorProfile), int32_t(gShellSettings.colorIntent),
                            int32_t(gShellSettings.colorBPC), pixels, target, pixelCount);
}

// With no kept profile the call returns 0 and leaves the pixels untouched.
int32_t ConvertToWorkingSpaceWithSettings(void* input, void* output, int32_t pixelCount, int32_t bits) {
  return ConvertToWorkingSpace(gKept.profile.data, gKept.profile.size, int32_t(gShellSettings.colorIntent),
                               int32_t(gShellSettings.colorBPC), input, output, pixelCount, bits);
}

// The caller's buffer must have 256 bytes, as the last one is always written as terminator once
// the profile is open. Kinds outside 0 to 3 are refused before the library is loaded.
int32_t GetProfileDescription(const void* profile, uint32_t profileSize, int32_t kind, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!profile || profileSize == 0 || kind < 0 || kind > 3 || !LoadLcms()) return 0;
  cmsHPROFILE p = sLcms.openMem(profile, profileSize);
  if (!p) return 0;
  const uint32_t n = sLcms.profileInfo(p, uint32_t(kind), "en", "US", out, 256);
  sLcms.closeProfile(p);
  out[255] = 0;
  return n > 0 ? 1 : 0;
}

// Gives "No Profile" also when a profile exists but cannot be read or the library is missing. The
// buffer needs 256 bytes here as well.
void GetDisplayProfileDescription(char* out) {
  if (!out) return;
  if (!HasImageProfile() || !GetProfileDescription(gKept.profile.data, gKept.profile.size, 0, out))
    std::strcpy(out, "No Profile");
}

int32_t HasImageProfile() { return gKept.profile.data && gKept.profile.size ? 1 : 0; }

// Judged by the description text alone, with case: "sRGB IEC61966-2.1" counts, "srgb" does not. An
// unreadable description gives 0.
int32_t IsImageProfileSrgb() {
  char text[256];
  return HasImageProfile() && GetProfileDescription(gKept.profile.data, gKept.profile.size, 0, text) &&
                 std::strstr(text, "sRGB")
             ? 1
             : 0;
}

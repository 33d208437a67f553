// Hushgrain's Auto Preset: the host's EXIF block (property 'EXIF'), the camera
// facts read from it, the image text of the Info sheet, and the choice of a
// preset for the camera and ISO: the user's own one first, else the built-in
// one of the camera's class and ISO band.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/parse/HgExif.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int32_t kQuiet = -123456;

#if VM_PLUGIN_BUILD
// The host's property procedure: the suite's, else the record's own.
GetPropertyProc PropertyProcedure() {
  FilterRecord* s = gStuff;
  if (!s) return nullptr;
  if (const PropertyProcs* p = s->propertyProcs; p && p->numPropertyProcs >= 1 && p->getPropertyProc)
    return p->getPropertyProc;
  return s->getPropertyObsolete;
}

// The EXIF handle, or null when refused; *offered is false without a property procedure.
Handle FetchExif(bool* offered) {
  GetPropertyProc get = PropertyProcedure();
  *offered = get != nullptr;
  if (!get) return nullptr;
  intptr_t simple = 0;
  Handle h = nullptr;
  if (get(MakeOSType('8', 'B', 'I', 'M'), MakeOSType('E', 'X', 'I', 'F'), 0, &simple, &h) != 0) return nullptr;
  return h;
}
#endif

}  // namespace

int32_t GetHostExifSize() {
#if VM_PLUGIN_BUILD
  bool offered = false;
  Handle h = FetchExif(&offered);
  if (!offered) return -1;
  if (!h) return 0;
  const int32_t size = GetHostHandleSize(gStuff->handleProcs, h);
  DisposeHostHandle(gStuff->handleProcs, h);
  return size;
#else
  return -1;
#endif
}

int32_t GetHostExif(void* out, int32_t capacity) {
#if VM_PLUGIN_BUILD
  bool offered = false;
  Handle h = FetchExif(&offered);
  if (!h || !out || capacity < 1) {
    if (h) DisposeHostHandle(gStuff->handleProcs, h);
    return 0;
  }
  HandleProcs* procs = gStuff->handleProcs;
  const int32_t size = GetHostHandleSize(procs, h);
  const void* data = LockHostHandle(procs, h, false);
  int32_t copied = 0;
  if (data && size > 0) {
    // A handle that grew since its size was asked is cut to the caller's buffer.
    copied = size < capacity ? size : capacity;
    std::memcpy(out, data, size_t(copied));
  }
  UnlockHostHandle(procs, h);
  DisposeHostHandle(procs, h);
  return copied > 0 ? 1 : 0;
#else
  (void)out, (void)capacity;
  return 0;
#endif
}

int32_t HushgrainFindExifTag(const uint8_t* block, int32_t blockSize, void* out, int32_t size, int32_t tag) {
  if (blockSize < 0 || tag < 0 || tag > 0xFFFF) return 0;
  return hgparse::FindExifTag(block, size_t(blockSize), out, size, uint16_t(tag));
}

int32_t HushgrainCameraInfo(char* make, char* model, uint16_t* iso, int32_t prefix) {
  const int32_t n = GetHostExifSize();
  if (n < 1) return 0;
  std::vector<uint8_t> block;
  try {
    block.assign(size_t(n), 0);
  } catch (const std::bad_alloc&) {
    return 1;  // the texts stay empty
  }
  if (!GetHostExif(block.data(), n)) return 1;
  const hgparse::CameraFacts f = hgparse::ReadCameraFacts(block.data(), block.size(), prefix != 0);
  if (make) std::snprintf(make, 256, "%s", f.make.c_str());
  if (model) std::snprintf(model, 256, "%s", f.model.c_str());
  if (iso) *iso = f.iso;
  return 1;
}

int32_t HushgrainShowImageInfo(int32_t control) {
  const FilterContext& c = gContext;
  const char* depth = c.imageMode > 9 ? "16-bit" : "8-bit";
  char make[256] = {}, model[256] = {};
  uint16_t iso = 0;
  if (!HushgrainCameraInfo(make, model, &iso, 1))
    SetControlTextF(control, "%d x %d pixel, %s\nNo EXIF data", c.hostImageWidth, c.hostImageHeight, depth);
  else if (iso)
    SetControlTextF(control, "%d x %d pixel, %s\n%s, ISO %d", c.hostImageWidth, c.hostImageHeight, depth, model, iso);
  else
    SetControlTextF(control, "%d x %d pixel, %s\n%s, ISO unknown", c.hostImageWidth, c.hostImageHeight, depth, model);
  return 1;
}

int32_t HushgrainAutoPreset(int32_t previous) {
  char make[256] = {}, model[256] = {};
  uint16_t isoValue = 0;
  if (!HushgrainCameraInfo(make, model, &isoValue, 0)) {
    if (previous != kQuiet) ShowInfoBox("%s", HushgrainLongText(257));
    return 0;
  }
  if (!make[0] || !model[0]) return 0;
  const int32_t iso = isoValue ? isoValue : 100;
  const std::string I = "ISO " + std::to_string(iso);
  const int32_t count = GetItemCount(kHgPresetList);
  // Without a preset list (a run without the dialog) the own preset's file is read straight into the values.
  if (count <= 0) {
    char folder[kSettingsPathSize] = {}, path[kSettingsPathSize];
    GetPresetFolder(folder, kHushgrainProductFolder, kHushgrainRegistryPath);
    const int n = std::snprintf(path, sizeof path, "%s%s - %s.hgp", folder, model, I.c_str());
    if (n < 0 || size_t(n) >= sizeof path) return 0;
    if (HushgrainReadPreset(kHgPreviewSetArray, path, kHushgrainHeader, kHushgrainTitle, kHgPreviewSets, 200)) {
      const int32_t set = gContext.valueCache[kHgPreviewSets] >= 0 && gContext.valueCache[kHgPreviewSets] <= 2
                              ? gContext.valueCache[kHgPreviewSets]
                              : 0;
      for (int32_t ctl = 0; ctl < 200; ++ctl) gContext.valueCache[ctl] = GetArrayValue(kHgPreviewSetArray, ctl, set, 0);
    }
    return 0;
  }
  char item[1100];
  for (int32_t i = 0; i < count; ++i) {
    item[0] = 0;
    if (GetItemText(kHgPresetList, i, item) && hgparse::OwnPresetMatches(item, model, iso)) {
      SetControlValue(kHgPresetList, i);
      FireEvent(kHgPresetList, EventChange, -1);
      return 0;
    }
  }
  const std::string name = hgparse::BuiltInPresetName(hgparse::ClassifyCamera(make, model), iso);
  for (int32_t i = 0; i < count; ++i) {
    item[0] = 0;
    if (GetItemText(kHgPresetList, i, item) && std::strstr(item, name.c_str())) {
      SetControlValue(kHgPresetList, i);
      FireEvent(kHgPresetList, EventChange, -1);
      return 0;
    }
  }
  return 0;
}

// Lumacraft's per-image state in the standalone programs: the shared settings
// records with Lumacraft's table, and the image's own copies of the light
// spots (a growable block) and of the colour table (24 integers) in the
// shell's two product tables.
#include "products/lumacraft/dialog/LumacraftImages.h"

#include "framework/Arrays.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "products/lumacraft/dialog/Lumacraft.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Shared by every image: the preferences and view settings a preset leaves
// alone, the preview switch and the zoom list.
constexpr int32_t kGlobals[] = {3, 4, 5, 14, 15, 16, 18, 37, 38, 39, 48, 58, 59, 72, 77, 79, 81, 83, 87, 89, 93};
constexpr int32_t kColourBoxes[] = {kLcColourBox1, kLcColourBox2};
constexpr int32_t kSpotBytes = kLcSpotColumns * 4;
constexpr int32_t kColourCells = 24;

const KeenforgeImageProduct kLumacraft{kGlobals, int32_t(std::size(kGlobals)), kColourBoxes,
                                       int32_t(std::size(kColourBoxes)), -1, nullptr, 0,
                                       -1, -1, kLcMode, -1, -1, -1, kLcZoomList, 15};

bool Individual() { return gShellSettings.filterIndividual != 0; }

bool RecordStored(int32_t n) {
  const ImageSettingsRecord* r = GetImageSettingsRecord(n);
  return r && n < gImageCount && r->values[0] != 0;
}

void CopyArraysInto(int32_t n) {
  std::vector<uint8_t>* block = ImageProductBlock(n);
  if (block && GetArrayPointer(kLcSpots) && gArrayByteSize[kLcSpots] > 0) {
    block->resize(size_t(gArrayByteSize[kLcSpots]));
    std::memcpy(block->data(), GetArrayPointer(kLcSpots), block->size());
  }
  if (int32_t* colours = ImageProductInts(n))
    for (int32_t i = 0; i < kColourCells; ++i)
      colours[i] = GetArrayPointer(kLcColourTable) ? GetArrayValue(kLcColourTable, i / 4, i % 4, 0) : 0;
}

void ResetCache() {}

void WriteLog() { FireEvent(9, EventRefresh, 0); }

void InitImages() {
  if (!Individual()) return;
  std::vector<int32_t> fresh;
  for (int32_t i = 0; i < gImageCount; ++i)
    if (!RecordStored(i)) fresh.push_back(i);
  KeenforgeInitImageSettings();
  for (int32_t i : fresh) CopyArraysInto(i);
}

}  // namespace

int32_t EnableHostBuffers(int32_t flag) { return flag != 1 ? 1 : 0; }

void LumacraftLayoutImagePanel() { KeenforgeLayoutImagePanel(); }

void LumacraftStoreImageSettings(int32_t n) {
  if (n < 0 || n >= gImageCount) return;
  KeenforgeStoreImageSettings(n);
  if (Individual()) CopyArraysInto(n);
}

void LumacraftSwitchImage(int32_t n) {
  if (n < 0 || n >= gImageCount) return;
  const bool restore = Individual() && RecordStored(n);
  // Settings (the mode's layout between two restores), pass size and view.
  KeenforgeSwitchImage(n);
  if (!restore) return;
  if (const std::vector<uint8_t>* block = ImageProductBlock(n)) {
    const int32_t rows = std::max<int32_t>(int32_t(block->size() / kSpotBytes), 1);
    EnableHostBuffers(0);
    const int32_t ok = AllocArray(kLcSpots, kLcSpotColumns, rows, 1, 4);
    EnableHostBuffers(1);
    if (ok) {
      FillArray(kLcSpots, 0);
      std::memcpy(GetArrayPointer(kLcSpots), block->data(), std::min(block->size(), size_t(rows) * kSpotBytes));
    }
    int32_t& current = gContext.product.integers[kLcSelectedSpot];
    current = std::clamp(current, 0, rows - 1);
  }
  if (const int32_t* colours = ImageProductInts(n)) {
    if (!GetArrayPointer(kLcColourTable) && AllocArray(kLcColourTable, 6, 4, 1, 4)) FillArray(kLcColourTable, 0);
    if (GetArrayPointer(kLcColourTable))
      for (int32_t i = 0; i < kColourCells; ++i) SetArrayValue(kLcColourTable, i / 4, i % 4, 0, colours[i]);
  }
}

// Language 83, zoom list 87 with Fit 15, the zoom-in button 91 before Open,
// the manual button 80, the info tab 107.
constexpr int32_t kBindings[kBindCount] = {83, 87, 91, 15, 80, -1, -1, -1, -1, 107, -1, -1, -1, -1};

const int32_t* LumacraftShellBindings() { return kBindings; }

void LumacraftInstallShell(int32_t edition) {
  static const ShellProductHooks hooks{nullptr, nullptr, nullptr, nullptr, LumacraftStoreImageSettings, ResetCache,
                                       LumacraftSwitchImage, InitImages, WriteLog, &kLumacraftShellHistogram};
  gShellEdition = edition;
  gShellPanelPreviewInset = 289;
  gShellProductTables = 1;
  SetShellProductHooks(&hooks);
  SetKeenforgeImageProduct(&kLumacraft);
}

int LumacraftShellMain(void* instance, const char* commandLine, int32_t edition) {
  LumacraftInstallShell(edition);
  return ShellMain(static_cast<HINSTANCE>(instance), commandLine, LumacraftEntryPoints(), kBindings);
}

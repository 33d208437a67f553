// TonarchST.exe: Tonarch in the standalone shell. The shell learns Tonarch's
// controls and arrays from the binding table, keeps each image's settings and
// preview sets through the shared per-image records and drops the cached
// contrast results whenever the current image changes.
#include "framework/Events.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellProduct.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "products/tonarch/dialog/Tonarch.h"

namespace {

// Language 228, zoom list 129 with Fit 26, the zoom-out button 91 before
// Open, the manual button 89, the preview-set tabs 230 and their array 18.
constexpr int32_t kBindings[kBindCount] = {kTrLanguage, kTrZoomList, kTrZoomOut, kTrZoomFit, kTrManual,
                                           kTrPreviewSets, -1, -1, kTrPreviewSetArray, -1, -1, -1, -1, -1};

// What every image shares: the preferences, the help, histogram and info
// sheets and the view controls.
constexpr int32_t kShared[] = {kTrHelpOn, kTrHistoZoom, kTrInstantPreview, kTrFxValues, kTrLogSettings, kTrShowBlown,
                               kTrHistoType, kTrHistoStyle, kTrResetMenu, kTrSplitView, kTrZoomList, kTrMultiple,
                               kTrLowerTab};
constexpr int32_t kColourBoxes[] = {kTrMaskColour1, kTrMaskColour2};
constexpr int32_t kFocus[] = {kTrFocusX, kTrFocusY};

const KeenforgeImageProduct kImageTable{kShared,        int32_t(sizeof kShared / sizeof kShared[0]),
                                        kColourBoxes,   2,
                                        -1,             kFocus,
                                        2,              kTrPreviewSets,
                                        kTrPreviewSetArray, kTrMode,
                                        -1,             -1,
                                        kTrUpperTab,    kTrZoomList,
                                        kTrZoomFit};

void ResetCache() { TonarchResetImageCache(); }
void LogSettings() { FireEvent(9, EventRefresh, 0); }

const ShellProductHooks kHooks{nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               KeenforgeStoreImageSettings,
                               ResetCache,
                               KeenforgeSwitchImage,
                               KeenforgeInitImageSettings,
                               LogSettings,
                               nullptr};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  gShellEdition = ShellEditionST;
  gShellSlotTabs = kTrPreviewSets;
  SetShellProductHooks(&kHooks);
  SetKeenforgeImageProduct(&kImageTable);
  return ShellMain(instance, commandLine, TonarchEntryPoints(), kBindings);
}

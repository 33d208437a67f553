// TonarchST's part of the standalone shell: the shell learns Tonarch's
// controls and arrays from the binding table, keeps each image's settings and
// preview sets through the shared per-image records and drops the cached
// contrast results whenever the current image changes.
#include "products/tonarch/standalone/TonarchShell.h"

#include "framework/Events.h"
#include "host/standalone/ShellImageList.h"
#include "products/tonarch/dialog/Tonarch.h"

const int32_t kTonarchShellBindings[kBindCount] = {kTrLanguage,    kTrZoomList, kTrZoomOut, kTrZoomFit, kTrManual,
                                                   kTrPreviewSets, -1,          -1,         kTrPreviewSetArray,
                                                   -1,             -1,          -1,         -1,         -1};

namespace {

// What every image shares: the preferences, the help, histogram and info
// sheets and the view controls.
constexpr int32_t kShared[] = {kTrHelpOn,    kTrHistoZoom,  kTrInstantPreview, kTrFxValues,  kTrLogSettings,
                               kTrShowBlown, kTrHistoType,  kTrHistoStyle,     kTrResetMenu, kTrSplitView,
                               kTrZoomList,  kTrMultiple,   kTrLowerTab};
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

const KeenforgeImageProduct* TonarchImageTable() { return &kImageTable; }
const ShellProductHooks* TonarchShellHooks() { return &kHooks; }

int TonarchShellMain(HINSTANCE instance, const char* commandLine) {
  gShellEdition = ShellEditionST;
  gShellSlotTabs = kTrPreviewSets;
  SetShellProductHooks(&kHooks);
  SetKeenforgeImageProduct(&kImageTable);
  return ShellMain(instance, commandLine, TonarchEntryPoints(), kTonarchShellBindings);
}

// The side panel's pages as the user switches them: the navigator's thumbnail,
// the histogram of the last render with its options, the image information and
// the preferences. The two owner-drawn boxes draw on their owner-draw event.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"

namespace {

constexpr int32_t kHistogramSlot = 5;
constexpr int32_t kHistogramBox = 332;
constexpr int32_t kNavigatorBox = 337;
constexpr int32_t kNavigatorThumbnail = 39;
constexpr int32_t kChannel = 312, kStyle = 314, kZoom = 334, kNoGaps = 330;
constexpr int32_t kImageInfo = 320, kMultiCpuOff = 329;
constexpr int32_t kHistogramCurrent = 12121;

enum SidePage { kHelpPage = 0, kNavigatorPage = 1, kHistogramPage = 2, kInfoPage = 3, kPrefsPage = 4 };

void ComputeHistogramNow() {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));
  ComputeHistograms(kHistogramSlot, GetControlValue(kZoom), GetControlValue(kNoGaps));
  gContext.product.integers[20] = kHistogramCurrent;
  SetCursor(previous);
}

}  // namespace

void NoirvaneDrawHistogramBox() {
  SetControlBackColor(kHistogramBox, GetControlBackColor(kNvMainTab));
  DrawHistogram(kHistogramSlot, kHistogramBox, GetControlValue(kChannel), GetControlValue(kStyle), -1, -1, 0, -1, 0, 0,
                GetControlValue(kZoom));
}

void NoirvaneShowNavigator() {
  const bool made = !GetArrayPointer(kNavigatorThumbnail) && MakeControlThumbnail(kNavigatorBox, kNavigatorThumbnail);
  DrawNavigator(kNavigatorBox, kNavigatorThumbnail);
#if VM_PLUGIN_BUILD
  // The thumbnail came from a fetch of its own, which replaced the preview's
  // buffers with the unfiltered image: the preview renders again.
  if (made && gDialogWindow) DoControlAction(ActionPreview);
#else
  (void)made;
#endif
}

int32_t NoirvaneSidePanelEvent(int32_t control, int32_t eventCode) {
  if (eventCode == EventDraw && control == kHistogramBox) {
    NoirvaneDrawHistogramBox();
    return 1;
  }
  if (eventCode != EventChange) return -1;
  switch (control) {
    case kNvSideTab:
      switch (GetControlValue(kNvSideTab)) {
        case kNavigatorPage:
          NoirvaneShowNavigator();
          break;
        case kHistogramPage:
          // The last render's counts, unless they are current already.
          if (gContext.product.integers[20] == 0) ComputeHistogramNow();
          NoirvaneDrawHistogramBox();
          break;
        case kInfoPage:
          ShowImageInfo(kImageInfo);
          break;
        case kPrefsPage:
          SetControlState(kMultiCpuOff, GetCpuCount() < 2 ? 1 : -1);
          break;
        default:
          break;
      }
      return 1;
    case kNoGaps: case kZoom:
      ComputeHistogramNow();
      NoirvaneDrawHistogramBox();
      return 1;
    case kChannel: case kStyle:
      NoirvaneDrawHistogramBox();
      return 1;
    default:
      return -1;
  }
}

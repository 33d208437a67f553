// The menu bar's width. The standalone program's bar holds five buttons
// (File, Preset, Show, Disable, Help) whose widths follow the font and the
// screen scale: the bar takes the width they need, and the preview-set tabs
// beside it move right when the bar would reach under them.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Settings.h"
#include "framework/Skins.h"

#include <commctrl.h>

#include <algorithm>

namespace {

constexpr int32_t kBaseWidth = 130;  // the bar's width in the control table
constexpr int32_t kGap = 5;          // between the bar and the tabs, and the tabs and the tools
constexpr int32_t kTabsWidth = 120;  // the preview-set tabs' width in the control table
constexpr int32_t kFirstTool = 340;  // the hand, the leftmost tool button

HWND Bar() { return gParams ? gParams->controls[kNvMenuBar].window : nullptr; }

// The units the preview-set tabs' titles take, rounded up.
int32_t TabTitlesWidth() {
  HWND tabs = gParams->controls[kNvPreviewSets].window;
  const int32_t count = tabs ? int32_t(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
  RECT last{};
  if (count <= 0 || !SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last))) return 0;
  const int32_t units = PixelsToDluX(last.right + 2);
  return DluToPixelsX(units) < last.right + 2 ? units + 1 : units;
}

}  // namespace

void NoirvaneCompactMenuBar() {
  HWND bar = Bar();
  if (!bar) return;
  // The buttons carry no pictures: no room is kept for one, so that five
  // titles with their arrows take little more than four took before.
  SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  SendMessageA(bar, TB_SETPADDING, 0, MAKELPARAM(6, 6));
  SendMessageA(bar, TB_AUTOSIZE, 0, 0);
}

void NoirvaneCompactPreviewSetTabs() {
  // Narrow item padding: the three titles keep to the room left beside the wider bar.
  if (HWND tabs = gParams ? gParams->controls[kNvPreviewSets].window : nullptr)
    SendMessageA(tabs, TCM_SETPADDING, 0, MAKELPARAM(2, 3));
}

int32_t NoirvaneMenuBarNeededWidth() {
  HWND bar = Bar();
  if (!bar) return 0;
  const int32_t count = int32_t(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
  RECT last{};
  if (count <= 0 || !SendMessageA(bar, TB_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last))) return 0;
  // A skin draws the buttons side by side at the width of one.
  const int32_t right = SkinDrawsControl(kNvMenuBar) ? count * (last.right - last.left) : last.right;
  // Rounded up: a unit short cuts the last arrow.
  const int32_t units = PixelsToDluX(right);
  return DluToPixelsX(units) < right ? units + 1 : units;
}

void NoirvaneFitMenuBar() {
#if !VM_PLUGIN_BUILD
  if (!Bar()) return;
  const int32_t width = std::max(kBaseWidth, NoirvaneMenuBarNeededWidth());
  const int32_t x = GetControlPosition(kNvMenuBar, 0);
  if (GetControlPosition(kNvMenuBar, 2) != width) SetControlPosition(kNvMenuBar, -1, -1, width, -1);
  // Where the layout would put the tabs: centred with the dialog, from their
  // place in the table at the creation width. Taken from that rule, not from
  // where they stand, so that neither an earlier move of this function nor an
  // earlier dialog's size carries over (a shorter bar gives the room back).
  const int32_t current = GetControlPosition(kNvPreviewSets, 0);
  const int32_t natural = GetControlHomePosition(kNvPreviewSets, 0) + (GetDialogClientWidth() - kDefaultClientWidth) / 2;
  const int32_t tabsX = std::max(natural, x + width + kGap);
  // Moved right, they give up the room right of their titles that would
  // reach under the first tool button.
  int32_t tabsW = kTabsWidth;
  const int32_t tools = GetControlPosition(kFirstTool, 0);
  if (tools > tabsX && tabsX + tabsW + kGap > tools) tabsW = std::max(tools - kGap - tabsX, TabTitlesWidth());
  if (current != tabsX || GetControlPosition(kNvPreviewSets, 2) != tabsW)
    SetControlPosition(kNvPreviewSets, tabsX, -1, tabsW, -1);
#endif
}

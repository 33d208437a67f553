// The effect pages: the Advanced+ layout that moves one group's controls onto
// page 1, the group panel under the preset list, the side panel's layout, the
// curve the editor shows, the small tool buttons' pictures and the hue bar.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/canvas/Canvas.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"

#include <cstdio>

#include <algorithm>
#include <vector>

// Borrows controls from their own sheets instead of keeping duplicates: a control's place and
// sheet are recorded as its home, it is moved, and the home later puts it back. Sheet 1 of the
// main tab takes a whole group through NoirvaneShowGroupOnPageOne and is emptied by
// NoirvaneRestoreHomeLayout; sheet 0 takes a small panel under the preset list. This variable
// names that panel: -2 for none, -1 for the fade block, otherwise the group. Hiding relies on it,
// so the old panel must be hidden before another is placed. The remaining code derives the side
// panel's position, the current curve, the button pictures and the hue bar from control values.
int32_t gCurrentGroupPanel = -2;

namespace {

constexpr int32_t kFadeBlock = 101;
constexpr int32_t kOkButton = 399;
constexpr int32_t kSideCollapse = 325;
constexpr int32_t kHelpBoxLines = 326;
constexpr int32_t kNavigator = 337;
constexpr int32_t kHistogramBox = 332;
constexpr int32_t kBottomControl = 22;
constexpr int32_t kCrossTarget = 342;
constexpr int32_t kBrushLevel = 343;
constexpr uint32_t kImageMode = 66;


const int32_t kSelectiveRow[] = {150, 151, 152, 153, 154, 155, 156, 157, 158, 60, 61, 62, 63};

// Groups whose controls are shifted as a block to sit below the group list; the others keep their
// height when they change sheet.
bool Relocates(int32_t g) { return (g >= 0 && g <= 5) || (g >= 19 && g <= 22); }

// Setting the value is followed by an explicit change event that carries the old value as the
// previous one.
void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}

int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
int32_t Height(int32_t ctl) { return GetControlPosition(ctl, 3); }

void MoveToY(int32_t ctl, int32_t y) { SetControlPosition(ctl, -1, y, -1, -1); }

// A group outside the table gives an empty list, so callers may pass -1.
std::vector<int32_t> GroupControls(int32_t g) {
  std::vector<int32_t> out;
  if (g < 0 || g >= kNvEffectGroupCount) return out;
  const NvEffectGroup& eg = NvProduct().groups[g];
  for (int32_t i = 0; i < eg.parameterCount; ++i) out.push_back(eg.parameters[i]);
  return out;
}

// The first controls of a group that form its panel.
std::vector<int32_t> PanelControls(int32_t g) {
  // The minimum keeps resize from growing the list with zeros, which would stand for control 0,
  // when the panel size exceeds the parameter count.
  std::vector<int32_t> all = GroupControls(g);
  all.resize(std::min<size_t>(all.size(), size_t(NoirvaneGroupPanelSize(g))));
  return all;
}

// Controls whose row records no home get their place and sheet as home before they move.
// (An unrecorded home reads as y 0 and owner 0: no control sits at the top edge or on the mode combo.)
void RememberHome(int32_t ctl) {
  // Only a missing home is filled in, so a repeated call on a control that has already moved does
  // not overwrite its real home with the borrowed place.
  if (GetControlHomePosition(ctl, 1) <= 0)
    SetControlHomePosition(ctl, GetControlPosition(ctl, 0), GetControlPosition(ctl, 1), GetControlPosition(ctl, 2),
                           GetControlPosition(ctl, 3));
  if (GetControlHomeTab(ctl, 0) == 0) SetControlHomeTab(ctl, GetControlTab(ctl, 0), GetControlTab(ctl, 1));
}

bool HasHome(int32_t ctl) { return GetControlHomeTab(ctl, 0) != 0 && GetControlHomePosition(ctl, 1) > 0; }

}  // namespace

int32_t NoirvaneGroupPanelSize(int32_t group) {
  return group >= 0 && group < kNvEffectGroupCount ? NvProduct().panelSizes[group] : 0;
}

// The result points into the product's own table and is not a copy. An unknown group gives null
// and a count of 0; n may be null when the count is not wanted.
const int16_t* NoirvaneGroupExtraControls(int32_t group, int32_t* n) {
  if (group < 0 || group >= kNvEffectGroupCount) {
    if (n) *n = 0;
    return nullptr;
  }
  if (n) *n = NvProduct().groups[group].pageControlCount;
  return NvProduct().groups[group].pageControls;
}

// ---- Advanced+ ----

void NoirvaneRestoreHomeLayout() {
  for (int32_t ctl = 0; ctl < 400; ++ctl) {
    if (ctl == kNvGroupList || ctl == 305 || ctl == 306) continue;
    if (!gParams->controls[ctl].created) continue;
    // Only controls now on sheet 1 of the main tab are candidates; the panel on sheet 0 is put
    // back by NoirvaneHideGroupControls.
    if (GetControlTab(ctl, 0) != kNvMainTab || GetControlTab(ctl, 1) != 1) continue;
    if (!HasHome(ctl)) continue;
    SetControlTab(ctl, GetControlHomeTab(ctl, 0), GetControlHomeTab(ctl, 1));
    MoveToY(ctl, GetControlHomePosition(ctl, 1));
  }
  // The colour patches and their sliders moved down for the selective groups stay on their own sheet.
  for (int32_t ctl : kSelectiveRow)
    if (gParams->controls[ctl].created && GetControlHomePosition(ctl, 1) > 0) MoveToY(ctl, GetControlHomePosition(ctl, 1));
}

// Moves a group's controls onto page 1 of tab 310 (the Advanced+ layout).
void NoirvaneShowGroupOnPageOne(int32_t group) {
  if (group < 0 || group >= kNvEffectGroupCount) return;
  const int32_t row = NoirvaneSkipListSeparators(group, 1);
  // The list has to show the group before NoirvaneSelectCurvePage runs below, since in Advanced+
  // mode the curve is derived from this row.
  if (GetControlValue(kNvGroupList) != row) SetControlValue(kNvGroupList, row);
  std::vector<int32_t> controls = GroupControls(group);
  int32_t extraCount = 0;
  const int16_t* extra = NoirvaneGroupExtraControls(group, &extraCount);
  std::vector<int32_t> all = controls;
  for (int32_t i = 0; i < extraCount; ++i) all.push_back(extra[i]);
  // Homes are recorded before the first move; any later and the shifted position would be taken
  // for the home.
  for (int32_t ctl : all) RememberHome(ctl);
  if (Relocates(group)) {
    int32_t top = 65535;
    for (int32_t ctl : controls) top = std::min(top, Y(ctl));
    // The topmost parameter lands 16 units below the top of the list and the rest keep their
    // spacing. With the list at 30 and the top at 60, d is -14: 60 becomes 46 and 75 becomes 61. A
    // second call finds the top at 46 already and shifts by 0.
    const int32_t d = Y(kNvGroupList) - top + 16;
    for (int32_t ctl : all) MoveToY(ctl, Y(ctl) + d);
  }
  if (group >= 7 && group <= 10) {
    for (int32_t ctl : kSelectiveRow) {
      RememberHome(ctl);
      // Counted from the home and not from the current place, so switching among groups 7 to 10
      // does not add another 14 each time.
      MoveToY(ctl, GetControlHomePosition(ctl, 1) + 14);
    }
  }
  for (int32_t ctl : all) {
    RememberHome(ctl);
    SetControlTab(ctl, kNvMainTab, 1);
  }
  // The group's original page controls are selected as well, because other code, such as the tool
  // pictures, reads page values to learn what is shown. A negative control means there is none to
  // set.
  const NvGroupPage page = NoirvaneEffectGroupPage(group);
  if (page.pageControl >= 0) SetControlValue(page.pageControl, page.pageSheet);
  if (page.secondControl >= 0) SetControlValue(page.secondControl, page.secondSheet);
  if (page.pageControl == kNvMainPages) {
    // The curve is chosen before the draw event, so that the editor does not draw the previous
    // group's curve.
    NoirvaneSelectCurvePage();
    PumpMessages();
    FireEvent(kNvCurveEditor, EventDraw, 0);
  }
  int32_t follow = -1;
  if (group == 0) follow = 270;
  else if (group == 6) follow = 227;
  else if (group == 18) follow = 75;
  else if (group == 25) follow = kNvMaskMethod;
  else if (group >= 7 && group <= 10) follow = 358;
  if (follow >= 0) FireEvent(follow, EventChange, 0);
  // Comes last because the pictures depend on the curve and the page values set above.
  NoirvaneUpdateToolBitmaps();
}

// Maps the cross tool's target to its effect group; any other value changes nothing. Targets 5 and
// 6 share group 25 and differ in the mask method, 3 or 4, which is set after the group is shown
// and is followed by a new preview.
void NoirvaneGoToEffectGroup() {
  const int32_t v = GetControlValue(kCrossTarget);
  int32_t group = -1;
  switch (v) {
    case 1: group = 5; break;
    case 2: group = 6; break;
    case 3: group = 18; break;
    case 4: group = 20; break;
    case 5: case 6: group = 25; break;
    default: return;
  }
  NoirvaneShowEffectGroup(group, 1);
  if (v == 5 || v == 6) {
    SetWithChange(kNvMaskMethod, v == 5 ? 3 : 4);
    DoControlAction(ActionPreview);
  }
}

// ---- the group panel under the preset list ----

void NoirvaneHideGroupControls(int32_t) {
  // The argument is ignored: gCurrentGroupPanel decides what goes back, and with -2 there is
  // nothing to do.
  if (gCurrentGroupPanel == -2) return;
  std::vector<int32_t> controls =
      gCurrentGroupPanel == -1 ? std::vector<int32_t>{kFadeBlock} : PanelControls(gCurrentGroupPanel);
  for (int32_t ctl : controls) {
    SetControlAnchors(ctl, AnchorRight | AnchorTop);
    if (!HasHome(ctl)) continue;
    SetControlTab(ctl, GetControlHomeTab(ctl, 0), GetControlHomeTab(ctl, 1));
    MoveToY(ctl, GetControlHomePosition(ctl, 1));
  }
  gCurrentGroupPanel = -2;
}

void NoirvanePlaceGroupControls(int32_t group, int32_t bottom) {
  // The line on which the panel's lower edge rests, 5 units above the bottom of the main tab.
  const int32_t B = Y(kNvMainTab) + Height(kNvMainTab) - 5;
  std::vector<int32_t> controls = group == -1 ? std::vector<int32_t>{kFadeBlock} : PanelControls(group);
  for (int32_t ctl : controls) {
    RememberHome(ctl);
    SetControlAnchors(ctl, AnchorRight | AnchorBottom);
    SetControlTab(ctl, kNvMainTab, 0);
    // Keeps each control's distance from the panel's lower edge. With B at 305 and bottom at 120,
    // a control at 90 goes to 275. Both bottom and Y(ctl) must be measured at home, which is why
    // the old panel is hidden first.
    MoveToY(ctl, B - (bottom - Y(ctl)));
    if (GetControlClass(ctl) == ClassComboBox) {
      SetControlState(ctl, 0);
      SetControlState(ctl, -1);
    }
  }
  gCurrentGroupPanel = group;
}

namespace {

// The single group a preset sets; -1 when it sets none or several.
int32_t SingleGroupOf(int32_t preset) {
  if (NvProduct().presetRowGroups) {
    // Room for two groups is enough to tell one from several; only a count of exactly 1 yields a
    // group.
    int32_t groups[2];
    return NvProduct().presetRowGroups(preset, groups, 2) == 1 ? groups[0] : -1;
  }
  if (preset < 0 || preset >= kNvPresetCount) return -1;
  // Element 0 of the row is the number of groups and element 1 the first of them.
  const int32_t* row = kNvPresetTable[preset];
  return row[0] == 1 ? row[1] : -1;
}

}  // namespace

void NoirvaneShowPresetGroupPanel(int32_t preset) {
  const int32_t listY = Y(kNvPresetList);
  // Without a preset the list takes the whole height and the panel goes away.
  if (preset == -1) {
    SetControlPosition(kNvPresetList, -1, -1, -1, Y(kNvMainTab) + Height(kNvMainTab) - listY - 3);
    NoirvaneHideGroupControls(gCurrentGroupPanel);
    return;
  }
  int32_t g = SingleGroupOf(preset);
  // Group 25 is not shown as a panel; the fade block stands in for it.
  if (g == 25) g = -1;
  int32_t top = 65535, bottom = 0;
  auto fade = [&] {
    g = -1;
    top = Y(kFadeBlock);
    bottom = top + Height(kFadeBlock);
  };
  if (g >= 0) {
    for (int32_t ctl : PanelControls(g)) {
      // A combo box counts with the height of its closed field.
      const int32_t h = GetControlClass(ctl) == ClassComboBox ? 15 : Height(ctl);
      // The home is preferred because the panel may be on display right now, and its current place
      // would give the wrong extent.
      const int32_t y = GetControlHomePosition(ctl, 1) > 0 ? GetControlHomePosition(ctl, 1) : Y(ctl);
      top = std::min(top, y);
      bottom = std::max(bottom, y + h);
    }
    // Still 65535 against 0 when the group has no panel controls.
    if (top > bottom) fade();
  } else {
    fade();
  }
  const int32_t room = Y(kNvMainTab) - 3 + Height(kNvMainTab) - listY;
  const int32_t thumb = PixelsToDluY(gThumbnailSize);
  // At least one thumbnail row must stay visible in the list. With room 267 and a thumbnail of 50
  // units, a panel of 214 still fits and one of 215 gives way to the fade block.
  if (bottom - top > room - thumb - 3) {
    fade();
  }
  // An unchanged panel is left alone. This also covers a fade block already on display, whose top
  // and bottom were read from its moved place and would be wrong for placing it again.
  if (g != gCurrentGroupPanel) {
    NoirvaneHideGroupControls(gCurrentGroupPanel);
    // With room 267 and a panel 60 high the list gets 202, which leaves 3 units between the list
    // and the panel.
    SetControlPosition(kNvPresetList, -1, -1, -1, room - (bottom - top) - 5);
    NoirvanePlaceGroupControls(g, bottom);
  }
  PumpMessages();
}

// ---- the side panel ----

void NoirvaneLayoutPanels(int32_t apply, int32_t mode) {
  const int32_t page = GetControlValue(kNvMainTab);
  const bool collapsed = GetControlValue(kSideCollapse) != 0;
  if (page == 0) {
    // With the OK button at 400, the main tab at 10 and a side tab 90 high, the height is 385 when
    // collapsed and 292 otherwise. In the second case the side tab goes to 307 and ends 3 units
    // above the button.
    const int32_t h = collapsed ? Y(kOkButton) - Y(kNvMainTab) - 5
                                : Y(kOkButton) - Height(kNvSideTab) - Y(kNvMainTab) - 8;
    SetControlPosition(kNvMainTab, -1, -1, -1, h);
  } else if (mode == 0) {
    SetControlPosition(kNvMainTab, -1, -1, -1, Y(kBottomControl) + Height(kBottomControl) - Y(kNvMainTab) + 5);
  }
  if (apply) {
    std::vector<int32_t> side = {kNvSideTab, kSideCollapse};
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (gParams->controls[ctl].created && GetControlTab(ctl, 0) == kNvSideTab) side.push_back(ctl);
    if (collapsed) {
      for (int32_t ctl : side) SetControlAnchors(ctl, AnchorRight);
    } else {
      // Taken once before the loop, since the side tab is itself the first control moved. When the
      // layout is already right the offset is 0, so repeated calls do not drift.
      const int32_t offset = Y(kNvMainTab) + 5 + Height(kNvMainTab) - Y(kNvSideTab);
      const int32_t anchors = page == 0 ? AnchorRight | AnchorBottom : AnchorRight;
      for (int32_t ctl : side) {
        MoveToY(ctl, Y(ctl) + offset);
        SetControlAnchors(ctl, anchors);
      }
      if (page == 0 || mode == 0) {
        RedrawControl(kNvSideTab, 0);
        RedrawControl(kSideCollapse, 0);
      }
    }
    const int32_t sidePage = GetControlValue(kNvSideTab);
    if (sidePage == 1) DrawNavigator(kNavigator, 39);
    else if (sidePage == 2) {
      SetControlBackColor(kHistogramBox, GetControlBackColor(kNvMainTab));
      DrawHistogram(5, kHistogramBox, GetControlValue(312), GetControlValue(314), -1, -1, 0, -1, 0, 0,
                    GetControlValue(334));
    }
    if (page == 1) FireEvent(kNvCurveEditor, EventDraw, 0);
  }
  // Done even when apply is 0, as long as the help sheet is selected.
  if (GetControlValue(kNvSideTab) == 0) {
    RedrawControl(kHelpBoxLines, 0);
    RedrawControl(kNvHelpUpdates, 0);
  }
}

// ---- curves and tool pictures ----

void NoirvaneSelectCurvePage() {
  // Curves run from 0 to 6 in both modes. Channel page 0 in Advanced mode and group 14 in
  // Advanced+ both give curve 3. Other pages, groups and modes leave the current curve as it was.
  const int32_t mode = GetControlValue(kNvModeCombo);
  if (mode == NvAdvancedMode) {
    switch (GetControlValue(kNvMainPages)) {
      case 0: gCurrentCurve = 0; break;
      case 1: gCurrentCurve = GetControlValue(kNvColorPages) == 0 ? 1 : 2; break;
      case 2: gCurrentCurve = 3 + std::clamp(GetControlValue(kNvChannelPages), 0, 2); break;
      case 3: gCurrentCurve = 6; break;
      default: break;
    }
  } else if (mode == NvAdvancedPlusMode) {
    const int32_t g = NoirvaneSkipListSeparators(GetControlValue(kNvGroupList), 0);
    if (g >= 11 && g <= 17) gCurrentCurve = g - 11;
  }
}

void NoirvaneUpdateToolBitmaps() {
  // The eyedropper value encodes its target: 8 to 13 for curves 0 to 5, 4 to 6 for selection pages
  // 0 to 2, and 17 to 19 for buttons 366 to 368. A button lights only if its own page or curve is
  // also the one shown.
  const int32_t t = GetControlValue(kNvEyedropperTool);
  const int32_t tool = gCurrentTool;
  const int32_t cross = GetControlValue(kCrossTarget);
  auto set = [](int32_t button, bool on, const char* kind) {
    char name[40];
    std::snprintf(name, sizeof name, "%s_%s.bmp", kind, on ? "on" : "off");
    SetControlImage(button, name, kImageMode);
  };
  set(359, t >= 8 && t <= 13 && gCurrentCurve == t - 8, "eyedropper");
  set(360, t >= 4 && t <= 6 && GetControlValue(kNvSelectPages) == t - 4, "eyedropper");
  set(362, t == 15, "eyedropper");
  // With another tool these three buttons keep the picture they had.
  if (tool == 1)
    for (int32_t b = 366; b <= 368; ++b) set(b, t == 17 + (b - 366), "eyedropper");
  set(361, tool == 2 && (cross == 1 || cross == 2) && GetControlValue(kNvFx1Pages) == cross + 1, "cross");
  set(371, tool == 2 && cross == 3, "cross");
  set(363, tool == 2 && cross == 4, "cross");
  set(369, tool == 2 && (cross == 5 || cross == 6) && GetControlValue(kNvMaskMethod) == cross - 2, "cross");
  set(364, tool == 3 && GetControlValue(kBrushLevel) == 1, "eraser");
  set(365, tool == 3 && GetControlValue(kBrushLevel) == 2, "brush");
  PumpMessages();
  for (int32_t b = 359; b <= 369; ++b) RedrawControl(b, 0);
  RedrawControl(371, 0);
}

// ---- the hue bar ----

std::vector<uint32_t> NoirvaneHueBarPixels(int32_t W, int32_t H, int32_t band, int32_t s, int32_t e, uint32_t mark,
                                           uint32_t background) {
  // A negative size counts as 0 and gives an empty result. Markers near the edges may reach
  // outside the image, so put drops such pixels instead of writing past the row or the buffer.
  std::vector<uint32_t> px(size_t(std::max(W, 0)) * size_t(std::max(H, 0)), background);
  auto put = [&](int32_t x, int32_t y, uint32_t c) {
    if (x >= 0 && x < W && y >= 0 && y < H) px[size_t(y) * W + x] = c;
  };
  for (int32_t y = 0; y <= band; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // Spreads the hues over the width: at W 200, x 100 gives 127 and the last column 253.
      const int32_t h = x * 255 / std::max(W, 1);
      put(x, y, RGB(HslToRgbComponent(h, 255, 128, 0), HslToRgbComponent(h, 255, 128, 1),
                    HslToRgbComponent(h, 255, 128, 2)));
    }
  // Triangles with the tip just below the band, widening from 1 to 9 pixels over five rows.
  for (int32_t at : {s, e})
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t dx = -r; dx <= r; ++dx) put(at + dx, band + 1 + r, mark);
  for (int32_t y = 0; y <= band; y += 2) put(s, y, RGB(0, 0, 0)), put(e, y, RGB(0, 0, 0));
  const int32_t line = band + 8;
  // A start beyond the end means a range that wraps past hue 0, drawn in two pieces: at W 256, 240
  // to 20 covers 240 to 255 and 0 to 20.
  if (s <= e) {
    for (int32_t x = s; x <= e; ++x) put(x, line, mark);
  } else {
    for (int32_t x = s; x < W; ++x) put(x, line, mark);
    for (int32_t x = 0; x <= e; ++x) put(x, line, mark);
  }
  // Two pixels join each triangle to the line. With band 8 the triangles fill rows 9 to 13, these
  // rows 14 and 15, and the line row 16.
  for (int32_t at : {s, e}) put(at, band + 6, mark), put(at, band + 7, mark);
  return px;
}

void NoirvaneDrawHueBar(int32_t control, uint32_t markColour) {
  if (!BeginCanvasOnControl(control)) return;
  const int32_t W = GetCanvasWidth(), H = GetCanvasHeight();
  const int32_t band = DluToPixelsY(4);
  const COLORREF background =
      GetControlValue(kNvModeCombo) == NvAdvancedMode ? GetControlBackColor(kNvMainTab) : GetDialogColor();
  const int32_t slot = std::clamp(GetControlValue(kNvColourSlot), 0, 8);
  // Must precede the two reads of the hue range array below.
  NoirvaneEnsurePresetArrays();
  // Scales a hue of 0 to 255 to a column: 128 on a canvas 200 wide gives 100. Dividing by 256
  // keeps hue 255 inside the canvas.
  const int32_t s = GetArrayValue(kNvHueRangeArray, slot, 1, 0) * W / 256;
  const int32_t e = GetArrayValue(kNvHueRangeArray, slot, 2, 0) * W / 256;
  const std::vector<uint32_t> px = NoirvaneHueBarPixels(W, H, band, s, e, markColour, uint32_t(background));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) SetCanvasPixel(x, y, COLORREF(px[size_t(y) * W + x]));
  EndCanvas(control);
}

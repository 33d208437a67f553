// Coupling between the effect controls: slider pairs and triples a check box
// ties, the selective colour table behind the Select sheet, separator items of
// the combos, controls a type combo shows, hides, moves or relabels, the hue
// bar, colour boxes, random seeds, the histogram, the curve pages and the
// reset of a sheet. The rules that are tables are kept as tables.
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/widgets/Histograms.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#if TV_WITH_RENDER
#include "products/tintvane/render/TintvaneRender.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace tv;

namespace {

#if TV_WITH_RENDER
// While this holds, ValueEvent still writes the colour table but leaves the matching slider of the
// other Select layout alone.
bool Thumbnails() { return gThumbnailMode != 0; }
#else
bool Thumbnails() { return false; }
#endif

// Short texts of the labels.
constexpr int32_t kTxtOffset = 128, kTxtSize = 129, kTxtBalance = 147, kTxtLowSat = 148, kTxtHighSat = 149;
constexpr int32_t kTxtContrast = 150, kTxtShadows = 151, kTxtHighlights = 152;
constexpr int32_t kTxtHue = 60, kTxtGreenHue = 61, kTxtSaturation = 62, kTxtGreenSat = 63;

// A check box that ties two sliders: one slider with the "on" label, or two with the "off" labels.
struct LinkPair {
  // The first slider stays visible in both states; the second is hidden while the box is on, yet
  // its value keeps following the first.
  int32_t box, first, second, onText, firstOffText, secondOffText;
};
constexpr LinkPair kLinkPairs[] = {
    {27, 25, 26, kTxtContrast, kTxtShadows, kTxtHighlights},    {49, 46, 48, kTxtContrast, kTxtShadows, kTxtHighlights},
    {118, 80, 88, kTxtContrast, kTxtShadows, kTxtHighlights},   {249, 247, 248, kTxtContrast, kTxtShadows, kTxtHighlights},
    {255, 253, 254, kTxtContrast, kTxtShadows, kTxtHighlights}, {261, 259, 260, kTxtContrast, kTxtShadows, kTxtHighlights},
    {57, 83, 133, kTxtBalance, kTxtLowSat, kTxtHighSat},
};

// A check box that ties three sliders to the middle one.
struct LinkTriple {
  // While the box is on, a and c are hidden and take the value of the middle slider, so a later
  // switch back shows three equal values.
  int32_t box, a, middle, c, onText, offText;
};
constexpr LinkTriple kLinkTriples[] = {{47, 51, 52, 53, kTxtHue, kTxtGreenHue},
                                       {36, 291, 292, 293, kTxtSaturation, kTxtGreenSat}};

// Separator items: a combo, its separator item and the item it gives moving up
// (previous = separator + 1) and otherwise.
struct Separator {
  int32_t combo, item, up, down;
};
// Row {76, 4, 3, 5}: reaching item 4 from 5 lands on 3, while reaching it from 3 or by a jump from
// elsewhere lands on 5.
constexpr Separator kSeparators[] = {
    {kTvMaskMethod, 1, 0, 2}, {kSplitView, 1, 0, 2}, {76, 4, 3, 5}, {168, 2, 1, 3},
    {kCategory, 1, 0, 2},     {kCategory, 5, 4, 6},  {kCategory, 18, 17, 19},
};

// The controls of the mask methods, hidden before a method shows its own.
constexpr int32_t kMaskControls[] = {16, 2, 11, 12, 13, 14, 237, 4, 18, 15, 238, 5, 10,
                                     7, 239, 159, 6, 8, 9, 85, 86, 87, 366, 367, 368, 369};
// A control added to a method's list must also be in kMaskControls, or it stays visible after a
// change of method. 8, 9 and 85 to 87 are absent here because LayoutRangeTones chooses between
// them.
constexpr int32_t kMaskTonal[] = {16, 237, 4, 18, 15, 238, 5, 10, 7, 239, 159, 6, 366, 367, 368};
constexpr int32_t kMaskLinear[] = {16, 2, 11, 12, 14, 369};
constexpr int32_t kMaskCircular[] = {16, 2, 11, 12, 13, 14, 369};
constexpr int32_t kColourBoxes[] = {15, 29, 35, 68, 119, 120, 123, 128, 131, 135, 137, 376};

bool Shown(int32_t ctl) { return (GetControlState(ctl) & 1) != 0; }
// Bit 0 of the state counts as shown. The state is written only when that bit has to flip, so a
// control already shown keeps its other state bits.
void Show(int32_t ctl, bool on) {
  if (Shown(ctl) != on) SetControlState(ctl, on ? 3 : 0);
}
int32_t X(int32_t ctl) { return GetControlPosition(ctl, 0); }
int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
void MoveY(int32_t ctl, int32_t y) {
  if (Y(ctl) != y) SetControlPosition(ctl, -1, y, -1, -1);
}
void MoveX(int32_t ctl, int32_t x) {
  if (X(ctl) != x) SetControlPosition(ctl, x, -1, -1, -1);
}
// Setting a slider's text lays it out again: only a label that changes.
void Label(int32_t ctl, int32_t shortText) {
  // An empty short text leaves the present label standing, so a text lacking in the language file
  // does not blank a slider.
  const char* text = NoirvaneShortText(shortText);
  const char* now = GetControlText(ctl);
  if (text[0] && (!now || std::strcmp(now, text) != 0)) SetControlText(ctl, text);
}
void Render() { DoControlAction(ActionPreview); }

// The second slider is the fixed anchor and the first is placed from it, so repeated calls do not
// drift. With the second at y 60, the first stands at 55 when tied and at 50 when apart.
void LayoutPair(const LinkPair& p) {
  if (GetControlValue(p.box)) {
    Label(p.first, p.onText);
    Show(p.second, false);
    MoveY(p.first, Y(p.second) - 5);
  } else {
    Label(p.first, p.firstOffText);
    Label(p.second, p.secondOffText);
    MoveY(p.first, Y(p.second) - 10);
    Show(p.second, true);
  }
  // The saturation group's tonal box names the pair by tones.
  if (p.box == 57 && !GetControlValue(57) && GetControlValue(269)) {
    // The 57 row has just written its low and high saturation labels, so they are replaced here.
    // LayoutTonalBox makes the same choice when 269 itself changes.
    Label(83, kTxtShadows);
    Label(133, kTxtHighlights);
  }
}

// A toggle joins the values; the same state raised again (a settings row lays
// the sliders out) keeps the values it brought.
int32_t PairBox(const LinkPair& p, int32_t previous) {
  // The layout runs even without a toggle, because a settings row may bring a new box state along
  // with its values.
  LayoutPair(p);
  if (previous == GetControlValue(p.box)) return 1;
  // The first slider's value wins. With 30 and 10, switching the box on makes both 30 and gives 0;
  // with equal values, or when switching off, the result is 1.
  const int32_t first = GetControlValue(p.first);
  if (GetControlValue(p.box) && GetControlValue(p.second) != first) {
    SetControlValue(p.second, first);
    return 0;
  }
  SetControlValue(p.second, first);
  return 1;
}

void LayoutTriple(const LinkTriple& t) {
  const bool on = GetControlValue(t.box) != 0;
  // The saturation triple is shown only by a Colorshift type other than Classic.
  const bool hiddenByType = t.box == 36 && GetControlValue(270) == 0;
  // The middle slider's visibility is not touched here; for box 36 it depends on the Colorshift
  // type and is set by LayoutColorshift.
  Show(t.a, !on && !hiddenByType);
  Show(t.c, !on && !hiddenByType);
  Label(t.middle, on ? t.onText : t.offText);
}

int32_t TripleBox(const LinkTriple& t, int32_t previous) {
  bool changed = false;
  // Values are joined only when the box has just been switched on. Switching it off leaves the
  // three sliders as they are, and the result is 0 only if a or c really had another value.
  if (GetControlValue(t.box) && previous != GetControlValue(t.box)) {
    const int32_t v = GetControlValue(t.middle);
    changed = GetControlValue(t.a) != v || GetControlValue(t.c) != v;
    SetControlValue(t.a, v);
    SetControlValue(t.c, v);
  }
  LayoutTriple(t);
  if (changed) {
    PumpMessages();
    return 0;
  }
  return 1;
}

// The condition for 291 and 293 is the same as in LayoutTriple for box 36. Keep the two alike, or
// the outcome would depend on which ran last.
void LayoutColorshift() {
  const bool shown = GetControlValue(270) != 0;
  Show(36, shown);
  Show(292, shown);
  const bool apart = shown && GetControlValue(36) == 0;
  Show(291, apart);
  Show(293, apart);
}

void LayoutTonalBox() {
  // With box 57 on, the one visible slider carries the balance label from LayoutPair, which must
  // not be overwritten.
  if (GetControlValue(57)) return;
  const bool tonal = GetControlValue(269) != 0;
  Label(83, tonal ? kTxtShadows : kTxtLowSat);
  Label(133, tonal ? kTxtHighlights : kTxtHighSat);
}

void LayoutDiffusionGradient() {
  const int32_t type = GetControlValue(75);
  for (int32_t ctl : {280, 274, 275, 277}) Show(ctl, type != 0);
  // Type 3 has the extra slider 276, and 277 moves 10 below it; for the other types 277 takes its
  // place. 276 itself never moves, which keeps the result the same however often this runs.
  if (type == 3) {
    MoveY(277, Y(276) + 10);
    Show(276, true);
    Label(274, kTxtSize);
  } else {
    Show(276, false);
    MoveY(277, Y(276));
    Label(274, kTxtOffset);
  }
}

void LayoutNdType() {
  // Same scheme as the diffusion gradient: 234 is the fixed anchor, and 188 stands either on its
  // row or 10 below it.
  if (GetControlValue(227) == 2) {
    MoveY(188, Y(234) + 10);
    Show(234, true);
    Label(186, kTxtSize);
  } else {
    Show(234, false);
    MoveY(188, Y(234));
    Label(186, kTxtOffset);
  }
}

void LayoutGradType() {
  const int32_t type = GetControlValue(76);
  // Item 4 of this combo is a separator, so the circular types begin at 5.
  const bool circular = type >= 5;
  if (circular) {
    MoveY(166, Y(167) + 10);
    Show(167, true);
    Label(78, kTxtSize);
  } else {
    Show(167, false);
    MoveY(166, Y(167));
    Label(78, kTxtOffset);
  }
  // These follow 166 and so must come after its move. With 167 at y 100, a circular type puts 166
  // at 110, the boxes at 123 and 233 at 125; otherwise they stand at 100, 113 and 115.
  for (int32_t ctl : {135, 35, 137}) MoveY(ctl, Y(166) + 13);
  MoveY(233, Y(166) + 15);
  // Types 0, 1 and 5 use one colour, 2 and 6 use two, and the remaining ones, such as 3 and 7, use
  // three.
  const int32_t colours = (type == 0 || type == 1 || type == 5) ? 1 : (type == 2 || type == 6) ? 2 : 3;
  Show(135, true);
  Show(35, colours == 3);
  Show(137, colours >= 2);
  // The third box's home is where the second stands for two colours.
  const int32_t second = GetControlHomePosition(35, 0);
  // The home position is read because it does not depend on earlier moves. If it is 50, box 137
  // goes to 50 for two colours and to 66 for three.
  MoveX(137, colours == 2 ? second : second + 16);
}

void LayoutFrameEdge() {
  const int32_t edge = GetControlValue(283);
  for (int32_t ctl : {284, 264, 271, 272, 273, 281, 282}) Show(ctl, edge != 0);
  Show(kFrameRand, edge == 6);
  Show(kFrameSeed, edge == 6);
}

// The mask method is not tested here. LayoutMaskMethod calls this for method 2 only, after hiding
// all mask controls; under another method it would bring range controls into view.
void LayoutRangeTones() {
  const bool tones = GetControlValue(159) != 0;
  Show(8, !tones);
  Show(9, !tones);
  for (int32_t ctl : {87, 86, 85}) Show(ctl, tones);
}

void LayoutMaskMethod() {
  // Hiding everything first means that a method names only what it needs. Methods without a case,
  // such as 0, end with no mask controls shown.
  for (int32_t ctl : kMaskControls) Show(ctl, false);
  switch (GetControlValue(kTvMaskMethod)) {
    case 2:
      for (int32_t ctl : kMaskTonal) Show(ctl, true);
      LayoutRangeTones();
      break;
    case 3:
      for (int32_t ctl : kMaskLinear) Show(ctl, true);
      // 13 is hidden for the linear method, so 14 moves up into its row; the circular method shows
      // 13 and puts 14 10 below it.
      MoveY(14, Y(13));
      Label(11, kTxtOffset);
      break;
    case 4:
      for (int32_t ctl : kMaskCircular) Show(ctl, true);
      MoveY(14, Y(13) + 10);
      Label(11, kTxtSize);
      break;
    default:
      break;
  }
}

void LayoutSelect() {
  const bool color = GetControlValue(kSelectLayout) == 1;
  for (int32_t ctl = 150; ctl <= 158; ++ctl) Show(ctl, color);
  for (int32_t ctl = 60; ctl <= 64; ++ctl) Show(ctl, color);
  // Row 8 is gray, which has no hue range to edit, so the bar and its caption disappear as they do
  // in Swatch.
  const bool hue = color && GetControlValue(kSwatchFrame) != 8;
  Show(kHueBar, hue);
  Show(kHueCaption, hue);
  // 226 is also hidden on page 2 of the Tonal layout. The kSelectPages case of ChangeEvent repeats
  // this test when the page changes.
  for (int32_t ctl = 219; ctl <= 226; ++ctl) Show(ctl, !color && (ctl != 226 || GetControlValue(kSelectPages) != 2));
  Show(360, !color);
  Show(kSelectPages, !color);
}

// ---- the selective colour table, array 21 (x = colour row, y = column) ----

bool TableReady() { return GetArrayDim(kNvColourTable, 0) >= 9 && GetArrayDim(kNvColourTable, 1) >= 5; }
// No bounds are checked here: the caller tests TableReady first and passes a row from 0 to 8.
int32_t Entry(int32_t row, int32_t column) { return GetArrayValue(kNvColourTable, row, column, 0); }
// Writes outside the table are dropped without notice, which covers a swatch frame that holds no
// valid row yet.
void SetEntry(int32_t row, int32_t column, int32_t v) {
  if (TableReady() && row >= 0 && row < 9 && column >= 0 && column < 5) SetArrayValue(kNvColourTable, row, column, 0, v);
}
// Values above 50 are compressed to four fifths of their excess, in whole numbers: 50 stays 50, 75
// becomes 70 and 100 becomes 90.
int32_t StoredTolerance(int32_t v) { return v > 50 ? 50 + (4 * v - 200) / 5 : v; }

// A per-colour slider of the Tonal layout: its row and column.
bool TonalSlider(int32_t ctl, int32_t* row, int32_t* column) {
  // In three of the groups the last slider is gray and maps to row 8, so 148 gives row 6 but 149
  // gives row 8. Row 7 never results, and 111 to 117 have no gray slider. For any other control
  // the outputs stay unset.
  if (ctl >= 142 && ctl <= 149) *row = ctl == 149 ? 8 : ctl - 142, *column = 0;
  else if (ctl >= 211 && ctl <= 218) *row = ctl == 218 ? 8 : ctl - 211, *column = 1;
  else if (ctl >= 111 && ctl <= 117) *row = ctl - 111, *column = 2;
  else if (ctl >= 102 && ctl <= 109) *row = ctl == 109 ? 8 : ctl - 102, *column = 3;
  else return false;
  return true;
}

int32_t Swatch(int32_t swatch) {
  const bool gray = swatch == 157;
  Show(kHueBar, !gray);
  Show(kHueCaption, !gray);
  // The sliders 60 to 64 still show the old colour here, so they are stored under its row before
  // the frame changes; otherwise the new colour would receive them.
  const int32_t old = GetControlValue(kSwatchFrame);
  for (int32_t column = 0; column < 5; ++column)
    SetEntry(old, column, column == 4 ? StoredTolerance(GetControlValue(64)) : GetControlValue(60 + column));
  // Swatch 153 gives row 3, and the gray swatch 157 gives row 8 rather than 7.
  const int32_t row = gray ? 8 : swatch - 150;
  // ValueEvent stores 60 to 64 under the row held in kSwatchFrame, so the frame must name the new
  // row before its values are loaded into the sliders.
  SetControlValue(kSwatchFrame, row);
  FireEvent(9, EventRefresh, 0);
  if (TableReady())
    for (int32_t column = 0; column < 5; ++column) SetControlValue(60 + column, Entry(row, column));
  if (Shown(kHueBar)) FireEvent(kHueBar, EventDraw, 0);
  return 1;
}

// ---- hue bar: array 19, x = colour row, y = the four points ----

int32_t gHueAnchor = 0;

// The step is 255, as 0 and 255 are the same place on the hue circle: -1 becomes 254 and 256
// becomes 1. One turn at most is corrected.
int32_t Wrap(int32_t v) {
  if (v < 0) return v + 255;
  if (v >= 256) return v - 255;
  return v;
}

int32_t HueBarMove() {
  // The lower limit of 1 keeps the division below valid while the bar has no width.
  const int32_t width = std::max(GetControlPixelRect(kHueBar, 2), 1), x = GetMousePosition(kHueBar, 0);
  if (x < 0) return 1;
  // Mouse pixels become hue units: x 50 on a bar 200 wide gives 64.
  const int32_t p = x * 256 / width;
  const bool down = GetPhysicalKeyState(VK_LBUTTON) < 0 || GetPhysicalKeyState(VK_RBUTTON) < 0;
  if (!down) {
    // Moving without a button just records the position, so that a drag starts from where the
    // button went down and the range does not jump.
    gHueAnchor = p;
    return 1;
  }
  TintvaneMoveHueRange(std::clamp(GetControlValue(kSwatchFrame), 0, 8), p - gHueAnchor, p);
  // The anchor advances with the mouse, so the next event adds only the distance moved since this
  // one.
  gHueAnchor = p;
  FireEvent(kHueBar, EventDraw, 0);
  if (GetControlValue(kInstantPreview)) Render();
  return 1;
}

int32_t ColourBox(int32_t box) {
  const COLORREF current = GetControlBackColor(box);
  const COLORREF colour = GetControlValue(375) ? PickColor(current, NoirvaneShortText(153))
                                               : PickColorWithPreview(box, current, 374, GetControlValue(kLanguage));
  PumpMessages();
  // Redrawn even after a cancelled choice, since the colour dialog may have covered the curve
  // editor on this sheet.
  if (GetControlValue(kMainTab) == 1) FireEvent(kCurveEditor, EventDraw, 0);
  // The value -1 means that no colour was chosen; the box keeps its old one.
  if (colour == COLORREF(-1)) return 1;
  PumpMessages();
  // The colour is kept twice, as the box's background and as its control value; both must be set
  // together.
  SetControlBackColor(box, colour);
  SetControlValue(box, int32_t(colour));
  return 0;
}

void DrawHistogramNow() {
  // The histogram area takes the main tab's background. The drawing uses counts computed earlier,
  // so a change of what is counted needs ComputeHistograms first.
  SetControlBackColor(332, GetControlBackColor(kMainTab));
  DrawHistogram(5, 332, GetControlValue(312), GetControlValue(314), -1, -1, 0, -1, 0, 0, GetControlValue(334));
}

// Shared by the grain and frame seeds. It starts at 1, so the sequence repeats from one program
// start to the next until TintvaneRandomSeed replaces it.
uint32_t gRandomState = 1;

int32_t ValueEvent(int32_t control) {
  if (control == kFrameSeed) {
    // Text set while the dialog is still being built is not read back as typed input.
    if (!gContext.dialogShown) return 1;
    const char* text = GetControlText(kFrameSeed);
    // Missing or non-numeric text counts as 0, and 2000000 is cut to 1000000, the top of the range
    // kFrameRand draws from.
    const long typed = text ? std::strtol(text, nullptr, 10) : 0;
    SetControlValue(kFrameSeed, int32_t(std::clamp<long>(typed, 0, 1000000)));
    Render();
    return 1;
  }
  for (const LinkPair& p : kLinkPairs) {
    if (control != p.first && control != p.second) continue;
    // Either slider can lead: the one that raised the event passes its value to the other.
    if (GetControlValue(p.box)) SetControlValue(control == p.first ? p.second : p.first, GetControlValue(control));
    return 0;
  }
  // With the box off, a middle slider matches nothing further down and gives -1, unlike the pairs,
  // which give 0 in both states.
  for (const LinkTriple& t : kLinkTriples)
    if (control == t.middle && GetControlValue(t.box)) {
      SetControlValue(t.a, GetControlValue(control));
      SetControlValue(t.c, GetControlValue(control));
      return 0;
    }
  int32_t row, column;
  if (TonalSlider(control, &row, &column)) {
    SetEntry(row, column, GetControlValue(control));
    // Slider 113 is row 2, column 2: if swatch row 2 is selected, slider 62 of the Color layout
    // follows.
    if (!Thumbnails() && row == GetControlValue(kSwatchFrame)) SetControlValue(60 + column, GetControlValue(control));
    return 0;
  }
  if (control >= 60 && control <= 64) {
    const int32_t selected = GetControlValue(kSwatchFrame);
    const int32_t v = GetControlValue(control);
    SetEntry(selected, control - 60, control == 64 ? StoredTolerance(v) : v);
    // Only rows 0 to 6 are passed on. Gray's row 8 does not fit the sums below: 142 + 8 would be
    // 150, a swatch, while gray's slider is 149.
    if (!Thumbnails() && selected >= 0 && selected < 7) {
      if (control == 60) SetControlValue(142 + selected, v);
      if (control == 62) SetControlValue(111 + selected, v);
      if (control == 63) SetControlValue(102 + selected, v);
    }
    return 0;
  }
  return -1;
}

int32_t ChangeEvent(int32_t control, int32_t previous) {
  for (const LinkPair& p : kLinkPairs)
    if (control == p.box) return PairBox(p, previous);
  for (const LinkTriple& t : kLinkTriples)
    if (control == t.box) return TripleBox(t, previous);
  for (int32_t box : kColourBoxes)
    if (control == box) return ColourBox(box);
  if (control >= 150 && control <= 157) return Swatch(control);
  switch (control) {
    case 269: LayoutTonalBox(); return 0;
    case 270: LayoutColorshift(); return 0;
    case 75: LayoutDiffusionGradient(); return 0;
    case 227: LayoutNdType(); return 0;
    case 283: LayoutFrameEdge(); return 0;
    case 159: LayoutRangeTones(); return 0;
    case kSplitView: case 168: {
      // The combo may have landed on a separator line; previous tells the direction of travel and
      // thus which neighbour to take.
      const int32_t v = GetControlValue(control), landed = TintvaneSkipSeparator(control, v, previous);
      if (landed != v) SetControlValue(control, landed);
      return 0;
    }
    case 76: {
      const int32_t v = GetControlValue(76), landed = TintvaneSkipSeparator(76, v, previous);
      if (landed != v) SetControlValue(76, landed);
      LayoutGradType();
      // Raising the page's own change event with its present value reruns the sheet handling and
      // updates the tool bitmaps.
      FireEvent(kFx1Pages, EventChange, GetControlValue(kFx1Pages));
      return 0;
    }
    case kTvMaskMethod: {
      const int32_t v = GetControlValue(control), landed = TintvaneSkipSeparator(control, v, previous);
      if (landed != v) SetControlValue(control, landed);
      // The layout reads the combo again, so the corrected item must already be set.
      LayoutMaskMethod();
      if (landed == 2) FireEvent(159, EventChange, 0);
      if (landed == 3 || landed == 4) NoirvaneUpdateToolBitmaps();
      PumpMessages();
      return 0;
    }
    case kSelectLayout:
      LayoutSelect();
      if (GetControlValue(kSelectLayout) == 1) {
        PumpMessages();
        FireEvent(kHueBar, EventDraw, 0);
      }
      return 0;
    case kSelectPages:
      if (GetControlValue(kSelectLayout) == 0) Show(226, GetControlValue(kSelectPages) != 2);
      NoirvaneUpdateToolBitmaps();
      return 0;
    case kMainPages: case 348: case 370:
      NoirvaneSelectCurvePage();
      FireEvent(kCurveEditor, EventDraw, 0);
      NoirvaneUpdateToolBitmaps();
      return 1;
    case kFx1Pages: {
      const int32_t sheet = GetControlValue(kFx1Pages);
      // Control 361 serves both sheet 2 and sheet 3, and is attached to whichever is being opened.
      if (sheet == 2 || sheet == 3) SetControlTab(361, kFx1Pages, sheet);
      NoirvaneUpdateToolBitmaps();
      return 0;
    }
    case kGrainRand:
      gGrainSeed = TintvaneRandomNext();
      return 0;
    case kFrameRand: {
      // The clock makes the draw differ between sessions. A second press within the same second
      // still differs as a rule, since the seed field has changed by then.
      TintvaneRandomSeed(uint32_t(GetControlValue(kFrameSeed)) + uint32_t(std::time(nullptr)));
      // Scales 0..32767 to 0..1000000: a draw of 41 gives 1251.
      const int32_t seed = int32_t(TintvaneRandomNext() / 32767.0 * 1000000);
      SetControlValue(kFrameSeed, seed);
      // The text is set along with the value because ValueEvent takes the seed from the text.
      SetControlTextF(kFrameSeed, "%d", seed);
      return 0;
    }
    case 330: case 334:
      // 330 and 334 change what is counted, so the histograms are computed anew; 312 and 314 below
      // only need a redraw.
      ComputeHistograms(5, GetControlValue(334), GetControlValue(330));
      DrawHistogramNow();
      return 0;
    case 312: case 314:
      DrawHistogramNow();
      return 1;
    default:
      return -1;
  }
}

}  // namespace

void TintvaneMoveHueRange(int32_t row, int32_t delta, int32_t p) {
  if (row < 0 || row > 8 || GetArrayDim(19, 0) <= row || GetArrayDim(19, 1) < 4) return;
  int32_t moved[4];
  // All four targets are computed before any is stored, since the choice below compares the mouse
  // with the new positions.
  for (int32_t k = 0; k < 4; ++k) moved[k] = Wrap(GetArrayValue(19, row, k, 0) + delta);
  int32_t first = 0, last = 3;
  // Points 20, 40, 60, 80 with delta 5 and p 43: the new point 1 is 45, within 6, so the result is
  // 25, 45, 60, 80. If both inner points are near, point 1 wins.
  if (std::abs(p - moved[1]) < 6) last = 1;
  else if (std::abs(p - moved[2]) < 6) first = 2;
  for (int32_t k = first; k <= last; ++k) SetArrayValue(19, row, k, 0, moved[k]);
}

void TintvaneRandomSeed(uint32_t seed) { gRandomState = seed; }

int32_t TintvaneRandomNext() {
  // The unsigned product wraps at 32 bits by design. From state 1 the new state is 2745024, and
  // the number returned is 41.
  gRandomState = gRandomState * 214013u + 2531011u;
  return int32_t((gRandomState >> 16) & 0x7FFF);
}

int32_t TintvaneSkipSeparator(int32_t combo, int32_t value, int32_t previous) {
  // Only a step from the item just below counts as moving up; a jump from further away goes on to
  // the item after the separator.
  for (const Separator& s : kSeparators)
    if (s.combo == combo && s.item == value) return previous == s.item + 1 ? s.up : s.down;
  // The Photography combos: every item whose text holds "---".
  if (combo >= 170 && combo <= 181 && value >= 0) {
    char text[1024] = {};
    const int32_t count = GetItemCount(combo);
    auto separator = [&](int32_t item) {
      return item >= 0 && item < count && GetItemText(combo, item, text) > 0 && std::strstr(text, "---") != nullptr;
    };
    // The same direction rule as in the table, found by text because these lists are not described
    // there.
    if (separator(value)) return previous == value + 1 ? value - 1 : value + 1;
  }
  return value;
}

int32_t TintvaneCouplingEvent(int32_t control, int32_t eventCode, int32_t previous) {
  // The hue bar's drawing and mouse events are taken first; all other controls are served for
  // value and change events alone.
  if (control == kHueBar && eventCode == EventDraw) {
    NoirvaneDrawHueBar(kHueBar, GetControlTextColor(kHueCaption));
    return 1;
  }
  if (control == kHueBar && eventCode == EventMouseMove) return HueBarMove();
  if (eventCode == EventValueChanged) return ValueEvent(control);
  if (eventCode == EventChange) return ChangeEvent(control, previous);
  return -1;
}

void TintvaneApplyCoupling() {
  // Only the layout halves are called, not PairBox or TripleBox, so the values just loaded are not
  // joined or overwritten.
  for (const LinkPair& p : kLinkPairs) LayoutPair(p);
  for (const LinkTriple& t : kLinkTriples) LayoutTriple(t);
  // Must follow the triples' pass only in so far as it completes it: it decides whether 36 and the
  // middle slider 292 are visible at all.
  LayoutColorshift();
  LayoutTonalBox();
  LayoutDiffusionGradient();
  LayoutNdType();
  LayoutGradType();
  LayoutFrameEdge();
  LayoutMaskMethod();
  if (GetControlValue(kTvModeCombo) != TvQuickEditMode) LayoutSelect();
}

void TintvaneTabReset() {
  switch (GetControlValue(kMainTab)) {
    case 1:
      for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) {
        const ControlRecord& r = gParams->controls[ctl];
        // The curve sheet holds two nested tabs, 348 and 370, whose controls are reset here one by
        // one. A default of -1 marks a control without one, which keeps its value.
        if (r.created && (r.owner == 348 || r.owner == 370) && GetControlDefault(ctl) != -1)
          SetControlValue(ctl, GetControlDefault(ctl));
      }
      NoirvaneResetCurves(0, 6);
      break;
    case 2:
      NoirvaneResetSelectiveTables();
      break;
    case 3:
      // The change event is raised so that the visible sliders match the type after the reset;
      // sheet 5 does the same for the mask method.
      FireEvent(270, EventChange, 0);
      break;
    case 5:
      FireEvent(kTvMaskMethod, EventChange, 0);
      break;
    default:
      break;
  }
}

// Control dependencies: the tables of shown controls and labels, the geometry
// that goes with them, linked sliders, separator rows, the per-colour table of
// the Select sheet and the brush settings of the Mask sheet.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Hsl.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ctime>

namespace {

// Shows, hides, labels and places dialog controls according to the values of other controls, and
// keeps paired values in step. NoirvaneDependencyEvent is the entry for events: EventValueChanged
// goes to ValueEvent, EventChange to ChangeEvent. Choices that alter the layout then run
// NoirvaneApplyDependencies, which applies the show rules, the label rules and the geometry for
// one driver, or for all of them when the driver is negative. The tables hold value sets as bit
// masks that Holds tests against the driver's current value. The colour sliders share one array of
// slots and columns, and kNvColourSlot says which slot the sliders 60 to 64 edit.
constexpr int32_t kNone = -1;
constexpr uint32_t kOff = NvValues({0}), kOn = NvValues({1});

}  // namespace

// Each row reads: control, driver, the driver's values that show it, then an optional second
// driver with its values. A rule looks at values and not at visibility, so a row with a second
// driver repeats the condition that shows that driver: 47 needs 36 at 3 or 4 as well as 125 on,
// because 125 may keep its value while hidden. A control has one row here; with two, the later
// would win in NoirvaneApplyDependencies and the first in NoirvaneRuleShown.
const NvShowRule kNvShowRules[] = {
    // conversion 270: swatch and hue for Color Filter, hue for Infra-Red, four sliders for Split B&W
    {231, 270, NvValues({0}), kNone, 0},
    {50, 270, NvValues({0, 6, 7}), kNone, 0},
    {51, 270, NvValues({7}), kNone, 0},
    {52, 270, NvValues({7}), kNone, 0},
    {53, 270, NvValues({7}), kNone, 0},
    // lab effects 36 and Double 125
    {132, 36, NvValues({0, 2, 3, 4}), kNone, 0},
    {47, 36, NvValues({3, 4}), 125, kOn},
    {34, 36, NvValues({1}), kNone, 0},
    {207, 36, NvValues({1}), kNone, 0},
    {54, 36, NvValues({1}), kNone, 0},
    {125, 36, NvValues({3, 4}), kNone, 0},
    {78, 36, NvValues({1, 2}), kNone, 0},
    // graduated filter 227
    {234, 227, NvValues({2}), kNone, 0},
    // diffusion gradient 75
    {280, 75, NvValues({1, 2, 3}), kNone, 0},
    {274, 75, NvValues({1, 2, 3}), kNone, 0},
    {275, 75, NvValues({1, 2, 3}), kNone, 0},
    {276, 75, NvValues({3}), kNone, 0},
    {277, 75, NvValues({1, 2, 3}), kNone, 0},
    // frame edge 283; the random seed only for the Random edge
    {284, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {264, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {271, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {272, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {273, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {281, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {282, 283, NvValues({1, 2, 3, 4, 5, 6}), kNone, 0},
    {278, 283, NvValues({6}), kNone, 0},
    {279, 283, NvValues({6}), kNone, 0},
    // mask method 1: Tonal, Linear, Circular; the brightness mask type 159
    {58, 1, NvValues({2, 3, 4}), kNone, 0},
    {16, 1, NvValues({2, 3, 4}), kNone, 0},
    {2, 1, NvValues({3, 4}), kNone, 0},
    {11, 1, NvValues({3, 4}), kNone, 0},
    {12, 1, NvValues({3, 4}), kNone, 0},
    {13, 1, NvValues({4}), kNone, 0},
    {14, 1, NvValues({3, 4}), kNone, 0},
    {369, 1, NvValues({3, 4}), kNone, 0},
    {237, 1, NvValues({2}), kNone, 0},
    {4, 1, NvValues({2}), kNone, 0},
    {18, 1, NvValues({2}), kNone, 0},
    {15, 1, NvValues({2}), kNone, 0},
    {238, 1, NvValues({2}), kNone, 0},
    {5, 1, NvValues({2}), kNone, 0},
    {10, 1, NvValues({2}), kNone, 0},
    {7, 1, NvValues({2}), kNone, 0},
    {239, 1, NvValues({2}), kNone, 0},
    {159, 1, NvValues({2}), kNone, 0},
    {6, 1, NvValues({2}), kNone, 0},
    {366, 1, NvValues({2}), kNone, 0},
    {367, 1, NvValues({2}), kNone, 0},
    {368, 1, NvValues({2}), kNone, 0},
    {8, 1, NvValues({2}), 159, NvValues({0})},
    {9, 1, NvValues({2}), 159, NvValues({0})},
    {85, 1, NvValues({2}), 159, NvValues({1})},
    {86, 1, NvValues({2}), 159, NvValues({1})},
    {87, 1, NvValues({2}), 159, NvValues({1})},
    // the last stroke's masking sliders
    {346, 379, kOn, kNone, 0},
    {377, 379, kOn, kNone, 0},
    // linked sliders: the second slider only while the link is off
    {26, 27, kOff, kNone, 0},
    {48, 49, kOff, kNone, 0},
    {88, 118, kOff, kNone, 0},
    {248, 249, kOff, kNone, 0},
    {254, 255, kOff, kNone, 0},
    {260, 261, kOff, kNone, 0},
};
const int32_t kNvShowRuleCount = int32_t(std::size(kNvShowRules));

// The columns match the show rules, with a text number added at the end. The rows for one control
// must exclude each other, as each row that holds is applied in turn. With 36 at 3, control 132
// gets text 85 while 125 is off and text 86 while it is on. When no row holds, the old text stays.
const NvLabelRule kNvLabelRules[] = {
    {50, 270, NvValues({0}), kNone, 0, 80},     // "Hue"
    {50, 270, NvValues({6}), kNone, 0, 81},     // "Range"
    {50, 270, NvValues({7}), kNone, 0, 82},     // "Shadow-Hue"
    {132, 36, NvValues({0, 1, 2}), kNone, 0, 85},
    {132, 36, NvValues({3, 4}), 125, kOff, 85},  // "Amount"
    {132, 36, NvValues({3, 4}), 125, kOn, 86},   // "Amount A"
    {186, 227, NvValues({0, 1}), kNone, 0, 128},  // "Offset"
    {186, 227, NvValues({2}), kNone, 0, 129},     // "Size"
    {274, 75, NvValues({0, 1, 2}), kNone, 0, 128},
    {274, 75, NvValues({3}), kNone, 0, 129},
    {11, 1, NvValues({3}), kNone, 0, 128},
    {11, 1, NvValues({4}), kNone, 0, 129},
    // linked: one "Contrast" slider; apart: "Shadows" and "Highlights"
    {25, 27, kOn, kNone, 0, 150},   {25, 27, kOff, kNone, 0, 151},   {26, 27, kOff, kNone, 0, 152},
    {46, 49, kOn, kNone, 0, 150},   {46, 49, kOff, kNone, 0, 151},   {48, 49, kOff, kNone, 0, 152},
    {80, 118, kOn, kNone, 0, 150},  {80, 118, kOff, kNone, 0, 151},  {88, 118, kOff, kNone, 0, 152},
    {247, 249, kOn, kNone, 0, 150}, {247, 249, kOff, kNone, 0, 151}, {248, 249, kOff, kNone, 0, 152},
    {253, 255, kOn, kNone, 0, 150}, {253, 255, kOff, kNone, 0, 151}, {254, 255, kOff, kNone, 0, 152},
    {259, 261, kOn, kNone, 0, 150}, {259, 261, kOff, kNone, 0, 151}, {260, 261, kOff, kNone, 0, 152},
};
const int32_t kNvLabelRuleCount = int32_t(std::size(kNvLabelRules));

// Order in a row: link box, the slider that stays visible, the slider that hides while linked. A
// new pair also needs its rows in the show and label tables, since those repeat these ids.
const NvLinkPair kNvLinkPairs[6] = {{27, 25, 26}, {49, 46, 48}, {118, 80, 88},
                                    {249, 247, 248}, {255, 253, 254}, {261, 259, 260}};

namespace {

// Bit v of the mask stands for value v. The set {3, 4} is 24: value 4 gives 24 >> 4 = 1 and holds,
// value 2 gives 6, whose low bit is 0, and fails. The range test comes first because shifting a
// 32-bit number by a negative count or by 32 and more is undefined; such values match no rule.
bool Holds(int32_t driver, uint32_t values) {
  const int32_t v = GetControlValue(driver);
  return v >= 0 && v < 32 && (values >> v & 1u);
}

// A negative second driver means there is no second condition; otherwise both must hold.
bool RuleHolds(int32_t driver, uint32_t values, int32_t second, uint32_t secondValues) {
  return Holds(driver, values) && (second < 0 || Holds(second, secondValues));
}

bool Shown(int32_t ctl) { return GetControlState(ctl) & 1; }

// Writes only on a change of the visible bit, so a control that is shown with state 1 keeps it and
// is not raised to 3.
void Show(int32_t ctl, bool on) {
  if (Shown(ctl) != on) SetControlState(ctl, on ? 3 : 0);
}

// Only a label that changes: setting a slider's text lays it out again.
void Label(int32_t ctl, const char* text) {
  const char* now = GetControlText(ctl);
  // A null text leaves the label as it is, while a control that has no text yet counts as
  // different.
  if (text && (!now || std::strcmp(now, text) != 0)) SetControlText(ctl, text);
}

int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
// The -1 arguments keep the other coordinates. Height below works the same way with index 3.
void MoveY(int32_t ctl, int32_t y) {
  if (Y(ctl) != y) SetControlPosition(ctl, -1, y, -1, -1);
}
void Height(int32_t ctl, int32_t h) {
  if (GetControlPosition(ctl, 3) != h) SetControlPosition(ctl, -1, -1, -1, h);
}

// Null tells ChangeEvent that the control is no link box, so that it goes on to its switch.
const NvLinkPair* LinkOfBox(int32_t box) {
  for (const NvLinkPair& p : kNvLinkPairs)
    if (p.box == box) return &p;
  return nullptr;
}

// Places and sizes that belong to the shown controls.
void ApplyGeometry(int32_t driver) {
  // The positions below are worked out from a neighbour that stays put, not added to the control's
  // own place, so applying them again changes nothing.
  const bool all = driver < 0;
  if (all || driver == 270) {
    const bool split = GetControlValue(270) == 7;
    // With Y(53) at 100 and value 7, the two sliders land at 113 and 123, below the four split
    // sliders; otherwise they follow 50 by 10 and 20.
    const int32_t base = split ? Y(53) + 3 : Y(50);
    MoveY(232, base + 10);
    MoveY(233, base + 20);
    Height(201, split ? 95 : GetControlHomePosition(201, 3));
  }
  if (all || driver == 36 || driver == 125) {
    const int32_t type = GetControlValue(36);
    // The height follows the number of visible rows: type 1 gives 68, types 3 and 4 give 58 with
    // 125 on, and everything else gives 48, including type 3 with 125 off.
    Height(296, type == 1 ? 68 : (type == 3 || type == 4) && GetControlValue(125) ? 58 : 48);
  }
  // The lower control takes the place of 234 while that is hidden and drops by one row of 10 when
  // it is shown. The next line does the same for 277 below 276.
  if (all || driver == 227) MoveY(188, Y(234) + (GetControlValue(227) >= 2 ? 10 : 0));
  if (all || driver == 75) MoveY(277, Y(276) + (GetControlValue(75) >= 3 ? 10 : 0));
  if (all || driver == 1) {
    const int32_t method = GetControlValue(1);
    // For other methods the show rules hide 14, so its place does not matter.
    if (method == 3 || method == 4) MoveY(14, Y(13) + (method == 4 ? 10 : 0));
  }
  // The second slider is the fixed reference. With it at 60, the first sits at 50 while both are
  // shown and at 55 when it stands alone, in the middle of the room for two.
  for (const NvLinkPair& p : kNvLinkPairs)
    if (all || driver == p.box) MoveY(p.first, Y(p.second) - (GetControlValue(p.box) ? 5 : 10));
}

// The last stroke's sliders take 23 units of the group box; the buttons below move with them.
void ApplyStrokeSliders(bool show) {
  // The moves below are relative, so a second run for the same state would add another 23 units;
  // this test prevents that. A group box of height 40 goes to 63 and back to 40.
  if (Shown(346) == show) return;
  const int32_t d = show ? 23 : -23;
  Height(287, GetControlPosition(287, 3) + d);
  for (int32_t ctl : {347, 288, 289}) MoveY(ctl, Y(ctl) + d);
  Show(346, show);
  Show(377, show);
}

// The colour is kept twice: as the control's value and as the background that is painted.
void SetSwatch(int32_t ctl, int32_t colour) {
  SetControlValue(ctl, colour);
  SetControlBackColor(ctl, COLORREF(colour));
}

// The colour filter's swatch follows hue, saturation and lightness.
void UpdateFilterSwatch() {
  // The sliders are shifted into the range the HSL conversion works in: both at 0 give saturation
  // 127 and lightness 128. Lightness is halved first, so 100 becomes 178 and -100 becomes 78.
  const int32_t h = GetControlValue(50), s = GetControlValue(232) + 127, l = GetControlValue(233) / 2 + 128;
  SetSwatch(231, int32_t(RGB(HslToRgbComponentUncached(h, s, l, 0), HslToRgbComponentUncached(h, s, l, 1),
                             HslToRgbComponentUncached(h, s, l, 2))));
}

// Readers must ask this first, as the array may not be there yet or may be too small.
// SetColourEntry asks by itself and drops a write outside 9 slots and 5 columns, which also covers
// an invalid selected slot.
bool HasColourTable() { return GetArrayDim(kNvColourTable, 0) >= 9 && GetArrayDim(kNvColourTable, 1) >= 5; }
int32_t ColourEntry(int32_t slot, int32_t column) { return GetArrayValue(kNvColourTable, slot, column, 0); }
void SetColourEntry(int32_t slot, int32_t column, int32_t v) {
  if (HasColourTable() && slot >= 0 && slot < 9 && column >= 0 && column < 5)
    SetArrayValue(kNvColourTable, slot, column, 0, v);
}

// A Tonal-layout slider: the slot and column it edits, false for other controls.
bool TonalSlider(int32_t ctl, int32_t* slot, int32_t* column) {
  // Seven consecutive ids map to slots 0 to 6 and the eighth jumps to slot 8: 144 is slot 2 and
  // 149 is slot 8, both in column 0. The third range has no eighth slider. The comma keeps both
  // assignments under the same condition, and on false neither output is written.
  if (ctl >= 142 && ctl <= 149) *slot = ctl == 149 ? 8 : ctl - 142, *column = 0;
  else if (ctl >= 211 && ctl <= 218) *slot = ctl == 218 ? 8 : ctl - 211, *column = 1;
  else if (ctl >= 111 && ctl <= 117) *slot = ctl - 111, *column = 2;
  else return false;
  return true;
}

// A result of 1 ends the event here, because this code has rendered or nothing needs rendering; 0
// leaves the render to the control's own action, and -1 says that no rule claimed the event.
int32_t ValueEvent(int32_t control) {
  if (control == 346 || control == 377) {
    // Moving a slider by hand leaves the chosen level; -1 matches none, and the level case in
    // ChangeEvent ignores it.
    SetControlValue(kNvStrokeMaskLevel, -1);
    return 0;
  }
  if (control == 279) {
    const char* text = GetControlText(279);
    const long typed = text ? std::strtol(text, nullptr, 10) : 0;
    // strtol stops at the first character that is no digit, so "12ab" gives 12 and text without
    // digits gives 0. The result is held to 0 to 999999: "-5" becomes 0 and "1234567" becomes
    // 999999.
    const int32_t seed = int32_t(typed < 0 ? 0 : typed > 999999 ? 999999 : typed);
    // The text written for a value already set (a settings row, the Rand button) is no new seed.
    if (seed == GetControlValue(279)) return 1;
    SetControlValue(279, seed);
    DoControlAction(ActionPreview);
    return 1;
  }
  for (const NvLinkPair& p : kNvLinkPairs) {
    if (control != p.first && control != p.second) continue;
    // While linked, whichever slider moves writes its value to the other one.
    if (GetControlValue(p.box)) SetControlValue(control == p.first ? p.second : p.first, GetControlValue(control));
    return 0;
  }
  int32_t slot, column;
  if (TonalSlider(control, &slot, &column)) {
    SetColourEntry(slot, column, GetControlValue(control));
    // The Color layout's sliders 60 to 62 show the same entry if its slot is selected. Thumbnail
    // rendering changes the table but must leave these sliders alone.
    if (!gRenderingThumbnails && slot == GetControlValue(kNvColourSlot)) SetControlValue(60 + column, GetControlValue(control));
    return 0;
  }
  if (control >= 60 && control <= 64) {
    const int32_t selected = GetControlValue(kNvColourSlot);
    int32_t v = GetControlValue(control);
    // The upper half is compressed before it is stored: 100 becomes 200 / 5 + 50 = 90 and 75
    // becomes 70, while values up to 50 stay unchanged. ChooseColourPatch repeats this formula, so
    // change both together.
    if (control == 64 && v > 50) v = (4 * v - 200) / 5 + 50;
    SetColourEntry(selected, control - 60, v);
    // The ids run on only for slots 0 to 6; 142 + 8 would be 150, which is a colour patch and not
    // a slider.
    if (!gRenderingThumbnails && selected >= 0 && selected < 7) {
      if (control == 60) SetControlValue(142 + selected, v);
      if (control == 62) SetControlValue(111 + selected, v);
    }
    return 0;
  }
  if (GetControlValue(270) == 0) UpdateFilterSwatch();
  return -1;
}

// A colour patch of the Color layout: the sliders 60 to 64 leave the old slot and load the new one.
int32_t ChooseColourPatch(int32_t patch) {
  // Patches 150 to 156 are slots 0 to 6 and 157 is slot 8, for which 67 and 240 are hidden.
  const int32_t slot = patch == 157 ? 8 : patch - 150;
  Show(67, slot != 8);
  Show(240, slot != 8);
  // The order matters: the old slot takes the slider values before they are overwritten, and the
  // new slot is selected before the sliders are loaded, because ValueEvent stores a slider's value
  // in whichever slot is selected. Column 3 is neither saved nor loaded.
  const int32_t old = GetControlValue(kNvColourSlot);
  if (HasColourTable()) {
    for (int32_t column = 0; column < 5; ++column) {
      int32_t v = GetControlValue(60 + column);
      if (column == 4 && v > 50) v = (4 * v - 200) / 5 + 50;
      if (column != 3) SetColourEntry(old, column, v);
    }
  }
  SetControlValue(kNvColourSlot, slot);
  // Goes to the refresh branch of NoirvaneDependencyEvent, which moves the marker to the new slot
  // and therefore needs the slot value already set.
  FireEvent(9, EventRefresh, 0);
  if (HasColourTable())
    for (int32_t column = 0; column < 5; ++column)
      if (column != 3) SetControlValue(60 + column, ColourEntry(slot, column));
  if (Shown(67)) RedrawControl(67, 0);
  return 1;
}

// Only a toggle joins the values: a settings row that raises the event to lay
// the sliders out keeps the values it brought.
int32_t LinkBoxEvent(const NvLinkPair& p, int32_t previous) {
  NoirvaneApplyDependencies(p.box);
  const int32_t first = GetControlValue(p.first);
  if (previous == GetControlValue(p.box)) return 1;
  // Unlinking, or linking sliders that already agree, leaves the picture as it was, so 1 is
  // returned. Linking 20 with 35 sets the second slider to 20 and returns 0 so that the change is
  // rendered.
  if (!GetControlValue(p.box) || GetControlValue(p.second) == first) {
    SetControlValue(p.second, first);
    return 1;
  }
  SetControlValue(p.second, first);
  return 0;
}

int32_t ChangeEvent(int32_t control, int32_t previous) {
  if (const NvLinkPair* p = LinkOfBox(control)) return LinkBoxEvent(*p, previous);
  switch (control) {
    case 270: case 208: case 1: {
      // The separator is skipped first, since the rules must see the final row. 208 drives no rule
      // in the tables, so it needs no layout pass.
      const int32_t v = GetControlValue(control), row = NoirvaneSkipSeparatorRow(control, v, previous);
      if (row != v) SetControlValue(control, row);
      if (control != 208) NoirvaneApplyDependencies(control);
      if (control == 1) PumpMessages();
      return 0;
    }
    case 36: case 125: case 227: case 75: case 283: case 159:
      NoirvaneApplyDependencies(control);
      return 0;
    case 379:
      ApplyStrokeSliders(GetControlValue(379) != 0);
      return 0;
    case kNvStrokeMaskLevel: {
      // Each row gives the values for 346 and 377, with -1000 meaning that 377 stays as it is:
      // level 0 sets only 346, level 2 sets 50 and -100.
      static const int32_t kLevels[6][2] = {{0, -1000}, {50, 0}, {50, -100}, {100, -100}, {100, 0}, {100, 100}};
      const int32_t level = GetControlValue(kNvStrokeMaskLevel);
      if (level < 0 || level > 5) return 0;
      SetControlValue(346, kLevels[level][0]);
      if (kLevels[level][1] != -1000) SetControlValue(377, kLevels[level][1]);
      return 0;
    }
    case 206:
      // Drops the brush mask and the stroke not yet folded into it; control 289 drops only that
      // stroke.
      FreeArray(90);
      FreeArray(91);
      DoControlAction(ActionPreview);
      return 1;
    case 289:
      FreeArray(91);
      DoControlAction(ActionPreview);
      return 1;
    case 90:
      gNoiseSeed = int32_t(std::time(nullptr));
      return 0;
    case 300:
      SetControlValue(300, int32_t(std::time(nullptr)));
      return 0;
    case 278: {
      // The current seed is part of the new one, so that two clicks within the same second need
      // not draw the same number.
      std::srand(unsigned(GetControlValue(279) + std::time(nullptr)));
      const int32_t seed = int32_t((std::rand() & 32767) / 32767.0 * 1000000);
      // The value goes in before the text, because ValueEvent compares the text of 279 with the
      // value to tell a typed seed from a written one.
      SetControlValue(279, seed);
      SetControlTextF(279, "%d", seed);
      return 0;
    }
    case 150: case 151: case 152: case 153: case 154: case 155: case 156: case 157:
      return ChooseColourPatch(control);
    default:
      return -1;
  }
}

}  // namespace

// Answers from the drivers' values, not from the control's present state, so it can be asked
// before a layout pass. The result is 1 or 0, or -1 for a control without a rule.
int32_t NoirvaneRuleShown(int32_t ctl) {
  for (const NvShowRule& r : kNvShowRules)
    if (r.control == ctl) return RuleHolds(r.driver, r.values, r.second, r.secondValues) ? 1 : 0;
  return -1;
}

// A driver also matches as the second condition: 159 re-evaluates 8, 9, 85, 86 and 87. One pass is
// enough, because no rule depends on the visibility that another rule sets.
void NoirvaneApplyDependencies(int32_t driver) {
  for (const NvShowRule& r : kNvShowRules)
    if (driver < 0 || r.driver == driver || r.second == driver)
      Show(r.control, RuleHolds(r.driver, r.values, r.second, r.secondValues));
  for (const NvLabelRule& r : kNvLabelRules)
    if ((driver < 0 || r.driver == driver || r.second == driver) && RuleHolds(r.driver, r.values, r.second, r.secondValues))
      Label(r.control, NoirvaneShortText(r.text));
  ApplyGeometry(driver);
  if (driver < 0) {
    ApplyStrokeSliders(GetControlValue(379) != 0);
    if (GetControlValue(270) == 0) UpdateFilterSwatch();
  }
}

int32_t NoirvaneSkipSeparatorRow(int32_t combo, int32_t value, int32_t previous) {
  struct Separator {
    int32_t combo, row;
  };
  static const Separator kSeparators[] = {{270, 1}, {270, 5}, {208, 5}, {1, 1}};
  // The step goes on in the direction of travel. In combo 270, going from row 2 up to 1 lands on
  // 0, and from 0 down to 1 lands on 2; a jump from further away moves to the row below the
  // separator.
  for (const Separator& s : kSeparators)
    if (s.combo == combo && s.row == value) return previous == value + 1 ? value - 1 : value + 1;
  return value;
}

int32_t NoirvaneDependencyEvent(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (eventCode == EventValueChanged) return ValueEvent(control);
  if (eventCode == EventChange) return ChangeEvent(control, previousValue);
  if (eventCode == EventRefresh && control == 9) {
    const int32_t slot = GetControlValue(kNvColourSlot);
    // The marker's x follows the patches, 16 units apart: slot 3 sits 48 right of patch 150. Slot
    // 8 takes the place of patch 157.
    SetControlPosition(kNvColourSlot, slot < 7 ? GetControlPosition(150, 0) + 16 * slot : GetControlPosition(157, 0), -1, -1, -1);
    return 0;
  }
  return -1;
}

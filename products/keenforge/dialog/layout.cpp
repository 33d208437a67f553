// The seven modes of control 99: which controls each shows, where they stand,
// how tab 107 is labelled and which values a mode forces; and the applying of
// a stored set of values, its mode included.
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"

#include <initializer_list>
#include <utility>

// Lays out the dialog for one mode at a time, always from the same baseline. KeenforgeLayoutMode
// takes back the tab shift of the mode before, restores the default places and sheets, lets one
// mode function change them, and only then applies the control states. gTabPageShift carries the
// shift from one layout to the next. KeenforgeApplyStoredValues runs the layout first when the
// mode differs, then writes the stored values over the ones the mode forced, and fires the events
// last.
int32_t gTabPageShift = 0;
// Set at start-up when a skin is chosen, before the first layout; the layout then hides tab 107
// while its controls move.
int32_t gSkinApplied = 0;

namespace {

constexpr int32_t kSheetAuto = 0, kSheetManual = 1, kSheetFix = 2, kSheetMask = 3, kSheetEffect = 4;
// Marks a change the program made: the event handler then renders no preview of its own.
constexpr int32_t kProgramChange = -123456;

void Fire(int32_t ctl, int32_t previous = 0) { FireEvent(ctl, EventChange, previous); }

void Bind(std::initializer_list<int32_t> controls, int32_t sheet) {
  for (int32_t ctl : controls) SetControlTab(ctl, kKfMainTab, sheet);
}
// Hidden controls still belong to tab 107, on sheet -1, so ApplyMainTabStates reaches them.
void Hide(std::initializer_list<int32_t> controls) { Bind(controls, -1); }
// Unlike Hide, this takes the controls off the tab altogether: ApplyMainTabStates then passes them
// by, and they do not follow the sheet shown.
void Unbind(std::initializer_list<int32_t> controls) {
  for (int32_t ctl : controls) SetControlTab(ctl, -1, -1);
}
void MoveY(int32_t ctl, int32_t y, int32_t h = -1) { SetControlPosition(ctl, -1, y, -1, h); }
void MoveYs(std::initializer_list<std::pair<int32_t, int32_t>> moves) {
  for (const auto& [ctl, y] : moves) MoveY(ctl, y);
}

// The selected sheet is read before the labels are replaced and written back after, so relabelling
// does not change the selection.
void TabLabels(int32_t shortText) {
  const int32_t sheet = GetControlValue(kKfMainTab);
  SetControlText(kKfMainTab, KeenforgeShortText(shortText));
  SetControlValue(kKfMainTab, sheet);
}

// The shift is recorded so that the next layout can undo it. Modes that shift select sheet 1 first
// and then value 0, which is the same sheet under its new number.
void Shift() {
  KeenforgeShiftTabPages(kKfMainTab, -1);
  gTabPageShift = -1;
}

void ShowSheet(int32_t sheet, bool fire = true) {
  const int32_t old = SetControlValue(kKfMainTab, sheet);
  if (fire) Fire(kKfMainTab, old);
}

void MedianOff() {
  if (GetControlValue(kKfMedian)) {
    SetControlValue(kKfMedian, 0);
    FireEvent(kKfMedian, EventRefresh, 1);
  }
}

// Controls on the right are placed from the client width w: with w = 600, control 104 starts at x
// = 433. Any control that a mode moves or resizes needs its default here, or it would keep that
// mode's place in the next one.
void DefaultPlacement(int32_t w) {
  SetControlPosition(kKfMainTab, -1, 20, -1, 183);
  SetControlPosition(104, w - 167, 51, 161, 5);
  SetControlPosition(98, w - 169, 60, -1, -1);
  MoveYs({{90, 62}, {92, 59}, {35, 76}, {93, 73}, {34, 94}, {91, 91}});
  SetControlPosition(60, w - 107, 107, 30, 15);
  SetControlPosition(61, w - 72, 107, 30, 15);
  SetControlPosition(85, w - 47, 61, -1, -1);
  SetControlPosition(105, w - 47, 71, -1, -1);
  MoveYs({{119, 59}, {0, 70}, {2, 90}, {120, 111}, {10, 122}, {11, 132}, {12, 142}, {42, 152}, {163, 36}, {121, 46},
          {68, 56}, {69, 66}, {167, 76}, {168, 86}});
  MoveY(129, 104, 42);
  MoveYs({{78, 114}, {79, 124}, {198, 134}, {124, 152}, {81, 162}, {82, 172}, {67, 185}});
}

// Counterpart of DefaultPlacement for the sheets: each control that a mode hides, unbinds or
// rebinds is listed, so the next mode finds it back on its own sheet.
void DefaultSheets() {
  Bind({36, 37, 210, 104, 98, 90, 92, 85, 105, 35, 93, 34, 91, 60, 61}, kSheetAuto);
  Bind({164, 27, 28, 119, 0, 2, 10, 11}, kSheetManual);
  Bind({163, 121, 68, 69, 167, 168, 129, 78, 79, 198, 124, 81, 82, 67}, kSheetFix);
  Bind({165, 123, 141, 142, 144, 145, 147, 148, 166, 150, 151, 122, 44, 9, 6, 5, 15, 30, 7}, kSheetMask);
  Bind({126, 24, 29, 40}, kSheetEffect);
}

void SplitViewList(int32_t mode) {
  if (!GetArrayPointer(kKfLongTextArray)) return;
  const int32_t view = GetControlValue(kKfSplitView);
  // The list for these three modes takes views up to 5 only: a view of 6 falls back to 0, while 5
  // stays.
  if (mode == KfSoftBlur || mode == KfNoiseReduction || mode == KfSpecialEffect) {
    SetControlText(kKfSplitView, KeenforgeLongText(268));
    SetControlValue(kKfSplitView, view > 5 ? 0 : view);
  } else {
    SetControlText(kKfSplitView, KeenforgeLongText(267));
    SetControlValue(kKfSplitView, view);
  }
}

void ProgramChange(int32_t ctl, int32_t value) {
  SetControlValue(ctl, value);
  Fire(ctl, kProgramChange);
}

void EasyMode() {
  Hide({36, 37, 210, 27, 28});
  ShowSheet(0);
  TabLabels(62);
  SetControlValue(kKfWorkflow, 0);
  Fire(kKfWorkflow);
  SetControlValue(28, 1);
  Fire(28);
  // KeenforgeLayoutMode has just greyed both tool images; a mode that offers a tool puts its
  // normal image back.
  SetControlImage(kKfSampleTool, "marqee_off.bmp", 66);
}

void UnsharpMask() {
  Hide({124, 81, 82, 67});
  ShowSheet(1);
  TabLabels(63);
  Shift();
  SetControlValue(kKfMainTab, 0);
  RedrawControl(kKfMainTab, 1);
  Fire(28);
}

// Soft Blur and Noise Reduction keep the edge mask and the Range group on the
// third sheet (the "Mask" label after the shift), with the Range group moved up.
void MaskGroupToFix() {
  Bind({166, 150, 151, 122, 44, 9, 6, 5, 15, 30, 7}, kSheetFix);
  MoveY(129, 75, 32);
  MoveYs({{78, 85}, {79, 95}});
}

void SoftBlur() {
  Hide({164, 119, 0, 2, 10, 27, 28, 163, 121, 68, 69, 167, 168, 198, 124, 81, 82, 67, 123, 141, 142, 144, 145, 147,
        148});
  MaskGroupToFix();
  SetControlValue(0, 0);
  SetControlValue(10, 0);
  // An amount already set is kept; only 0 becomes 50, since the amounts in 0 and 10 have just been
  // cleared.
  if (GetControlValue(11) == 0) SetControlValue(11, 50);
  MedianOff();
  // Comes after MedianOff because control 12 has another scale without the median: 0 to 320 with
  // divisor 10, so 80 means 8.0.
  SetControlValue(12, 80);
  ShowSheet(1);
  TabLabels(64);
  Shift();
  SetControlValue(kKfMainTab, 0);
  SetControlValue(5, 80);
  SetControlValue(15, -100);
  SetControlValue(28, 1);
  Fire(28);
}

void NoiseReduction() {
  Hide({164, 27, 28, 119, 0, 2, 10, 163, 121, 68, 69, 167, 168, 198, 123, 141, 142, 144, 145, 147, 148});
  MoveYs({{120, 81}, {11, 102}, {12, 112}, {42, 122}});
  Bind({124, 81, 82, 67}, kSheetManual);
  MaskGroupToFix();
  SetControlValue(0, 0);
  SetControlValue(10, 0);
  SetControlValue(7, 0);
  if (GetControlValue(11) == 0) SetControlValue(11, 50);
  SetControlValue(15, 0);
  SetControlValue(kKfMedian, 1);
  FireEvent(kKfMedian, EventRefresh, 0);
  // With the median on, control 12 counts in whole steps from 1 to 16, so the median is switched
  // before this value is written.
  SetControlValue(12, 4);
  SetControlValue(81, 100);
  ShowSheet(1);
  TabLabels(64);
  Shift();
  SetControlValue(kKfMainTab, 0);
  SetControlValue(28, 1);
  Fire(28);
}

void SpecialEffect() {
  Hide({198, 126, 24, 29, 40});
  // The mask controls take the place of the sheet's own four, which were hidden just above; the
  // sheets are not shifted in this mode.
  Bind({44, 122, 9, 6, 5, 15, 30, 7, 150, 151, 166}, kSheetEffect);
  SetControlValue(0, 0);
  SetControlValue(10, 0);
  SetControlValue(11, 0);
  SetControlValue(5, 10);
  SetControlValue(15, -100);
  ShowSheet(4);
  TabLabels(65);
}

void ClassicMode(int32_t w) {
  SetControlValue(kKfWorkflow, 0);
  Fire(kKfWorkflow);
  Hide({164, 165, 36, 37, 27, 28, 124, 81, 82, 67, 123, 141, 142, 144, 145, 147, 148});
  // These controls stand above the tab in this mode and stay visible whichever sheet is selected.
  Unbind({104, 98, 90, 92, 85, 105, 35, 93, 34, 91, 60, 61});
  SetControlBackSysColor(85, COLOR_BTNFACE);
  SetControlBackSysColor(105, COLOR_BTNFACE);
  SetControlPosition(104, w - 170, 17, 168, 49);
  MoveYs({{98, 24}, {90, 26}, {92, 23}, {35, 40}, {93, 37}, {34, 54}, {91, 51}});
  SetControlPosition(60, w - 45, 24, 37, 13);
  SetControlPosition(61, w - 45, 39, 37, 13);
  SetControlPosition(85, w - 45, 55, -1, -1);
  SetControlPosition(105, w - 45, 68, -1, -1);
  MoveYs({{119, 89}, {0, 100}, {2, 120}, {120, 141}, {10, 152}, {11, 162}, {12, 172}, {42, 182}, {163, 88}, {121, 98},
          {68, 108}, {69, 118}, {167, 128}, {168, 138}, {129, 156}, {78, 166}, {79, 176}, {198, 186}});
  // The tab gives up its top to the unbound controls but keeps its bottom edge: 71 + 132 = 203, as
  // 20 + 183 in the default placement.
  SetControlPosition(kKfMainTab, -1, 71, -1, 132);
  SetControlValue(28, 1);
  Fire(28);
  SetControlImage(kKfSampleTool, "marqee_off.bmp", 66);
  ShowSheet(1);
  TabLabels(66);
  Shift();
  SetControlValue(kKfMainTab, 0);
}

void AdvancedMode() {
  SetControlImage(kKfSampleTool, "marqee_off.bmp", 66);
  SetControlImage(kKfEyedropperTool, "eyedropper_off.bmp", 66);
  TabLabels(60);
  ShowSheet(0);
}

// The shifted sheets take effect: every control of tab 107 shows or hides for the sheet shown.
void ApplyMainTabStates() {
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
    if (GetControlTab(ctl, 0) == kKfMainTab) ApplyControlState(ctl);
}

}  // namespace

// Returns 0 without touching anything when the mode is unchanged. Callers pass -1 as oldMode to
// force a full layout.
int32_t KeenforgeLayoutMode(int32_t mode, int32_t oldMode) {
  if (mode == oldMode) return 0;
  if (gSkinApplied) SetControlState(kKfMainTab, 0);
  // Must come before the new mode's own shift, or the two would add up: going from Unsharp Mask to
  // Soft Blur would leave the pages at -2.
  if (gTabPageShift != 0) {
    KeenforgeShiftTabPages(kKfMainTab, -gTabPageShift);
    gTabPageShift = 0;
  }
  if (oldMode == KfSpecialEffect) {
    for (int32_t ctl = 150; ctl <= 155; ++ctl) SetControlValue(ctl, 0);
    SetControlValue(kKfEdgeMaskView, 0);
  }
  const int32_t w = GetDialogClientWidth();
  DefaultPlacement(w);
  DefaultSheets();
  SplitViewList(mode);
  Fire(kKfHandTool);
  SetControlImage(kKfSampleTool, "marqee_grey.bmp", 66);
  SetControlImage(kKfEyedropperTool, "eyedropper_grey.bmp", 66);
  // A default that the mode functions may replace, so it has to be set before the switch: Soft
  // Blur makes it 80, Special Effect 10.
  SetControlValue(5, 20);
  if (mode != KfSpecialEffect && mode != KfAdvancedMode) SetControlValue(20, 0);
  if (mode == KfSoftBlur || mode == KfNoiseReduction || mode == KfSpecialEffect) {
    for (int32_t ctl : {92, 93, 190, 191, 192}) SetControlValue(ctl, 0);
    ProgramChange(91, 0);
    ProgramChange(64, 0);
  }
  switch (mode) {
    case KfEasyMode: EasyMode(); break;
    case KfUnsharpMask: UnsharpMask(); break;
    case KfSoftBlur: SoftBlur(); break;
    case KfNoiseReduction: NoiseReduction(); break;
    case KfSpecialEffect: SpecialEffect(); break;
    case KfClassicMode: ClassicMode(w); break;
    case KfAdvancedMode: AdvancedMode(); break;
    default: break;
  }
  // Waits until the mode has finished binding and shifting, since both decide which controls the
  // sheet shows.
  ApplyMainTabStates();
  if (gSkinApplied) SetControlState(kKfMainTab, 3);
  RedrawControl(kKfMainTab, 1);
  if (GetControlValue(kKfInfoTab) == 1) {
    PumpMessages();
    RedrawControl(kKfNavigator, 1);
  }
  return 1;
}

// Dimension 0 of the array is the control number, dimension 1 the set. A missing array or a row
// out of range changes nothing, yet returns 1 like a completed run, so the result does not tell
// them apart.
int32_t KeenforgeApplyStoredValues(int32_t array, int32_t row, int32_t applyPreferences, int32_t versionOne,
                                   int32_t includeMainTab) {
  if (!GetArrayPointer(array) || row < 0 || row >= GetArrayDim(array, 1)) return 1;
  const int32_t cells = GetArrayDim(array, 0);
  // A control number beyond the array's width reads as 0.
  auto stored = [&](int32_t n) { return n < cells ? GetArrayValue(array, n, row, 0) : 0; };
  const int32_t count = versionOne ? 118 : 240;
  int32_t m = stored(kKfMode);
  // Version-one mode numbers are mapped to today's: 3 becomes Easy Mode and 14 Unsharp Mask.
  // Numbers not listed, such as 7, pass unchanged.
  if (versionOne) {
    if (m <= 4) m = KfEasyMode;
    else if (m == 5) m = KfClassicMode;
    else if (m == 12) m = KfSpecialEffect;
    else if (m == 14) m = KfUnsharpMask;
  }
  // The layout forces values of its own, so it has to run before the loop; afterwards it would
  // overwrite stored ones, such as control 5 in Soft Blur.
  if (m != GetControlValue(kKfMode)) {
    SetControlValue(kKfMode, m);
    KeenforgeLayoutMode(m, -1);
  }
  if (versionOne) {
    FireEvent(kKfEdgeMaskView, EventRefresh, 0);
    // These numbers lie past the 118 cells read from a version-one set, so without this they would
    // keep the values of the settings before.
    for (int32_t ctl : {167, 168, 142, 145, 148, 198}) SetControlValue(ctl, 0);
  }
  int32_t surfaceRadius = GetControlValue(12);
  for (int32_t n = 0; n < count; ++n) {
    int32_t v = stored(n);
    // Remembered because control 12 may be written while the other median setting's range is still
    // in force. It is written again once the range fits: 80 belongs to 0 to 320, not to 1 to 16.
    if (n == 12) surfaceRadius = v;
    if (n == kKfMedian) {
      if (versionOne && v == 5) v = 1;
      if (v == 1) {
        SetControlRange(12, 1, 16);
        SetControlPageSize(12, 1);
        SetSliderDivisor(12, 1);
      } else if (v == 0) {
        SetControlRange(12, 0, 320);
        SetControlPageSize(12, 10);
        SetSliderDivisor(12, 10);
      }
      SetControlValue(12, surfaceRadius);
    }
    if (n == 28) {
      SetControlValue(28, versionOne ? 1 : v);
      continue;
    }
    if (n == kKfWorkflow) {
      SetControlValue(kKfWorkflow, versionOne ? 0 : v);
      continue;
    }
    if (n == 58 || n == 66 || n == 87) continue;
    // The mode is already in place; writing the raw cell here would undo the version-one mapping.
    if (n == kKfMode || n == kKfInfoTab || n == kKfPreviewSets) continue;
    if (n == kKfMainTab && !includeMainTab) continue;
    if (!applyPreferences && (n == 25 || n == 26 || n == 38 || n == 39 || n == 65 || n == 89 || n == 140 || n >= 199))
      continue;
    SetControlValue(n, v);
    // A button's value is its colour, so the face is painted with it; 207 and 232 are left out.
    if (GetControlClass(n) == ClassButton && n != 207 && n != 232) SetControlBackColor(n, COLORREF(v));
  }
  const int32_t mode = GetControlValue(kKfMode);
  // Events wait until the loop is done, so that their handlers see the complete set and not a mix
  // of old and new values.
  if (mode == KfEasyMode || mode == KfClassicMode || mode == KfAdvancedMode) Fire(kKfWorkflow);
  Fire(28);
  if (applyPreferences && GetControlValue(210)) {
    SetControlValue(210, 0);
    Fire(210, -1);
  }
  if (versionOne) {
    SetControlValue(44, 1);
    Fire(44);
    SetControlValue(15, -100);
    SetControlValue(30, 0);
    const int32_t view = GetControlValue(kKfEdgeMaskView);
    if (view > 0) {
      for (int32_t ctl = 150; ctl <= 155; ++ctl) SetControlValue(ctl, 0);
      // Views 1 to 6 correspond to controls 150 to 155: view 3 sets 152. A higher view leaves all
      // six at 0.
      if (view <= 6) SetControlValue(149 + view, 1);
    }
  }
  ApplyMainTabStates();
  RedrawControl(kKfMainTab, 1);
  return 1;
}

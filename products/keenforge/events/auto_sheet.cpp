// The Auto sheet's reactions: the Edges and Surface groups by method, the
// sheet by workflow, the output device and its settings, the mirroring of the
// Auto choices, the Details handler, the separator rule, the label double
// clicks that reset a group and the manual slider changes that switch their
// automatic choice off.
#include "products/keenforge/events/KeenforgeEvents.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Text.h"
#include "products/keenforge/dialog/Keenforge.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>

namespace {

// Reacts to the choices on the Auto sheet: it shows the controls that fit the method, workflow and
// output class, copies Auto choices between twin combos and starts the automatic rules. Changes
// come in through KeenforgeAutoSheetChange, which moves a combo off a separator entry before its
// value is used; sliders moved by hand come through KeenforgeManualOverride, which sets the
// matching choices to 0. State is kept in the control values. The number below is passed as the
// previous value when code makes the change; handlers then skip their own render.
constexpr int32_t kProgramChange = -123456;

void Render() { DoControlAction(ActionPreview); }
void Show(std::initializer_list<int32_t> controls, bool on = true) {
  for (int32_t ctl : controls) SetControlState(ctl, on ? 3 : 0);
}
void Hide(std::initializer_list<int32_t> controls) { Show(controls, false); }
int32_t V(int32_t ctl) { return GetControlValue(ctl); }

// Up to three separator entries per combo, -1 where unused. No two are neighbours and none is
// entry 0, so one step either way meets no other separator and does not go below 0.
struct Separators {
  int32_t combo;
  int32_t entries[3];
};
constexpr Separators kSeparators[] = {
    {99, {2, 6, -1}},  {36, {2, 5, -1}},   {25, {1, 6, 10}},  {64, {1, -1, -1}},  {91, {1, -1, -1}},
    {92, {1, -1, -1}}, {190, {1, -1, -1}}, {192, {1, -1, -1}}, {93, {1, 7, -1}},  {191, {1, 7, -1}},
    {57, {4, -1, -1}}, {131, {5, -1, -1}}, {133, {1, -1, -1}}, {135, {1, -1, -1}}, {137, {1, -1, -1}},
};

void Method() {
  const int32_t method = V(28);
  SetControlPosition(119, -1, -1, -1, 43);
  switch (method) {
    case 0:
      Show({2, 16});
      Hide({10, 11, 12, 17, 21, 22, 23, 42, 120, 127});
      SetControlText(119, KeenforgeShortText(50));
      if (V(93) >= 8) SetControlValue(93, 0);
      break;
    case 1:
      Show({2, 10, 11, 12, 42, 85, 120});
      Hide({16, 17, 21, 22, 23, 127});
      SetControlText(119, KeenforgeShortText(51));
      SetControlText(120, KeenforgeShortText(52));
      break;
    default:
      Show({16, 17, 21, 22, 23, 127});
      Hide({2, 10, 11, 12, 42, 85, 120});
      SetControlText(119, KeenforgeShortText(53));
      SetControlPosition(119, -1, -1, -1, 53);
      break;
  }
  // A label's room is the frame around it, shown only now: measured again in
  // place, it takes the size of its font that fits.
  for (int32_t ctl : {0, 2, 10, 11, 12, 16, 17, 21, 22, 23}) SetControlPosition(ctl, -1, -1, -1, -1);
}

void OutputHandler(int32_t previous);

// Hides what depends on the workflow first, so that each case lists little more than what it shows
// and nothing stays from the workflow before. Workflows 2 and 5 add nothing to 101 and 102.
void Workflow() {
  const int32_t w = V(kKfWorkflow);
  // The group labels "Details" (34) and "Surface" (35) go with their combos.
  Hide({34, 35, 43, 46, 49, 50, 51, 52, 53, 54, 55, 56, 57, 60, 61, 62, 63, 64, 84, 85, 90, 91, 92, 93, 94, 95, 98, 105, 130,
        131, 132, 133, 134, 135, 136, 137, 184, 190, 191, 192});
  Show({101, 102});
  bool output = false;
  switch (w) {
    case 0:
      Show({34, 35, 43, 60, 61, 85, 90, 91, 92, 93, 98, 105});
      Hide({102});
      break;
    case 1:
      Show({34, 35, 56, 57, 63, 64, 85, 90, 91, 92, 93, 98});
      output = true;
      break;
    case 3: case 6:
      Show({34, 35, 56, 57, 85, 90, 91, 98, 190, 191});
      break;
    case 4: case 8:
      Show({63, 64, 85, 90, 192});
      output = true;
      break;
    case 7:
      Show({130, 131, 132, 133, 134, 135, 136, 137});
      Hide({101, 102});
      break;
    default:
      break;
  }
  // Has to follow the hiding above, since it shows the settings of the output class again. The
  // program mark keeps it from rendering.
  if (output) OutputHandler(kProgramChange);
  SetControlText(227, KeenforgeShortText(w == 0 ? 92 : 93));
  Show({220, 221, 224, 225}, w != 0);
  if (V(kKfInfoTab) == 3) RedrawControl(kKfInfoTab, 1);
  if (w == 7) {
    KeenforgeApplySpecialEffect();
  } else {
    KeenforgeRunAutoRules();
  }
}

int32_t Resolution() { return int32_t(gContext.horizontalResolution); }

// The Softproof view follows a changed output class.
void FollowSoftproof() {
  if (V(87) != 27) return;
  const int32_t z = std::max(KeenforgeSoftproofZoom(), 1);
  if (z != gContext.zoom) {
    ZoomPreview(z, 1);
    RefreshPreview();
  }
}

void OutputHandler(int32_t previous) {
  KeenforgeSeparatorRule(64, previous);
  // Read after the separator rule, which may just have moved the combo: a step from 0 to 1 ends at
  // 2.
  const int32_t out = V(64);
  Hide({46, 49, 50, 51, 52, 53, 54, 55, 62, 84, 94, 95, 184});
  const int32_t ppi = Resolution();
  if (out == 3) SetControlTextF(184, "Auto (%d ppi)\n80 ppi\n150 ppi\n200 ppi\n300 ppi\n400 ppi\n500 ppi", ppi);
  if (out == 4) SetControlTextF(62, "Auto (%d ppi)\nlpi * 2\nlpi * 1.5", ppi);
  if (out == 5) SetControlText(55, "300 dpi\n600 dpi\n1200 dpi\n2400 dpi\n4800+ dpi");
  if (out == 6) SetControlText(55, "Draft 300 dpi\nFast 600 dpi\nStd. 1200 dpi\nHigh 2400 dpi\nFine 4800+ dpi");
  if (out == 7) SetControlText(55, "Draft 360 dpi\nNormal 720 dpi\nPhoto 1440 dpi\nBest 2880 dpi\nRPM 5760+ dpi");
  if (out == 8 || out == 9) SetControlText(55, "Draft 300 dpi\nFast 600 dpi\nNormal 1200 dpi\nBest 2400 dpi\nMax 4800+ dpi");
  if (out == 7) SetControlTextF(84, "Auto (%d ppi)\n180 ppi\n270 ppi\n360 ppi\n540 ppi\n720 ppi", ppi);
  else SetControlTextF(84, "Auto (%d ppi)\n150 ppi\n225 ppi\n300 ppi\n450 ppi\n600 ppi", ppi);
  if (V(kKfMode) != KfEasyMode) {
    if (out == 2) Show({94, 95});
    else if (out == 3) Show({52, 53, 54, 184});
    else if (out == 4) Show({49, 50, 51, 52, 54, 62});
    else if (out >= 5) Show({46, 50, 52, 54, 55, 84});
  }
  // 60 and 61 are a pair that follows the class: class 2 sets 60, classes from 3 up set 61, and
  // class 0 leaves both alone.
  if (out >= 3) SetControlValue(60, 0), SetControlValue(61, 1);
  else if (out == 2) SetControlValue(60, 1), SetControlValue(61, 0);
  if (previous != kProgramChange) FollowSoftproof();
  KeenforgeRunAutoRules();
  // Entry 1 is a separator in 91, 92 and 93, so a value above 1 is a real choice. A render follows
  // only if one is made and an output class is chosen.
  if ((V(92) > 1 || V(93) > 1 || V(91) > 1) && out > 1 && previous != kProgramChange) Render();
}

// 92 goes first and outranks 190: with 92 at 4 and 190 at 5, 190, 192 and 133 all end at 4; with
// 92 at 0 the 5 goes on to 192 and 133. A 0 is never copied, so switching 92 off does not switch
// its twins off.
void Mirror() {
  if (V(92)) SetControlValue(190, V(92)), SetControlValue(192, V(92)), SetControlValue(133, V(92));
  if (V(190)) SetControlValue(192, V(190)), SetControlValue(133, V(190));
  if (V(93)) SetControlValue(191, V(93));
}

void MedianOffFor(bool condition) {
  if (condition && V(kKfMedian)) {
    SetControlValue(kKfMedian, 0);
    FireEvent(kKfMedian, EventRefresh, 1);
  }
}

void OutputTail(int32_t control) {
  const bool outputSetting = control == 49 || control == 60 || control == 61 || control == 62 || control == 84 ||
                             control == 184 || control == 53 || control == 64;
  if (outputSetting) FollowSoftproof();
  // Entries 2 to 7 of 93 and 191 exclude Median; entries from 8 up leave it on.
  const auto between = [](int32_t v) { return v >= 2 && v <= 7; };
  MedianOffFor(between(V(93)) || between(V(191)));
  KeenforgeRunAutoRules();
  if (V(92) > 1 || V(93) > 1 || V(190) > 1 || V(191) > 1 || V(192) > 1) Render();
}

int32_t Details(int32_t previous) {
  KeenforgeSeparatorRule(91, previous);
  MedianOffFor(V(91) > 1);
  const int32_t w = V(kKfWorkflow);
  // These are the workflows in which Workflow shows 56 and 57. The two are put on sheet 0 of the
  // main tab while a Details choice is made; with 91 at 0 both arguments become -1.
  if (w == 1 || w == 3 || w == 6) {
    const int32_t sheet = V(91) ? 0 : -1;
    SetControlTab(56, sheet < 0 ? -1 : kKfMainTab, sheet);
    SetControlTab(57, sheet < 0 ? -1 : kKfMainTab, sheet);
  }
  KeenforgeAutoRadius();
  if (V(91) > 1 && previous != kProgramChange) Render();
  return 0;
}

void SetAndFire(int32_t ctl, int32_t v) {
  // The old value goes along as previous, so handlers treat this as a user's change and the
  // separator rule knows the direction.
  const int32_t old = SetControlValue(ctl, v);
  FireEvent(ctl, EventChange, old);
}

}  // namespace

int32_t KeenforgeSeparatorRule(int32_t combo, int32_t previous) {
  const int32_t v = GetControlValue(combo);
  for (const Separators& s : kSeparators) {
    if (s.combo != combo) continue;
    for (int32_t e : s.entries) {
      if (e < 0 || e != v) continue;
      // The step continues the user's direction. In combo 36, going from 3 to separator 2 ends at
      // 1, and going from 0 to 2 ends at 3; a program change also moves forward.
      const int32_t next = previous == v + 1 ? v - 1 : v + 1;
      SetControlValue(combo, next);
      return next;
    }
  }
  return v;
}

int32_t KeenforgeAutoSheetChange(int32_t control, int32_t previous) {
  switch (control) {
    case 28:
      Method();
      return 0;
    case 36:
      KeenforgeSeparatorRule(36, previous);
      Workflow();
      return 0;
    case 64:
      OutputHandler(previous);
      return 0;
    case 91:
      return Details(previous);
    case 60:
      // Keeps the pair exclusive and picks class 2 for 60, as the next case picks class 5 for 61.
      // OutputHandler gets the program mark because OutputTail follows the Softproof view and
      // renders itself.
      SetControlValue(61, 0), SetControlValue(60, 1), SetControlValue(64, 2);
      OutputHandler(kProgramChange);
      OutputTail(60);
      return 0;
    case 61:
      SetControlValue(60, 0), SetControlValue(61, 1), SetControlValue(64, 5);
      OutputHandler(kProgramChange);
      OutputTail(61);
      return 0;
    case 46: case 49: case 51: case 53: case 55: case 57: case 62: case 84: case 92: case 93: case 95: case 184:
    case 190: case 191: case 192:
      // Before Mirror, which would otherwise copy a separator entry to the twins.
      KeenforgeSeparatorRule(control, previous);
      Mirror();
      if (previous != kProgramChange) OutputTail(control);
      return 0;
    case 25: case 99: case 131: case 133: case 135: case 137:
      // The combo may hold a new entry afterwards, so the caller has to read it again.
      KeenforgeSeparatorRule(control, previous);
      return -1;  // the caller goes on with its own reaction
    default:
      return -1;
  }
}

int32_t KeenforgeDoubleClick(int32_t control) {
  switch (control) {
    case 90:
      if (V(92) != 4) SetAndFire(92, 4), Render();
      return 1;
    case 35:
      if (V(93) != 4) SetAndFire(93, 4), Render();
      return 1;
    case 34:
      if (V(91) != 3) SetAndFire(91, 3), Render();
      return 1;
    case 24:
      if (V(29) != 0) SetControlValue(29, 0), Render();
      return 1;
    case kKfHandTool:
      SetAndFire(87, 26);
      return 0;
    case 211:
      SetControlValue(212, 2);
      return 1;
    case 217:
      for (int32_t ctl : {218, 220, 221, 222}) SetControlValue(ctl, 3);
      KeenforgeRunAutoRules();
      Render();
      return 1;
    case 223:
      for (int32_t ctl : {224, 225, 226}) SetControlValue(ctl, 3);
      if (V(87) == 27) Render();
      return 1;
    case 236:
      for (int32_t ctl : {228, 229, 231, 233}) SetControlValue(ctl, 3);
      return 1;
    case 32: case 213:
      return 1;
    default:
      return 0;
  }
}

int32_t KeenforgeManualOverride(int32_t control) {
  auto off = [](std::initializer_list<int32_t> controls) {
    for (int32_t ctl : controls) SetControlValue(ctl, 0);
  };
  switch (control) {
    case 0:
      // All four go off together: were 190 left on, the next Mirror would copy it back into 192
      // and 133.
      off({133, 92, 190, 192});
      if (V(kKfMode) == KfUnsharpMask) off({93, 191});
      break;
    case 10: case 11: case 16:
      off({133, 93, 191});
      break;
    case 2: case 12: {
      const bool soft = V(93) >= 8 || V(191) >= 8;
      off({91, 135});
      if (soft) off({93, 191});
      break;
    }
    case 21: case 22:
      off({135});
      // Set with an event, unlike the choices in off, so that the reaction to a Details change
      // runs as well.
      SetAndFire(91, 0);
      break;
    case 9:
      off({44});
      break;
    case 78: case 79: case 142: case 145: case 148:
      off({137});
      break;
    default:
      break;
  }
  return 0;
}

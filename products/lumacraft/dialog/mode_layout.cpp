// The mode layout: which controls each of the nine modes shows, the sheets the
// modes move controls to, and the captions of the top and mask tabs.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftEvents.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace {

// Decides how the dialog looks in the current mode and which values its controls fall back to.
// LumacraftApplyModeLayout first settles the mode number and writes it back, then picks tools,
// shows and hides controls, sets home sheets, binds controls to sheets and writes the captions.
// The order matters, as later steps read what earlier ones set. Some controls hidden by a mode are
// zeroed or fixed so that values from another mode do not linger. LumacraftResetDefaults restores
// start values by group and reads the mode straight from its control.
void Show(std::initializer_list<int32_t> controls, bool shown) {
  for (int32_t ctl : controls) SetControlState(ctl, shown ? 3 : 0);
}

void Zero(std::initializer_list<int32_t> controls) {
  for (int32_t ctl : controls) SetControlValue(ctl, 0);
}

// Long texts separate the sheet names of a tab with a backslash, while the tab's caption takes a
// line break. Null becomes an empty string.
std::string Lines(const char* text) {
  std::string s = text ? text : "";
  std::replace(s.begin(), s.end(), '\\', '\n');
  return s;
}

std::string FirstLine(const char* text) {
  const std::string s = Lines(text);
  return s.substr(0, s.find('\n'));
}

// Sets a tab's caption from a long text; the sheet is `sheet`, or kept when -1.
void Caption(int32_t tab, int32_t text, int32_t sheet) {
  // Read before the text and value are written, so that a sheet of -1 keeps the one now shown.
  const int32_t current = GetControlValue(tab);
  const std::string caption = Lines(LumacraftLongText(text));
  if (!caption.empty()) SetControlText(tab, caption.c_str());
  SetControlValue(tab, sheet >= 0 ? sheet : current);
}

// Every control back to its home sheet; in mode 1 the sheets 1 and 2 of the top
// tab trade places, in mode 9 the sheets 0 and 1.
void Rebind(int32_t m) {
  for (int32_t ctl = 0; ctl < 255; ++ctl) {
    const int32_t owner = GetControlHomeTab(ctl, 0);
    if ((owner != kLcTopTab && owner != kLcMaskTab && owner != kLcInfoTab) || GetControlClass(ctl) == 0) continue;
    int32_t sheet = GetControlHomeTab(ctl, 1);
    // Works from the home sheet and not the current one, so applying a mode twice does not swap
    // back: 3 - 1 = 2 and 3 - 2 = 1.
    if (owner == kLcTopTab && m == kLcModeShadows && (sheet == 1 || sheet == 2)) sheet = 3 - sheet;
    if (owner == kLcTopTab && m == kLcModeColorReplace && (sheet == 0 || sheet == 1)) sheet = 1 - sheet;
    SetControlTab(ctl, owner, sheet);
  }
}

}  // namespace

// Values 3 and 7 are no modes but lie between them, so a step onto one goes on to the far side:
// coming from 4, 3 becomes 2; from elsewhere it becomes 4. Anything outside 0 to 10 falls back to
// kLcModeShadowsPro.
int32_t LumacraftResolveMode(int32_t value, int32_t previousMode) {
  if (value == 3) return previousMode == 4 ? 2 : 4;
  if (value == 7) return previousMode == 8 ? 6 : 8;
  return value < 0 || value > 10 ? kLcModeShadowsPro : value;
}

int32_t LumacraftApplyModeLayout(int32_t previousMode) {
  const int32_t m = LumacraftResolveMode(GetControlValue(kLcMode), previousMode);
  // Has to come before the tools: LumacraftChooseTool reads the mode from the control again.
  if (m != GetControlValue(kLcMode)) SetControlValue(kLcMode, m);
  const bool spot = m == kLcModeStudio || m == kLcModeStudioPro;
  const bool colour = m >= kLcModeColors;
  const bool shadows = m == kLcModeShadows || m == kLcModeShadowsPro;

  // Tools: the cross is for spots and colour picks, the eyedropper for the Pro modes.
  if (spot || colour) {
    LumacraftChooseTool(kLcCrossTool);
  } else {
    SetControlImage(kLcCrossTool, "cross_grey.bmp", 66);
    if (gLumacraftTool == 1) LumacraftChooseTool(kLcHandTool);
  }
  // These are the modes that EyedropperAvailable in preview_tools.cpp refuses; the two tests must
  // stay in step.
  if (m < 5 || m == 8) {
    SetControlImage(kLcEyedropperTool, "eyedropper_grey.bmp", 66);
    if (gLumacraftTool == 2) LumacraftChooseTool(kLcHandTool);
  } else if (gLumacraftTool != 2) {
    SetControlImage(kLcEyedropperTool, "eyedropper_off.bmp", 66);
  }

  // Visibility.
  const bool pro = m == 4 || m == 5 || m == 6 || m == 9 || m == 10;
  Show({23, 20, 21, 43, 40, 41}, pro);
  if (!pro) {
    Zero({23, 20});
    if (m == kLcModeShadows) Zero({43, 40});
  }
  const bool masked = m != kLcModeBrightness && m != kLcModeBrightnessPro;
  Show({kLcMaskTab, kLcViewN, kLcViewP, kLcViewS, kLcViewH}, masked);
  if (!masked) Zero({kLcViewN, kLcViewP, kLcViewS, kLcViewH});
  Show({130, 131, 134, 140, 141, 144}, shadows);
  const bool lowContrast = GetControlValue(kLcImageType) == 1;
  Show({132, 142}, shadows && !lowContrast);
  Show({133, 143}, shadows && lowContrast);
  Show({135, 145}, m == kLcModeShadowsPro);
  if (m == kLcModeShadows) {
    SetControlValue(135, 1);
    SetControlValue(kLcColorFilter, 85);
  }
  Show({kLcSpotMenuButton, kLcSpotIntensity, 60, 61, 64, 62}, spot);
  Show({kLcSpotMarks}, spot);
  Show({65}, m == kLcModeStudioPro);
  Show({74, 30, 73, 76, 70, 71}, colour);
  // Sheets: the saturation sliders sit beside Brightness in mode 1.
  if (m == kLcModeShadows) {
    SetControlText(kLcSatAmount1, LumacraftLongText(180));
    SetControlText(kLcSatAmount2, LumacraftLongText(180));
    SetControlHomeTab(kLcSatAmount1, kLcTopTab, 0);
    SetControlHomeTab(kLcSatAmount2, kLcTopTab, 2);  // the swap below shows it on the Highlights sheet
    Zero({kLcSatMethod1, kLcSatMethod2});
  } else {
    SetControlText(kLcSatAmount1, "");
    SetControlText(kLcSatAmount2, "");
    SetControlHomeTab(kLcSatAmount1, kLcTopTab, 1);
    SetControlHomeTab(kLcSatAmount2, kLcTopTab, 3);
  }
  // Needs the home sheets set just above. The second saturation slider, at home on sheet 2 in mode
  // 1, ends up on sheet 1.
  Rebind(m);
  // Bound after the homes: the mask method's label names the colour in the colour modes.
  if (colour) {
    SetControlTab(kLcMethodLabel, kLcMaskTab, 0);
    // Text 193 also serves as a tab caption with a line per sheet, so the label takes just the
    // first line.
    SetControlText(kLcMethodLabel, FirstLine(LumacraftLongText(m == 8 ? 196 : 193)).c_str());
  } else {
    SetControlTab(kLcMethodLabel, kLcMaskTab, 1);
    SetControlText(kLcMethodLabel, LumacraftLongText(197));
  }

  // Captions and shown sheets.
  switch (m) {
    case 0: case 4: Caption(kLcTopTab, 183, 0); break;
    case 1: Caption(kLcTopTab, 184, 0), Caption(kLcMaskTab, 187, 0); break;
    case 2: Caption(kLcTopTab, 189, 0), Caption(kLcMaskTab, 188, 0); break;
    case 5: Caption(kLcTopTab, 194, -1), Caption(kLcMaskTab, 195, -1); break;
    case 6: Caption(kLcTopTab, 156, -1), Caption(kLcMaskTab, 198, -1); break;
    case 8: Caption(kLcTopTab, 191, 0), Caption(kLcMaskTab, 190, 0); break;
    case 9: Caption(kLcTopTab, 192, 0), Caption(kLcMaskTab, 190, 0); break;
    default: Caption(kLcTopTab, 193, -1), Caption(kLcMaskTab, 190, 0); break;
  }
  if (m == kLcModeShadows) {
    SetControlValue(kLcMaskMethod, 4);
    SetControlValue(kLcStretch, 1);
  }
  // A sheet number beyond the caption's sheets falls back to the first.
  for (int32_t tab : {kLcTopTab, kLcMaskTab}) {
    // A kept sheet may come from a mode whose caption had more sheets. A caption of three lines
    // has sheets 0 to 2, so a value of 3 goes back to 0.
    const std::string text = GetControlText(tab);
    const int32_t sheets = int32_t(std::count(text.begin(), text.end(), '\n')) + 1;
    if (GetControlValue(tab) >= sheets) SetControlValue(tab, 0);
  }
  if (gDialogWindow) RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return 1;
}

namespace {

void GreyBox(int32_t box) {
  SetControlValue(box, int32_t(RGB(128, 128, 128)));
  SetControlBackColor(box, RGB(128, 128, 128));
  RedrawControl(box, 1);
}

}  // namespace

int32_t LumacraftResetDefaults(int32_t group) {
  const int32_t m = GetControlValue(kLcMode);
  const bool shadows = m == 1 || m == 5 || m == 6;
  // Group 0 resets all the parts that the mode uses, 2 to 7 one part each. The lines outside these
  // tests run for any group.
  auto in = [group](int32_t g) { return group == 0 || group == g; };
  SetControlValue(kLcPreview, 1);
  Zero({kLcViewN, kLcViewP, kLcViewS, kLcViewH});
  SetControlValue(kLcFade, 100);
  if (in(2) && shadows) {
    const int32_t combos[6][2] = {{130, 2}, {131, 0}, {132, 0}, {133, 0}, {134, 2}, {135, 1}};
    for (const auto& c : combos) SetControlValue(c[0], c[1]);
  }
  if (in(3) && shadows) {
    const int32_t sliders[9][2] = {{2, 1}, {6, 85}, {12, 0}, {10, 0}, {11, 50}, {9, 0}, {1, 600}, {8, 85}, {19, 4}};
    for (const auto& c : sliders) SetControlValue(c[0], c[1]);
    // Visibility is touched just while this sheet of the mask tab is in front; otherwise the
    // values alone change.
    if (GetControlValue(kLcMaskTab) == 1) {
      Show({2, 6, 12, 10, 9, 1, 8}, true);
      Show({kLcRange2}, false);
    }
  }
  if (in(2) && LcSpotMode(m)) {
    LumacraftSetDefaultSpot(m);
    // Set directly: LumacraftSelectSpot would first store the old controls in a spot row.
    gContext.product.integers[kLcSelectedSpot] = 0;
    SetControlValue(kLcSpotIntensity, 255);
    SetControlValue(60, 2000);
    Zero({61, 64, 62, 65});
  }
  if (in(2) && LcColourMode(m)) {
    if (GetArrayPointer(kLcColourTable)) FillArray(kLcColourTable, 0);
    Zero({74, 30, 73, 76, 70, 71});
  }
  // Groups 6 and 7 repeat 4 and 5 for controls numbered 20 higher, so a change to one pair belongs
  // in the other.
  if (in(4)) {
    Zero({24, 27, 23, 20});
    SetControlValue(21, 300);
  }
  if (in(5)) {
    Zero({34, 31, 32, 33, 35});
    GreyBox(kLcColourBox1);
    Zero({22, 26});
  }
  if (in(6)) {
    Zero({44, 47, 43, 40});
    SetControlValue(41, 300);
  }
  if (in(7)) {
    Zero({54, 51, 52, 53, 55});
    GreyBox(kLcColourBox2);
    Zero({42, 46});
  }
  Zero({kLcShowBlown, kLcGreyView});
  return 1;
}

// Huelave's event handling and files in the live dialog, started once as a
// first run: the first start's files and question, sample areas drawn with
// the mouse at several zoom factors, the Auto buttons against a transcription
// of their measurements, colour picking, colour boxes and models, the resets,
// the keys and the hover help, presets saved and loaded, damaged files that
// change nothing, the settings file, and (plug-in) the Cloak Mode marker.
#include "host/tests/RealMouse.h"
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/FrameworkConfig.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Settings.h"
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/tests/HlSupport.h"
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/render/HuelaveCorrection.h"
#include "framework/Preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dialog_case::WaitFor;

FilterContext* C() { return &gContext; }
void Change(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
void Click(int32_t ctl) {
  FireEvent(ctl, EventChange, GetControlValue(ctl));
  PumpMessages();
}
bool Render() { return dialog_case::RenderAndWait(kHlTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(HL_SCREENSHOT_DIR, "huelave", name); }
COLORREF Source() { return COLORREF(HlInt(C(), kHlSourceColour)); }
COLORREF Target() { return COLORREF(HlInt(C(), kHlTargetColour)); }

std::string FileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}
std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  HuelaveFilePath(path, name, true);
  return path;
}

// The cursor over a fraction of the preview window; the pass pixel under it.
bool CursorAt(double fx, double fy, int32_t* x, int32_t* y) {
  HWND w = GetDlgItem(gDialogWindow, kItemPreview);
  RECT r;
  if (!w || !GetWindowRect(w, &r)) return false;
  SetCursorPos(r.left + int(fx * (r.right - r.left)), r.top + int(fy * (r.bottom - r.top)));
  *x = GetMousePosition(kHlPreviewArea, 0), *y = GetMousePosition(kHlPreviewArea, 1);
  return *x >= 0 && *y >= 0;
}

int32_t ZoomFactor() { return gContext.zoom >= 1 ? gContext.zoom : std::max(gPreview.zoom, 1); }

// The 8-bit input of the render area.
struct Px {
  int32_t r, g, b;
};
Px In(int32_t x, int32_t y) { return {GetInputPixel8(x, y, 0), GetInputPixel8(x, y, 1), GetInputPixel8(x, y, 2)}; }

COLORREF MeanOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  int64_t s[3] = {}, n = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x, ++n) {
      const Px p = In(x, y);
      s[0] += p.r, s[1] += p.g, s[2] += p.b;
    }
  return RGB(int(s[0] / n), int(s[1] / n), int(s[2] / n));
}

// A transcription of the Auto measurements (sample modes 1, 2, 3, 4 and 7).
COLORREF ExpectedAuto(int32_t mode) {
  struct M {
    int64_t s[3] = {}, n = 0;
    void Add(const Px& p) { s[0] += p.r, s[1] += p.g, s[2] += p.b, ++n; }
    COLORREF C() const { return n ? RGB(int(s[0] / n), int(s[1] / n), int(s[2] / n)) : RGB(128, 128, 128); }
  } all, mid, high, weighted;
  int32_t level = 128;
  for (int32_t y = gContext.renderTop; y < gContext.renderBottom; ++y)
    for (int32_t x = gContext.renderLeft; x < gContext.renderRight; ++x) {
      const Px p = In(x, y);
      const int32_t v[3] = {p.r, p.g, p.b};
      bool neutral = true;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) neutral = neutral && v[i] >= v[j] / 3;
      const int32_t l = 212 * p.r / 1000 + 72 * p.b / 1000 + 715 * p.g / 1000;
      if (neutral) all.Add(p);
      if (l >= 97 && l <= 159) mid.Add(p);
      const int32_t a = (p.r + p.g + p.b) / 3;
      if (level <= a && a < 235) high.Add(p), level = a;
      if (l >= 65 && l <= 195 && !neutral) weighted.Add(p);
    }
  if (mode == 1) return all.C();
  if (mode == 2) return mid.C();
  if (mode == 3) return high.C();
  if (mode == 4) return weighted.C();
  if (!all.n || !mid.n || !high.n) return RGB(128, 128, 128);
  int32_t hsl[3];
  const COLORREF k[3] = {all.C(), mid.C(), high.C()};
  for (int w = 0; w < 3; ++w) {
    int32_t a[3];
    for (int i = 0; i < 3; ++i) a[i] = RgbToHslComponent(GetRValue(k[i]), GetGValue(k[i]), GetBValue(k[i]), w);
    const int32_t d21 = std::abs(a[1] - a[0]), d13 = std::abs(a[0] - a[2]), d23 = std::abs(a[1] - a[2]);
    hsl[w] = d21 < d13 && d21 < d23 ? (a[1] + a[0]) / 2 : d13 < d21 && d13 < d23 ? (a[0] + a[2]) / 2 : (a[1] + a[2]) / 2;
  }
  return RGB(std::clamp(HslToRgbComponent(hsl[0], hsl[1], hsl[2], 0), 0, 255),
             std::clamp(HslToRgbComponent(hsl[0], hsl[1], hsl[2], 1), 0, 255),
             std::clamp(HslToRgbComponent(hsl[0], hsl[1], hsl[2], 2), 0, 255));
}

uint64_t OutputHash() {
  uint64_t h = 1469598103934665603ull;
  for (int32_t y = gContext.renderTop; y < gContext.renderBottom; y += 3)
    for (int32_t x = gContext.renderLeft; x < gContext.renderRight; x += 3)
      for (int p = 0; p < 3; ++p) h = (h ^ uint64_t(GetOutputPixel8(x, y, p))) * 1099511628211ull;
  return h;
}

void Grey(int32_t box) { HuelavePutBoxColour(C(), box, RGB(128, 128, 128)); }

TEST(HuelaveEvents, FirstStartWritesTheSettingsAndAsks) {
  const std::string ini = FileText(UserFile(kHlSettingsFile));
  ASSERT_EQ(ini.rfind("Huelave2.03\n", 0), 0u) << ini.substr(0, 40);
  EXPECT_NE(ini.find("\n128\n128\n128\n128\n128\n128\n1\n"), std::string::npos);
  EXPECT_EQ(GetControlValue(kHlLanguageCombo), 0);  // an English locale
  EXPECT_EQ(GetControlValue(kHlZoom), kHlZoomFitEntry);
  EXPECT_EQ(GetControlValue(kHlMode), 1);  // the question was answered No
  EXPECT_EQ(HlInt(C(), kHlHistogramState), kHlHistogramOpen);
  ASSERT_NE(GetArrayPointer(kHlUndoArray), nullptr);
  EXPECT_EQ(GetArrayDim(kHlUndoArray, 0), kHlUndoEntries);
}

TEST(HuelaveEvents, SampleAreasDrawnAtSeveralZoomFactors) {
  for (int32_t entry : {kHlZoom100Entry, 12, kHlZoomFitEntry}) {  // 100%, 50%, Fit
    SCOPED_TRACE(entry);
    Change(kHlZoom, entry);
    ASSERT_TRUE(Render());
    Change(kHlCastType, 0);
    FireEvent(kHlSampleTool, EventChange, 0);
    EXPECT_EQ(gHuelave.tool, 1);
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(CursorAt(0.40, 0.35, &x0, &y0));
    FireEvent(kHlPreviewArea, EventLeftDown, 0);
    EXPECT_EQ(HlInt(C(), kHlDragState), 100);
    EXPECT_EQ(GetControlValue(kHlSampleMode), kHlSampleArea);
    ASSERT_TRUE(CursorAt(0.47, 0.55, &x1, &y1));
    FireEvent(kHlPreviewArea, EventMouseMove, 0);
    FireEvent(kHlPreviewArea, EventLeftUp, 0);
    PumpMessages();
    const int32_t z = ZoomFactor();
    EXPECT_EQ(HlInt(C(), kHlDragState), 0);
    EXPECT_EQ(HlReal(C(), kHlArea1X0), double(x0 * z));
    EXPECT_EQ(HlReal(C(), kHlArea1Y1), double(y1 * z));
    EXPECT_EQ(HlReal(C(), kHlAreaCount), 1.0);
    EXPECT_EQ(GetControlValue(kHlCastType), 2) << "a cast type Off becomes Autodetect";
    EXPECT_EQ(Source(), MeanOf(x0, y0, x1, y1));
    EXPECT_EQ(GetControlValue(kHlSourceBox), int32_t(Source()));
    const COLORREF m = Source();
    const int32_t g = GetControlValue(kHlBalance)
                          ? 715 * GetGValue(m) / 1000 + 212 * GetRValue(m) / 1000 + 72 * GetBValue(m) / 1000
                          : GetGValue(m);
    EXPECT_EQ(Target(), RGB(g, g, g)) << "the target is the grey of the measurement";
  }
  // A second area with Shift: two areas, the measurement their mean. Another cast type stays.
  Change(kHlCastType, 3);
  int32_t x, y;
  ASSERT_TRUE(CursorAt(0.30, 0.30, &x, &y));
  HlReal(C(), kHlArea2X0) = HlReal(C(), kHlArea2X1) = x * ZoomFactor();
  HlReal(C(), kHlArea2Y0) = HlReal(C(), kHlArea2Y1) = y * ZoomFactor();
  HlReal(C(), kHlAreaCount) = 2;
  HlInt(C(), kHlDragState) = 102;
  FireEvent(kHlPreviewArea, EventLeftUp, 0);
  EXPECT_EQ(GetControlValue(kHlCastType), 3);
  EXPECT_EQ(HlReal(C(), kHlAreaCount), 2.0);
  ASSERT_TRUE(Render());
  Shoot("events_two_areas");
}

TEST(HuelaveEvents, EachAutoButtonMeasuresAndChangesTheRender) {
  Change(kHlZoom, kHlZoomFitEntry);
  Change(kHlCastType, 2);
  HlReal(C(), kHlAreaCount) = 0;
  Grey(kHlSourceBox), Grey(kHlTargetBox);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(Render());
  const uint64_t neutral = OutputHash();
  const struct {
    int32_t button, mode;
  } autos[] = {{74, kHlAuto1}, {75, kHlAuto2}, {76, kHlAuto3}, {77, kHlAuto4}, {78, kHlAuto5}};
  // The render area's input and each measurement go to files for the numpy check
  // (huelave_auto_numpy_check), which transcribes the measurements independently.
  const std::string dump = std::string(HL_SCREENSHOT_DIR) + "/huelave_" + (VM_PLUGIN_BUILD ? "plugin" : "st") + "_auto";
  std::ofstream measured(dump + ".txt", std::ios::trunc);
  for (const auto& a : autos) {
    SCOPED_TRACE(a.button);
    Change(kHlAdjustCast, 30);
    Click(a.button);
    EXPECT_EQ(GetControlValue(kHlSampleMode), a.mode);
    EXPECT_EQ(GetControlValue(kHlAdjustCast), 0);
    EXPECT_EQ(Source(), ExpectedAuto(a.mode));
    measured << a.button << ' ' << a.mode << ' ' << int(GetRValue(Source())) << ' ' << int(GetGValue(Source())) << ' '
             << int(GetBValue(Source())) << '\n';
    ASSERT_TRUE(Render());
    if (Source() != RGB(128, 128, 128)) EXPECT_NE(OutputHash(), neutral) << "the correction did not change the render";
    Shoot("events_auto" + std::to_string(a.button - 73));
  }
  {
    const int32_t w = gContext.renderRight - gContext.renderLeft, h = gContext.renderBottom - gContext.renderTop;
    std::ofstream ppm(dump + "_input.ppm", std::ios::binary | std::ios::trunc);
    ppm << "P6\n" << w << ' ' << h << "\n255\n";
    for (int32_t y = gContext.renderTop; y < gContext.renderBottom; ++y)
      for (int32_t x = gContext.renderLeft; x < gContext.renderRight; ++x) {
        const Px p = In(x, y);
        const char rgb[3] = {char(p.r), char(p.g), char(p.b)};
        ppm.write(rgb, 3);
      }
    EXPECT_TRUE(ppm.good()) << dump;
  }
  // The scene's warm cast: Auto1's source is warm and the corrected grey wall moves toward neutral.
  Click(74);
  ASSERT_TRUE(Render());
  EXPECT_GT(GetRValue(Source()), GetBValue(Source()));
}

// The preview's pixels as the screen shows them, once what the dialog has
// marked for repainting is painted (the dialog paints over its preview item).
// Under Wine a window's painting reaches the screen only when its thread finds
// its queue empty: the messages are pumped first, or a render this thread has
// just asked for would read as the old picture.
uint64_t ShownPreviewHash() {
  HWND w = GetDlgItem(gDialogWindow, kItemPreview);
  if (!w) return 0;
  UpdateWindow(gDialogWindow);
  PumpMessages();
  const WindowCapture shown(w);
  RECT r;
  GetWindowRect(w, &r);
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) h = (h ^ shown.AtScreen(r.left + x, r.top + y)) * 1099511628211ull;
  return h;
}


// A left click with the mouse in the middle of a control's window.
bool MouseClick(int32_t ctl) {
  HWND w = gParams->controls[ctl].window;
  RECT r;
  if (!w || !IsWindowVisible(w) || !GetWindowRect(w, &r)) return false;
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SetForegroundWindow(gDialogWindow);
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  PumpMessages();
  if (WindowFromPoint(at) != w) return false;
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  PumpMessages();
  SendMouse(MOUSEEVENTF_LEFTUP);
  return true;
}

// Auto buttons clicked as a user does: each click draws the preview again by
// itself, in the render's output and on the screen (Auto3, then Auto1: each
// result differs from the one before).
TEST(HuelaveEvents, AutoButtonsClickedWithTheMouseRedrawThePreview) {
  Change(kHlZoom, kHlZoomFitEntry);
  Change(kHlCastType, 2);
  HlReal(C(), kHlAreaCount) = 0;
  Grey(kHlSourceBox), Grey(kHlTargetBox);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(Render());
  for (int32_t button : {76, 74}) {
    SCOPED_TRACE(button);
    ASSERT_TRUE(WaitFor([] { return !gPreview.rendering; }));
    const uint64_t before = OutputHash(), shown = ShownPreviewHash();
    SetControlText(kHlTimingText, "");
    ASSERT_TRUE(MouseClick(button));
    EXPECT_TRUE(WaitFor([button] { return GetControlValue(kHlSampleMode) == (button == 74 ? kHlAuto1 : kHlAuto3); }));
    ASSERT_NE(Source(), RGB(128, 128, 128));
    EXPECT_TRUE(WaitFor([] { return GetControlText(kHlTimingText)[0] != 0; }, 20000)) << "no render after the click";
    EXPECT_NE(OutputHash(), before) << "the render shows no new correction";
    // The standalone programs draw the preview through the imaging library,
    // which exists in 64 bits only: a 32-bit standalone build draws nothing.
    if (VM_PLUGIN_BUILD || sizeof(void*) == 8)
      EXPECT_TRUE(WaitFor([shown] { return ShownPreviewHash() != shown; }, 20000)) << "the screen shows the old preview";
  }
}

// A render the test asks for (control action 3) is on the screen as soon as
// the call returns, read once; each exposure gives a picture of its own.
TEST(HuelaveEvents, ARenderAskedForIsOnTheScreenAtOnce) {
  if (!VM_PLUGIN_BUILD && sizeof(void*) != 8) GTEST_SKIP() << "a 32-bit standalone build draws no preview";
  Change(kHlZoom, kHlZoomFitEntry);
  const int32_t kept = GetControlValue(kHlExposure);
  for (int32_t exposure : {60, -40, 0}) {
    SCOPED_TRACE(exposure);
    ASSERT_TRUE(WaitFor([] { return !gPreview.rendering; }));
    const uint64_t before = OutputHash(), shown = ShownPreviewHash();
    SetControlValue(kHlExposure, exposure);
    ASSERT_TRUE(Render());
    EXPECT_NE(OutputHash(), before);
    EXPECT_NE(ShownPreviewHash(), shown) << "the screen shows the old preview";
  }
  SetControlValue(kHlExposure, kept);
}

TEST(HuelaveEvents, EyedropperPicksTheInputUnderTheMouse) {
  FireEvent(kHlEyedropperTool, EventChange, 0);
  EXPECT_EQ(gHuelave.tool, 2);
  EXPECT_EQ(HlInt(C(), kHlCursorState), 105);
  HlInt(C(), kHlSelectedBox) = 2;
  SetControlValue(kHlBalance, 0);
  int32_t x, y;
  ASSERT_TRUE(CursorAt(0.5, 0.5, &x, &y));
  FireEvent(kHlPreviewArea, EventLeftDown, 0);
  EXPECT_EQ(HlInt(C(), kHlDragState), 103);
  FireEvent(kHlPreviewArea, EventLeftUp, 0);
  const Px p = In(x, y);
  EXPECT_EQ(Target(), RGB(p.r, p.g, p.b));
  EXPECT_EQ(GetControlBackColor(kHlTargetBox), RGB(p.r, p.g, p.b));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  EXPECT_EQ(GetControlValue(kHlSlider1), p.r);  // RGB model
  EXPECT_EQ(GetControlValue(kHlSlider3), p.b);
  FireEvent(kHlHandTool, EventChange, 0);
}

TEST(HuelaveEvents, ColourBoxesAndColourModels) {
  Change(kHlCastTab, 1);
  HuelavePutBoxColour(C(), kHlSourceBox, RGB(200, 120, 60));
  HlInt(C(), kHlSelectedBox) = 2;
  Change(kHlCastType, 0);
  // The first click selects the box (no chooser), with the frame.
  EXPECT_EQ(FireEvent(kHlSourceBox, EventChange, 0), 1);
  EXPECT_EQ(HlInt(C(), kHlSelectedBox), 1);
  EXPECT_EQ(GetControlValue(kHlCastType), 2);
  EXPECT_EQ(GetControlValue(kHlSlider1), 200);
  const struct {
    int32_t model;
    int32_t label;
    int32_t v[3];
  } models[] = {
      {kHlModelHsl, 143,
       {RgbToHslComponent(200, 120, 60, 0), RgbToHslComponent(200, 120, 60, 1), RgbToHslComponent(200, 120, 60, 2)}},
      {kHlModelLab, 146, {HuelaveRgbToLab(200, 120, 60, 0), HuelaveRgbToLab(200, 120, 60, 1), HuelaveRgbToLab(200, 120, 60, 2)}},
      {kHlModelYcc, 149, {HuelaveRgbToYcc(200, 120, 60, 0), HuelaveRgbToYcc(200, 120, 60, 1), HuelaveRgbToYcc(200, 120, 60, 2)}},
      {kHlModelRgb, 140, {200, 120, 60}},
  };
  for (const auto& m : models) {
    SCOPED_TRACE(m.model);
    Change(kHlColourModel, m.model);
    EXPECT_STREQ(gParams->controls[kHlSlider1].text, HuelaveLongText(m.label));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetControlValue(kHlSlider1 + i), m.v[i]) << i;
  }
  // The separator steps over; ColorTemperature gets its range and an estimate.
  SetControlValue(kHlColourModel, 4);
  FireEvent(kHlColourModel, EventChange, 3);
  EXPECT_EQ(GetControlValue(kHlColourModel), kHlModelTemperature);
  EXPECT_EQ(gParams->controls[kHlSlider1].maximum, 9000);
  EXPECT_EQ(GetControlValue(kHlSlider1), HuelaveEstimateTemperature(200, 120, 60));
  EXPECT_LT(GetControlValue(kHlSlider1), 5000) << "a warm colour has a low temperature";
  // Sliders moved under ColorTemperature: a colour of that temperature in the box.
  SetControlValue(kHlSlider1, 3000), SetControlValue(kHlSlider2, 255), SetControlValue(kHlSlider3, 128);
  FireEvent(kHlSlider1, EventValueChanged, 0);
  EXPECT_EQ(Source(), RGB(HuelaveTemperatureRed(3000), HuelaveTemperatureGreen(3000), HuelaveTemperatureBlue(3000)));
  // An Auto button takes the model back to RGB.
  Click(74);
  EXPECT_EQ(GetControlValue(kHlColourModel), kHlModelRgb);
  Change(kHlCastTab, 0);
}

TEST(HuelaveEvents, ResetsAndSeparators) {
  Change(kHlExposure, 40), Change(kHlAdjustCast, 20), Change(kHlNeutral, 1), Change(kHlHighlights, 30);
  HlCommand(8, 0);
  EXPECT_EQ(GetControlValue(kHlCastType), 2);
  EXPECT_EQ(GetControlValue(kHlAutoContrast), 3);
  EXPECT_EQ(GetControlValue(kHlExposureFix), 8);
  EXPECT_EQ(GetControlValue(kHlContrast), 20);
  for (int32_t ctl : {kHlExposure, kHlAdjustCast, kHlNeutral, kHlHighlights}) EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
  EXPECT_EQ(Source(), RGB(128, 128, 128));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  HlCommand(8, 1);
  EXPECT_EQ(GetControlValue(kHlCastType), 0);
  EXPECT_EQ(GetControlValue(kHlContrast), 0);
  // Reset Brightness leaves the cast sheet alone.
  Change(kHlAdjustCast, 15), Change(kHlExposure, 40);
  HlCommand(8, 4);
  EXPECT_EQ(GetControlValue(kHlAdjustCast), 15);
  EXPECT_EQ(GetControlValue(kHlExposure), 0);
  EXPECT_EQ(GetControlValue(kHlExposureFix), 2);
  // Separators of the lists land on the neighbour in the direction of travel.
  const struct {
    int32_t ctl, from, to, lands;
  } steps[] = {{kHlCastType, 0, 1, 2}, {kHlCastType, 2, 1, 0}, {kHlExposureFix, 5, 6, 7}, {kHlSplitView, 11, 10, 9},
               {kHlAutoContrast, 8, 7, 6}};
  for (const auto& s : steps) {
    SetControlValue(s.ctl, s.from);
    Change(s.ctl, s.to);
    EXPECT_EQ(GetControlValue(s.ctl), s.lands) << s.ctl << " " << s.from << "->" << s.to;
  }
  SetControlValue(kHlSplitView, 0);
  // Auto Contrast sets the contrast slider's value; moving the slider picks the list item.
  Change(kHlAutoContrast, 5);
  EXPECT_EQ(GetControlValue(kHlContrast), 500);
  SetControlValue(kHlContrast, 800);
  FireEvent(kHlContrast, EventValueChanged, 0);
  EXPECT_EQ(GetControlValue(kHlAutoContrast), 6);
  HlCommand(8, 0);
  ASSERT_TRUE(Render());
}

// Open Preset... and Save Preset... through the common file dialogs.
TEST(HuelaveEvents, PresetMenuFileDialogsSaveAndOpen) {
  using dialog_case::FileDialogAnswer;
  const std::filesystem::path preset = std::filesystem::temp_directory_path() / "huelave menu preset.hvp";
  std::filesystem::remove(preset);
  Change(kHlExposure, 25);
  FileDialogAnswer::Expect(HuelaveLongText(176), preset.string());
  EXPECT_EQ(HuelavePresetMenuItem(C(), 2), 1);
  EXPECT_FALSE(FileDialogAnswer::pending) << "no save dialog";
  ASSERT_TRUE(std::filesystem::exists(preset));
  Change(kHlExposure, 0);
  FileDialogAnswer::Expect(HuelaveLongText(178), preset.string());
  EXPECT_EQ(HuelavePresetMenuItem(C(), 1), 1);
  EXPECT_FALSE(FileDialogAnswer::pending) << "no open dialog";
  EXPECT_EQ(GetControlValue(kHlExposure), 25);
  // Cancelled: nothing is read or written.
  Change(kHlExposure, 5);
  FileDialogAnswer::Expect(HuelaveLongText(178), preset.string(), true);
  EXPECT_EQ(HuelavePresetMenuItem(C(), 1), 0);
  EXPECT_EQ(GetControlValue(kHlExposure), 5);
  std::filesystem::remove(preset);
  FileDialogAnswer::Expect(HuelaveLongText(176), preset.string(), true);
  EXPECT_EQ(HuelavePresetMenuItem(C(), 2), 0);
  EXPECT_FALSE(std::filesystem::exists(preset));
  FileDialogAnswer::pending = false;
  Change(kHlExposure, 0);
  ASSERT_TRUE(Render());
}

TEST(HuelaveEvents, MenuItemsByIdAndUndo) {
  // Undo takes the values of the render before the last one; twice swaps back.
  Change(kHlExposure, 10);
  ASSERT_TRUE(Render());
  Change(kHlExposure, 30);
  ASSERT_TRUE(Render());
  HuelavePresetMenuItem(C(), 4);
  EXPECT_EQ(GetControlValue(kHlExposure), 10);
  ASSERT_TRUE(Render());
  HuelavePresetMenuItem(C(), 4);
  EXPECT_EQ(GetControlValue(kHlExposure), 30);
  // Reset menu: Reset Brightness (item 9) and the two sample-area items.
  HuelaveResetMenuItem(C(), 9);
  EXPECT_EQ(GetControlValue(kHlExposure), 0);
  HlReal(C(), kHlAreaCount) = 2;
  HuelaveResetMenuItem(C(), 13);
  EXPECT_EQ(HlReal(C(), kHlAreaCount), 1.0);
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlSampleArea);
  // A mode item becomes the reset mode and runs at once: Original Image.
  HuelaveResetMenuItem(C(), 2);
  EXPECT_EQ(GetControlValue(kHlResetMenu), 1);
  EXPECT_EQ(GetControlValue(kHlCastType), 0);
  // The Default Settings item.
  HuelaveResetMenuItem(C(), 1);
  EXPECT_EQ(GetControlValue(kHlCastType), 2);
  SetControlValue(kHlResetMenu, 0);
  ASSERT_TRUE(Render());
}

TEST(HuelaveEvents, KeysHoverHelpAndThePicture) {
  const struct {
    int32_t key, tool, cursor;
  } keys[] = {{'M', 1, 113}, {'I', 2, 105}, {'H', 0, 103}};
  for (const auto& k : keys) {
    FireEvent(k.key, EventKeyDown, 0);
    EXPECT_EQ(gHuelave.tool, k.tool) << char(k.key);
    EXPECT_EQ(HlInt(C(), kHlCursorState), k.cursor) << char(k.key);
  }
  // The split tool turns a split view on.
  SetControlValue(kHlSplitView, 0);
  FireEvent('S', EventKeyDown, 0);
  EXPECT_EQ(gHuelave.tool, 3);
  EXPECT_EQ(GetControlValue(kHlSplitView), 2);
  FireEvent(kHlSplitTool, EventDoubleClick, 0);
  EXPECT_EQ(gHuelave.tool, 0);
  EXPECT_EQ(GetControlValue(kHlSplitView), 0);
  // Hover help: Boost has its Expert text; the preview its tool text.
  SetControlValue(kHlHelpOn, 1);
  FireEvent(kHlBoost, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kHlHelpText), HuelaveLongText(133)[0] ? HuelaveLongText(133) : HuelaveLongText(256));
  FireEvent(kHlPreviewArea, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kHlHelpText), HuelaveLongText(220));
  // B shows the picture over the whole dialog; a click hides it again.
  FireEvent('B', EventKeyDown, 0);
  PumpMessages();
  EXPECT_TRUE(dialog_case::Visible(kHlPicture));
  EXPECT_FALSE(dialog_case::Visible(kHlOk));
  FireEvent(kHlAdjustCast, EventMouseEnter, 0);  // no help over the picture
  EXPECT_STREQ(GetControlText(kHlHelpText), HuelaveLongText(220));
  Shoot("events_picture");
  FireEvent(kHlPicture, EventChange, 0);
  PumpMessages();
  EXPECT_FALSE(dialog_case::Visible(kHlPicture));
  EXPECT_TRUE(dialog_case::Visible(kHlOk));
}

TEST(HuelaveEvents, PresetsSaveAndLoad) {
  const std::string path = UserFile("events_test.hvp");
  HuelavePutBoxColour(C(), kHlSourceBox, RGB(190, 150, 110));
  HuelavePutBoxColour(C(), kHlTargetBox, RGB(140, 140, 140));
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  Change(kHlExposure, 35), Change(kHlCastType, 4), Change(kHlNeutral, 0);
  std::snprintf(HlText(C(), kHlTextCommandPath), 512, "%s", path.c_str());
  ASSERT_EQ(HlCommand(2, 0), 1);
  const std::string saved = FileText(path);
  EXPECT_EQ(saved.rfind("Huelave2.03\n5\n190\n150\n110\n140\n140\n140\n1\n", 0), 0u);
  // Change everything, load: the preset comes back, the preferences stay.
  Change(kHlExposure, -20), Change(kHlCastType, 2), Change(kHlNeutral, 1);
  Grey(kHlSourceBox);
  ASSERT_EQ(HlCommand(3, 0), 1);
  EXPECT_EQ(GetControlValue(kHlExposure), 35);
  EXPECT_EQ(GetControlValue(kHlCastType), 4);
  EXPECT_EQ(GetControlValue(kHlNeutral), 1) << "a preset keeps the preferences";
  EXPECT_EQ(Source(), RGB(190, 150, 110));
  EXPECT_EQ(GetControlBackColor(kHlSourceBox), RGB(190, 150, 110));
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_STREQ(title, "Huelave 3.13 - Last Preset: events_test.hvp");

  // Damaged files: refused, nothing changes.
  const std::string good = saved;
  const size_t values = good.find("\n1\n") + 3;
  const struct {
    const char* name;
    std::string text;
  } damaged[] = {
      {"truncated in the values", good.substr(0, values + 40)},
      {"huge number", good.substr(0, values) + "123456789012345\n" + good.substr(good.find('\n', values) + 1)},
      {"another header", "Hushgrain1.0\n" + good.substr(12)},
      {"colour beyond a byte", "Huelave2.03\n5\n900\n0\n0\n0\n0\n0\n"},
      {"empty", ""},
  };
  for (const auto& d : damaged) {
    WriteFile(path, d.text);
    EXPECT_EQ(HlCommand(3, 0), 0) << d.name;
    EXPECT_EQ(GetControlValue(kHlExposure), 35) << d.name;
    EXPECT_EQ(Source(), RGB(190, 150, 110)) << d.name;
  }
  // An older file inverts the mode line; sample mode 0 loads as Manual - Color Boxes.
  std::string older = good;
  older.replace(0, 11, "Huelave2.01");
  older.replace(older.find("\n5\n"), 3, "\n0\n");
  const size_t modeLine = [&] {
    size_t at = 0;
    for (int line = 0; line < 9 + kHlMode; ++line) at = older.find('\n', at) + 1;
    return at;
  }();
  older.replace(modeLine, older.find('\n', modeLine) - modeLine, "0");
  WriteFile(path, older);
  SetControlValue(kHlSampleMode, kHlAuto1);
  ASSERT_EQ(HlCommand(3, 0), 1);
  EXPECT_EQ(GetControlValue(kHlMode), 1) << "an older 0 is Expert";
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  std::filesystem::remove(path);
  SetDialogTitleF("%s", kHuelaveTitle);
}

TEST(HuelaveEvents, SettingsFileKeepsPreferencesAndDamageChangesNothing) {
  Change(kHlNeutral, 1), Change(kHlExposure, 12), Change(kHlZoom, kHlZoomFitEntry);
  ASSERT_EQ(HuelaveWriteSettingsFile(C()), 1);
  Change(kHlNeutral, 0), Change(kHlExposure, 0);
  ASSERT_EQ(HuelaveReadSettingsFile(C(), kHlLoadingSettings), 1);
  EXPECT_EQ(GetControlValue(kHlNeutral), 1) << "the settings file takes the preferences";
  EXPECT_EQ(GetControlValue(kHlExposure), 12);
  const std::string ini = UserFile(kHlSettingsFile), kept = FileText(ini);
  WriteFile(ini, kept.substr(0, kept.size() / 2));
  Change(kHlExposure, 7);
  EXPECT_EQ(HuelaveReadSettingsFile(C(), kHlLoadingSettings), 0);
  EXPECT_EQ(GetControlValue(kHlExposure), 7);
  WriteFile(ini, kept);
  // Logging the same image twice keeps one file.
  SetControlValue(kHlLogSettings, 1);
  EXPECT_EQ(HlCommand(9, 0), 1);
  char log[kSettingsPathSize];
  if (HuelaveLogPath(log, false)) {
    EXPECT_TRUE(FileExists(log)) << log;
    EXPECT_NE(std::string(log).find(".hvp"), std::string::npos);
  }
  SetControlValue(kHlLogSettings, 0);
  Change(kHlNeutral, 0), Change(kHlExposure, 0);
}

#if VM_PLUGIN_BUILD
TEST(HuelaveEvents, CloakModeMarker) {
  const std::string marker = UserFile(kHlCloakFile);
  WriteFile(marker, "111111\n");
  FilterContext probe = gContext;
  const int32_t shown = gContext.dialogShown;
  // A start with the marker set and no Shift is a cloaked start.
  EXPECT_EQ(HuelaveStartDialog(&probe), 1);
  EXPECT_EQ(gHuelave.cloakedRun, 1);
  gHuelave.cloakedRun = 0;
  gContext.dialogShown = shown;
  WriteFile(marker, "0\n");
  std::filesystem::remove(marker);
}
#endif

// ---- the program ------------------------------------------------------------------

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  // A warm-cast street: a grey wall, a white door, a blue sign, a bright window and a plant.
  int32_t r = 150 + y / 20, g = 130 + y / 24, b = 105 + y / 30;
  if (x > 250 && x < 400 && y > 150 && y < 520) r = 235, g = 222, b = 200;
  if (x > 520 && x < 700 && y > 80 && y < 180) r = 60, g = 90, b = 170;
  if (x > 80 && x < 200 && y > 60 && y < 200) r = 255, g = 252, b = 240;
  // A green plant: the one colour far from neutral (what Auto5 weighs).
  if (x > 600 && x < 720 && y > 400 && y < 500) r = 40, g = 150 - (x - 600) / 4, b = 30;
  rgb[0] = std::clamp(r, 0, 255), rgb[1] = std::clamp(g, 0, 255), rgb[2] = std::clamp(b, 0, 255);
}

bool IsWelcome(const BoxSeen& b) { return b.text.find("Do you want to start Huelave in Easy Mode?") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = HuelaveEntryPoints,
      .productFolder = kHlProductFolder,
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = 800,
      .height = 560,
      .pixel = Scene,
      // A rendered preview and the first start's question.
      .ready = [] {
        return GetControlText(kHlTimingText)[0] != 0 && std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome);
      },
      // An open file dialog: its answer has the turn.
      .eachTick = [] { return dialog_case::FileDialogAnswer::Hook(); },
      .startAnswer = IDNO,
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}

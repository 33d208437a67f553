// Huelave's event handling and files in the live dialog, started once as a
// first run: the first start's files and question, sample areas drawn with
// the mouse at several zoom factors, the Auto buttons against a transcription
// of their measurements, colour picking, colour boxes and models, the resets,
// the keys and the hover help, presets saved and loaded, damaged files that
// change nothing, the settings file, and (plug-in) the Cloak Mode marker.
#include "host/tests/RealMouse.h"
#include "host/tests/DialogOnceRun.h"
#include "products/huelave/tests/HlInput.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"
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
#include "framework/widgets/Histograms.h"
#include "framework/skins/SkinnedControls.h"
#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#include "host/plugin/PluginServices.h"
#endif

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

using dialog_case::ChooserAnswer;
using dialog_case::LoopUntil;
using nvtest::MenuDriver;
using hlinput::ChooseItem;
using hlinput::ClickTab;
using hlinput::ClickUntil;
using hlinput::HoverOn;
using hlinput::MenuItemByClick;
using hlinput::MouseClick;

// How often the product was handed an event (the runner records them).
size_t Seen(int32_t control, int32_t code) {
  size_t n = 0;
  for (const SeenEvent& e : DialogOnce::seen) n += e.control == control && e.code == code;
  return n;
}
constexpr int32_t kCommand = 25;  // the product commands' event

// ---- real input: the mouse through SendInput, keys posted to the dialog's loop ----

// The screen point at a fraction of the preview window.
POINT OnPreview(double fx, double fy) {
  RECT r{};
  GetWindowRect(GetDlgItem(gDialogWindow, kItemPreview), &r);
  return {r.left + LONG(fx * (r.right - r.left)), r.top + LONG(fy * (r.bottom - r.top))};
}

// Moves the mouse there and answers the pass pixel the framework reports under it.
bool MoveTo(POINT at, int32_t* x = nullptr, int32_t* y = nullptr) {
  SetForegroundWindow(gDialogWindow);
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  const bool there = WaitFor([at] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == at.x && now.y == at.y;
  });
  PumpMessages();
  if (x) *x = GetMousePosition(kHlPreviewArea, 0);
  if (y) *y = GetMousePosition(kHlPreviewArea, 1);
  return there && (!x || *x >= 0) && (!y || *y >= 0);
}

// Presses or releases the left button and waits until the handler has taken it.
bool Button(bool down, const std::function<bool()>& taken) {
  SendMouse(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  return WaitFor(taken);
}

// A drag over the preview from one point to another; the pass pixels of both ends.
struct Drag {
  int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};
bool HoldKey(WORD key, bool down);

// With `held`, that key is held for the press (moving the cursor takes the
// modifier state of the display, so it goes down once the mouse is there).
bool DragOnPreview(POINT from, POINT to, Drag* d, int32_t dragState, WORD held = 0) {
  if (!MoveTo(from, &d->x0, &d->y0)) return false;
  if (held && !HoldKey(held, true)) ADD_FAILURE() << "the key " << held << " never read down";
  const bool down = Button(true, [dragState] { return HlInt(C(), kHlDragState) == dragState; });
  if (held) HoldKey(held, false);
  if (!down) ADD_FAILURE() << "the press began drag " << HlInt(C(), kHlDragState) << ", not " << dragState;
  const bool moved = down && MoveTo(to, &d->x1, &d->y1);
  // The button goes up whatever happened, so that no later case meets it held.
  return Button(false, [] { return HlInt(C(), kHlDragState) == 0; }) && moved;
}

// A key pressed over the dialog: down and up through the dialog's loop.
bool Key(WPARAM key, const std::function<bool()>& done) {
  SetForegroundWindow(gDialogWindow);
  PostMessageA(gDialogWindow, WM_KEYDOWN, key, 1);
  PostMessageA(gDialogWindow, WM_KEYUP, key, LPARAM(0xC0000001));
  return LoopUntil(done);
}

// Holds a key down or lets it go; the dialog reads keys only while it is in front.
// On a loaded machine a late focus event of the display can take the dialog out
// of front and bring the display's own key state back (no key held there): the
// dialog is put in front for a few rounds first, and the key sent again if so.
bool HoldKey(WORD key, bool down) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int steady = 0;
    WaitFor([&steady] {
      if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
      steady = GetForegroundWindow() == gDialogWindow ? steady + 1 : 0;
      return steady >= 3;
    });
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
    if (WaitFor([key, down] { return (GetDialogKeyState(key) < 0) == down; })) return true;
  }
  return false;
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

// The sample tool chosen with the mouse, an area dragged over the preview with
// the mouse at 100%, 50% and Fit (the zoom chosen from its list).
TEST(HuelaveEvents, SampleAreasDrawnAtSeveralZoomFactors) {
  for (int32_t entry : {kHlZoom100Entry, 12, kHlZoomFitEntry}) {  // 100%, 50%, Fit
    SCOPED_TRACE(entry);
    ASSERT_TRUE(ChooseItem(kHlZoom, entry));
    ASSERT_TRUE(Render());
    Change(kHlCastType, 0);
    HlReal(C(), kHlAreaCount) = 0;
    ASSERT_TRUE(ClickUntil(kHlSampleTool, [] { return gHuelave.tool == 1; }));
    EXPECT_EQ(HlInt(C(), kHlCursorState), 113);
    Drag d;
    ASSERT_TRUE(DragOnPreview(OnPreview(0.40, 0.35), OnPreview(0.47, 0.55), &d, 100));
    PumpMessages();
    const int32_t z = ZoomFactor();
    EXPECT_EQ(GetControlValue(kHlSampleMode), kHlSampleArea);
    EXPECT_EQ(HlReal(C(), kHlArea1X0), double(d.x0 * z));
    EXPECT_EQ(HlReal(C(), kHlArea1Y0), double(d.y0 * z));
    EXPECT_EQ(HlReal(C(), kHlArea1X1), double(d.x1 * z));
    EXPECT_EQ(HlReal(C(), kHlArea1Y1), double(d.y1 * z));
    EXPECT_GT(d.x1, d.x0);
    EXPECT_GT(d.y1, d.y0);
    EXPECT_EQ(HlReal(C(), kHlAreaCount), 1.0);
    EXPECT_EQ(GetControlValue(kHlCastType), 2) << "a cast type Off becomes Autodetect";
    EXPECT_EQ(Source(), MeanOf(d.x0, d.y0, d.x1, d.y1));
    EXPECT_EQ(GetControlValue(kHlSourceBox), int32_t(Source()));
    const COLORREF m = Source();
    const int32_t g = GetControlValue(kHlBalance)
                          ? 715 * GetGValue(m) / 1000 + 212 * GetRValue(m) / 1000 + 72 * GetBValue(m) / 1000
                          : GetGValue(m);
    EXPECT_EQ(Target(), RGB(g, g, g)) << "the target is the grey of the measurement";
  }
  // A second area dragged with Shift held: two areas, the measurement their mean. Another cast type stays.
  Change(kHlCastType, 3);
  const COLORREF first = Source();
  Drag d;
  ASSERT_TRUE(DragOnPreview(OnPreview(0.20, 0.60), OnPreview(0.30, 0.80), &d, 102, VK_SHIFT));
  EXPECT_EQ(GetControlValue(kHlCastType), 3);
  EXPECT_EQ(HlReal(C(), kHlAreaCount), 2.0);
  const COLORREF second = MeanOf(d.x0, d.y0, d.x1, d.y1);
  EXPECT_EQ(Source(), RGB((GetRValue(first) + GetRValue(second)) / 2, (GetGValue(first) + GetGValue(second)) / 2,
                          (GetBValue(first) + GetBValue(second)) / 2));
  ASSERT_TRUE(Render());
  Shoot("events_two_areas");
  ASSERT_TRUE(ClickUntil(kHlHandTool, [] { return gHuelave.tool == 0; }));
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
    ASSERT_TRUE(ClickUntil(a.button, [&a] {
      return GetControlValue(kHlSampleMode) == a.mode && GetControlValue(kHlAdjustCast) == 0;
    }));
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
  ASSERT_TRUE(ClickUntil(74, [] { return GetControlValue(kHlSampleMode) == kHlAuto1; }));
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

// The eyedropper chosen with the mouse picks the input under a click on the
// preview into the selected box; the hand tool drags the picture at 100%; the
// split tool's line follows a drag.
TEST(HuelaveEvents, EachToolWithTheMouseOnThePreview) {
  ASSERT_TRUE(ChooseItem(kHlZoom, kHlZoomFitEntry));
  ASSERT_TRUE(ClickUntil(kHlEyedropperTool, [] { return gHuelave.tool == 2; }));
  EXPECT_EQ(HlInt(C(), kHlCursorState), 105);
  HlInt(C(), kHlSelectedBox) = 2;
  SetControlValue(kHlBalance, 0);
  Drag d;
  const POINT at = OnPreview(0.5, 0.5);
  ASSERT_TRUE(DragOnPreview(at, at, &d, 103));
  const Px p = In(d.x1, d.y1);
  EXPECT_EQ(Target(), RGB(p.r, p.g, p.b));
  EXPECT_EQ(GetControlBackColor(kHlTargetBox), RGB(p.r, p.g, p.b));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  EXPECT_EQ(GetControlValue(kHlSlider1), p.r);  // RGB model
  EXPECT_EQ(GetControlValue(kHlSlider3), p.b);

  // The hand at 100%: the picture moves with the drag, so another pixel lies under the same point.
  ASSERT_TRUE(ChooseItem(kHlZoom, kHlZoom100Entry));
  ASSERT_TRUE(Render());
  ASSERT_TRUE(ClickUntil(kHlHandTool, [] { return gHuelave.tool == 0; }));
  EXPECT_EQ(HlInt(C(), kHlCursorState), 103);
  int32_t x0, y0, x1, y1;
  const POINT centre = OnPreview(0.5, 0.5), moved = OnPreview(0.3, 0.3);
  ASSERT_TRUE(MoveTo(centre, &x0, &y0));
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  PumpMessages();
  MoveTo(moved);
  SendMouse(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(WaitFor([&] {
    MoveTo(centre, &x1, &y1);
    return x1 > x0 && y1 > y0;
  })) << "the hand did not move the picture: " << x0 << "," << y0 << " then " << x1 << "," << y1;

  // The split tool turns a split view on; a drag moves its line by as much.
  ASSERT_TRUE(ChooseItem(kHlZoom, kHlZoomFitEntry));
  ASSERT_TRUE(Render());
  SetControlValue(kHlSplitView, 0);
  SetControlValue(kHlMulti, 0);
  ASSERT_TRUE(ClickUntil(kHlSplitTool, [] { return gHuelave.tool == 3; }));
  EXPECT_EQ(GetControlValue(kHlSplitView), 2);
  EXPECT_EQ(HlInt(C(), kHlCursorState), 107);
  const double before = HlReal(C(), kHlSplitX);
  ASSERT_TRUE(DragOnPreview(OnPreview(0.5, 0.5), OnPreview(0.6, 0.5), &d, 101));
  EXPECT_EQ(HlReal(C(), kHlSplitX), before + (d.x1 - d.x0) * ZoomFactor());
  EXPECT_GT(d.x1, d.x0);
  ASSERT_TRUE(ClickUntil(kHlHandTool, [] { return gHuelave.tool == 0; }));
  SetControlValue(kHlSplitView, 0);
  ASSERT_TRUE(Render());
}

TEST(HuelaveEvents, ColourBoxesAndColourModels) {
  Change(kHlCastTab, 1);
  HuelavePutBoxColour(C(), kHlSourceBox, RGB(200, 120, 60));
  HlInt(C(), kHlSelectedBox) = 2;
  Change(kHlCastType, 0);
  // The first click selects the box (no chooser), with the frame.
  const int answered = ChooserAnswer::answered;
  ASSERT_TRUE(ClickUntil(kHlSourceBox, [] { return HlInt(C(), kHlSelectedBox) == 1; }));
  EXPECT_EQ(ChooserAnswer::answered, answered) << "a chooser opened on the first click";
  EXPECT_NE(GetWindowLongA(gParams->controls[kHlSourceBox].window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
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
    ASSERT_TRUE(ChooseItem(kHlColourModel, m.model));
    EXPECT_STREQ(gParams->controls[kHlSlider1].text, HuelaveLongText(m.label));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetControlValue(kHlSlider1 + i), m.v[i]) << i;
  }
  // The Down key from YCbCr onto the separator steps over it; ColorTemperature
  // gets its range and an estimate.
  ASSERT_TRUE(ChooseItem(kHlColourModel, kHlModelYcc));
  ASSERT_TRUE(hlinput::ArrowKey(kHlColourModel, VK_DOWN));
  EXPECT_EQ(GetControlValue(kHlColourModel), kHlModelTemperature);
  EXPECT_EQ(gParams->controls[kHlSlider1].maximum, 9000);
  EXPECT_EQ(GetControlValue(kHlSlider1), HuelaveEstimateTemperature(200, 120, 60));
  EXPECT_LT(GetControlValue(kHlSlider1), 5000) << "a warm colour has a low temperature";
  // Sliders moved under ColorTemperature: with the second at its end (the
  // End key) and the third in the middle, the box gets the colour of the
  // first slider's temperature, clicked near 3000 K.
  ASSERT_TRUE(hlinput::ArrowKey(kHlSlider2, VK_END));
  EXPECT_EQ(GetControlValue(kHlSlider2), 255);
  EXPECT_EQ(GetControlValue(kHlSlider3), 128);
  ASSERT_TRUE(hlinput::ClickSliderNear(kHlSlider1, 3000));
  const int32_t kelvin = GetControlValue(kHlSlider1);
  EXPECT_NEAR(kelvin, 3000, 100);
  EXPECT_EQ(Source(), RGB(HuelaveTemperatureRed(kelvin), HuelaveTemperatureGreen(kelvin), HuelaveTemperatureBlue(kelvin)));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  // Up steps back over the separator to YCbCr, Down again to ColorTemperature.
  ASSERT_TRUE(hlinput::ArrowKey(kHlColourModel, VK_UP));
  EXPECT_EQ(GetControlValue(kHlColourModel), kHlModelYcc);
  ASSERT_TRUE(hlinput::ArrowKey(kHlColourModel, VK_DOWN));
  EXPECT_EQ(GetControlValue(kHlColourModel), kHlModelTemperature);
  // An Auto button (on the first sheet) takes the model back to RGB.
  Change(kHlCastTab, 0);
  ASSERT_TRUE(ClickUntil(74, [] { return GetControlValue(kHlColourModel) == kHlModelRgb; }));
}

// A click on the selected box opens the colour chooser: the colour typed into
// it is the box's value and background, the correction's colour and (plug-in)
// the colour the recorded action carries.
TEST(HuelaveEvents, ColourBoxesPickThroughTheChooser) {
  Change(kHlCastTab, 1);
  const struct {
    int32_t box, index;
    COLORREF picked;
  } picks[] = {{kHlSourceBox, 1, RGB(201, 140, 90)}, {kHlTargetBox, 2, RGB(120, 128, 136)}};
  HlInt(C(), kHlSelectedBox) = 0;  // the first click on each box selects it
  for (const auto& p : picks) {
    SCOPED_TRACE(p.box);
    SetControlValue(kHlBalance, 0);
    ASSERT_TRUE(ClickUntil(p.box, [&p] { return HlInt(C(), kHlSelectedBox) == p.index; }));
    const int answered = ChooserAnswer::answered;
    ChooserAnswer::colour = p.picked;
    ASSERT_TRUE(ClickUntil(p.box, [&p] { return GetControlBackColor(p.box) == p.picked; }))
        << "the chooser did not open or answer";
    ChooserAnswer::colour = COLORREF(-1);
    EXPECT_EQ(ChooserAnswer::answered, answered + 1);
    EXPECT_EQ(COLORREF(GetControlValue(p.box)), p.picked);
    EXPECT_EQ(p.box == kHlSourceBox ? Source() : Target(), p.picked);
    EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
    EXPECT_EQ(GetControlValue(kHlSlider1), GetRValue(p.picked));
    EXPECT_EQ(GetControlValue(kHlSlider3), GetBValue(p.picked));
#if VM_PLUGIN_BUILD
    RecordScriptedControlValues();
    EXPECT_EQ(COLORREF(GetScriptValue(p.box)), p.picked) << "the recorded action carries another colour";
#endif
  }
  ASSERT_TRUE(Render());
  Change(kHlCastTab, 0);
}

// The Histo sheet chosen by a click on its tab: the histograms of the
// rendered output are counted (command 1) and drawn (command 0); a channel or
// a style chosen from its list draws them again; a second visit counts nothing anew.
TEST(HuelaveEvents, HistogramSheetByItsTab) {
  ASSERT_TRUE(ClickTab(kHlInfoTab, 0));
  ASSERT_TRUE(Render());
  ASSERT_TRUE(WaitFor([] { return !gPreview.rendering; }));
  if (GetArrayPointer(kHlHistoSheetArray))
    for (int32_t bin = 0; bin < 256; ++bin) SetArrayValue(kHlHistoSheetArray, bin, kHistRed, 0, 0);
  HlInt(C(), kHlHistogramMarker) = 0;
  const size_t counted = Seen(1, kCommand), drawn = Seen(0, kCommand);
  ASSERT_TRUE(ClickTab(kHlInfoTab, kHlHistoSheet));
  ASSERT_TRUE(WaitFor([] { return dialog_case::Visible(kHlHistogram); }));
  EXPECT_EQ(Seen(1, kCommand), counted + 1);
  EXPECT_EQ(HlInt(C(), kHlHistogramMarker), kHlHistogramsCurrent);
  EXPECT_TRUE(WaitFor([&] { return Seen(0, kCommand) > drawn; }, 20000)) << "the histogram was not drawn";
  ASSERT_NE(GetArrayPointer(kHlHistoSheetArray), nullptr);
  int64_t red[256] = {}, total = 0, mismatches = 0;
  for (int32_t y = gContext.renderTop; y < gContext.renderBottom; ++y)
    for (int32_t x = gContext.renderLeft; x < gContext.renderRight; ++x) ++red[GetOutputPixel8(x, y, 0)], ++total;
  for (int32_t bin = 0; bin < 256; ++bin) mismatches += GetArrayValue(kHlHistoSheetArray, bin, kHistRed, 0) != red[bin];
  EXPECT_EQ(mismatches, 0) << "the red histogram is not the output's (" << total << " pixels)";
  // Each channel and style chosen from its list draws again.
  const struct {
    int32_t list, item;
  } choices[] = {{kHlHistoChannel, kViewRed}, {kHlHistoChannel, kViewBlue}, {kHlHistoStyle, kStyleLine},
                 {kHlHistoStyle, kStyleFilled}, {kHlHistoChannel, kViewRgb}};
  std::string peak[2];
  for (const auto& ch : choices) {
    SCOPED_TRACE(ch.list * 100 + ch.item);
    const size_t before = Seen(0, kCommand);
    ASSERT_TRUE(ChooseItem(ch.list, ch.item));
    EXPECT_TRUE(WaitFor([&] { return Seen(0, kCommand) > before; }, 20000)) << "not drawn again";
    if (ch.list == kHlHistoChannel && ch.item != kViewRgb) peak[ch.item == kViewBlue] = GetControlText(kHlPeakText);
  }
  EXPECT_NE(peak[0], peak[1]) << "red and blue read alike: " << peak[0];
  // Back to Help and to Histo: the counts are current, nothing is counted again.
  ASSERT_TRUE(ClickTab(kHlInfoTab, 0));
  const size_t again = Seen(1, kCommand);
  ASSERT_TRUE(ClickTab(kHlInfoTab, kHlHistoSheet));
  EXPECT_EQ(Seen(1, kCommand), again);
  ASSERT_TRUE(ClickTab(kHlInfoTab, 0));
}

TEST(HuelaveEvents, ResetsAndSeparators) {
  // The Reset button in its first mode (Default Settings), then the reset menu's items.
  Change(kHlExposure, 40), Change(kHlAdjustCast, 20), Change(kHlNeutral, 1), Change(kHlHighlights, 30);
  SetControlValue(kHlResetMenu, 0);
  ASSERT_TRUE(ClickUntil(kHlReset, [] { return GetControlValue(kHlExposure) == 0; }));
  EXPECT_EQ(GetControlValue(kHlCastType), 2);
  EXPECT_EQ(GetControlValue(kHlAutoContrast), 3);
  EXPECT_EQ(GetControlValue(kHlExposureFix), 8);
  EXPECT_EQ(GetControlValue(kHlContrast), 20);
  for (int32_t ctl : {kHlExposure, kHlAdjustCast, kHlNeutral, kHlHighlights}) EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
  EXPECT_EQ(Source(), RGB(128, 128, 128));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlManualBoxes);
  ASSERT_TRUE(MenuItemByClick(kHlResetMenu, 2, [] { return GetControlValue(kHlCastType) == 0; }));  // Original Image
  EXPECT_EQ(GetControlValue(kHlResetMenu), 1);
  EXPECT_EQ(GetControlValue(kHlContrast), 0);
  SetControlValue(kHlResetMenu, 0);
  // Reset Brightness leaves the cast sheet alone.
  Change(kHlAdjustCast, 15), Change(kHlExposure, 40);
  ASSERT_TRUE(MenuItemByClick(kHlResetMenu, 9, [] { return GetControlValue(kHlExposure) == 0; }));
  EXPECT_EQ(GetControlValue(kHlAdjustCast), 15);
  EXPECT_EQ(GetControlValue(kHlExposure), 0);
  EXPECT_EQ(GetControlValue(kHlExposureFix), 2);
  // Separators of the lists: an arrow key onto one lands on the neighbour in the direction of travel.
  const struct {
    int32_t ctl, from, to, lands;
  } steps[] = {{kHlCastType, 0, 1, 2}, {kHlCastType, 2, 1, 0}, {kHlExposureFix, 5, 6, 7}, {kHlSplitView, 11, 10, 9},
               {kHlAutoContrast, 8, 7, 6}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.ctl << " " << s.from << "->" << s.to);
    ASSERT_TRUE(ChooseItem(s.ctl, s.from));
    ASSERT_TRUE(hlinput::ArrowKey(s.ctl, s.to > s.from ? VK_DOWN : VK_UP));
    EXPECT_EQ(GetControlValue(s.ctl), s.lands);
  }
  ASSERT_TRUE(ChooseItem(kHlSplitView, 0));
  // Auto Contrast sets the contrast slider's value; moving the slider picks the list item.
  ASSERT_TRUE(ChooseItem(kHlAutoContrast, 5));
  EXPECT_EQ(GetControlValue(kHlContrast), 500);
  const struct {
    int32_t value, item;
  } slides[] = {{800, 6}, {150, 4}, {30, 3}};
  for (const auto& m : slides) {
    ASSERT_TRUE(hlinput::ClickSliderNear(kHlContrast, m.value));
    EXPECT_EQ(GetControlValue(kHlAutoContrast), m.item) << "contrast " << GetControlValue(kHlContrast);
  }
  ASSERT_TRUE(ClickUntil(kHlReset, [] { return GetControlValue(kHlContrast) == 20; }));
  ASSERT_TRUE(Render());
}

// The preset menu opened with the mouse: Save Preset... (2) and Open Preset...
// (1) through the common file dialogs, and Undo (4); the reset menu's area
// items (12, 13) and Default Settings (1).
TEST(HuelaveEvents, MenuItemsByIdThroughTheirMenus) {
  using dialog_case::FileDialogAnswer;
  const std::filesystem::path preset = std::filesystem::temp_directory_path() / "huelave menu preset.hvp";
  std::filesystem::remove(preset);
  Change(kHlExposure, 25);
  FileDialogAnswer::Expect(HuelaveLongText(176), preset.string());
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 2, [&] { return !FileDialogAnswer::pending && std::filesystem::exists(preset); }))
      << "no save dialog or no file";
  EXPECT_NE(MenuDriver::HasText(MenuDriver::seen[0], HuelaveLongText(178)), false);
  Change(kHlExposure, 0);
  FileDialogAnswer::Expect(HuelaveLongText(178), preset.string());
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 1, [] { return !FileDialogAnswer::pending && GetControlValue(kHlExposure) == 25; }))
      << "no open dialog or the preset was not read";
  // Cancelled: nothing is read or written.
  Change(kHlExposure, 5);
  FileDialogAnswer::Expect(HuelaveLongText(178), preset.string(), true);
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 1, [] { return !FileDialogAnswer::pending; }));
  EXPECT_EQ(GetControlValue(kHlExposure), 5);
  std::filesystem::remove(preset);
  FileDialogAnswer::Expect(HuelaveLongText(176), preset.string(), true);
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 2, [] { return !FileDialogAnswer::pending; }));
  EXPECT_FALSE(std::filesystem::exists(preset));
  FileDialogAnswer::pending = false;

  // Undo takes the values of the render before the last one; twice swaps back.
  Change(kHlExposure, 10);
  ASSERT_TRUE(Render());
  Change(kHlExposure, 30);
  ASSERT_TRUE(Render());
  // The menu renders the undone values itself.
  SetControlText(kHlTimingText, "");
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 4, [] {
    return GetControlValue(kHlExposure) == 10 && GetControlText(kHlTimingText)[0] != 0;
  }));
  ASSERT_TRUE(MenuItemByClick(kHlPresetMenu, 4, [] { return GetControlValue(kHlExposure) == 30; }));
  // The reset menu's Restore Sample Area items and Default Settings.
  HlReal(C(), kHlAreaCount) = 2;
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(MenuItemByClick(kHlResetMenu, 13, [] { return HlReal(C(), kHlAreaCount) == 1.0; }));
  EXPECT_EQ(GetControlValue(kHlSampleMode), kHlSampleArea);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  ASSERT_TRUE(MenuItemByClick(kHlResetMenu, 12, [] { return GetControlValue(kHlSampleMode) == kHlSampleArea; }));
  Change(kHlCastType, 0);
  ASSERT_TRUE(MenuItemByClick(kHlResetMenu, 1, [] { return GetControlValue(kHlCastType) == 2; }));
  EXPECT_EQ(GetControlValue(kHlExposure), 0);
  SetControlValue(kHlResetMenu, 0);
  ASSERT_TRUE(Render());
}

TEST(HuelaveEvents, KeysHoverHelpAndThePicture) {
  // Keys as the dialog's loop takes them.
  SetControlValue(kHlSplitView, 0);
  const struct {
    char key;
    int32_t tool, cursor, split;
  } keys[] = {{'M', 1, 113, 0}, {'I', 2, 105, 0}, {'H', 0, 103, 0}, {'S', 3, 107, 2}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    EXPECT_TRUE(Key(WPARAM(k.key), [&k] { return gHuelave.tool == k.tool; }));
    EXPECT_EQ(HlInt(C(), kHlCursorState), k.cursor);
    EXPECT_EQ(GetControlValue(kHlSplitView), k.split);
  }
  // A double click on the split tool: the hand, no split view.
  const size_t doubles = Seen(kHlSplitTool, EventDoubleClick);
  HWND split = hlinput::Window(kHlSplitTool);
  ASSERT_TRUE(hlinput::ClickOn(split, hlinput::Middle(split), true));
  EXPECT_TRUE(WaitFor([] { return gHuelave.tool == 0 && GetControlValue(kHlSplitView) == 0; }, 20000))
      << "tool " << gHuelave.tool << ", split view " << GetControlValue(kHlSplitView);
  EXPECT_EQ(Seen(kHlSplitTool, EventDoubleClick), doubles + 1);
  // Hover help, the pointer resting on a control: Boost has its Expert text; the preview its tool text.
  SetControlValue(kHlHelpOn, 1);
  const std::string boost = HuelaveLongText(133)[0] ? HuelaveLongText(133) : HuelaveLongText(256);
  EXPECT_TRUE(HoverOn(kHlBoost, [&] { return GetControlText(kHlHelpText) == boost; }))
      << GetControlText(kHlHelpText);
  EXPECT_TRUE(hlinput::HoverAt(OnPreview(0.5, 0.5), [] { return std::strcmp(GetControlText(kHlHelpText), HuelaveLongText(220)) == 0; }))
      << GetControlText(kHlHelpText);
  // B shows the picture over the whole dialog; a click hides it again.
  EXPECT_TRUE(Key('B', [] { return dialog_case::Visible(kHlPicture); }));
  EXPECT_FALSE(dialog_case::Visible(kHlOk));
  // No help over the picture: the pointer enters Adjust Cast under it, and the text stays.
  const size_t entered = Seen(kHlAdjustCast, EventMouseEnter);
  EXPECT_TRUE(HoverOn(kHlAdjustCast, [entered] { return Seen(kHlAdjustCast, EventMouseEnter) > entered; }))
      << "the pointer never entered Adjust Cast";
  EXPECT_STREQ(GetControlText(kHlHelpText), HuelaveLongText(220));
  Shoot("events_picture");
  EXPECT_TRUE(ClickUntil(kHlPicture, [] { return !dialog_case::Visible(kHlPicture); }));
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

#if VM_PLUGIN_BUILD
// The last case: Log Settings switched on with a click on the Prefs sheet,
// then OK clicked with the mouse. OK writes the settings file and logs the
// settings (command 9) into a new file of the log folder; the dialog closes.
TEST(HuelaveEventsLast, OkClickedWritesTheSettingsAndTheLog) {
  // The user's log folder, next to the settings' product folder.
  const std::filesystem::path userLogs =
      std::filesystem::path(UserFile(kHlSettingsFile)).parent_path().parent_path() / kHlLogProductFolder / "logfiles";
  std::error_code made;
  const bool existed = std::filesystem::exists(userLogs);
  std::filesystem::create_directories(userLogs, made);
  char folder[kSettingsPathSize] = {};
  ASSERT_TRUE(GetLogFolder(folder, kHlLogProductFolder, HuelaveRegistryKey()) && folder[0]);
  auto logs = [&] {
    std::vector<std::string> found;
    std::error_code e;
    for (const auto& f : std::filesystem::directory_iterator(folder, e))
      if (f.path().extension() == ".hvp") found.push_back(f.path().string());
    return found;
  };
  const std::vector<std::string> before = logs();
  Change(kHlExposure, 33);
  ASSERT_TRUE(ClickTab(kHlInfoTab, 3));
  SetControlValue(kHlLogSettings, 0);
  ASSERT_TRUE(ClickUntil(kHlLogSettings, [] { return GetControlValue(kHlLogSettings) == 1; }));
  const size_t logged = Seen(9, kCommand);
  ASSERT_TRUE(MouseClick(kHlOk));
  EXPECT_TRUE(WaitFor([&] { return Seen(9, kCommand) > logged; }, 20000)) << "OK logged nothing";
  EXPECT_TRUE(WaitFor([] { return gDialogWindow == nullptr; }, 20000)) << "the dialog is still open";
  std::vector<std::string> added;
  for (const std::string& f : logs())
    if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
  ASSERT_EQ(added.size(), 1u) << "no new log file in " << folder;
  const std::string log = FileText(added[0]), ini = FileText(UserFile(kHlSettingsFile));
  EXPECT_EQ(log.rfind("Huelave2.03\n", 0), 0u) << log.substr(0, 40);
  std::string exposure = "\n";
  {
    std::istringstream lines(log);
    std::string line;
    for (int i = 0; i <= 9 + kHlExposure && std::getline(lines, line); ++i) exposure = line;
  }
  EXPECT_EQ(exposure, "33") << "the logged Exposure";
  EXPECT_EQ(ini.substr(12), log.substr(12)) << "the settings file and the log differ";
  std::filesystem::remove(added[0]);
  if (!existed) std::filesystem::remove(userLogs, made);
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
      .recordEvents = true,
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
      // An open chooser, popup menu or file dialog: its answer has the turn.
      .eachTick = [] {
        return ChooserAnswer::Tick() || MenuDriver::Hook() || dialog_case::FileDialogAnswer::Hook();
      },
      .startAnswer = IDNO,
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}

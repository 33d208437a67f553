// Keenforge's event handling in the live dialog, started once: the program's
// own main starts it and runs the cases from the dialog's loop. Keys come in
// through the dispatcher with Ctrl held on the input queue, the preview tools
// through the real cursor over the preview; what the handler fired is read
// from the events the product saw.
#include "framework/tests/DialogTestSupport.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "host/tests/DialogOnceRun.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
#include "products/keenforge/menus/KeenforgeMenus.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#include "products/keenforge/shared/files/KfFiles.h"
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
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The events the product saw (the runner records them), for the cases that check what was delivered.
using Seen = SeenEvent;
std::vector<SeenEvent>& gSeen = DialogOnce::seen;

bool Saw(int32_t control, int32_t code) {
  for (const Seen& s : gSeen)
    if (s.control == control && s.code == code) return true;
  return false;
}

int32_t* Ints() { return gContext.product.integers; }
double* Reals() { return gContext.product.reals; }

void Pump(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    PumpMessages();
    Sleep(5);
  }
}

void Choose(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
  PumpMessages();
}

void Mode(int32_t mode) {
  const int32_t old = SetControlValue(kKfMode, mode);
  KeenforgeLayoutMode(mode, old);
  PumpMessages();
}

// Waits (bounded) until the condition holds; false when it never did.
template <typename F>
bool WaitFor(F condition, int tries = 300) {
  for (int i = 0; i < tries; ++i) {
    if (condition()) return true;
    PumpMessages();
    Sleep(10);
  }
  return condition();
}

bool Front() {
  return WaitFor([] {
    if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
    return GetForegroundWindow() == gDialogWindow;
  });
}

void CtrlKey(bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_CONTROL;
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

// The dialog loop's call for a key, Ctrl held through the input queue when asked.
int32_t Key(int32_t key, bool ctrl) {
  if (ctrl) {
    CtrlKey(true);
    WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; });
  }
  const int32_t r = DispatchEvent(key, EventKeyDown, 1, WM_KEYDOWN, 1, 0, 0, 0);
  PumpMessages();
  if (ctrl) {
    CtrlKey(false);
    WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  }
  return r;
}

// The cursor over a fraction of the preview rectangle; the preview's mouse
// position in (scaled) image pixels once the cursor is there.
bool CursorOnPreview(double fx, double fy, int32_t* x, int32_t* y) {
  const Rect16& r = gGlobals->previewRect;
  POINT p{LONG(r.left + (r.right - r.left) * fx), LONG(r.top + (r.bottom - r.top) * fy)};
  ClientToScreen(gDialogWindow, &p);
  SetCursorPos(p.x, p.y);
  const bool ok = WaitFor([&] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == p.x && now.y == p.y && GetMousePosition(kCtlPreview, 0) >= 0;
  });
  *x = GetMousePosition(kCtlPreview, 0), *y = GetMousePosition(kCtlPreview, 1);
  return ok;
}

void CursorAway() {
  RECT w{};
  GetWindowRect(gDialogWindow, &w);
  SetCursorPos(w.right + 20, w.bottom + 20);
  WaitFor([] { return GetMousePosition(kCtlPreview, 0) < 0; });
}

void Zoom(int32_t entry) {
  const int32_t old = SetControlValue(87, entry);
  FireEvent(87, EventChange, old);
  Pump();
}

std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  GetUserFilePath(path, kKeenforgeProductFolder, name, 1, kKeenforgeRegistryPath);
  return path;
}

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

using dialog_case::ChooserAnswer;

class KeenforgeEvents : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Front());
    Mode(KfAdvancedMode);
    Choose(kKfHandTool, 0);
    Ints()[2] = kKfDragIdle;
    SetControlValue(kKfSplitView, 0);
    gSeen.clear();
    gBoxes.clear();
  }
  void TearDown() override {
    CursorAway();
    Ints()[2] = kKfDragIdle;
    KeenforgeSetSampleRect(0, 0, 0, 0);
  }
};

// ---- keys -----------------------------------------------------------------------------

TEST_F(KeenforgeEvents, KeyTableRaisesItsEvents) {
  const struct Case {
    int32_t key;
    bool ctrl;
    int32_t control, code;  // the event the key raises (-1: none)
    int32_t result;
  } cases[] = {
      {VK_ADD, true, 86, EventChange, 1},          {VK_ADD, false, -1, 0, 0},
      {VK_SUBTRACT, true, 88, EventChange, 1},     {VK_SUBTRACT, false, -1, 0, 0},
      {'0', true, 138, EventChange, 1},            {VK_NUMPAD0, true, 138, EventChange, 1},
      {'1', true, 139, EventChange, 1},            {VK_NUMPAD1, true, 139, EventChange, 1},
      {'H', false, kKfHandTool, EventChange, 1},   {'M', false, kKfSampleTool, EventChange, 1},
      {'I', false, kKfEyedropperTool, EventChange, 1}, {'Z', false, -1, 0, 0},
      {'Z', true, 10, EventRefresh, 1},            {'R', false, 8, EventRefresh, 1},
      {VK_SPACE, false, -1, 0, 0},                 {'Q', false, -1, 0, 0},
  };
  CursorAway();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.ctrl ? " with Ctrl" : ""));
    ASSERT_TRUE(Front());
    Zoom(14);  // 25%: room for both zoom buttons
    gSeen.clear();
    EXPECT_EQ(Key(c.key, c.ctrl), c.result);
    const int32_t watched[] = {86, 88, 138, 139, kKfHandTool, kKfSampleTool, kKfEyedropperTool};
    for (int32_t ctl : watched) EXPECT_EQ(Saw(ctl, EventChange), ctl == c.control) << ctl;
    for (int32_t cmd : {8, 10}) EXPECT_EQ(Saw(cmd, EventRefresh), cmd == c.control) << cmd;
  }
  // Space over the preview takes the hand.
  Choose(kKfSampleTool, 0);
  int32_t x, y;
  ASSERT_TRUE(CursorOnPreview(0.5, 0.5, &x, &y));
  gSeen.clear();
  EXPECT_EQ(Key(VK_SPACE, false), 1);
  EXPECT_TRUE(Saw(kKfHandTool, EventChange));
  EXPECT_EQ(gKeenforgeTool, 0);
  Zoom(11);
}

TEST_F(KeenforgeEvents, ResetAndUndoFromTheKeyboard) {
  SetControlValue(21, 77);
  SetControlValue(17, 3);
  SetControlValue(40, 1);
  ASSERT_EQ(Key('R', false), 1);
  EXPECT_EQ(GetControlValue(21), 5);
  EXPECT_EQ(GetControlValue(17), 40);
  EXPECT_EQ(GetControlValue(40), 0);
  EXPECT_EQ(GetControlValue(58), 1);
  // Undo takes row 0 of the value log: the state before the last render. The
  // log is filled once the renders the reset asked for are done.
  ASSERT_NE(GetArrayPointer(kKfValueLog), nullptr);
  ASSERT_TRUE(WaitFor([] { return !gPreview.rendering && !gPreview.pendingRenders; }));
  Pump();
  CtrlKey(true);
  ASSERT_TRUE(WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; }));
  for (int32_t n = 0; n < 245; ++n) SetArrayValue(kKfValueLog, n, 0, 0, n < 240 ? GetControlValue(n) : 0);
  SetArrayValue(kKfValueLog, 67, 0, 0, 25);
  SetArrayValue(kKfValueLog, 241, 0, 0, 10);
  SetArrayValue(kKfValueLog, 242, 0, 0, 20);
  SetArrayValue(kKfValueLog, 243, 0, 0, 30);
  SetArrayValue(kKfValueLog, 244, 0, 0, 40);
  const int32_t result = DispatchEvent('Z', EventKeyDown, 1, WM_KEYDOWN, 1, 0, 0, 0);
  CtrlKey(false);
  WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  ASSERT_EQ(result, 1);
  EXPECT_EQ(GetControlValue(67), 25);
  const KfSampleRect r = KeenforgeSampleRect();
  EXPECT_EQ(r.x0, 10);
  EXPECT_EQ(r.y0, 20);
  EXPECT_EQ(r.x1, 30);
  EXPECT_EQ(r.y1, 40);
  Key('R', false);
}

// ---- tools and the preview --------------------------------------------------------------

TEST_F(KeenforgeEvents, ToolsFollowTheMode) {
  const struct {
    int32_t mode, button, tool;
  } cases[] = {
      {KfAdvancedMode, kKfSampleTool, 1}, {KfAdvancedMode, kKfEyedropperTool, 2}, {KfEasyMode, kKfSampleTool, 1},
      {KfEasyMode, kKfEyedropperTool, 0}, {KfSoftBlur, kKfSampleTool, 0},          {KfClassicMode, kKfSampleTool, 1},
      {KfUnsharpMask, kKfEyedropperTool, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " button " << c.button);
    Mode(c.mode);
    Choose(kKfHandTool, 0);
    Choose(c.button, 0);
    EXPECT_EQ(gKeenforgeTool, c.tool);
    static const int32_t kCursors[3] = {kKfCursorHand, kKfCursorSample, kKfCursorEyedropper};
    EXPECT_EQ(GetCurrentCursorId(), kCursors[c.tool]);
  }
  Mode(KfAdvancedMode);
  Choose(kKfEyedropperTool, 0);
  EXPECT_EQ(GetControlValue(kKfMainTab), 3);
  EXPECT_EQ(Ints()[1], 1);
  EXPECT_NE(GetWindowLongA(gParams->controls[141].window, GWL_EXSTYLE) & 1, 0);
  // A double click on a box only makes it the target.
  FireEvent(147, EventDoubleClick, 0);
  EXPECT_EQ(Ints()[1], 3);
  EXPECT_EQ(GetWindowLongA(gParams->controls[141].window, GWL_EXSTYLE) & 1, 0);
  Choose(kKfHandTool, 0);
}

TEST_F(KeenforgeEvents, SampleDragLandsInFullImagePixelsAtEveryZoom) {
  Choose(kKfSampleTool, 0);
  ASSERT_EQ(gKeenforgeTool, 1);
  const struct {
    int32_t entry, reduction;
  } zooms[] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {9, 1}};
  for (const auto& z : zooms) {
    SCOPED_TRACE(testing::Message() << "zoom entry " << z.entry);
    Zoom(z.entry);
    SetControlValue(85, 0);
    SetControlValue(92, 0);
    SetControlValue(93, 0);
    ASSERT_EQ(gContext.zoom, z.reduction);
    int32_t x0, y0, x1, y1;
    ASSERT_TRUE(CursorOnPreview(0.42, 0.43, &x0, &y0));
    FireEvent(kCtlPreview, EventLeftDown, 0);
    EXPECT_EQ(Ints()[2], kKfDragSample);
    EXPECT_EQ(Reals()[0], double(x0) * z.reduction);
    EXPECT_EQ(Reals()[10], double(y0) * z.reduction);
    ASSERT_TRUE(CursorOnPreview(0.58, 0.6, &x1, &y1));
    FireEvent(kCtlPreview, EventMouseMove, 0);
    EXPECT_EQ(Ints()[2], kKfDragSample);  // the render keeps the input while drawing
    FireEvent(kCtlPreview, EventLeftUp, 0);
    EXPECT_EQ(Ints()[2], kKfDragIdle);
    const KfSampleRect r = KeenforgeSampleRect();
    EXPECT_EQ(r.x1, x1 * z.reduction);
    EXPECT_EQ(r.y1, y1 * z.reduction);
    // Inside the 900 x 600 image, and the larger the reduction the larger the image area of the same drag.
    EXPECT_GT(r.x1, r.x0);
    EXPECT_GT(r.y1, r.y0);
    EXPECT_LE(r.x1, 900);
    EXPECT_LE(r.y1, 600);
    EXPECT_EQ(GetControlValue(85), 1);
    EXPECT_EQ(gKeenforgeAutoEvaluate, 1);
    EXPECT_EQ(GetControlValue(92), 4);
    EXPECT_EQ(GetControlValue(93), 4);
  }
  // "Remove Sample Area" clears it and switches Evaluate off again.
  FireEvent(97, EventRefresh, 6);
  EXPECT_EQ(KeenforgeSampleRect().x1, 0);
  EXPECT_EQ(GetControlValue(85), 0);
  EXPECT_EQ(gKeenforgeAutoEvaluate, 0);
  // In Soft Blur the sample tool draws nothing.
  Mode(KfEasyMode);
  Choose(kKfSampleTool, 0);
  Mode(KfSoftBlur);
  int32_t x, y;
  ASSERT_TRUE(CursorOnPreview(0.4, 0.4, &x, &y));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  EXPECT_EQ(Ints()[2], kKfDragIdle);
  EXPECT_EQ(Reals()[0], 0.0);
  Zoom(11);
}

TEST_F(KeenforgeEvents, EyedropperTakesThePixelUnderTheMouse) {
  Zoom(11);
  Choose(kKfEyedropperTool, 0);
  ASSERT_EQ(gKeenforgeTool, 2);
  FireEvent(144, EventDoubleClick, 0);
  int32_t x, y;
  ASSERT_TRUE(CursorOnPreview(0.5, 0.8, &x, &y));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  const COLORREF want = RGB(GetInputPixel8(x, y, 0), GetInputPixel8(x, y, 1), GetInputPixel8(x, y, 2));
  EXPECT_EQ(GetControlBackColor(144), want);
  EXPECT_EQ(COLORREF(GetControlValue(144)), want);
  Choose(kKfHandTool, 0);
}

// ---- colour picks ------------------------------------------------------------------
// A colour picked in the chooser is the box's value as well as its background:
// the value is what the action records and a silent replay renders.
TEST_F(KeenforgeEvents, APickedColourIsTheColourRecorded) {
  const struct {
    int32_t box;
    bool eyedropper;
    COLORREF picked;
  } picks[] = {{80, false, RGB(30, 90, 200)}, {141, true, RGB(201, 140, 120)}, {144, true, RGB(70, 130, 210)},
               {147, true, RGB(60, 120, 40)}};
  for (const auto& p : picks) {
    SCOPED_TRACE(p.box);
    const COLORREF before = GetControlBackColor(p.box);
    if (p.eyedropper) {
      Choose(kKfEyedropperTool, 0);
      ASSERT_EQ(gKeenforgeTool, 2);
      FireEvent(p.box, EventDoubleClick, 0);  // the box becomes the eyedropper's target
    } else {
      Choose(20, 40);  // a glow to render with the new colour
    }
    const int answered = ChooserAnswer::answered;
    ChooserAnswer::colour = p.picked;
    FireEvent(p.box, EventChange, 0);
    EXPECT_EQ(ChooserAnswer::answered, answered + 1) << "the chooser did not open";
    ChooserAnswer::colour = COLORREF(-1);
    EXPECT_EQ(GetControlBackColor(p.box), p.picked);
    EXPECT_EQ(COLORREF(GetControlValue(p.box)), p.picked);
    EXPECT_EQ(COLORREF(gContext.valueCache[p.box]), p.picked);
#if VM_PLUGIN_BUILD
    RecordScriptedControlValues();
    EXPECT_EQ(COLORREF(GetScriptValue(p.box)), p.picked) << "the recorded action carries another colour";
#endif
    SetControlValue(p.box, int32_t(before));
    SetControlBackColor(p.box, before);
  }
  Choose(20, 0);
  Choose(kKfHandTool, 0);
}

TEST_F(KeenforgeEvents, SplitStripsScaleTheAmounts) {
  // Five strips of an area 0..100: four of 20 and the rest.
  const struct {
    int32_t pos;
    bool horizontal;
    int32_t strip;
  } strips[] = {{0, false, 0}, {19, false, 0}, {20, false, 1}, {59, false, 2}, {79, false, 3}, {80, false, 4},
                {99, false, 4}, {20, true, 0}, {21, true, 1}, {83, true, 3}, {84, true, 4}};
  for (const auto& s : strips) EXPECT_EQ(KeenforgeSplitStrip(s.pos, 0, 100, s.horizontal), s.strip) << s.pos;
  const int32_t amounts[5] = {0, 75, 151, 226, 302};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(KeenforgeStripAmount(k, 151), amounts[k]) << k;

  // Shift over "Edges Vert." and a click in the rightmost fifth: the edges' amount doubles.
  Zoom(11);
  const struct {
    double fx;
    int32_t edges, autoSharpness;
  } clicks[] = {{0.97, 240, 0}, {0.5, 120, 4}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.fx);
    SetControlValue(kKfSplitView, 8);
    SetControlValue(0, 120);
    SetControlValue(10, 50);
    SetControlValue(92, 4);
    SetControlValue(93, 4);
    int32_t x, y;
    const Rect16& area = gGlobals->previewRect;
    (void)area;
    ASSERT_TRUE(CursorOnPreview(c.fx, 0.5, &x, &y));
    ASSERT_TRUE(x >= gContext.renderLeft && x < gContext.renderRight);
    Key(VK_SHIFT, false);
    ASSERT_EQ(Ints()[2], kKfDragStrip);
    EXPECT_EQ(GetCurrentCursorId(), kKfCursorStrip);
    FireEvent(kCtlPreview, EventLeftDown, 0);
    EXPECT_EQ(GetControlValue(0), c.edges);
    EXPECT_EQ(GetControlValue(10), 50);  // view 8 splits the edges only
    EXPECT_EQ(GetControlValue(92), c.autoSharpness);
    EXPECT_EQ(GetControlValue(kKfSplitView), 0);
    EXPECT_EQ(Ints()[2], kKfDragIdle);
  }
  SetControlValue(0, 120);
}

// ---- zoom ------------------------------------------------------------------------------

TEST_F(KeenforgeEvents, ZoomStepsAndJumps) {
  const struct {
    int32_t from, button;
    bool shift, ctrl;
    int32_t to;
  } steps[] = {
      {24, 86, false, false, 23}, {23, 86, false, false, 22}, {11, 86, false, false, 9}, {3, 86, false, false, 2},
      {2, 86, false, false, 1},   {1, 86, false, false, 0},   {12, 86, false, false, 11}, {22, 88, false, false, 23},
      {23, 88, false, false, 24}, {24, 88, false, false, 24}, {0, 88, false, false, 1},  {9, 88, false, false, 11},
      {14, 86, true, false, 11},  {11, 86, false, true, 0},   {14, 88, false, true, 24}, {5, 88, false, true, 11},
      {14, 88, true, false, 26},  {5, 88, true, false, 11},   {21, 86, false, false, 20},
  };
  for (const auto& s : steps)
    EXPECT_EQ(KeenforgeZoomStep(s.from, s.button, s.shift, s.ctrl), s.to)
        << s.from << " " << s.button << " " << s.shift << s.ctrl;

  // The buttons in the dialog: 7% to 6%, after which "-" is disabled; "+" goes back.
  Zoom(23);
  EXPECT_EQ(gContext.zoom, 14);
  Choose(88, 0);
  EXPECT_EQ(GetControlValue(87), 24);
  EXPECT_EQ(gContext.zoom, 16);
  EXPECT_FALSE(IsWindowEnabled(gParams->controls[88].window));
  gSeen.clear();
  Choose(86, 0);
  EXPECT_EQ(GetControlValue(87), 23);
  EXPECT_TRUE(IsWindowEnabled(gParams->controls[88].window));
  EXPECT_TRUE(Saw(kCtlPreview, EventZoom));
  // The separators move on in the direction of travel; "100%" and "Proof" set the list.
  Zoom(10);
  EXPECT_EQ(GetControlValue(87), 9);
  SetControlValue(87, 5);
  Zoom(10);
  EXPECT_EQ(GetControlValue(87), 11);
  Choose(138, 0);
  EXPECT_EQ(GetControlValue(87), 27);
  Choose(139, 0);
  EXPECT_EQ(GetControlValue(87), 11);
  EXPECT_EQ(gContext.zoom, 1);
}

// ---- commands behind the menus ---------------------------------------------------------

TEST_F(KeenforgeEvents, EveryEffectPresetSetsItsValues) {
  for (int32_t i = 0; i < kKfEffectPresetCount; ++i) {
    const KfEffectPreset& p = kKfEffectPresets[i];
    SCOPED_TRACE(KeenforgeShortText(p.name));
    SetControlValue(28, 0);
    SetControlValue(30, 50);
    FireEvent(96, EventRefresh, p.item);
    EXPECT_EQ(GetControlValue(28), 1);
    // With the edge mask on, the render measures the mask's Intensity (9) itself.
    for (int32_t k = 0; k < 18; ++k)
      if (kKfEffectControls[k] != 9 || !GetControlValue(44))
        EXPECT_EQ(GetControlValue(kKfEffectControls[k]), p.values[k]) << kKfEffectControls[k];
    EXPECT_EQ(GetControlBackColor(80), RGB(p.glow[0], p.glow[1], p.glow[2]));
    EXPECT_EQ(GetControlValue(20), p.glowAmount);
    EXPECT_EQ(GetControlValue(30), 0);
    EXPECT_EQ(GetControlValue(15), -100);
    if (p.values[13] > 0) {
      EXPECT_EQ(GetControlValue(149 + p.values[13]), 1);
    }
  }
  EXPECT_EQ(kKfEffectPresetCount, 44);
  // "Median Blur": Dual Radius, Median on with a radius of 4 whole pixels, the edges left alone.
  FireEvent(96, EventRefresh, 31);
  EXPECT_STREQ(KeenforgeShortText(kKfEffectPresets[30].name), "Median Blur");
  EXPECT_EQ(GetControlValue(kKfMedian), 1);
  EXPECT_EQ(GetControlValue(12), 4);
  EXPECT_EQ(gParams->controls[12].divisor, 1);
  EXPECT_EQ(GetControlValue(0), 0);
  Key('R', false);
  EXPECT_EQ(GetControlValue(kKfMedian), 0);
  EXPECT_EQ(gParams->controls[12].divisor, 10);
}

TEST_F(KeenforgeEvents, AutoHaloColourAndEdgeMaskPresets) {
  const struct {
    int32_t command, item;
    std::vector<std::pair<int32_t, int32_t>> values;
  } cases[] = {
      {98, 13, {{92, 4}, {93, 9}, {91, 4}}},                 // Portrait
      {98, 16, {{92, 4}, {93, 4}, {91, 2}}},                 // Landscape
      {98, 19, {{92, 4}, {93, 2}, {91, 3}}},                 // Nightshot
      {163, 5, {{68, 96}, {69, 96}, {167, 4}, {168, 4}}},    // Average Halo Reduction
      {163, 3, {{68, 0}, {69, 0}, {167, 0}, {168, 0}}},      // No Halo Reduction
      {165, 4, {{141, int32_t(RGB(238, 200, 158))}}},        // Bright Skin
      {165, 13, {{147, int32_t(RGB(108, 124, 35))}}},        // Dark Trees
      {165, 1, {{141, int32_t(RGB(185, 166, 150))}, {144, int32_t(RGB(137, 173, 218))}, {147, int32_t(RGB(120, 140, 70))}}},
      {166, 3, {{44, 0}, {9, 240}, {15, 0}, {30, 100}}},     // Strong
      {166, 8, {{44, 0}, {9, 0}, {6, 0}, {5, 0}, {15, -100}, {30, 0}, {7, 0}}},  // Plain Edges
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " item " << c.item);
    FireEvent(c.command, EventRefresh, c.item);
    for (const auto& [ctl, v] : c.values) EXPECT_EQ(GetControlValue(ctl), v) << ctl;
  }
  EXPECT_EQ(GetControlBackColor(141), RGB(185, 166, 150));
  // Commands outside the set answer 0.
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 7, 0), 0);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 170, 0), 0);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 50, 0), 0);
  Key('R', false);
}

// ---- the Auto sheet ----------------------------------------------------------------------

bool ShownState(int32_t ctl) { return (GetControlState(ctl) & 1) != 0; }

TEST_F(KeenforgeEvents, AutoSheetFollowsMethodWorkflowAndOutput) {
  const struct {
    int32_t control, value;
    std::vector<int32_t> shown, hidden;
    int32_t textControl, shortText;
  } cases[] = {
      {28, 0, {2, 16}, {10, 11, 12, 17, 21, 22, 23, 42, 120, 127}, 119, 50},
      {28, 2, {16, 17, 21, 22, 23, 127}, {2, 10, 11, 12, 42, 85, 120}, 119, 53},
      {28, 1, {2, 10, 11, 12, 42, 85, 120}, {16, 17, 21, 22, 23}, 120, 52},
      {36, 4, {63, 64, 85, 90, 192}, {92, 93, 91, 34, 35, 105, 190}, 227, 93},
      {36, 7, {130, 131, 132, 133, 134, 135, 136, 137}, {92, 101, 102, 64}, 227, 93},
      {36, 1, {34, 35, 56, 57, 63, 64, 85, 90, 91, 92, 93, 98}, {105, 190, 192}, 227, 93},
      {36, 0, {34, 35, 43, 60, 61, 85, 90, 91, 92, 93, 98, 105}, {102, 64, 192, 220, 221, 224, 225}, 227, 92},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " = " << c.value);
    Choose(c.control, c.value);
    for (int32_t ctl : c.shown) EXPECT_TRUE(ShownState(ctl)) << ctl;
    for (int32_t ctl : c.hidden) EXPECT_FALSE(ShownState(ctl)) << ctl;
    EXPECT_STREQ(GetControlText(c.textControl), KeenforgeShortText(c.shortText));
  }
  // "Single Radius" leaves no soft surface.
  SetControlValue(93, 8);
  Choose(28, 0);
  EXPECT_EQ(GetControlValue(93), 0);
  Choose(28, 1);

  // Output: Inkjet Epson offers 180 .. 720 ppi beside the image's own; Print follows.
  Choose(36, 1);
  Choose(64, 7);
  char want[64];
  std::snprintf(want, sizeof want, "Auto (%d ppi)\n180 ppi", int32_t(gContext.horizontalResolution));
  EXPECT_EQ(std::string(GetControlText(84)).rfind(want, 0), 0u) << GetControlText(84);
  EXPECT_NE(std::strstr(GetControlText(55), "Photo 1440 dpi"), nullptr);
  EXPECT_EQ(GetControlValue(61), 1);
  EXPECT_EQ(GetControlValue(60), 0);
  EXPECT_TRUE(ShownState(55));
  Choose(64, 1);  // the separator, coming from below: Display
  EXPECT_EQ(GetControlValue(64), 2);
  EXPECT_EQ(GetControlValue(60), 1);
  EXPECT_EQ(GetControlValue(61), 0);
  Choose(36, 0);
}

TEST_F(KeenforgeEvents, SeparatorsAreSteppedOver) {
  const struct {
    int32_t combo, from, chosen, lands;
  } cases[] = {{kKfMode, KfUnsharpMask, 2, KfSoftBlur}, {kKfMode, KfSoftBlur, 2, KfUnsharpMask},
               {93, 6, 7, 8},  {93, 8, 7, 6}, {92, 0, 1, 2}, {92, 2, 1, 0}, {36, 1, 2, 3}, {36, 6, 5, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.combo << " from " << c.from);
    SetControlValue(c.combo, c.from);
    if (c.combo == kKfMode) KeenforgeLayoutMode(c.from, KfAdvancedMode);
    Choose(c.combo, c.chosen);
    EXPECT_EQ(GetControlValue(c.combo), c.lands);
  }
  Mode(KfAdvancedMode);
  Choose(36, 0);
  SetControlValue(92, 4);
  SetControlValue(93, 4);
}

TEST_F(KeenforgeEvents, AManualSliderSwitchesItsAutomaticChoiceOff) {
  const struct {
    int32_t slider, value;
    std::vector<int32_t> off;
  } cases[] = {{0, 333, {92, 190, 192, 133}}, {10, 90, {93, 191, 133}}, {2, 17, {91, 135}},
               {21, 7, {91, 135}},            {9, 100, {44}},           {142, 40, {137}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slider);
    for (int32_t ctl : {92, 93, 91, 190, 191, 192, 133, 135, 137}) SetControlValue(ctl, 4);
    SetControlValue(44, 1);
    const int32_t old = SetControlValue(c.slider, c.value);
    FireEvent(c.slider, EventValueChanged, old);
    PumpMessages();
    for (int32_t ctl : c.off) EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
  }
  // The override stays in force through a workflow change: the amount is the user's.
  for (int32_t ctl : {92, 190, 192}) SetControlValue(ctl, 4);
  const int32_t old = SetControlValue(0, 333);
  FireEvent(0, EventValueChanged, old);
  Choose(36, 1);
  Choose(36, 0);
  EXPECT_EQ(GetControlValue(92), 0);
  EXPECT_EQ(GetControlValue(0), 333);
  // Median on with a soft surface switches the surface off; a label double click resets its group.
  SetControlValue(93, 8);
  Choose(kKfMedian, 1);
  EXPECT_EQ(GetControlValue(93), 0);
  Choose(kKfMedian, 0);
  SetControlValue(91, 0);
  FireEvent(34, EventDoubleClick, 0);
  EXPECT_EQ(GetControlValue(91), 3);
  FireEvent(90, EventDoubleClick, 0);
  EXPECT_EQ(GetControlValue(92), 4);
  SetControlValue(142, 0);
  Key('R', false);
}

// ---- the menus ---------------------------------------------------------------------------

using nvtest::MenuDriver;
using nvtest::MenuItemSeen;

struct Item {
  int32_t id;
  const char* text;  // "---" a separator
};

void ExpectItems(int32_t button, const std::vector<Item>& want) {
  SCOPED_TRACE(button);
  HMENU menu = KeenforgeBuildMenu(button);
  ASSERT_NE(menu, nullptr);
  const std::vector<MenuItemSeen> seen = MenuDriver::Items(menu);
  DestroyPopupMenu(menu);
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].id, want[i].id) << i;
    if (std::string(want[i].text) == "---") EXPECT_TRUE(seen[i].separator) << i;
    else EXPECT_EQ(seen[i].text, want[i].text) << i;
  }
}

TEST_F(KeenforgeEvents, EveryMenuHoldsItsItemsInOrder) {
  ExpectItems(98, {{10, "Default"}, {11, "---"}, {12, "People"}, {13, "Portrait"}, {14, "Fine Art Nude"}, {15, "---"},
                   {16, "Landscape"}, {17, "Architecture"}, {18, "Close-up"}, {19, "Nightshot"}, {20, "High-ISO"}});
  ExpectItems(164, {{1, "Fine Sharpen"}, {2, "Edge Sharpen"}, {3, "Anti-Haze"}, {4, "Boost"}, {5, "Grain Sharp"},
                    {6, "---"}, {7, "Soft Focus"}, {8, "Diffusion"}, {9, "Fog"}, {10, "Surface Blur"},
                    {11, "Noise Reduce"}});
  ExpectItems(163, {{1, "Default"}, {2, "---"}, {3, "No Halo Reduction"}, {4, "Light Halo Reduction"},
                    {5, "Average Halo Reduction"}, {6, "Strong Halo Reduction"}});
  ExpectItems(165, {{1, "Default Colors"}, {2, "---"}, {3, "Default Skin"}, {4, "Bright Skin"}, {5, "Dark Skin"},
                    {6, "---"}, {7, "Default Sky"}, {8, "Bright Sky"}, {9, "Dark Sky"}, {10, "---"},
                    {11, "Default Trees"}, {12, "Bright Trees"}, {13, "Dark Trees"}});
  ExpectItems(166, {{1, "Default"}, {2, "---"}, {3, "Strong"}, {4, "Weak"}, {5, "---"}, {6, "Version 1 Default"},
                    {7, "Full Surface"}, {8, "Plain Edges"}});
  ExpectItems(66, {{1, "Default Settings"}, {2, "Version 1 Defaults"}, {3, "Previous Settings"}, {4, "Own Defaults"},
                   {5, "Logged Settings"}, {6, "---"}, {7, "Remove Sample Area"}});
  // The Effect menu: four submenus holding the 44 presets, each under its name.
  HMENU effects = KeenforgeBuildMenu(96);
  ASSERT_NE(effects, nullptr);
  const std::vector<MenuItemSeen> subs = MenuDriver::Items(effects);
  ASSERT_EQ(subs.size(), 4u);
  const char* names[4] = {"Art", "Blur", "Glow", "Sharp"};
  int32_t total = 0;
  for (int32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(subs[s].text, names[s]);
    EXPECT_TRUE(subs[s].submenu);
    for (const MenuItemSeen& i : MenuDriver::Items(GetSubMenu(effects, s))) {
      ++total;
      bool found = false;
      for (int32_t k = 0; k < kKfEffectPresetCount; ++k)
        if (kKfEffectPresets[k].item == i.id) {
          found = true;
          EXPECT_EQ(kKfEffectPresets[k].submenu, s) << i.text;
          EXPECT_EQ(i.text, KeenforgeShortText(kKfEffectPresets[k].name));
        }
      EXPECT_TRUE(found) << i.text;
    }
  }
  EXPECT_EQ(total, 44);
  DestroyPopupMenu(effects);
  // The main preset menu: Undo greyed until two previews were rendered.
  const double renders = Reals()[25];
  Reals()[25] = 1.0;
  HMENU main = KeenforgeBuildMenu(169);
  std::vector<MenuItemSeen> items = MenuDriver::Items(main);
  DestroyPopupMenu(main);
  FreeArray(kKfPresetPathArray);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items[0].text, "Open Preset...");
  EXPECT_EQ(items[1].text, "Save Preset...");
  EXPECT_EQ(items[3].text, "Undo");
  EXPECT_NE(items[3].state & MFS_GRAYED, 0u);
  Reals()[25] = 2.0;
  main = KeenforgeBuildMenu(169);
  items = MenuDriver::Items(main);
  DestroyPopupMenu(main);
  FreeArray(kKfPresetPathArray);
  EXPECT_EQ(items[3].state & MFS_GRAYED, 0u);
  Reals()[25] = renders;
  // The preview-set tabs' menu greys the set that shows.
  SetControlValue(kKfPreviewSets, 1);
  HMENU sets = KeenforgeBuildMenu(kKfPreviewSets);
  items = MenuDriver::Items(sets);
  DestroyPopupMenu(sets);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].text, "Copy Settings To Preview 2");
  EXPECT_NE(items[1].state & MFS_GRAYED, 0u);
  EXPECT_EQ(items[0].state & MFS_GRAYED, 0u);
  SetControlValue(kKfPreviewSets, 0);
}

// The open menu, driven from the dialog's timer: one Down a tick until the
// target item is highlighted, a check while it is, then Return or Esc.
struct HoverDrive {
  int32_t target = 0;
  bool choose = false;
  int stage = 0;  // 0 highlighting, 1 highlighted, 2 closing
  int ticks = 0;
  std::function<void()> whileHighlighted;
};
HoverDrive gHover;
bool gHoverActive = false;

void HoverTick() {
  if (!gHoverActive) return;
  HWND w = FindWindowA("#32768", nullptr);
  if (!w || !IsWindowVisible(w)) return;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0));
  ++gHover.ticks;
  if (gHover.ticks > 300) {
    ADD_FAILURE() << "the menu item was never highlighted";
    EndMenu();
    return;
  }
  const bool lit = menu && (GetMenuState(menu, UINT(gHover.target), MF_BYCOMMAND) & MF_HILITE);
  if (gHover.stage == 0) {
    if (lit) gHover.stage = 1;
    else MenuDriver::Key(w, VK_DOWN);
    return;
  }
  if (gHover.stage == 1) {
    if (gHover.whileHighlighted) gHover.whileHighlighted();
    MenuDriver::Key(w, gHover.choose ? VK_RETURN : VK_ESCAPE);
    gHover.stage = 2;
  }
}

TEST_F(KeenforgeEvents, InteractiveMenusApplyOnHoverAndRestoreOnLeaving) {
  SetControlValue(140, 1);
  SetControlValue(92, 4), SetControlValue(93, 4), SetControlValue(91, 3);
  // Over "Portrait" (Default, People, Portrait): "Surface" becomes "Very Soft" at once.
  int32_t surfaceWhileOver = -1;
  gHover = HoverDrive{};
  gHover.target = 13;
  gHover.whileHighlighted = [&] { surfaceWhileOver = GetControlValue(93); };
  gHoverActive = true;
  Choose(98, 0);
  gHoverActive = false;
  EXPECT_EQ(surfaceWhileOver, 9);
  EXPECT_EQ(GetControlValue(93), 4);  // left with Esc: the previous values are back
  EXPECT_EQ(GetControlValue(91), 3);
  // Chosen with Return: the highlighted preset stays.
  gHover = HoverDrive{};
  gHover.target = 13;
  gHover.choose = true;
  gHoverActive = true;
  Choose(98, 0);
  gHoverActive = false;
  EXPECT_EQ(GetControlValue(93), 9);
  EXPECT_EQ(GetControlValue(91), 4);
  // Without "Interactive Menus" nothing applies until the choice.
  SetControlValue(140, 0);
  SetControlValue(93, 4);
  surfaceWhileOver = -1;
  gHover = HoverDrive{};
  gHover.target = 13;
  gHover.choose = true;
  gHover.whileHighlighted = [&] { surfaceWhileOver = GetControlValue(93); };
  gHoverActive = true;
  Choose(98, 0);
  gHoverActive = false;
  EXPECT_EQ(surfaceWhileOver, 4);
  EXPECT_EQ(GetControlValue(93), 9);
  SetControlValue(93, 4), SetControlValue(91, 3);
}

TEST_F(KeenforgeEvents, PreviewSetMenuCopiesTheSettings) {
  SetControlValue(kKfPreviewSets, 0);
  SetControlValue(67, 9);
  EXPECT_EQ(KeenforgeCopyPreviewSet(2), 1);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, 67, 2, 0), 9);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, kKfPreviewSets, 2, 0), 2);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, 256, 2, 0), -1);
  SetControlValue(67, 0);
  Choose(kKfPreviewSets, 2);
  EXPECT_EQ(GetControlValue(67), 9);
  Choose(kKfPreviewSets, 0);
  SetControlValue(67, 0);
}

// ---- preferences, preview sets and closing ----------------------------------------------

TEST_F(KeenforgeEvents, FixHaloCalibrationSetsTheSliders) {
  SetControlValue(228, 3);
  SetControlValue(229, 6);
  SetControlValue(231, 4);
  Choose(233, 1);
  EXPECT_EQ(GetControlValue(68), 96);
  EXPECT_EQ(GetControlValue(69), 120);
  EXPECT_EQ(GetControlValue(167), 48);
  EXPECT_EQ(GetControlValue(168), 16);
  SetControlValue(229, 3), SetControlValue(231, 3);
  Choose(233, 3);
}

TEST_F(KeenforgeEvents, AnEmptyPreviewSetKeepsTheValues) {
  ASSERT_NE(GetArrayPointer(kKfPreviewSetArray), nullptr);
  for (int32_t r = 0; r < 3; ++r) SetArrayValue(kKfPreviewSetArray, 256, r, 0, 0);
  // "Resaturate" (67) is set by no automatic rule.
  SetControlValue(67, 11);
  Choose(kKfPreviewSets, 1);
  EXPECT_EQ(GetControlValue(67), 11);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, 67, 0, 0), 11);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, 256, 0, 0), -1);
  SetControlValue(67, 22);
  Choose(kKfPreviewSets, 0);  // set 0 holds 11
  EXPECT_EQ(GetControlValue(67), 11);
  EXPECT_EQ(GetArrayValue(kKfPreviewSetArray, 67, 1, 0), 22);
  Choose(kKfPreviewSets, 1);
  EXPECT_EQ(GetControlValue(67), 22);
  Choose(kKfPreviewSets, 0);
  SetControlValue(67, 0);
}

// Reset choices over files that do not serve: a damaged "Keenforge2.ini" as
// Previous Settings ("Failed to open preset file.") and Logged Settings without
// an image path (long text 262) change no control and no file, and say why.
TEST_F(KeenforgeEvents, ResetChoicesOverBadFilesChangeNothing) {
  const std::string settings = UserFile("Keenforge2.ini");
  const auto ReadAll = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const bool had = std::filesystem::exists(settings);
  const std::string kept = had ? ReadAll(settings) : std::string();
  const std::string damaged = "Keenforge2.0\n12\nnot a number\n";
  {
    std::ofstream out(settings, std::ios::binary);
    out << damaged;
  }
  const int32_t controls[] = {0, 2, 11, 42, 92};
  std::vector<int32_t> before;
  for (int32_t c : controls) before.push_back(GetControlValue(c));
  gBoxes.clear();
  FireEvent(97, EventRefresh, 2);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, KeenforgeShortText(87));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(GetControlValue(controls[i]), before[i]) << controls[i];
  EXPECT_EQ(ReadAll(settings), damaged);
  char image[kSettingsPathSize] = {};
  if (!GetCurrentImagePath(image) || !image[0]) {
    gBoxes.clear();
    FireEvent(97, EventRefresh, 4);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, KeenforgeLongText(262));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(GetControlValue(controls[i]), before[i]) << controls[i];
  }
  std::error_code ignored;
  if (had) {
    std::ofstream out(settings, std::ios::binary);
    out << kept;
  } else {
    std::filesystem::remove(settings, ignored);
  }
}

TEST_F(KeenforgeEvents, ClosingWritesTheSettingsFilesThroughATemporaryFile) {
  const std::string settings = UserFile("Keenforge2.ini"), dialog = UserFile("KFdialog.ini");
  const std::filesystem::path folder = std::filesystem::path(settings).parent_path();
  std::error_code ignored;
  std::filesystem::remove(settings, ignored);
  std::filesystem::remove(dialog, ignored);
  gKfPreferencesChanged = 0;
  // Cancel with unchanged preferences writes only the dialog settings.
  EXPECT_EQ(KeenforgeHandleEvent(&gContext, 254, EventChange, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(dialog));
  EXPECT_FALSE(std::filesystem::exists(settings));
  EXPECT_EQ(FirstLine(dialog), "Keenforge2.10");
  // A preference changed: Cancel writes both.
  Choose(38, GetControlValue(38) ? 0 : 1);
  EXPECT_EQ(gKfPreferencesChanged, 1);
  Choose(38, GetControlValue(38) ? 0 : 1);
  EXPECT_EQ(KeenforgeHandleEvent(&gContext, 254, EventChange, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(settings));
  EXPECT_EQ(FirstLine(settings), "Keenforge2.0");
  // OK writes both with the current tool; nothing half-written stays behind.
  std::filesystem::remove(settings, ignored);
  Choose(kKfSampleTool, 0);
  EXPECT_EQ(KeenforgeHandleEvent(&gContext, 255, EventChange, 0), 0);
  EXPECT_TRUE(std::filesystem::exists(settings));
  int32_t tool = -1;
  KeenforgeReadDialogIni(dialog.c_str(), 1, &tool, -1, -1, -1);
  EXPECT_EQ(tool, 1);
  for (const auto& e : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "Keenforge2.ini" || name == "KFdialog.ini" || e.is_directory() || name.find(".kfp") != std::string::npos ||
                name.find(".ini") != std::string::npos)
        << name;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  Choose(kKfHandTool, 0);
  gContext.savedIntegers[0] = 1111;
}

#if VM_PLUGIN_BUILD
TEST_F(KeenforgeEvents, CtrlCancelOffersCloakModeAndWritesTheMarker) {
  char marker[kSettingsPathSize] = {};
  ASSERT_TRUE(KeenforgeCloakMarkerPath(marker));
  std::error_code ignored;
  std::filesystem::remove(marker, ignored);
  RECT before{};
  GetClientRect(gDialogWindow, &before);
  // No: nothing is written.
  gBoxAnswer = IDNO;
  CtrlKey(true);
  ASSERT_TRUE(WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; }));
  KeenforgeHandleEvent(&gContext, 254, EventChange, 0);
  CtrlKey(false);
  WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("cloakkf.ini"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Yes: the marker holds 111111.
  gBoxes.clear();
  gBoxAnswer = IDYES;
  CtrlKey(true);
  ASSERT_TRUE(WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; }));
  KeenforgeHandleEvent(&gContext, 254, EventChange, 0);
  CtrlKey(false);
  WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  EXPECT_EQ(FirstLine(marker), "111111");
  EXPECT_EQ(KeenforgeCloakModeOn(marker), 1);
  gBoxes.clear();
  gBoxAnswer = IDOK;
  std::filesystem::remove(marker, ignored);
  // The dialog was sized to nothing; give it its size back for the next cases.
  SetManualLayout(0);
  SetDialogSizeLimits(kDefaultClientWidth, kDefaultClientHeight, 0, 0);
  SetDialogPosition(0, -1, -1, kDefaultClientWidth, kDefaultClientHeight);
  Pump();
}
#endif

// Files that cannot be had from the menus change nothing: a folder preset that
// vanished after the menu listed it, a damaged "Keenforge2.ini" chosen as
// Previous Settings (said so, the file kept as it was), Logged Settings
// without an image path (long text 262).
TEST_F(KeenforgeEvents, MenusRefuseFilesTheyCannotHave) {
  char folder[kSettingsPathSize] = {};
  ASSERT_TRUE(GetPresetFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string preset = std::string(folder) + "Vanished Look.kfp";
  ASSERT_TRUE(KeenforgeWritePresetFile(preset.c_str())) << preset;
  HMENU main = KeenforgeBuildMenu(169);
  int32_t id = -1;
  for (const MenuItemSeen& i : MenuDriver::Items(main))
    if (i.text == "Vanished Look") id = i.id;
  DestroyPopupMenu(main);
  ASSERT_GE(id, 6);
  std::filesystem::remove(preset);
  const int32_t sharpen = GetControlValue(0);
  SetControlValue(0, sharpen == 345 ? 346 : 345);
  const int32_t set = GetControlValue(0);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 169, id), 0);  // the menu says ShortText 87 then
  EXPECT_EQ(GetControlValue(0), set);
  FreeArray(kKfPresetPathArray);

  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string settings = UserFile("Keenforge2.ini");
  const bool had = std::filesystem::exists(settings);
  const std::string before = had ? slurp(settings) : std::string();
  const std::string damaged = "Keenforge2.0\n3\n0\n220\n";
  std::ofstream(settings, std::ios::binary) << damaged;
  gBoxes.clear();
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 97, 2), 1);
  EXPECT_EQ(GetControlValue(0), set);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, KeenforgeShortText(87));
  EXPECT_EQ(slurp(settings), damaged);
  if (had) std::ofstream(settings, std::ios::binary) << before;
  else std::filesystem::remove(settings);

  char image[kSettingsPathSize] = {};
  if (!GetCurrentImagePath(image) || !image[0]) {
    gBoxes.clear();
    EXPECT_EQ(KeenforgeProductCommand(&gContext, 97, 4), 1);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, KeenforgeLongText(262));
    EXPECT_EQ(GetControlValue(0), set);
  }
  gBoxes.clear();
  SetControlValue(0, sharpen);
}

// The main menu's Open Preset... and Save Preset... through their file dialogs,
// answered with a typed name and OK, or with Cancel.
bool gDriveMenus = false;

void MainMenuEntry(int32_t entry, int32_t title, const std::string& path, bool cancel = false) {
  MenuDriver::Expect({entry});
  dialog_case::FileDialogAnswer::Expect(KeenforgeShortText(title), path, cancel);
  gDriveMenus = true;
  KeenforgeShowMenu(&gContext, 169);
  gDriveMenus = false;
  EXPECT_FALSE(dialog_case::FileDialogAnswer::pending) << "no file dialog \"" << KeenforgeShortText(title) << "\"";
  dialog_case::FileDialogAnswer::pending = false;
  ASSERT_EQ(MenuDriver::seen.size(), 1u);
  EXPECT_EQ(MenuDriver::seen[0][size_t(entry - 1)].text, entry == 1 ? "Open Preset..." : "Save Preset...");
}

std::string DialogTitle() {
  char text[512] = {};
  GetWindowTextA(gDialogWindow, text, sizeof text);
  return text;
}

TEST_F(KeenforgeEvents, MainMenuFileDialogsSaveAndOpenAPreset) {
  const std::string preset = (std::filesystem::temp_directory_path() / "keenforge menu preset.kfp").string();
  std::filesystem::remove(preset);
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // Resolution: a value the Advanced mode's workflow leaves as the file has it.
  constexpr int32_t kResolution = 17;
  const int32_t before = GetControlValue(kResolution);
  const int32_t saved = before == 73 ? 74 : 73;
  SetControlValue(kResolution, saved);
  MainMenuEntry(2, 88, preset);
  ASSERT_TRUE(std::filesystem::exists(preset));
  kfparse::KfpFile f;
  ASSERT_EQ(kfparse::ParseKfp(slurp(preset), false, &f), kfparse::KfpError::kNone);
  EXPECT_EQ(f.values[0][kResolution], saved);

  SetControlValue(kResolution, saved + 10);
  MainMenuEntry(1, 86, preset);
  EXPECT_EQ(GetControlValue(kResolution), saved);
  EXPECT_NE(DialogTitle().find("Last Preset: keenforge menu preset.kfp"), std::string::npos) << DialogTitle();

  // Cancelled dialogs read and write nothing.
  SetControlValue(kResolution, saved + 10);
  const std::string title = DialogTitle();
  MainMenuEntry(1, 86, preset, true);
  EXPECT_EQ(GetControlValue(kResolution), saved + 10);
  EXPECT_EQ(DialogTitle(), title);
  const std::string other = (std::filesystem::temp_directory_path() / "keenforge never written.kfp").string();
  std::filesystem::remove(other);
  MainMenuEntry(2, 88, other, true);
  EXPECT_FALSE(std::filesystem::exists(other));
  ASSERT_EQ(kfparse::ParseKfp(slurp(preset), false, &f), kfparse::KfpError::kNone);
  EXPECT_EQ(f.values[0][kResolution], saved) << "the preset saved before was written again";
  for (const auto& b : gBoxes) ADD_FAILURE() << b.text;
  gBoxes.clear();
  SetControlValue(kResolution, before);
  std::filesystem::remove(preset);
}

// A folder preset listed when the main menu opened and gone before it is
// chosen: "Failed to open preset file.", the settings as they were, with
// Interactive Menus off and on (then the highlight read nothing either).
std::string gVanishWhileOpen;

TEST_F(KeenforgeEvents, AFolderPresetThatVanishedWhileTheMenuWasOpen) {
  char folder[kSettingsPathSize] = {};
  ASSERT_TRUE(GetPresetFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string preset = std::string(folder) + "Gone Soon.kfp";
  const int32_t interactive = GetControlValue(140), kept = GetControlValue(67);
  const auto Listed = [&] {
    HMENU main = KeenforgeBuildMenu(169);
    int32_t id = -1;
    for (const MenuItemSeen& i : MenuDriver::Items(main))
      if (i.text == "Gone Soon") id = i.id;
    DestroyPopupMenu(main);
    FreeArray(kKfPresetPathArray);
    return id;
  };
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE(on ? "Interactive Menus" : "plain menus");
    SetControlValue(67, 30);
    ASSERT_TRUE(KeenforgeWritePresetFile(preset.c_str()));
    SetControlValue(67, 13);
    SetControlValue(140, on);
    // Still there: chosen, it applies and names itself in the title.
    const int32_t there = Listed();
    ASSERT_GE(there, 6);
    gBoxes.clear();
    MenuDriver::Expect({there});
    gDriveMenus = true;
    KeenforgeShowMenu(&gContext, 169);
    gDriveMenus = false;
    EXPECT_EQ(GetControlValue(67), 30);
    EXPECT_NE(DialogTitle().find("Last Preset: Gone Soon.kfp"), std::string::npos) << DialogTitle();
    EXPECT_TRUE(gBoxes.empty());
    SetDialogTitle(kKeenforgeTitle);
    SetControlValue(67, 13);
    HMENU main = KeenforgeBuildMenu(169);
    int32_t id = -1;
    for (const MenuItemSeen& i : MenuDriver::Items(main))
      if (i.text == "Gone Soon") id = i.id;
    DestroyPopupMenu(main);
    FreeArray(kKfPresetPathArray);
    ASSERT_GE(id, 6);
    gBoxes.clear();
    MenuDriver::Expect({id});
    gVanishWhileOpen = preset;
    gDriveMenus = true;
    KeenforgeShowMenu(&gContext, 169);
    gDriveMenus = false;
    EXPECT_TRUE(gVanishWhileOpen.empty()) << "the menu never opened";
    gVanishWhileOpen.clear();
    EXPECT_FALSE(std::filesystem::exists(preset));
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Failed to open preset file.");
    EXPECT_EQ(GetControlValue(67), 13);
    EXPECT_EQ(GetArrayPointer(kKfPresetPathArray), nullptr);
    gBoxes.clear();
  }
  SetControlValue(140, interactive);
  SetControlValue(67, kept);
}

// After a change of the output or an output setting, the "Softproof" view
// takes the reduction the new output asks for.
TEST_F(KeenforgeEvents, TheSoftproofViewFollowsTheOutput) {
  Choose(36, 1);
  Choose(64, 5);
  Choose(84, 3);  // 300 ppi for the inkjet
  Choose(138, 0);
  ASSERT_EQ(GetControlValue(87), 27);
  EXPECT_EQ(gContext.zoom, 3);
  const struct {
    int32_t control, value, zoom;
  } cases[] = {{84, 4, 4}, {84, 5, 6}, {84, 1, 2}, {64, 2, 1}, {64, 7, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " = " << c.value);
    Choose(c.control, c.value);
    Pump();
    EXPECT_EQ(gContext.zoom, c.zoom);
  }
  // Away from "Softproof" an output change leaves the zoom.
  Choose(139, 0);
  ASSERT_EQ(gContext.zoom, 1);
  Choose(84, 5);
  EXPECT_EQ(gContext.zoom, 1);
  Choose(64, 2);
  Choose(36, 0);
}

// The product commands of the table that no menu shows: the banded final pass
// (9), the Median radius unit (42) and Log Settings (12); numbers the product
// does not handle answer 0.
TEST_F(KeenforgeEvents, BandedPassFollowsTheWidestRadius) {
  // Overlap for the radii in tenths: d = r/10 at zoom 1, (2r + z)/2z zoomed;
  // then |2 d/10 + 1| + 1, the Gaussian reach of 1/255 in whole rows.
  const struct Case {
    int32_t method, width, noise, edge, surface, minR, maxR, zoom, zoomList;
    int32_t overlap;
  } cases[] = {
      {0, 23, 10, 15, 0, 0, 0, 1, 0, 7},    // Width 2.3 px leads
      {0, 5, 10, 47, 0, 0, 0, 1, 0, 12},    // Single: the edge radius
      {1, 5, 10, 15, 57, 0, 0, 1, 0, 14},   // Dual: the surface radius
      {2, 5, 10, 90, 0, 33, 57, 1, 0, 14},  // Adaptive: the max radius, not the edge radius
      {0, 23, 10, 15, 0, 0, 0, 2, 0, 5},    // zoomed out by 2
      {0, 23, 10, 15, 0, 0, 0, 2, 27, 7},   // "Softproof" keeps the full radius
  };
  auto context = std::make_unique<FilterContext>(gContext);
  const int32_t ctls[] = {28, 5, 82, 2, 12, 21, 22, 17, 87, kKfMedian};
  std::vector<int32_t> before;
  for (int32_t c : ctls) before.push_back(GetControlValue(c));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << c.method << " width " << c.width << " zoom " << c.zoom);
    SetControlValue(kKfMedian, 0);
    KeenforgeProductCommand(&gContext, 42, 0);  // the radius in tenths again
    SetControlValue(28, c.method), SetControlValue(5, c.width), SetControlValue(82, c.noise);
    SetControlValue(2, c.edge), SetControlValue(12, c.surface), SetControlValue(17, 0);
    SetControlValue(21, c.minR), SetControlValue(22, c.maxR), SetControlValue(87, c.zoomList);
    context->dialogShown = 0;
    context->zoom = c.zoom;
    context->bandedFlag = 0;
    EXPECT_EQ(KeenforgeProductCommand(context.get(), 9, 0), 1);
    EXPECT_EQ(context->bandedFlag, 1);
    EXPECT_EQ(context->savedIntegers8to10[1], 200);
    EXPECT_EQ(context->savedIntegers8to10[0], c.overlap);
    // With the dialog the overlap is fixed.
    context->dialogShown = 1;
    EXPECT_EQ(KeenforgeProductCommand(context.get(), 9, 0), 1);
    EXPECT_EQ(context->savedIntegers8to10[0], 34);
  }
  for (size_t i = 0; i < before.size(); ++i) SetControlValue(ctls[i], before[i]);
}

TEST_F(KeenforgeEvents, MedianRadiusAndUnhandledCommands) {
  const int32_t median = GetControlValue(kKfMedian), radius = GetControlValue(12);
  // Tenths of a pixel to whole pixels and back (truncated toward zero).
  SetControlValue(kKfMedian, 0);
  KeenforgeProductCommand(&gContext, 42, 0);
  SetControlValue(12, 57);
  SetControlValue(kKfMedian, 1);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 42, 0), 1);
  EXPECT_EQ(GetControlValue(12), 5);
  EXPECT_EQ(GetControlRange(12, 0), 1);
  EXPECT_EQ(GetControlRange(12, 1), 16);
  SetControlValue(kKfMedian, 0);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 42, 0), 1);
  EXPECT_EQ(GetControlValue(12), 50);
  EXPECT_EQ(GetControlRange(12, 0), 0);
  EXPECT_EQ(GetControlRange(12, 1), 320);
  SetControlValue(12, radius);
  if (median) {
    SetControlValue(kKfMedian, 1);
    KeenforgeProductCommand(&gContext, 42, 0);
    SetControlValue(12, radius);
  }
  for (int32_t unhandled : {7, 11, 13, 99, 170, -1})
    EXPECT_EQ(KeenforgeProductCommand(&gContext, unhandled, 0), 0) << unhandled;
}

std::vector<std::string> KfpFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(folder, ignored))
    if (e.path().extension() == ".kfp") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(KeenforgeEvents, LogSettingsWritesOnlyWhileItsPreferenceIsOn) {
  char folder[kSettingsPathSize] = {};
  ASSERT_TRUE(GetLogFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath));
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  ASSERT_TRUE(GetLogFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath));
  const std::vector<std::string> before = KfpFilesIn(folder);
  const int32_t log = GetControlValue(38), kept = GetControlValue(67);
  SetControlValue(67, 31);
  SetControlValue(38, 0);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 12, 0), 1);
  EXPECT_EQ(KfpFilesIn(folder), before);
  SetControlValue(38, 1);
  EXPECT_EQ(KeenforgeProductCommand(&gContext, 12, 0), 1);
  std::vector<std::string> after = KfpFilesIn(folder), added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  ASSERT_EQ(added.size(), 1u);
  // Named after the image, or without an image path by the program's clock.
  char image[kSettingsPathSize] = {};
  if (GetCurrentImagePath(image) && image[0]) {
    const char* slash = std::strrchr(image, '\\');
    EXPECT_EQ(added[0], std::string(slash ? slash + 1 : image) + ".kfp");
  } else {
    EXPECT_EQ(added[0].find_first_not_of("0123456789"), added[0].size() - 4) << added[0];
  }
  const std::string path = std::string(folder) + added[0];
  std::ifstream in(path, std::ios::binary);
  kfparse::KfpFile f;
  ASSERT_EQ(kfparse::ParseKfp(std::string(std::istreambuf_iterator<char>(in), {}), false, &f), kfparse::KfpError::kNone);
  EXPECT_EQ(f.values[0][67], 31);
  in.close();
  std::filesystem::remove(path, ignored);
  SetControlValue(38, log);
  SetControlValue(67, kept);
}

// Advanced Mode's workflow runs the automatic rules after a preset is read: a
// preset made with the Auto Sharpness on takes the rule's Sharpen, one whose
// Sharpen was set by hand (which turns the Auto Sharpness off) keeps its own.
TEST_F(KeenforgeEvents, APresetKeepsAHandSetSharpenInAdvancedMode) {
  const std::string preset = (std::filesystem::temp_directory_path() / "keenforge sharpen.kfp").string();
  const int32_t auto_[] = {92, 133, 190, 192};
  std::vector<int32_t> before;
  for (int32_t c : auto_) before.push_back(GetControlValue(c));
  const int32_t sharpen = GetControlValue(0);
  ASSERT_EQ(GetControlValue(kKfMode), KfAdvancedMode);
  // By hand: the slider moved by the keyboard.
  const int32_t old = SetControlValue(0, 345);
  FireEvent(0, EventValueChanged, old);
  for (int32_t c : auto_) EXPECT_EQ(GetControlValue(c), 0) << c;
  ASSERT_TRUE(KeenforgeWritePresetFile(preset.c_str()));
  SetControlValue(0, 120);
  ASSERT_EQ(KeenforgeReadPresetFile(preset.c_str()), 1);
  EXPECT_EQ(GetControlValue(0), 345);
  // With the Auto Sharpness on Medium the rule decides, whatever was stored.
  int32_t ruled[2] = {};
  for (int32_t k = 0; k < 2; ++k) {
    for (int32_t c : {92, 190, 192}) SetControlValue(c, 4);
    SetControlValue(0, 345 + k);
    ASSERT_TRUE(KeenforgeWritePresetFile(preset.c_str()));
    SetControlValue(0, 120);
    ASSERT_EQ(KeenforgeReadPresetFile(preset.c_str()), 1);
    ruled[k] = GetControlValue(0);
  }
  EXPECT_EQ(ruled[0], ruled[1]);
  EXPECT_NE(ruled[0], 345);
  for (size_t i = 0; i < before.size(); ++i) SetControlValue(auto_[i], before[i]);
  SetControlValue(0, sharpen);
  std::filesystem::remove(preset);
  SetDialogTitle(kKeenforgeTitle);
}

// Every menu as it opens, for a person to look at; closed with Esc.
TEST_F(KeenforgeEvents, ScreenshotsOfEveryMenu) {
  const int32_t interactive = GetControlValue(140);
  SetControlValue(140, 0);
  const int32_t before = GetControlValue(67);
  for (int32_t button : {169, 98, 164, 163, 165, 166, 96, 66, int32_t(kKfPreviewSets)}) {
    SCOPED_TRACE(button);
    MenuDriver::Expect({0});
    MenuDriver::screenshot = std::string(KF_SCREENSHOT_DIR) + "/keenforge_menu_" + std::to_string(button) + "_" +
                             (VM_PLUGIN_BUILD ? "plugin" : "st") + ".bmp";
    // The tabs' menu opens at the cursor: over the tabs.
    if (button == kKfPreviewSets) {
      POINT p{GetControlPixelRect(kKfPreviewSets, 0) + 30, GetControlPixelRect(kKfPreviewSets, 1) + 8};
      ClientToScreen(gDialogWindow, &p);
      SetCursorPos(p.x, p.y);
    }
    gDriveMenus = true;
    if (button == kKfPreviewSets) KeenforgePreviewSetMenu();
    else KeenforgeShowMenu(&gContext, button);
    gDriveMenus = false;
    EXPECT_TRUE(MenuDriver::screenshot.empty()) << "the menu never showed";
    MenuDriver::screenshot.clear();
    EXPECT_EQ(MenuDriver::seen.size(), 1u);
  }
  EXPECT_EQ(GetControlValue(67), before);
  for (const auto& b : gBoxes) ADD_FAILURE() << b.text;
  gBoxes.clear();
  SetControlValue(140, interactive);
}

TEST_F(KeenforgeEvents, ManualPageShipsWithTheProgram) {
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%sManualKF2.htm", GetModuleFolder());
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* words : {"Easy Mode", "Advanced Mode", "Workflow", "Auto sheet", "Sample area"})
    EXPECT_NE(page.find(words), std::string::npos) << words;
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = KeenforgeEntryPoints,
      .recordEvents = true,
      .productFolder = kKeenforgeProductFolder,
      .width = 900,
      .height = 600,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // Brickwork under a sky: every pixel differs from its neighbours.
        rgb[0] = (x * 7 + y * 3) % 256, rgb[1] = (x * 3 + y * 11) % 256, rgb[2] = (x + y) % 200 + 40;
      },
      .eachTick = [] {
        HoverTick();
        if (ChooserAnswer::Tick()) return true;
        // The main menu and its file dialogs, while a case drives them.
        if (gDriveMenus && !gVanishWhileOpen.empty()) {
          HWND menu = FindWindowA("#32768", nullptr);
          if (!menu || !IsWindowVisible(menu)) return false;
          std::error_code ignored;
          std::filesystem::remove(gVanishWhileOpen, ignored);
          gVanishWhileOpen.clear();
        }
        return gDriveMenus && (MenuDriver::Hook() || dialog_case::FileDialogAnswer::Hook());
      },
  });
}

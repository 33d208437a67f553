// Hushgrain's event handling and Auto Sample in the live dialog, started once:
// the tools through the real cursor over the preview, the keys through the
// dispatcher (Ctrl held on the input queue), the menus chosen in the open
// popup, and Auto Sample over a picture with flat patches of known noise
// among texture.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/tests/HgSupport.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using dialog_case::WaitFor;
using nvtest::MenuDriver;

// ---- the picture ------------------------------------------------------------------------

constexpr int32_t kW = 800, kH = 560;

struct Patch {
  int32_t x0, y0, x1, y1, grey;
  double sigma;
};
// A: the quietest even patch, B: a noisier one, C: flat without noise (no cell of it is usable).
// A and B reach 4 pixels past whole cells, so that no cell's neighbours lie in the texture.
constexpr Patch kA{60, 60, 324, 324, 128, 4.0};
constexpr Patch kB{444, 188, 708, 452, 150, 6.0};
constexpr Patch kC{64, 400, 240, 530, 120, 0.0};

// Gaussian noise from a hash of the position: the same picture on every run.
double Gauss(int32_t x, int32_t y, int32_t salt) {
  auto u = [](uint32_t h) {
    h ^= h >> 16, h *= 0x7feb352d, h ^= h >> 15, h *= 0x846ca68b, h ^= h >> 16;
    return (double(h) + 1.0) / 4294967297.0;
  };
  const uint32_t seed = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(salt) * 83492791u;
  return std::sqrt(-2.0 * std::log(u(seed))) * std::cos(6.283185307179586 * u(seed * 2654435761u + 1));
}

bool In(const Patch& p, int32_t x, int32_t y) { return x >= p.x0 && x < p.x1 && y >= p.y0 && y < p.y1; }

// D: a flat saturated colour whose hue is exactly 10, the corner between the red and orange zones.
constexpr Patch kD{600, 20, 780, 150, 0, 0.0};
const int32_t* HueTenColour() {
  static int32_t rgb[3] = {-1, 0, 0};
  if (rgb[0] < 0)
    for (int32_t g = 0; g < 200 && rgb[0] < 0; ++g)
      if (RgbToHslComponent(220, g, 30, 0) == 10) rgb[0] = 220, rgb[1] = g, rgb[2] = 30;
  return rgb;
}

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  if (In(kD, x, y)) {
    const int32_t* d = HueTenColour();
    rgb[0] = d[0], rgb[1] = d[1], rgb[2] = d[2];
    return;
  }
  for (const Patch* p : {&kA, &kB, &kC}) {
    if (!In(*p, x, y)) continue;
    // Grey noise, the same on the three channels, and a little colour noise besides.
    const double common = p->sigma * Gauss(x, y, 0);
    for (int32_t c = 0; c < 3; ++c) {
      const double v = p->grey + common + (p->sigma > 0 ? 1.5 * Gauss(x, y, c + 1) : 0.0);
      rgb[c] = std::clamp(int32_t(std::lround(v)), 0, 255);
    }
    return;
  }
  // Texture: far too detailed for any cell to count as even.
  const double t = 100.0 * std::sin(x * 0.9) * std::cos(y * 1.3);
  rgb[0] = std::clamp(int32_t(128 + t), 0, 255);
  rgb[1] = std::clamp(int32_t(120 + t * 0.8), 0, 255);
  rgb[2] = std::clamp(int32_t(110 - t * 0.6), 0, 255);
}

// ---- helpers ----------------------------------------------------------------------------

void Pump(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    PumpMessages();
    Sleep(5);
  }
}

void Change(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kHgTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(HG_SCREENSHOT_DIR, "hushgrain", name); }

bool Saw(int32_t control, int32_t code) {
  for (const SeenEvent& s : DialogOnce::seen)
    if (s.control == control && s.code == code) return true;
  return false;
}

bool Front() {
  return WaitFor([] {
    if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
    return GetForegroundWindow() == gDialogWindow;
  });
}

void HoldKey(int32_t key, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = WORD(key);
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
  WaitFor([key, down] { return (GetPhysicalKeyState(key) < 0) == down; });
}

// A key as the dialog loop hands it over, Ctrl held on the input queue when asked.
int32_t Key(int32_t key, bool ctrl = false) {
  if (ctrl) HoldKey(VK_CONTROL, true);
  const int32_t r = DispatchEvent(key, EventKeyDown, 1, WM_KEYDOWN, 1, 0, 0, 0);
  PumpMessages();
  if (ctrl) HoldKey(VK_CONTROL, false);
  return r;
}

// The real cursor over the preview at image pixel (x, y) (to the reduction's
// precision); the image position the product will compute.
bool CursorAt(int32_t x, int32_t y, int32_t* ix = nullptr, int32_t* iy = nullptr) {
  const int32_t n = std::max(1, gContext.zoom);
  const int32_t px = x / n, py = y / n;
  RECT wr;
  GetWindowRect(GetDlgItem(gDialogWindow, kItemPreview), &wr);
  POINT p{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
  for (int i = 0; i < 8; ++i) {
    SetCursorPos(p.x, p.y);
    const int32_t gx = GetPreviewMouseX(), gy = GetPreviewMouseY();
    if (gx < 0 || gy < 0) return false;
    if (gx == px && gy == py) break;
    p.x += px - gx, p.y += py - gy;
  }
  if (ix) *ix = GetPreviewMouseX() * n;
  if (iy) *iy = GetPreviewMouseY() * n;
  return GetPreviewMouseX() == px && GetPreviewMouseY() == py;
}

void CursorAway() {
  RECT w{};
  GetWindowRect(gDialogWindow, &w);
  SetCursorPos(w.right + 20, w.bottom + 20);
}

// The image rectangle the preview shows now.
HgRect Visible() {
  const int32_t n = std::max(1, gContext.zoom);
  return HgRect{gContext.renderLeft * n, gContext.renderTop * n, gContext.renderRight * n, gContext.renderBottom * n};
}

// A point of the patch that the preview shows, away from its edges; false when none.
bool ShownPoint(const Patch& p, int32_t* x, int32_t* y) {
  const HgRect v = Visible();
  const int32_t x0 = std::max(p.x0, v.x0) + 8, x1 = std::min(p.x1, v.x1) - 8;
  const int32_t y0 = std::max(p.y0, v.y0) + 8, y1 = std::min(p.y1, v.y1) - 8;
  if (x1 <= x0 || y1 <= y0) return false;
  *x = (x0 + x1) / 2, *y = (y0 + y1) / 2;
  return true;
}

void Drag(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  ASSERT_TRUE(CursorAt(ax, ay));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  ASSERT_TRUE(CursorAt(bx, by));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  Pump();
}

bool InsidePatch(const HgRect& r, const Patch& p) {
  return r.x0 >= p.x0 && r.y0 >= p.y0 && r.x1 <= p.x1 && r.y1 <= p.y1 && r.x1 > r.x0 && r.y1 > r.y0;
}

std::string HelpText() { return GetControlText(kHgHelpText); }

// What the noise measure gives for white noise of variance v on the grey value: 2v. The
// grey value's variance is the common sigma squared plus the weighted colour noise
// (1.5 squared times 0.299^2 + 0.587^2 + 0.114^2, about 1.0).
double Expected(const Patch& p) { return 2.0 * (p.sigma * p.sigma + 1.0); }

class HushgrainEvents : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Front());
    if (GetControlValue(kHgMode) != 1) Change(kHgMode, 1);
    FireEvent(kHgHandTool, EventChange, 0);
    SetControlValue(kHgSplitView, 0);
    gHushgrain.sampleArea = HgRect();
    gHushgrain.previewLimit = HgRect();
    DialogOnce::seen.clear();
    gBoxes.clear();
  }
  void TearDown() override {
    CursorAway();
    FireEvent(kCtlPreview, EventMouseLeave, 0);
    gHushgrain.sampleArea = HgRect();
    gHushgrain.previewLimit = HgRect();
    Pump();
  }
};

// ---- tools and keys -------------------------------------------------------------------

TEST_F(HushgrainEvents, ToolButtonsSetToolCursorAndMouseMode) {
  struct Case {
    int32_t button, tool, cursor, mouseMode;
  };
  const Case cases[] = {{196, 1, 111, 1}, {197, 2, 105, 1}, {199, 4, 110, 1}, {195, 0, 103, 0}};
  for (const Case& c : cases) {
    FireEvent(c.button, EventChange, 0);
    EXPECT_EQ(gHushgrain.tool, c.tool) << c.button;
    EXPECT_EQ(GetCurrentCursorId(), c.cursor) << c.button;
    EXPECT_EQ(gPreviewMouseMode, c.mouseMode) << c.button;
  }
  // The split-view tool has no button: S selects it and turns the split view on.
  EXPECT_EQ(Key('S'), 1);
  EXPECT_EQ(gHushgrain.tool, 3);
  EXPECT_EQ(GetControlValue(kHgSplitView), 2) << "Right View";
  EXPECT_EQ(GetCurrentCursorId(), 107);
  // Back to Split View Off: the hand tool again.
  Change(kHgSplitView, 0);
  EXPECT_EQ(gHushgrain.tool, 0);
  // Easy Mode: the eyedropper does nothing, from its button or from I.
  Change(kHgMode, 0);
  EXPECT_EQ(FireEvent(197, EventChange, 0), 1);
  EXPECT_EQ(Key('I'), 1);
  EXPECT_EQ(gHushgrain.tool, 0);
  // Switching to Easy Mode while the eyedropper is the tool selects the hand.
  Change(kHgMode, 1);
  FireEvent(197, EventChange, 0);
  Change(kHgMode, 0);
  EXPECT_EQ(gHushgrain.tool, 0);
  Change(kHgMode, 1);
}

TEST_F(HushgrainEvents, KeyTable) {
  struct Case {
    int32_t key;
    bool ctrl;
    int32_t fired;  // the control pressed, -1 none
    int32_t result;
  };
  const Case cases[] = {
      {VK_ADD, true, 186, 1},   {VK_ADD, false, -1, 0},      {VK_SUBTRACT, true, 188, 1}, {VK_SUBTRACT, false, -1, 0},
      {'0', true, 138, 1},      {VK_NUMPAD0, true, 138, 1},  {'0', false, -1, 0},         {'1', true, 139, 1},
      {VK_NUMPAD1, true, 139, 1}, {'1', false, -1, 0},       {'R', false, 97, 1},         {'H', false, 195, 1},
      {'M', false, 196, 1},     {'L', false, 199, 1},        {'N', false, 67, 1},         {'P', false, 64, 1},
      {'Q', false, -1, 0},
  };
  for (const Case& c : cases) {
    DialogOnce::seen.clear();
    gBoxes.clear();
    EXPECT_EQ(Key(c.key, c.ctrl), c.result) << c.key << (c.ctrl ? " with Ctrl" : "");
    if (c.fired >= 0) {
      EXPECT_TRUE(Saw(c.fired, EventChange)) << c.key << " presses " << c.fired;
    }
    for (int32_t ctl : {186, 188, 138, 139, 97, 195, 196, 199, 67, 64}) {
      if (ctl != c.fired && !(c.fired == 138 && ctl == 187)) {
        EXPECT_FALSE(Saw(ctl, EventChange)) << c.key << " pressed " << ctl;
      }
    }
  }
  gBoxes.clear();  // Auto Preset without EXIF data says so
  Change(187, 11);
  // Space selects the hand only over the preview.
  FireEvent(196, EventChange, 0);
  CursorAway();
  EXPECT_EQ(Key(VK_SPACE), 0);
  EXPECT_EQ(gHushgrain.tool, 1);
  int32_t x, y;
  ASSERT_TRUE(ShownPoint(kA, &x, &y) || ShownPoint(kB, &x, &y));
  ASSERT_TRUE(CursorAt(x, y));
  EXPECT_EQ(Key(VK_SPACE), 1);
  EXPECT_EQ(gHushgrain.tool, 0);
}

TEST_F(HushgrainEvents, SampleAreaIsCappedAndAClickMakesOnePixel) {
  FireEvent(196, EventChange, 0);
  const HgRect v = Visible();
  ASSERT_GT(v.x1 - v.x0, 300);
  ASSERT_GT(v.y1 - v.y0, 280);
  // Wider and taller than 256 from the first corner, drawn up and to the left.
  const int32_t ax = v.x1 - 10, ay = v.y1 - 10;
  int32_t sx, sy;
  ASSERT_TRUE(CursorAt(ax, ay, &sx, &sy));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  EXPECT_EQ(gHushgrain.dragging[0], 1);
  ASSERT_TRUE(CursorAt(ax - 290, ay - 270));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  Pump();
  EXPECT_EQ(gHushgrain.dragging[0], 0);
  const HgRect& s = gHushgrain.sampleArea;
  EXPECT_EQ(s.x1, sx);
  EXPECT_EQ(s.y1, sy);
  EXPECT_EQ(s.x1 - s.x0, 256);
  EXPECT_EQ(s.y1 - s.y0, 256);
  // The analysis ran on it and wrote its verdict.
  EXPECT_FALSE(HelpText().empty());
  Shoot("sample_drawn");
  // Moving it: a press inside drags the whole area.
  const HgRect before = s;
  Drag(before.x0 + 100, before.y0 + 100, before.x0 + 80, before.y0 + 90);
  EXPECT_EQ(s.x0, before.x0 - 20);
  EXPECT_EQ(s.y1, before.y1 - 10);
  // A click without movement outside it: a 1 x 1 area at the click.
  int32_t cx, cy;
  ASSERT_TRUE(CursorAt(v.x0 + 20, v.y0 + 20, &cx, &cy));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  Pump();
  EXPECT_EQ(s.x0, cx);
  EXPECT_EQ(s.x1, cx + 1);
  EXPECT_EQ(s.y1, cy + 1);
  // Double-clicking the tool removes it, once.
  EXPECT_EQ(FireEvent(196, EventDoubleClick, 0), 1);
  EXPECT_EQ(s.x0, -1);
}

TEST_F(HushgrainEvents, PreviewLimitGrowsToItsMinimum) {
  FireEvent(199, EventChange, 0);
  const HgRect v = Visible();
  int32_t ax, ay;
  ASSERT_TRUE(CursorAt(v.x0 + 100, v.y0 + 100, &ax, &ay));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  ASSERT_TRUE(CursorAt(v.x0 + 60, v.y0 + 140));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  Pump();
  const HgRect& L = gHushgrain.previewLimit;
  EXPECT_EQ(L.y0, ay);
  EXPECT_EQ(L.x1 - L.x0, 64) << "narrower than 64 grows from its left edge";
  EXPECT_EQ(L.y1 - L.y0, 64);
  EXPECT_LT(L.x0, ax);
  ASSERT_TRUE(Render());
  Shoot("preview_limit");
  EXPECT_EQ(FireEvent(199, EventDoubleClick, 0), 1);
  EXPECT_EQ(L.x0, -1);
  // Without a limit the double click changes nothing.
  EXPECT_EQ(FireEvent(199, EventDoubleClick, 0), 1);
  EXPECT_EQ(L.x0, -1);
}

TEST_F(HushgrainEvents, EyedropperPicksTheZoneAndDragsItsValue) {
  Change(kHgMainTab, 0);
  SetControlValue(217, 1);  // Tone: Intensity
  FireEvent(197, EventChange, 0);
  ASSERT_EQ(gHushgrain.tool, 2);
  int32_t x, y;
  ASSERT_TRUE(ShownPoint(kA, &x, &y)) << "patch A in the preview";
  SetControlValue(36, 0);
  ASSERT_TRUE(CursorAt(x, y));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  EXPECT_EQ(GetControlValue(kHgMainTab), 2) << "the Tone sheet";
  EXPECT_EQ(GetCurrentCursorId(), 113);
  // Grey 128 lies in the midtones: Midtones Intensity 36. A drag of the
  // slider's width to the right moves it by its whole range (clamped).
  const int32_t width = DluToPixelsX(GetControlPosition(36, 2));
  const int32_t n = std::max(1, gContext.zoom);
  const int32_t range = GetControlRange(36, 1) - GetControlRange(36, 0);
  ASSERT_TRUE(CursorAt(x + (width / 2) * n, y));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  EXPECT_NEAR(GetControlValue(36), range / 2, range / 50 + 1);
  // More vertical than horizontal: upwards counts.
  ASSERT_TRUE(CursorAt(x + 2 * n, y - (width / 4) * n));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  EXPECT_NEAR(GetControlValue(36), range / 4, range / 50 + 1);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  EXPECT_EQ(GetCurrentCursorId(), 105);
  // Color: Intensity over a grey patch: the Graytones pair.
  SetControlValue(217, 3);
  ASSERT_TRUE(CursorAt(x, y));
  const int32_t grey = GetControlValue(40);
  FireEvent(kCtlPreview, EventLeftDown, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  EXPECT_EQ(GetControlValue(kHgMainTab), 2);
  EXPECT_EQ(GetControlValue(40), grey) << "a click without movement changes nothing";
  SetControlValue(36, 0);
  SetControlValue(217, 1);
  Change(kHgMainTab, 0);
}

TEST_F(HushgrainEvents, EyedropperOverHueTenKeepsThePreviousTarget) {
  ASSERT_GE(HueTenColour()[0], 0) << "a colour of hue 10";
  ASSERT_TRUE(Render());
  SetControlValue(217, 3);  // Color: Intensity
  FireEvent(197, EventChange, 0);
  int32_t gx, gy, dx, dy;
  ASSERT_TRUE(ShownPoint(kA, &gx, &gy));
  ASSERT_TRUE(ShownPoint(kD, &dx, &dy)) << "patch D in the preview";
  // First over grey: the Graytones Intensity 40 is the target.
  ASSERT_TRUE(CursorAt(gx, gy));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  // Then over hue 10: no zone, so the drag still changes 40 (not red 49 or orange 51).
  SetControlValue(40, 0), SetControlValue(49, 0), SetControlValue(51, 0);
  ASSERT_TRUE(CursorAt(dx, dy));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  const int32_t n = std::max(1, gContext.zoom);
  ASSERT_TRUE(CursorAt(dx - 30 * n, dy));
  FireEvent(kCtlPreview, EventMouseMove, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  EXPECT_LT(GetControlValue(40), 0) << "dragged to the left";
  EXPECT_EQ(GetControlValue(49), 0);
  EXPECT_EQ(GetControlValue(51), 0);
  SetControlValue(40, 0);
  SetControlValue(217, 1);
  Change(kHgMainTab, 0);
}

TEST_F(HushgrainEvents, ShiftClickTakesTheStripsValue) {
  Change(kHgSplitView, 8);  // Lum. Threshold strips
  ASSERT_TRUE(Render());
  const int32_t n = std::max(1, gContext.zoom);
  const int32_t x0 = gContext.renderLeft, w = (gContext.renderRight - gContext.renderLeft) / 5;
  const int32_t y = (gContext.renderTop + gContext.renderBottom) / 2 * n;
  const int32_t expected[5] = {1, 10, 20, 30, 40};  // 0 is clamped to the minimum 1
  for (int32_t strip = 0; strip < 5; ++strip) {
    Change(kHgSplitView, 8);
    SetControlValue(1, 20);
    ASSERT_TRUE(CursorAt((x0 + strip * w + w / 2) * n, y));
    EXPECT_EQ(Key(VK_SHIFT), 0);
    EXPECT_EQ(GetCurrentCursorId(), 106) << strip;
    FireEvent(kCtlPreview, EventLeftDown, 0);
    EXPECT_EQ(GetControlValue(1), expected[strip]) << "strip " << strip;
    EXPECT_EQ(GetControlValue(kHgSplitView), 0) << "back to Split View Off";
    // Shift released: the tool's cursor again.
    EXPECT_EQ(FireEvent(VK_SHIFT, EventKeyUp, 0), 1);
    EXPECT_EQ(GetCurrentCursorId(), 103);
  }
  SetControlValue(1, 20);
  // Without Shift the strips are not picked.
  Change(kHgSplitView, 8);
  ASSERT_TRUE(CursorAt((x0 + w / 2) * n, y));
  FireEvent(kCtlPreview, EventLeftDown, 0);
  FireEvent(kCtlPreview, EventLeftUp, 0);
  EXPECT_EQ(GetControlValue(1), 20);
  Change(kHgSplitView, 0);
}

TEST_F(HushgrainEvents, SplitViewSkipsSeparators) {
  struct Case {
    int32_t from, to, lands;
  };
  const Case cases[] = {{0, 1, 2}, {2, 1, 0}, {5, 6, 7}, {7, 6, 5}, {9, 10, 11}, {11, 10, 9}};
  for (const Case& c : cases) {
    SetControlValue(kHgSplitView, c.from);
    SetControlValue(kHgSplitView, c.to);
    FireEvent(kHgSplitView, EventChange, c.from);
    EXPECT_EQ(GetControlValue(kHgSplitView), c.lands) << c.from << " -> " << c.to;
  }
  SetControlValue(kHgSplitView, 0);
}

TEST_F(HushgrainEvents, SmallSwitches) {
  // One view of L, C, I and T at a time.
  for (int32_t on = kHgViewL; on <= kHgViewT; ++on) {
    for (int32_t n = kHgViewL; n <= kHgViewT; ++n) SetControlValue(n, 1);
    Change(on, 1);
    for (int32_t n = kHgViewL; n <= kHgViewT; ++n) EXPECT_EQ(GetControlValue(n), n == on ? 1 : 0) << on << ", " << n;
    SetControlValue(on, 0);
  }
  // The sharpening Radius listbar writes whole pixels in tenths.
  const int32_t radius = GetControlValue(kHgSharpRadius);
  Change(79, 2);
  EXPECT_EQ(GetControlValue(kHgSharpRadius), 40) << "item \"4.0\"";
  SetControlValue(kHgSharpRadius, radius);
  // Instant Preview gives the sliders the live-drag property and takes it away again.
  Change(kHgInstantPreview, 1);
  EXPECT_TRUE(gParams->controls[1].properties & 1);
  Change(kHgInstantPreview, 0);
  EXPECT_FALSE(gParams->controls[1].properties & 1);
  // Fit and 100% only change the zoom list when it is elsewhere.
  Change(187, 11);
  DialogOnce::seen.clear();
  EXPECT_EQ(FireEvent(139, EventChange, 0), 1);
  EXPECT_FALSE(Saw(187, EventChange));
  EXPECT_EQ(FireEvent(138, EventChange, 0), 1);
  EXPECT_EQ(GetControlValue(187), 26);
  EXPECT_TRUE(Saw(187, EventChange));
  // Double-clicking the hand zooms to fit.
  Change(187, 11);
  EXPECT_EQ(FireEvent(195, EventDoubleClick, 0), 0);
  EXPECT_EQ(GetControlValue(187), 26);
  Change(187, 11);
  ASSERT_TRUE(Render());
}

// ---- menus ------------------------------------------------------------------------------

std::vector<std::string> Texts(const std::vector<nvtest::MenuItemSeen>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.separator ? "---" : i.text);
  return out;
}

// Opens the control's menu (event 3) and chooses the item; the menu's items.
std::vector<nvtest::MenuItemSeen> Choose(int32_t ctl, int32_t item, int32_t code = EventChange) {
  MenuDriver::Expect({item});
  FireEvent(ctl, code, 0);
  Pump();
  EXPECT_EQ(MenuDriver::seen.size(), 1u) << "menu of " << ctl;
  return MenuDriver::seen.empty() ? std::vector<nvtest::MenuItemSeen>{} : MenuDriver::seen[0];
}

TEST_F(HushgrainEvents, SheetMenusChangeTheirControls) {
  // Tone: Shadow Smoothing adds 25 (clamped at the range's end), Reset restores the defaults.
  SetControlValue(34, 0);
  auto items = Choose(95, 3);
  EXPECT_EQ(Texts(items), (std::vector<std::string>{"Reset", "---", "Shadow Smoothing", "Midtone Smoothing",
                                                     "Highlight Protection"}));
  EXPECT_EQ(GetControlValue(34), 25);
  SetControlValue(38, GetControlRange(38, 0) + 10);
  Choose(95, 5);
  EXPECT_EQ(GetControlValue(38), GetControlRange(38, 0)) << "clamped";
  Choose(95, 1);
  for (int32_t n = 34; n <= 41; ++n) EXPECT_EQ(GetControlValue(n), GetControlDefault(n)) << n;
  // Color: Sky Smoothing is blue Intensity + 50, Tree Protection yellow - 25.
  SetControlValue(59, 0), SetControlValue(53, 0);
  Choose(96, 3);
  Choose(96, 5);
  EXPECT_EQ(GetControlValue(59), 50);
  EXPECT_EQ(GetControlValue(53), -25);
  Choose(96, 1);
  EXPECT_EQ(GetControlValue(59), GetControlDefault(59));
  // Enhance: the sharpness levels switch the Saturation group on and set the Strength level.
  SetControlValue(kHgSatOn, 0);
  Choose(66, 5);
  EXPECT_EQ(GetControlValue(kHgSatOn), 1);
  EXPECT_EQ(GetControlValue(kHgEasyStrength), 3);
  EXPECT_EQ(GetControlValue(kHgSharpAmount), HushgrainEasyLevelValue(kHgEasyStrength, 3, 0));
  SetControlValue(kHgRecover, 0), SetControlValue(kHgFromOriginal, 0);
  Choose(66, 8);
  EXPECT_EQ(GetControlValue(kHgRecover), 40);
  EXPECT_EQ(GetControlValue(kHgFromOriginal), 1);
  // Manual: a luminance level and Reset.
  Choose(kHgManualMenu, 6);
  EXPECT_EQ(GetControlValue(kHgEasyLumReduction), 3);
  EXPECT_EQ(GetControlValue(1), HushgrainEasyLevelValue(kHgEasyLumReduction, 3, 0));
  Choose(kHgManualMenu, 11);
  EXPECT_EQ(GetControlValue(kHgEasyColReduction), 3);
  Choose(kHgManualMenu, 1);
  for (int32_t n : {0, 1, 2, 3, 10, 12, 14}) EXPECT_EQ(GetControlValue(n), GetControlDefault(n)) << n;
  // Closed without a choice: nothing changes.
  SetControlValue(34, 7);
  Choose(95, 0);
  EXPECT_EQ(GetControlValue(34), 7);
  SetControlValue(34, GetControlDefault(34));
  ASSERT_TRUE(Render());
}

TEST_F(HushgrainEvents, ResetMenuMarksTheChoiceAndRemovesRectangles) {
  SetControlValue(kHgResetMenu, 0);
  gHushgrain.sampleArea = HgRect{10, 10, 60, 60};
  gHushgrain.previewLimit = HgRect{0, 0, 100, 100};
  auto items = Choose(kHgResetMenu, 7);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].text, "Default Settings");
  EXPECT_TRUE(items[0].state & MFS_CHECKED);
  EXPECT_FALSE(items[1].state & MFS_CHECKED);
  EXPECT_TRUE(items[4].separator);
  EXPECT_EQ(gHushgrain.sampleArea.x0, -1);
  EXPECT_EQ(gHushgrain.previewLimit.x0, 0);
  Choose(kHgResetMenu, 8);
  EXPECT_EQ(gHushgrain.previewLimit.x0, -1);
  // Previous Settings becomes the Reset choice.
  Choose(kHgResetMenu, 2);
  EXPECT_EQ(GetControlValue(kHgResetMenu), 1);
  items = Choose(kHgResetMenu, 1);
  EXPECT_TRUE(items[1].state & MFS_CHECKED);
  EXPECT_EQ(GetControlValue(kHgResetMenu), 0);
}

TEST_F(HushgrainEvents, CopyMenuCopiesTheCurrentSet) {
  Change(kHgPreviewSets, 0);
  SetControlValue(0, 83), SetControlValue(1, 17);
  auto items = Choose(kHgPreviewSets, 3, EventContextMenu);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].text, "Copy Settings To Preview 3");
  EXPECT_TRUE(items[0].state & MFS_GRAYED) << "the current set";
  EXPECT_FALSE(items[2].state & MFS_GRAYED);
  for (int32_t n = 0; n <= 200; ++n)
    ASSERT_EQ(GetArrayValue(kHgPreviewSetArray, n, 2, 0), GetArrayValue(kHgPreviewSetArray, n, 0, 0)) << n;
  EXPECT_EQ(GetArrayValue(kHgPreviewSetArray, 0, 2, 0), 83);
  // Preview 3 now shows the copy.
  SetControlValue(0, 50), SetControlValue(1, 10);
  Change(kHgPreviewSets, 2);
  EXPECT_EQ(GetControlValue(0), 83);
  EXPECT_EQ(GetControlValue(1), 17);
  Change(kHgPreviewSets, 0);
  EXPECT_EQ(GetControlValue(0), 50);
  HushgrainApplyStartupSettings(0, 0, 0);
}

TEST_F(HushgrainEvents, ManualMissingSaysWhere) {
  std::string shipped = GetModuleFolder();
  shipped += "ManualHG.htm";
  std::string page;
  ASSERT_TRUE(ReadSmallFile(shipped.c_str(), page)) << "the manual ships beside the program: " << shipped;
  for (const char* part : {"Easy Mode", "Auto Preset", "Auto Sample", "ISO", "noise"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // A folder without the manual (and no installation path): the error names the path.
  char saved[sizeof gContext.moduleFolder];
  std::memcpy(saved, gContext.moduleFolder, sizeof saved);
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "hg-no-manual";
  std::filesystem::create_directories(empty);
  std::snprintf(gContext.moduleFolder, sizeof gContext.moduleFolder, "%s\\", empty.string().c_str());
  EXPECT_EQ(FireEvent(114, EventChange, 0), 1);
  std::memcpy(gContext.moduleFolder, saved, sizeof saved);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text.rfind("The HTML Manual can't be found at", 0), 0u) << gBoxes[0].text;
  EXPECT_NE(gBoxes[0].text.find("hg-no-manual\\ManualHG.htm"), std::string::npos) << gBoxes[0].text;
  gBoxes.clear();
}



// ---- Auto Sample ----------------------------------------------------------------------

TEST_F(HushgrainEvents, AutoSampleFindsTheQuietestEvenPatch) {
  SetControlValue(218, 0);  // Full Image
  HushgrainApplyStartupSettings(0, 0, 0);
  SetControlValue(0, 0), SetControlValue(kHgLumOn, 0), SetControlValue(kHgColOn, 0);
  EXPECT_EQ(Key('A'), 1);
  const HgRect& s = gHushgrain.sampleArea;
  // Cells 1 to 4 in both directions: the largest even rectangle, 256 pixels.
  EXPECT_EQ(s.x0, 64);
  EXPECT_EQ(s.y0, 64);
  EXPECT_EQ(s.x1, 320);
  EXPECT_EQ(s.y1, 320);
  EXPECT_NEAR(HushgrainLastSampleNoise(), Expected(kA), 0.1 * Expected(kA));
  EXPECT_NEAR(HushgrainLastSampleBrightness(), kA.grey, 1);
  EXPECT_EQ(HelpText().rfind("The sample area seems to be well chosen.", 0), 0u) << HelpText();
  EXPECT_NE(HelpText().find("noise: "), std::string::npos) << "Advanced Mode shows the figures";
  EXPECT_EQ(GetControlTextColor(kHgHelpText), RGB(0, 0, 0));
  // The analysis switched both denoise groups on and set their controls.
  EXPECT_EQ(GetControlValue(kHgLumOn), 1);
  EXPECT_EQ(GetControlValue(kHgColOn), 1);
  EXPECT_EQ(GetControlValue(0), 50);
  EXPECT_EQ(GetControlValue(kHgColIntensity), 100);
  EXPECT_GE(GetControlValue(1), 5);
  EXPECT_EQ(GetControlValue(kHgPresetList), -1);
  EXPECT_EQ(GetControlState(kHgNextSample), -1);
  ASSERT_TRUE(Render());
  Shoot("sample_found");

  // Next: the noisier patch B, then nothing more, and Next disables itself.
  EXPECT_EQ(Key('N'), 1);
  EXPECT_EQ(s.x0, 448);
  EXPECT_EQ(s.y0, 192);
  EXPECT_EQ(s.x1, 704);
  EXPECT_EQ(s.y1, 448);
  EXPECT_NEAR(HushgrainLastSampleNoise(), Expected(kB), 0.1 * Expected(kB));
  EXPECT_EQ(Key('N'), 1);
  EXPECT_EQ(s.x0, 448) << "no further level: the area stays";
  EXPECT_EQ(GetControlState(kHgNextSample), 1);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(HushgrainEvents, AutoSampleAtHalfSizeAndOverThePreview) {
  // 50% Image through the arrow's menu: one 64-pixel cell of the half image, twice that in the image.
  auto items = Choose(218, 2);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].text, "50% Image");
  EXPECT_EQ(GetControlValue(218), 1);
  const HgRect& s = gHushgrain.sampleArea;
  EXPECT_TRUE(InsidePatch(s, kA)) << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
  EXPECT_EQ(s.x1 - s.x0, 128);
  EXPECT_EQ(s.y1 - s.y0, 128);
  // Preview: the area lies in one of the flat patches the preview shows.
  Change(187, 11);
  ASSERT_TRUE(Render());
  Choose(218, 3);
  EXPECT_EQ(GetControlValue(218), 2);
  if (s.x0 == -1) {
    // No whole cell of a patch in view: the preview's message.
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text.rfind("Sorry, no sufficient sample area was found.", 0), 0u);
  } else {
    EXPECT_TRUE(InsidePatch(s, kA) || InsidePatch(s, kB)) << s.x0 << "," << s.y0 << " " << s.x1 << "," << s.y1;
    const HgRect v = Visible();
    EXPECT_TRUE(s.x0 >= v.x0 && s.x1 <= v.x1 && s.y0 >= v.y0 && s.y1 <= v.y1);
  }
  gBoxes.clear();
  SetControlValue(218, 0);
}

TEST_F(HushgrainEvents, AutoSampleVerdicts) {
  struct Case {
    const char* what;
    HgRect area;
    const char* verdict;
  };
  const Case cases[] = {
      // At most 80 pixels: the colour measure has no inner area left.
      {"small", HgRect{100, 100, 170, 170}, "The sample area is too small for color noise profiling."},
      {"noiseless", HgRect{80, 410, 220, 520}, "The sample area probably contains no noise."},
      {"textured", HgRect{400, 20, 560, 150}, "The sample area contains too many image details."},
  };
  for (const Case& c : cases) {
    HushgrainApplyStartupSettings(0, 0, 0);
    const int32_t colour[3] = {GetControlValue(10), GetControlValue(12), GetControlValue(14)};
    gHushgrain.sampleArea = c.area;
    ASSERT_EQ(HushgrainAutoSample(0), 1) << c.what;
    EXPECT_EQ(HelpText().rfind(c.verdict, 0), 0u) << c.what << ": " << HelpText();
    EXPECT_EQ(GetControlTextColor(kHgHelpText), RGB(255, 0, 0)) << c.what;
    EXPECT_EQ(GetControlValue(kHgLumOn), 1) << c.what << ": the luminance search runs whatever the verdict";
    if (std::strcmp(c.what, "small") == 0) {
      EXPECT_EQ(GetControlValue(10), colour[0]);
      EXPECT_EQ(GetControlValue(12), colour[1]);
      EXPECT_EQ(GetControlValue(14), colour[2]);
    }
  }
  // The preview search's wording.
  gHushgrain.sampleArea = HgRect{100, 100, 170, 170};
  HushgrainAutoSample(1);
  EXPECT_NE(HelpText().find("Please display another image area in the preview"), std::string::npos) << HelpText();
  // A grey image: the luminance controls alone.
  HushgrainApplyStartupSettings(0, 0, 0);
  SetControlValue(kHgColOn, 0), SetControlValue(kHgColIntensity, 7);
  const int32_t mode = gContext.imageMode;
  gContext.imageMode = 1;
  gHushgrain.sampleArea = HgRect{80, 80, 300, 300};
  ASSERT_EQ(HushgrainAutoSample(0), 1);
  gContext.imageMode = mode;
  EXPECT_EQ(HelpText().rfind("The sample area seems to be well chosen.", 0), 0u) << HelpText();
  EXPECT_EQ(GetControlValue(kHgLumOn), 1);
  EXPECT_EQ(GetControlValue(kHgColOn), 0);
  EXPECT_EQ(GetControlValue(kHgColIntensity), 7);
  // No area, or one outside the image: nothing.
  gHushgrain.sampleArea = HgRect();
  EXPECT_EQ(HushgrainAutoSample(0), 0);
  gHushgrain.sampleArea = HgRect{kW + 10, 10, kW + 50, 50};
  EXPECT_EQ(HushgrainAutoSample(0), 0);
  HushgrainApplyStartupSettings(0, 0, 0);
}

TEST_F(HushgrainEvents, StartUpChoiceRunsAutoSampleAfterTheFirstRender) {
  SetControlValue(218, 0);
  SetControlValue(kHgStartUp, 4);
  gHushgrain.firstRenderDone = 0;
  ASSERT_TRUE(Render());
  EXPECT_TRUE(WaitFor([] { return gHushgrain.sampleArea.x0 != -1; }, 20000));
  EXPECT_EQ(gHushgrain.sampleArea.x0, 64);
  EXPECT_EQ(gHushgrain.sampleArea.y1, 320);
  SetControlValue(kHgStartUp, 1);
  HushgrainApplyStartupSettings(0, 0, 0);
}

bool IsWelcome(const BoxSeen& b) { return b.text.rfind("Welcome to Hushgrain!", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = HushgrainEntryPoints,
      .recordEvents = true,
      .productFolder = kHushgrainProductFolder,
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = kW,
      .height = kH,
      .pixel = Scene,
      .beforeStart = [] { gContext.hostImageWidth = kW, gContext.hostImageHeight = kH; },
      .ready = [] {
        return GetControlText(kHgTimingText)[0] != 0 && std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome);
      },
      .eachTick = [] { return MenuDriver::Hook(); },
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}

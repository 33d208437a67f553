// The filter dialog end to end: a small product of the tests' own builds a few
// controls and renders a gradient; a script run from a thread timer inside the
// dialog's own loop sends the window messages a user would cause and checks
// the events, the preview pixels, zoom and panning, and what OK and Cancel save.
// A watchdog thread closes the dialog and fails the test if the script stalls.
#include "Screenshot.h"
#include "DialogTestSupport.h"
#include "TestSupport.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/Mouse.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSlider = 0;      // strength 0..255, start 100
constexpr int32_t kFineSlider = 1;  // divisor 10, 0..1000
constexpr int32_t kHoverBox = 2;    // check box with enter and leave events
constexpr int32_t kNavigator = 3;   // canvas of 80 x 60 dialog units for a thumbnail
constexpr int32_t kImageW = 600, kImageH = 400;

struct Seen {
  int32_t control, code, previous;
};

struct GradientProduct {
  static inline std::vector<Seen> events;
  static inline int renders = 0;

  static int32_t BuildControls(FilterContext*) {
    CreateControl(kSlider, ClassSlider, "Strength", 290, 20, 120, 10, 0, 0, 0, 3);
    SetControlRange(kSlider, 0, 255);
    SetControlValue(kSlider, 100);
    CreateControl(kFineSlider, ClassSlider, "Fine", 290, 40, 120, 10, 0, 0, 0, 3);
    SetControlRange(kFineSlider, 0, 1000);
    SetSliderDivisor(kFineSlider, 10);
    SetControlValue(kFineSlider, 300);
    CreateControl(kHoverBox, ClassCheckBox, "Hover me", 290, 60, 60, 10, BS_AUTOCHECKBOX, 0, PropEnterLeave, 3);
    CreateControl(kNavigator, ClassCanvas, "", 290, 80, 80, 60, 0, 0, 0, 3);
    CreateControl(kCtlOk, ClassPushButton, "OK", 408, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
    CreateControl(kCtlCancel, ClassPushButton, "Cancel", 454, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
    SetControlProperties(kCtlPreview, PropPan);
    SetDialogTitle("Gradient test");
    return 0;
  }
  static int32_t HandleEvent(FilterContext* c, int32_t control, int32_t code, int32_t previous) {
    if (code != EventNone) events.push_back({control, code, previous});
    if (control == kCtlOk && code == EventChange) c->product.integers[0] = 4242;
    return 0;
  }
  // Output = inverted input in red and green, the strength in blue.
  static int32_t Render(FilterContext* c) {
    ++renders;
    const int32_t strength = c->valueCache[kSlider];
    for (int32_t y = c->renderTop; y < c->renderBottom; ++y)
      for (int32_t x = c->renderLeft; x < c->renderRight; ++x) {
        c->accessors.setOutput(x, y, 0, 255 - c->accessors.getInput(x, y, 0));
        c->accessors.setOutput(x, y, 1, 255 - c->accessors.getInput(x, y, 1));
        c->accessors.setOutput(x, y, 2, strength);
      }
    return 0;
  }
  static const ProductEntryPoints* Entries() {
    static const ProductEntryPoints e{BuildControls, HandleEvent, nullptr, nullptr, Render, nullptr};
    return &e;
  }
  static bool Saw(int32_t control, int32_t code, int32_t previous) {
    for (const Seen& s : events)
      if (s.control == control && s.code == code && s.previous == previous) return true;
    return false;
  }
  static int Count(int32_t control, int32_t code) {
    int n = 0;
    for (const Seen& s : events) n += s.control == control && s.code == code;
    return n;
  }
};

uint8_t GradientR(int32_t x) { return uint8_t(x * 255 / (kImageW - 1)); }
uint8_t GradientG(int32_t y) { return uint8_t(y * 255 / (kImageH - 1)); }

// Steps run one per timer tick; a step answers false to be tried again next tick.
struct Script {
  std::vector<std::function<bool()>> steps;
  size_t next = 0;
  static inline Script* current = nullptr;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current;
    if (!s || s->next >= s->steps.size()) return;
    if (s->steps[s->next]()) ++s->next;
  }
};

struct Watchdog {
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  DWORD owner = GetCurrentThreadId();
  volatile LONG fired = 0;
  static DWORD WINAPI Run(void* arg) {
    auto* w = static_cast<Watchdog*>(arg);
    if (WaitForSingleObject(w->done, 30000) == WAIT_OBJECT_0) return 0;
    InterlockedExchange(&w->fired, 1);
    if (HWND d = gDialogWindow) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    if (WaitForSingleObject(w->done, 5000) != WAIT_OBJECT_0) PostThreadMessageA(w->owner, WM_QUIT, 0, 0);
    return 0;
  }
  Watchdog() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  ~Watchdog() {
    SetEvent(done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(done);
  }
};


}  // namespace

class FilterDialogTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    GradientProduct::events.clear();
    GradientProduct::renders = 0;
    SetProductEntryPoints(GradientProduct::Entries());
    ASSERT_TRUE(SetUpDialogImage(Host(), kImageW, kImageH, [](int32_t x, int32_t y, int32_t rgb[3]) {
      rgb[0] = GradientR(x), rgb[1] = GradientG(y), rgb[2] = 60;
    }));
  }
  void TearDown() override {
    for (int32_t slot : {kArrayFullSource, kArrayPreviewSource, kArrayPreviewResult}) FreeArray(slot);
    FrameworkTest::TearDown();
  }

  // Runs the dialog with the script; false when the watchdog had to end it.
  bool RunWithScript(Script& script) {
    Script::current = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Script::Tick);
    bool timedOut;
    {
      Watchdog dog;
      EXPECT_EQ(RunFilterDialog(gGlobals), 1);
      timedOut = dog.fired != 0;
    }
    KillTimer(nullptr, timer);
    Script::current = nullptr;
    return !timedOut && script.next == script.steps.size();
  }

  static HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }
  static HWND Edit(int32_t ctl) { return gParams->controls[ctl].buddyWindow; }

  // Pixel (x, y, c) of the rendered preview and of its source, in visible-part coordinates.
  static int32_t Result(int32_t x, int32_t y, int32_t c) {
#if VM_PLUGIN_BUILD
    const Rect16 r = TestHostImage::outRect;
    return TestHostImage::out[(size_t(y) * (r.right - r.left) + x) * 3 + c];
#else
    return GetArrayValue(kArrayPreviewResult, x, y, c);
#endif
  }
  static int32_t Source(int32_t x, int32_t y, int32_t c) {
#if VM_PLUGIN_BUILD
    // The input came with margins around the visible part.
    const Rect16 r = TestHostImage::inRect;
    const VRect v = GetInRect();
    return TestHostImage::in[(size_t(y + v.top - r.top) * (r.right - r.left) + x + v.left - r.left) * 3 + c];
#else
    return GetArrayValue(kArrayPreviewSource, x, y, c);
#endif
  }
  // The rendered preview is the gradient of the visible part, inverted, with the strength in blue.
  static void ExpectRenderedGradient(int32_t strength) {
    const int32_t zoom = gContext.zoom;
    const int32_t w = gPreview.visibleRight - gPreview.visibleLeft, h = gPreview.visibleBottom - gPreview.visibleTop;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
#if !VM_PLUGIN_BUILD
    ASSERT_EQ(GetArrayDim(kArrayPreviewSource, 0), w);
    ASSERT_EQ(GetArrayDim(kArrayPreviewResult, 1), h);
#endif
    for (int32_t y = 0; y < h; y += 9)
      for (int32_t x = 0; x < w; x += 11) {
        const int32_t ix = std::min((gPreview.visibleLeft + x) * zoom, kImageW - 1);
        const int32_t iy = std::min((gPreview.visibleTop + y) * zoom, kImageH - 1);
        ASSERT_EQ(Source(x, y, 0), GradientR(ix)) << x << "," << y;
        ASSERT_EQ(Source(x, y, 1), GradientG(iy)) << x << "," << y;
        ASSERT_EQ(Result(x, y, 0), 255 - GradientR(ix)) << x << "," << y;
        ASSERT_EQ(Result(x, y, 1), 255 - GradientG(iy)) << x << "," << y;
        ASSERT_EQ(Result(x, y, 2), strength) << x << "," << y;
      }
  }
  static LPARAM PreviewPoint(int dx, int dy) {
    const Rect16& r = gGlobals->previewRect;
    return MAKELPARAM((r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy);
  }
  static LPARAM CentreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, gDialogWindow, reinterpret_cast<POINT*>(&r), 2);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
};

TEST_F(FilterDialogTest, ControlsPreviewZoomPanAndOk) {
  Script s;
  int rendersBefore = 0;
  HWND dialog = nullptr;
  auto waitRender = [&] { return GradientProduct::renders > rendersBefore; };
  s.steps = {
      // The first preview comes from timer 1 after the first paint.
      [&] {
        dialog = gDialogWindow;
        return GradientProduct::renders >= 1;
      },
      [&] {
        EXPECT_TRUE(GradientProduct::Saw(0, EventShown, 0));
        EXPECT_EQ(gContext.zoom, 1);
        ExpectRenderedGradient(100);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(PixelsToDluX(client.right), 529);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kItemZoomIn)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kItemPreview)));
        // The framework's resources are in the program: preview cursor 103, icon 107.
        EXPECT_EQ(GetCurrentCursorId(), 103);
        EXPECT_NE(gPreview.cursor, nullptr);
#if !VM_PLUGIN_BUILD
        EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);
#endif
        return true;
      },
      // Dragging the thumb: the value follows, the action waits for Shift or the end of the drag.
      [&] {
        rendersBefore = GradientProduct::renders;
        SetScrollPos(Window(kSlider), SB_CTL, 180, FALSE);
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 180), LPARAM(Window(kSlider)));
        EXPECT_EQ(GetControlValue(kSlider), 180);
        EXPECT_TRUE(GradientProduct::Saw(kSlider, EventValueChanged, 100));
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 180), LPARAM(Window(kSlider)));
        return true;
      },
      waitRender,
      [&] {
        ExpectRenderedGradient(180);
        // A page step from the scroll bar's own arrow area.
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(Window(kSlider)));
        EXPECT_EQ(GetControlValue(kSlider), 190);
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), LPARAM(Window(kSlider)));
        EXPECT_EQ(GetControlValue(kSlider), 255);
        SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_LINEUP, 0), LPARAM(Window(kSlider)));
        EXPECT_EQ(GetControlValue(kSlider), 254);
        return true;
      },
      // Typing into the buddy edit: the value is read at once, the action after the typing delay.
      [&] {
        SetFocus(Edit(kFineSlider));
        SendMessageA(Edit(kFineSlider), EM_SETSEL, 0, -1);
        SendMessageA(Edit(kFineSlider), EM_REPLACESEL, TRUE, LPARAM("12.5"));
        EXPECT_EQ(GetControlValue(kFineSlider), 125);
        EXPECT_TRUE(GradientProduct::Saw(kFineSlider, EventValueChanged, 125));
        // Enter in the edit, with a text that cannot be read: the bottom of the range.
        SetWindowTextA(Edit(kFineSlider), "abc");
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kEditIdBase + kFineSlider, 0x501), LPARAM(Edit(kFineSlider)));
        EXPECT_EQ(GetControlValue(kFineSlider), 0);
        EXPECT_TRUE(GradientProduct::Saw(kFineSlider, EventValueChanged, 125));
        char shown[32] = {};
        GetWindowTextA(Edit(kFineSlider), shown, sizeof shown);
        EXPECT_STREQ(shown, "0.0");
        return true;
      },
      // The wheel over the focused slider moves it one page back.
      [&] {
        SetFocus(Window(kSlider));
        SendMessageA(dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), PreviewPoint(0, 0));
        EXPECT_EQ(GetControlValue(kSlider), 244);
        EXPECT_TRUE(GradientProduct::Saw(kSlider, EventValueChanged, 254));
        rendersBefore = GradientProduct::renders;
        return true;
      },
      waitRender,  // timer 1000 after 500 ms
      [&] {
        ExpectRenderedGradient(244);
        // Zoom to 50 %: the whole scaled image fits, the buttons follow.
        EXPECT_EQ(ZoomPreview(2, 1), 1);
        EXPECT_EQ(gContext.zoom, 2);
        EXPECT_EQ(gPreview.visibleRight - gPreview.visibleLeft, kImageW / 2);
        EXPECT_EQ(gPreview.visibleBottom - gPreview.visibleTop, kImageH / 2);
        ExpectRenderedGradient(244);
        EXPECT_EQ(ZoomPreview(2, 1), 0);  // nothing changed
        EXPECT_EQ(ZoomPreview(1, 1), 1);
        ExpectRenderedGradient(244);
        return true;
      },
      // Panning at 100 %: a drag moves the offset against the mouse; the end renders once.
      [&] {
        GradientProduct::events.clear();
        rendersBefore = GradientProduct::renders;
        const int32_t left = gPreview.visibleLeft, top = gPreview.visibleTop;
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, PreviewPoint(0, 0));
        EXPECT_EQ(gMouse.panning, 1);
        EXPECT_TRUE(gParams->flags & FlagPanning);
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, PreviewPoint(-20, -10));
        SendMessageA(dialog, WM_MOUSEMOVE, MK_LBUTTON, PreviewPoint(-30, -15));  // merged: no paint yet
        EXPECT_EQ(gPreview.visibleLeft, left + 20);
        SendMessageA(dialog, WM_LBUTTONUP, 0, PreviewPoint(-40, -20));
        EXPECT_EQ(gMouse.panning, 0);
        EXPECT_FALSE(gParams->flags & FlagPanning);
        EXPECT_EQ(gPreview.scroll.x, 40);
        EXPECT_EQ(gPreview.scroll.y, 20);
        EXPECT_EQ(gPreview.visibleLeft, left + 40);
        EXPECT_EQ(gPreview.visibleTop, top + 20);
        EXPECT_EQ(GradientProduct::renders, rendersBefore + 1);
        EXPECT_TRUE(GradientProduct::Saw(kCtlPreview, EventPan, 0));
        EXPECT_TRUE(GradientProduct::Saw(kCtlPreview, EventPan, 1));
        ExpectRenderedGradient(244);
        // Far past the edge: the image stops there and so does the offset.
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, PreviewPoint(0, 0));
        SendMessageA(dialog, WM_LBUTTONUP, 0, PreviewPoint(-3000, -3000));
        EXPECT_EQ(gPreview.visibleRight, kImageW);
        EXPECT_EQ(gPreview.visibleBottom, kImageH);
        EXPECT_LT(gPreview.scroll.x, 3000);
        ExpectRenderedGradient(244);
        // A click without moving: one pan event, no render, the offset kept.
        GradientProduct::events.clear();
        rendersBefore = GradientProduct::renders;
        const POINT kept = gPreview.scroll;
        SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, PreviewPoint(5, 5));
        SendMessageA(dialog, WM_LBUTTONUP, 0, PreviewPoint(5, 5));
        EXPECT_EQ(GradientProduct::Count(kCtlPreview, EventPan), 1);
        EXPECT_EQ(GradientProduct::renders, rendersBefore);
        EXPECT_EQ(gPreview.scroll.x, kept.x);
        EXPECT_EQ(gPreview.scroll.y, kept.y);
        return true;
      },
      // Product scrolling: mode 1 centres on a pass point, mode 0 moves; the render area follows.
      [&] {
        FilterContext& c = gContext;
        EXPECT_EQ(c.zoom, 1);
        EXPECT_EQ(c.passWidth, kImageW);
        rendersBefore = GradientProduct::renders;
        // (600 - 1) / 2 = 299 and (400 - 1) / 2 = 199 come off: the offset from the centred view is (1, 2).
        EXPECT_EQ(ScrollPreview(1, 300, 201, 0), 1);
        EXPECT_EQ(gPreview.scroll.x, 1);
        EXPECT_EQ(gPreview.scroll.y, 2);
        const int32_t w = gPreview.visibleRight - gPreview.visibleLeft, h = gPreview.visibleBottom - gPreview.visibleTop;
        EXPECT_LE(std::abs(gPreview.visibleLeft + w / 2 - 300), 1);
        EXPECT_LE(std::abs(gPreview.visibleTop + h / 2 - 201), 1);
        EXPECT_EQ(GradientProduct::renders, rendersBefore);
        // A stale area and pass size are derived anew from the host's visible rectangle.
        c.renderLeft = c.renderTop = -7;
        c.renderRight = c.renderBottom = 3;
        c.passWidth = c.passHeight = 5;
        const int32_t left = gPreview.visibleLeft, top = gPreview.visibleTop;
        EXPECT_EQ(ScrollPreview(0, 10, -4, 0), 1);
        EXPECT_EQ(gPreview.visibleLeft, left + 10);
        EXPECT_EQ(gPreview.visibleTop, top - 4);
        EXPECT_EQ(c.passWidth, kImageW);
        EXPECT_EQ(c.passHeight, kImageH);
        EXPECT_EQ(c.renderLeft, gPreview.visibleLeft);
        EXPECT_EQ(c.renderTop, gPreview.visibleTop);
        EXPECT_EQ(GetInRect().left, c.renderLeft);
        EXPECT_EQ(c.renderRight, c.renderLeft + c.outputColumns);
        EXPECT_EQ(c.renderBottom, c.renderTop + c.outputRows);
        EXPECT_EQ(c.outputColumns, w);
        // The render flag renders again while the parameter block asks for renders during pans.
        gParams->flags |= FlagRenderWhilePanning;
        EXPECT_EQ(ScrollPreview(0, -10, 4, 1), 1);
        gParams->flags &= ~FlagRenderWhilePanning;
        EXPECT_EQ(GradientProduct::renders, rendersBefore + 1);
        EXPECT_EQ(gPreview.visibleLeft, left);
        ExpectRenderedGradient(244);
        return true;
      },
      // The navigator's thumbnail: the control's size in pixels is the box, made once.
      [&] {
        FreeArray(41);
        const int32_t boxW = DluToPixelsX(80), boxH = DluToPixelsY(60);
        EXPECT_GT(boxW, 80);
        EXPECT_EQ(boxW, GetControlPixelRect(kNavigator, 2));
        EXPECT_EQ(boxH, GetControlPixelRect(kNavigator, 3));
        // The plug-in fetches the host's image reduced for it.
        int32_t tw, th, f;
        double scale;
        ComputeThumbnailSize(kImageW, kImageH, boxW, boxH, &tw, &th, &f, &scale);
        if (!kImagingLibraryLoads) {
          // The standalone thumbnail is the imaging library's resize.
          EXPECT_EQ(MakeControlThumbnail(kNavigator, 41), 0);
          return true;
        }
        EXPECT_EQ(MakeControlThumbnail(kNavigator, 41), 1);
        EXPECT_NE(GetArrayPointer(41), nullptr) << "a reported success leaves the thumbnail in array 41";
        if (!GetArrayPointer(41)) return true;
        EXPECT_EQ(GetArrayDim(41, 0), tw);
        EXPECT_EQ(GetArrayDim(41, 1), th);
        EXPECT_TRUE(tw == boxW || th == boxH) << tw << "x" << th << " in " << boxW << "x" << boxH;
        EXPECT_LE(tw, boxW);
        EXPECT_LE(th, boxH);
        EXPECT_LT(GetArrayValue(41, 2, th / 2, 0), GetArrayValue(41, tw - 3, th / 2, 0));  // the red ramp
        SetArrayValue(41, 0, 0, 0, 1);
        EXPECT_EQ(MakeControlThumbnail(kNavigator, 41), 1);
        EXPECT_EQ(GetArrayValue(41, 0, 0, 0), 1);  // kept, not made again
        FreeArray(41);
        return true;
      },
      // Hover: entering the check box raises 9, leaving it 10.
      [&] {
        GradientProduct::events.clear();
        SendMessageA(dialog, WM_MOUSEMOVE, 0, CentreOf(Window(kHoverBox)));
        EXPECT_TRUE(GradientProduct::Saw(kHoverBox, EventMouseEnter, 0));
        SendMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        EXPECT_TRUE(GradientProduct::Saw(kHoverBox, EventMouseLeave, 0));
        // The preview is entered and left as a control is: once for any number of
        // moves over it, and left before the next control is entered.
        GradientProduct::events.clear();
        SendMessageA(dialog, WM_MOUSEMOVE, 0, PreviewPoint(0, 0));
        SendMessageA(dialog, WM_MOUSEMOVE, 0, PreviewPoint(5, 3));
        EXPECT_EQ(GradientProduct::Count(kCtlPreview, EventMouseEnter), 1);
        SendMessageA(dialog, WM_MOUSEMOVE, 0, CentreOf(Window(kHoverBox)));
        const auto at = [](int32_t control, int32_t code) {
          const auto& e = GradientProduct::events;
          for (size_t i = 0; i < e.size(); ++i)
            if (e[i].control == control && e[i].code == code) return int(i);
          return -1;
        };
        EXPECT_GE(at(kCtlPreview, EventMouseLeave), 0);
        EXPECT_LT(at(kCtlPreview, EventMouseLeave), at(kHoverBox, EventMouseEnter));
        SendMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        // A click on the check box: event 3 with the old value, the new value stored.
        SendMessageA(Window(kHoverBox), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kMainIdBase + kHoverBox, BN_CLICKED), LPARAM(Window(kHoverBox)));
        EXPECT_TRUE(GradientProduct::Saw(kHoverBox, EventChange, 0));
        EXPECT_EQ(GetControlValue(kHoverBox), 1);
        return true;
      },
#ifdef VM_DIALOG_SCREENSHOT_BMP
      [&] {
        SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return true;
      },
      [&] {
        EXPECT_TRUE(SaveWindowBmp(dialog, VM_DIALOG_SCREENSHOT_BMP));
        return true;
      },
#endif
      [&] {
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
      },
  };
  ASSERT_TRUE(RunWithScript(s)) << "stalled at step " << s.next;
  EXPECT_EQ(gGlobals->result, 0);
  EXPECT_EQ(gDialogWindow, nullptr);
  EXPECT_TRUE(GradientProduct::Saw(kCtlOk, EventChange, 0));
  ParameterBlock* p = gParams;
  EXPECT_EQ(p->controls[kSlider].value, 244);
  EXPECT_EQ(p->controls[kFineSlider].value, 0);
  EXPECT_EQ(p->savedProductState.integers[0], 4242);
  EXPECT_EQ(p->dialogRun, 0u);
  EXPECT_GT(p->windowRect.right - p->windowRect.left, 0);
  EXPECT_NE(p->windowRegion, nullptr);
  EXPECT_STREQ(p->dialogTitle, "Gradient test");
#if VM_PLUGIN_BUILD
  EXPECT_GT(TestHostImage::fetches, 0);
#endif
}

TEST_F(FilterDialogTest, CancelLeavesOneInTheResultWord) {
  Script s;
  s.steps = {
      [&] { return GradientProduct::renders >= 1; },
      [&] {
        SetScrollPos(Window(kSlider), SB_CTL, 30, FALSE);
        SendMessageA(gDialogWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30), LPARAM(Window(kSlider)));
        EXPECT_EQ(GetControlValue(kSlider), 30);
        // Keys pass the dialog's loop: "0" on the focused slider sets it to 0.
        SetFocus(Window(kSlider));
        PostMessageA(Window(kSlider), WM_KEYDOWN, '0', 0);
        return true;
      },
      [&] {
        if (GetControlValue(kSlider) != 0) return false;
        EXPECT_TRUE(GradientProduct::Saw(kSlider, EventValueChanged, 30));
        SetControlValue(kSlider, 30);
        // Esc closes as Cancel.
        PostMessageA(Window(kSlider), WM_KEYDOWN, VK_ESCAPE, 0);
        return true;
      },
  };
  ASSERT_TRUE(RunWithScript(s)) << "stalled at step " << s.next;
  EXPECT_EQ(gGlobals->result, 1);
  EXPECT_TRUE(GradientProduct::Saw(kCtlCancel, EventChange, 0));
  EXPECT_FALSE(GradientProduct::Saw(kCtlOk, EventChange, 0));
  EXPECT_EQ(gParams->controls[kSlider].value, 30);
  EXPECT_EQ(gParams->dialogRun, 0u);
}

// A Cancel button whose action closes the dialog raises no second event on it.
TEST_F(FilterDialogTest, CancelButtonActionClosesWithoutExtraEvent) {
  Script s;
  s.steps = {
      [&] { return GradientProduct::renders >= 1; },
      [&] {
        SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(kMainIdBase + kCtlCancel, BN_CLICKED),
                     LPARAM(Window(kCtlCancel)));
        return true;
      },
  };
  ASSERT_TRUE(RunWithScript(s)) << "stalled at step " << s.next;
  EXPECT_EQ(gGlobals->result, 1);
  EXPECT_EQ(GradientProduct::Count(kCtlCancel, EventChange), 1);
}

// From Vista on the background erase leaves out the windows that paint all of
// themselves (no flicker under them) and still paints under the transparent
// ones: a canvas and a classic check box.
TEST_F(FilterDialogTest, TheEraseLeavesOutTheOpaqueControls) {
  Script s;
  s.steps = {
      [&] { return GradientProduct::renders >= 1; },
      [&] {
        RECT client;
        GetClientRect(gDialogWindow, &client);
        HDC screen = GetDC(gDialogWindow);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF marker = RGB(1, 2, 3);
        HBRUSH brush = CreateSolidBrush(marker);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        SendMessageA(gDialogWindow, WM_ERASEBKGND, WPARAM(dc), 0);
        auto at = [&](int32_t ctl) {
          const LPARAM p = CentreOf(Window(ctl));
          return GetPixel(dc, GET_X_LPARAM(p), GET_Y_LPARAM(p));
        };
        const bool vista = GetWindowsVersion() >= kVistaVersionCode;
        EXPECT_EQ(at(kCtlOk), vista ? marker : GetDialogColor());
        EXPECT_EQ(at(kSlider), vista ? marker : GetDialogColor());
        EXPECT_EQ(at(kNavigator), GetDialogColor()) << "a canvas draws on the background";
        if (!AreThemesActive()) { EXPECT_EQ(at(kHoverBox), GetDialogColor()) << "a classic check box is transparent"; }
        EXPECT_EQ(GetPixel(dc, client.right - 2, 2), GetDialogColor());
        // The erase leaves the device context's clipping as it found it.
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetClipRgn(dc, clip), 0);
        DeleteObject(clip);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        // A control that asks for its background, as a themed check box does for
        // its label: a context of its own size, the dialog's coordinates by the
        // origin, clipped to the control. It gets the dialog's colour, not a hole.
        RECT box;
        GetWindowRect(Window(kHoverBox), &box);
        MapWindowPoints(nullptr, gDialogWindow, reinterpret_cast<POINT*>(&box), 2);
        const int bw = box.right - box.left, bh = box.bottom - box.top;
        HDC own = CreateCompatibleDC(screen);
        HBITMAP ownBitmap = CreateCompatibleBitmap(screen, bw, bh);
        HGDIOBJ ownOld = SelectObject(own, ownBitmap);
        RECT all{0, 0, bw, bh};
        HBRUSH mark = CreateSolidBrush(marker);
        FillRect(own, &all, mark);
        DeleteObject(mark);
        HRGN ownClip = CreateRectRgn(0, 0, bw, bh);
        SelectClipRgn(own, ownClip);
        DeleteObject(ownClip);
        SetViewportOrgEx(own, -box.left, -box.top, nullptr);
        SendMessageA(gDialogWindow, WM_ERASEBKGND, WPARAM(own), 0);
        SetViewportOrgEx(own, 0, 0, nullptr);
        EXPECT_EQ(GetPixel(own, bw / 2, bh / 2), GetDialogColor()) << "a control asking for its background";
        SelectObject(own, ownOld);
        DeleteObject(ownBitmap);
        DeleteDC(own);
        ReleaseDC(gDialogWindow, screen);
        PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
  };
  ASSERT_TRUE(RunWithScript(s)) << "stalled at step " << s.next;
}

TEST(FilterDialogText, EditTextValues) {
  struct Case {
    const char* text;
    int32_t divisor, value;
  } cases[] = {{"12.5", 10, 125}, {"-12.5", 10, -125}, {"0.05", 100, 5}, {"7", 1, 7},    {"-3", 1, -3},
               {"", 1, kUnreadableValue}, {"", 10, kUnreadableValue}, {"1.5", 1, kUnreadableValue},
               {"abc", 10, kUnreadableValue}, {"99999999999", 1, INT32_MAX}, {"0.25", 2, 1}};
  for (const Case& c : cases) EXPECT_EQ(EditTextValue(c.text, c.divisor), c.value) << c.text << "/" << c.divisor;
}

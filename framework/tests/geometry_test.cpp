// Dialog units, anchors, control geometry with companions, and the dialog window.
#include "ControlsTestSupport.h"

TEST(DialogUnits, PixelConversions) {
  struct Case {
    int32_t pixels, measure, expected;
    bool vertical;
  };
  const Case cases[] = {{60, 6, 40, false}, {26, 13, 16, true}, {0, 6, 0, false}, {50, 0, 0, false}, {9, 0, 0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(c.vertical ? PixelsToDluYWith(c.pixels, c.measure) : PixelsToDluXWith(c.pixels, c.measure), c.expected)
        << c.pixels << "/" << c.measure;
}

TEST(Anchors, MarginsAndNewPlaces) {
  struct Case {
    uint32_t flags;
    int32_t x, y, w, h;
    int32_t newW, newH;
    int32_t ex, ey, ew, eh;
  };
  const Case cases[] = {
      {2, 340, 20, 90, 8, 600, 177, 454, 20, 90, 8},      // follows the right edge
      {3, 5, 20, 228, 8, 600, 177, 5, 20, 342, 8},        // stretches
      {16, 200, 20, 50, 8, 600, 177, 257, 20, 50, 8},     // keeps its offset from the centre
      {8, 4, 165, 80, 9, 486, 277, 4, 265, 80, 9},        // follows the bottom
      {12, 5, 5, 228, 154, 486, 277, 5, 5, 228, 254},     // stretches down
      {32, 5, 100, 20, 8, 486, 277, 5, 150, 20, 8},
      {0, 5, 5, 20, 8, 600, 277, 5, 5, 20, 8},
  };
  for (const Case& c : cases) {
    int32_t mx, my;
    ComputeAnchorMargins(c.flags, c.x, c.y, c.w, c.h, 486, 177, &mx, &my);
    int32_t x = c.x, y = c.y, w = c.w, h = c.h;
    ComputeAnchoredRect(c.flags, mx, my, c.newW, c.newH, &x, &y, &w, &h);
    EXPECT_EQ(x, c.ex) << "flags " << c.flags;
    EXPECT_EQ(y, c.ey) << "flags " << c.flags;
    EXPECT_EQ(w, c.ew) << "flags " << c.flags;
    EXPECT_EQ(h, c.eh) << "flags " << c.flags;
  }
}

TEST(DialogWindow, CentringAndVersionCodes) {
  const POINT at = ComputeCentredPosition(RECT{0, 0, 1920, 1080}, 1920, 1080, 600, 400);
  EXPECT_EQ(at.x, 660);
  EXPECT_EQ(at.y, 226);
  const POINT kept = ComputeCentredPosition(RECT{1500, 0, 2500, 1080}, 1920, 1080, 600, 400);
  EXPECT_EQ(kept.x, 1320);  // pulled back into the work area

  struct Case {
    uint32_t platform, major, minor;
    const char* sp;
    int32_t code;
  };
  const Case cases[] = {{0, 3, 1, "", 1},   {1, 4, 0, " B", 3},  {1, 4, 0, "", 2},  {1, 4, 10, " A", 5},
                        {1, 4, 10, "", 4},  {1, 4, 90, "", 6},   {2, 4, 0, "", 7},  {2, 5, 0, "", 8},
                        {2, 5, 1, "", 9},   {2, 5, 2, "", 10},   {2, 6, 0, "", 11}, {2, 6, 1, "", 12},
                        {2, 6, 2, "", 13},  {2, 10, 0, "", 13},  {7, 1, 0, "", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(WindowsVersionCode(c.platform, c.major, c.minor, c.sp), c.code) << c.major << "." << c.minor;
  EXPECT_GE(GetWindowsVersion(), 7);
}

TEST_F(WindowControlsTest, UnitsMatchTheDialogFont) {
  EXPECT_EQ(DluToPixelsX(4), MapDlu(0, 0, 4, 0).right);
  EXPECT_EQ(DluToPixelsY(8), MapDlu(0, 0, 0, 8).bottom);
  EXPECT_EQ(PixelsToDluX(0), 0);
  EXPECT_NEAR(PixelsToDluX(DluToPixelsX(100)), 100, 2);
  EXPECT_NEAR(PixelsToDluY(DluToPixelsY(100)), 100, 2);
}

TEST_F(WindowControlsTest, MovingControlsAndCompanions) {
  CreateControl(1, ClassSlider, "Label", -1, -1, -1, -1, 0, 0, 0, 3);
  ASSERT_NE(SetControlPosition(1, 300, 40, 60, -1), 0);
  EXPECT_EQ(GetControlPosition(1, 0), 300);
  EXPECT_EQ(GetControlPosition(1, 3), 8);
  EXPECT_EQ(GetControlPixelRect(1, 0), MapDlu(300, 0, 0, 0).left);
  EXPECT_EQ(ClientRectOf(Item(5001)).left, MapDlu(365, 0, 0, 0).left);
  EXPECT_EQ(ClientRectOf(Item(6001)).right, MapDlu(295, 0, 0, 0).left);
  ASSERT_EQ(SetSliderEditSize(1, 30, 10), 1);
  EXPECT_EQ(ClientRectOf(Item(5001)).right - ClientRectOf(Item(5001)).left, MapDlu(365, 0, 30, 0).right - MapDlu(365, 0, 30, 0).left);

  SetControlPositionPixels(1, 100, -1, -1, -1);
  EXPECT_EQ(ClientRectOf(Item(2001)).left, 100);
  EXPECT_EQ(GetControlPosition(1, 0), PixelsToDluX(100));

  EXPECT_EQ(SetControlHomePosition(1, 1, 2, -1, 4), 1);
  EXPECT_EQ(GetControlHomePosition(1, 3), 4);
  EXPECT_EQ(GetControlHomePosition(1, 7), -1);

  // The zoom indicator: "-", text and "+" side by side, whatever width it is given.
  SetControlPosition(kCtlZoomIndicator, 100, 150, 500, -1);
  const RECT minus = ClientRectOf(Item(kItemZoomOut)), text = ClientRectOf(Item(kItemZoomText)),
             plus = ClientRectOf(Item(kItemZoomIn));
  EXPECT_EQ(minus.right - minus.left, MapDlu(0, 0, 12, 0).right);
  EXPECT_EQ(text.left, minus.right);
  EXPECT_EQ(text.right - text.left, MapDlu(0, 0, 30, 0).right);
  EXPECT_EQ(plus.left, text.right);
  EXPECT_EQ(plus.right - plus.left, MapDlu(0, 0, 12, 0).right);

  // The preview takes its frame along: 3 px left, d px above, 7 px wider, 4 + d higher.
  SetControlPosition(kCtlPreview, 5, 5, 228, 154);
  double scale = 1;
  GetScreenDpiScale(&scale, nullptr);
  const int d = int(9 * scale + 0.5);
  const RECT pv = ClientRectOf(Item(kItemPreview)), fr = ClientRectOf(Item(kItemPreviewFrame));
  EXPECT_EQ(fr.left, pv.left - 3);
  EXPECT_EQ(fr.top, pv.top - d);
  EXPECT_EQ(fr.right - fr.left, pv.right - pv.left + 7);
  EXPECT_EQ(fr.bottom - fr.top, pv.bottom - pv.top + 4 + d);
}

TEST_F(WindowControlsTest, AnchorPassOnResize) {
  CreateControl(1, ClassPushButton, "R", 340, 20, 90, 14, 0, 0, 0, 3);
  CreateControl(2, ClassPushButton, "S", 5, 20, 100, 14, 0, 0, 0, 3);
  SetControlAnchors(2, 3);
  const int32_t w0 = GetDialogClientWidth(), h0 = GetDialogClientHeight();
  ASSERT_GT(w0, 0);
  EXPECT_EQ(ApplyControlAnchors(w0 + 100, h0), 1);
  EXPECT_EQ(GetControlPosition(1, 0), 440);
  EXPECT_EQ(GetControlPosition(2, 2), 200);
  EXPECT_EQ(ClientRectOf(Item(2001)).left, MapDlu(440, 0, 0, 0).left);
  // The preview keeps 10 x 10 DLU however small the dialog gets.
  ApplyControlAnchors(50, 20);
  EXPECT_GE(Rec(kCtlPreview).width, 10);
  EXPECT_GE(Rec(kCtlPreview).height, 10);
  EXPECT_EQ(ApplyControlAnchors(0, 10), 0);
  gContext.dialogShown = 0;
  EXPECT_EQ(ApplyControlAnchors(w0, h0), 0);
}

TEST_F(WindowControlsTest, DialogWindowOperations) {
  SetDialogTitle("Title &amp; more");
  EXPECT_STREQ(gParams->dialogTitle, "Title &amp; more");
  EXPECT_EQ(WindowText(dialog), "Title & more");

  SetDialogPosition(1, -1, -1, 300, 150);
  RECT c;
  GetClientRect(dialog, &c);
  EXPECT_EQ(c.right, DluToPixelsX(300));
  EXPECT_EQ(c.bottom, DluToPixelsY(150));
  EXPECT_EQ(GetDialogClientWidth(), PixelsToDluX(c.right));
  RECT w;
  GetWindowRect(dialog, &w);
  const POINT want = ComputeCentredPosition(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                                            GetMaxClientSize(0, 1), GetMaxClientSize(1, 1), w.right - w.left,
                                            w.bottom - w.top);
  EXPECT_EQ(w.left, want.x);
  EXPECT_EQ(w.top, want.y);

  EXPECT_EQ(SetDialogSizeLimits(100, 0, 0, 0), 1);
  EXPECT_GT(gDialogMinTrack.cx, DluToPixelsX(100) - 1);
  EXPECT_EQ(gDialogMinTrack.cy, 0);
  EXPECT_EQ(GetDisplayMode(1), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(GetDisplayMode(9), 0);
  EXPECT_GT(GetWorkAreaSize(0), 0);
  SetDialogStyle(WS_MAXIMIZEBOX);
  EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_MAXIMIZEBOX);
  ClearDialogStyle(WS_MAXIMIZEBOX);
  EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_MAXIMIZEBOX);
}

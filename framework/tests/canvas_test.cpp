// The drawing canvas on a real control: pen re-use, the hand-over between the
// pixel and the GDI surface, bounds of pixel access, text lines, pen settings,
// gradients, inverted bitmaps and the calls without a canvas.
#include "ControlsTestSupport.h"
#include "framework/canvas/Canvas.h"
#include "framework/canvas/CanvasImages.h"

class CanvasTest : public WindowControlsTest {
 protected:
  void SetUp() override {
    WindowControlsTest::SetUp();
    ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 60, 40, BS_OWNERDRAW, 0, 0, 3), 1);
    PumpMessages(1);
  }
  COLORREF OnScreen(int x, int y) {
    HDC dc = GetDC(gParams->controls[0].window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(gParams->controls[0].window, dc);
    return c;
  }
};

TEST_F(CanvasTest, PensAreReusedWhileColourWidthAndStyleStay) {
  ASSERT_EQ(BeginCanvasOnControl(0), 1);
  const int32_t start = GetCanvasPenCreations();
  DrawCanvasLine(0, 0, 10, 10, 0x0000FF);
  DrawCanvasLine(0, 5, 10, 5, 0x0000FF);
  EXPECT_EQ(GetCanvasPenCreations() - start, 1);
  SetNullPen();
  DrawCanvasLine(0, 7, 10, 7, 0x0000FF);
  EXPECT_EQ(GetCanvasPenCreations() - start, 2);
  SetCanvasPenWidth(0);  // becomes 1: still the same pen
  DrawCanvasLine(0, 8, 10, 8, 0x0000FF);
  EXPECT_EQ(GetCanvasPenCreations() - start, 2);
  EXPECT_EQ(SetPenStyle(7), 1);  // ignored
  DrawCanvasLine(0, 9, 10, 9, 0x0000FF);
  EXPECT_EQ(GetCanvasPenCreations() - start, 2);
  SetPenStyle(2);
  DrawCanvasLine(0, 9, 10, 9, 0x0000FF);
  EXPECT_EQ(GetCanvasPenCreations() - start, 3);
  SetPenStyle(0);
  EXPECT_EQ(EndCanvas(0), 1);
  EXPECT_EQ(EndCanvas(0), 0);  // no canvas any more
}

TEST_F(CanvasTest, SurfacesHandOverAndTheEndShowsTheNewest) {
  ASSERT_EQ(BeginCanvasOnControl(0), 1);
  const int32_t w = GetCanvasWidth(), h = GetCanvasHeight();
  ASSERT_GT(w, 20);
  ClearCanvas(0x00FF00);
  // A rectangle read back through pixel access.
  FillCanvasRect(2, 2, 12, 12, 0x112233);
  EXPECT_EQ(GetCanvasPixel(5, 5), COLORREF(0x112233));
  EXPECT_EQ(GetCanvasPixel(15, 15), COLORREF(0x00FF00));
  // A pixel covered by a later rectangle shows the rectangle.
  SetCanvasPixel(20, 5, 0xFF0000);
  FillCanvasRect(18, 3, 24, 8, 0x445566);
  SetCanvasPixel(3, 15, 0xABCDEF);
  // Out of the surface: ignored, answered 1; reads give 0.
  EXPECT_EQ(SetCanvasPixel(w, 0, 0xFFFFFF), 1);
  EXPECT_EQ(SetCanvasPixel(0, h, 0xFFFFFF), 1);
  EXPECT_EQ(SetCanvasPixel(-1, 0, 0xFFFFFF), 1);
  EXPECT_EQ(GetCanvasPixel(0, h + 3), COLORREF(0));
  // Vertical gradient: top and bottom edges.
  ASSERT_EQ(FillGradientRect(0, 20, 10, 30, 0x000000, 0xFFFFFF, 0), 1);
  EXPECT_LT(GetRedValue(GetCanvasPixel(5, 20)), 40);
  EXPECT_GT(GetRedValue(GetCanvasPixel(5, 29)), 215);
  EXPECT_NEAR(GetRedValue(GetCanvasPixel(0, 25)), GetRedValue(GetCanvasPixel(9, 25)), 2);
  ASSERT_EQ(EndCanvas(0), 1);
  EXPECT_EQ(OnScreen(20, 5), COLORREF(0x445566));
  EXPECT_EQ(OnScreen(3, 15), COLORREF(0xABCDEF));
  EXPECT_EQ(OnScreen(30, 15), COLORREF(0x00FF00));
}

TEST_F(CanvasTest, TextLinesStepByTheFontHeight) {
  // The lowest row a text reaches, drawn with top alignment at y = 0.
  auto lowest = [&](const char* text) {
    EXPECT_EQ(BeginCanvasOnControl(0), 1);
    ClearCanvas(0xFFFFFF);
    EXPECT_NE(SetCanvasFont(12, 0, 0, 0, "Arial"), nullptr);
    EXPECT_EQ(DrawCanvasText(2, 0, 0x000000, TA_LEFT | TA_TOP, text), 1);
    int low = -1, high = -1;
    for (int y = 0; y < GetCanvasHeight(); ++y)
      for (int x = 0; x < GetCanvasWidth(); ++x)
        if (GetCanvasPixel(x, y) != 0xFFFFFF) {
          if (high < 0) high = y;
          low = y;
        }
    EndCanvas(0);
    return std::make_pair(high, low);
  };
  const auto one = lowest("Ag");
  const auto two = lowest("Ag\r\nAg");
  EXPECT_GE(one.first, 12);  // the first line one font height below y
  EXPECT_EQ(two.first, one.first);
  EXPECT_EQ(two.second - one.second, 12);  // CR LF counts once
  const auto lf = lowest("Ag\nAg");
  EXPECT_EQ(lf.second, two.second);
  ASSERT_EQ(BeginCanvasOnControl(0), 1);
  EXPECT_EQ(DrawCanvasText(0, 0, 0, -1, ""), 1);
  EndCanvas(0);
}

TEST_F(CanvasTest, InvertedBitmapsAndCallsWithoutCanvas) {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 4, 3);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(dc, x, y, RGB(x * 60, y * 100, 10));
  HBITMAP inv = CreateInvertedBitmap(b, dc);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), b);  // still selected where it was
  HDC dc2 = CreateCompatibleDC(screen);
  HGDIOBJ old2 = SelectObject(dc2, inv);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc2, x, y), RGB(255 - x * 60, 255 - y * 100, 245)) << x << "," << y;
  SelectObject(dc2, old2);
  SelectObject(dc, old);
  DeleteDC(dc2);
  DeleteDC(dc);
  DeleteObject(inv);
  DeleteObject(b);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(CreateInvertedBitmap(nullptr, nullptr), nullptr);

  // Without a canvas nothing draws.
  EXPECT_EQ(DrawCanvasLine(0, 0, 1, 1, 0), 0);
  EXPECT_EQ(FillCanvasRect(0, 0, 1, 1, 0), 0);
  EXPECT_EQ(SetCanvasPixel(0, 0, 0), 0);
  EXPECT_EQ(GetCanvasPixel(0, 0), COLORREF(0));
  EXPECT_EQ(SetCanvasFont(10, 0, 0, 0, "Arial"), nullptr);
  EXPECT_EQ(BeginCanvasOnControl(77), 0);  // no such control
  // Direct mode on a caller's DC.
  HDC wdc = GetDC(gParams->controls[0].window);
  EXPECT_EQ(BeginCanvasOnDC(wdc), 1);
  EXPECT_EQ(FillCanvasRect(0, 0, 5, 5, 0x0000FF), 1);
  EXPECT_EQ(SetCanvasPixel(6, 6, 0x00FF00), 1);
  EXPECT_EQ(GetCanvasPixel(6, 6), COLORREF(0x00FF00));
  EXPECT_EQ(EndCanvasOnDC(wdc), 1);
  EXPECT_EQ(GetPixel(wdc, 2, 2), COLORREF(0x0000FF));
  ReleaseDC(gParams->controls[0].window, wdc);
}

TEST_F(CanvasTest, CanvasPicturesShowWithTheirTopLeftColourTransparent) {
  ASSERT_EQ(CreateControl(1, ClassCanvas, "", 80, 10, 30, 30, SS_OWNERDRAW, 0, 0, 3), 1);
  HWND w = gParams->controls[1].window;
  ASSERT_EQ(BeginCanvasOnControl(1), 1);
  ClearCanvas(0x00FF00);
  EndCanvas(1);
  // No picture named, or one that cannot be loaded: nothing drawn.
  HDC dc = GetDC(w);
  const RECT item{0, 0, 24, 24};
  EXPECT_EQ(DrawCanvasControlImage(1, dc, item), 0);
  SetControlImage(1, "NO_SUCH_PICTURE", 0);
  EXPECT_EQ(DrawCanvasControlImage(1, dc, item), 0);
  EXPECT_EQ(DrawCanvasControlImage(1, dc, item), 0);  // marked failed, not loaded again
  // The test picture: a red-to-blue blend whose top-left red is the transparent colour.
  ASSERT_EQ(SetControlImage(1, "TESTBITMAP", 0), 1);
  ASSERT_EQ(DrawCanvasControlImage(1, dc, item), 1);
  EXPECT_EQ(GetPixel(dc, 0, 0), COLORREF(0x00FF00));
  EXPECT_EQ(GetPixel(dc, 12, 12), RGB(122, 0, 133));
  EXPECT_EQ(GetPixel(dc, 23, 23), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 26, 26), COLORREF(0x00FF00));
  ReleaseDC(w, dc);
}

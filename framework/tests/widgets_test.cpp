// Widgets on real controls: the histogram view's drawing rules and texts,
// the curve editor's drawing, readout and bounded counts, the navigator's
// frame and margins, the colour readout's neutral values and the eyedropper.
#include "ControlsTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/PixelAccess.h"
#include "framework/canvas/Canvas.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Slot numbers in the shared array table. They must stay clear of 72, 74, 75 and 76, which the
// curve test hands to the editor as work arrays.
constexpr int32_t kHist = 5, kPoints = 70, kThumb = 39;
}

class WidgetsTest : public WindowControlsTest {
 protected:
  // Backing store for the host's pixels: inData and outData point straight into these vectors, so
  // a resize or assign must be followed by setting those pointers again.
  std::vector<uint8_t> image;
  std::vector<uint16_t> image16;

  void TearDown() override {
    // Arrays are addressed by slot number alone, so each slot is emptied before the base class
    // takes its own state down.
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    WindowControlsTest::TearDown();
  }
  // Fills a gradient: red grows with x, green with y, blue is constant. The division by w and h
  // keeps the last pixel below 255: at 64 x 32 it holds red 63 * 255 / 64 = 251 and green 31 * 255
  // / 32 = 247.
  void Image(int w, int h) {
    image.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &image[(size_t(y) * w + x) * 3];
        p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 77;
      }
    // A fatal assertion here leaves this helper, not the calling test, which goes on with the
    // failure recorded.
    ASSERT_TRUE(UseRgbImage(Host(), image, w, h));
  }
  COLORREF Pixel(int32_t ctl, int x, int y) { return ControlPixel(ctl, x, y); }
};

TEST_F(WidgetsTest, HistogramViews) {
  ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 150, 50, BS_OWNERDRAW, 0, 0x800, 3), 1);
  // Both texts start as "old", so that the empty text found after the hue view must come from the
  // drawing call and not from creation.
  ASSERT_EQ(CreateControl(1, ClassText, "old", 10, 70, 150, 10, 0, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(2, ClassText, "old", 10, 82, 150, 10, 0, 0, 0, 3), 1);
  // A missing array and a view without counts draw nothing.
  EXPECT_EQ(DrawHistogram(kHist, 0, kViewRgb, kStyleFilled, -1, -1, 0, -1, 0, 0, 0), 0);
  ASSERT_EQ(AllocArray(kHist, kHistogramColumns, kHistogramRows, 1, 4), 1);
  FillArray(kHist, 0);
  EXPECT_EQ(DrawHistogram(kHist, 0, kViewRed, kStyleFilled, -1, -1, 0, -1, 0, 0, 0), 0);
  EXPECT_EQ(DrawHistogram(kHist, 0, 99, kStyleFilled, -1, -1, 0, -1, 0, 0, 0), 0);

  Image(64, 32);
  ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
  // Hb is the pixel row of the base line, three rows above the control's bottom edge; the row
  // below it is expected to be plain background.
  const int W = DluToPixelsX(150), Hb = DluToPixelsY(50) - 3;
  for (int style = kStyleFilled; style <= kStyleDot; ++style)
    for (int mode = kViewRgb; mode <= kViewWhite; ++mode)
      ASSERT_EQ(DrawHistogram(kHist, 0, mode, style, -1, -1, 0, -1, 0, 0, mode % 2), 1) << mode << "/" << style;
  // The tone-range marks: dashed white and black, not in the hue view.
  ASSERT_EQ(DrawHistogram(kHist, 0, kViewRed, kStyleDot, -1, -1, 0, -1, 0, 0, 0), 1);
  // Tone 85 of 256 placed at the same share of the width: with W = 300 this is 25500 / 256 = 99
  // after truncation.
  const int mark = 85 * W / 256;
  EXPECT_EQ(Pixel(0, mark, 2), COLORREF(0xFFFFFF));
  EXPECT_EQ(Pixel(0, mark, 4), COLORREF(0x000000));
  ASSERT_EQ(DrawHistogram(kHist, 0, kViewBlue, kStyleFilled, -1, -1, 0, -1, 0, 0, 0), 1);
  EXPECT_EQ(Pixel(0, 3, Hb), COLORREF(0x888888));  // no blue below 77: the base line shows
  EXPECT_EQ(Pixel(0, 3, Hb + 1), COLORREF(0xFFFFFF));
  ASSERT_EQ(DrawHistogram(kHist, 0, kViewHue, kStyleDot, 1, 2, 0, -1, 0, 0, 0), 1);
  EXPECT_NE(Pixel(0, mark, 2), COLORREF(0xFFFFFF));
  EXPECT_STREQ(GetControlText(2), "");
  // Texts with the built-in formats: the red row's peak, mean and range shares.
  ASSERT_EQ(DrawHistogram(kHist, 0, kViewRed, kStyleFilled, 1, 2, 0, -1, 0, 0, 0), 1);
  char want[128];
  std::snprintf(want, sizeof want, "Peak: %d   Mean: %d", GetArrayValue(kHist, kHistColPeak, 2, 0),
                GetArrayValue(kHist, kHistColMean, 2, 0));
  EXPECT_EQ(std::string(GetControlText(1)), want);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // shares behind the prefix are left open.
  EXPECT_EQ(std::string(GetControlText(2)).rfind("Shadows: ", 0), 0u) << GetControlText(2);
}

TEST_F(WidgetsTest, CurveEditorDrawsAndReadsTheMouse) {
  ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 100, 100, BS_OWNERDRAW, 0, 0x800, 3), 1);
  ASSERT_EQ(CreateControl(1, ClassText, "", 120, 10, 60, 10, 0, 0, 0, 3), 1);
  // Sixteen points of two coordinates for seven curves, matching the seven entries of counts.
  ASSERT_EQ(AllocArray(kPoints, 16, 2, 7, 4), 1);
  FillArray(kPoints, 0);
  // Point 0 keeps the zeros of the fill and point 1 goes to (159, 159), which makes curve 0 the
  // identity.
  SetArrayValue(kPoints, 1, 0, 0, 159), SetArrayValue(kPoints, 1, 1, 0, 159);
  int32_t counts[7] = {2, 2, 2, 2, 2, 2, 2}, selected = -1;
  const int32_t work[4] = {72, 74, 75, 76}, tone[6] = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DrawCurveEditor(0, kPoints, 0, counts, &selected, 159, work, tone, 0, 0), 1);
  const int S = std::min(GetControlPixelRect(0, 2), GetControlPixelRect(0, 3));
  // The 159 units of the curve plus a margin of 5 on either side make 169 units across the square.
  // With S = 338, u is 2 and m is 10.
  const double u = double(S) / 169;
  const int m = int(5 * u);
  // These two must follow the editor's own rounding, or the probe misses the line. With S = 338,
  // X(80) = 160 - 2 + 10 = 168 and Y(80) = 338 - 160 - 10 = 168.
  auto X = [&](int i) { return int(i * u) - int(u) + m; };
  auto Y = [&](int v) { return S - int(v * u) - m; };
  EXPECT_EQ(Pixel(0, X(80), Y(80)), COLORREF(0x000000));  // the identity through the middle
  // Counts past the array and anti-aliasing with a tone overlay: defined drawings.
  counts[0] = 100000;
  const int32_t bent[6] = {0, 60, 0, 0, 0, 0};
  EXPECT_EQ(DrawCurveEditor(0, kPoints, 0, counts, &selected, 159, work, bent, 1, 1), 1);
  // The last work slot holds a buffer as wide as the drawn square after an anti-aliased drawing.
  EXPECT_EQ(GetArrayDim(76, 0), S);
  counts[0] = -3;
  EXPECT_EQ(DrawCurveEditor(0, kPoints, 0, counts, &selected, 159, work, tone, 0, 1), 1);
  // Restores a valid count before the mouse part, whose last check is that hovering leaves it at
  // 2.
  counts[0] = 2;

  // The readout follows the mouse: top right reads 255->255, bottom left 0->0.
  SetForegroundWindow(dialog);
  HWND w = gParams->controls[0].window;
  // The corner lies in the margin, beyond the curve's last unit, so the readout has to clamp. It
  // also scales: the end of the 159 range reads as 255.
  POINT corner{S - 1, 0};
  ClientToScreen(w, &corner);
  SetCursorPos(corner.x, corner.y);
  PumpMessages(2);
  if (GetMousePosition(0, 0) < 0) GTEST_SKIP() << "the display gives no mouse position";
  HandleCurveEditorMouse(0, EventMouseMove, kPoints, 0, counts, &selected, 159, 0, 1);
  EXPECT_STREQ(GetControlText(1), "255->255");
  EXPECT_EQ(selected, 1);  // the mouse lies on the last point
  POINT origin{0, S - 1};
  ClientToScreen(w, &origin);
  SetCursorPos(origin.x, origin.y);
  PumpMessages(2);
  HandleCurveEditorMouse(0, EventMouseMove, kPoints, 0, counts, &selected, 159, 0, 1);
  EXPECT_STREQ(GetControlText(1), "0->0");
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(counts[0], 2);
}

TEST_F(WidgetsTest, NavigatorFramesTheVisiblePart) {
  ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 80, 50, BS_OWNERDRAW, 0, 0x800, 3), 1);
  Image(96, 64);
  // Without a thumbnail: the control is cleared.
  EXPECT_EQ(DrawNavigator(0, kThumb), 1);
  // Scrolling must also succeed while there is no thumbnail to map the mouse onto.
  EXPECT_EQ(NavigatorScrollTo(0, kThumb, kNavigatorNoRender), 1);
  const int cw = DluToPixelsX(80), ch = DluToPixelsY(50);
  const int tw = 47, th = 30;  // odd: the odd pixel of margin goes right
  ASSERT_EQ(AllocArray(kThumb, tw, th, 3, 1), 1);
  FillArray(kThumb, 200);
  ASSERT_EQ(DrawNavigator(0, kThumb), 1);
  // Integer division rounds the left and top margins down. With cw = 160 the left margin is 113 /
  // 2 = 56, which leaves 57 on the right.
  const int ox = (cw - tw) / 2, oy = (ch - th) / 2;
  // Zoom 1, everything visible: the frame runs along the thumbnail's edges.
  EXPECT_EQ(Pixel(0, ox, oy + 5), COLORREF(0x0000FF));
  // COLORREF keeps red in its low byte, so 0x0000FF is a red frame.
  EXPECT_EQ(Pixel(0, ox + 10, oy), COLORREF(0x0000FF));
  // The frame's right side is drawn one column past the thumbnail, whose last column is ox + tw -
  // 1.
  EXPECT_EQ(Pixel(0, ox + tw, oy + 5), COLORREF(0x0000FF));
  EXPECT_EQ(Pixel(0, ox + 10, oy + 10), RGB(200, 200, 200));
  EXPECT_NE(Pixel(0, ox - 1, oy + 10), RGB(200, 200, 200));
  EXPECT_EQ(cw - tw - ox, ox + (cw - tw) % 2);
}

TEST_F(WidgetsTest, EyedropperAndReadout) {
  Image(10, 8);
  EXPECT_EQ(SampleAverageColor(3, 2, -1), 0u);
  const uint8_t* p = &image[(2 * 10 + 3) * 3];
  // Radius 0 reads one pixel, packed with red lowest: (3, 2) holds 76, 63 and 77, giving 0x4D3F4C.
  EXPECT_EQ(SampleAverageColor(3, 2, 0), uint32_t(p[0] | p[1] << 8 | p[2] << 16));
  // At the corner the clamped samples repeat the edge pixels: nine samples.
  int sum[3] = {0, 0, 0};
  // Red is 0, 0, 25 in each of three rows, so 75 / 9 = 8; green sums to 93 and gives 10; blue
  // stays 77. The expected colour is 0x4D0A08.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      for (int c = 0; c < 3; ++c) sum[c] += image[(std::max(dy, 0) * 10 + std::max(dx, 0)) * 3 + c];
  EXPECT_EQ(SampleAverageColor(0, 0, 1), uint32_t(sum[0] / 9 | (sum[1] / 9) << 8 | (sum[2] / 9) << 16));
  // 16-bit white averages to white.
  FilterContext& k = gContext;
  image16.assign(10 * 8 * 3, 32768);
  // Mode, accessors, row stride and data pointers describe one buffer and must change together. A
  // row here is 10 pixels of 3 planes of 2 bytes, 60 in all.
  k.imageMode = 11;
  InstallPixelAccessors(true);
  k.sourceRowBytes = k.targetRowBytes = 10 * 3 * 2;
  Host().inData = Host().outData = image16.data();
  EXPECT_EQ(SampleAverageColor(4, 4, 2), 0xFFFFFFu);

  // The readout with the mouse outside the preview: the neutral values.
  ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 20, 20, BS_OWNERDRAW, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(1, ClassText, "", 40, 10, 100, 10, 0, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(2, ClassText, "", 40, 22, 100, 10, 0, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(3, ClassText, "", 40, 34, 100, 20, 0, 0, 0, 3), 1);
  SetCursorPos(1500, 1100);
  PumpMessages(1);
  EXPECT_EQ(UpdateColorReadout(0, 1, 2, 3), 1);
  EXPECT_STREQ(GetControlText(1), "R: 128, G: 128, B: 128");
  EXPECT_STREQ(GetControlText(2), "H: 000, S: 000, L: 128");
  EXPECT_EQ(GetControlBackColor(0), COLORREF(0x808080));
#if !VM_PLUGIN_BUILD
  // Without the full source array there are no pixels to read, and both calls answer 0.
  FreeArray(kArrayFullSource);
  EXPECT_EQ(UpdateColorReadout(0, 1, 2, 3), 0);
  EXPECT_EQ(SampleAverageColor(4, 4, 2), 0u);
#endif
}

// Lab and CMYK pixels: the swatch and the second text show the host's RGB
// conversion; without colour services (or a refusal) the bytes stay as read.
TEST_F(WidgetsTest, ReadoutConvertsLabAndCmykThroughTheHost) {
  ASSERT_EQ(CreateControl(0, ClassButton, "", 10, 10, 20, 20, BS_OWNERDRAW, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(1, ClassText, "", 40, 10, 150, 10, 0, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(2, ClassText, "", 40, 22, 150, 10, 0, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(3, ClassText, "", 40, 34, 100, 20, 0, 0, 0, 3), 1);
  const int w = 10, h = 8;
  image.assign(size_t(w) * h * 4, 0);
  for (size_t i = 0; i < image.size(); i += 4)
    image[i] = 60, image[i + 1] = 110, image[i + 2] = 150, image[i + 3] = 20;
  ASSERT_TRUE(UseRgbImage(Host(), image, w, h));
  FilterContext& k = gContext;
  // The setup call is made for RGB images, so planes and stride are corrected afterwards to four
  // bytes per pixel, 40 per row.
  SetPixelPlanes(4, 4);
  k.sourcePlanes = k.targetPlanes = 4, k.sourceRowBytes = k.targetRowBytes = w * 4;
  // The mouse over pixel (5, 2) of the preview.
  RECT pr;
  GetWindowRect(Item(kItemPreview), &pr);
  // The preview's row is one less than the offset from the window's top, so an offset of 3 must
  // read as y = 2.
  SetCursorPos(pr.left + 5, pr.top + 3);
  PumpMessages(1);
  ASSERT_EQ(GetPreviewMouseX(), 5);
  ASSERT_EQ(GetPreviewMouseY(), 2);

#if VM_PLUGIN_BUILD
  // Static, because a lambda that becomes a plain function pointer cannot capture locals.
  static int16_t asked[2];
  Host().colorServices = [](ColorServicesInfo* info) -> OSErr {
    asked[0] = info->sourceSpace, asked[1] = info->resultSpace;
    if (info->selector != plugIncolorServicesConvertColor) return -1;
    if (info->sourceSpace == kHostSpaceLab) {
      // Lab and CMYK get different answers, so the swatch shows which source space the readout
      // asked for.
      info->colorComponents[0] = 200, info->colorComponents[1] = 100, info->colorComponents[2] = 50;
    } else {
      info->colorComponents[0] = 1, info->colorComponents[1] = 2, info->colorComponents[2] = 3;
    }
    return 0;
  };
  const bool converts = true;
#else
  const bool converts = false;  // no host: the bytes stay
#endif
  struct Case {
    int16_t mode;
    const char* text1;
    uint8_t r, g, b;  // what the host answers
  } cases[] = {{9, "L: 060, A: 110, B: 150", 200, 100, 50},
               {12, "L: 060, A: 110, B: 150", 200, 100, 50},
               {4, "C: 060, M: 110, Y: 150, K: 020", 1, 2, 3},
               {13, "C: 060, M: 110, Y: 150, K: 020", 1, 2, 3}};
  for (const Case& c : cases) {
    k.imageMode = c.mode;
    // Among these four modes 12 and 13 are the 16-bit ones, which is what the comparison with 9
    // separates.
    InstallPixelAccessors(c.mode > 9);
    if (c.mode > 9) {
      image16.assign(size_t(w) * h * 4, 0);
      // The 16-bit samples must read back as the same 8-bit numbers: 60 is stored as 7740 and
      // still shows as 060.
      for (size_t i = 0; i < image16.size(); i += 4)
        image16[i] = 60 * 129, image16[i + 1] = 110 * 129, image16[i + 2] = 150 * 129, image16[i + 3] = 20 * 129;
      k.sourceRowBytes = k.targetRowBytes = w * 8;
      Host().inData = Host().outData = image16.data();
    } else {
      // Set again for each 8-bit case, since the table alternates depths and the case before may
      // have left the 16-bit stride and pointers.
      k.sourceRowBytes = k.targetRowBytes = w * 4;
      Host().inData = Host().outData = image.data();
    }
    ASSERT_EQ(UpdateColorReadout(0, 1, 2, 3), 1) << c.mode;
    EXPECT_STREQ(GetControlText(1), c.text1) << c.mode;
    const uint8_t r = converts ? c.r : 60, g = converts ? c.g : 110, b = converts ? c.b : 150;
    char text2[64];
    std::snprintf(text2, sizeof text2, "R: %03d, G: %03d, B: %03d", r, g, b);
    EXPECT_STREQ(GetControlText(2), text2) << c.mode;
    EXPECT_EQ(GetControlBackColor(0), PackRgb(r, g, b)) << c.mode;
    EXPECT_STREQ(GetControlText(3), "x: 5\ny: 2");
#if VM_PLUGIN_BUILD
    EXPECT_EQ(asked[0], c.mode == 4 || c.mode == 13 ? kHostSpaceCmyk : kHostSpaceLab);
    EXPECT_EQ(asked[1], kHostSpaceRgb);
#endif
  }
#if VM_PLUGIN_BUILD
  // A host that refuses leaves the bytes unconverted.
  Host().colorServices = [](ColorServicesInfo*) -> OSErr { return -1; };
  // The loop ended on a 16-bit CMYK case, so the whole 8-bit Lab setup is put back first.
  k.imageMode = 9;
  InstallPixelAccessors(false);
  k.sourceRowBytes = k.targetRowBytes = w * 4;
  Host().inData = Host().outData = image.data();
  ASSERT_EQ(UpdateColorReadout(0, 1, 2, 3), 1);
  // The labels stay R, G and B although the numbers are the unconverted Lab bytes.
  EXPECT_STREQ(GetControlText(2), "R: 060, G: 110, B: 150");
  EXPECT_EQ(GetControlBackColor(0), PackRgb(60, 110, 150));
#endif
}

// Preview zoom lists, fit factor and the geometry of the visible part, without
// a dialog window: the geometry works on the host rectangles and array 95.
#include "TestSupport.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"

class PreviewGeometryTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    gDialog = FilterDialogState{};
    gDialog.paintedOnce = 1;
    gPreview = PreviewState{};
    gContext.enlargement = 1;
    gGlobals->previewRect = Rect16{0, 0, 308, 456};  // top, left, bottom, right
  }
  void TearDown() override {
    FreeArray(kArrayFullSource);
    FreeArray(kArrayPreviewSource);
    gDialog = FilterDialogState{};
    FrameworkTest::TearDown();
  }
  // An image of w x h whose pixel (x, y) holds x & 255, y & 255, (x + y) & 255.
  void MakeImage(int32_t w, int32_t h) {
    Host().filterRect = Rect16{0, 0, int16_t(h), int16_t(w)};
#if !VM_PLUGIN_BUILD
    ASSERT_EQ(AllocArray(kArrayFullSource, w, h, 3, 1), 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        SetArrayValue(kArrayFullSource, x, y, 0, x & 255);
        SetArrayValue(kArrayFullSource, x, y, 1, y & 255);
        SetArrayValue(kArrayFullSource, x, y, 2, (x + y) & 255);
      }
#endif
  }
  VRect Visible() const {
    return VRect{gPreview.visibleTop, gPreview.visibleLeft, gPreview.visibleBottom, gPreview.visibleRight};
  }
};

TEST(PreviewZoom, FitFactor) {
  struct Case {
    int32_t w, h;
    int32_t expected;
  } cases[] = {
      {4000, 3000, 10},  // max(ceil(4000/454), ceil(3000/306))
      {100, 80, 1},      // smaller than the preview
      {454, 306, 1},     // exactly the inner area
      {455, 306, 2},
      {100000, 1, 1},    // a factor that would leave no row is lowered
  };
  const Rect16 preview{0, 0, 308, 456};
  for (const Case& c : cases) {
    int32_t factor = 0;
    ComputeFitZoom(VRect{0, 0, c.h, c.w}, preview, &factor);
    EXPECT_EQ(factor, c.expected) << c.w << " x " << c.h;
  }
}

TEST(PreviewZoom, ListIndicesMapToZoomAndBack) {
  struct Case {
    int32_t index, enlargement, scale;
  } cases[] = {{0, 32, 1},  {1, 16, 1},  {2, 12, 1},  {3, 8, 1},   {4, 7, 1},   {9, 2, 1},  {11, 1, 1},
               {12, 1, 2},  {13, 1, 3},  {22, 1, 12}, {23, 1, 14}, {24, 1, 16}, {26, 1, kZoomFit}};
  for (const Case& c : cases) {
    int32_t e = 0, a = 0;
    ASSERT_TRUE(ZoomFromListIndex(c.index, &e, &a)) << c.index;
    EXPECT_EQ(e, c.enlargement) << c.index;
    EXPECT_EQ(a, c.scale) << c.index;
    EXPECT_EQ(ListIndexFromZoom(e, a), c.index);
  }
  int32_t e = 0, a = 0;
  EXPECT_FALSE(ZoomFromListIndex(10, &e, &a));
  EXPECT_FALSE(ZoomFromListIndex(25, &e, &a));
  EXPECT_FALSE(ZoomFromListIndex(27, &e, &a));
  EXPECT_FALSE(ZoomFromListIndex(-1, &e, &a));
}

TEST(PreviewZoom, ScaleFactorsTheGeometryUses) {
  struct Case {
    int32_t requested, fit, used;
  } cases[] = {{13, 5, 14}, {15, 5, 16}, {0, 5, 1}, {-3, 5, 1}, {40000, 5, 30000}, {kZoomFit, 7, 7}, {12, 5, 12}};
  for (const Case& c : cases) EXPECT_EQ(NormalisePreviewZoom(c.requested, c.fit), c.used) << c.requested;
}

TEST_F(PreviewGeometryTest, CentresScrollsAndClampsTheVisiblePart) {
  MakeImage(1000, 800);
  struct Case {
    int32_t zoom, enlargement;
    POINT scroll;
    VRect visible;  // top, left, bottom, right
    POINT scrollAfter;
  } cases[] = {
      {1, 1, {0, 0}, {246, 272, 554, 728}, {0, 0}},
      {1, 1, {100, -40}, {206, 372, 514, 828}, {100, -40}},
      // Past the edge: the rectangle stops at the image and the offset with it.
      {1, 1, {10000, -10000}, {0, 544, 308, 1000}, {272, -246}},
      // 500 x 400 scaled; the offset counts unscaled pixels.
      {2, 1, {100, 0}, {46, 44, 354, 500}, {44, 0}},
      {13, 1, {0, 0}, {0, 0, 57, 71}, {0, 0}},  // 13 is shown as 14
      {1, 4, {0, 0}, {361, 443, 438, 557}, {0, 0}},
      {kZoomFit, 1, {0, 0}, {0, 0, 266, 333}, {0, 0}},
  };
  for (const Case& c : cases) {
    gContext.enlargement = c.enlargement;
    int32_t zoom = c.zoom;
    POINT scroll = c.scroll;
    UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
    const VRect v = Visible();
    EXPECT_EQ(v.top, c.visible.top) << c.zoom << "/" << c.enlargement;
    EXPECT_EQ(v.left, c.visible.left) << c.zoom << "/" << c.enlargement;
    EXPECT_EQ(v.bottom, c.visible.bottom) << c.zoom << "/" << c.enlargement;
    EXPECT_EQ(v.right, c.visible.right) << c.zoom << "/" << c.enlargement;
    EXPECT_EQ(scroll.x, c.scrollAfter.x) << c.zoom;
    EXPECT_EQ(scroll.y, c.scrollAfter.y) << c.zoom;
    const VRect in = GetInRect(), out = GetOutRect();
    EXPECT_EQ(in.left, v.left);
    EXPECT_EQ(out.right, v.right);
    EXPECT_EQ(gContext.zoom, zoom);
    EXPECT_EQ(Host().inputRate, IntToFixed(zoom));
  }
}

#if !VM_PLUGIN_BUILD
TEST_F(PreviewGeometryTest, VisiblePartIsSubsampledIntoArray97) {
  MakeImage(1000, 800);
  int32_t zoom = 3;
  POINT scroll{30, 60};
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
  const VRect v = Visible();
  ASSERT_EQ(GetArrayDim(kArrayPreviewSource, 0), v.right - v.left);
  ASSERT_EQ(GetArrayDim(kArrayPreviewSource, 1), v.bottom - v.top);
  for (int32_t y = 0; y < v.bottom - v.top; y += 7)
    for (int32_t x = 0; x < v.right - v.left; x += 5)
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(GetArrayValue(kArrayPreviewSource, x, y, c),
                  GetArrayValue(kArrayFullSource, 3 * (v.left + x), 3 * (v.top + y), c))
            << x << "," << y;
}

TEST_F(PreviewGeometryTest, NothingBeforeTheFirstPaintOrWithoutImage) {
  int32_t zoom = 1;
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, nullptr);  // no image in 95
  EXPECT_EQ(GetArrayPointer(kArrayPreviewSource), nullptr);
  MakeImage(50, 40);
  gDialog.paintedOnce = 0;
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, nullptr);
  EXPECT_EQ(GetArrayPointer(kArrayPreviewSource), nullptr);
}

// The preview's pass is the whole scaled image while its input holds the
// visible part only: reads outside the visible part stay inside that memory.
TEST_F(PreviewGeometryTest, InputReadsStayInsideTheVisiblePart) {
  MakeImage(1000, 800);
  int32_t zoom = 1;
  POINT scroll{0, 0};
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
  gContext.dialogShown = 1;
  ASSERT_EQ(CopyArray(kArrayPreviewSource, kArrayPreviewResult), 1);
  PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
  ASSERT_EQ(gContext.renderLeft, 272);
  ASSERT_EQ(gContext.passWidth, 1000);
  gInputIsRenderArea = 1;
  // Column 0 of the pass lies left of the visible part: it reads its first column.
  EXPECT_EQ(GetInputPixel8(0, 0, 0), GetArrayValue(kArrayPreviewSource, 0, 0, 0));
  EXPECT_EQ(GetInputPixel8(999, 799, 1), GetArrayValue(kArrayPreviewSource, 455, 307, 1));
  EXPECT_EQ(GetInputPixel8(300, 250, 0), 300 & 255);
  EXPECT_EQ(GetInputPixel8(300, 250, 1), 250 & 255);
  EXPECT_EQ(GetInputPixelPacked(0, 0) & 0xFFFFFF,
            uint32_t(GetArrayValue(kArrayPreviewSource, 0, 0, 0)) |
                uint32_t(GetArrayValue(kArrayPreviewSource, 0, 0, 1)) << 8 |
                uint32_t(GetArrayValue(kArrayPreviewSource, 0, 0, 2)) << 16);
  gInputIsRenderArea = 0;
  gContext.dialogShown = 0;
  FreeArray(kArrayPreviewResult);
}
#endif

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"

namespace {
// A host whose image pixel (x, y) holds x & 255, y & 255, (x + y) & 255 and
// that delivers the rectangles asked for at the rate asked for, each fetch in
// new memory (the old is gone, as a host may free it).
struct PatternHost {
  static inline std::vector<std::vector<uint8_t>> buffers;
  static inline std::vector<VRect> fetchedIn;
  static inline int refuseFrom = 1 << 30;
  static void Fill(std::vector<uint8_t>& b, const VRect& r, int32_t rate) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    b.assign(size_t(w) * h * 3, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t ix = (r.left + x) * rate, iy = (r.top + y) * rate;
        uint8_t* p = b.data() + (size_t(y) * w + x) * 3;
        p[0] = uint8_t(ix & 255), p[1] = uint8_t(iy & 255), p[2] = uint8_t((ix + iy) & 255);
      }
  }
  static OSErr AdvanceState() {
    FilterRecord* s = gStuff;
    if (int(fetchedIn.size()) >= refuseFrom) return -108;
    const int32_t rate = s->inputRate >> 16;
    const VRect in = GetInRect(), out = GetOutRect();
    fetchedIn.push_back(in);
    s->inData = s->outData = nullptr;
    if (in.right > in.left && in.bottom > in.top) {
      buffers.emplace_back();
      Fill(buffers.back(), in, rate);
      s->inData = buffers.back().data();
      s->inRowBytes = (in.right - in.left) * 3;
    }
    if (out.right > out.left && out.bottom > out.top) {
      buffers.emplace_back();
      Fill(buffers.back(), out, rate);
      s->outData = buffers.back().data();
      s->outRowBytes = (out.right - out.left) * 3;
    }
    return 0;
  }
};
}  // namespace

// Between renders the dialog's tools read the pixel of the pass under the
// mouse: from the host's buffer past its fetch margins when it holds it, else
// from a block the host is asked for, after which the preview's buffers (and
// the output on show) are as they were. The zoomed-out, 100% and enlarged
// previews, each scrolled off the centre.
TEST_F(PreviewGeometryTest, DialogReadsFindThePixelUnderTheMouse) {
  MakeImage(1000, 800);
  FilterRecord& s = Host();
  s.planes = 3;
  s.imageMode = 3;
  s.advanceState = PatternHost::AdvanceState;
  gContext.imageMode = 3;
  gContext.dialogShown = 1;
  // Banded: the fetch carries margins of 4 pixels around the visible part.
  gContext.bandedFlag = 1;
  gContext.savedIntegers8to10[0] = 4;
  InstallPixelAccessors(false);
  SetPixelPlanes(3, 3);
  struct Case {
    int32_t zoom, enlargement;
    POINT scroll, away;  // a pass pixel well outside the fetch
  } cases[] = {{2, 1, {120, -60}, {1, 397}}, {1, 1, {-200, 90}, {10, 20}}, {1, 3, {150, 100}, {100, 700}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom * 10 + c.enlargement);
    PatternHost::fetchedIn.clear();
    PatternHost::refuseFrom = 1 << 30;
    gContext.enlargement = c.enlargement;
    int32_t zoom = c.zoom;
    POINT scroll = c.scroll;
    UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
    ASSERT_EQ(PatternHost::fetchedIn.size(), 1u);
    // What a render leaves: the pass is the scaled image, the area the visible part.
    const VRect v = Visible();
    gContext.passWidth = 1000 / zoom, gContext.passHeight = 800 / zoom;
    gContext.renderLeft = v.left, gContext.renderTop = v.top;
    gContext.renderRight = v.right, gContext.renderBottom = v.bottom;
    gInputWindow = InputWindow{};
    auto expect = [&](int32_t x, int32_t y) {
      EXPECT_EQ(GetInputPixel8(x, y, 0), (x * zoom) & 255) << x << "," << y;
      EXPECT_EQ(GetInputPixel8(x, y, 1), (y * zoom) & 255) << x << "," << y;
      EXPECT_EQ(GetInputPixel8(x, y, 2), (x * zoom + y * zoom) & 255) << x << "," << y;
      EXPECT_EQ(GetInputPixelPacked(x, y) & 0xFFFFFF, uint32_t((x * zoom) & 255) | uint32_t((y * zoom) & 255) << 8 |
                                                          uint32_t((x * zoom + y * zoom) & 255) << 16);
    };
    // Inside the visible part and inside the margins: no fetch.
    expect(v.left + 3, v.top + 5);
    expect(v.right - 1, v.bottom - 1);
    expect(v.left - 4, v.top - 2);
    EXPECT_EQ(PatternHost::fetchedIn.size(), 1u);
    // Far outside: a block around the pixel, then the preview's fetch again.
    uint8_t* shown = static_cast<uint8_t*>(s.outData);
    ASSERT_NE(shown, nullptr);
    shown[0] = 7, shown[1] = 8, shown[2] = 9;  // the rendered output on show
    const VRect inBefore = GetInRect(), outBefore = GetOutRect();
    const int32_t farX = c.away.x, farY = c.away.y;
    ASSERT_TRUE(farX < v.left - 4 || farX >= v.right + 4 || farY < v.top - 4 || farY >= v.bottom + 4);
    expect(farX, farY);
    ASSERT_EQ(PatternHost::fetchedIn.size(), 3u);
    EXPECT_LE(PatternHost::fetchedIn[1].left, farX);
    EXPECT_GT(PatternHost::fetchedIn[1].right, farX);
    const VRect inAfter = GetInRect(), outAfter = GetOutRect();
    EXPECT_TRUE(inAfter.left == inBefore.left && inAfter.top == inBefore.top && inAfter.right == inBefore.right &&
                inAfter.bottom == inBefore.bottom);
    EXPECT_TRUE(outAfter.left == outBefore.left && outAfter.bottom == outBefore.bottom);
    EXPECT_EQ(Host().inputRate, IntToFixed(zoom));
    const uint8_t* again = static_cast<const uint8_t*>(s.outData);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 7);
    EXPECT_EQ(again[2], 9);
    // The block serves its neighbours; the visible part still reads from the host's buffer.
    expect(farX + (farX > 10 ? -5 : 5), farY + (farY > 10 ? -6 : 6));
    expect(v.left + 10, v.top + 10);
    EXPECT_EQ(PatternHost::fetchedIn.size(), 3u);
    // While a render prepares nothing is fetched: the nearest pixel held.
    gPreview.rendering = 1;
    const int32_t beyond = std::min(v.right + 30, gContext.passWidth - 1);
    if (beyond >= v.right + 4) EXPECT_EQ(GetInputPixel8(beyond, v.top, 0), ((v.right + 3) * zoom) & 255);
    gPreview.rendering = 0;
    EXPECT_EQ(PatternHost::fetchedIn.size(), 3u);
  }
  // A host that refuses the block: 0, and nothing else changes.
  {
    PatternHost::fetchedIn.clear();
    gContext.enlargement = 1;
    int32_t zoom = 1;
    POINT scroll{0, 0};
    UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
    const VRect v = Visible();
    gContext.passWidth = 1000, gContext.passHeight = 800;
    gContext.renderLeft = v.left, gContext.renderTop = v.top;
    gContext.renderRight = v.right, gContext.renderBottom = v.bottom;
    PatternHost::refuseFrom = 1;
    gGlobals->result = 0;
    EXPECT_EQ(GetInputPixel8(2, 2, 0), 0);
    // The preview's buffers could not be had again: nothing is read from them.
    EXPECT_EQ(gGlobals->result, -108);
    EXPECT_EQ(GetInputPixel8(v.left + 1, v.top + 1, 0), 0);
  }
  // After a full-size request the preview's access comes back with the pass
  // the scaled image again, so mouse positions keep counting in it.
  {
    PatternHost::refuseFrom = 1 << 30;
    gGlobals->result = 0;
    int32_t zoom = 2;
    POINT scroll{40, 40};
    UpdatePreviewGeometry(gGlobals, &zoom, zoom, &scroll);
    gContext.passWidth = 500, gContext.passHeight = 400;
    const VRect v = Visible();
    ASSERT_EQ(requestRect(0, 0, 999, 799, 1), 1);
    EXPECT_EQ(GetInputPixel8(900, 700, 1), 700 & 255);  // full size during the request
    ASSERT_EQ(SetPixelAccessFromHost(), 1);
    EXPECT_EQ(gContext.passWidth, 500);
    EXPECT_EQ(gContext.passHeight, 400);
    EXPECT_EQ(gContext.renderLeft, v.left);
    EXPECT_EQ(GetInputPixel8(v.left + 7, v.top + 9, 0), ((v.left + 7) * 2) & 255);
    EXPECT_EQ(GetInputPixel8(3, 4, 2), (6 + 8) & 255);
  }
  gContext.bandedFlag = 0;
  gContext.dialogShown = 0;
  gInputWindow = InputWindow{};
  s.advanceState = nullptr;
  PatternHost::buffers.clear();
}
#endif

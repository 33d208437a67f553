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

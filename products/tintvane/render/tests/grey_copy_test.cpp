// The grey and channel copies in a 256-control variant (as Keenforge links
// them): the luminance weights, 16-bit white, grey modes, the repeated border
// and the thread counts.
#include "products/tintvane/render/GreyCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/ParameterBlock.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

namespace {

// A w x h image of the given pixels (planes values per pixel) as the pass's input.
void SetImage(int32_t w, int32_t h, bool sixteen, int32_t mode, const std::vector<int32_t>& px, int32_t planes = 3) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  AllocParameterBlock();
  AllocArray(kArrayFullSource, w, h, planes, sixteen ? 2 : 1);
  AllocArray(kArrayFullResult, w, h, planes, sixteen ? 2 : 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < planes; ++c)
        SetArrayValue(kArrayFullSource, x, y, c, px[(size_t(y) * w + x) * planes + c]);
  gContext.imageMode = mode;
  gContext.hostImageWidth = w, gContext.hostImageHeight = h;
  gContext.zoom = 1;
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(mode, planes);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
}

TEST(TintvaneGreyCopy, WeightsWhiteAndGreyModes) {
  SetImage(4, 1, false, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  ASSERT_TRUE(AllocWorkArray(30, 4, 1, 1, 1, 0));
  EXPECT_EQ(GreyCopyThreads(30, -1, 0), 1);
  EXPECT_EQ(GetArrayValue(30, 0, 0, 0), 76);
  EXPECT_EQ(GetArrayValue(30, 1, 0, 0), 149);
  EXPECT_EQ(GetArrayValue(30, 2, 0, 0), 29);
  EXPECT_EQ(GetArrayValue(30, 3, 0, 0), 255);
  SetImage(2, 1, true, 11, {32768, 32768, 32768, 128, 0, 0});
  ASSERT_TRUE(AllocWorkArray(30, 2, 1, 1, 2, 0));
  EXPECT_EQ(GreyCopyThreads(30, -1, 1), 1);
  EXPECT_EQ(GetArrayValue(30, 0, 0, 0), 32768);
  EXPECT_EQ(GetArrayValue(30, 1, 0, 0), 38);
  // A Lab image (mode 9): channel 0 as it is.
  SetImage(1, 1, false, 9, {200, 10, 90});
  ASSERT_TRUE(AllocWorkArray(30, 1, 1, 1, 1, 0));
  GreyCopyThreads(30, -1, 0);
  EXPECT_EQ(GetArrayValue(30, 0, 0, 0), 200);
}

TEST(TintvaneGreyCopy, BorderRepeatsTheEdgeAndThreadsAgree) {
  const int32_t w = 23, h = 17;
  std::vector<int32_t> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = int32_t((i * 37 + i / 7) % 256);
  SetImage(w, h, false, 3, px);
  ASSERT_TRUE(AllocWorkArray(30, w, h, 1, 1, 5));
  ASSERT_TRUE(AllocWorkArray(31, w, h, 1, 1, 5));
  SetCpuCountOverride(1);
  GreyCopyThreads(30, -1, 1);
  SetCpuCountOverride(32);  // capped at 16 threads
  GreyCopyThreads(31, -1, 1);
  SetCpuCountOverride(0);
  for (int32_t y = -5; y < h + 5; ++y)
    for (int32_t x = -5; x < w + 5; ++x) {
      ASSERT_EQ(GetArrayValue(30, x, y, 0), GetArrayValue(31, x, y, 0)) << x << "," << y;
      const int32_t cx = std::clamp(x, 0, w - 1), cy = std::clamp(y, 0, h - 1);
      const size_t i = (size_t(cy) * w + cx) * 3;
      ASSERT_EQ(GetArrayValue(30, x, y, 0), (299 * px[i] + 587 * px[i + 1] + 114 * px[i + 2]) / 1000) << x << "," << y;
    }
  // A source array of three planes instead of the image.
  ASSERT_TRUE(AllocWorkArray(32, w, h, 3, 1, 5));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) SetArrayValue(32, x, y, c, c == 1 ? 255 : 0);
  GreyCopyThreads(31, 32, 1);
  EXPECT_EQ(GetArrayValue(31, -3, -3, 0), 149);
}

// Every 8-bit colour once (the vector rows' quotients), rows read from three
// pixels left of the image to five right of it (the repeated edge, the rows'
// ends at any offset).
TEST(TintvaneGreyCopy, EveryColourHasItsGrey) {
  const int32_t w = 4096, h = 4096;
  std::vector<int32_t> px(size_t(w) * h * 3);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    px[i * 3] = int32_t(i >> 16), px[i * 3 + 1] = int32_t((i >> 8) & 255), px[i * 3 + 2] = int32_t(i & 255);
  SetImage(w, h, false, 3, px);
  std::vector<uint8_t> row(size_t(w) + 8);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t left = -3 + y % 4, n = w + 8 - y % 4 - y % 5;
    GreyOfInputRow(y, left, n, 1, row.data(), 1);
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = (size_t(y) * w + size_t(std::clamp(left + i, 0, w - 1))) * 3;
      ASSERT_EQ(row[size_t(i)], (299 * px[at] + 587 * px[at + 1] + 114 * px[at + 2]) / 1000) << left + i << "," << y;
    }
  }
}

// The grey copy's bytes pinned: RGB with three and four planes a pixel (the
// vector rows' strides), 8 and 16 bits, one thread and several, a border.
TEST(TintvaneGreyCopy, GreyCopiesKeepTheirPinnedBytes) {
  struct Case {
    int32_t planes;
    bool sixteen;
    uint64_t hash;
  };
  const Case cases[] = {{3, false, 9613117675490062107ull}, {4, false, 5408358340540684503ull},
                       {3, true, 6941099176978508983ull}, {4, true, 16005934670793513605ull}};
  const int32_t w = 203, h = 37;
  for (const Case& c : cases) {
    std::vector<int32_t> px(size_t(w) * h * c.planes);
    uint32_t s = 7;
    for (int32_t& v : px) s = s * 1103515245u + 12345u, v = int32_t(s >> (c.sixteen ? 17 : 24));
    SetImage(w, h, c.sixteen, c.sixteen ? 11 : 3, px, c.planes);
    for (int32_t threads : {1, 5}) {
      ASSERT_TRUE(AllocWorkArray(30, w, h, 1, c.sixteen ? 2 : 1, 3));
      SetCpuCountOverride(threads);
      EXPECT_EQ(GreyCopyThreads(30, -1, threads > 1), 1);
      SetCpuCountOverride(0);
      uint64_t hash = 1469598103934665603ull;
      for (int32_t y = -3; y < h + 3; ++y)
        for (int32_t x = -3; x < w + 3; ++x) hash = (hash ^ uint64_t(GetArrayValue(30, x, y, 0))) * 1099511628211ull;
      EXPECT_EQ(hash, c.hash) << c.planes << " planes, " << (c.sixteen ? 16 : 8) << " bits, " << threads << " threads";
    }
  }
}

TEST(TintvaneGreyCopy, BadArraysAndTheChannelCopy) {
  SetImage(3, 2, false, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  EXPECT_EQ(GreyCopyThreads(44, -1, 1), 0);   // missing
  EXPECT_EQ(GreyCopyThreads(120, -1, 1), 0);  // above 99
  ASSERT_TRUE(AllocWorkArray(30, 3, 2, 1, 4, 0));
  EXPECT_EQ(GreyCopyThreads(30, -1, 1), 0);  // 4-byte elements
  gWorkerArgs[0] = 30, gWorkerArgs[1] = -1;
  EXPECT_EQ(GreyCopyWorker(0), 0);
  EXPECT_EQ(CopyChannelToBuffer(100), 0);
  ASSERT_EQ(GetArrayPointer(33), nullptr);
  EXPECT_EQ(CopyChannelToBuffer(33), 1);  // allocated and filled in one call
  EXPECT_EQ(GetArrayDim(33, 2), 3);
  EXPECT_EQ(GetArrayValue(33, 2, 1, 2), 18);
  EXPECT_EQ(GetArrayValue(33, 0, 0, 1), 2);
}

}  // namespace

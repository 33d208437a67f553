// The kernels' edge cases natively; check_kernels.py compares their values
// with numpy and OpenCV.
#include "products/keenforge/shared/threads/KfKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Runs the kernels on small arrays whose results can be worked out by hand, and checks refused
// sizes, clamping and empty shares. A Store owns the samples and gives the kernels a view of them,
// while the noise and chroma tests use plain arrays. Where a kernel has a faster form, the test
// compares it with the plain formula or with single samples.
struct Store {
  std::vector<uint16_t> words;
  std::vector<uint8_t> bytes;
  FieldView view;
  Store(int32_t w, int32_t h, int32_t eb, int32_t planes = 1) {
    view.xSize = w, view.ySize = h, view.planes = planes, view.elementBytes = eb;
    // Only the vector matching the element size is filled, and view.data points into it. Copying a
    // Store or resizing that vector would leave the view pointing at the wrong memory.
    if (eb == 2) words.assign(size_t(w) * h * planes, 0), view.data = words.data();
    else bytes.assign(size_t(w) * h * planes, 0), view.data = bytes.data();
  }
  void Set(int32_t i, int32_t v) {
    if (view.elementBytes == 2) words[size_t(i)] = uint16_t(v);
    else bytes[size_t(i)] = uint8_t(v);
  }
  int32_t Get(int32_t i) const { return view.elementBytes == 2 ? words[size_t(i)] : bytes[size_t(i)]; }
};

TEST(KeenforgeKernels, EdgeMapWithAnEmptyRectangleStillWritesTheMap) {
  Store src(6, 5, 1), dst(6, 5, 1);
  // Columns 0 to 2 hold 10 and columns 3 to 5 hold 200, so the only step lies between columns 2
  // and 3.
  for (int32_t i = 0; i < 30; ++i) src.Set(i, (i % 6) > 2 ? 200 : 10);
  const KfEdgeTally t = SobelRows(src.view, dst.view, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(EdgeMean(&t, 1), 0);
  // |gx| = 4 * 190 at the step: trunc(760) * 255 / 360 = 538, clamped to 255.
  EXPECT_EQ(dst.Get(1 * 6 + 2), 255);
  // Both neighbours of column 1 hold 10, so there is no gradient here.
  EXPECT_EQ(dst.Get(1 * 6 + 1), 0);
  EXPECT_EQ(dst.Get(0 * 6 + 2), 0);  // outermost row untouched
}

TEST(KeenforgeKernels, TheRingRepeatsItsInnerNeighbours) {
  Store f(5, 4, 2);
  // The ring starts with a value found nowhere in the expected result, so any ring cell left
  // unwritten shows up.
  for (int32_t i = 0; i < 20; ++i) f.Set(i, 60000);  // what an allocation may hold
  for (int32_t y = 1; y < 3; ++y)
    for (int32_t x = 1; x < 4; ++x) f.Set(y * 5 + x, y * 10 + x);
  FillEdgeRing(f.view);
  // Each ring cell takes the nearest inner value, row by row: the inner row 11, 12, 13 becomes 11,
  // 11, 12, 13, 13, and the top and bottom rows repeat their inner neighbours, corners included.
  const int32_t expect[20] = {11, 11, 12, 13, 13, 11, 11, 12, 13, 13, 21, 21, 22, 23, 23, 21, 21, 22, 23, 23};
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(f.Get(i), expect[i]) << i;
  // Two columns leave no inner cell to repeat, so the whole array must become 0.
  Store thin(2, 7, 1);
  for (int32_t i = 0; i < 14; ++i) thin.Set(i, 9);
  FillEdgeRing(thin.view);
  for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(thin.Get(i), 0);
}

TEST(KeenforgeKernels, TinyAndUnusableViewsAreRefused) {
  // Each size has a side shorter than 3, so no pixel has all eight neighbours.
  for (const auto& size : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1}, std::pair{1, 3}}) {
    Store src(size.first, size.second, 2), dst(size.first, size.second, 2);
    const KfEdgeTally t = SobelRows(src.view, dst.view, 1, -1, 9, -1, 9, 0, 1);
    EXPECT_EQ(t.count, 0);
    std::vector<int64_t> counters;
    HistogramRows(src.view, 0, 1, counters);
    // The table for two-byte samples has its full length, indices 0 to 32768, even for these
    // sizes.
    EXPECT_EQ(counters.size(), 32769u);
  }
  FieldView none;
  Store dst(3, 3, 1);
  EXPECT_EQ(SobelRows(none, dst.view, 0, 0, 9, 0, 9, 0, 1).count, 0);
  Store wide(3, 3, 1);
  // The storage still holds nine single bytes, so the kernel must refuse the size before it reads
  // any sample.
  wide.view.elementBytes = 4;
  EXPECT_EQ(SobelRows(wide.view, dst.view, 0, 0, 9, 0, 9, 0, 1).count, 0);
}

TEST(KeenforgeKernels, LevelOfAFlatArrayAndOfAThreadWithNoRows) {
  Store f(10, 10, 1);
  for (int32_t i = 0; i < 100; ++i) f.Set(i, 77);
  std::vector<int64_t> c;
  HistogramRows(f.view, 0, 1, c);
  // A flat 77 gives 255 - 78 = 177: the level is one past the value, then inverted.
  EXPECT_EQ(HistogramResult(c, 100, 1), 255 - 78);
  std::vector<int64_t> empty;
  // Share 20 of 21 over ten rows gets none, and a total of 0 must still give a level.
  HistogramRows(f.view, 20, 21, empty);  // no rows
  EXPECT_EQ(HistogramLevel(empty, 0), 0);
  Store big(4, 4, 2);
  for (int32_t i = 0; i < 16; ++i) big.Set(i, 60000);  // beyond the table counts at its top
  std::vector<int64_t> t;
  HistogramRows(big.view, 0, 1, t);
  EXPECT_EQ(t[32768], 16);
  EXPECT_EQ(HistogramResult(t, 16, 2), 0);
}

TEST(KeenforgeKernels, MedianOfRadiusZeroCopiesAndOfAOnePixelGridRepeats) {
  Store src(5, 4, 1, 3), dst(5, 4, 1, 3);
  // 53 is odd, so these 60 samples are all different and a misplaced one cannot go unnoticed.
  for (int32_t i = 0; i < 60; ++i) src.Set(i, (i * 53) % 256);
  KfGrid g{src.view.data, 5, 4, 3, 1};
  MedianRows(g, false, 0, dst.view, 0, 0, 3, 0, 1);
  EXPECT_EQ(dst.bytes, src.bytes);
  Store one(1, 1, 2), out(1, 1, 2);
  one.Set(0, 40000);
  KfGrid g1{one.view.data, 1, 1, 1, 2};
  // The window reaches far outside the single pixel and sees only its repeats, so the median is
  // that pixel, limited from 40000 to 32640.
  MedianRows(g1, true, 6, out.view, 0, 0, 1, 0, 1);
  EXPECT_EQ(out.Get(0), 32640);
  // A radius far beyond any setting is bounded, not a hang.
  MedianRows(g1, true, 1 << 30, out.view, 0, 0, 1, 0, 1);
  EXPECT_EQ(out.Get(0), 32640);
}

TEST(KeenforgeKernels, NoiseEdgeCases) {
  uint32_t s = 1;
  for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(KfNoiseSample(&s, 128, 0, 0, 255), 128);
  uint32_t p = 99;
  EXPECT_EQ(KfNoiseSample(&p, 128, 2, 0, 255), 128);
  EXPECT_EQ(p, 99u);  // no draw
  uint32_t g = 5;
  bool spread = false;
  // Once one sample differs from the mean the short circuit stops drawing; one in 200 is enough.
  for (int32_t i = 0; i < 200; ++i) spread = spread || KfNoiseSample(&g, 128, 1, 0, 255) != 128;
  EXPECT_TRUE(spread);  // the fixed term
  uint32_t l = 7;
  for (int32_t i = 0; i < 20000; ++i) {
    // A mean close to the top with a large amount pushes samples past the limit, so the clamp is
    // really exercised.
    const int32_t v = KfNoiseSample(&l, 250, 3, 400, 255);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
  }
  // Bad means and amounts stay in range.
  uint32_t b = 3;
  // Type 9 stands outside the types 0 to 3 used elsewhere and must keep to the range as well.
  for (const int32_t type : {0, 1, 2, 3, 9})
    for (const int32_t mean : {-5000, 0, 40000})
      for (const int32_t amount : {-100, 1, 100000}) {
        const int32_t v = KfNoiseSample(&b, mean, type, amount, 32768);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32768);
      }
}

// A run of samples draws and answers as the single samples one after another,
// for every type and for means and amounts in and out of range.
// The chroma row's vector and plain forms give the formula's quotients (rounded
// toward zero, negative ones included) and clamp at both ends, for rows whose
// length is no multiple of the vectors.
TEST(KeenforgeKernels, ChromaRowsAreTheFormulasQuotients) {
  for (const bool avx2 : {true, false})
    for (const int32_t bytes : {1, 2}) {
      const int32_t top = bytes == 1 ? 255 : 32768, mid = bytes == 1 ? 128 : 16384, limit = bytes == 1 ? 255 : 65535;
      std::vector<int32_t> px;
      uint32_t s = 11;
      // The first four pixels alternate 0 and top to reach both clamps. In bytes, pixel 0 is (0,
      // 255, 0): -84405 / 500 truncates to -168, plus 128 is -40, clamped to 0. Pixel 1 is (255,
      // 0, 255): 168 + 128 = 296, clamped to 255.
      for (int32_t i = 0; i < 3 * 1003; ++i) px.push_back(i < 12 ? (i % 2 ? top : 0) : int32_t(KfNoiseDraw(&s)) % (top + 1));
      std::vector<uint8_t> out(size_t(2) * 1003 * bytes);
      KfVectorRowsWithoutAvx2(!avx2);
      KfChromaRgbRow(px.data(), 1003, mid, bytes, out.data());
      // Restored before the comparisons, because a failing ASSERT leaves the test at once and
      // would otherwise carry the setting into later tests.
      KfVectorRowsWithoutAvx2(false);
      for (int32_t x = 0; x < 1003; ++x) {
        const int32_t R = px[3 * x], G = px[3 * x + 1], B = px[3 * x + 2];
        const int32_t want[2] = {std::clamp((500 * B - 331 * G - 169 * R) / 500 + mid, 0, limit),
                                 std::clamp((500 * R - 419 * G - 81 * B) / 500 + mid, 0, limit)};
        for (int32_t c = 0; c < 2; ++c) {
          const size_t i = size_t(2 * x + c);
          // The two planes are interleaved by pixel; two-byte values are put together low byte
          // first.
          const int32_t got = bytes == 1 ? out[i] : out[2 * i] | out[2 * i + 1] << 8;
          ASSERT_EQ(got, want[c]) << (avx2 ? "avx2 " : "plain ") << bytes << " bytes, pixel " << x << " plane " << c;
        }
      }
    }
}

TEST(KeenforgeKernels, TheStateBeforeADrawMakesThatDraw) {
  // Covers each value from 0 to 32767, and ASSERT stops at the first mismatch.
  for (int32_t d = 0; d < 32768; ++d) {
    uint32_t state = KfNoiseStateBefore(d);
    ASSERT_EQ(KfNoiseDraw(&state), d);
  }
}

TEST(KeenforgeKernels, NoiseRunsAreTheSingleSamplesInOrder) {
  for (const int32_t type : {0, 1, 2, 3})
    for (const int32_t mean : {-40, 0, 128, 30000})
      for (const int32_t amount : {0, 7, 30, 5000}) {
        // Both forms start from the same state, so equal samples and an equal final state show
        // that the run consumes the generator just as 97 single calls do.
        uint32_t one = 11, run = 11;
        int32_t values[97];
        KfNoiseSamples(&run, mean, type, amount, 32768, 97, values);
        for (int32_t i = 0; i < 97; ++i)
          ASSERT_EQ(values[i], KfNoiseSample(&one, mean, type, amount, 32768))
              << "type " << type << " mean " << mean << " amount " << amount << " sample " << i;
        EXPECT_EQ(run, one);
      }
}

}  // namespace

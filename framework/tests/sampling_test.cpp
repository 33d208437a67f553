// Sampling, the fill and resample routines, random numbers, thumbnails, brush
// tips, bitmaps and the numeric helpers.
#include "TestSupport.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

class SamplingTest : public FrameworkTest {
 protected:
  void TearDown() override {
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    // An override of 0 hands the thread count back to the machine; the tests set it to fixed
    // numbers.
    SetCpuCountOverride(0);
    FrameworkTest::TearDown();
  }
  // 4 x 3, one plane, value 10 * x + 100 * y.
  static void Ramp(int32_t slot, int32_t bytes) {
    ASSERT_EQ(AllocArray(slot, 4, 3, 2, bytes), 1);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        SetArrayValue(slot, x, y, 0, 10 * x + 100 * y);
        // Plane 1 is 1 everywhere, so a sample taken from the wrong plane is easy to tell from the
        // ramp.
        SetArrayValue(slot, x, y, 1, 1);
      }
  }
};

TEST_F(SamplingTest, SampleArrayModes) {
  Ramp(1, 2);
  // Positions outside the array clamp to its edge, and an unknown mode or plane gives 0. Between
  // pixels the modes differ: at (0.5, 0) mode 3 gives the mean of 0 and 10, which is 5, while mode
  // 1 gives 2. At (0.5, 0.5) mode 2 gives (0 + 10 + 100 + 110) / 4 = 55.
  struct Case {
    double x, y;
    int32_t plane, mode, expected;
  } cases[] = {
      {-2.5, 1.9, 0, 0, 100},  // nearest: (0, 1)
      {9.0, 9.0, 0, 0, 230},
      {3.0, 1.0, 0, 3, 130},  // last column used twice
      {3.0, 1.0, 0, 1, 130},  {3.0, 1.0, 0, 2, 130}, {2.0, 2.0, 0, 4, 220},
      {0.5, 0.0, 0, 3, 5},    {0.5, 0.0, 0, 1, 2},   {0.5, 0.5, 0, 2, 55},  {0.5, 0.0, 0, -1, 5},
      {1.5, 1.0, 0, 4, 115},  {1.0, 1.0, 0, 5, 0},   {1.0, 1.0, 2, 0, 0},   {1.0, 1.0, -1, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SampleArray(1, c.x, c.y, c.plane, c.mode), c.expected) << c.x << "," << c.y << " mode " << c.mode;
  // The remembered weights do not leak into another plane or array size.
  EXPECT_EQ(SampleArray(1, 0.5, 0.0, 1, 3), 1);
  ASSERT_EQ(AllocArray(2, 2, 2, 1, 8), 1);
  EXPECT_EQ(SampleArray(2, 0, 0, 0, 0), 0);
  // Slot 3 holds no array, which reads as 0.
  EXPECT_EQ(SampleArray(3, 0, 0, 0, 0), 0);
}

TEST_F(SamplingTest, GeneratorSequenceAndPerThreadSeeds) {
  SeedRandom(1);
  // These are the values of the Microsoft C runtime's rand after srand(1): the state becomes state
  // * 214013 + 2531011 and bits 16 to 30 are returned. From seed 1 the state is 2745024, and
  // 2745024 / 65536 gives 41.
  EXPECT_EQ(NextRandom(), 41);
  EXPECT_EQ(NextRandom(), 18467);
  EXPECT_EQ(NextRandom(), 6334);
  SeedRandom(0);
  EXPECT_EQ(NextRandom(), 38);
  SeedRandom(7);
  const int32_t r = NextRandom();
  SeedRandom(7);
  // The result is the argument plus the next draw of the current sequence, hence the same seed on
  // both sides.
  EXPECT_EQ(ReseedRandom(100), 100 + r);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    // The bounds are given in reverse order and both belong to the range, which makes 3..10 eight
    // values.
    const int32_t v = RandomInRange(10, 3);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 10);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 8u);
  double sum = 0;
  for (int i = 0; i < 20000; ++i) {
    const int32_t v = GaussianRandom(255);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 255);
    sum += v;
  }
  // The middle is 255 / 2 = 127 in integers. Single values spread by about 52, so the mean of
  // 20000 strays by roughly 0.4 and a margin of 3 is ample.
  EXPECT_NEAR(sum / 20000, 127, 3);
  for (int i = 0; i < 2000; ++i) ASSERT_LE(GaussianRandom(32768), 32768);
}

// The Box-Muller step as written out: two draws, log, sqrt, cos and sin per value.
static int32_t DirectGaussian(int32_t maximum) {
  // The first draw sets the radius and the second the angle. Exchanging them would keep the
  // distribution but change every value of a seeded sequence.
  double u = (NextRandom() & 32767) / 32767.0;
  // The logarithm of 0 is minus infinity. Taking 1 instead gives radius 0, so the result is the
  // middle value.
  if (u == 0.0) u = 1.0;
  const double r = std::sqrt(-2.0 * std::log(u));
  const double t = (NextRandom() & 32767) / 32767.0 * 2.0 * std::numbers::pi;
  const int32_t half = maximum / 2;
  // The factor for 32768 is 32768 / 600, a tenth of what the general rule gives. With sqrt(16384)
  // = 128 the cosine term then spreads by about 6990; the general rule would give 69905 and push
  // most values into the clamp.
  const double k = maximum == 32768 ? 54.61333333333334 : maximum / 60.0;
  // The results are compared for exact equality, so even a regrouping of these floating-point
  // operations could turn a rounding the other way.
  const double v = std::cos(t) * r * std::sqrt(double(half)) * k + half + std::sin(t) * r * 20.0;
  if (v < 0) return 0;
  if (v > maximum) return maximum;
  // The clamps come first, so v is not negative here and adding 0.5 before the cast rounds to the
  // nearest integer.
  return int32_t(v + 0.5);
}

// The table form gives the direct formula's values and leaves the generator
// where the direct form leaves it; a million draws reach every radius and angle.
TEST_F(SamplingTest, GaussianRandomEqualsTheDirectFormulaDrawForDraw) {
  struct Case {
    int32_t maximum, draws;
    uint32_t seed;
  };
  // The first case makes 1048576 values, about 32 for each of the 32768 possible radius draws.
  // Maximum 1 and 0 make the middle 0, so the cosine term vanishes and only the sine term is left.
  const Case cases[] = {{32768, 1 << 20, 1}, {255, 60000, 4095u * 3 + 99}, {65535, 60000, 0x9E3779B9u}, {1, 5000, 7},
                        {0, 5000, 8},        {1000, 60000, 123456}};
  for (const Case& c : cases) {
    std::vector<int32_t> want(size_t(c.draws)), got(size_t(c.draws));
    SeedRandom(c.seed);
    for (int32_t& v : want) v = DirectGaussian(c.maximum);
    // One draw past the end: it matches below only if both forms used up the same number of draws.
    const int32_t nextWanted = NextRandom();
    SeedRandom(c.seed);
    for (int32_t& v : got) v = GaussianRandom(c.maximum);
    EXPECT_EQ(NextRandom(), nextWanted) << c.maximum;
    int64_t mismatches = 0;
    // Mismatches are counted, so a broken table gives one message per case and not up to a
    // million.
    for (size_t i = 0; i < want.size(); ++i) mismatches += want[i] != got[i];
    EXPECT_EQ(mismatches, 0) << "maximum " << c.maximum;
  }
  // Both ends matter: draw 0 takes the replaced value 1, and draw 32767 gives radius 0 and a full
  // turn of 2 pi.
  for (int32_t draw : {0, 1, 16383, 32767}) {
    double u = draw / 32767.0;
    if (u == 0.0) u = 1.0;
    EXPECT_EQ(GaussianRadius(draw), std::sqrt(-2.0 * std::log(u))) << draw;
    EXPECT_EQ(GaussianAngle(draw), draw / 32767.0 * 2.0 * std::numbers::pi) << draw;
  }
}

TEST_F(SamplingTest, NoiseDependsOnlyOnTheThreadCountAndTheSeed) {
  const int32_t w = 19, h = 23;
  auto fill = [&](int32_t n, int32_t colourMode, int32_t planes) {
    SetCpuCountOverride(n);
    EXPECT_EQ(AllocArray(12, w, h, planes, 2), 1);
    FillArray(12, 0);
    // The worker reads its settings by position: slot, width, height, colour mode, seed and
    // maximum.
    const int32_t p[] = {12, w, h, colourMode, 777, 32768};
    std::copy(p, p + 6, gWorkerParams);
    RunOnAllThreads(NoiseFillWorker, 1, 1);
    const auto* d = static_cast<const uint16_t*>(GetArrayPointer(12));
    // The values are copied out because the next fill allocates slot 12 anew.
    return std::vector<uint16_t>(d, d + w * h * planes);
  };
  // The list is built before the first override, so its last entry is the machine's own count.
  for (int32_t n : {1, 2, GetCpuCount()}) {
    const auto a = fill(n, 0, 1);
    EXPECT_EQ(fill(n, 0, 1), a) << n;
    // Rows of thread i come from seed i * 4095 + 777, in row order.
    for (int32_t i = 0; i < std::min(n, h); ++i) {
      // Thread i fills rows i, i + n, i + 2n and so on from one running sequence. With two
      // threads, thread 1 starts at seed 4872 and fills rows 1, 3, up to 21. The picture therefore
      // changes with the thread count, and a threaded change must keep this row order.
      SeedRandom(uint32_t(i) * 4095u + 777u);
      for (int32_t y = i; y < h; y += n)
        for (int32_t x = 0; x < w; ++x) ASSERT_EQ(a[size_t(y * w + x)], GaussianRandom(32768)) << n << " " << y;
    }
    // Colour noise: three values in turn after the monochrome plane.
    const auto c = fill(n, 50, 4);
    // Row 0 belongs to thread 0, whose seed is 777 itself. The colour values start right at that
    // seed, so no draws for plane 0 come before them.
    SeedRandom(777);
    for (int32_t x = 0; x < w; ++x)
      for (int32_t p = 1; p <= 3; ++p) ASSERT_EQ(c[size_t(x * 4 + p)], GaussianRandom(32768));
    // Colour mode 100 with three planes has no monochrome plane in front: the colour values begin
    // at plane 0.
    const auto only = fill(n, 100, 3);
    SeedRandom(777);
    for (int32_t x = 0; x < w; ++x)
      for (int32_t p = 0; p < 3; ++p) ASSERT_EQ(only[size_t(x * 3 + p)], GaussianRandom(32768));
  }
}

TEST_F(SamplingTest, PatternsAndLevels) {
  ASSERT_EQ(AllocArray(13, 4, 4, 1, 1), 1);
  struct Case {
    int32_t pattern, x, y, expected;
  } cases[] = {{1, 0, 0, 0}, {1, 1, 0, 255}, {1, 1, 1, 254}, {2, 0, 0, 255}, {2, 1, 0, 0}, {2, 1, 1, 255},
               {3, 1, 1, 0}, {3, 0, 1, 128}, {4, 1, 1, 255}, {4, 1, 0, 0}};
  // Four rows do not divide evenly among three threads, and the result must be the same as with
  // one.
  for (int32_t n : {1, 3}) {
    SetCpuCountOverride(n);
    for (const Case& c : cases) {
      gWorkerParams[0] = 13;
      gWorkerParams[1] = c.pattern;
      RunOnAllThreads(PatternFillWorker, 1, 0);
      EXPECT_EQ(GetArrayValue(13, c.x, c.y, 0), c.expected) << c.pattern << " " << c.x << "," << c.y;
    }
  }
  ASSERT_EQ(AllocArray(14, 3, 1, 1, 1), 1);
  SetArrayValue(14, 0, 0, 0, 75);
  SetArrayValue(14, 1, 0, 0, 40);
  SetArrayValue(14, 2, 0, 0, 120);
  // Slot, low and high. The range 50..100 is stretched to 0..255: (75 - 50) * 255 / 50 = 127.5 is
  // cut to 127, while 40 and 120 lie outside and go to the ends.
  const int32_t p[] = {14, 50, 100};
  std::copy(p, p + 3, gWorkerParams);
  RunOnAllThreads(StretchLevelsWorker, 1, 0);
  EXPECT_EQ(GetArrayValue(14, 0, 0, 0), 127);
  EXPECT_EQ(GetArrayValue(14, 1, 0, 0), 0);
  EXPECT_EQ(GetArrayValue(14, 2, 0, 0), 255);
}

TEST_F(SamplingTest, ResampleIntoTheRenderArea) {
  Ramp(15, 1);
  ASSERT_EQ(AllocArray(16, 8, 6, 1, 1), 1);
  // The pass size sets the scale between the arrays: 8 x 6 over a 4 x 3 source is a factor of 2
  // each way.
  gContext.passWidth = 8;
  gContext.passHeight = 6;
  gContext.renderLeft = 0;
  gContext.renderTop = 0;
  gContext.renderRight = 8;
  gContext.renderBottom = 6;
  // The target slot comes first, then the source. Target (3, 5) maps to source (1.5, 2.5) and
  // takes pixel (1, 2), which holds 210.
  const int32_t p[] = {16, 15, 1};
  std::copy(p, p + 3, gWorkerParams);
  RunOnAllThreads(ResampleWorker, 1, 0);
  EXPECT_EQ(GetArrayValue(16, 3, 5, 0), 10 * 1 + 100 * 2);
  EXPECT_EQ(GetArrayValue(16, 7, 0, 0), 30);
}

TEST_F(SamplingTest, ThumbnailSizes) {
  struct Case {
    // The longer side fills the box and the other follows, also when that enlarges: 100 x 50
    // becomes 160 x 80. The last number is the reduction factor: a ratio of 25 gives 16, a ratio
    // of 2.5 gives 2 and an enlargement gives 1.
    int32_t w, h, bw, bh, W, H, f;
  } cases[] = {{4000, 3000, 160, 160, 160, 120, 16}, {3000, 4000, 160, 160, 120, 160, 16},
               {400, 300, 160, 160, 160, 120, 2},    {100, 50, 160, 160, 160, 80, 1}};
  for (const Case& c : cases) {
    int32_t W, H, f;
    double scale;
    ComputeThumbnailSize(c.w, c.h, c.bw, c.bh, &W, &H, &f, &scale);
    EXPECT_EQ(W, c.W) << c.w << "x" << c.h;
    EXPECT_EQ(H, c.H) << c.w << "x" << c.h;
    EXPECT_EQ(f, c.f);
  }
#if !VM_PLUGIN_BUILD
  EXPECT_EQ(FitSourceIntoArray(41, 160, 160), 0);  // no image
  for (int32_t bytes : {1, 2}) {
    ASSERT_EQ(AllocArray(kArrayFullSource, 400, 300, 3, bytes), 1);
    // The thumbnail has one byte per value whatever the source has, so the 16-bit source holds 200
    // * 128 = 25600 to arrive at the same 200.
    FillArray(kArrayFullSource, bytes == 1 ? 200 : 25600);
    if (!kImagingLibraryLoads) {
      // The resize is the imaging library's: without it no thumbnail, no scratch left.
      EXPECT_EQ(FitSourceIntoArray(41, 160, 160), 0);
      EXPECT_EQ(GetArrayPointer(41), nullptr);
      EXPECT_EQ(GetArrayPointer(kArrayPaintScratch8), nullptr);
      continue;
    }
    ASSERT_EQ(FitSourceIntoArray(41, 160, 160), 1);
    EXPECT_EQ(GetArrayDim(41, 0), 160);
    EXPECT_EQ(GetArrayDim(41, 1), 120);
    EXPECT_EQ(GetArrayDim(41, 3), 1);
    EXPECT_EQ(GetArrayValue(41, 80, 60, 1), 200);
    // The scratch array is released after success as well as after failure.
    EXPECT_EQ(GetArrayPointer(kArrayPaintScratch8), nullptr);
    FreeArray(41);
  }
#endif
}

// The answers; the box in pixels needs the dialog (the filter dialog test).
TEST_F(SamplingTest, ControlThumbnailAnswers) {
  ControlRecord& r = gParams->controls[5];
  r.width = 160, r.height = 160;  // without a dialog the units stay pixels
#if !VM_PLUGIN_BUILD
  EXPECT_EQ(MakeControlThumbnail(5, 41), 0);  // no image
  EXPECT_EQ(GetArrayPointer(41), nullptr);
  ASSERT_EQ(AllocArray(kArrayFullSource, 400, 300, 3, 1), 1);
  FillArray(kArrayFullSource, 90);
  if (kImagingLibraryLoads) {
    ASSERT_EQ(MakeControlThumbnail(5, 41), 1);
    EXPECT_EQ(GetArrayDim(41, 0), 160);
    EXPECT_EQ(GetArrayDim(41, 1), 120);
    EXPECT_EQ(GetArrayValue(41, 10, 10, 2), 90);
  } else {
    EXPECT_EQ(MakeControlThumbnail(5, 41), 0);
    EXPECT_EQ(GetArrayPointer(41), nullptr);
  }
#else
  EXPECT_EQ(MakeControlThumbnail(5, 41), 0);  // the host's reduced image is not reachable yet
#endif
  // A slot that holds an array is kept as it is.
  ASSERT_EQ(AllocArray(42, 3, 2, 1, 1), 1);
  FillArray(42, 7);
  // The answer is 1 because the slot is already filled. Its size, plane count and contents stay,
  // although they do not fit the control's 160 x 160 box.
  EXPECT_EQ(MakeControlThumbnail(5, 42), 1);
  EXPECT_EQ(GetArrayDim(42, 0), 3);
  EXPECT_EQ(GetArrayDim(42, 2), 1);
  EXPECT_EQ(GetArrayValue(42, 2, 1, 0), 7);
}

TEST_F(SamplingTest, BrushTips) {
  ASSERT_EQ(MakeBrushTip(17, 10, 100), 1);
  // Twice the radius plus a centre pixel: 2 * 10 + 1.
  EXPECT_EQ(GetArrayDim(17, 0), 21);
  EXPECT_EQ(GetArrayValue(17, 10, 10, 0), 0);
  EXPECT_EQ(GetArrayValue(17, 19, 10, 0), 0);
  // The tip is 0 inside and 255 outside, and the border itself is outside: 10 * 10 = 100 is not
  // below 100, while 9 * 9 = 81 is.
  EXPECT_EQ(GetArrayValue(17, 20, 10, 0), 255);
  EXPECT_EQ(GetArrayValue(17, 17, 17, 0), 0);  // 49 + 49 < 100
  EXPECT_EQ(GetArrayValue(17, 18, 18, 0), 255);
  ASSERT_EQ(MakeBrushTip(18, 40, 50), 1);
  // f = 1.5, soft = 5, centre 60, size 121; beyond radius + soft all 255.
  EXPECT_EQ(GetArrayDim(18, 0), 121);
  EXPECT_EQ(GetArrayValue(18, 60, 60, 0), 0);
  EXPECT_EQ(GetArrayValue(18, 60 + 45, 60, 0), 255);
  // 38 lies within the soft band of 35 to 45 around the radius 40, so the value is strictly
  // between the two extremes.
  EXPECT_GT(GetArrayValue(18, 60 + 38, 60, 0), 0);  // the softened edge
  EXPECT_LT(GetArrayValue(18, 60 + 38, 60, 0), 255);
}

TEST_F(SamplingTest, BitmapRowsAreBottomUpInBlueGreenRed) {
  EXPECT_EQ(CreateBitmapFromArray(19), nullptr);
  ASSERT_EQ(AllocArray(19, 3, 2, 3, 1), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) SetArrayValue(19, x, y, c, 100 * y + 10 * x + c);
  HBITMAP bitmap = CreateBitmapFromArray(19);
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION dib{};
  // GetObject fills a whole DIBSECTION only for a bitmap made as one, so the returned size also
  // proves that the bits can be reached directly.
  ASSERT_EQ(GetObjectA(bitmap, sizeof dib, &dib), int(sizeof dib));
  // Three pixels take 9 bytes, and bitmap rows are padded to a multiple of 4.
  EXPECT_EQ(dib.dsBm.bmWidthBytes, 12);
  const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  // Bitmap row 0 is array row 1.
  EXPECT_EQ(bits[0], 102);
  EXPECT_EQ(bits[2], 100);
  // The second bitmap row is array row 0. Pixel 2 there holds 20, 21, 22, and blue, channel 2, is
  // stored first.
  EXPECT_EQ(bits[12 + 3 * 2 + 0], 22);
  EXPECT_EQ(bits[12 + 3 * 2 + 2], 20);
  // The bitmap belongs to the caller, independent of the array in slot 19.
  DeleteObject(bitmap);
}

TEST_F(SamplingTest, NumericHelpers) {
  // The exact result is 127.5, and the fraction is cut off.
  EXPECT_EQ(InterpolateLinear(5, 0, 10, 0, 255), 127);
  // An empty input range would divide by zero; the lower output bound is returned instead.
  EXPECT_EQ(InterpolateLinear(5, 3, 3, 0, 255), 0);
  EXPECT_EQ(InterpolateLinear(1, 0, 2, 0, 2000000000), 1000000000);
  EXPECT_EQ(IntSqrt(99), 9);
  EXPECT_EQ(IntSqrt(0), 0);
  EXPECT_EQ(IntSqrt(-4), 0);
  // Angles count 1024 to the turn and come back signed: straight left is 512, and a quarter turn
  // the other way is -256 and not 768.
  EXPECT_EQ(GetAngle(1, 0), 0);
  EXPECT_EQ(GetAngle(0, 1), 256);
  EXPECT_EQ(GetAngle(-1, 0), 512);
  EXPECT_EQ(GetAngle(0, -1), -256);
  EXPECT_EQ(IntSin1024(256, 100), 100);
  EXPECT_EQ(IntCos1024(512, 100), -100);
  EXPECT_DOUBLE_EQ(ScaledCos(0.0, 3.5), 3.5);
  gContext.sineTable[5] = 77;
  EXPECT_EQ(LookupSinTable(1024 + 5), 77);
  // Negative angles wrap as well: -1019 + 1024 = 5. A plain remainder in C++ would keep the sign
  // and index before the table.
  EXPECT_EQ(LookupSinTable(-1019), 77);
  struct Name {
    const char* text;
    int32_t plain;
  } names[] = {{"Preset 12 final", 1}, {"what?", 0}, {"a/b", 0}, {"c:x", 0}, {"q\"", 0},
               {"<x>", 0},             {"a|b", 0},   {"a\\b", 0}, {"*", 0},  {"", 1}};
  // The refused characters are ones that Windows reserves in file names; blanks and digits are
  // accepted.
  for (const Name& n : names) EXPECT_EQ(IsPlainFileName(n.text), n.plain) << n.text;
  EXPECT_EQ(IsPlainFileName(nullptr), 0);
}

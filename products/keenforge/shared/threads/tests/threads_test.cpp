// The launchers over numbered arrays: identical results for 1, 2, 3 and 16
// threads (more processors still give 16), missing or wide arrays refused, the
// median of the image against the median of its copy, and the noise range by
// image depth.
#include "products/keenforge/shared/threads/KeenforgeThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

namespace {

// Tests set this to zero just before a launch and read it after, so the count belongs to that
// launch alone. It is atomic, so the count holds whichever thread calls the hook.
std::atomic<int32_t> gCreated{0};
// Counts the request before forwarding it, so a creation that fails is counted too. The threads
// are real and the launcher's work still gets done.
HANDLE CountingCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gCreated;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}
// A null handle is how CreateThread itself reports failure, so the launcher sees an ordinary
// refusal.
HANDLE NoThreads(LPTHREAD_START_ROUTINE, void*, DWORD) { return nullptr; }

// Writes the border as well as the image. At x=1, y=2 the sum 59 picks 180 and the product adds 2:
// 182 in 8 bits, 23042 in 16. In the border the remainders can be negative: x=-1, y=3 gives 20 - 3
// = 17. The lowest possible value is 8 and the highest 8-bit one 192, so nothing wraps.
void Fill(int32_t slot, int32_t w, int32_t h, int32_t eb, int32_t border) {
  AllocArrayEx(slot, w, h, 1, eb, border);
  for (int32_t y = -border; y < h + border; ++y)
    for (int32_t x = -border; x < w + border; ++x)
      SetArrayValue(slot, x, y, 0, ((x * 37 + y * 11) % 97 > 50 ? 180 : 20) * (eb == 2 ? 128 : 1) + (x * y) % 13);
}

std::vector<int32_t> Dump(int32_t slot) {
  std::vector<int32_t> out;
  // The loops below take the stored sizes as including both borders: width 67 with border 3 runs x
  // from -3 to 63. Border pixels are therefore compared too.
  const int32_t b = gArrayBorder[slot];
  for (int32_t y = -b; y < gArrayYSize[slot] - b; ++y)
    for (int32_t x = -b; x < gArrayXSize[slot] - b; ++x)
      for (int32_t c = 0; c < gArrayPlanes[slot]; ++c) out.push_back(GetArrayValue(slot, x, y, c));
  return out;
}

class KeenforgeThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gContext = FilterContext{};
    InitFrameworkGlobals();
    // Set last, after the context is replaced and the globals are initialised. With this flag at 0
    // HistogramThreads answers 0, as the refusal test checks.
    gContext.dialogShown = 1;
  }
  // The processor count and the hook outlive the fixture object, so they are put back here or the
  // next test would inherit them.
  void TearDown() override {
    SetCpuCountOverride(0);
    SetThreadCreateHook(nullptr);
  }
};

TEST_F(KeenforgeThreadsTest, EveryThreadCountGivesTheSameMapsAndAnswers) {
  for (const int32_t eb : {1, 2}) {
    Fill(5, 61, 47, eb, 3);
    AllocArrayEx(2, 61, 47, 1, eb, 3);
    AllocArrayEx(1, 61, 47, 1, eb, 3);
    std::vector<int32_t> map, med;
    int32_t mean = -1, level = -1;
    for (const int32_t n : {1, 2, 3, 16}) {
      SetCpuCountOverride(n);
      // Clears the edge map left by the previous thread count; otherwise a share that wrote
      // nothing would still match.
      FillArray(2, 0);
      const int32_t m = SobelEdgeThreads(5, 2, 0, 4, 50, 4, 40, 1);
      // Reads the map in slot 2, so it has to follow the Sobel call that fills it.
      const int32_t l = HistogramThreads(2, 1);
      MedianThreads(5, 1, 2, 1);
      // The single-threaded pass supplies the reference, so 1 must stay first in the list of
      // counts.
      if (n == 1) {
        map = Dump(2), med = Dump(1), mean = m, level = l;
        EXPECT_GT(mean, 0);
      } else {
        EXPECT_EQ(Dump(2), map) << n;
        EXPECT_EQ(Dump(1), med) << n;
        EXPECT_EQ(m, mean) << n;
        EXPECT_EQ(l, level) << n;
      }
    }
    // Without multi: one thread, the same answer.
    SetCpuCountOverride(8);
    EXPECT_EQ(SobelEdgeThreads(5, 2, 0, 4, 50, 4, 40, 0), mean);
  }
}

// Pins of the launchers' bytes (edge map, level, median; 8 and 16 bits) on one
// thread, forked threads, a render's pool, and four shares run by the caller
// when no thread starts.
TEST_F(KeenforgeThreadsTest, LaunchersGiveTheirPinnedBytes) {
  const std::pair<int32_t, uint64_t> pins[] = {{1, 0x7eadd20e76f59f64ull}, {2, 0x4db52148a78d856dull}};
  for (const auto& [eb, pin] : pins)
    for (int32_t run = 0; run < 4; ++run) {
      Fill(5, 61, 47, eb, 3);
      AllocArrayEx(2, 61, 47, 1, eb, 3);
      AllocArrayEx(1, 61, 47, 1, eb, 3);
      SetCpuCountOverride(run == 0 ? 1 : 4);
      SetThreadCreateHook(run == 3 ? NoThreads : nullptr);
      uint64_t h = 1469598103934665603ull;
      // Xor, then multiply, as in FNV-1a but on a whole 64-bit value; unsigned overflow simply
      // wraps. Each step feeds the next, so changing the order of the mix calls changes the pins.
      auto mix = [&h](int64_t v) { h = (h ^ uint64_t(v)) * 1099511628211ull; };
      {
        // The inner block ends the pool before the arrays are hashed and before the next run
        // changes the hook.
        const RenderPoolScope pool(run == 2 ? 1 : 0);
        mix(SobelEdgeThreads(5, 2, 0, 4, 50, 4, 40, 1));
        mix(HistogramThreads(2, 1));
        MedianThreads(5, 1, 2, 1);
      }
      for (int32_t v : Dump(2)) mix(v);
      for (int32_t v : Dump(1)) mix(v);
      EXPECT_EQ(h, pin) << "pin {" << eb << ", 0x" << std::hex << h << "ull}, run " << run;
    }
}

TEST_F(KeenforgeThreadsTest, MoreThanSixteenProcessorsGiveSixteenThreads) {
  Fill(5, 40, 40, 1, 0);
  AllocArrayEx(2, 40, 40, 1, 1, 0);
  SetThreadCreateHook(CountingCreate);
  SetCpuCountOverride(24);
  gCreated = 0;
  SobelEdgeThreads(5, 2, 0, 0, 40, 0, 40, 1);
  // The 24 processors are cut to 16 shares; the calling thread runs one itself, which leaves 15 to
  // create.
  EXPECT_EQ(gCreated.load(), 15);
  gCreated = 0;
  SobelEdgeThreads(5, 2, 0, 0, 40, 0, 40, 0);
  EXPECT_EQ(gCreated.load(), 0);
}

TEST_F(KeenforgeThreadsTest, MissingAndWideArraysAreRefused) {
  Fill(5, 10, 10, 1, 0);
  EXPECT_EQ(SobelEdgeThreads(5, 7, 0, 0, 10, 0, 10, 1), 0);
  EXPECT_EQ(SobelEdgeThreads(-1, 5, 0, 0, 10, 0, 10, 1), 0);
  EXPECT_EQ(SobelEdgeThreads(5, 100, 0, 0, 10, 0, 10, 1), 0);
  AllocArray(6, 10, 10, 1, 4);
  EXPECT_EQ(SobelEdgeThreads(5, 6, 0, 0, 10, 0, 10, 1), 0);
  EXPECT_EQ(HistogramThreads(6, 1), 0);
  EXPECT_EQ(HistogramThreads(42, 1), 0);
  // A refused median still returns 1, unlike the other two launchers, which return 0.
  EXPECT_EQ(MedianThreads(42, 5, 1, 1), 1);
  gContext.dialogShown = 0;
  EXPECT_EQ(HistogramThreads(5, 1), 0);
}

TEST_F(KeenforgeThreadsTest, NoiseRangeFollowsTheImageDepth) {
  gContext.imageMode = 3;
  NoiseSeed(1);
  int32_t top = 0;
  for (int32_t i = 0; i < 5000; ++i) top = std::max(top, NoiseSample(250, 3, 80));
  EXPECT_LE(top, 255);
  gContext.imageMode = 11;
  NoiseSeed(1);
  top = 0;
  for (int32_t i = 0; i < 5000; ++i) top = std::max(top, NoiseSample(32000, 0, 2000));
  // Passing 255 shows that image mode 11 uses the wider range; its ceiling is 32768, not 65535.
  EXPECT_GT(top, 255);
  EXPECT_LE(top, 32768);
  // The generator from a fixed state: state * 214013 + 2531011.
  NoiseSeed(1);
  gContext.imageMode = 3;
  NoiseSample(128, 0, 10);
  // One sample advances the state by exactly one step: from seed 1 it becomes 2745024.
  EXPECT_EQ(NoiseState(), 1u * 214013u + 2531011u);
}

}  // namespace

// Parallel blurs: kernels, exact row results, bad arrays, range limits, radii
// past the kernel's reach and independence of the thread count.
#include "TestSupport.h"
#include "framework/Blurs.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cstring>
#include <vector>

class BlursTest : public FrameworkTest {
 protected:
  void TearDown() override {
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    SetCpuCountOverride(0);
    SetThreadCreateHook(nullptr);
    SetIirVectorLimit(0);
    FrameworkTest::TearDown();
  }
  // A deterministic pattern with edges and noise.
  static void Pattern(int32_t slot, int32_t maximum) {
    uint32_t s = 12345;
    for (int32_t y = 0; y < GetArrayDim(slot, 1); ++y)
      for (int32_t x = 0; x < GetArrayDim(slot, 0); ++x)
        for (int32_t p = 0; p < GetArrayDim(slot, 2); ++p) {
          s = s * 1103515245u + 12345u;
          const int32_t edge = ((x / 7 + y / 5) % 2) ? maximum : 0;
          SetArrayValue(slot, x, y, p, (edge + int32_t((s >> 8) % uint32_t(maximum + 1))) / 2);
        }
  }
  static std::vector<uint8_t> Bytes(int32_t slot) {
    const auto* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
    return std::vector<uint8_t>(p, p + gArrayByteSize[slot]);
  }
  // The pins' hash of every byte of the array.
  static uint64_t BytesHash(int32_t slot) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : Bytes(slot)) h = (h ^ b) * 1099511628211ull;
    return h;
  }
  struct KernelPin {
    int32_t w, h, planes, bytes, r10;
    uint64_t hash;
  };
  // Each case's kernel blur on 1, 2, 7 and 15 threads: forked, on a render's
  // pool and from another array's copy (that one always asked for several
  // threads when `copyMulti`; else one thread runs only the first form).
  static void ExpectKernelPins(const std::vector<KernelPin>& cases, bool copyMulti) {
    for (const KernelPin& c : cases)
      for (const int32_t threads : {1, 2, 7, 15})
        for (int32_t run = 0; run < 3; ++run) {
          if (copyMulti && threads == 1 && run > 0) continue;
          ASSERT_EQ(AllocArray(8, c.w, c.h, c.planes, c.bytes), 1);
          Pattern(8, c.bytes == 1 ? 255 : 32768);
          SetCpuCountOverride(threads);
          if (run == 2) {
            ASSERT_EQ(CopyArray(8, 9), 1);
            ASSERT_EQ(FillArray(8, 0), 1);
            ASSERT_EQ(GaussianBlurArrayFrom(9, 8, c.r10, 1, copyMulti || threads > 1 ? 1 : 0), 1);
          } else {
            const RenderPoolScope pool(run == 1 ? 1 : 0);
            ASSERT_EQ(GaussianBlurArray(8, c.r10, 1, threads > 1 ? 1 : 0), 1);
          }
          const uint64_t h = BytesHash(8);
          EXPECT_EQ(h, c.hash) << c.w << "x" << c.h << "x" << c.planes << ", " << c.bytes << " bytes, r " << c.r10
                               << ": 0x" << std::hex << h << "ull, " << std::dec << threads << " threads, run " << run;
        }
  }
};

TEST_F(BlursTest, Kernels) {
  struct Case {
    int32_t r10, trim;
    std::vector<int32_t> weights;
  } cases[] = {
      {0, 1, {63, 255, 63}},
      {5, 1, {21, 137, 255, 137, 21}},
      {5, 0, {1, 21, 137, 255, 137, 21, 1}},
      {10, 1, {11, 63, 180, 255, 180, 63, 11}},
      {-20, 1, {11, 63, 180, 255, 180, 63, 11}},  // |2 * -2 + 1| + 1 = |2 * 1 + 1| + 1
  };
  for (const Case& c : cases) {
    int32_t w[255], total = 0;
    const int32_t k = BuildBlurKernel(c.r10, c.trim, w, &total);
    EXPECT_EQ(std::vector<int32_t>(w, w + 2 * k + 1), c.weights) << c.r10 << " " << c.trim;
    int32_t sum = 0;
    for (int32_t v : c.weights) sum += v;
    EXPECT_EQ(total, sum);
  }
  int32_t w[255], total = 0;
  EXPECT_EQ(BuildBlurKernel(5, 1, w, &total), 2);
  EXPECT_EQ(total, 571);
  EXPECT_EQ(BuildBlurKernel(100000, 0, w, &total), kKernelMaxHalfWidth);
}

// The kernel pass along one row as the algorithm states it, with a sliding window.
static std::vector<int32_t> ReferenceKernelRow(std::vector<int32_t> v, int32_t r10, int32_t trim, int32_t top = 255) {
  int32_t w[255], total = 0;
  const int32_t k = BuildBlurKernel(r10, trim, w, &total);
  const int32_t n = int32_t(v.size());
  std::vector<int32_t> window;
  // Lines shorter than the kernel repeat their last value where the window reaches past it.
  for (int32_t i = k; i >= 1; --i) window.push_back(v[size_t(std::min(i, n - 1))]);
  for (int32_t i = 0; i < k; ++i) window.push_back(v[size_t(std::min(i, n - 1))]);
  for (int32_t t = 0; t < n; ++t) {
    window.push_back(t < n - k ? v[size_t(t + k)] : v[size_t(std::clamp(2 * t - n, 0, n - 1))]);
    int32_t sum = 0;
    for (int32_t m = 0; m <= 2 * k; ++m) sum += window[size_t(m)] * w[m];
    v[size_t(t)] = std::clamp(sum / total, 0, top);
    window.erase(window.begin());
  }
  return v;
}

TEST_F(BlursTest, KernelBlurOfOneRowIsExact) {
  for (int32_t r10 : {0, 5, 23, 80}) {
    ASSERT_EQ(AllocArray(1, 64, 1, 1, 1), 1);
    Pattern(1, 255);
    std::vector<int32_t> row;
    for (int32_t x = 0; x < 64; ++x) row.push_back(GetArrayValue(1, x, 0, 0));
    const std::vector<int32_t> expected = ReferenceKernelRow(row, r10, r10 % 2);
    ASSERT_EQ(GaussianBlurArray(1, r10, r10 % 2, 1), 1);
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(GetArrayValue(1, x, 0, 0), expected[size_t(x)]) << r10 << " " << x;
  }
}

// Whole arrays of both depths, rows then columns, against the row reference:
// lines longer and shorter than the kernel, full-scale values and two planes.
TEST_F(BlursTest, KernelBlurOfArraysIsTheReferenceRowsThenColumns) {
  struct Case {
    int32_t w, h, planes, bytes, r10;
  } cases[] = {{150, 70, 1, 1, 10}, {150, 70, 2, 1, 23}, {97, 40, 1, 2, 10}, {97, 40, 2, 2, 58},
               {9, 140, 1, 1, 60},  {300, 3, 1, 2, 40},  {1, 1, 1, 1, 10},
               // Rows and columns long enough for whole blocks of the vector sums.
               {203, 170, 1, 1, 10}, {131, 210, 1, 2, 23}, {70, 150, 3, 1, 58}};
  for (const Case& c : cases) {
    const int32_t top = c.bytes == 1 ? 255 : 32768;
    ASSERT_EQ(AllocArray(1, c.w, c.h, c.planes, c.bytes), 1);
    Pattern(1, top);
    std::vector<int32_t> ref(size_t(c.w) * c.h * c.planes);
    auto at = [&](int32_t x, int32_t y, int32_t p) -> int32_t& { return ref[(size_t(y) * c.w + x) * c.planes + p]; };
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int32_t p = 0; p < c.planes; ++p) at(x, y, p) = GetArrayValue(1, x, y, p);
    for (int32_t p = 0; p < c.planes; ++p) {
      for (int32_t y = 0; y < c.h; ++y) {
        std::vector<int32_t> line;
        for (int32_t x = 0; x < c.w; ++x) line.push_back(at(x, y, p));
        line = ReferenceKernelRow(line, c.r10, 1, top);
        for (int32_t x = 0; x < c.w; ++x) at(x, y, p) = line[size_t(x)];
      }
      for (int32_t x = 0; x < c.w; ++x) {
        std::vector<int32_t> line;
        for (int32_t y = 0; y < c.h; ++y) line.push_back(at(x, y, p));
        line = ReferenceKernelRow(line, c.r10, 1, top);
        for (int32_t y = 0; y < c.h; ++y) at(x, y, p) = line[size_t(y)];
      }
    }
    ASSERT_EQ(GaussianBlurArray(1, c.r10, 1, 1), 1);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int32_t p = 0; p < c.planes; ++p)
          ASSERT_EQ(GetArrayValue(1, x, y, p), at(x, y, p)) << c.w << "x" << c.h << " r " << c.r10 << " at " << x << "," << y;
  }
}

// The 16-bit blur against the reference rows then columns: widths 1-70 (one to
// three planes, heights up to 200 so that several threads take tiles of row
// groups), radii 0.1-6.0, noise, 0/32768 blocks and input past 32768, on 1, 3
// and 8 threads. The column shares alone over values past 32768 too (only a
// caller's own rows reach the column pass unclamped).
TEST_F(BlursTest, SixteenBitKernelBlurIsTheReferenceAtEveryWidth) {
  for (int32_t w = 1; w <= 70; ++w)
    for (const int32_t r10 : {1, 9, 25, 60}) {
      const int32_t h = 1 + (w * 53 + r10) % 200, planes = 1 + w % 3, fill = (w + r10) % 3;
      ASSERT_EQ(AllocArray(1, w, h, planes, 2), 1);
      uint32_t s = uint32_t(w * 977 + r10);
      std::vector<int32_t> in(size_t(w) * h * planes);
      auto at = [&](std::vector<int32_t>& v, int32_t x, int32_t y, int32_t p) -> int32_t& {
        return v[(size_t(y) * w + x) * planes + p];
      };
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int32_t p = 0; p < planes; ++p) {
            s = s * 1103515245u + 12345u;
            at(in, x, y, p) = fill == 0 ? int32_t((s >> 8) % 32769u)
                              : fill == 1 ? ((x / 5 + y / 3) % 2 ? 32768 : 0)
                                          : int32_t((s >> 8) & 0xFFFF);
          }
      auto columns = [&](std::vector<int32_t> v) {
        for (int32_t p = 0; p < planes; ++p)
          for (int32_t x = 0; x < w; ++x) {
            std::vector<int32_t> line;
            for (int32_t y = 0; y < h; ++y) line.push_back(at(v, x, y, p));
            line = ReferenceKernelRow(line, r10, 1, 32768);
            for (int32_t y = 0; y < h; ++y) at(v, x, y, p) = line[size_t(y)];
          }
        return v;
      };
      std::vector<int32_t> rows = in;
      for (int32_t p = 0; p < planes; ++p)
        for (int32_t y = 0; y < h; ++y) {
          std::vector<int32_t> line;
          for (int32_t x = 0; x < w; ++x) line.push_back(at(rows, x, y, p));
          line = ReferenceKernelRow(line, r10, 1, 32768);
          for (int32_t x = 0; x < w; ++x) at(rows, x, y, p) = line[size_t(x)];
        }
      const std::vector<int32_t> both = columns(rows), columnsOnly = columns(in);
      auto load = [&] {
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) SetArrayValue(1, x, y, p, at(in, x, y, p));
      };
      auto check = [&](const std::vector<int32_t>& expected, const char* what, int32_t threads) {
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p)
              ASSERT_EQ(GetArrayValue(1, x, y, p), expected[(size_t(y) * w + x) * planes + p])
                  << what << " " << w << "x" << h << "x" << planes << " r " << r10 << " fill " << fill << ", "
                  << threads << " threads, at " << x << "," << y << "," << p;
      };
      for (const int32_t threads : {1, 3, 8}) {
        SetCpuCountOverride(threads);
        load();
        ASSERT_EQ(GaussianBlurArray(1, r10, 1, threads > 1 ? 1 : 0), 1);
        check(both, "blur", threads);
        load();
        const KernelBlurParamsRecord prm{1, r10, 1, threads};
        for (int32_t q = 0; q < threads; ++q) BlurKernelColumns(prm, q);
        check(columnsOnly, "columns", threads);
      }
    }
}

TEST_F(BlursTest, BadArraysAreRefusedAndRadiusZeroKeepsTheRecursiveBlurOut) {
  EXPECT_EQ(GaussianBlurArrayIIR(3, 20, 1, 0), 0);
  EXPECT_EQ(GaussianBlurArray(3, 20, 0, 1), 0);
  EXPECT_EQ(GaussianBlurArrayIIR(100, 20, 1, 0), 0);
  EXPECT_EQ(GaussianBlurArray(-1, 20, 0, 1), 0);
  for (int bytes : {4, 8}) {
    ASSERT_EQ(AllocArray(3, 8, 8, 1, bytes), 1);
    EXPECT_EQ(GaussianBlurArrayIIR(3, 20, 1, 0), 0);
    EXPECT_EQ(GaussianBlurArray(3, 20, 0, 1), 0);
  }
  ASSERT_EQ(AllocArray(3, 20, 10, 3, 1), 1);
  Pattern(3, 255);
  const auto before = Bytes(3);
  EXPECT_EQ(GaussianBlurArrayIIR(3, 0, 1, 0), 1);
  EXPECT_EQ(Bytes(3), before);
  EXPECT_EQ(GaussianBlurArray(3, 0, 1, 1), 1);
  EXPECT_NE(Bytes(3), before);
}

TEST_F(BlursTest, ConstantStaysConstantAlsoPastTheKernelsReach) {
  struct Case {
    int32_t w, h, r10;
  } cases[] = {{30, 20, 15}, {30, 20, 300}, {9, 5, 5000}, {1, 1, 80}, {2, 40, 2000}};
  for (const Case& c : cases)
    for (int32_t bytes : {1, 2})
      for (int32_t mode : {0, 1}) {
        const int32_t value = bytes == 1 ? 200 : 30000;
        ASSERT_EQ(AllocArray(4, c.w, c.h, 2, bytes), 1);
        FillArray(4, value);
        ASSERT_EQ(GaussianBlurArrayIIR(4, c.r10, 1, mode), 1);
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x)
            // Four truncating stages; at radii far past the lines a unit more.
            ASSERT_NEAR(GetArrayValue(4, x, y, 1), value, c.r10 >= 2000 ? 2 : 1) << c.w << "x" << c.h << " r" << c.r10;
        FillArray(4, value);
        ASSERT_EQ(GaussianBlurArray(4, c.r10, mode, 1), 1);
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x) ASSERT_EQ(GetArrayValue(4, x, y, 0), value) << c.w << " r" << c.r10;
      }
}

TEST_F(BlursTest, SixteenBitResultsNeverPassTheScale) {
  ASSERT_EQ(AllocArray(5, 40, 30, 3, 2), 1);
  for (int32_t r10 : {7, 45}) {
    Pattern(5, 65535);
    GaussianBlurArrayIIR(5, r10, 1, 0);
    const auto* p = static_cast<const uint16_t*>(GetArrayPointer(5));
    EXPECT_LE(*std::max_element(p, p + 40 * 30 * 3), 32768);
    Pattern(5, 65535);
    GaussianBlurArray(5, r10, 0, 1);
    EXPECT_LE(*std::max_element(p, p + 40 * 30 * 3), 32768);
  }
}

TEST_F(BlursTest, ResultsDoNotDependOnTheThreadCount) {
  const int32_t counts[] = {1, 2, 3, GetCpuCount(), 40};
  for (int32_t bytes : {1, 2})
    for (int32_t which = 0; which < 3; ++which) {
      std::vector<uint8_t> first;
      for (int32_t n : counts) {
        SetCpuCountOverride(n);
        ASSERT_EQ(AllocArray(6, 53, 31, 3, bytes), 1);
        Pattern(6, bytes == 1 ? 255 : 32768);
        if (which == 0) GaussianBlurArrayIIR(6, 37, 1, 0);
        if (which == 1) GaussianBlurArrayIIR(6, 120, 1, 1);
        if (which == 2) GaussianBlurArray(6, 42, 1, 1);
        if (first.empty()) first = Bytes(6);
        EXPECT_EQ(Bytes(6), first) << "blur " << which << " threads " << n;
      }
      EXPECT_LE(IirBlurParams.threadCount, kBlurMaxThreads);
    }
}

static HANDLE NoThreads(LPTHREAD_START_ROUTINE, void*, DWORD) { return nullptr; }

TEST_F(BlursTest, WithoutThreadsTheCallerBlursEverything) {
  for (bool recursive : {false, true}) {
    auto blur = [&] { recursive ? GaussianBlurArrayIIR(7, 45, 1, 1) : GaussianBlurArray(7, 30, 0, 1); };
    ASSERT_EQ(AllocArray(7, 33, 17, 3, 1), 1);
    Pattern(7, 255);
    SetCpuCountOverride(1);
    SetThreadCreateHook(nullptr);
    blur();
    const auto expected = Bytes(7);
    Pattern(7, 255);
    SetCpuCountOverride(8);
    SetThreadCreateHook(NoThreads);
    blur();
    EXPECT_EQ(Bytes(7), expected) << (recursive ? "recursive" : "kernel");
  }
}

namespace {
// Both passes on the threads of a run, each from a share deal of the run, with
// the column pass's range per thread.
IirBlurParamsRecord gDealtParams;
int32_t gDealtLo[16], gDealtHi[16];
bool gDealtMade[16], gDealtRowsMade[16];
int32_t DealtPasses(int32_t t) {
  gDealtRowsMade[t] = BlurIIRPass(gDealtParams, t, true, 0, &gDealtLo[t], &gDealtHi[t]);
  ThreadBarrier(1, -1);
  gDealtMade[t] = BlurIIRPass(gDealtParams, t, false, 1, &gDealtLo[t], &gDealtHi[t]);
  return 1;
}
// The same with the column pass into tiles.
std::vector<uint16_t> gTiles;
uint16_t* gTileData = nullptr;
int32_t DealtTiledPasses(int32_t t) {
  BlurIIRPass(gDealtParams, t, true, 0);
  ThreadBarrier(1, -1);
  gDealtMade[t] = BlurIIRColumnsToTiles(gDealtParams, t, 1, gTileData, &gDealtLo[t], &gDealtHi[t]);
  return 1;
}
// Rows made for the row groups from a copy of the array's rows.
struct CopiedRows {
  const uint8_t* rows;
  size_t rowBytes;
  int32_t made;
};
bool MakeCopiedRow(void* context, int32_t y, void* to) {
  CopiedRows& c = *static_cast<CopiedRows*>(context);
  std::memcpy(to, c.rows + size_t(y) * c.rowBytes, c.rowBytes);
  ++c.made;
  return true;
}
bool StopAtOnce(void*, int32_t, void*) { return false; }
// The column pass in tiles that hold the rows already.
int32_t DealtInTiles(int32_t t) {
  gDealtMade[t] = BlurIIRColumnsInTiles(gDealtParams, t, 1, gTileData, &gDealtLo[t], &gDealtHi[t]);
  return 1;
}
}  // namespace

// Pins of the recursive blur's bytes: 8 and 16 bits, one to four planes,
// small to wide radii (and lines shorter than the warm-up), both edge modes,
// one thread, all threads forked or on a render's pool, the per-share entry
// products call, and the passes dealt on a run's threads (whose column pass
// answers the least and greatest value of the result), and the row pass by
// groups for a caller that makes the rows, and the column pass into tiles
// (dealt, or by share) taken back row by row, and the row groups into tiles
// whose columns are blurred there (dealt, or by share), one plane also in
// blocks wider than 32 values; every vector width the processor has (the
// widest, 4 and 2 doubles: the same bytes).
TEST_F(BlursTest, RecursiveBlurBytesArePinned) {
  struct Case {
    int32_t bytes, xs, ys, planes, r10, mode;
    uint64_t hash;
  };
  const Case cases[] = {
#include "blurs_pins.inc"
  };
  for (int32_t limit : {0, 4, 2})
  for (const Case& c : cases)
    for (int32_t run = 0; run < 12; ++run) {
      SetIirVectorLimit(limit);
      ASSERT_EQ(AllocArray(8, c.xs, c.ys, c.planes, c.bytes), 1);
      Pattern(8, c.bytes == 1 ? 255 : 32768);
      if (run == 4) {
        const int32_t threads = 6;
        SetCpuCountOverride(threads);
        gDealtParams = IirBlurParamsRecord{8, c.r10, c.mode, 4 * threads};
        RunOnAllThreads(DealtPasses, 1, 1);
        int32_t lo = 1 << 30, hi = -1, least = 1 << 30, most = -1;
        for (int32_t t = 0; t < threads; ++t) {
          EXPECT_FALSE(gDealtRowsMade[t]);
          ASSERT_EQ(gDealtMade[t], gDealtMade[0]);
          lo = std::min(lo, gDealtLo[t]), hi = std::max(hi, gDealtHi[t]);
        }
        for (int32_t y = 0; y < c.ys; ++y)
          for (int32_t x = 0; x < c.xs; ++x)
            for (int32_t p = 0; p < c.planes; ++p)
              least = std::min(least, GetArrayValue(8, x, y, p)), most = std::max(most, GetArrayValue(8, x, y, p));
#if defined(__x86_64__)
        EXPECT_TRUE(gDealtMade[0]);  // SSE doubles: the side-by-side passes
#endif
        if (gDealtMade[0]) {
          EXPECT_EQ(lo, least) << c.xs << "x" << c.ys << "x" << c.planes << ", r10 " << c.r10;
          EXPECT_EQ(hi, most) << c.xs << "x" << c.ys << "x" << c.planes << ", r10 " << c.r10;
        }
      } else if (run >= 7 && run <= 11) {
        // Tiles from the columns dealt on a run's threads (7, streamed into
        // aligned tiles), or by share (8, tiles off the 16 bytes), and the
        // array's rows taken back from them; 9 to 11 the same with the row
        // groups (last first, 9 from the caller's rows, 11 from the caller's
        // maker) into tiles of stale values, whose columns are blurred there.
        const int32_t threads = run == 7 || run == 10 ? 6 : 1;
        SetCpuCountOverride(threads);
        const bool dealt = run == 7 || run == 10;
        gDealtParams = IirBlurParamsRecord{8, c.r10, c.mode, dealt ? 4 * threads : 3};
        const IirColumnTiles t = IirColumnTilesOf(gDealtParams);
#if defined(__x86_64__)
        ASSERT_GT(t.blocks, 0);
#endif
        if (t.blocks > 0) {
          ASSERT_GE(t.row, t.width * c.planes);
          ASSERT_EQ(t.row * c.bytes % 16, 0);
          gTiles.assign(size_t(t.Elements()) + 1, run >= 9 ? 0x5AA5 : 0);
          gTileData = gTiles.data() + (run == 8 || run == 9 ? 1 : 0);
          if (run >= 9) {
            // Run 9 reads the rows from a copy, the array cleared.
            IirRowGroups groups(gDealtParams, run == 10 ? 0 : 24);
            ASSERT_TRUE(groups.Fits(t));
            const size_t rowBytes = size_t(c.xs) * c.planes * c.bytes;
            uint8_t* a = static_cast<uint8_t*>(GetArrayPointer(8));
            const std::vector<uint8_t> rows(a, a + rowBytes * c.ys);
            if (run != 10) std::fill(a, a + rowBytes * c.ys, uint8_t(0));
            if (run == 11) {
              // A maker that stops leaves the group; one that makes each row once gives run 9's bytes.
              EXPECT_FALSE(groups.BlurToTiles(0, t, gTileData, StopAtOnce, nullptr));
              CopiedRows copied{rows.data(), rowBytes, 0};
              for (int32_t g = groups.Groups() - 1; g >= 0; --g)
                ASSERT_TRUE(groups.BlurToTiles(g, t, gTileData, MakeCopiedRow, &copied));
              EXPECT_EQ(copied.made, c.ys);
            } else {
              for (int32_t g = groups.Groups() - 1; g >= 0; --g)
                groups.BlurToTiles(g, t, gTileData, run == 9 ? rows.data() + size_t(g) * groups.Rows() * rowBytes : nullptr);
            }
            if (run == 10)
              RunOnAllThreads(DealtInTiles, 1, 1);
            else
              for (int32_t q = 2; q >= 0; --q)
                gDealtMade[q] = BlurIIRColumnsInTiles(gDealtParams, q, -1, gTileData, &gDealtLo[q], &gDealtHi[q]);
          } else if (run == 7) {
            RunOnAllThreads(DealtTiledPasses, 1, 1);
          } else {
            for (int32_t q = 0; q < 3; ++q) BlurIIRLines(gDealtParams, q, true);
            for (int32_t q = 2; q >= 0; --q)
              gDealtMade[q] = BlurIIRColumnsToTiles(gDealtParams, q, -1, gTileData, &gDealtLo[q], &gDealtHi[q]);
          }
          int32_t lo = 1 << 30, hi = -1;
          for (int32_t q = 0; q < (dealt ? threads : 3); ++q) {
            ASSERT_TRUE(gDealtMade[q]);
            lo = std::min(lo, gDealtLo[q]), hi = std::max(hi, gDealtHi[q]);
          }
          uint8_t* a = static_cast<uint8_t*>(GetArrayPointer(8));
          for (int32_t y = 0; y < c.ys; ++y) {
            const int64_t at = int64_t(y) * c.xs * c.planes;
            if (c.bytes == 1)
              IirTileRow(t, reinterpret_cast<const uint8_t*>(gTileData), y, nullptr, a + at);
            else
              IirTileRow(t, gTileData, y, nullptr, reinterpret_cast<uint16_t*>(a) + at);
          }
          int32_t least = 1 << 30, most = -1;
          for (int32_t y = 0; y < c.ys; ++y)
            for (int32_t x = 0; x < c.xs; ++x)
              for (int32_t p = 0; p < c.planes; ++p)
                least = std::min(least, GetArrayValue(8, x, y, p)), most = std::max(most, GetArrayValue(8, x, y, p));
          EXPECT_EQ(lo, least) << c.xs << "x" << c.ys << "x" << c.planes << ", r10 " << c.r10 << " run " << run;
          EXPECT_EQ(hi, most) << c.xs << "x" << c.ys << "x" << c.planes << ", r10 " << c.r10 << " run " << run;
        } else {
          EXPECT_FALSE(BlurIIRColumnsToTiles(gDealtParams, 0, -1, nullptr));
          ASSERT_EQ(GaussianBlurArrayIIR(8, c.r10, 0, c.mode), 1);
        }
      } else if (run == 5 || run == 6) {
        // Row groups taken last first, as a caller that makes each group's rows
        // just before blurs them, then the columns; run 6 with groups of fewer
        // lines side by side (24, and fewer than a row's planes).
        const IirBlurParamsRecord p{8, c.r10, c.mode, 3};
        IirRowGroups groups(p, run == 5 ? 0 : c.planes > 2 ? 2 : 24);
#if defined(__x86_64__)
        ASSERT_GT(groups.Rows(), 0);
#endif
        if (groups.Rows() > 0) {
          ASSERT_EQ(groups.Groups(), (c.ys + groups.Rows() - 1) / groups.Rows());
          for (int32_t g = groups.Groups() - 1; g >= 0; --g) groups.Blur(g);
        } else {
          for (int32_t q = 0; q < 3; ++q) BlurIIRLines(p, q, true);
        }
        for (int32_t q = 0; q < 3; ++q) BlurIIRLines(p, q, false);
      } else if (run != 2) {
        // Run 3 on a render's pool.
        SetCpuCountOverride(run == 0 ? 1 : 7);
        const RenderPoolScope pool(run == 3 ? 1 : 0);
        ASSERT_EQ(GaussianBlurArrayIIR(8, c.r10, run > 0 ? 1 : 0, c.mode), 1);
      } else {
        const IirBlurParamsRecord p{8, c.r10, c.mode, 5};
        for (bool rows : {true, false})
          for (int32_t q = 4; q >= 0; --q) BlurIIRLines(p, q, rows);
      }
      const uint64_t h = BytesHash(8);
      EXPECT_EQ(h, c.hash) << c.bytes << " bytes, " << c.xs << "x" << c.ys << "x" << c.planes << ", r10 " << c.r10
                           << " mode " << c.mode << " run " << run << " vectors " << limit << ": 0x" << std::hex << h;
    }
}

// Pins of the kernel blur's bytes: 8 and 16 bits, one, two (interleaved, as a
// chroma map) and three planes, small to wide radii (rows shorter than the half
// width too), trimmed and full kernels; one thread, several threads forked,
// several threads on a render's pool, and the blur of another array's copy.
TEST_F(BlursTest, KernelBlurBytesArePinned) {
  struct Case {
    int32_t bytes, planes, r10, trim;
    uint64_t hash;
  };
  const Case cases[] = {
#include "kernel_blur_pins.inc"
  };
  for (const Case& c : cases)
    for (int32_t run = 0; run < 4; ++run) {
      ASSERT_EQ(AllocArray(8, 59, 41, c.planes, c.bytes), 1);
      Pattern(8, c.bytes == 1 ? 255 : 32768);
      SetCpuCountOverride(run == 0 ? 1 : 7);
      if (run == 3) {
        ASSERT_EQ(CopyArray(8, 9), 1);
        ASSERT_EQ(FillArray(8, 0), 1);
        ASSERT_EQ(GaussianBlurArrayFrom(9, 8, c.r10, c.trim, 1), 1);
      } else {
        const RenderPoolScope pool(run == 2 ? 1 : 0);
        ASSERT_EQ(GaussianBlurArray(8, c.r10, c.trim, run > 0 ? 1 : 0), 1);
      }
      const uint64_t h = BytesHash(8);
      EXPECT_EQ(h, c.hash) << "pin {" << c.bytes << ", " << c.planes << ", " << c.r10 << ", " << c.trim << ", 0x"
                           << std::hex << h << "ull}, run " << run;
    }
}

// Pins of the kernel blur on arrays wide and tall enough that every thread of
// a run takes many rows and many column strips: 8 and 16 bits, one to three
// planes, on 1, 2, 7 and 15 threads forked or on a render's pool, and the blur
// of another array's copy.
TEST_F(BlursTest, WideKernelBlurBytesArePinnedOnEveryThreadCount) {
  ExpectKernelPins({{1500, 301, 1, 1, 60, 0x56d4fc943b3e8ff2ull},
                    {1203, 250, 2, 1, 20, 0x4ed436aa5f433d9dull},
                    {1130, 217, 2, 2, 23, 0x8ffc0c34450fab6eull},
                    {1401, 190, 1, 2, 35, 0xe1a96379b7bba648ull},
                    {777, 160, 3, 1, 10, 0x25fc0417c920e7ecull}},
                   false);
}

// Pins of the kernel blur on arrays taller than wide, so that a run's column
// pass can split the rows into many groups: groups near the least size, and
// kernels whose 2k + 1 taps outgrow it (two groups or one), 8 and 16 bits, one
// to three planes, on 2, 7 and 15 threads forked or on a render's pool, and the
// blur of another array's copy (one thread: the same bytes).
TEST_F(BlursTest, TallKernelBlurBytesArePinnedOnEveryThreadCount) {
  ExpectKernelPins({{97, 1100, 1, 1, 60, 0xa7071dd477e988adull},
                    {61, 900, 3, 2, 23, 0x40c6c6238ba6af61ull},
                    {203, 700, 2, 1, 100, 0xa3fe11dd2bc9aacbull},
                    {150, 400, 1, 2, 250, 0x2c357ac3acffed7eull},
                    {530, 333, 1, 1, 35, 0x057d842d0b991b6eull}},
                   true);
}

// The blur of another array's copy: the bytes of the copy blurred in place on
// 1 and 7 threads, the source left as it was; arrays of other shapes are
// copied first, and so are rows no longer than the kernel's half width.
TEST_F(BlursTest, BlurFromAnotherArrayIsTheCopyBlurred) {
  struct Case {
    int32_t w, h, planes, bytes, r10, targetW;
  } cases[] = {{203, 97, 1, 1, 10, 203}, {150, 80, 2, 2, 23, 150}, {61, 130, 1, 2, 58, 61}, {40, 30, 1, 1, 10, 41},
               {3, 40, 1, 1, 10, 3},     {7, 5, 1, 2, 60, 7},      {1, 1, 1, 1, 10, 1}};
  for (const Case& c : cases)
    for (const int32_t threads : {1, 7}) {
      ASSERT_EQ(AllocArray(3, c.w, c.h, c.planes, c.bytes), 1);
      Pattern(3, c.bytes == 1 ? 255 : 32768);
      const std::vector<uint8_t> source = Bytes(3);
      SetCpuCountOverride(threads);
      ASSERT_EQ(CopyArray(3, 4), 1);
      ASSERT_EQ(GaussianBlurArray(4, c.r10, 1, threads > 1 ? 1 : 0), 1);
      ASSERT_EQ(AllocArray(5, c.targetW, c.h, c.planes, c.bytes), 1);
      ASSERT_EQ(GaussianBlurArrayFrom(3, 5, c.r10, 1, threads > 1 ? 1 : 0), 1);
      EXPECT_EQ(Bytes(5), Bytes(4)) << c.w << "x" << c.h << " r " << c.r10 << ", " << threads << " threads";
      EXPECT_EQ(GetArrayDim(5, 0), c.w);
      EXPECT_EQ(Bytes(3), source);
    }
  EXPECT_EQ(GaussianBlurArrayFrom(9, 5, 10, 1, 0), 0);  // no source
}

// The row pass by groups for a caller that makes each group's rows, taken in
// any order (last first here), then the column shares: the whole-plane blur's
// bytes. Short last groups, groups of one row and more rows than the array,
// rows no longer than the half width, columns shorter than the kernel, two
// interleaved planes and three.
TEST_F(BlursTest, KernelRowGroupsThenColumnsAreTheWholePlaneBlur) {
  struct Case {
    int32_t w, h, planes, bytes, r10, trim, rows;
  } cases[] = {{203, 97, 1, 1, 60, 1, 16}, {150, 80, 2, 2, 23, 1, 7}, {61, 130, 1, 2, 58, 0, 1},
               {7, 5, 1, 2, 60, 1, 16},    {40, 30, 3, 1, 10, 1, 4},  {300, 9, 1, 1, 300, 1, 3},
               {64, 40, 2, 1, 35, 1, 5},   {1, 1, 1, 1, 10, 1, 16}};
  for (const Case& c : cases)
    for (const int32_t shares : {1, 3}) {
      ASSERT_EQ(AllocArray(3, c.w, c.h, c.planes, c.bytes), 1);
      Pattern(3, c.bytes == 1 ? 255 : 32768);
      ASSERT_EQ(CopyArray(3, 4), 1);
      SetCpuCountOverride(1);
      ASSERT_EQ(GaussianBlurArray(4, c.r10, c.trim, 0), 1);
      const KernelBlurParamsRecord p{3, c.r10, c.trim, shares};
      KernelRowGroups groups(p, c.rows);
      ASSERT_EQ(groups.Rows(), c.rows);
      ASSERT_EQ(groups.Groups(), (c.h + c.rows - 1) / c.rows);
      for (int32_t g = groups.Groups() - 1; g >= 0; --g) groups.Blur(g);
      for (int32_t q = shares - 1; q >= 0; --q) BlurKernelColumns(p, q);
      EXPECT_EQ(Bytes(3), Bytes(4)) << c.w << "x" << c.h << "x" << c.planes << ", " << c.bytes << " bytes, r " << c.r10
                                    << ", rows " << c.rows << ", " << shares << " shares";
    }
  FreeArray(9);
  EXPECT_EQ(KernelRowGroups(KernelBlurParamsRecord{9, 10, 1, 1}, 8).Groups(), 0);
}

// Every kernel the builder makes (mirrored about the centre) and each with its
// last weight off by one (not mirrored, the weights' sum then not the total):
// fn(r10, trim, weights, taps, total). Stops at the first fatal failure.
template <typename Fn>
void ForEveryBuiltKernel(Fn fn) {
  for (int32_t r10 = 0; r10 <= 640; r10 += r10 < 100 ? 1 : 9)
    for (int32_t trim : {0, 1, 2}) {
      int32_t weights[2 * kKernelMaxHalfWidth + 1], total = 1;
      const int32_t taps = 2 * BuildBlurKernel(r10, trim == 1, weights, &total) + 1;
      if (trim == 2) weights[taps - 1] ^= 1;
      fn(r10, trim, weights, taps, total);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// The 8-bit column sums against the 32-bit ones for every kernel the builder
// makes (mirrored about the centre) and for each of them with its last weight
// off by one (not mirrored), as quotients and as clamped bytes: widths around
// the 16-value blocks, noise and full-scale rows.
TEST_F(BlursTest, EightBitRowSumsAreTheThirtyTwoBitOnes) {
  uint32_t s = 99;
  std::vector<uint8_t> bytes(255 * 40);
  std::vector<int32_t> wide(bytes.size()), q8(40), q32(40);
  std::vector<uint8_t> b8(40);
  std::vector<uint32_t> acc(40);
  ForEveryBuiltKernel([&](int32_t r10, int32_t trim, const int32_t* weights, int32_t taps, int32_t total) {
    for (int32_t fill : {0, 1, 2}) {
      for (size_t i = 0; i < bytes.size(); ++i) {
        s = s * 1103515245u + 12345u;
        bytes[i] = fill == 0 ? uint8_t(s >> 24) : fill == 1 ? 255 : uint8_t((s >> 20) & 1 ? 255 : 0);
        wide[i] = bytes[i];
      }
      const uint8_t* rows8[2 * kKernelMaxHalfWidth + 1];
      const int32_t* rows32[2 * kKernelMaxHalfWidth + 1];
      for (int32_t width : {1, 15, 16, 17, 33, 40}) {
        // Rows in a scattered order, as a ring hands them over.
        for (int32_t m = 0; m < taps; ++m) {
          const size_t row = size_t((m * 7 + width) % taps) * 40 + size_t(40 - width);
          rows8[m] = bytes.data() + row, rows32[m] = wide.data() + row;
        }
        KernelBlurRowSums8(rows8, weights, taps, width, total, q8.data());
        KernelBlurRowSums8(rows8, weights, taps, width, total, b8.data());
        KernelBlurRowSums(rows32, weights, taps, width, total, true, q32.data(), acc.data());
        for (int32_t j = 0; j < width; ++j) {
          ASSERT_EQ(q8[size_t(j)], q32[size_t(j)]) << "r10 " << r10 << " trim " << trim << " width " << width << " at " << j;
          ASSERT_EQ(b8[size_t(j)], std::clamp(q32[size_t(j)], 0, 255)) << "r10 " << r10 << " width " << width << " at " << j;
        }
      }
    }
  });
}

// The 16-bit column sums against the 32-bit ones, clamped as the column pass
// clamps them: every kernel the builder makes and each with its last weight
// off by one (the weights' sum then not the total), widths around the
// 16-value blocks, noise over 0..32768, full-scale rows and 0/32768 steps.
// Then sums near each quotient's ends for every total up to 700 and a
// sample to the largest kernel's, through a single tap.
TEST_F(BlursTest, SixteenBitRowSumsAreTheThirtyTwoBitOnes) {
  uint32_t s = 41;
  std::vector<uint16_t> values(255 * 40);
  std::vector<int32_t> wide(values.size()), q32(40);
  std::vector<uint16_t> q16(40);
  std::vector<uint32_t> acc(40);
  ForEveryBuiltKernel([&](int32_t r10, int32_t trim, const int32_t* weights, int32_t taps, int32_t total) {
    for (int32_t fill : {0, 1, 2}) {
      for (size_t i = 0; i < values.size(); ++i) {
        s = s * 1103515245u + 12345u;
        values[i] = fill == 0 ? uint16_t((s >> 8) % 32769u) : fill == 1 ? 32768 : uint16_t((s >> 20) & 1 ? 32768 : 0);
        wide[i] = values[i];
      }
      const uint16_t* rows16[2 * kKernelMaxHalfWidth + 1];
      const int32_t* rows32[2 * kKernelMaxHalfWidth + 1];
      for (int32_t width : {1, 15, 16, 17, 33, 40}) {
        for (int32_t m = 0; m < taps; ++m) {
          const size_t row = size_t((m * 7 + width) % taps) * 40 + size_t(40 - width);
          rows16[m] = values.data() + row, rows32[m] = wide.data() + row;
        }
        KernelBlurRowSums16(rows16, weights, taps, width, total, q16.data());
        KernelBlurRowSums(rows32, weights, taps, width, total, false, q32.data(), acc.data());
        for (int32_t j = 0; j < width; ++j)
          ASSERT_EQ(q16[size_t(j)], std::clamp(q32[size_t(j)], 0, 32768))
              << "r10 " << r10 << " trim " << trim << " fill " << fill << " width " << width << " at " << j;
      }
    }
  });
  // One tap of weight 255: sums 255 v, quotients past 32768 clamped.
  std::vector<uint16_t> row(32);
  const uint16_t* rows[1] = {row.data()};
  const int32_t weight[1] = {255};
  int64_t faults = 0;
  for (int32_t total = 1; total <= 65025; total += total < 700 ? 1 : 113)
    for (int32_t q = 0; q <= 32768 * 255 / total && faults < 5; q += 1 + q / 7) {
      for (size_t i = 0; i < row.size(); ++i) {
        const int64_t sum = int64_t(q) * total + (i % 2 ? -1 : int64_t(i / 2) * total / 16);
        row[i] = uint16_t(std::clamp<int64_t>(sum / 255, 0, 32768));
      }
      uint16_t out[32];
      KernelBlurRowSums16(rows, weight, 1, 32, total, out);
      for (size_t i = 0; i < row.size(); ++i)
        if (out[i] != std::clamp(255 * int32_t(row[i]) / total, 0, 32768) && ++faults <= 5)
          ADD_FAILURE() << 255 * int32_t(row[i]) << " / " << total;
    }
  EXPECT_EQ(faults, 0);
}

// The 8-bit sums' reciprocal products truncate as the division does: every
// divisor whose sums (at most 255 times it) stay below the bound, every sum.
TEST_F(BlursTest, SumReciprocalsTruncateAsTheDivision) {
  int64_t faults = 0;
  for (int32_t total = 1; 255 * total < kKernelRecipSums; ++total) {
    const float r = KernelSumRecip(total);
    for (int32_t s = 0; s <= 255 * total; ++s)
      if (int32_t(float(s) * r) != s / total && ++faults <= 5) ADD_FAILURE() << s << " / " << total;
  }
  EXPECT_EQ(faults, 0);
}

// A line blurred on its own is the array blur's row pass of a one-row array:
// every kernel, lines from just past its half width on (shorter ones read
// results the copy blurred in place has), noise and full-scale steps.
TEST_F(BlursTest, OneLineIsTheArraysRowPass) {
  uint32_t s = 7;
  std::vector<int32_t> ext(600);
  for (int32_t r10 = 0; r10 <= 640; r10 += r10 < 100 ? 1 : 9)
    for (int32_t trim : {0, 1}) {
      int32_t weights[2 * kKernelMaxHalfWidth + 1], total = 1;
      const int32_t k = BuildBlurKernel(r10, trim, weights, &total);
      for (int32_t n : {k + 1, k + 2, 2 * k + 1, 2 * k + 16, 2 * k + 17, 2 * k + 47, 301}) {
        if (n > 301) continue;
        for (int32_t fill : {0, 1}) {
          ASSERT_EQ(AllocArray(1, n, 1, 1, 1), 1);
          std::vector<uint8_t> line(static_cast<size_t>(n)), out(static_cast<size_t>(n));
          for (int32_t x = 0; x < n; ++x) {
            s = s * 1103515245u + 12345u;
            line[size_t(x)] = fill == 0 ? uint8_t(s >> 24) : (x / 3) % 2 ? 255 : 0;
            SetArrayValue(1, x, 0, 0, line[size_t(x)]);
          }
          KernelBlurLine(line.data(), out.data(), n, weights, k, total, ext.data());
          KernelBlurParams = {1, r10, trim, 1};
          BlurArrayKernelRows(0);
          for (int32_t x = 0; x < n; ++x)
            ASSERT_EQ(out[size_t(x)], GetArrayValue(1, x, 0, 0)) << "r10 " << r10 << " trim " << trim << " n " << n << " at " << x;
        }
      }
    }
}

// A tile row through a table is each value's entry, cut to the element type:
// 8-bit rows of every length around the 32-value steps, one and three planes,
// blocks narrower and wider than a 64-byte vector, and entries past 255 (whose
// low byte is the answer). Without a table, each value as it is.
TEST_F(BlursTest, TileRowsThroughATableAreEachValuesEntry) {
  std::vector<uint16_t> table(65536);
  uint32_t s = 99;
  for (uint16_t& e : table) s = s * 1103515245u + 12345u, e = uint16_t(s >> 12);
  for (const int32_t wide : {37, 130})
    for (const int32_t planes : {1, 3})
      for (const int32_t xs : {1, 31, 32, 33, 95, 200, 300}) {
        IirColumnTiles t;
        t.xs = xs, t.ys = 3, t.planes = planes, t.width = std::min(xs, wide);
        t.blocks = (xs + t.width - 1) / t.width, t.row = (t.width * planes + 15) / 16 * 16;
        std::vector<uint8_t> tiles8(size_t(t.Elements()));
        std::vector<uint16_t> tiles16(size_t(t.Elements()));
        for (size_t i = 0; i < tiles8.size(); ++i)
          s = s * 1103515245u + 12345u, tiles8[i] = uint8_t(s >> 16), tiles16[i] = uint16_t(s >> 10);
        for (int32_t y = 0; y < t.ys; ++y) {
          std::vector<uint8_t> got8(size_t(xs * planes) + 1, 7), want8 = got8;
          std::vector<uint16_t> got16(size_t(xs * planes) + 1, 7), want16 = got16;
          for (const bool tabled : {true, false}) {
            for (int32_t b = 0; b < t.blocks; ++b)
              for (int32_t v = 0; v < t.Values(b); ++v) {
                const size_t at = size_t(t.At(b, y) + v), to = size_t(b * t.width * planes + v);
                want8[to] = tabled ? uint8_t(table[tiles8[at]]) : tiles8[at];
                want16[to] = tabled ? table[tiles16[at]] : tiles16[at];
              }
            IirTileRow(t, tiles8.data(), y, tabled ? table.data() : nullptr, got8.data());
            IirTileRow(t, tiles16.data(), y, tabled ? table.data() : nullptr, got16.data());
            EXPECT_EQ(got8, want8) << planes << " planes, " << xs << " wide, blocks of " << t.width << ", row " << y
                                   << (tabled ? "" : ", no table");
            EXPECT_EQ(got16, want16) << planes << " planes, " << xs << " wide, blocks of " << t.width << ", row " << y
                                     << (tabled ? "" : ", no table");
          }
        }
      }
}

// The column blocks of the products' planes start on whole lines where the rows
// do (a block's last line otherwise goes to two threads), every share still has
// blocks, and a block's copy stays within the heap's small blocks.
TEST_F(BlursTest, ColumnBlocksStartWhereTheRowsLinesDo) {
  struct Case {
    int32_t xs, ys, planes, bytes, shares, line;
  };
  const Case cases[] = {
      {6000, 4000, 2, 2, 8, 64},   // two 16-bit planes: rows on whole lines
      {6000, 4000, 1, 2, 8, 32},   // rows 12000 bytes apart: every other one half a line in
      {6000, 4000, 1, 2, 64, 32},  // dealt in many pieces
      {6000, 4000, 1, 1, 8, 16},
      {6000, 4000, 2, 2, 1, 64},   // one share
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AllocArray(9, c.xs, c.ys, c.planes, c.bytes), 1);
    const IirColumnTiles t = IirColumnTilesOf(IirBlurParamsRecord{9, 80, 0, c.shares});
#if defined(__x86_64__)
    ASSERT_GT(t.blocks, 0);
#endif
    if (t.blocks == 0) continue;
    const int32_t blockBytes = t.width * c.planes * c.bytes;
    EXPECT_EQ(blockBytes % c.line, 0) << c.xs << "x" << c.planes << "x" << c.bytes << ", " << c.shares << " shares";
    EXPECT_GE(t.blocks, c.shares);
    EXPECT_LE(int64_t(blockBytes) * c.ys, 512 << 10);
    EXPECT_GE(int64_t(t.blocks) * t.width, c.xs);
  }
}

// Pins of the recursive blur on arrays large enough that the column pass takes
// many blocks of rows on pages of their own: odd widths (rows starting anywhere
// in a line) and a width whose rows start on whole lines, 8 and 16 bits, on one
// thread, on 15 threads of a render's pool (blocks dealt as the threads ask)
// and by 15 shares called one after another.
TEST_F(BlursTest, LargeRecursiveBlurBytesArePinnedOnOneAndFifteenThreads) {
  struct Case {
    int32_t bytes, xs, ys, planes, r10, mode;
    uint64_t hash;
  };
  const Case cases[] = {
      {1, 2101, 1999, 1, 120, 0, 0x4d12614feaf1447bull},
      {2, 2101, 1999, 1, 120, 1, 0x01cea96cc6974a47ull},
      {1, 1536, 1203, 2, 45, 1, 0x8e76d171110b9d22ull},
      {2, 3001, 777, 1, 300, 0, 0x3077b646ae2feddbull},
  };
  for (const Case& c : cases)
    for (int32_t run = 0; run < 3; ++run) {
      ASSERT_EQ(AllocArray(8, c.xs, c.ys, c.planes, c.bytes), 1);
      Pattern(8, c.bytes == 1 ? 255 : 32768);
      if (run < 2) {
        SetCpuCountOverride(run == 0 ? 1 : 15);
        const RenderPoolScope pool(run);
        ASSERT_EQ(GaussianBlurArrayIIR(8, c.r10, run, c.mode), 1);
      } else {
        const IirBlurParamsRecord p{8, c.r10, c.mode, 15};
        for (bool rows : {true, false})
          for (int32_t q = 0; q < 15; ++q) BlurIIRLines(p, q, rows);
      }
      const uint64_t h = BytesHash(8);
      EXPECT_EQ(h, c.hash) << c.bytes << " bytes, " << c.xs << "x" << c.ys << "x" << c.planes << " run " << run
                           << ": 0x" << std::hex << h << "ull";
    }
}

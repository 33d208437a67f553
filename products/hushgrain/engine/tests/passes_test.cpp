// The passes on the framework's threads: the same bytes for 1, 2, 3 and 16
// threads (more processors still give 16) as the plain engine on one thread, no
// thread started with Multi-CPU Off, unusable parameters leave the planes
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <vector>

#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/Threads.h"
#include "products/hushgrain/engine/HushgrainEngine.h"

namespace {

// Atomic, so the count stays right whichever thread creates another. It runs on across passes, so
// a test sets it to 0 before the passes it counts.
std::atomic<int32_t> gCreated{0};
// Counts the call and still creates the thread, with default security and stack size, so the
// passes under test run on real threads.
HANDLE CountingCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gCreated;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}

// Builds a w by h plane with border extra pixels on each side, so a row is w + 2 * border long.
// The seed is fixed: two calls with the same sizes give equal planes, which lets a test filter one
// copy and compare it with another.
std::vector<uint16_t> Plane(int32_t w, int32_t h, int32_t border) {
  std::vector<uint16_t> v(size_t(w + 2 * border) * size_t(h + 2 * border));
  uint32_t state = 45;
  for (size_t i = 0; i < v.size(); ++i) {
    state = state * 214013u + 2531011u;
    const int32_t x = int32_t(i % size_t(w + 2 * border)), y = int32_t(i / size_t(w + 2 * border));
    // Tiles 9 wide and 7 high alternate between 9000 and 22000, with noise from -1024 to 1023 on
    // top. Values stay within 7976 to 23023, so the cast to 16 bits loses nothing.
    v[i] = uint16_t(((x / 9 + y / 7) % 2 ? 22000 : 9000) + int32_t((state >> 16) & 2047) - 1024);
  }
  return v;
}

// The hook, the processor count and the cached value outlive a test, so they are put back after
// each one.
struct PassesTest : ::testing::Test {
  void SetUp() override {
    SetThreadCreateHook(CountingCreate);
    gContext.valueCache[219] = 0;
  }
  void TearDown() override {
    SetThreadCreateHook(nullptr);
    SetCpuCountOverride(0);
    gContext.valueCache[219] = 0;
  }
};

TEST_F(PassesTest, NlMeansSameBytesForAnyThreadCount) {
  // Wide enough for more strips than threads.
  const int32_t w = 1100, h = 29, R = 3, r = 2, border = 8;
  std::vector<uint8_t> map(size_t(w) * h);
  // Runs through 1 to 50 and never gives 0: pixel 0 gets 1, pixel 1 gets 8, pixel 8 gets 7.
  for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 7) % 50);
  for (const uint8_t* m : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(map.data())}) {
    // The pass filters in place, so this starts as the input and ends as the expected result,
    // border included.
    std::vector<uint16_t> want = Plane(w, h, border);
    HgNlParams p;
    p.plane = want.data(), p.width = w, p.height = h, p.bytes = 2, p.strength = 20;
    p.searchRadius = R, p.patchRadius = r, p.map = m, p.border = border;
    // The reference from the plain kernel: the vector build must give its bytes.
    HgNlMeansJob::SetPlainKernelForTests(true);
    ASSERT_TRUE(HgNlMeans(p));
    HgNlMeansJob::SetPlainKernelForTests(false);
    for (int32_t cpus : {1, 2, 3, 16, 40}) {
      SetCpuCountOverride(cpus);
      gCreated = 0;
      std::vector<uint16_t> got = Plane(w, h, border);
      EXPECT_EQ(HushgrainNlMeansThreads(got.data(), w, h, 2, 20, R, r, m, border, 0, 0), 1);
      EXPECT_EQ(got, want) << cpus << " processors";
      // The calling thread counts as one of the threads: 3 processors create 2, while 16 and 40
      // both create 15.
      EXPECT_EQ(gCreated.load(), std::min(cpus, kHushgrainMaxThreads) - 1) << cpus << " processors";
    }
  }
}

TEST_F(PassesTest, SigmaMeanSameBytesForAnyThreadCount) {
  const int32_t w = 57, h = 33, border = 8;
  const std::vector<uint16_t> src = Plane(w, h, border);
  // The destination has no border, unlike the source.
  std::vector<uint16_t> want(size_t(w) * h);
  HgSigmaParams p;
  p.source = src.data(), p.destination = want.data(), p.width = w, p.height = h, p.bytes = 2;
  p.radius = 8, p.threshold = 20, p.border = border;
  HgSigmaMeanRows(p, 0, 1);
  for (int32_t cpus : {1, 2, 3, 16}) {
    SetCpuCountOverride(cpus);
    // Filled with 7 where want starts at 0, so a pixel that neither pass writes still shows as a
    // difference.
    std::vector<uint16_t> got(size_t(w) * h, 7);
    EXPECT_EQ(HushgrainSigmaMeanThreads(src.data(), got.data(), w, h, 2, 8, 20, border), 1);
    EXPECT_EQ(got, want) << cpus << " processors";
  }
}

TEST_F(PassesTest, MultiCpuOffStartsNoThread) {
  // With 8 processors, a count of 0 must come from the setting and not from a lack of processors.
  SetCpuCountOverride(8);
  gContext.valueCache[219] = 1;
  gCreated = 0;
  std::vector<uint16_t> plane = Plane(40, 20, 8);
  EXPECT_EQ(HushgrainNlMeansThreads(plane.data(), 40, 20, 2, 20, 3, 2, nullptr, 8, 0, 0), 1);
  std::vector<uint16_t> chroma(40 * 20);
  EXPECT_EQ(HushgrainSigmaMeanThreads(plane.data(), chroma.data(), 40, 20, 2, 3, 10, 8), 1);
  EXPECT_EQ(gCreated.load(), 0);
  EXPECT_EQ(HushgrainPassThreads(), 1);
}

// The passes return 1 here as well, so the result doesn't tell whether anything was filtered; the
// pixels have to be compared.
TEST_F(PassesTest, UnusableParametersLeaveThePlanes) {
  SetCpuCountOverride(4);
  const std::vector<uint16_t> before = Plane(20, 10, 3);
  std::vector<uint16_t> plane = before;
  // Border 3 is too small for R 3: the pass would read beyond the plane.
  EXPECT_EQ(HushgrainNlMeansThreads(plane.data(), 20, 10, 2, 20, 3, 2, nullptr, 3, 0, 0), 1);
  EXPECT_EQ(plane, before);
  // Radii 1 and 1 need a border of 3, which this plane has, so the null plane here and the zero
  // width below are what make the calls unusable.
  EXPECT_EQ(HushgrainNlMeansThreads(nullptr, 20, 10, 2, 20, 1, 1, nullptr, 3, 0, 0), 1);
  EXPECT_EQ(HushgrainNlMeansThreads(plane.data(), 0, 10, 2, 20, 1, 1, nullptr, 3, 0, 0), 1);
  std::vector<uint16_t> out(20 * 10, 5);
  EXPECT_EQ(HushgrainSigmaMeanThreads(nullptr, out.data(), 20, 10, 2, 3, 10, 0), 1);
  // 3 bytes per sample is the unusable value here.
  EXPECT_EQ(HushgrainSigmaMeanThreads(plane.data(), out.data(), 20, 10, 3, 3, 10, 0), 1);
  EXPECT_EQ(out, std::vector<uint16_t>(20 * 10, 5));
}

// Passes one after another, of other sizes, radii, depths and layouts between
// them (the dialog's previews), each give the bytes of a pass on its own.
TEST_F(PassesTest, NlMeansPassesInARowGiveTheBytesOfOneAlone) {
  struct Case {
    int32_t w, h, R, r, bytes, layout;
    bool map;
  };
  // Layout 0 as chosen (R 16 r 8 goes offset by offset, R 3 row by row), 2 offset by offset.
  const Case cases[] = {{301, 37, 16, 8, 2, 0, true}, {90, 25, 4, 2, 1, 2, false}, {301, 37, 16, 8, 1, 0, false},
                        {150, 61, 3, 2, 2, 0, true},  {47, 90, 5, 0, 2, 2, true},  {301, 37, 16, 8, 2, 0, true}};
  auto make = [](const Case& c) {
    // The first term decides from R 1 up: R 16 with r 8 gives max(40, 25) = 40. The second is
    // larger only at R 0.
    const int32_t border = std::max(2 * c.R + c.r, c.R + c.r + 1);
    std::vector<uint16_t> v = Plane(c.w, c.h, border);
    std::vector<uint8_t> bytes(v.size() * size_t(c.bytes));
    for (size_t i = 0; i < v.size(); ++i) {
      // Depth 2 keeps the samples as they are; depth 1 shifts them by 7, which brings 7976 to
      // 23023 down to 62 to 179 and fits a byte.
      if (c.bytes == 2) std::memcpy(&bytes[2 * i], &v[i], 2);
      else bytes[i] = uint8_t(v[i] >> 7);
    }
    return bytes;
  };
  auto mapOf = [](const Case& c) {
    std::vector<uint8_t> m(size_t(c.w) * c.h);
    for (size_t i = 0; i < m.size(); ++i) m[i] = uint8_t(1 + (i * 13) % 50);
    return m;
  };
  std::vector<std::vector<uint8_t>> want;
  for (const Case& c : cases) {
    std::vector<uint8_t> plane = make(c), map = mapOf(c);
    HgNlParams p;
    p.plane = plane.data(), p.width = c.w, p.height = c.h, p.bytes = c.bytes, p.strength = 20;
    p.searchRadius = c.R, p.patchRadius = c.r, p.map = c.map ? map.data() : nullptr;
    p.border = std::max(2 * c.R + c.r, c.R + c.r + 1);
    // The layout is static and holds until set again, so it is set before each pass, here and in
    // the loop below.
    HgNlMeansJob::SetLayoutForTests(c.layout);
    ASSERT_TRUE(HgNlMeans(p));
    want.push_back(plane);
  }
  for (int32_t cpus : {1, 3}) {
    SetCpuCountOverride(cpus);
    // The first and last cases are equal, with smaller planes between them, so anything left over
    // from an earlier pass would show as a difference.
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      std::vector<uint8_t> plane = make(c), map = mapOf(c);
      HgNlMeansJob::SetLayoutForTests(c.layout);
      EXPECT_EQ(HushgrainNlMeansThreads(plane.data(), c.w, c.h, c.bytes, 20, c.R, c.r, c.map ? map.data() : nullptr,
                                        std::max(2 * c.R + c.r, c.R + c.r + 1), 0, 0),
                1);
      EXPECT_EQ(plane, want[k]) << "pass " << k << ", " << cpus << " processors";
    }
  }
  // TearDown doesn't reset the layout, so the test does it here.
  HgNlMeansJob::SetLayoutForTests(0);
}

}  // namespace

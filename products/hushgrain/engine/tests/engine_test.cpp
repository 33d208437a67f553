// The engine's kernels natively: the non-local means on a larger plane gives
// the same bytes for any thread count, strip width and kernel build, keeps
// flat planes flat, survives the edge sizes and refuses unsafe borders; the
// sigma mean's and the composition's cases that the rules single out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

#include "products/hushgrain/engine/HushgrainEngine.h"

namespace {

// A repeatable test plane, border included: blocks of 11 by 5 samples alternate between a quarter
// and three quarters of top, with noise added. In 8 bits that gives 63 or 191 plus -15 to 16, so
// samples lie in 48 to 79 or 176 to 207. The pinned hashes below depend on this formula and on the
// seeds.
template <class T>
std::vector<T> Plane(int32_t w, int32_t h, int32_t border, int32_t top, uint32_t seed) {
  std::vector<T> v(size_t(w + 2 * border) * size_t(h + 2 * border));
  uint32_t state = seed;
  for (size_t i = 0; i < v.size(); ++i) {
    // A linear congruential step that relies on unsigned wrap-around. The noise is taken from the
    // upper half, since the low bits of such a generator repeat after short periods.
    state = state * 214013u + 2531011u;
    const int32_t x = int32_t(i % size_t(w + 2 * border)), y = int32_t(i / size_t(w + 2 * border));
    const int32_t base = (x / 11 + y / 5) % 2 ? top * 3 / 4 : top / 4;
    v[i] = T(std::clamp(base + int32_t((state >> 16) % uint32_t(top / 8 + 1)) - top / 16, 0, top));
  }
  return v;
}

// Takes the plane by value, so the caller's source stays unfiltered and can be used for the next
// variant. The job filters this copy in place, and the copy is returned.
template <class T>
std::vector<T> Filter(std::vector<T> plane, HgNlParams p, int32_t threads, bool dealt) {
  p.plane = plane.data();
  HgNlMeansJob job;
  EXPECT_TRUE(job.Prepare(p));
  std::vector<std::thread> pool;
  // The two ways to share the work: strips taken as threads become free, or a fixed share for each
  // thread index.
  auto body = [&](int32_t i) { dealt ? job.RunDealt() : job.RunStrips(i, threads); };
  for (int32_t i = 1; i < threads; ++i) pool.emplace_back(body, i);
  body(0);
  for (auto& t : pool) t.join();
  // Checked after the joins, when no thread can still be working, and before Finish puts the
  // result into the plane.
  EXPECT_TRUE(job.Complete());
  job.Finish();
  return plane;
}

// The settings are static, so they would leak into the tests that run later. The destructor sets
// them back to 0 on an early return from an ASSERT as well.
struct Reset {
  ~Reset() {
    HgNlMeansJob::SetStripWidthForTests(0);
    HgNlMeansJob::SetKernelForTests(0);
    HgNlMeansJob::SetLayoutForTests(0);
  }
};

TEST(HgNlMeans, SameBytesForAnySplitAndKernel) {
  Reset reset;
  struct Case {
    int32_t bytes, R, r;
    bool map;
  } cases[] = {{2, 3, 2, false}, {2, 2, 0, true}, {1, 4, 1, true}, {2, 1, 3, false}, {2, 2, 8, true}, {1, 2, 5, true}};
  for (const Case& c : cases) {
    // The border of 2R + r + 1 is one more than the smallest accepted for R > 0, as
    // EdgeSizesAndRefusals shows: R 3 and r 2 give 9, where 8 is enough.
    const int32_t w = 517, h = 23, border = 2 * c.R + c.r + 1, top = c.bytes == 2 ? 32768 : 255;
    std::vector<uint8_t> map(size_t(w) * h);
    // 13 has no common factor with 50, so the map runs through each strength from 1 to 50.
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 13) % 50);
    HgNlParams p;
    p.width = w, p.height = h, p.bytes = c.bytes, p.strength = 25, p.searchRadius = c.R, p.patchRadius = c.r;
    p.map = c.map ? map.data() : nullptr, p.border = border;
    // The argument's value is unused; its type picks the sample type T for the whole body.
    auto run = [&](auto sample) {
      using T = decltype(sample);
      const std::vector<T> src = Plane<T>(w, h, border, top, 7);
      HgNlMeansJob::SetLayoutForTests(1);
      HgNlMeansJob::SetStripWidthForTests(0);
      // The reference is one thread with the plain kernel, layout 1 and the default strip width.
      // The variants below are compared with it rather than with each other.
      HgNlMeansJob::SetPlainKernelForTests(true);
      const std::vector<T> want = Filter(src, p, 1, false);
      // Without this a filter that leaves the plane alone would pass the comparisons below.
      EXPECT_NE(want, src);
      // 2 layouts, 5 widths, 4 thread counts, 3 kernels and 2 ways of sharing make 240 runs per
      // case. Width 600 is more than the plane's 517 columns, and 16 threads can outnumber the
      // strips.
      for (int32_t layout : {1, 2})
        for (int32_t strip : {0, 1, 5, 64, 600})
          for (int32_t threads : {1, 2, 3, 16})
            for (int32_t kernel : {0, 1, 2})
              for (bool dealt : {false, true}) {
                HgNlMeansJob::SetLayoutForTests(layout);
                HgNlMeansJob::SetStripWidthForTests(strip);
                HgNlMeansJob::SetKernelForTests(kernel);
                // Whole planes are compared, so a write into the border fails here too.
                EXPECT_EQ(Filter(src, p, threads, dealt), want)
                    << "bytes " << c.bytes << " R " << c.R << " r " << c.r << " layout " << layout << " strip "
                    << strip << " threads " << threads << " kernel " << kernel << " dealt " << dealt;
              }
    };
    if (c.bytes == 2) run(uint16_t()); else run(uint8_t());
  }
}

// A band's rows filtered on their own, with the map's rows beyond the band,
// give the rows of the whole pass when the band goes on with the running sums
// the band above left (one job across the bands, any strips and threads). A
// band that starts its sums afresh rounds them otherwise on 16-bit samples;
// without the map's rows beyond it a band's edge rows weigh otherwise.
TEST(HgNlMeans, ABandWithItsMapNeighboursGivesTheWholePassRows) {
  Reset reset;
  for (const int32_t bytes : {1, 2}) {
    const int32_t w = 241, h = 90, R = 3, r = 2, border = 2 * R + r + 1, top = bytes == 2 ? 32768 : 255;
    const int32_t rowLength = w + 2 * border;
    std::vector<uint8_t> map(size_t(w) * h);
    // i / 241 is the row number, as w is 241; it shifts the pattern from row to row, so a map read
    // at the wrong row gives other strengths.
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 7 + i / 241 * 5) % 50);
    auto run = [&](auto sample) {
      using T = decltype(sample);
      const std::vector<T> src = Plane<T>(w, h, border, top, 11);
      HgNlParams p;
      p.width = w, p.height = h, p.bytes = bytes, p.strength = 20, p.searchRadius = R, p.patchRadius = r;
      p.map = map.data(), p.border = border;
      std::vector<T> whole = src;
      p.plane = whole.data();
      // The yardstick: the whole plane in one call. An ASSERT inside this lambda leaves the lambda
      // alone, and the loop over the sample sizes goes on.
      ASSERT_TRUE(HgNlMeans(p));
      enum { kCarried, kAfresh, kNoNeighbours };
      for (const int32_t form : {kCarried, kAfresh, kNoNeighbours})
        for (const int32_t band : {9, 4, 17}) {
          // The carried form also runs in strips 16 wide, so the sums have to pass from band to
          // band across strip edges. The other two forms use the default width.
          HgNlMeansJob::SetStripWidthForTests(form == kCarried ? 16 : 0);
          // One job for the bands of a pass: it holds the sums that a band leaves for the next.
          // Made inside the loop it would lose them, and the bands must run from top to bottom.
          HgNlMeansJob job;
          int32_t worst = 0;
          for (int32_t a = 0; a < h; a += band) {
            // The last band may be shorter: bands of 17 on 90 rows end with rows 85 to 89.
            const int32_t b = std::min(a + band, h);
            // Each band starts from an unfiltered copy. Its border rows are the neighbouring
            // bands' rows, and after an earlier band had run in the same plane they would hold
            // filtered samples.
            std::vector<T> rows = src;
            HgNlParams q = p;
            // The plane pointer moves by stored rows of w + 2 * border samples, the map pointer by
            // w, as the map has no border. The pointer still addresses the corner of the border,
            // now the band's own.
            q.plane = rows.data() + size_t(a) * rowLength, q.height = b - a, q.map = map.data() + size_t(a) * w;
            // The map rows that exist beyond the band, at most R of them: the band at row 0 has 0
            // above, the one at row 4 has min(3, 4) = 3.
            q.mapAbove = form != kNoNeighbours ? std::min(R, a) : 0;
            q.mapBelow = form != kNoNeighbours ? std::min(R, h - b) : 0;
            // The band's place in the pass is what asks for carrying; -1 says that no band
            // follows. The other forms leave both fields at their defaults.
            if (form == kCarried) q.bandTop = a, q.nextBandTop = b < h ? b : -1;
            ASSERT_TRUE(job.Prepare(q));
            std::vector<std::thread> pool;
            // The index is captured by value because the loop goes on changing it while the
            // threads start.
            for (int32_t i = 1; i < 3; ++i) pool.emplace_back([&job, i] { job.RunStrips(i, 3); });
            job.RunStrips(0, 3);
            for (auto& t : pool) t.join();
            job.Finish();
            for (int32_t y = a; y < b; ++y)
              for (int32_t x = 0; x < w; ++x) {
                const size_t at = size_t(y + border) * rowLength + x + border;
                // The largest difference over the interior of the bands, gathered across the whole
                // pass.
                worst = std::max(worst, std::abs(int32_t(rows[at]) - int32_t(whole[at])));
              }
          }
          const char* names[] = {"carried", "afresh", "no map rows beyond"};
          // The last two forms are controls. They show that the test's planes are able to reveal
          // missing sums and missing map rows, without which the zero of the carried form would
          // prove little.
          if (form == kCarried) {
            EXPECT_EQ(worst, 0) << names[form] << ", bytes " << bytes << ", bands of " << band;
          } else if (form == kAfresh) {
            // For 8-bit samples either outcome passes; a difference is demanded on 16 bits alone.
            EXPECT_TRUE(bytes == 1 || worst > 0) << names[form] << ", bands of " << band;
          } else {
            EXPECT_GT(worst, 1) << names[form] << ", bytes " << bytes << ", bands of " << band;
          }
        }
    };
    if (bytes == 2) run(uint16_t()); else run(uint8_t());
  }
}

// Photograph-sized planes: the strips come in rounds of one per thread, so the
// last round leaves fewer idle threads than there are rounds (on 15 threads,
// 50 strips would leave 10 of 60 shares idle), and the bytes stay those of one
// thread's plan (the strips' width does not reach them).
TEST(HgNlMeans, StripsShareEvenlyAmongThreads) {
  struct Case {
    int32_t w, R, r;
  };
  for (const Case c : {Case{6000, 3, 2}, Case{6000, 16, 8}, Case{1000, 16, 8}, Case{1000, 3, 2}, Case{733, 5, 1}}) {
    const int32_t border = 2 * c.R + c.r + 1, h = 1;
    // The content does not matter here: this loop prepares jobs and reads their strip counts, but
    // filters nothing.
    std::vector<uint16_t> plane(size_t(c.w + 2 * border) * size_t(h + 2 * border), 100);
    HgNlParams p;
    p.plane = plane.data(), p.width = c.w, p.height = h, p.searchRadius = c.R, p.patchRadius = c.r;
    p.border = border;
    HgNlMeansJob job;
    ASSERT_TRUE(job.Prepare(p));
    // The plan made with p.threads at its default, against which the plans for 2 to 16 threads are
    // measured below.
    const int32_t single = job.StripCount();
    for (int32_t threads = 2; threads <= 16; ++threads) {
      p.threads = threads;
      ASSERT_TRUE(job.Prepare(p));
      // Rounds are rounded up: 45 strips on 15 threads need 3, and 46 would need 4.
      const int32_t strips = job.StripCount(), rounds = (strips + threads - 1) / threads;
      // The left side is the number of idle shares in the last round. With a single round it has
      // to be 0, so there must be exactly as many strips as threads; 45 strips on 15 threads pass
      // with 0 < 3.
      EXPECT_LT(rounds * threads - strips, rounds) << c.w << " wide, R " << c.R << ", " << threads << " threads";
      // Evening out the strips must not cost time: no more rounds than the default plan's strips
      // would take on the same threads.
      EXPECT_LE(rounds, (single + threads - 1) / threads) << c.w << " wide, R " << c.R << ", " << threads << " threads";
    }
  }
  HgNlParams p;
  const int32_t w = 300, h = 23, R = 3, r = 2, border = 9;
  p.width = w, p.height = h, p.bytes = 2, p.strength = 25, p.searchRadius = R, p.patchRadius = r, p.border = border;
  const std::vector<uint16_t> src = Plane<uint16_t>(w, h, border, 32768, 3);
  const std::vector<uint16_t> want = Filter(src, p, 1, false);
  for (const int32_t threads : {3, 7, 16}) {
    // Prepare plans the strips by this count, and Filter starts the same number of threads, so the
    // plan meets the threads it was made for. The reference above kept the default plan.
    p.threads = threads;
    EXPECT_EQ(Filter(src, p, threads, true), want) << threads << " threads";
  }
}

// The pass's bytes pinned for the radii the product reaches (the largest search
// radius and softness among them), with and without a strength map, in 8 and
// 16 bits, on one thread and on several, in either order and kernel build,
// whole and in bands that carry their sums: they guard every change to how a
// strip is computed.
uint64_t Fnv(const void* data, size_t bytes) {
  // The bytes go in one after another, so the hash depends on their order as well as their values.
  // The start value and the multiplier are part of the pinned results: changing either changes the
  // hashes in the tables below. The multiplication wraps at 64 bits.
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  return h;
}

TEST(HgNlMeans, PinnedBytes) {
  Reset reset;
  // One hash per case, shared by its variants. It also covers the test's own inputs: another seed,
  // map formula or strength gives another hash without any change to the filter.
  struct Case {
    int32_t bytes, R, r, w, h;
    bool map;
    uint64_t hash;
  } cases[] = {
      {2, 16, 8, 157, 61, true, 0x15ca95b09aaaee1full}, {1, 16, 8, 157, 61, false, 0x02988f64320d330eull},
      {2, 16, 8, 90, 200, false, 0x172fa2062a48d9bbull}, {2, 3, 2, 203, 47, false, 0x59c573c3499848e7ull},
      {1, 3, 2, 203, 47, true, 0xa8d9e7b2b097ae25ull},   {2, 6, 0, 131, 40, true, 0x736ef8f11ca6a75bull},
      {2, 9, 5, 140, 73, true, 0x2a60d8ac609efebbull},   {1, 1, 1, 61, 29, false, 0x4e6e5f03803cac0bull},
  };
  for (const Case& c : cases) {
    const int32_t border = 2 * c.R + c.r + 1, top = c.bytes == 2 ? 32768 : 255;
    const int32_t rowLength = c.w + 2 * border;
    std::vector<uint8_t> map(size_t(c.w) * c.h);
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 7 + i / size_t(c.w) * 3) % 50);
    HgNlParams p;
    p.width = c.w, p.height = c.h, p.bytes = c.bytes, p.strength = 24, p.searchRadius = c.R, p.patchRadius = c.r;
    p.map = c.map ? map.data() : nullptr, p.border = border;
    auto run = [&](auto sample) {
      using T = decltype(sample);
      const std::vector<T> src = Plane<T>(c.w, c.h, border, top, 29);
      std::vector<uint64_t> got;
      // 3 layouts, 3 kernels and 2 thread counts give 18 hashes, and the banded run adds the 19th.
      for (const int32_t layout : {0, 1, 2})
        for (const int32_t kernel : {0, 1, 2})
          for (const int32_t threads : {1, 5}) {
            HgNlMeansJob::SetLayoutForTests(layout);
            HgNlMeansJob::SetKernelForTests(kernel);
            p.threads = threads;
            const std::vector<T> out = Filter(src, p, threads, true);
            got.push_back(Fnv(out.data(), out.size() * sizeof(T)));
          }
      // The banded run uses the default layout and kernel, not the last ones the loops set.
      HgNlMeansJob::SetLayoutForTests(0);
      HgNlMeansJob::SetKernelForTests(0);
      // Bands of 23 rows going on with the sums of the band above.
      std::vector<T> banded = src;
      HgNlMeansJob job;
      // 61 rows make bands of 23, 23 and 15 rows, taken from the top so that the sums can be
      // carried on.
      for (int32_t a = 0; a < c.h; a += 23) {
        const int32_t b = std::min(a + 23, c.h);
        // A fresh copy again, so that the band's border rows hold unfiltered samples.
        std::vector<T> rows = src;
        HgNlParams q = p;
        q.threads = 3;
        q.plane = rows.data() + size_t(a) * rowLength, q.height = b - a;
        // A case without a map keeps its null pointer, instead of one moved on from the start of
        // the unused map.
        q.map = c.map ? map.data() + size_t(a) * c.w : nullptr;
        q.mapAbove = std::min(c.R, a), q.mapBelow = std::min(c.R, c.h - b);
        q.bandTop = a, q.nextBandTop = b < c.h ? b : -1;
        ASSERT_TRUE(job.Prepare(q));
        std::vector<std::thread> pool;
        for (int32_t i = 1; i < 3; ++i) pool.emplace_back([&job] { job.RunDealt(); });
        job.RunDealt();
        for (auto& t : pool) t.join();
        job.Finish();
        // Whole stored rows are copied, with the border at both sides. The border above and below
        // is still there from src, so the banded plane can be hashed in full like the others.
        for (int32_t y = a; y < b; ++y)
          std::copy_n(rows.begin() + ptrdiff_t(y + border) * rowLength, rowLength,
                      banded.begin() + ptrdiff_t(y + border) * rowLength);
      }
      got.push_back(Fnv(banded.data(), banded.size() * sizeof(T)));
      // The failure text shows the hash obtained in hexadecimal, in the form of the table.
      for (const uint64_t g : got)
        EXPECT_EQ(g, c.hash) << c.bytes * 8 << "-bit R " << c.R << " r " << c.r << " map " << c.map << ": 0x"
                             << std::hex << g;
    };
    if (c.bytes == 2) run(uint16_t()); else run(uint8_t());
  }
}

// Every softness the product offers (patch radius 0 .. 8), pinned on a small
// search radius: each has its own way of summing a patch row, which must keep
// the bytes. Both orders and kernel builds, with a map, on planes whose edge
// samples reach the extremes (the largest squared differences).
TEST(HgNlMeans, PinnedBytesForEverySoftness) {
  Reset reset;
  // The first row is for 8-bit samples, the second for 16-bit ones, and the column is the patch
  // radius.
  const uint64_t want[2][9] = {
      {0xa2fc43a3c4019a8ull, 0xbd8906684ca45d83ull, 0xb7b07636caf6d61bull,
       0xb6644a591b827163ull, 0x4f5cfd23c5866821ull, 0x1975e351b210d20bull,
       0x1e2370fff0338aedull, 0x63e7fa93a0397a76ull, 0xed718cc4f56301f6ull},
      {0xccaf3823b3f423a1ull, 0x5c5de9ec1761e6d8ull, 0xe57e2708c991e49bull,
       0x918acaba900557b2ull, 0xe84ffa410b104b13ull, 0xb014df7a5e4d7b51ull,
       0x699b689c57396ab5ull, 0x6c2ceff164f5d8c5ull, 0x1b054a48b63c2bdaull},
  };
  for (const int32_t bytes : {1, 2})
    for (int32_t r = 0; r <= 8; ++r) {
      // The border grows with the patch radius, from 5 at r = 0 to 13 at r = 8, so each radius has
      // its own plane size.
      const int32_t w = 53, h = 19, R = 2, border = 2 * R + r + 1, top = bytes == 2 ? 32768 : 255;
      std::vector<uint8_t> map(size_t(w) * h);
      for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 11) % 50);
      HgNlParams p;
      p.width = w, p.height = h, p.bytes = bytes, p.strength = 30, p.searchRadius = R, p.patchRadius = r;
      p.map = map.data(), p.border = border;
      auto run = [&](auto sample) {
        using T = decltype(sample);
        std::vector<T> src = Plane<T>(w, h, border, top, 41 + r);
        // Each seventh sample becomes an extreme, in turn 0 and top: index 0 gets 0, 7 gets top,
        // 14 gets 0. Each step changes the parity, so the two alternate.
        for (size_t i = 0; i < src.size(); i += 7) src[i] = T(i % 2 ? top : 0);
        for (const int32_t layout : {1, 2})
          for (const int32_t kernel : {0, 1}) {
            HgNlMeansJob::SetLayoutForTests(layout);
            HgNlMeansJob::SetKernelForTests(kernel);
            // Two threads with strips dealt out, while p.threads stays at its default.
            const std::vector<T> out = Filter(src, p, 2, true);
            const uint64_t got = Fnv(out.data(), out.size() * sizeof(T));
            EXPECT_EQ(got, want[bytes - 1][r]) << bytes * 8 << "-bit r " << r << " layout " << layout << " kernel "
                                               << kernel << ": 0x" << std::hex << got;
          }
      };
      if (bytes == 2) run(uint16_t()); else run(uint8_t());
    }
}

// The offset-by-offset order at the preview's radii and at small ones (odd and
// even counts of offsets in a column of the search window), pinned for forced
// narrow and wide strips, 1 and several threads, and bands of a few rows and of
// many that carry their sums: each variant gives the case's one hash.
TEST(HgNlMeans, PinnedBytesByOffsetForAnyStripAndBand) {
  Reset reset;
  struct Case {
    int32_t bytes, R, r, w, h;
    bool map;
    uint64_t hash;
  } cases[] = {
      {2, 16, 8, 120, 45, true, 0x7bc8d5bfedc54ad1ull}, {2, 16, 8, 120, 45, false, 0xa5d460cb010adb23ull},
      {1, 16, 8, 120, 45, true, 0x84974c3df9292a42ull}, {2, 1, 1, 77, 31, true, 0xccd7ef16963360d8ull},
      {1, 2, 3, 77, 31, false, 0x1a06d32018a81efeull},  {2, 5, 0, 77, 31, true, 0x24681b6ee63a2a5eull},
      {1, 4, 0, 77, 31, false, 0x9bbe4153635ea8c3ull},  {2, 7, 4, 99, 37, true, 0xae7d33445f01cc58ull},
  };
  for (const Case& c : cases) {
    const int32_t border = 2 * c.R + c.r + 1, top = c.bytes == 2 ? 32768 : 255;
    const int32_t rowLength = c.w + 2 * border;
    std::vector<uint8_t> map(size_t(c.w) * c.h);
    // The row number goes into the pattern, so that a band reading the map from a wrong row would
    // change the hash.
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (i * 17 + i / size_t(c.w) * 5) % 50);
    HgNlParams p;
    p.width = c.w, p.height = c.h, p.bytes = c.bytes, p.strength = 27, p.searchRadius = c.R, p.patchRadius = c.r;
    p.map = c.map ? map.data() : nullptr, p.border = border;
    auto run = [&](auto sample) {
      using T = decltype(sample);
      std::vector<T> src = Plane<T>(c.w, c.h, border, top, 53);
      // Each fifth sample becomes an extreme, two of three at top: indices 0, 5, 10 and 15 get 0,
      // top, top and 0.
      for (size_t i = 0; i < src.size(); i += 5) src[i] = T(i % 3 ? top : 0);
      std::vector<uint64_t> got;
      // Holds for the bands below as well, since only the strip width and the kernel are set back
      // before them; Reset undoes it at the end of the test.
      HgNlMeansJob::SetLayoutForTests(2);
      // Strips of 1 are the narrowest possible, and 512 is wider than the widest case, 120. With 2
      // thread counts and 2 kernels this gives 20 hashes.
      for (const int32_t strip : {1, 3, 8, 40, 512})
        for (const int32_t threads : {1, 4})
          for (const int32_t kernel : {0, 1}) {
            HgNlMeansJob::SetStripWidthForTests(strip);
            HgNlMeansJob::SetKernelForTests(kernel);
            p.threads = threads;
            // One thread runs fixed shares, four take strips as they are dealt, so both ways must
            // meet the hash.
            const std::vector<T> out = Filter(src, p, threads, threads > 1);
            got.push_back(Fnv(out.data(), out.size() * sizeof(T)));
          }
      HgNlMeansJob::SetStripWidthForTests(0);
      HgNlMeansJob::SetKernelForTests(0);
      // Bands of 2 rows are shorter than most of the search radii, so a window spans several
      // bands; 40 rows hold the smaller planes whole and split those of 45.
      for (const int32_t band : {2, 7, 40}) {
        std::vector<T> banded = src;
        HgNlMeansJob job;
        for (int32_t a = 0; a < c.h; a += band) {
          const int32_t b = std::min(a + band, c.h);
          std::vector<T> rows = src;
          HgNlParams q = p;
          q.threads = 2;
          q.plane = rows.data() + size_t(a) * rowLength, q.height = b - a;
          q.map = c.map ? map.data() + size_t(a) * c.w : nullptr;
          // The map rows may come from several bands: with R 16 and bands of 2, the band at row 20
          // has 16 rows above it, those of 8 bands.
          q.mapAbove = std::min(c.R, a), q.mapBelow = std::min(c.R, c.h - b);
          q.bandTop = a, q.nextBandTop = b < c.h ? b : -1;
          ASSERT_TRUE(job.Prepare(q));
          std::thread other([&job] { job.RunDealt(); });
          job.RunDealt();
          other.join();
          job.Finish();
          for (int32_t y = a; y < b; ++y)
            std::copy_n(rows.begin() + ptrdiff_t(y + border) * rowLength, rowLength,
                        banded.begin() + ptrdiff_t(y + border) * rowLength);
        }
        got.push_back(Fnv(banded.data(), banded.size() * sizeof(T)));
      }
      // The index tells the variant: 7 is strip 3, four threads, kernel 1, and 20 to 22 are the
      // bands of 2, 7 and 40 rows.
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], c.hash) << c.bytes * 8 << "-bit R " << c.R << " r " << c.r << " map " << c.map
                                  << " variant " << i << ": 0x" << std::hex << got[i];
    };
    if (c.bytes == 2) run(uint16_t()); else run(uint8_t());
  }
}

// An average of equal samples is that sample whatever the weights, so a difference here comes from
// rounding. 0 and the top value are the ends where a rounding step would leave the range.
TEST(HgNlMeans, FlatPlaneStaysFlat) {
  for (int32_t bytes : {1, 2})
    for (int32_t value : {0, 17, bytes == 2 ? 32768 : 255}) {
      const int32_t w = 40, h = 30, border = 9;
      std::vector<uint16_t> p16(size_t(w + 2 * border) * (h + 2 * border), uint16_t(value));
      std::vector<uint8_t> p8(p16.size(), uint8_t(value));
      HgNlParams p;
      // The cast gives both branches one type. The plane of the other sample size is not used in
      // this round, so it does not matter that 32768 becomes 0 in 8 bits.
      p.plane = bytes == 2 ? static_cast<void*>(p16.data()) : p8.data();
      p.width = w, p.height = h, p.bytes = bytes, p.strength = 20, p.searchRadius = 3, p.patchRadius = 2;
      p.border = border;
      ASSERT_TRUE(HgNlMeans(p));
      for (size_t i = 0; i < p16.size(); ++i)
        ASSERT_EQ(bytes == 2 ? int32_t(p16[i]) : int32_t(p8[i]), value) << bytes << " " << i;
    }
}

TEST(HgNlMeans, EdgeSizesAndRefusals) {
  // Pairs mark the limit of the border: R 3 with r 2 is accepted at 2 * 3 + 2 = 8 and refused at
  // 7. With R 0 and r 2, a border of 2 is refused, and the plane of 9 by 9 further down is
  // accepted with 3. Planes of one row or column and planes smaller than the window are valid.
  struct Case {
    int32_t w, h, R, r, border;
    bool ok;
  } cases[] = {
      {1, 1, 3, 2, 8, true},     {1, 50, 2, 2, 6, true},   {50, 1, 2, 2, 6, true},  {3, 3, 16, 8, 40, true},
      {4, 4, 0, 0, 1, true},     {10, 10, 3, 2, 7, false}, {10, 10, 0, 2, 2, false}, {10, 10, -1, 0, 5, false},
      {0, 10, 1, 1, 5, false},   {10, 10, 1, -1, 5, false},
  };
  for (const Case& c : cases) {
    // The refused cases get a real plane too, made 1 wide where the case says 0, so that the
    // comparison below can show it was left alone.
    std::vector<uint16_t> plane = Plane<uint16_t>(c.w > 0 ? c.w : 1, c.h, std::max(c.border, 0), 32768, 3);
    const std::vector<uint16_t> before = plane;
    HgNlParams p;
    p.plane = plane.data(), p.width = c.w, p.height = c.h, p.bytes = 2, p.strength = 30;
    p.searchRadius = c.R, p.patchRadius = c.r, p.border = c.border;
    EXPECT_EQ(HgNlMeans(p), c.ok) << c.w << "x" << c.h << " R " << c.R << " r " << c.r << " P " << c.border;
    if (!c.ok) EXPECT_EQ(plane, before);
    // The border is read, never written.
    const int32_t rowLength = c.w + 2 * c.border;
    // The condition includes c.ok, so refused cases skip the scan; they were compared whole just
    // above.
    for (int32_t y = 0; y < c.h + 2 * c.border && c.ok; ++y)
      for (int32_t x = 0; x < rowLength; ++x) {
        const bool inside = x >= c.border && x < c.border + c.w && y >= c.border && y < c.border + c.h;
        if (!inside) ASSERT_EQ(plane[size_t(y) * rowLength + x], before[size_t(y) * rowLength + x]);
      }
  }
  // Search radius 0 keeps every value.
  std::vector<uint16_t> plane = Plane<uint16_t>(9, 9, 3, 32768, 5);
  const std::vector<uint16_t> before = plane;
  HgNlParams p;
  // The search radius is left at its default here. With a strength of 50, a filter that still
  // averaged would show in the comparison.
  p.plane = plane.data(), p.width = 9, p.height = 9, p.bytes = 2, p.strength = 50, p.patchRadius = 2, p.border = 3;
  ASSERT_TRUE(HgNlMeans(p));
  EXPECT_EQ(plane, before);
}

// The doubles are compared for equality, not closeness. HgNlK(2) is 325125 * 5 * 0.000025 - 1 =
// 39.640625, and HgNlInvK(0) is the reciprocal of 2.25125. The second argument of HgNlInvH2 is the
// bytes per sample: 16-bit samples scale the squared strength by 16512.
TEST(HgNlMeans, Constants) {
  EXPECT_EQ(HgNlK(0), 2.25125);
  EXPECT_EQ(HgNlInvK(0), 0.44419766796224314);
  EXPECT_EQ(HgNlK(2), double((130050 * 2 + 65025) * 5) * 0.000025 - 1.0);
  EXPECT_EQ(HgNlInvH2(20, 2), 1.0 / (20.0 * 20.0 * 16512.0));
  EXPECT_EQ(HgNlInvH2(20, 1), 1.0 / 400.0);
  // A strength below 1 filters as 1.
  EXPECT_EQ(HgNlInvH2(0, 1), 1.0);
}

// The 16-bit results are multiples of 129: 32768 falls into bin 254 and returns as 32766, 128 into
// bin 0, and 1000 into bin 7, which returns as 903. 65535 / 129 is 508, held at 255, which returns
// as 32895.
TEST(HgSigmaMean, TheRulesCases) {
  auto one = [](std::vector<uint16_t> src, int32_t w, int32_t h, int32_t bytes, int32_t r, int32_t t) {
    std::vector<uint16_t> dst(size_t(w) * h);
    // The 8-bit copies are always made but are used for bytes == 1 alone, so the cases can be
    // written as 16-bit lists for both sizes.
    std::vector<uint8_t> s8(src.begin(), src.end()), d8(dst.size());
    HgSigmaParams p;
    p.source = bytes == 2 ? static_cast<const void*>(src.data()) : s8.data();
    p.destination = bytes == 2 ? static_cast<void*>(dst.data()) : d8.data();
    p.width = w, p.height = h, p.bytes = bytes, p.radius = r, p.threshold = t;
    // First row 0 and step 1: one share that covers the plane. The border keeps its default.
    HgSigmaMeanRows(p, 0, 1);
    if (bytes == 1) dst.assign(d8.begin(), d8.end());
    return dst;
  };
  // Radius 0: the bin value (32768 becomes 32766).
  EXPECT_EQ(one({32768, 129, 128}, 3, 1, 2, 0, 5), (std::vector<uint16_t>{32766, 129, 0}));
  // Threshold 0 in 8 bits: the centre sample.
  const std::vector<uint16_t> mixed = {10, 200, 30, 40, 50, 60, 70, 80, 90};
  // Radius 2 on a plane of 3 by 3 reads beyond the edges at each sample. The samples differ from
  // one another, so threshold 0 leaves the centre's own value to average.
  EXPECT_EQ(one(mixed, 3, 3, 1, 2, 0), mixed);
  // A uniform plane stays (16-bit: quantised to bins).
  EXPECT_EQ(one(std::vector<uint16_t>(12, 1000), 4, 3, 2, 2, 10), std::vector<uint16_t>(12, 1000 / 129 * 129));
  // Out-of-range 16-bit samples stay in the last bin; a radius beyond the plane is clamped.
  EXPECT_EQ(one({65535, 65535}, 2, 1, 2, 5, 3), (std::vector<uint16_t>{255 * 129, 255 * 129}));
}

TEST(HgWeighting, TheRulesExamples) {
  HgZones z;
  z.tone[0] = 10;
  // The shadow tone is full below 85, at 106 it is 22 * 10 / 43 = 5, and past 128 it has ended.
  EXPECT_EQ(HgWeighting(0, 40, 0, 0, 0, 0, false, z, false), 10);
  EXPECT_EQ(HgWeighting(0, 106, 0, 0, 0, 0, false, z, false), 5);
  EXPECT_EQ(HgWeighting(0, 129, 0, 0, 0, 0, false, z, false), 0);
  HgZones red;
  red.colour[0] = 20;
  // The last factor of the red zone: 822 * 20 / 255 = 64. A saturation of 40 keeps the grey tone
  // out, which applies below 16.
  EXPECT_EQ(HgWeighting(0, 100, 255, 0, 0, 40, false, red, true), 64);
  EXPECT_EQ(HgHue(255, 255, 0), 42);
  // Zone 3 rises from hue 40 to 45, so its ends give 0 and 255. Hue 42 is past the end of zone 1
  // at 40 and on the full stretch of zone 2, from 30 to 45.
  EXPECT_EQ(HgZoneWeight(3, 40), 0);
  EXPECT_EQ(HgZoneWeight(3, 45), 255);
  EXPECT_EQ(HgZoneWeight(1, 42), 0);
  EXPECT_EQ(HgZoneWeight(2, 42), 255);
}

// HgComposePrepare runs last because it derives fields from those set above. What it derives does
// not follow a field that a test changes afterwards.
HgComposeSettings Defaults() {
  HgComposeSettings s;
  s.lumOn = true, s.colOn = true, s.lumBlend = true, s.colBlend = false;
  s.intensity = 50, s.colourIntensity = 100;
  HgComposePrepare(s);
  return s;
}

TEST(HgCompose, TheRulesCases) {
  int32_t out[3];
  HgComposeInputs in;
  in.r = 20000, in.g = 12000, in.b = 8000, in.yf = 14000, in.cb = 15000, in.cr = 18000, in.intensity = 50;
  HgComposeSettings s = Defaults();
  HgComposePixel(s, in, out);
  // 13936 here, and the equal mix with the filtered 14000 makes y = 13968. Chroma is centred on
  // 16384, so out[0] is 13968 + 2265 = 16233 and out[2] is 13968 - 2452 = 11516.
  const int32_t ys = (299 * 20000 + 587 * 12000 + 114 * 8000) / 1000;
  const int32_t y = (14000 * 50 + 50 * ys) / 100;
  EXPECT_EQ(out[0], y + 1402 * (18000 - 16384) / 1000);
  EXPECT_EQ(out[2], y + 1772 * (15000 - 16384) / 1000);
  // Grain with no noise (n = 128) and Amount 100 leaves Y.
  HgComposeSettings g = Defaults();
  g.grainOn = true, g.grain = 100, g.lumOnlyView = true;
  // The inputs are shared by the blocks that follow, so the noise stays 128 and later strengths
  // carry over until they are set again.
  in.noise = 128;
  HgComposePixel(g, in, out);
  EXPECT_EQ(out[0], y);
  // The T view: 20 -> 16384, 50 -> 40960.
  HgComposeSettings t = Defaults();
  // The view is linear, 819.2 per step of strength, and 40960 shows that it is not held to the
  // 32768 that ends the sample range.
  t.thresholdView = true, t.thresholdShown = true;
  in.strength = 20;
  HgComposePixel(t, in, out);
  EXPECT_EQ(out[0], 16384);
  in.strength = 50;
  HgComposePixel(t, in, out);
  EXPECT_EQ(out[0], 40960);
  // Show Removed Noise on an untouched pixel: mid grey.
  HgComposeSettings n = Defaults();
  // With both filters off nothing is removed, and the difference of 0 is shown at the middle
  // value, 16384.
  n.showRemovedNoise = true, n.lumOn = false, n.colOn = false;
  HgComposePixel(n, in, out);
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], 16384);
  EXPECT_EQ(out[2], 16384);
  // 8-bit: 32768 is written as 255, 16384 as 127.
  HgComposeSettings e = Defaults();
  // Intensity is set to 100 in the settings and again in the inputs, which carry their own. Half
  // of the range would be 127.5 in 8 bits, and the expected 127 pins the rounding down.
  e.eightBit = true, e.lumOn = false, e.colOn = false, e.lumBlend = false, e.intensity = 100;
  in.r = in.g = in.b = 32768;
  in.intensity = 100;
  HgComposePixel(e, in, out);
  EXPECT_EQ(out[0], 255);
  in.r = in.g = in.b = 16384;
  HgComposePixel(e, in, out);
  EXPECT_EQ(out[0], 127);
  // Divisors and amounts.
  EXPECT_EQ(HgSharpDivisor(10), 100);
  EXPECT_EQ(HgSharpDivisor(20), 133);
  EXPECT_EQ(HgSharpDivisor(40), 200);
  EXPECT_EQ(HgSharpDivisor(80), 400);
  HgComposeSettings sat;
  // 50 * 256 = 12800, and without fromOriginal 15 hundredths of that, 1920. The second Prepare on
  // the same settings starts from saturation again, not from the earlier satAmount.
  sat.saturation = 50, sat.fromOriginal = true;
  HgComposePrepare(sat);
  EXPECT_EQ(sat.satAmount, 12800);
  sat.fromOriginal = false;
  HgComposePrepare(sat);
  EXPECT_EQ(sat.satAmount, 1920);
}

TEST(HgCompose, RevealCurveAndGrainRows) {
  std::vector<uint16_t> curve(32769);
  HgBuildRevealCurve(curve.data());
  // The curve lifts the dark end steeply, 1 to 666, and meets the straight line near the middle:
  // 16383 gives 16384, while 20000 and 32768 stay as they are.
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(curve[1], 666);
  EXPECT_EQ(curve[128], 3304);
  EXPECT_EQ(curve[8192], 13034);
  EXPECT_EQ(curve[16383], 16384);
  EXPECT_EQ(curve[20000], 20000);
  EXPECT_EQ(curve[32768], 32768);
  // A row's grain depends on the row alone: drawing other rows first changes nothing.
  uint32_t a = HgGrainRowState(17), b = HgGrainRowState(3);
  // These draws advance b, the state of row 3, and their values are dropped. Were there any state
  // shared between rows, row 17 would come out differently below.
  for (int i = 0; i < 100; ++i) HgGrainSample(&b, 128, 50, 255);
  b = HgGrainRowState(17);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(HgGrainSample(&a, 128, 50, 255), HgGrainSample(&b, 128, 50, 255));
  // Rows next to each other need different states, or the same grain would repeat down the picture
  // as vertical streaks.
  EXPECT_NE(HgGrainRowState(17), HgGrainRowState(18));
  // A row drawn at once gives the samples and leaves the state of drawing them one by one.
  for (const int32_t n : {0, 1, 1000}) {
    uint32_t one = HgGrainRowState(5), row = one;
    // One element more than is drawn, filled with -1, which shows a write past the n samples. It
    // also gives n = 0 a valid pointer.
    std::vector<int32_t> got(size_t(n) + 1, -1);
    HgGrainSamples(&row, 128, 50, 255, n, got.data());
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(got[size_t(i)], HgGrainSample(&one, 128, 50, 255)) << n << " at " << i;
    EXPECT_EQ(got[size_t(n)], -1);
    // The state must match too, so that the two ways of drawing can follow one another within a
    // row; for n = 0 it stays unchanged.
    EXPECT_EQ(row, one) << n;
  }
}

}  // namespace

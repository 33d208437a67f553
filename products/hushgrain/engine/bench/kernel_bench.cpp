// Times the inner loops of the offset-by-offset non-local means strip (AVX2
// build) one at a time, in cache, in the strip's own scratch layout (R 16,
// r 8, 67 result columns): a pair's patch rows, its two weight rows (every
// product, and only those the strip reads), and its row of additions; and one
// 8-bit patch row as doubles and as floats. Nanoseconds a call, best of the
// rounds. Usage: hushgrain_kernel_bench [rounds]
#define HG_NL_VARIANT bench_avx2
#include "products/hushgrain/engine/hg_nlmeans_kernel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {
using namespace hg_nl::bench_avx2;

// With these values N is 17 and sw is 83, which pw rounds up to 84, the next multiple of four.
constexpr int32_t R = 16, r = 8, N = 2 * r + 1, sc = 67, sw = sc + R, pw = (sw + 3) & ~3;
// A row holds 115 samples. The loops below start at most 3 columns in on the b side, or 16 on the
// weights' other side.
constexpr int32_t bRows = 2 * r + 2, wRows = R + 1, rowLength = sw + R + 2 * r, rows = 40, reps = 200000;

template <class F>
double Best(int32_t rounds, F&& f) {
  // Larger than a real timing, so the first round replaces it.
  double best = 1e30;
  for (int32_t k = 0; k < rounds; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    // The iteration number goes to f, which uses it to move through rows instead of repeating one
    // address.
    for (int32_t it = 0; it < reps; ++it) f(it);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  // Seconds per round become nanoseconds per call: 0.02 s over 200000 calls is 100 ns.
  return best / reps * 1e9;
}
}  // namespace

int main(int argc, char** argv) {
  // Text that atoi reads as 0 still gives one round.
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The fixed seed gives the same data in every run.
  std::mt19937 g(7);
  std::vector<double> samples(size_t(rows) * rowLength + 64), bytes(samples.size());
  std::vector<float> floatBytes(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = double(g() % 32769);
    // One draw fills both arrays, so the double and float loops work on equal values.
    floatBytes[i] = float(bytes[i] = double(g() % 256));
  }
  // One offset takes 18 patch rows and three rings of 17 weight rows, all 84 wide: 1512 + 4284 =
  // 5796 floats.
  const int64_t block = int64_t(bRows) * pw + 3 * int64_t(wRows) * pw;
  std::vector<float> scratch(2 * size_t(block) + 64);
  for (float& f : scratch) f = float(g() % 100000) * 1000.0f;
  float* brings[2] = {scratch.data(), scratch.data() + block};
  float *frings[2], *drings[2], *mrings[2];
  for (int32_t p = 0; p < 2; ++p) {
    frings[p] = brings[p] + int64_t(bRows) * pw;
    drings[p] = frings[p] + int64_t(wRows) * pw;
    mrings[p] = drings[p] + int64_t(wRows) * pw;
  }
  std::vector<double> vsum(2 * pw, 1e10), strengths(8 * pw, 1e-11), acc(4 * 256), hs(256);
  std::vector<float> ws(8 * sc), wt(8 * sc), floatScratch(2 * (pw + N + 16));
  // argc is known only at run time, so the compiler cannot fold K and its reciprocal into
  // constants.
  const double K = 1.5 + double(argc) * 1e-9, invK = 1.0 / K;
  auto row = [&](const std::vector<double>& s, int32_t y) { return s.data() + int64_t(y) * rowLength; };

  // Runs first, since its output rows in brings are what the weight loops then read.
  const double patch = Best(rounds, [&](int32_t it) {
    const double* b[2] = {row(samples, it % 16 + 5) + 3, row(samples, it % 16 + 6) + 3};
    float* const dst[2] = {brings[0] + (it % bRows) * pw, brings[1] + (it % bRows) * pw};
    PatchRowQuadsOfRows<N, 2>(row(samples, it % 16), b, pw, acc.data(), pw + 2 * r + 8, dst);
  });
  // The two ring rows passed are 9 apart in a ring of 18, so they never coincide.
  auto weigh = [&](int32_t dEnd, int32_t m0, int32_t m1) {
    return Best(rounds, [&](int32_t it) {
      const int64_t slot = int64_t(it % wRows) * pw;
      for (int32_t p = 0; p < 2; ++p)
        WeighRow<double>(vsum.data() + p * pw, brings[p] + (it % bRows) * pw, brings[p] + ((it + 9) % bRows) * pw,
                         strengths.data() + (it % 8) * pw, row(samples, it % 16 + 5 + p) + 3,
                         row(samples, it % 16) + 16, frings[p] + slot, drings[p] + slot, mrings[p] + slot, K, invK,
                         pw, dEnd, m0, m1);
    });
  };
  // The second call limits the products to what the additions use: columns 0 to 66 of drings, and
  // 8 to 74 of mrings, matching the 8 added to back below.
  const double weighAll = weigh(pw, 0, pw), weighRead = weigh(sc, 8, 8 + sc);
  const double add = Best(rounds, [&](int32_t it) {
    // Five rows on in a ring of 17 is always a different row from at.
    const int64_t at = int64_t(it % wRows) * pw, back = int64_t((it + 5) % wRows) * pw + 8;
    float* wsr = ws.data() + (it % 8) * sc;
    float* wtr = wt.data() + (it % 8) * sc;
    const float *fd0 = frings[0] + at, *qd0 = drings[0] + at, *fd1 = frings[1] + at, *qd1 = drings[1] + at;
    const float *fb0 = frings[0] + back, *qm0 = mrings[0] + back, *fb1 = frings[1] + back, *qm1 = mrings[1] + back;
    AddPairRow(wsr, wtr, qd0, qd1, fd0, fd1, qm0, qm1, fb0, fb1, sc - 8, sc);
  });
  // Uses the same rows and column offsets as the float loop below, so the two times compare like
  // with like.
  const double oneDoubles = Best(rounds, [&](int32_t it) {
    PatchRowQuads<N, double>(row(bytes, it % 16), row(bytes, it % 16 + 7) + 3, pw, hs.data(), acc.data(),
                             brings[0] + (it % bRows) * pw);
  });
  const double oneFloats = Best(rounds, [&](int32_t it) {
    const float* b = floatBytes.data() + int64_t(it % 16 + 7) * rowLength + 3;
    float* dst = brings[1] + (it % bRows) * pw;
    PatchRowFloatsOfRows<N, 1>(floatBytes.data() + int64_t(it % 16) * rowLength, &b, pw, floatScratch.data(), &dst);
  });
  std::printf("pair patch rows (16-bit)      %7.1f ns\n", patch);
  std::printf("pair weight rows, every product %5.1f ns\n", weighAll);
  std::printf("pair weight rows, read products %5.1f ns\n", weighRead);
  std::printf("pair additions                %7.1f ns\n", add);
  std::printf("8-bit patch row as doubles    %7.1f ns\n", oneDoubles);
  std::printf("8-bit patch row as floats     %7.1f ns\n", oneFloats);
  // The volatile store gives the computed buffers a visible use, so the timed work cannot all be
  // dropped as dead.
  volatile float keep = ws[3] + wt[5] + scratch[7];
  (void)keep;
  return 0;
}

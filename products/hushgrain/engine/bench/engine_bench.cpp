// Times the engine's passes on an 8-bit luminance picture (hg_compare.py
// writes it): the non-local means on the 16-bit working plane and on 8-bit
// samples, and the sigma mean, for each thread count given. One line per run:
//   <pass> <threads> <seconds>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "products/hushgrain/engine/HushgrainEngine.h"

namespace {
template <class F>
void OnThreads(int32_t n, F f) {
  std::vector<std::thread> threads;
  for (int32_t i = 1; i < n; ++i) threads.emplace_back(f, i);
  f(0);
  for (auto& t : threads) t.join();
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The padded plane of an 8-bit picture, edges repeated into the border, on
// the working scale (16-bit) or as it is (8-bit).
template <class T>
std::vector<T> PadPlane(const std::vector<uint8_t>& pic, int32_t W, int32_t H, int32_t P, bool working) {
  std::vector<T> v(size_t(W + 2 * P) * size_t(H + 2 * P));
  for (int32_t y = -P; y < H + P; ++y)
    for (int32_t x = -P; x < W + P; ++x) {
      const int32_t s = pic[size_t(std::clamp(y, 0, H - 1)) * size_t(W) + size_t(std::clamp(x, 0, W - 1))];
      v[size_t(y + P) * size_t(W + 2 * P) + size_t(x + P)] = T(working ? s * 32768 / 255 : s);
    }
  return v;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: hushgrain_engine_bench picture.raw width height R r [threads...]\n");
    return 2;
  }
  const int32_t W = std::atoi(argv[2]), H = std::atoi(argv[3]), R = std::atoi(argv[4]), r = std::atoi(argv[5]);
  // HG_NL_LAYOUT=1 or 2 times the row-by-row or the offset-by-offset order.
  if (const char* layout = std::getenv("HG_NL_LAYOUT")) HgNlMeansJob::SetLayoutForTests(std::atoi(layout));
  // HG_NL_KERNEL=1 or 2 times the plain or the AVX2 build.
  if (const char* kernel = std::getenv("HG_NL_KERNEL")) HgNlMeansJob::SetKernelForTests(std::atoi(kernel));
  // HG_NL_STRIP=n forces strips of n columns (the plan's edge work against its share per thread).
  if (const char* strip = std::getenv("HG_NL_STRIP")) HgNlMeansJob::SetStripWidthForTests(std::atoi(strip));
  std::vector<int32_t> counts;
  for (int i = 6; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  if (counts.empty()) counts = {1, int32_t(std::max(1u, std::thread::hardware_concurrency()))};
  std::vector<uint8_t> pic(size_t(W) * size_t(H));
  FILE* f = std::fopen(argv[1], "rb");
  if (!f || std::fread(pic.data(), 1, pic.size(), f) != pic.size()) return 3;
  std::fclose(f);
  const int32_t P = std::max(2 * R + r, R + r + 1);
  // HG_NL_MAP=1 filters with a strength map (1..50, varying by pixel) as the
  // render's tone and colour zones make one.
  std::vector<uint8_t> map;
  if (const char* m = std::getenv("HG_NL_MAP"); m && std::atoi(m)) {
    map.resize(size_t(W) * size_t(H));
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(1 + (pic[i] * 7 + i / size_t(W)) % 50);
  }
  for (int32_t bytes : {2, 1}) {
    for (int32_t n : counts) {
      HgNlParams p;
      std::vector<uint16_t> p16;
      std::vector<uint8_t> p8;
      if (bytes == 2) p16 = PadPlane<uint16_t>(pic, W, H, P, true), p.plane = p16.data();
      else p8 = PadPlane<uint8_t>(pic, W, H, P, false), p.plane = p8.data();
      p.width = W, p.height = H, p.bytes = bytes, p.strength = 20, p.searchRadius = R, p.patchRadius = r;
      p.border = P;
      p.map = map.empty() ? nullptr : map.data();
      p.threads = n;
      const auto t0 = std::chrono::steady_clock::now();
      HgNlMeansJob job;
      if (!job.Prepare(p)) return 1;
      OnThreads(n, [&](int32_t) { job.RunDealt(); });
      job.Finish();
      std::printf("nlmeans%d %d %.3f\n", bytes * 8, n, Seconds(t0));
      std::fflush(stdout);
    }
  }
  // The chroma pass with the default radius 8 and threshold 20, 16-bit.
  const std::vector<uint16_t> src = PadPlane<uint16_t>(pic, W, H, 8, true);
  std::vector<uint16_t> dst(size_t(W) * size_t(H));
  for (int32_t n : counts) {
    HgSigmaParams s;
    s.source = src.data(), s.destination = dst.data(), s.width = W, s.height = H, s.bytes = 2;
    s.radius = 8, s.threshold = 20, s.border = 8;
    const auto t0 = std::chrono::steady_clock::now();
    OnThreads(n, [&](int32_t i) { HgSigmaMeanRows(s, i, n); });
    std::printf("sigma16 %d %.3f\n", n, Seconds(t0));
    std::fflush(stdout);
  }
  return 0;
}

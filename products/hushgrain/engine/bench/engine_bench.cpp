// Times the engine's passes on a synthetic noisy photograph-sized plane:
// the non-local means (16-bit working plane and 8-bit) and the sigma mean, on
// one thread and on every processor. Prints one line per run:
//   <pass> <width>x<height> R r threads <seconds>
// Usage: hushgrain_engine_bench [width height [R r [rounds]]]
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// A smooth picture with edges and Gaussian noise of 8 on the 8-bit scale.
template <class T>
std::vector<T> MakePlane(int32_t W, int32_t H, int32_t P, int32_t top) {
  std::vector<T> v(size_t(W + 2 * P) * size_t(H + 2 * P));
  std::mt19937 gen(45);
  std::normal_distribution<double> noise(0.0, 8.0 * top / 255.0);
  for (int32_t y = 0; y < H + 2 * P; ++y)
    for (int32_t x = 0; x < W + 2 * P; ++x) {
      const double base = top * (0.3 + 0.4 * ((x / 97 + y / 131) % 2)) + top * 0.2 * std::sin(x * 0.003) * std::cos(y * 0.002);
      v[size_t(y) * size_t(W + 2 * P) + size_t(x)] = T(std::clamp(base + noise(gen), 0.0, double(top)));
    }
  return v;
}
}  // namespace

int main(int argc, char** argv) {
  const int32_t W = argc > 2 ? std::atoi(argv[1]) : 6000, H = argc > 2 ? std::atoi(argv[2]) : 4000;
  const int32_t R = argc > 4 ? std::atoi(argv[3]) : 3, r = argc > 4 ? std::atoi(argv[4]) : 2;
  const int32_t rounds = argc > 5 ? std::atoi(argv[5]) : 1;
  const int32_t all = int32_t(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t P = std::max(2 * R + r, R + r + 1);
  std::vector<int32_t> counts = {1, all};
  for (int32_t bytes : {2, 1}) {
    for (int32_t n : counts) {
      double best = 1e30;
      for (int32_t k = 0; k < rounds; ++k) {
        std::vector<uint8_t> raw;
        HgNlParams p;
        std::vector<uint16_t> p16;
        std::vector<uint8_t> p8;
        if (bytes == 2) p16 = MakePlane<uint16_t>(W, H, P, 32768), p.plane = p16.data();
        else p8 = MakePlane<uint8_t>(W, H, P, 255), p.plane = p8.data();
        p.width = W, p.height = H, p.bytes = bytes, p.strength = 20, p.searchRadius = R, p.patchRadius = r;
        p.border = P;
        const auto t0 = std::chrono::steady_clock::now();
        HgNlMeansJob job;
        if (!job.Prepare(p)) return 1;
        OnThreads(n, [&](int32_t) { job.RunDealt(); });
        job.Finish();
        best = std::min(best, Seconds(t0));
      }
      std::printf("nlmeans%d %dx%d %d %d %d %.3f\n", bytes * 8, W, H, R, r, n, best);
      std::fflush(stdout);
    }
  }
  // The chroma pass: radius 8, threshold 20 (the defaults), 16-bit.
  const int32_t sp = 8;
  std::vector<uint16_t> src = MakePlane<uint16_t>(W, H, sp, 32768), dst(size_t(W) * size_t(H));
  for (int32_t n : counts) {
    HgSigmaParams s;
    s.source = src.data(), s.destination = dst.data(), s.width = W, s.height = H, s.bytes = 2;
    s.radius = 8, s.threshold = 20, s.border = sp;
    const auto t0 = std::chrono::steady_clock::now();
    OnThreads(n, [&](int32_t i) { HgSigmaMeanRows(s, i, n); });
    std::printf("sigma16 %dx%d 8 20 %d %.3f\n", W, H, n, Seconds(t0));
    std::fflush(stdout);
  }
  return 0;
}

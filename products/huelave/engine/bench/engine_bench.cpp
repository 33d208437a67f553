// Times the correction core over a 24 MP image (8 and 16 bits, the default
// and a heavy setting, 1, 2, 4 and 8 threads and all), the heavy preview
// re-render at 1000 x 700, and the Lab round trip of the colour science over
// the image.
// Prints "bench <name> <threads> <ms>" lines for hl_compare.py.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/engine/HuelaveEngine.h"
#include "products/huelave/engine/tests/HlTestRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Buffers {
  int32_t w, h;
  bool sixteen;
  std::vector<uint16_t> in, out;
};

int32_t In(void* u, int32_t x, int32_t y, int32_t c) {
  auto* b = static_cast<Buffers*>(u);
  return b->in[(size_t(y) * size_t(b->w) + size_t(x)) * 3 + size_t(c)];
}
int32_t Out(void* u, int32_t x, int32_t y, int32_t c) {
  auto* b = static_cast<Buffers*>(u);
  return b->out[(size_t(y) * size_t(b->w) + size_t(x)) * 3 + size_t(c)];
}
void Set(void* u, int32_t x, int32_t y, int32_t r, int32_t g, int32_t bl) {
  auto* b = static_cast<Buffers*>(u);
  uint16_t* p = &b->out[(size_t(y) * size_t(b->w) + size_t(x)) * 3];
  p[0] = uint16_t(r), p[1] = uint16_t(g), p[2] = uint16_t(bl);
}

Buffers Make(int32_t w, int32_t h, bool sixteen) {
  Buffers b{w, h, sixteen, std::vector<uint16_t>(size_t(w) * size_t(h) * 3), {}};
  uint32_t s = 12345;
  for (size_t i = 0; i < b.in.size(); i += 3) {
    const int32_t x = int32_t((i / 3) % size_t(w)), y = int32_t((i / 3) / size_t(w));
    s = s * 1664525u + 1013904223u;
    const int32_t base = (x / 7 + y / 5) % 220 + int32_t(s >> 29);
    const int32_t v[3] = {std::min(base + 25, 255), base, std::max(base - 20, 0)};
    for (int c = 0; c < 3; ++c) b.in[i + size_t(c)] = uint16_t(sixteen ? v[c] * 128 : v[c]);
  }
  b.out = b.in;
  return b;
}

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

HlRunInputs Setting(bool heavy, bool sixteen, bool dialog) {
  HlRunInputs in;
  // The product's start values: Autodetect, Precise, manual boxes, auto contrast Normal 0.20, exposure fix Normal.
  const int32_t defaults[][2] = {{60, 2}, {21, 1}, {31, 5}, {20, 3}, {40, 20}, {9, 8}};
  for (const auto& p : defaults) in.values[p[0]] = p[1];
  if (heavy) {
    const int32_t values[][2] = {{9, 2}, {40, 50}, {41, 20}, {43, 30}, {55, 30}, {54, 3}, {81, 30}, {82, -20}};
    for (const auto& p : values) in.values[p[0]] = p[1];
    in.castSource[0] = 160, in.castSource[1] = 130, in.castSource[2] = 100;
  }
  in.sixteenBit = sixteen, in.dialogShown = dialog;
  return in;
}

double TimeRun(Buffers& b, const HlRunInputs& base, int32_t threads, int32_t rounds) {
  HlRunInputs in = base;
  in.x1 = in.passWidth = b.w, in.y1 = in.passHeight = b.h;
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    HlTestRun run;
    b.out = b.in;
    const double t0 = Now();
    run.RunWith(in, threads, {&b, In, Out, Set, nullptr});
    best = std::min(best, Now() - t0);
  }
  return best;
}

// The round trip through the per-colour converters, as the dialog calls them.
double TimeLabPerColour(const Buffers& b, int32_t threads, std::vector<uint8_t>& out) {
  out.resize(b.in.size());
  const double t0 = Now();
  std::vector<std::thread> pool;
  for (int32_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int32_t y = t; y < b.h; y += threads)
        for (size_t i = size_t(y) * size_t(b.w) * 3, e = i + size_t(b.w) * 3; i < e; i += 3) {
          const int32_t r = b.in[i], g = b.in[i + 1], bl = b.in[i + 2];
          const int32_t L = HuelaveRgbToLab(r, g, bl, 0), A = HuelaveRgbToLab(r, g, bl, 1), B = HuelaveRgbToLab(r, g, bl, 2);
          for (int c = 0; c < 3; ++c) out[i + size_t(c)] = uint8_t(std::clamp(HuelaveLabToRgb(L, A, B, c), 0, 255));
        }
    });
  for (auto& th : pool) th.join();
  return Now() - t0;
}

// The same round trip through the row converters, on 8-bit rows as OpenCV gets them.
double TimeLabRows(const std::vector<uint8_t>& in, int32_t w, int32_t h, int32_t threads, std::vector<uint8_t>& out) {
  out.resize(in.size());
  HuelaveLabRowToRgb(nullptr, nullptr, 0);  // the tables are built once, before timing
  const double t0 = Now();
  std::vector<std::thread> pool;
  for (int32_t t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::vector<int32_t> lab(size_t(w) * 3);
      for (int32_t y = t; y < h; y += threads) {
        const size_t at = size_t(y) * size_t(w) * 3;
        HuelaveRgbRowToLab(in.data() + at, lab.data(), w);
        HuelaveLabRowToRgb(lab.data(), out.data() + at, w);
      }
    });
  for (auto& th : pool) th.join();
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int32_t all = int32_t(std::max(1u, std::thread::hardware_concurrency()));
  const int32_t W = 6000, H = 4000;
  for (bool sixteen : {false, true}) {
    Buffers b = Make(W, H, sixteen);
    // Also at 2, 4 and 8 threads: the speed-up's curve.
    std::vector<int32_t> counts = {1, all};
    for (int32_t t : {2, 4, 8})
      if (t < all) counts.insert(counts.end() - 1, t);
    for (bool heavy : {false, true})
      for (int32_t threads : counts)
        std::printf("bench full_%s_%s %d %.1f\n", sixteen ? "16" : "8", heavy ? "heavy" : "default", threads,
                    TimeRun(b, Setting(heavy, sixteen, false), threads, rounds));
  }
  Buffers preview = Make(1000, 700, false);
  for (int32_t threads : {1, all})
    std::printf("bench preview_8_heavy %d %.1f\n", threads, TimeRun(preview, Setting(true, false, true), threads, 3));
  Buffers b = Make(W, H, false);
  const std::vector<uint8_t> bytes(b.in.begin(), b.in.end());
  std::vector<uint8_t> out, perColour;
  for (int32_t threads : {1, all}) {
    std::printf("bench lab_per_colour %d %.1f\n", threads, TimeLabPerColour(b, threads, perColour));
    double best = 1e30;
    for (int32_t r = 0; r < 3; ++r) best = std::min(best, TimeLabRows(bytes, W, H, threads, out));
    std::printf("bench lab_roundtrip %d %.1f\n", threads, best);
  }
  // Both paths give the same bytes.
  std::printf("lab paths agree %s\n", out == perColour ? "yes" : "NO");
  // The image for OpenCV: the same bytes.
  if (argc > 2) {
    FILE* f = std::fopen(argv[2], "wb");
    if (f) {
      std::fprintf(f, "P6 %d %d 255\n", W, H);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return 0;
}

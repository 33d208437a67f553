// Runs Lumacraft's engine for tests/check_engine.py: the command and its
// numbers on the command line, int32 arrays on stdin, int32 results on stdout.
#include "products/lumacraft/engine/LumacraftEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads exactly n int32 values in the machine's byte order, or ends the process with status 3, so
// a caller never sees a half-filled array. n == 0 returns an empty vector without touching stdin.
// Each call takes up where the last one stopped, so the order of calls is the input format.
std::vector<int32_t> ReadInts(size_t n) {
  std::vector<int32_t> v(n);
  if (n && std::fread(v.data(), 4, n, stdin) != n) std::exit(3);
  return v;
}

void WriteInts(const std::vector<int32_t>& v) { std::fwrite(v.data(), 4, v.size(), stdout); }

// Owns the samples that a plane from View() points into. The object must outlive that plane, and a
// second View() clears the memory and may move it.
struct Planes {
  int32_t w, h, bytes;
  std::vector<uint8_t> mem;
  lc::Plane View() {
    lc::Plane p;
    mem.assign(size_t(w) * h * bytes, 0);
    // The stride counts samples, not bytes: it equals the width for 1, 2 and 4 byte planes alike.
    p.data = mem.data(), p.stride = w, p.width = w, p.height = h, p.bytes = bytes;
    return p;
  }
};

// Goes through Get, so samples of any width come out as int32, row by row from y = 0.
std::vector<int32_t> Dump(const lc::Plane& p) {
  std::vector<int32_t> out;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) out.push_back(p.Get(x, y));
  return out;
}

// The source as 16-bit or 8-bit interleaved samples.
struct Source {
  // src.data points into mem, so the object must stay alive while src is used. A copied Source
  // would still point at the first one's buffer.
  std::vector<uint8_t> mem;
  lc::RgbSource src;
  Source(const std::vector<int32_t>& rgb, int32_t w, bool sixteen) {
    const int32_t bytes = sixteen ? 2 : 1;
    mem.resize(rgb.size() * bytes);
    for (size_t i = 0; i < rgb.size(); ++i) {
      if (sixteen) {
        // Keeps the low 16 bits, so -1 is stored as 65535; the 8-bit branch likewise keeps the low
        // 8.
        const uint16_t v = uint16_t(rgb[i]);
        std::memcpy(&mem[i * 2], &v, 2);
      } else {
        mem[i] = uint8_t(rgb[i]);
      }
    }
    // Rows are packed without padding: a width of 100 gives 600 bytes per row at 16 bits and 300
    // at 8.
    src.data = mem.data(), src.rowBytes = int64_t(w) * 3 * bytes, src.planes = 3, src.sixteen = sixteen;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Status 2 means a missing or unknown command, which sets it apart from the 3 of short input.
  if (argc < 2) return 2;
  const std::string what = argv[1];
  // A missing argument reads as 0, so trailing numbers can be left off; atoi also gives 0 for text
  // that is no number.
  auto arg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
  if (what == "curve") {
    const bool sixteen = arg(5) != 0;
    std::vector<int32_t> out(size_t(lc::CurveEntries(sixteen)));
    lc::BuildToneCurve(arg(2), arg(3), arg(4), sixteen, out.data());
    WriteInts(out);
  } else if (what == "shift") {
    const bool sixteen = arg(3) != 0;
    std::vector<int32_t> out(size_t(lc::CurveEntries(sixteen)));
    lc::BuildShiftCurve(arg(2), sixteen, out.data());
    WriteInts(out);
  } else if (what == "table") {
    uint8_t sine[256], root[256];
    lc::BuildLookupTable(sine, root);
    std::vector<int32_t> out(sine, sine + 256);
    // The output is 512 numbers: the 256 sine entries, then the 256 root entries.
    out.insert(out.end(), root, root + 256);
    WriteInts(out);
  } else if (what == "lightmask") {
    // sixteen w h method threshold range range2 shift antihalo stretch wR wG wB; radius 0.
    const bool sixteen = arg(2) != 0;
    const int32_t w = arg(3), h = arg(4);
    const lc::Scale sc = lc::MakeScale(sixteen);
    lc::LightMaskParams p;
    p.method = arg(5), p.threshold = arg(6), p.range = arg(7), p.range2 = arg(8), p.shift = arg(9);
    p.antiHalo = arg(10), p.stretch = arg(11) != 0, p.radius = 0;
    p.weights[0] = arg(12), p.weights[1] = arg(13), p.weights[2] = arg(14);
    Source s(ReadInts(size_t(w) * h * 3), w, sixteen);
    Planes pl{w, h, sixteen ? 2 : 1, {}};
    const lc::Plane m = pl.View();
    // Rows holds the first row and the step, so {0, 1} covers every row in one call.
    const lc::Rows all{0, 1};
    // Methods 0 and 1 compute the mask directly, and 1 adds a final pass over it. The other
    // methods first ask LightMaskStart whether there are pixels to compute or just a constant to
    // fill.
    if (p.method == 0 || p.method == 1) {
      lc::LightMaskRows(p, sc, s.src, m, all);
      if (p.method == 1) lc::BrightnessFinalRows(p, sc, s.src, m, all);
    } else {
      const lc::MaskStart start = lc::LightMaskStart(p);
      if (start == lc::MaskStart::kPixels) {
        lc::LightMaskRows(p, sc, s.src, m, all);
        int32_t lo = 0, hi = 0;
        bool due = false;
        if (p.stretch) {
          lc::MaskRange(m, sc, all, &lo, &hi);
          // The range must be measured over the whole mask before the tail changes it. At 8 bits,
          // lo 10 and hi 26 differ by 16 and are left alone; hi 27 makes the stretch due.
          due = hi - lo > (sixteen ? 2048 : 16);
        }
        std::vector<int32_t> curve(size_t(lc::CurveEntries(sixteen)));
        if (p.shift) lc::BuildShiftCurve(p.shift, sixteen, curve.data());
        // The curve is filled only for a non-zero shift. Otherwise null is passed, so the zeroed
        // buffer is never applied as a curve.
        if (due || p.shift) lc::MaskTailRows(m, sc, due, lo, hi, p.shift ? curve.data() : nullptr, all);
      } else {
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) m.Set(x, y, start == lc::MaskStart::kFillWhite ? sc.W : 0);
      }
      // Runs after the fill as well as after the computed mask, since both leave m complete.
      if (p.method >= 3 && p.antiHalo > 0) lc::AntiHaloRows(p, sc, s.src, m, all);
    }
    WriteInts(Dump(m));
  } else if (what == "spots") {
    // sixteen w h z fullMin studioPro brightness n; stdin: n rows of 8, then the w x h reflection mask.
    const bool sixteen = arg(2) != 0;
    const int32_t w = arg(3), h = arg(4), z = arg(5), fullMin = arg(6), n = arg(9);
    const lc::Scale sc = lc::MakeScale(sixteen);
    // Declarators are initialised left to right, so the spot rows are read before the reflection
    // mask.
    const std::vector<int32_t> rows = ReadInts(size_t(n) * 8), refl = ReadInts(size_t(w) * h);
    // The spot map takes twice the bytes per sample of the reflection mask: 4 against 2, or 2
    // against 1.
    Planes mp{w, h, sixteen ? 4 : 2, {}}, rp{w, h, sixteen ? 2 : 1, {}};
    const lc::Plane map = mp.View(), reflection = rp.View();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) map.Set(x, y, sc.W), reflection.Set(x, y, refl[size_t(y) * w + x]);
    for (int32_t i = 0; i < n; ++i) {
      const lc::Spot sp = lc::PrepareSpot(&rows[size_t(i) * 8], z, fullMin, arg(7) != 0, 0, 0, w, h);
      if (sp.skip) continue;
      // Odd rows first, then even ones: the rows of a spot are independent.
      lc::SpotRows(sp, sc, i == 0, arg(8), map, reflection, 0, 0, lc::Rows{1, 2});
      lc::SpotRows(sp, sc, i == 0, arg(8), map, reflection, 0, 0, lc::Rows{0, 2});
    }
    WriteInts(Dump(map));
  } else if (what == "colour") {
    // sixteen w h invert rangeOff; stdin: 24 table values (colour * 4 + value), then rgb.
    const bool sixteen = arg(2) != 0, invert = arg(5) != 0;
    const int32_t w = arg(3), h = arg(4);
    const lc::Scale sc = lc::MakeScale(sixteen);
    const std::vector<int32_t> table = ReadInts(24);
    Source s(ReadInts(size_t(w) * h * 3), w, sixteen);
    Planes p0{w, h, sixteen ? 2 : 1, {}}, p1{w, h, sixteen ? 2 : 1, {}};
    const lc::Plane a0 = p0.View(), a1 = p1.View();
    // With no entry of positive intensity, this fill is the result.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) a0.Set(x, y, sc.W);
    // Cleared only after an entry has run, so skipped entries don't count as the first.
    bool first = true;
    for (int32_t c = 0; c < 6; ++c) {
      lc::ColourEntry e{table[size_t(c) * 4], table[size_t(c) * 4 + 1], arg(6) ? 0 : table[size_t(c) * 4 + 2],
                        table[size_t(c) * 4 + 3]};
      if (e.intensity <= 0) continue;
      // The first entry that runs goes straight into a0. A later one with a radius of 1 or more
      // gets its own plane a1, merged into a0 afterwards; one without a radius works on a0
      // directly, with the flag set.
      const bool second = !first && e.radius >= 1;
      lc::ColourMaskRows(e, c, invert, sc, s.src, second ? a1 : a0, !first && !second, lc::Rows{0, 1});
      if (second) lc::MergeMaskRows(a0, a1, invert, lc::Rows{0, 1});
      first = false;
    }
    WriteInts(Dump(a0));
  } else if (what == "compose") {
    // sixteen mode blend; per set: tone colour sat B K A method oR oG oB ref amount; fade bw; stdin n, c0, m, a.
    lc::ComposeParams p;
    p.sc = lc::MakeScale(arg(2) != 0), p.mode = arg(3), p.blend = arg(4) != 0;
    // set[k].curve points into these vectors, so they must live and keep their size until the
    // pixel loop ends.
    std::vector<int32_t> curves[2];
    for (int32_t k = 0; k < 2; ++k) {
      // Each set takes 12 arguments: set 0 uses 5 to 16 and set 1 uses 17 to 28, which puts fade
      // at 29 and bw at 30.
      const int32_t b = 5 + k * 12;
      lc::SetParams& s = p.set[k];
      s.tone = arg(b) != 0, s.colour = arg(b + 1) != 0, s.saturation = arg(b + 2) != 0;
      curves[k].resize(size_t(lc::CurveEntries(p.sc.sixteen)));
      lc::BuildToneCurve(arg(b + 3), arg(b + 4), arg(b + 5), p.sc.sixteen, curves[k].data());
      s.curve = curves[k].data();
      s.method = arg(b + 6), s.offset[0] = arg(b + 7), s.offset[1] = arg(b + 8), s.offset[2] = arg(b + 9);
      s.satRef = arg(b + 10), s.satAmount = arg(b + 11);
    }
    const int32_t fade = arg(29);
    const bool bw = arg(30) != 0;
    uint8_t sine[256], root[256];
    lc::BuildLookupTable(sine, root);
    p.sine = sine, p.root = root;
    const int32_t n = ReadInts(1)[0];
    const std::vector<int32_t> c0 = ReadInts(size_t(n) * 3), m = ReadInts(size_t(n)), a = ReadInts(size_t(n));
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) {
      int32_t s1[3], s2[3], c[3], f[3];
      lc::ComposePixel(p, &c0[size_t(i) * 3], m[size_t(i)], s1, s2, c);
      lc::FinishPixel(&c0[size_t(i) * 3], c, fade, bw, a[size_t(i)], f);
      // Twelve numbers per pixel: both set results, the composed colour, then the finished one.
      out.insert(out.end(), {s1[0], s1[1], s1[2], s2[0], s2[1], s2[2], c[0], c[1], c[2], f[0], f[1], f[2]});
    }
    WriteInts(out);
  } else if (what == "localcontrast") {
    // sixteen amount1 amount2 twoSets; stdin n, base (3n), l1, l2, m.
    lc::LocalContrastParams p;
    p.sc = lc::MakeScale(arg(2) != 0), p.amount1 = arg(3), p.amount2 = arg(4), p.twoSets = arg(5) != 0;
    const int32_t n = ReadInts(1)[0];
    // The read order is base, l1, l2, m; reordering these declarators would change the input
    // format.
    const std::vector<int32_t> base = ReadInts(size_t(n) * 3), l1 = ReadInts(size_t(n)), l2 = ReadInts(size_t(n)),
                               m = ReadInts(size_t(n));
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) {
      int32_t c[3];
      lc::LocalContrastPixel(p, &base[size_t(i) * 3], l1[size_t(i)], l2[size_t(i)], m[size_t(i)], c);
      out.insert(out.end(), c, c + 3);
    }
    WriteInts(out);
  } else {
    return 2;
  }
  return 0;
}

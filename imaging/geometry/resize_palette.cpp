// Resizes of 8-bit palette images: blends mix the entries' colours; a palette
// output is re-indexed to the nearest entry, nearest neighbour keeps indices.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "colour/colour_match.h"
#include "core/library.h"
#include "core/pool.h"
#include "geometry/coverage_rows.h"
#include "geometry/resize.h"
#include "geometry/resize_palette_avx2.h"

namespace Rastergem {

namespace {
// The caller's entries in a full table: indices at or above the count read as
// black instead of beyond the caller's array.
struct PaletteTable {
    RGBQuad e[256] = {};
    explicit PaletteTable(const void* palette, uint32_t count)
    {
        std::memcpy(e, palette, size_t(std::min<uint32_t>(count, 256)) * sizeof(RGBQuad));
    }
};

inline double PaletteStep(uint32_t nIn, uint32_t nOut)
{
    const double s = double(nIn) / double(nOut);
    return nIn < nOut ? (double(nIn) - s) / double(nOut) : s;
}

bool PlaneArgsOk(const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, const uint8_t* out, uint32_t ow,
                 uint32_t oh, uint32_t os, uint32_t outBytesPerPixel, const void* palette)
{
    return in && out && palette && in != out && iw && ih && ow && oh && iw <= is &&
           uint64_t(ow) * outBytesPerPixel <= os;
}

// Bilinear blend of the four neighbours' colours; rgb[] gets red, green, blue.
// Rows of the output run in bands on the pool when pooled (the writer must then
// be safe to call from several threads), else on the calling thread.
template <class Rows>
bool PaletteRows(uint32_t& code, uint32_t ow, uint32_t oh, bool pooled, uint32_t flags, Rows&& rows)
{
    if (!pooled) {
        const JobRect all{0, 0, ow, oh};
        return rows(code, all);
    }
    code = RunBandJobs(flags, ow, oh, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
        uint32_t c = 0;
        rows(c, band);
        return c;
    });
    return code == 0;
}

// Bilinear blend of the four neighbours' colours, a row at a time: rgb[] gets
// red, green, blue for each output pixel. Each term of the blend is
// colour x column weight x row weight, summed left to right; the first product
// depends only on a source row, so it is taken once per source row (and kept
// while enlarging) and the rows are then combined sample by sample. Where
// doubles are evaluated in their own precision that gives the bytes of the
// per-pixel form; elsewhere (x87) the per-pixel form stays.
// direct, when not null, is the output whose rows take the red, green, blue
// bytes as they are blended (row y at direct + y * directStride); writeRow is
// then not called.
template <class WriteRow>
bool PaletteBilinear(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint32_t ow, uint32_t oh,
                     const RGBQuad* pal, WriteRow&& writeRow, bool pooled = false, uint32_t flags = 0,
                     uint8_t* direct = nullptr, uint32_t directStride = 0)
{
    const bool hasProgress = HasProgressCallback();
    const double xs = PaletteStep(iw, ow), ys = PaletteStep(ih, oh);
    std::unique_ptr<double[]> fr(geo::NewArray<double>(ow)), gr(geo::NewArray<double>(ow));
    std::unique_ptr<uint32_t[]> c0s(geo::NewArray<uint32_t>(ow)), c1s(geo::NewArray<uint32_t>(ow));
    // Column weights in 128ths, kept where every column has them.
    std::unique_ptr<uint32_t[]> w128(geo::NewArray<uint32_t>(ow));
    if (!fr || !gr || !c0s || !c1s || !w128) return code = kRgOutOfMemory, false;
    bool whole128 = true;
    for (uint32_t x = 0; x < ow; ++x) {
        const double pos = x * xs;
        const uint64_t i = uint64_t(pos);
        fr[x] = pos - std::trunc(pos);
        gr[x] = 1 - fr[x];
        c0s[x] = uint32_t(std::min<uint64_t>(i, iw - 1));
        c1s[x] = uint32_t(std::min<uint64_t>(i + 1, iw - 1));
        w128[x] = palette::Weight128Pair(fr[x]);
        whole128 = whole128 && w128[x] != 0;
    }
    const size_t samples = size_t(ow) * 3;
    return PaletteRows(code, ow, oh, pooled, flags, [&](uint32_t& code, const JobRect& band) {
        std::unique_ptr<uint8_t[]> rgb(geo::NewArray<uint8_t>(samples));
#if FLT_EVAL_METHOD == 0
        // The vector rows blend straight from the colour table.
        const bool avx2 = HasSimdFeature(9);
        // Two source rows spread out: [0, samples) left taps times 1 - fx,
        // [samples, 2 samples) right taps times fx.
        std::unique_ptr<double[]> spread[2];
        if (!avx2)
            for (auto& sp : spread) sp.reset(geo::NewArray<double>(samples * 2));
        if (!rgb || (!avx2 && (!spread[0] || !spread[1]))) return code = kRgOutOfMemory, false;
        int64_t held[2] = {-1, -1};
        // The entries' colours as doubles, filled as far as the indices read
        // so far reach: the caller's table need hold no more entries than used.
        // The fourth double pads an entry to one vector load.
        alignas(32) double colours[256][4];
        uint32_t bytes[256];
        uint32_t filled = 0;
        auto fill = [&](const uint8_t* src) {
            // Once every entry is in, no row needs scanning.
            if (filled == 256) return;
            uint8_t top = 0;
            const size_t from = c0s[0], to = size_t(c1s[ow - 1]) + 1;
            for (size_t x = from; x < to; ++x) top = src[x] > top ? src[x] : top;
            for (; filled <= top; ++filled)
                colours[filled][0] = pal[filled].red, colours[filled][1] = pal[filled].green,
                colours[filled][2] = pal[filled].blue, colours[filled][3] = 0,
                bytes[filled] = pal[filled].red | uint32_t(pal[filled].green) << 8 | uint32_t(pal[filled].blue) << 16;
        };
        // Columns [x0, x0 + n) of one source row: a[] the left taps times
        // 1 - fx, b[] the right taps times fx, three samples a pixel.
        auto spreadInto = [&](const uint8_t* src, uint32_t x0, uint32_t n, double* a, double* b) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t x = x0 + i;
                const double* q0 = colours[src[c0s[x]]];
                const double* q1 = colours[src[c1s[x]]];
                const double g = gr[x], f = fr[x];
                a[3 * i] = q0[0] * g, a[3 * i + 1] = q0[1] * g, a[3 * i + 2] = q0[2] * g;
                b[3 * i] = q1[0] * f, b[3 * i + 1] = q1[1] * f, b[3 * i + 2] = q1[2] * f;
            }
        };
        auto rowFor = [&](uint64_t r, int keep) -> const double* {
            for (int k = 0; k < 2; ++k)
                if (held[k] == int64_t(r)) return spread[k].get();
            const int slot = keep == 0 ? 1 : 0;
            const uint8_t* src = in + size_t(r) * is;
            fill(src);
            double* a = spread[slot].get();
            spreadInto(src, 0, ow, a, a + samples);
            held[slot] = int64_t(r);
            return a;
        };
        // Rows of a reduction by 2 or more are never shared by two output
        // rows: they are spread strip by strip into buffers that stay in L1.
        constexpr uint32_t kStrip = 256;
        const bool strips = !avx2 && ys >= 2;
        std::unique_ptr<double[]> strip(strips ? geo::NewArray<double>(size_t(12) * kStrip) : nullptr);
        if (strips && !strip) return code = kRgOutOfMemory, false;
#else
        if (!rgb) return code = kRgOutOfMemory, false;
#endif
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            const double p = y * ys;
            const uint64_t iy = uint64_t(p);
            const double fy = p - std::trunc(p);
            const uint64_t y0 = std::min<uint64_t>(iy, ih - 1), y1 = std::min<uint64_t>(iy + 1, ih - 1);
            uint8_t* d = direct ? direct + size_t(y) * directStride : rgb.get();
#if FLT_EVAL_METHOD == 0
            if (avx2) {
                const uint8_t *s0 = in + size_t(y0) * is, *s1 = in + size_t(y1) * is;
                fill(s0);
                if (fy != 0) fill(s1);
                palette::BilinearRowAVX2(colours, bytes, s0, s1, c0s.get(), c1s.get(), gr.get(), fr.get(),
                                         whole128 ? w128.get() : nullptr, ow, fy, d);
            } else if (fy == 0 && held[0] != int64_t(y0) && held[1] != int64_t(y0)) {
                // The lower row's terms are +0 (finite colours times 0), and
                // adding them changes no sum: the upper row alone, straight
                // from its indices.
                const uint8_t* src = in + size_t(y0) * is;
                fill(src);
                for (uint32_t x = 0; x < ow; ++x, d += 3) {
                    if (fr[x] == 0) {
                        // A whole source position: colour x 1 + colour x 0 is the colour.
                        const RGBQuad& q = pal[src[c0s[x]]];
                        d[0] = q.red, d[1] = q.green, d[2] = q.blue;
                        continue;
                    }
                    const double* q0 = colours[src[c0s[x]]];
                    const double* q1 = colours[src[c1s[x]]];
                    const double g = gr[x], f = fr[x];
                    for (int k = 0; k < 3; ++k) d[k] = geo::StoreTruncClamp<uint8_t>(q0[k] * g + q1[k] * f);
                }
            } else if (fy == 0) {
                const double* top = rowFor(y0, -1);
                const double *a0 = top, *b0 = top + samples;
                for (size_t s = 0; s < samples; ++s) d[s] = geo::StoreTruncClamp<uint8_t>(a0[s] + b0[s]);
            } else if (strips) {
                const uint8_t *s0 = in + size_t(y0) * is, *s1 = in + size_t(y1) * is;
                fill(s0);
                fill(s1);
                double *a0 = strip.get(), *b0 = a0 + 3 * kStrip, *a1 = b0 + 3 * kStrip, *b1 = a1 + 3 * kStrip;
                const double gy = 1 - fy;
                for (uint32_t x0 = 0; x0 < ow; x0 += kStrip) {
                    const uint32_t n = std::min(kStrip, ow - x0);
                    spreadInto(s0, x0, n, a0, b0);
                    spreadInto(s1, x0, n, a1, b1);
                    uint8_t* o = d + size_t(x0) * 3;
                    for (size_t s = 0; s < size_t(n) * 3; ++s)
                        o[s] = geo::StoreTruncClamp<uint8_t>(((a0[s] * gy + b0[s] * gy) + b1[s] * fy) + a1[s] * fy);
                }
            } else {
                const double* top = rowFor(y0, -1);
                const double *a0 = top, *b0 = top + samples;
                const int topSlot = top == spread[0].get() ? 0 : 1;
                const double* bottom = rowFor(y1, topSlot);
                const double *a1 = bottom, *b1 = bottom + samples;
                const double gy = 1 - fy;
                for (size_t s = 0; s < samples; ++s)
                    d[s] = geo::StoreTruncClamp<uint8_t>(((a0[s] * gy + b0[s] * gy) + b1[s] * fy) + a1[s] * fy);
            }
#else
            const uint8_t* r0 = in + size_t(y0) * is;
            const uint8_t* r1 = in + size_t(y1) * is;
            for (uint32_t x = 0; x < ow; ++x, d += 3) {
                const double fx = fr[x];
                const RGBQuad &q00 = pal[r0[c0s[x]]], &q01 = pal[r0[c1s[x]]], &q10 = pal[r1[c0s[x]]], &q11 = pal[r1[c1s[x]]];
                auto mix = [&](uint8_t RGBQuad::*k) {
                    return geo::StoreTruncClamp<uint8_t>(double(q00.*k) * (1 - fx) * (1 - fy) + double(q01.*k) * fx * (1 - fy) +
                                                         double(q11.*k) * fx * fy + double(q10.*k) * (1 - fx) * fy);
                };
                d[0] = mix(&RGBQuad::red), d[1] = mix(&RGBQuad::green), d[2] = mix(&RGBQuad::blue);
            }
#endif
            if (!direct) writeRow(y, rgb.get());
            if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return false;
        }
        return true;
    });
}

template <class Write>
bool PaletteCoverage(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint32_t ow, uint32_t oh,
                     const RGBQuad* pal, Write&& write)
{
    const bool hasProgress = HasProgressCallback();
    geo::CoverageRows cv;
    if (!cv.Build(iw, ih, ow, oh)) return code = kRgOutOfMemory, false;
    return PaletteRows(code, ow, oh, false, 0, [&](uint32_t& code, const JobRect& band) {
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            int32_t f0 = 0;
            double V = 0;
            const int32_t count = cv.Rows(y, f0, V);
            for (uint32_t x = 0; x < ow; ++x) {
                double r = 0, g = 0, b = 0;
                cv.ForEach(x, f0, count, iw, ih, [&](uint32_t row, int32_t col, double wt) {
                    const RGBQuad& q = pal[in[size_t(row) * is + size_t(col)]];
                    r += q.red * wt, g += q.green * wt, b += q.blue * wt;
                    return true;
                });
                const double n = cv.Norm(x, V);
                write(y, x, geo::StoreTruncClamp<uint8_t>(r / n), geo::StoreTruncClamp<uint8_t>(g / n),
                      geo::StoreTruncClamp<uint8_t>(b / n));
            }
            if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return false;
        }
        return true;
    });
}
}  // namespace

int32_t ResizeImage8Impl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                         uint32_t ow, uint32_t oh, uint32_t os, const void* palette, uint32_t count, uint32_t method,
                         uint32_t flags)
{
    if (method == 18) return ResizeImageImpl(code, in, iw, ih, out, 1, ow, oh, is, os, 18, flags);
    // No entries leave nothing to match a blend to.
    if ((method != 14 && method != 16) || !count || !PlaneArgsOk(in, iw, ih, is, out, ow, oh, os, 1, palette) ||
        (method == 14 && (iw < ow || ih < oh)))
        return *code = kRgBadParameter, 0;
    if (method == 16 && iw == ow && ih == oh && is == os) {
        for (uint32_t y = 0; y < ih; ++y) std::memcpy(out + size_t(y) * os, in + size_t(y) * is, iw);
        return 1;
    }
    OperationScope scope;
    const PaletteTable pal(palette, count);
    std::unique_ptr<CRGImgColorMatch> match(new (std::nothrow) CRGImgColorMatch);
    if (!match) return *code = kRgOutOfMemory, 0;
    match->SetPalette(pal.e, std::min<uint32_t>(count, 256));
    auto write = [&](uint32_t y, uint32_t x, uint8_t r, uint8_t g, uint8_t b) {
        out[size_t(y) * os + x] = match->FindClosestColor(r, g, b);
    };
    if (method == 14) return PaletteCoverage(*code, in, iw, ih, is, ow, oh, pal.e, write);
    return PaletteBilinear(*code, in, iw, ih, is, ow, oh, pal.e, [&](uint32_t y, const uint8_t* rgb) {
        uint8_t* d = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x, rgb += 3) d[x] = match->FindClosestColor(rgb[0], rgb[1], rgb[2]);
    });
}

int32_t ResizeImage8To24Impl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                             uint32_t ow, uint32_t oh, uint32_t os, const void* palette, uint32_t method,
                             uint32_t flags)
{
    if ((method > 14 && method != 16) || !PlaneArgsOk(in, iw, ih, is, out, ow, oh, os, 3, palette))
        return *code = kRgBadParameter, 0;
    OperationScope scope;
    if (method <= 13) {
        CRGFilterResize resampler;
        const int32_t ok = resampler.Resize(in, iw, ih, out, ow, oh, 3, method, is, os, palette, flags, 2);
        *code = resampler.error;
        return ok;
    }
    if (method == 14 && (iw < ow || ih < oh)) return *code = kRgBadParameter, 0;
    const RGBQuad* pal = static_cast<const RGBQuad*>(palette);
    const bool blueFirst = flags & 1;
    auto write = [&](uint32_t y, uint32_t x, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* d = out + size_t(y) * os + size_t(x) * 3;
        d[0] = blueFirst ? b : r, d[1] = g, d[2] = blueFirst ? r : b;
    };
    // Plain stores: the bilinear row bands may run on the pool (the coverage rows
    // share one weight buffer and stay on this thread).
    if (method == 14) return PaletteCoverage(*code, in, iw, ih, is, ow, oh, pal, write);
    // Red first: the rows are blended straight into the output (every row
    // writes its own 3 x ow bytes and no more).
    return PaletteBilinear(*code, in, iw, ih, is, ow, oh, pal, [&](uint32_t y, const uint8_t* rgb) {
        uint8_t* d = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x, d += 3, rgb += 3) d[0] = rgb[2], d[1] = rgb[1], d[2] = rgb[0];
    }, true, flags, blueFirst ? nullptr : out, os);
}

}  // namespace Rastergem

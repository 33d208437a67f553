// Rotation by any angle: the rotated size, the output-to-source mapping and the
// nearest, bilinear (palette-aware) and bicubic engines, and 1-bit images.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/bicubic_calc.h"
#include "geometry/geo_common.h"
#include "geometry/rotate.h"

namespace Rastergem {

namespace {

// Holds one rotation about source pixel (0, 0): the rounded cosine and sine, the smallest turned
// corner coordinates, the rotated size, and in x0 and y0 the turned position of output pixel (0,
// 0). The size functions and the engines all take it from MakeRotationFrame, so a buffer sized by
// the former fits what the latter write.
struct RotationFrame {
    double c = 0, s = 0;
    double minX = 0, minY = 0;
    double width = 0, height = 0;  // rotated size before the 32-bit check
    int64_t x0 = 0, y0 = 0;
};

RotationFrame MakeRotationFrame(double angle, uint32_t w, uint32_t h)
{
    RotationFrame f;
    // Rounding down to nine decimals takes away tiny positive noise at right angles: cos(pi/2)
    // comes out near 6e-17 and becomes exactly 0.
    f.c = std::floor(std::cos(angle) * 1e9) / 1e9;
    f.s = std::floor(std::sin(angle) * 1e9) / 1e9;
    const double wm = double(w) - 1.0, hm = double(h) - 1.0;
    // The turned corners, measured between first and last pixels. A 4 x 3 image at a quarter turn
    // has c = 0 and s = 1, giving xs {0, 0, -2, -2} and ys {0, 3, 0, 3}, so the result is 3 x 4
    // with x0 = -2.
    const double xs[4] = {0, wm * f.c, -hm * f.s, wm * f.c - hm * f.s};
    const double ys[4] = {0, wm * f.s, hm * f.c, wm * f.s + hm * f.c};
    double maxX = xs[0], maxY = ys[0];
    f.minX = xs[0];
    f.minY = ys[0];
    for (int i = 1; i < 4; ++i) {
        f.minX = std::min(f.minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        f.minY = std::min(f.minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    // Rounds the span up and adds the closing pixel: a 2 x 2 image at 45 degrees spans 1.414, and
    // 1.414 + 1 + 0.99999999999999 truncates to 3. A span of exactly 2 also gives 3, not 4.
    f.width = std::trunc(((maxX - f.minX) + 1.0) + 0.99999999999999);
    f.height = std::trunc(((maxY - f.minY) + 1.0) + 0.99999999999999);
    f.x0 = int64_t(f.minX);
    f.y0 = int64_t(f.minY);
    return f;
}

// Must pass before a size is cast to uint32_t, as converting an out-of-range double is undefined.
// NaN fails both comparisons.
bool FitsU32(double v) { return v >= 0 && v <= 4294967295.0; }

// Rounds down, so that -0.5 becomes -1 and is seen as outside, where a plain cast would give 0.
// The constant just below 1 keeps -1.0 at -1 and lets a rounding error such as -1e-15 count as 0.
inline int64_t IntPart(double v) { return v >= 0 ? int64_t(v) : int64_t(v - 0.99999999999999); }

// Fraction of v - floor(v), formed as the engines do for negative positions.
inline double PositiveFraction(double v)
{
    // The integer part is left in, so the result may exceed 1 and just its fractional part is
    // meaningful: 5.25 is returned as it is, and -1.25 becomes 1 + 1 - 0.25 = 1.75.
    if (v >= 0) return v;
    const double a = std::fabs(v);
    return std::trunc(a) + 1 - (a - std::trunc(a));
}

// Read-only input shared by the bands of one rotation. The pointers are borrowed, and ss and ds
// count samples of T, not bytes.
struct RotateArgs {
    const void* src;
    uint32_t w, h, ch, ss;
    void* dst;
    uint32_t ds;
    uint32_t mode;  // 0 nearest, 1 bilinear, 2 bicubic
    bool palette;   // 8-bit palette indices (bilinear)
    const geo::PaletteMatch* match;
    const double* colCos;
    const double* colSin;
    RotationFrame f;
    uint32_t outW, outH;
};

// Maps each output pixel of the band's rows back into the source, so the result has no holes.
// Where the source does not reach, dst keeps its contents, and these also stand in for missing
// neighbours when blending, so the caller must fill dst with the background first.
template <class T>
uint32_t RotateBand(const RotateArgs& a, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const T* src = static_cast<const T*>(a.src);
    T* dst = static_cast<T*>(a.dst);
    const uint32_t ch = a.ch, w = a.w, h = a.h;
    const double W = w, H = h;
    // SetFraction leaves the current pixel's weights in the calculator, so each band makes its own
    // instead of sharing one.
    std::unique_ptr<CRGBiCubicCalcBase> calc;
    if (a.mode == 2) {
        if constexpr (std::is_same_v<T, uint8_t>) calc.reset(CreateBiCubicCalc());
        else calc.reset(new (std::nothrow) CRGBiCubicCalc());
        if (!calc) return 45;
    }
    auto S = [&](int64_t x, int64_t y, uint32_t c) -> T { return src[uint64_t(y) * a.ss + uint64_t(x) * ch + c]; };
    for (uint32_t j = band.top; j < band.bottom; ++j) {
        // The row's share of the mapping is worked out once; with the column tables a pixel costs
        // one addition and one subtraction.
        const double Y = double(int64_t(j) + a.f.y0);
        const double Ys = Y * a.f.s, Yc = Y * a.f.c;
        T* drow = dst + uint64_t(j) * a.ds;
        for (uint32_t i = 0; i < a.outW; ++i) {
            // Inverse rotation. In the 4 x 3 quarter turn, output (0, 0) stands for X = -2, Y = 0,
            // giving x = 0 and y = 0 - (-2) = 2: the bottom left source pixel moves to the top
            // left.
            const double x = a.colCos[i] + Ys;
            const double y = Yc - a.colSin[i];
            const int64_t xi = IntPart(x), yi = IntPart(y);
            T* d = drow + uint64_t(i) * ch;
            if (a.mode == 0) {
                // Takes the pixel the position falls in, without rounding to the closer one: 2.9
                // reads column 2.
                if (xi >= 0 && xi < int64_t(w) && yi >= 0 && yi < int64_t(h))
                    for (uint32_t c = 0; c < ch; ++c) d[c] = S(xi, yi, c);
            } else if (a.mode == 1) {
                // Positions up to one pixel left of or above the image stay in. At x = -0.25
                // column 0 gets weight 0.75 and the present destination value 0.25, which softens
                // the edge into the background.
                if (!(x >= -1 && y >= -1 && xi < int64_t(w) && yi < int64_t(h))) continue;
                // Uses std::floor and not xi, because IntPart lifts values just below zero to 0,
                // which would make the fraction negative.
                const double fl = std::floor(x), ft = std::floor(y);
                const int64_t x0 = int64_t(fl), y0 = int64_t(ft);
                const double fx = x - fl, fy = y - ft;
                const bool in00 = x0 >= 0 && y0 >= 0 && x0 < int64_t(w) && y0 < int64_t(h);
                const bool in10 = x0 + 1 >= 0 && y0 >= 0 && x0 + 1 < int64_t(w) && y0 < int64_t(h);
                const bool in01 = x0 >= 0 && y0 + 1 >= 0 && x0 < int64_t(w) && y0 + 1 < int64_t(h);
                const bool in11 = x0 + 1 >= 0 && y0 + 1 >= 0 && x0 + 1 < int64_t(w) && y0 + 1 < int64_t(h);
                auto blend = [&](double s00, double s10, double s01, double s11) {
                    return (s11 * fx + s01 * (1 - fx)) * fy + (s10 * fx + s00 * (1 - fx)) * (1 - fy);
                };
                if constexpr (std::is_same_v<T, uint8_t>) {
                    if (a.palette) {
                        // Indices cannot be averaged: halfway between entries 2 and 6 is not entry
                        // 4. The neighbours' colours are blended instead and an index is looked up
                        // for the result.
                        const uint8_t cur = d[0];
                        const uint8_t i00 = in00 ? S(x0, y0, 0) : cur, i10 = in10 ? S(x0 + 1, y0, 0) : cur;
                        const uint8_t i01 = in01 ? S(x0, y0 + 1, 0) : cur, i11 = in11 ? S(x0 + 1, y0 + 1, 0) : cur;
                        const RGBQuad* p = a.match->entries;
                        const int r = int(blend(p[i00].red, p[i10].red, p[i01].red, p[i11].red));
                        const int g = int(blend(p[i00].green, p[i10].green, p[i01].green, p[i11].green));
                        const int b = int(blend(p[i00].blue, p[i10].blue, p[i01].blue, p[i11].blue));
                        d[0] = a.match->Closest(r, g, b);
                        continue;
                    }
                }
                for (uint32_t c = 0; c < ch; ++c) {
                    const double cur = double(d[c]);
                    const double v = blend(in00 ? double(S(x0, y0, c)) : cur, in10 ? double(S(x0 + 1, y0, c)) : cur,
                                           in01 ? double(S(x0, y0 + 1, c)) : cur,
                                           in11 ? double(S(x0 + 1, y0 + 1, c)) : cur);
                    d[c] = geo::StoreClampAll<T>(v);
                }
            } else {
                if (!(x >= -3 && y >= -3 && xi < int64_t(w) && yi < int64_t(h))) continue;
                // Tested on the real position, since a cast turns -0.5 into 0 and would let an
                // outside row pass. For y = -0.5 in a tall image the last two flags are on and
                // read source rows 0 and 1. H and W are doubles, so H - 2 is -1 for a single row
                // and does not wrap.
                const bool rowOn[4] = {y < H && y >= 1, y < H && y >= 0, y < H - 1 && y >= -1, y < H - 2 && y >= -2};
                const bool colOn[4] = {x < W && x >= 1, x < W && x >= 0, x < W - 1 && x >= -1, x < W - 2 && x >= -2};
                // Adding the offset before the cast keeps the value non-negative wherever its flag
                // is on, so truncation there equals rounding down.
                const int64_t rows[4] = {int64_t(y - 1), int64_t(y), int64_t(y + 1), int64_t(y + 2)};
                const int64_t cols[4] = {int64_t(x - 1), int64_t(x), int64_t(x + 1), int64_t(x + 2)};
                bool any = false;
                for (int r = 0; r < 4 && !any; ++r)
                    for (int k = 0; k < 4; ++k) any = any || (rowOn[r] && colOn[k]);
                if (!any) continue;
                calc->SetFraction(float(PositiveFraction(x)), float(PositiveFraction(y)));
                for (uint32_t c = 0; c < ch; ++c) {
                    if constexpr (std::is_same_v<T, uint8_t>) {
                        alignas(16) uint8_t block[16];
                        for (int r = 0; r < 4; ++r)
                            for (int k = 0; k < 4; ++k)
                                block[r * 4 + k] = (rowOn[r] && colOn[k]) ? S(cols[k], rows[r], c) : d[c];
                        d[c] = calc->InterpolateU8(block);
                    } else {
                        // Weights each row with wx, then the four row sums with wy. d[c] fills the
                        // missing places throughout, so it is stored last.
                        double v = 0;
                        for (int r = 0; r < 4; ++r) {
                            double hsum = 0;
                            for (int k = 0; k < 4; ++k)
                                hsum += calc->wx[k] * ((rowOn[r] && colOn[k]) ? double(S(cols[k], rows[r], c)) : double(d[c]));
                            v += calc->wy[r] * hsum;
                        }
                        d[c] = geo::StoreClampAll<T>(v);
                    }
                }
            }
        }
        if (!geo::Progress(hasProgress, code, j - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

// Checks the arguments, prepares what the bands share and runs them. The low two bits of flags
// choose the engine, and the value 4 marks single-channel bytes as grey. Returns 1 if *code ends
// as 0, otherwise 0.
template <class T>
int32_t RotateFront(uint32_t* code, const T* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss, T* dst,
                    uint32_t ds, const RGBQuad* palette, uint32_t paletteCount, double angle, uint32_t flags)
{
    *code = 0;
    uint32_t mode = flags & 3;
    bool paletteMode = false;
    if (!src || !dst || !w || !h || !ch) {
        *code = kRgBadParameter;
        return 0;
    }
    if constexpr (std::is_same_v<T, uint8_t>) {
        const bool grey = (flags & 4) != 0;
        // Single-channel bytes without the grey flag are palette indices: nearest copies them,
        // bilinear needs the palette, and bicubic is refused. Mode 3 is refused here but falls
        // back to nearest for the wider types.
        if ((ch != 1 && ch != 3 && ch != 4) || mode == 3 || (ch == 1 && mode == 2 && !grey) ||
            (ch == 1 && mode == 1 && !grey && (!palette || !paletteCount))) {
            *code = kRgBadParameter;
            return 0;
        }
        paletteMode = ch == 1 && mode == 1 && !grey;
    } else if (mode == 3) {
        mode = 0;
    }
    const RotationFrame f = MakeRotationFrame(angle, w, h);
    if (!FitsU32(f.width) || !FitsU32(f.height)) {
        *code = kRgBadParameter;
        return 0;
    }
    const uint32_t outW = uint32_t(f.width), outH = uint32_t(f.height);
    std::unique_ptr<double[]> colCos(geo::NewArray<double>(outW)), colSin(geo::NewArray<double>(outW));
    geo::PaletteMatch match;
    if (!colCos || !colSin) {
        *code = kRgOutOfMemory;
        return 0;
    }
    for (uint32_t i = 0; i < outW; ++i) {
        const double X = double(int64_t(i) + f.x0);
        colCos[i] = X * f.c;
        colSin[i] = X * f.s;
    }
    if (paletteMode) match.Set(palette, paletteCount);
    // Points at tables and a match object owned by this call, so the bands must be finished when
    // RunBandJobs returns.
    RotateArgs a{src, w, h, ch, ss, dst, ds, mode, paletteMode, &match, colCos.get(), colSin.get(), f, outW, outH};
    *code = RunBandJobs(flags, outW, outH, BandSplit::Rows, [&](const JobRect& b) { return RotateBand<T>(a, b); });
    return *code == 0;
}

inline bool Bit(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Rewrites a whole byte to change one bit, so two bands must not share a byte; splitting the work
// by rows keeps them apart.
inline void SetBit(uint8_t* row, int64_t x, bool on)
{
    const uint8_t m = uint8_t(0x80u >> (x & 7));
    if (on) row[x >> 3] |= m;
    else row[x >> 3] &= uint8_t(~m);
}

}  // namespace

int32_t GetRotatedPixelSizeImpl(uint32_t* code, double angle, uint32_t w, uint32_t h, uint32_t* rw, uint32_t* rh)
{
    *code = 0;
    const RotationFrame f = MakeRotationFrame(angle, w, h);
    if (!FitsU32(f.width) || !FitsU32(f.height)) {
        *code = kRgBadParameter;
        return 0;
    }
    if (rw) *rw = uint32_t(f.width);
    if (rh) *rh = uint32_t(f.height);
    return 1;
}

// Counts samples, not bytes. Zero channels give 0 with *code at 0, so *code is what tells an empty
// result from a failure.
uint32_t GetRotatedBufComponentsImpl(uint32_t* code, double angle, uint32_t w, uint32_t h, uint32_t channels,
                                     uint32_t* rowSamples)
{
    uint32_t rw = 0, rh = 0;
    if (!GetRotatedPixelSizeImpl(code, angle, w, h, &rw, &rh)) return 0;
    const uint64_t row = uint64_t(rw) * channels;
    const uint64_t total = row * rh;
    // A count that does not fit the 32-bit result is refused, never wrapped.
    if (total > 0xFFFFFFFFu) {
        *code = kRgBadParameter;
        return 0;
    }
    if (rowSamples) *rowSamples = uint32_t(row);
    return uint32_t(total);
}

int32_t RotateImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t channels,
                        uint32_t srcStride, uint8_t* dst, uint32_t dstStride, const RGBQuad* palette,
                        uint32_t paletteCount, double angle, uint32_t flags)
{
    return RotateFront<uint8_t>(code, src, w, h, channels, srcStride, dst, dstStride, palette, paletteCount, angle,
                                flags);
}
int32_t RotateImageU16Impl(uint32_t* code, const uint16_t* src, uint32_t w, uint32_t h, uint32_t channels,
                           uint32_t srcStride, uint16_t* dst, uint32_t dstStride, double angle, uint32_t flags)
{
    return RotateFront<uint16_t>(code, src, w, h, channels, srcStride, dst, dstStride, nullptr, 0, angle, flags);
}
int32_t RotateImageFloatImpl(uint32_t* code, const float* src, uint32_t w, uint32_t h, uint32_t channels,
                             uint32_t srcStride, float* dst, uint32_t dstStride, double angle, uint32_t flags)
{
    return RotateFront<float>(code, src, w, h, channels, srcStride, dst, dstStride, nullptr, 0, angle, flags);
}
int32_t RotateImageDoubleImpl(uint32_t* code, const double* src, uint32_t w, uint32_t h, uint32_t channels,
                              uint32_t srcStride, double* dst, uint32_t dstStride, double angle, uint32_t flags)
{
    return RotateFront<double>(code, src, w, h, channels, srcStride, dst, dstStride, nullptr, 0, angle, flags);
}

// Rotates packed bits, with ss and ds in bytes. Bit 0 of flags picks fixed-point nearest without
// progress reports; otherwise four neighbours are blended and thresholded. Pixels without a source
// keep their bit.
int32_t RotateOneBitImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                              uint32_t ds, double angle, uint32_t flags)
{
    *code = 0;
    if (!src || !dst || !w || !h) {
        *code = kRgBadParameter;
        return 0;
    }
    const RotationFrame f = MakeRotationFrame(angle, w, h);
    if (!FitsU32(f.width) || !FitsU32(f.height)) {
        *code = kRgBadParameter;
        return 0;
    }
    const uint32_t outW = uint32_t(f.width), outH = uint32_t(f.height);
    const bool fast = flags & 1;
    *code = RunBandJobs(flags, outW, outH, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        uint32_t c = 0;
        const bool hasProgress = !fast && HasProgressCallback();
        // 16.16 fixed point, carried in 64 bits so that large images never overflow.
        const int64_t s16 = int64_t(f.s * 65536), c16 = int64_t(f.c * 65536);
        for (uint32_t j = band.top; j < band.bottom; ++j) {
            const int64_t Y = int64_t(j) + f.y0;
            uint8_t* drow = dst + uint64_t(j) * ds;
            if (fast) {
                // The 256 adds 1/256 of a pixel, so a sum left slightly short by the truncated s16
                // and c16 still reaches its pixel: 65500 + 256 gives 1 after the shift, not 0.
                int64_t xs = Y * s16 + f.x0 * c16 + 256;
                int64_t ys = Y * c16 - f.x0 * s16 + 256;
                for (uint32_t i = 0; i < outW; ++i, xs += c16, ys -= s16) {
                    const int64_t sx = xs >> 16, sy = ys >> 16;
                    if (sx >= 0 && sy >= 0 && sx < int64_t(w) && sy < int64_t(h))
                        SetBit(drow, i, Bit(src + uint64_t(sy) * ss, sx));
                }
                continue;
            }
            for (uint32_t i = 0; i < outW; ++i) {
                const double X = double(int64_t(i) + f.x0);
                const double x = X * f.c + double(Y) * f.s;
                const double y = double(Y) * f.c - X * f.s;
                // Unlike in the bilinear sample engine, positions left of or above the image are
                // skipped, so just the right and lower neighbours need a test.
                if (!(x >= 0 && y >= 0 && std::trunc(x) < w && std::trunc(y) < h)) continue;
                const int64_t x0 = int64_t(x), y0 = int64_t(y);
                const double fx = x - double(x0), fy = y - double(y0);
                const bool cur = Bit(drow, i);
                const uint8_t* r0 = src + uint64_t(y0) * ss;
                const uint8_t* r1 = y0 + 1 < int64_t(h) ? r0 + ss : nullptr;
                const bool b00 = Bit(r0, x0);
                const bool b10 = x0 + 1 < int64_t(w) ? Bit(r0, x0 + 1) : cur;
                const bool b01 = r1 ? Bit(r1, x0) : cur;
                const bool b11 = (r1 && x0 + 1 < int64_t(w)) ? Bit(r1, x0 + 1) : cur;
                // The weighted share of set bits must exceed one half. With b10 alone set, fx =
                // 0.5 and fy = 0 give exactly 0.5 and the bit is cleared.
                const double v = b10 * fx * (1 - fy) + b00 * (1 - fx) * (1 - fy) + b11 * fx * fy + b01 * (1 - fx) * fy;
                SetBit(drow, i, v > 0.5);
            }
            if (!geo::Progress(hasProgress, c, j - band.top, band.bottom - band.top)) return c;
        }
        return c;
    });
    return *code == 0;
}

}  // namespace Rastergem

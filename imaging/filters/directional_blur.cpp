// Directional blurs (see directional_blur.h). Tap tables are built once per
// call and shared read-only by the bands; sums and truncations follow each
// kernel's own arithmetic (floats for the motion blur, doubles otherwise).
#include "filters/directional_blur.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/frame.h"
#include "core/library.h"
#include "core/pool.h"
#include "core/thread_state.h"
#include "core/rgerrors.h"
#include "filters/filter_common.h"
#include "filters/directional_rows.h"
#include "filters/gaussian.h"
#include "rastergem_directional.h"

namespace Rastergem {

namespace {

constexpr uint32_t kBox = 0x1000, kNoTable = 0x800;
// Beyond this many taps a table is not built (error 1): a radius of a million
// pixels already covers any image the library can hold in one dimension.
constexpr uint64_t kMaxTaps = 1ull << 21;
// A band keeps the source rows its motion taps span converted to floats when
// they take no more than this; taller kernels over longer rows convert per tap.
constexpr uint64_t kMaxHeldRowBytes = uint64_t(16) << 20;

struct MotionTap {
    int64_t dx, dy;
    float w;
};

template <class T>
struct Tables {
    std::vector<MotionTap> motion;
    std::vector<float> motionWeights;
    float motionTotal = 0;       // the weights added in table order
    int64_t dyMin = 0, dyMax = 0;  // the taps' source rows around the output row
    uint32_t n = 0;        // radial taps
    double R = 0;          // radial: farthest corner
    std::vector<double> cosT, sinT, weight;
    std::vector<float> gauss;  // zoom
    bool zoomBox = false;
};

template <class T>
inline T Store(double v)
{
    return static_cast<T>(ClampD(v, 0.0, double(std::numeric_limits<T>::max())));
}

template <class T>
uint32_t BuildTables(Tables<T>& t, uint32_t width, uint32_t height, double angle, double sigma, double third,
                     int32_t cx, int32_t cy, uint32_t mode, uint32_t flags)
{
    if (mode == 0) {
        if (!std::isfinite(angle) || !(sigma >= 0)) return kRgBadParameter;
        RGArray<float> k;
        if (sigma == 0) {
            // The limit of ever narrower Gaussians: the pixel itself.
            k.SetSize(1);
            if (k.Data()) k[0] = 1.0f;
        } else if (std::ceil(2.5 * sigma) <= double(kMaxTaps / 2)) {
            BuildGaussianKernel(sigma, k);
        }
        if (!k.Data() || k.Count() == 0) return kRgOutOfMemory;
        const int64_t n = int64_t(k.Count());
        const double c = std::cos(angle), s = std::sin(angle);
        const double L = std::sqrt((n * s) * (n * s) + (n * c) * (n * c));
        for (int64_t i = -(n / 2); i <= n / 2; ++i) {
            const int64_t dx = int64_t(double(i) * n * c / L + 0.5), dy = int64_t(double(i) * n * s / L + 0.5);
            // A tap that lies outside the image from every pixel never counts.
            if (dx <= -int64_t(width) || dx >= int64_t(width) || dy <= -int64_t(height) || dy >= int64_t(height))
                continue;
            t.motion.push_back({dx, dy, (flags & kBox) ? 1.0f : k[uint64_t(i + n / 2)]});
        }
        for (const MotionTap& m : t.motion) {
            t.motionWeights.push_back(m.w);
            t.motionTotal += m.w;
            t.dyMin = std::min(t.dyMin, m.dy);
            t.dyMax = std::max(t.dyMax, m.dy);
        }
        return 0;
    }
    if (mode == 1) {
        if (!std::isfinite(angle)) return kRgBadParameter;
        const double q = std::isnan(third) ? 0.001 : ClampD(third, 0.001, 1.0);
        const double xs[2] = {0.0 - cx, double(width) - 1 - cx}, ys[2] = {0.0 - cy, double(height) - 1 - cy};
        double R = 0;
        for (double x : xs)
            for (double y : ys) R = std::max(R, std::sqrt(x * x + y * y));
        t.R = R;
        const double theta0 = std::acos((2 * R * R - 2) / (2 * R * R));
        double nd = theta0 > 0 ? std::trunc(std::trunc(angle / theta0) * q) : 2.0;
        if (!(nd >= 2)) nd = 2;
        if (nd > double(kMaxTaps)) return kRgOutOfMemory;
        const uint32_t n = uint32_t(nd);
        t.n = n;
        const double step = angle / (n - 1);
        t.cosT.resize(n);
        t.sinT.resize(n);
        t.weight.assign(n, 0.0);
        for (uint32_t i = 0; i < n; ++i) {
            const double th = i * step - (n - 1) * step * 0.5;
            t.cosT[i] = std::cos(th);
            t.sinT[i] = std::sin(th);
        }
        if (flags & kBox) {
            t.weight.assign(n, 1.0);
        } else {
            RGArray<float> k;
            BuildGaussianKernel((n - 1) * 0.5 / 2.5, k);
            if (!k.Data()) return kRgOutOfMemory;
            for (uint32_t i = 0; i < n && i < k.Count(); ++i) t.weight[i] = k[i];
        }
        return 0;
    }
    if (mode == 2) {
        // Amounts this large would overflow the tap vectors.
        if (!(std::fabs(third) <= 1e290)) return kRgBadParameter;
        // The Gaussian path without its table weighs the taps equally.
        t.zoomBox = (flags & kBox) || (flags & kNoTable);
        if (!t.zoomBox) {
            RGArray<float> k;
            BuildGaussianKernel(20.0, k);
            if (!k.Data()) return kRgOutOfMemory;
            t.gauss.assign(k.Data(), k.Data() + k.Count());
        }
        return 0;
    }
    return kRgOperationFailed;
}

template <class T>
struct Job {
    const CRGImgBufBase<T>& in;
    CRGImgBufBase<T>& out;
    const Tables<T>& t;
    double third;
    int32_t cx, cy;
    uint32_t mode, flags;
    bool heldRows;  // the motion rows may keep converted source rows (output apart from the input)
    bool progress;  // the caller watches progress channel by channel

    uint32_t operator()(const JobRect& band) const
    {
        uint32_t code = 0;
        const uint32_t ch = in.channels, W = in.width, H = in.height;
        const T* src = in.ConstPixels();
        const uint64_t is = in.stride;
        const uint32_t top = band.top, bottom = std::min(band.bottom, H);
        const uint64_t span = uint64_t(t.dyMax - t.dyMin) + 1;
        const bool motionRows = mode == 0 && heldRows && t.motionTotal > 0;
        bool all = ch <= 8;
        for (uint32_t c = 0; c < ch && all; ++c) all = flags >> c & 1;
        // Without a progress watcher every channel of a row goes at once.
        if (motionRows && all && !progress && span * W * ch * sizeof(float) <= kMaxHeldRowBytes) {
            HeldRows rows(uint32_t(span), uint64_t(W) * ch);
            for (uint32_t y = top; y < bottom; ++y)
                HeldMotionRow(src, is, W, H, ch, -1, y, out.Pixels() + uint64_t(y) * out.stride, rows);
            return code;
        }
        const bool planeRows = motionRows && span * W * sizeof(float) <= kMaxHeldRowBytes;
        std::vector<float> acc, line;
        for (uint32_t c = 0; c < ch; ++c) {
            const bool selected = mode == 1 || (c < 8 && (flags >> c & 1));
            if (selected) {
                std::unique_ptr<HeldRows> rows;
                if (planeRows) rows = std::make_unique<HeldRows>(uint32_t(span), W);
                for (uint32_t y = top; y < bottom; ++y) {
                    T* o = out.Pixels() + uint64_t(y) * out.stride;
                    if (rows) {
                        HeldMotionRow(src, is, W, H, ch, int32_t(c), y, o, *rows);
                        continue;
                    }
                    if (mode == 0) {
                        MotionRow(src, is, W, H, ch, c, y, o, acc, line);
                        continue;
                    }
                    for (uint32_t x = 0; x < W; ++x) o[uint64_t(x) * ch + c] = Pixel(src, is, W, H, ch, c, x, y);
                }
            }
            if (!ReportProgress(code, c, ch)) return code;
        }
        return code;
    }

    // Source rows converted to floats (every channel, or one), each row once
    // while the taps of the band's output rows read it.
    struct HeldRows {
        HeldRows(uint32_t slots, uint64_t length) : length(length), held(slots, -1), data(slots * length) {}
        uint64_t length;
        std::vector<int64_t> held;
        std::vector<float> data;
        std::vector<const float*> taps;
        std::vector<float> quotients, sums;
    };

    // Where every tap of row y lies in the image: pixels x0 .. x1 - 1 (none when a
    // tap's row is outside).
    void Interior(uint32_t W, uint32_t H, uint32_t y, int64_t& x0, int64_t& x1) const
    {
        x0 = 0;
        x1 = W;
        for (const MotionTap& k : t.motion) {
            const int64_t sy = int64_t(y) + k.dy;
            if (sy < 0 || sy >= int64_t(H)) x1 = x0;  // some tap leaves the image on this row
            x0 = std::max(x0, -k.dx);
            x1 = std::min(x1, int64_t(W) - k.dx);
        }
        if (x1 < x0) x1 = x0;
    }

    // One row of the motion blur over held rows: channel c, or every channel
    // side by side (c < 0), where a tap is dx * channels samples away.
    void HeldMotionRow(const T* src, uint64_t is, uint32_t W, uint32_t H, uint32_t ch, int32_t c, uint32_t y, T* o,
                       HeldRows& rows) const
    {
        int64_t x0, x1;
        Interior(W, H, y, x0, x1);
        if (x1 > x0) {
            const uint32_t step = c < 0 ? ch : 1;
            const uint32_t count = uint32_t(t.motion.size());
            rows.taps.resize(count);
            for (uint32_t k = 0; k < count; ++k) {
                const int64_t sy = int64_t(y) + t.motion[k].dy;
                const size_t slot = size_t(uint64_t(sy) % rows.held.size());
                float* line = rows.data.data() + slot * rows.length;
                if (rows.held[slot] != sy) {
                    const T* row = src + uint64_t(sy) * is;
                    if (c < 0) Widen(row, rows.length, line);
                    else
                        for (uint32_t x = 0; x < W; ++x) line[x] = float(row[uint64_t(x) * ch + uint32_t(c)]);
                    rows.held[slot] = sy;
                }
                rows.taps[k] = line + uint64_t(x0 + t.motion[k].dx) * step;
            }
            const int64_t n = (x1 - x0) * step;
            if (c < 0) {
                Sums(rows.taps.data(), count, n, o + uint64_t(x0) * ch, rows.sums);
            } else {
                rows.quotients.resize(size_t(n));
                Sums(rows.taps.data(), count, n, rows.quotients.data(), rows.sums);
                for (int64_t i = 0; i < n; ++i)
                    o[uint64_t(x0 + i) * ch + uint32_t(c)] = Store<T>(double(rows.quotients[size_t(i)]));
            }
        }
        for (int64_t x = 0; x < int64_t(W); ++x) {
            if (x == x0 && x1 > x0) {
                x = x1 - 1;
                continue;
            }
            for (uint32_t k = c < 0 ? 0 : uint32_t(c); k < (c < 0 ? ch : uint32_t(c) + 1); ++k)
                o[uint64_t(x) * ch + k] = Pixel(src, is, W, H, ch, k, uint32_t(x), y);
        }
    }

    static void Widen(const T* row, uint64_t n, float* line)
    {
#if defined(__x86_64__) || defined(_M_X64)
        if (HasSimdFeature(9)) return WidenRowAVX2(row, int64_t(n), line);
#endif
        for (uint64_t i = 0; i < n; ++i) line[i] = float(row[i]);
    }

    // The quotients of the held rows' sums (see directional_rows.h).
    template <class O>
    void Sums(const float* const* taps, uint32_t count, int64_t n, O* q, std::vector<float>& acc) const
    {
        const float* w = t.motionWeights.data();
        const float total = t.motionTotal;
#if defined(__x86_64__) || defined(_M_X64)
        if (HasSimdFeature(9)) return MotionSumsAVX2(taps, w, count, n, total, q);
#endif
        // Tap by tap across the run, so that the additions of many pixels go side by side.
        acc.assign(size_t(n), 0.0f);
        float* a = acc.data();
        for (uint32_t k = 0; k < count; ++k) {
            const float* l = taps[k];
            const float wk = w[k];
            for (int64_t i = 0; i < n; ++i) a[i] += wk * l[i];
        }
        for (int64_t i = 0; i < n; ++i) {
            const float v = std::trunc(a[i] / total);
            if constexpr (std::is_same_v<O, float>) q[i] = v;
            else q[i] = Store<O>(double(v));
        }
    }

    // One row of the motion blur: where every tap lies in the image the taps are
    // summed without tests, in the same order as at the borders.
    void MotionRow(const T* src, uint64_t is, uint32_t W, uint32_t H, uint32_t ch, uint32_t c, uint32_t y, T* o,
                   std::vector<float>& acc, std::vector<float>& line) const
    {
        int64_t x0 = 0, x1 = W;
        for (const MotionTap& k : t.motion) {
            const int64_t sy = int64_t(y) + k.dy;
            if (sy < 0 || sy >= int64_t(H)) x1 = x0;  // some tap leaves the image on this row
            x0 = std::max(x0, -k.dx);
            x1 = std::min(x1, int64_t(W) - k.dx);
        }
        if (x1 < x0) x1 = x0;
        if (x1 > x0) {
            // Tap by tap across the run: each pixel still adds its taps in table order.
            acc.assign(size_t(x1 - x0), 0.0f);
            float total = 0;
            float* a = acc.data();
            const int64_t len = x1 - x0;
            // The channel's samples of a source row as floats, kept while taps read that row.
            line.resize(W);
            int64_t held = -1;
            for (const MotionTap& k : t.motion) {
                const int64_t sy = int64_t(y) + k.dy;
                if (sy != held) {
                    const T* row = src + uint64_t(sy) * is + c;
                    for (uint32_t x = 0; x < W; ++x) line[x] = float(row[uint64_t(x) * ch]);
                    held = sy;
                }
                const float* l = line.data() + (x0 + k.dx);
                const float w = k.w;
                for (int64_t i = 0; i < len; ++i) a[i] += w * l[i];
                total += w;
            }
            for (int64_t i = 0; i < len; ++i)
                o[uint64_t(x0 + i) * ch + c] = total == 0 ? T(0) : Store<T>(std::trunc(a[i] / total));
        }
        for (int64_t x = 0; x < int64_t(W); ++x) {
            if (x == x0 && x1 > x0) {
                x = x1 - 1;
                continue;
            }
            o[uint64_t(x) * ch + c] = Pixel(src, is, W, H, ch, c, uint32_t(x), y);
        }
    }

    T Pixel(const T* src, uint64_t is, uint32_t W, uint32_t H, uint32_t ch, uint32_t c, uint32_t x, uint32_t y) const
    {
        auto at = [&](int64_t sx, int64_t sy) { return src[uint64_t(sy) * is + uint64_t(sx) * ch + c]; };
        const T self = at(x, y);
        if (mode == 0) {
            float sum = 0, total = 0;
            for (const MotionTap& k : t.motion) {
                const int64_t sx = int64_t(x) + k.dx, sy = int64_t(y) + k.dy;
                if (sx < 0 || sy < 0 || sx >= int64_t(W) || sy >= int64_t(H)) continue;
                sum += k.w * float(at(sx, sy));
                total += k.w;
            }
            return total == 0 ? T(0) : Store<T>(std::trunc(sum / total));
        }
        if (mode == 1) {
            const double dx = double(x) - cx, dy = double(y) - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r == 0) return self;
            const double sr = std::trunc(t.R / r);
            uint32_t s = sr < 1 ? 1 : (sr >= t.n ? t.n - 1 : uint32_t(sr));
            double sum = 0, total = 0;
            for (uint32_t i = 0; i < t.n; i += s) {
                const double fx = t.cosT[i] * dx + cx - t.sinT[i] * dy, fy = t.sinT[i] * dx + cy + t.cosT[i] * dy;
                if (!(fx > -1.0) || !(fy > -1.0) || !(fx < double(W)) || !(fy < double(H))) continue;
                const int64_t sx = int64_t(fx), sy = int64_t(fy);
                sum += t.weight[i] * double(at(sx, sy));
                total += t.weight[i];
            }
            return total > 0 ? Store<T>(std::trunc(sum / total)) : self;
        }
        const double vx = (double(x) - cx + 1) * third, vy = (double(y) - cy + 1) * third;
        const double L = std::sqrt(vx * vx + vy * vy);
        if (!(L >= 1)) return self;
        const double ux = vx / L, uy = vy / L;
        // Unit steps: past W + H + 2 taps the walk has left the image for good.
        const double N = std::min(std::trunc(L), double(W) + double(H) + 2);
        const double half = 50;
        double px = x, py = y, sum = 0, total = 0;
        for (uint64_t k = 0; double(k) < N; ++k, px -= ux, py -= uy) {
            if (!(px > -1.0) || !(py > -1.0) || !(px < double(W)) || !(py < double(H))) continue;
            const double w = t.zoomBox ? 1.0 : double(t.gauss[50 + uint64_t(double(k) * half / L)]);
            sum += w * double(at(int64_t(px), int64_t(py)));
            total += w;
        }
        return sum == 0 ? self : Store<T>(std::trunc(sum / total));
    }
};

}  // namespace

template <class T>
bool CRGImgMotionBlurT<T>::Blur(const CRGImgBufBase<T>& input, CRGImgBufBase<T>& output, double angle, double sigma,
                                double third, int32_t cx, int32_t cy, uint32_t mode, uint32_t flags)
{
    error = 0;
    if (mode > 2 || input.channels != output.channels || input.width != output.width ||
        input.height != output.height || !input.ConstPixels() || !output.Pixels()) {
        error = kRgOperationFailed;
        return false;
    }
    const uint64_t row = uint64_t(input.width) * input.channels;
    if (input.channels == 0 || (input.height > 1 && (input.stride < row || output.stride < row))) {
        error = kRgBadParameter;
        return false;
    }
    if (input.width == 0 || input.height == 0) return true;
    Tables<T> t;
    try {
        error = BuildTables(t, input.width, input.height, angle, sigma, third, cx, cy, mode, flags);
    } catch (const std::bad_alloc&) {
        error = kRgOutOfMemory;
    }
    if (error) return false;
    // An output over the input is read as the rows are written, as before.
    const uint64_t ib = reinterpret_cast<uintptr_t>(input.ConstPixels());
    const uint64_t ob = reinterpret_cast<uintptr_t>(output.Pixels());
    const uint64_t ibytes = (uint64_t(input.height - 1) * input.stride + row) * sizeof(T);
    const uint64_t obytes = (uint64_t(output.height - 1) * output.stride + row) * sizeof(T);
    const bool apart = ib + ibytes <= ob || ob + obytes <= ib;
    const Job<T> job{input, output, t, third, cx, cy, mode, flags, apart, HasProgressCallback()};
    error = RunBandJobs(flags, output.width, output.height, BandSplit::Rows, job);
    return error == 0;
}

template class CRGImgMotionBlurT<uint8_t>;
template class CRGImgMotionBlurT<uint16_t>;

}  // namespace Rastergem

using namespace Rastergem;

namespace {

template <class T>
uint32_t RunBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                 void* output, uint32_t outputStride, double angle, double sigma, double third, int32_t cx,
                 int32_t cy, uint32_t mode, uint32_t flags)
{
    CRGImgBufExternConst<T> in(width, height, channels, inputStride, static_cast<const T*>(input));
    CRGImgBufExtern<T> out(width, height, channels, outputStride, static_cast<T*>(output));
    CRGImgMotionBlurT<T> op;
    op.Blur(in, out, angle, sigma, third, cx, cy, mode, flags);
    return op.error;
}

uint32_t Dispatch(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                  void* output, uint32_t outputStride, double angle, double sigma, double third, int32_t cx,
                  int32_t cy, uint32_t mode, uint32_t flags)
{
    return (flags & kTypeMask) == kType16
               ? RunBlur<uint16_t>(input, width, height, channels, inputStride, output, outputStride, angle, sigma,
                                   third, cx, cy, mode, flags)
               : RunBlur<uint8_t>(input, width, height, channels, inputStride, output, outputStride, angle, sigma,
                                  third, cx, cy, mode, flags);
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_MotionBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t inputStride, void* output, uint32_t outputStride, double angle,
                                         double sigma, uint32_t flags)
{
    return RunExportBool("rg6_MotionBlur", [&](Frame& f) {
        f.code = Dispatch(input, width, height, channels, inputStride, output, outputStride, angle, sigma, 0, 0, 0, 0,
                          flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RadialBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t inputStride, void* output, uint32_t outputStride, double angle,
                                         double quality, const int32_t* centre, uint32_t flags)
{
    return RunExportBool("rg6_RadialBlur", [&](Frame& f) {
        if (!f.Require(centre)) return;
        const int32_t cx = centre[0], cy = centre[1];
        f.code = Dispatch(input, width, height, channels, inputStride, output, outputStride, angle, 0, quality, cx, cy,
                          1, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ZoomBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inputStride, void* output, uint32_t outputStride, double amount,
                                       const int32_t* centre, uint32_t flags)
{
    return RunExportBool("rg6_ZoomBlur", [&](Frame& f) {
        if (!f.Require(centre)) return;
        const int32_t cx = centre[0], cy = centre[1];
        f.code = Dispatch(input, width, height, channels, inputStride, output, outputStride, 0, 0, amount, cx, cy, 2,
                          flags);
    });
}

// Resize drivers and the scalar engines: bilinear, bicubic, nearest neighbour,
// area average and coverage-weighted decimation.
#include "geometry/resize.h"

#include <algorithm>
#include <memory>

#include "geometry/resize_simd.h"

namespace Rastergem {


namespace {

// The view's rows fit the address space (offsets are formed in 64 bits).
template <class T>
bool ExtentFits(const CRGImgBufBase<T>& v)
{
    if (!v.height) return true;
    const uint64_t samples = uint64_t(v.height - 1) * v.stride + uint64_t(v.width) * v.channels;
    const uint64_t rows = uint64_t(v.height) * v.stride;
    return std::max(samples, rows) <= SIZE_MAX / sizeof(T);
}

template <class T>
void CopySameSize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    std::memcpy(out.Pixels(), in.ConstPixels(), size_t(in.stride) * in.height * sizeof(T));
}

template <class T>
bool SameSize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    return in.width == out.width && in.height == out.height && in.stride == out.stride;
}

}  // namespace

// ---------------- Bilinear ----------------

namespace {
// Source position of output index i along one axis (top-left anchored).
inline double BilinearScale(uint32_t nIn, uint32_t nOut)
{
    double s = double(nIn) / double(nOut);
    if (nIn < nOut) s = (double(nIn) - double(nIn) / double(nOut)) / double(nOut);
    return s;
}

template <class T>
uint32_t BilinearBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band, const double* fxs,
                      const uint32_t* ixs)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = out.channels;
    const double sy = BilinearScale(in.height, out.height);
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double p = y * sy;
        const int64_t i0 = static_cast<int64_t>(p);
        const double fy = p - double(i0);
        const int64_t last = int64_t(in.height) - 1;
        const int64_t upper = std::min(std::max<int64_t>(i0, 0), last);
        const int64_t lower = std::min(std::max<int64_t>(i0 + 1, 0), last);
        const T* up = in.ConstRow(uint64_t(upper));
        const T* lo = in.ConstRow(uint64_t(lower));
        T* o = out.Row(y);
        for (uint32_t x = 0; x < out.width; ++x) {
            const double fx = fxs[x];
            const size_t ix = ixs[x];
            const size_t ixr = std::min<size_t>(ix + 1, size_t(in.width) - 1);
            const double w01 = fx * (1 - fy), w00 = (1 - fx) * (1 - fy), w11 = fx * fy, w10 = (1 - fx) * fy;
            const T* p00 = up + ix * ch;
            const T* p01 = up + ixr * ch;
            const T* p10 = lo + ix * ch;
            const T* p11 = lo + ixr * ch;
            T* d = o + size_t(x) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = ((double(p01[c]) * w01 + double(p00[c]) * w00) + double(p11[c]) * w11) + double(p10[c]) * w10;
                d[c] = geo::StoreTruncClamp<T>(v);
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgResizeBilinearT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if (!in.width || !in.height || !out.width || !out.height || !out.channels || in.channels != out.channels ||
        !in.ConstPixels() || !out.Pixels() || uint64_t(in.channels) * in.width > in.stride ||
        uint64_t(out.channels) * out.width > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    std::unique_ptr<double[]> fxs(geo::NewArray<double>(out.width));
    std::unique_ptr<uint32_t[]> ixs(geo::NewArray<uint32_t>(out.width));
    if (!fxs || !ixs) {
        this->error = kRgBadParameter;
        return 0;
    }
    const double sx = BilinearScale(in.width, out.width);
    for (uint32_t x = 0; x < out.width; ++x) {
        const double p = x * sx;
        const uint64_t i0 = static_cast<uint64_t>(p);
        fxs[x] = p - double(i0);
        ixs[x] = uint32_t(std::min<uint64_t>(i0, in.width - 1));
    }
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows, [&](const JobRect& b) {
        return BilinearBand(in, out, b, fxs.get(), ixs.get());
    });
    return this->error == 0;
}

// ---------------- Bicubic ----------------

namespace {
inline double K0(double t) { return -((1 - t) * t * (1 - t)); }
inline double K1(double t) { return 1 - (t * t + t * t) + t * t * t; }
inline double K2(double t) { return (t + 1 - t * t) * t; }

struct BicubicColumnTables {
    std::unique_ptr<uint32_t[]> index[4];
    std::unique_ptr<double[]> weight[4];
};

bool BuildBicubicTables(uint32_t inW, uint32_t outW, uint32_t ch, BicubicColumnTables& t)
{
    for (int k = 0; k < 4; ++k) {
        t.index[k].reset(geo::NewArray<uint32_t>(outW));
        t.weight[k].reset(geo::NewArray<double>(outW));
        if (!t.index[k] || !t.weight[k]) return false;
    }
    const double scale = double(inW) / double(outW);
    const double w = inW;
    for (uint32_t x = 0; x < outW; ++x) {
        double sx = x * scale;
        sx = std::min(std::max(sx, 0.0), w - 1);
        const int64_t i = static_cast<int64_t>(sx);
        const double t0 = sx - double(i);
        const int64_t a = sx < 1 ? 0 : i - 1;
        const int64_t b = sx >= w - 1 ? int64_t(inW) - 1 : i;
        const int64_t c = sx >= w - 2 ? b : i + 1;
        const int64_t d = sx >= w - 3 ? c : i + 2;
        t.index[0][x] = uint32_t(a * ch);
        t.index[1][x] = uint32_t(b * ch);
        t.index[2][x] = uint32_t(c * ch);
        t.index[3][x] = uint32_t(d * ch);
        t.weight[0][x] = K0(t0);
        t.weight[1][x] = K1(t0);
        t.weight[2][x] = K2(t0);
        t.weight[3][x] = (1 - t0) * (t0 * t0);
    }
    return true;
}

template <class T>
uint32_t BicubicBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const BicubicColumnTables& t, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = out.channels;
    const double scale = double(in.height) / double(out.height);
    const double h = in.height;
    const uint32_t* i0 = t.index[0].get();
    const uint32_t* i1 = t.index[1].get();
    const uint32_t* i2 = t.index[2].get();
    const uint32_t* i3 = t.index[3].get();
    const double* w0 = t.weight[0].get();
    const double* w1 = t.weight[1].get();
    const double* w2 = t.weight[2].get();
    const double* w3 = t.weight[3].get();
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double sy = y * scale;
        const int64_t j = static_cast<int64_t>(sy);
        const double u = sy - double(j);
        const double k0 = K0(u), k1 = K1(u), k2 = K2(u), k3 = (u - 1) * (u * u);
        const int64_t r0 = sy < 1 ? 0 : j - 1;
        const int64_t r1 = sy >= h - 1 ? int64_t(in.height) - 1 : j;
        const int64_t r2 = sy >= h - 2 ? r1 : j + 1;
        const int64_t r3 = sy >= h - 3 ? r2 : j + 2;
        const T* rows[4] = {in.ConstRow(uint64_t(r0)), in.ConstRow(uint64_t(r1)), in.ConstRow(uint64_t(r2)), in.ConstRow(uint64_t(r3))};
        T* o = out.Row(y);
        for (uint32_t x = band.left; x < band.right; ++x) {
            T* d = o + size_t(x) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                double hr[4];
                for (int r = 0; r < 4; ++r) {
                    const T* s = rows[r] + c;
                    hr[r] = (double(s[i0[x]]) * w0[x] + double(s[i1[x]]) * w1[x] + double(s[i2[x]]) * w2[x]) -
                            double(s[i3[x]]) * w3[x];
                }
                const double v = hr[0] * k0 + hr[1] * k1 + hr[2] * k2 + hr[3] * k3;
                d[c] = geo::StoreTruncClamp<T>(v);
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgResizeBicubicT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if (in.channels != out.channels || !in.ConstPixels() || !out.Pixels() || !in.width || !in.height || !out.width ||
        !out.height || static_cast<const void*>(in.ConstPixels()) == static_cast<const void*>(out.Pixels()) ||
        uint64_t(in.channels) * in.width > in.stride || uint64_t(out.channels) * out.width > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    BicubicColumnTables tables;
    if (!BuildBicubicTables(in.width, out.width, in.channels, tables)) {
        this->error = kRgBadParameter;
        return 0;
    }
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Columns,
                                [&](const JobRect& b) { return BicubicBand(in, out, tables, b); });
    return this->error == 0;
}

// ---------------- Nearest neighbour ----------------

template <class T>
int32_t CRGSimpleResize<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t)
{
    if (!in.width || !in.height || !out.width || !out.height || !in.channels || !out.channels ||
        in.channels != out.channels || !in.ConstPixels() || !out.Pixels() || uint64_t(in.width) * in.channels > in.stride ||
        uint64_t(out.width) * out.channels > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    // Offsets are formed in 64 bits so that large images never wrap.
    std::unique_ptr<size_t[]> cols(geo::NewArray<size_t>(out.width));
    std::unique_ptr<size_t[]> rows(geo::NewArray<size_t>(out.height));
    if (!cols || !rows) {
        this->error = kRgOutOfMemory;
        return 0;
    }
    const uint32_t ch = in.channels;
    for (uint32_t x = 0; x < out.width; ++x) cols[x] = size_t(uint64_t(x) * in.width / out.width) * ch;
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = size_t(uint64_t(y) * in.height / out.height) * in.stride;
    for (uint32_t c = 0; c < ch; ++c) {
        for (uint32_t y = 0; y < out.height; ++y) {
            const T* s = in.ConstPixels() + rows[y] + c;
            T* d = out.Row(y) + c;
            for (uint32_t x = 0; x < out.width; ++x) d[size_t(x) * ch] = s[cols[x]];
        }
        if (!geo::Progress(this->hasProgress, this->error, c, ch)) return 0;
    }
    return 1;
}

// ---------------- Area average ----------------

namespace {
template <class T>
uint32_t AreaAverageBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const double xs = double(in.width) / double(out.width);
    const double ys = double(in.height) / double(out.height);
    if constexpr (geo::SampleTraits<T>::kInteger) {
        if (xs * ys > 4294967295.0 / geo::SampleTraits<T>::kMax) return kRgBadParameter;
    }
    const uint32_t n = std::max<uint32_t>(1, std::min(uint32_t(xs), uint32_t(ys)));
    const uint32_t ch = in.channels;
    const uint32_t maxSx = in.width - n, maxSy = in.height - n;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const uint32_t sy = std::min(uint32_t(y * ys), maxSy);
        T* o = out.Row(y);
        double px = 0.0;
        for (uint32_t x = 0; x < out.width; ++x, px += xs) {
            const uint32_t sx = std::min(uint32_t(px), maxSx);
            for (uint32_t c = 0; c < ch; ++c) {
                if constexpr (geo::SampleTraits<T>::kInteger) {
                    uint32_t s = 0;
                    for (uint32_t r = 0; r < n; ++r) {
                        const T* p = in.ConstRow(sy + r) + size_t(sx) * ch + c;
                        for (uint32_t k = 0; k < n; ++k) s += p[size_t(k) * ch];
                    }
                    o[size_t(x) * ch + c] = static_cast<T>(s / (n * n));
                } else {
                    double s = 0;
                    for (uint32_t r = 0; r < n; ++r) {
                        const T* p = in.ConstRow(sy + r) + size_t(sx) * ch + c;
                        for (uint32_t k = 0; k < n; ++k) s += p[size_t(k) * ch];
                    }
                    o[size_t(x) * ch + c] = static_cast<T>(s / (double(n) * n));
                }
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

template <class T>
bool ReductionArgsOk(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    return out.height && out.width && in.channels && in.channels == out.channels && out.width <= in.width &&
           out.height <= in.height && in.ConstPixels() && out.Pixels();
}
}  // namespace

template <class T>
int32_t CRGImgResizeAreaAverageT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (geo::SelectDecimateKernel(int32_t(in.width), int32_t(in.height), int32_t(out.width), int32_t(out.height),
                                      in.channels)) {
            CRGImgDecimateSIMD simd;
            const int32_t ok = simd.Resize(in, out, flags);
            this->error = simd.error;
            return ok;
        }
    }
    if (!ReductionArgsOk(in, out)) {
        this->error = kRgBadParameter;
        return 0;
    }
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows,
                                [&](const JobRect& b) { return AreaAverageBand(in, out, b); });
    return this->error == 0;
}

// ---------------- Decimation ----------------

void BuildCoverageTable(uint32_t n, double s, int32_t* first, int32_t* end, double* firstWeight, double* lastWeight,
                        double* total)
{
    for (uint32_t i = 0; i < n; ++i) {
        const double p = i * s;
        first[i] = int32_t(p);
        end[i] = int32_t(p + s + 0.99999999999);
        firstWeight[i] = 1 - (p - first[i]);
        const double q = p + s;
        double lw = q - std::trunc(q);
        if (lw == 0.0) lw = 1.0;
        lastWeight[i] = lw;
        total[i] = double(end[i] - first[i] - 2) + firstWeight[i] + lastWeight[i];
    }
}

namespace {
template <class T>
uint32_t DecimateBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const double xs = double(int32_t(in.width)) / double(int32_t(out.width));
    const double ys = double(int32_t(in.height)) / double(int32_t(out.height));
    const uint32_t nw = uint32_t(ys + 2.0);
    std::unique_ptr<double[]> w(geo::NewArray<double>(nw));
    std::unique_ptr<int32_t[]> first(geo::NewArray<int32_t>(out.width)), end(geo::NewArray<int32_t>(out.width));
    std::unique_ptr<double[]> fw(geo::NewArray<double>(out.width)), lw(geo::NewArray<double>(out.width)),
        total(geo::NewArray<double>(out.width));
    if (!w || !first || !end || !fw || !lw || !total) return kRgOutOfMemory;
    BuildCoverageTable(out.width, xs, first.get(), end.get(), fw.get(), lw.get(), total.get());
    const uint32_t ch = in.channels;
    std::unique_ptr<double[]> sums(geo::NewArray<double>(ch));
    if (!sums) return kRgOutOfMemory;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double p = y * ys;
        const int32_t f0 = int32_t(p);
        int32_t e0 = int32_t(p + ys + 0.99999999999);
        int32_t count = e0 - f0;
        if (count > int32_t(nw)) count = int32_t(nw);
        const double rfw = 1 - (p - f0);
        const double q = p + ys;
        double rlw = q - std::trunc(q);
        if (rlw == 0.0) rlw = 1.0;
        w[0] = rfw;
        for (int32_t k = 1; k + 1 < count; ++k) w[k] = 1.0;
        if (count >= 2) w[count - 1] = rlw;
        double V = 0;
        for (int32_t k = 0; k < count; ++k) V += w[k];
        T* o = out.Row(y);
        for (uint32_t x = 0; x < out.width; ++x) {
            const int32_t a = first[x], b = end[x];
            const double norm = V * total[x];
            for (uint32_t c = 0; c < ch; ++c) sums[c] = 0;
            for (int32_t k = 0; k < count; ++k) {
                const int64_t r = int64_t(f0) + k;
                if (r >= int64_t(in.height)) break;
                const T* row = in.ConstRow(uint64_t(r));
                const double rw = w[k];
                for (int32_t col = a; col < b; ++col) {
                    if (col >= int32_t(in.width)) break;
                    double cw = 1.0;
                    if (col == a) cw = fw[x];
                    else if (col == b - 1) cw = lw[x];
                    const T* s = row + size_t(col) * ch;
                    for (uint32_t c = 0; c < ch; ++c) sums[c] += double(s[c]) * rw * cw;
                }
            }
            T* d = o + size_t(x) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = sums[c] / norm;
                if constexpr (geo::SampleTraits<T>::kInteger) d[c] = geo::StoreTruncClamp<T>(v);
                else d[c] = static_cast<T>(v);
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgDecimateExT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if (!ReductionArgsOk(in, out)) {
        this->error = kRgBadParameter;
        return 0;
    }
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows,
                                [&](const JobRect& b) { return DecimateBand(in, out, b); });
    return this->error == 0;
}

int32_t CRGImgDecimateSIMD::Resize(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags)
{
    const uint32_t k = geo::SelectDecimateKernel(int32_t(in.width), int32_t(in.height), int32_t(out.width),
                                                 int32_t(out.height), in.channels);
    if (!k || !in.ConstPixels() || !out.Pixels() || out.channels != 1) {
        error = kRgBadParameter;
        return 0;
    }
    error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows, [&](const JobRect& b) -> uint32_t {
        uint32_t c = 0;
        for (uint32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* s = in.ConstRow(uint64_t(y) * (k == 1 ? 2 : 4));
            if (k == 1) geo::DecimateRowSSSE3(&c, s, out.Row(y), in.width, in.stride);
            else geo::DecimateRowSSE41(&c, s, out.Row(y), in.width, in.stride);
        }
        return 0;
    });
    return error == 0;
}

template class CRGImgResizeBilinearT<uint8_t>;
template class CRGImgResizeBilinearT<uint16_t>;
template class CRGImgResizeBilinearT<float>;
template class CRGImgResizeBilinearT<double>;
template class CRGImgResizeBicubicT<uint8_t>;
template class CRGImgResizeBicubicT<uint16_t>;
template class CRGImgResizeBicubicT<float>;
template class CRGImgResizeBicubicT<double>;
template class CRGSimpleResize<uint8_t>;
template class CRGSimpleResize<uint16_t>;
template class CRGSimpleResize<float>;
template class CRGSimpleResize<double>;
template class CRGImgResizeAreaAverageT<uint8_t>;
template class CRGImgResizeAreaAverageT<uint16_t>;
template class CRGImgResizeAreaAverageT<float>;
template class CRGImgResizeAreaAverageT<double>;
template class CRGImgDecimateExT<uint8_t>;
template class CRGImgDecimateExT<uint16_t>;
template class CRGImgDecimateExT<float>;
template class CRGImgDecimateExT<double>;

// ---------------- Drivers ----------------

namespace {
enum class Engine { Filter, Area, Decimate, Bilinear, Bicubic, BicubicSimd, Nearest, Refuse };

template <class T>
Engine ChooseEngine(ResizeMethod method, const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    constexpr bool k8 = std::is_same_v<T, uint8_t>;
    constexpr bool k16 = std::is_same_v<T, uint16_t>;
    if (method <= 13) return k8 ? Engine::Filter : Engine::Refuse;
    switch (method) {
    case 14: return (k8 || k16) ? Engine::Area : Engine::Refuse;
    case 15:
        if (!out.width || !out.height) return Engine::Refuse;
        if (k16) return Engine::Decimate;
        return (in.width % out.width == 0 && in.height % out.height == 0) ? Engine::Area : Engine::Decimate;
    case 16: return Engine::Bilinear;
    case 17:
        if constexpr (k8) {
            if (geo::IsBicubicSIMDAvailable(in)) return Engine::BicubicSimd;
        }
        return Engine::Bicubic;
    case 18: return Engine::Nearest;
    default: return Engine::Refuse;
    }
}

template <class T, class E>
int32_t RunEngine(uint32_t* code, E&& engine, const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    const int32_t ok = engine.Resize(in, out, flags);
    *code = engine.error;
    return ok && engine.error == 0;
}

template <class T>
int32_t ResizeDriver(uint32_t* code, const T* inPixels, uint32_t inW, uint32_t inH, T* outPixels, uint32_t channels,
                     uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                     uint32_t flags)
{
    uint32_t local = 0;
    if (!code) code = &local;
    *code = 0;
    const CRGImgBufExternConst<T> in(inW, inH, channels, inStride, inPixels);
    CRGImgBufExtern<T> out(outW, outH, channels, outStride, outPixels);
    const Engine e = ChooseEngine(method, in, out);
    if (e == Engine::Refuse || !ExtentFits(in) || !ExtentFits(out)) {
        *code = kRgBadParameter;
        return 0;
    }
    switch (e) {
    case Engine::Filter:
        if constexpr (std::is_same_v<T, uint8_t>) return RunEngine(code, CRGImgResizeFilter(method), in, out, flags);
        break;
    case Engine::Area: return RunEngine(code, CRGImgResizeAreaAverageT<T>(), in, out, flags);
    case Engine::Decimate: return RunEngine(code, CRGImgDecimateExT<T>(), in, out, flags);
    case Engine::Bilinear: return RunEngine(code, CRGImgResizeBilinearT<T>(), in, out, flags);
    case Engine::Bicubic: return RunEngine(code, CRGImgResizeBicubicT<T>(), in, out, flags);
    case Engine::BicubicSimd:
        if constexpr (std::is_same_v<T, uint8_t>) {
            const int32_t ok = geo::ResizeBicubicSIMD(*code, in, out, flags);
            return ok && *code == 0;
        }
        break;
    case Engine::Nearest: return RunEngine(code, CRGSimpleResize<T>(), in, out, flags);
    default: break;
    }
    *code = kRgBadParameter;
    return 0;
}
}  // namespace

int32_t ResizeImageImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint8_t* out, uint32_t channels,
                        uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                        uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageU16Impl(uint32_t* code, const uint16_t* in, uint32_t inW, uint32_t inH, uint16_t* out,
                           uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                           ResizeMethod method, uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageFloatImpl(uint32_t* code, const float* in, uint32_t inW, uint32_t inH, float* out, uint32_t channels,
                             uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                             uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageDoubleImpl(uint32_t* code, const double* in, uint32_t inW, uint32_t inH, double* out,
                              uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                              ResizeMethod method, uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}

}  // namespace Rastergem

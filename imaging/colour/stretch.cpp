// Histogram stretch, equalisation and matching and their exports.
#include "colour/stretch.h"

#include <cmath>
#include <vector>

#include "colour/channel_passes.h"
#include "colour/converters.h"
#include "colour/hsv.h"
#include "colour/lut.h"
#include "colour/rows.h"
#include "core/frame.h"
#include "rastergem_colour.h"

namespace Rastergem {

namespace {

// Counts a histogram, turns it into a lookup table and remaps the pixels in place. Stretch,
// equalisation and matching work on separate channels of 8- or 16-bit samples; other routines do
// the same for the brightness, lightness or saturation of 8-bit colour pixels. The stretches share
// BuildStretchLUT, followed by ApplyMidpointToLUT when flag 0x100 is set, and the table must be
// finished before a pixel is changed. The templated routines report errors in op.code, which the
// image exports copy into the frame.
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }


// Picks the table routine by sample size, so that the templated callers need no branch of their
// own.
template <class T>
bool ApplyChannel(uint32_t& code, T* p, uint32_t w, uint32_t h, uint32_t ch, uint32_t s, const T* t, uint32_t c)
{
    if constexpr (sizeof(T) == 1) return ApplyLUTToChannel(code, p, w, h, ch, s, t, c);
    else return ApplyLUTToChannelU16(code, p, w, h, ch, s, t, c);
}

// Clamp returns NaN unchanged because both of its comparisons fail, and converting that to a bin
// count would be undefined. Numbers outside 0..100 pass here and are clamped later.
bool PercentsOk(uint32_t& code, double low, double high)
{
    if (std::isnan(low) || std::isnan(high)) {
        code = kRgBadParameter;
        return false;
    }
    return true;
}

// The histogram, table and midpoint shared by the colour stretches.
bool ColourStretchTable(uint32_t& code, const uint32_t* hist, uint64_t n, double low, double high, uint32_t flags,
                        uint32_t midpoint, uint8_t* table)
{
    TypedOp<uint8_t> op;
    BuildStretchLUT(op, n, low, high, hist, table);
    // The mask keeps the midpoint within the 256 entries of the table.
    if (flags & 0x100) ApplyMidpointToLUT(op, table, midpoint & 0xFF);
    code = op.code;
    return true;
}

// The three colour stretches run this before touching a pixel. A fourth sample per pixel is
// allowed but does not enter their histograms.
bool ColourChecks(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                  uint32_t stride, double low, double high)
{
    if (!pixels || (channels != 3 && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    return RowsFit(code, width, height, channels, stride) && PercentsOk(code, low, high);
}

}  // namespace

// Finds the bins where the running count reaches the low share and the total less the high share,
// and spreads the range between them over 0..kMax. With 1000 samples and 25 percent at each end
// the limits are 250 and 750. If bins 100 and 151 reach them, the scale is 255 / 51 = 5, so level
// 120 becomes 100, levels below 100 become 0 and those above 151 become 255.
template <class T>
bool BuildStretchLUT(TypedOp<T>& op, uint64_t total, double lowPercent, double highPercent,
                     const uint32_t* histogram, T* table)
{
    constexpr uint32_t M = TypedOp<T>::kMax;
    const double lo = Clamp(lowPercent, 0, 100) / 100, hi = Clamp(highPercent, 0, 100) / 100;
    const uint64_t L = static_cast<uint64_t>(total * lo), H = static_cast<uint64_t>((1 - hi) * total);
    int64_t low = -1, high = -1;
    uint64_t S = 0;
    for (uint32_t i = 0; i <= M; ++i) {
        S += histogram[i];
        // The bin that sets low cannot set high as well, so when both are found high is at least
        // one bin further on and the scale stays finite.
        if (S >= L && low < 0) {
            low = i;
        } else if (S >= H) {
            high = i;
            break;
        }
    }
    if (low < 0) low = 0;
    if (high < 0) high = 0;
    // Taking the smaller bin as the start keeps b - a from being negative.
    const int64_t a = low < high ? low : high, b = high;
    // Equal ends would divide by zero; with a scale of 0 each level maps to 0 unless one of the
    // 100 percent cases below applies.
    const double scale = b == a ? 0.0 : double(M) / double(b - a);
    for (uint32_t i = 0; i <= M; ++i) {
        // A high share of 100 percent turns the whole table white and is tested first; a low share
        // of 100 percent turns it black.
        if (hi == 1.0) table[i] = static_cast<T>(M);
        else if (lo == 1.0) table[i] = 0;
        else table[i] = static_cast<T>(Clamp(std::trunc((int64_t(i) - a) * scale), 0, M));
    }
    return true;
}

// Bends the table through a curve of two straight parts that meet at p with half of the maximum.
// For bytes and p = 64, level 32 becomes 63, level 64 becomes 127 and level 160 becomes 191, the
// fractions being dropped.
template <class T>
void ApplyMidpointToLUT(TypedOp<T>&, T* table, uint32_t p)
{
    constexpr uint32_t M = TypedOp<T>::kMax;
    const double half = M / 2.0;
    std::vector<T> t(M + 1, 0);
    uint32_t i = 0;
    // With p = 0 there is no lower part and its slope would divide by zero; the upper part then
    // starts at index 0.
    if (p != 0) {
        const double f = half / p;
        for (; i <= p && i <= M; ++i) t[i] = static_cast<T>(i * f);
    }
    // i continues from the lower part, so the level p keeps its value from there. When p is the
    // maximum, the lower part has already filled the whole curve and this slope would divide by
    // zero.
    if (p < M) {
        const double f = half / (M - p);
        for (; i <= M; ++i) t[i] = static_cast<T>((double(i) - p) * f + half);
    }
    // The curve is indexed by the output of the table, so the midpoint refers to stretched levels
    // and not to the original samples.
    for (uint32_t e = 0; e <= M; ++e) table[e] = t[table[e]];
}

namespace {

// The per-channel stretch and equalisation run at the caller's nesting: called
// from their exports, whose scope is the operation's, they are the outermost
// operation and report progress; other operations call them one level down.
template <class T>
bool StretchChannels(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                     double lowPercent, double highPercent, uint32_t flags, uint32_t midpoint)
{
    // Bits 0 to 7 of flags select the channels and 0x100 asks for the midpoint, so more than eight
    // channels would run into that bit.
    if (!pixels || channels > 8 || !PercentsOk(op.code, lowPercent, highPercent)) {
        op.code = kRgBadParameter;
        return false;
    }
    // An empty image succeeds before its stride or the sum of the percentages is looked at.
    if (width == 0 || height == 0) return true;
    if (!RowsFit(op.code, width, height, channels, stride)) return false;
    // The shares are clamped before they are added: 60 and 50 are refused, while -20 and 100 pass
    // as 0 and 100.
    if (Clamp(lowPercent, 0, 100) + Clamp(highPercent, 0, 100) > 100) {
        op.code = kRgBadParameter;
        return false;
    }
    std::vector<uint32_t> hist(op.kMax + 1);
    std::vector<T> table(op.kMax + 1);
    for (uint32_t c = 0; c < channels; ++c) {
        // A channel that is not selected keeps its samples and reports no progress.
        if (!(flags >> c & 1)) continue;
        CountChannelHistogramT(op, pixels, width, height, channels, stride, c, hist.data());
        // The product is formed in 64 bits because width times height can exceed 32.
        BuildStretchLUT(op, uint64_t(width) * height, lowPercent, highPercent, hist.data(), table.data());
        if (flags & 0x100) ApplyMidpointToLUT(op, table.data(), midpoint & op.kMax);
        // The work is in place, so a stop here or at the progress report leaves the earlier
        // channels already stretched.
        if (!ApplyChannel(op.code, pixels, width, height, channels, stride, table.data(), c)) return false;
        if (!ReportProgress(op.code, c, channels)) return false;
    }
    return true;
}

// Replaces each level in low..high by its share of the running count, scaled to kMax. For the byte
// samples 10, 10, 20, 30 and the full range, n is 4 and the scale 63.75, so 10 becomes 127, 20
// becomes 191 and 30 becomes 255.
template <class T>
bool EqualizeChannels(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t channels,
                      uint32_t low, uint32_t high, uint32_t flags)
{
    if (!pixels || channels > 8) {
        op.code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(op.code, width, height, channels, stride)) return false;
    // Limits given in reverse order are accepted.
    if (low > high) std::swap(low, high);
    std::vector<uint64_t> hist(op.kMax + 1);
    std::vector<T> map(op.kMax + 1);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(flags >> c & 1)) continue;
        // One buffer serves the channels in turn, so the counts of the previous channel have to
        // go.
        std::fill(hist.begin(), hist.end(), 0);
        AddChannelCounts(pixels, width, height, channels, stride, c, hist.data());
        // Every sample is counted; only the bins within low..high take part.
        uint64_t n = 0;
        // The second condition keeps the index inside hist when high is larger than the highest
        // level.
        for (uint32_t i = low; i <= high && i <= op.kMax; ++i) n += hist[i];
        const double scale = n ? double(op.kMax) / double(n) : 0.0;
        uint64_t S = 0;
        for (uint32_t i = 0; i <= op.kMax; ++i) {
            if (i < low || i > high) {
                map[i] = static_cast<T>(i);  // left as it is
                continue;
            }
            S += hist[i];
            map[i] = n ? static_cast<T>(double(S) * scale) : 0;
        }
        // With no sample in range the channel stays as it is.
        if (n) MapChannel(pixels, width, height, channels, stride, c, map.data());
        if (!ReportProgress(op.code, c, channels)) return false;
    }
    return true;
}

}  // namespace

// Adds a scope around StretchChannels, so that a stretch used inside another operation runs one
// level further down.
template <class T>
bool HistogramStretchImageT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, double lowPercent, double highPercent, uint32_t flags, uint32_t midpoint)
{
    OperationScope scope;
    return StretchChannels(op, pixels, width, height, channels, stride, lowPercent, highPercent, flags, midpoint);
}

// The same wrapper for EqualizeChannels. Note that stride comes before channels here, the reverse
// of the stretch.
template <class T>
bool HistogramEqualizeImageT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t channels, uint32_t low, uint32_t high, uint32_t flags)
{
    OperationScope scope;
    return EqualizeChannels(op, pixels, width, height, stride, channels, low, high, flags);
}

// Maps each level to the target level whose cumulative share is closest at that point of the
// search. target needs kMax + 1 counts; only their proportions matter, since both histograms are
// divided by their own totals.
template <class T>
bool HistogramSpecificationT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t channels, const uint32_t* target, uint32_t flags)
{
    OperationScope scope;
    if (!pixels || !target) {
        op.code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(op.code, width, height, channels, stride)) return false;
    constexpr uint32_t M = TypedOp<T>::kMax;
    uint64_t T64 = 0;
    // Summed in 64 bits, as the 32-bit counts can together exceed their own type.
    for (uint32_t i = 0; i <= M; ++i) T64 += target[i];
    // An empty target has no shape to match.
    if (T64 == 0) {
        op.code = kRgBadParameter;
        return false;
    }
    if (channels == 0 || width == 0 || height == 0) return true;
    std::vector<uint32_t> hist(M + 1);
    std::vector<float> cdf(M + 1), tcdf(M + 1);
    std::vector<T> map(M + 1);
    std::vector<const T*> list(channels, nullptr);
    const double N = double(width) * height;
    float acc = 0;
    for (uint32_t i = 0; i <= M; ++i) {
        // Divided as double and then summed as float, in the same way as the image shares below,
        // so that the two curves are built with the same rounding.
        acc += static_cast<float>(target[i] / double(T64));
        tcdf[i] = acc;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(flags >> c & 1)) continue;
        CountChannelHistogramT(op, pixels, width, height, channels, stride, c, hist.data());
        acc = 0;
        for (uint32_t i = 0; i <= M; ++i) {
            acc += static_cast<float>(hist[i] / N);
            cdf[i] = acc;
        }
        // j is not reset between levels: both curves only rise, so one walk through the target
        // serves the whole table.
        uint32_t j = 0;
        for (uint32_t i = 0; i <= M; ++i) {
            uint32_t k = j;
            if (tcdf[j] < cdf[i]) {
                while (j < M && tcdf[j] < cdf[i]) ++j;
                k = j;
                // Takes the lower neighbour when it is strictly nearer. With target shares 0.4 and
                // 0.7 around an image share of 0.5, the distances are 0.1 and 0.2, so j - 1 wins;
                // a tie stays with j.
                if (j > 0 && tcdf[j] - cdf[i] > cdf[i] - tcdf[j - 1]) k = j - 1;
            }
            map[i] = static_cast<T>(k);
        }
        // The list is cleared each time because map is reused. A pointer left from an earlier
        // channel would apply this channel's table to it.
        list.assign(channels, nullptr);
        list[c] = map.data();
        bool ok;
        if constexpr (sizeof(T) == 1) ok = ApplyLUTsToImageImpl(op.code, pixels, width, height, channels, stride, list.data());
        else ok = ApplyLUTsToImageU16Impl(op.code, pixels, width, height, channels, stride, list.data());
        if (!ok) return false;
    }
    op.code = 0;
    return true;
}

// The template bodies are in this file, so the two sample types have to be instantiated here for
// other code to link to them. A function added to the set needs a line in this macro.
#define RG_STRETCH_INSTANCES(T)                                                                                    \
    template bool BuildStretchLUT<T>(TypedOp<T>&, uint64_t, double, double, const uint32_t*, T*);                  \
    template void ApplyMidpointToLUT<T>(TypedOp<T>&, T*, uint32_t);                                                \
    template bool HistogramStretchImageT<T>(TypedOp<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, double, double, \
                                            uint32_t, uint32_t);                                                   \
    template bool HistogramEqualizeImageT<T>(TypedOp<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,     \
                                             uint32_t, uint32_t);                                                  \
    template bool HistogramSpecificationT<T>(TypedOp<T>&, T*, uint32_t, uint32_t, uint32_t, uint32_t,               \
                                             const uint32_t*, uint32_t);
RG_STRETCH_INSTANCES(uint8_t)
RG_STRETCH_INSTANCES(uint16_t)

bool BrightnessMeanStretchImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                               uint32_t stride, double lowPercent, double highPercent, uint32_t flags,
                               uint32_t midpoint)
{
    if (!ColourChecks(code, pixels, width, height, channels, stride, lowPercent, highPercent)) return false;
    if (width == 0 || height == 0) return true;
    uint32_t hist[256] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + uint64_t(y) * stride;
        // The sum is formed as int and reaches at most 765, so the truncated mean fits the 256
        // bins: 10, 20 and 31 give 20.
        for (uint32_t x = 0; x < width; ++x, p += channels) ++hist[(p[0] + p[1] + p[2]) / 3];
    }
    uint8_t table[256];
    ColourStretchTable(code, hist, uint64_t(width) * height, lowPercent, highPercent, flags, midpoint, table);
    // This routine opens no scope of its own, unlike the lightness and saturation stretches, so
    // the table is applied at the nesting of the caller.
    return ApplyBrightnessLUTImpl(code, pixels, width, height, channels, stride, table);
}

// Follows the steps of the brightness stretch but measures a pixel by the middle between its
// largest and smallest sample.
bool LightnessStretchImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, double lowPercent, double highPercent, uint32_t flags, uint32_t midpoint)
{
    OperationScope scope;
    if (!ColourChecks(code, pixels, width, height, channels, stride, lowPercent, highPercent)) return false;
    if (width == 0 || height == 0) return true;
    uint32_t hist[256] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const int mx = std::max(p[0], std::max(p[1], p[2])), mn = std::min(p[0], std::min(p[1], p[2]));
            // Samples with maximum 200 and minimum 51 count in bin 125; the half is dropped.
            ++hist[(mx + mn) >> 1];
        }
    }
    uint8_t table[256];
    ColourStretchTable(code, hist, uint64_t(width) * height, lowPercent, highPercent, flags, midpoint, table);
    return ApplyLightnessLUTWithProgress(code, pixels, width, height, channels, stride, table);
}

// Stretches the saturation only: each pixel goes to HSV, s passes through the table, and h and v
// go back unchanged. It takes two passes over the image because the table depends on the complete
// histogram.
bool SaturationHistogramStretchImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, double lowPercent, double highPercent,
                                         uint32_t flags, uint32_t midpoint)
{
    OperationScope scope;
    if (!ColourChecks(code, pixels, width, height, channels, stride, lowPercent, highPercent)) return false;
    if (width == 0 || height == 0) return true;
    uint32_t hist[256] = {};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const double mx = std::max(p[0], std::max(p[1], p[2])), mn = std::min(p[0], std::min(p[1], p[2]));
            // Black has no saturation and would divide by zero, so it counts in bin 0. A maximum
            // of 200 with a minimum of 50 gives 150 * 255 / 200 = 191.25, bin 191.
            ++hist[mx == 0 ? 0 : static_cast<uint32_t>((mx - mn) * 255 / mx)];
        }
    }
    uint8_t table[256];
    ColourStretchTable(code, hist, uint64_t(width) * height, lowPercent, highPercent, flags, midpoint, table);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            double h, s, v, r, g, b;
            CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(p[0], p[1], p[2], h, s, v);
            const double t = s * 255;
            // s is scaled to 0..255 to index the table, with limits against values just outside
            // the range, and the entry is divided by 255 to give a fraction again.
            const double s2 = table[t < 0 ? 0 : (t > 255 ? 255 : static_cast<int>(t))] / 255.0;
            CRGColorConversion::Conv_HSV_dbl_To_RGB_dbl::Convert(h, s2, v, r, g, b);
            // Rounded to the nearest sample and kept in range.
            p[0] = static_cast<uint8_t>(Clamp(r + 0.5, 0, 255));
            p[1] = static_cast<uint8_t>(Clamp(g + 0.5, 0, 255));
            p[2] = static_cast<uint8_t>(Clamp(b + 0.5, 0, 255));
        }
        // A stop leaves this row and those above it changed and the rest as they were.
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Equalises the mean of the three colour samples. Pixels whose mean lies outside low..high are not
// counted, but the finished table is applied to the whole image.
bool BrightnessHistogramEqualizeImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t stride, uint32_t channels, uint32_t low, uint32_t high)
{
    if (!pixels || (channels != 3 && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    if (low > high) std::swap(low, high);
    uint64_t hist[256] = {}, n = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const uint32_t m = (p[0] + p[1] + p[2]) / 3;
            if (m >= low && m <= high) {
                ++hist[m];
                ++n;
            }
        }
    }
    uint8_t table[256];
    uint64_t S = 0;
    for (int i = 0; i < 256; ++i) {
        S += hist[i];
        // When pixels were counted, S is 0 below low and n above high, so those levels become 0
        // and 255. With 10 pixels counted and 4 of them at or below level 60, that level becomes 4
        // * 255 / 10 = 102.
        table[i] = n ? static_cast<uint8_t>(S * 255 / n) : 0;
    }
    return ApplyBrightnessLUTImpl(code, pixels, width, height, channels, stride, table);
}

}  // namespace Rastergem

using namespace Rastergem;

// The export takes midpoint before flags, while the worker takes flags before midpoint. Both are
// uint32_t, so the compiler would not notice a swap.
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramStretchImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                    uint32_t stride, double lowPercent, double highPercent,
                                                    uint32_t midpoint, uint32_t flags)
{
    return RunExportBool("rg6_HistogramStretchImage", [&](Frame& f) {
        // Only the value 0x200 in the field 0x600 means 16-bit samples; the other three are
        // handled as bytes.
        if ((flags & 0x600) == 0x200) {
            TypedOp<uint16_t> op;
            StretchChannels(op, static_cast<uint16_t*>(pixels), width, height, channels, stride, lowPercent, highPercent,
                            flags, midpoint & 0xFFFF);
            f.code = op.code;
        } else {
            TypedOp<uint8_t> op;
            // StretchChannels is called directly and not through HistogramStretchImageT, whose
            // extra scope would put the work one level down and change its progress reporting.
            StretchChannels(op, static_cast<uint8_t*>(pixels), width, height, channels, stride, lowPercent, highPercent,
                            flags, midpoint & 0xFF);
            f.code = op.code;
        }
    });
}

// Builds the table without touching an image. histogram and table must each hold 256 entries, or
// 65536 for 16-bit samples, and total should be the sum of the counts, as the limits are shares of
// it.
RG_EXPORT RGBOOL RG_CALL _rg6_GetStretchedHistogramLUT(const uint32_t* histogram, uint32_t total, double lowPercent,
                                                       double highPercent, uint32_t midpoint, void* table,
                                                       uint32_t flags)
{
    return RunExportBool("rg6_GetStretchedHistogramLUT", [&](Frame& f) {
        if (!f.Require(histogram) || !f.Require(table) || !f.Check(PercentsOk(f.code, lowPercent, highPercent), kRgBadParameter)) return;
        if ((flags & 0x600) == 0x200) {
            // op only selects the sample type here. Neither of the two table builders sets a code,
            // so there is nothing to copy into the frame.
            TypedOp<uint16_t> op;
            BuildStretchLUT(op, total, lowPercent, highPercent, histogram, static_cast<uint16_t*>(table));
            if (flags & 0x100) ApplyMidpointToLUT(op, static_cast<uint16_t*>(table), midpoint & 0xFFFF);
        } else {
            TypedOp<uint8_t> op;
            BuildStretchLUT(op, total, lowPercent, highPercent, histogram, static_cast<uint8_t*>(table));
            if (flags & 0x100) ApplyMidpointToLUT(op, static_cast<uint8_t*>(table), midpoint & 0xFF);
        }
    });
}

// The pixels are bytes, so flag 0x200 does not mean 16-bit samples here: it selects the lightness
// measure instead of the mean.
RG_EXPORT RGBOOL RG_CALL _rg6_BrightnessHistogramStretchImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, double lowPercent,
                                                              double highPercent, uint32_t midpoint, uint32_t flags)
{
    return RunExportBool("rg6_BrightnessHistogramStretchImage", [&](Frame& f) {
        if (flags & 0x200)
            LightnessStretchImpl(f.code, pixels, width, height, channels, stride, lowPercent, highPercent, flags, midpoint);
        else
            BrightnessMeanStretchImpl(f.code, pixels, width, height, channels, stride, lowPercent, highPercent, flags, midpoint);
    });
}

// Works on bytes only. Of the flags, 0x100 for the midpoint is the one that has an effect.
RG_EXPORT RGBOOL RG_CALL _rg6_SaturationHistogramStretchImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, double lowPercent,
                                                              double highPercent, uint32_t midpoint, uint32_t flags)
{
    return RunExportBool("rg6_SaturationHistogramStretchImage", [&](Frame& f) {
        SaturationHistogramStretchImageImpl(f.code, pixels, width, height, channels, stride, lowPercent, highPercent,
                                            flags, midpoint);
    });
}

// Channels come before stride here and after it in EqualizeChannels, so the two are swapped in the
// calls below.
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramEqualizeImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                     uint32_t stride, uint32_t low, uint32_t high, uint32_t flags)
{
    return RunExportBool("rg6_HistogramEqualizeImage", [&](Frame& f) {
        if ((flags & 0x600) == 0x200) {
            TypedOp<uint16_t> op;
            EqualizeChannels(op, static_cast<uint16_t*>(pixels), width, height, stride, channels, low, high, flags);
            f.code = op.code;
        } else {
            TypedOp<uint8_t> op;
            EqualizeChannels(op, static_cast<uint8_t*>(pixels), width, height, stride, channels, low, high, flags);
            f.code = op.code;
        }
    });
}

// Takes no flags: the samples are bytes and the three colours are treated together.
RG_EXPORT RGBOOL RG_CALL _rg6_BrightnessHistogramEqualizeImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                               uint32_t channels, uint32_t stride, uint32_t low,
                                                               uint32_t high)
{
    return RunExportBool("rg6_BrightnessHistogramEqualizeImage", [&](Frame& f) {
        BrightnessHistogramEqualizeImageImpl(f.code, pixels, width, height, stride, channels, low, high);
    });
}

// target must hold 256 counts, or 65536 when the flags select 16-bit samples, because the whole
// range is summed before the image is looked at.
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramSpecification(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                     uint32_t stride, const uint32_t* target, uint32_t flags)
{
    return RunExportBool("rg6_HistogramSpecification", [&](Frame& f) {
        if ((flags & 0x600) == 0x200) {
            TypedOp<uint16_t> op;
            HistogramSpecificationT(op, static_cast<uint16_t*>(pixels), width, height, stride, channels, target, flags);
            f.code = op.code;
        } else {
            TypedOp<uint8_t> op;
            HistogramSpecificationT(op, static_cast<uint8_t*>(pixels), width, height, stride, channels, target, flags);
            f.code = op.code;
        }
    });
}

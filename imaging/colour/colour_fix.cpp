// Colour replacement (one colour with a tolerance, or a per-channel range) and the
// in-place corrections: red eye, saturation matrix, vibrance and white point.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "colour/hsv.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

// Sets the code and returns false, so a failed check takes a single return statement.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Byte 0 is the lowest; k must be 0 to 3, as a shift by 32 or more is undefined.
inline uint32_t Byte(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// Exchanges bytes 0 and 2 and keeps 1 and 3: 0x11223344 becomes 0x11443322.
inline uint32_t SwapBytes02(uint32_t v) { return (v & 0xFF00FF00u) | Byte(v, 0) << 16 | Byte(v, 2); }

// Sums the squared differences of the lowest bytes. Four bytes give at most 4 x 255 x 255 =
// 260100, so the sum can't overflow.
uint32_t SquaredDistance(uint32_t a, uint32_t b, int bytes)
{
    uint32_t d = 0;
    for (int k = 0; k < bytes; ++k) {
        const int e = int(Byte(a, k)) - int(Byte(b, k));
        d += uint32_t(e * e);
    }
    return d;
}

}  // namespace

// The tolerance is compared with the squared distance, with no root taken: channels that differ by
// 3 and 4 give 25, which passes at 25 and fails at 24.
bool ColorsWithinTolerance4(uint32_t a, uint32_t b, uint32_t tolerance)
{
    if (a == b) return true;
    if (tolerance == 0) return false;
    return SquaredDistance(a, b, 4) <= tolerance;
}

// Replaces matching pixels in place, reading colours with p[0] in the lowest byte. Flag 1 swaps
// bytes 0 and 2 of both colours. For 4-byte pixels, flag 4 asks for an exact match of all four
// bytes, flag 8 for one within the tolerance, and flag 2 has the fourth byte written after a
// three-byte match.
bool ColorReplaceImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp,
                           uint32_t stride, uint32_t oldColour, uint32_t newColour, uint32_t tolerance, uint32_t flags)
{
    code = 0;
    OperationScope scope;
    if (!image) return Fail(code, kRgBadParameter);
    // One-byte pixels keep their value in byte 0, which the swap would move away, so they are left
    // out.
    if ((flags & 1) && bpp > 1) {
        oldColour = SwapBytes02(oldColour);
        newColour = SwapBytes02(newColour);
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            // One-byte pixels match only exactly; the tolerance plays no part.
            if (bpp == 1) {
                if (p[0] == Byte(oldColour, 0)) p[0] = uint8_t(newColour);
                continue;
            }
            if (bpp != 3 && bpp != 4) continue;
            const uint32_t v3 = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            // With flag 4 or 8 the fourth byte takes part in the match and is always replaced on a
            // hit. If both are set, the exact match wins.
            if (bpp == 4 && (flags & 0xC)) {
                const uint32_t v4 = v3 | uint32_t(p[3]) << 24;
                const bool hit = (flags & 4) ? v4 == oldColour : ColorsWithinTolerance4(oldColour, v4, tolerance);
                if (hit)
                    for (int k = 0; k < 4; ++k) p[k] = uint8_t(Byte(newColour, k));
                continue;
            }
            // The top byte of v3 is 0, so the exact test needs a 0 there in oldColour too, while
            // the distance looks at three bytes only.
            if (v3 == oldColour || (tolerance && SquaredDistance(v3, oldColour, 3) <= tolerance)) {
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(Byte(newColour, k));
                if (bpp == 4 && (flags & 2)) p[3] = uint8_t(Byte(newColour, 3));
            }
        }
        // Rows done before a stop stay changed.
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Tests each channel whose mask bit is set against centre plus or minus its own tolerance; all
// tested channels must pass. Centre 100 with tolerance 10 accepts 90 to 110, both ends included.
// The three arrays need one entry per channel.
bool ColorReplaceImageRangeSpecifiedImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                         uint32_t bpp, uint32_t stride, const uint8_t* centre,
                                         const uint8_t* replacement, const uint8_t* tolerance, uint8_t mask)
{
    code = 0;
    OperationScope scope;
    if (!image || !centre || !replacement || !tolerance || bpp > 4) return Fail(code, kRgBadParameter);
    // With no channel to test, every pixel would count as a hit, so an empty mask leaves the image
    // alone.
    if (mask == 0 || height == 0) return true;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            bool hit = true;
            for (uint32_t c = 0; c < bpp && hit; ++c)
                if ((mask >> c) & 1) hit = std::abs(int(p[c]) - int(centre[c])) <= tolerance[c];
            // A hit replaces all channels, including those the mask left out of the test.
            if (hit)
                for (uint32_t c = 0; c < bpp; ++c) p[c] = replacement[c];
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Within the rectangle, replaces the first channel of pixels that are saturated enough and whose
// hue is near either end of the circle. Right and bottom are exclusive. Pixels are 3 bytes and
// rows have no padding.
bool ApplyRedEyeFilterImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t left,
                           uint32_t top, uint32_t right, uint32_t bottom, uint32_t threshold, int32_t hue)
{
    code = 0;
    if (!image || !width || !height) return Fail(code, kRgBadParameter);
    // Unclipped, a rectangle outside the image would write outside it.
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    // The hue setting gives the width of the accepted range: 140 gives h0 = 30, so hues below 30
    // or between 330 and 360 pass. The threshold is in percent: 50 asks for a saturation above
    // 0.5.
    const int32_t h0 = (hue - 50) / 3;
    const double s0 = threshold / 100.0;
    // Left and top need no clipping: when they lie at or past the clipped right or bottom, the
    // loops don't run.
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            uint8_t* p = image + (uint64_t(y) * width + x) * 3;
            double h, s, v;
            CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(p[0], p[1], p[2], h, s, v);
            // The first channel becomes the mean of the other two, which stay as they are: 200,
            // 60, 40 turns into 50, 60, 40.
            if (s > s0 && (h < h0 || (h0 + 300 < h && h < 360))) p[0] = uint8_t((p[1] + p[2]) / 2);
        }
    return true;
}

// Moves each colour away from or towards its weighted grey by the factor s. A factor of 1 changes
// nothing, and a fourth byte is never touched.
bool ModifyImageSaturationImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp,
                               uint32_t stride, double s)
{
    code = 0;
    OperationScope scope;
    if (!image || (bpp != 3 && bpp != 4)) return Fail(code, kRgBadParameter);
    if (s == 0.0) return true;  // the factor 0 leaves the image as it is
    // The three weights sum to 1, so each output row's coefficients sum to a + s = 1 and greys
    // keep their value, apart from rounding. With s = 2 the pixel 200, 100, 100 gives 269.14,
    // 69.14 and 69.14, stored as 255, 69 and 69.
    const double a = 1 - s, wr = 0.3086 * a, wg = 0.6094 * a, wb = 0.082 * a;
    // Clamping must come before the cast, because converting a double outside the byte range is
    // undefined. The cast drops the fraction.
    auto clamp = [](double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); };
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            // All three samples are read before any is written, since each output needs the
            // original values.
            const double r = p[0], g = p[1], b = p[2];
            p[0] = clamp(r * (wr + s) + g * wg + b * wb);
            p[1] = clamp(r * wr + g * (wg + s) + b * wb);
            p[2] = clamp(r * wr + g * wg + b * (wb + s));
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Changes only the saturation, going to HSV and back for each pixel. Flag 1 selects a power curve;
// otherwise a bell-shaped amount is added, strongest at medium saturation.
bool VibranceImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp, uint32_t stride,
                  double amount, uint32_t flags)
{
    code = 0;
    if (!image || (bpp != 3 && bpp != 4)) return Fail(code, kRgBadParameter);
    // An amount of 2 gives the power 0.5, which lifts a saturation of 0.25 to 0.5. Amounts of 0 or
    // less give an infinite power in IEEE arithmetic, which takes saturations below 1 to 0.
    const double power = 1.0 / std::max(amount, 0.0);
    // An amount of 1 gives a peak of about 0.0997, so a saturation of 0.5 becomes about 0.6. A
    // negative amount lowers saturation instead.
    const double bell = amount * 0.25 / std::sqrt(2 * M_PI);
    const CRGColorConversion::Conv_HSV_dbl_To_RGB_byte toBytes{};
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            double h, s, v;
            CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(p[0], p[1], p[2], h, s, v);
            // Puts the centre of the bell at s = 0.5; at 0 and 1, t is -5 and 5 and the addition
            // is almost nothing, so greys and full colours hardly move.
            const double t = 10 * s - 5;
            const double s2 = (flags & 1) ? std::pow(s, power) : s + bell * std::exp(-(t * t) / 2);
            toBytes.Convert(h, s2, v, &p[0], &p[1], &p[2]);
        }
    }
    return true;
}

// Scales each channel so that the given white reaches one common level. The stride is added to a T
// pointer, so it counts samples of T, not bytes. A fourth sample is left alone.
template <class T>
bool WhitePoint(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t spp, uint32_t stride,
                const uint32_t white[3], uint32_t flags)
{
    code = 0;
    // A white of 0 would divide by zero.
    if (!image || (spp != 3 && spp != 4) || !white[0] || !white[1] || !white[2]) return Fail(code, kRgBadParameter);
    const double max = sizeof(T) == 1 ? 255.0 : 65535.0;
    // With flag 1 the white becomes a grey of its own mean instead of full white: 200, 220, 240
    // all go to 220. Without it, a sample of 100 under a white of 200 gives 127.5, stored as 127.
    const uint32_t mean = (white[0] + white[1] + white[2]) / 3;
    // sample x level / white in that order: 200 x 255 / 200 is exactly 255, 200 x (255 / 200) is not.
    const double level = (flags & 1) ? double(mean) : max;
    for (uint32_t y = 0; y < height; ++y) {
        T* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += spp)
            for (int k = 0; k < 3; ++k) p[k] = T(std::clamp(std::trunc(p[k] * level / white[k]), 0.0, max));
    }
    return true;
}

bool SimpleWhitePointCorrectionImpl8Bit(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                        uint32_t spp, uint32_t stride, uint8_t w0, uint8_t w1, uint8_t w2,
                                        uint32_t flags)
{
    // The whites are widened so that both sample sizes share one template and their sum can't
    // overflow.
    const uint32_t white[3] = {w0, w1, w2};
    return WhitePoint(code, image, width, height, spp, stride, white, flags);
}

bool SimpleWhitePointCorrectionImpl16Bit(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height,
                                         uint32_t spp, uint32_t stride, uint16_t w0, uint16_t w1, uint16_t w2,
                                         uint32_t flags)
{
    const uint32_t white[3] = {w0, w1, w2};
    return WhitePoint(code, image, width, height, spp, stride, white, flags);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_ColorReplaceImage(uint8_t* image, uint32_t width, uint32_t height,
                                               uint32_t bytesPerPixel, uint32_t rowStride, uint32_t oldColour,
                                               uint32_t newColour, uint32_t tolerance, uint32_t flags)
{
    return RunExportBool("rg6_ColorReplaceImage", [&](Frame& f) {
        // Two-byte pixels are refused here; the function called would pass over them and still
        // report success.
        if (!f.Check(bytesPerPixel >= 1 && bytesPerPixel <= 4 && bytesPerPixel != 2, kRgBadParameter)) return;
        ColorReplaceImageImpl(f.code, image, width, height, bytesPerPixel, rowStride, oldColour, newColour, tolerance,
                              flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ColorReplaceImageRangeSpecified(uint8_t* image, uint32_t width, uint32_t height,
                                                             uint32_t bytesPerPixel, uint32_t rowStride,
                                                             const uint8_t* centre, const uint8_t* replacement,
                                                             const uint8_t* tolerances, uint8_t channelMask,
                                                             uint32_t)
{
    return RunExportBool("rg6_ColorReplaceImageRangeSpecified", [&](Frame& f) {
        ColorReplaceImageRangeSpecifiedImpl(f.code, image, width, height, bytesPerPixel, rowStride, centre,
                                            replacement, tolerances, channelMask);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ApplyRedEyeFilter(uint8_t* image, uint32_t width, uint32_t height, const uint32_t* rect,
                                               uint32_t saturationThreshold, int32_t hue)
{
    return RunExportBool("rg6_ApplyRedEyeFilter", [&](Frame& f) {
        // The rectangle is read in the call below, so it must be checked first; the image is
        // checked in the function called. Its order is left, top, right, bottom.
        if (!f.Require(rect)) return;
        ApplyRedEyeFilterImpl(f.code, image, width, height, rect[0], rect[1], rect[2], rect[3], saturationThreshold,
                              hue);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ModifyImageSaturation(uint8_t* image, uint32_t width, uint32_t height,
                                                   uint32_t bytesPerPixel, uint32_t rowStride, double factor)
{
    return RunExportBool("rg6_ModifyImageSaturation", [&](Frame& f) {
        ModifyImageSaturationImpl(f.code, image, width, height, bytesPerPixel, rowStride, factor);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Vibrance(uint8_t* image, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                      uint32_t rowStride, double amount, uint32_t flags)
{
    return RunExportBool("rg6_Vibrance", [&](Frame& f) {
        VibranceImpl(f.code, image, width, height, bytesPerPixel, rowStride, amount, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SimpleWhitePointCorrection(void* image, uint32_t width, uint32_t height,
                                                        uint32_t samplesPerPixel, uint32_t rowStride, uint16_t white0,
                                                        uint16_t white1, uint16_t white2, uint32_t flags)
{
    return RunExportBool("rg6_SimpleWhitePointCorrection", [&](Frame& f) {
        // Only the value 0x200 in these two flag bits selects 16-bit samples; the other three
        // combinations mean 8-bit. There the whites keep just their low byte, so 256 becomes 0 and
        // is refused.
        if ((flags & 0x600) == 0x200)
            SimpleWhitePointCorrectionImpl16Bit(f.code, static_cast<uint16_t*>(image), width, height, samplesPerPixel,
                                                rowStride, white0, white1, white2, flags);
        else
            SimpleWhitePointCorrectionImpl8Bit(f.code, static_cast<uint8_t*>(image), width, height, samplesPerPixel,
                                               rowStride, uint8_t(white0), uint8_t(white1), uint8_t(white2), flags);
    });
}

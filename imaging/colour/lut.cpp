// The shared table engines of the tonal operations.
#include "colour/lut.h"

#include <vector>

#include "colour/channel_passes.h"
#include "colour/converters.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

// Changes 8-bit and 16-bit images in place by looking samples up in tables. The per-channel entry
// points all end in ApplyTables: a single-channel call first builds a table list that is null
// except for its own channel. The brightness and lightness routines instead derive one index per
// pixel from its first three channels, then rewrite those three and leave a fourth alone. Rows are
// processed top to bottom, so a cancelled run leaves the upper rows changed.
template <class T>
bool ApplyTables(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                 const T* const* tables)
{
    code = 0;
    OperationScope scope;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    // Nothing to apply counts as success, as does a list holding only null tables, and no progress
    // is reported in either case.
    if (channels == 0 || !tables) return true;
    bool any = false;
    for (uint32_t c = 0; c < channels; ++c) any |= tables[c] != nullptr;
    if (!any) return true;
    for (uint32_t y = 0; y < height; ++y) {
        T* row = image + static_cast<uint64_t>(y) * stride;
        for (uint32_t c = 0; c < channels; ++c)
            if (tables[c]) MapRun(row + c, width, channels, tables[c]);
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

template <class T>
bool ApplyToChannel(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                    const T* table, uint32_t channel)
{
    // Reset here as well, because the early returns below never reach ApplyTables.
    code = 0;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    // Must come before the list is filled, since channel indexes it. It also covers an image with
    // no channels.
    if (channel >= channels) return true;
    std::vector<const T*> list(channels, nullptr);
    list[channel] = table;
    return ApplyTables<T>(code, image, width, height, channels, stride, list.data());
}

}  // namespace

bool ApplyLUTToChannel(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, const uint8_t* table, uint32_t channel)
{
    return ApplyToChannel<uint8_t>(code, image, width, height, channels, stride, table, channel);
}

bool ApplyLUTToChannelU16(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const uint16_t* table, uint32_t channel)
{
    return ApplyToChannel<uint16_t>(code, image, width, height, channels, stride, table, channel);
}

bool ApplyBrightnessLUTImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const uint8_t* table)
{
    code = 0;
    OperationScope scope;
    if (!image || !table || (channels != 3 && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<uint64_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // The pixel moves by the change of its mean, which keeps the differences between
            // channels: (30, 60, 90) has m = 60, and table[60] = 80 gives d = 20 and (50, 80,
            // 110).
            const int m = (p[0] + p[1] + p[2]) / 3, d = table[m] - m;
            for (int c = 0; c < 3; ++c) {
                const int v = p[c] + d;
                // Clamping stops a bright channel from wrapping: 250 + 20 becomes 255, at the cost
                // of a slight colour shift.
                p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

namespace {

// Does no argument checks: image and table must be valid and channels at least 3, as three samples
// are read and written per pixel.
bool LightnessRows(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, const uint8_t* table, bool progress)
{
    code = 0;
    const CRGColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CRGColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<uint64_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            double h, s, l;
            toHsl.Convert(p[0], p[1], p[2], &h, &s, &l);
            const double t = l * 255;
            // Truncates to a table index, so 200.7 reads entry 200, and holds it within 0..255
            // should the lightness leave 0..1.
            const int i = t < 1 ? 0 : (t > 255 ? 255 : static_cast<int>(t));
            // Hue and saturation go back unchanged; only the lightness is replaced, scaled from
            // the table's 0..255 to 0..1.
            toRgb.Convert(h, s, table[i] / 255.0, &p[0], &p[1], &p[2]);
        }
        if (progress && !ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace

bool ApplyLightnessLUT(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, const uint8_t* table)
{
    // Without progress nothing can stop the loop, so this returns true with code 0.
    return LightnessRows(code, image, width, height, channels, stride, table, false);
}

bool ApplyLightnessLUTWithProgress(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                   uint32_t channels, uint32_t stride, const uint8_t* table)
{
    return LightnessRows(code, image, width, height, channels, stride, table, true);
}

bool ApplyLUTsToImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const uint8_t* const* tables)
{
    return ApplyTables<uint8_t>(code, image, width, height, channels, stride, tables);
}

bool ApplyLUTsToImageU16Impl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t stride, const uint16_t* const* tables)
{
    return ApplyTables<uint16_t>(code, image, width, height, channels, stride, tables);
}

}  // namespace Rastergem

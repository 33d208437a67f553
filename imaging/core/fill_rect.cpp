// Solid rectangles and pixel runs (see fill_rect.h).
#include "core/fill_rect.h"

#include <cstring>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/static_tables.h"

namespace Rastergem {

namespace {

// Rules every rectangle fill shares: empty is a success, the rectangle is cut at
// the image's edges (64-bit sums), one starting past an edge writes nothing.
// False when there is nothing to write.
bool Clip(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t& rw, uint32_t& rh)
{
    // rw and rh are changed in place while x and y stay. After a true return x + rw <= width and y
    // + rh <= height, so the callers' 32-bit sums cannot wrap.
    if (rw == 0 || rh == 0) return false;
    // With width 100, x 90 and rw 20 the run is cut to 10; with x 100 nothing is left. In 32 bits,
    // x 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass as inside.
    if (uint64_t(x) + rw > width) {
        if (width <= x) return false;
        rw = width - x;
    }
    if (uint64_t(y) + rh > height) {
        if (height <= y) return false;
        rh = height - y;
    }
    return true;
}

// Sets the code and returns false together, so a failed argument check is a single return
// statement.
bool Fail(uint32_t& code)
{
    code = kRgBadParameter;
    return false;
}

}  // namespace

void FillRGBRun(uint8_t* p, uint32_t n, uint8_t c0, uint8_t c1, uint8_t c2)
{
    // n counts pixels, so the run covers 3 * n bytes.
    for (uint32_t i = 0; i < n; ++i, p += 3) {
        p[0] = c0;
        p[1] = c1;
        p[2] = c2;
    }
}

void FillBitRun(uint8_t* bits, uint32_t stride, uint32_t row, uint32_t x1, uint32_t x2, uint32_t value)
{
    // A reversed run is treated as empty.
    if (x2 <= x1) return;
    uint8_t* r = bits + size_t(row) * stride;
    auto one = [&](uint32_t x) {
        // Changes one bit by read-modify-write, so the other seven pixels in the byte survive.
        if (value) r[x / 8] |= tables::kBitMaskMsb[x % 8];
        else r[x / 8] &= uint8_t(~tables::kBitMaskMsb[x % 8]);
    };
    uint32_t x = x1;
    // Single bits up to the next byte boundary, or to x2 if that comes first.
    for (; x < x2 && x % 8; ++x) one(x);
    // Rounds x2 down to a multiple of 8. For columns 3 to 21, bits 3 to 7 go singly, wholeEnd is
    // 16, byte 1 is set whole, and bits 16 to 20 go singly.
    const uint32_t wholeEnd = x2 & ~7u;
    // A run inside one byte, such as 3 to 6, has wholeEnd 0 with x already at 6; without this test
    // the unsigned length would wrap.
    if (x < wholeEnd) {
        std::memset(r + x / 8, value ? 0xFF : 0x00, (wholeEnd - x) / 8);
        x = wholeEnd;
    }
    for (; x < x2; ++x) one(x);
}

bool FillSolidRect8Impl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height, uint32_t stride, uint32_t x,
                        uint32_t y, uint32_t rw, uint32_t rh, uint8_t value)
{
    code = 0;
    if (!buffer) return Fail(code);
    // A rectangle that is empty or wholly outside is a success: true with code 0 and nothing
    // written.
    if (!Clip(width, height, x, y, rw, rh)) return true;
    for (uint32_t row = y; row < y + rh; ++row) {
        std::memset(buffer + size_t(row) * stride + x, value, rw);
        // Progress counts rows from the top of the clipped rectangle, 0 to rh - 1. A false answer
        // ends the fill and leaves the rows written so far.
        if (!ReportProgress(code, row - y, rh)) return false;
    }
    return true;
}

bool FillSolidRectRGBImpl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height, uint32_t stride,
                          uint32_t x, uint32_t y, uint32_t rw, uint32_t rh, uint32_t colour, uint32_t channels,
                          uint32_t flags)
{
    code = 0;
    if (!buffer || (channels != 3 && channels != 4)) return Fail(code);
    if (!Clip(width, height, x, y, rw, rh)) return true;
    // Colour 0x00332211 becomes bytes 11 22 33 00; with flag bit 0 the pixel starts 33 22 11
    // instead.
    uint8_t c[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    if (flags & 1) std::swap(c[0], c[2]);
    // The fourth byte counts only for 4 channels: 0x00777777 is uniform in a 3-channel image but
    // not in a 4-channel one.
    const bool uniform = c[0] == c[1] && c[1] == c[2] && (channels == 3 || c[2] == c[3]);
    // One memset over the whole image is right only when rows have no padding; otherwise the row
    // loop leaves the padding bytes alone. This path reports no progress.
    if (uniform && x == 0 && y == 0 && rw == width && rh == height && uint64_t(stride) == uint64_t(width) * channels) {
        std::memset(buffer, c[0], size_t(stride) * height);
        return true;
    }
    for (uint32_t row = y; row < y + rh; ++row) {
        // The byte offset is computed in size_t, so on 64-bit targets large images don't overflow
        // 32 bits.
        uint8_t* p = buffer + size_t(row) * stride + size_t(x) * channels;
        if (uniform) std::memset(p, c[0], size_t(rw) * channels);
        else if (channels == 3) FillRGBRun(p, rw, c[0], c[1], c[2]);
        else
            for (uint32_t i = 0; i < rw; ++i, p += 4) std::memcpy(p, c, 4);
        if (!ReportProgress(code, row - y, rh)) return false;
    }
    return true;
}

bool FillSolidRect16Impl(uint32_t& code, uint16_t* buffer, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t x, uint32_t y, uint32_t rw, uint32_t rh, const uint16_t* colour, uint32_t channels,
                         uint32_t flags)
{
    code = 0;
    if (!buffer || !colour || (channels != 1 && channels != 3 && channels != 4)) return Fail(code);
    if (!Clip(width, height, x, y, rw, rh)) return true;
    // Four samples are read whatever the channel count, so colour must point to at least four
    // values even for a 1-channel image.
    uint16_t c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (flags & 1) std::swap(c[0], c[2]);
    for (uint32_t row = y; row < y + rh; ++row) {
        // The pointer is to 16-bit samples, so stride must not be given in bytes: 100 pixels of 3
        // channels need at least 300, not 600.
        uint16_t* p = buffer + size_t(row) * stride + size_t(x) * channels;
        for (uint32_t i = 0; i < rw; ++i, p += channels)
            for (uint32_t k = 0; k < channels; ++k) p[k] = c[k];
        if (!ReportProgress(code, row - y, rh)) return false;
    }
    return true;
}

bool FillSolidRect1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride, uint32_t x,
                           uint32_t y, uint32_t rw, uint32_t rh, uint32_t value)
{
    code = 0;
    if (!bits) return Fail(code);
    if (!Clip(width, height, x, y, rw, rh)) return true;
    for (uint32_t row = y; row < y + rh; ++row) {
        // FillBitRun takes an exclusive end column; x + rw fits because Clip has already cut rw.
        FillBitRun(bits, stride, row, x, x + rw, value);
        if (!ReportProgress(code, row - y, rh)) return false;
    }
    return true;
}

bool FillSolidRectSingleChannelImpl(uint32_t& code, uint8_t* buffer, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, uint32_t x, uint32_t y, uint32_t rw,
                                    uint32_t rh, uint8_t value, uint32_t channelMask)
{
    code = 0;
    if (!buffer) return Fail(code);
    if (!Clip(width, height, x, y, rw, rh)) return true;
    // Works through the whole rectangle once per selected channel, stepping a full pixel at a time
    // so that the other channels keep their values.
    for (uint32_t k = 0; k < channels; ++k) {
        // The k >= 32 test must come first, since shifting a 32-bit mask by 32 or more is
        // undefined. Channels beyond the mask are left alone.
        if (k >= 32 || !(channelMask >> k & 1)) continue;
        for (uint32_t row = y; row < y + rh; ++row) {
            uint8_t* p = buffer + size_t(row) * stride + size_t(x) * channels + k;
            for (uint32_t i = 0; i < rw; ++i, p += channels) *p = value;
        }
        // Progress counts channels here, not rows, so a stop takes effect only after a channel is
        // complete. Unselected channels report nothing.
        if (!ReportProgress(code, k, channels)) return false;
    }
    return true;
}

bool FillSolidRectOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, const uint32_t* rect, uint32_t colour,
                             uint32_t flags)
{
    code = 0;
    if (!rect) return Fail(code);
    // Both edges are exclusive, unlike the right edge in _rg6_FillSolidRect: {2, 0, 5, 4} is 3
    // columns by 4 rows. Comparing before subtracting turns reversed edges into 0 rather than a
    // huge count.
    const uint32_t rw = rect[2] > rect[0] ? rect[2] - rect[0] : 0, rh = rect[3] > rect[1] ? rect[3] - rect[1] : 0;
    if (buf.channels == 1)
        return FillSolidRect8Impl(code, buf.Pixels(), buf.width, buf.height, buf.stride, rect[0], rect[1], rw, rh,
                                  uint8_t(colour));
    if (buf.channels == 3 || buf.channels == 4)
        return FillSolidRectRGBImpl(code, buf.Pixels(), buf.width, buf.height, buf.stride, rect[0], rect[1], rw, rh,
                                    colour, buf.channels, flags);
    return Fail(code);
}

}  // namespace Rastergem

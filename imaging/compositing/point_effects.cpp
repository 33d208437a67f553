// Point, palette and cell effects on 8-bit images: posterize, solarize, duotone,
// tint of a grey image, ASCII art, mosaic and halftone. Each is a chain of the
// library's own engines (palette mapper, lookup tables, HSV converters, resize).
#include "compositing/point_effects.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/hsv.h"
#include "colour/lut.h"
#include "colour/palette.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "geometry/resize.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Lets a failure store its code and leave in one statement. The effects clear code on entry, so a
// nonzero value on return belongs to the current call.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// The product is taken in 64 bits: a width of 0x40000000 at 4 bytes a pixel would wrap to 0 in 32
// bits and pass with any stride. A single row never steps by its stride, so its stride is not
// tested.
bool RowsFitBytes(uint32_t width, uint32_t height, uint64_t bytesPerPixel, uint32_t stride)
{
    return height <= 1 || uint64_t(stride) >= uint64_t(width) * bytesPerPixel;
}

// Temporary buffers are had without throwing: a failed allocation is the effect's code 1.
bool Allocate(std::vector<uint8_t>& buf, uint64_t n)
{
    // A size of zero is refused too, so an empty image or cell grid ends in the callers'
    // out-of-memory path. The upper limit keeps the cast to size_t below from cutting the value on
    // a 32-bit build.
    if (n == 0 || n > uint64_t(SIZE_MAX / 2)) return false;
    try {
        buf.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The corners of the RGB cube as entry bytes 0, 1, 2.
const RGBQuad kCubeCorners[8] = {{0, 0, 0, 0},     {0, 0, 255, 0},   {0, 255, 0, 0},   {255, 0, 0, 0},
                                 {0, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 255, 0}, {255, 255, 255, 0}};
// Index 0 is black and 1 is white. Halftone hands the same array to the mapper and to the
// converter back, so the indices mean the same in both.
const RGBQuad kBlackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// The three colour components of a colour argument, bytes 0 and 2 exchanged on request.
void ColourBytes(uint32_t colour, bool exchange, uint32_t out[3])
{
    // The top byte of the colour is ignored. 0x00112233 gives 0x33, 0x22, 0x11, or 0x11, 0x22,
    // 0x33 with the exchange.
    out[0] = colour & 0xFF;
    out[1] = (colour >> 8) & 0xFF;
    out[2] = (colour >> 16) & 0xFF;
    if (exchange) std::swap(out[0], out[2]);
}

}  // namespace

// Works through a temporary index plane: the mapper picks a cube corner for each pixel, then the
// corner's colour is written back over the image.
bool PosterizeImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride)
{
    code = 0;
    if (!image || (channels != 3 && channels != 4) || !RowsFitBytes(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    std::vector<uint8_t> index;
    // One index byte a pixel, rows packed at a pitch of width. The cast comes before the
    // multiplication, as 65536 x 65536 would be 0 in 32 bits.
    if (!Allocate(index, uint64_t(width) * height)) return Fail(code, kRgOutOfMemory);
    OperationScope quiet;  // the mapper and the converter report no progress here
    if (!RGBTo8BitDitheredImpl(code, image, index.data(), width, height, stride, width, 8, kCubeCorners, 0, 0,
                               channels == 4 ? 2 : 0))
        return false;
    if (channels == 3)
        return Convert8BitToRGBImpl(code, index.data(), image, width, height, width, stride, 8, kCubeCorners, 0);
    // Four channels: the colour bytes from the entry, the alpha kept.
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        const uint8_t* i = index.data() + uint64_t(y) * width;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            // The index is used without a range test, so this relies on the mapper giving only
            // 0..7 for its eight colours.
            const RGBQuad& e = kCubeCorners[i[x]];
            p[0] = e.red;
            p[1] = e.green;
            p[2] = e.blue;
        }
    }
    return true;
}

bool SolarizeImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t options)
{
    code = 0;
    if (!image || (channels != 3 && channels != 4)) return Fail(code, kRgBadParameter);
    if (!RowsFitBytes(width, height, channels, stride)) return Fail(code, kRgBadParameter);
    uint8_t table[256];
    // The fold peaks in the middle: 126 stays 126, 127 becomes 128, 128 becomes 127 and 255
    // becomes 0.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i < 127 ? i : 255 - i);
    // A null table leaves its channel alone. Without bit 0 a fourth channel is folded like the
    // colours, so an alpha of 255 turns into 0.
    const uint8_t* tables[4] = {table, table, table, (channels == 4 && (options & 1)) ? nullptr : table};
    OperationScope quiet;
    return ApplyLUTsToImageImpl(code, image, width, height, channels, stride, tables);
}

// Keeps only the hue of the colour argument. Each pixel's own luma then supplies both saturation
// and value, so dark pixels come out strongly coloured and bright ones nearly white.
bool DuotoneImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, uint32_t colour, uint32_t options)
{
    code = 0;
    if (!image || (channels != 3 && channels != 4) || !RowsFitBytes(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    uint32_t c[3];
    ColourBytes(colour, options & 1, c);
    double hue = 0, s = 0, v = 0;
    // s and v are filled because the converter returns them, but only hue is used below.
    CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(c[0] / 256.0, c[1] / 256.0, c[2] / 256.0, hue, s, v);
    const bool progress = HasProgressCallback();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            // The weights add up to 1024, so the shift by 10 brings the sum back to 0..255.
            // Dividing by 256 keeps L below 1: white gives 255/256.
            const double L = double((306u * p[0] + 601u * p[1] + 117u * p[2]) >> 10) / 256.0;
            double r, g, b;
            // With a pure red hue, a grey of 128 has L = 0.5 and saturation 0.5, which gives 0.5,
            // 0.25, 0.25 and is stored as 128, 64, 64.
            CRGColorConversion::Conv_HSV_dbl_To_RGB_dbl::Convert(hue, 1.0 - L, L, r, g, b);
            // No component exceeds the value L, at most 255/256, so the product stays within a
            // byte without clamping.
            p[0] = uint8_t(r * 256);
            p[1] = uint8_t(g * 256);
            p[2] = uint8_t(b * 256);
        }
        // The image is changed in place, so when this stops the loop, rows 0 to y already hold the
        // new colours and the rest the old ones.
        if (progress && !ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Takes hue and saturation from the colour and puts each grey sample in place of the colour's own
// value.
bool TintGrayscaleImpl(uint32_t& code, const uint8_t* grey, uint32_t width, uint32_t height, uint32_t greyStride,
                       uint8_t* out, uint32_t outBytesPerPixel, uint32_t outStride, uint32_t colour,
                       uint32_t options)
{
    code = 0;
    // Fewer than 3 output bytes a pixel would write each pixel over the next and past the row.
    if (!grey || !out || width == 0 || height == 0 || outBytesPerPixel < 3 ||
        !RowsFitBytes(width, height, 1, greyStride) || !RowsFitBytes(width, height, outBytesPerPixel, outStride))
        return Fail(code, kRgBadParameter);
    uint32_t c[3];
    ColourBytes(colour, options & 1, c);
    double hue = 0, sat = 0, v = 0;
    // The components go in as 0..255, not divided as in the duotone. Hue and saturation are ratios
    // and do not depend on that scale, while value follows it, so a grey level can be passed as
    // value directly below.
    CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(c[0], c[1], c[2], hue, sat, v);
    // The output depends on the grey value only.
    uint8_t table[256][3];
    for (int g = 0; g < 256; ++g) {
        double r, gg, b;
        // For components 200, 100, 0 the saturation is 1, and a grey of 100 gives about 100, 50,
        // 0.
        CRGColorConversion::Conv_HSV_dbl_To_RGB_dbl::Convert(hue, sat, g, r, gg, b);
        table[g][0] = uint8_t(r);
        table[g][1] = uint8_t(gg);
        table[g][2] = uint8_t(b);
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = grey + uint64_t(y) * greyStride;
        uint8_t* d = out + uint64_t(y) * outStride;
        // Three bytes are written whatever the pixel size, so a fourth output byte keeps what the
        // caller had there.
        for (uint32_t x = 0; x < width; ++x, d += outBytesPerPixel) std::memcpy(d, table[s[x]], 3);
    }
    return true;
}

// Runs from the character for black to the one for white. The header's extern declaration gives
// this const array external linkage.
const char kDefaultAsciiRamp[] = "WM$@#%^x*o=+:~. ";

// Uses the text buffer as its own work area: the grey samples are scaled into it, one per
// character cell, and then replaced by characters in place.
bool ASCIIizeGrayscaleImageImpl(uint32_t& code, const uint8_t* grey, uint32_t width, uint32_t height,
                                uint32_t stride, char* text, uint32_t columns, uint32_t rows, const char* ramp)
{
    code = 0;
    if (!ramp) ramp = kDefaultAsciiRamp;
    const size_t n = std::strlen(ramp);
    // A row pitch of columns + 1 must stay a 32-bit stride; no columns, rows or ramp: nothing to map.
    if (!grey || !text || columns == 0 || rows == 0 || n == 0 || columns >= 0xFFFFFFFFu ||
        !RowsFitBytes(width, height, 1, stride))
        return Fail(code, kRgBadParameter);
    // The extra byte in each row is the place of the line feed, which the resize leaves as row
    // padding.
    const uint32_t pitch = columns + 1;
    uint8_t* t = reinterpret_cast<uint8_t*>(text);
    if (columns == width && rows == height && stride == pitch) {
        // The resize's same-size copy takes whole strides, the padding after the last
        // row included, which the caller's grey image need not hold: rows copied here.
        for (uint32_t y = 0; y < rows; ++y) std::memcpy(t + uint64_t(y) * pitch, grey + uint64_t(y) * stride, columns);
    } else if (!ResizeImageImpl(&code, grey, width, height, t, 1, columns, rows, stride, pitch, 16, 0)) {
        // The resize may fail with code still 0, and the caller would then see no error.
        if (code == 0) code = kRgOperationFailed;
        return false;
    }
    // Kept as a double so that any ramp length spreads evenly. Ten characters give 25.6: 25 maps
    // to the first, 26 to the second and 255 to the last. The index stays below n, since 255 /
    // step is n * 255 / 256, even for ramps longer than 256.
    const double step = 256.0 / double(n);
    char map[256];
    for (int v = 0; v < 256; ++v) map[v] = ramp[size_t(v / step)];
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* r = t + uint64_t(y) * pitch;
        for (uint32_t x = 0; x < columns; ++x) r[x] = uint8_t(map[r[x]]);
        r[columns] = 10;
    }
    // The terminator follows the last line feed: 80 columns by 25 rows have a pitch of 81 and end
    // at offset 2025, the buffer's last byte.
    t[uint64_t(pitch) * rows] = 0;
    return true;
}

// Shrinks the image to one pixel per cell, then enlarges that small copy back over the original.
bool MosaicImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t cell)
{
    code = 0;
    if (!image || (channels != 1 && channels != 3 && channels != 4) || cell == 0 ||
        !RowsFitBytes(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    // The division drops the remainder, and the enlargement spreads the cells over the full side:
    // a width of 100 with cell 8 gives 12 columns of about 8.33 pixels. A cell larger than either
    // side gives 0, which Allocate refuses.
    const uint32_t cw = width / cell, ch = height / cell;
    std::vector<uint8_t> small;
    if (!Allocate(small, uint64_t(cw) * ch * channels)) return Fail(code, kRgOutOfMemory);
    const uint32_t pitch = cw * channels;
    // The order of the two calls matters: the second overwrites the image that the first reads,
    // and runs only if the first succeeded.
    if (!ResizeImageImpl(&code, image, width, height, small.data(), channels, cw, ch, stride, pitch, 15, 0) ||
        !ResizeImageImpl(&code, small.data(), cw, ch, image, channels, width, height, pitch, stride, 18, 0)) {
        if (code == 0) code = kRgOperationFailed;
        return false;
    }
    return true;
}

// Like the mosaic, but the small copy is reduced to black and white between shrinking and
// enlarging.
bool HalftoneImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t cell, uint32_t smooth)
{
    code = 0;
    if (!image || channels != 3 || cell == 0 || !RowsFitBytes(width, height, 3, stride))
        return Fail(code, kRgBadParameter);
    const uint32_t cw = width / cell, ch = height / cell;
    std::vector<uint8_t> small, index;
    if (!Allocate(small, uint64_t(cw) * ch * 3) || !Allocate(index, uint64_t(cw) * ch))
        return Fail(code, kRgOutOfMemory);
    const uint32_t pitch = cw * 3;
    // Gives a general code to an engine failure that left none.
    auto failed = [&] {
        if (code == 0) code = kRgOperationFailed;
        return false;
    };
    if (!ResizeImageImpl(&code, image, width, height, small.data(), 3, cw, ch, stride, pitch, 16, 0)) return failed();
    if (!RGBTo8BitDitheredImpl(code, small.data(), index.data(), cw, ch, pitch, cw, 2, kBlackWhite, 1, 20, 0))
        return failed();
    // The small buffer is reused: its colours are already held as indices, and the expanded rows
    // have the same pitch.
    if (!Convert8BitToRGBImpl(code, index.data(), small.data(), cw, ch, cw, pitch, 2, kBlackWhite, 0))
        return failed();
    // The first write to the image, so a failure in an earlier step leaves it as it was.
    if (!ResizeImageImpl(&code, small.data(), cw, ch, image, 3, width, height, pitch, stride, smooth ? 16 : 18, 0))
        return failed();
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

// The lambda drops the effect's bool, so a failure reaches RunExportBool through f.code. The last
// argument is accepted and ignored.
RG_EXPORT RGBOOL RG_CALL _rg6_PosterizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint32_t)
{
    return RunExportBool("rg6_PosterizeImage",
                         [&](Frame& f) { PosterizeImageImpl(f.code, image, width, height, channels, stride); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, uint32_t options)
{
    return RunExportBool("rg6_SolarizeImage",
                         [&](Frame& f) { SolarizeImageImpl(f.code, image, width, height, channels, stride, options); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t stride, uint32_t colour, uint32_t options)
{
    return RunExportBool("rg6_DuotoneImage", [&](Frame& f) {
        DuotoneImageImpl(f.code, image, width, height, channels, stride, colour, options);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_TintGrayscale(const uint8_t* grey, uint32_t width, uint32_t height,
                                            uint32_t greyStride, uint8_t* out, uint32_t outBytesPerPixel,
                                            uint32_t outStride, uint32_t colour, uint32_t options)
{
    return RunExportBool("rg6_TintGrayscale", [&](Frame& f) {
        TintGrayscaleImpl(f.code, grey, width, height, greyStride, out, outBytesPerPixel, outStride, colour, options);
    });
}

// The unnamed last argument has no effect.
RG_EXPORT RGBOOL RG_CALL _rg6_ASCIIizeGrayscaleImage(const uint8_t* grey, uint32_t width, uint32_t height,
                                                     uint32_t stride, char* text, uint32_t columns, uint32_t rows,
                                                     const char* ramp, uint32_t)
{
    return RunExportBool("rg6_ASCIIizeGrayscaleImage", [&](Frame& f) {
        ASCIIizeGrayscaleImageImpl(f.code, grey, width, height, stride, text, columns, rows, ramp);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t cell)
{
    return RunExportBool("rg6_MosaicImage",
                         [&](Frame& f) { MosaicImageImpl(f.code, image, width, height, channels, stride, cell); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_HalftoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, uint32_t cell, uint32_t smooth)
{
    return RunExportBool("rg6_HalftoneImage", [&](Frame& f) {
        HalftoneImageImpl(f.code, image, width, height, channels, stride, cell, smooth);
    });
}

// EXIF orientation of a decoded JPEG: the tag lookup and the in-place
// quarter turn and mirrors it needs.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/imgutil.h"
#include "core/io.h"
#include "formats/jpeg/jpeg_codec.h"
#include "metadata/exif.h"

namespace Rastergem {

namespace {

// Internal to the JPEG orientation step: a quarter turn of tightly packed
// rows through a copy. clockwise: pixel (x, y) lands at row x, column
// height - 1 - y; otherwise at row width - 1 - x, column y.
bool JpegOrientQuarterTurn(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bpp, bool clockwise)
{
    const uint64_t total = uint64_t(width) * height * bpp;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[total ? total : 1]);
    if (!copy) return false;
    std::memcpy(copy.get(), pixels, total);
    const uint64_t outRow = uint64_t(height) * bpp;  // the turned image is height pixels wide
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = copy.get() + uint64_t(y) * width * bpp;
        for (uint32_t x = 0; x < width; ++x, s += bpp) {
            const uint64_t row = clockwise ? x : width - 1 - x;
            const uint64_t col = clockwise ? height - 1 - y : y;
            std::memcpy(pixels + row * outRow + col * bpp, s, bpp);
        }
    }
    return true;
}

// Internal to the JPEG orientation step: exchanges row i and row height-1-i.
bool JpegOrientFlipRows(uint8_t* pixels, uint64_t rowBytes, uint32_t height)
{
    std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[rowBytes ? rowBytes : 1]);
    if (!tmp) return false;
    for (uint32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = pixels + rowBytes * i;
        uint8_t* b = pixels + rowBytes * (height - 1 - i);
        std::memcpy(tmp.get(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.get(), rowBytes);
    }
    return true;
}

}  // namespace

uint32_t ReadJpegOrientation(CRGIO& source)
{
    // The decoder still reads from this source when the rows are done: come back
    // to where it stands.
    uint32_t position = 0;
    const bool havePos = source.GetPos(position);
    uint32_t value = 0;
    if (source.Rewind()) {
        CRGEXIFReader exif;
        exif.wantedTag = 274;
        std::string text;
        if (exif.Read(&source, 0, 0) && exif.FindTag(274, kExifMaskIfd0, text, false))
            value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    }
    if (havePos) source.Seek(static_cast<int32_t>(position), 0);
    return value;
}

void ApplyJpegOrientation(uint8_t* pixels, uint32_t& width, uint32_t& height, uint32_t bpp, uint32_t orientation)
{
    bool turn = false, clockwise = false, flipRows = false, mirror = false;
    switch (orientation) {
    case 2: mirror = true; break;
    case 3: flipRows = mirror = true; break;
    case 4: flipRows = true; break;
    case 5: turn = clockwise = mirror = true; break;
    case 6: turn = flipRows = mirror = true; break;
    case 7: turn = mirror = true; break;
    case 8: turn = true; break;
    default: return;
    }
    // The steps' own failures leave the image as it is at that step.
    if (turn && JpegOrientQuarterTurn(pixels, width, height, bpp, clockwise)) std::swap(width, height);
    const uint64_t rowBytes = uint64_t(width) * bpp;
    if (flipRows) JpegOrientFlipRows(pixels, rowBytes, height);
    if (mirror) {
        CRGImgUtilT<unsigned char> util;
        util.HorizontalFlipImage(pixels, width, height, bpp, static_cast<uint32_t>(rowBytes));
    }
}

}  // namespace Rastergem

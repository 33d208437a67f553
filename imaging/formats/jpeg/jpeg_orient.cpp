// EXIF orientation of a decoded JPEG: the tag lookup, then the geometry's
// quarter turn and the mirrors of the colour and core subsystems.
#include <cstdlib>
#include <string>
#include <utility>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/imgutil.h"
#include "core/io.h"
#include "formats/jpeg/jpeg_codec.h"
#include "geometry/rotate.h"
#include "metadata/exif.h"

namespace Rastergem {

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
    // The steps' own failures leave the image as it is at that step. They run one
    // level down so that they neither report progress nor can be cancelled half
    // way: the reader has already reported its rows.
    OperationScope nested;
    uint32_t ignored = 0;
    if (turn && QuickRotateImageInPlaceImpl(&ignored, pixels, width, height, clockwise ? 0 : 2, bpp))
        std::swap(width, height);
    const uint64_t rowBytes = uint64_t(width) * bpp;  // at most 65535 x 4 bytes
    if (flipRows) VerticalFlipImageImpl(ignored, pixels, static_cast<uint32_t>(rowBytes), height);
    if (mirror) {
        CRGImgUtilT<unsigned char> util;
        util.HorizontalFlipImage(pixels, width, height, bpp, static_cast<uint32_t>(rowBytes));
    }
}

}  // namespace Rastergem

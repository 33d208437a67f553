// Fuzz target: the drawing primitives with caller-chosen parameters on a small
// image sized exactly, so that any write or read outside it is seen. The input
// gives the image's shape and bytes, then the parameters of every primitive; the
// rest is read as polygon vertices (any bit pattern: NaN, infinities, huge values).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"

#include "core/draw/draw.h"

using namespace Rastergem;

namespace {
using fuzzinput::Reader;
}  // namespace

// One image, and later one bit plane, is passed through all the primitives in turn, so each one
// works on what the earlier ones drew. Reordering the calls or the reads changes what a stored
// input exercises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    // The + 1 keeps both sides between 1 and 40, so the image is never empty.
    const uint32_t w = r.Get<uint8_t>() % 40 + 1, h = r.Get<uint8_t>() % 40 + 1;
    const uint8_t chSel = r.Get<uint8_t>();
    // Up to four bytes of padding follow each row: w = 10 with three channels gives a stride of 30
    // to 34.
    const uint32_t ch = chSel % 4 + 1, stride = w * ch + r.Get<uint8_t>() % 5;
    std::vector<uint8_t> img(size_t(stride) * h);
    // The pixels, padding included, are taken before the parameters. An input that ends here
    // leaves every later value zero.
    for (auto& b : img) b = r.Get<uint8_t>() & 0x3F;  // few values: regions form
    uint32_t code = 0;
    const uint32_t colour = r.Get<uint32_t>(), flags = r.Get<uint32_t>();
    // The line gets these at full 32-bit range, while the ellipses reduce them to -99..99, since %
    // keeps the sign.
    const int32_t x0 = r.Get<int32_t>(), y0 = r.Get<int32_t>(), x1 = r.Get<int32_t>(), y1 = r.Get<int32_t>();
    DrawLineImpl(code, img.data(), w, h, ch, stride, colour, x0, y0, x1, y1, flags & 3);
    const int32_t a = r.Get<int16_t>(), b = r.Get<int16_t>();
    DrawEllipseOutlineImpl(code, img.data(), w, h, ch, stride, colour, x0 % 100, y0 % 100, a, b, flags & 9);
    FillEllipseImpl(code, img.data(), w, h, ch, stride, colour, x1 % 100, y1 % 100, a, b, r.Get<double>(), nullptr, 0,
                    flags & 7);
    // A NaN radius fails the > 0 test and falls back to the constant, as do zero, negative values
    // and anything from 300 up.
    const double da = r.Get<double>(), db = r.Get<double>();
    FillEllipseAntialiased(code, img.data(), w, h, ch, stride, colour, double(x0 % 64), double(y0 % 64),
                           da > 0 && da < 300 ? da : 3, db > 0 && db < 300 ? db : 2, 1.0, flags & 3);
    // Rows are rounded up to whole bytes, so w = 10 takes 2 bytes a row.
    std::vector<uint8_t> bits(size_t((w + 7) / 8) * h);
    DrawLine1BitImpl(code, bits.data(), w, h, (w + 7) / 8, colour, x0, y0, x1, y1);
    FillEllipse1BitImpl(code, bits.data(), w, h, (w + 7) / 8, colour, x0 % 100, y1 % 100, a, b);

    // The seed may lie one or two past the last column or row: w = 10 gives 0 to 11, of which 10
    // and 11 are outside.
    const uint32_t sx = r.Get<uint32_t>() % (w + 2), sy = r.Get<uint32_t>() % (h + 2);
    const uint32_t mode = r.Get<uint8_t>() % 3, tolerance = r.Get<uint8_t>() % 40;
    // The mask's stride differs from the image's width by two, so mixing the two up shifts the
    // rows.
    std::vector<uint8_t> mask(size_t(w + 2) * h);
    // The mask is made before the fill, which changes the pixels it would be matched against.
    // Two-channel images take the RGB branch.
    if (ch == 1) {
        GetColorMatchMask8Impl(code, img.data(), w, h, stride, mask.data(), w + 2, sx, sy, colour, mode, tolerance,
                               flags);
        FloodFill8Impl(code, img.data(), w, h, stride, sx, sy, colour, mode, tolerance, flags);
    } else {
        GetColorMatchMaskRGBImpl(code, img.data(), w, h, ch, stride, mask.data(), w + 2, sx, sy, colour, mode,
                                 tolerance, flags);
        FloodFillRGBImpl(code, img.data(), w, h, ch, stride, sx, sy, colour, mode, tolerance, flags);
    }
    {
        // Source and destination have the same shape and stride, but the result goes to its own
        // buffer and img stays as it is for the polygons.
        const CRGImgBufExtern<uint8_t> src(w, h, ch, stride, img.data());
        std::vector<uint8_t> out(img.size());
        CRGImgBufExtern<uint8_t> dst(w, h, ch, stride, out.data());
        DivideAndFillImpl(code, src, dst, r.Get<uint8_t>() % 7, r.Get<uint8_t>() % 5, r.Get<uint8_t>() % 3,
                          r.Get<int8_t>(), r.Get<uint8_t>(), r.Get<uint8_t>());
    }

    // Each vertex takes 16 bytes, x first, up to 64 of them. A shorter remainder is dropped, and
    // with no vertices the polygon calls get a count of 0.
    std::vector<DoublePoint> pts;
    while (r.n >= 16 && pts.size() < 64) pts.push_back({r.Get<double>(), r.Get<double>()});
    const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // ch is at least 1, so the pattern is used only on one-channel images with flag bit 0 clear.
    const bool usePattern = (flags & 0x100) && !(flags & 1) && ch <= 1;
    // A two-channel image is drawn as one channel with half the stride. With w = 10 and stride 23
    // that is 11, still at least w and within the buffer.
    PolygonFillImageImpl(code, img.data(), w, h, ch == 2 ? 1 : ch, ch == 2 ? stride / 2 : stride, pts.data(),
                         uint32_t(pts.size()), usePattern ? pattern : nullptr, 2, 4, 2, colour, 0.5, nullptr, 0,
                         flags & 15);
    PolygonFill1BitImpl(code, bits.data(), w, h, (w + 7) / 8, pts.data(), uint32_t(pts.size()), colour);
    std::vector<uint16_t> img16(size_t(w) * 3 * h);
    const uint16_t c16[4] = {1, 2, 3, 4};
    PolygonFillImage16Impl(code, img16.data(), w, h, 3, w * 3, pts.data(), uint32_t(pts.size()), c16, 0.3, flags & 3);
    // The line's ends are the first two vertices, so both must exist before their addresses are
    // taken.
    if (pts.size() >= 2) {
        const LineCapSpec caps{flags % 7, double(a), double(b)};
        DrawThickLineImpl(code, img.data(), w, h, ch == 2 ? 1 : ch, ch == 2 ? stride / 2 : stride, colour, nullptr, 0,
                          1.0, &pts[0], &pts[1], double(b % 50), caps, caps, flags & 7);
    }
    return 0;
}

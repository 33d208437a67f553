// The whole-image colour convertor: every pixel of an interleaved image
// through one converter (or chain), row bands on the worker pool when the
// image is tall enough.
#pragma once

#include <cstdint>

#include "colour/converters.h"
#include "core/buffers.h"
#include "core/pool.h"

namespace Rastergem::CRGColorConversion {

class CRGColorConvertor {
public:
    // The rows of the band (all rows without one); false with code 5 for null pixels.
    // Conv is the converter's own (final) type, so its Convert is called directly.
    template <class Conv, class Tin = typename Conv::In, class Tout = typename Conv::Out>
    static bool ConvertRows(const CRGImgBufExternConst<Tin>& in, CRGImgBufExtern<Tout>& out, const Conv& conv,
                            uint32_t, const JobRect* band, uint32_t& code)
    {
        const Tin* src = in.ConstPixels();
        Tout* dst = out.Pixels();
        if (!src || !dst) {
            code = kRgBadParameter;
            return false;
        }
        code = 0;
        const uint32_t top = band ? band->top : 0, bottom = band ? band->bottom : in.height;
        const uint32_t ic = in.channels, oc = out.channels, w = in.width;
        for (uint32_t y = top; y < bottom; ++y) {
            const Tin* s = in.ConstRow(y);
            Tout* d = out.Row(y);
            for (uint32_t x = 0; x < w; ++x, s += ic, d += oc) conv.Conv::Convert(s[0], s[1], s[2], d, d + 1, d + 2);
        }
        return true;
    }

    template <class Conv, class Tin = typename Conv::In, class Tout = typename Conv::Out>
    static bool ConvertImage(const CRGImgBufExternConst<Tin>& in, CRGImgBufExtern<Tout>& out, const Conv& conv,
                             uint32_t flags, uint32_t& code)
    {
        code = RunBandJobs(flags, in.width, in.height, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
            uint32_t c = 0;
            ConvertRows(in, out, conv, flags, &band, c);
            return c;
        });
        return code == 0;
    }
};

// HSL and HSV in 16-bit form: H x 100, S x 10000 and L (or V as a fraction of 255) x 10000.
constexpr double kHsl16Hue = 100.0, kHsl16Unit = 10000.0, kHsv16Value = 10000.0 / 255.0;

}  // namespace Rastergem::CRGColorConversion

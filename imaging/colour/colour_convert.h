// The whole-image colour convertor: every pixel of an interleaved image
// through one converter (or chain), row bands on the worker pool when the
// image is tall enough.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "colour/convert_kernels.h"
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
        if (const ColourRowKernels* k = ColourKernelsForCpu(); k && BlockRows(*k, in, out, conv, top, bottom)) return true;
        for (uint32_t y = top; y < bottom; ++y) {
            const Tin* s = in.ConstRow(y);
            Tout* d = out.Row(y);
            for (uint32_t x = 0; x < w; ++x, s += ic, d += oc) conv.Conv::Convert(s[0], s[1], s[2], d, d + 1, d + 2);
        }
        return true;
    }

    // A chain from floats whose last step reads the packed floats itself.
    template <class C>
    struct ReadsFloatsItself : std::false_type {};
    template <class S>
    struct ReadsFloatsItself<Conv_Chain2<Conv_Flt_to_dbl, S>> : std::bool_constant<HasFloatTail<S>> {};

    // The rows by blocks of pixels through the converter's vector form; false, with
    // nothing written, when it has none on this processor.
    template <class Conv, class Tin = typename Conv::In, class Tout = typename Conv::Out>
    static bool BlockRows(const ColourRowKernels& k, const CRGImgBufExternConst<Tin>& in, CRGImgBufExtern<Tout>& out,
                          const Conv& conv, uint32_t top, uint32_t bottom)
    {
        constexpr bool floatIn = std::is_floating_point_v<Tin>, floatOut = std::is_floating_point_v<Tout>;
        if constexpr (HasFull<Conv> || (HasHead<Conv> && floatOut) || (HasTail<Conv> && floatIn) ||
                      (HasMid<Conv> && floatIn && floatOut)) {
            const uint32_t ic = in.channels, oc = out.channels, w = in.width;
            // Whole vectors read past n within the planes: keep those lanes finite.
            alignas(32) double planes[3][kColourBlock] = {};
            // Doubles (and floats through the planes) to whole numbers by shorter blocks: the
            // planes, the wide input and the byte tables then stay within the first-level cache
            // together.
            constexpr uint32_t block = floatOut ? kColourBlock
                                       : sizeof(Tin) == 8 ? kColourBlock / 4
                                       : sizeof(Tin) == 4 && !ReadsFloatsItself<Conv>::value ? kColourBlock / 2
                                                                                             : kColourBlock;
            double *p0 = planes[0], *p1 = planes[1], *p2 = planes[2];
            const bool stream = floatOut && uint64_t(out.height) * out.stride * sizeof(Tout) >= kStreamedOutputBytes;
            for (uint32_t y = top; y < bottom; ++y) {
                const Tin* s = in.ConstRow(y);
                Tout* d = out.Row(y);
                for (uint32_t x = 0; x < w; x += block) {
                    const uint32_t n = std::min(block, w - x);
                    const Tin* sb = s + size_t(x) * ic;
                    Tout* db = d + size_t(x) * oc;
                    // The float sides widen into the planes and narrow from them.
                    auto load = [&] {
                        if constexpr (std::is_same_v<Tin, float>) k.planesFromFloats(sb, ic, n, p0, p1, p2);
                        else if constexpr (std::is_same_v<Tin, double>) k.planesFromDoubles(sb, ic, n, p0, p1, p2);
                    };
                    auto store = [&] {
                        if constexpr (std::is_same_v<Tout, float>)
                            (stream ? k.floatsFromPlanesStreamed : k.floatsFromPlanes)(p0, p1, p2, n, db, oc);
                        else if constexpr (std::is_same_v<Tout, double>)
                            (stream ? k.doublesFromPlanesStreamed : k.doublesFromPlanes)(p0, p1, p2, n, db, oc);
                    };
                    // Ask for the next block's samples now, so that memory works while this one computes.
                    // Not for the float lanes that read the floats themselves, nor for doubles to whole
                    // numbers: there the hardware's own stream prefetch keeps up, and the burst of
                    // requests only costs time (HSL/HSV to bytes; XYZ, Lab and Luv to bytes, 1 thread).
                    if constexpr (sizeof(Tin) >= 4 && !ReadsFloatsItself<Conv>::value &&
                                  !(sizeof(Tin) == 8 && !floatOut)) {
                        const uint32_t nx = x + kColourBlock < w ? x + kColourBlock : 0;
                        const char* next = reinterpret_cast<const char*>(
                            nx ? s + size_t(nx) * ic : (y + 1 < bottom ? in.ConstRow(y + 1) : nullptr));
                        if (next) {
                            const size_t bytes = size_t(std::min(kColourBlock, nx ? w - nx : w)) * ic * sizeof(Tin);
                            for (size_t o = 0; o < bytes; o += 64) __builtin_prefetch(next + o);
                        }
                    }
                    bool done;
                    if constexpr (HasFull<Conv>) {
                        done = conv.Full(k, sb, ic, n, p0, p1, p2, db, oc);
                    } else if constexpr (HasHead<Conv> && floatOut) {
                        if ((done = conv.Head(k, sb, ic, n, p0, p1, p2))) store();
                    } else if constexpr (HasTail<Conv> && floatIn) {
                        load();
                        done = conv.Tail(k, p0, p1, p2, n, db, oc);
                    } else {
                        load();
                        if ((done = conv.Mid(k, p0, p1, p2, n))) store();
                    }
                    // Availability depends on the converter alone: it shows on the first block.
                    if (!done) return false;
                }
            }
            if (stream) k.fence();
            return true;
        } else {
            (void)k, (void)in, (void)out, (void)conv, (void)top, (void)bottom;
            return false;
        }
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

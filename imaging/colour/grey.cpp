// Grey conversion and red/blue swap exports.
#include "colour/grey.h"

#include <cmath>
#include <type_traits>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/pixel_rows.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

// Bit 0 of flags exchanges the roles of samples 0 and 2, while green is sample 1 in both orders.
// Widening to uint32_t makes the callers' weighted sums unsigned 32-bit arithmetic.
template <class T>
inline void RedBlue(const T* p, uint32_t flags, uint32_t& r, uint32_t& g, uint32_t& b)
{
    r = p[(flags & 1) ? 2 : 0];
    g = p[1];
    b = p[(flags & 1) ? 0 : 2];
}

// Turns a weight into 1/1024 units, truncating: 0.299 gives 306, 0.587 gives 601 and 0.114 gives
// 116. Going through int64_t gives a negative weight a defined value modulo 2^32, so -0.5 becomes
// 2^32 - 512 and still subtracts in the wrapping sums. The scaled weight must fit int64_t, which
// rules out NaN and infinities.
inline uint32_t WeightOf(double w) { return static_cast<uint32_t>(static_cast<int64_t>(w * 1024.0)); }

// Equal pointers are accepted here, and the in-place conversions rely on that by passing the image
// twice.
inline bool BadGreyArgs(uint32_t& code, const void* a, const void* b, uint32_t channels)
{
    if (a && b && (channels == 3 || channels == 4)) return false;
    code = kRgBadParameter;
    return true;
}

}  // namespace

// Row numbers in the band are absolute and bottom is exclusive, so src and grey must always point
// to the start of the whole image. The band's left and right are not used: each call converts full
// rows. Separate bands write separate rows as long as greyStride is at least width.
template <class T>
bool ImageToGrayScaleSingleRows(uint32_t& code, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t stride, T* grey, uint32_t greyStride, uint32_t flags, const JobRect* band)
{
    code = 0;
    if (BadGreyArgs(code, src, grey, channels)) return false;
    const uint32_t first = band ? band->top : 0, end = band ? band->bottom : height;
    // Channel count and order as constants, so that the compiler vectorises the row.
    auto rows = [&](auto n, auto bgr) {
        constexpr uint32_t N = decltype(n)::value;
        // Red is sample 2 or 0, and 2 - R gives blue the other one, so the row loop needs no test
        // of the order.
        constexpr uint32_t R = decltype(bgr)::value ? 2 : 0, B = 2 - R;
        for (uint32_t y = first; y < end; ++y) {
            const T* s = src + uint64_t(y) * stride;
            T* d = grey + uint64_t(y) * greyStride;
            for (uint32_t x = 0; x < width; ++x) {
                const T* p = s + size_t(x) * N;
                // The weights add up to 1024, so equal samples keep their value and no clamping is
                // needed. R, G, B of 200, 100, 50 gives 127150 >> 10 = 124. Even 16-bit white,
                // 65535 * 1024, fits in 32 bits.
                d[x] = static_cast<T>((p[1] * 601u + p[R] * 306u + p[B] * 117u) >> 10);
            }
        }
    };
    using Three = std::integral_constant<uint32_t, 3>;
    using Four = std::integral_constant<uint32_t, 4>;
    const bool bgr = flags & 1;
    // The else branch can assume four samples because BadGreyArgs has refused everything but 3 and
    // 4. The fourth sample is stepped over and does not reach the grey plane.
    if (channels == 3) bgr ? rows(Three{}, std::true_type{}) : rows(Three{}, std::false_type{});
    else bgr ? rows(Four{}, std::true_type{}) : rows(Four{}, std::false_type{});
    return true;
}

// Checks the arguments once before any job starts, then splits the image into row bands that each
// run ImageToGrayScaleSingleRows. The result is kept in the member code, which every call resets,
// so one object should not serve two calls at the same time.
template <class T>
bool GreyUtil<T>::ImageToGrayScaleSingle(const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t stride, T* grey, uint32_t greyStride, uint32_t flags)
{
    code = 0;
    if (BadGreyArgs(code, src, grey, channels)) return false;
    code = RunBandJobs(flags, width, height, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        // Each band reports through its own local code, so that jobs do not write to the shared
        // member; RunBandJobs hands back the value stored there.
        uint32_t c = 0;
        ImageToGrayScaleSingleRows(c, src, width, height, channels, stride, grey, greyStride, flags, &band);
        return c;
    });
    return code == 0;
}

// Works in double and truncates, so it can differ by one from the integer kernel: a pure blue of
// 184 gives 20.976 and thus 20 here, but 184 * 117 >> 10 = 21 there. Replacing one formula with
// the other would change output.
template <class T>
bool ImageToGrayScaleImplT(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t flags)
{
    code = 0;
    if (BadGreyArgs(code, image, image, channels)) return false;
    for (uint32_t y = 0; y < height; ++y) {
        T* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            uint32_t r, g, b;
            // All three samples are copied out before the line below overwrites them. A fourth
            // sample keeps its value.
            RedBlue(p, flags, r, g, b);
            const double v = double(g) * 0.587 + double(r) * 0.299 + double(b) * 0.114;
            p[0] = p[1] = p[2] = static_cast<T>(static_cast<uint32_t>(v));
        }
    }
    return true;
}

// The sum wraps at 32 bits and the cast then keeps the low bits of T. With three weights of 0.5,
// an 8-bit pixel of 200, 200, 200 gives 307200 >> 10 = 300, stored as 44. Negative weights work
// while the total stays at or above zero: 100 * 1.5 - 50 * 0.5 gives 125.
template <class T>
bool ImageToGrayScaleWeightedImplT(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels,
                                   uint32_t stride, double wr, double wg, double wb, uint32_t flags)
{
    code = 0;
    if (BadGreyArgs(code, image, image, channels)) return false;
    const uint32_t kr = WeightOf(wr), kg = WeightOf(wg), kb = WeightOf(wb);
    for (uint32_t y = 0; y < height; ++y) {
        T* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            uint32_t r, g, b;
            RedBlue(p, flags, r, g, b);
            p[0] = p[1] = p[2] = static_cast<T>((r * kr + g * kg + b * kb) >> 10);
        }
    }
    return true;
}

// Uses the same arithmetic as the in-place weighted form but writes one sample a pixel to a plane
// with its own stride. It runs all rows in the calling thread, unlike GreyUtil.
template <class T>
bool ImageToGrayScaleSingleWeightedImplT(uint32_t& code, const T* src, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, T* grey, uint32_t greyStride, double wr,
                                         double wg, double wb, uint32_t flags)
{
    code = 0;
    if (BadGreyArgs(code, src, grey, channels)) return false;
    const uint32_t kr = WeightOf(wr), kg = WeightOf(wg), kb = WeightOf(wb);
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = src + uint64_t(y) * stride;
        T* d = grey + uint64_t(y) * greyStride;
        for (uint32_t x = 0; x < width; ++x, s += channels) {
            uint32_t r, g, b;
            RedBlue(s, flags, r, g, b);
            d[x] = static_cast<T>((r * kr + g * kg + b * kb) >> 10);
        }
    }
    return true;
}

// The pixel size n is not checked and must be at least 3, since sample 2 is accessed; the exports
// in this file pass 3 or 4. Samples other than 0 and 2 stay as they are, and a second call undoes
// the first.
template <class T>
bool SwapRedBlueSamples(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t n)
{
    code = 0;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        T* p = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += n) {
            const T t = p[0];
            p[0] = p[2];
            p[2] = t;
        }
    }
    return true;
}

// The template bodies live in this source file, so other sources can link only against the sample
// types instantiated here. A template added to the header for outside use needs its own line in
// this list.
#define RG_GREY_INSTANCES(T)                                                                                         \
    template struct GreyUtil<T>;                                                                                     \
    template bool ImageToGrayScaleSingleRows<T>(uint32_t&, const T*, uint32_t, uint32_t, uint32_t, uint32_t, T*,    \
                                                uint32_t, uint32_t, const JobRect*);                                 \
    template bool ImageToGrayScaleImplT<T>(uint32_t&, T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);         \
    template bool ImageToGrayScaleWeightedImplT<T>(uint32_t&, T*, uint32_t, uint32_t, uint32_t, uint32_t, double,    \
                                                   double, double, uint32_t);                                        \
    template bool ImageToGrayScaleSingleWeightedImplT<T>(uint32_t&, const T*, uint32_t, uint32_t, uint32_t,          \
                                                         uint32_t, T*, uint32_t, double, double, double, uint32_t);  \
    template bool SwapRedBlueSamples<T>(uint32_t&, T*, uint32_t, uint32_t, uint32_t, uint32_t);
RG_GREY_INSTANCES(uint8_t)
RG_GREY_INSTANCES(uint16_t)
#undef RG_GREY_INSTANCES

}  // namespace Rastergem

using namespace Rastergem;

namespace {

// Looks at bits 9 and 10 together: 0x200 alone means 16-bit samples, while 0, 0x400 and 0x600 all
// fall back to 8-bit. For example, 0x201 is a 16-bit image with blue first.
inline bool Is16(uint32_t flags) { return (flags & 0x600) == 0x200; }

// Runs the 8-bit or the 16-bit form the flags select and records its code.
template <class Body>
RGBOOL RunGrey(const char* name, uint32_t flags, Body body)
{
    // The null pointer is just a carrier for the sample type: the bodies take the type from it
    // with decltype and do not read through it.
    return RunExportBool(name, [&](Frame& f) {
        if (Is16(flags)) body(f.code, static_cast<uint16_t*>(nullptr));
        else body(f.code, static_cast<uint8_t*>(nullptr));
    });
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScale(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t rowStride, uint32_t flags)
{
    return RunGrey("rg6_ImageToGrayScale", flags, [&](uint32_t& code, auto tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The stride passes through unscaled and counts samples of T, so a packed 16-bit row of
        // 640 three-sample pixels has a stride of 1920, not 3840.
        ImageToGrayScaleImplT<T>(code, static_cast<T*>(pixels), width, height, channels, rowStride, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleWeighted(void* pixels, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t rowStride, double red,
                                                       double green, double blue, uint32_t flags)
{
    return RunGrey("rg6_ImageToGrayScaleWeighted", flags, [&](uint32_t& code, auto tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        ImageToGrayScaleWeightedImplT<T>(code, static_cast<T*>(pixels), width, height, channels, rowStride, red,
                                         green, blue, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleSingle(const void* pixels, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t rowStride, void* grey,
                                                     uint32_t greyStride, uint32_t flags)
{
    return RunGrey("rg6_ImageToGrayScale8Bit", flags, [&](uint32_t& code, auto tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // A fresh object for each call keeps its code member from being shared between callers.
        GreyUtil<T> util;
        util.ImageToGrayScaleSingle(static_cast<const T*>(pixels), width, height, channels, rowStride,
                                    static_cast<T*>(grey), greyStride, flags);
        // GreyUtil stores its error in itself, so without this copy a failure would not reach the
        // frame.
        code = util.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ImageToGrayScaleSingleWeighted(const void* pixels, uint32_t width, uint32_t height,
                                                             uint32_t channels, uint32_t rowStride, void* grey,
                                                             uint32_t greyStride, double red, double green,
                                                             double blue, uint32_t flags)
{
    return RunGrey("rg6_ImageToGrayScaleSingleWeighted", flags, [&](uint32_t& code, auto tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        ImageToGrayScaleSingleWeightedImplT<T>(code, static_cast<const T*>(pixels), width, height, channels,
                                               rowStride, static_cast<T*>(grey), greyStride, red, green, blue,
                                               flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToBGR(void* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                       uint32_t flags)
{
    return RunExportBool("rg6_RGBToBGR", [&](Frame& f) {
        // The 16-bit form uses the generic swap with three samples a pixel; the 8-bit form has a
        // separate implementation that takes a byte pointer.
        if (Is16(flags)) SwapRedBlueSamples(f.code, static_cast<uint16_t*>(pixels), width, height, rowStride, 3u);
        else RGBToBGRImpl(f.code, static_cast<uint8_t*>(pixels), width, height, rowStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBAToBGRA(void* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                         uint32_t flags)
{
    return RunExportBool("rg6_RGBAToBGRA", [&](Frame& f) {
        // SwapRedBlueSamples checks for null itself. The 8-bit branch calls the row kernel
        // directly, so it needs Require before the first row address is formed.
        if (Is16(flags)) SwapRedBlueSamples(f.code, static_cast<uint16_t*>(pixels), width, height, rowStride, 4u);
        else if (f.Require(pixels)) {
            const PixelRowKernels& k = PixelRows();
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t* row = static_cast<uint8_t*>(pixels) + uint64_t(y) * rowStride;
                // The row is both source and destination, so a replacement kernel must support
                // working in place. The length is given in pixels, which leaves row padding
                // outside the request.
                k.swap32(row, row, width);
            }
        }
    });
}

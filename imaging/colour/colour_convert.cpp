// The colour-space constants, the byte fractions and the 8-bit encoding tables, and the twenty whole-image
// conversion exports.
#include "colour/colour_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/hsv.h"
#include "core/frame.h"
#include "core/library.h"
#include "rastergem_colour.h"

namespace Rastergem::CRGColorConversion {

const double DefaultWhitePoint[3] = {0.950456, 1.0, 1.088754};
// Row by row: X, Y and Z from R, G and B. The middle row sums to 1 (0.2225045 + 0.7168786 +
// 0.0606169), so RGB 1, 1, 1 gets Y = 1.
const double DefaultRGBToXYZMatrix[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                                         0.0606169, 0.0139322, 0.0971045, 0.7141733};
// The inverse of the matrix above, to the digits given; if one changes the other must follow, or a
// round trip shifts the colours.
const double DefaultXYZToRGBMatrix[9] = {3.1338561, -1.6168667, -0.4906146, -0.9787684, 1.9161415,
                                         0.033454,  0.0719453,  -0.2289914, 1.4052427};

// The direct computation that the table has to reproduce. Encode works on a triple, so v fills all
// three places and one is read back. The clamp comes before the cast, which is undefined for
// values a byte cannot hold. The cast truncates: an encoded 0.5 gives 127.5 and then 127.
uint8_t EncodedByteTable::Reference(const Conv_XYZ_dbl_To_RGB_dbl& curve, double v)
{
    double t[3] = {v, v, v};
    curve.Encode(t);
    return static_cast<uint8_t>(Clamp01(t[0]) * 255.0);
}

// Turns the curve into thresholds, where threshold_[k] is the lowest value whose byte is at least
// k, then builds two kinds of buckets that narrow the search for a value's byte. The bisection is
// right only for a curve that never falls as the value rises. The buckets are derived from the
// thresholds, so those must be finished first.
EncodedByteTable::EncodedByteTable(uint32_t mode)
{
    // The gamma argument can be 0.0 because For builds no table for kCompandGamma.
    const Conv_XYZ_dbl_To_RGB_dbl curve(nullptr, mode, 0.0, 255.0);
    auto bits = [](double d) { uint64_t u; std::memcpy(&u, &d, 8); return u; };
    auto value = [](uint64_t u) { double d; std::memcpy(&d, &u, 8); return d; };
    threshold_[0] = 0.0;
    // Non-negative doubles order as their bit patterns: bisect over those.
    const uint64_t top = bits(2.0);  // beyond white every curve gives 255
    for (uint32_t k = 1; k < 256; ++k) {
        uint64_t lo = bits(0.0), hi = top;
        if (Reference(curve, value(hi)) < k) {
            threshold_[k] = NAN;  // never reached: no value compares at or above it
            continue;
        }
        // Throughout, lo encodes below k and hi to k or more. The range starts 2^62 patterns wide
        // (2.0 is 0x4000000000000000), so about 62 halvings leave two neighbouring doubles, and hi
        // is the first that reaches k. For a curve that changes nothing, k = 128 would end near
        // 128 / 255 = 0.50196.
        while (hi - lo > 1) {
            const uint64_t mid = lo + (hi - lo) / 2;
            (Reference(curve, value(mid)) >= k ? hi : lo) = mid;
        }
        threshold_[k] = value(hi);
    }
    threshold_[256] = NAN;
    uint32_t k = 0, most = 0;
    // Edges and thresholds both rise, so k carries on from bucket to bucket in a single merge.
    // start_[i] is the byte at the lower edge of bucket i; a NaN threshold stops the advance. most
    // keeps the largest growth between two neighbouring edges.
    for (uint32_t i = 0; i <= kBuckets; ++i) {
        const double edge = double(i) / kBuckets;  // exact: a power of two
        while (k < 255 && threshold_[k + 1] <= edge) ++k;
        start_[i] = static_cast<uint8_t>(k);
        if (i > 0) most = std::max<uint32_t>(most, start_[i] - start_[i - 1]);
    }
    // When true, a value in 0..1 needs its bucket's start byte and at most one comparison with the
    // next threshold. The second half covers values above the last edge, 1.0, which can still grow
    // to 255.
    oneStep_ = most <= 1 && 255 - start_[kBuckets] <= 1;
    // Octave buckets: from the lowest value each takes to the highest, the bytes may
    // grow by one at most (checked with the table's own answers).
    octaveOk_ = true;
    // These buckets are cut from the bit pattern: the exponent and the top kOctaveBits mantissa
    // bits, less kOctaveBase, give the index. Each power of two is split into equally many
    // buckets, which keeps them fine near zero, where buckets of equal width would be coarse.
    for (uint32_t b = 0; b < kOctaveBuckets; ++b) {
        const double lo = b == 0 ? value(1) : value((kOctaveBase + b) << (52 - kOctaveBits));
        const double hi = b + 1 == kOctaveBuckets ? HUGE_VAL
                                                  : std::nextafter(value((kOctaveBase + b + 1) << (52 - kOctaveBits)), 0.0);
        // Byte answers from the table itself, so this loop has to come after the thresholds and
        // start bytes are filled in.
        const uint32_t first = Byte(lo);
        if (Byte(hi) > first + 1) octaveOk_ = false;
        // A pair is the byte at the bucket's start and the value from which the next byte applies,
        // so one comparison decides between first and first + 1. With first = 255 the threshold
        // read is the NaN at index 256, which no value reaches.
        pairs_[b][0] = first;
        pairs_[b][1] = threshold_[first + 1];
    }
    // The first bucket also takes the negative and NaN samples, which must give 0.
    if (pairs_[0][0] != 0 || !(pairs_[0][1] > 0)) octaveOk_ = false;
}

// A null result tells the caller to run the curve itself. Modes other than the three named here
// get the kCompandNone table.
const EncodedByteTable* EncodedByteTable::For(uint32_t mode)
{
    // A gamma curve is one per gamma; the L* curve's cube root is not monotone in
    // its last bits, so thresholds could not reproduce it: both computed directly.
    if (mode == kCompandGamma || mode == kCompandLStar) return nullptr;
    // Both tables are built together on the first call that gets this far. Local statics are
    // initialised once even when several threads arrive, and they live until the program ends, so
    // callers must not free them.
    static const EncodedByteTable none(kCompandNone), srgb(kCompandSRGB);
    return mode == kCompandSRGB ? &srgb : &none;
}

// Tries the most demanding set first and falls back step by step. Null means that none of the
// kernel sets fits this processor, so a caller must be ready to convert without one.
const ColourRowKernels* ColourKernelsForCpu()
{
    constexpr uint32_t kSse41 = 5, kAvx2 = 9;
    if (HasSimdFeature(kAvx2)) {
        const bool fma = HasMultiplyAdd();
        if (HasWideByteVectors()) return &ColourKernelsWide(fma);
        return fma ? &ColourKernelsAVX2Fma() : &ColourKernelsAVX2();
    }
    if (HasSimdFeature(kSse41)) return &ColourKernelsSSE41();
    return nullptr;
}

// Entry i is i / 255.0, so entry 255 is exactly 1. RG_F64(128.0) expands to entries 128 to 191.
// The macro arguments are doubles and sums, which is why i can stand without parentheses in i + 1.
const double kUnitFractions[256] = {
#define RG_F4(i) (i) / 255.0, (i + 1) / 255.0, (i + 2) / 255.0, (i + 3) / 255.0
#define RG_F16(i) RG_F4(i), RG_F4(i + 4), RG_F4(i + 8), RG_F4(i + 12)
#define RG_F64(i) RG_F16(i), RG_F16(i + 16), RG_F16(i + 32), RG_F16(i + 48)
    RG_F64(0.0), RG_F64(64.0), RG_F64(128.0), RG_F64(192.0)
#undef RG_F64
#undef RG_F16
#undef RG_F4
};

namespace {

// The two type bits form one field. kF32 contains the kU16 bit, so compare after masking: testing
// flags & kU16 would take 0x600 for 16-bit. 0x400 alone matches neither name and falls to the
// default branches.
constexpr uint32_t kTypeMask = 0x600, kU16 = 0x200, kF32 = 0x600;

bool Finite(const double* v, int n)
{
    // A null matrix or white point passes, so that these arguments can be left out; the null goes
    // on to the convertor.
    if (!v) return true;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Shared steps of every export: pointers, channel counts and strides checked,
// a single pixel converted directly, anything larger through the convertor.
template <class Conv>
void Run(Frame& f, const void* in, uint32_t w, uint32_t h, uint32_t inCh, uint32_t inStride, void* out,
         uint32_t outCh, uint32_t outStride, const Conv& conv, uint32_t flags)
{
    using Tin = typename Conv::In;
    using Tout = typename Conv::Out;
    if (!f.Require(in) || !f.Require(out)) return;
    // Fewer than three channels or rows overlapping the next would read or write past the pixel.
    if (!f.Check(inCh >= 3 && outCh >= 3, kRgBadParameter)) return;
    // Strides count samples, not bytes: rows of 100 pixels with three doubles need at least 300.
    // The products are 64-bit because w * inCh could wrap to a small number in 32 bits. A single
    // row has no next row to run into, so its stride is not checked.
    if (h > 1 && w > 0 &&
        !f.Check(inStride >= uint64_t(w) * inCh && outStride >= uint64_t(w) * outCh, kRgBadParameter))
        return;
    // The untyped pointers get their sample type from the convertor here, so the flags that chose
    // the convertor must describe the caller's buffers.
    CRGImgBufExternConst<Tin> iv(w, h, inCh, inStride, static_cast<const Tin*>(in));
    CRGImgBufExtern<Tout> ov(w, h, outCh, outStride, static_cast<Tout*>(out));
    // One pixel bypasses ConvertImage, so flags and f.code play no part. Three values are written;
    // a fourth channel of the destination keeps its content.
    if (w == 1 && h == 1) {
        const Tin* s = iv.ConstPixels();
        Tout* d = ov.Pixels();
        conv.Convert(s[0], s[1], s[2], d, d + 1, d + 2);
        return;
    }
    CRGColorConvertor::ConvertImage(iv, ov, conv, flags, f.code);
}

template <class Conv>
void Run3(Frame& f, const void* in, uint32_t w, uint32_t h, uint32_t inStride, void* out, uint32_t outStride,
          const Conv& conv, uint32_t flags)
{
    Run(f, in, w, h, 3, inStride, out, 3, outStride, conv, flags);
}

// gamma counts only in gamma mode; in the others even a NaN passes. The callers run this before
// they build a convertor from the values.
bool GoodCurve(Frame& f, const double* matrix, uint32_t mode, double gamma)
{
    return f.Check(Finite(matrix, 9) && (mode != kCompandGamma || std::isfinite(gamma)), kRgBadParameter);
}

// RGB (8-bit or 16-bit by 0x200) through XYZ into the space of the second step.
template <class Second>
void FromRGB(Frame& f, const void* in, uint32_t w, uint32_t h, uint32_t inStride, void* out, uint32_t outStride,
             const double* matrix, uint32_t mode, double gamma, uint32_t flags, const Second& second)
{
    if (!GoodCurve(f, matrix, mode, gamma)) return;
    // The type bits describe the input here; the output type is that of second. Anything but
    // 0x200, 0x600 included, reads bytes.
    if ((flags & kTypeMask) == kU16) {
        Conv_RGB_u16_To_XYZ_dbl first(matrix, mode, gamma);
        // The chain goes to Run as one convertor, so the XYZ values between the two steps need no
        // image of their own.
        Run3(f, in, w, h, inStride, out, outStride, Conv_Chain2(first, second), flags);
    } else {
        Conv_RGB_u8_To_XYZ_dbl first(matrix, mode, gamma);
        Run3(f, in, w, h, inStride, out, outStride, Conv_Chain2(first, second), flags);
    }
}

template <class First>
void ToRGB(Frame& f, const void* in, uint32_t w, uint32_t h, uint32_t inStride, void* out, uint32_t outStride,
           const double* matrix, uint32_t mode, double gamma, uint32_t flags, const First& first)
{
    if (!GoodCurve(f, matrix, mode, gamma)) return;
    // Here the same bits choose the output type: 16-bit for 0x200, bytes otherwise. The input type
    // is that of first.
    if ((flags & kTypeMask) == kU16) {
        Conv_XYZ_dbl_To_RGB_u16 last(matrix, mode, gamma);
        Run3(f, in, w, h, inStride, out, outStride, Conv_Chain2(first, last), flags);
    } else {
        Conv_XYZ_dbl_To_RGB_u8 last(matrix, mode, gamma);
        Run3(f, in, w, h, inStride, out, outStride, Conv_Chain2(first, last), flags);
    }
}

// A double-to-double conversion in one step.
template <class Conv>
RGBOOL Plain(const char* name, const void* in, uint32_t w, uint32_t h, uint32_t inStride, void* out,
             uint32_t outStride, uint32_t flags, const Conv& conv)
{
    return RunExportBool(name, [&](Frame& f) { Run3(f, in, w, h, inStride, out, outStride, conv, flags); });
}

}  // namespace

}  // namespace Rastergem::CRGColorConversion

using namespace Rastergem;
using namespace Rastergem::CRGColorConversion;

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToHSL(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags)
{
    return RunExportBool("rg6_RGBToHSL", [&](Frame& f) {
        // Bit 0 picks HSV over HSL, and the type bits pick the output: 0x200 gives 16-bit, 0x600
        // float, other values double. The input is bytes in each case.
        const bool hsv = flags & 1;
        auto go = [&](const auto& first) {
        switch (flags & kTypeMask) {
        case kU16: {
            Conv_Scale_dbl_to_u16 scale(kHsl16Hue, kHsl16Unit, hsv ? kHsv16Value : kHsl16Unit);
            Run3(f, in, width, height, inStride, out, outStride, Conv_Chain2(first, scale), flags);
            break;
        }
        case kF32: {
            Conv_Dbl_to_flt narrow;
            Run3(f, in, width, height, inStride, out, outStride, Conv_Chain2(first, narrow), flags);
            break;
        }
        default: Run3(f, in, width, height, inStride, out, outStride, first, flags); break;
        }
        };
        if (hsv) go(Conv_RGB_byte_To_HSV_dbl());
        else go(Conv_RGB_byte_To_HSL_dbl());
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_HSLToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags)
{
    return RunExportBool("rg6_HSLToRGB", [&](Frame& f) {
        const bool hsv = flags & 1;
        auto go = [&](const auto& last) {
        switch (flags & kTypeMask) {
        case kU16: {
            // The reciprocals of the factors in RGBToHSL, applied before the colour step instead
            // of after it. Both exports must use the same constants, and a caller the same bit 0,
            // or a round trip does not return the third component.
            Conv_Scale_u16_to_dbl scale(1 / kHsl16Hue, 1 / kHsl16Unit, hsv ? 1 / kHsv16Value : 1 / kHsl16Unit);
            Run3(f, in, width, height, inStride, out, outStride, Conv_Chain2(scale, last), flags);
            break;
        }
        case kF32: {
            Conv_Flt_to_dbl widen;
            Run3(f, in, width, height, inStride, out, outStride, Conv_Chain2(widen, last), flags);
            break;
        }
        default: Run3(f, in, width, height, inStride, out, outStride, last, flags); break;
        }
        };
        if (hsv) go(Conv_HSV_dbl_To_RGB_byte());
        else go(Conv_HSL_dbl_To_RGB_byte());
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToYCC(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags)
{
    return RunExportBool("rg6_RGBToYCC", [&](Frame& f) {
        // Only 0x600 selects float; 0x200 is not a 16-bit request here and gets doubles, as 0
        // does.
        if ((flags & kTypeMask) == kF32) Run3(f, in, width, height, inStride, out, outStride, Conv_RGB_u8_To_YCC_flt(), flags);
        else Run3(f, in, width, height, inStride, out, outStride, Conv_RGB_u8_To_YCC_dbl(), flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_YCCToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags)
{
    return RunExportBool("rg6_YCCToRGB", [&](Frame& f) {
        if ((flags & kTypeMask) == kF32) Run3(f, in, width, height, inStride, out, outStride, Conv_YCC_flt_To_RGB_u8(), flags);
        else Run3(f, in, width, height, inStride, out, outStride, Conv_YCC_dbl_To_RGB_u8(), flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToXYZ(const void* in, uint32_t width, uint32_t height, uint32_t inChannels,
                                       uint32_t inStride, void* out, uint32_t outStride, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_RGBToXYZ", [&](Frame& f) {
        if (!GoodCurve(f, matrix, mode, gamma)) return;
        // Calls Run rather than FromRGB: there is no second step, and the source may have more
        // than three channels, of which the convertor is given the first three.
        if ((flags & kTypeMask) == kU16)
            Run(f, in, width, height, inChannels, inStride, out, 3, outStride, Conv_RGB_u16_To_XYZ_dbl(matrix, mode, gamma), flags);
        else
            Run(f, in, width, height, inChannels, inStride, out, 3, outStride, Conv_RGB_u8_To_XYZ_dbl(matrix, mode, gamma), flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_XYZToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outChannels, uint32_t outStride, const double* matrix, uint32_t mode,
                                       double gamma, uint32_t flags)
{
    return RunExportBool("rg6_XYZToRGB", [&](Frame& f) {
        if (!GoodCurve(f, matrix, mode, gamma)) return;
        // The type bits choose the RGB side, which is the output here. outChannels may exceed 3,
        // and Run refuses fewer.
        if ((flags & kTypeMask) == kU16)
            Run(f, in, width, height, 3, inStride, out, outChannels, outStride, Conv_XYZ_dbl_To_RGB_u16(matrix, mode, gamma), flags);
        else
            Run(f, in, width, height, 3, inStride, out, outChannels, outStride, Conv_XYZ_dbl_To_RGB_u8(matrix, mode, gamma), flags);
    });
}

// Expects f and whitePoint in scope and returns from the enclosing lambda, so it has to stand
// before the convertor is built from the white point. A null white point passes.
#define RG_WHITE_CHECK if (!f.Check(Finite(whitePoint, 3), kRgBadParameter)) return

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLab(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_RGBToLab", [&](Frame& f) {
        RG_WHITE_CHECK;
        FromRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_XYZ_dbl_To_Lab_dbl(whitePoint));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLuv(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_RGBToLuv", [&](Frame& f) {
        RG_WHITE_CHECK;
        FromRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_XYZ_dbl_To_Luv_dbl(whitePoint));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLCH(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_RGBToLCH", [&](Frame& f) {
        RG_WHITE_CHECK;
        // The polar step from Lab serves Luv as well; bit 0 only decides which of the two spaces
        // comes before it.
        Conv_Lab_dbl_To_LCH_dbl lch;
        if (flags & 1) {
            Conv_XYZ_dbl_To_Luv_dbl luv(whitePoint);
            FromRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Chain2(luv, lch));
        } else {
            Conv_XYZ_dbl_To_Lab_dbl lab(whitePoint);
            FromRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Chain2(lab, lch));
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_LabToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_LabToRGB", [&](Frame& f) {
        RG_WHITE_CHECK;
        ToRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Lab_dbl_To_XYZ_dbl(whitePoint));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_LuvToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_LuvToRGB", [&](Frame& f) {
        RG_WHITE_CHECK;
        ToRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Luv_dbl_To_XYZ_dbl(whitePoint));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_LCHToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_LCHToRGB", [&](Frame& f) {
        RG_WHITE_CHECK;
        Conv_LCH_dbl_To_Lab_dbl lab;
        // Bit 0 must match the one given to RGBToLCH: the samples do not tell whether they came
        // from Lab or from Luv, and the wrong choice gives other colours without an error.
        if (flags & 1) {
            Conv_Luv_dbl_To_XYZ_dbl xyz(whitePoint);
            ToRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Chain2(lab, xyz));
        } else {
            Conv_Lab_dbl_To_XYZ_dbl xyz(whitePoint);
            ToRGB(f, in, width, height, inStride, out, outStride, matrix, mode, gamma, flags, Conv_Chain2(lab, xyz));
        }
    });
}

// CONV fixes both sample types, so the type bits in flags select nothing in this macro. NAME
// serves twice: pasted into the function name and, as a string, as the name handed to
// RunExportBool.
#define RG_XYZ_EXPORT(NAME, CONV)                                                                                  \
    RG_EXPORT RGBOOL RG_CALL _rg6_##NAME(const void* in, uint32_t width, uint32_t height, uint32_t inStride,      \
                                         void* out, uint32_t outStride, const double* whitePoint, uint32_t flags) \
    {                                                                                                              \
        return RunExportBool("rg6_" #NAME, [&](Frame& f) {                                                         \
            RG_WHITE_CHECK;                                                                                        \
            Run3(f, in, width, height, inStride, out, outStride, CONV(whitePoint), flags);         \
        });                                                                                                        \
    }
RG_XYZ_EXPORT(XYZToLab, Conv_XYZ_dbl_To_Lab_dbl)
RG_XYZ_EXPORT(XYZToLuv, Conv_XYZ_dbl_To_Luv_dbl)
RG_XYZ_EXPORT(LabToXYZ, Conv_Lab_dbl_To_XYZ_dbl)
RG_XYZ_EXPORT(LuvToXYZ, Conv_Luv_dbl_To_XYZ_dbl)

#define RG_LCH_EXPORT(NAME, CONV)                                                                             \
    RG_EXPORT RGBOOL RG_CALL _rg6_##NAME(const void* in, uint32_t width, uint32_t height, uint32_t inStride, \
                                         void* out, uint32_t outStride, uint32_t flags)                      \
    {                                                                                                         \
        return Plain("rg6_" #NAME, in, width, height, inStride, out, outStride, flags, CONV());              \
    }
RG_LCH_EXPORT(LabToLCH, Conv_Lab_dbl_To_LCH_dbl)
RG_LCH_EXPORT(LuvToLCH, Conv_Luv_dbl_To_LCH_dbl)
RG_LCH_EXPORT(LCHToLab, Conv_LCH_dbl_To_Lab_dbl)
RG_LCH_EXPORT(LCHToLuv, Conv_LCH_dbl_To_Luv_dbl)

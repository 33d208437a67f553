// Exports of the channel operations and buffer utilities. The channel exports pick
// the sample type once from flags & 0x600 and run one CRGImgUtilT method.
#include "colour/colour_ops.h"
#include "compositing/compositing_ops.h"
#include "core/frame.h"
#include "core/imgutil.h"
#include "core/buffers.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// Turns untyped C calls into typed C++ ones and has no pixel loop of its own. A channel export
// hands a generic lambda to RunTyped or RunTyped8or16, which calls it with an empty Tag whose type
// member tells the lambda how to cast the void pointers. The lambda then runs one method on a
// fresh CRGImgUtilT and returns its code. The buffer utilities skip the type choice and pass
// f.code to an Impl function, which writes the outcome there; the solid alpha blend instead copies
// the code out of an overlay object. Nothing is kept here between calls.
template <class T>
struct Tag {
    using type = T;
};

// Runs body(Tag<T>) for the sample type the flags name and records the method's code.
template <class Body>
RGBOOL RunTyped(const char* name, uint32_t flags, Body body)
{
    // Body is instantiated for all four sample types although one call runs only one of them, so a
    // lambda given to this function must compile for uint8_t, uint16_t, float and double alike.
    return RunExportBool(name, [&](Frame& f) {
        switch (flags & 0x600) {
        // Bits 9 and 10 are read together as one two-bit number, not as separate switches: 0x600
        // means float, not 16-bit plus double. Other bits are masked off first, so flags 0x201
        // still selects uint16_t.
        case 0x200: f.code = body(Tag<uint16_t>{}); break;
        case 0x400: f.code = body(Tag<double>{}); break;
        case 0x600: f.code = body(Tag<float>{}); break;
        // Reached only when both bits are clear, since the three other values of the mask have
        // their own case.
        default: f.code = body(Tag<uint8_t>{}); break;
        }
    });
}

// The exports with only 8-bit and 16-bit forms: 0x200 is 16-bit, anything else 8-bit.
template <class Body>
RGBOOL RunTyped8or16(const char* name, uint32_t flags, Body body)
{
    // Body is compiled here for uint16_t and uint8_t alone, so a method used through this function
    // needs no working float or double form.
    return RunExportBool(name, [&](Frame& f) {
        // The whole two-bit field is compared, not just bit 9. Flags 0x600 contain 0x200 but do
        // not equal it after masking, so they run the 8-bit form, as 0x400 does.
        f.code = (flags & 0x600) == 0x200 ? body(Tag<uint16_t>{}) : body(Tag<uint8_t>{});
    });
}

// Chosen for writable buffers. It is a plain reinterpretation without conversion or copy, so the
// memory must really hold samples of T, aligned for T.
template <class T>
T* P(void* p) { return static_cast<T*>(p); }
// Chosen when the argument is const, so an input buffer stays const on its way into the method and
// a mix-up with an output fails to compile.
template <class T>
const T* P(const void* p) { return static_cast<const T*>(p); }

// A rectangle {left, top, right, bottom} as left, top, width, height; an inverted edge is empty.
void RectExtent(const uint32_t* r, uint32_t& w, uint32_t& h)
{
    // The comparison must come before the subtraction because the values are unsigned: left 10 and
    // right 4 would wrap to 4294967290 instead of giving 0. Right is exclusive, so left 2 and
    // right 10 give a width of 8.
    w = r[2] > r[0] ? r[2] - r[0] : 0;
    // Bottom is exclusive as well: top 3 and bottom 8 give 5 rows, and equal edges give 0.
    h = r[3] > r[1] ? r[3] - r[1] : 0;
}

}  // namespace


RG_EXPORT RGBOOL RG_CALL _rg6_SplitImage(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t imageStride, void** planes, uint32_t planeStride, uint32_t flags)
{
    // The flags serve only to pick T; they are not passed on to the method, which holds for the
    // other channel exports too.
    return RunTyped("rg6_SplitImage", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // A new object for each call keeps its code from being carried over into the next call or
        // shared between threads.
        CRGImgUtilT<T> u;
        // The cast changes how the pointer array is viewed, not its contents: planes must already
        // be an array of pointers, each to samples of the selected type.
        u.SplitImage(P<T>(image), width, height, channels, imageStride, reinterpret_cast<T* const*>(planes),
                     planeStride);
        // The method reports through the object, so this return is what carries its result into
        // f.code. Without it a failure would be lost with the object.
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CombineImageChannels(const void* const* planes, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t planeStride, void* out,
                                                   uint32_t outStride, uint32_t flags)
{
    return RunTyped("rg6_CombineImageChannels", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // Both levels of const are kept in the cast: neither the plane pointers nor the samples
        // behind them can be written through this argument.
        u.CombineImageChannels(reinterpret_cast<const T* const*>(planes), width, height, channels, planeStride,
                               P<T>(out), outStride);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CopyImageChannel(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t imageStride, void* out, uint32_t outStride, uint32_t channel,
                                               uint32_t flags)
{
    return RunTyped("rg6_CopyImageChannel", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // The method takes channel before the output, whereas the export takes it after outStride.
        // Keep the two orders apart when adding a parameter.
        u.CopyImageChannel(P<T>(image), width, height, channels, imageStride, channel, P<T>(out), outStride);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetImageChannel(const void* plane, uint32_t width, uint32_t height, uint32_t planeStride,
                                              void* image, uint32_t channels, uint32_t imageStride, uint32_t channel,
                                              uint32_t flags)
{
    return RunTyped("rg6_SetImageChannel", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // The plane is the input here and the interleaved image the output, so P yields a const
        // pointer for the first and a writable one for the second.
        u.SetImageChannel(P<T>(plane), width, height, planeStride, P<T>(image), channels, imageStride, channel);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ShuffleImageChannels(const void* image, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t imageStride, void* out,
                                                   uint32_t outStride, const uint8_t* map, uint32_t flags)
{
    return RunTyped("rg6_ShuffleImageChannels", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // The map stays a byte array whatever T is, because it is not sample data. It comes
        // without a length, so the caller must supply as many entries as the method reads.
        u.ShuffleImageChannels(P<T>(image), width, height, channels, imageStride, P<T>(out), outStride, map);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReorderChannels(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t imageStride, void* out, uint32_t outStride,
                                              const uint8_t* order, uint32_t orderCount, uint32_t flags)
{
    return RunTyped8or16("rg6_ReorderChannels", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // The image is not const in this export, so P picks the writable overload for it. Unlike
        // the shuffle map, the order list travels with its entry count.
        u.ReorderChannels(P<T>(image), width, height, channels, imageStride, P<T>(out), outStride, order,
                          orderCount);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CombineRGBAndAToRGBA(const void* rgb, uint32_t width, uint32_t height,
                                                   uint32_t rgbStride, const void* alpha, uint32_t alphaStride,
                                                   void* out, uint32_t outStride, uint32_t defaultAlpha,
                                                   uint32_t flags)
{
    return RunTyped8or16("rg6_CombineRGBAndAToRGBA", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // The cast keeps only the low bits that fit T, so defaultAlpha must be given in the range
        // of the sample type: 255 is the top value for 8-bit and 65535 for 16-bit samples, while
        // 256 becomes 0 in the 8-bit form.
        u.CombineRGBAndAToRGBA(P<T>(rgb), width, height, rgbStride, P<T>(alpha), alphaStride, P<T>(out), outStride,
                               T(defaultAlpha));
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SplitRGBAToRGBPlusA(const void* rgba, uint32_t width, uint32_t height,
                                                  uint32_t rgbaStride, void* rgbOut, uint32_t rgbStride,
                                                  void* alphaOut, uint32_t alphaStride, uint32_t flags)
{
    return RunTyped8or16("rg6_SplitRGBAToRGBPlusA", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // One input feeds two outputs, each with its own stride, so the colour and alpha buffers
        // may have different row padding.
        u.SplitRGBAToRGBPlusA(P<T>(rgba), width, height, rgbaStride, P<T>(rgbOut), rgbStride, P<T>(alphaOut),
                              alphaStride);
        return u.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_HorizontalFlipImage(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                                  uint32_t rowStride, uint32_t flags)
{
    return RunTyped("rg6_HorizontalFlipImage", flags, [&](auto tag) {
        using T = typename decltype(tag)::type;
        CRGImgUtilT<T> u;
        // There is no output pointer: the rows are mirrored in the caller's own buffer. The
        // channel count goes along because a pixel's samples have to move as a unit.
        u.HorizontalFlipImage(P<T>(image), width, height, channels, rowStride);
        return u.code;
    });
}

// ---- Buffer utilities ----

RG_EXPORT RGBOOL RG_CALL _rg6_CopyBuffer(const uint8_t* source, uint32_t sourceStride, uint32_t rows,
                                         uint32_t destinationStride, uint8_t* destination)
{
    return RunExportBool("rg6_CopyBuffer", [&](Frame& f) {
        // The second check is skipped when the first one fails. Returning here keeps a null
        // pointer from reaching the copy.
        if (!f.Require(source) || !f.Require(destination)) return;
        CopyBufferImpl(f.code, source, sourceStride, rows, destinationStride, destination);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_VerticalFlipImage(uint8_t* image, uint32_t rowBytes, uint32_t height)
{
    // Rows are swapped whole, so this takes a row size in bytes and needs neither a sample type
    // nor a channel count.
    return RunExportBool("rg6_VerticalFlipImage",
                         [&](Frame& f) { VerticalFlipImageImpl(f.code, image, rowBytes, height); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CropImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t imageStride,
                                        uint8_t* out, uint32_t outStride, const uint32_t* rect,
                                        uint32_t bytesPerPixel)
{
    return RunExportBool("rg6_CropImage", [&](Frame& f) {
        // RectExtent reads all four values straight away, so the null check has to stand before
        // it.
        if (!f.Require(rect)) return;
        uint32_t w, h;
        RectExtent(rect, w, h);
        // The corner is passed as given, even for an inverted rectangle, where only w or h becomes
        // 0. For {2, 3, 10, 8} the call gets corner 2, 3 and size 8 by 5. Most arguments are plain
        // uint32_t, so a swapped pair would still compile.
        CropImageImpl(f.code, image, out, width, height, bytesPerPixel, rect[0], rect[1], w, h, imageStride,
                      outStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Crop1Bit(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t bitsStride,
                                       uint8_t* out, uint32_t outStride, const uint32_t* rect)
{
    return RunExportBool("rg6_Crop1Bit", [&](Frame& f) {
        if (!f.Require(rect)) return;
        uint32_t w, h;
        // The rectangle is counted in pixels, not bytes, so its left edge may fall inside a byte
        // of the packed row.
        RectExtent(rect, w, h);
        Crop1BitImpl(f.code, bits, out, width, height, rect[0], rect[1], w, h, bitsStride, outStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FlipHorizontal1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride)
{
    return RunExportBool("rg6_FlipHorizontal1Bit",
                         [&](Frame& f) { FlipHorizontal1BitImpl(f.code, bits, width, height, rowStride); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Pack8BitBuffer(const uint8_t* source, uint32_t width, uint32_t height,
                                             uint32_t sourceStride, uint8_t* destination, uint32_t bitsPerPixel,
                                             uint32_t perRow, uint32_t destinationStride, uint32_t reserved)
{
    return RunExportBool("rg6_Pack8BitBuffer", [&](Frame& f) {
        // bitsPerPixel and perRow follow the destination because they describe the packed side;
        // the source has one byte per pixel.
        Pack8BitBufferImpl(f.code, source, width, height, sourceStride, destination, bitsPerPixel, perRow,
                           destinationStride, reserved);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_UnpackBufferTo8Bit(const uint8_t* source, uint32_t width, uint32_t height,
                                                 uint32_t sourceStride, uint32_t bitsPerPixel, uint8_t* destination,
                                                 uint32_t destinationStride)
{
    return RunExportBool("rg6_UnpackBufferTo8Bit", [&](Frame& f) {
        // Here bitsPerPixel belongs to the source, the reverse of the packing export, and so it
        // stands before the destination.
        UnpackBufferTo8BitImpl(f.code, source, width, height, sourceStride, bitsPerPixel, destination,
                               destinationStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBToRGBA(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                        uint8_t* out, uint32_t outStride, uint8_t alpha)
{
    return RunExportBool("rg6_RGBToRGBA", [&](Frame& f) {
        // The Impl takes outStride and alpha ahead of the output pointer, unlike the export. Both
        // are integers, so exchanging them would compile without an error.
        RGBToRGBAImpl(f.code, rgb, width, height, rgbStride, outStride, alpha, out);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGB24ToRGB16(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                           uint16_t* out, uint32_t outStride, uint32_t format)
{
    return RunExportBool("rg6_RGB24ToRGB16", [&](Frame& f) {
        // Two independent options are cut out of format: bit 0 and bit 1. Format 3 turns on both,
        // format 2 only the second, and higher bits have no effect. The second expression yields 0
        // or 2, so it is to be read as zero or non-zero, not compared with 1.
        RGB24ToRGB16Impl(f.code, rgb, width, height, rgbStride, out, outStride, format & 1, format & 2);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Create1BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t rowStride, uint8_t* mask, uint32_t maskStride,
                                                      uint8_t value, uint32_t reserved)
{
    return RunExportBool("rg6_Create1BitMaskFromColor", [&](Frame& f) {
        // The match value is a single byte and no pixel size is passed, so this form compares
        // one-byte pixels; the 8-bit mask export takes bytesPerPixel and a 32-bit colour instead.
        Create1BitMaskFromColorImpl(f.code, image, width, height, rowStride, mask, maskStride, value, reserved);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Create8BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t bytesPerPixel, uint32_t rowStride, uint8_t* mask,
                                                      uint32_t maskStride, uint32_t colour, uint32_t tolerance,
                                                      uint8_t maskValue, uint32_t flags)
{
    return RunExportBool("rg6_Create8BitMaskFromColor", [&](Frame& f) {
        Create8BitMaskFromColorImpl(f.code, image, width, height, bytesPerPixel, rowStride, mask, maskStride, colour,
                                    tolerance, maskValue, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetColorFrom1BitMask(const uint8_t* maskBits, uint32_t width, uint32_t height,
                                                   uint32_t maskStride, uint8_t* image, uint32_t imageStride,
                                                   uint8_t value, uint32_t)
{
    return RunExportBool("rg6_SetColorFrom1BitMask", [&](Frame& f) {
        // The last parameter of the export is unnamed and has no effect; it only holds its place
        // in the exported signature.
        SetColorFrom1BitMaskImpl(f.code, maskBits, width, height, maskStride, image, imageStride, value);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_BlendSolidColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                              uint32_t colour, double opacity, uint32_t flags)
{
    return RunExportBool("rg6_BlendSolidColor", [&](Frame& f) {
        BlendSolidColorImpl(f.code, image, width, height, rowStride, colour, opacity, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendSolidColor(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                                   uint32_t colour, uint32_t flags)
{
    return RunExportBool("rg6_AlphaBlendSolidColor", [&](Frame& f) {
        // This Impl takes an overlay object in place of f.code, so the object must live until its
        // code has been read.
        CRGImgOverlay op;
        AlphaBlendSolidColorImpl(op, rgba, width, height, rowStride, colour, flags);
        // Has to follow the blend: read earlier, the code would not yet reflect the call.
        f.code = op.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DoubleArrayOffset(double* values, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, const double* offsets, const double* scales,
                                                const double* minima, const double* maxima)
{
    return RunExportBool("rg6_DoubleArrayOffset", [&](Frame& f) {
        DoubleArrayOffsetImpl(f.code, values, width, height, channels, stride, offsets, scales, minima, maxima);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FindNormalizedDifference(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                       uint32_t height, uint8_t* out, double low, double high,
                                                       double threshold)
{
    return RunExportBool("rg6_FindNormalizedDifference", [&](Frame& f) {
        // The output comes first in the Impl but after the sizes in the export. The inputs are
        // const, so passing one of them as the output would not compile.
        FindNormalizedDifferenceImpl(f.code, out, imageA, imageB, width, height, low, high, threshold);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_NormalizedDifferenceImage(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                        uint32_t height, uint32_t channels, uint32_t stride,
                                                        uint8_t* out, uint32_t)
{
    return RunExportBool("rg6_NormalizedDifferenceImage", [&](Frame& f) {
        // imageB moves behind the geometry here, and both images share the one stride and channel
        // count. The unnamed last parameter is ignored.
        NormalizedDifferenceImageImpl(f.code, imageA, width, height, channels, stride, imageB, out);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetBorder(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                        uint32_t rowStride, const void* colorTable, uint32_t tolerance,
                                        uint32_t borderColour, uint32_t* outRect, uint32_t flags)
{
    // One bit per pixel has a routine of its own, in which the colour table, tolerance and flags
    // play no part; a fixed 0 is passed before outRect. Other depths go to the general routine
    // with all of them.
    return RunExportBool("rg6_GetBorder", [&](Frame& f) {
        if (bitsPerPixel == 1)
            GetBorder1BitImpl(f.code, image, width, height, rowStride, borderColour, 0, outRect);
        else
            GetBorderImpl(f.code, image, width, height, bitsPerPixel, rowStride, P<RGBQuad>(colorTable), tolerance,
                          borderColour, flags, outRect);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ShiftImageSubPixel(const uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t channels, uint32_t rowStride, uint8_t* out,
                                                 uint32_t outStride, double shift, uint32_t fillColour,
                                                 uint32_t flags)
{
    return RunExportBool("rg6_ShiftImageSubPixel", [&](Frame& f) {
        // rowStride and channels change places between the export and the Impl. Both are uint32_t,
        // so the compiler would not notice if they were put back in export order.
        ShiftImageSubPixelImpl(f.code, image, width, height, rowStride, channels, out, outStride, shift, fillColour,
                               flags);
    });
}

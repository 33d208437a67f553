// The geometry exports: each picks the typed engine by the pixel-type bits
// and records its outcome under its own name.
#include "rastergem_geometry.h"

#include "geometry/geo_common.h"
#include "geometry/resize.h"
#include "geometry/rotate.h"

using namespace Rastergem;

namespace {
// The sample type is a two-bit field, not a set of independent flags: kFloat has the bits of both
// k16 and kDouble and equals the mask itself. Code must therefore mask with kType and compare
// whole values; a plain test of flags & k16 would also accept float images. For example, flags
// 0x605 masks to 0x600 and selects float, while 0x005 masks to 0 and selects bytes.
enum : uint32_t { kType = 0x600, k16 = 0x200, kDouble = 0x400, kFloat = 0x600 };
}

// Resizes an image of ch channels in any of the four sample types. The export lists each buffer
// with its own size and stride, but the engines take both sizes first and the two strides after
// them. Nearly all of these are uint32_t, so a swapped pair would still compile; compare the order
// with the engine's declaration when editing.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                            uint32_t ow, uint32_t oh, uint32_t os, uint32_t ch, uint32_t method,
                                            uint32_t flags)
{
    // The lambda captures the arguments by reference and runs the engine, which reports through
    // the address of code. Its explicit return type lets every branch return the engine's own
    // value. The name passed here has no leading underscore, unlike the exported symbol, and
    // nothing ties the two together at compile time.
    return geo::PlainExport("rg6_ResizeImage", [&](uint32_t& code) -> uint32_t {
        switch (flags & kType) {
        // The casts from void* convert nothing and check nothing: the type bits alone decide how
        // the memory is read, so they must agree with what both buffers really hold.
        case kDouble:
            return ResizeImageDoubleImpl(&code, static_cast<const double*>(in), iw, ih, static_cast<double*>(out), ch,
                                         ow, oh, is, os, method, flags);
        case kFloat:
            return ResizeImageFloatImpl(&code, static_cast<const float*>(in), iw, ih, static_cast<float*>(out), ch,
                                        ow, oh, is, os, method, flags);
        case k16:
            return ResizeImageU16Impl(&code, static_cast<const uint16_t*>(in), iw, ih, static_cast<uint16_t*>(out), ch,
                                      ow, oh, is, os, method, flags);
        // Only type bits of zero arrive here, since the other three values of the field have their
        // own cases. The engine still receives the unmasked flags, so it can read the bits outside
        // the type field.
        default:
            return ResizeImageImpl(&code, static_cast<const uint8_t*>(in), iw, ih, static_cast<uint8_t*>(out), ch, ow,
                                   oh, is, os, method, flags);
        }
    });
}

// The 1-bit source has no sample type to choose, so the flags go straight to the one engine
// without being examined here.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage1(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                             uint32_t ow, uint32_t oh, uint32_t os, uint32_t threshold,
                                             uint32_t method, uint32_t flags)
{
    return geo::PlainExport("rg6_ResizeImage1", [&](uint32_t& code) -> uint32_t {
        // The comparison reduces the engine's result to exactly 0 or 1, whereas the typed exports
        // hand their engine's value back unchanged.
        return ResizeImage1Impl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out), ow, oh,
                                os, threshold, method, flags) != 0;
    });
}

// Takes no threshold, unlike the export that keeps the output at 1 bit, because the result here is
// gray bytes.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage1To8Gray(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                                    uint32_t ow, uint32_t oh, uint32_t os, uint32_t method,
                                                    uint32_t flags)
{
    return geo::PlainExport("rg6_ResizeImage1To8Gray", [&](uint32_t& code) -> uint32_t {
        return ResizeImage1To8GrayImpl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out),
                                       ow, oh, os, method, flags) != 0;
    });
}

// The palette stays an untyped pointer on its way to the engine, and count goes with it as its
// number of entries.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage8(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                             uint32_t ow, uint32_t oh, uint32_t os, const void* palette,
                                             uint32_t count, uint32_t method, uint32_t flags)
{
    return geo::PlainExport("rg6_ResizeImage8", [&](uint32_t& code) -> uint32_t {
        return ResizeImage8Impl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out), ow, oh,
                                os, palette, count, method, flags) != 0;
    });
}

// No entry count accompanies the palette here, so the engine cannot be told of a shorter table;
// the caller has to know how many entries the pixel values can reach.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImage8To24(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                                 uint32_t ow, uint32_t oh, uint32_t os, const void* palette,
                                                 uint32_t method, uint32_t flags)
{
    return geo::PlainExport("rg6_ResizeImage8To24", [&](uint32_t& code) -> uint32_t {
        return ResizeImage8To24Impl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out), ow,
                                    oh, os, palette, method, flags) != 0;
    });
}

// The output size is not a parameter: only the stride os describes the destination, so the caller
// must size the buffer from w, h and bpp. The depth is signed, unlike the other sizes, and is
// passed on as given.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeScale2X(const void* in, uint32_t w, uint32_t h, uint32_t is, int32_t bpp,
                                              void* out, uint32_t os)
{
    return geo::PlainExport("rg6_ResizeScale2X", [&](uint32_t& code) -> uint32_t {
        return Scale2XImpl(&code, static_cast<const uint8_t*>(in), w, h, is, bpp, static_cast<uint8_t*>(out), os) != 0;
    });
}

// There is neither a method nor a flags argument, so a caller cannot choose the filter through
// this export.
RG_EXPORT uint32_t RG_CALL _rg6_Resize8Masked(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                              uint32_t ow, uint32_t oh, uint32_t os, const void* palette,
                                              uint32_t count, uint8_t transparent)
{
    return geo::PlainExport("rg6_Resize8Masked", [&](uint32_t& code) -> uint32_t {
        return Resize8MaskedImpl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out), ow,
                                 oh, os, palette, count, transparent) != 0;
    });
}

// Source and destination are handled as bytes whatever the type bits in flags say; those bits
// select nothing here and simply travel on to the engine with the rest.
RG_EXPORT uint32_t RG_CALL _rg6_ResizeImageMasked(const void* in, uint32_t iw, uint32_t ih, uint32_t is, void* out,
                                                  uint32_t ow, uint32_t oh, uint32_t os, uint32_t mask, uint32_t ch,
                                                  uint32_t flags)
{
    return geo::PlainExport("rg6_ResizeImageMasked", [&](uint32_t& code) -> uint32_t {
        return ResizeImageMaskedImpl(&code, static_cast<const uint8_t*>(in), iw, ih, is, static_cast<uint8_t*>(out),
                                     ow, oh, os, mask, ch, flags) != 0;
    });
}

// The flags serve only to choose the typed engine and are not passed on, so bits outside kType
// have no effect in this export.
RG_EXPORT uint32_t RG_CALL _rg6_QuickRotateImage(const void* src, uint32_t w, uint32_t h, uint32_t ss, void* dst,
                                                 uint32_t ds, uint32_t rot, uint32_t ch, uint32_t flags)
{
    // The rotation exports run inside ScopedExport while the resize, shear and reflection ones use
    // PlainExport. A new export should follow the wrapper of its own group, because the two are
    // separate functions.
    return geo::ScopedExport("rg6_QuickRotateImage", [&](uint32_t& code) -> uint32_t {
        switch (flags & kType) {
        case kDouble:
            return QuickRotateImageDoubleImpl(&code, static_cast<const double*>(src), w, h, ss,
                                              static_cast<double*>(dst), ds, rot, ch);
        case kFloat:
            return QuickRotateImageFloatImpl(&code, static_cast<const float*>(src), w, h, ss, static_cast<float*>(dst),
                                             ds, rot, ch);
        case k16:
            return QuickRotateImageU16Impl(&code, static_cast<const uint16_t*>(src), w, h, ss,
                                           static_cast<uint16_t*>(dst), ds, rot, ch);
        default:
            return QuickRotateImageImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst),
                                        ds, rot, ch);
        }
    });
}

// One buffer is both source and destination, and no stride is taken, so a caller with its own row
// padding has no way to describe it here.
RG_EXPORT uint32_t RG_CALL _rg6_QuickRotateImageInPlace(void* image, uint32_t w, uint32_t h, uint32_t rot, uint32_t ch,
                                                        uint32_t flags)
{
    return geo::ScopedExport("rg6_QuickRotateImageInPlace", [&](uint32_t& code) -> uint32_t {
        switch (flags & kType) {
        // As in the copying form, the type bits are used up by this choice and the engine gets no
        // flags.
        case kDouble: return QuickRotateImageInPlaceDoubleImpl(&code, static_cast<double*>(image), w, h, rot, ch);
        case kFloat: return QuickRotateImageInPlaceFloatImpl(&code, static_cast<float*>(image), w, h, rot, ch);
        case k16: return QuickRotateImageInPlaceU16Impl(&code, static_cast<uint16_t*>(image), w, h, rot, ch);
        default: return QuickRotateImageInPlaceImpl(&code, static_cast<uint8_t*>(image), w, h, rot, ch);
        }
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_QuickRotate1Bit(const void* src, uint32_t w, uint32_t h, uint32_t ss, void* dst,
                                                uint32_t ds, uint32_t rot)
{
    return geo::ScopedExport("rg6_QuickRotate1Bit", [&](uint32_t& code) -> uint32_t {
        // The engine wants both pointers first, then the size, the rotation and finally the two
        // strides. The strides and rot are all uint32_t, so copying the export's own order would
        // compile and rotate with wrong values.
        return QuickRotate1BitImpl(&code, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), w, h, rot, ss,
                                   ds);
    });
}

// The palette and its count reach only the byte engine. For the other sample types they are
// dropped without an error, so passing them there changes nothing.
RG_EXPORT uint32_t RG_CALL _rg6_RotateImage(const void* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss,
                                            void* dst, uint32_t ds, const void* palette, uint32_t count, double angle,
                                            uint32_t flags)
{
    return geo::ScopedExport("rg6_RotateImage", [&](uint32_t& code) -> uint32_t {
        switch (flags & kType) {
        case kDouble:
            return RotateImageDoubleImpl(&code, static_cast<const double*>(src), w, h, ch, ss,
                                         static_cast<double*>(dst), ds, angle, flags);
        case kFloat:
            return RotateImageFloatImpl(&code, static_cast<const float*>(src), w, h, ch, ss, static_cast<float*>(dst),
                                        ds, angle, flags);
        case k16:
            return RotateImageU16Impl(&code, static_cast<const uint16_t*>(src), w, h, ch, ss,
                                      static_cast<uint16_t*>(dst), ds, angle, flags);
        default:
            // This is the one branch that gives the palette a type, RGBQuad, because it alone
            // passes the table on.
            return RotateImageImpl(&code, static_cast<const uint8_t*>(src), w, h, ch, ss, static_cast<uint8_t*>(dst),
                                   ds, static_cast<const RGBQuad*>(palette), count, angle, flags);
        }
    });
}

// A 1-bit image needs no channel count, palette or type choice, so the arguments go on in the
// export's own order.
RG_EXPORT uint32_t RG_CALL _rg6_RotateOneBitImage(const void* src, uint32_t w, uint32_t h, uint32_t ss, void* dst,
                                                  uint32_t ds, double angle, uint32_t flags)
{
    return geo::ScopedExport("rg6_RotateOneBitImage", [&](uint32_t& code) -> uint32_t {
        return RotateOneBitImageImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst), ds,
                                     angle, flags);
    });
}

// The size comes back through rw and rh, while the return value is the engine's own result. Both
// pointers are handed on without being looked at here.
RG_EXPORT uint32_t RG_CALL _rg6_GetRotatedPixelSize(double angle, uint32_t w, uint32_t h, uint32_t* rw, uint32_t* rh)
{
    return geo::ScopedExport("rg6_GetRotatedPixelSize", [&](uint32_t& code) -> uint32_t {
        return GetRotatedPixelSizeImpl(&code, angle, w, h, rw, rh);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetRotatedBufComponents(double angle, uint32_t w, uint32_t h, uint32_t ch)
{
    return geo::ScopedExport("rg6_GetRotatedBufComponents", [&](uint32_t& code) -> uint32_t {
        // The engine also writes a second value through this pointer. The export has no parameter
        // to return it, so the local only gives the engine a place to write and is then discarded.
        uint32_t row = 0;
        return GetRotatedBufComponentsImpl(&code, angle, w, h, ch, &row);
    });
}

// The shear is signed, so both directions can be asked for. The source and destination are treated
// as bytes, as there is no flags argument that could name another sample type.
RG_EXPORT uint32_t RG_CALL _rg6_ShearImageX(const void* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss,
                                            void* dst, int32_t shear, uint32_t ds, uint32_t bg, uint32_t whole,
                                            const void* palette, uint32_t count)
{
    return geo::PlainExport("rg6_ShearImageX", [&](uint32_t& code) -> uint32_t {
        // The channel count moves from before the source stride to after whole. Both are uint32_t,
        // so the compiler would not notice if they were exchanged.
        return ShearImageXImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst), shear, ds,
                               bg, whole, ch, static_cast<const RGBQuad*>(palette), count);
    });
}

// Takes the same arguments in the same order as the X form and rearranges them in the same way; a
// change to one signature normally has to be made in both.
RG_EXPORT uint32_t RG_CALL _rg6_ShearImageY(const void* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss,
                                            void* dst, int32_t shear, uint32_t ds, uint32_t bg, uint32_t whole,
                                            const void* palette, uint32_t count)
{
    return geo::PlainExport("rg6_ShearImageY", [&](uint32_t& code) -> uint32_t {
        return ShearImageYImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst), shear, ds,
                               bg, whole, ch, static_cast<const RGBQuad*>(palette), count);
    });
}

// One fill value replaces the background, channel count and palette of the multi-channel form, and
// the arguments keep their order on the way to the engine.
RG_EXPORT uint32_t RG_CALL _rg6_ShearOneBitX(const void* src, uint32_t w, uint32_t h, uint32_t ss, void* dst,
                                             int32_t shear, uint32_t ds, uint32_t fill)
{
    return geo::PlainExport("rg6_ShearOneBitX", [&](uint32_t& code) -> uint32_t {
        return ShearOneBitXImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst), shear,
                                ds, fill);
    });
}

// Differs from the 1-bit X form only in the engine it calls and the name it records, so the two
// should be kept in step.
RG_EXPORT uint32_t RG_CALL _rg6_ShearOneBitY(const void* src, uint32_t w, uint32_t h, uint32_t ss, void* dst,
                                             int32_t shear, uint32_t ds, uint32_t fill)
{
    return geo::PlainExport("rg6_ShearOneBitY", [&](uint32_t& code) -> uint32_t {
        return ShearOneBitYImpl(&code, static_cast<const uint8_t*>(src), w, h, ss, static_cast<uint8_t*>(dst), shear,
                                ds, fill);
    });
}

// The arguments reach the engine in the export's order, with only the two image pointers cast to
// bytes. The type bits of flags are not examined, so this export has no 16-bit or floating-point
// form.
RG_EXPORT uint32_t RG_CALL _rg6_ReflectImage(const void* image, uint32_t w, uint32_t h, uint32_t ch, uint32_t stride,
                                             void* out, uint32_t os, uint32_t rows, uint32_t reflH, double fadeStart,
                                             double fadeEnd, uint32_t tint, uint32_t shape, double amount,
                                             uint32_t scale, uint32_t flags)
{
    return geo::PlainExport("rg6_ReflectImage", [&](uint32_t& code) -> uint32_t {
        return ReflectImageImpl(&code, static_cast<const uint8_t*>(image), w, h, ch, stride, static_cast<uint8_t*>(out),
                                os, rows, reflH, fadeStart, fadeEnd, tint, shape, amount, scale, flags);
    });
}

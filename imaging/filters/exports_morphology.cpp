// The morphology exports: each runs its CRGImgMorphoUtils operation and records
// its code under its own name. The operation is the outermost one, so that the
// passes the operations report (the pool's average, the gradient and boundary
// passes) reach the caller's callback.
#include "core/frame.h"
#include "filters/morphology.h"
#include "rastergem_morphology.h"

using namespace Rastergem;

namespace {

// Offers greyscale and one-bit morphology as flat exports over the methods of CRGImgMorphoUtils.
// Two member-pointer types capture the two common signatures; Grey and Bits take such a pointer,
// build a fresh object inside the export frame, call the method and copy the object's error into
// the frame. Macros generate the exports that fit either shape. Hit-or-miss and thinning take a
// pair of elements, so they are written out by hand but follow the same steps.
typedef bool (CRGImgMorphoUtils::*GreyOp)(const uint8_t*, uint32_t, uint32_t, uint32_t, const uint32_t*, uint32_t,
                                          uint8_t*, uint32_t, uint32_t);
// Differs from GreyOp in order as well as content: the output comes before the element, and the
// element has a width and a height instead of one size.
typedef bool (CRGImgMorphoUtils::*BitOp)(const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                         const uint32_t*, uint32_t, uint32_t, uint32_t);

// The name is what the frame records, and op decides the work; everything else is handed on
// unchanged, so argument checks are left to the method.
RGBOOL Grey(const char* name, GreyOp op, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
            const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags)
{
    return RunExportBool(name, [&](Frame& f) {
        // A new object for each call, so an error from an earlier export cannot carry over into
        // this one.
        CRGImgMorphoUtils m;
        (m.*op)(input, width, height, inputStride, element, n, output, outputStride, flags);
        // The method's bool result is dropped, so the error field alone decides what the export
        // reports.
        f.code = m.error;
    }, FrameMode::RecordUnscoped);
}

// Counterpart of Grey for one-bit images. Its parameters follow the BitOp order; many neighbours
// are plain uint32_t, so two swapped sizes would still compile.
RGBOOL Bits(const char* name, BitOp op, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
            uint8_t* output, uint32_t outputStride, const uint32_t* element, uint32_t ew, uint32_t eh, uint32_t flags)
{
    return RunExportBool(name, [&](Frame& f) {
        CRGImgMorphoUtils m;
        (m.*op)(input, width, height, inputStride, output, outputStride, element, ew, eh, flags);
        // Read after the call has finished, while m is still alive; m ends with the lambda.
        f.code = m.error;
    }, FrameMode::RecordUnscoped);
}

}  // namespace

// Op is pasted behind the class name to form a member pointer, so a method whose signature does
// not match GreyOp fails to compile. Export and Name are separate arguments because the recorded
// name is a string without the leading underscore.
#define RG_GREY_EXPORT(Export, Op, Name)                                                                        \
    RG_EXPORT RGBOOL RG_CALL Export(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, \
                                    const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, \
                                    uint32_t flags)                                                             \
    {                                                                                                           \
        return Grey(Name, &CRGImgMorphoUtils::Op, input, width, height, inputStride, element, n, output,        \
                    outputStride, flags);                                                                       \
    }

// Nothing ties the string to the exported symbol, so the two must be kept in step by hand in a new
// line. The method name may be shorter than both, as with GradientGray behind
// _rg6_MorphoGradientGray.
RG_GREY_EXPORT(_rg6_MorphoDilationGray, DilationGray, "rg6_MorphoDilationGray")
RG_GREY_EXPORT(_rg6_MorphoErosionGray, ErosionGray, "rg6_MorphoErosionGray")
RG_GREY_EXPORT(_rg6_OpenGray, OpenGray, "rg6_OpenGray")
RG_GREY_EXPORT(_rg6_CloseGray, CloseGray, "rg6_CloseGray")
RG_GREY_EXPORT(_rg6_MorphoGradientGray, GradientGray, "rg6_MorphoGradientGray")
RG_GREY_EXPORT(_rg6_TophatGray, TophatGray, "rg6_TophatGray")

#define RG_BIT_EXPORT(Export, Op, Name)                                                                         \
    RG_EXPORT RGBOOL RG_CALL Export(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride, \
                                    uint8_t* output, uint32_t outputStride, const uint32_t* element,            \
                                    uint32_t elementWidth, uint32_t elementHeight, uint32_t flags)              \
    {                                                                                                           \
        return Bits(Name, &CRGImgMorphoUtils::Op, input, width, height, inputStride, output, outputStride,      \
                    element, elementWidth, elementHeight, flags);                                               \
    }

RG_BIT_EXPORT(_rg6_MorphoDilation1Bit, Dilation1Bit, "rg6_MorphoDilation1Bit")
RG_BIT_EXPORT(_rg6_MorphoErosion1Bit, Erosion1Bit, "rg6_MorphoErosion1Bit")
RG_BIT_EXPORT(_rg6_MorphoOpen1Bit, Open1Bit, "rg6_MorphoOpen1Bit")
RG_BIT_EXPORT(_rg6_MorphoClose1Bit, Close1Bit, "rg6_MorphoClose1Bit")
RG_BIT_EXPORT(_rg6_MorphoBoundaryExtraction1Bit, BoundaryExtraction1Bit, "rg6_MorphoBoundaryExtraction1Bit")

RG_EXPORT RGBOOL RG_CALL _rg6_MorphoHitOrMiss1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                  uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                                  const uint32_t* foreground, uint32_t foregroundWidth,
                                                  uint32_t foregroundHeight, const uint32_t* background,
                                                  uint32_t backgroundWidth, uint32_t backgroundHeight, uint32_t flags)
{
    // Written out because two elements, each with its own width and height, do not fit the BitOp
    // signature.
    return RunExportBool("rg6_MorphoHitOrMiss1Bit", [&](Frame& f) {
        CRGImgMorphoUtils m;
        // Foreground comes before background, each as pointer, width, height. Both triples have
        // the same types, so the compiler would not notice them exchanged.
        m.HitOrMiss1Bit(input, width, height, inputStride, output, outputStride, foreground, foregroundWidth,
                        foregroundHeight, background, backgroundWidth, backgroundHeight, flags);
        f.code = m.error;
    }, FrameMode::RecordUnscoped);
}

// A single stride is taken here, where the other exports have one for the input and one for the
// output.
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoThinning1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                 uint32_t stride, uint8_t* output, const uint32_t* foreground,
                                                 uint32_t s1, const uint32_t* background, uint32_t s2,
                                                 uint32_t pairCount, uint32_t maxIterations, uint32_t flags)
{
    return RunExportBool("rg6_MorphoThinning1Bit", [&](Frame& f) {
        CRGImgMorphoUtils m;
        // s1 belongs to the foreground pointer and s2 to the background pointer; they have the
        // same type, so only their position keeps them apart.
        m.Thinning1Bit(input, width, height, stride, output, foreground, s1, background, s2, pairCount, maxIterations,
                       flags);
        // As in Grey and Bits, the result comes from the object's error and not from the return
        // value.
        f.code = m.error;
    }, FrameMode::RecordUnscoped);
}

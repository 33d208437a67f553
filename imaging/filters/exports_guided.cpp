// The guided filter and cross bilateral exports: thin layers over the plane
// guided filter and the bilateral grid.
#include "colour/bilateral_grid.h"
#include "colour/guided_filter.h"
#include "core/frame.h"
#include "core/imgutil.h"
#include "filters/filter_common.h"
#include "filters/guided_exports.h"
#include "rastergem_guided.h"

namespace Rastergem {

namespace {

// Runs the guided filter and the cross bilateral filter on raw caller memory. Each export picks a
// sample type from the flags, then a Run template checks pointers and strides, wraps the memory in
// buffer views and calls the filter. The guided path goes out through GuidedFilterImageFloat or
// GuidedFilterImageDouble into GuidedImage, which splits a multichannel image into planes and
// filters them one by one through Plane. Its error travels back in GuidedRecord, while the
// bilateral path returns its code directly; both end up in the code of the export's frame.
bool Plane(uint32_t* error, const CRGImgBufBase<float>& in, const CRGImgBufBase<float>& g, CRGImgBufBase<float>& out,
           uint32_t r, double eps)
{
    return GuidedFilterPlaneFloat(error, in, g, out, r, eps);
}
// Same name as the float overload, so GuidedImage can call Plane for either T and let overload
// resolution pick the matching plane filter.
bool Plane(uint32_t* error, const CRGImgBufBase<double>& in, const CRGImgBufBase<double>& g,
           CRGImgBufBase<double>& out, uint32_t r, double eps)
{
    return GuidedFilterPlaneDouble(error, in, g, out, r, eps);
}

// Filters each channel on its own: channel c of the guide steers channel c of the input and no
// other, so edges in one colour do not influence the rest. That is why the guide must have as many
// channels as the input.
template <class T>
bool GuidedImage(GuidedRecord& op, const CRGImgBufBase<T>& input, const CRGImgBufBase<T>& guide,
                 CRGImgBufBase<T>& output, uint32_t radius, double epsilon)
{
    // Cleared first because RunGuided returns this field and ignores the bool; each failing path
    // must therefore leave a code here.
    op.error = 0;
    const uint32_t ch = input.channels;
    if (ch == 0 || guide.channels != ch || output.channels != ch) {
        op.error = kRgBadParameter;
        return false;
    }
    // One channel is already a plane, so it goes straight through without the three temporary
    // buffers.
    if (ch == 1) return Plane(&op.error, input, guide, output, radius, epsilon);
    const uint32_t w = input.width, h = input.height;
    if (!input.ConstPixels() || !guide.ConstPixels() || !output.Pixels() || guide.width != w || guide.height != h ||
        output.width != w || output.height != h) {
        op.error = kRgBadParameter;
        return false;
    }
    // Allocated once and reused for every channel. The copies below treat these planes as packed,
    // with rows w samples apart.
    CRGImgBuf<T> inPlane(w, h, 1), guidePlane(w, h, 1), outPlane(w, h, 1);
    // Missing pixels count as an allocation failure only when there are pixels to hold. The
    // product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and look like
    // an empty image.
    if (uint64_t(w) * h != 0 && (!inPlane.Pixels() || !guidePlane.Pixels() || !outPlane.Pixels())) {
        op.error = kRgOutOfMemory;
        return false;
    }
    CRGImgUtilT<T> util;
    for (uint32_t c = 0; c < ch; ++c) {
        util.CopyImageChannel(input.ConstPixels(), w, h, ch, input.stride, c, inPlane.Pixels(), w);
        util.CopyImageChannel(guide.ConstPixels(), w, h, ch, guide.stride, c, guidePlane.Pixels(), w);
        // Plane has put its code into op.error by reference. A failure at channel 2 leaves
        // channels 0 and 1 already written to the output.
        if (!Plane(&op.error, inPlane, guidePlane, outPlane, radius, epsilon)) return false;
        util.SetImageChannel(outPlane.ConstPixels(), w, h, w, output.Pixels(), ch, output.stride, c);
    }
    return true;
}

// A row's samples fit each stride (a single row needs none).
bool StridesFit(uint32_t width, uint32_t height, uint32_t channels, std::initializer_list<uint32_t> strides)
{
    // Counted in samples, not bytes, and in 64 bits so that a large width times channels cannot
    // wrap to a small row. For example, 100 pixels of 3 channels need a stride of at least 300.
    const uint64_t row = uint64_t(width) * channels;
    for (uint32_t s : strides)
        if (height > 1 && s < row) return false;
    return true;
}

// T must match the real sample type behind the void pointers, since the casts below cannot check
// it.
template <class T>
uint32_t RunGuided(const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                   const void* guide, uint32_t guideStride, void* output, uint32_t outputStride, uint32_t radius,
                   double epsilon)
{
    if (!input || !guide || !output || channels == 0 ||
        !StridesFit(width, height, channels, {inputStride, guideStride, outputStride}))
        return kRgBadParameter;
    CRGImgBufExternConst<T> in(width, height, channels, inputStride, static_cast<const T*>(input));
    CRGImgBufExternConst<T> g(width, height, channels, guideStride, static_cast<const T*>(guide));
    CRGImgBufExtern<T> out(width, height, channels, outputStride, static_cast<T*>(output));
    GuidedRecord op;
    // The branch has to be resolved at compile time: with a plain if, the float call would also
    // have to compile for double buffers.
    if constexpr (std::is_same_v<T, float>) GuidedFilterImageFloat(op, in, g, out, radius, epsilon);
    else GuidedFilterImageDouble(op, in, g, out, radius, epsilon);
    return op.error;
}

// The guide has no stride of its own and is read with the input's, so both must share one row
// layout. The scale is handed on twice, and the two callers pair it with clamp: 255 with clamping
// for bytes, 1 without for doubles.
template <class T>
uint32_t RunCrossBilateral(const void* input, uint32_t width, uint32_t height, uint32_t stride, const void* guide,
                           void* output, uint32_t outputStride, double spatialSigma, double rangeSigma,
                           uint32_t flags, double scale, bool clamp)
{
    if (!input || !guide || !output || !StridesFit(width, height, 1, {stride, outputStride})) return kRgBadParameter;
    CRGImgBufExternConst<T> in(width, height, 1, stride, static_cast<const T*>(input));
    CRGImgBufExternConst<T> g(width, height, 1, stride, static_cast<const T*>(guide));
    CRGImgBufExtern<T> out(width, height, 1, outputStride, static_cast<T*>(output));
    return BilateralGridFilter(in, g, out, spatialSigma, rangeSigma, scale, scale, false, clamp, flags);
}

}  // namespace

// A plain function over the file-local template, so that code elsewhere can filter typed buffers
// without going through the export.
bool GuidedFilterImageFloat(GuidedRecord& op, const CRGImgBufBase<float>& input, const CRGImgBufBase<float>& guide,
                            CRGImgBufBase<float>& output, uint32_t radius, double epsilon)
{
    return GuidedImage(op, input, guide, output, radius, epsilon);
}

bool GuidedFilterImageDouble(GuidedRecord& op, const CRGImgBufBase<double>& input, const CRGImgBufBase<double>& guide,
                             CRGImgBufBase<double>& output, uint32_t radius, double epsilon)
{
    return GuidedImage(op, input, guide, output, radius, epsilon);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GuidedFilter(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t inputStride, const void* guide, uint32_t guideStride,
                                           void* output, uint32_t outputStride, uint32_t radius, double epsilon,
                                           uint32_t flags)
{
    return RunExportBool("rg6_GuidedFilter", [&](Frame& f) {
        // Only float and double samples are accepted here; any other type value ends in the
        // default case before a pointer is touched.
        switch (flags & kTypeMask) {
        case kTypeFloat:
            f.code = RunGuided<float>(input, width, height, channels, inputStride, guide, guideStride, output,
                                      outputStride, radius, epsilon);
            break;
        case kTypeDouble:
            f.code = RunGuided<double>(input, width, height, channels, inputStride, guide, guideStride, output,
                                       outputStride, radius, epsilon);
            break;
        default: f.code = kRgBadParameter; break;
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CrossBilateralFilterImage(const void* input, uint32_t width, uint32_t height,
                                                        uint32_t stride, const void* guide, void* output,
                                                        uint32_t outputStride, double spatialSigma,
                                                        double rangeSigma, uint32_t flags)
{
    return RunExportBool("rg6_CrossBilateralFilterImage", [&](Frame& f) {
        // Unlike the guided export, this one rejects no type value: whatever is not double is
        // processed as bytes.
        if ((flags & kTypeMask) == kTypeDouble)
            f.code = RunCrossBilateral<double>(input, width, height, stride, guide, output, outputStride,
                                               spatialSigma, rangeSigma, flags, 1.0, false);
        else
            f.code = RunCrossBilateral<unsigned char>(input, width, height, stride, guide, output, outputStride,
                                                      spatialSigma, rangeSigma, flags, 255.0, true);
    }, FrameMode::RecordUnscoped);  // the grid is the outermost operation and reports its stages
}

// Exports of the thread's displacement-transform list and its pass. They
// record their outcome with no function-name text.
#include <cmath>
#include <memory>
#include <new>

#include "core/frame.h"
#include "geometry/transforms/xform.h"
#include "rastergem_geometry.h"

using namespace Rastergem;
using namespace Rastergem::CRGImgTransform;

namespace {

// Builds an ordered list of coordinate mappings in the frame's state and runs images through it.
// Each adding export gives AddTransform a lambda that creates one object, fills it from the
// arguments and returns it, or returns null to refuse. Accepted objects go on the end of the list,
// and points pass through them in that order, each taking the previous one's result. The dimension
// query and the render pass leave the list in place, so it serves further calls until it is
// cleared. Callers therefore add first, then query or render, then clear before building a
// different chain.
constexpr uint64_t kMaxDimensionPixels = uint64_t(1) << 30;

// Runs an adding export: make(code) gives the set-up object or null with the code set.
template <class Make>
uint32_t AddTransform(Make&& make) noexcept
{
    // The lambda gets f.code by reference, so a code it sets survives as the export's outcome. The
    // returned 1 means the list has grown by one entry; on 0 it is unchanged.
    return RunExport<uint32_t>(nullptr, [&](Frame& f) -> uint32_t {
        std::unique_ptr<CXFormer> t = make(f.code);
        if (!t) {
            // A null with no code means the arguments were refused. The test for 0 keeps a more
            // exact code, such as the out-of-memory one from Make, from being overwritten.
            if (f.code == 0) f.code = kRgBadParameter;
            return 0;
        }
        // The list takes ownership here; t is empty afterwards.
        f.state.transforms.push_back(std::move(t));
        return 1;
    });
}

// Creates a default-constructed T. The code is written only when the allocation fails, so a later
// refusal by the lambda still reaches AddTransform with code 0 and becomes kRgBadParameter.
// Nothrow covers the allocation of the object itself; an exception from T's constructor would
// still pass through.
template <class T>
std::unique_ptr<T> Make(uint32_t& code)
{
    std::unique_ptr<T> t(new (std::nothrow) T);
    if (!t) code = kRgOutOfMemory;
    return t;
}

}  // namespace

RG_EXPORT void RG_CALL _rg6_ClearAllTransforms(void)
{
    RunExport<int>(nullptr, [&](Frame& f) {
        // Destroyed one by one, the storage stays.
        for (auto& t : f.state.transforms) t.reset();
        // Drops the entries that the loop has left null, so that the next added transform is again
        // the first in the chain.
        f.state.transforms.clear();
        return 0;
    });
}

// Maps every pixel position of a width by height image through the list and returns the bounding
// box of the results. With an empty list a 4 by 3 image gives minimum 0, 0 and maximum 3, 2, the
// last pixel indices and not the size. The return value is 1 on each path through the lambda, so a
// refused size shows only in the recorded code.
RG_EXPORT uint32_t RG_CALL _rg6_GetTransformDimensions(int32_t width, int32_t height, double* minX, double* minY,
                                                       double* maxX, double* maxY)
{
    RunExport<int>(nullptr, [&](Frame& f) {
        // The box starts inside out, minimum at the size and maximum at 0, so that mapped points
        // can pull both ends into place. These starting values also bound the result: the minimum
        // never ends above the size, nor the maximum below 0, even if all points land elsewhere.
        double x0 = width, y0 = height, x1 = 0, y1 = 0;
        // Written before the size checks, so an early return still leaves defined values: the size
        // as minimum and 0 as maximum. Each of the four pointers may be null.
        if (minX) *minX = x0;
        if (minY) *minY = y0;
        if (maxX) *maxX = x1;
        if (maxY) *maxY = y1;
        // An empty image ends here without an error code. The test must precede the casts below,
        // which would turn a negative size into a huge unsigned one.
        if (width <= 0 || height <= 0) return 0;
        // Beyond this the walk over every pixel would not end in useful time.
        if (uint64_t(width) * uint64_t(height) > kMaxDimensionPixels) {
            // The limit itself is still accepted: 32768 by 32768 is exactly 1 << 30 pixels and
            // passes, one more row does not.
            f.code = kRgBadParameter;
            return 0;
        }
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // Every transform maps, whatever the one before answered.
                double sx = x, sy = y;
                for (const auto& t : f.state.transforms) {
                    if (!t) continue;
                    // Seeded with the input, so a transform that leaves its outputs unwritten acts
                    // as the identity.
                    double nx = sx, ny = sy;
                    t->MapPoint(sx, sy, &nx, &ny);
                    sx = nx;
                    sy = ny;
                }
                // std::fmin and std::fmax return the other operand when one is NaN, so a point
                // mapped to NaN leaves the box as it was. An infinite coordinate does widen it.
                x0 = std::fmin(x0, sx);
                y0 = std::fmin(y0, sy);
                x1 = std::fmax(x1, sx);
                y1 = std::fmax(y1, sy);
            }
        }
        if (minX) *minX = x0;
        if (minY) *minY = y0;
        if (maxX) *maxX = x1;
        if (maxY) *maxY = y1;
        return 0;
    });
    return 1;
}

RG_EXPORT uint32_t RG_CALL _rg6_AddBumpMapDisplacementTransform(uint32_t width, uint32_t height, double amount,
                                                                const uint8_t* bumpMap, uint32_t mapWidth,
                                                                uint32_t mapHeight)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CBumpMapDispPoints>(code);
        // Setup has no access to code, so its refusal is reported as kRgBadParameter through
        // AddTransform. The reset frees the object before it can reach the list.
        if (t && !t->Setup(width, height, amount, bumpMap, mapWidth, mapHeight)) t.reset();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddEllipticalTransform(uint32_t width, uint32_t height, double radiusX,
                                                       double radiusY, int32_t left, int32_t top, int32_t mode)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        // Refused before anything is allocated, so a zero radius gives kRgBadParameter whatever
        // the state of memory.
        if (radiusX == 0 || radiusY == 0) return nullptr;
        auto t = Make<CEllipsePoints>(code);
        // The sign is tested first because the cast would turn -1 into 4294967295, which Setup
        // could not tell from a real large mode.
        if (t && (mode < 0 || !t->Setup(width, height, radiusX, radiusY, left, top, uint32_t(mode)))) t.reset();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddGlassBlockTransform(uint32_t width, uint32_t height, uint32_t blockWidth,
                                                       uint32_t blockHeight, uint32_t bevelWidth, uint32_t bevelShift,
                                                       uint32_t bevelFlag, double blend, double noiseScale,
                                                       double noiseStrength)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        if (blockWidth == 0 || blockHeight == 0) return nullptr;
        auto t = Make<CGlassBlock>(code);
        // Any nonzero bevelFlag is passed on as 1, so Setup sees just 0 or 1.
        if (t && !t->Setup(width, height, blockWidth, blockHeight, bevelWidth, bevelShift, bevelFlag ? 1 : 0, blend,
                           noiseScale, noiseStrength))
            t.reset();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddLensTransform(uint32_t width, uint32_t height, double radius, int32_t offsetX,
                                                 int32_t offsetY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CLensPoints>(code);
        if (!t) return nullptr;
        // Both refusals leave code at 0. The fields are set only after them, and t frees the
        // object on the early return.
        if (!t->SetImageSize(width, height) || radius == 0) return nullptr;
        t->offsetX = offsetX;
        t->offsetY = offsetY;
        t->lensRadius = radius;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddLineSliceTransform(uint32_t width, uint32_t height, int32_t lineStart,
                                                      int32_t lineEnd, uint32_t direction)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CLineSlicePoints>(code);
        if (!t || !t->SetImageSize(width, height)) return nullptr;
        t->start = lineStart;
        t->end = lineEnd;
        t->direction = direction;
        // Takes no arguments, so the image size, range and direction must already be in the
        // object. Changing a field afterwards would not by itself rebuild the table.
        t->BuildShiftTable();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddMarbleTransform(uint32_t width, uint32_t height, double turbulence, double scaleX,
                                                   double scaleY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        if (scaleX == 0 || scaleY == 0) {
            code = kRgOutOfMemory;
            return nullptr;
        }
        auto t = Make<CMarblePoints>(code);
        // No result of Setup is looked at here: once the scales are nonzero and the allocation has
        // succeeded, the transform is added.
        if (t) t->Setup(width, height, turbulence, scaleX, scaleY);
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddOffsetTransform(uint32_t width, uint32_t height, double offsetX, double offsetY,
                                                   uint32_t wrap)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<COffsetPoints>(code);
        // No argument is refused in this export; only a failed allocation makes the lambda return
        // null.
        if (t) t->Setup(width, height, offsetX, offsetY, wrap);
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddPerlinDisplacementTransform(uint32_t width, uint32_t height, double amount,
                                                               double scaleX, double scaleY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        if (scaleX == 0 || scaleY == 0) {
            code = kRgOutOfMemory;
            return nullptr;
        }
        auto t = Make<CPerlinDispPoints>(code);
        if (t) t->Setup(width, height, amount, scaleX, scaleY);
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddPinchTransform(uint32_t width, uint32_t height, double radius, double strength,
                                                  int32_t offsetX, int32_t offsetY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CPinchPoints>(code);
        // The order matters: a null t must stop the chain before SetImageSize is called on it. In
        // that case Make has already set the code, while the other two refusals become
        // kRgBadParameter.
        if (!t || !t->SetImageSize(width, height) || radius == 0) return nullptr;
        t->offsetX = offsetX;
        t->offsetY = offsetY;
        t->amount = strength;
        t->pinchRadius = radius;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddPointAttractorTransform(uint32_t width, uint32_t height, double strength,
                                                           int32_t offsetX, int32_t offsetY, uint32_t falloff,
                                                           double factor)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CPointAttractor>(code);
        if (!t || !t->SetImageSize(width, height)) return nullptr;
        t->offsetX = offsetX;
        t->offsetY = offsetY;
        // The falloff selector, strength and factor are stored as given; the image size is the
        // only argument that can be refused here.
        t->profile = falloff;
        t->strength = strength;
        t->factor = factor;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddPolygonTransform(uint32_t width, uint32_t height, const int32_t* points,
                                                    uint32_t count, uint32_t mode)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CPolygonPoints>(code);
        // The points and count go to Setup unchecked, so its answer alone decides whether the
        // polygon is accepted.
        if (t && !t->Setup(width, height, points, count, mode)) t.reset();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddRandomTransform(uint32_t width, uint32_t height, double amount)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CRandomPoints>(code);
        if (t && !t->Setup(width, height, amount)) t.reset();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddRippleTransform(uint32_t width, uint32_t height, double radius, double amplitude,
                                                   double waves, double offsetX, double offsetY, uint32_t falloff)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        // A zero radius is the one argument refused here; the rest go to Setup, whose outcome is
        // not consulted.
        if (radius == 0) return nullptr;
        auto t = Make<CRipplePoints>(code);
        if (t) t->Setup(width, height, radius, amplitude, waves, offsetX, offsetY, falloff);
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddSpinTransform(uint32_t width, uint32_t height, double radius, double angle,
                                                 int32_t offsetX, int32_t offsetY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CSpinPoints>(code);
        if (!t || !t->SetImageSize(width, height) || radius == 0) return nullptr;
        t->offsetX = offsetX;
        t->offsetY = offsetY;
        t->spinRadius = radius;
        // The caller gives degrees and the object holds radians: 90 becomes pi / 2, about 1.5708.
        // The sign is kept.
        t->angle = angle * t->pi / 180;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddSpinWaveTransform(uint32_t width, uint32_t height, double radius, double angle,
                                                     double frequency, int32_t offsetX, int32_t offsetY)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CSpinWavePoints>(code);
        if (!t || !t->SetImageSize(width, height) || radius == 0) return nullptr;
        t->offsetX = offsetX;
        t->offsetY = offsetY;
        t->spinRadius = radius;
        // Degrees to radians, as for the spin transform.
        t->angle = angle * t->pi / 180;
        t->k = frequency;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddUserTransform(uint32_t width, uint32_t height, RGUserTransformCallback callback,
                                                 RGUserValue user)
{
    (void)width;
    (void)height;
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        // The size arguments are accepted but unused, so a missing callback is the only refusal.
        if (!callback) return nullptr;
        auto t = Make<CUserPoints>(code);
        if (!t) return nullptr;
        // Callback and user value are kept beyond this call, so both must stay usable until the
        // list is cleared.
        t->callback = callback;
        t->user = user;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddWaveTransform(uint32_t width, uint32_t height, double amplitudePercent,
                                                 double waves, uint32_t direction)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CWavePoints>(code);
        if (!t || !t->SetImageSize(width, height)) return nullptr;
        // The percentage is taken of the height for directions 0 and 2 and of the width for 1 and
        // 3. At 10 percent of a 640 by 480 image that is 48 or 64 pixels. Another direction leaves
        // the amplitude the object was constructed with.
        if (direction == 0 || direction == 2) t->amplitude = amplitudePercent / 100 * height;
        else if (direction == 1 || direction == 3) t->amplitude = amplitudePercent / 100 * width;
        t->waves = waves;
        t->direction = direction;
        // Must come last, since the table can draw only on fields already set.
        t->BuildShiftTable();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddWowTransform(uint32_t width, uint32_t height, double radius, uint32_t mode)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CWowPoints>(code);
        if (!t || !t->SetImageSize(width, height) || radius == 0) return nullptr;
        t->profile = int32_t(mode);
        t->wowRadius = radius;
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_AddZigZagTransform(uint32_t width, uint32_t height, double amountPercent,
                                                   int32_t count, uint32_t direction)
{
    return AddTransform([&](uint32_t& code) -> std::unique_ptr<CXFormer> {
        auto t = Make<CZigZagPoints>(code);
        // Testing for count <= 0 here makes the unsigned cast and the division below well defined.
        if (!t || !t->SetImageSize(width, height) || count <= 0) return nullptr;
        const uint32_t n = direction == 1 ? height : width;
        // More zigzags than pixels would make the period 0. With n = 100, a count of 30 gives a
        // period of 3, the remainder being dropped, and 101 is refused.
        if (uint32_t(count) > n) return nullptr;
        t->amount = amountPercent / 100;
        t->direction = direction;
        t->period = static_cast<int32_t>(n / uint32_t(count));
        t->BuildShiftTable();
        return t;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_TransformProcess(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t mode,
                                                 const void* background, uint32_t flags)
{
    return RunExport<uint32_t>(nullptr, [&](Frame& f) -> uint32_t {
        if (!src || !dst) {
            f.code = kRgBadParameter;
            return 0;
        }
        // Only bit 0x400 without 0x200 selects doubles; the other three combinations are read as
        // bytes. Source, destination and background all share the chosen type, and the strides
        // count samples, so a tight row of 4 pixels with 3 channels has stride 12 for both types.
        if ((flags & 0x600) == 0x400)
            f.code = TransformProcessImpl(static_cast<const double*>(src), width, height, channels, srcStride,
                                          static_cast<double*>(dst), dstStride, mode,
                                          static_cast<const double*>(background), f.state.transforms, flags);
        else
            f.code = TransformProcessImpl(static_cast<const uint8_t*>(src), width, height, channels, srcStride,
                                          static_cast<uint8_t*>(dst), dstStride, mode,
                                          static_cast<const uint8_t*>(background), f.state.transforms, flags);
        return f.code == 0 ? 1 : 0;
    });
}

// Shared pieces of the geometry engines: sample traits, stores, progress and
// export frames. Images are the core's buffer views and bands run through the
// core's RunBandJobs.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pool.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"

namespace Rastergem {
namespace geo {

template <class T>
struct SampleTraits;
template <>
struct SampleTraits<uint8_t> {
    static constexpr double kMax = 255.0;
    static constexpr bool kInteger = true;
};
template <>
struct SampleTraits<uint16_t> {
    static constexpr double kMax = 65535.0;
    static constexpr bool kInteger = true;
};
template <>
struct SampleTraits<float> {
    static constexpr double kMax = 3.4028234663852886e38;
    static constexpr bool kInteger = false;
};
template <>
struct SampleTraits<double> {
    static constexpr double kMax = 1.7976931348623157e308;
    static constexpr bool kInteger = false;
};

// Truncates toward zero and clamps to 0..max for integer samples; float is
// converted, double kept as it is.
template <class T>
inline T StoreTruncClamp(double v)
{
    if constexpr (SampleTraits<T>::kInteger) {
        // Selects instead of branches, so that row loops vectorise; NaN gives 0.
        const double lo = v > 0.0 ? v : 0.0;
        const double c = lo < SampleTraits<T>::kMax ? lo : SampleTraits<T>::kMax;
        return static_cast<T>(static_cast<int32_t>(c));
    } else {
        return static_cast<T>(v);
    }
}
// Same, but float and double are clamped to plus or minus their largest value.
template <class T>
inline T StoreClampAll(double v)
{
    if constexpr (SampleTraits<T>::kInteger) {
        return StoreTruncClamp<T>(v);
    } else {
        const double m = SampleTraits<T>::kMax;
        if (v > m) v = m;
        if (v < -m) v = -m;
        return static_cast<T>(v);
    }
}

// Progress after one unit of a band: only when the operation had a callback
// at its start; false (code 14) when the callback asked to stop.
inline bool Progress(bool hasProgress, uint32_t& code, uint32_t done, uint32_t total)
{
    if (!hasProgress) return true;
    return ReportProgress(code, done, total);
}

// The core's export frame without an operation scope of its own (the engine is the
// outer operation); neither form clears the last error first.
template <class Body>
uint32_t PlainExport(const char* name, Body&& body) noexcept
{
    return RunExport<uint32_t>(name, [&](Frame& f) { return body(f.code); }, FrameMode::NoClearUnscoped);
}

// Export frame that counts as the outer operation (the engines run nested).
template <class Body>
uint32_t ScopedExport(const char* name, Body&& body) noexcept
{
    return RunExport<uint32_t>(name, [&](Frame& f) { return body(f.code); }, FrameMode::NoClear);
}

// Nothrow array of n elements; null when n is 0 or too large.
template <class T>
inline T* NewArray(uint64_t n)
{
    if (n == 0 || n > SIZE_MAX / sizeof(T)) return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(n)];
}

// Palette lookup of the geometry engines: the entry nearest a colour.
struct PaletteMatch {
    RGBQuad entries[256] = {};
    uint32_t count = 0;
    // Indices at or above the count read as black.
    void Set(const RGBQuad* palette, uint32_t n);
    uint8_t Closest(int r, int g, int b) const;
};

}  // namespace geo
}  // namespace Rastergem

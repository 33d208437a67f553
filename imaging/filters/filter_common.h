// Small helpers the neighbourhood filters share: sample bounds per type, the
// clamps and truncations their results go through, progress gating, and the
// nesting adjustment for engines that hold their own operation scope.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/frame.h"
#include "core/thread_state.h"

namespace Rastergem {

template <class T>
struct SampleBounds {
    static constexpr double Highest() { return static_cast<double>(std::numeric_limits<T>::max()); }
    static constexpr double Lowest()
    {
        return std::numeric_limits<T>::is_integer ? 0.0 : -static_cast<double>(std::numeric_limits<T>::max());
    }
};

// min(max(v, lo), hi); a NaN comes out as lo, so no caller converts a NaN.
inline double ClampD(double v, double lo, double hi)
{
    if (!(v > lo)) return lo;
    return v < hi ? v : hi;
}

// Truncation toward zero to a signed 32-bit integer, saturating instead of
// leaving the range (the conversion itself is undefined there).
inline int32_t TruncI32(double v)
{
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// A value already clamped to T's range, stored as T: integers truncate.
template <class T>
inline T StoreClamped(double v)
{
    if constexpr (std::numeric_limits<T>::is_integer) return static_cast<T>(static_cast<int64_t>(v));
    else return static_cast<T>(v);
}

// Channel c reads flag bit c mod 32.
inline bool ChannelSelected(uint32_t flags, uint32_t c) { return (flags >> (c & 31u)) & 1u; }

// Progress as the engines report it: only when the operation saw a callback at
// its start (the thread's nesting rule is applied by ReportProgress).
inline bool Report(bool hasProgress, uint32_t& code, uint32_t done, uint32_t total)
{
    return !hasProgress || ReportProgress(code, done, total);
}

// An engine that raises the nesting counter itself runs, under an export, at
// the level the export's caller sees: the frame's own scope is stepped back
// for the engine's duration.
class CallerNesting {
public:
    explicit CallerNesting(Frame& f) : ts_(f.state) { --ts_.nesting; }
    ~CallerNesting() { ++ts_.nesting; }
    CallerNesting(const CallerNesting&) = delete;
    CallerNesting& operator=(const CallerNesting&) = delete;

private:
    ThreadState& ts_;
};

// The type bits of an export's flags word.
inline constexpr uint32_t kTypeMask = 0x600;
inline constexpr uint32_t kType16 = 0x200;
inline constexpr uint32_t kTypeDouble = 0x400;
inline constexpr uint32_t kTypeFloat = 0x600;

// Clamped index into 0 .. n - 1 (n > 0).
inline uint32_t ClampIndex(int64_t i, uint32_t n)
{
    if (i < 0) return 0;
    if (i >= static_cast<int64_t>(n)) return n - 1;
    return static_cast<uint32_t>(i);
}

}  // namespace Rastergem

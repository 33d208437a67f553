// The library's pseudo-random generator: 15-bit values 0..32767 as the noise
// constants expect them, one sequence per thread. The C library's rand() is one
// process-wide state under glibc, so pooled bands and concurrent callers would
// draw from each other's sequence; this linear congruential generator keeps a
// state per thread, starting at seed 1 on every thread.
#pragma once

#include <cstdint>

namespace Rastergem {

namespace detail {
inline thread_local uint32_t tRand15State = 1;
}

// Restarts the calling thread's sequence.
inline void SeedRand15(uint32_t seed) { detail::tRand15State = seed; }

inline int Rand15()
{
    uint32_t& s = detail::tRand15State;
    s = s * 214013u + 2531011u;
    return int((s >> 16) & 0x7FFF);
}

}  // namespace Rastergem

// The runtime's pseudo-random generator as the library's noise constants expect it:
// 15-bit values 0..32767 on every platform (the C library's range may be wider).
#pragma once

#include <cstdlib>

namespace Rastergem {

inline int Rand15() { return std::rand() & 0x7FFF; }

}  // namespace Rastergem

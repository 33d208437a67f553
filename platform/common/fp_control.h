// The rounding and precision a thread computes with, handed from the thread that
// starts a run to the threads that share it. New threads do not inherit them: under
// Wine the first thread's x87 unit works to 64 bits and every later thread's to 53,
// and the runtime's maths that rounds through x87 (pow, for one) then gives other
// bits on a worker than on the calling thread. Exception masks stay the worker's own.
#pragma once

#include <cstdint>

struct FpControl {
  uint16_t x87 = 0;
  uint32_t mxcsr = 0;
  bool valid = false;
};

#if defined(__i386__) || defined(__x86_64__)
inline constexpr uint16_t kX87Modes = 0x0F00;    // precision and rounding control
inline constexpr uint32_t kMxcsrModes = 0xE040;  // rounding, flush to zero, denormals are zero

inline FpControl CaptureFpControl() {
  FpControl c;
  __asm__ volatile("fnstcw %0" : "=m"(c.x87));
  __asm__ volatile("stmxcsr %0" : "=m"(c.mxcsr));
  c.valid = true;
  return c;
}

inline void AdoptFpControl(const FpControl& c) {
  if (!c.valid) return;
  uint16_t x87;
  uint32_t mxcsr;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
  const uint16_t wantX87 = uint16_t((x87 & ~kX87Modes) | (c.x87 & kX87Modes));
  const uint32_t wantMxcsr = (mxcsr & ~kMxcsrModes) | (c.mxcsr & kMxcsrModes);
  if (wantX87 != x87) __asm__ volatile("fldcw %0" : : "m"(wantX87));
  if (wantMxcsr != mxcsr) __asm__ volatile("ldmxcsr %0" : : "m"(wantMxcsr));
}
#else
inline FpControl CaptureFpControl() { return {}; }
inline void AdoptFpControl(const FpControl&) {}
#endif

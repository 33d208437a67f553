// What the processor we run on offers, asked once per module. Header-only, so
// the native engine libraries can use it without linking the framework.
#pragma once

// True where AVX2 code may run (x86 with the feature, which the system saves).
inline bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

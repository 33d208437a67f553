// What the processor we run on offers, asked once per module. Header-only, so
// the native engine libraries can use it without linking the framework.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define VM_CPU_FEATURE(name, feature)                 \
  inline bool name() {                                \
    static const bool has = [] {                      \
      __builtin_cpu_init();                           \
      return __builtin_cpu_supports(feature) != 0;    \
    }();                                              \
    return has;                                       \
  }
#else
#define VM_CPU_FEATURE(name, feature) \
  inline bool name() { return false; }
#endif

// True where code of that instruction set may run.
VM_CPU_FEATURE(CpuHasAvx2, "avx2")
VM_CPU_FEATURE(CpuHasAvx512F, "avx512f")
VM_CPU_FEATURE(CpuHasAvx512Bw, "avx512bw")
VM_CPU_FEATURE(CpuHasAvx512Vl, "avx512vl")
VM_CPU_FEATURE(CpuHasAvx512Vbmi, "avx512vbmi")

#undef VM_CPU_FEATURE

// Processor-feature detection (CPUID, XGETBV) and the queries on the feature word.
#include "core/library.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define RG_X86 1
#endif

namespace Rastergem {

namespace {
enum : uint32_t {
    // These numbers are what callers pass as a feature, not positions in the word; SimdFeatureBit
    // maps them, closing the gap between 9 and 20.
    kMMX = 0, kSSE = 1, kSSE2 = 2, kSSE3 = 3, kSSSE3 = 4, kSSE41 = 5, kSSE42 = 6, kAES = 7, kAVX = 8, kAVX2 = 9,
    kMMXExt = 20, k3DNow = 21, k3DNowExt = 22, kSSE4a = 23, kXOP = 24,
};

#ifdef RG_X86
struct Regs {
    uint32_t a = 0, b = 0, c = 0, d = 0;
};

Regs Cpuid(uint32_t leaf, uint32_t sub = 0)
{
    Regs r;
    __cpuid_count(leaf, sub, r.a, r.b, r.c, r.d);
    return r;
}

// Returns the low half of XCR0. The instruction faults unless the system has enabled it, so
// callers test the OSXSAVE bit (CPUID 1, ECX bit 27) first.
uint32_t Xgetbv0()
{
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return lo;
}
#endif

// Only for the features listed above: an unknown number would give a shift by -1.
uint32_t Bit(uint32_t feature) { return 1u << SimdFeatureBit(feature); }
}  // namespace

int SimdFeatureBit(uint32_t feature)
{
    if (feature <= 9) return static_cast<int>(feature);
    // The second group is packed from bit 16 up, so feature 22 lands on bit 16 + 22 - 20 = 18.
    if (feature >= 20 && feature <= 24) return static_cast<int>(16 + feature - 20);
    return -1;
}

uint32_t DetectSimd()
{
    uint32_t word = 0;
#ifdef RG_X86
    const Regs l0 = Cpuid(0);
    Regs l1;
    // Leaf 0 reports the highest basic leaf. When a leaf is not offered its Regs stay zero, so its
    // features read as absent.
    if (l0.a >= 1) l1 = Cpuid(1);
    auto on = [&](bool present, uint32_t feature) {
        if (present) word |= Bit(feature);
    };
    on(l1.d & (1u << 23), kMMX);
    on(l1.d & (1u << 25), kSSE);
    on(l1.d & (1u << 26), kSSE2);
    on(l1.c & (1u << 0), kSSE3);
    on(l1.c & (1u << 9), kSSSE3);
    on(l1.c & (1u << 19), kSSE41);
    on(l1.c & (1u << 20), kSSE42);
    on(l1.c & (1u << 25), kAES);
    // AVX needs the operating system to save the YMM state (XCR0 bits 1 and 2).
    const bool osxsave = l1.c & (1u << 27);
    // The && order matters: XCR0 is read only once OSXSAVE is known to be set.
    const bool ymmSaved = osxsave && (Xgetbv0() & 6u) == 6u;
    on(osxsave && (l1.c & (1u << 28)) && ymmSaved, kAVX);
    if (l0.a >= 7) on((Cpuid(7, 0).b & (1u << 5)) && ymmSaved, kAVX2);

    const Regs e0 = Cpuid(0x80000000u);
    Regs e1;
    // The extended leaves have their own maximum, reported by leaf 0x80000000.
    if (e0.a >= 0x80000001u) e1 = Cpuid(0x80000001u);
    on(e1.d & (1u << 22), kMMXExt);
    on(e1.d & (1u << 31), k3DNow);
    on(e1.d & (1u << 30), k3DNowExt);
    on(e1.c & (1u << 6), kSSE4a);
    on(e1.c & (1u << 11), kXOP);
#endif
    return word;
}

bool HasSimdFeature(uint32_t feature)
{
    const int bit = SimdFeatureBit(feature);
    // An unknown feature gives false before the shift is reached.
    return bit >= 0 && (SimdFlags() >> bit) & 1u;
}

namespace {
bool DetectWideByteVectors()
{
#ifdef RG_X86
    const Regs l0 = Cpuid(0);
    if (l0.a < 7) return false;
    const Regs l1 = Cpuid(1);
    if (!(l1.c & (1u << 27))) return false;
    // XCR0: SSE and AVX state (bits 1, 2), the mask registers and both halves
    // of the 512-bit registers (bits 5 to 7).
    if ((Xgetbv0() & 0xE6u) != 0xE6u) return false;
    const Regs l7 = Cpuid(7, 0);
    const bool f = l7.b & (1u << 16), bw = l7.b & (1u << 30), vbmi = l7.c & (1u << 1);
    return f && bw && vbmi;
#else
    return false;
#endif
}
}  // namespace

bool HasWideByteVectors()
{
    static const bool present = DetectWideByteVectors();
    // Only the processor test is cached; the feature word and the setting are consulted on each
    // call, so clearing the setting takes effect at the next one.
    return present && HasSimdFeature(kAVX2) && Settings().wideVectors.load(std::memory_order_relaxed);
}

bool HasMultiplyAdd()
{
#ifdef RG_X86
    // FMA3 (CPUID 1, ECX bit 12) uses the 256-bit state that the AVX2 bit of the word already found saved.
    static const bool present = Cpuid(0).a >= 1 && (Cpuid(1).c & (1u << 12));
#else
    static const bool present = false;
#endif
    return present && HasSimdFeature(kAVX2);
}

bool IsSimdKernelAvailable(int kind)
{
    if (kind >= 0 && kind <= 3) return HasSimdFeature(kSSE41);
    if (kind == 4) return HasSimdFeature(kSSE2);
    if (kind == 5 || kind == 6) return HasSimdFeature(kSSSE3);
    return false;
}

}  // namespace Rastergem

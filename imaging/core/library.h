// Process-wide state of the library: the thread-state holder, the settings
// that the exports change, the processor-feature word and byte swaps.
// Holder and settings are built at load (load.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/platform.h"

namespace Rastergem {

struct ThreadState;

// Owns every ThreadState through the TLS slot and the list of all records.
class ThreadStateHolder {
public:
    ThreadStateHolder();
    ~ThreadStateHolder();  // destroys every record still listed, frees the slot
    ThreadStateHolder(const ThreadStateHolder&) = delete;
    ThreadStateHolder& operator=(const ThreadStateHolder&) = delete;

    plat::TlsIndex slot = plat::kTlsOutOfIndexes;
    std::vector<ThreadState*> records;
    plat::CriticalSection lock;  // guards records
};
ThreadStateHolder* Holder();  // null before load completes and after unload

// Load and unload of the library's process-wide state (the DLL's process
// attach and detach; natively a static object).
void LibraryAttach();
void LibraryDetach();

// Plain process-wide values; relaxed atomics, no lock.
struct LibrarySettings {
    std::atomic<uint32_t> simdFlags{0};
    std::atomic<uint32_t> poolSize{8};           // workers created when the pool starts
    std::atomic<uint32_t> threadsPerJob{4};      // bands per pooled operation
    std::atomic<uint32_t> poolTimeout{0xFFFFFFFFu};  // ms, INFINITE
    std::atomic<uint32_t> callbackInterval{200};     // ms between progress reports while waiting
    std::atomic<int32_t> debugLevel{2};
    // 512-bit kernels where the processor has them; off, the 256-bit ones run.
    std::atomic<bool> wideVectors{true};
};
LibrarySettings& Settings();

inline constexpr char kRastergemVersion[] = "RG 6.0.4.10";

// ---- Processor features ----
// Bit of a feature number in the SIMD word: 0..9 low bits, 20..24 bits 16..20; -1 unknown.
int SimdFeatureBit(uint32_t feature);
// CPUID/XGETBV detection as a word of feature bits (0 on other processors).
uint32_t DetectSimd();
// The word every SIMD path tests; SetSimdFlags is also the test hook that masks it.
inline uint32_t SimdFlags() { return Settings().simdFlags.load(std::memory_order_relaxed); }
inline void SetSimdFlags(uint32_t flags) { Settings().simdFlags.store(flags, std::memory_order_relaxed); }
bool HasSimdFeature(uint32_t feature);
// 512-bit vectors with byte masks and byte permutes, saved by the operating
// system. Outside the feature word: it answers true only while the word has
// AVX2 and the wideVectors setting is on.
bool HasWideByteVectors();
// Fused multiply-adds, outside the feature word: true only while the word has AVX2.
bool HasMultiplyAdd();
// Kernels 0-3 need SSE4.1, 4 SSE2, 5-6 SSSE3; other kinds answer false.
bool IsSimdKernelAvailable(int kind);

// ---- Byte swaps for big-endian fields ----
inline uint16_t SwapShortBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline void SwapShortInPlace(uint16_t* v) { *v = SwapShortBytes(*v); }
inline void SwapLongInPlace(uint32_t* v)
{
    const uint32_t x = *v;
    *v = (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

}  // namespace Rastergem

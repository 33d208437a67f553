// Read and write of one 24-bit TIFF page (RG_BENCH_TIFF) through _rg6_ReadTIFF
// and _rg6_WriteTIFF in memory, uncompressed (compression 1) and LZW (5).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"

namespace {

// Reads the whole file named by an environment variable. A null pointer must not reach the
// stream's constructor, hence the substitute for an unset variable; a file that cannot be opened
// gives an empty vector, not an exception.
std::vector<uint8_t> Load(const char* variable)
{
    const char* path = std::getenv(variable);
    std::ifstream in(path ? path : "", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Read(benchmark::State& state, const char* variable)
{
    // Loaded before the loop and thus untimed, but read from disk again on each call, as nothing
    // is cached here.
    const std::vector<uint8_t> f = Load(variable);
    for (auto _ : state) {
        Rastergem::CRGIO_Memory src;
        src.OpenSource(f.data(), uint32_t(f.size()));
        uint32_t w = 0, h = 0;
        void* px = _rg6_ReadTIFF(&src, &w, &h, 24, nullptr, 0, 0);
        if (!px) state.SkipWithError("read failed");
        Rastergem::plat::GlobalFreeBlock(px);
    }
}

void Write(benchmark::State& state, uint32_t compression)
{
    // Both compressions start from this same file, so their timings compare the writing of
    // identical pixels.
    const std::vector<uint8_t> f = Load("RG_BENCH_TIFF");
    Rastergem::CRGIO_Memory src;
    src.OpenSource(f.data(), uint32_t(f.size()));
    uint32_t w = 0, h = 0;
    void* px = _rg6_ReadTIFF(&src, &w, &h, 24, nullptr, 0, 0);
    if (!px) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        // A new destination each round keeps outputs from piling up; its setup and destruction
        // count towards the time.
        Rastergem::CRGIO_DynamicMemory dst;
        dst.Open(false);
        if (!_rg6_WriteTIFF(&dst, px, w, h, 24, w * 3, nullptr, compression, nullptr, 0))
            state.SkipWithError("write failed");
    }
    // Every round reads the same pixels, so they are released only after the loop.
    Rastergem::plat::GlobalFreeBlock(px);
}

// BENCHMARK registers functions taking only the state, so these wrappers fix the second argument.
void BM_ReadNone(benchmark::State& s) { Read(s, "RG_BENCH_TIFF"); }
void BM_ReadLzw(benchmark::State& s) { Read(s, "RG_BENCH_TIFF_LZW"); }
void BM_WriteNone(benchmark::State& s) { Write(s, 1); }
void BM_WriteLzw(benchmark::State& s) { Write(s, 5); }

}  // namespace

BENCHMARK(BM_ReadNone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadLzw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteNone)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_WriteLzw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();

// Decode and encode of one JPEG file (RG_BENCH_JPEG) through _rg6_ReadJPG and
// _rg6_WriteJPG, in memory, quality 90.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_file.h"
#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"

namespace {

std::vector<uint8_t>& File()
{
    // The static local is filled on the first call only, so both benchmarks share one copy of the
    // file and its loading falls outside their timed loops.
    static std::vector<uint8_t> bytes = LoadBenchFile("RG_BENCH_JPEG");
    return bytes;
}

void BM_Decode(benchmark::State& state)
{
    const std::vector<uint8_t>& f = File();
    for (auto _ : state) {
        // Each round opens a new source, so every decode starts from the beginning of the file;
        // this setup and the release of the pixels are timed too.
        Rastergem::CRGIO_Memory src;
        src.OpenSource(f.data(), uint32_t(f.size()));
        uint32_t w = 0, h = 0;
        void* px = _rg6_ReadJPG(&src, &w, &h, 24, 0);
        if (!px) state.SkipWithError("decode failed");
        Rastergem::plat::GlobalFreeBlock(px);
    }
}

void BM_Encode(benchmark::State& state)
{
    const std::vector<uint8_t>& f = File();
    Rastergem::CRGIO_Memory src;
    src.OpenSource(f.data(), uint32_t(f.size()));
    uint32_t w = 0, h = 0;
    // One decode before the loop supplies the pixels, so only encoding is timed.
    void* px = _rg6_ReadJPG(&src, &w, &h, 24, 0);
    if (!px) {
        state.SkipWithError("decode failed");
        return;
    }
    for (auto _ : state) {
        Rastergem::CRGIO_Null dst;
        dst.Open(0);
        // Rows are passed tightly packed: 1001 pixels make a stride of 3003 bytes.
        if (!_rg6_WriteJPG(&dst, static_cast<uint8_t*>(px), w, h, 24, w * 3, 90, nullptr, 0))
            state.SkipWithError("encode failed");
    }
    Rastergem::plat::GlobalFreeBlock(px);
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

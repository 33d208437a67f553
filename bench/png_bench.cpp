// Decode and encode of one PNG file (RG_BENCH_PNG) through _rg6_ReadPNG and
// _rg6_WritePNG, in memory: encoding with the library's defaults and with the
// sub filter alone (a caller's choice through the compression options).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_file.h"
#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"
#include "rastergem_metadata.h"

namespace {

std::vector<uint8_t>& File()
{
    static std::vector<uint8_t> bytes = LoadBenchFile("RG_BENCH_PNG");
    return bytes;
}

void BM_Decode(benchmark::State& state)
{
    const std::vector<uint8_t>& f = File();
    for (auto _ : state) {
        Rastergem::CRGIO_Memory src;
        src.OpenSource(f.data(), uint32_t(f.size()));
        uint32_t w = 0, h = 0;
        void* px = _rg6_ReadPNG(&src, &w, &h, 24, nullptr, 0);
        if (!px) state.SkipWithError("decode failed");
        Rastergem::plat::GlobalFreeBlock(px);
    }
}

// state.range(0): 0 the library's defaults; 0x100 the default filters with
// zlib's default strategy (as OpenCV sets it) in place of libpng's filtered
// one; else the filter set given to _rg6_PNGSetCompressionOptions. The
// counter "bytes" is the size of the file written.
void BM_Encode(benchmark::State& state)
{
    const uint32_t arg = uint32_t(state.range(0));
    if (arg == 0x100) _rg6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 8);
    else _rg6_PNGSetCompressionOptions(0, 0, 0, 0, arg, arg ? 1 : 0);
    const std::vector<uint8_t>& f = File();
    Rastergem::CRGIO_Memory src;
    src.OpenSource(f.data(), uint32_t(f.size()));
    uint32_t w = 0, h = 0;
    void* px = _rg6_ReadPNG(&src, &w, &h, 24, nullptr, 0);
    if (!px) {
        state.SkipWithError("decode failed");
        return;
    }
    for (auto _ : state) {
        Rastergem::CRGIO_Null dst;
        dst.Open(0);
        if (!_rg6_WritePNG(&dst, static_cast<uint8_t*>(px), w, h, w * 3, 8, 0, nullptr, 2, 0, nullptr, 16))
            state.SkipWithError("encode failed");
        uint32_t size = 0;
        dst.GetSize(size);
        state.counters["bytes"] = double(size);
    }
    _rg6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 0);
    Rastergem::plat::GlobalFreeBlock(px);
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Encode)->Arg(0)->Arg(0x100)->Arg(0x10)->Unit(benchmark::kMillisecond)->MinTime(2.0);  // 0x10: sub filter only
BENCHMARK_MAIN();

// Times the compositing overlays on one pair of 8-bit RGB images (and their float
// and RGBA forms) at the given thread count; prints "name milliseconds" lines (best
// of the rounds) for bench/compositing.py. The row-blend objects and the scalar core
// are timed on the same modes with the processor-feature word masked.
//   compositing_bench <bottom.raw> <top.raw> <width> <height> <threads> [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/library.h"
#include "rastergem.h"
#include "rastergem_compositing.h"

int main(int argc, char** argv)
{
    if (argc < 6) return 2;
    const uint32_t w = std::strtoul(argv[3], nullptr, 10), h = std::strtoul(argv[4], nullptr, 10),
                   threads = std::strtoul(argv[5], nullptr, 10);
    const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
    const size_t n = size_t(w) * h * 3;
    std::vector<uint8_t> bottom(n), top(n);
    for (auto [path, buf] : {std::pair{argv[1], &bottom}, std::pair{argv[2], &top}}) {
        FILE* f = std::fopen(path, "rb");
        if (!f || std::fread(buf->data(), 1, n, f) != n) return 2;
        std::fclose(f);
    }
    _rg6_SetWorkerThreadPoolSize(threads);
    _rg6_Initialize("");
    _rg6_SetWorkerThreadCount(threads);
    std::vector<float> fb(bottom.begin(), bottom.end()), ft(top.begin(), top.end());
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        for (int c = 0; c < 3; ++c) rgba[4 * i + c] = top[3 * i + c];
        rgba[4 * i + 3] = uint8_t(i * 7);
    }
    const uint32_t s = w * 3;
    std::vector<uint8_t> work = bottom;
    auto time = [&](const char* name, const std::function<void()>& fn) {
        double best = 1e30;
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            fn();
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%s %.3f\n", name, best);
    };
    auto overlay8 = [&](double o, uint32_t mode) {
        return [&, o, mode] { _rg6_OverlayImage(work.data(), w, h, 3, s, top.data(), w, h, s, 0, 0, o, 0, mode, 0); };
    };
    time("mode0_half", overlay8(0.5, 0));
    for (uint32_t mode : {5u, 6u, 7u, 8u, 11u, 12u}) {
        char name[32];
        std::snprintf(name, sizeof name, "mode%u", mode);
        time(name, overlay8(1.0, mode));
    }
    time("float_mode0_half", [&] {
        _rg6_OverlayImage(fb.data(), w, h, 3, s, ft.data(), w, h, s, 0, 0, 0.5, 0, 0, 0x600);
    });
    time("rgba_over_rgb", [&] {
        _rg6_AlphaBlendRGBA(work.data(), w, h, 3, s, rgba.data(), w, h, w * 4, 0, 0, 1.0, 0, 0);
    });
    // The same modes through each path: AVX object, SSE object, scalar core.
    const uint32_t word = Rastergem::SimdFlags();
    const struct {
        const char* path;
        uint32_t clear;
    } paths[] = {{"avx", 0}, {"sse", (1u << 8) | (1u << 9)}, {"scalar", (1u << 2) | (1u << 8) | (1u << 9)}};
    for (const auto& p : paths) {
        Rastergem::SetSimdFlags(word & ~p.clear);
        for (uint32_t mode : {0u, 7u, 11u, 14u}) {
            char name[48];
            std::snprintf(name, sizeof name, "%s_mode%u", p.path, mode);
            time(name, overlay8(mode ? 1.0 : 0.5, mode));
        }
        char name[48];
        std::snprintf(name, sizeof name, "%s_float_mode7", p.path);
        time(name, [&] { _rg6_OverlayImage(fb.data(), w, h, 3, s, ft.data(), w, h, s, 0, 0, 1.0, 0, 7, 0x600); });
    }
    Rastergem::SetSimdFlags(word);
    return 0;
}

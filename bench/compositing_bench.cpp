// Times the compositing overlays on one pair of 8-bit RGB images (and their float
// and RGBA forms) at the given thread count; prints "name milliseconds" lines (best
// of the rounds) for bench/compositing.py. The row-blend objects and the scalar core
// are timed on the same modes with the processor-feature word masked.
//   compositing_bench <bottom.raw> <top.raw> <width> <height> <threads> [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "core/library.h"
#include "core/platform.h"
#include "rastergem.h"
#include "rastergem_compositing.h"
#include "rastergem_effects.h"
#include "core/rand15.h"

// Loads two raw images of the same size, starts the worker pool, then runs a fixed sequence of
// library calls and prints one timing line for each. The overlays come first, then a selection of
// them with processor features masked, then the effects, partly on pictures built here. The
// overlays blend in place into the shared work and fb buffers, which are not restored between
// runs, so each run starts from the result of the one before. Bad arguments or a short input file
// end the program with code 2.
int main(int argc, char** argv)
{
    if (argc < 6) return 2;
    const uint32_t w = std::strtoul(argv[3], nullptr, 10), h = std::strtoul(argv[4], nullptr, 10),
                   threads = std::strtoul(argv[5], nullptr, 10);
    // atoi gives 0 for text that is not a number, and the max turns that into one round, so the
    // timer below has at least one measurement to print.
    const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
    const size_t n = size_t(w) * h * 3;
    std::vector<uint8_t> bottom(n), top(n);
    for (auto [path, buf] : {std::pair{argv[1], &bottom}, std::pair{argv[2], &top}}) {
        FILE* f = std::fopen(path, "rb");
        // Both files must hold at least w * h * 3 bytes without a header; a shorter one stops the
        // run here.
        if (!f || std::fread(buf->data(), 1, n, f) != n) return 2;
        std::fclose(f);
    }
    // The pool size has to be set before the library is initialised, because it is fixed once the
    // pool starts.
    _rg6_SetWorkerThreadPoolSize(threads);
    _rg6_Initialize("");
    _rg6_SetWorkerThreadCount(threads);
    // The float images keep the 0 to 255 values of the bytes; nothing is scaled to 0 to 1.
    std::vector<float> fb(bottom.begin(), bottom.end()), ft(top.begin(), top.end());
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        for (int c = 0; c < 3; ++c) rgba[4 * i + c] = top[3 * i + c];
        // The alpha wraps modulo 256: pixel 36 gets 252 and pixel 37 gets 259 - 256 = 3. As 7 is
        // odd, any 256 consecutive pixels cover all alpha values, so the blend meets transparent,
        // partial and opaque pixels alike.
        rgba[4 * i + 3] = uint8_t(i * 7);
    }
    // Samples per row, with no padding; the float calls are given the same number as the byte
    // calls.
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
        // The opacity and mode are captured by value because they are parameters that end when
        // overlay8 returns, while the closure runs later. The buffers live in main, so references
        // to them stay valid.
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
    // Each row lists the feature bits to remove from the saved word. The first removes none, so
    // avx_mode7 makes the same call as mode7 above.
    const struct {
        const char* path;
        uint32_t clear;
    } paths[] = {{"avx", 0}, {"sse", (1u << 8) | (1u << 9)}, {"scalar", (1u << 2) | (1u << 8) | (1u << 9)}};
    for (const auto& p : paths) {
        // Masks the saved word, not the current one, so the rows do not depend on their order.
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
    // Without this the effects below would still run with the scalar mask.
    Rastergem::SetSimdFlags(word);

    // Effects: oil paint radius 4 with 32 classes (levels 31), sliding and recounted;
    // drop shadow and outer glow on a 12-megapixel RGBA layer (a disc, soft alpha).
    std::vector<uint8_t> oil(n);
    time("oil_r4", [&] { _rg6_OilPaintRGB(bottom.data(), w, h, s, oil.data(), s, 4, 31, 0); });
    {
        // Timed once by hand, so the rounds argument does not apply to this line.
        const auto t0 = std::chrono::steady_clock::now();
        _rg6_OilPaintRGB(bottom.data(), w, h, s, work.data(), s, 4, 31, 1u << 29);
        std::printf("oil_r4_recount %.3f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const uint32_t lw = 4000, lh = 3000;
    std::vector<uint8_t> layer(size_t(lw) * lh * 4);
    for (uint32_t y = 0; y < lh; ++y)
        for (uint32_t x = 0; x < lw; ++x) {
            uint8_t* p = &layer[(size_t(y) * lw + x) * 4];
            const double dx = x - lw / 2.0, dy = y - lh / 2.0, r = std::sqrt(dx * dx + dy * dy);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 90;
            // Opaque inside radius 1000, then a linear fall to 0 at 1100: at radius 1050 the alpha
            // is 50 * 2.55 = 127.5, stored as 127.
            p[3] = uint8_t(r < 1000 ? 255 : r < 1100 ? (1100 - r) * 2.55 : 0);
        }
    time("drop_shadow", [&] {
        // The call hands back a new canvas that the caller must free, so the timing includes both
        // allocation and release.
        void* canvas = nullptr;
        uint32_t cw = 0, ch = 0;
        _rg6_DropShadow(layer.data(), lw, lh, 4, lw * 4, &canvas, &cw, &ch, 40, 100, 0, 0x202020, 135, nullptr,
                        nullptr, 3);
        Rastergem::plat::GlobalFreeBlock(canvas);
    });
    std::vector<uint8_t> glow = layer;
    time("outer_glow", [&] {
        // The glow is drawn into its input, so the layer is copied back before each round; the
        // time includes that copy.
        std::copy(layer.begin(), layer.end(), glow.begin());
        _rg6_OuterGlowRGBA(glow.data(), lw, lh, lw * 4, 25, 0.8, 0x40C0FF, nullptr);
    });
    // Painterly on a smooth 6-megapixel picture (gradients, discs, a little grain): all
    // three layers, and the largest layer alone, so the report can split the time.
    const uint32_t pw = 3000, ph = 2000;
    std::vector<uint8_t> photo(size_t(pw) * ph * 3), painted(photo.size());
    for (uint32_t y = 0; y < ph; ++y)
        for (uint32_t x = 0; x < pw; ++x) {
            uint8_t* p = &photo[(size_t(y) * pw + x) * 3];
            // Discs of radius 200 centred in 700 x 600 tiles. The double constants matter: with
            // unsigned ones, x % 700 - 350 would wrap left of the centre.
            const bool disc = ((x % 700) - 350.0) * ((x % 700) - 350.0) + ((y % 600) - 300.0) * ((y % 600) - 300.0) <
                              200.0 * 200.0;
            // Takes the high four bits of a photo byte, 0 to 15; the modulo starts the input again
            // when it is smaller than this picture.
            const uint8_t grain = uint8_t(bottom[(size_t(y) * pw + x) % n] >> 4);
            p[0] = uint8_t((disc ? 200 : x * 255 / pw) + grain / 2);
            p[1] = uint8_t((disc ? 60 : y * 255 / ph) + grain / 2);
            p[2] = uint8_t((disc ? 40 : 120) + grain);
        }
    auto once = [&](const char* name, const std::function<void()>& fn) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        std::printf("%s %.3f\n", name,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    };
    // One run each: a painting of 6 megapixels takes seconds.
    once("painterly_6mp", [&] {
        // The same seed before each painting makes all three start from the same random sequence.
        Rastergem::SeedRand15(1);
        _rg6_Painterly(photo.data(), pw, ph, 3, pw * 3, painted.data(), 0, nullptr, 0);
    });
    // Packing removes the gap before opacity, which sits at offset 44 (8 + 24 + 12). Natural
    // alignment would move it to 48 and grow the record from 68 to 72 bytes.
    struct {
        int32_t maxLength = 12, minLength = 4;
        double curvature = 0.5, threshold = 50.0, blurFactor = 0.95;
        int32_t simplify = 0, brushSize = 8, brushCount = 1;
        double opacity = 1.0;
        int32_t endStamps = 1, soften = 0;
        uint32_t outlineColour = 0;
        int32_t outlines = 0;
    } __attribute__((packed, aligned(4))) one;
    static_assert(sizeof one == 68, "the painterly record");
    once("painterly_6mp_layer8", [&] {
        Rastergem::SeedRand15(1);
        _rg6_Painterly(photo.data(), pw, ph, 3, pw * 3, painted.data(), 0, &one, 0);
    });
    // Only the brush size changes; the other fields keep their values from the run above.
    one.brushSize = 2;
    once("painterly_6mp_layer2", [&] {
        Rastergem::SeedRand15(1);
        _rg6_Painterly(photo.data(), pw, ph, 3, pw * 3, painted.data(), 0, &one, 0);
    });
    return 0;
}

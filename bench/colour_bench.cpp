// Times the whole-image colour conversions on one 8-bit RGB image at the given
// thread count; prints "name milliseconds" lines (best of three, or of the given
// rounds) for bench/colour.py. A name limits the run to the conversions it starts.
//   colour_bench <image.raw> <width> <height> <threads> [name [rounds]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "rastergem.h"

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const uint32_t w = std::strtoul(argv[2], nullptr, 10), h = std::strtoul(argv[3], nullptr, 10),
                   threads = std::strtoul(argv[4], nullptr, 10);
    std::vector<uint8_t> rgb(size_t(w) * h * 3), back(rgb.size());
    FILE* f = std::fopen(argv[1], "rb");
    if (!f || std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) return 2;
    std::fclose(f);
    // The pool's size is fixed when it starts: as many workers as bands, or the
    // bands past the pool's default of 8 wait for a second round.
    _rg6_SetWorkerThreadPoolSize(threads);
    _rg6_Initialize("");
    _rg6_SetWorkerThreadCount(threads);
    std::vector<float> f32(rgb.size());
    std::vector<double> f64(rgb.size());
    std::vector<uint8_t> hist8(rgb.size());
    const uint32_t s = w * 3;
    const char* only = argc > 5 ? argv[5] : "";
    const int rounds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 3;
    // A conversion back to RGB reads what the forward one wrote: run that first, untimed,
    // when a name limits the run to the way back.
    auto time = [&](const char* name, const std::function<void()>& fn, const std::function<void()>& input = {}) {
        if (std::strncmp(name, only, std::strlen(only)) != 0) return;
        if (input && *only) input();
        double best = 1e30;
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            fn();
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%s %.3f\n", name, best);
    };
    const auto toHsv = [&] { _rg6_RGBToHSL(rgb.data(), w, h, s, f32.data(), s, 0x601); };
    const auto toHsl = [&] { _rg6_RGBToHSL(rgb.data(), w, h, s, f32.data(), s, 0x600); };
    const auto toYcc = [&] { _rg6_RGBToYCC(rgb.data(), w, h, s, f32.data(), s, 0x600); };
    const auto toXyz = [&] { _rg6_RGBToXYZ(rgb.data(), w, h, 3, s, f64.data(), s, nullptr, 1, 0, 0); };
    const auto toXyzLinear = [&] { _rg6_RGBToXYZ(rgb.data(), w, h, 3, s, f64.data(), s, nullptr, 0, 0, 0); };
    const auto toLab = [&] { _rg6_RGBToLab(rgb.data(), w, h, s, f64.data(), s, nullptr, nullptr, 1, 0, 0); };
    const auto toLuv = [&] { _rg6_RGBToLuv(rgb.data(), w, h, s, f64.data(), s, nullptr, nullptr, 1, 0, 0); };
    time("RGBToHSV_f32", toHsv);
    time("HSVToRGB_f32", [&] { _rg6_HSLToRGB(f32.data(), w, h, s, back.data(), s, 0x601); }, toHsv);
    time("RGBToHSL_f32", toHsl);
    time("HSLToRGB_f32", [&] { _rg6_HSLToRGB(f32.data(), w, h, s, back.data(), s, 0x600); }, toHsl);
    time("RGBToYCC_f32", toYcc);
    time("YCCToRGB_f32", [&] { _rg6_YCCToRGB(f32.data(), w, h, s, back.data(), s, 0x600); }, toYcc);
    time("RGBToXYZ_f64", toXyz);
    time("XYZToRGB_f64", [&] { _rg6_XYZToRGB(f64.data(), w, h, s, back.data(), 3, s, nullptr, 1, 0, 0); }, toXyz);
    time("RGBToXYZ_linear_f64", toXyzLinear);
    time("XYZToRGB_linear_f64", [&] { _rg6_XYZToRGB(f64.data(), w, h, s, back.data(), 3, s, nullptr, 0, 0, 0); },
         toXyzLinear);
    time("RGBToLab_f64", toLab);
    time("LabToRGB_f64", [&] { _rg6_LabToRGB(f64.data(), w, h, s, back.data(), s, nullptr, nullptr, 1, 0, 0); }, toLab);
    time("RGBToLuv_f64", toLuv);
    time("LuvToRGB_f64", [&] { _rg6_LuvToRGB(f64.data(), w, h, s, back.data(), s, nullptr, nullptr, 1, 0, 0); }, toLuv);
    // The equalisation works in place, so its line includes a copy of the image
    // (as OpenCV writes a new one); this line shows what the copy alone costs.
    time("EqualizeHist_copy", [&] { hist8 = rgb; });
    time("EqualizeHist_u8", [&] {
        hist8 = rgb;
        _rg6_HistogramEqualizeImage(hist8.data(), w * 3, h, 1, w * 3, 0, 255, 1);
    });
    return 0;
}

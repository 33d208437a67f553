// Runs the window or LUT/crossover exports on raw input for window_lut_crosscheck.py:
//   window_lut_driver window IN OUT w h channels type flags     (IN: the image)
//   window_lut_driver lut IN OUT w h useTables                   (IN: image, 768 table bytes, 12 doubles)
// OUT receives the image after the call. Exit 2 when the export failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"
#include "rastergem_window.h"

namespace {

std::vector<uint8_t> ReadAll(const char* path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path, "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6) return 1;
    const std::string op = argv[1];
    std::vector<uint8_t> in = ReadAll(argv[2]);
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[4 + i], nullptr, 10)); };
    const uint32_t w = U(0), h = U(1);
    size_t imageBytes = 0;
    RGBOOL ok = 0;
    if (op == "window") {
        const uint32_t ch = U(2), type = U(3), flags = U(4);
        const bool wide = (flags & 0x600) == 0x200;
        imageBytes = size_t(w) * h * ch * (wide ? 2 : 1);
        if (in.size() < imageBytes) return 1;
        ok = _rg6_ApplyWindow(in.data(), w, h, ch, w * ch, type, flags);
    } else {
        imageBytes = size_t(w) * h * 3;
        if (in.size() < imageBytes + 768 + 96) return 1;
        double m[12];
        std::memcpy(m, in.data() + imageBytes + 768, sizeof m);
        ok = _rg6_ApplyLUTAndCrossoverMatrixToRGB(in.data(), w, h, w * 3, U(2) ? in.data() + imageBytes : nullptr, m);
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: %u\n", op.c_str(), _rg6_GetLastError());
        return 2;
    }
    FILE* f = std::fopen(argv[3], "wb");
    if (!f) return 3;
    std::fwrite(in.data(), 1, imageBytes, f);
    std::fclose(f);
    return 0;
}

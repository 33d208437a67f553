// Runs _rg6_BilateralFilterImage on raw input for bilateral_crosscheck.py:
//   bilateral_driver IN OUT w h channels window type sigma flags
// The output starts as a copy of 0x5A bytes. Exit 2 when the export failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rastergem.h"
#include "rastergem_bilateral.h"

int main(int argc, char** argv)
{
    if (argc < 10) return 1;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 1;
    std::vector<uint8_t> in;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) in.insert(in.end(), buf, buf + n);
    std::fclose(f);
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[3 + i], nullptr, 10)); };
    const uint32_t w = U(0), h = U(1), ch = U(2), window = U(3), type = U(4), flags = U(6);
    const double sigma = std::strtod(argv[8], nullptr);
    std::vector<uint8_t> out(in.size(), 0x5A);
    if (!_rg6_BilateralFilterImage(in.data(), w, h, ch, w * ch, out.data(), w * ch, window, type, sigma, flags)) {
        std::fprintf(stderr, "bilateral failed: %u\n", _rg6_GetLastError());
        return 2;
    }
    f = std::fopen(argv[2], "wb");
    if (!f) return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}

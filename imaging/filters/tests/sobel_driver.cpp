// Runs _rg6_SobelFilter on raw input for sobel_crosscheck.py:
//   sobel_driver IN OUT w h channels flags
// The output (per-channel: w x h x channels samples, colour: w x h) starts as
// bytes 0x5A so that unwritten samples show. Exit 2 when the export failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rastergem.h"
#include "rastergem_sobel.h"

int main(int argc, char** argv)
{
    if (argc < 7) return 1;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 1;
    std::vector<uint8_t> in;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) in.insert(in.end(), buf, buf + n);
    std::fclose(f);
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[3 + i], nullptr, 10)); };
    const uint32_t w = U(0), h = U(1), ch = U(2), flags = U(3);
    const uint32_t type = flags & 0x600;
    const size_t inSize = type == 0 ? 1 : type == 0x200 ? 2 : type == 0x400 ? 8 : 4;
    const size_t outSize = type == 0 ? 2 : type == 0x200 ? 4 : type == 0x400 ? 8 : 4;
    const uint32_t outCh = flags & 0x100 ? 1 : ch;
    if (in.size() < size_t(w) * h * ch * inSize) return 1;
    std::vector<uint8_t> out(size_t(w) * h * outCh * outSize, 0x5A);
    if (!_rg6_SobelFilter(in.data(), w, h, ch, w * ch, out.data(), w * outCh, flags)) {
        std::fprintf(stderr, "sobel failed: %u\n", _rg6_GetLastError());
        return 2;
    }
    f = std::fopen(argv[2], "wb");
    if (!f) return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return 0;
}

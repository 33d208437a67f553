// Runs the projective mapping and the perspective warp for polywarp_check.py.
//   getpoint f0..f7 s0..s7 x y            -> prints the mapped x y
//   warp type method ch w h dw dh s0..s7 d0..d7 src.bin dst.bin
//     (type 0 8-bit, 0x200 16-bit, 0x400 double, 0x600 float; dst.bin holds the
//      destination's prior content and receives the result; prints the code)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_geometry.h"

namespace {

// Takes the size by seeking to the end, then resizes the vector and reads in one call. False means
// the file did not open or gave fewer bytes than its size; an empty file gives true and an empty
// vector.
bool ReadAll(const char* path, std::vector<char>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(size_t(n));
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

}  // namespace

// Exit codes: 2 for an unknown mode or argument count, 3 for an unreadable input, 4 for a size
// mismatch, 5 when the output cannot be opened. A failed library call still exits with 0, so
// callers must read the printed line.
int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    // A double holds every 32-bit integer exactly, so this also parses the integer sizes.
    auto num = [&](int i) { return std::strtod(argv[i], nullptr); };
    if (!std::strcmp(argv[1], "getpoint") && argc == 20) {
        int32_t f[8], s[8];
        for (int k = 0; k < 8; ++k) f[k] = int32_t(std::strtol(argv[2 + k], nullptr, 10));
        for (int k = 0; k < 8; ++k) s[k] = int32_t(std::strtol(argv[10 + k], nullptr, 10));
        const double p[2] = {num(18), num(19)};
        double r[2];
        _rg6_PolygonWarpGetPoint(f, s, p, r, 0);
        // 17 significant digits let a double be read back unchanged.
        std::printf("%.17g %.17g %u\n", r[0], r[1], _rg6_GetLastError());
        return 0;
    }
    if (!std::strcmp(argv[1], "warp") && argc == 27) {
        // Base 0 accepts the type in hexadecimal, such as 0x200.
        const uint32_t type = uint32_t(std::strtoul(argv[2], nullptr, 0));
        const uint32_t method = uint32_t(num(3)), ch = uint32_t(num(4)), w = uint32_t(num(5)), h = uint32_t(num(6));
        const uint32_t dw = uint32_t(num(7)), dh = uint32_t(num(8));
        int32_t sq[8], dq[8];
        for (int k = 0; k < 8; ++k) sq[k] = int32_t(std::strtol(argv[9 + k], nullptr, 10));
        for (int k = 0; k < 8; ++k) dq[k] = int32_t(std::strtol(argv[17 + k], nullptr, 10));
        std::vector<char> src, dst;
        if (!ReadAll(argv[25], src) || !ReadAll(argv[26], dst)) return 3;
        const size_t size = type == 0 ? 1 : type == 0x200 ? 2 : type == 0x400 ? 8 : 4;
        // The quadrilaterals fill arguments 9 to 24, the paths follow.
        if (src.size() != size_t(w) * h * ch * size || dst.size() != size_t(dw) * dh * ch * size) return 4;
        // Strides count samples, not bytes, and the depth is 8 per channel for every type: 10 RGB
        // pixels of doubles pass stride 30 and depth 24, though the row takes 240 bytes.
        const RGBOOL ok = _rg6_PolygonWarpImage(src.data(), w, h, w * ch, dst.data(), dw, dh, dw * ch, sq, dq, ch * 8,
                                                nullptr, 0, method, type | 0x100000);
        std::printf("%d %u\n", ok, _rg6_GetLastError());
        FILE* f = std::fopen(argv[26], "wb");
        if (!f) return 5;
        std::fwrite(dst.data(), 1, dst.size(), f);
        std::fclose(f);
        return 0;
    }
    // Arguments: push ch w h t0 t1 s0 s1 flags src.bin dst.bin, with 8-bit samples.
    if (!std::strcmp(argv[1], "push") && argc == 12) {
        const uint32_t ch = uint32_t(num(2)), w = uint32_t(num(3)), h = uint32_t(num(4));
        const int32_t t[2] = {int32_t(num(5)), int32_t(num(6))}, s[2] = {int32_t(num(7)), int32_t(num(8))};
        const uint32_t flags = uint32_t(std::strtoul(argv[9], nullptr, 0));
        std::vector<char> src, dst;
        if (!ReadAll(argv[10], src)) return 3;
        if (src.size() != size_t(w) * h * ch) return 4;
        // The output starts zeroed; unlike in warp, the file's prior content is not read.
        dst.resize(src.size());
        const uint32_t ok = _rg6_PushImage(src.data(), w, h, ch, w * ch, dst.data(), nullptr, 0, t, s, flags);
        std::printf("%u %u\n", ok, _rg6_GetLastError());
        FILE* f = std::fopen(argv[11], "wb");
        if (!f) return 5;
        std::fwrite(dst.data(), 1, dst.size(), f);
        std::fclose(f);
        return 0;
    }
    return 2;
}

// Runs one grey or threshold export on a raw image and writes the raw result,
// for the comparison with independent implementations (tone_check.py).
//   tone_driver <op> <in> <out> <w> <h> <ch> <u8|u16> <flags> [params...]
//   ops: single | inplace | weighted <r> <g> <b> | singleweighted <r> <g> <b>
//        onebit <mode> <arg> (packed rows of (w + 7) / 8 bytes) | threshold <mode> <arg> (one uint32)
//        dither <palette file> <colours> <kind> <limit> (indices) | palette <colours> (count + 256 x 4 bytes)
//        mediancut <colours> (count + 256 x 4 bytes of palette + indices)
//        to8 <bits used> (u16 in) | to16 (u8 in) | byteswap (u16) | unpack <bpp> (packed rows of w bytes
//        in, w x h x 8 / bpp samples out) | pack <bpp> (per-row packing of w x h samples)
//        count | unused (one uint32) | firstn <n> (count + n x 4 bytes) | bestfit <palette file> <colours>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_tone.h"

// Up to 256 entries of 4 bytes; a shorter file leaves the rest zero.
bool ReadPalette(const char* path, std::vector<unsigned char>& pal)
{
    pal.assign(1024, 0);
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const size_t got = std::fread(pal.data(), 1, pal.size(), f);
    std::fclose(f);
    return got > 0;
}

int main(int argc, char** argv)
{
    if (argc < 9) {
        std::fprintf(stderr, "usage: %s op in out w h ch type flags params...\n", argv[0]);
        return 2;
    }
    const std::string op = argv[1];
    const uint32_t w = std::strtoul(argv[4], nullptr, 10), h = std::strtoul(argv[5], nullptr, 10),
                   ch = std::strtoul(argv[6], nullptr, 10);
    const bool u16 = std::string(argv[7]) == "u16";
    const uint32_t flags = std::strtoul(argv[8], nullptr, 0) | (u16 ? 0x200 : 0);
    const size_t bytes = u16 ? 2 : 1, samples = size_t(w) * h * ch;
    std::vector<unsigned char> in(samples * bytes);
    FILE* f = std::fopen(argv[2], "rb");
    if (!f || std::fread(in.data(), 1, in.size(), f) != in.size()) return 3;
    std::fclose(f);
    auto param = [&](int i) { return std::strtod(argv[9 + i], nullptr); };
    std::vector<unsigned char> out;
    RGBOOL ok = 0;
    if (op == "single" || op == "singleweighted") {
        out.resize(size_t(w) * h * bytes);
        ok = op == "single" ? _rg6_ImageToGrayScaleSingle(in.data(), w, h, ch, w * ch, out.data(), w, flags)
                            : _rg6_ImageToGrayScaleSingleWeighted(in.data(), w, h, ch, w * ch, out.data(), w,
                                                                  param(0), param(1), param(2), flags);
    } else if (op == "inplace" || op == "weighted") {
        ok = op == "inplace" ? _rg6_ImageToGrayScale(in.data(), w, h, ch, w * ch, flags)
                             : _rg6_ImageToGrayScaleWeighted(in.data(), w, h, ch, w * ch, param(0), param(1), param(2),
                                                             flags);
        out = in;
    } else if (op == "onebit") {
        const uint32_t stride = (w + 7) / 8;
        out.resize(size_t(stride) * h);
        ok = _rg6_GrayscaleTo1Bit(in.data(), w, h, w, out.data(), stride, uint32_t(param(0)), uint32_t(param(1)), flags);
    } else if (op == "threshold") {
        const uint32_t t = _rg6_GetGrayscaleTo1BitThreshold(in.data(), w, h, w, uint32_t(param(0)),
                                                            uint32_t(param(1)), flags);
        ok = _rg6_GetLastError() == 0;
        out.resize(4);
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(t >> (8 * i));
    } else if (op == "dither") {
        std::vector<unsigned char> pal;
        if (!ReadPalette(argv[9], pal)) return 3;
        out.resize(size_t(w) * h);
        ok = _rg6_RGBTo8BitDithered(in.data(), w, h, w * ch, out.data(), w, uint32_t(param(1)), pal.data(),
                                    uint32_t(param(2)), uint8_t(param(3)), flags);
    } else if (op == "palette") {
        out.assign(4 + 1024, 0);
        uint32_t count = 0;
        ok = _rg6_Get8BitPaletteFromRGB(in.data(), w, h, w * ch, uint32_t(param(0)), out.data() + 4, &count,
                                        flags | (ch == 4 ? 2 : 0));
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(count >> (8 * i));
    } else if (op == "mediancut") {
        out.assign(4 + 1024 + size_t(w) * h, 0);
        uint32_t count = 0;
        ok = _rg6_QuantizeRGBATo8Bit(in.data(), w, h, w * 4, out.data() + 1028, w, uint32_t(param(0)),
                                     out.data() + 4, 0, &count, flags);
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(count >> (8 * i));
    } else if (op == "to8") {
        out.resize(samples);
        ok = _rg6_Convert16bpcTo8bpc(reinterpret_cast<const uint16_t*>(in.data()), w, h, ch, uint32_t(param(0)),
                                     w * ch, out.data(), w * ch, flags & 1);
    } else if (op == "to16") {
        out.resize(samples * 2);
        ok = _rg6_Convert8bpcTo16bpc(in.data(), w, h, ch, w * ch, reinterpret_cast<uint16_t*>(out.data()), w * ch);
    } else if (op == "byteswap") {
        ok = _rg6_SwapByteOrderIn16bpcImage(reinterpret_cast<uint16_t*>(in.data()), w, h, ch, w * ch, 0);
        out = in;
    } else if (op == "unpack") {
        const uint32_t bpp = uint32_t(param(0)), pixels = w * 8 / bpp;
        out.resize(size_t(pixels) * h);
        ok = _rg6_UnpackBufferTo8Bit(in.data(), pixels, h, w, bpp, out.data(), pixels);
    } else if (op == "pack") {
        const uint32_t bpp = uint32_t(param(0)), stride = (w * bpp + 7) / 8;
        out.resize(size_t(stride) * h);
        ok = _rg6_Pack8BitBuffer(in.data(), w, h, w, out.data(), bpp, 1, stride, 0);
    } else if (op == "count" || op == "unused") {
        const uint32_t v = op == "count" ? _rg6_CountImageColors(in.data(), w, h, ch, w * ch, flags)
                                         : _rg6_FindFirstUnusedRGBColor(in.data(), w, h, ch, w * ch, flags);
        ok = _rg6_GetLastError() == 0;
        out.resize(4);
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
    } else if (op == "firstn") {
        const uint32_t n = uint32_t(param(0));
        out.assign(4 + size_t(n) * 4, 0);
        const uint32_t v = _rg6_GetFirstNColorsInRGB(in.data(), w, h, w * 3, n, out.data() + 4, flags);
        ok = _rg6_GetLastError() == 0;
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
    } else if (op == "bestfit") {
        std::vector<unsigned char> pal;
        if (!ReadPalette(argv[9], pal)) return 3;
        out.resize(size_t(w) * h);
        ok = _rg6_RGBTo8BitBestFit(in.data(), w, h, w * 3, out.data(), w, uint32_t(param(1)), pal.data(), flags);
    } else {
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
        return 1;
    }
    f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) return 4;
    std::fclose(f);
    return 0;
}

// Runs one filter export on a raw image and writes the raw result, for the
// comparison with independent implementations (crosscheck.py).
//   crosscheck_driver <op> <in> <out> <w> <h> <ch> <u8|u16|f64> <params...>
//   ops: blur <window> <amount> | median <window> | filter <window> <type> <q>
//        convolve <kw> <kh> <mode> <scale> <kernel.f64> | gauss <sigma x> <sigma y> <flags>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rastergem_filters.h"

namespace {

// Loads a raw sample file, runs the one filter that the op word names over it and writes the
// result back raw, with no header in either direction. main takes the sample size and the type
// bits from the same type word, checks the input length against w * h * ch * bytes, and only then
// calls the export. ReadAll serves both the image and the convolution kernel, and returns an empty
// vector for a file that cannot be opened, so a missing image is reported as a size mismatch
// unless the stated size is zero. Exit code 2 means bad arguments or input, 1 a failed filter or
// output file.
std::vector<char> ReadAll(const char* path)
{
    std::vector<char> data;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    return data;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 8) {
        std::fprintf(stderr, "usage: %s op in out w h ch type params...\n", argv[0]);
        return 2;
    }
    const std::string op = argv[1], type = argv[7];
    const uint32_t w = std::strtoul(argv[4], nullptr, 10), h = std::strtoul(argv[5], nullptr, 10),
                   ch = std::strtoul(argv[6], nullptr, 10);
    // A type word other than u8 and u16 counts as f64, with 8 bytes a sample and type bits 0x400.
    const uint32_t bytes = type == "u8" ? 1 : type == "u16" ? 2 : 8;
    const uint32_t typeBits = type == "u8" ? 0 : type == "u16" ? 0x200 : 0x400;
    std::vector<char> in = ReadAll(argv[2]);
    if (in.size() != static_cast<size_t>(w) * h * ch * bytes) {
        std::fprintf(stderr, "input size %zu does not match\n", in.size());
        return 2;
    }
    std::vector<char> out(in.size(), 0);
    // One mask bit per channel: ch = 3 gives (1 << 3) - 1 = 7. The stride counts samples, not
    // bytes.
    const uint32_t stride = w * ch, mask = (1u << ch) - 1u, flags = mask | typeBits;
    auto arg = [&](int i) { return argv[8 + i]; };
    RGBOOL ok = 0;
    if (op == "blur") {
        ok = _rg6_BlurImage(in.data(), w, h, ch, stride, out.data(), stride, std::atoi(arg(0)), std::atof(arg(1)), flags);
    } else if (op == "median") {
        ok = _rg6_MedianFilterImage(in.data(), w, h, ch, stride, out.data(), stride, std::atoi(arg(0)), 0.0, flags);
    } else if (op == "filter") {
        ok = _rg6_Filter(in.data(), w, h, ch, stride, out.data(), stride, std::atoi(arg(0)), std::atoi(arg(1)),
                         std::atoi(arg(2)), flags);
    } else if (op == "convolve") {
        std::vector<char> k = ReadAll(arg(4));
        // Only whole doubles count: a file of 76 bytes gives 9 values, and 72 bytes are copied.
        std::vector<double> kernel(k.size() / 8);
        std::memcpy(kernel.data(), k.data(), kernel.size() * 8);
        ok = _rg6_Convolve(in.data(), w, h, ch, stride, out.data(), stride, std::atoi(arg(2)), std::atof(arg(3)),
                           kernel.data(), std::atoi(arg(0)), std::atoi(arg(1)), flags);
    } else if (op == "gauss") {
        // The caller's own flags replace the mask here; base 0 lets them be written as 0x7 or 7.
        ok = _rg6_GaussianBlurImage(in.data(), w, h, ch, stride, out.data(), stride, std::atof(arg(0)),
                                    std::atof(arg(1)), static_cast<uint32_t>(std::strtoul(arg(2), nullptr, 0)) | typeBits);
    } else {
        std::fprintf(stderr, "unknown op %s\n", op.c_str());
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
        return 1;
    }
    FILE* f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size()) return 1;
    std::fclose(f);
    return 0;
}

// Runs the seam carver's steps for seam_carve_check.py on raw files:
//   energy W H C in out                                   the colour Sobel map (uint16)
//   cost W H C in mask|- out                              the first pass's cost (int32)
//   carve W H C delta penalty flags seed in mask|- out    the export's output; prints its code
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/rand15.h"
#include "filters/sobel.h"
#include "geometry/seam_carve.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

using namespace Rastergem;

// Lets a script run stages of the seam carver separately on raw, headerless files and compare the
// results with its own. The command picks one branch of main, which loads the input, runs that
// stage and writes the samples in the machine's own byte order. Exit codes tell failures apart: 2
// for a bad command line, 3 for a refused Sobel pass and 4 for a failed cost pass.
static std::vector<uint8_t> Read(const char* path)
{
    std::vector<uint8_t> v;
    // An empty result stands for "no mask", which main tests with empty().
    if (std::strcmp(path, "-") == 0) return v;
    FILE* f = std::fopen(path, "rb");
    if (!f) return v;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
    std::fclose(f);
    return v;
}

static void Write(const char* path, const void* data, size_t n)
{
    FILE* f = std::fopen(path, "wb");
    std::fwrite(data, 1, n, f);
    std::fclose(f);
}

int main(int argc, char** argv)
{
    if (argc < 7) return 2;
    const std::string cmd = argv[1];
    const uint32_t W = uint32_t(std::atoi(argv[2])), H = uint32_t(std::atoi(argv[3])), C = uint32_t(std::atoi(argv[4]));
    if (cmd == "energy") {
        const std::vector<uint8_t> in = Read(argv[5]);
        std::vector<uint16_t> e(size_t(W) * H);
        CRGSobelFilter<uint8_t, uint16_t, int> sobel;
        if (!sobel.Filter(in.data(), W, H, C, W * C, e.data(), W, kSobelColour)) return 3;
        Write(argv[6], e.data(), e.size() * 2);
        return 0;
    }
    if (cmd == "cost" && argc >= 8) {
        const std::vector<uint8_t> in = Read(argv[5]), mask = Read(argv[6]);
        SeamBuffers b;
        b.width = W, b.height = H, b.stride = W, b.channels = C;
        b.energy.resize(size_t(W) * H);
        b.cost.resize(size_t(W) * H);
        CRGSobelFilter<uint8_t, uint16_t, int> sobel;
        if (!sobel.Filter(in.data(), W, H, C, W * C, b.energy.data(), W, kSobelColour)) return 3;
        if (!mask.empty()) {
            b.bias.resize(size_t(W) * H);
            // Mask value 128 is neutral. 255 gives 127 * 255 = 32385 and 0 gives -128 * 255 =
            // -32640, so the cast to a signed type must come before the subtraction.
            for (size_t i = 0; i < b.bias.size(); ++i) b.bias[i] = (int32_t(mask[i]) - 128) * 255;
        }
        CRGSeamCarver carver(true);
        // A nonzero result means failure here, the opposite of the Sobel call above.
        if (carver.ComputeCost(b)) return 4;
        Write(argv[7], b.cost.data(), b.cost.size() * 4);
        return 0;
    }
    if (cmd == "carve" && argc >= 12) {
        const int32_t delta = std::atoi(argv[5]);
        const uint32_t penalty = uint32_t(std::atoi(argv[6])), flags = uint32_t(std::atoi(argv[7]));
        const uint32_t seed = uint32_t(std::strtoul(argv[8], nullptr, 10));
        const std::vector<uint8_t> in = Read(argv[9]), mask = Read(argv[10]);
        // Delta may be negative, so the sum is made in 64 bits: 100 with -20 gives 80.
        const uint32_t outW = uint32_t(int64_t(W) + delta);
        std::vector<uint8_t> out(size_t(outW) * C * H, 0);
        // Seeding just before the carve makes a run repeatable for a given seed.
        SeedRand15(seed);
        const RGBOOL ok = _rg6_SeamCarve(in.data(), W, H, C, W * C, mask.empty() ? nullptr : mask.data(), W,
                                         out.data(), outW * C, delta, penalty, flags);
        // A refused carve still exits with 0 and writes the output, so the caller must read the
        // printed code.
        std::printf("%d %u\n", ok, _rg6_GetLastError());
        Write(argv[11], out.data(), out.size());
        return 0;
    }
    return 2;
}

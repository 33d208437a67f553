// Runs the noise or statistics exports on raw input for noise_stats_crosscheck.py:
//   noise_stats_driver noise IN OUT w h channels kind variance mean shared flags seed
//   noise_stats_driver stats IN OUT w h channels flags
// noise writes the noised image; stats writes channels deviations, then the
// means the deviation call gave, then those of the mean call (8 doubles each,
// entries not written stay NaN). Exit 2 when an export failed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/rand15.h"
#include "rastergem.h"
#include "rastergem_noise.h"
#include "filters/tests/DriverFiles.h"

namespace {

using driverfiles::ReadAll;
using driverfiles::WriteAll;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) return 1;
    const std::string op = argv[1];
    std::vector<uint8_t> in = ReadAll(argv[2]);
    auto U = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[4 + i], nullptr, 10)); };
    auto D = [&](int i) { return std::strtod(argv[4 + i], nullptr); };
    const uint32_t w = U(0), h = U(1), ch = U(2);
    if (op == "noise") {
        const uint32_t kind = U(3), shared = U(6), flags = U(7);
        Rastergem::SeedRand15(U(8));
        const uint32_t stride = w * ch;
        if (!_rg6_AddNoise(in.data(), w, h, ch, stride, kind, D(4), D(5), shared, flags)) {
            std::fprintf(stderr, "noise failed: %u\n", _rg6_GetLastError());
            return 2;
        }
        WriteAll(argv[3], in.data(), in.size());
        return 0;
    }
    const uint32_t flags = U(3);
    std::vector<double> out(24, std::nan(""));
    if (!_rg6_FindImageStandardDeviation(in.data(), w, h, ch, w * ch, out.data(), out.data() + 8, flags) ||
        !_rg6_FindImageMean(in.data(), w, h, ch, w * ch, out.data() + 16, flags)) {
        std::fprintf(stderr, "stats failed: %u\n", _rg6_GetLastError());
        return 2;
    }
    WriteAll(argv[3], out.data(), out.size() * sizeof(double));
    return 0;
}

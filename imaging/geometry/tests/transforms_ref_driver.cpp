// Prints what the displacement transforms and their pass give, for
// transforms_check.py to compare with its numpy transcription.
//   transforms_ref_driver map KIND W H P1 P2 ...   lines "x y sx sy ok" on a grid
//   transforms_ref_driver noise W H SX SY          Perlin values N(x, y) of a Perlin displacement's noise
//   transforms_ref_driver marble W H T SX SY       the marble's noise value and mapped point per pixel
//   transforms_ref_driver glass W H BW BH E D F K S A   the glass block's tiles, then "x y sx sy" per point
//   transforms_ref_driver process W H CH MODE FLAGS OUT [smooth]   source, map and result of a spin + wave pass
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pool.h"
#include "core/thread_state.h"
#include "geometry/transforms/xform.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"
#include "core/rand15.h"

using namespace Rastergem;

namespace {
double Arg(char** argv, int argc, int i) { return i < argc ? std::atof(argv[i]) : 0.0; }

bool Add(const std::string& kind, uint32_t w, uint32_t h, char** a, int n)
{
    auto d = [&](int i) { return Arg(a, n, i); };
    auto s = [&](int i) { return static_cast<int32_t>(d(i)); };
    auto u = [&](int i) { return static_cast<uint32_t>(d(i)); };
    if (kind == "lens") return _rg6_AddLensTransform(w, h, d(0), s(1), s(2));
    if (kind == "pinch") return _rg6_AddPinchTransform(w, h, d(0), d(1), s(2), s(3));
    if (kind == "attractor") return _rg6_AddPointAttractorTransform(w, h, d(0), s(1), s(2), u(3), d(4));
    if (kind == "wow") return _rg6_AddWowTransform(w, h, d(0), u(1));
    if (kind == "ripple") return _rg6_AddRippleTransform(w, h, d(0), d(1), d(2), d(3), d(4), u(5));
    if (kind == "spin") return _rg6_AddSpinTransform(w, h, d(0), d(1), s(2), s(3));
    if (kind == "spinwave") return _rg6_AddSpinWaveTransform(w, h, d(0), d(1), d(2), s(3), s(4));
    if (kind == "ellipse") return _rg6_AddEllipticalTransform(w, h, d(0), d(1), s(2), s(3), s(4));
    if (kind == "offset") return _rg6_AddOffsetTransform(w, h, d(0), d(1), u(2));
    if (kind == "lineslice") return _rg6_AddLineSliceTransform(w, h, s(0), s(1), u(2));
    if (kind == "zigzag") return _rg6_AddZigZagTransform(w, h, d(0), s(1), u(2));
    if (kind == "wave") return _rg6_AddWaveTransform(w, h, d(0), d(1), u(2));
    if (kind == "polygon") {
        std::vector<int32_t> pts;
        for (int i = 1; i < n; ++i) pts.push_back(s(i));
        return _rg6_AddPolygonTransform(w, h, pts.data(), uint32_t(pts.size() / 2), u(0));
    }
    if (kind == "bump") {
        // A map of mw x mh from a fixed rule, also known to the checker.
        static std::vector<uint8_t> map;
        const uint32_t mw = u(1), mh = u(2);
        map.resize(size_t(mw) * mh);
        for (uint32_t j = 0; j < mh; ++j)
            for (uint32_t i = 0; i < mw; ++i) map[j * mw + i] = uint8_t((i * 37 + j * 91 + i * j * 7) & 255);
        return _rg6_AddBumpMapDisplacementTransform(w, h, d(0), map.data(), mw, mh);
    }
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const std::string cmd = argv[1];
    if (cmd == "map" && argc >= 5) {
        // Several transforms may follow, separated by "+": KIND W H ... + KIND W H ...
        const uint32_t w = std::atoi(argv[3]), h = std::atoi(argv[4]);
        int i = 2;
        while (i < argc) {
            int j = i + 3;
            while (j < argc && std::strcmp(argv[j], "+") != 0) ++j;
            if (!Add(argv[i], std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), argv + i + 3, j - i - 3)) {
                std::printf("refused %u\n", _rg6_GetLastError());
                return 0;
            }
            i = j + 1;
        }
        ThreadState* ts = GetThreadState();
        // Positions inside, on and beyond the image, quarter steps.
        for (int yi = -8; yi <= int(h) * 4 + 8; yi += 3)
            for (int xi = -8; xi <= int(w) * 4 + 8; xi += 3) {
                double x = xi / 4.0, y = yi / 4.0;
                const bool ok = MapThroughList(ts->transforms, x, y);
                std::printf("%.17g %.17g %.17g %.17g %d\n", xi / 4.0, yi / 4.0, x, y, ok ? 1 : 0);
            }
        return 0;
    }
    if (cmd == "noise" && argc >= 6) {
        const uint32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
        Rastergem::SeedRand15(1234);
        if (!_rg6_AddPerlinDisplacementTransform(w, h, 1.5, std::atof(argv[4]), std::atof(argv[5]))) return 1;
        ThreadState* ts = GetThreadState();
        auto* t = static_cast<CRGImgTransform::CPerlinDispPoints*>(ts->transforms[0].get());
        for (int y = -1; y <= int(h); ++y)
            for (int x = -1; x <= int(w); ++x) {
                double sx = x, sy = y;
                t->MapPoint(x, y, &sx, &sy);
                std::printf("%d %d %.17g %.17g %.17g\n", x, y, t->N(x, y), sx, sy);
            }
        return 0;
    }
    if (cmd == "marble" && argc >= 7) {
        // transforms_ref_driver marble W H TURBULENCE SX SY: noise value and mapped point per pixel.
        const uint32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
        if (!_rg6_AddMarbleTransform(w, h, std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]))) return 1;
        auto* t = static_cast<CRGImgTransform::CMarblePoints*>(GetThreadState()->transforms[0].get());
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                double sx = x, sy = y;
                t->MapPoint(x, y, &sx, &sy);
                std::printf("%u %u %.17g %.17g %.17g\n", x, y, t->noise.Noise(x / t->scaleX, y / t->scaleY, 0), sx, sy);
            }
        return 0;
    }
    if (cmd == "glass" && argc >= 12) {
        // Every tile as "tile I V V ...", then mapped points on a grid reaching past the image.
        const uint32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]);
        if (!_rg6_AddGlassBlockTransform(w, h, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                                         std::atoi(argv[7]), std::atoi(argv[8]), std::atof(argv[9]),
                                         std::atof(argv[10]), std::atof(argv[11])))
            return 1;
        auto* t = static_cast<CRGImgTransform::CGlassBlock*>(GetThreadState()->transforms[0].get());
        std::printf("tiles %zu %u %u %u\n", t->tiles.size(), t->tileWidth, t->tileHeight, t->blocksPerRow);
        for (size_t i = 0; i < t->tiles.size(); ++i) {
            std::printf("tile %zu", i);
            for (uint32_t k = 0; k < t->tileWidth * t->tileHeight; ++k) std::printf(" %u", t->tiles[i][k]);
            std::printf("\n");
        }
        for (double y = -3; y <= h + 2; y += 0.75)
            for (double x = -3; x <= w + 2; x += 0.75) {
                double sx = x, sy = y;
                t->MapPoint(x, y, &sx, &sy);
                std::printf("%.17g %.17g %.17g %.17g\n", x, y, sx, sy);
            }
        return 0;
    }
    if (cmd == "process" && argc >= 8) {
        const uint32_t w = std::atoi(argv[2]), h = std::atoi(argv[3]), ch = std::atoi(argv[4]);
        const uint32_t mode = std::strtoul(argv[5], nullptr, 0), flags = std::strtoul(argv[6], nullptr, 0);
        const bool dbl = (flags & 0x600) == 0x400;
        _rg6_Initialize("ref");
        _rg6_AddSpinTransform(w, h, w * 0.45, 70, 3, -2);
        _rg6_AddWaveTransform(w, h, 4, 3, 0);
        std::vector<uint8_t> src(size_t(w) * h * ch);
        uint32_t state = 12345;
        const bool smooth = argc > 8 && std::strcmp(argv[8], "smooth") == 0;
        for (size_t i = 0; i < src.size(); ++i) {
            const uint32_t x = uint32_t(i / ch % w), y = uint32_t(i / ch / w);
            src[i] = smooth ? uint8_t(x * 3 + y * 2 + (i % ch) * 20)
                            : uint8_t((state = state * 1103515245u + 12345u) >> 24);
        }
        std::vector<uint8_t> out(src.size(), 0x5A), bg = {200, 10, 77, 3};
        std::vector<double> srcd(src.begin(), src.end()), outd(src.size(), 90.0), bgd = {200.5, 10.25, 77, 3};
        uint32_t ok;
        if (dbl)
            ok = _rg6_TransformProcess(srcd.data(), w, h, ch, w * ch, outd.data(), w * ch, mode, bgd.data(), flags);
        else
            ok = _rg6_TransformProcess(src.data(), w, h, ch, w * ch, out.data(), w * ch, mode, bg.data(), flags);
        if (!ok) return 3;
        FILE* f = std::fopen(argv[7], "wb");
        if (!f) return 4;
        std::fwrite(src.data(), 1, src.size(), f);
        ThreadState* ts = GetThreadState();
        std::vector<double> map;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                double sx = x, sy = y;
                const bool good = MapThroughList(ts->transforms, sx, sy);
                map.push_back(sx);
                map.push_back(sy);
                map.push_back(good ? 1 : 0);
            }
        std::fwrite(map.data(), sizeof(double), map.size(), f);
        if (dbl) std::fwrite(outd.data(), sizeof(double), outd.size(), f);
        else std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        return 0;
    }
    return 2;
}

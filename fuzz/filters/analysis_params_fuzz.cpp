// Fuzz target: the analysis exports with parameters taken from the input. A
// selector byte picks the operation; the rest of the input is read as its
// arguments and point or parameter arrays (any bit pattern: NaN, infinities,
// huge values). Sizes are kept small so every read and write is checked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzInput.h"

#include "core/platform.h"
#include "rastergem.h"

namespace {
using fuzzinput::Reader;

// dbl must agree with P, as it selects the export that will read the array. Both branches are
// compiled for either P, hence the casts.
template <class P>
void Hull(Reader& r, bool dbl)
{
    // Takes whole points until fewer bytes than one point remain, with a cap of 4096. An empty
    // list is still passed on.
    std::vector<P> pts;
    while (r.n >= sizeof(P) && pts.size() < 4096) pts.push_back(r.Get<P>());
    RGHGLOBAL block = nullptr;
    // Set to zero beforehand, but compared only after a successful call.
    uint32_t n = 0;
    const RGBOOL ok = dbl ? _rg6_GetConvexHullXYdouble(reinterpret_cast<const RGDoublePoint*>(pts.data()),
                                                       static_cast<uint32_t>(pts.size()), &block, &n)
                          : _rg6_GetConvexHull(reinterpret_cast<const RGPoint*>(pts.data()),
                                               static_cast<uint32_t>(pts.size()), &block, &n);
    if (ok) {
        // A hull picks its corners from the given points, so a larger count is treated as a
        // failure and stops the run.
        if (n > pts.size()) __builtin_trap();
        // The export allocates the block and the caller has to release it, or repeated runs would
        // pile up memory.
        Rastergem::plat::GlobalFreeBlock(block);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    switch (r.Get<uint8_t>() % 6) {
    case 0: Hull<RGPoint>(r, false); break;
    case 1: Hull<RGDoublePoint>(r, true); break;
    case 2: {
        // order goes up to 41 and ctrl only to 39, so orders larger than the number of control
        // points occur, as do zero counts.
        const uint32_t out = r.Get<uint16_t>() % 600, ctrl = r.Get<uint8_t>() % 40, order = r.Get<uint8_t>() % 42;
        // Each vector holds three coordinate arrays end to end, starting at 0, ctrl and 2 * ctrl,
        // or at 0, out and 2 * out for the results. The extra element keeps the output non-empty
        // when out is 0.
        std::vector<double> c(size_t(ctrl) * 3), o(size_t(out) * 3 + 1);
        for (auto& v : c) v = r.Get<double>();
        _rg6_Get3DSplinePoints(out, ctrl, order, c.data(), c.data() + ctrl, c.data() + 2 * ctrl, o.data(),
                               o.data() + out, o.data() + 2 * out);
        break;
    }
    case 3: {
        // The shifts give sides of 4, 8, 16 or 32, always powers of two.
        const uint32_t w = 4u << (r.Get<uint8_t>() % 4), h = 4u << (r.Get<uint8_t>() % 4), type = r.Get<uint8_t>() % 18;
        double p[4];
        for (double& v : p) v = r.Get<double>();
        std::vector<double> grid(size_t(w) * h * 2);
        // Grid values are small whole numbers from -128 to 127, so any NaN or infinity among the
        // inputs comes from the four filter parameters.
        for (auto& v : grid) v = r.Get<int8_t>();
        _rg6_FFTFilter(grid.data(), w, h, type, p);
        std::vector<uint8_t> img(size_t(w) * h);
        _rg6_FFTToGrayscale(img.data(), grid.data(), w, h, w, r.Get<uint8_t>() % 3, r.Get<uint8_t>() & 1, 0);
        // Works on the same grid that the filter and the grey image used, so it has to come last.
        _rg6_FFTTransformInverse(w, h, grid.data());
        break;
    }
    case 4: {
        // Polygon points: the convexity test and the polygon transform, whose
        // span table wraps the points' hull, over a small image.
        const uint32_t n = r.Get<uint8_t>() % 40, w = r.Get<uint8_t>() % 33, h = r.Get<uint8_t>() % 33;
        std::vector<int32_t> pts(size_t(n) * 2 + 2);
        // One bit per coordinate chooses between the full 32-bit range and -128..127, mixing far
        // and near points in one polygon.
        for (auto& v : pts) v = r.Get<uint8_t>() & 1 ? r.Get<int32_t>() : r.Get<int8_t>();
        _rg6_PolygonIsConvex(n ? pts.data() : nullptr, n);
        // The transform list lives outside this function. It is cleared before and after, so that
        // one input's transforms can't act on the next.
        _rg6_ClearAllTransforms();
        // The sizes are tested after the call, so zero sizes still reach the add and only the
        // processing is skipped.
        if (_rg6_AddPolygonTransform(w, h, n ? pts.data() : nullptr, n, r.Get<uint8_t>() % 7) && w && h) {
            std::vector<uint8_t> src(size_t(w) * h, 77), dst(size_t(w) * h), bg(4, 0);
            _rg6_TransformProcess(src.data(), w, h, 1, w, dst.data(), w, 0, bg.data(), 0x100000);
        }
        _rg6_ClearAllTransforms();
        break;
    }
    default: {
        const uint32_t w = r.Get<uint8_t>() % 24, h = r.Get<uint8_t>() % 24, ch = r.Get<uint8_t>() % 6;
        const uint32_t count = r.Get<uint8_t>() % 8, mode = r.Get<uint8_t>() % 3, flags = r.Get<uint8_t>();
        // All four are read even though the radial fill uses only a, so the colours and positions
        // start at the same input offset for both fills.
        const double a = r.Get<double>(), b = r.Get<double>(), c = r.Get<double>(), d = r.Get<double>();
        const double exponent = r.Get<double>();
        std::vector<uint8_t> colours(size_t(count) * 4 + 1);
        std::vector<double> positions(count + 1);
        for (auto& v : colours) v = r.Get<uint8_t>();
        for (auto& v : positions) v = r.Get<double>();
        // A channel count of 0 is sized as 1, and the extra byte keeps the buffer from being empty
        // when a side is 0.
        std::vector<uint8_t> img(size_t(w) * h * (ch ? ch : 1) + 1);
        const int32_t stride = static_cast<int32_t>(w * ch);
        // Bit 7 chooses the radial or the linear fill, and bit 0 goes on to the call as its last
        // argument.
        if (flags & 0x80)
            _rg6_GradientFillImageRadial(img.data(), w, h, int32_t(ch), stride, a, r.Get<uint8_t>(), r.Get<uint8_t>(),
                                         colours.data(), positions.data(), count, mode, exponent, flags & 1);
        else
            _rg6_GradientFillImageLinear(img.data(), w, h, int32_t(ch), stride, a, b, c, d, colours.data(),
                                         positions.data(), count, mode, exponent, flags & 1);
    }
    }
    // The cases break instead of returning, so this runs for every selector.
    _rg6_ThreadExit();
    return 0;
}

// Fuzz target: a transform list of every kind from fuzzed parameters (laid out
// for sizes other than the image's too), the pass over a small exactly-sized
// image in bytes and doubles, the dimensions, and the perspective warp with
// fuzzed quadrilaterals and methods.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rastergem_core.h"
#include "rastergem_geometry.h"
#include "fuzz/FuzzInput.h"

namespace {
// Turns the input bytes into a list of up to five transforms, runs that list over a small image,
// then warps a second image between two quadrilaterals. Reader supplies all parameters in
// sequence, so adding or removing a read shifts the meaning of every byte after it. The list lives
// in the library rather than in a local object: the Add calls append to it, the dimension query
// and the pass use it, and it has to be cleared around them. The warp takes its own corner points
// instead.
struct Reader : fuzzinput::Reader {
    // Any bit pattern half of the time, else a value of moderate size.
    double D()
    {
        // The low bit picks the form. An odd byte takes a raw double, which may be NaN or
        // infinite; an even one takes a 16-bit value in sixteenths, so 24 becomes 1.5 and the
        // range is -2048 to just under 2048.
        const uint8_t kind = Get<uint8_t>();
        if (kind & 1) return Get<double>();
        return double(Get<int16_t>()) / 16.0;
    }
};

int32_t RG_CALL User(double x, double y, double* sx, double* sy, RGUserValue user)
{
    *sx = x * (double(user & 7) / 4.0) - y;
    *sy = y + x / 3;
    // Bit 3 of user makes the callback report failure, while the low three bits scale x. With user
    // = 10 the scale is 2 / 4 = 0.5 and the result is 0.
    return (user & 8) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    const uint32_t w = r.Get<uint8_t>() % 24 + 1, h = r.Get<uint8_t>() % 24 + 1, ch = r.Get<uint8_t>() % 4 + 1;
    // Transforms left from an earlier run would otherwise join this list and make the result
    // depend on more than the current input.
    _rg6_ClearAllTransforms();
    std::vector<uint8_t> bump(64);
    for (auto& b : bump) b = r.Get<uint8_t>();
    const uint32_t count = r.Get<uint8_t>() % 6;
    // Stops early once the input is used up, so short inputs give short lists.
    for (uint32_t i = 0; i < count && r.n > 0; ++i) {
        // Laid out for the image or for another size (up to 64 x 64, 0 included).
        const uint8_t sizeSel = r.Get<uint8_t>();
        // With the top bit set the low six bits are the width and another byte gives the height:
        // 0x85 means width 5, and 0x80 means width 0. Otherwise no extra byte is read.
        const uint32_t tw = sizeSel & 0x80 ? (sizeSel & 63) : w, th = sizeSel & 0x80 ? r.Get<uint8_t>() % 65 : h;
        switch (r.Get<uint8_t>() % 19) {
        case 0: _rg6_AddBumpMapDisplacementTransform(tw, th, r.D(), bump.data(), r.Get<uint8_t>() % 9, r.Get<uint8_t>() % 8); break;
        case 1: _rg6_AddEllipticalTransform(tw, th, r.D(), r.D(), r.Get<int32_t>(), r.Get<int32_t>(), r.Get<int32_t>() % 4); break;
        case 2:
            _rg6_AddGlassBlockTransform(tw, th, r.Get<uint8_t>(), r.Get<uint8_t>(), r.Get<uint8_t>() % 9,
                                        r.Get<uint8_t>() % 9, r.Get<uint8_t>() & 1, r.D(), r.D(), r.D());
            break;
        case 3: _rg6_AddLensTransform(tw, th, r.D(), r.Get<int32_t>(), r.Get<int32_t>()); break;
        case 4: _rg6_AddLineSliceTransform(tw, th, r.Get<int32_t>(), r.Get<int32_t>(), r.Get<uint8_t>() % 3); break;
        case 5: _rg6_AddMarbleTransform(tw, th, r.D(), r.D(), r.D()); break;
        case 6: _rg6_AddOffsetTransform(tw, th, r.D(), r.D(), r.Get<uint8_t>() % 5); break;
        case 7: _rg6_AddPerlinDisplacementTransform(tw, th, r.D(), r.D(), r.D()); break;
        case 8: _rg6_AddPinchTransform(tw, th, r.D(), r.D(), r.Get<int32_t>(), r.Get<int32_t>()); break;
        case 9: _rg6_AddPointAttractorTransform(tw, th, r.D(), r.Get<int32_t>(), r.Get<int32_t>(), r.Get<uint8_t>() % 8, r.D()); break;
        case 10: {
            const uint32_t n = r.Get<uint8_t>() % 12;
            std::vector<int32_t> pts(size_t(n) * 2);
            for (auto& v : pts) v = r.Get<uint8_t>() & 1 ? r.Get<int32_t>() : r.Get<int8_t>();
            // An empty polygon is passed as a null pointer with a count of 0; otherwise pts holds
            // two values per point.
            _rg6_AddPolygonTransform(tw, th, n ? pts.data() : nullptr, n, r.Get<uint8_t>() % 7);
            break;
        }
        case 11: _rg6_AddRandomTransform(tw, th, r.D()); break;
        case 12: _rg6_AddRippleTransform(tw, th, r.D(), r.D(), r.D(), r.D(), r.D(), r.Get<uint8_t>() % 6); break;
        case 13: _rg6_AddSpinTransform(tw, th, r.D(), r.D(), r.Get<int32_t>(), r.Get<int32_t>()); break;
        case 14: _rg6_AddSpinWaveTransform(tw, th, r.D(), r.D(), r.D(), r.Get<int32_t>(), r.Get<int32_t>()); break;
        case 15: _rg6_AddUserTransform(tw, th, &User, r.Get<uint8_t>()); break;
        case 16: _rg6_AddWaveTransform(tw, th, r.D(), r.D(), r.Get<uint8_t>() % 5); break;
        case 17: _rg6_AddWowTransform(tw, th, r.D(), r.Get<uint8_t>() % 3); break;
        case 18: _rg6_AddZigZagTransform(tw, th, r.D(), r.Get<int8_t>(), r.Get<uint8_t>() % 3); break;
        }
    }
    double dims[4];
    _rg6_GetTransformDimensions(int32_t(w), int32_t(h), &dims[0], &dims[1], &dims[2], &dims[3]);

    const uint32_t mode = r.Get<uint8_t>() & 15, flags = r.Get<uint8_t>() & 1 ? 0x400 : 0;
    // Strides count samples, not bytes, and carry 0 to 2 samples of padding: w = 10 and ch = 3
    // give 30 to 32. The same numbers therefore size both the double and the byte buffers below.
    const uint32_t ss = w * ch + r.Get<uint8_t>() % 3, ds = w * ch + r.Get<uint8_t>() % 3;
    if (flags & 0x400) {
        std::vector<double> src(size_t(ss) * h), dst(size_t(ds) * h), bg(ch);
        // The doubles hold whole values from 0 to 255, the same range as the byte branch.
        for (auto& v : src) v = r.Get<uint8_t>();
        for (auto& v : bg) v = r.Get<uint8_t>();
        _rg6_TransformProcess(src.data(), w, h, ch, ss, dst.data(), ds, mode, bg.data(), flags | 0x100000);
    } else {
        std::vector<uint8_t> src(size_t(ss) * h), dst(size_t(ds) * h), bg(ch);
        for (auto& v : src) v = r.Get<uint8_t>();
        for (auto& v : bg) v = r.Get<uint8_t>();
        _rg6_TransformProcess(src.data(), w, h, ch, ss, dst.data(), ds, mode, bg.data(), 0x100000);
    }
    _rg6_ClearAllTransforms();

    // The warp: quadrilaterals anywhere (near the int32 limits too), every method and depth.
    int32_t sq[8], dq[8];
    // An odd selector byte takes a full 32-bit coordinate, an even one a value from -128 to 127
    // near the small image.
    for (int i = 0; i < 8; ++i) sq[i] = r.Get<uint8_t>() & 1 ? r.Get<int32_t>() : r.Get<int8_t>();
    for (int i = 0; i < 8; ++i) dq[i] = r.Get<uint8_t>() & 1 ? r.Get<int32_t>() : r.Get<int8_t>();
    const uint32_t bpp = (r.Get<uint8_t>() % 3 + 1) * 8, method = r.Get<uint8_t>() % 5;
    const uint32_t dw = r.Get<uint8_t>() % 24 + 1, dh = r.Get<uint8_t>() % 24 + 1;
    // Four bytes a pixel hold every depth chosen above, as the strides passed need at most three.
    std::vector<uint8_t> wsrc(size_t(w) * 4 * h, 0x80), wdst(size_t(dw) * 4 * dh);
    _rg6_PolygonWarpImage(wsrc.data(), w, h, w * (bpp / 8), wdst.data(), dw, dh, dw * (bpp / 8), sq, dq, bpp, nullptr,
                          0, method, 0x100000);
    return 0;
}

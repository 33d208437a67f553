// One run of each edge-aware, multiscale, directional and adaptive export on
// fixed small images, shared by the native tests and the PE tests: both run the
// exports through the same table and compare the outputs' hashes with
// kEdgeCaseHashes, so the DLL gives what the native build gives.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "rastergem.h"
#include "rastergem_adaptive.h"
#include "rastergem_directional.h"
#include "rastergem_guided.h"
#include "rastergem_multiscale.h"

namespace edge_cases {

// Calls eleven filter exports through a table of function pointers on small generated images and
// reduces the outputs to ten 64-bit hashes, since decompose and recompose share one. The pointer
// types are taken from the header declarations, so a signature change reaches the table by itself.
// Bytes makes the inputs, Run feeds them through the table case by case, and Hash condenses what
// comes out. The order of the cases in Run is the order of the recorded hashes, so a new case
// needs its hash at the same position.
struct Exports {
    decltype(&_rg6_GuidedFilter) guided;
    decltype(&_rg6_CrossBilateralFilterImage) crossBilateral;
    decltype(&_rg6_LocalHistogramEnhancement) localEnhancement;
    decltype(&_rg6_MultiscaleDecompose) decompose;
    decltype(&_rg6_MultiscaleRecompose) recompose;
    decltype(&_rg6_MultiscaleDenoise) denoise;
    decltype(&_rg6_MotionBlur) motion;
    decltype(&_rg6_RadialBlur) radial;
    decltype(&_rg6_ZoomBlur) zoom;
    decltype(&_rg6_AdaptiveDWMTMFilter) dwmtm;
    decltype(&_rg6_AdaptiveUnsharpMask) usm;
    // Run calls the pointers without testing them, so a table filled at run time has to pass this
    // check first.
    bool Complete() const
    {
        return guided && crossBilateral && localEnhancement && decompose && recompose && denoise && motion && radial &&
               zoom && dwmtm && usm;
    }
};

// Takes each byte by xor and then a multiplication that wraps at 64 bits, so the order of bytes
// matters. Passing an earlier result as h chains several buffers into one hash; an empty buffer
// returns h unchanged.
inline uint64_t Hash(const void* data, size_t size, uint64_t h = 1469598103934665603ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Hashes the stored bytes of the elements, so for floats a difference in the last bit, or -0
// against 0, changes the result.
template <class T>
uint64_t Hash(const std::vector<T>& v)
{
    return Hash(v.data(), v.size() * sizeof(T));
}

// Bytes from a fixed linear congruential sequence, smoothed a little so that
// the filters see structure as well as noise.
inline std::vector<uint8_t> Bytes(uint32_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    uint32_t s = seed;
    for (uint32_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        // Both terms lie in 0..127, so the sum is at most 254 and the cast cannot wrap. The ramp
        // climbs by 7 and folds at 128: i = 18 gives 126, i = 19 gives 5. The top byte of s is
        // used because the low bits of such a sequence repeat after few steps.
        v[i] = uint8_t((s >> 24) / 2 + (i * 7 % 128));
    }
    return v;
}

// The hash of every call's output in order; a failed call contributes 0.
inline std::vector<uint64_t> Run(const Exports& e)
{
    // Each case pushes exactly one value even when its call fails, which keeps later results at
    // their positions.
    std::vector<uint64_t> hashes;
    const uint32_t w = 24, h = 18, ch = 3;
    const std::vector<uint8_t> img = Bytes(w * h * ch, 5), guide8 = Bytes(w * h, 9);
    {
        std::vector<float> in(w * h * ch), g(w * h * ch), out(w * h * ch);
        // The guide is the same image in another order: 5 shares no factor with the 1296 samples,
        // so each sample is used once. Index 1 reads sample 5, index 260 reads 1300 % 1296 = 4.
        for (uint32_t i = 0; i < w * h * ch; ++i) in[i] = img[i] / 255.0f, g[i] = img[(i * 5) % (w * h * ch)] / 255.0f;
        const bool ok = e.guided(in.data(), w, h, ch, w * ch, g.data(), w * ch, out.data(), w * ch, 2, 0.1, 0x600);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint8_t> out(w * h);
        // With stride w, the first 24 * 18 bytes of the interleaved image are read here as a
        // single plane.
        const bool ok = e.crossBilateral(img.data(), w, h, w, guide8.data(), out.data(), w, 3.0, 0.15, 0);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint8_t> out(w * h * ch, 0);
        const double mean[3] = {100, 110, 120}, dev[3] = {30, 30, 30};
        const bool ok = e.localEnhancement(img.data(), w, h, ch, w * ch, out.data(), w * ch, 5, mean, dev, 0.9, 0.1,
                                           1.5, 1.8, 0x7);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        const uint32_t levels = 3;
        std::vector<std::vector<uint8_t>> layers(levels + 1, std::vector<uint8_t>(w * h));
        std::vector<void*> ptrs;
        for (auto& l : layers) ptrs.push_back(l.data());
        bool ok = e.decompose(guide8.data(), w, h, w, levels, ptrs.data(), w, 0);
        uint64_t hh = 1469598103934665603ull;
        // The layer hashes are chained, and the rebuilt plane continues from hh, so one value
        // covers both directions. The layers are hashed before recompose gets their pointers.
        for (auto& l : layers) hh = Hash(l.data(), l.size(), hh);
        std::vector<uint8_t> back(w * h);
        ok = ok && e.recompose(ptrs.data(), w, h, w, levels + 1, back.data(), w, 0);
        hashes.push_back(ok ? Hash(back.data(), back.size(), hh) : 0);
    }
    {
        const uint32_t n = 128;
        std::vector<uint8_t> in = Bytes(n * n, 3), out(n * n);
        const bool ok = e.denoise(in.data(), n, n, 1, n, out.data(), n, 8.0, 1.0, 0);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    const int32_t centre[2] = {9, 7};
    {
        std::vector<uint8_t> out(w * h * ch, 0);
        // Mask 0x5 leaves out channel 1, whose zeros stay in the hash, so a stray write there
        // would show.
        const bool ok = e.motion(img.data(), w, h, ch, w * ch, out.data(), w * ch, 0.6, 1.7, 0x5);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint8_t> out(w * h * ch, 0);
        const bool ok = e.radial(img.data(), w, h, ch, w * ch, out.data(), w * ch, 0.5, 0.8, centre, 0);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint16_t> in(w * h * ch), out(w * h * ch, 0);
        // 257 spreads 8 bits over the full 16-bit range: 255 * 257 = 65535.
        for (uint32_t i = 0; i < w * h * ch; ++i) in[i] = uint16_t(img[i] * 257);
        const bool ok = e.zoom(in.data(), w, h, ch, w * ch, out.data(), w * ch, 0.35, centre, 0x203);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint8_t> out(w * h * ch, 0);
        const bool ok = e.dwmtm(img.data(), w, h, ch, w * ch, out.data(), w * ch, 12.0, 1.5, 0x7);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    {
        std::vector<uint8_t> out(w * h * ch, 0);
        const bool ok = e.usm(img.data(), w, h, ch, w * ch, out.data(), w * ch, 6, 0.8, 2, 0);
        hashes.push_back(ok ? Hash(out) : 0);
    }
    return hashes;
}

// The native build's hashes of Run's outputs.
inline const std::vector<uint64_t> kEdgeCaseHashes = {
    0x5b4a7bd2f20f6f0aull, 0xae75fdc670ecece2ull, 0x8d8b56bb50e97ebbull, 0xaf475472ba8a34adull,
    0x2f071430fb3d0665ull, 0x592e5c6f618ee4e3ull, 0x43bcfba014d4bb5bull, 0xb30d7d0a7362c541ull,
    0x0ef75cc8937cc663ull, 0x9c8cd7a342a5f2a5ull,
};

}  // namespace edge_cases

// The bytes the overlay engine's existing users and its integer scalar rules give,
// pinned by hash so that a change of the engine cannot move them unnoticed.
#include <gtest/gtest.h>

#include <vector>

#include "compositing/colour_adjust.h"
#include "compositing/overlay.h"
#include "core/buffers.h"

using namespace Rastergem;

namespace {

template <class T>
std::vector<T> Noise(size_t n, uint32_t seed)
{
    std::vector<T> v(n);
    for (auto& e : v) {
        seed = seed * 1103515245u + 12345u;
        e = T(sizeof(T) == 1 ? seed >> 16 : seed >> 8);
    }
    return v;
}

template <class T>
uint64_t Fnv(const std::vector<T>& v, uint64_t h = 1469598103934665603ull)
{
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Every mode over a noisy pair at a few opacities, position (-3, 2), pooled.
template <class T>
uint64_t EngineHash(bool skipSimdMix)
{
    const uint32_t W = 61, H = 47, w = 40, h = 44, c = 3;
    const auto top = Noise<T>(size_t(w) * h * c, 9);
    uint64_t hash = 1469598103934665603ull;
    for (double o : {1.0, 0.5, 0.25, 0.7}) {
        for (uint32_t mode = 0; mode <= 42; ++mode) {
            if (skipSimdMix && mode == 0 && o != 1.0) continue;
            auto bottom = Noise<T>(size_t(W) * H * c, 3 + mode);
            CRGImgBufExtern<T> b(W, H, c, W * c, bottom.data());
            CRGImgBufExternConst<T> t(w, h, c, w * c, top.data());
            uint32_t code = 0;
            EXPECT_TRUE(CRGImgOverlayT<T>::Overlay(code, b, t, -3, 2, o, 100.9, mode, 0)) << mode;
            hash = Fnv(bottom, hash);
        }
    }
    return hash;
}

}  // namespace

TEST(OverlayPins, ExistingUsersKeepTheirBytes)
{
    const uint32_t w = 37, h = 29;
    const auto src = Noise<uint8_t>(size_t(w) * h * 3, 21);
    std::vector<uint8_t> out(src.size(), 0);
    CRGImgBufExternConst<uint8_t> s(w, h, 3, w * 3, src.data());
    CRGImgBufExtern<uint8_t> d(w, h, 3, w * 3, out.data());
    uint32_t code = 0;
    ASSERT_TRUE(EnhanceDetailsImpl(code, s, d, 5, 30.0));
    EXPECT_EQ(Fnv(out), 0x3b47db721080a7a4ull);

    auto px = src;
    ASSERT_TRUE(ContrastMaskImageImpl(code, px.data(), w, h, 3, w * 3, 0, 2.5));
    EXPECT_EQ(Fnv(px), 0xed80ec4f5a57de33ull);
    px = src;
    ASSERT_TRUE(AdjustImageColorBalanceImpl(code, px.data(), w, h, 3, w * 3, 10, -20, 30, 5, 0, -5, 7, 8, -9, 3, 0));
    EXPECT_EQ(Fnv(px), 0x784095893a28e9b4ull);
    px = src;
    ASSERT_TRUE(AdjustTintImpl(code, px.data(), w, h, 3, w * 3, 35, 0));
    EXPECT_EQ(Fnv(px), 0xca21a39c1f2499b8ull);
}

TEST(OverlayPins, IntegerRulesKeepTheirBytes)
{
    // 8-bit mode 0 below full opacity goes to the row-blend objects' own mix and is
    // tested against that rule elsewhere.
    EXPECT_EQ(EngineHash<uint8_t>(true), 0x6e5c0beafd0c460ull);
    EXPECT_EQ(EngineHash<uint16_t>(false), 0x62d4c48f0bda4deaull);
}

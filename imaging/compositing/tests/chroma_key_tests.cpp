// Chroma key: the worked constants and mask values, the grey key, bands and the
// export checks; the arithmetic over many pixels is compositing_check.py's.
#include <gtest/gtest.h>

#include <vector>

#include "colour/tests/log_check.h"
#include "compositing/chroma_key.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"
#include "compositing/tests/compositing_test_util.h"

using namespace Rastergem;
using namespace comptest;

namespace {

TEST(ChromaKey, ConstantsAndMaskOfTheGreenKey)
{
    CRGImgChroma k;
    ASSERT_TRUE(ChromaKeySetup(k, 0x00FF00, 30.0));
    EXPECT_EQ(k.cbKey, -78);
    EXPECT_EQ(k.crKey, -99);
    EXPECT_EQ(k.tg, 8);
    EXPECT_EQ(k.ctg, 25);
    EXPECT_EQ(k.oneOverKc, 5);
    EXPECT_EQ(k.kfgy, 16);
    EXPECT_EQ(k.kg, 127);
    ASSERT_TRUE(ChromaKeySetup(k, 0x00FF00, 0.0));
    EXPECT_EQ(k.tg, 0);
    EXPECT_EQ(k.ctg, 255);
    CRGImgChroma clamped;
    ASSERT_TRUE(ChromaKeySetup(clamped, 0x00FF00, 120.0));
    ASSERT_TRUE(ChromaKeySetup(k, 0x00FF00, 89.9));
    EXPECT_EQ(clamped.tg, k.tg);

    const uint8_t px[15] = {0, 255, 0, 0, 200, 0, 60, 180, 60, 255, 0, 0, 128, 128, 128};
    uint8_t mask[5] = {1, 1, 1, 1, 1};
    ASSERT_TRUE(_rg6_ChromaKeyGetMask(px, 5, 1, 15, mask, 5, 0x00FF00, 30.0, 0, 0));
    EXPECT_EQ(Bytes(mask, mask + 5), (Bytes{255, 255, 155, 0, 0}));
}

TEST(ChromaKey, OverlayCasesAndBadInput)
{
    // A key-coloured top pixel is fully keyed: the background with luma and chroma
    // scaled by 255 / 256; a white (grey) top pixel keeps its colour at luma 254.
    const uint8_t top[6] = {0, 255, 0, 255, 255, 255};
    uint8_t bottom[6] = {255, 255, 255, 0, 0, 0};
    ASSERT_TRUE(_rg6_ChromaKeyOverlayRGB(bottom, 2, 1, 6, top, 2, 1, 6, 0, 0, 0x00FF00, 30.0, 0, 0));
    EXPECT_EQ(Bytes(bottom, bottom + 6), (Bytes{254, 254, 254, 254, 254, 254}));
    // A grey key colour divides by zero in its setup: refused.
    uint8_t mask[2];
    EXPECT_FALSE(_rg6_ChromaKeyGetMask(top, 2, 1, 6, mask, 2, 0x808080, 30.0, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(LastLogNames("rg6_ChromaKeyGetMask"));
    EXPECT_FALSE(_rg6_ChromaKeyOverlayRGB(bottom, 2, 1, 6, top, 2, 1, 6, 0, 0, 0, 30.0, 0, 0));
    EXPECT_TRUE(LastLogNames("rg6_ChromaKeyOverlayRGB"));
    EXPECT_FALSE(_rg6_ChromaKeyOverlayRGB(nullptr, 2, 1, 6, top, 2, 1, 6, 0, 0, 0x00FF00, 30.0, 0, 0));
    EXPECT_FALSE(_rg6_ChromaKeyGetMask(top, 2, 1, 6, nullptr, 2, 0x00FF00, 30.0, 0, 0));
    EXPECT_FALSE(_rg6_ChromaKeyGetMask(top, 2, 2, 5, mask, 2, 0x00FF00, 30.0, 0, 0));  // stride below a row
    // Nothing overlaps: success, whatever the key.
    EXPECT_TRUE(_rg6_ChromaKeyOverlayRGB(bottom, 2, 1, 6, top, 2, 1, 6, INT32_MAX, 0, 0x808080, 30.0, 0, 0));
    // A radius whose square passes 32 bits keys everything in the key region fully.
    const uint8_t grey[3] = {128, 128, 128};
    uint8_t m = 0;
    ASSERT_TRUE(_rg6_ChromaKeyGetMask(grey, 1, 1, 3, &m, 1, 0x00FF00, 30.0, 70000, 0));
    EXPECT_EQ(m, 255);
}

TEST(ChromaKey, PooledBandsMatchTheCallingThread)
{
    _rg6_Initialize(nullptr);
    const uint32_t w = 40, h = 90;
    Bytes img(w * h * 3), back(w * h * 3);
    for (size_t i = 0; i < img.size(); ++i) {
        img[i] = uint8_t(i * 37 + (i % 3 == 1 ? 120 : 0));
        back[i] = uint8_t(i * 11);
    }
    Bytes m1(w * h), m2(w * h);
    ASSERT_TRUE(_rg6_ChromaKeyGetMask(img.data(), w, h, w * 3, m1.data(), w, 0x00FF00, 40.0, 20, 0));
    ASSERT_TRUE(_rg6_ChromaKeyGetMask(img.data(), w, h, w * 3, m2.data(), w, 0x00FF00, 40.0, 20, 0x100000));
    EXPECT_EQ(m1, m2);
    Bytes b1 = back, b2 = back;
    ASSERT_TRUE(_rg6_ChromaKeyOverlayRGB(b1.data(), w, h, w * 3, img.data(), w, h, w * 3, -3, 4, 0x00FF00, 40.0, 20, 0));
    ASSERT_TRUE(
        _rg6_ChromaKeyOverlayRGB(b2.data(), w, h, w * 3, img.data(), w, h, w * 3, -3, 4, 0x00FF00, 40.0, 20, 0x100000));
    EXPECT_EQ(b1, b2);
}

}  // namespace

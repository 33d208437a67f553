// Crackle and fingerprint: each export equals the same chain of the library's own
// engines called step by step here; operation and window rules; the codes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colour/grey.h"
#include "colour/stretch.h"
#include "compositing/layer_effects.h"
#include "compositing/tests/compositing_test_util.h"
#include "compositing/texture_effects.h"
#include "core/rgerrors.h"
#include "filters/box_blur.h"
#include "filters/convolve.h"
#include "filters/gaussian.h"
#include "filters/morphology.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

using namespace Rastergem;
using namespace comptest;

namespace {

// A smooth picture with some texture, so that every step changes something.
Bytes Picture(uint32_t w, uint32_t h, uint32_t channels, uint32_t stride, uint32_t seed)
{
    // The noise fills the padding too, so an engine that reads past a row's pixels picks up values
    // unrelated to the picture.
    Bytes b = Noise(size_t(stride) * h, seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                uint8_t& v = b[size_t(y) * stride + x * channels + c];
                // Only the low five bits of noise are kept on top of a ramp: x 10, y 4, channel 1
                // gives 51 plus 0 to 31. At the sizes used here the sum stays below 256 and the
                // ramp does not wrap.
                v = uint8_t((x * 5 + y * 3 + c * 40) / 2 + (v & 31));
            }
    return b;
}

}  // namespace

// Rebuilds the export as grey conversion, 7 x 7 morphology, sharpening, emboss and equalisation,
// for each operation with strengths inside and outside the 0 to 100 range. When a step of the
// chain changes on purpose, this reference has to change with it.
TEST(TextureEffects, CrackleIsItsChainStepByStep)
{
    const uint32_t W = 41, H = 29, S = W * 3 + 5;
    const Bytes src = Picture(W, H, 3, S, 7);
    for (uint32_t operation = 0; operation <= 4; ++operation)
        for (int32_t strength : {-20, 0, 60, 250})
            for (uint32_t options : {0u, 1u}) {
                // Output and reference start from the same fill value and are compared as whole
                // buffers, so the five padding bytes of each row must match as well.
                Bytes out(size_t(S) * H, 1);
                ASSERT_TRUE(_rg6_CrackleRGB(src.data(), W, H, S, out.data(), S, operation, strength, options));
                ASSERT_EQ(_rg6_GetLastError(), 0u);
                // By hand.
                std::vector<uint8_t> g(W * H), w(W * H);
                GreyUtil<uint8_t> grey;
                ASSERT_TRUE(grey.ImageToGrayScaleSingle(src.data(), W, H, 3, S, g.data(), W, 0));
                std::vector<uint32_t> ones(49, 1);
                CRGImgMorphoUtils m;
                bool ok = operation == 0   ? m.OpenGray(g.data(), W, H, W, ones.data(), 7, w.data(), W, 0)
                          : operation == 1 ? m.TophatGray(g.data(), W, H, W, ones.data(), 7, w.data(), W, 0)
                          : operation == 2 ? m.CloseGray(g.data(), W, H, W, ones.data(), 7, w.data(), W, 0)
                          : operation == 3 ? m.DilationGray(g.data(), W, H, W, ones.data(), 7, w.data(), W, 0)
                                           : m.ErosionGray(g.data(), W, H, W, ones.data(), 7, w.data(), W, 0);
                ASSERT_TRUE(ok);
                BoxFilterRecord sharpen{255.0};
                // Strength is a percentage clamped to 0 to 100: -20 acts as 0, 60 as 0.6 and 250
                // as 1.0. The sharpened plane goes back into g, which the emboss reads next.
                SharpenImageImpl(sharpen, w.data(), W, H, g.data(), 1, W, W, 5,
                                 (strength < 0 ? 0 : strength > 100 ? 100 : strength) / 100.0, 1);
                Bytes ref(size_t(S) * H, 1);
                uint32_t code = 0;
                // The emboss takes its relief from the processed grey plane but its colours from
                // the untouched source, so src must still be the original here.
                ASSERT_TRUE(EmbossRGBImpl(code, g.data(), W, H, W, 0.5, 0.5, 5, src.data(), S, ref.data(), S, nullptr,
                                          0, 0));
                // Equalisation works in place on the embossed picture; options only selects its
                // two limits, 20 and 230 or 50 and 200.
                ASSERT_TRUE(BrightnessHistogramEqualizeImageImpl(code, ref.data(), W, H, S, 3, options ? 20 : 50,
                                                                 options ? 230 : 200));
                ASSERT_EQ(out, ref) << operation << " " << strength << " " << options;
            }
    // Different operations give different results.
    Bytes a(size_t(S) * H), b(size_t(S) * H);
    // The loop above would also pass if the morphology engines all gave the same picture; this
    // makes sure that operations 0 and 3 really differ.
    ASSERT_TRUE(_rg6_CrackleRGB(src.data(), W, H, S, a.data(), S, 0, 50, 0));
    ASSERT_TRUE(_rg6_CrackleRGB(src.data(), W, H, S, b.data(), S, 3, 50, 0));
    EXPECT_NE(a, b);
}

// Checks which code each refusal leaves and that a refused call does not touch the output. The
// order matters: the buffer is compared before the one successful call at the end.
TEST(TextureEffects, CrackleCodes)
{
    const uint32_t W = 12, H = 9, S = W * 3;
    const Bytes src = Picture(W, H, 3, S, 2);
    Bytes out(size_t(S) * H, 77);
    const Bytes untouched = out;
    // Operation 5: 0 with the last error left at 0, nothing written.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, H, S, out.data(), S, 5, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // The operation is unsigned, so the largest value is refused like 5 and not taken as -1.
    // Callers have to look at the return value, since the last error does not show this case.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, H, S, out.data(), S, 0xFFFFFFFF, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(out, untouched);
    EXPECT_FALSE(_rg6_CrackleRGB(nullptr, W, H, S, out.data(), S, 0, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, H, S, nullptr, S, 0, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    // A row needs 12 x 3 = 36 bytes, so a stride of 35 is one too short.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, H, S - 1, out.data(), S, 0, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    // Empty images: the grey buffers cannot be had.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), 0, H, S, out.data(), S, 0, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgOutOfMemory);
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, 0, S, out.data(), S, 0, 50, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgOutOfMemory);
    // The emboss needs 4 x 4 pixels: smaller images give its code and leave the output.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), 1, 1, S, out.data(), S, 1, 50, 1));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    // Wide enough but one row short, which shows that the height is tested by itself.
    EXPECT_FALSE(_rg6_CrackleRGB(src.data(), W, 3, S, out.data(), S, 2, 50, 1));
    EXPECT_EQ(out, untouched);
    // Exactly 4 x 4 is the smallest size accepted.
    EXPECT_TRUE(_rg6_CrackleRGB(src.data(), 4, 4, S, out.data(), S, 2, 50, 1));
}

// Rebuilds the export as blur, vertical morphology, high-pass convolution and histogram stretch.
// The smoothing values include a negative one and NaN, both of which must behave like 0.
TEST(TextureEffects, FingerprintIsItsChainStepByStep)
{
    const uint32_t W = 37, H = 31, S = W + 3;
    const Bytes src = Picture(W, H, 1, S, 9);
    // The window is rounded up to an odd size of at least 3, so that the kernel has a centre: 4
    // becomes 5 and 8 becomes 9.
    EXPECT_EQ(FingerprintWindow(0), 3u);
    EXPECT_EQ(FingerprintWindow(1), 3u);
    EXPECT_EQ(FingerprintWindow(2), 3u);
    EXPECT_EQ(FingerprintWindow(3), 3u);
    EXPECT_EQ(FingerprintWindow(4), 5u);
    EXPECT_EQ(FingerprintWindow(5), 5u);
    EXPECT_EQ(FingerprintWindow(8), 9u);
    for (double smoothing : {-5.0, 0.0, 20.0, std::nan("")})
        for (uint32_t window : {0u, 4u, 7u})
            for (uint32_t options : {0u, 1u}) {
                Bytes out(size_t(S) * H, 3);
                ASSERT_TRUE(_rg6_Fingerprint(src.data(), W, H, S, out.data(), S, smoothing, window, options));
                ASSERT_EQ(_rg6_GetLastError(), 0u);
                std::vector<uint8_t> a(W * H), b(W * H);
                // Smoothing is a percentage of 12.5, so 20 gives sigma 2.5. NaN fails the
                // comparison and ends up at 0 together with the negative values.
                const double sigma = smoothing > 0 ? smoothing * 12.5 / 100 : 0.0;
                CRGRecursiveGaussian blur;
                ASSERT_TRUE(blur.Blur(src.data(), W, H, 1, S, a.data(), W, sigma, sigma, 1));
                uint32_t element[25] = {};
                // Only the middle column of the 5 x 5 element is set (indices 2, 7, 12, 17 and
                // 22), so the morphology works along vertical lines.
                for (int r = 0; r < 5; ++r) element[r * 5 + 2] = 10;
                CRGImgMorphoUtils m;
                ASSERT_TRUE(options ? m.DilationGray(a.data(), W, H, W, element, 5, b.data(), W, 0)
                                    : m.ErosionGray(a.data(), W, H, W, element, 5, b.data(), W, 0));
                // Restates the rounding by hand for the tested windows: 0 gives 3, 4 gives 5 and 7
                // stays 7.
                const uint32_t k = window <= 3 ? 3 : window <= 5 ? 5 : 7;
                std::vector<double> kernel(k * k, -1.0);
                // The centre balances the -1 entries, so the kernel sums to zero and flat areas
                // vanish: a 3 x 3 kernel has eight -1 and a centre of 8, a 5 x 5 one has a centre
                // of 24.
                kernel[k * k / 2] = k * k - 1.0;
                Bytes ref(size_t(S) * H, 3);
                ConvolveRecord conv = ConvolveRecordFor<uint8_t>();
                // The tight rows of b become padded rows here; from this step on the reference has
                // the export's stride and can be stretched in place.
                ASSERT_TRUE(ConvolveImpl(conv, b.data(), ref.data(), W, H, 1, W, S, k, k, kernel.data(), 1.0, 0, 1));
                TypedOp<uint8_t> stretch;
                ASSERT_TRUE(HistogramStretchImageT(stretch, ref.data(), W, H, 1, S, 5.0, 5.0, 1, 0));
                ASSERT_EQ(out, ref) << smoothing << " " << window << " " << options;
            }
}

TEST(TextureEffects, FingerprintCodes)
{
    const uint32_t W = 10, H = 8;
    const Bytes src = Picture(W, H, 1, W, 4);
    Bytes out(W * H, 0);
    EXPECT_FALSE(_rg6_Fingerprint(nullptr, W, H, W, out.data(), W, 10, 3, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    EXPECT_FALSE(_rg6_Fingerprint(src.data(), W, H, W, nullptr, W, 10, 3, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    EXPECT_FALSE(_rg6_Fingerprint(src.data(), W, H, W - 1, out.data(), W, 10, 3, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    // Windows beyond the bound would ask for a kernel of up to 2^64 entries.
    EXPECT_TRUE(_rg6_Fingerprint(src.data(), W, H, W, out.data(), W, 10, kMaxFingerprintWindow, 0));
    // The bound itself is accepted, as the call above shows; one more is refused as a bad
    // parameter before any kernel is built.
    EXPECT_FALSE(_rg6_Fingerprint(src.data(), W, H, W, out.data(), W, 10, kMaxFingerprintWindow + 1, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    EXPECT_FALSE(_rg6_Fingerprint(src.data(), W, H, W, out.data(), W, 10, 0xFFFFFFFF, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgBadParameter);
    // A zero width gets past the parameter checks and fails at the buffers, hence the same code as
    // for crackle.
    EXPECT_FALSE(_rg6_Fingerprint(src.data(), 0, H, W, out.data(), W, 10, 3, 0));
    EXPECT_EQ(_rg6_GetLastError(), kRgOutOfMemory);
    // Huge and infinite smoothing stay bounded.
    EXPECT_TRUE(_rg6_Fingerprint(src.data(), W, H, W, out.data(), W, 1e300, 3, 0));
    EXPECT_TRUE(_rg6_Fingerprint(src.data(), W, H, W, out.data(), W, INFINITY, 3, 1));
}

// The bytes the PE test expects of the DLL on the same fixture.
uint64_t Fnv(const Bytes& b)
{
    // The xor comes before the multiplication, so the order of the bytes counts, and the product
    // wraps modulo 2^64. The pinned values below depend on both constants and on this order.
    uint64_t h = 1469598103934665603ull;
    for (uint8_t v : b) h = (h ^ v) * 1099511628211ull;
    return h;
}

// Pins one result of each export as a hash. An intended change in any step of either chain needs
// new values here and in the PE test.
TEST(TextureEffects, PinsForThePeTest)
{
    const uint32_t W = 23, H = 17;
    Bytes src(W * H * 3);
    // The fixture is plain arithmetic and can be rebuilt anywhere: byte 8 is 56 + 13 = 69. The
    // fingerprint call reads the first W x H bytes of the same buffer as a grey picture.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + (i >> 3) * 13);
    Bytes crackle(W * H * 3), print(W * H);
    ASSERT_TRUE(_rg6_CrackleRGB(src.data(), W, H, W * 3, crackle.data(), W * 3, 1, 70, 1));
    ASSERT_TRUE(_rg6_Fingerprint(src.data(), W, H, W, print.data(), W, 16.0, 5, 1));
    // A failure prints the actual hash in hexadecimal, while the constants are decimal; convert
    // before pasting one in.
    EXPECT_EQ(Fnv(crackle), 14188817864663278296ull) << std::hex << Fnv(crackle);
    EXPECT_EQ(Fnv(print), 1692090542298334887ull) << std::hex << Fnv(print);
}

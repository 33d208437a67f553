// The Gaussian engine's vector kernels: each method, sample type and edge
// shape gives the bytes the engine gave before it was vectorised (hashes
// taken from the scalar engine), on the baseline and the AVX2 kernels alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "core/library.h"
#include "filter_test_util.h"
#include "filters/gaussian.h"
#include "filters/gaussian_simd.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;
using namespace filters_test;

namespace {

constexpr uint32_t kAvx2Bit = 1u << 9;

enum Type { kU8, kU16, kF32, kF64 };

struct Case {
    const char* what;
    Type type;
    uint32_t w, h, ch, pad;  // pad: samples past each row, left untouched
    double sx, sy;
    uint32_t flags;
    uint64_t hash;
};

uint64_t Fnv(const void* p, size_t n, uint64_t h = 1469598103934665603ull)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// A ramp across each row with noise over it, seeded by the image's shape.
template <class T>
std::vector<T> NoisyRamp(uint32_t w, uint32_t h, uint32_t ch, uint32_t stride)
{
    std::vector<T> src(size_t(stride) * h);
    uint32_t s = w * 131 + h * 7 + ch;
    const double top = std::is_integral_v<T> ? double(std::numeric_limits<T>::max()) : 1000.0;
    for (size_t i = 0; i < src.size(); ++i) {
        s = s * 1103515245u + 12345u;
        const double ramp = double(i % stride) / stride * top * 0.6;
        src[i] = static_cast<T>(ramp + double((s >> 16) & 0x7FFF) / 32768.0 * top * 0.4);
    }
    return src;
}

// Blurs a fixed noisy ramp and returns the whole destination (padding
// included, pre-filled so that a stray write shows).
template <class T>
std::vector<T> Blur(const Case& c)
{
    const uint32_t stride = c.w * c.ch + c.pad;
    std::vector<T> src = NoisyRamp<T>(c.w, c.h, c.ch, stride), dst(src.size());
    std::memset(dst.data(), 0xA5, dst.size() * sizeof(T));
    CRGRecursiveGaussian g;
    bool ok = false;
    if constexpr (std::is_same_v<T, uint8_t>) ok = g.Blur(src.data(), c.w, c.h, c.ch, stride, dst.data(), stride, c.sx, c.sy, c.flags);
    else if constexpr (std::is_same_v<T, uint16_t>) ok = g.Blur16(src.data(), c.w, c.h, c.ch, stride, dst.data(), stride, c.sx, c.sy, c.flags);
    else if constexpr (std::is_same_v<T, float>) ok = g.BlurFloat(src.data(), c.w, c.h, c.ch, stride, dst.data(), stride, c.sx, c.sy, c.flags);
    else ok = g.BlurDouble(src.data(), c.w, c.h, c.ch, stride, dst.data(), stride, c.sx, c.sy, c.flags);
    EXPECT_TRUE(ok) << c.what << " error " << g.error;
    return dst;
}

std::vector<uint8_t> BlurBytes(const Case& c)
{
    std::vector<uint8_t> bytes;
    auto keep = [&](const auto& v) {
        bytes.assign(reinterpret_cast<const uint8_t*>(v.data()), reinterpret_cast<const uint8_t*>(v.data() + v.size()));
    };
    switch (c.type) {
    case kU8: keep(Blur<uint8_t>(c)); break;
    case kU16: keep(Blur<uint16_t>(c)); break;
    case kF32: keep(Blur<float>(c)); break;
    case kF64: keep(Blur<double>(c)); break;
    }
    return bytes;
}


// Each case's bytes on the baseline kernels, their hash checked, then on the
// AVX2 and 512-bit kernels where they run, checked against the baseline's;
// at one thread and with a pool (the engine runs on the calling thread, so a
// pooled setting changes nothing). False where the processor has no AVX2.
template <class C, class Bytes>
bool CheckEveryKernelSet(const C* cases, size_t n, Bytes bytesOf)
{
    geotest::SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    const bool avx2 = geotest::HasAvx2();
    for (uint32_t threads : {1u, 4u}) {
        std::optional<geotest::ThreadsPerJob> pool;
        if (threads > 1) pool.emplace(threads);
        for (size_t i = 0; i < n; ++i) {
            const C& c = cases[i];
            SetSimdFlags(detected & ~kAvx2Bit);
            const std::vector<uint8_t> base = bytesOf(c);
            const uint64_t h = Fnv(base.data(), base.size());
            EXPECT_EQ(h, c.hash) << c.what << ", " << threads << " threads: 0x" << std::hex << h;
            if (!avx2) continue;
            SetSimdFlags(detected);
            // The 256-bit kernels, then the 512-bit ones where they run.
            for (bool wider : {false, true}) {
                Settings().wideVectors = wider;
                if (wider && !HasWideByteVectors()) continue;
                EXPECT_EQ(bytesOf(c), base) << (wider ? "512-bit " : "AVX2 ") << c.what << ", " << threads << " threads";
            }
            Settings().wideVectors = true;
        }
    }
    return avx2;
}

}  // namespace

TEST(GaussianKernels, EveryMethodKeepsItsBytesOnEveryInstructionSet)
{
    constexpr uint32_t D = kGaussDirect, T = kGaussTruncate;
    // Direct: rows shorter than the kernel (edge sums only), the 32- and
    // 8-wide blocks and their tails, rounding and truncation, an unselected
    // channel. Recursive: sigma at least half a side. Box: everything else,
    // including boxes that nearly fill the line.
    const Case cases[] = {
        {"direct u8 3ch", kU8, 77, 41, 3, 0, 2.0, 2.0, 7 | D, 0xe0be90ae1c83e3b4ull},
        {"direct u8 short rows", kU8, 9, 7, 1, 3, 2.0, 2.0, 1 | D, 0x1dc7430d4fba9d8full},
        {"direct u8 truncated", kU8, 45, 30, 1, 0, 1.3, 1.3, 1 | D | T, 0x3e8412aa58036670ull},
        {"direct u8 sigma 10", kU8, 120, 90, 3, 2, 10.0, 10.0, 7 | D, 0x87325cc7766eb005ull},
        {"direct u16 4ch, channel 2 kept", kU16, 64, 40, 4, 1, 1.7, 1.7, 0xB | D, 0xbdd5cc0e723eca8cull},
        {"direct float", kF32, 33, 20, 1, 0, 2.5, 2.5, 1 | D, 0x6ab28e036ae41377ull},
        {"direct double 2ch", kF64, 40, 12, 2, 0, 1.0, 1.0, 3 | D, 0xd633230c53489024ull},
        {"recursive u8 3ch", kU8, 20, 17, 3, 0, 12.0, 9.0, 7, 0xdd0619f38d290c73ull},
        {"recursive u8 uneven groups", kU8, 29, 13, 1, 2, 15.0, 3.0, 1, 0xc338388f31a3efe0ull},
        {"recursive u16", kU16, 13, 30, 1, 0, 7.0, 16.0, 1, 0x43561422643fdf35ull},
        {"recursive u16 4ch", kU16, 11, 10, 4, 0, 6.0, 5.5, 0xF, 0xb37df2a9c6176baeull},
        {"recursive float", kF32, 16, 16, 1, 0, 9.0, 9.0, 1, 0xe8e67344151e99d2ull},
        {"recursive double", kF64, 11, 9, 2, 0, 6.0, 5.0, 3, 0x109e0aff09fc8033ull},
        {"box u8 3ch", kU8, 61, 45, 3, 0, 2.0, 2.0, 7, 0xae724905623865b6ull},
        {"box u8 wide boxes", kU8, 70, 37, 1, 4, 17.0, 8.0, 1, 0x93c90971d3af0d6cull},
        {"box u8 4ch, channel 0 kept", kU8, 48, 33, 4, 0, 3.5, 1.2, 0xE, 0x12627fe85e305830ull},
        {"box u16 2ch", kU16, 50, 37, 2, 0, 4.0, 6.0, 3, 0x3d6f3196b18d8e75ull},
        {"box u16 single", kU16, 130, 9, 1, 0, 20.0, 1.5, 1, 0x05ab461a895eb7caull},
        {"box u16 sums past 32 bits across", kU16, 33100, 4, 1, 0, 16500.0, 1.0, 1, 0x45702c35fd749894ull},
        {"box u16 sums past 32 bits down", kU16, 4, 33100, 1, 0, 1.0, 16500.0, 1, 0xc79246fea18b9db8ull},
        {"box float", kF32, 40, 40, 1, 0, 3.0, 3.0, 1, 0xb7baa8d675b1f866ull},
        // Larger images: whole vector blocks of the wider kernels, their
        // tails, and groups of lines that do not fill the last block.
        {"direct u8 sigma 10 wide", kU8, 300, 70, 3, 1, 10.0, 10.0, 7 | D, 0x8fd8ae1d619a0d91ull},
        {"direct u16 wide", kU16, 211, 60, 1, 0, 3.3, 3.3, 1 | D, 0x5f457d073913ac05ull},
        {"recursive u8 3ch wide", kU8, 70, 53, 3, 1, 30.0, 27.0, 7, 0x8bde924f9cd9f9c7ull},
        {"recursive u8 long lines", kU8, 37, 41, 1, 0, 20.0, 4.0, 1, 0x4752233ac3bb2c88ull},
        {"recursive u16 2ch", kU16, 45, 23, 2, 0, 12.0, 12.0, 3, 0x718afb8298141b93ull},
        {"recursive float 3ch, channel 1 kept", kF32, 35, 19, 3, 0, 10.0, 10.0, 5, 0xcdad894958b12963ull},
        {"box u8 3ch, channel 1 kept", kU8, 257, 130, 3, 2, 2.0, 3.0, 5, 0xeaa444f559c65ca8ull},
        {"box u8 sigma 10", kU8, 150, 120, 1, 3, 10.0, 10.0, 1, 0x7fb263e6fba67e29ull},
        {"box u16 3ch", kU16, 140, 90, 3, 0, 5.0, 2.0, 7, 0x32c56fa6aeb27ff5ull},
        {"box u8 boxes as tall as the image", kU8, 40, 12, 1, 0, 2.0, 5.9, 1, 0x1fb9726b3aab2e4dull},
        {"box u16 boxes as tall as the image", kU16, 9, 14, 3, 1, 1.0, 6.5, 7, 0x80431db278a36b17ull},
        {"box double", kF64, 90, 70, 2, 0, 4.0, 2.5, 3, 0xf7c10ffd3f0b6557ull},
        // Radii 0 to 5 across, where the lines are summed tap by tap: lines
        // only as long as the widest box, edges on both sides of short lines,
        // and lines long enough for the float mean.
        {"box u8 radii up to the line", kU8, 7, 9, 1, 2, 3.0, 1.0, 1, 0xa2bf792fd881ef58ull},
        {"box u8 lines of three", kU8, 3, 11, 3, 0, 1.4, 1.4, 7, 0xccd704c63c587374ull},
        {"box u8 radii 4 and 5", kU8, 203, 20, 1, 0, 5.0, 0.8, 1, 0x50bcefa3e3fd52e2ull},
        {"box u8 3ch radii 3 and 4", kU8, 131, 33, 3, 1, 4.0, 4.0, 7, 0x070c45f6aadeb4ffull},
        {"box u8 tails of every width", kU8, 45, 50, 1, 0, 1.0, 2.0, 1, 0x18006fb1163926f2ull},
        {"box u16 radii 2 and 3", kU16, 77, 31, 2, 0, 3.0, 1.0, 3, 0x055471056364fa2full},
        // The direct method's rows in and out of every channel count.
        {"direct u8 2ch", kU8, 70, 20, 2, 1, 2.0, 1.5, 3 | D, 0xaa7b0747895cefb0ull},
        {"direct u8 5ch, channels 0 and 4", kU8, 41, 19, 5, 0, 1.2, 2.2, 0x11 | D | T, 0x90869d52be02f74dull},
        {"direct u16 3ch", kU16, 90, 25, 3, 2, 2.0, 2.0, 7 | D, 0x198a2e1749239b30ull},
        {"direct u16 2ch truncated", kU16, 35, 30, 2, 0, 1.5, 1.0, 3 | D | T, 0x0b141b801a53abecull},
        {"box u16 float means", kU16, 1000, 600, 1, 0, 4.0, 2.0, 1, 0x25bff8745690e564ull},
        // 8-bit rows of every channel count in blocks of sixteen and their
        // tails, with a channel left out, the last row ending the buffer.
        {"direct u8 4ch, channel 1 kept", kU8, 53, 21, 4, 0, 2.0, 2.0, 0xD | D, 0xa008faa68e2fedf0ull},
        {"direct u8 1ch blocks", kU8, 64, 18, 1, 0, 2.0, 1.0, 1 | D, 0x23c5c99a3871c424ull},
        {"direct u8 3ch sigma 0.6", kU8, 35, 17, 3, 0, 0.6, 0.6, 7 | D, 0xc6a0e7fa453fe031ull},
        {"direct u8 3ch kernel taller than the image", kU8, 50, 8, 3, 1, 2.0, 2.0, 7 | D, 0x1b817db6f718ab07ull},
        {"direct u16 2ch kernel taller than the image", kU16, 30, 6, 2, 0, 1.5, 1.5, 3 | D, 0x391c8e184a6ca4c2ull},
        {"recursive u8 4ch, channel 3 kept", kU8, 37, 19, 4, 0, 12.0, 9.0, 7, 0x50880a77bebfd8cbull},
        {"recursive u8 2ch", kU8, 50, 35, 2, 3, 25.0, 17.5, 3, 0xabac32f648ca307dull},
        {"recursive u8 1ch", kU8, 33, 40, 1, 0, 16.5, 20.0, 1, 0xc5418094e3fd7f39ull},
        {"recursive u8 5ch", kU8, 20, 12, 5, 0, 10.0, 6.0, 0x1F, 0x7a8000df64f1206dull},
        // Box blurs of interleaved images past the caches: every channel, a
        // channel left out, 16-bit samples, radii past the tap-by-tap sums.
        {"box u8 3ch large", kU8, 1203, 805, 3, 1, 2.0, 2.0, 7, 0x13836803e9c72c26ull},
        {"box u8 4ch large, channel 3 kept", kU8, 517, 300, 4, 0, 2.0, 2.5, 7, 0xd2debf20a57f9fe5ull},
        {"box u8 4ch large", kU8, 401, 257, 4, 2, 1.5, 2.0, 0xF, 0x066a526e546c5af4ull},
        {"box u16 3ch large", kU16, 803, 400, 3, 0, 3.0, 2.0, 7, 0xa15e19d4ecd5f1c7ull},
        {"box u8 2ch wide radii", kU8, 300, 200, 2, 1, 6.0, 4.0, 3, 0x1fe7e666573120d0ull},
        {"box u8 5ch", kU8, 90, 60, 5, 0, 2.0, 2.0, 0x1B, 0x34bf6b5ae514afd4ull},
        // The direct method's 8-bit rows with every channel blurred together:
        // padded rows, tails past the last block, truncation.
        {"direct u8 4ch", kU8, 77, 23, 4, 3, 2.0, 2.0, 0xF | D, 0xbfe8b60b4410a324ull},
        {"direct u8 4ch sigma 3", kU8, 130, 50, 4, 0, 3.0, 3.0, 0xF | D, 0xfe64c3839cb1fd0aull},
        {"direct u8 3ch truncated", kU8, 203, 40, 3, 2, 1.5, 1.5, 7 | D | T, 0x7fc87b30fdf34f5bull},
        {"direct u8 3ch, a block and a pixel", kU8, 17, 30, 3, 1, 1.0, 1.0, 7 | D, 0x3f6adc3b58b2d1a4ull},
    };
    const bool avx2 = CheckEveryKernelSet(cases, std::size(cases), BlurBytes);
    if (!avx2) GTEST_SKIP() << "no AVX2 on this processor: only the baseline kernels were checked";
}

// The direct method filters rows across only as the pass down needs them,
// unless the destination overlaps the source: then every row is read first.
TEST(GaussianKernels, DirectMethodIntoAnOverlappingDestination)
{
    const uint32_t w = 50, h = 40, lag = 12;  // the destination starts past the rows a kernel of radius 5 holds
    std::vector<uint8_t> buf(size_t(w) * (h + lag));
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
    std::vector<uint8_t> want(size_t(w) * h);
    CRGRecursiveGaussian g;
    ASSERT_TRUE(g.Blur(buf.data(), w, h, 1, w, want.data(), w, 2.0, 2.0, 1 | kGaussDirect));
    ASSERT_TRUE(g.Blur(buf.data(), w, h, 1, w, buf.data() + lag * w, w, 2.0, 2.0, 1 | kGaussDirect));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin() + lag * w));
}

// The box method written over its own source, and into a destination that
// starts rows into the source: each gives the separate result.
TEST(GaussianKernels, BoxMethodOverItsSource)
{
    const uint32_t w = 120, h = 90, ch = 3, stride = w * ch + 5;
    for (uint32_t lag : {0u, 10u}) {
        std::vector<uint8_t> buf(size_t(stride) * (h + lag));
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>((i * 37) ^ (i >> 3));
        std::vector<uint8_t> want(buf.begin() + lag * stride, buf.end());
        const std::vector<uint8_t> src(buf.begin(), buf.begin() + h * stride);
        CRGRecursiveGaussian g;
        ASSERT_TRUE(g.Blur(src.data(), w, h, ch, stride, want.data(), stride, 2.0, 2.0, 7));
        ASSERT_TRUE(g.Blur(buf.data(), w, h, ch, stride, buf.data() + lag * stride, stride, 2.0, 2.0, 7));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin() + lag * stride)) << "lag " << lag;
    }
}

// The recursive method called directly, at the small sigmas its other callers
// use: every channel count, lines that fill or leave spare lanes, images
// smaller than a group of lines, sigmas whose horizontal results leave the
// 16-bit range (or every range), a different destination stride and the
// destination written over the source, for 8, 16-bit and real samples.
TEST(GaussianKernels, RecursiveMethodAtSmallSigmas)
{
    struct RCase {
        const char* what;
        Type type;
        uint32_t w, h, ch, srcPad, dstPad;
        double sx, sy;
        uint32_t flags;
        bool inPlace;
        uint64_t hash;
    };
    const RCase cases[] = {
        {"u8 3ch sigma 2", kU8, 203, 67, 3, 0, 0, 2.0, 2.0, 7, false, 0xec6227f90bd1ec53ull},
        {"u8 4ch", kU8, 97, 33, 4, 1, 3, 2.0, 3.5, 0xF, false, 0xe03a25ece73324d2ull},
        {"u8 4ch, channel 1 kept", kU8, 41, 20, 4, 0, 0, 2.0, 2.0, 0xD, false, 0x68444f5c3a4c65adull},
        {"u8 1ch", kU8, 150, 40, 1, 2, 0, 2.0, 2.0, 1, false, 0x2e9aa621ddf0d934ull},
        {"u8 2ch whole groups", kU8, 64, 32, 2, 0, 0, 2.0, 1.5, 3, false, 0xc8d21f2dee70a4f1ull},
        {"u8 3ch below one group", kU8, 5, 5, 3, 0, 1, 1.0, 2.0, 7, false, 0x080b5c1b19ab95d2ull},
        {"u8 1ch smallest", kU8, 4, 4, 1, 0, 0, 2.0, 2.0, 1, false, 0x36a6f13f0a6e96cbull},
        {"u8 5ch", kU8, 23, 18, 5, 0, 0, 2.0, 2.0, 0x1F, false, 0x681a8873b87e8aefull},
        {"u8 3ch rows left alone", kU8, 33, 19, 3, 0, 0, 0.0, 2.0, 7, false, 0xae7d4f7eb1ae1c53ull},
        {"u8 3ch columns left alone", kU8, 33, 19, 3, 0, 0, 2.0, 0.0, 7, false, 0x5dee9243eb7c4f01ull},
        {"u8 3ch negative sigma", kU8, 30, 21, 3, 0, 0, -2.5, 2.0, 7, false, 0x4c9fc3ca2c8fdc13ull},
        {"u8 3ch sigma 0.4", kU8, 60, 30, 3, 0, 0, 0.4, 0.4, 7, false, 0xde5a9a964176cd5aull},
        {"u8 3ch past 16 bits", kU8, 45, 20, 3, 0, 0, 0.002, 0.5, 7, false, 0x5c6286b05863aa67ull},
        {"u8 1ch past 32 bits", kU8, 40, 18, 1, 0, 0, 1e-9, 1e-9, 1, false, 0xebfad8f207d48a73ull},
        {"u8 3ch in place", kU8, 77, 35, 3, 2, 2, 2.0, 2.0, 7, true, 0xaf3122122372c252ull},
        {"u8 3ch rows of one tile", kU8, 16, 70, 3, 0, 0, 2.0, 2.0, 7, false, 0x16a4c6c1e27aa714ull},
        // Images past the caches, whose rows are written around them where
        // they line up.
        {"u8 3ch large", kU8, 2900, 1000, 3, 0, 0, 2.0, 2.0, 7, false, 0xf200d3b0fb9f2e65ull},
        {"u8 1ch large, rows not lined up", kU8, 4100, 2100, 1, 0, 5, 2.0, 3.0, 1, false, 0xeb04e621d39817b3ull},
        {"u16 3ch", kU16, 70, 30, 3, 1, 0, 2.0, 2.0, 7, false, 0x4e740d46ad18472eull},
        {"u16 1ch", kU16, 53, 37, 1, 0, 3, 2.0, 1.0, 1, false, 0x680ebf9c34a4cca5ull},
        {"u16 4ch, channel 2 kept", kU16, 35, 22, 4, 2, 0, 1.5, 2.0, 0xB, false, 0xdc072ad64338ed79ull},
        {"u16 3ch large", kU16, 2100, 700, 3, 0, 1, 2.0, 2.0, 7, false, 0x1870d2a755d2b851ull},
        {"u16 1ch large, in place", kU16, 3000, 900, 1, 3, 3, 2.0, 2.5, 1, true, 0xb87f8a03fcbf78e2ull},
        {"u8 3ch 24 columns, tall", kU8, 24, 3000, 3, 0, 0, 2.0, 2.0, 7, false, 0x71a3ad220995d1bdull},
        // Destinations past the caches with rows on 16 bytes, a short last tile.
        {"u8 3ch past the caches", kU8, 2403, 2400, 3, 1, 7, 2.0, 2.0, 7, false, 0x1f9d458f6d7167c4ull},
        {"u16 4ch past the caches", kU16, 1500, 1500, 4, 0, 0, 2.0, 1.5, 0xF, false, 0x5082d25e563134a5ull},
        {"u8 4ch past the caches", kU8, 1500, 1100, 4, 0, 0, 2.0, 2.0, 0xF, false, 0xea1d4e4591e8a0c4ull},
        {"double 1ch", kF64, 37, 21, 1, 0, 0, 2.0, 2.0, 1, false, 0x093d646dc4af9d70ull},
        {"float 3ch", kF32, 40, 25, 3, 0, 0, 2.0, 2.0, 7, false, 0xb1d8ddc9de911753ull},
    };
    auto run = [](const RCase& c) {
        std::vector<uint8_t> bytes;
        auto go = [&](auto zero) {
            using T = decltype(zero);
            const uint32_t ss = c.w * c.ch + c.srcPad, ds = c.inPlace ? ss : c.w * c.ch + c.dstPad;
            std::vector<T> src = NoisyRamp<T>(c.w, c.h, c.ch, ss), dst(size_t(ds) * c.h);
            std::memset(dst.data(), 0xA5, dst.size() * sizeof(T));
            if (c.inPlace) dst = src;  // the source blurred where it lies
            CRGDericheGaussianT<T> d;
            EXPECT_TRUE(d.Run(c.inPlace ? dst.data() : src.data(), c.w, c.h, c.ch, ss, dst.data(), ds, c.sx, c.sy,
                              c.flags))
                << c.what;
            bytes.assign(reinterpret_cast<const uint8_t*>(dst.data()),
                         reinterpret_cast<const uint8_t*>(dst.data() + dst.size()));
        };
        switch (c.type) {
        case kU8: go(uint8_t()); break;
        case kU16: go(uint16_t()); break;
        case kF32: go(float()); break;
        case kF64: go(double()); break;
        }
        return bytes;
    };
    if (!CheckEveryKernelSet(cases, std::size(cases), run))
        GTEST_SKIP() << "no AVX2 on this processor: only the baseline kernels were checked";
}

// The recursive method's results as whole numbers: NaN, infinities, values
// past either end of every range and fractions at the ends come out of the
// AVX2 kernels as out of the baseline ones, in every shape of destination.
TEST(GaussianKernels, RecursiveResultsOfEveryKindAsWholeNumbers)
{
    if (!geotest::HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr uint32_t K = kDericheLanes;
    const double special[] = {NAN,          -NAN,          INFINITY,      -INFINITY,     0.0,           -0.0,
                              -0.5,         -1.0,          254.999,       255.0,         255.5,         256.0,
                              65535.5,      65536.0,       -65536.0,      2147483647.0,  2147483647.5,  2147483648.0,
                              -2147483648.0, -2147483648.5, -2147483649.0, 1e300,        -1e300,        4294967296.0,
                              32768.0,      1e-310};
    const uint32_t n = 37;  // groups of four and a tail
    std::vector<double> res(size_t(n) * K);
    uint32_t s = 7;
    for (double& v : res) {
        s = s * 1103515245u + 12345u;
        v = (s >> 8) % 3 == 0 ? special[(s >> 12) % std::size(special)] : double(int32_t(s >> 9) % 70000) / 3.0;
    }
    const GaussKernels& base = GaussKernelsBaseline();
    const GaussKernels& avx2 = GaussKernelsAVX2();
    for (double top : {255.0, 254.5, 100.0})
        for (uint32_t ch = 1; ch <= 4; ++ch) {
            // One channel of rows of whole pixels, with a vector's room after them.
            std::vector<uint8_t> want(size_t(n) * K * ch + 16, 0x5A), got = want;
            base.dericheToU8(res.data(), n, want.data(), K * ch, ch, K, 0.0, top);
            avx2.dericheToU8(res.data(), n, got.data(), K * ch, ch, K, 0.0, top);
            EXPECT_EQ(got, want) << "8-bit, top " << top << ", " << ch << " channels";
        }
    for (double top : {65535.0, 4095.5}) {
        std::vector<uint16_t> want(size_t(n) * K, 0x5A5A), got = want;
        base.dericheToU16(res.data(), n, want.data(), K, 1, K, 0.0, top);
        avx2.dericheToU16(res.data(), n, got.data(), K, 1, K, 0.0, top);
        EXPECT_EQ(got, want) << "16-bit, top " << top;
    }
    // Into a tile's columns, a whole tile row and shorter ones.
    for (uint32_t count : {16u, 15u, 3u})
        for (uint32_t from : {0u, 16u}) {
            std::vector<int32_t> want(size_t(K) * K, 0x5A5A5A5A), got = want;
            const double* r = res.data() + size_t(from) * K;
            base.dericheToI32(r, count, want.data(), 1, K, K, -2147483648.0, 2147483647.0);
            avx2.dericheToI32(r, count, got.data(), 1, K, K, -2147483648.0, 2147483647.0);
            EXPECT_EQ(got, want) << "32-bit, " << count << " samples from " << from;
        }
}

// The 8-bit store of the direct method rounds or truncates in the 512-bit
// kernels as the baseline does at every edge of its arithmetic: halves and
// their float neighbours, the bounds, values past them, infinities and NaN,
// into rows of every channel count with a tail.
TEST(GaussianKernels, DirectByteStoreMatchesTheBaselineAtItsEdges)
{
    if (!geotest::HasAvx2() || !HasWideByteVectors()) GTEST_SKIP() << "no 512-bit byte vectors on this processor";
    std::vector<float> v;
    for (float base : {0.0f, 0.5f, 1.0f, 1.5f, 2.5f, 127.5f, 128.0f, 254.5f, 255.0f, 255.5f, -0.5f, -1.0f})
        for (float f : {std::nextafter(base, -1e9f), base, std::nextafter(base, 1e9f)}) v.push_back(f);
    for (float f : {1e9f, -1e9f, INFINITY, -INFINITY, NAN, -NAN, 0.49999997f, 3.4999998f, 200.7f, 13.2f}) v.push_back(f);
    while (v.size() % 16 != 5) v.push_back(static_cast<float>(v.size()) * 1.37f);
    const int64_t w = static_cast<int64_t>(v.size());
    for (uint64_t ch = 1; ch <= 5; ++ch)
        for (double offset : {0.0, 0.5, 0.25})
            for (double top : {255.0, 200.0}) {
                std::vector<uint8_t> want(w * ch, 0x5A), got(w * ch, 0x5A);
                GaussKernelsBaseline().directStoreU8(v.data(), w, offset, top, want.data(), ch);
                GaussKernelsWide().directStoreU8(v.data(), w, offset, top, got.data(), ch);
                EXPECT_EQ(got, want) << ch << " channels, offset " << offset << ", top " << top;
            }
}

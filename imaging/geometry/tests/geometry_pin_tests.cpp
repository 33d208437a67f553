// Bytes of the bilinear and area resizes and of the quarter turns pinned by
// hashes taken from the portable engines: every vector path, fast path and
// band split has to give these same bytes (feature word full and masked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/resize.h"
#include "geometry/rotate.h"
#include "geometry/tests/geo_test_util.h"

using namespace Rastergem;
using geotest::SimdWordGuard;

namespace {
// Rebuilds each table row's input picture, runs it through a resize or a turn and compares a hash
// of the whole output buffer with the pinned one. The tables store sizes, not pictures, so the
// noise seeds, the fill values and the hash itself are all part of the pinned values: a change to
// one of them calls for new hashes. RunResize and RunTurn choose the engine by sample type, and
// the tests repeat them under several feature words, the resizes also with two flag values. The
// feature word is process-wide, so a SimdWordGuard must stand before the first SetSimdFlags. The
// last test uses no hash and checks where a same-size copy ends.
template <class T>
uint64_t Fnv(const std::vector<T>& v)
{
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const uint8_t*>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(T); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Noise, a flat field (equal taps: sums that land just below a whole value),
// a smooth ramp, noise with white squares and low noise (0 to 3: exact sums a
// step of 2^-16 below a whole value), each with a stride padded by pad samples.
template <class T>
std::vector<T> Picture(uint32_t w, uint32_t h, uint32_t ch, uint32_t pad, int kind, uint32_t maxv)
{
    // Strides here count samples, not bytes, so pad = 3 means three bytes for 8-bit pictures and
    // six for 16-bit ones.
    const uint32_t stride = w * ch + pad;
    // The seed comes from the sizes alone, and std::mt19937 gives the same sequence on every
    // platform, so a table row always stands for the same picture. Kind 0 is this noise as it
    // comes. The padding is filled with noise too and stays so for the other kinds, as the loop
    // below stops at w * ch: an engine that reads padding as pixels gives other bytes.
    std::vector<T> v = geotest::Noise<T>(size_t(stride) * h, w * 7 + h + ch, maxv);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < w * ch; ++i) {
            T& s = v[size_t(y) * stride + i];
            // Scales the level to the sample size: 200 for 8-bit samples, 65535 * 200 / 255 =
            // 51400 for 16-bit ones.
            if (kind == 1) s = T(maxv * 200 / 255);
            else if (kind == 2) s = T((uint64_t(i / ch) * 3 + y * 5 + (i % ch) * 40) % (maxv + 1));
            else if (kind == 3 && ((i / ch / 16) + (y / 16)) % 2 == 0) s = T(maxv);
            else if (kind == 4) s = T(s % 4);
        }
    return v;
}

// One resize to run and the hash its output must have. The tables fill it by position, so the
// order of the fields is the order of the columns, and a field put in the middle would shift the
// values of each row.
struct ResizeCase {
    // The method goes to the resize as it stands. Then come input width and height, output width
    // and height, channels, and the padding in samples, which is added to the source rows and the
    // output rows alike.
    uint32_t method, iw, ih, ow, oh, ch, pad;
    // Selects the picture in Picture, 0 to 4; another value would leave plain noise.
    int kind;
    bool wide;  // 16-bit samples
    // Covers the output's padding as well as its pixels. The value for a new row has to come from
    // the pass with feature word 0, the portable one, since the other passes are measured against
    // it.
    uint64_t hash;
};

// Sizes: exact halves (zero fractions), doubling, ragged scales both ways,
// single rows and columns, 1 to 4 channels; doublings wider than a strip of
// the vector rows, on noise with white squares (sums on whole values).
const ResizeCase kResizeCases[] = {
    {16, 300, 200, 150, 100, 1, 0, 0, false, 0x8bdc36dba7807d87},
    {16, 300, 200, 150, 100, 1, 0, 1, false, 0xd0c5dd47031c1ba3},
    {16, 300, 200, 150, 100, 1, 3, 2, false, 0x2d5a45c8b38ae1ab},
    {16, 300, 200, 150, 100, 3, 0, 0, false, 0xd771c2c48881558},
    {16, 300, 200, 150, 100, 3, 0, 1, false, 0x53262234a00d12e3},
    {16, 300, 200, 150, 100, 3, 3, 2, false, 0xe52567f40047756b},
    {16, 300, 200, 150, 100, 4, 0, 0, false, 0xbb257ab95514288},
    {16, 300, 200, 150, 100, 4, 0, 1, false, 0xc1ba3334a074fe03},
    {16, 300, 200, 150, 100, 4, 3, 2, false, 0x338bd709d3c7d003},
    {16, 150, 100, 300, 200, 1, 0, 0, false, 0xbcf9ad1236329aae},
    {16, 150, 100, 300, 200, 1, 0, 1, false, 0xa6e91f34e27501b6},
    {16, 150, 100, 300, 200, 1, 3, 2, false, 0x9fa16c4e186eddbc},
    {16, 150, 100, 300, 200, 3, 0, 0, false, 0x5692bb0c9c763093},
    {16, 150, 100, 300, 200, 3, 0, 1, false, 0x884580868e3b85ec},
    {16, 150, 100, 300, 200, 3, 3, 2, false, 0xd029fb6d5619124a},
    {16, 150, 100, 300, 200, 4, 0, 0, false, 0x3efe9bd954802c6d},
    {16, 150, 100, 300, 200, 4, 0, 1, false, 0x8d0a1bd32ff16a5f},
    {16, 150, 100, 300, 200, 4, 3, 2, false, 0xbcc0a3ceb79c3896},
    {16, 97, 61, 233, 149, 1, 0, 0, false, 0x7af70306bbb883ce},
    {16, 97, 61, 233, 149, 1, 0, 1, false, 0xfcbec5e1ea233fa8},
    {16, 97, 61, 233, 149, 1, 3, 2, false, 0x53b521b7252dce80},
    {16, 97, 61, 233, 149, 3, 0, 0, false, 0x761e569dc082f195},
    {16, 97, 61, 233, 149, 3, 0, 1, false, 0x731ef13838cc1336},
    {16, 97, 61, 233, 149, 3, 3, 2, false, 0xc8fef3cfbc148095},
    {16, 97, 61, 233, 149, 4, 0, 0, false, 0x5b07f69904d18d3c},
    {16, 97, 61, 233, 149, 4, 0, 1, false, 0x60edf3f17af50b8f},
    {16, 97, 61, 233, 149, 4, 3, 2, false, 0xd5efe612388f7ea4},
    {16, 233, 149, 97, 61, 1, 0, 0, false, 0x2f0a3deef7079959},
    {16, 233, 149, 97, 61, 1, 0, 1, false, 0x470d09ef8d35aac},
    {16, 233, 149, 97, 61, 1, 3, 2, false, 0x58f163368ebf0dfc},
    {16, 233, 149, 97, 61, 3, 0, 0, false, 0x3d03a22921ab6bd0},
    {16, 233, 149, 97, 61, 3, 0, 1, false, 0x32c201c54b3dfc92},
    {16, 233, 149, 97, 61, 3, 3, 2, false, 0x6b86655a3b6296d2},
    {16, 233, 149, 97, 61, 4, 0, 0, false, 0x7c95922e9256fb3f},
    {16, 233, 149, 97, 61, 4, 0, 1, false, 0x3a5dc21e226c40a7},
    {16, 233, 149, 97, 61, 4, 3, 2, false, 0x570254b1bd494d89},
    {16, 600, 400, 1200, 800, 3, 0, 0, false, 0x8996d9e7ae9fd00c},
    {16, 600, 400, 1200, 800, 3, 0, 3, false, 0xf4771531fd787e20},
    {16, 601, 397, 1503, 1001, 3, 5, 3, false, 0x83e91dbec8400928},
    {16, 601, 397, 1503, 1001, 4, 0, 3, false, 0xd370f356f438c9cd},
    {16, 601, 397, 1503, 1001, 1, 2, 0, false, 0x3e1254d68ea2c7e2},
    // Fractions of a few binary digits (2.5:1, 1.5:1, 1.25:1): sums that fall on whole values exactly.
    {16, 1000, 100, 400, 40, 3, 0, 0, false, 0x687141ae721e0c21},
    {16, 1000, 100, 400, 40, 3, 1, 1, false, 0xd6669d3eb40929c3},
    {16, 1000, 100, 400, 40, 3, 0, 3, false, 0x3393d52b53dbeb33},
    {16, 603, 90, 402, 60, 1, 0, 0, false, 0xd3cbb9120782be6e},
    {16, 500, 125, 400, 100, 4, 2, 2, false, 0x42ba1f7df946c443},
    // Rows of more samples than the vector rows keep in cache at once.
    {16, 2731, 9, 6007, 23, 3, 2, 0, false, 0x4ece5ad99a82a600},
    {16, 2731, 9, 6007, 23, 3, 2, 3, false, 0x7e17b732aa6c2b02},
    {16, 2731, 9, 6007, 23, 3, 2, 1, false, 0x6a05a8afb8bc6d3b},
    {16, 7001, 21, 5993, 9, 3, 0, 0, false, 0xb5e219579ab3f36c},
    {16, 7001, 21, 5993, 9, 3, 0, 1, false, 0xd6ca18954086f164},
    {16, 4100, 5, 4500, 40, 4, 0, 2, false, 0x48446bdd05cb33ff},
    {16, 5461, 9, 12007, 23, 3, 2, 3, false, 0xdce5c8146dbad02d},
    {16, 12007, 9, 10993, 5, 3, 0, 0, false, 0xeb416d1d1f653d55},
    {16, 1, 1, 5, 3, 1, 0, 0, false, 0x2ebe7c3198fea18},
    {16, 1, 1, 5, 3, 1, 0, 1, false, 0xf6a3f25623b53af9},
    {16, 1, 1, 5, 3, 1, 3, 2, false, 0x97ea404a586952e9},
    {16, 1, 1, 5, 3, 3, 0, 0, false, 0x9eef45194e7d9a47},
    {16, 1, 1, 5, 3, 3, 0, 1, false, 0x75326a52b05a5c21},
    {16, 1, 1, 5, 3, 3, 3, 2, false, 0xfc8c6f55da497229},
    {16, 1, 1, 5, 3, 4, 0, 0, false, 0xf56877e65ea6d427},
    {16, 1, 1, 5, 3, 4, 0, 1, false, 0xaead8b8515e7b9d3},
    {16, 1, 1, 5, 3, 4, 3, 2, false, 0x8ffe52ca42e44aec},
    {16, 64, 1, 200, 1, 1, 0, 0, false, 0x1297bd5ecaab19ac},
    {16, 64, 1, 200, 1, 1, 0, 1, false, 0xb4e13739b8101ee3},
    {16, 64, 1, 200, 1, 1, 3, 2, false, 0x9934cf6fdbb7d132},
    {16, 64, 1, 200, 1, 3, 0, 0, false, 0x794d86d00f01ac70},
    {16, 64, 1, 200, 1, 3, 0, 1, false, 0xab9e41eeaf9b68a3},
    {16, 64, 1, 200, 1, 3, 3, 2, false, 0xc5603e9c10e8a7a7},
    {16, 64, 1, 200, 1, 4, 0, 0, false, 0x23ea07bb2eb6ad64},
    {16, 64, 1, 200, 1, 4, 0, 1, false, 0xcfdf0bc9b73e7703},
    {16, 64, 1, 200, 1, 4, 3, 2, false, 0xc74ee7909a78b4e9},
    {16, 1, 40, 1, 90, 1, 0, 0, false, 0x82d30a57b55037f0},
    {16, 1, 40, 1, 90, 1, 0, 1, false, 0xc01d1cb438fb097b},
    {16, 1, 40, 1, 90, 1, 3, 2, false, 0x9369c0b80f0668f0},
    {16, 1, 40, 1, 90, 3, 0, 0, false, 0xc46e345d5cc22a03},
    {16, 1, 40, 1, 90, 3, 0, 1, false, 0xeeb8c00301802e6b},
    {16, 1, 40, 1, 90, 3, 3, 2, false, 0xa1fb15d8c82e067d},
    {16, 1, 40, 1, 90, 4, 0, 0, false, 0x1a41d90ddac47050},
    {16, 1, 40, 1, 90, 4, 0, 1, false, 0xd57128acf0ca7663},
    {16, 1, 40, 1, 90, 4, 3, 2, false, 0x9aab27ad2550fb9c},
    {16, 40, 30, 40, 30, 1, 0, 0, false, 0xf586f7bbfc93eb37},
    {16, 40, 30, 40, 30, 1, 0, 1, false, 0x7fda4b32bfdbbac3},
    {16, 40, 30, 40, 30, 1, 3, 2, false, 0xb16c5f30c930f3f1},  // the padding after the last row left as it was
    {16, 40, 30, 40, 30, 3, 0, 0, false, 0xeaab1224f190e48a},
    {16, 40, 30, 40, 30, 3, 0, 1, false, 0x23aa816c67e50943},
    {16, 40, 30, 40, 30, 3, 3, 2, false, 0xa46fec169c19966f},
    {16, 40, 30, 40, 30, 4, 0, 0, false, 0xf4376dd4752bb87e},
    {16, 40, 30, 40, 30, 4, 0, 1, false, 0x954d8fa9a2223483},
    {16, 40, 30, 40, 30, 4, 3, 2, false, 0x5fbe7979cf882421},
    {16, 128, 64, 64, 32, 1, 0, 0, false, 0x93c944be603f9d02},
    {16, 128, 64, 64, 32, 1, 0, 1, false, 0x83c4873349eb6383},
    {16, 128, 64, 64, 32, 1, 3, 2, false, 0xd58ce22be264b483},
    {16, 128, 64, 64, 32, 3, 0, 0, false, 0x72b5c6e304a00fb8},
    {16, 128, 64, 64, 32, 3, 0, 1, false, 0xbc13bbdf5a882383},
    {16, 128, 64, 64, 32, 3, 3, 2, false, 0x19f2a7f08cc06a83},
    {16, 128, 64, 64, 32, 4, 0, 0, false, 0xc82c6aa7da5d496},
    {16, 128, 64, 64, 32, 4, 0, 1, false, 0x4cb76c0894d68383},
    {16, 128, 64, 64, 32, 4, 3, 2, false, 0x5a10a0b0ac3bf83},
    {16, 300, 200, 150, 100, 1, 1, 0, true, 0x61c8a01d1c06c5f6},
    {16, 300, 200, 150, 100, 3, 1, 0, true, 0xc06c4d8996da0949},
    {16, 97, 61, 233, 149, 1, 1, 0, true, 0xdbe4db6bf62e4ed},
    {16, 97, 61, 233, 149, 3, 1, 0, true, 0xe740ccbb8831da38},
    {14, 300, 200, 150, 100, 1, 0, 0, false, 0x3fd71a720361d132},
    {14, 300, 200, 150, 100, 1, 2, 1, false, 0x357d8c7b0058cf23},
    {14, 300, 200, 150, 100, 2, 0, 0, false, 0xcc7ae6695cb38043},
    {14, 300, 200, 150, 100, 2, 2, 1, false, 0x6cfb673a889a7b03},
    {14, 300, 200, 150, 100, 3, 0, 0, false, 0xf0caf6734d6bd0e},
    {14, 300, 200, 150, 100, 3, 2, 1, false, 0xdd8a0925c0c012e3},
    {14, 300, 200, 150, 100, 4, 0, 0, false, 0xd35162cb86d71904},
    {14, 300, 200, 150, 100, 4, 2, 1, false, 0x7095bc93549ac143},
    {14, 301, 203, 150, 101, 1, 0, 0, false, 0xd7c342305c141439},
    {14, 301, 203, 150, 101, 1, 2, 1, false, 0x7f92648c045ea7b},
    {14, 301, 203, 150, 101, 2, 0, 0, false, 0xbd50ae965873d485},
    {14, 301, 203, 150, 101, 2, 2, 1, false, 0x65c18cb1d424323},
    {14, 301, 203, 150, 101, 3, 0, 0, false, 0xb7ba4ff975c27c93},
    {14, 301, 203, 150, 101, 3, 2, 1, false, 0x14718f66f3fc234b},
    {14, 301, 203, 150, 101, 4, 0, 0, false, 0x462cee3e0a6c822c},
    {14, 301, 203, 150, 101, 4, 2, 1, false, 0xa8cfb57dfc1fed33},
    {14, 400, 200, 100, 50, 1, 0, 0, false, 0xafeed571008ff6d3},
    {14, 400, 200, 100, 50, 1, 2, 1, false, 0xbf25583200c7203},
    {14, 400, 200, 100, 50, 2, 0, 0, false, 0xe2b5cd810629df62},
    {14, 400, 200, 100, 50, 2, 2, 1, false, 0x21a9636993429f23},
    {14, 400, 200, 100, 50, 3, 0, 0, false, 0x4bb9c2c96eb2f346},
    {14, 400, 200, 100, 50, 3, 2, 1, false, 0x7b7e4078e21474c3},
    {14, 400, 200, 100, 50, 4, 0, 0, false, 0xf9f40fa7f3bc3b95},
    {14, 400, 200, 100, 50, 4, 2, 1, false, 0x658b1ee19a1e8f63},
    {14, 37, 20, 18, 10, 1, 0, 0, false, 0x1a05623a7e7b4ffc},
    {14, 37, 20, 18, 10, 1, 2, 1, false, 0x751d86ead8d24053},
    {14, 37, 20, 18, 10, 2, 0, 0, false, 0x49ba0f76e8f35057},
    {14, 37, 20, 18, 10, 2, 2, 1, false, 0x785a15e5f18b6603},
    {14, 37, 20, 18, 10, 3, 0, 0, false, 0x58ea887f52a71556},
    {14, 37, 20, 18, 10, 3, 2, 1, false, 0x1dc13e06818eac33},
    {14, 37, 20, 18, 10, 4, 0, 0, false, 0x5083fd1da46e91ed},
    {14, 37, 20, 18, 10, 4, 2, 1, false, 0xb441dfdc357906a3},
    {14, 2, 2, 1, 1, 1, 0, 0, false, 0x44bcc6d473cc4bfa},
    {14, 2, 2, 1, 1, 1, 2, 1, false, 0xc343b34e2708e271},
    {14, 2, 2, 1, 1, 2, 0, 0, false, 0x98ac5f00c3cf511a},
    {14, 2, 2, 1, 1, 2, 2, 1, false, 0xa0f796cf0b1d10eb},
    {14, 2, 2, 1, 1, 3, 0, 0, false, 0x34a4c150ac00b231},
    {14, 2, 2, 1, 1, 3, 2, 1, false, 0x90ff14d2ad7acbc9},
    {14, 2, 2, 1, 1, 4, 0, 0, false, 0xd40a0eaa343c4aae},
    {14, 2, 2, 1, 1, 4, 2, 1, false, 0xed02d2f9fc907bc3},
    {14, 300, 200, 150, 100, 3, 0, 0, true, 0x5aa7a7e0101f035d},
    {14, 301, 203, 150, 101, 1, 2, 0, true, 0x712a676de493de29},
    {14, 400, 200, 100, 50, 4, 0, 0, true, 0xbbb674b21938e818},
    {14, 37, 20, 18, 10, 3, 2, 2, true, 0xf3ec079b13b0dc68},
    // 2:1 reductions whose output passes 4 MiB, rows starting at every alignment.
    {14, 4100, 1800, 2050, 900, 3, 5, 0, false, 0xdea0a7ca1457080b},
    {14, 4100, 1800, 2050, 900, 3, 3, 3, false, 0xb39f4ea3fcdffa79},
    {14, 3000, 1500, 1500, 750, 4, 3, 0, false, 0x57fadcc0f6d396de},
    {16, 4100, 1800, 2050, 900, 3, 5, 0, false, 0x5e8bd80831a54b16},
    {16, 3000, 1500, 1500, 750, 4, 3, 3, false, 0x3ceb5ae6e2ee2202},
};

// One turn to run and the hash of its output. There is no picture kind here: the input is noise,
// seeded by width, height and channels, so the rotations of one size turn the same picture.
struct TurnCase {
    uint32_t bytes, ch, w, h, rotation, pad;  // bytes per sample 1, 2, 4 (float), 8 (double)
    uint64_t hash;
};
// Single rows and columns tie the rotations together. A 1x9 picture without padding has the same
// hash for rotations 0 and 1, as both write the nine pixels in the same order; for 9x1 it is
// rotations 1 and 2 that agree. Each size appears with all three rotations, so a new size needs
// three rows.
const TurnCase kTurnCases[] = {
    {1, 1, 67, 45, 0, 5, 0x75ea02675e6fd3b2},
    {1, 1, 67, 45, 1, 5, 0x85d2865956a4374e},
    {1, 1, 67, 45, 2, 5, 0xb6ae1ee6ccdde142},
    {1, 1, 128, 64, 0, 0, 0x1d14fcec71601885},
    {1, 1, 128, 64, 1, 0, 0x1061296ac81b9a25},
    {1, 1, 128, 64, 2, 0, 0xd27e4d2ea03978c5},
    {1, 1, 1, 9, 0, 0, 0xeba697050994c8f7},
    {1, 1, 1, 9, 1, 0, 0xeba697050994c8f7},
    {1, 1, 1, 9, 2, 0, 0x6e5dbfb0111dd023},
    {1, 1, 9, 1, 0, 0, 0xc37120f383c341d0},
    {1, 1, 9, 1, 1, 0, 0xd1e9397adcde19ec},
    {1, 1, 9, 1, 2, 0, 0xd1e9397adcde19ec},
    {1, 1, 300, 17, 0, 0, 0x798e20e948b5ed66},
    {1, 1, 300, 17, 1, 0, 0xe9d4e77f07d3ec18},
    {1, 1, 300, 17, 2, 0, 0xf370a378ac7507a4},
    {1, 2, 67, 45, 0, 5, 0x9ede9379fb622b8c},
    {1, 2, 67, 45, 1, 5, 0x6ecf47e02a65d938},
    {1, 2, 67, 45, 2, 5, 0x6a7cfc5b1e3235d0},
    {1, 2, 128, 64, 0, 0, 0x6040c8ec03e569b3},
    {1, 2, 128, 64, 1, 0, 0xcc0f6e24904d73fb},
    {1, 2, 128, 64, 2, 0, 0xbb88be9ed6941323},
    {1, 2, 1, 9, 0, 0, 0x7f03a0d1afc11747},
    {1, 2, 1, 9, 1, 0, 0x7f03a0d1afc11747},
    {1, 2, 1, 9, 2, 0, 0xbb02fca52bf8df9f},
    {1, 2, 9, 1, 0, 0, 0x5d40b90409d99ab5},
    {1, 2, 9, 1, 1, 0, 0x74c7f6b2365f5f89},
    {1, 2, 9, 1, 2, 0, 0x74c7f6b2365f5f89},
    {1, 2, 300, 17, 0, 0, 0x24b68394238a519a},
    {1, 2, 300, 17, 1, 0, 0xec641578a0e0cf2},
    {1, 2, 300, 17, 2, 0, 0xef9844b91b9885f2},
    {1, 3, 67, 45, 0, 5, 0x19c47c496e65925a},
    {1, 3, 67, 45, 1, 5, 0xe7410ddd334fb126},
    {1, 3, 67, 45, 2, 5, 0xf8475938c3101cd2},
    {1, 3, 128, 64, 0, 0, 0xc7f094f52d9af05},
    {1, 3, 128, 64, 1, 0, 0xa4238bedfb6bc917},
    {1, 3, 128, 64, 2, 0, 0x75c2fbcd4f17f7d5},
    {1, 3, 1, 9, 0, 0, 0xa7d6cc9b56d15a},
    {1, 3, 1, 9, 1, 0, 0xa7d6cc9b56d15a},
    {1, 3, 1, 9, 2, 0, 0x5bcfadaee075588e},
    {1, 3, 9, 1, 0, 0, 0x7c1910733732e3b9},
    {1, 3, 9, 1, 1, 0, 0x1a125937298f62d9},
    {1, 3, 9, 1, 2, 0, 0x1a125937298f62d9},
    {1, 3, 300, 17, 0, 0, 0x6aacaa294eb255c9},
    {1, 3, 300, 17, 1, 0, 0xecb24e9ce8290015},
    {1, 3, 300, 17, 2, 0, 0x49351a970566ffb1},
    {1, 4, 67, 45, 0, 5, 0xf55cae47ca4b467a},
    {1, 4, 67, 45, 1, 5, 0xc6830913ea044488},
    {1, 4, 67, 45, 2, 5, 0x743a878a5ab53126},
    {1, 4, 128, 64, 0, 0, 0xe514357b88bce0b7},
    {1, 4, 128, 64, 1, 0, 0xa2c875e135394b93},
    {1, 4, 128, 64, 2, 0, 0xc07a6a9cfef83913},
    {1, 4, 1, 9, 0, 0, 0x3a8fa3d29c2cbbc1},
    {1, 4, 1, 9, 1, 0, 0x3a8fa3d29c2cbbc1},
    {1, 4, 1, 9, 2, 0, 0x559f5668f4c6414d},
    {1, 4, 9, 1, 0, 0, 0x57a8425b52fa7d84},
    {1, 4, 9, 1, 1, 0, 0x42de81cc60774fd4},
    {1, 4, 9, 1, 2, 0, 0x42de81cc60774fd4},
    {1, 4, 300, 17, 0, 0, 0x27910f0fed77d35b},
    {1, 4, 300, 17, 1, 0, 0x351ea9512a2d123f},
    {1, 4, 300, 17, 2, 0, 0x49ad6dce1705ee8f},
    {1, 6, 67, 45, 0, 5, 0x5cdd2ebaa01e9b6b},
    {1, 6, 67, 45, 1, 5, 0x2f5af45bff1f29cd},
    {1, 6, 67, 45, 2, 5, 0xd5aef50c5cd2537},
    {1, 6, 128, 64, 0, 0, 0xbdfe8f85089e328a},
    {1, 6, 128, 64, 1, 0, 0x36f7391da6eca0a6},
    {1, 6, 128, 64, 2, 0, 0x4d3f997c195c9412},
    {1, 6, 1, 9, 0, 0, 0x873b0bccfe40024c},
    {1, 6, 1, 9, 1, 0, 0x873b0bccfe40024c},
    {1, 6, 1, 9, 2, 0, 0x1bfece6a1ade7728},
    {1, 6, 9, 1, 0, 0, 0xae0878ff3fd8b76c},
    {1, 6, 9, 1, 1, 0, 0xd0b6eade2e15d2cc},
    {1, 6, 9, 1, 2, 0, 0xd0b6eade2e15d2cc},
    {1, 6, 300, 17, 0, 0, 0xe56ff8c047bb88cf},
    {1, 6, 300, 17, 1, 0, 0x7fa99ddb2343aeb7},
    {1, 6, 300, 17, 2, 0, 0x333a4109bda80f77},
    {2, 1, 67, 45, 0, 5, 0x1c3cbfbf74070f09},
    {2, 1, 67, 45, 1, 5, 0x10a4a36c6f063761},
    {2, 1, 67, 45, 2, 5, 0x96e3c630ac235af1},
    {2, 1, 128, 64, 0, 0, 0x5541b0e5a9da87e6},
    {2, 1, 128, 64, 1, 0, 0x596a0050aee7dc6a},
    {2, 1, 128, 64, 2, 0, 0x3cde4d86df2694fa},
    {2, 1, 1, 9, 0, 0, 0x7c1515885541b99f},
    {2, 1, 1, 9, 1, 0, 0x7c1515885541b99f},
    {2, 1, 1, 9, 2, 0, 0xf99410ff9abf5d4b},
    {2, 1, 9, 1, 0, 0, 0xaeed4f2717483b86},
    {2, 1, 9, 1, 1, 0, 0xf8bd235f48ee3c56},
    {2, 1, 9, 1, 2, 0, 0xf8bd235f48ee3c56},
    {2, 1, 300, 17, 0, 0, 0xfed5f05025499b4},
    {2, 1, 300, 17, 1, 0, 0x4ba58c611b19e920},
    {2, 1, 300, 17, 2, 0, 0x4c5ea575c0fc4e4},
    {2, 3, 67, 45, 0, 5, 0x7e64437bf0c6db8c},
    {2, 3, 67, 45, 1, 5, 0xf102d0a1ea37c5ec},
    {2, 3, 67, 45, 2, 5, 0xcaa6add90e5ad480},
    {2, 3, 128, 64, 0, 0, 0x689fb8fe523a4733},
    {2, 3, 128, 64, 1, 0, 0xc9b98facf1ec3f},
    {2, 3, 128, 64, 2, 0, 0xd73b837480948af7},
    {2, 3, 1, 9, 0, 0, 0xe858a5b37a59250d},
    {2, 3, 1, 9, 1, 0, 0xe858a5b37a59250d},
    {2, 3, 1, 9, 2, 0, 0xd71a0f0f3da91095},
    {2, 3, 9, 1, 0, 0, 0xfde4e0afbfb4f2da},
    {2, 3, 9, 1, 1, 0, 0x35cdefc3d471f4a},
    {2, 3, 9, 1, 2, 0, 0x35cdefc3d471f4a},
    {2, 3, 300, 17, 0, 0, 0x9178c792743a549b},
    {2, 3, 300, 17, 1, 0, 0x3aaa73b41510f217},
    {2, 3, 300, 17, 2, 0, 0x4da1a172a56615b3},
    {2, 4, 67, 45, 0, 5, 0x57c3118d81b00feb},
    {2, 4, 67, 45, 1, 5, 0xbc5e6fddd282bc1f},
    {2, 4, 67, 45, 2, 5, 0xd57f2a696a2f96af},
    {2, 4, 128, 64, 0, 0, 0xc97ba4c405002842},
    {2, 4, 128, 64, 1, 0, 0x7551bf605e2edafe},
    {2, 4, 128, 64, 2, 0, 0x896048b7553f0fd6},
    {2, 4, 1, 9, 0, 0, 0xddb9527407122ce9},
    {2, 4, 1, 9, 1, 0, 0xddb9527407122ce9},
    {2, 4, 1, 9, 2, 0, 0x5d660e0f4e1661b5},
    {2, 4, 9, 1, 0, 0, 0x569d770344f9e92c},
    {2, 4, 9, 1, 1, 0, 0x3f53d352bbf6e614},
    {2, 4, 9, 1, 2, 0, 0x3f53d352bbf6e614},
    {2, 4, 300, 17, 0, 0, 0x6189f951bcdb6c69},
    {2, 4, 300, 17, 1, 0, 0x2bdbdf6b5421cbdd},
    {2, 4, 300, 17, 2, 0, 0x7b16b3072297f4bd},
    {4, 1, 67, 45, 0, 5, 0xb586646e4eec1cd6},
    {4, 1, 67, 45, 1, 5, 0x825555654812ee96},
    {4, 1, 67, 45, 2, 5, 0x9355d80bd9246c26},
    {4, 1, 128, 64, 0, 0, 0xea23291acc2d2e39},
    {4, 1, 128, 64, 1, 0, 0x84c65ea097f98655},
    {4, 1, 128, 64, 2, 0, 0x7cc6579a5f11c885},
    {4, 1, 1, 9, 0, 0, 0x5b2ae9d0e04b2c87},
    {4, 1, 1, 9, 1, 0, 0x5b2ae9d0e04b2c87},
    {4, 1, 1, 9, 2, 0, 0xd76cbeb83328e46b},
    {4, 1, 9, 1, 0, 0, 0x6ea34f9a113fdb96},
    {4, 1, 9, 1, 1, 0, 0xc822a461de5e483e},
    {4, 1, 9, 1, 2, 0, 0xc822a461de5e483e},
    {4, 1, 300, 17, 0, 0, 0xaf33a21ea633c8ed},
    {4, 1, 300, 17, 1, 0, 0xe95620f8c3d68fdd},
    {4, 1, 300, 17, 2, 0, 0x65c49850c0951799},
    {4, 3, 67, 45, 0, 5, 0xef17fb07b5716d43},
    {4, 3, 67, 45, 1, 5, 0x2eeb5afb39414b7b},
    {4, 3, 67, 45, 2, 5, 0x293d9075ef41fb3b},
    {4, 3, 128, 64, 0, 0, 0x9063e1d5795dba10},
    {4, 3, 128, 64, 1, 0, 0xa99e2ccd9e61f914},
    {4, 3, 128, 64, 2, 0, 0x921e5752a7170138},
    {4, 3, 1, 9, 0, 0, 0xc3928d4f43dca19d},
    {4, 3, 1, 9, 1, 0, 0xc3928d4f43dca19d},
    {4, 3, 1, 9, 2, 0, 0x4b98f84d405a1bbd},
    {4, 3, 9, 1, 0, 0, 0xab5ee705d47545b1},
    {4, 3, 9, 1, 1, 0, 0x8ebe3dc5293feec5},
    {4, 3, 9, 1, 2, 0, 0x8ebe3dc5293feec5},
    {4, 3, 300, 17, 0, 0, 0x65c39a86a352a4a8},
    {4, 3, 300, 17, 1, 0, 0x897811c93a0dcd38},
    {4, 3, 300, 17, 2, 0, 0x397ff2a18475370c},
    {8, 1, 67, 45, 0, 5, 0x3777c0cf14cbd874},
    {8, 1, 67, 45, 1, 5, 0xf26e7c8c45534758},
    {8, 1, 67, 45, 2, 5, 0xba073a5dda3d6318},
    {8, 1, 128, 64, 0, 0, 0xec44dac458e3ac25},
    {8, 1, 128, 64, 1, 0, 0x70392b857cf83c65},
    {8, 1, 128, 64, 2, 0, 0x2b72f6e991710331},
    {8, 1, 1, 9, 0, 0, 0x2cdb9f3b569863b9},
    {8, 1, 1, 9, 1, 0, 0x2cdb9f3b569863b9},
    {8, 1, 1, 9, 2, 0, 0x9d63bb5c3659cf61},
    {8, 1, 9, 1, 0, 0, 0x730217e10488901e},
    {8, 1, 9, 1, 1, 0, 0xc7d49dc9ca1c2446},
    {8, 1, 9, 1, 2, 0, 0xc7d49dc9ca1c2446},
    {8, 1, 300, 17, 0, 0, 0xaa40e1198dbf5cc4},
    {8, 1, 300, 17, 1, 0, 0x304f1a76495a531c},
    {8, 1, 300, 17, 2, 0, 0xc5611859cc84a6ac},
    {8, 2, 67, 45, 0, 5, 0x655ea0afcf59f83e},
    {8, 2, 67, 45, 1, 5, 0xde434775babab1a6},
    {8, 2, 67, 45, 2, 5, 0x940b7bf377836952},
    {8, 2, 128, 64, 0, 0, 0x858a1bc2d9a6a490},
    {8, 2, 128, 64, 1, 0, 0x8f0234f0cf68b158},
    {8, 2, 128, 64, 2, 0, 0x17d030de615ce5a0},
    {8, 2, 1, 9, 0, 0, 0x7a967d91256fdd76},
    {8, 2, 1, 9, 1, 0, 0x7a967d91256fdd76},
    {8, 2, 1, 9, 2, 0, 0x52132a4e9d3bd992},
    {8, 2, 9, 1, 0, 0, 0xb6e7adf841015131},
    {8, 2, 9, 1, 1, 0, 0xe1236b2719c09e99},
    {8, 2, 9, 1, 2, 0, 0xe1236b2719c09e99},
    {8, 2, 300, 17, 0, 0, 0x39502c49ecae6b9c},
    {8, 2, 300, 17, 1, 0, 0x5b3f0ab9b8a67fd8},
    {8, 2, 300, 17, 2, 0, 0xef29b1a81c86f680},
};

// Runs one case for one sample type and answers the hash of the output. T has to agree with
// c.wide, which the caller sees to; the pinned value itself is compared there, not here.
template <class T>
uint64_t RunResize(const ResizeCase& c, uint32_t flags)
{
    // Largest sample of the type, which sets the noise range, the flat level, the wrap of the ramp
    // and the white of the squares.
    const uint32_t maxv = sizeof(T) == 1 ? 255 : 65535;
    const std::vector<T> in = Picture<T>(c.iw, c.ih, c.ch, c.pad, c.kind, maxv);
    // Output stride in samples. For 300x200 to 150x100 with 3 channels and pad 3 the input rows
    // are 903 samples apart and the output rows 453, which makes an output of 45300 samples.
    const uint32_t os = c.ow * c.ch + c.pad;
    // The filler is part of the pinned hash. It stays in the padding of each output row, so an
    // engine that writes past the last pixel of a row changes the hash even when all pixels are
    // right.
    std::vector<T> out(size_t(os) * c.oh, T(0x5A));
    uint32_t code = 0;
    int32_t ok;
    // Decided at compile time, because the two engines take different pointer types and the call
    // for the other type would not compile.
    if constexpr (sizeof(T) == 1)
        ok = ResizeImageImpl(&code, in.data(), c.iw, c.ih, out.data(), c.ch, c.ow, c.oh, c.iw * c.ch + c.pad, os,
                             c.method, flags);
    else
        ok = ResizeImageU16Impl(&code, in.data(), c.iw, c.ih, out.data(), c.ch, c.ow, c.oh, c.iw * c.ch + c.pad, os,
                                c.method, flags);
    // An EXPECT and not an ASSERT, since gtest's ASSERT macros cannot be used in a function that
    // returns a value. After a refusal the hash of the untouched filler is still answered, so the
    // caller's comparison fails as well.
    EXPECT_NE(ok, 0) << code;
    return Fnv(out);
}

// Runs one turn for one sample type. Float and double samples are hashed as raw bytes too, so a
// turn must move their bits unchanged; a result that is merely equal in value is not enough.
template <class T>
uint64_t RunTurn(const TurnCase& c)
{
    // Rotations 0 and 2 swap the sides, so an output row holds h pixels and there are w rows;
    // rotation 1 keeps the shape of the input. For 67x45 with one channel and pad 5 the input
    // stride is 72, rotations 0 and 2 give 67 rows of 50 samples, and rotation 1 gives 45 rows of
    // 72.
    const uint32_t ss = c.w * c.ch + c.pad, ds = c.h * c.ch + c.pad;
    const uint32_t outRows = c.rotation == 1 ? c.h : c.w;
    const uint32_t dstStride = c.rotation == 1 ? c.w * c.ch + c.pad : ds;
    // The limit of 60000 serves all sample types: bytes keep the low eight bits of the drawn
    // number, 16-bit samples take it whole, and float and double samples are spread from 0 up to
    // just under 60000.
    const std::vector<T> in = geotest::Noise<T>(size_t(ss) * c.h, c.w + c.h * 3 + c.ch, 60000);
    // A filler of 7 marks the padding of the output rows, so a turn that writes beyond its h or w
    // pixels shows up in the hash.
    std::vector<T> out(size_t(dstStride) * outRows, T(7));
    uint32_t code = 0;
    int32_t ok = 0;
    // Picks the engine by the exact sample type. The last branch takes whatever is left, so a
    // further type added to the test needs a branch of its own before it.
    if constexpr (std::is_same_v<T, uint8_t>)
        ok = QuickRotateImageImpl(&code, in.data(), c.w, c.h, ss, out.data(), dstStride, c.rotation, c.ch);
    else if constexpr (std::is_same_v<T, uint16_t>)
        ok = QuickRotateImageU16Impl(&code, in.data(), c.w, c.h, ss, out.data(), dstStride, c.rotation, c.ch);
    else if constexpr (std::is_same_v<T, float>)
        ok = QuickRotateImageFloatImpl(&code, in.data(), c.w, c.h, ss, out.data(), dstStride, c.rotation, c.ch);
    else
        ok = QuickRotateImageDoubleImpl(&code, in.data(), c.w, c.h, ss, out.data(), dstStride, c.rotation, c.ch);
    EXPECT_NE(ok, 0) << code;
    return Fnv(out);
}

// Spells out a case in the order of the table's columns, so that a failure can be traced to its
// row. The expected hash is left to the assertion, which prints it beside the one it got.
std::string Name(const ResizeCase& c)
{
    return "method " + std::to_string(c.method) + " " + std::to_string(c.iw) + "x" + std::to_string(c.ih) + " to " +
           std::to_string(c.ow) + "x" + std::to_string(c.oh) + " ch " + std::to_string(c.ch) + " pad " +
           std::to_string(c.pad) + " kind " + std::to_string(c.kind) + (c.wide ? " 16-bit" : "");
}

// Each case under the full feature word, without AVX2, without SSSE3 to AVX2, and
// portable; on one thread and on four.
template <size_t N>
void ExpectPinnedResizes(const ResizeCase (&cases)[N])
{
    // Restores the feature word when the function ends, also after failures, so that tests which
    // run later do not inherit a masked word.
    SimdWordGuard guard;
    // Lives as long as the loops, so the cases that may use the pool are split into up to four
    // bands. Its constructor also reports a failure if the pool does not run, because the band
    // splits would then go untested without notice.
    geotest::ThreadsPerJob four(4);
    const uint32_t detected = DetectSimd();
    // The words only clear bits of what was detected, so no instruction set the machine lacks is
    // switched on. With bits 9, 5 and 4 detected (0x230) the passes run with 0x230, 0x30, 0 and 0.
    // On a machine without AVX2 the first two passes are the same.
    for (uint32_t word : {detected, detected & ~(1u << 9), detected & ~((1u << 9) | (1u << 5) | (1u << 4)), 0u}) {
        SetSimdFlags(word);
        // Each case runs eight times, four words by two flag values, and all eight must give the
        // one hash. That is worth knowing before a large picture is added to a table.
        for (const ResizeCase& c : cases)
            for (uint32_t flags : {0x100000u, 0u}) {
                // The input is built again for each run, so a run cannot be disturbed by what an
                // earlier one left behind.
                const uint64_t h = c.wide ? RunResize<uint16_t>(c, flags) : RunResize<uint8_t>(c, flags);
                // A mismatch does not end the loops, so one run lists all failing combinations: a
                // case that fails only under some words points at a vector path, one that fails
                // under all of them at shared code or at the hash. The word is printed in decimal,
                // the hash in hexadecimal.
                EXPECT_EQ(h, c.hash) << Name(c) << " word " << word << " flags " << flags << " got 0x" << std::hex << h;
            }
    }
}
}  // namespace

// The large table goes through the shared runner; the two tests after it hand over short tables of
// their own, so a failure there names the kind of scale at once.
TEST(GeometryPins, ResizeBytesUnderEveryFeatureWordAndBandSplit) { ExpectPinnedResizes(kResizeCases); }

// Scales of 1 + 1/256: fractions of eight binary digits, whose float sums are
// exact, and on low noise some of them a step of 2^-16 below a whole value
// (the byte below it, not the whole value).
TEST(GeometryPins, BilinearFractionsOfEightBinaryDigits)
{
    // Going from 257 to 256 pixels moves the source position by 1 + 1/256 per output pixel; 129 to
    // 128 moves it by 1 + 2/256. The weights of both directions multiply, so sums step by 1/256 *
    // 1/256 = 2^-16. Samples of 0 to 3 need two bits above the point and 16 below, well within the
    // 24 bits of a float, so nothing is rounded away, and a sum just under a whole value has to
    // stay under it.
    const ResizeCase cases[] = {
        {16, 257, 257, 256, 256, 1, 0, 4, false, 0x5f1a5895974d2c53},
        {16, 257, 257, 256, 256, 3, 0, 4, false, 0x1b587a4e006f95ac},
        {16, 514, 257, 512, 256, 4, 2, 4, false, 0x97473f7884cc586b},
        {16, 129, 2056, 128, 2048, 3, 1, 4, false, 0x1a16998879397ebe},
    };
    ExpectPinnedResizes(cases);
}

// Exact halvings to odd widths and doublings from them, and sources of several
// megabytes (rows and images past the caches), as the table above.
TEST(GeometryPins, HalvingsAndDoublingsOfOddAndLargeSizes)
{
    // Each row is an exact 2:1 or 1:2 in both directions, and the smaller picture has an odd
    // width, so a vector loop that takes pixels in even groups is left with a remainder at the
    // row's end. The largest source, 5802x3002 with one channel and pad 1, is about 17 MB; the
    // small 1034x30 rows test the same ratio on little data.
    const ResizeCase cases[] = {
        {16, 1034, 30, 517, 15, 1, 1, 0, false, 0x9664f2060ec2b078},
        {16, 1034, 30, 517, 15, 3, 1, 3, false, 0x454b2398f3c5903d},
        {16, 1034, 30, 517, 15, 4, 1, 0, false, 0x200e4969da784b55},
        {14, 1034, 30, 517, 15, 1, 1, 0, false, 0xb2454836d39c641d},
        {14, 1034, 30, 517, 15, 3, 1, 3, false, 0xd444da4f67eaea8b},
        {14, 1034, 30, 517, 15, 4, 1, 0, false, 0x4094189a199aa0d5},
        {16, 517, 15, 1034, 30, 3, 1, 3, false, 0x16ee6659522bc48c},
        {16, 5802, 3002, 2901, 1501, 1, 1, 0, false, 0xfc0061dded24835e},
        {16, 3002, 2002, 1501, 1001, 3, 1, 3, false, 0xe3920f7475fe1b5},
        {16, 2602, 1802, 1301, 901, 4, 1, 0, false, 0x8fc55bfbc9c402f1},
        {14, 5802, 3002, 2901, 1501, 1, 1, 0, false, 0x2910f96765da9b17},
        {14, 3002, 2002, 1501, 1001, 3, 1, 3, false, 0x146436c8f45dd8de},
        {14, 2602, 1802, 1301, 901, 4, 1, 0, false, 0xe3bc01a53162d216},
        {16, 1451, 751, 2902, 1502, 1, 1, 3, false, 0xda27c0e60e62a782},
        {16, 751, 501, 1502, 1002, 3, 1, 3, false, 0xef72d73db6489606},
        {16, 651, 451, 1302, 902, 4, 1, 0, false, 0x1bf5b90d7ee66030},
        {16, 1201, 801, 2402, 1602, 3, 0, 0, false, 0xf92646b68826618e},
    };
    ExpectPinnedResizes(cases);
}

// Works like ExpectPinnedResizes but with one run per word: the turns take no flags, and the
// number of bands is not set here.
TEST(GeometryPins, QuarterTurnBytesUnderEveryFeatureWord)
{
    SimdWordGuard guard;
    const uint32_t detected = DetectSimd();
    // The third word clears bit 4 alone and leaves bit 9 as detected, a combination the resize
    // list does not have. A turn that chooses its path by either bit must give the same bytes
    // there too.
    for (uint32_t word : {detected, detected & ~(1u << 9), detected & ~(1u << 4), 0u}) {
        SetSimdFlags(word);
        for (const TurnCase& c : kTurnCases) {
            uint64_t h = 0;
            // The sample size of the row chooses the type. Anything other than 1, 2 or 4 runs as
            // double, so a mistyped size shows up as a wrong hash and not as an unknown case.
            switch (c.bytes) {
            case 1: h = RunTurn<uint8_t>(c); break;
            case 2: h = RunTurn<uint16_t>(c); break;
            case 4: h = RunTurn<float>(c); break;
            default: h = RunTurn<double>(c); break;
            }
            // The message repeats the row's columns, then the word and the hash that came out, as
            // TurnCase has no helper like Name.
            EXPECT_EQ(h, c.hash) << c.bytes << " bytes " << c.ch << " ch " << c.w << "x" << c.h << " rotation "
                                 << c.rotation << " pad " << c.pad << " word " << word << " got 0x" << std::hex << h;
        }
    }
}

// A same-size resize is a copy: it stops at the last row's last pixel, where a
// caller's buffers may end (no stride's padding after it). The sanitizers see a
// step past these exact-size buffers; the bytes after the last row stay as they were.
TEST(GeometryPins, SameSizeCopyEndsAtTheLastPixel)
{
    // Row stride 15 + 2 = 17 bytes, but the last row ends with its pixels: used = 17 * 3 + 15 =
    // 66, where four full strides would be 68.
    const uint32_t w = 5, h = 4, ch = 3, stride = w * ch + 2, used = stride * (h - 1) + w * ch;
    // The source has exactly 66 bytes, so a read of the last row's padding leaves the vector and a
    // sanitizer reports it. The output has two bytes more, exactly where that padding would be, so
    // a write there is caught by value even without a sanitizer.
    std::vector<uint8_t> in(used), out(used + 2, 0xEE);
    // Steps of 7, kept to a byte, make neighbouring bytes differ, so a copy shifted by a byte or a
    // row does not pass.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 7);
    uint32_t code = 0;
    // Equal sizes in and out with method 16 and equal strides. An ASSERT here, because after a
    // refusal the comparisons below would only compare filler with the source.
    ASSERT_NE(ResizeImageImpl(&code, in.data(), w, h, out.data(), ch, w, h, stride, stride, 16, 0), 0) << code;
    // Compares the 15 pixel bytes of each row. The two padding bytes between rows are left out, so
    // a copy may carry them over or leave them.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w * ch; ++x) EXPECT_EQ(out[y * stride + x], in[y * stride + x]);
    // Bytes 66 and 67, the place of the last row's padding, must still hold the filler. A copy of
    // h whole strides would have overwritten both.
    EXPECT_EQ(out[used], 0xEE);
    EXPECT_EQ(out[used + 1], 0xEE);
}

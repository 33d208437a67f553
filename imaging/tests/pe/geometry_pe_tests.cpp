// Rastergem60 loaded by name: the resize and quarter-turn exports the
// standalone programs look up, called across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rastergem.h"

namespace {

// Checks resizing, turning and seam carving against small worked results or against hashes of
// larger outputs. OnOwnThread loads the library, runs the test body on a new thread, waits for it
// and unloads. gGeoLib is set before that thread starts and cleared after it ends, so the two
// threads need no lock. Pictures come from fixed generators, so a hash changes if the generator,
// its call order or the buffer size changes.
HMODULE gGeoLib = nullptr;

HMODULE GeoLib() { return gGeoLib; }

template <class Fn>
Fn GeoGet(const char* name)
{
    return GeoLib() ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GeoLib(), name))) : nullptr;
}

// Looks the export up in the current load, so it works only inside an OnOwnThread body, and its
// result must not be kept for a later one.
#define GEO_FN(name) GeoGet<decltype(&name)>(#name)

// Runs a test body on a thread of its own, with its own library record and
// reference, so that its errors and load count stay out of the other tests.
template <class Body>
void OnOwnThread(Body body)
{
    // Only a lambda without captures converts to a thread procedure, so the body travels by
    // pointer through the thread's parameter. Both it and ctx stay on this stack until the wait
    // below is over.
    struct Ctx {
        Body* body;
    } ctx{&body};
    gGeoLib = LoadLibraryA("Rastergem60");
    ASSERT_NE(gGeoLib, nullptr);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        (*static_cast<Ctx*>(p)->body)();
        // Must run on this thread, since the record it releases is the calling thread's own.
        if (auto exitThread = GEO_FN(_rg6_ThreadExit)) exitThread();
        return 0;
    }, &ctx, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The library may be freed only after the thread has finished, or its code would vanish under
    // it. The wait also keeps alive the locals that a body captures by reference.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    FreeLibrary(gGeoLib);
    gGeoLib = nullptr;
}

}  // namespace

TEST(RastergemPeGeometry, ResizeBicubicAndBilinearOfRgb)
{
    OnOwnThread([] {
    auto resize = GEO_FN(_rg6_ResizeImage);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(resize && lastError);
    // {0, 0, 255, 255} to 8 columns: 0 0 0 127 255 255 255 255 per channel.
    std::vector<uint8_t> in;
    // Repeats the value in three channels: four pixels, 12 bytes.
    for (uint8_t v : {0, 0, 255, 255}) in.insert(in.end(), {v, v, v});
    std::vector<uint8_t> out(8 * 3, 1);
    ASSERT_NE(resize(in.data(), 4, 1, 12, out.data(), 8, 1, 24, 3, 17, 0), 0u);
    EXPECT_EQ(lastError(), 0u);
    const uint8_t want[8] = {0, 0, 0, 127, 255, 255, 255, 255};
    // Index x * 3 + 1 picks the middle channel of each pixel.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[x * 3 + 1], want[x]) << x;
    std::vector<uint8_t> pair = {0, 0, 0, 255, 255, 255}, lin(12);
    ASSERT_NE(resize(pair.data(), 2, 1, 6, lin.data(), 4, 1, 12, 3, 16, 0), 0u);
    // Offsets 3 and 6 are the first channels of the second and third pixels, the two between the
    // end values.
    EXPECT_EQ(lin[3], 95);
    EXPECT_EQ(lin[6], 191);
    // 16-bit samples and a refused method.
    std::vector<uint16_t> w = {0, 65535}, w4(4);
    // With flag 0x200 the samples are 16 bits wide and strides count samples, not bytes: 2 for the
    // source row, 4 for the result.
    ASSERT_NE(resize(w.data(), 2, 1, 2, w4.data(), 4, 1, 4, 1, 16, 0x200), 0u);
    EXPECT_EQ(w4[3], 65535);
    EXPECT_EQ(resize(in.data(), 4, 1, 12, out.data(), 8, 1, 24, 3, 19, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

TEST(RastergemPeGeometry, QuickRotateByOrientation)
{
    OnOwnThread([] {
    auto quick = GEO_FN(_rg6_QuickRotateImage);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(quick && lastError);
    const std::vector<uint8_t> img = {'a', 'b', 'c', 'd', 'e', 'f'};  // 3 x 2
    // The source rows are abc and def. Code 0 turns clockwise to da, eb, fc; code 1 is the half
    // turn; code 2 turns the other way to cf, be, ad.
    const char* want[3] = {"daebfc", "fedcba", "cfbead"};
    for (uint32_t code = 0; code < 3; ++code) {
        std::vector<uint8_t> out(6, 0);
        // A half turn keeps the width of 3, while quarter turns give rows of 2, so the stride
        // depends on the code.
        ASSERT_EQ(quick(img.data(), 3, 2, 3, out.data(), code == 1 ? 3 : 2, code, 1, 0), 1u);
        EXPECT_EQ(std::string(out.begin(), out.end()), want[code]);
    }
    std::vector<uint16_t> rgb16(3 * 2 * 3), turned(rgb16.size());
    for (size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = uint16_t(i * 1000);
    // Strides count samples here too: 3 pixels of 3 channels are 9, and the turned row of 2 pixels
    // is 6.
    ASSERT_EQ(quick(rgb16.data(), 3, 2, 9, turned.data(), 6, 0, 3, 0x200), 1u);
    EXPECT_EQ(turned[0], rgb16[9]) << "pixel (0,1) lands top left after a clockwise turn";
    EXPECT_EQ(quick(img.data(), 3, 2, 3, nullptr, 2, 0, 1, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

namespace {
// A 61 x 40 bitmap (stride 8) from a fixed generator; the native unit tests pin
// the same hashes, so the DLL must give the portable engines' bytes.
std::vector<uint8_t> OneBitFixture()
{
    // 61 bits need 8 bytes a row; the three spare bits at the row's end are filled from the
    // generator too.
    std::vector<uint8_t> v(8 * 40);
    uint32_t s = 12345;
    // The state moves on before a byte is taken, so the first byte already comes from the second
    // state.
    for (auto& b : v) s = s * 1103515245u + 12345u, b = uint8_t(s >> 16);
    return v;
}
// FNV-1a: XOR first, then multiply modulo 2^32. It depends on byte order and position, so two
// swapped pixels of different value change it.
uint32_t Fnv32(const std::vector<uint8_t>& v)
{
    uint32_t h = 2166136261u;
    for (uint8_t b : v) h = (h ^ b) * 16777619u;
    return h;
}
}  // namespace

TEST(RastergemPeGeometry, OneBitResizesGiveTheNativeBytes)
{
    OnOwnThread([] {
    auto toGrey = GEO_FN(_rg6_ResizeImage1To8Gray);
    auto toBits = GEO_FN(_rg6_ResizeImage1);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(toGrey && toBits && lastError);
    const std::vector<uint8_t> src = OneBitFixture();
    const struct {
        uint32_t method, hash;
    } grey[] = {{1, 0xeea63d59}, {5, 0x897de3e1}, {8, 0xa04fd81b}, {13, 0x772695bc}, {14, 0x3ab74655}, {16, 0x1daba724}};
    // Runs with and without flag 0x100000 and expects the same hash: the flag must not change the
    // bytes.
    for (auto c : grey)
        for (uint32_t pool : {0u, 0x100000u}) {
            std::vector<uint8_t> out(23 * 17);
            ASSERT_NE(toGrey(src.data(), 61, 40, 8, out.data(), 23, 17, 23, c.method, 1 | pool), 0u) << c.method;
            EXPECT_EQ(Fnv32(out), c.hash) << "grey method " << c.method;
        }
    const struct {
        uint32_t method, hash;
    } bits[] = {{14, 0x647f68d7}, {16, 0x284acf1b}};
    for (auto c : bits)
        for (uint32_t pool : {0u, 0x100000u}) {
            // 23 bits take 3 bytes and leave one spare bit per row. The hash covers that bit as
            // well, so the buffer starts from a fixed fill.
            std::vector<uint8_t> out(3 * 17, 0xA5);
            ASSERT_NE(toBits(src.data(), 61, 40, 8, out.data(), 23, 17, 3, 100, c.method, pool), 0u) << c.method;
            EXPECT_EQ(Fnv32(out), c.hash) << "bit method " << c.method;
        }
    std::vector<uint8_t> out(23 * 17);
    // Method 18 is refused here, though the palette resize in the next test accepts it.
    EXPECT_EQ(toGrey(src.data(), 61, 40, 8, out.data(), 23, 17, 23, 18, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    // The stride of 9 bytes is enough for 70 bits, and method 14 worked above at a width of 23; a
    // result wider than the 61-pixel source is refused.
    EXPECT_EQ(toBits(src.data(), 61, 40, 8, out.data(), 70, 17, 9, 100, 14, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

TEST(RastergemPeGeometry, PaletteResizesGiveTheNativeBytes)
{
    OnOwnThread([] {
    auto toIndex = GEO_FN(_rg6_ResizeImage8);
    auto toRgb = GEO_FN(_rg6_ResizeImage8To24);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(toIndex && toRgb && lastError);
    // 256 entries, then 29 x 19 indices, from the same generator as the native pins.
    std::vector<uint8_t> pal(1024), idx(29 * 19);
    uint32_t s = 777;
    // One state runs on through both buffers, so the palette has to be filled before the indices.
    for (auto* v : {&pal, &idx})
        for (auto& b : *v) s = s * 1103515245u + 12345u, b = uint8_t(s >> 16);
    const struct {
        bool rgb;
        uint32_t method, flags, hash;
    } cases[] = {{false, 14, 0, 0x034dbc30}, {false, 16, 0, 0x657fd1c8}, {false, 18, 0, 0xe242ca50},
                 {true, 5, 0, 0x69ec01f4},   {true, 8, 1, 0xbc74f83d},   {true, 14, 1, 0xcb9a7044},
                 {true, 16, 0, 0x4e9497b5}};
    for (auto c : cases) {
        // Index results take one byte per pixel and RGB results three, which makes the strides 13
        // and 39.
        std::vector<uint8_t> out(13 * 11 * (c.rgb ? 3 : 1), 0);
        const uint32_t ok = c.rgb ? toRgb(idx.data(), 29, 19, 29, out.data(), 13, 11, 39, pal.data(), c.method, c.flags)
                                  : toIndex(idx.data(), 29, 19, 29, out.data(), 13, 11, 13, pal.data(), 256, c.method, c.flags);
        ASSERT_NE(ok, 0u) << c.method;
        EXPECT_EQ(Fnv32(out), c.hash) << c.rgb << " method " << c.method;
    }
    std::vector<uint8_t> out(13 * 11);
    EXPECT_EQ(toIndex(idx.data(), 29, 19, 29, out.data(), 13, 11, 13, pal.data(), 256, 17, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

TEST(RastergemPeGeometry, Scale2XDoublesByTheRule)
{
    OnOwnThread([] {
    auto scale2x = GEO_FN(_rg6_ResizeScale2X);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(scale2x && lastError);
    // Checkerboard P Q / Q P of two-byte pixels: block (0, 0) is P P / P Q, the others its mirrors.
    const uint16_t P = 0x0107, Q = 0x0109;
    // The two values differ only in their low byte.
    const uint16_t cb[4] = {P, Q, Q, P};
    uint16_t o[16] = {};
    // Strides are in bytes here, unlike the 16-bit calls above: two pixels of 2 bytes are 4, and
    // four are 8.
    ASSERT_NE(scale2x(cb, 2, 2, 4, 2, o, 8), 0u);
    // The top left P has Q both to its right and below, so only the lower right quarter of its
    // block becomes Q. The rows are PPQQ, PQPQ, QPQP, QQPP.
    const uint16_t want[16] = {P, P, Q, Q, P, Q, P, Q, Q, P, Q, P, Q, Q, P, P};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(o[i], want[i]) << i;
    // This export reports a null source with code 1, where QuickRotateImage gives 5 for a null
    // destination.
    EXPECT_EQ(scale2x(nullptr, 2, 2, 4, 2, o, 8), 0u);
    EXPECT_EQ(lastError(), 1u);
    });
}

TEST(RastergemPeGeometry, MaskedResizesGiveTheNativeBytes)
{
    OnOwnThread([] {
    auto masked = GEO_FN(_rg6_ResizeImageMasked);
    auto transparent = GEO_FN(_rg6_Resize8Masked);
    auto lastError = GEO_FN(_rg6_GetLastError);
    ASSERT_TRUE(masked && transparent && lastError);
    // 23 x 17 RGB with every fifth pixel magenta, then a 64-entry palette and
    // indices with every fourth one transparent (7), as the native pins build them.
    uint32_t s = 4242;
    auto next = [&s] { return s = s * 1103515245u + 12345u, uint8_t(s >> 16); };
    std::vector<uint8_t> rgb(23 * 17 * 3), pal(64 * 4), idx(23 * 17);
    for (auto& b : rgb) b = next();
    // Fifteen bytes are five RGB pixels. 255, 0, 255 is the colour passed to the masked resize as
    // 0xFF00FF.
    for (size_t i = 0; i < rgb.size(); i += 15) rgb[i] = 255, rgb[i + 1] = 0, rgb[i + 2] = 255;
    for (auto& b : pal) b = next();
    // The generator is called for the transparent pixels too, before their value is replaced by 7;
    // skipping it there would shift the later indices.
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(next() % 64), idx[i] = i % 4 ? idx[i] : 7;
    for (auto [flags, hash] : {std::pair<uint32_t, uint32_t>{0, 0xef14b6fd}, {8, 0x229a8aa4}}) {
        std::vector<uint8_t> out(31 * 11 * 3);
        ASSERT_NE(masked(rgb.data(), 23, 17, 69, out.data(), 31, 11, 93, 0xFF00FF, 3, flags), 0u);
        EXPECT_EQ(Fnv32(out), hash) << flags;
    }
    std::vector<uint8_t> out(31 * 11);
    ASSERT_NE(transparent(idx.data(), 23, 17, 23, out.data(), 31, 11, 31, pal.data(), 64, 7), 0u);
    EXPECT_EQ(Fnv32(out), 0x82d65838u);
    EXPECT_EQ(masked(rgb.data(), 23, 17, 69, out.data(), 31, 11, 93, 0, 2, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    });
}

// Seam carving in the DLL: each run on a fresh thread (generator state 1) gives the native
// bytes (SeamCarve.PinsForThePeTest); the two workers under Wine equal the calling thread.
TEST(RastergemPeGeometry, SeamCarvingGivesTheNativeBytesInBothModes)
{
    // One running hash takes in the eight outputs, two pictures by two deltas by two modes, so the
    // order of the loops is part of the expected value.
    uint64_t h = 1469598103934665603ull;
    for (bool ties : {false, true})
        for (int32_t delta : {-7, 5}) {
            std::vector<uint8_t> byMode[2];
            for (uint32_t flags : {0u, 1u}) {
                std::vector<uint8_t>& out = byMode[flags];
                // delta is the change in width: -7 gives rows of 33 pixels and 1980 bytes in all,
                // 5 gives rows of 45 and 2700 bytes.
                out.assign(size_t(40 + delta) * 3 * 20, 0);
                OnOwnThread([&] {
                    auto carve = GEO_FN(_rg6_SeamCarve);
                    ASSERT_NE(carve, nullptr);
                    std::vector<uint8_t> in(40 * 20 * 3);
                    // With ties set the picture is a checkerboard of two colours, 200, 160, 120
                    // and 30, 40, 50, so many seams cost the same and the choice among them is
                    // tested. Otherwise the values are scattered by a multiplier.
                    for (uint32_t y = 0; y < 20; ++y)
                        for (uint32_t x = 0; x < 40; ++x)
                            for (uint32_t k = 0; k < 3; ++k)
                                in[(y * 40 + x) * 3 + k] =
                                    ties ? uint8_t(((x + y) & 1) ? 200 - 40 * k : 30 + 10 * k)
                                         : uint8_t((x * 131 + y * 71 + k * 57) * 2654435761u >> 24);
                    ASSERT_TRUE(carve(in.data(), 40, 20, 3, 120, nullptr, 0, out.data(), (40 + delta) * 3, delta, 200,
                                      flags));
                });
                for (uint8_t v : out) h = (h ^ v) * 1099511628211ull;
            }
            // Compared directly as well, so that a difference between the modes is reported with
            // its picture and delta and not only as a wrong hash.
            EXPECT_EQ(byMode[0], byMode[1]) << ties << " " << delta;
        }
    EXPECT_EQ(h, 1359093047766322675ull);
}

// Rows wide enough for the export to hand them to its two workers: under Wine the
// workers' passes give the calling thread's bytes.
TEST(RastergemPeGeometry, SeamCarvingWorkersOnWideRowsGiveTheSingleThreadBytes)
{
    // Very wide rows, and rows just wide enough on a tall image (many hand-overs).
    for (const auto& [w, hgt] : {std::pair<uint32_t, uint32_t>{8194, 260}, {1100, 1920}}) {
    std::vector<uint8_t> in(size_t(w) * hgt * 3);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i * 2654435761u) >> 24);
    for (int32_t delta : {-3, 2}) {
        std::vector<uint8_t> byMode[2];
        for (uint32_t flags : {0u, 1u}) {
            std::vector<uint8_t>& out = byMode[flags];
            // w is unsigned, so a negative delta wraps and still gives the right width: 8194 with
            // -3 is 8191. The conversion to size_t comes after that sum, or the wrapped value
            // would not come back into range.
            out.assign(size_t(w + delta) * 3 * hgt, 0);
            OnOwnThread([&] {
                auto carve = GEO_FN(_rg6_SeamCarve);
                ASSERT_NE(carve, nullptr);
                ASSERT_TRUE(carve(in.data(), w, hgt, 3, w * 3, nullptr, 0, out.data(), (w + delta) * 3, delta, 0,
                                  flags));
            });
        }
        // No hash is pinned for these large pictures; only the agreement of the two modes is
        // required.
        EXPECT_EQ(byMode[0], byMode[1]) << w << " " << delta;
    }
    }
}

// The generic reader: one file of every format it reads, in each form; the
// undecided types by extension; refusals; the read-alloc callbacks set aside.
#include <gtest/gtest.h>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/common/tests/format_test_util.h"
#include "rastergem.h"

using namespace fmttest;
using Rastergem::RGBQuad;

namespace {

// The tests write small images through the library's own exports and read them back through
// _rg6_ReadImage, so a failure can come from a format's writer as well as from its reader. The
// forms 0 to 3 passed around here are those of GenericForm: RGB, RGBA, DIB and 1-bit rows.
class Generic : public FormatTest {};

// 6 x 4 image of 4 colours (black, white, red, a grey), as RGB and as indices.
const uint32_t W = 6, H = 4;
// Each run of three pixels shares one index, and the row number shifts the pattern. The rows hold
// the pairs 0,1 then 3,0 then 2,3 then 1,2; for instance i = 15 gives (5 + 2) % 4 = 3. Other tests
// rely on row 0 starting with black and on index 3 being present.
Bytes Indices()
{
    Bytes p(W * H);
    for (uint32_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i / 3 + i / W) % 4);
    return p;
}
// Red is the third member of RGBQuad, so {0, 0, 255, 0} is pure red. The entries from 4 up stay
// black and are not used by Indices().
std::vector<RGBQuad> Pal()
{
    std::vector<RGBQuad> p(256, RGBQuad{0, 0, 0, 0});
    p[1] = {255, 255, 255, 0};
    p[2] = {0, 0, 255, 0};
    p[3] = {90, 90, 90, 0};
    return p;
}
Bytes Rgb()
{
    const Bytes idx = Indices();
    const auto pal = Pal();
    Bytes p;
    // The palette stores blue first, the RGB form wants red first, so the channels are picked by
    // name here instead of copying the entry.
    for (uint8_t i : idx) p.insert(p.end(), {pal[i].red, pal[i].green, pal[i].blue});
    return p;
}

// Owns a copy of the pixels, so a result stays usable after the library's block and the source are
// gone.
struct Out {
    Bytes px;
    uint32_t w = 0, h = 0, code = 0;
};

// The error code is fetched straight after the read, before another library call can replace it.
// px takes the size of the whole block, which need not equal the image's size, so the tests
// compare it with "at least".
Out ReadImage(Rastergem::CRGIO* io, uint32_t form, uint32_t flags = 0)
{
    Out o;
    void* p = _rg6_ReadImage(io, &o.w, &o.h, form, flags);
    o.code = _rg6_GetLastError();
    if (p) {
        const uint64_t n = Rastergem::plat::GlobalBlockSize(p);
        o.px.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
        Rastergem::plat::GlobalFreeBlock(p);
    }
    return o;
}

Out ReadBytes(const Bytes& f, uint32_t form, uint32_t flags = 0)
{
    Source s(f);
    return ReadImage(&s.io, form, flags);
}

// WBMP has no signature: the detection knows it by a file's extension only.
Out ReadNamed(const std::string& name, const Bytes& f, uint32_t form)
{
    // The other formats are recognised from memory. The WBMP is saved first, because only a source
    // opened from a path has an extension to offer.
    if (name != "wbmp") return ReadBytes(f, form);
    const std::string path = TempPath("generic.wbmp");
    Save(path, f);
    Rastergem::CRGIO_File file;
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns an Out.
    EXPECT_TRUE(file.OpenSource(path.c_str()));
    Out o = ReadImage(&file, form);
    file.Close();
    return o;
}

// Builds one file per format from the same 6 x 4 picture, keyed by the name that the tests use to
// choose their expectations. The writers' results are not looked at here; a writer that produced
// nothing shows up as an empty entry, which the every-format test asserts against.
std::map<std::string, Bytes> Files()
{
    std::map<std::string, Bytes> m;
    const Bytes idx = Indices(), rgb = Rgb();
    const auto pal = Pal();
    {
        Dest d;
        // Two bits per pixel are enough for the indices 0 to 3. Index 3 is written as the
        // transparent one, which the alpha test depends on.
        _rg6_WriteGIF(&d.io, idx.data(), W, H, W, 0, 3, 2, pal.data(), 0);
        m["gif"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WritePCX(&d.io, rgb.data(), W, H, 24, W * 3, nullptr, nullptr, 0);
        m["pcx"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WriteTGA(&d.io, rgb.data(), W, H, 24, W * 3, nullptr, 0, 0);
        m["tga"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WritePNM(&d.io, rgb.data(), W, H, 24, W * 3, 255, 0);
        m["ppm"] = d.Contents();
    }
    {
        Dest d;
        Bytes grey;
        // The green channel stands in for the grey: black gives 0, white 255, red 0 and the grey
        // entry 90. The expected values for "pgm" repeat this choice.
        for (size_t i = 0; i < rgb.size(); i += 3) grey.push_back(rgb[i + 1]);
        _rg6_WritePNM(&d.io, grey.data(), W, H, 8, W, 255, 0x400);
        m["pgm"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WriteJPG(&d.io, rgb.data(), W, H, 24, W * 3, 100, nullptr, 0);
        m["jpg"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WriteBMP(&d.io, rgb.data(), W, H, 24, W * 3, 0, nullptr, nullptr, 0);
        m["bmp"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WritePNG(&d.io, rgb.data(), W, H, W * 3, 8, 0, nullptr, 2, 0, nullptr, 0);
        m["png"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WriteTIFF(&d.io, rgb.data(), W, H, 24, W * 3, nullptr, 5, nullptr, 0);
        m["tif"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WritePSD(&d.io, rgb.data(), W, H, 24, W * 3, nullptr, 0);
        m["psd"] = d.Contents();
    }
    {
        Dest d;
        _rg6_WriteTLA(&d.io, rgb.data(), W, H, 24, W * 3, 3, 7, 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
        m["tla"] = d.Contents();
    }
    // One byte per pixel, 1 for white. Only index 1 passes, since the green of red is 0 and that
    // of the grey is 90.
    Bytes white(W * H);
    for (size_t i = 0; i < white.size(); ++i) white[i] = rgb[i * 3 + 1] > 128;
    {
        Dest d;
        _rg6_WriteWBMP(&d.io, white.data(), W, H, W, 0);
        m["wbmp"] = d.Contents();
    }
    {
        // PBM: black where WBMP has black.
        Bytes bits((W + 7) / 8 * H, 0);
        // PBM packs eight pixels to a byte, leftmost pixel in the highest bit, with a set bit for
        // black. Six pixels need (6 + 7) / 8 = 1 byte per row; row 0 has pixels 0 to 2 black and
        // becomes 0x80 | 0x40 | 0x20 = 0xE0.
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (!white[y * W + x]) bits[y] |= uint8_t(0x80 >> x);
        Dest d;
        _rg6_WritePNM(&d.io, bits.data(), W, H, 1, 1, 1, 0);
        m["pbm"] = d.Contents();
    }
    return m;
}

}  // namespace

TEST_F(Generic, OneFileOfEveryFormatInEveryForm)
{
    const Bytes rgb = Rgb();
    for (const auto& [name, file] : Files()) {
        ASSERT_FALSE(file.empty()) << name;
        const Out o = ReadNamed(name, file, 0);
        EXPECT_EQ(o.code, 0u) << name;
        EXPECT_EQ(o.w, W) << name;
        EXPECT_EQ(o.h, H) << name;
        // Fatal, because the loop below indexes 6 * 4 * 3 = 72 bytes of px.
        ASSERT_EQ(o.px.size() >= rgb.size(), true) << name;
        // A JPEG comes back exactly as its own reader gives it.
        Bytes jpeg;
        if (name == "jpg") {
            Source js(file);
            uint32_t jw, jh;
            void* p = _rg6_ReadJPG(&js.io, &jw, &jh, 24, 64);
            ASSERT_NE(p, nullptr);
            jpeg.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + rgb.size());
            Rastergem::plat::GlobalFreeBlock(p);
        }
        for (size_t i = 0; i < rgb.size(); ++i) {
            // i - i % 3 + 1 is the green byte of the pixel that byte i belongs to: bytes 6, 7 and
            // 8 all map to 7. So the grey and two-colour files are expected to come back with
            // three equal channels.
            const int want = name == "jpg" ? jpeg[i]
                             : name == "pgm" ? rgb[i - i % 3 + 1]
                             : (name == "wbmp" || name == "pbm") ? (rgb[i - i % 3 + 1] > 128 ? 255 : 0)
                                                                 : rgb[i];
            // A tolerance of 0 makes this an exact comparison, for the JPEG too, as its reference
            // was decoded from the same bytes.
            EXPECT_NEAR(o.px[i], want, 0) << name << " byte " << i;
        }
        const Out rgba = ReadNamed(name, file, 1);
        EXPECT_EQ(rgba.code, 0u) << name;
        ASSERT_GE(rgba.px.size(), size_t(W) * H * 4) << name;
        // Both sides are the red byte of pixel 1, at offset 4 in RGBA and 3 in RGB, so the two
        // forms must agree on channel order.
        EXPECT_EQ(rgba.px[4 * 1 + 0], o.px[3]) << name;
        const Out dib = ReadNamed(name, file, 2);
        EXPECT_EQ(dib.code, 0u) << name;
        EXPECT_EQ(dib.w, W) << name;
        ASSERT_GE(dib.px.size(), 40u) << name;
        // A packed DIB starts with its BITMAPINFOHEADER, whose first field is its own size, 40,
        // stored low byte first.
        EXPECT_EQ(dib.px[0], 40) << name;
        const Out one = ReadNamed(name, file, 3);
        EXPECT_EQ(one.code, 0u) << name;
        ASSERT_GE(one.px.size(), size_t(H)) << name;
        // Row 0: pixels 0-2 index 0 (black), 3-5 index 1 (white).
        // Thresholded rows set light pixels; a PBM is read directly, its set bits black.
        if (name != "jpg") EXPECT_EQ(one.px[0] & 0xFC, name == "pbm" ? 0xE0 : 0x1C) << name;
    }
}

TEST_F(Generic, GifTransparencyBecomesAlpha)
{
    const Out o = ReadBytes(Files()["gif"], 1);
    ASSERT_EQ(o.code, 0u);
    const Bytes idx = Indices();
    // Alpha is the fourth byte of each pixel: 0 where the index is 3, the transparent index
    // Files() wrote, and 255 elsewhere.
    for (size_t i = 0; i < idx.size(); ++i) EXPECT_EQ(o.px[i * 4 + 3], idx[i] == 3 ? 0 : 255) << i;
}

TEST_F(Generic, UndecidedTypesGoByExtensionRefusalsAndCallbacks)
{
    // A TGA without footer: unknown from memory, read from a file named .tga.
    Bytes tga = Files()["tga"];
    // A TGA 2.0 file ends with a 26-byte footer, here preceded by a 495-byte extension area. With
    // both cut off, nothing in the bytes marks the file as a TGA.
    tga.resize(tga.size() - 495 - 26);
    EXPECT_EQ(ReadBytes(tga, 0).code, 5u);
    const std::string path = TempPath("nofooter.tga");
    Save(path, tga);
    Rastergem::CRGIO_File file;
    ASSERT_TRUE(file.OpenSource(path.c_str()));
    const Out o = ReadImage(&file, 0);
    EXPECT_EQ(o.code, 0u);
    EXPECT_EQ(o.w, W);
    file.Close();
    EXPECT_EQ(ReadBytes({'x', 'y', 'z', 'w', 1, 2, 3, 4}, 0).code, 5u);
    // A file its detection names but its reader refuses answers the reader's code.
    Bytes bmp = {'B', 'M'};
    // The zeros leave the file with a BMP signature but no usable header. A code other than 5
    // shows that detection accepted it and the refusal came from the BMP reader.
    bmp.resize(64, 0);
    const uint32_t bmpCode = ReadBytes(bmp, 0).code;
    EXPECT_NE(bmpCode, 0u);
    EXPECT_NE(bmpCode, 5u);
    // A TLA file with a password and a metafile from memory are refused with 5.
    Bytes locked = Files()["tla"];
    locked[3] = 1;
    EXPECT_EQ(ReadBytes(locked, 0).code, 5u);
    Bytes wmf = {0xD7, 0xCD, 0xC6, 0x9A};
    wmf.resize(64, 0);
    EXPECT_EQ(ReadBytes(wmf, 0).code, 5u);
    // A reader's failure is the reader's code.
    Bytes gif = Files()["gif"];
    // The 6-byte signature and version come first in a GIF, so bytes 6 and 7 are the low and high
    // byte of the width.
    gif[6] = gif[7] = 0;  // screen width 0
    EXPECT_EQ(ReadBytes(gif, 0).code, 12u);
    uint32_t w, h;
    EXPECT_EQ(_rg6_ReadImage(nullptr, &w, &h, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    struct Calls {
        int allocs = 0;
    } calls;
    // The lambdas capture nothing, since only then do they convert to plain callback pointers. The
    // counter is reached through the user value instead.
    auto alloc = [](uint32_t size, RGUserValue user) -> void* {
        ++reinterpret_cast<Calls*>(user)->allocs;
        return std::malloc(size);
    };
    auto rel = [](void* block, uint32_t, RGUserValue) -> void* { return block; };
    auto fr = [](void* block, RGUserValue) -> RGBOOL {
        std::free(block);
        return 1;
    };
    Rastergem::ThreadState* ts = Rastergem::GetThreadState();
    ts->readAlloc = alloc;
    ts->readRealloc = rel;
    ts->readFree = fr;
    ts->readAllocUser = reinterpret_cast<RGUserValue>(&calls);
    const Out g = ReadBytes(Files()["pcx"], 0);
    EXPECT_EQ(g.code, 0u);
    // The generic reader must return global memory, which ReadImage measures and frees as such; a
    // block from this malloc callback would not fit. So the callbacks are not called during the
    // read, and the next check shows they are in place again afterwards.
    EXPECT_EQ(calls.allocs, 0);
    EXPECT_EQ(ts->readAlloc, static_cast<RGReadAllocCallback>(alloc));
    // The thread state outlives this test. Callbacks left set would be used by later reads on this
    // thread, with a user value pointing at a counter that no longer exists.
    ts->readAlloc = nullptr;
    ts->readRealloc = nullptr;
    ts->readFree = nullptr;
}

TEST_F(Generic, OneBitFormDirectOrByOtsuThreshold)
{
    // 1-bit BMP, PNG and TIFF images come back as their own bits: with entry 0 white,
    // a threshold would give every bit the other way.
    const Bytes bits = {0xA5, 0, 0, 0, 0x3C, 0, 0, 0};
    std::vector<RGBQuad> bw(256, RGBQuad{0, 0, 0, 0});
    // With entry 0 white and entry 1 black, a threshold would turn 0xA5 into 0x5A and 0x3C into
    // 0xC3, so the two ways of reading cannot be confused.
    bw[0] = {255, 255, 255, 0};
    Dest bmp, png, tif;
    ASSERT_NE(_rg6_WriteBMP(&bmp.io, bits.data(), 8, 2, 1, 4, 2, bw.data(), nullptr, 0), 0u);
    ASSERT_NE(_rg6_WritePNG(&png.io, bits.data(), 8, 2, 4, 1, 2, bw.data(), 3, 0, nullptr, 0), 0u);
    // The palette can be passed as the other entry type because black and white are the same
    // whichever way red and blue are ordered.
    ASSERT_NE(_rg6_WriteTIFF(&tif.io, bits.data(), 8, 2, 1, 4, reinterpret_cast<const RGPaletteEntry*>(bw.data()), 1,
                             nullptr, 0),
              0u);
    for (const Dest* d : {&bmp, &png, &tif}) {
        const Out one = ReadBytes(d->Contents(), 3);
        ASSERT_EQ(one.code, 0u);
        ASSERT_GE(one.px.size(), 2u);
        EXPECT_EQ(one.px[0], 0xA5);
        EXPECT_EQ(one.px[1], 0x3C);
    }
    // Any other image is thresholded on its grey by Otsu's method: cv2 draws the same line.
    const uint32_t w = 23, h = 7;
    Bytes rgb(size_t(w) * h * 3);
    // Spreads the bytes over the whole range so that the threshold has a real choice; i = 7 gives
    // (259 + 22) % 256 = 25.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37 + (i / 3) * 11) % 256);
    Dest p;
    ASSERT_NE(_rg6_WritePNG(&p.io, rgb.data(), w, h, w * 3, 8, 0, nullptr, 2, 0, nullptr, 0), 0u);
    const Out t = ReadBytes(p.Contents(), 3);
    ASSERT_EQ(t.code, 0u);
    const std::string path = TempPath("otsu.rgb");
    Save(path, rgb);
    // The weights 601, 306 and 117 add up to 1024, so the shift by 10 keeps white at 255. The
    // int64 conversion comes first, as the products would overflow 8 bits. packbits fills up each
    // row with zero bits, so the reader's padding bit must be zero as well.
    const std::string out = Python(
        "import numpy as np, cv2\n"
        "a = np.fromfile('" + path + "', np.uint8).reshape(" + std::to_string(h) + ", " + std::to_string(w) +
        ", 3).astype(np.int64)\n"
        "g = ((601 * a[..., 1] + 306 * a[..., 0] + 117 * a[..., 2]) >> 10).astype(np.uint8)\n"
        "_, b = cv2.threshold(g, 0, 1, cv2.THRESH_BINARY + cv2.THRESH_OTSU)\n"
        "print(np.packbits(b.astype(np.uint8), axis=1).tobytes().hex())\n");
    // Only the 3 * 7 = 21 bytes of the rows are compared, and the newline matches the one Python's
    // print adds.
    EXPECT_EQ(Hex(Bytes(t.px.begin(), t.px.begin() + (w + 7) / 8 * h)) + "\n", out);
}

TEST_F(Generic, PhotoCdPackAtItsBaseResolution)
{
    // A pack of uniform grey: luma 100, neutral chroma, at 768 x 512.
    Bytes f(196608 + 768 * 512 * 3 / 2, 0);
    std::memcpy(&f[2048], "PCD_", 4);
    // Each group covers two picture rows: two luma rows of 768 bytes, then one row of 384 bytes
    // for each chroma plane. 256 groups of 2304 bytes fill the 512 rows exactly.
    for (size_t g = 0; g < 256; ++g) {
        uint8_t* p = &f[196608 + g * 768 * 3];
        std::memset(p, 100, 2 * 768);
        std::memset(p + 2 * 768, 156, 384);
        std::memset(p + 2 * 768 + 384, 137, 384);
    }
    const Out rgb = ReadBytes(f, 0);
    ASSERT_EQ(rgb.code, 0u);
    EXPECT_EQ(rgb.w, 768u);
    EXPECT_EQ(rgb.h, 512u);
    // Equal channels are what neutral chroma must give; the grey level itself is not fixed by this
    // test.
    EXPECT_EQ(rgb.px[0], rgb.px[1]);
    EXPECT_EQ(rgb.px[1], rgb.px[2]);
    const Out dib = ReadBytes(f, 2);
    EXPECT_EQ(dib.code, 0u);
    EXPECT_EQ(dib.w, 768u);
    // Offset 14 of the header is the bit count, after the size, width and height of 4 bytes each
    // and the 2-byte plane count.
    EXPECT_EQ(dib.px[14], 24);
}

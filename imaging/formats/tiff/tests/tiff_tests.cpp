// TIFF reading and writing, orientation, palettes, reader and writer objects,
// tag services, EXIF from TIFF pages, GeoTIFF keys and the TIFF settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tiffio.h>

#include "formats/tiff/tests/tiff_test_util.h"
#include "formats/tiff/tiff_variant.h"
#include "rastergem.h"

using namespace tifftest;
using Rastergem::CRGIO_DynamicMemory;
using Rastergem::CRGIO_Memory;

namespace {

// Runs each test between two calls of _rg6_ThreadExit, because orientation, strip and tile size,
// software text, binary tags, callback and last error are set by calls that name no file or
// object. Most tests follow one path: a generated pattern goes through the writer or libtiff into
// memory or a temporary file, comes back through the reader exports, and is compared with the
// pattern or with an expectation computed here. Error codes are checked straight after the call
// that should fail, since a later call may replace them. Settings that a test changes midway are
// put back before writes that must not see them.
class Tiff : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// Pairs a memory stream with the bytes it reads, so that &s.io can be handed to an export. The
// tests pass named Bytes that live as long as the Src, so nothing here depends on whether the
// stream copies them. Keep it so, and do not pass a temporary.
struct Src {
    CRGIO_Memory io;
    explicit Src(const Bytes& b) { io.OpenSource(b.data(), uint32_t(b.size())); }
};

// The value of a 16-bit tag of page 0 through a reader object, -1 when absent.
int Tag16(const Bytes& file, uint32_t tag, uint32_t page = 0)
{
    Src s(file);
    RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, page, 0);
    // A reader that cannot be created gives -2, so that a broken file is not mistaken for a page
    // that merely lacks the tag (-1).
    if (!r) return -2;
    // The tag getter writes through an untyped argument list, so the variable must have exactly
    // the width of the tag's value. A 32-bit tag such as ROWSPERSTRIP has to go through Tag32.
    uint16_t v = 0;
    const int found = _rg6_GetTIFFTag_TR(r, tag, 0, &v);
    _rg6_DestroyTIFFReader_TR(r, 0);
    return found ? v : -1;
}

// The same lookup for tags whose value is 32 bits wide, on page 0: -2 without a reader, -1 without
// the tag.
long Tag32(const Bytes& file, uint32_t tag)
{
    Src s(file);
    RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
    if (!r) return -2;
    uint32_t v = 0;
    const int found = _rg6_GetTIFFTag_TR(r, tag, 0, &v);
    _rg6_DestroyTIFFReader_TR(r, 0);
    return found ? long(v) : -1;
}

// Pixel (x, y) of the stored image that lands at (x, y) of the upright result.
void StoredPosition(uint32_t o, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy)
{
    // Here w and h are the stored size, while x and y run over the upright image, so for 5 to 8 x
    // stays below h and y below w. With a stored 9 x 5 image and orientation 6, upright (0, 0)
    // comes from stored (0, 4) and upright (4, 8) from stored (8, 0).
    switch (o) {
    case 2: sx = w - 1 - x, sy = y; break;
    case 3: sx = w - 1 - x, sy = h - 1 - y; break;
    case 4: sx = x, sy = h - 1 - y; break;
    case 5: sx = y, sy = x; break;
    case 6: sx = y, sy = h - 1 - x; break;
    case 7: sx = w - 1 - y, sy = h - 1 - x; break;
    case 8: sx = w - 1 - y, sy = x; break;
    default: sx = x, sy = y; break;
    }
}

// Computes the expected upright image one pixel at a time, independently of the reader under test.
// bpp counts bytes per pixel and the rows carry no padding, so the result has as many bytes as the
// input even when width and height change places.
Bytes Upright(const Bytes& s, uint32_t w, uint32_t h, uint32_t bpp, uint32_t o)
{
    const bool turned = o >= 5 && o <= 8;
    const uint32_t ow = turned ? h : w, oh = turned ? w : h;
    Bytes r(s.size());
    for (uint32_t y = 0; y < oh; ++y)
        for (uint32_t x = 0; x < ow; ++x) {
            uint32_t sx, sy;
            StoredPosition(o, w, h, x, y, sx, sy);
            // The target offset uses the upright width ow and the source offset the stored width
            // w. For 9 x 5 and orientation 6, result pixel 0 is copied from stored pixel 4 * 9 + 0
            // = 36.
            std::memcpy(&r[(size_t(y) * ow + x) * bpp], &s[(size_t(sy) * w + sx) * bpp], bpp);
        }
    return r;
}

// The leftmost pixel sits in the highest bit of its byte: x = 10 is in byte 1, shifted right by 7
// - 2 = 5. The stride is in bytes.
bool Bit(const Bytes& b, uint32_t stride, uint32_t x, uint32_t y) { return (b[y * stride + x / 8] >> (7 - x % 8)) & 1; }

// A page written by libtiff itself: the common fields, then extra(t) for the rest, then
// height rows of rowBytes from data (none when data is null: extra writes them).
template <class Extra>
void LibtiffPage(const std::string& path, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric,
                 const void* data, size_t rowBytes, Extra&& extra)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // ASSERT_ macros leave the enclosing function with a plain return, which is why this helper
    // must stay void.
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    // Runs after the common fields and before the first row, because libtiff refuses changes to
    // fields such as the compression once pixel writing has begun.
    extra(t);
    // Sample number 0 suits interleaved pixels. A page with separate planes passes null data and
    // writes its rows from extra, one plane after another.
    if (data)
        for (uint32_t y = 0; y < h; ++y)
            EXPECT_GE(TIFFWriteScanline(t, static_cast<uint8_t*>(const_cast<void*>(data)) + y * rowBytes, y, 0), 0);
    TIFFClose(t);
}

}  // namespace

// ---- Round trips ----

TEST_F(Tiff, RoundTripsAtEveryDepthAndCodec)
{
    // A width of 37 leaves the last byte of a 1-bit row partly used: 5 bytes hold 40 bits, of
    // which 3 are padding. Neither side is a multiple of 8, so mistakes in row length show.
    const uint32_t w = 37, h = 23;
    const auto pal = GreyRampPalette();
    // The compression is given as the value of the TIFF Compression tag. As the tag checks in the
    // next test show, writer flag 0x40 adds predictor 2, 0x10 makes a 32-bit page CMYK, 0x20 makes
    // a 1-bit page MinIsBlack and 0x02 makes an 8-bit page grey instead of palette.
    struct Case {
        uint32_t depth, compression, flags;
    } cases[] = {
        {24, 1, 0},     {24, 5, 0},  {24, 8, 0},  {24, 32773, 0}, {24, 5, 0x40}, {24, 8, 0x40},
        {32, 1, 0},     {32, 5, 0x40}, {32, 1, 0x10}, {8, 1, 0},   {8, 5, 0},     {8, 32773, 0},
        {8, 8, 0x02},   {16, 1, 0},  {16, 5, 0x40}, {48, 1, 0}, {48, 8, 0x40}, {64, 32773, 0},
        {1, 1, 0},      {1, 4, 0},   {1, 3, 0},   {1, 32773, 0x20}, {1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " compression " << c.compression << " flags "
                                          << c.flags);
        const uint32_t bits = c.depth;
        const uint64_t row = bits == 1 ? (w + 7) / 8 : uint64_t(w) * bits / 8;
        // The pattern is made row bytes wide with one sample, which gives the right amount of data
        // at any depth, for example 37 * 6 = 222 bytes per row at 48 bits.
        Bytes px = Pattern(uint32_t(row), h, 1);
        // Padding bits are not pixels and need not survive a codec, so they are cleared before
        // writing. For w = 37 the mask is 0xFF << 3, cut to 0xF8, which keeps the 5 used bits of
        // the last byte.
        if (bits == 1)
            for (uint32_t y = 0; y < h; ++y) px[y * row + row - 1] &= uint8_t(0xFF << (8 - w % 8));
        const Bytes file = Write(px, w, h, c.depth, c.compression, c.flags, pal.data());
        ASSERT_FALSE(file.empty()) << _rg6_GetLastError();
        const uint32_t readDepth = c.depth;
        Image im = Read(file, readDepth);
        ASSERT_EQ(_rg6_GetLastError(), 0u);
        ASSERT_EQ(im.width, w);
        ASSERT_EQ(im.height, h);
        if (c.depth == 32 && !(c.flags & 0x10)) {
            // Associated alpha comes back as stored.
            EXPECT_EQ(im.pixels, px);
        } else if (c.depth == 32) {
            // CMYK through the RGBA decoder is converted; raw bytes with flag 4.
            EXPECT_EQ(Read(file, 32, 0x04).pixels, px);
        } else if (c.depth == 1 && (c.flags & 0x20)) {
            // MinIsBlack bits come back inverted: 0 is white in every result.
            Bytes inverse = px;
            // Inverting the whole bytes also turns the cleared padding into ones, so the mask has
            // to be applied again afterwards. The reader is expected to deliver zero padding.
            for (auto& b : inverse) b = uint8_t(~b);
            for (uint32_t y = 0; y < h; ++y) inverse[y * row + row - 1] &= uint8_t(0xFF << (8 - w % 8));
            EXPECT_EQ(im.pixels, inverse);
        } else {
            EXPECT_EQ(im.pixels, px);
        }
        // Palette bytes survive exactly although the file holds 16-bit values: 200 is stored as
        // 200 * 257 = 51400, and 51400 * 255 / 65535 is 200 again. The grey case is left out
        // because its page has no ColorMap.
        if (c.depth == 8 && !(c.flags & 0x02))
            for (int i = 0; i < 256; ++i) {
                ASSERT_EQ(im.palette[i].red, pal[i].red);
                ASSERT_EQ(im.palette[i].blue, pal[i].blue);
            }
    }
}

TEST_F(Tiff, WriterFieldsFollowDepthFlagsAndSettings)
{
    const uint32_t w = 20, h = 10;
    const auto pal = GreyRampPalette();
    const Bytes rgb = Pattern(w * 3, h, 1);
    EXPECT_EQ(Tag16(Write(rgb, w, h, 24, 4), TIFFTAG_COMPRESSION), 1);  // G4 cannot store RGB
    const Bytes jpeg = Write(rgb, w, h, 24, 7);
    EXPECT_EQ(Tag16(jpeg, TIFFTAG_COMPRESSION), 7);
    // A JPEG page is written as a single strip, so rows per strip equals the image height.
    EXPECT_EQ(Tag32(jpeg, TIFFTAG_ROWSPERSTRIP), long(h));
    // Twenty 1-bit pixels take (20 + 7) / 8 = 3 bytes per row, hence a pattern 3 bytes wide.
    const Bytes bits = Pattern(3, h, 1);
    EXPECT_EQ(Tag16(Write(bits, w, h, 1, 1), TIFFTAG_PHOTOMETRIC), 0);
    EXPECT_EQ(Tag16(Write(bits, w, h, 1, 1, 0x20), TIFFTAG_PHOTOMETRIC), 1);
    EXPECT_EQ(Tag16(Write(Pattern(w, h, 1), w, h, 8, 1, 0x02), TIFFTAG_PHOTOMETRIC), 1);
    EXPECT_EQ(Tag16(Write(Pattern(w, h, 1), w, h, 8, 1, 0, pal.data()), TIFFTAG_PHOTOMETRIC), 3);
    // Without flag 0x40 the tag must be missing altogether (-1), not present with the neutral
    // value 1.
    EXPECT_EQ(Tag16(Write(rgb, w, h, 24, 5), TIFFTAG_PREDICTOR), -1);
    EXPECT_EQ(Tag16(Write(rgb, w, h, 24, 5, 0x40), TIFFTAG_PREDICTOR), 2);
    EXPECT_EQ(Tag16(Write(Pattern(w * 4, h, 1), w, h, 32, 1, 0x10), TIFFTAG_PHOTOMETRIC), 5);
    EXPECT_EQ(Tag16(Write(Pattern(w * 4, h, 1), w, h, 32, 1, 0x10), TIFFTAG_INKSET), 1);

    // The ColorMap holds the palette bytes times 257.
    {
        const Bytes f = Write(Pattern(w, h, 1), w, h, 8, 1, 0, pal.data());
        Src s(f);
        RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
        ASSERT_NE(r, nullptr);
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        // Three pointers come back, one per colour, each to 256 values. They are not freed here
        // and are read before the reader is destroyed, since libtiff hands out pointers into its
        // own directory.
        ASSERT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_COLORMAP, 0, &red, &green, &blue), 1);
        for (int i = 0; i < 256; ++i) {
            // The factor 257 spreads a byte over the full 16-bit range: 0 stays 0 and 255 becomes
            // 65535.
            ASSERT_EQ(red[i], pal[i].red * 257);
            ASSERT_EQ(green[i], pal[i].green * 257);
            ASSERT_EQ(blue[i], pal[i].blue * 257);
        }
        uint16_t count = 0, *extra = nullptr;
        EXPECT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_EXTRASAMPLES, 0, &count, &extra), 0);
        _rg6_DestroyTIFFReader_TR(r, 0);
    }
    {
        const Bytes f = Write(Pattern(w * 4, h, 1), w, h, 32);
        Src s(f);
        RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
        uint16_t count = 0, *extra = nullptr;
        // ExtraSamples is fetched as a count and a pointer to that many values. The count is
        // asserted before extra[0] is read, as the pointer is null until the call fills it.
        ASSERT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_EXTRASAMPLES, 0, &count, &extra), 1);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
        char* software = nullptr;
        ASSERT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_SOFTWARE, 0, &software), 1);
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // text after it depends on the libtiff in use and is left open.
        EXPECT_EQ(std::string(software).rfind("Rastergem (RG 6.0.4.10), using LIBTIFF", 0), 0u) << software;
        _rg6_DestroyTIFFReader_TR(r, 0);
    }
    // Thread settings: rows per strip 0 gives one row per strip; the software text; the orientation.
    _rg6_SetTIFFOutputStripSize(0);
    _rg6_SetTIFFSoftwareString("Darkroom 3");
    _rg6_SetTIFFOrientation(3);
    const Bytes f = Write(rgb, w, h, 24, 5);
    EXPECT_EQ(Tag32(f, TIFFTAG_ROWSPERSTRIP), 1);
    EXPECT_EQ(Tag16(f, TIFFTAG_ORIENTATION), 3);
    {
        Src s(f);
        RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
        char* software = nullptr;
        ASSERT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_SOFTWARE, 0, &software), 1);
        EXPECT_STREQ(software, "Darkroom 3");
        _rg6_DestroyTIFFReader_TR(r, 0);
    }
    // The strip height goes back to the value that the other tests also restore, and the
    // orientation to 1 below, so that the tiled page is not read back turned by 180 degrees.
    _rg6_SetTIFFOutputStripSize(0xFFFFFFFFu);
    // Writer flag 0x80 selects tiles. The sizes are adjusted when used: a width of 40 becomes 48,
    // the next multiple of 16.
    _rg6_SetTIFFOutputTileSize(40, 0);
    _rg6_SetTIFFOrientation(1);
    const Bytes tiled = Write(rgb, w, h, 24, 8, 0x80);
    EXPECT_EQ(Tag32(tiled, TIFFTAG_TILEWIDTH), 48);   // rounded up to 16
    EXPECT_EQ(Tag32(tiled, TIFFTAG_TILELENGTH), 256);  // 0 becomes 256
    // The single 48 x 256 tile is larger than the 20 x 10 image, so this also shows that the
    // filling around the image does not reach the result.
    EXPECT_EQ(Read(tiled, 24).pixels, rgb);
}

TEST_F(Tiff, WriteArgumentsAndFailedWrites)
{
    const Bytes rgb = Pattern(30, 8, 3);
    CRGIO_DynamicMemory d;
    d.Open(false);
    EXPECT_EQ(_rg6_WriteTIFF(&d, rgb.data(), 30, 8, 12, 90, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_WriteTIFF(&d, rgb.data(), 0, 8, 24, 90, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_WriteTIFF(&d, rgb.data(), 30, 8, 8, 30, nullptr, 1, nullptr, 0), 0u);  // palette missing
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_WriteTIFF(nullptr, rgb.data(), 30, 8, 24, 90, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A non-null pointer to something that is not a stream object is reported as 38, apart from
    // the 5 given for null.
    int garbage = 0;
    EXPECT_EQ(_rg6_WriteTIFF(&garbage, rgb.data(), 30, 8, 24, 90, nullptr, 1, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 38u);

    // A destination that fills up: the write is reported as failed, never as written.
    for (uint32_t room : {100u, 400u, 760u}) {
        std::vector<uint8_t> block(room);
        CRGIO_Memory small;
        small.OpenDest(block.data(), room, false);
        EXPECT_EQ(_rg6_WriteTIFF(&small, rgb.data(), 30, 8, 24, 90, nullptr, 1, nullptr, 0), 0u) << room;
        EXPECT_EQ(_rg6_GetLastError(), 4u) << room;
    }

    // Row by row: one row more than the height gives 24.
    CRGIO_DynamicMemory lines;
    lines.Open(false);
    // The row writer takes its page description once and then one row per call, here 90 bytes
    // each.
    RGTiffWriter lw = _rg6_InitWriteTIFFLines(&lines, 30, 8, 24, nullptr, 5, nullptr, 0);
    ASSERT_NE(lw, nullptr);
    for (uint32_t y = 0; y < 8; ++y) ASSERT_TRUE(_rg6_WriteNextTIFFLine(lw, rgb.data() + y * 90));
    // The surplus row is refused without spoiling the page: the destroy below still succeeds and
    // the eight accepted rows read back unchanged.
    EXPECT_FALSE(_rg6_WriteNextTIFFLine(lw, rgb.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyWriteTIFFLines(lw));
    // A handle that was already destroyed is recognised and answered with 5. The contents are read
    // only after the first destroy, when the page has been finished.
    EXPECT_FALSE(_rg6_DestroyWriteTIFFLines(lw));  // already gone
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(Read(jpegtest::Contents(lines), 24).pixels, rgb);
    EXPECT_EQ(_rg6_InitWriteTIFFLines(&lines, 0, 8, 24, nullptr, 5, nullptr, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// ---- Reading rules ----

TEST_F(Tiff, EveryOrientationComesBackUpright)
{
    // Unequal sides make a quarter turn visible in the dimensions. A width of 9 also makes a 1-bit
    // row 2 bytes long, while the turned row of 5 pixels needs only 1.
    const uint32_t w = 9, h = 5;
    const Bytes rgb = Pattern(w, h, 3), grey = Pattern(w, h, 1), wide = Pattern(w, h, 3, 2);
    Bytes bits((w + 7) / 8 * h);
    // Rows are 2 bytes long, so the odd indices are the second bytes, in which only the top bit
    // belongs to a pixel (x = 8). The other 7 bits are kept at 0.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 73 + 5) & (i % 2 ? 0x80 : 0xFF);
    const auto pal = GreyRampPalette();
    for (uint32_t o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        // The setting only tags the pages: the pixels are stored as given, which is why the
        // expectations start from the untouched patterns. It is put back to 1 before the reads, so
        // the orientation they apply must come from the file.
        _rg6_SetTIFFOrientation(o);
        const Bytes f24 = Write(rgb, w, h, 24), f8 = Write(grey, w, h, 8, 1, 0, pal.data()),
                    f48 = Write(wide, w, h, 48), f1 = Write(bits, w, h, 1);
        _rg6_SetTIFFOrientation(1);
        const Image r24 = Read(f24, 24), r8 = Read(f8, 8), r48 = Read(f48, 48), r1 = Read(f1, 1);
        const uint32_t ow = o >= 5 ? h : w, oh = o >= 5 ? w : h;
        ASSERT_EQ(r24.width, ow);
        ASSERT_EQ(r24.height, oh);
        EXPECT_EQ(r24.pixels, Upright(rgb, w, h, 3, o));
        EXPECT_EQ(r8.pixels, Upright(grey, w, h, 1, o));
        // Three samples of 2 bytes make 6 bytes per pixel, which move together.
        EXPECT_EQ(r48.pixels, Upright(wide, w, h, 6, o));
        ASSERT_EQ(r1.width, ow);
        // Source and result have separate strides: 2 bytes for a row of 9 pixels, 1 byte for the 5
        // pixels of a turned row. Comparing bit by bit leaves the padding out.
        const uint32_t ss = (w + 7) / 8, ds = (ow + 7) / 8;
        for (uint32_t y = 0; y < oh; ++y)
            for (uint32_t x = 0; x < ow; ++x) {
                uint32_t sx, sy;
                StoredPosition(o, w, h, x, y, sx, sy);
                // 1-bit pages are MinIsWhite: the stored bits come back as they are.
                ASSERT_EQ(Bit(r1.pixels, ds, x, y), Bit(bits, ss, sx, sy)) << x << "," << y;
            }
        // Flag 1: the stored image; at 24 bits the decoder's own mirrors (no turns).
        EXPECT_EQ(Read(f8, 8, 0x01).pixels, grey);
        // Indexed by orientation, with entry 0 unused. Orientations 5 to 8 are reduced to a mirror
        // without the turn: 6 is expected to look like 2 (left to right) and 7 like 3 (both ways),
        // and the result stays 9 x 5.
        const uint32_t view[9] = {1, 1, 2, 3, 4, 1, 2, 3, 4};
        EXPECT_EQ(Read(f24, 24, 0x01).pixels, Upright(rgb, w, h, 3, view[o]));
        // Flag 0x10 at 16 bits per sample: bottom-up, not oriented.
        Bytes flipped(wide.size());
        // Row 0 of the expectation is stored row 4, and a row has 9 * 6 = 54 bytes. The same
        // expectation holds for all eight orientations.
        for (uint32_t y = 0; y < h; ++y) std::memcpy(&flipped[y * w * 6], &wide[(h - 1 - y) * w * 6], w * 6);
        EXPECT_EQ(Read(f48, 48, 0x10).pixels, flipped);
    }
}

TEST_F(Tiff, BilevelPagesAndPalettes)
{
    // Sixteen pixels fill exactly 2 bytes, so whole bytes can be inverted below without any
    // padding to mask.
    const uint32_t w = 16, h = 4;
    const Bytes bits = Pattern(2, h, 1);
    // A MinIsBlack page and a MinIsWhite page with the inverse bits read the same: 0 is white.
    Bytes inverse = bits;
    for (auto& b : inverse) b = uint8_t(~b);
    const Image white = Read(Write(bits, w, h, 1), 1), black = Read(Write(inverse, w, h, 1, 1, 0x20), 1);
    EXPECT_EQ(white.pixels, bits);
    EXPECT_EQ(black.pixels, bits);
    // The palette is part of the rule: entry 0 is white and entry 1 black, even for the page
    // stored as MinIsBlack.
    EXPECT_EQ(black.palette[0].red, 255);
    EXPECT_EQ(black.palette[1].red, 0);
    // 1-bit without a palette and without DIB mode: 5; DIB with padding: 5.
    {
        const Bytes f = Write(bits, w, h, 1);
        Src s(f);
        uint32_t ow, oh;
        EXPECT_EQ(_rg6_ReadTIFF(&s.io, &ow, &oh, 1, nullptr, 0, 0), nullptr);
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        // Flag 0x22 combines the packed DIB (0x02) with row padding (0x20). The combination is
        // refused, although the DIB flag alone succeeds below with the same null palette.
        EXPECT_EQ(_rg6_ReadTIFF(&s.io, &ow, &oh, 1, nullptr, 0, 0x22), nullptr);
        EXPECT_EQ(_rg6_GetLastError(), 5u);
        void* dib = _rg6_ReadTIFF(&s.io, &ow, &oh, 0, nullptr, 0, 0x02);
        ASSERT_NE(dib, nullptr);
        const auto* hd = static_cast<const uint8_t*>(dib);
        uint16_t bitCount;
        // A packed DIB starts with a 40-byte BITMAPINFOHEADER, whose bit count is a 16-bit field
        // at offset 14. The colour table follows at byte 40 with 4 bytes per entry, so entry 1
        // begins at 44.
        std::memcpy(&bitCount, hd + 14, 2);
        EXPECT_EQ(bitCount, 1);
        EXPECT_EQ(hd[40], 255);  // entry 0 white
        EXPECT_EQ(hd[44], 0);    // entry 1 black
        Rastergem::plat::GlobalFreeBlock(dib);
    }
    // A page without PhotometricInterpretation: CCITT means MinIsWhite, no compression MinIsBlack.
    for (uint16_t compression : {uint16_t(COMPRESSION_CCITTFAX4), uint16_t(COMPRESSION_NONE)}) {
        const std::string path = Temp("nophoto.tif");
        LibtiffPage(path, w, h, 1, 1, PHOTOMETRIC_MINISWHITE, bits.data(), 2,
                    [&](TIFF* t) { TIFFSetField(t, TIFFTAG_COMPRESSION, compression); });
        // Take the tag out again by rewriting the directory without it.
        TIFF* t = TIFFOpen(path.c_str(), "r+");
        ASSERT_NE(t, nullptr);
        // Only the directory is rewritten. The pixel data stays as first encoded, so both passes
        // hold the same stored bits and differ only in what the reader must assume about them.
        TIFFUnsetField(t, TIFFTAG_PHOTOMETRIC);
        TIFFRewriteDirectory(t);
        TIFFClose(t);
        const Image im = ReadFile(path, 1);
        ASSERT_FALSE(im.pixels.empty()) << _rg6_GetLastError();
        // The uncompressed page is taken as MinIsBlack, so its bits come back inverted. The CCITT
        // page is taken as MinIsWhite and comes back as stored.
        if (compression == COMPRESSION_NONE) EXPECT_EQ(im.pixels, inverse);
        else EXPECT_EQ(im.pixels, bits);
        std::remove(path.c_str());
    }
}

TEST_F(Tiff, PaletteScalingGreyDepthsAndAlpha)
{
    const uint32_t w = 8, h = 2;
    const Bytes idx = Pattern(w, h, 1);
    // A ColorMap with all values below 256 keeps them; one value of 256 or more scales the map.
    for (bool wide : {false, true}) {
        const std::string path = Temp("cmap.tif");
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) r[i] = uint16_t(i), g[i] = uint16_t(255 - i), b[i] = uint16_t(i / 3);
        // One large entry changes the reading of the entire map. 300 * 255 / 65535 gives 1, and
        // the other entries, at most 255, all scale down to 0. Without it, 255 stays 255.
        if (wide) r[5] = 300;
        LibtiffPage(path, w, h, 8, 1, PHOTOMETRIC_PALETTE, idx.data(), w,
                    [&](TIFF* t) { TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data()); });
        const Image im = ReadFile(path, 8);
        EXPECT_EQ(im.pixels, idx);
        for (int i = 0; i < 256; ++i) {
            const auto v = [&](uint16_t x) { return wide ? uint8_t(x * 255 / 65535) : uint8_t(x); };
            ASSERT_EQ(im.palette[i].red, v(r[i])) << i;
            ASSERT_EQ(im.palette[i].green, v(g[i])) << i;
            ASSERT_EQ(im.palette[i].blue, v(b[i])) << i;
        }
        std::remove(path.c_str());
    }
    // A 16-bit grey page at depth 8 gives v x 255 / 65535; at depth 16 the samples unchanged.
    const Bytes grey16 = Pattern(w, h, 1, 2);
    const Bytes f16 = Write(grey16, w, h, 16);
    const Image as8 = Read(f16, 8), as16 = Read(f16, 16);
    EXPECT_EQ(as16.pixels, grey16);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        uint16_t v;
        std::memcpy(&v, &grey16[i * 2], 2);
        // The division truncates: 4660 gives 18, and 65534 gives 254, not 255. An implementation
        // that rounds would fail here.
        ASSERT_EQ(as8.pixels[i], uint8_t(v * 255u / 65535u));
    }
    EXPECT_EQ(as8.palette[200].red, 200);  // MinIsBlack ramp
    // RGB read at 32 gets alpha 255; at 24 with padding the rows are padded; B,G,R with flag 0x40.
    const Bytes rgb = Pattern(5, 3, 3);
    const Bytes frgb = Write(rgb, 5, 3, 24);
    const Image rgba = Read(frgb, 32);
    // Fifteen pixels, that is 5 x 3. Comparing the green byte at offset 1 along with the alpha
    // shows that the step from 3 to 4 bytes per pixel is right throughout the image.
    for (size_t p = 0; p < 15; ++p) {
        ASSERT_EQ(rgba.pixels[p * 4 + 3], 255);
        ASSERT_EQ(rgba.pixels[p * 4 + 1], rgb[p * 3 + 1]);
    }
    // Five pixels take 15 bytes, padded to 16, so the three rows make 48 bytes. Row 1 then starts
    // at byte 16 of the result but at byte 15 of the source.
    const Image padded = Read(frgb, 24, 0x20, 0, 16);
    ASSERT_EQ(padded.pixels.size(), 48u);
    EXPECT_EQ(std::memcmp(&padded.pixels[16], &rgb[15], 15), 0);
    // Flag 0x40 has a different meaning on each side: for the reader it swaps red and blue, for
    // the writer it turns the predictor on.
    EXPECT_EQ(Read(frgb, 24, 0x40).pixels[0], rgb[2]);
    // A packed DIB of an RGB page: pixel rows start at byte 40, bottom-up, B,G,R.
    const Image dib = Read(frgb, 0, 0x02);
    // With flag 0x02 the Read helper does not cut the block to the image size, so it may be longer
    // than header plus rows and only a lower bound is checked.
    ASSERT_GE(dib.pixels.size(), 40u + 16 * 3);
    // The first DIB row is the last image row, y = 2, which starts at 2 * 15 = 30 in the source.
    // Its first pixel is stored as B, G, R, so byte 40 is source byte 32 and byte 42 is source
    // byte 30.
    EXPECT_EQ(dib.pixels[40], rgb[2 * 15 + 2]);
    EXPECT_EQ(dib.pixels[42], rgb[2 * 15 + 0]);
    // Unsupported depths and flags.
    Src s(frgb);
    uint32_t ow, oh;
    // 12 is no depth the reader knows, which gives 5. 48 is a known depth that this page of 8-bit
    // samples cannot deliver, which gives 28.
    EXPECT_EQ(_rg6_ReadTIFF(&s.io, &ow, &oh, 12, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_ReadTIFF(&s.io, &ow, &oh, 48, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 28u);
}

TEST_F(Tiff, DimsPagesAndNonTiffStreams)
{
    const Bytes rgb = Pattern(6, 4, 3);
    // Fractions show that the resolution comes back as whole numbers, cut and not rounded: 300.7
    // gives 300.
    RGResolution res{300.7, 150.2, 2};
    const Bytes f = Write(rgb, 6, 4, 24, 1, 0, nullptr, &res);
    Src s(f);
    uint32_t w = 0, h = 0, d = 0;
    RGResolution out{};
    ASSERT_TRUE(_rg6_GetTIFFDims(&s.io, 0, &w, &h, &d, &out));
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 4u);
    EXPECT_EQ(d, 24u);
    EXPECT_EQ(out.x, 300.0);
    EXPECT_EQ(out.y, 150.0);
    EXPECT_EQ(out.unit, 2u);
    // DIB header resolution in pixels per metre (300 dpi).
    const Image dib = Read(f, 0, 0x02);
    int32_t ppm = 0;
    // The horizontal resolution is at offset 24 of the DIB header. 300 dots per inch divided by
    // 0.0254 is about 11811 per metre, and the tolerance leaves room for rounding.
    std::memcpy(&ppm, &dib.pixels[24], 4);
    EXPECT_NEAR(ppm, 11811, 2);

    // The first 4 bytes are a valid little-endian TIFF signature, so the stream is rejected only
    // when its directory is sought at offset 0x7FFFFFFF, far past the 11 bytes present.
    const Bytes junk = {'I', 'I', 0x2A, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    Src j(junk);
    EXPECT_FALSE(_rg6_GetTIFFDims(&j.io, 0, &w, &h, &d, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 20u);
    // The width still held 6 from the successful call, so this shows that a failure clears it.
    EXPECT_EQ(w, 0u);
    RGHGLOBAL list = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(_rg6_GetErrorList(&list, &length));
    // The string is built with the returned length, so the check does not need a terminating zero.
    // The list block belongs to the caller and is freed below.
    EXPECT_NE(std::string(static_cast<const char*>(list), length).find("LibTiff Error: "), std::string::npos);
    Rastergem::plat::GlobalFreeBlock(list);
}

TEST_F(Tiff, MultiPageWritersAndReaderObjects)
{
    const Bytes rgb = Pattern(12, 6, 3), grey = Pattern(12, 6, 1);
    const auto pal = GreyRampPalette();
    // State of the page callback, reached through its user value. served counts the pages handed
    // out, count is where they end, and badAt names the index that gets depth 16 (-1 for none).
    struct Pages {
        const Bytes* rgb;
        const Bytes* grey;
        const RGPaletteEntry* pal;
        int served = 0, count = 3, badAt = -1;
    } pages{&rgb, &grey, pal.data()};
    auto cb = [](void** px, uint32_t* w, uint32_t* h, RGPaletteEntry** p, uint32_t* d, uint32_t* c, RGResolution*,
                 RGUserValue user) -> int32_t {
        auto* s = reinterpret_cast<Pages*>(user);
        // Returning 0 ends the document; returning 1 hands over one page. Page 1 is the 8-bit grey
        // pattern with palette and compression 5, the others are 24-bit and uncompressed.
        if (s->served >= s->count) return 0;
        const int i = s->served++;
        *w = 12;
        *h = 6;
        *c = i == 1 ? 5 : 1;
        *d = i == s->badAt ? 16 : i == 1 ? 8 : 24;
        *px = const_cast<uint8_t*>(i == 1 ? s->grey->data() : s->rgb->data());
        *p = const_cast<RGPaletteEntry*>(s->pal);
        return 1;
    };
    CRGIO_DynamicMemory d;
    d.Open(false);
    ASSERT_GT(_rg6_WriteTiffMultiViaCB(&d, cb, RGUserValue(&pages), 0), 0u) << _rg6_GetLastError();
    const Bytes f = jpegtest::Contents(d);
    Src s(f);
    EXPECT_EQ(_rg6_GetTIFFPageCount(&s.io), 3u);
    EXPECT_EQ(Read(f, 8, 0, 1).pixels, grey);
    EXPECT_EQ(Read(f, 24, 0, 2).pixels, rgb);
    uint32_t w, h;
    std::vector<RGPaletteEntry> p(256);
    // Page numbers start at 0, so 3 is the first one past the end of a three-page file.
    EXPECT_EQ(_rg6_ReadTIFF(&s.io, &w, &h, 24, p.data(), 3, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    // A reader on page 2 counts 3 pages; SetPage(3) fails with 5; reading follows SetPage.
    RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 2, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(_rg6_GetTIFFPageCount_TR(r), 3u);
    EXPECT_FALSE(_rg6_SetTIFFPage_TR(r, 3));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    ASSERT_TRUE(_rg6_SetTIFFPage_TR(r, 1));
    uint32_t width = 0;
    EXPECT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_IMAGEWIDTH, 0, &width), 1);
    EXPECT_EQ(width, 12u);
    // The failed page change above left 5 behind. The error is cleared so that the next check can
    // show that asking for a tag the page lacks returns 0 without setting an error.
    _rg6_SetLastError(0, nullptr);
    uint16_t v = 0;
    EXPECT_EQ(_rg6_GetTIFFTag_TR(r, TIFFTAG_INKSET, 0, &v), 0);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    void* px = _rg6_ReadTIFF_TR(r, &w, &h, 8, 0, p.data(), 0);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::memcmp(px, grey.data(), grey.size()), 0);
    Rastergem::plat::GlobalFreeBlock(px);
    // Depth 96 is refused with 5 for this 8-bit page through the reader object, while the float
    // test gets 28 from _rg6_ReadTIFF for a 24-bit page.
    EXPECT_EQ(_rg6_ReadTIFF_TR(r, &w, &h, 96, 0, p.data(), 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(_rg6_DestroyTIFFReader_TR(r, 0));
    // The destroyed handle is passed again to two exports. Both must recognise it as gone and
    // answer with a failure value and error 5.
    EXPECT_FALSE(_rg6_DestroyTIFFReader_TR(r, 0));
    EXPECT_EQ(_rg6_GetTIFFPageCount_TR(r), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    // A callback with no page leaves a header only; a 16-bit page ends with 5 after the earlier pages.
    Pages none{&rgb, &grey, pal.data(), 0, 0};
    CRGIO_DynamicMemory empty;
    empty.Open(false);
    // The 8 bytes are the classic TIFF header: byte order, version and the offset of the first
    // directory. A document without pages is not an error.
    EXPECT_EQ(_rg6_WriteTiffMultiViaCB(&empty, cb, RGUserValue(&none), 0), 8u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    Pages bad{&rgb, &grey, pal.data(), 0, 3, 1};
    CRGIO_DynamicMemory partial;
    partial.Open(false);
    // Page 0 is complete before page 1 is rejected for its depth of 16, so the stream still holds
    // a readable file of one page. The error code tells that the document was cut short.
    _rg6_WriteTiffMultiViaCB(&partial, cb, RGUserValue(&bad), 0);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    const Bytes partialFile = jpegtest::Contents(partial);
    Src ps(partialFile);
    EXPECT_EQ(_rg6_GetTIFFPageCount(&ps.io), 1u);

    // Writer objects: two pages with Initialize, pixels and WriteDirectory.
    CRGIO_DynamicMemory two;
    two.Open(false);
    RGTiffWriter tw = _rg6_CreateTIFFWriter_TW(&two, 0);
    ASSERT_NE(tw, nullptr);
    for (int page = 0; page < 2; ++page) {
        // The page description is given anew for each page. The order is initialize, extra tags,
        // pixels, then WriteDirectory, which closes the page so that the next one can begin.
        ASSERT_TRUE(_rg6_InitializeTIFFWriter_TW(tw, 12, 6, 24, nullptr, 8, nullptr, 0));
        ASSERT_TRUE(_rg6_SetTIFFTag_TW(tw, TIFFTAG_DOCUMENTNAME, 0, "page"));
        // The value passes through variable arguments as a double, while the reader below returns
        // it into a float. 2.5 is exact in both, so it can be compared for equality.
        ASSERT_TRUE(_rg6_SetTIFFTag_TW(tw, TIFFTAG_XPOSITION, 0, 2.5));
        EXPECT_GT(_rg6_WriteTIFF_TW(tw, rgb.data(), 36, 0), 0u);
        ASSERT_TRUE(_rg6_WriteDirectory_TW(tw));
    }
    // A rejected third page leaves the two finished ones intact: the destroy succeeds and the file
    // counts 2 pages.
    EXPECT_FALSE(_rg6_InitializeTIFFWriter_TW(tw, 0, 6, 24, nullptr, 8, nullptr, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(_rg6_DestroyTIFFWriter_TW(tw));
    const Bytes tf = jpegtest::Contents(two);
    Src ts(tf);
    EXPECT_EQ(_rg6_GetTIFFPageCount(&ts.io), 2u);
    EXPECT_EQ(Read(tf, 24, 0, 1).pixels, rgb);
    RGTiffReader tr = _rg6_CreateTIFFReader_TR(&ts.io, 1, 0);
    float xpos = 0;
    EXPECT_EQ(_rg6_GetTIFFTag_TR(tr, TIFFTAG_XPOSITION, 0, &xpos), 1);
    EXPECT_EQ(xpos, 2.5f);
    _rg6_DestroyTIFFReader_TR(tr, 0);

    // Appending a page to an existing file.
    CRGIO_DynamicMemory app;
    app.Open(true);
    ASSERT_TRUE(app.WriteBytes(tf.data(), uint32_t(tf.size())));
    // The existing file is copied into the stream, which is then rewound so that the writer finds
    // its header at the start. The final argument 1 asks for appending, and the new page becomes
    // page 2.
    ASSERT_TRUE(app.Rewind());
    ASSERT_GT(_rg6_WriteTIFF(&app, grey.data(), 12, 6, 8, 12, pal.data(), 1, nullptr, 1), 0u);
    const Bytes three = jpegtest::Contents(app);
    Src as(three);
    EXPECT_EQ(_rg6_GetTIFFPageCount(&as.io), 3u);
    EXPECT_EQ(Read(three, 8, 0, 2).pixels, grey);
}

TEST_F(Tiff, TilesAndStrips)
{
    // Neither side is a multiple of the block sizes. Tiles of 256 x 64 form a 2 x 2 grid, and
    // strips of 16 rows give four full ones and a fifth with only 6 rows.
    const uint32_t w = 300, h = 70;
    const Bytes rgb = Pattern(w, h, 3);
    _rg6_SetTIFFOutputTileSize(256, 64);
    const Bytes tiled = Write(rgb, w, h, 24, 5, 0x80);
    _rg6_SetTIFFOutputTileSize(0, 0);
    _rg6_SetTIFFOutputStripSize(16);
    const Bytes striped = Write(rgb, w, h, 24, 8);
    _rg6_SetTIFFOutputStripSize(0xFFFFFFFFu);
    Src s(tiled);
    RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
    ASSERT_NE(r, nullptr);
    uint32_t bw = 0, bh = 0;
    // For a tile the two numbers are pixel coordinates of its corner. The tile at x = 256 covers
    // image columns 256 to 299, so 44 of its 256 columns hold pixels.
    void* tile = _rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, nullptr, 256, 0, 0);
    ASSERT_NE(tile, nullptr) << _rg6_GetLastError();
    EXPECT_EQ(bw, 256u);
    EXPECT_EQ(bh, 64u);
    const auto* t = static_cast<const uint8_t*>(tile);
    // Rows bottom-up; the part outside the image is 0.
    for (uint32_t row = 0; row < 64; ++row) {
        // Buffer row 0 is image row 63, the lowest row of the tile.
        const uint32_t imageRow = 63 - row;
        for (uint32_t x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint8_t want = x < 44 ? rgb[(size_t(imageRow) * w + 256 + x) * 3 + c] : 0;
                ASSERT_EQ(t[(size_t(row) * 256 + x) * 3 + c], want) << x << "," << row;
            }
    }
    Rastergem::plat::GlobalFreeBlock(tile);
    // 100 is inside the image but is not the left edge of a tile, which gives 75.
    EXPECT_EQ(_rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, nullptr, 100, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 75u);
    EXPECT_EQ(_rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, nullptr, 0, 0, 0x08), nullptr);  // strip of a tiled page
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    _rg6_DestroyTIFFReader_TR(r, 0);

    Src ss(striped);
    r = _rg6_CreateTIFFReader_TR(&ss.io, 0, 0);
    // With flag 0x08 the number is a strip index. Strip 2 covers image rows 32 to 47, bottom-up at
    // 24 bits, so image row 32 is found in buffer row 15.
    void* strip = _rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, nullptr, 2, 0, 0x08);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, 16u);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(strip) + 15 * w * 3, &rgb[32 * w * 3], w * 3), 0);
    Rastergem::plat::GlobalFreeBlock(strip);
    // Seventy rows in strips of 16 make strips 0 to 4, so 5 is the first index out of range.
    EXPECT_EQ(_rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 24, nullptr, 5, 0, 0x08), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 75u);
    // An 8-bit strip without a palette: 5; as a packed DIB it needs none.
    _rg6_DestroyTIFFReader_TR(r, 0);
    const auto pal = GreyRampPalette();
    const Bytes grey = Pattern(w, h, 1);
    _rg6_SetTIFFOutputStripSize(16);
    const Bytes g8 = Write(grey, w, h, 8, 1, 0, pal.data());
    _rg6_SetTIFFOutputStripSize(0xFFFFFFFFu);
    Src gs(g8);
    r = _rg6_CreateTIFFReader_TR(&gs.io, 0, 0);
    EXPECT_EQ(_rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 8, nullptr, 0, 0, 0x08), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    std::vector<RGPaletteEntry> got(256);
    void* g = _rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, 8, got.data(), 4, 0, 0x08);
    ASSERT_NE(g, nullptr);
    // Unlike the 24-bit blocks above, an 8-bit strip is delivered top-down: image row 64 comes
    // first. Only rows 64 to 69 exist, and the block is zero from buffer row 6 on.
    EXPECT_EQ(std::memcmp(g, &grey[64 * w], 6 * w), 0);
    EXPECT_EQ(static_cast<uint8_t*>(g)[6 * w], 0);  // rows past the image
    EXPECT_EQ(got[9].red, pal[9].red);
    Rastergem::plat::GlobalFreeBlock(g);
    _rg6_DestroyTIFFReader_TR(r, 0);
    // The whole tiled page read at 8 bits per sample levels too.
    EXPECT_EQ(Read(tiled, 24).pixels, rgb);
}

TEST_F(Tiff, RawCmykAlphaOverrideAndCancel)
{
    const uint32_t w = 10, h = 6;
    const Bytes cmyk = Pattern(w, h, 4);
    const Bytes f = Write(cmyk, w, h, 32, 8, 0x10);
    EXPECT_EQ(Read(f, 32, 0x04).pixels, cmyk);
    const Image rgb = Read(f, 24);
    // Converted: r = (255 - c) x (255 - k) / 255, as libtiff converts.
    const uint8_t c = cmyk[0], k = cmyk[3];
    // With this pattern c is 0 and k is 111, so red should be near 255 * 144 / 255 = 144. The
    // tolerance of 1 allows for different rounding.
    EXPECT_NEAR(rgb.pixels[0], (255 - c) * (255 - k) / 255, 1);

    // Grey with an unspecified extra sample: no alpha, unless the thread's mode says so.
    const std::string path = Temp("ga.tif");
    const uint16_t unspecified[1] = {0};
    Bytes ga(size_t(w) * h * 2);
    for (size_t i = 0; i < ga.size(); i += 2) ga[i] = 200, ga[i + 1] = 100;
    LibtiffPage(path, w, h, 8, 2, PHOTOMETRIC_MINISBLACK, ga.data(), w * 2,
                [&](TIFF* t) { TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, unspecified); });
    EXPECT_EQ(ReadFile(path, 32).pixels[3], 255);
    // Mode 2 makes the unspecified extra sample count as alpha for this thread, so the stored 100
    // replaces the default 255. The mode is put back before the last read, which must find the
    // page unchanged.
    _rg6_SetTIFF4thChannelAlphaHandlingMode(2);
    const Image alpha = ReadFile(path, 32);
    _rg6_SetTIFF4thChannelAlphaHandlingMode(0xFFFFFFFFu);
    ASSERT_FALSE(alpha.pixels.empty());
    EXPECT_EQ(alpha.pixels[3], 100);
    EXPECT_EQ(ReadFile(path, 32).pixels[3], 255);  // the directory's own value is back
    std::remove(path.c_str());

    // The progress callback answering 0 stops the read with 14 and no block.
    _rg6_SetTIFFOutputStripSize(1);
    // One row per strip gives 200 strips, so the read has enough steps to report progress more
    // than once.
    const Bytes many = Write(Pattern(w, 200, 3), w, 200, 24);
    const Bytes grey = Write(Pattern(w, 200, 1), w, 200, 8, 1, 0x02);
    _rg6_SetTIFFOutputStripSize(0xFFFFFFFFu);
    for (uint32_t depth : {24u, 8u}) {
        int calls = 0;
        // The callback returns true on its first call and false on the second, so the read is
        // stopped midway instead of before it starts.
        _rg6_SetCallback(
            [](uint32_t, uint32_t, RGUserValue u) -> RGBOOL { return ++*reinterpret_cast<int*>(u) < 2; },
            RGUserValue(&calls));
        const Bytes& file = depth == 8 ? grey : many;
        Src s(file);
        uint32_t ow, oh;
        std::vector<RGPaletteEntry> p(256);
        EXPECT_EQ(_rg6_ReadTIFF(&s.io, &ow, &oh, depth, p.data(), 0, 0), nullptr);
        EXPECT_EQ(_rg6_GetLastError(), 14u);
        // The callback holds the address of calls, which ends with this pass of the loop, so it
        // has to be removed before then.
        _rg6_SetCallback(nullptr, 0);
    }
}

// ---- Tag services ----

TEST_F(Tiff, TagVariantsAndBinaryPayloads)
{
    const Bytes rgb = Pattern(7, 3, 3);
    const char xmp[] = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    // The terminating zero is not part of the payload, hence sizeof minus 1. Tag 34675 is refused
    // with 54, and the check below shows that the payload accepted for 700 is kept.
    _rg6_SetTIFFBinaryTag(700, xmp, sizeof xmp - 1);
    _rg6_SetTIFFBinaryTag(34675, "icc", 3);
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    _rg6_SetTIFFSoftwareString("Lightbox");
    RGResolution res{72, 72, 2};
    const Bytes f = Write(rgb, 7, 3, 24, 1, 0, nullptr, &res);
    // A null payload removes the setting, so only the page written before this line carries tag
    // 700.
    _rg6_SetTIFFBinaryTag(700, nullptr, 0);
    const Bytes plain = Write(rgb, 7, 3, 24);
    Src s(f), p(plain);

    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_GetTIFFBinaryTag(&s.io, 0, 700, &block, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(block), size), xmp);
    Rastergem::plat::GlobalFreeBlock(block);
    EXPECT_FALSE(_rg6_GetTIFFBinaryTag(&p.io, 0, 700, &block, &size));  // emptied payload: no tag 700
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    // A failed call also resets its outputs. That matters here because block still held the
    // address freed above.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(_rg6_GetTIFFBinaryTag(&s.io, 0, 256, &block, &size));  // not a payload
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    EXPECT_FALSE(_rg6_GetTIFFBinaryTag(&s.io, 0, 700, nullptr, &size));
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    using namespace Rastergem;
    TiffVariant v{};
    ASSERT_TRUE(_rg6_GetTIFFTag(&s.io, 0, 256, &v));
    // The variant's type follows the tag: the width arrives as a 32-bit integer, BitsPerSample as
    // one 16-bit value for all three samples, and the resolution as a float.
    EXPECT_EQ(v.vt, kVtUI4);
    EXPECT_EQ(v.ui4, 7u);
    ASSERT_TRUE(_rg6_GetTIFFTag(&s.io, 0, 258, &v));
    EXPECT_EQ(v.vt, kVtUI2);
    EXPECT_EQ(v.ui2, 8);
    ASSERT_TRUE(_rg6_GetTIFFTag(&s.io, 0, 282, &v));
    EXPECT_EQ(v.vt, kVtR4);
    EXPECT_EQ(v.r4, 72.0f);
    ASSERT_TRUE(_rg6_GetTIFFTag(&s.io, 0, 305, &v));
    uint32_t n = 0;
    const uint16_t* text = variant_native::Text(v, n);
    ASSERT_NE(text, nullptr);
    // The text is in 16-bit units and n counts them. The variant owns it, so it is cleared before
    // v is filled again.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), n), u"Lightbox");
    variant_native::Clear(v);
    // ExtraSamples on a page without them: TRUE, an array type without an array.
    ASSERT_TRUE(_rg6_GetTIFFTag(&s.io, 0, 338, &v));
    EXPECT_EQ(v.vt, kVtArray | kVtUI2);
    EXPECT_EQ(v.pointer, nullptr);
    const Bytes rgba = Write(Pattern(7, 3, 4), 7, 3, 32);
    Src a(rgba);
    ASSERT_TRUE(_rg6_GetTIFFTag(&a.io, 0, 338, &v));
    const uint16_t* extra = variant_native::Vector(v, n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(extra[0], EXTRASAMPLE_UNASSALPHA);
    variant_native::Clear(v);
    EXPECT_FALSE(_rg6_GetTIFFTag(&s.io, 0, 700, &v));
    // Two failures share error 54 but leave different types. Tag 700 cannot be put in a variant
    // and gives the null type, while TileWidth (322) is known but absent from this striped page
    // and keeps its integer type.
    EXPECT_EQ(v.vt, kVtNull);
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    EXPECT_FALSE(_rg6_GetTIFFTag(&s.io, 0, 322, &v));  // not on the page: the type stays
    EXPECT_EQ(v.vt, kVtUI4);
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    _rg6_SetTIFFSoftwareString("");
}

TEST_F(Tiff, ExifFromTiffPages)
{
    if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool is needed to add an EXIF IFD";
    const Bytes rgb = Pattern(8, 4, 3);
    const std::string path = Temp("exif.tif");
    Save(path, Write(rgb, 8, 4, 24));
    // Without an EXIF IFD the read succeeds and adds nothing.
    {
        const Bytes f = Load(path);
        Src s(f);
        RGExifReader r = _rg6_EXIFCreateReader(&s.io, 0, 0);
        ASSERT_NE(r, nullptr) << _rg6_GetLastError();
        RGHGLOBAL text = nullptr;
        uint32_t length = 0;
        // The reader itself is created without an EXIF IFD; only the lookup of a tag that is not
        // there fails.
        EXPECT_FALSE(_rg6_EXIFGetString(r, 271, 1, &text, &length));
        _rg6_EXIFDestroyReader(r);
    }
    // The tool changes the file on disk, so it is loaded again and given a new reader below.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Make=Fujifilm -ExposureTime=1/250 -ISO=400 "
                           "-DateTimeOriginal='2024:05:06 07:08:09' " + path).c_str()), 0);
    const Bytes f = Load(path);
    Src s(f);
    RGExifReader r = _rg6_EXIFCreateReader(&s.io, 0, 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError();
    // Gives the text of a tag, or "(none)" so that a missing tag shows up in the failed
    // comparison. The mask selects where to look: 1 finds the tags of the page itself, 2 those of
    // the EXIF IFD.
    auto get = [&](uint32_t tag, uint32_t mask) {
        RGHGLOBAL text = nullptr;
        uint32_t length = 0;
        if (!_rg6_EXIFGetString(r, tag, mask, &text, &length)) return std::string("(none)");
        std::string out(static_cast<const char*>(text));
        Rastergem::plat::GlobalFreeBlock(text);
        return out;
    };
    EXPECT_EQ(get(271, 1), "Fujifilm");
    EXPECT_EQ(get(256, 1), "8");
    EXPECT_EQ(get(34855, 2), "400");
    EXPECT_EQ(get(36867, 2), "2024:05:06 07:08:09");
    // Only the denominator of 1/250 is looked for, which leaves the exact wording of the exposure
    // time open.
    EXPECT_NE(get(33434, 2).find("250"), std::string::npos);
    _rg6_EXIFDestroyReader(r);
    std::remove(path.c_str());
}

TEST_F(Tiff, GeoTiffKeysAndCoordinates)
{
    const Bytes grey = Pattern(16, 16, 1);
    CRGIO_DynamicMemory d;
    d.Open(false);
    RGTiffWriter w = _rg6_CreateTIFFWriter_TW(&d, 0);
    ASSERT_TRUE(_rg6_InitializeTIFFWriter_TW(w, 16, 16, 8, nullptr, 1, nullptr, 0x02));
    // The tie point binds raster (0, 0) to model (1000, 2000), and each pixel is 1 unit wide and
    // high.
    const double scale[3] = {1, 1, 0}, tie[6] = {0, 0, 0, 1000, 2000, 0};
    // Version 1.1.0, 3 keys: raster type (1025) = 1, model type (1024) = 2, citation (1026) in ASCII params.
    const uint16_t keys[16] = {1, 1, 0, 3, 1024, 0, 1, 2, 1025, 0, 1, 1, 1026, 34737, 9, 0};
    const char citation[] = "WGS 84 x|";
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 33550, 0, 3, scale));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 33922, 0, 6, tie));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 34735, 0, 16, keys));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 34737, 0, citation));
    // A single page needs no WriteDirectory call here; destroying the writer finishes it.
    ASSERT_GT(_rg6_WriteTIFF_TW(w, grey.data(), 16, 0), 0u);
    ASSERT_TRUE(_rg6_DestroyTIFFWriter_TW(w));
    const Bytes f = jpegtest::Contents(d);

    Src s(f);
    RGTiffReader r = _rg6_CreateTIFFReader_TR(&s.io, 0, 0);
    ASSERT_NE(r, nullptr);
    // An arbitrary non-zero error is planted, as a 0 could not show whether success overwrites the
    // last error.
    _rg6_SetLastError(7, nullptr);
    RGGeoTiffReader g = _rg6_GeoTIFFCreateReader(r);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 7u);  // success leaves the last error alone
    double x = 10, y = 5;
    // Mode 1 goes from raster to model: x = 1000 + 10 = 1010 and y = 2000 - 5 = 1995, as rows
    // count downwards while model y grows upwards. Mode 0 reverses it.
    ASSERT_TRUE(_rg6_GeoTIFFTranslateCoordinates(g, &x, &y, 1));
    EXPECT_DOUBLE_EQ(x, 1010);
    EXPECT_DOUBLE_EQ(y, 1995);
    ASSERT_TRUE(_rg6_GeoTIFFTranslateCoordinates(g, &x, &y, 0));
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    RGHGLOBAL block = nullptr;
    uint32_t count = 0, type = 0;
    ASSERT_TRUE(_rg6_GeoTIFFGetTag(g, 1024, &block, &count, &type));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(type, 2u);
    EXPECT_EQ(*static_cast<uint16_t*>(block), 2);
    Rastergem::plat::GlobalFreeBlock(block);
    ASSERT_TRUE(_rg6_GeoTIFFGetTag(g, 1026, &block, &count, &type));
    EXPECT_EQ(type, 5u);
    // The bar that ends an ASCII key in the file is removed, leaving 8 of the 9 characters.
    EXPECT_STREQ(static_cast<const char*>(block), "WGS 84 x");
    Rastergem::plat::GlobalFreeBlock(block);
    EXPECT_FALSE(_rg6_GeoTIFFGetTag(g, 2048, &block, &count, &type));
    EXPECT_EQ(_rg6_GetLastError(), 82u);
    // The GeoTIFF reader was made from r, so it is destroyed first and the TIFF reader after it.
    EXPECT_TRUE(_rg6_DestroyGEOTIFFReader(g));
    EXPECT_FALSE(_rg6_DestroyGEOTIFFReader(g));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    _rg6_DestroyTIFFReader_TR(r, 0);

    // A page without GeoTIFF tags: an empty directory, 82 for every key, no translation.
    const Bytes plain = Write(grey, 16, 16, 8, 1, 0x02);
    Src ps(plain);
    r = _rg6_CreateTIFFReader_TR(&ps.io, 0, 0);
    g = _rg6_GeoTIFFCreateReader(r);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(_rg6_GeoTIFFGetTag(g, 1024, &block, &count, &type));
    EXPECT_EQ(_rg6_GetLastError(), 82u);
    x = y = 1;
    EXPECT_FALSE(_rg6_GeoTIFFTranslateCoordinates(g, &x, &y, 1));
    _rg6_DestroyGEOTIFFReader(g);
    _rg6_DestroyTIFFReader_TR(r, 0);
    EXPECT_EQ(_rg6_GeoTIFFCreateReader(nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST_F(Tiff, FloatAndFourBitPages)
{
    // A 3-sample IEEE float page comes back in B, G, R order, oriented.
    const uint32_t w = 5, h = 3;
    std::vector<float> rgb(size_t(w) * h * 3);
    // Multiples of 0.25 are exact in a float, and the values run from -1 to 10, so clamping to 0
    // to 1 would be noticed.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = float(i) * 0.25f - 1.0f;
    const std::string path = Temp("float.tif");
    for (uint16_t orientation : {uint16_t(1), uint16_t(6)}) {
        LibtiffPage(path, w, h, 32, 3, PHOTOMETRIC_RGB, rgb.data(), size_t(w) * 12, [&](TIFF* t) {
            TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
            TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        });
        const Image im = ReadFile(path, 96);
        ASSERT_EQ(im.pixels.size(), rgb.size() * 4);
        Bytes stored(rgb.size() * 4);
        std::memcpy(stored.data(), rgb.data(), stored.size());
        Bytes want = Upright(stored, w, h, 12, orientation);
        // A pixel is three floats of 4 bytes. Swapping bytes 0 to 3 with 8 to 11 exchanges red and
        // blue and leaves green in the middle.
        for (size_t p = 0; p < want.size(); p += 12) std::swap_ranges(&want[p], &want[p + 4], &want[p + 8]);
        EXPECT_EQ(im.pixels, want) << orientation;
    }
    std::remove(path.c_str());
    EXPECT_TRUE(Read(Write(Pattern(w, h, 3), w, h, 24), 96).pixels.empty());
    EXPECT_EQ(_rg6_GetLastError(), 28u);

    // 4-bit palette pages: 16 ColorMap entries, read back at depth 8 as indices 0 to 15.
    std::vector<RGPaletteEntry> pal(256);
    for (int i = 0; i < 16; ++i) pal[i] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3), 0};
    Bytes nibbles(3 * h);  // 5 pixels in 3 bytes per row
    // Five pixels use five half bytes, so the low half of each third byte is padding and is
    // cleared.
    for (size_t i = 0; i < nibbles.size(); ++i) nibbles[i] = uint8_t(i * 37 + 0x5A) & (i % 3 == 2 ? 0xF0 : 0xFF);
    const Bytes f4 = Write(nibbles, w, h, 4, 5, 0, pal.data());
    EXPECT_EQ(Tag16(f4, TIFFTAG_BITSPERSAMPLE), 4);
    const Image im = Read(f4, 8);
    ASSERT_EQ(im.pixels.size(), size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t b = nibbles[y * 3 + x / 2];
            // The high half holds the left pixel of a pair: x = 3 is the low half of byte 1 of its
            // row.
            ASSERT_EQ(im.pixels[y * w + x], x % 2 ? (b & 15) : (b >> 4)) << x << "," << y;
        }
    EXPECT_EQ(im.palette[7].red, pal[7].red);
    EXPECT_EQ(im.palette[7].green, pal[7].green);
    // A 4-bit grey page: its 16 levels span the ramp from black to white.
    const Image grey4 = Read(Write(nibbles, w, h, 4, 1, 0x02), 8);
    EXPECT_EQ(grey4.palette[0].red, 0);
    EXPECT_EQ(grey4.palette[15].red, 255);
    // Sixteen levels are 17 apart, so level 5 is 5 * 17 = 85 and level 15 reaches 255.
    EXPECT_EQ(grey4.palette[5].green, 85);
    // 16-bit RGB in separate planes is interleaved.
    const Bytes planes = Pattern(w, h, 3, 2);
    {
        LibtiffPage(path, w, h, 16, 3, PHOTOMETRIC_RGB, nullptr, 0, [&](TIFF* t) {
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
            // Two rows per strip with a height of 3 give each plane a full strip and a shorter
            // one, so the reader has to join strips as well as planes.
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
            std::vector<uint16_t> row(w);
            for (uint16_t sample = 0; sample < 3; ++sample)
                for (uint32_t y = 0; y < h; ++y) {
                    // Picks one sample out of the interleaved pattern. For pixel (1, 0) and sample
                    // 2 the offset is (1 * 3 + 2) * 2 = 10 bytes.
                    for (uint32_t x = 0; x < w; ++x)
                        std::memcpy(&row[x], &planes[((size_t(y) * w + x) * 3 + sample) * 2], 2);
                    TIFFWriteScanline(t, row.data(), y, sample);
                }
        });
        EXPECT_EQ(ReadFile(path, 48).pixels, planes);
        std::remove(path.c_str());
    }
    // B, G, R samples at 48 bits with flag 0x40.
    const Bytes wide = Pattern(w, h, 3, 2);
    const Image bgr = Read(Write(wide, w, h, 48), 48, 0x40);
    // Red and blue change places as whole 2-byte samples: the result starts with source bytes 4
    // and 5, and source bytes 0 and 1 end up at offset 4.
    EXPECT_EQ(std::memcmp(&bgr.pixels[0], &wide[4], 2), 0);
    EXPECT_EQ(std::memcmp(&bgr.pixels[4], &wide[0], 2), 0);
}

// TIFF files judged by independent tools: what is written here is read by
// libtiff's tools, ImageMagick, PIL, listgeo and exiftool; what tiffcp and
// ImageMagick write is read here with the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/tiff/tests/tiff_test_util.h"
#include "rastergem.h"

using namespace tifftest;

namespace {

// Fixture shared by the tests in this file. They set per-thread library state, such as the payload
// tags and the output profile in the exiftool test, and Write takes that state up without being
// passed it. The payload test ends with tags 700 and 33723 still set, so the call around each test
// stands between them and the next one.
class TiffTools : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// Fails the test when a tool is absent, so a missing install can't pass as a skipped test.
// GTEST_FAIL returns from this function alone: the calling test runs on, and its later failures
// follow from this first message.
void Need(const char* tool)
{
    if (!HaveTool(tool)) GTEST_FAIL() << tool << " is not installed (scripts/setup installs it)";
}

// The pixels PIL decodes, as raw bytes in its mode's layout.
Bytes Pil(const std::string& path, const std::string& convertTo = "")
{
    // The script sits in double quotes for the shell and uses single quotes for Python, so neither
    // path nor convertTo may hold a quote of either kind. With convertTo empty the image keeps the
    // mode PIL opened it in, which is how the palette case gets indices and the 1-bit case gets
    // packed rows.
    const std::string raw = path + ".pil";
    const std::string conv = convertTo.empty() ? "" : ".convert('" + convertTo + "')";
    Shell("/usr/bin/python3 -c \"from PIL import Image; open('" + raw + "','wb').write(Image.open('" + path + "')" +
          conv + ".tobytes())\"");
    Bytes b = Load(raw);
    std::remove(raw.c_str());
    return b;
}

Bytes Magick(const std::string& path, const std::string& format)
{
    // format picks ImageMagick's headerless output coder ("rgb", "gray", "cmyk"), which also fixes
    // the channels per pixel in the result. The scratch name is the same for each call, so it is
    // loaded and removed before returning.
    const std::string raw = Temp("magick.raw");
    Shell("convert " + path + " -depth 8 " + format + ":" + raw + " 2>/dev/null");
    Bytes b = Load(raw);
    std::remove(raw.c_str());
    return b;
}

}  // namespace

TEST_F(TiffTools, WrittenFilesReadByLibtiffImageMagickAndPil)
{
    Need("tiffinfo");
    Need("convert");
    // 53 is no multiple of 8, so a 1-bit row ends inside its seventh byte: 6 * 8 + 5 = 53.
    const uint32_t w = 53, h = 31;
    const Bytes rgb = Pattern(w, h, 3), grey = Pattern(w, h, 1);
    const auto pal = GreyRampPalette();
    // Each row pairs writer settings with the text that proves they took effect, since correct
    // pixels alone would not show which compression or layout was used. At 8 bits, flag 0x02 is
    // what separates a grey page from a palette page.
    struct Case {
        const char* name;
        uint32_t depth, compression, flags;
        const char* tiffinfo;  // a line tiffinfo must print
    } cases[] = {
        {"none", 24, 1, 0, "Compression Scheme: None"},
        {"lzw", 24, 5, 0x40, "Compression Scheme: LZW"},
        {"deflate", 24, 8, 0, "Compression Scheme: AdobeDeflate"},
        {"packbits", 24, 32773, 0, "Compression Scheme: PackBits"},
        {"tiled", 24, 5, 0x80, "Tile Width: 256 Tile Length: 256"},
        {"grey", 8, 8, 0x02, "Photometric Interpretation: min-is-black"},
        {"palette", 8, 5, 0, "Photometric Interpretation: palette color (RGB from colormap)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isRgb = c.depth == 24;
        const Bytes file = Write(isRgb ? rgb : grey, w, h, c.depth, c.compression, c.flags, pal.data());
        ASSERT_FALSE(file.empty());
        const std::string path = Temp(std::string(c.name) + ".tif");
        Save(path, file);
        // stderr is merged in because tiffinfo reports its warnings there, and the check for
        // "Warning" below needs to see them.
        const std::string info = Shell("tiffinfo " + path + " 2>&1");
        EXPECT_NE(info.find(c.tiffinfo), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        // tiffdump shows the raw directory entry: tag 256, type SHORT, one value, 53. This pins
        // the stored type as well as the width.
        EXPECT_NE(Shell("tiffdump " + path).find("ImageWidth (256) SHORT (3) 1<53>"), std::string::npos);
        if (isRgb || c.flags & 0x02) {
            EXPECT_EQ(Pil(path), isRgb ? rgb : grey);
            EXPECT_EQ(Magick(path, isRgb ? "rgb" : "gray"), isRgb ? rgb : grey);
        } else {
            // Palette pages: PIL's indices and the colours ImageMagick expands them to.
            EXPECT_EQ(Pil(path), grey);
            const Bytes m = Magick(path, "rgb");
            ASSERT_EQ(m.size(), grey.size() * 3);
            // Each index becomes three bytes, so the pixel at i = 5 has red at 15 and blue at 17.
            for (size_t i = 0; i < grey.size(); ++i) {
                ASSERT_EQ(m[i * 3], pal[grey[i]].red) << i;
                ASSERT_EQ(m[i * 3 + 2], pal[grey[i]].blue) << i;
            }
        }
        std::remove(path.c_str());
    }
    // 16 bits per sample and 1-bit pages.
    const Bytes grey16 = Pattern(w, h, 1, 2);
    const std::string p16 = Temp("grey16.tif");
    Save(p16, Write(grey16, w, h, 16, 8, 0x40));
    EXPECT_EQ(Pil(p16), grey16);  // PIL's I;16 is little-endian, as is the host
    Bytes bits((w + 7) / 8 * h);
    // The product wraps modulo 256: byte 9 is 9 * 29 + 3 = 264, stored as 8.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 29 + 3);
    // A row takes 7 bytes, and the last holds five pixels and three padding bits. Group 4 codes
    // pixels, not padding, so set bits there would not come back; clearing them keeps the
    // comparison to real pixels.
    for (uint32_t y = 0; y < h; ++y) bits[y * 7 + 6] &= 0xF8;
    const std::string p1 = Temp("bits.tif");
    Save(p1, Write(bits, w, h, 1, 4));
    EXPECT_NE(Shell("tiffinfo " + p1).find("CCITT Group 4"), std::string::npos);
    // PIL's mode 1 has 1 = white: the inverse of MinIsWhite's bits.
    Bytes inverse = bits;
    // Inverting would turn the cleared padding into ones, so the last byte is masked again. In row
    // 0 it starts as 6 * 29 + 3 = 0xB1, is masked to 0xB0, and its inverse 0x4F becomes 0x48.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < 7; ++i) inverse[y * 7 + i] = uint8_t(~bits[y * 7 + i] & (i == 6 ? 0xF8 : 0xFF));
    EXPECT_EQ(Pil(p1), inverse);
    std::remove(p16.c_str());
    std::remove(p1.c_str());
}

// Builds one uncompressed base file from known pixels, lets other writers re-encode it, and reads
// each result here. Lossless variants must return the source pixels exactly; JPEG variants are
// held to another decoder's output.
TEST_F(TiffTools, FilesOfOtherWritersReadWithTheirPixels)
{
    Need("tiffcp");
    Need("convert");
    const uint32_t w = 45, h = 29;
    const Bytes rgb = Pattern(w, h, 3);
    const std::string raw = Temp("src.rgb"), base = Temp("base.tif");
    Save(raw, rgb);
    // Raw RGB has no header, so the size in the command must agree with w and h above. Everything
    // below derives from this file, hence the assertion.
    ASSERT_EQ(std::system(("convert -size 45x29 -depth 8 rgb:" + raw + " -compress none " + base).c_str()), 0);
    struct Case {
        const char* name;
        std::string make;  // command producing out from base
        uint32_t tolerance;
    } cases[] = {
        {"lzw", "tiffcp -c lzw:2 BASE OUT", 0},
        {"deflate", "tiffcp -c zip:2 BASE OUT", 0},
        {"packbits", "tiffcp -c packbits BASE OUT", 0},
        {"tiled", "tiffcp -t -w 16 -l 16 -c zip BASE OUT", 0},
        {"big-endian", "tiffcp -B -c lzw BASE OUT", 0},
        {"strips of 3 rows", "tiffcp -r 3 BASE OUT", 0},
        {"separate planes", "tiffcp -p separate BASE OUT", 0},
        {"imagemagick lzw", "convert BASE -compress LZW OUT", 0},
        {"imagemagick zip", "convert BASE -compress Zip OUT", 0},
        {"jpeg", "tiffcp -c jpeg:r:95 BASE OUT", 0},
        {"jpeg ycbcr", "tiffcp -c jpeg:90 BASE OUT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Temp("other.tif");
        std::string cmd = c.make;
        // The base path goes in first, so the search for OUT runs over that path too: the
        // temporary directory's name must not contain "OUT".
        cmd.replace(cmd.find("BASE"), 4, base);
        cmd.replace(cmd.find("OUT"), 3, out);
        ASSERT_EQ(std::system((cmd + " 2>/dev/null").c_str()), 0) << cmd;
        const Image im = ReadFile(out, 24);
        ASSERT_EQ(im.width, w);
        // rfind with position 0 tests for a prefix, so this takes both "jpeg" and "jpeg ycbcr".
        // Forcing RGB in PIL makes the layouts comparable whatever mode it opens the file in.
        if (std::string(c.name).rfind("jpeg", 0) == 0) {
            // Lossy: the pixels PIL decodes from the same file through libtiff.
            EXPECT_EQ(im.pixels, Pil(out, "RGB"));
        } else {
            EXPECT_EQ(im.pixels, rgb);
        }
        std::remove(out.c_str());
    }
    // 16-bit RGB, CMYK, palette and multi-page files of ImageMagick and tiffcp.
    const std::string p48 = Temp("rgb48.tif"), pcmyk = Temp("cmyk.tif"), multi = Temp("multi.tif");
    ASSERT_EQ(std::system(("convert " + base + " -depth 16 -compress zip " + p48).c_str()), 0);
    const Image im48 = ReadFile(p48, 48);
    ASSERT_EQ(im48.pixels.size(), rgb.size() * 2);
    // Widening 8 bits to 16 repeats the byte: 171 (0xAB) becomes 171 * 257 = 43947 (0xABAB), and
    // 255 becomes 65535. memcpy avoids reading a uint16_t through a byte buffer that may not be
    // aligned for it.
    for (size_t i = 0; i < rgb.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, &im48.pixels[i * 2], 2);
        ASSERT_EQ(v, rgb[i] * 257) << i;
    }
    ASSERT_EQ(std::system(("convert " + base + " -colorspace CMYK -depth 8 -compress lzw " + pcmyk).c_str()), 0);
    // Flag 0x04 asks for the four channels as CMYK; the alpha test reads 32 bits without it and
    // gets RGBA. The reference is ImageMagick's decoding of this same file, because the colour
    // conversion has already left the RGB source behind.
    const Image cmyk = ReadFile(pcmyk, 32, 0x04);
    const Bytes magickCmyk = Magick(pcmyk, "cmyk");
    EXPECT_EQ(cmyk.pixels, magickCmyk);
    // tiffcp appends its inputs in order, so pages 0, 1 and 2 are the 24-bit, 48-bit and CMYK
    // images. The last argument of Read picks the page, and each page needs its own depth and
    // flags.
    ASSERT_EQ(std::system(("tiffcp " + base + " " + p48 + " " + pcmyk + " " + multi).c_str()), 0);
    const Bytes mf = Load(multi);
    Rastergem::CRGIO_Memory src;
    src.OpenSource(mf.data(), uint32_t(mf.size()));
    EXPECT_EQ(_rg6_GetTIFFPageCount(&src), 3u);
    EXPECT_EQ(Read(mf, 24, 0, 0).pixels, rgb);
    EXPECT_EQ(Read(mf, 48, 0, 1).pixels, im48.pixels);
    EXPECT_EQ(Read(mf, 32, 0x04, 2).pixels, magickCmyk);
    for (const std::string& p : {raw, base, p48, pcmyk, multi}) std::remove(p.c_str());
}

// Payloads are set as thread state, written by Write, then checked both by exiftool and by the
// library's own readers. GeoTIFF tags take the other route, through a writer object.
TEST_F(TiffTools, PayloadsSeenByExiftoolAndKeysByListgeo)
{
    Need("exiftool");
    Need("listgeo");
    const Bytes rgb = Pattern(16, 8, 3);
    const char xmp[] =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/tiff</dc:format>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // IPTC: record 2, dataset 120 (caption) "Harbour at dawn".
    const uint8_t iptc[] = {0x1C, 2, 120, 0, 15, 'H', 'a', 'r', 'b', 'o', 'u', 'r', ' ', 'a', 't', ' ', 'd', 'a', 'w', 'n'};
    // Photoshop resources: a copyright flag (1034), and the same IPTC as resource 1028, as a
    // block copied from a JPEG holds it: the file keeps its IPTC once, in its own tag.
    uint8_t ps[14 + 12 + sizeof iptc] = {'8', 'B', 'I', 'M', 0x04, 0x0A, 0, 0, 0, 0, 0, 1, 1, 0,
                                         '8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, uint8_t(sizeof iptc)};
    // The first resource fills 14 bytes: signature 4, id 2, empty padded name 2, size 4, then one
    // data byte and its pad. The second header takes 12, so its data starts at 26.
    std::copy(iptc, iptc + sizeof iptc, ps + 26);
    // The minus one leaves out the string's terminating zero, which is not part of the XMP packet.
    _rg6_SetTIFFBinaryTag(700, xmp, sizeof xmp - 1);
    _rg6_SetTIFFBinaryTag(33723, iptc, sizeof iptc);
    _rg6_SetTIFFBinaryTag(34377, ps, sizeof ps);
    const std::string path = Temp("payloads.tif");
    Save(path, Write(rgb, 16, 8, 24, 5));
    const std::string out = Shell("exiftool -a -G1 -s " + path);
    EXPECT_NE(out.find("[XMP-dc]        Format                          : image/tiff"), std::string::npos) << out;
    EXPECT_NE(out.find("Caption-Abstract                : Harbour at dawn"), std::string::npos) << out;
    EXPECT_NE(out.find("CopyrightFlag                   : True"), std::string::npos) << out;
    // First and last position agree only if the caption is listed once. The -a option makes
    // exiftool print duplicates, so a second copy inside the resource block would show.
    EXPECT_EQ(out.find("Caption-Abstract"), out.rfind("Caption-Abstract")) << out;
    const std::string valid = Shell("exiftool -validate -warning -a " + path);
    EXPECT_EQ(valid.find("Non-standard IPTC"), std::string::npos) << valid;
    // The ICC profile: the thread's output profile written as tag 34675.
    // An sRGB profile made by Little CMS through PIL.
    const std::string iccPath = Temp("srgb.icc");
    Shell("/usr/bin/python3 -c \"from PIL import ImageCms; open('" + iccPath +
          "','wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\"");
    const Bytes icc = Load(iccPath);
    std::remove(iccPath.c_str());
    // An ICC header alone is 128 bytes, so this also stops the test when PIL produced no profile.
    ASSERT_GT(icc.size(), 128u);
    ASSERT_TRUE(_rg6_SetOutputICCProfile(icc.data(), uint32_t(icc.size())));
    // The payload tags are still set here, so this file carries the profile and the image
    // resources together; the resource lookup further down depends on that.
    Save(path, Write(rgb, 16, 8, 24, 1));
    const std::string withIcc = Shell("exiftool -a -G1 -s -ICC_Profile:ProfileClass -ICC_Profile:ProfileDescription " + path);
    EXPECT_NE(withIcc.find("ProfileClass                    : Display Device Profile"), std::string::npos) << withIcc;
    EXPECT_NE(withIcc.find("ProfileDescription              : sRGB built-in"), std::string::npos) << withIcc;
    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    const Bytes written = Load(path);
    Rastergem::CRGIO_Memory src;
    src.OpenSource(written.data(), uint32_t(written.size()));
    ASSERT_TRUE(_rg6_GetTIFFBinaryTag(&src, 0, 34675, &block, &size));
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), icc);
    Rastergem::plat::GlobalFreeBlock(block);
    // The metadata readers reach the same tags: the ICC reader (34675) and the image-resource manager (34377).
    // Callers seek to the start before each query, as the standalone programs do.
    ASSERT_TRUE(src.Rewind());
    ASSERT_TRUE(_rg6_GetICCProfile(&src, 0, &block, &size, 0)) << _rg6_GetLastError();
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), icc);
    Rastergem::plat::GlobalFreeBlock(block);
    RGPsdResources resources = _rg6_InitializePSDResourceManager();
    ASSERT_TRUE(src.Rewind());
    ASSERT_TRUE(_rg6_FillPSDResourceManagerFromSource(resources, &src, 0, 0)) << _rg6_GetLastError();
    RGHGLOBAL data = nullptr, name = nullptr;
    uint32_t dataSize = 0, nameLength = 0;
    // Data and name come back as separate blocks, and the caller frees both. The size is 2
    // although the resource declares 1, which matches the flag byte plus its pad.
    ASSERT_TRUE(_rg6_GetPSDResource(resources, 1034, &data, &dataSize, &name, &nameLength));
    EXPECT_EQ(dataSize, 2u);
    Rastergem::plat::GlobalFreeBlock(data);
    Rastergem::plat::GlobalFreeBlock(name);
    _rg6_DestroyPSDResourceManager(resources);
    // The profile must be cleared before the next Write, or the supposedly bare file would carry
    // tag 34675 and the lookup below would succeed.
    _rg6_SetOutputICCProfile(nullptr, 0);
    _rg6_SetTIFFBinaryTag(34377, nullptr, 0);
    const Bytes bare = Write(rgb, 16, 8, 24);
    Rastergem::CRGIO_Memory bareSrc;
    bareSrc.OpenSource(bare.data(), uint32_t(bare.size()));
    EXPECT_FALSE(_rg6_GetICCProfile(&bareSrc, 0, &block, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 54u);
    std::remove(path.c_str());

    // listgeo reads the GeoKey directory and the tie point written through the writer object.
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    RGTiffWriter w = _rg6_CreateTIFFWriter_TW(&d, 0);
    ASSERT_TRUE(_rg6_InitializeTIFFWriter_TW(w, 16, 8, 24, nullptr, 1, nullptr, 0));
    // The tie point puts raster position (0, 0) at (440720, 3751320); with a scale of 30, one
    // pixel to the right lies at 440750.
    const double scale[3] = {30, 30, 0}, tie[6] = {0, 0, 0, 440720, 3751320, 0};
    // A header of four shorts, version 1, revision 1.0 and 4 keys, precedes the keys, which
    // GeoTIFF wants in ascending order. Each key is id, location, count, value; location 0 means
    // the value is stored inline. Adding a key means raising the 4 too.
    const uint16_t keys[] = {1, 1, 0, 4, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 26711, 3076, 0, 1, 9001};
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 33550, 0, 3, scale));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 33922, 0, 6, tie));
    ASSERT_TRUE(_rg6_SetTIFFTag_TW(w, 34735, 0, uint16_t(sizeof keys / 2), keys));
    // 48 is the length of one row: 16 pixels of 3 bytes.
    ASSERT_GT(_rg6_WriteTIFF_TW(w, rgb.data(), 48, 0), 0u);
    ASSERT_TRUE(_rg6_DestroyTIFFWriter_TW(w));
    const std::string geo = Temp("geo.tif");
    Save(geo, jpegtest::Contents(d));
    const std::string listing = Shell("listgeo -no_norm " + geo + " 2>&1");
    EXPECT_NE(listing.find("GTModelTypeGeoKey (Short,1): ModelTypeProjected"), std::string::npos) << listing;
    EXPECT_NE(listing.find("ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_UTM_zone_11N"), std::string::npos) << listing;
    EXPECT_NE(listing.find("440720"), std::string::npos) << listing;
    std::remove(geo.c_str());
}

TEST_F(TiffTools, AlphaIsUnassociatedBothWaysAndRoundTripsExactly)
{
    Need("convert");
    // Random RGBA with alpha 0, 255 and everything between; PIL writes it as unassociated alpha.
    const std::string src = Temp("alpha8.tif"), src16 = Temp("alpha16.tif"), assoc = Temp("alpha_assoc.tif");
    const std::string out = Temp("alpha_out.tif"), out16 = Temp("alpha16_out.tif");
    // The fixed seed keeps the 13 x 9 image the same on each run, and the first four alphas are
    // forced to 0, 255, 1 and 128 so the extremes are present. PIL's RGBa mode holds premultiplied
    // colour, which gives the second file associated alpha.
    Shell("/usr/bin/python3 -c \"import numpy as np; from PIL import Image; r=np.random.RandomState(3); "
          "a=r.randint(0,256,(9,13,4)).astype('uint8'); a[0,:4,3]=[0,255,1,128]; im=Image.fromarray(a,'RGBA'); "
          "im.save('" + src + "'); im.convert('RGBa').save('" + assoc + "')\"");
    // Empty output, with stderr merged in, means ImageMagick converted without an error or
    // warning.
    ASSERT_EQ(Shell("convert " + src + " -depth 16 " + src16 + " 2>&1"), "");
    const Bytes straight = Pil(src, "RGBA");
    ASSERT_EQ(straight.size(), 9u * 13 * 4);

    // 8 bits: read as stored, written as unassociated, read back by PIL and here unchanged.
    const Image first = ReadFile(src, 32);
    // Exact equality rules out a detour through premultiplied colour: at alpha 1 a sample of 200
    // would shrink to 1 and come back as 255, and at alpha 0 it would be lost.
    EXPECT_EQ(first.pixels, straight);
    Save(out, Write(first.pixels, first.width, first.height, 32));
    EXPECT_NE(Shell("tiffinfo " + out).find("unassoc-alpha"), std::string::npos);
    EXPECT_EQ(Pil(out, "RGBA"), straight);
    EXPECT_EQ(ReadFile(out, 32).pixels, straight);

    // 16 bits: the same through ImageMagick.
    const Image wide = ReadFile(src16, 64);
    ASSERT_EQ(wide.pixels.size(), straight.size() * 2);
    for (size_t i = 0; i < straight.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, &wide.pixels[i * 2], 2);
        ASSERT_EQ(v, straight[i] * 257) << i;
    }
    Save(out16, Write(wide.pixels, wide.width, wide.height, 64));
    // Hashing the decoded stream compares pixels, so differences in compression or tags between
    // the two files don't matter.
    const std::string rgba16 = " -depth 16 rgba:- | md5sum";
    EXPECT_EQ(Shell("convert " + out16 + rgba16), Shell("convert " + src16 + rgba16));
    EXPECT_EQ(ReadFile(out16, 64).pixels, wide.pixels);

    // A premultiplied file comes out unassociated too, as PIL un-premultiplies it (to rounding).
    const Image fromAssoc = ReadFile(assoc, 32);
    const Bytes pil = Pil(assoc, "RGBA");
    ASSERT_EQ(fromAssoc.pixels.size(), pil.size());
    // Premultiplying loses precision: 100 at alpha 128 is stored as 50, and 50 * 255 / 128 = 99.6
    // gives 99 or 100 depending on rounding. Hence a difference of one is allowed.
    for (size_t i = 0; i < pil.size(); ++i)
        ASSERT_LE(std::abs(int(fromAssoc.pixels[i]) - int(pil[i])), 1) << i;
    for (const std::string& f : {src, src16, assoc, out, out16}) std::remove(f.c_str());
}

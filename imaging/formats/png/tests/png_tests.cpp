// PNG reading and writing, the PNG text and option exports, cross-checked
// with pngcheck, OpenCV, PIL and ImageMagick, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "core/dib.h"
#include "formats/png/png_codec.h"
#include "png_test_util.h"

using namespace pngtest;

namespace {

// The library keeps its PNG options, text lists and error log per thread. The thread state is
// given up before and after each test so that settings made in one do not reach the next.
class Png : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// The member order is the byte order of the library's palettes, to which arrays of this type are
// passed directly, so it must not change.
struct Quad {
    uint8_t b, g, r, a;
};

// Caller rows for one colour type and depth, and the R,G,B,A samples every decoder must see
// (grey levels scaled to full range; 16-bit samples low byte first in both).
struct Sample {
    Bytes rows, rgba;
    uint32_t stride = 0;
    std::vector<Quad> palette;
};

// Builds the same image on each call for the same arguments. Types are PNG's own: 0 grey, 2 RGB, 3
// palette, 4 grey with alpha, 6 RGBA. paletteAlpha matters for type 3 only and has to match what
// the file will hold, or the expected alpha is wrong.
Sample MakeSample(uint32_t type, uint32_t depth, uint32_t w, uint32_t h, bool paletteAlpha)
{
    Sample s;
    const uint32_t channels = type == 0 || type == 3 ? 1 : type == 2 ? 3 : type == 4 ? 2 : 4;
    // Rows end on a whole byte: 29 one-bit pixels need (29 + 7) / 8 = 4 bytes.
    s.stride = uint32_t((uint64_t(w) * channels * depth + 7) / 8);
    // The zero fill is needed, because samples below 8 bits are ORed into their byte.
    s.rows.assign(size_t(s.stride) * h, 0);
    const uint32_t maxv = depth == 16 ? 65535 : (1u << depth) - 1;
    // An 8-bit palette stops at 200 entries, so a palette shorter than the index range is covered
    // as well.
    const uint32_t colours = type == 3 ? std::min<uint32_t>(1u << depth, 200) : 0;
    // The byte casts wrap on purpose. With paletteAlpha, alpha falls by 5 per entry to 0 at entry
    // 51 and starts again at 251.
    for (uint32_t i = 0; i < colours; ++i)
        s.palette.push_back({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7), uint8_t(paletteAlpha ? 255 - i * 5 : 255)});
    const bool wide = depth == 16;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v[4];
            // Unsigned arithmetic wraps by definition, so this scatters values without a random
            // source and gives the same ones on every platform.
            for (uint32_t c = 0; c < channels; ++c) v[c] = (x * 2654435761u + y * 40503u + c * 977u) >> 7;
            // Palette samples are indices and must stay below the entry count; other samples fill
            // the range of their depth.
            for (uint32_t c = 0; c < channels; ++c) v[c] = type == 3 ? v[c] % colours : v[c] % (maxv + 1);
            for (uint32_t c = 0; c < channels; ++c) {
                const uint64_t bit = (uint64_t(x) * channels + c) * depth;
                uint8_t* row = &s.rows[size_t(y) * s.stride];
                if (depth == 16) {
                    row[bit / 8] = uint8_t(v[c]);
                    row[bit / 8 + 1] = uint8_t(v[c] >> 8);
                } else if (depth == 8) {
                    row[bit / 8] = uint8_t(v[c]);
                } else {
                    // The leftmost pixel takes the highest bits. At depth 2, pixel 1 starts at bit
                    // 2 and is shifted left by 8 - 2 - 2 = 4.
                    row[bit / 8] |= uint8_t(v[c] << (8 - depth - bit % 8));
                }
            }
            uint32_t out[4];
            if (type == 3) {
                const Quad& q = s.palette[v[0]];
                out[0] = q.r, out[1] = q.g, out[2] = q.b, out[3] = q.a;
            } else {
                // Spreads low depths over the full byte range: level 1 of a 2-bit image is 1 * 255
                // / 3 = 85. 16-bit values stay as they are.
                auto scale = [&](uint32_t a) { return wide ? a : a * 255 / maxv; };
                const uint32_t full = wide ? 65535 : 255;
                // Only grey needs scaling, as PNG has no RGB or alpha samples below 8 bits.
                if (channels <= 2) out[0] = out[1] = out[2] = scale(v[0]);
                else out[0] = v[0], out[1] = v[1], out[2] = v[2];
                out[3] = channels == 2 ? v[1] : channels == 4 ? v[3] : full;
            }
            for (uint32_t c = 0; c < 4; ++c) {
                // A pixel takes 4 bytes here, or 8 at depth 16, which is the layout of a read at
                // 32 or 64 bits.
                s.rgba.push_back(uint8_t(out[c]));
                if (wide) s.rgba.push_back(uint8_t(out[c] >> 8));
            }
        }
    return s;
}

// Rows are R,G,B with no padding, so callers pass a stride of 3 * w.
Bytes SmallRgb(uint32_t w, uint32_t h) { return MakeSample(2, 8, w, h, false).rows; }

}  // namespace

// ---- Files from other tools ----

TEST_F(Png, ReadsEveryKindOtherToolsWriteIdentically)
{
    const std::string dir = TempPath("pngmk");
    Shell("rm -rf " + dir);
    Tool("make " + dir);
    const auto names = rgtest::FilesWithExtension(dir, ".png");
    // Without this check a failed script would leave nothing to loop over and the test would pass.
    ASSERT_GE(names.size(), 20u) << "the tool script made no files";
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const Bytes file = Load(dir + "/" + n + ".png");
        Rastergem::CRGIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        uint32_t w, h, d, t, il, tr, tg, tb, tgr;
        ASSERT_TRUE(_rg6_GetPNGDims(&src, &w, &h, &d, &t, &il, nullptr, &tr, &tg, &tb, &tgr, nullptr));
        // The script marks interlaced files in their names, which gives the expected flag.
        EXPECT_EQ(il, n.find("interlaced") != std::string::npos ? 1u : 0u);
        // 16-bit files are read at 64 bits per pixel, so no sample precision is lost before the
        // comparison.
        const Read r = ReadPng(file, d == 16 ? 64 : 32);
        ASSERT_TRUE(r.got) << r.code;
        EXPECT_EQ(r.pixels, Load(dir + "/" + n + ".rgba"));
        // Opaque files read at 24 bits give the same colours.
        if (d <= 8 && (t == 2 || (t == 0 && tr == 0xFFFFFFFFu))) {
            // A grey file gets here only with no transparent level, which the query reports as
            // 0xFFFFFFFF. With one, those pixels could be blended with a background and differ
            // from the 32-bit read.
            const Read rgb = ReadPng(file, 24);
            ASSERT_TRUE(rgb.got);
            for (size_t i = 0; i < size_t(w) * h; i += 7)
                ASSERT_EQ(0, std::memcmp(&rgb.pixels[i * 3], &r.pixels[i * 4], 3)) << i;
        }
        if (n.rfind("pil_", 0) == 0 && n.find("pal") != 2 && n != "pil_pal1" && n != "pil_pal2" && n != "pil_pal4") {
            // The dimension query has already read from this source, so it is opened again to
            // start at the signature.
            src.OpenSource(file.data(), uint32_t(file.size()));
            ASSERT_TRUE(_rg6_PNGReadPNGText(&src, 0));
            ASSERT_EQ(_rg6_GetPNGInputTextCount(), 3u);
            const auto& texts = Rastergem::GetThreadState()->png.inputTexts;
            EXPECT_EQ(texts[0].keyword, "Title");
            EXPECT_EQ(texts[0].text, "Harbour at dawn");
            EXPECT_EQ(texts[0].compressed, 0u);
            EXPECT_EQ(texts[1].keyword, "Comment");
            EXPECT_EQ(texts[1].compressed, 1u);
            EXPECT_EQ(texts[1].text.size(), 7u * 40);
            EXPECT_EQ(texts[2].keyword, "Author");
            // The escapes are two-byte UTF-8 letters, so this text has to arrive as UTF-8 and not
            // as Latin-1.
            EXPECT_EQ(texts[2].text, "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m");
            EXPECT_EQ(texts[2].compressed, 0u);
        }
    }
    Shell("rm -rf " + dir);
}

// ---- Files for other tools ----

TEST_F(Png, WritesEveryKindThatPngcheckAndOpenCvRead)
{
    ASSERT_TRUE(HaveTool("pngcheck")) << "pngcheck is installed by scripts/setup";
    // Flag 1 writes an interlaced file and flag 2 writes the palette's alpha.
    struct Case {
        uint32_t type, depth, flags;
    } cases[] = {{0, 1, 0}, {0, 2, 0}, {0, 4, 1},  {0, 8, 0}, {0, 16, 1}, {2, 8, 0},  {2, 16, 0},
                 {2, 8, 1}, {3, 1, 0}, {3, 2, 2},  {3, 4, 0}, {3, 8, 2},  {3, 8, 3},  {4, 8, 0},
                 {4, 16, 1}, {6, 8, 0}, {6, 16, 0}, {6, 8, 1}};
    // Odd sizes make low-depth rows end inside a byte and give the interlace passes uneven widths:
    // 29 four-bit pixels take 14.5 bytes.
    const uint32_t w = 29, h = 17;
    std::string args;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth << " flags " << c.flags);
        // Palette alpha is made only when flag 2 will write it; otherwise the expected samples
        // would hold alpha that the file lacks.
        const Sample s = MakeSample(c.type, c.depth, w, h, (c.flags & 2) != 0);
        const Bytes file = WritePng(s.rows, w, h, s.stride, c.depth, c.type, uint32_t(s.palette.size()),
                                    s.palette.empty() ? nullptr : s.palette.data(), c.flags | 16);
        ASSERT_FALSE(file.empty()) << _rg6_GetLastError();
        // Each case adds two paths, so half the count is the number of the current case.
        const std::string n = std::to_string(paths.size() / 2);
        const std::string path = TempPath("w" + n + ".png"), raw = TempPath("w" + n + ".rgba");
        Save(path, file);
        Save(raw, s.rgba);
        paths.push_back(path);
        paths.push_back(raw);
        // The tool takes triples: the PNG, its expected samples and the bits per sample of those.
        args += " " + path + " " + raw + " " + std::to_string(c.depth == 16 ? 16 : 8);
        const Read back = ReadPng(file, c.depth == 16 ? 64 : 32);
        EXPECT_EQ(back.pixels, s.rgba);
    }
    std::string pngs;
    for (size_t i = 0; i < paths.size(); i += 2) pngs += " " + paths[i];
    // "ok" is printed only if pngcheck exits with 0. On failure it runs again without -q, so that
    // the message shows its findings.
    EXPECT_NE(Shell("pngcheck -q" + pngs + " >/dev/null 2>&1 && echo ok"), "") << Shell("pngcheck" + pngs);
    // One "ok" line per file, each followed by the icc line.
    const std::string report = Tool("check" + args);
    size_t oks = 0;
    // The newline in the pattern keeps words that merely contain "ok" from being counted.
    for (size_t at = report.find("ok\n"); at != std::string::npos; at = report.find("ok\n", at + 1)) ++oks;
    EXPECT_EQ(oks, std::size(cases)) << report;
    for (const std::string& p : paths) std::remove(p.c_str());
}

TEST_F(Png, TextsAndProfileReachOtherToolsAndComeBack)
{
    const std::string iccPath = TempPath("srgb.icc");
    // The profile comes from PIL, so the test does not rest on the library's own idea of a valid
    // one.
    Shell("/usr/bin/python3 -c \"from PIL import ImageCms; open('" + iccPath +
          "','wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\"");
    const Bytes icc = Load(iccPath);
    // An ICC header alone has 128 bytes, so a smaller file means that the script failed.
    ASSERT_GT(icc.size(), 128u);
    ASSERT_TRUE(_rg6_SetOutputICCProfile(icc.data(), uint32_t(icc.size())));
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>";
    ASSERT_TRUE(_rg6_AddPNGOutputText("Harbour at dawn", "Title", 0));
    ASSERT_TRUE(_rg6_AddPNGOutputText("Long evening light over the bay", "Description", 1));
    // Compression is asked for, yet this keyword leads to an iTXt chunk, which is written
    // uncompressed as checked below.
    ASSERT_TRUE(_rg6_AddPNGOutputText(xmp.c_str(), "XML:com.adobe.xmp", 1));
    // The last argument 0 replaces the default flag 16, which is why tIME is among the expected
    // chunks.
    const Bytes file = WritePng(SmallRgb(8, 6), 8, 6, 24, 8, 2, 0, nullptr, 0);
    const auto chunks = Chunks(file);
    std::vector<std::string> types;
    for (const auto& c : chunks) types.push_back(c.type);
    // The compress argument decides between tEXt (0) and zTXt (1). The profile and the resolution
    // have to come before the image data.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "iCCP", "pHYs", "tIME", "tEXt", "zTXt", "iTXt", "IDAT",
                                               "IEND"}));
    // The keyword has 17 letters, so the fixed bytes of the chunk start at offset 17 of its data.
    const Chunk* itxt = Find(chunks, "iTXt");
    ASSERT_NE(itxt, nullptr);
    // keyword, 0, compression flag 0, method 0, empty language and translated keyword
    EXPECT_EQ(Bytes(itxt->data.begin() + 17, itxt->data.begin() + 22), (Bytes{0, 0, 0, 0, 0}));
    // With no resolution given the writer stores 1 by 1 with unit 0, which states only that pixels
    // are square.
    EXPECT_EQ(Find(chunks, "pHYs")->data, (Bytes{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const std::string path = TempPath("t.png");
    Save(path, file);
    EXPECT_EQ(Shell("pngcheck -q " + path + " >/dev/null 2>&1 && echo ok"), "ok\n");
    // There are no expected samples to compare with, hence /dev/null; just the text and profile
    // lines of the report are used.
    const std::string seen = Tool("check " + path + " /dev/null 8");
    EXPECT_NE(seen.find("text Title=Harbour at dawn"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text Description=Long evening light over the bay"), std::string::npos) << seen;
    EXPECT_NE(seen.find("text XML:com.adobe.xmp=" + xmp), std::string::npos) << seen;
    EXPECT_NE(seen.find("icc " + std::to_string(icc.size())), std::string::npos) << seen;
    if (HaveTool("exiftool"))
        EXPECT_NE(Shell("exiftool -s -ProfileDescription " + path).find("sRGB"), std::string::npos);
    // Back in: profile, texts, and texts carried to the next file.
    uint32_t code = 0;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    std::string name;
    Rastergem::RGArray<unsigned char> profile;
    ASSERT_TRUE(Rastergem::ReadPNGICCProfile(code, &src, &name, &profile));
    // "icm" is the profile name the writer puts into the chunk.
    EXPECT_EQ(name, "icm");
    EXPECT_EQ(Bytes(profile.begin(), profile.begin() + profile.Count()), icc);
    src.OpenSource(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(_rg6_PNGReadPNGText(&src, 0));
    ASSERT_EQ(_rg6_GetPNGInputTextCount(), 3u);
    RGHGLOBAL k = nullptr, t = nullptr;
    // Starts at a value the call does not return, so the check below shows that it was written.
    uint32_t compressed = 9;
    // Index 1 is the second text in file order. Keyword and text come back in blocks that the
    // caller has to free.
    ASSERT_TRUE(_rg6_GetPNGInputText(1, &k, &t, &compressed));
    EXPECT_STREQ(static_cast<char*>(k), "Description");
    EXPECT_STREQ(static_cast<char*>(t), "Long evening light over the bay");
    EXPECT_EQ(compressed, 1u);
    Rastergem::plat::GlobalFreeBlock(k);
    Rastergem::plat::GlobalFreeBlock(t);
    // Indices count from 0, so with three texts 3 is the first one past the end.
    EXPECT_FALSE(_rg6_GetPNGInputText(3, &k, &t, &compressed));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // The output list is emptied before the copy; otherwise the next file would hold the three
    // added texts and the three copied ones.
    ASSERT_TRUE(_rg6_ClearPNGOutputText());
    _rg6_CopyPNGInputMetadataToOutputMetadata();
    // The output profile stays set between writes, so it is taken away explicitly; the next file
    // must have no iCCP chunk.
    _rg6_SetOutputICCProfile(nullptr, 0);
    const Bytes again = WritePng(SmallRgb(8, 6), 8, 6, 24, 8, 2);
    src.OpenSource(again.data(), uint32_t(again.size()));
    ASSERT_TRUE(_rg6_PNGReadPNGText(&src, 0));
    EXPECT_EQ(Rastergem::GetThreadState()->png.inputTexts.size(), 3u);
    EXPECT_EQ(Rastergem::GetThreadState()->png.inputTexts[2].text, xmp);
    EXPECT_EQ(Find(Chunks(again), "iCCP"), nullptr);
    src.OpenSource(again.data(), uint32_t(again.size()));
    // A file without a profile is reported as a failure with its own code, 66, and not as an empty
    // profile.
    EXPECT_FALSE(Rastergem::ReadPNGICCProfile(code, &src, &name, &profile));
    EXPECT_EQ(code, 66u);
    std::remove(path.c_str());
    std::remove(iccPath.c_str());
}

// ---- Delivered layouts ----

TEST_F(Png, PalettesAndGreyRampsForIndexedOutput)
{
    // An 8-bit read fills all 256 entries, whatever the file's own palette holds, so the array
    // must have this size.
    Quad pal[256];
    // 8-bit grey: the full ramp.
    const Sample g8 = MakeSample(0, 8, 9, 4, false);
    Read r = ReadPng(WritePng(g8.rows, 9, 4, g8.stride, 8, 0), 8, 0, pal);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.pixels, g8.rows);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(pal[i].r == i && pal[i].g == i && pal[i].b == i && pal[i].a == 255);
    // 2-bit grey: 0, 85, 170, 255 and entry 0 after them.
    const Sample g2 = MakeSample(0, 2, 9, 4, false);
    r = ReadPng(WritePng(g2.rows, 9, 4, g2.stride, 2, 0), 8, 0, pal);
    ASSERT_TRUE(r.got);
    // Levels are spread over the byte range: 1 * 255 / 3 = 85.
    EXPECT_EQ(pal[1].r, 85);
    EXPECT_EQ(pal[3].g, 255);
    EXPECT_EQ(pal[4].r, 0);
    EXPECT_EQ(pal[255].a, 255);
    // 16 palette entries with 3 alpha values: one byte per pixel, entries 16.. repeat entry 0.
    Quad p16[16];
    for (int i = 0; i < 16; ++i) p16[i] = {uint8_t(i), uint8_t(i * 2), uint8_t(100 + i), uint8_t(i < 3 ? 10 * i : 255)};
    const Sample s4 = MakeSample(3, 4, 9, 4, false);
    // The alpha values in p16 do not reach this file, since flag 2 is not set; a tRNS chunk is put
    // in by hand further down.
    std::vector<Chunk> c = Chunks(WritePng(s4.rows, 9, 4, s4.stride, 4, 3, 16, p16));
    Bytes plte;
    for (auto& q : p16) plte.insert(plte.end(), {q.r, q.g, q.b});
    std::vector<Chunk> withTrns;
    for (auto& k : c) {
        withTrns.push_back(k);
        // tRNS has to stand after PLTE and before the image data. It may be shorter than the
        // palette: entries 3 to 15 get no value and count as opaque.
        if (k.type == "PLTE") withTrns.push_back({"tRNS", Bytes{0, 10, 20}});
    }
    const Bytes indexed = Assemble(withTrns);
    r = ReadPng(indexed, 8, 0, pal);
    ASSERT_TRUE(r.got);
    // One byte per pixel, although the file packs two pixels into each.
    ASSERT_EQ(r.pixels.size(), 9u * 4);
    // The first byte of the file's row holds pixel 0 in its high half and pixel 1 in its low half.
    EXPECT_EQ(r.pixels[1], (s4.rows[0] & 0x0F));
    EXPECT_TRUE(pal[0].a == 0 && pal[1].a == 10 && pal[2].a == 20 && pal[3].a == 255);
    // The filler entries take the colour of entry 0 but not its alpha: entry 0 is transparent,
    // they are opaque.
    EXPECT_TRUE(pal[16].r == pal[0].r && pal[200].b == pal[0].b && pal[16].a == 255);
    // Red is the third member of Quad, so entry 5 has 100 + 5.
    EXPECT_EQ(pal[5].r, 105);
    // The palette query says the same; the trans values of a palette file are 0.
    Rastergem::CRGIO_Memory src;
    src.OpenSource(indexed.data(), uint32_t(indexed.size()));
    uint32_t colours = 0;
    Quad q[256];
    ASSERT_TRUE(_rg6_GetPNGPalette(&src, &colours, q));
    EXPECT_EQ(colours, 16u);
    EXPECT_EQ(q[2].a, 20);
    src.OpenSource(indexed.data(), uint32_t(indexed.size()));
    // ti starts at 7, so the 0 expected below must have been written by the call.
    uint32_t w, h, d, t, il, ti = 7, tr, tg, tb, tgr;
    ASSERT_TRUE(_rg6_GetPNGDims(&src, &w, &h, &d, &t, &il, &ti, &tr, &tg, &tb, &tgr, nullptr));
    EXPECT_TRUE(ti == 0 && tr == 0 && tgr == 0);
}

// Covers requests the reader must refuse, then the byte order of the layouts it grants.
TEST_F(Png, LayoutRefusalsAndSampleOrder)
{
    Quad pal[256];
    const Bytes rgb = WritePng(SmallRgb(5, 3), 5, 3, 15, 8, 2);
    const Sample g8 = MakeSample(0, 8, 5, 3, false);
    const Bytes grey = WritePng(g8.rows, 5, 3, 5, 8, 0);
    const Sample g16 = MakeSample(0, 16, 5, 3, false);
    const Bytes grey16 = WritePng(g16.rows, 5, 3, 10, 16, 0);
    const Sample la16 = MakeSample(4, 16, 5, 3, false);
    const Bytes greyAlpha16 = WritePng(la16.rows, 5, 3, 20, 16, 4);
    // In this table 5 stands for arguments that are wrong in themselves, 28 for a colour type that
    // does not fit the layout and 17 for a bit depth that does not fit.
    struct Case {
        const Bytes* file;
        int32_t depth;
        uint32_t flags;
        bool palette;
        uint32_t code;
    } cases[] = {
        {&rgb, 8, 0, true, 28},  {&rgb, 1, 0, true, 28},   {&grey, 1, 0, true, 17},    {&grey, 16, 4, false, 17},
        {&rgb, 8, 0, false, 5},  {&rgb, 12, 0, false, 5},  {&rgb, 24, 2 | 8, false, 5}, {&greyAlpha16, 48, 0, false, 28},
        {&rgb, 16, 0, false, 28}, {&rgb, 48, 0, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " flags " << c.flags);
        const Read r = ReadPng(*c.file, c.depth, c.flags, c.palette ? pal : nullptr);
        // A refusal leaves no buffer, unlike a damaged file, which can return its pixels along
        // with a code.
        EXPECT_FALSE(r.got);
        EXPECT_EQ(r.code, c.code);
    }
    // 16-bit grey with flag 4: the caller's samples, low byte first.
    Read r = ReadPng(grey16, 16, 4);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.pixels, g16.rows);
    // ...stored high byte first in the file.
    const Bytes idat = Find(Chunks(grey16), "IDAT")->data;
    // Three rows of 1 filter byte and 10 sample bytes make 33, so 64 bytes are enough.
    uLongf n = 64;
    Bytes raw(64);
    ASSERT_EQ(uncompress(raw.data(), &n, idat.data(), uLong(idat.size())), Z_OK);
    // raw[0] is the filter byte. The first pixel of the first row has only zeros to its left and
    // above, so it reads the same under each of the filters.
    EXPECT_EQ(raw[1], g16.rows[1]);
    EXPECT_EQ(raw[2], g16.rows[0]);
    // Grey plus alpha from a 16-bit grey-alpha file: high bytes.
    r = ReadPng(greyAlpha16, 16);
    ASSERT_TRUE(r.got);
    // Each source pixel is grey low, grey high, alpha low, alpha high, so the high bytes are at 1
    // and 3.
    EXPECT_EQ(r.pixels[0], la16.rows[1]);
    EXPECT_EQ(r.pixels[1], la16.rows[3]);
    // Flag 8: B,G,R rows padded to 4 bytes.
    r = ReadPng(rgb, 24, 8);
    ASSERT_TRUE(r.got);
    // 5 pixels take 15 bytes, padded to 16.
    ASSERT_EQ(r.pixels.size(), 16u * 3);
    const Bytes px = SmallRgb(5, 3);
    // Row 1 starts at 16 in the result but at 15 in the source, where its first pixel is R at 15,
    // G at 16 and B at 17. Blue therefore comes first here.
    EXPECT_EQ(r.pixels[16], px[17]);
    EXPECT_EQ(r.pixels[18], px[15]);
    EXPECT_EQ(r.pixels[15], 0);
}

TEST_F(Png, TransparentPixelsComposedOnTheBackground)
{
    const Sample s = MakeSample(6, 8, 4, 2, false);
    Bytes px = s.rows;
    // Alpha is every fourth byte. At 0 the pixel's own colour must vanish, so the result shows the
    // background alone.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;  // fully transparent
    const Bytes file = WritePng(px, 4, 2, 16, 8, 6);
    // The writer put the default background (black) as bKGD: remove it to see the thread's default.
    std::vector<Chunk> c;
    for (auto& k : Chunks(file))
        if (k.type != "bKGD") c.push_back(k);
    // The arguments are the palette index, red, green, blue and grey. The three colours differ, so
    // a swapped channel would show.
    _rg6_PNGSetDefBackground(0, 10, 20, 30, 0);
    Read r = ReadPng(Assemble(c), 24);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.pixels[0], 10);
    EXPECT_EQ(r.pixels[1], 20);
    EXPECT_EQ(r.pixels[5], 30);
    // br starts at 1 to prove that it is set. The file has no bKGD, so 0 is reported and not the
    // default's 10.
    uint32_t bi, br = 1, bg, bb, bgr;
    _rg6_PNGGetLastBackground(&bi, &br, &bg, &bb, &bgr);
    EXPECT_EQ(br, 0u);
    // The file's own bKGD wins and is remembered.
    std::vector<Chunk> withBkgd;
    for (auto& k : c) {
        // For colour images bKGD holds two bytes per channel, high byte first, even at depth 8. It
        // has to come before the image data.
        if (k.type == "IDAT") withBkgd.push_back({"bKGD", Bytes{0, 200, 0, 100, 0, 50}});
        withBkgd.push_back(k);
    }
    r = ReadPng(Assemble(withBkgd), 24);
    ASSERT_TRUE(r.got);
    EXPECT_EQ(r.pixels[0], 200);
    EXPECT_EQ(r.pixels[1], 100);
    EXPECT_EQ(r.pixels[2], 50);
    _rg6_PNGGetLastBackground(&bi, &br, &bg, &bb, &bgr);
    EXPECT_TRUE(br == 200 && bg == 100 && bb == 50);
    // RGBA reading keeps alpha and skips the background.
    r = ReadPng(Assemble(withBkgd), 32);
    ASSERT_TRUE(r.got);
    // Even fully transparent pixels keep their stored colours.
    EXPECT_EQ(r.pixels, px);
}

// The table shows how the file's kind sets the DIB's bit count: 2-bit palettes go to 4 bits, 4-bit
// and 16-bit grey to 8, 16-bit RGB to 24, and both alpha types to 32.
TEST_F(Png, PackedDibsOfEveryKind)
{
    struct Case {
        uint32_t type, depth, dibBits;
    } cases[] = {{0, 1, 1}, {3, 2, 4}, {3, 4, 4}, {3, 8, 8}, {0, 4, 8}, {0, 16, 8}, {2, 8, 24}, {2, 16, 24},
                 {6, 8, 32}, {4, 8, 32}};
    // At 13 pixels every DIB row below 32 bits needs padding to reach a multiple of 4 bytes;
    // 24-bit rows take 39 bytes and are stored in 40.
    const uint32_t w = 13, h = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth);
        const Sample s = MakeSample(c.type, c.depth, w, h, false);
        // Pixels per metre, about 96 and 72 per inch. The two values differ so that swapped axes
        // would be noticed.
        RGResolution res{3780, 2835, 1};
        const Bytes file = WritePng(s.rows, w, h, s.stride, c.depth, c.type, uint32_t(s.palette.size()),
                                    s.palette.empty() ? nullptr : s.palette.data(), 16, &res);
        // Depth 0 with flag 2 lets the file decide the bit count; the result is the whole packed
        // DIB.
        const Read r = ReadPng(file, 0, 2);
        ASSERT_TRUE(r.got) << r.code;
        Rastergem::DibHeader hd;
        // The header is copied out, so the byte buffer need not be aligned for it. A positive
        // height means that the bottom row comes first.
        std::memcpy(&hd, r.pixels.data(), 40);
        EXPECT_EQ(hd.biBitCount, c.dibBits);
        EXPECT_EQ(hd.biHeight, int32_t(h));
        EXPECT_EQ(hd.biXPelsPerMeter, 3780);
        EXPECT_EQ(hd.biYPelsPerMeter, 2835);
        // Every pixel through the core's DIB reader equals the canonical colours.
        Bytes rgba(size_t(w) * h * 4);
        uint32_t code = 0;
        ASSERT_TRUE(Rastergem::DIBToRGBAImpl(code, r.pixels.data(), r.pixels.size(), 255, rgba.data()));
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            // o steps 8 bytes per pixel for 16-bit samples and 4 otherwise; k is the size of one
            // sample.
            const size_t o = i * (c.depth == 16 && c.type != 3 ? 8 : 4), k = c.depth == 16 ? 2 : 1;
            // A 16-bit sample comes down to its high byte, which stands second in the
            // low-byte-first data.
            const int expectR = s.rgba[o + (c.depth == 16 ? 1 : 0)];
            ASSERT_EQ(rgba[i * 4], expectR) << i;
            // Lower bit counts have no alpha in the DIB, so it is compared for 32 bits only.
            if (c.dibBits == 32) { ASSERT_EQ(rgba[i * 4 + 3], s.rgba[o + 3 * k]) << i; }
        }
    }
}

// Reads a file row by row. An interlaced file is refused, because its rows are complete only after
// the later passes.
TEST_F(Png, RowReaderAndInterlacedRefusal)
{
    const Sample s = MakeSample(2, 8, 7, 4, false);
    const Bytes file = WritePng(s.rows, 7, 4, 21, 8, 2);
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    uint32_t w = 0, h = 0, count = 0;
    RGPngReader r = _rg6_InitReadPNGLines(&src, &w, &h, nullptr, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(w, 7u);
    Bytes row(21);
    for (uint32_t y = 0; y < 4; ++y) {
        ASSERT_TRUE(_rg6_ReadNextPNGLine(r, row.data(), &count));
        // count is the number of rows delivered so far, this one included.
        EXPECT_EQ(count, y + 1);
        EXPECT_EQ(0, std::memcmp(row.data(), &s.rows[y * 21], 21));
    }
    // All 4 rows are used up, so a fifth call fails with 24 and does not repeat the last row.
    EXPECT_FALSE(_rg6_ReadNextPNGLine(r, row.data(), &count));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    EXPECT_TRUE(_rg6_DestroyReadPNGLines(r));
    // A handle already destroyed is recognised and refused with 5.
    EXPECT_FALSE(_rg6_DestroyReadPNGLines(r));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    const Bytes interlaced = WritePng(s.rows, 7, 4, 21, 8, 2, 0, nullptr, 1 | 16);
    src.OpenSource(interlaced.data(), uint32_t(interlaced.size()));
    EXPECT_EQ(_rg6_InitReadPNGLines(&src, &w, &h, nullptr, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 60u);
    // The refusal concerns the row reader only; the whole-image reader puts the passes together.
    const Read whole = ReadPng(interlaced, 24);
    EXPECT_EQ(whole.pixels, s.rows);
}

// ---- Writer details ----

TEST_F(Png, WriterChunksOptionsAndRows)
{
    const Bytes px = SmallRgb(6, 4);
    // tIME unless flag 16.
    EXPECT_NE(Find(Chunks(WritePng(px, 6, 4, 18, 8, 2, 0, nullptr, 0)), "tIME"), nullptr);
    EXPECT_EQ(Find(Chunks(WritePng(px, 6, 4, 18, 8, 2)), "tIME"), nullptr);
    // Bottom-up buffer with flag 4 gives the same file.
    Bytes flipped;
    // Copies the rows last to first, which is the order of a bottom-up buffer.
    for (int y = 3; y >= 0; --y) flipped.insert(flipped.end(), px.begin() + y * 18, px.begin() + y * 18 + 18);
    EXPECT_EQ(WritePng(flipped, 6, 4, 18, 8, 2, 0, nullptr, 16 | 4), WritePng(px, 6, 4, 18, 8, 2));
    // Palette with flag 2: 16 alpha values and the default background's index.
    Quad pal[16];
    // Alpha rises by 10 per entry, so entry 3 has the 30 checked below.
    for (int i = 0; i < 16; ++i) pal[i] = {uint8_t(i), 0, 0, uint8_t(i * 10)};
    _rg6_PNGSetDefBackground(7, 0, 0, 0, 0);
    const Sample s4 = MakeSample(3, 4, 6, 4, false);
    auto c = Chunks(WritePng(s4.rows, 6, 4, s4.stride, 4, 3, 16, pal, 16 | 2));
    ASSERT_NE(Find(c, "tRNS"), nullptr);
    EXPECT_EQ(Find(c, "tRNS")->data.size(), 16u);
    EXPECT_EQ(Find(c, "tRNS")->data[3], 30);
    // In a palette file the background is a single index byte, here the 7 set above; the colour
    // arguments play no part.
    EXPECT_EQ(Find(c, "bKGD")->data, Bytes{7});
    // Transparency colour for an RGB image without palette; use 0 keeps the colour for later.
    _rg6_PNGSetTransparencyIndex(1, 0, 1, 2, 3, 0);
    // With 0 as the first argument no tRNS chunk is written, though colours are passed.
    _rg6_PNGSetTransparencyIndex(0, 0, 9, 9, 9, 9);
    EXPECT_EQ(Find(Chunks(WritePng(px, 6, 4, 18, 8, 2)), "tRNS"), nullptr);
    _rg6_PNGSetTransparencyIndex(1, 0, 4, 5, 6, 0);
    // Three 16-bit values, high byte first, also for an 8-bit image.
    EXPECT_EQ(Find(Chunks(WritePng(px, 6, 4, 18, 8, 2)), "tRNS")->data, (Bytes{0, 4, 0, 5, 0, 6}));
    // Switched off again, since the setting would add a tRNS chunk to each later file of this
    // test.
    _rg6_PNGSetTransparencyIndex(0, 0, 0, 0, 0, 0);
    // Resolution and gamma.
    RGResolution res{2834.9, 1000, 1};
    c = Chunks(WritePng(px, 6, 4, 18, 8, 2, 0, nullptr, 16, &res, 0.45455));
    // The resolution is cut to a whole number, not rounded: 2834.9 is stored as 2834 = 0x0B12.
    // 1000 is 0x03E8, and the last byte is the unit, metres.
    EXPECT_EQ(Find(c, "pHYs")->data, (Bytes{0, 0, 0x0B, 0x12, 0, 0, 0x03, 0xE8, 1}));
    // Gamma is stored times 100000: 0.45455 gives 45455 = 0xB18F.
    EXPECT_EQ(Find(c, "gAMA")->data, (Bytes{0, 0, 0xB1, 0x8F}));
    // Compression level 9 changes the image data only; window bits 20 is clamped with a warning.
    const Sample big = MakeSample(2, 8, 64, 64, false);
    const Bytes normal = WritePng(big.rows, 64, 64, 192, 8, 2);
    _rg6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 2);
    const Bytes fast = WritePng(big.rows, 64, 64, 192, 8, 2);
    _rg6_PNGSetCompressionOptions(1, 0, 0, 0, 0, 2);
    const Bytes level1 = WritePng(big.rows, 64, 64, 192, 8, 2);
    // The two calls differ only in the first argument, 0 and then 1. That must change the
    // compressed bytes but not the decoded pixels.
    EXPECT_NE(Find(Chunks(fast), "IDAT")->data, Find(Chunks(level1), "IDAT")->data);
    EXPECT_EQ(ReadPng(level1, 24).pixels, big.rows);
    EXPECT_EQ(ReadPng(normal, 24).pixels, big.rows);
    // Window bits are the fourth argument; the largest window deflate knows is 15 bits, so 20
    // cannot be used as it is.
    _rg6_PNGSetCompressionOptions(0, 0, 0, 20, 0, 16);
    const Bytes clamped = WritePng(big.rows, 64, 64, 192, 8, 2);
    EXPECT_EQ(ReadPng(clamped, 24).pixels, big.rows);
    bool warned = false;
    // The write succeeds, so the adjustment shows only in the thread's error log, as code 15 at
    // level 2.
    for (const auto& e : Rastergem::GetThreadState()->errorLog) warned |= e.code == 15 && e.level == 2;
    EXPECT_TRUE(warned);
    _rg6_PNGSetCompressionOptions(0, 0, 0, 0, 0, 0);
    // The row writer: exactly height rows, then 24; fewer rows fail at the end.
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    RGPngWriter wr = _rg6_InitWritePNGLines(&d, 6, 4, 18, 8, 0, nullptr, 2, 0, nullptr, 16);
    ASSERT_NE(wr, nullptr);
    for (int y = 0; y < 4; ++y) ASSERT_TRUE(_rg6_WriteNextPNGLine(wr, &px[y * 18]));
    // The surplus row is refused without spoiling the file, which the comparison below proves.
    EXPECT_FALSE(_rg6_WriteNextPNGLine(wr, px.data()));
    EXPECT_EQ(_rg6_GetLastError(), 24u);
    // The writer has to be closed before the output is compared, since the end of the file is
    // written only after the last row.
    EXPECT_TRUE(_rg6_DestroyWritePNGLines(wr));
    EXPECT_EQ(Contents(d), WritePng(px, 6, 4, 18, 8, 2));
    Rastergem::CRGIO_DynamicMemory d2;
    d2.Open(false);
    wr = _rg6_InitWritePNGLines(&d2, 6, 4, 18, 8, 0, nullptr, 2, 0, nullptr, 16);
    ASSERT_TRUE(_rg6_WriteNextPNGLine(wr, px.data()));
    // One row of four was given. Closing still ends the writer but reports the unfinished image
    // with 4.
    EXPECT_FALSE(_rg6_DestroyWritePNGLines(wr));
    EXPECT_EQ(_rg6_GetLastError(), 4u);
    // Argument errors.
    EXPECT_EQ(_rg6_WritePNG(&d2, px.data(), 6, 4, 18, 8, 16, nullptr, 3, 0, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // With a width of 0 the result is the output's high-water mark, and d2 already holds bytes
    // from the writer above. The error code has to be read to see the failure.
    EXPECT_EQ(_rg6_WritePNG(&d2, px.data(), 0, 4, 18, 8, 0, nullptr, 2, 0, nullptr, 0), d2.HighWater());
    EXPECT_EQ(_rg6_GetLastError(), 4u);
    EXPECT_EQ(_rg6_WritePNG(nullptr, px.data(), 6, 4, 18, 8, 0, nullptr, 2, 0, nullptr, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// ---- Texts and options ----

TEST_F(Png, TextListRules)
{
    EXPECT_FALSE(_rg6_AddPNGOutputText("x", "", 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // An empty text is allowed, unlike an empty keyword.
    EXPECT_TRUE(_rg6_AddPNGOutputText("", "Empty", 0));
    EXPECT_TRUE(_rg6_AddPNGOutputText("<a/>", "XML:com.adobe.xmp", 0));
    EXPECT_TRUE(_rg6_AddPNGOutputText("Sea", "Title", 0));
    EXPECT_TRUE(_rg6_AddPNGOutputText("<b/>", "XML:com.adobe.xmp", 1));
    EXPECT_TRUE(_rg6_AddPNGOutputText("sea", "Title", 0));
    // A reference to the live list, so the checks below see each deletion at once.
    auto& out = Rastergem::GetThreadState()->png.outputTexts;
    // The third argument picks the list, 0 for output and 1 for input. The last one picks the
    // match: 0 text and keyword, 1 keyword alone, 2 text alone. All matching entries go, here both
    // XMP texts, which leaves three of five.
    EXPECT_TRUE(_rg6_DeletePNGText(nullptr, "XML:com.adobe.xmp", 0, 1));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].text, "Sea");
    // The comparison respects case, so "sea" under the same keyword stays.
    EXPECT_TRUE(_rg6_DeletePNGText("Sea", "Title", 0, 0));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].text, "sea");
    EXPECT_TRUE(_rg6_DeletePNGText("sea", nullptr, 0, 2));
    EXPECT_EQ(out.size(), 1u);
    // Finding nothing to delete counts as success.
    EXPECT_TRUE(_rg6_DeletePNGText("x", "y", 1, 0));  // empty input list
    // 3 is not a way to match, so it is refused before any entry is touched.
    EXPECT_FALSE(_rg6_DeletePNGText("x", "y", 0, 3));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_TRUE(_rg6_ClearPNGOutputText());
    EXPECT_TRUE(out.empty());
    _rg6_PNGSetScreenGamma(2.2);
    EXPECT_EQ(Rastergem::GetThreadState()->png.screenGamma, 2.2);
}

// The file states a gamma of 0.45455; correction happens only when the read asks for it with flag
// 1.
TEST_F(Png, GammaCorrectionFollowsTheScreenGamma)
{
    const Sample g = MakeSample(0, 8, 16, 1, false);
    Bytes grey(16);
    // 16 even steps from 0 to 255; step 8 is 136.
    for (int i = 0; i < 16; ++i) grey[i] = uint8_t(i * 17);
    const Bytes file = WritePng(grey, 16, 1, 16, 8, 0, 0, nullptr, 16, nullptr, 0.45455);
    // Without flag 1 (or with an sRGB chunk) the samples are kept.
    EXPECT_EQ(ReadPng(file, 24).pixels[3 * 8], grey[8]);
    _rg6_PNGSetScreenGamma(1.0);
    const Read r = ReadPng(file, 24, 1);
    ASSERT_TRUE(r.got);
    // The exponent is 1 / (0.45455 * 1.0), about 2.2, which takes 136 to about 64.
    EXPECT_LT(r.pixels[3 * 8], grey[8]);  // decoded to linear light: darker mid tones
    // White stays white: the ends of the range do not move.
    EXPECT_EQ(r.pixels[3 * 15], 255);
    // With a screen gamma of 0 there is nothing to correct to, so a read with flag 1 fails.
    _rg6_PNGSetScreenGamma(0);
    EXPECT_FALSE(ReadPng(file, 24, 1).got);
    EXPECT_EQ(_rg6_GetLastError(), 15u);
}

// ---- Damaged files ----

TEST_F(Png, DamagedFilesGiveCodesNotCrashes)
{
    const Sample s = MakeSample(2, 8, 40, 30, false);
    const Bytes good = WritePng(s.rows, 40, 30, 120, 8, 2);
    // Truncated inside the image data: the rows decoded so far and 15.
    const auto chunks = Chunks(good);
    // Takes off the 12 bytes of IEND and then as many bytes as half the image data, so the
    // compressed stream breaks off midway.
    Bytes cut(good.begin(), good.end() - 12 - long(Find(chunks, "IDAT")->data.size() / 2));
    Read r = ReadPng(cut, 24);
    EXPECT_TRUE(r.got);
    EXPECT_EQ(r.code, 15u);
    // Truncated in the header, every length.
    for (size_t n = 1; n < 60; n += 3) {
        // Lengths 1, 4, 7 and so on up to 58. Here no buffer comes back, unlike the cut above,
        // because no row could be decoded.
        r = ReadPng(Bytes(good.begin(), good.begin() + long(n)), 24);
        EXPECT_FALSE(r.got);
        EXPECT_EQ(r.code, 15u) << n;
    }
    // Bad CRC of IHDR; a chunk length past the end; a bad IDAT CRC.
    Bytes bad = good;
    // The signature has 8 bytes, IHDR's length and type 8 and its data 13, so its CRC starts at
    // 29.
    bad[29] ^= 0xFF;
    EXPECT_EQ(ReadPng(bad, 24).code, 15u);
    bad = good;
    // Lengths are high byte first, so this one byte makes the chunk claim about 2 GB.
    bad[33] = 0x7F;  // length of the chunk after IHDR
    EXPECT_EQ(ReadPng(bad, 24).code, 15u);
    bad = good;
    // IEND fills the last 12 bytes, so the byte before it ends the CRC of the image data. The
    // error is reported although the pixels themselves are intact.
    bad[bad.size() - 13] ^= 0x55;  // last byte of the IDAT CRC
    EXPECT_EQ(ReadPng(bad, 24).code, 15u);
    // Dimensions beyond libpng's limits, and a small file announcing a huge image.
    for (uint32_t dim : {2000000u, 0x7FFFFFFFu}) {
        // Assemble computes correct CRCs, so the file is refused for its dimensions and not for a
        // checksum.
        const Bytes huge = Assemble({{"IHDR", Ihdr(dim, 1, 8, 2)}, {"IDAT", Deflate(Bytes(8))}, {"IEND", {}}});
        EXPECT_EQ(ReadPng(huge, 24).code, 15u);
    }
    // Each side is within the limits, but the RGBA buffer would need 900000 * 900000 * 4 bytes,
    // over 3 TB. The read must fail with 1 and deliver nothing.
    const Bytes bomb = Assemble({{"IHDR", Ihdr(900000, 900000, 8, 6)}, {"IDAT", Deflate(Bytes(4096))}, {"IEND", {}}});
    r = ReadPng(bomb, 32);
    EXPECT_FALSE(r.got);
    EXPECT_EQ(r.code, 1u);
    // A text chunk that inflates to 64 MB is dropped with a warning; the image still reads.
    Bytes zbomb = {'B', 'o', 'm', 'b', 0, 0};
    // One repeated letter compresses extremely well, so the file stays small while the text would
    // fill 64 MB.
    const Bytes z = Deflate(Bytes(64u << 20, 'a'));
    zbomb.insert(zbomb.end(), z.begin(), z.end());
    std::vector<Chunk> withBomb = chunks;
    // Position 1 is right after IHDR, which has to stay the first chunk.
    withBomb.insert(withBomb.begin() + 1, {"zTXt", zbomb});
    Rastergem::CRGIO_Memory src;
    const Bytes zfile = Assemble(withBomb);
    src.OpenSource(zfile.data(), uint32_t(zfile.size()));
    EXPECT_TRUE(_rg6_PNGReadPNGText(&src, 0));
    EXPECT_EQ(_rg6_GetPNGInputTextCount(), 0u);
    EXPECT_EQ(ReadPng(zfile, 24).pixels, s.rows);
    // Palette indices past the palette: read, never beyond it.
    const Bytes idx(8, 200);
    // The palette has two colours while all 8 pixels use index 200.
    const Bytes pfile = Assemble({{"IHDR", Ihdr(8, 1, 8, 3)}, {"PLTE", Bytes{1, 2, 3, 4, 5, 6}},
                                  {"IDAT", Deflate(FilteredRows(idx, 8))}, {"IEND", {}}});
    Quad pal[256];
    r = ReadPng(pfile, 8, 0, pal);
    EXPECT_TRUE(r.got);
    r = ReadPng(pfile, 24);
    // Only the size is checked, 8 pixels of 3 bytes, as no colour is defined for such an index.
    EXPECT_EQ(r.pixels.size(), 24u);
    // A profile whose tag table points outside it is refused by the profile reader.
    Bytes icc(132, 0);
    // The profile's size field, high byte first: 128 header bytes and 4 for the tag count. With
    // the two signatures below, the header looks valid and only the tags are wrong.
    icc[3] = 132;
    std::memcpy(&icc[36], "acsp", 4);
    std::memcpy(&icc[16], "RGB ", 4);
    icc[131] = 50;  // 50 tags, none of which fit
    // Profile name, its closing 0 and compression method 0; the compressed profile follows.
    Bytes iccp = {'x', 0, 0};
    const Bytes zi = Deflate(icc);
    iccp.insert(iccp.end(), zi.begin(), zi.end());
    std::vector<Chunk> withIcc = chunks;
    withIcc.insert(withIcc.begin() + 1, {"iCCP", iccp});
    const Bytes ifile = Assemble(withIcc);
    src.OpenSource(ifile.data(), uint32_t(ifile.size()));
    uint32_t code = 0;
    Rastergem::RGArray<unsigned char> profile;
    EXPECT_FALSE(Rastergem::ReadPNGICCProfile(code, &src, nullptr, &profile));
    EXPECT_NE(code, 0u);
    // The image reader does not fail over a bad profile; only the profile call does.
    EXPECT_EQ(ReadPng(ifile, 24).pixels, s.rows);
    // Cancelling through the progress callback returns the rows so far with 14.
    _rg6_SetCallback([](uint32_t done, uint32_t, RGUserValue) -> RGBOOL { return done < 5; }, 0);
    r = ReadPng(good, 24);
    // The callback outlives the read, so it is removed at once; otherwise it would cancel later
    // reads too.
    _rg6_SetCallback(nullptr, 0);
    EXPECT_TRUE(r.got);
    EXPECT_EQ(r.code, 14u);
}

// ---- The default filters' choice ----

namespace {

// Rows that make every filter win somewhere: noisy gradients, flat runs, stripes
// repeating down (up), across (sub) and diagonally (Paeth, average).
Bytes MixedRows(uint32_t w, uint32_t h, uint32_t channels, uint32_t bytesPerSample)
{
    Bytes rows(size_t(w) * h * channels * bytesPerSample);
    uint32_t seed = 12345;
    size_t i = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels * bytesPerSample; ++c) {
                // The generator is written out so that the bytes are the same everywhere; the
                // hashes expected below depend on them.
                seed = seed * 1103515245u + 12345u;
                // A band is 8 rows high and the five patterns repeat after 40 rows, so an image of
                // 40 rows or more holds them all.
                const uint32_t noise = (seed >> 16) % 13, band = y / 8 % 5;
                uint32_t v;
                if (band == 0) v = x * 3 + y + c * 40 + noise;
                else if (band == 1) v = x * 7 % 64 * 4 + c;
                else if (band == 2) v = y * 11 + c * 9 + noise / 4;
                else if (band == 3) v = (x + y) * 5 + c * 17;
                else v = seed >> 24;
                // 16-bit samples are filled byte by byte, with no regard to their order.
                rows[i++] = uint8_t(v);
            }
    return rows;
}

// Takes in a byte by XOR and then multiplies, wrapping at 64 bits, so the order of the bytes
// counts as well as their values. One number can thus represent a whole expected file.
uint64_t Fnv(const Bytes& b)
{
    uint64_t v = 1469598103934665603ull;
    for (uint8_t c : b) v = (v ^ c) * 1099511628211ull;
    return v;
}

// The filter byte of each row of a non-interlaced file.
std::vector<int> RowFilters(const Bytes& file, size_t rowBytes, uint32_t h)
{
    // The compressed stream may be split over several IDAT chunks and can be inflated only when
    // they are joined.
    Bytes z;
    for (const Chunk& c : Chunks(file))
        if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
    Bytes raw((rowBytes + 1) * h);
    uLongf n = uLongf(raw.size());
    // Any other size than one filter byte and rowBytes per row means that the layout was
    // misjudged, for example for an interlaced file; the empty result lets the caller notice.
    if (uncompress(raw.data(), &n, z.data(), uLong(z.size())) != Z_OK || n != raw.size()) return {};
    std::vector<int> f;
    for (uint32_t y = 0; y < h; ++y) f.push_back(raw[y * (rowBytes + 1)]);
    return f;
}

}  // namespace

// Compares whole files by hash, so a change in filter choice, chunks or compressed bytes fails
// here even if the pixels are right. A zlib that compresses differently would change the hashes
// too.
TEST_F(Png, DefaultFiltersWriteTheSameFiles)
{
    struct Case {
        uint32_t w, h, type, depth, flags;
        uint64_t hash;
    };
    // Sizes include one row, one column and two columns, where the filters have no neighbour above
    // or hardly any to the left.
    const Case cases[] = {
        {97, 48, 2, 8, 16, 0x70d06e020bb0eef1ull},  // RGB: every filter wins some rows (checked below)
        {64, 41, 6, 8, 16, 0xb77d4a1ffbdc4500ull},  // RGBA
        {129, 40, 0, 8, 16, 0x73ac90f54256c4e5ull},  // grey
        {31, 45, 4, 8, 16, 0x8f162958c9986c4dull},  // grey and alpha
        {50, 40, 2, 8, 16 | 4, 0x085070ef269b15b5ull},  // bottom-up
        {50, 40, 2, 8, 16 | 8, 0x2911e511a71728b9ull},  // BGR
        {40, 40, 2, 16, 16, 0x68db39cfd19a1a41ull},  // 16-bit
        {45, 40, 2, 8, 16 | 1, 0xe62fa4dd1d44d55dull},  // interlaced
        {77, 1, 2, 8, 16, 0x3f19158483fed604ull},  // one row
        {1, 60, 2, 8, 16, 0x4aeca5522cd1f429ull},  // one column
        {2, 60, 6, 8, 16, 0xa43ca46ba5b9b3ceull},  // two columns
        {300, 200, 2, 8, 16, 0x09643de69d2206d5ull},  // a larger RGB image
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " type " << c.type << " depth " << c.depth
                                        << " flags " << c.flags);
        const uint32_t channels = c.type == 0 ? 1 : c.type == 2 ? 3 : c.type == 4 ? 2 : 4;
        // Needs no rounding up, as all the cases have 8 or 16 bits per sample.
        const uint32_t stride = c.w * channels * c.depth / 8;
        const Bytes px = MixedRows(c.w, c.h, channels, c.depth / 8);
        const Bytes file = WritePng(px, c.w, c.h, stride, c.depth, c.type, 0, nullptr, c.flags);
        ASSERT_FALSE(file.empty());
        // A mismatch prints the new hash in hexadecimal, the form used in the table.
        EXPECT_EQ(Fnv(file), c.hash) << std::hex << Fnv(file);
        // The row writer gives the same file, its rows from a buffer reused for each.
        if (c.flags != 16 || c.depth != 8) continue;
        Rastergem::CRGIO_DynamicMemory d;
        d.Open(false);
        RGPngWriter wr = _rg6_InitWritePNGLines(&d, c.w, c.h, stride, 8, 0, nullptr, c.type, 0, nullptr, 16);
        ASSERT_NE(wr, nullptr);
        Bytes row(stride);
        for (uint32_t y = 0; y < c.h; ++y) {
            // All rows pass through this one buffer, so the writer gets the same address each
            // time.
            std::copy_n(px.begin() + long(y) * stride, stride, row.begin());
            ASSERT_TRUE(_rg6_WriteNextPNGLine(wr, row.data()));
            // Filters use the row above. If the writer kept a pointer to the caller's row and not
            // a copy, it would now see 0x5A bytes, choose differently and miss the hash.
            std::fill(row.begin(), row.end(), uint8_t(0x5A));
        }
        // Closing completes the file, so it has to come before the hash is taken.
        ASSERT_TRUE(_rg6_DestroyWritePNGLines(wr));
        EXPECT_EQ(Fnv(Contents(d)), c.hash);
    }
    // The fixture reaches every filter with libpng's own choice.
    const Bytes px = MixedRows(97, 48, 3, 1);
    // A row is 97 * 3 = 291 bytes. The image equals the first case of the table, so this shows
    // that its hash depends on all five filters.
    const std::vector<int> f = RowFilters(WritePng(px, 97, 48, 291, 8, 2), 291, 48);
    ASSERT_EQ(f.size(), 48u);
    for (int k = 0; k <= 4; ++k) EXPECT_NE(std::count(f.begin(), f.end(), k), 0) << "filter " << k;
}

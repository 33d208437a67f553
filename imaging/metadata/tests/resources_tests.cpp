// The image-resource manager, the IPTC reader and writer and embedded ICC
// profiles: block rules, exiftool and exiv2 both ways, metadata carried from
// one file to the next, and damaged blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../formats/jpeg/tests/jpeg_test_util.h"
#include "core/io.h"
#include "core/platform.h"
#include "core/thread_state.h"
#include "metadata/icc_profile.h"
#include "rastergem.h"

using namespace jpegtest;

namespace {

// Output markers, profiles, PNG texts and the last error are kept per thread. Resetting before and
// after each test stops one test's settings from ending up in a file that the next one writes.
class Resources : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// Builds one resource by hand, as the reference for the exporter and as input for the parser. The
// length byte plus the name is padded to an even count: "Name" gives 5 bytes and one zero, an
// empty name gives two zeros. The data is padded too, but the size field holds the unpadded
// length. With an empty name the size field sits at bytes 8 to 11 and the data starts at 12, which
// the damaged cases below rely on.
Bytes Res(uint16_t id, const Bytes& data, const std::string& name = "")
{
    Bytes r = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), uint8_t(name.size())};
    r.insert(r.end(), name.begin(), name.end());
    if ((1 + name.size()) % 2) r.push_back(0);
    const uint32_t n = uint32_t(data.size());
    r.insert(r.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    r.insert(r.end(), data.begin(), data.end());
    if (n & 1) r.push_back(0);
    return r;
}

// Copies the bytes out and then frees the handle, so a handle may be passed here once and must not
// be used afterwards.
Bytes Block(RGHGLOBAL h, uint32_t n)
{
    const auto* p = static_cast<const uint8_t*>(h);
    Bytes b(p, p + n);
    Rastergem::plat::GlobalFreeBlock(h);
    return b;
}

// The length is two bytes, high byte first. Text must stay below 32768 bytes, because the top bit
// of that field marks an extended length.
Bytes Dataset(uint8_t record, uint8_t dataset, const std::string& text)
{
    Bytes d = {0x1C, record, dataset, uint8_t(text.size() >> 8), uint8_t(text.size())};
    d.insert(d.end(), text.begin(), text.end());
    return d;
}

std::string Tag(RGIptcReader r, uint32_t record, uint32_t dataset, uint32_t index)
{
    RGHGLOBAL h = nullptr;
    uint32_t n = 0;
    if (!_rg6_IPTCGetTag(r, record, dataset, index, &h, &n) || !h) return "<none>";
    const Bytes b = Block(h, n);
    return std::string(b.begin(), b.end());
}

// A small JPEG through the library's writer, with the thread's output markers.
Bytes SmallJpeg() { return Encode(MakeRGB(16, 8), 16, 8, 24); }

const std::string kIcc = TempPath("res_srgb.icc");

// The file is left in place after loading because exiftool later embeds the same profile by its
// path; the test that uses it deletes it at the end.
Bytes SrgbProfile()
{
    Shell("/usr/bin/python3 -c \"from PIL import ImageCms; open('" + kIcc +
          "','wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())\"");
    return Load(kIcc);
}

}  // namespace

// ---- Resource blocks ----

TEST_F(Resources, BlockRules)
{
    RGPsdResources m = _rg6_InitializePSDResourceManager();
    ASSERT_NE(m, nullptr);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    // The same identifier is added twice: the manager keeps both, in the order they were added,
    // and a lookup returns the first.
    ASSERT_TRUE(_rg6_AddPSDResource(m, 1000, five, 5, "Name"));
    ASSERT_TRUE(_rg6_AddPSDResource(m, 1000, five, 2, nullptr));
    RGHGLOBAL data = nullptr, name = nullptr;
    uint32_t size = 0, nameLength = 0;
    ASSERT_TRUE(_rg6_GetPSDResource(m, 1000, &data, &size, &name, &nameLength));
    // Five bytes went in and six come back, because the lookup counts the pad byte. The exported
    // size field below still says 5.
    EXPECT_EQ(Block(data, size), (Bytes{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(nameLength, 4u);
    EXPECT_STREQ(static_cast<char*>(name), "Name");
    Rastergem::plat::GlobalFreeBlock(name);
    RGHGLOBAL block = nullptr;
    ASSERT_TRUE(_rg6_ExportPSDResourceBlock(m, &block, &size, 0));
    Bytes expect = Res(1000, {1, 2, 3, 4, 5}, "Name");
    const Bytes second = Res(1000, {1, 2});
    expect.insert(expect.end(), second.begin(), second.end());
    EXPECT_EQ(Block(block, size), expect);
    // Bytes 6 to 11 are the name field: the length 4, four letters and one zero that makes 6
    // bytes.
    EXPECT_EQ(Bytes(expect.begin() + 6, expect.begin() + 12), (Bytes{4, 'N', 'a', 'm', 'e', 0}));
    // Removing takes the first of two.
    ASSERT_TRUE(_rg6_RemovePSDResource(m, 1000));
    ASSERT_TRUE(_rg6_GetPSDResource(m, 1000, &data, &size, &name, &nameLength));
    EXPECT_EQ(Block(data, size), (Bytes{1, 2}));
    // The second resource was added without a name, so the handle has to be reset to null and not
    // keep the one freed above.
    EXPECT_EQ(name, nullptr);
    ASSERT_TRUE(_rg6_RemovePSDResource(m, 1000));
    EXPECT_FALSE(_rg6_RemovePSDResource(m, 1000));
    EXPECT_EQ(_rg6_GetLastError(), 72u);
    // An empty manager exports nothing with flags 0, the identifier alone with flags 2.
    EXPECT_FALSE(_rg6_ExportPSDResourceBlock(m, &block, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 1u);
    ASSERT_TRUE(_rg6_ExportPSDResourceBlock(m, &block, &size, 2));
    EXPECT_EQ(Block(block, size), Bytes({'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0}));
    // Parsing: junk between resources, a second resource running past the end, a cut size field.
    Bytes b = Res(1005, Bytes(16, 7));
    b.insert(b.end(), {'x', 'y', 'z'});
    const Bytes r2 = Res(1028, {0x1C, 2, 25, 0, 1, 'a'});
    b.insert(b.end(), r2.begin(), r2.end());
    ASSERT_TRUE(_rg6_FillPSDResourceManagerFromByteArray(m, b.data(), uint32_t(b.size()), 0));
    RGHGLOBAL ids = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(_rg6_GetPSDResourceList(m, &ids, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(static_cast<uint16_t*>(ids)[1], 1028);
    Rastergem::plat::GlobalFreeBlock(ids);
    Bytes longer = Res(1005, Bytes(16, 7));
    Bytes past = Res(1028, Bytes(10, 1));
    // This is the low byte of the size field: 10 becomes 200 while only 10 data bytes follow. The
    // resource is dropped, but the call still succeeds with the one before it.
    past[11] = 200;
    longer.insert(longer.end(), past.begin(), past.end());
    ASSERT_TRUE(_rg6_FillPSDResourceManagerFromByteArray(m, longer.data(), uint32_t(longer.size()), 0));
    ASSERT_TRUE(_rg6_GetPSDResourceList(m, &ids, &count));
    // The count falls from 2 to 1, so a fill replaces what the manager held and doesn't add to it.
    EXPECT_EQ(count, 1u);
    Rastergem::plat::GlobalFreeBlock(ids);
    Bytes cut = Res(1005, Bytes(16, 7));
    // Only two of the four size bytes are there. Unlike the overlong resource above, this makes
    // the call fail with 67, yet the complete resource before it stays in the manager.
    cut.insert(cut.end(), {'8', 'B', 'I', 'M', 4, 4, 0, 0, 0, 0});
    EXPECT_FALSE(_rg6_FillPSDResourceManagerFromByteArray(m, cut.data(), uint32_t(cut.size()), 0));
    EXPECT_EQ(_rg6_GetLastError(), 67u);
    ASSERT_TRUE(_rg6_GetPSDResourceList(m, &ids, &count));
    EXPECT_EQ(count, 1u);
    Rastergem::plat::GlobalFreeBlock(ids);
    // Lengths of 2^32-1 and blocks of every short length: codes, never reads past the block.
    Bytes huge = Res(1028, {});
    // The size becomes 0xFFFFFFFF. Added to the data offset 12 in 32 bits it would wrap to 11 and
    // look as if it fitted, so the bounds check must not rely on such a sum.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_FALSE(_rg6_FillPSDResourceManagerFromByteArray(m, huge.data(), uint32_t(huge.size()), 0));
    EXPECT_EQ(_rg6_GetLastError(), 67u);
    // Tries each cut from 0 to 48 bytes. Some cuts still hold a whole resource and others don't,
    // so the results are ignored and only the memory accesses matter.
    for (size_t n = 0; n < b.size(); ++n) {
        std::vector<uint8_t> exact(b.begin(), b.begin() + long(n));  // exact-size heap copy for the sanitizers
        _rg6_FillPSDResourceManagerFromByteArray(m, exact.data(), uint32_t(n), 0);
    }
    // The examination is stricter than the fill. Junk between resources passes, but the block with
    // the overlong size is refused with 5 although the fill above accepted it.
    EXPECT_TRUE(_rg6_ExaminePhotoshopResources(b.data(), uint32_t(b.size()), 1));
    EXPECT_FALSE(_rg6_ExaminePhotoshopResources(longer.data(), uint32_t(longer.size()), 1));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // Copies are deep.
    RGPsdResources m2 = _rg6_InitializePSDResourceManager();
    // The loop left the manager with whatever the last cut produced, so it is filled again before
    // copying.
    ASSERT_TRUE(_rg6_FillPSDResourceManagerFromByteArray(m, b.data(), uint32_t(b.size()), 0));
    ASSERT_TRUE(_rg6_CopyPSDResourceManager(m, m2));
    // The source goes before the copy is exported, so any data shared between the two would show
    // up here. Destroying the same handle again has to answer FALSE and not free it twice.
    ASSERT_TRUE(_rg6_DestroyPSDResourceManager(m));
    EXPECT_FALSE(_rg6_DestroyPSDResourceManager(m));
    ASSERT_TRUE(_rg6_ExportPSDResourceBlock(m2, &block, &size, 0));
    // The export is rebuilt from the list of resources, so the 3 junk bytes are gone and 46 of the
    // 49 bytes remain.
    Bytes noJunk = Res(1005, Bytes(16, 7));
    noJunk.insert(noJunk.end(), r2.begin(), r2.end());
    EXPECT_EQ(Block(block, size), noJunk);
    _rg6_DestroyPSDResourceManager(m2);
}

// ---- IPTC ----

TEST_F(Resources, IptcReaderAndWriterRules)
{
    // The datasets are passed bare, without a Photoshop header or resource around them, and the
    // reader accepts them like that. The three keywords share record 2, dataset 25 and are told
    // apart by index 0 to 2.
    Bytes body = Dataset(2, 25, "sun");
    for (const char* k : {"sea", "sky"}) {
        const Bytes d = Dataset(2, 25, k);
        body.insert(body.end(), d.begin(), d.end());
    }
    // Dataset 2:0 is put behind the others on purpose, so that the lists and the export below show
    // the sorting. Its value is binary and begins with a zero byte.
    const Bytes head = Dataset(2, 105, "Storm"), zero = {0x1C, 2, 0, 0, 2, 0, 4};
    body.insert(body.end(), head.begin(), head.end());
    body.insert(body.end(), zero.begin(), zero.end());
    Bytes tail = Dataset(2, 120, "cut short");
    // The header still declares 9 bytes but 5 are left, so the reader cuts the value to "cut s"
    // and doesn't reject the dataset.
    tail.resize(tail.size() - 4);  // the declared length runs past the end
    body.insert(body.end(), tail.begin(), tail.end());
    RGIptcReader r = _rg6_IPTCInitializeFromByteArray(body.data(), uint32_t(body.size()), 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError();
    EXPECT_EQ(Tag(r, 2, 25, 2), "sky");
    EXPECT_EQ(Tag(r, 2, 120, 0), "cut s");
    EXPECT_EQ(Tag(r, 2, 116, 0), "<none>");
    EXPECT_EQ(_rg6_GetLastError(), 59u);
    RGHGLOBAL text = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_IPTCGetTagList(r, &text, &size, 0));
    EXPECT_STREQ(static_cast<char*>(text), "2,0,0\n2,25,0\n2,25,1\n2,25,2\n2,105,0\n2,120,0\n");
    Rastergem::plat::GlobalFreeBlock(text);
    // This flag gives names and values where the call above gave numbers. The binary 2:0 has no
    // line here.
    ASSERT_TRUE(_rg6_IPTCGetTagList(r, &text, &size, 0x100));
    EXPECT_STREQ(static_cast<char*>(text), "Keywords, sun\nKeywords, sea\nKeywords, sky\nHeadline, Storm\nCaption, cut s\n");
    Rastergem::plat::GlobalFreeBlock(text);
    // Copy to a writer: every dataset by its length, so 2:0 keeps its binary 00 04.
    RGIptcWriter w = _rg6_IPTCWriteInit();
    ASSERT_TRUE(_rg6_IPTCCopyTagsFromInputToOutput(w, r));
    RGHGLOBAL block = nullptr;
    // With flags 7 the export holds the datasets alone. The first 7 bytes are the 5-byte header
    // and 2-byte value of 2:0, which has moved from near the end to the front.
    ASSERT_TRUE(_rg6_IPTCExport(w, &block, &size, 7));
    const Bytes bare = Block(block, size);
    EXPECT_EQ(Bytes(bare.begin(), bare.begin() + 7), (Bytes{0x1C, 2, 0, 0, 2, 0, 4}));
    _rg6_IPTCRelease(r);
    _rg6_IPTCWriteDestroy(w);
    // One caption of 4 bytes: 36 bytes exactly.
    w = _rg6_IPTCWriteInit();
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 120, "Tide", 4));
    ASSERT_TRUE(_rg6_IPTCExport(w, &block, &size, 0));
    // The parts are 14 bytes of identifier, 12 of resource header and 10 of data. The dataset
    // itself takes 5 + 4 = 9 bytes, and the resource length of 10 includes the zero that pads it
    // to an even size.
    Bytes expect = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0, '8', 'B', 'I', 'M', 4, 4, 0, 0,
                    0, 0, 0, 10, 0x1C, 2, 120, 0, 4, 'T', 'i', 'd', 'e', 0};
    EXPECT_EQ(Block(block, size), expect);
    // A tag that isn't there gives FALSE with the last error 0, so a caller can tell "nothing to
    // remove" from a real failure.
    EXPECT_FALSE(_rg6_IPTCWriteRemoveTag(w, 2, 25));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_TRUE(_rg6_IPTCWriteRemoveTag(w, 2, 120));
    // Removing the only dataset leaves the writer empty, and an empty writer can't be exported.
    EXPECT_FALSE(_rg6_IPTCExport(w, &block, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // A plain two-byte length reaches 32767. The writer takes the 40000 bytes when they are added,
    // and the refusal comes at export, so callers must check both results.
    std::string big(40000, 'x');
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 120, big.data(), uint32_t(big.size())));
    EXPECT_FALSE(_rg6_IPTCExport(w, &block, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    _rg6_IPTCWriteDestroy(w);
    // Damaged input: lengths of 2^32-1 in an extended dataset and in the resource, no datasets at all.
    const Bytes ext = {0x1C, 2, 120, 0x80, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};
    r = _rg6_IPTCInitializeFromByteArray(ext.data(), uint32_t(ext.size()), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Tag(r, 2, 120, 0), "ab");
    _rg6_IPTCRelease(r);
    // No byte of this text is the 0x1C that starts a dataset, so there is no reader at all, and
    // the error is 58.
    EXPECT_EQ(_rg6_IPTCInitializeFromByteArray("none", 4, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 58u);
}

TEST_F(Resources, IptcAndProfileWithExiftoolAndExiv2)
{
    ASSERT_TRUE(HaveTool("exiftool") && HaveTool("exiv2")) << "installed by scripts/setup";
    // Written here: IPTC in APP13 and the profile in APP2, as a photo would carry them.
    RGIptcWriter w = _rg6_IPTCWriteInit();
    // Lengths are passed without the terminating zero, and the repeated dataset 25 makes a second
    // keyword, which exiftool shows as one joined list.
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 120, "Harbour at dawn", 15));
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 25, "harbour", 7));
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 25, "boats", 5));
    ASSERT_TRUE(_rg6_IPTCWriteAddTagData(w, 2, 80, "Ada Lind", 8));
    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_IPTCExport(w, &block, &size, 0));
    _rg6_IPTCWriteDestroy(w);
    // 0xED is APP13. The block was exported with flags 0 because readers expect the Photoshop
    // identifier at the start of that marker. It is freed before the JPEG is encoded, so the list
    // has to hold its own copy.
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(block, size, 0xED));
    Rastergem::plat::GlobalFreeBlock(block);
    const Bytes icc = SrgbProfile();
    // An ICC header alone is 128 bytes, so this stops the test when the Python script produced no
    // usable profile.
    ASSERT_GT(icc.size(), 128u);
    ASSERT_TRUE(_rg6_SetOutputICCProfile(icc.data(), uint32_t(icc.size())));
    const std::string path = TempPath("res_written.jpg");
    // The encoder takes the markers and the profile from the thread, so both must be set before
    // this call.
    Save(path, SmallJpeg());
    const std::string et = Shell("exiftool -s -s -IPTC:all -ICC_Profile:ProfileDescription " + path);
    EXPECT_NE(et.find("Caption-Abstract: Harbour at dawn"), std::string::npos) << et;
    EXPECT_NE(et.find("Keywords: harbour, boats"), std::string::npos) << et;
    EXPECT_NE(et.find("By-line: Ada Lind"), std::string::npos) << et;
    EXPECT_NE(et.find("ProfileDescription: sRGB"), std::string::npos) << et;
    const std::string ex = Shell("exiv2 -q -pi " + path);
    EXPECT_NE(ex.find("Iptc.Application2.Caption"), std::string::npos) << ex;
    EXPECT_NE(ex.find("boats"), std::string::npos) << ex;
    EXPECT_NE(Shell("exiv2 -q -pS " + path).find("ICC_PROFILE"), std::string::npos);
    // Without this the next JPEG would already carry our own IPTC and profile, and the reading
    // half would no longer depend on what exiftool wrote.
    _rg6_ClearJPGOutputMarkers();
    _rg6_SetOutputICCProfile(nullptr, 0);

    // Tagged by exiftool, read here.
    const std::string tagged = TempPath("res_tagged.jpg");
    Save(tagged, SmallJpeg());
    Shell("exiftool -q -overwrite_original -Keywords=sun -Keywords=sea '-Caption-Abstract=Storm coming' "
          "-By-line=Noor '-ICC_Profile<=" + kIcc + "' " + tagged);
    Rastergem::CRGIO_File src;
    ASSERT_TRUE(src.OpenSource(tagged.c_str()));
    RGIptcReader r = _rg6_IPTCInitialize(&src, 0, 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError();
    EXPECT_EQ(Tag(r, 2, 25, 0), "sun");
    EXPECT_EQ(Tag(r, 2, 25, 1), "sea");
    EXPECT_EQ(Tag(r, 2, 120, 0), "Storm coming");
    EXPECT_EQ(Tag(r, 2, 80, 0), "Noor");
    // The IPTC reader may have moved the position in the source, so it is rewound before each
    // further read.
    ASSERT_TRUE(src.Rewind());
    RGHGLOBAL profile = nullptr;
    ASSERT_TRUE(_rg6_GetICCProfile(&src, 0, &profile, &size, 0)) << _rg6_GetLastError();
    EXPECT_EQ(Block(profile, size), icc);
    ASSERT_TRUE(src.Rewind());
    RGPsdResources m = _rg6_InitializePSDResourceManager();
    ASSERT_TRUE(_rg6_FillPSDResourceManagerFromSource(m, &src, 0, 0)) << _rg6_GetLastError();
    RGHGLOBAL data = nullptr, name = nullptr;
    uint32_t nameLength = 0;
    // 1028 is the resource that holds the IPTC datasets; this finds it through the general
    // manager, without the IPTC reader.
    ASSERT_TRUE(_rg6_GetPSDResource(m, 1028, &data, &size, &name, &nameLength));
    Rastergem::plat::GlobalFreeBlock(data);

    // Carried into a new JPEG: exiftool sees the same IPTC and profile in both.
    w = _rg6_IPTCWriteInit();
    ASSERT_TRUE(_rg6_IPTCCopyTagsFromInputToOutput(w, r));
    ASSERT_TRUE(_rg6_IPTCExport(w, &block, &size, 0));
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(block, size, 0xED));
    Rastergem::plat::GlobalFreeBlock(block);
    ASSERT_TRUE(src.Rewind());
    ASSERT_TRUE(_rg6_GetICCProfile(&src, 0, &profile, &size, 0));
    // The profile is freed before the JPEG is written, so the setting must keep its own copy, as
    // the marker list does.
    ASSERT_TRUE(_rg6_SetOutputICCProfile(profile, size));
    Rastergem::plat::GlobalFreeBlock(profile);
    const std::string carried = TempPath("res_carried.jpg");
    Save(carried, SmallJpeg());
    // Nothing lost, the binary record version included; the order follows the sorted export.
    const std::string cmd = "exiftool -s -s -IPTC:all -ICC_Profile:all ";
    EXPECT_EQ(Shell(cmd + tagged + " | sort"), Shell(cmd + carried + " | sort"));
    EXPECT_NE(Shell(cmd + carried).find("ApplicationRecordVersion: 4"), std::string::npos);
    // The two reports are compared with each other and not with a clean result: the carried file
    // may have the warnings its source had, but no others.
    const std::string validate = "exiftool -a -G1 -validate -warning ";
    EXPECT_EQ(Shell(validate + tagged), Shell(validate + carried));
    _rg6_IPTCRelease(r);
    _rg6_IPTCWriteDestroy(w);
    _rg6_DestroyPSDResourceManager(m);
    _rg6_ClearJPGOutputMarkers();
    _rg6_SetOutputICCProfile(nullptr, 0);

    // A PSD: resources set here are read by exiftool, and tagged by exiftool are read here.
    m = _rg6_InitializePSDResourceManager();
    // In a PSD both kinds of metadata are image resources: 1039 holds the ICC profile and 1028 the
    // bare IPTC datasets.
    ASSERT_TRUE(_rg6_AddPSDResource(m, 1039, icc.data(), uint32_t(icc.size()), nullptr));
    const Bytes iptc = Dataset(2, 120, "Low tide");
    ASSERT_TRUE(_rg6_AddPSDResource(m, 1028, iptc.data(), uint32_t(iptc.size()), nullptr));
    ASSERT_TRUE(_rg6_ExportPSDResourceBlock(m, &block, &size, 0));
    // The whole exported block becomes the resource section of the next PSD. It has to be set
    // before the write and is freed at once, so the setting needs its own copy.
    _rg6_SetPSDOutputResourceBlock(block, size);
    Rastergem::plat::GlobalFreeBlock(block);
    _rg6_DestroyPSDResourceManager(m);
    const Bytes rgb = MakeRGB(8, 4);
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    ASSERT_GT(_rg6_WritePSD(&d, rgb.data(), 8, 4, 24, 24, nullptr, 0), 0u);
    const std::string psd = TempPath("res.psd");
    Save(psd, Bytes(d.Data(), d.Data() + d.HighWater()));
    const std::string seen = Shell("exiftool -s -s -Caption-Abstract -ProfileDescription " + psd);
    EXPECT_NE(seen.find("Caption-Abstract: Low tide"), std::string::npos) << seen;
    EXPECT_NE(seen.find("ProfileDescription: sRGB"), std::string::npos) << seen;
    // exiftool adds a keyword to the IPTC already in the file, so reading back both "reef" and
    // "Low tide" shows that our resource was extended and not replaced.
    Shell("exiftool -q -overwrite_original -Keywords=reef " + psd);
    Rastergem::CRGIO_File ps;
    ASSERT_TRUE(ps.OpenSource(psd.c_str()));
    r = _rg6_IPTCInitialize(&ps, 0, 0);
    ASSERT_NE(r, nullptr) << _rg6_GetLastError();
    EXPECT_EQ(Tag(r, 2, 25, 0), "reef");
    EXPECT_EQ(Tag(r, 2, 120, 0), "Low tide");
    _rg6_IPTCRelease(r);
    ASSERT_TRUE(ps.Rewind());
    ASSERT_TRUE(_rg6_GetICCProfile(&ps, 0, &profile, &size, 0));
    EXPECT_EQ(Block(profile, size), icc);
    _rg6_SetPSDOutputResourceBlock(nullptr, 0);
    // The profile file goes only now, since exiftool needed it by path above.
    for (const std::string& p : {path, tagged, carried, psd, kIcc}) std::remove(p.c_str());
}

TEST_F(Resources, IptcInTiffTagIsReadAndWrittenBackThere)
{
    // exiftool keeps a TIFF's IPTC in tag 33723 (no Photoshop resources), in either byte order.
    const Bytes rgb = MakeRGB(8, 4);
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    // The same resolution goes into the first TIFF and the carried one, so that it can't cause a
    // difference between the two validation reports.
    const RGResolution res{300, 300, 2};
    ASSERT_GT(_rg6_WriteTIFF(&d, rgb.data(), 8, 4, 24, 24, nullptr, 1, &res, 0), 0u);
    const std::string plain = TempPath("iptc_plain.tif");
    Save(plain, Bytes(d.Data(), d.Data() + d.HighWater()));
    // tiffcp rewrites the file as little-endian with -L and big-endian with -B, which covers both
    // ways of reading the tag.
    for (const char* order : {"-L", "-B"}) {
        const std::string tagged = TempPath("iptc_tagged.tif"), carried = TempPath("iptc_carried.tif");
        Shell(std::string("tiffcp ") + order + " " + plain + " " + tagged);
        Shell("exiftool -q -overwrite_original -Keywords=sun -Keywords=sea '-Caption-Abstract=Storm coming' "
              "-By-line=Noor " + tagged);
        // Confirms that the IPTC really landed in tag 33723; otherwise the test could pass through
        // some other route.
        ASSERT_NE(Shell("tiffdump " + tagged).find("33723"), std::string::npos);
        const Bytes file = Load(tagged);
        Rastergem::CRGIO_Memory src;
        src.OpenSource(file.data(), uint32_t(file.size()));
        RGIptcReader r = _rg6_IPTCInitialize(&src, 0, 0);
        ASSERT_NE(r, nullptr) << order << " " << _rg6_GetLastError();
        EXPECT_EQ(Tag(r, 2, 25, 1), "sea");
        EXPECT_EQ(Tag(r, 2, 120, 0), "Storm coming");
        // The explicit length is needed: a string made from the literal alone would end at its
        // first zero and be empty.
        EXPECT_EQ(Tag(r, 2, 0, 0), std::string("\0\4", 2));

        // Back into tag 33723 of a new TIFF: exiftool sees the same IPTC and no new warning.
        RGIptcWriter w = _rg6_IPTCWriteInit();
        ASSERT_TRUE(_rg6_IPTCCopyTagsFromInputToOutput(w, r));
        RGHGLOBAL block = nullptr;
        uint32_t size = 0;
        // Flags 7 leave out the Photoshop identifier and the resource header, because this tag
        // holds the datasets directly.
        ASSERT_TRUE(_rg6_IPTCExport(w, &block, &size, 7));
        _rg6_SetTIFFBinaryTag(33723, block, size);
        Rastergem::plat::GlobalFreeBlock(block);
        _rg6_IPTCWriteDestroy(w);
        _rg6_IPTCRelease(r);
        Rastergem::CRGIO_DynamicMemory out;
        out.Open(false);
        ASSERT_GT(_rg6_WriteTIFF(&out, rgb.data(), 8, 4, 24, 24, nullptr, 1, &res, 0), 0u);
        // A null block takes the tag out of the settings again, so that no TIFF written later gets
        // it.
        _rg6_SetTIFFBinaryTag(33723, nullptr, 0);
        Save(carried, Bytes(out.Data(), out.Data() + out.HighWater()));
        const std::string cmd = "exiftool -s -s -IPTC:all ";
        EXPECT_EQ(Shell(cmd + tagged + " | sort"), Shell(cmd + carried + " | sort")) << order;
        const std::string validate = "exiftool -a -G1 -validate -warning ";
        EXPECT_EQ(Shell(validate + tagged), Shell(validate + carried)) << order;
    }
}

TEST_F(Resources, PngTextsSurviveAReadWriteCycle)
{
    ASSERT_TRUE(HaveTool("exiftool"));
    const std::string src = TempPath("res_texts.png"), out = TempPath("res_texts_out.png");
    // The three calls give the three kinds of PNG text: plain, compressed (zip=True) and
    // international, the last one carrying XMP.
    Shell("/usr/bin/python3 -c \"from PIL import Image, PngImagePlugin; i=PngImagePlugin.PngInfo(); "
          "i.add_text('Title','Quay'); i.add_text('Comment','long '*30, zip=True); "
          "i.add_itxt('XML:com.adobe.xmp','<x:xmpmeta xmlns:x=\\\"adobe:ns:meta/\\\"/>'); "
          "Image.new('RGB',(8,4),(10,20,30)).save('" + src + "', pnginfo=i)\"");
    Rastergem::CRGIO_File f;
    ASSERT_TRUE(f.OpenSource(src.c_str()));
    ASSERT_TRUE(_rg6_PNGReadPNGText(&f, 0));
    ASSERT_EQ(_rg6_GetPNGInputTextCount(), 3u);
    // Reading fills the input list, while the writer uses the output list. Without this copy the
    // new file would have no texts.
    _rg6_CopyPNGInputMetadataToOutputMetadata();
    ASSERT_TRUE(f.Rewind());
    uint32_t w = 0, h = 0;
    void* px = _rg6_ReadPNG(&f, &w, &h, 24, nullptr, 0);
    ASSERT_NE(px, nullptr);
    Rastergem::CRGIO_File o;
    ASSERT_TRUE(o.OpenDest(out.c_str(), false));
    ASSERT_GT(_rg6_WritePNG(&o, static_cast<uint8_t*>(px), w, h, w * 3, 8, 0, nullptr, 2, 0, nullptr, 16), 0u);
    // The file is closed before exiftool opens it, so that all the written data is there to be
    // read.
    o.Close();
    Rastergem::plat::GlobalFreeBlock(px);
    const std::string cmd = "exiftool -s -s -PNG:Title -PNG:Comment -XMP:all ";
    const std::string before = Shell(cmd + src), after = Shell(cmd + out);
    // Two empty reports would also be equal, so the title is checked in the source first.
    EXPECT_NE(before.find("Title: Quay"), std::string::npos) << before;
    EXPECT_EQ(before, after);
    std::remove(src.c_str());
    std::remove(out.c_str());
}

TEST_F(Resources, PngTextsAfterTheImageDataAreRead)
{
    // Texts written here, then moved behind the image data (where PNG allows them, and where many
    // writers put XMP); read, copied and written again, exiftool sees the same texts and warnings.
    ASSERT_TRUE(HaveTool("exiftool"));
    const std::string xmp =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt>"
        "<rdf:li xml:lang='x-default'>Quay at dusk</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
        "</x:xmpmeta>";
    const Bytes rgb = MakeRGB(40, 30);
    // The value goes into the lowest bit of the write flags, so the reader has to get past both
    // plain and interlaced image data to reach the texts.
    for (const uint32_t interlace : {0u, 1u}) {
        const std::string src = TempPath("res_late.png"), out = TempPath("res_late_out.png");
        // The round before ends with three texts in the output list. Left there, they would be
        // written along with the new ones, and the script below would count more than 3.
        _rg6_ThreadExit();
        ASSERT_TRUE(_rg6_AddPNGOutputText("Quay", "Title", 0));
        ASSERT_TRUE(_rg6_AddPNGOutputText(std::string(200, 'w').c_str(), "Comment", 1));
        ASSERT_TRUE(_rg6_AddPNGOutputText(xmp.c_str(), "XML:com.adobe.xmp", 0));
        Rastergem::CRGIO_DynamicMemory d;
        d.Open(false);
        ASSERT_GT(_rg6_WritePNG(&d, rgb.data(), 40, 30, 120, 8, 0, nullptr, 2, 0, nullptr, 16 | interlace), 0u);
        Save(src, Bytes(d.Data(), d.Data() + d.HighWater()));
        // A chunk is 12 + n bytes: length, type, n bytes of data and checksum. Whole chunks are
        // moved, so the checksums stay right, and the texts go just before IEND, which must remain
        // last.
        const std::string moved = Shell(
            "/usr/bin/python3 -c \"import struct\n"
            "b=open('" + src + "','rb').read(); p=8; head=[]; late=[]; tail=b''\n"
            "while p < len(b):\n"
            "  n=struct.unpack('>I',b[p:p+4])[0]; c=b[p:p+12+n]; t=c[4:8]; p+=12+n\n"
            "  if t in (b'tEXt',b'zTXt',b'iTXt'): late.append(c)\n"
            "  elif t==b'IEND': tail=c\n"
            "  else: head.append(c)\n"
            "open('" + src + "','wb').write(b[:8]+b''.join(head)+b''.join(late)+tail); print(len(late))\"");
        ASSERT_EQ(moved, "3\n");
        const std::string check = Shell("pngcheck " + src + " 2>&1");
        ASSERT_EQ(check.rfind("OK", 0), 0u) << check;
        // The texts set above are still in the output list. Unless they are cleared, the second
        // file could match even if nothing had been read.
        _rg6_ClearPNGOutputText();

        const Bytes file = Load(src);
        Rastergem::CRGIO_Memory f;
        f.OpenSource(file.data(), uint32_t(file.size()));
        ASSERT_TRUE(_rg6_PNGReadPNGText(&f, 0)) << _rg6_GetLastError();
        ASSERT_EQ(_rg6_GetPNGInputTextCount(), 3u) << "interlace " << interlace;
        RGHGLOBAL key = nullptr, text = nullptr;
        // The start value 9 is neither 0 nor 1, so the check below passes only if the call really
        // sets the flag.
        uint32_t compressed = 9;
        ASSERT_TRUE(_rg6_GetPNGInputText(1, &key, &text, &compressed));
        EXPECT_STREQ(static_cast<char*>(key), "Comment");
        EXPECT_EQ(compressed, 1u);
        Rastergem::plat::GlobalFreeBlock(key);
        Rastergem::plat::GlobalFreeBlock(text);
        _rg6_CopyPNGInputMetadataToOutputMetadata();
        Rastergem::CRGIO_DynamicMemory o;
        o.Open(false);
        ASSERT_GT(_rg6_WritePNG(&o, rgb.data(), 40, 30, 120, 8, 0, nullptr, 2, 0, nullptr, 16), 0u);
        Save(out, Bytes(o.Data(), o.Data() + o.HighWater()));
        const std::string cmd = "exiftool -s -s -PNG:Title -PNG:Comment -XMP:all ";
        const std::string before = Shell(cmd + src), after = Shell(cmd + out);
        // The PNG title is just "Quay", so this longer one can only come from the XMP and shows
        // that it was in the source.
        EXPECT_NE(before.find("Title: Quay at dusk"), std::string::npos) << before;
        EXPECT_EQ(before, after);
        // The source's own warning (texts after IDAT) goes; nothing new comes.
        EXPECT_EQ(Shell("exiftool -a -G1 -validate -warning " + out), "[ExifTool]      Validate                        : OK\n");
        std::remove(src.c_str());
        std::remove(out.c_str());
    }
}

TEST_F(Resources, ProfileBytesAndSources)
{
    // A profile is handed over as its bytes: a header size and a tag table that point past its end
    // (which only a colour engine would read) travel unchanged through JPEG and TIFF.
    Bytes p(200, 0x5A);
    // The first four bytes of an ICC header give the profile's size and the four at 128 the number
    // of tags. Both become 0xFFFFFFFF in a profile of 200 bytes, so the length passed to the call
    // has to be the one used.
    std::memset(p.data(), 0xFF, 4);
    std::memcpy(&p[36], "acsp", 4);
    std::memset(&p[128], 0xFF, 4);
    ASSERT_TRUE(_rg6_SetOutputICCProfile(p.data(), uint32_t(p.size())));
    // The one profile setting serves both writers, so it is made once before the loop.
    for (const bool tiff : {false, true}) {
        Bytes file;
        if (tiff) {
            Rastergem::CRGIO_DynamicMemory d;
            d.Open(false);
            const Bytes rgb = MakeRGB(8, 4);
            ASSERT_GT(_rg6_WriteTIFF(&d, rgb.data(), 8, 4, 24, 24, nullptr, 1, nullptr, 0), 0u);
            file.assign(d.Data(), d.Data() + d.HighWater());
        } else {
            file = SmallJpeg();
        }
        Rastergem::CRGIO_Memory in;
        in.OpenSource(file.data(), uint32_t(file.size()));
        RGHGLOBAL got = nullptr;
        uint32_t n = 0;
        ASSERT_TRUE(_rg6_GetICCProfile(&in, 0, &got, &n, 0)) << (tiff ? "TIFF " : "JPEG ") << _rg6_GetLastError();
        EXPECT_EQ(Block(got, n), p) << (tiff ? "TIFF" : "JPEG");
    }
    // Cleared so that the next JPEG really has no profile.
    _rg6_SetOutputICCProfile(nullptr, 0);
    // A JPEG without a profile: FALSE with 0; a BMP: 5.
    const Bytes jpeg = SmallJpeg();
    Rastergem::CRGIO_Memory src;
    src.OpenSource(jpeg.data(), uint32_t(jpeg.size()));
    RGHGLOBAL h = nullptr;
    uint32_t size = 0;
    // A format that could hold a profile but has none isn't an error, so the last error is 0. The
    // BMP and the null source below give 5.
    EXPECT_FALSE(_rg6_GetICCProfile(&src, 0, &h, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // Only the two signature letters are filled in, so the refusal has to come from recognising
    // the format.
    Bytes bmp(60, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    src.OpenSource(bmp.data(), uint32_t(bmp.size()));
    EXPECT_FALSE(_rg6_GetICCProfile(&src, 0, &h, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_GetICCProfile(nullptr, 0, &h, &size, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

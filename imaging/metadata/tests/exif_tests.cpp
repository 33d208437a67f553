// EXIF tag model, parser bounds, reader queries and writer layout; exiftool
// reads back a block the writer made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/io.h"
#include "core/rgexception.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "metadata/exif.h"
#include "rastergem_metadata.h"

using namespace Rastergem;
using namespace Rastergem::CRGEXIFData;
using jpegtest::Bytes;

namespace {

// Checks the EXIF code from single tags up to whole files. The tag tests call AddValues, GetText
// and Write directly; the parser test feeds blocks laid out by hand with Block; the round trips
// fill a writer, read its block back and compare. The export tests go through the _rg6_ functions
// and JPEG files in memory, then let exiftool judge the result if it is installed. Blocks returned
// by the library are freed by the test that asked for them.
template <class T, class V>
std::string Text(const std::vector<V>& values, bool decimal = false)
{
    T tag;
    tag.AddValues(values.data(), uint32_t(values.size()), false);
    std::string s;
    return tag.GetText(s, decimal);
}

// A little-endian block builder: header, then IFD entries the test lays out.
struct Block {
    // Four lead bytes, the Exif identifier and a TIFF header. Offsets inside the block count from
    // the 'I' at index 10, so the first IFD, at offset 8, starts at index 18, which is where the
    // first U16 or Entry call appends.
    Bytes b = Bytes{0, 0, 0, 0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0};
    void U16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    // One 12-byte IFD entry. The value field holds the value itself if it fits in 4 bytes,
    // otherwise its offset from the TIFF header.
    void Entry(uint16_t id, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(id);
        U16(type);
        U32(count);
        U32(value);
    }
};

}  // namespace

TEST(ExifTags, TextRendering)
{
    EXPECT_EQ((Text<CEXIFTagU8, uint8_t>({0x0F, 0x10, 0xFF})), "x0f, x10, xff");
    // A zero denominator must not be divided by: as a decimal it reads 0.0, as a fraction it is
    // printed as it stands.
    EXPECT_EQ((Text<CEXIFTagURat, URational>({{1, 0}}, true)), "0.0");
    EXPECT_EQ((Text<CEXIFTagURat, URational>({{1, 0}})), "1/0");
    EXPECT_EQ((Text<CEXIFTagURat, URational>({{1, 3}}, true)), "0.33333");
    EXPECT_EQ((Text<CEXIFTagSRat, SRational>({{-1, 3}})), "-1/3");
    EXPECT_EQ((Text<CEXIFTagSRat, SRational>({{-1, 3}}, true)), "-0.33333");
    // The value is above the signed 32-bit maximum, so a signed conversion would show up as a
    // negative number.
    EXPECT_EQ((Text<CEXIFTagU32, uint32_t>({3000000000u})), "3000000000");
    EXPECT_EQ((Text<CEXIFTagI16, int16_t>({-2, 7})), "-2, 7");
}

TEST(ExifTags, InlineAndOutOfLineWrites)
{
    uint8_t block[64] = {};
    uint32_t extra = 0;
    CEXIFTagU16 two;
    const uint16_t v2[] = {0x1122, 0x3344};
    two.tagId = 258;
    two.AddValues(v2, 2, false);
    // Two SHORTs are 4 bytes and fit into the value field, so only the 12-byte entry is written
    // and extra stays 0. The field reads 22 11 44 33, which the checks at 8 and 11 sample.
    EXPECT_EQ(two.Write(block, 0, 32, 64, extra, false), 12u);
    EXPECT_EQ(extra, 0u);
    EXPECT_EQ(block[8], 0x22);
    EXPECT_EQ(block[11], 0x33);

    CEXIFTagU16 three;
    const uint16_t v3[] = {1, 2, 3};
    three.AddValues(v3, 3, true);  // stored big-endian: each element swapped
    EXPECT_EQ(three.values[0], 0x0100);
    // Three SHORTs need 6 bytes, too many for the value field: 12 for the entry plus 6 elsewhere
    // make 18. The field at 12 + 8 then holds the offset 40 that was passed in.
    EXPECT_EQ(three.Write(block, 12, 40, 64, extra, false), 18u);
    EXPECT_EQ(block[12 + 8], 40);
    EXPECT_EQ(extra, 6u);

    CEXIFTagASCII ab;
    ab.AddValues("ab", 3, false);
    // The size is the true 3 bytes including the zero, while the value field is filled up to 4
    // with another zero.
    EXPECT_EQ(ab.GetExtraSize(), 3u);
    ab.Write(block, 24, 50, 64, extra, false);
    EXPECT_EQ(std::memcmp(block + 32, "ab\0\0", 4), 0);

    CEXIFTagASCII two_texts;
    // Neither text brings a terminator (counts 1 and 2), so AddValues must add one to each: 2 + 3
    // = 5 bytes.
    two_texts.AddValues("a", 1, false);
    two_texts.AddValues("bc", 2, false);
    void* h = nullptr;
    uint32_t n = 0;
    two_texts.GetData(h, n);
    ASSERT_EQ(n, 5u);
    EXPECT_EQ(std::memcmp(h, "a\0bc\0", 5), 0);
    plat::GlobalFreeBlock(h);

    CEXIFTagU8 undef;
    undef.fieldType = 1;
    // The tag stays a BYTE in memory, but the type field at offset 2 of the entry is written as 7,
    // UNDEFINED.
    undef.writeAsUndefined = 1;
    undef.AddValues("xy", 2, false);
    undef.Write(block, 0, 0, 64, extra, false);
    EXPECT_EQ(block[2], 7);

    CEXIFTagR8 big;
    const double d = 1.5;
    big.AddValues(&d, 1, false);
    // A double takes 8 bytes; from offset 60 it would end at 68 in a block of 64.
    EXPECT_THROW(big.Write(block, 0, 60, 64, extra, false), Rastergem::RGException) << "past the block";
}

TEST(ExifTags, ListReplaceKeepsOrder)
{
    EXIFTagList list;
    for (uint16_t id : {5, 9}) {
        // The list takes ownership of the tag, as the get() below shows, so nothing is deleted
        // here.
        auto* t = new CEXIFTagU16;
        t->tagId = id;
        AddTagToList(list, t);
    }
    auto* again = new CEXIFTagU32;
    again->tagId = 5;
    AddTagToList(list, again);
    ASSERT_EQ(list.size(), 2u);
    // A tag with an id already present removes the old one and goes to the end, so 5, 9 becomes 9,
    // 5 and not 5, 9 with a new first element.
    EXPECT_EQ(list[0]->tagId, 9);
    EXPECT_EQ(list[1].get(), again);
    // Removing an id that is not in the list still counts as success.
    EXPECT_TRUE(RemoveTagFromList(list, 77));
}

TEST(ExifWriter, LayoutOfTheSmallestBlock)
{
    CRGEXIFWriter w(0);
    const uint16_t one = 1;
    ASSERT_TRUE(w.AddTag(274, 3, 1, &one, 0, 0));
    // The fifth argument picks the IFD: 0 is IFD0, 1 IFD1, 2 Exif, 3 Interop and 4 GPS.
    ASSERT_TRUE(w.AddTag(40961, 3, 1, &one, 2, 0));
    void* h = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(w.WriteTags(h, size, 0));
    // 10 lead bytes, 8 of TIFF header, IFD0 with 2 + 2 * 12 + 4 = 30, the Exif IFD with 2 + 12 + 4
    // = 18 and two closing zero bytes: 10 + 8 + 30 + 18 + 2 = 68.
    ASSERT_EQ(size, 68u);
    // Past the lead bytes, so that the indexes below are the TIFF offsets. IFD0 is at 8, its
    // entries are at 10 and 22, and the Exif IFD follows at 8 + 30 = 38.
    const uint8_t* b = static_cast<const uint8_t*>(h) + 10;
    EXPECT_EQ(b[8], 2) << "IFD0 holds Orientation and the Exif link";
    EXPECT_EQ(b[10] | b[11] << 8, 274);
    EXPECT_EQ(b[22] | b[23] << 8, 34665);
    EXPECT_EQ(b[30], 38) << "the link points at the Exif IFD";
    EXPECT_EQ(b[38], 1);
    EXPECT_EQ(b[56] | b[57], 0);
    plat::GlobalFreeBlock(h);

    const char* make = "Canon";
    ASSERT_TRUE(w.AddTag(271, 2, 1, make, 0, 0));
    // For text the count passed in is 1, yet the stored count is the number of bytes: five letters
    // and the zero.
    EXPECT_EQ(FindTagInList(w.ifd0, 271)->count, 6u);
    EXPECT_TRUE(w.AddTag(999, 3, 1, nullptr, 0, 0)) << "removing an absent tag";

    CRGEXIFWriter empty(0);
    ASSERT_TRUE(empty.AddTag(274, 3, 1, &one, 0, 0));
    // A writer that has only IFD0 tags does not produce a block: it fails with code 80.
    EXPECT_FALSE(empty.WriteTags(h, size, 0));
    EXPECT_EQ(empty.error, 80u);
}

TEST(ExifReader, WriterBlocksReadBackInBothByteOrders)
{
    // 0 writes little-endian (II), 1 big-endian (MM). The reader has to find out by itself, which
    // the bigEndian check confirms.
    for (uint32_t order : {0u, 1u}) {
        CRGEXIFWriter w(order);
        const uint16_t orientation = 6;
        const URational exposure{1, 250};
        const uint8_t version[4] = {'0', '2', '3', '0'};
        const uint8_t gpsVersion[4] = {2, 2, 0, 0};
        ASSERT_TRUE(w.AddTag(271, 2, 1, "Canon", 0, 0));
        ASSERT_TRUE(w.AddTag(274, 3, 1, &orientation, 0, 0));
        ASSERT_TRUE(w.AddTag(33434, 5, 1, &exposure, 2, 0));
        ASSERT_TRUE(w.AddTag(36864, 7, 4, version, 2, 0));
        ASSERT_TRUE(w.AddTag(0, 1, 4, gpsVersion, 4, 0));
        std::vector<uint8_t> thumb(5000, 0x5A);
        ASSERT_TRUE(w.SetThumbnail(thumb.data(), uint32_t(thumb.size())));
        void* h = nullptr;
        uint32_t size = 0;
        ASSERT_TRUE(w.WriteTags(h, size, order));

        CRGEXIFReader r;
        // Flag 1 asks for the thumbnail; without it the thumbnail checks further down would have
        // nothing to look at.
        ASSERT_TRUE(r.ReadFromBytes(static_cast<uint8_t*>(h), size, 1)) << r.error;
        EXPECT_EQ(r.error, 0u);
        EXPECT_EQ(r.bigEndian, order);
        std::string s;
        // The second argument is a mask of the IFDs to search, and 63 has the bits of all of them
        // set.
        EXPECT_TRUE(r.FindTag(274, 63, s, false));
        EXPECT_EQ(s, "6");
        EXPECT_TRUE(r.FindTag(33434, 63, s, false));
        EXPECT_EQ(s, "1/250");
        EXPECT_TRUE(r.FindTag(33434, 63, s, true));
        // The decimal form has five places, so 1/250 is padded to 0.00400.
        EXPECT_EQ(s, "0.00400");
        EXPECT_TRUE(r.FindTag(0, kExifMaskGps, s, false));
        EXPECT_EQ(s, "x02, x02, x00, x00");
        EXPECT_TRUE(r.FindTag(36864, kExifMaskExif, s, false));
        EXPECT_EQ(s, "x30, x32, x33, x30");
        // With mask 0 no IFD is searched, so even a tag that exists is reported as missing, with
        // code 57.
        EXPECT_FALSE(r.FindTag(274, 0, s, false));
        EXPECT_EQ(r.error, 57u);
        ASSERT_EQ(r.thumbnailSize, 5000u);
        EXPECT_EQ(static_cast<uint8_t*>(r.thumbnail)[4999], 0x5A);
        EXPECT_TRUE(r.GetTagList(s, 0x201, false));
        // 0x010F is 271. Type 2 and count 6 follow, then the name and the text without its zero
        // byte.
        EXPECT_NE(s.find("0x010F, 2, 6, Make, Canon\n"), std::string::npos) << s;
        void* records = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(r.GetTagListData(records, count, 1));
        // Mask 1 selects IFD0 alone, so there must be one record for each of its tags.
        EXPECT_EQ(count, r.ifd0.size());
        plat::GlobalFreeBlock(records);
        plat::GlobalFreeBlock(h);
    }
}

namespace {

// A maker note with its own TIFF header ("MM"), so that its offsets survive a
// move: two inline entries, one out-of-line text, and an odd length.
Bytes NikonNote()
{
    // Ten bytes of maker prefix, then a TIFF header of its own whose IFD is at offset 8 from the
    // 'M'. The whole note is 10 + 8 + 2 + 36 + 4 + 8 + 1 = 69 bytes.
    Bytes n{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8};
    auto u16 = [&](uint16_t v) { n.insert(n.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto u32 = [&](uint32_t v) { n.insert(n.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); };
    u16(3);
    u16(1), u16(7), u32(4), n.insert(n.end(), {'0', '2', '1', '0'});
    // Two SHORTs in one value field: 200 written as a big-endian 32-bit number is the pair 0, 200
    // that the round trip expects.
    u16(2), u16(3), u32(2), u32(200);
    // The text does not fit inline. Its offset is header 8, count 2, three entries 36 and next
    // link 4, which makes 50 from the note's own header.
    u16(4), u16(2), u32(8), u32(8 + 2 + 36 + 4);
    u32(0);
    // Length 8 takes the literal's terminating zero along with its 7 characters.
    for (char c : std::string("FINE   ", 8)) n.push_back(uint8_t(c));
    n.push_back(0x55);
    return n;
}

// Tags of every IFD and most field types; odd-length values between them, and
// in IFD1 the out-of-line YResolution as its last value.
void FillWriter(CRGEXIFWriter& w, bool thumbnail, const Bytes& note)
{
    // SHORT values are passed by address and so need variables of exactly 16 bits; a plain int
    // would give the wrong bytes on a big-endian machine.
    const uint16_t six = 6, inches = 2, iso = 200, jpeg = 6;
    const URational res300{300, 1}, res72{72, 1}, exposure{1, 250}, fnumber{56, 10};
    const URational latitude[3] = {{48, 1}, {8, 1}, {1234, 100}};
    const SRational bias{-1, 3};
    const double gamma = 2.2;
    const uint8_t version[4] = {'0', '2', '3', '0'}, gpsVersion[4] = {2, 2, 0, 0};
    // The first 8 bytes name the character code and the text follows, which gives an odd total of
    // 11.
    const uint8_t comment[11] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'i', '!'};
    const uint8_t interopVersion[4] = {'0', '1', '0', '0'};
    ASSERT_TRUE(w.AddTag(271, 2, 1, "NIKON", 0, 0));
    ASSERT_TRUE(w.AddTag(272, 2, 1, "D1 Odd", 0, 0));
    ASSERT_TRUE(w.AddTag(274, 3, 1, &six, 0, 0));
    ASSERT_TRUE(w.AddTag(282, 5, 1, &res300, 0, 0));
    ASSERT_TRUE(w.AddTag(283, 5, 1, &res300, 0, 0));
    ASSERT_TRUE(w.AddTag(296, 3, 1, &inches, 0, 0));
    ASSERT_TRUE(w.AddTag(305, 2, 1, "rg", 0, 0));
    ASSERT_TRUE(w.AddTag(306, 2, 1, "2024:05:01 10:00:00", 0, 0));
    ASSERT_TRUE(w.AddTag(33434, 5, 1, &exposure, 2, 0));
    ASSERT_TRUE(w.AddTag(33437, 5, 1, &fnumber, 2, 0));
    ASSERT_TRUE(w.AddTag(34855, 3, 1, &iso, 2, 0));
    ASSERT_TRUE(w.AddTag(36864, 7, 4, version, 2, 0));
    ASSERT_TRUE(w.AddTag(36867, 2, 1, "2024:05:01 10:00:00", 2, 0));
    ASSERT_TRUE(w.AddTag(37380, 10, 1, &bias, 2, 0));
    // The note has 69 bytes, so the value after it lands on an even offset only if the writer
    // pads.
    ASSERT_TRUE(w.AddTag(37500, 7, uint32_t(note.size()), note.data(), 2, 0));
    ASSERT_TRUE(w.AddTag(37510, 7, sizeof comment, comment, 2, 0));
    ASSERT_TRUE(w.AddTag(42240, 12, 1, &gamma, 2, 0));  // Gamma, a DOUBLE
    ASSERT_TRUE(w.AddTag(1, 2, 1, "R98", 3, 0));
    ASSERT_TRUE(w.AddTag(2, 7, 4, interopVersion, 3, 0));
    ASSERT_TRUE(w.AddTag(0, 1, 4, gpsVersion, 4, 0));
    ASSERT_TRUE(w.AddTag(1, 2, 1, "N", 4, 0));
    ASSERT_TRUE(w.AddTag(2, 5, 3, latitude, 4, 0));
    ASSERT_TRUE(w.AddTag(18, 2, 1, "WGS-84", 4, 0));
    ASSERT_TRUE(w.AddTag(259, 3, 1, &jpeg, 1, 0));
    ASSERT_TRUE(w.AddTag(282, 5, 1, &res72, 1, 0));
    ASSERT_TRUE(w.AddTag(283, 5, 1, &res72, 1, 0));
    if (thumbnail) {
        // A thumbnail of odd length: nothing follows it.
        Bytes thumb(1001, 0x5A);
        // The first two bytes are a JPEG's start marker; the rest of the thumbnail is filler.
        thumb[0] = 0xFF;
        thumb[1] = 0xD8;
        ASSERT_TRUE(w.SetThumbnail(thumb.data(), uint32_t(thumb.size())));
    }
}

void ExpectSameTags(const EXIFTagList& want, const EXIFTagList& got, const std::string& what)
{
    // An ASSERT here leaves only this helper, not the calling test. It is needed because the loop
    // indexes both lists by the length of want.
    ASSERT_EQ(got.size(), want.size()) << what;
    std::string a, b;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(what + " tag " + std::to_string(want[i]->tagId));
        EXPECT_EQ(got[i]->tagId, want[i]->tagId);
        EXPECT_EQ(got[i]->fieldType, want[i]->fieldType);
        EXPECT_EQ(got[i]->count, want[i]->count);
        EXPECT_EQ(got[i]->GetText(a, false), want[i]->GetText(b, false));
        // Only values longer than 4 bytes lie outside the entry; for shorter ones rawValue is no
        // offset and its parity means nothing.
        if (got[i]->GetExtraSize() > 4) {
            EXPECT_EQ(got[i]->rawValue % 2, 0u) << "odd value offset";
        }
    }
}

}  // namespace

// Write, read back, write again: every tag comes back (the last value of a
// block without thumbnail ends on its last byte), and the second block is the
// first byte for byte.
TEST(ExifRoundTrip, WriteReadKeepsEveryTag)
{
    const Bytes note = NikonNote();
    for (uint32_t order : {0u, 1u})
        for (bool thumbnail : {false, true}) {
            SCOPED_TRACE(std::string(order ? "MM" : "II") + (thumbnail ? " with thumbnail" : " without thumbnail"));
            CRGEXIFWriter w(order);
            FillWriter(w, thumbnail, note);
            void* h = nullptr;
            uint32_t size = 0;
            ASSERT_TRUE(w.WriteTags(h, size, order)) << w.error;
            // Copied out before the block is freed, as both the reader and the final comparison
            // still need the bytes.
            const Bytes first(static_cast<uint8_t*>(h), static_cast<uint8_t*>(h) + size);
            plat::GlobalFreeBlock(h);
            // The 1001-byte thumbnail comes last with no padding after it, so it makes the size
            // odd. Without it the block ends on an even size.
            EXPECT_EQ(size % 2, thumbnail ? 1u : 0u);

            CRGEXIFReader r;
            // Without a thumbnail in the block the flag is left out, because asking for one that
            // is missing sets code 65 and the check for error 0 would fail.
            const uint32_t flags = kExifReadMakerNote | (thumbnail ? uint32_t(kExifReadThumbnail) : 0u);
            ASSERT_TRUE(r.ReadFromBytes(first.data(), size, flags));
            EXPECT_EQ(r.error, 0u);
            ExpectSameTags(w.ifd0, r.ifd0, "IFD0");
            ExpectSameTags(w.exif, r.exif, "Exif");
            ExpectSameTags(w.interop, r.interop, "Interop");
            ExpectSameTags(w.gps, r.gps, "GPS");
            ExpectSameTags(w.ifd1, r.ifd1, "IFD1");
            // The three entries of NikonNote. Entry 4 is the telling one: its text is found only
            // if the offset is taken from the note's own header.
            ASSERT_EQ(r.maker.size(), 3u);
            std::string s;
            EXPECT_TRUE(r.FindTag(2, kExifMaskMaker, s, false));
            EXPECT_EQ(s, "0, 200");
            EXPECT_TRUE(r.FindTag(4, kExifMaskMaker, s, false));
            EXPECT_EQ(s, "FINE   ");
            if (thumbnail) {
                ASSERT_EQ(r.thumbnailSize, 1001u);
                EXPECT_EQ(static_cast<uint8_t*>(r.thumbnail)[1000], 0x5A);
            }

            // Created with order 0 in both passes, so for MM the match at the end also shows that
            // the constructor's order does not decide the result.
            CRGEXIFWriter again(0);
            ASSERT_TRUE(again.CopyTags(r));
            ASSERT_TRUE(again.WriteTags(h, size, order)) << again.error;
            const Bytes second(static_cast<uint8_t*>(h), static_cast<uint8_t*>(h) + size);
            plat::GlobalFreeBlock(h);
            EXPECT_EQ(second, first);
        }
}

TEST(ExifParser, StaysInsideItsBlock)
{
    CRGEXIFReader r;
    // One byte short of the 10 that the lead bytes and the identifier take.
    const uint8_t nine[9] = {0, 0, 0, 0, 'E', 'x', 'i', 'f', 0};
    EXPECT_FALSE(r.ReadFromBytes(nine, 9, 0));
    EXPECT_EQ(r.error, 56u);
    Block lower;
    // The rest of the block is a valid empty IFD, so the lower-case identifier is the only
    // possible reason for the refusal.
    std::memcpy(lower.b.data() + 4, "exif", 4);
    lower.U16(0);
    lower.U32(0);
    EXPECT_FALSE(r.ReadFromBytes(lower.b.data(), uint32_t(lower.b.size()), 0));
    EXPECT_EQ(r.error, 56u);

    // An out-of-line SHORT x 10 (20 bytes): taken when it ends a byte before the block's end or on its last
    // byte, skipped when it reaches one byte past it.
    for (int spare : {1, 0, -1}) {
        Block k;
        k.U16(1);
        // The value offset is header 8, count 2, one entry 12 and next link 4, that is 26. The 20
        // bytes then end at 46, or index 56 of the block, which is its size when spare is 0.
        k.Entry(258, 3, 10, 8 + 2 + 12 + 4);
        k.U32(0);
        k.b.resize(k.b.size() + 20 + spare, 7);
        CRGEXIFReader rr;
        // A value that reaches outside drops its own tag, while the read as a whole still
        // succeeds.
        ASSERT_TRUE(rr.ReadFromBytes(k.b.data(), uint32_t(k.b.size()), 0));
        EXPECT_EQ(rr.ifd0.size(), spare >= 0 ? 1u : 0u) << spare;
    }

    // A maker note that is the block's last value, whose own last entry's value ends on the last byte too.
    {
        Block f;
        f.U16(2);
        // IFD0 ends at 8 + 2 + 24 + 4 = 38, where the 9 bytes of the maker name go; the note
        // follows at 47.
        f.Entry(271, 2, 9, 38);
        // The note is 8 for its signature, 4 for the IFD offset, 2 + 12 + 4 for the IFD and 8 for
        // the text, 38 in all. It ends at 47 + 38 = 85, or index 95, the size asserted below.
        f.Entry(37500, 7, 38, 47);
        f.U32(0);
        for (char c : std::string("FUJIFILM", 9)) f.b.push_back(uint8_t(c));
        for (char c : std::string("FUJIFILM")) f.b.push_back(uint8_t(c));
        // The note's IFD starts 12 bytes into the note, after the signature and this field.
        f.U32(12);
        f.U16(1);
        // 30 is IFD offset 12, count 2, one entry 12 and next link 4. Measured from the TIFF
        // header instead, it would fall inside IFD0.
        f.Entry(0x1000, 2, 8, 30);  // Quality, offset from the maker note's start
        f.U32(0);
        for (char c : std::string("NORMAL ", 8)) f.b.push_back(uint8_t(c));
        ASSERT_EQ(f.b.size(), 95u);
        CRGEXIFReader rf;
        ASSERT_TRUE(rf.ReadFromBytes(f.b.data(), uint32_t(f.b.size()), kExifReadMakerNote));
        ASSERT_EQ(rf.ifd0.size(), 2u);
        ASSERT_EQ(rf.maker.size(), 1u);
        std::string q;
        EXPECT_TRUE(rf.FindTag(0x1000, kExifMaskMaker, q, false));
        EXPECT_EQ(q, "NORMAL ");
    }

    // IFD1 and the Exif and GPS links pointing back at IFD0: each IFD is walked once.
    Block loop;
    loop.U16(3);
    loop.Entry(34665, 4, 1, 8);
    loop.Entry(34853, 4, 1, 8);
    loop.Entry(271, 2, 60000, 0x7FFFFFF0);  // count and offset far outside: skipped
    loop.U32(8);
    loop.b.resize(loop.b.size() + 4, 0);
    CRGEXIFReader rl;
    ASSERT_TRUE(rl.ReadFromBytes(loop.b.data(), uint32_t(loop.b.size()), 0));
    // The two link tags stay in the list even though their targets are not followed; the oversized
    // text is the one that is missing.
    EXPECT_EQ(rl.ifd0.size(), 2u);
    EXPECT_TRUE(rl.ifd1.empty());
    EXPECT_TRUE(rl.exif.empty());

    // An id without a name yields the hexadecimal form with a leading space.
    EXPECT_EQ(CRGRawEXIFParse::GetTagName(31, 5, 0), " Unknown Tag 0x001F");
    EXPECT_EQ(CRGRawEXIFParse::GetTagName(33434, 2, 0), "ExposureTime");

    // A thumbnail offset of 0 is refused; the load still succeeds with 65.
    Block t;
    t.U16(0);
    // IFD0 is empty, so IFD1 follows its count and link at 8 + 2 + 4 = 14.
    t.U32(8 + 2 + 4);
    t.U16(2);
    t.Entry(513, 4, 1, 0);
    t.Entry(514, 4, 1, 10);
    t.U32(0);
    t.b.resize(t.b.size() + 12, 0);
    CRGEXIFReader rt;
    EXPECT_TRUE(rt.ReadFromBytes(t.b.data(), uint32_t(t.b.size()), 1));
    EXPECT_EQ(rt.error, 65u);
    // Both thumbnail tags are still listed; only the picture they describe is refused.
    EXPECT_EQ(rt.ifd1.size(), 2u);
}

TEST(ExifExports, ReaderFromJpegsAndByteArrays)
{
    using namespace jpegtest;
    // The test needs a JPEG without any APP1 marker first, so it starts from a thread exit and
    // adds markers only after that file is encoded.
    _rg6_ThreadExit();
    const Bytes plain = Encode(MakeRGB(16, 16), 16, 16, 24);
    CRGIO_Memory src;
    ASSERT_TRUE(src.OpenSource(plain.data(), uint32_t(plain.size())));
    // A null reader with code 0 says that there was nothing to read. Compare the XMP case below,
    // where an APP1 marker is found but none holds EXIF, and the code is 56.
    EXPECT_EQ(_rg6_EXIFCreateReader(&src, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 0u) << "no APP1 marker";

    const char xmp[] = "http://ns.adobe.com/xap/1.0/";
    // Output markers stay registered after an Encode, so this one is also in the file called both,
    // ahead of the EXIF marker.
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(xmp, sizeof xmp, 0xE1));
    const Bytes xmpOnly = Encode(MakeRGB(16, 16), 16, 16, 24);
    CRGIO_Memory src2;
    ASSERT_TRUE(src2.OpenSource(xmpOnly.data(), uint32_t(xmpOnly.size())));
    EXPECT_EQ(_rg6_EXIFCreateReader(&src2, 0, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 56u);

    // XMP first, EXIF second: the EXIF one loads.
    RGExifWriter w = _rg6_EXIFCreateWriter(0);
    const uint16_t six = 6;
    ASSERT_TRUE(_rg6_EXIFWriterAddTag(w, 274, 3, 1, &six, 0, 0));
    // Stored in the Exif IFD so that the block has tags there too; with IFD0 tags alone WriteTags
    // fails with code 80.
    ASSERT_TRUE(_rg6_EXIFWriterAddTag(w, 272, 2, 1, "Model X", 2, 0));
    RGHGLOBAL block;
    uint32_t size;
    ASSERT_TRUE(_rg6_EXIFWriteTags(w, &block, &size));
    // The block begins with 4 bytes kept for the marker and its length. The marker function takes
    // the payload only, so they are skipped here and in the loop further down.
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(static_cast<uint8_t*>(block) + 4, size - 4, 0xE1));
    plat::GlobalFreeBlock(block);
    const Bytes both = Encode(MakeRGB(16, 16), 16, 16, 24);
    CRGIO_Memory src3;
    ASSERT_TRUE(src3.OpenSource(both.data(), uint32_t(both.size())));
    RGExifReader r = _rg6_EXIFCreateReader(&src3, 0, 1);
    ASSERT_NE(r, nullptr);
    // A missing thumbnail does not prevent a reader: the handle is valid and the code tells of the
    // gap.
    EXPECT_EQ(_rg6_GetLastError(), 65u) << "no IFD1 thumbnail";
    RGHGLOBAL text;
    uint32_t len;
    ASSERT_TRUE(_rg6_EXIFGetString(r, 274, 1, &text, &len));
    EXPECT_STREQ(static_cast<char*>(text), "6");
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(len, 1u);
    plat::GlobalFreeBlock(text);
    RGHGLOBAL data;
    uint32_t type, bytes;
    ASSERT_TRUE(_rg6_EXIFGetTagData(r, 274, 63, &type, &data, &bytes));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(bytes, 2u);
    plat::GlobalFreeBlock(data);
    // No thumbnail gives false with code 0, so the result has to be tested and not just the last
    // error.
    EXPECT_FALSE(_rg6_EXIFGetThumbnail(r, &data, &bytes));
    EXPECT_EQ(_rg6_GetLastError(), 0u);

    // Re-saving with Orientation 1, as the standalone programs do.
    RGExifWriter w2 = _rg6_EXIFCreateWriter(0);
    ASSERT_TRUE(_rg6_EXIFCopyTagsToWriter(w2, r));
    const uint16_t one = 1;
    // Adding a tag that was copied replaces it, which is how Orientation changes from 6 to 1 while
    // the rest stays.
    ASSERT_TRUE(_rg6_EXIFWriterAddTag(w2, 274, 3, 1, &one, 0, 0));
    RGHGLOBAL block2;
    uint32_t size2;
    ASSERT_TRUE(_rg6_EXIFWriteTags(w2, &block2, &size2));
    // Unlike the marker function, the byte-array reader takes the block from its first byte, lead
    // bytes included.
    RGExifReader r2 = _rg6_EXIFCreateReaderFromByteArray(block2, size2, 0);
    ASSERT_NE(r2, nullptr);
    ASSERT_TRUE(_rg6_EXIFGetString(r2, 274, 1, &text, &len));
    EXPECT_STREQ(static_cast<char*>(text), "1");
    plat::GlobalFreeBlock(text);

    const uint8_t junk[20] = {1, 2, 3};
    EXPECT_EQ(_rg6_EXIFCreateReaderFromByteArray(junk, 20, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 56u);
    // Null is accepted for a reader but refused with code 5 for a writer.
    EXPECT_TRUE(_rg6_EXIFDestroyReader(nullptr));
    EXPECT_FALSE(_rg6_EXIFDestroyWriter(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    RGExifWriter fresh = _rg6_EXIFCreateWriter(0);
    EXPECT_FALSE(_rg6_EXIFWriteTags(fresh, &block, &size));
    EXPECT_EQ(_rg6_GetLastError(), 80u);
    // Handles and the block are released before the check for exiftool, because GTEST_SKIP returns
    // from the test.
    for (RGExifWriter x : {w, w2, fresh}) _rg6_EXIFDestroyWriter(x);
    for (RGExifReader x : {r, r2}) _rg6_EXIFDestroyReader(x);
    plat::GlobalFreeBlock(block2);

    // exiftool reads the tags the writer made.
    if (!HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
    const std::string path = TempPath("exif.jpg");
    Save(path, both);
    // The three -s switches print bare values and -n keeps them numeric, so Orientation comes out
    // as 6 and not as words.
    const std::string out = Shell("exiftool -s -s -s -n -Orientation -Model " + path);
    EXPECT_EQ(out, "6\nModel X\n");
    std::remove(path.c_str());

    // A camera-like file made by exiftool, re-saved through the reader and the writer with Orientation 1 as
    // the standalone programs do (thumbnail kept): exiftool -validate finds nothing the source did not have.
    const std::string thumbPath = TempPath("thumb.jpg"), srcPath = TempPath("camera.jpg"),
                      outPath = TempPath("resaved.jpg");
    Save(thumbPath, Encode(MakeRGB(32, 24), 32, 24, 24));
    Save(srcPath, plain);
    const std::string made = Shell(
        "exiftool -q -q -overwrite_original -Make=NIKON '-Model=D1 Odd' -Orientation#=6 -XResolution=300 "
        "-YResolution=300 -ResolutionUnit=inches -Software=rg '-DateTimeOriginal=2024:05:01 10:00:00' "
        "-ExposureTime=1/250 -FNumber=5.6 -ISO=200 -ExposureCompensation=-0.3 -UserComment=Hi! "
        "-InteropIndex=R98 -GPSLatitude=48.1 -GPSLatitudeRef=N -GPSMapDatum=WGS-84 "
        "-IFD1:XResolution=72 -IFD1:YResolution=72 -IFD1:ResolutionUnit=inches '-ThumbnailImage<=" +
        thumbPath + "' " + srcPath + " 2>&1");
    // The command is quiet and its error output is captured as well, so any text at all means that
    // a tag was not written.
    ASSERT_EQ(made, "");
    const Bytes camera = Load(srcPath);
    // Splits the report into lines. A last line without a line break is kept too: end is npos
    // then, and the loop stops at the end of the text.
    auto warnings = [](const std::string& file) {
        std::vector<std::string> lines;
        const std::string text = Shell("exiftool -validate -warning -a -s " + file);
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    };
    // The report on the camera file is the baseline; re-saving may repeat its lines but not add to
    // them.
    const std::vector<std::string> before = warnings(srcPath);
    ASSERT_FALSE(before.empty()) << "exiftool -validate printed nothing";
    // With the thumbnail read (flag 1) it travels with its tags; without it (flags 0, as the
    // standalone programs read) neither its offset nor its length may point into the new block.
    for (const uint32_t readFlags : {1u, 0u}) {
        CRGIO_Memory src4;
        ASSERT_TRUE(src4.OpenSource(camera.data(), uint32_t(camera.size())));
        RGExifReader cr = _rg6_EXIFCreateReader(&src4, 0, readFlags);
        ASSERT_NE(cr, nullptr) << _rg6_GetLastError();
        RGExifWriter cw = _rg6_EXIFCreateWriter(0);
        ASSERT_TRUE(_rg6_EXIFCopyTagsToWriter(cw, cr));
        ASSERT_TRUE(_rg6_EXIFWriterAddTag(cw, 274, 3, 1, &one, 0, 0));
        RGHGLOBAL block3;
        uint32_t size3;
        ASSERT_TRUE(_rg6_EXIFWriteTags(cw, &block3, &size3));
        // Markers from the first part of the test and from the previous pass are still registered
        // and would end up in this file as well.
        ASSERT_TRUE(_rg6_ClearJPGOutputMarkers());
        ASSERT_TRUE(_rg6_AddJPGOutputMarker(static_cast<uint8_t*>(block3) + 4, size3 - 4, 0xE1));
        plat::GlobalFreeBlock(block3);
        Save(outPath, Encode(MakeRGB(16, 16), 16, 16, 24));
        _rg6_EXIFDestroyWriter(cw);
        _rg6_EXIFDestroyReader(cr);
        // Lines that begin with Validate are passed over; rfind with position 0 can match only at
        // the start of the line. Any other line must also occur in the baseline.
        for (const std::string& line : warnings(outPath))
            if (line.rfind("Validate", 0) != 0)
                EXPECT_TRUE(std::find(before.begin(), before.end(), line) != before.end())
                    << "flags " << readFlags << ", new: " << line;
        // Without the thumbnail the IFD1 YResolution is gone as well, so its line is missing from
        // the output and the other three remain.
        EXPECT_EQ(Shell("exiftool -s -s -s -n -Orientation -Model -IFD1:YResolution -GPSMapDatum " + outPath),
                  readFlags ? "1\nD1 Odd\n72\nWGS-84\n" : "1\nD1 Odd\nWGS-84\n");
        const std::string thumb = Shell("exiftool -b -ThumbnailImage " + outPath);
        if (readFlags) {
            EXPECT_TRUE(Bytes(thumb.begin(), thumb.end()) == Load(thumbPath)) << "thumbnail changed";
        } else {
            EXPECT_EQ(thumb, "");
            // IFD1 must vanish as a whole, not only the thumbnail's offset and length.
            EXPECT_EQ(Shell("exiftool -s -s -s -IFD1:all " + outPath), "");
        }
    }
    for (const std::string& f : {thumbPath, srcPath, outPath}) std::remove(f.c_str());
    _rg6_ThreadExit();
}

// The reader goes by the library's type detection: only JPEG (and TIFF) sources
// hold a block it can reach.
TEST(ExifExports, SourceTypesOtherThanJpeg)
{
    struct Case {
        const char* name;
        Bytes data;
        uint32_t code;
    };
    // A type that is recognised but is not JPEG gives code 5, while data of no known type gives 0.
    // In every case the reader is null.
    const Case cases[] = {
        {"PNG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}, 5},
        {"BMP", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}, 5},
        {"PPM", Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3}, 5},
        {"PCX", Bytes{0x0A, 0x05, 1, 8, 0, 0, 0, 0}, 5},
        // Long enough for the footer and Photo CD tests: no signature is code 0.
        {"unrecognised", Bytes(4096, 'x'), 0},
    };
    for (const Case& c : cases) {
        CRGIO_Memory src;
        ASSERT_TRUE(src.OpenSource(c.data.data(), uint32_t(c.data.size())));
        EXPECT_EQ(_rg6_EXIFCreateReader(&src, 0, 0), nullptr) << c.name;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.name;
    }
}

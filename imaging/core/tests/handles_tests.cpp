// Handles from callers: every export that takes back a handle it handed out
// refuses a stale, made-up or wrong-kind handle with its code and never
// touches it; destroying such a handle frees nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/io.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "rastergem_metadata.h"
#include "rastergem.h"

using namespace Rastergem;
using jpegtest::Bytes;

namespace {

// One export call on a handle of one kind; the code a bad handle records.
struct Call {
    const char* name;
    // Takes a plain void* so that the same call can be run on junk, a stale address or a handle of
    // another kind.
    std::function<RGBOOL(void*)> run;
    uint32_t code;
};

// Real handles of every kind, live while the fixture is.
struct Live {
    // Declared before src because members are destroyed in reverse order: src goes first, then the
    // bytes it was opened on.
    Bytes file = jpegtest::Encode(jpegtest::MakeRGB(8, 8), 8, 8, 24);
    CRGIO_Memory src;
    CRGIO_DynamicMemory dst;
    RGJpegReader jpegReader = nullptr;
    RGJpegWriter jpegWriter = nullptr;
    RGExifReader exifReader = nullptr;
    RGExifWriter exifWriter = nullptr;

    // The EXIF reader is built from what the EXIF writer produced, so both hold the same two tags.
    // Nothing is checked here, since a fatal gtest assertion cannot be used in a constructor. A
    // test that needs the four handles asserts on them itself.
    Live()
    {
        src.OpenSource(file.data(), uint32_t(file.size()));
        dst.Open(false);
        uint32_t w = 0, h = 0;
        jpegReader = _rg6_InitReadJPGLines(&src, &w, &h, 24, 0);
        jpegWriter = _rg6_InitWriteJPGLines(&dst, 8, 8, 90, 24, nullptr, 0);
        exifWriter = _rg6_EXIFCreateWriter(0);
        const uint16_t one = 1;
        // Tag 274 with the value 1 is what the reader calls look up, and it comes back as the text
        // "1" in the survival check.
        _rg6_EXIFWriterAddTag(exifWriter, 274, 3, 1, &one, 0, 0);
        _rg6_EXIFWriterAddTag(exifWriter, 40961, 3, 1, &one, 2, 0);
        RGHGLOBAL block = nullptr;
        uint32_t size = 0;
        _rg6_EXIFWriteTags(exifWriter, &block, &size);
        exifReader = _rg6_EXIFCreateReaderFromByteArray(block, size, 0);
        // The block is released while the reader stays in use, so the later reads also rely on the
        // reader no longer needing it.
        plat::GlobalFreeBlock(block);
    }
    // Results are ignored because a test may have destroyed these handles already, and then each
    // call here is one more refused destroy. The body runs before the members go, so src and dst
    // still exist while the JPEG handles are taken down.
    ~Live()
    {
        _rg6_DestroyReadJPGLines(jpegReader);
        _rg6_DestroyWriteJPGLines(jpegWriter);
        _rg6_EXIFDestroyReader(exifReader);
        _rg6_EXIFDestroyWriter(exifWriter);
    }
};

// The copy call takes two handles. The writer passed in has to be live, so that a refusal can only
// be due to the reader under test. The list ends with the destroy call, so running it on a live
// EXIF reader would use that reader up.
std::vector<Call> ExifReaderCalls(RGExifWriter liveWriter)
{
    return {
        {"EXIFGetString", [](void* h) { RGHGLOBAL t; uint32_t n; return _rg6_EXIFGetString(h, 274, 63, &t, &n); }, 5},
        {"EXIFGetTagData",
         [](void* h) { RGHGLOBAL d; uint32_t t, n; return _rg6_EXIFGetTagData(h, 274, 63, &t, &d, &n); }, 5},
        {"EXIFGetTagList", [](void* h) { RGHGLOBAL t; uint32_t n; return _rg6_EXIFGetTagList(h, &t, &n, 63); }, 5},
        {"EXIFGetTagListData",
         [](void* h) { RGHGLOBAL d; uint32_t n; return _rg6_EXIFGetTagListData(h, &d, &n, 63); }, 5},
        {"EXIFGetTagPos",
         [](void* h) { uint32_t a, b, c; return _rg6_EXIFGetTagPos(h, 274, 63, &a, &b, &c); }, 5},
        {"EXIFGetThumbnail", [](void* h) { RGHGLOBAL d; uint32_t n; return _rg6_EXIFGetThumbnail(h, &d, &n); }, 5},
        {"EXIFGetUserComment",
         [](void* h) { RGHGLOBAL d; uint32_t n; return _rg6_EXIFGetUserComment(h, &d, &n); }, 5},
        {"EXIFCopyTagsToWriter", [liveWriter](void* h) { return _rg6_EXIFCopyTagsToWriter(liveWriter, h); }, 5},
        {"EXIFDestroyReader", [](void* h) { return _rg6_EXIFDestroyReader(h); }, 5},
    };
}

// Mirror image of the reader list: here the copy call's destination is under test and its source
// must be live. The other arguments are non-null, which leaves the handle as the cause of code 5.
std::vector<Call> ExifWriterCalls(RGExifReader liveReader)
{
    return {
        {"EXIFCopyTagsToWriter", [liveReader](void* h) { return _rg6_EXIFCopyTagsToWriter(h, liveReader); }, 5},
        {"EXIFSetThumbnailInWriter",
         [](void* h) { const uint8_t t[4] = {0xFF, 0xD8, 0xFF, 0xD9}; return _rg6_EXIFSetThumbnailInWriter(h, t, 4); },
         5},
        {"EXIFWriteTags", [](void* h) { RGHGLOBAL b; uint32_t n; return _rg6_EXIFWriteTags(h, &b, &n); }, 5},
        {"EXIFWriterAddTag",
         [](void* h) { const uint16_t v = 1; return _rg6_EXIFWriterAddTag(h, 274, 3, 1, &v, 0, 0); }, 5},
        {"EXIFDestroyWriter", [](void* h) { return _rg6_EXIFDestroyWriter(h); }, 5},
    };
}

// The row buffer has room for one full line of the fixture's image, 8 pixels of 3 bytes.
std::vector<Call> JpegReaderCalls()
{
    return {
        {"ReadNextJPGLine",
         [](void* h) { uint8_t row[8 * 3]; uint32_t i; return _rg6_ReadNextJPGLine(h, row, &i); }, 5},
        {"DestroyReadJPGLines", [](void* h) { return _rg6_DestroyReadJPGLines(h); }, 5},
    };
}

std::vector<Call> JpegWriterCalls()
{
    return {
        {"WriteNextJPGLine", [](void* h) { const uint8_t row[8 * 3] = {}; return _rg6_WriteNextJPGLine(h, row); }, 5},
        {"DestroyWriteJPGLines", [](void* h) { return _rg6_DestroyWriteJPGLines(h); }, 5},
    };
}

// Runs the whole list even after a mismatch, because EXPECT does not stop, so one run reports each
// export that lets the handle through.
void ExpectRefused(const std::vector<Call>& calls, void* handle, const std::string& what)
{
    for (const Call& c : calls) {
        // The error is reset before each call. Otherwise the 5 left by the previous refusal would
        // satisfy the check for a call that recorded nothing.
        _rg6_SetLastError(0, nullptr);
        EXPECT_FALSE(c.run(handle)) << c.name << " on " << what;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.name << " on " << what;
    }
}

}  // namespace

TEST(Handles, GarbageAndWrongKindHandlesAreRefused)
{
    _rg6_ThreadExit();
    Live live;
    // These must hold before anything is refused: a null handle has answers of its own, so a
    // failed setup would blur what the wrong-kind checks show.
    ASSERT_NE(live.jpegReader, nullptr);
    ASSERT_NE(live.jpegWriter, nullptr);
    ASSERT_NE(live.exifReader, nullptr);
    ASSERT_NE(live.exifWriter, nullptr);

    // Bytes that look like nothing, and an address that is not even mapped.
    uint8_t junk[4096];
    // A known fill lets the count further down detect a write through the junk handle.
    std::memset(junk, 0xA5, sizeof junk);
    // Reading through this address would end the process, so getting past these calls shows that
    // the address was compared and not followed.
    void* const wild = reinterpret_cast<void*>(uintptr_t(0x10));
    struct Kind {
        const char* name;
        std::vector<Call> calls;
        std::vector<void*> others;  // live handles of other kinds
    };
    // The destroy calls run on live handles of other kinds as well, which is why the survival
    // checks follow. The two I/O objects join in as live addresses that are none of these four
    // kinds. The EXIF reader row alone makes 9 calls on 6 handles, 54 refusals.
    const Kind kinds[] = {
        {"EXIF reader", ExifReaderCalls(live.exifWriter),
         {live.exifWriter, live.jpegReader, live.jpegWriter, static_cast<void*>(&live.src)}},
        {"EXIF writer", ExifWriterCalls(live.exifReader),
         {live.exifReader, live.jpegReader, live.jpegWriter, static_cast<void*>(&live.dst)}},
        {"JPEG line reader", JpegReaderCalls(),
         {live.jpegWriter, live.exifReader, live.exifWriter, static_cast<void*>(&live.src)}},
        {"JPEG line writer", JpegWriterCalls(),
         {live.jpegReader, live.exifReader, live.exifWriter, static_cast<void*>(&live.dst)}},
    };
    for (const Kind& k : kinds) {
        ExpectRefused(k.calls, junk, std::string(k.name) + ": garbage");
        ExpectRefused(k.calls, wild, std::string(k.name) + ": wild pointer");
        for (void* other : k.others) ExpectRefused(k.calls, other, std::string(k.name) + ": another kind");
    }
    EXPECT_EQ(std::count(junk, junk + sizeof junk, 0xA5), long(sizeof junk)) << "nothing was written into it";

    // The real handles survived all of it.
    uint8_t row[8 * 3];
    // Starting at 99 shows that the call stored the index. Getting 0 shows that no refused call
    // used up a line.
    uint32_t index = 99;
    EXPECT_TRUE(_rg6_ReadNextJPGLine(live.jpegReader, row, &index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(_rg6_WriteNextJPGLine(live.jpegWriter, row));
    RGHGLOBAL text;
    uint32_t len;
    // Fatal on failure, because text is uninitialised until the call succeeds and is then read and
    // freed.
    ASSERT_TRUE(_rg6_EXIFGetString(live.exifReader, 274, 63, &text, &len));
    EXPECT_STREQ(static_cast<char*>(text), "1");
    plat::GlobalFreeBlock(text);
    EXPECT_TRUE(_rg6_EXIFCopyTagsToWriter(live.exifWriter, live.exifReader));
}

TEST(Handles, DestroyedHandlesAreStale)
{
    _rg6_ThreadExit();
    // Made first, so that the destroyed objects' addresses are not reused by it
    // (a registry of addresses cannot tell a reused address from the old object).
    Live live;
    // Copies of the addresses, needed because gone is out of scope when they are tried.
    void* stale[4];
    {
        Live gone;
        uint8_t row[8 * 3];
        uint32_t index;
        // All 8 lines are read, and below all 8 written, so the destroys meet a finished reader
        // and a finished writer.
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(_rg6_ReadNextJPGLine(gone.jpegReader, row, &index));
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(_rg6_WriteNextJPGLine(gone.jpegWriter, row));
        stale[0] = gone.exifReader;
        stale[1] = gone.exifWriter;
        stale[2] = gone.jpegReader;
        stale[3] = gone.jpegWriter;
        // Each destroy works once; the second finds nothing to free.
        EXPECT_TRUE(_rg6_EXIFDestroyReader(gone.exifReader));
        EXPECT_TRUE(_rg6_EXIFDestroyWriter(gone.exifWriter));
        EXPECT_TRUE(_rg6_DestroyReadJPGLines(gone.jpegReader));
        EXPECT_TRUE(_rg6_DestroyWriteJPGLines(gone.jpegWriter));
        // The fixture's own destroys now run on stale handles too.
    }
    // The partner handle comes from live, so in the two-handle copy call only the stale one can be
    // at fault.
    ExpectRefused(ExifReaderCalls(live.exifWriter), stale[0], "stale EXIF reader");
    ExpectRefused(ExifWriterCalls(live.exifReader), stale[1], "stale EXIF writer");
    ExpectRefused(JpegReaderCalls(), stale[2], "stale JPEG line reader");
    ExpectRefused(JpegWriterCalls(), stale[3], "stale JPEG line writer");
    // Null keeps its own answers.
    EXPECT_TRUE(_rg6_EXIFDestroyReader(nullptr));
    // Null is not uniform: destroying a null EXIF reader succeeds, while the EXIF writer and the
    // JPEG line reader answer false with code 5.
    EXPECT_FALSE(_rg6_EXIFDestroyWriter(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_DestroyReadJPGLines(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// The registry keeps kinds apart and forgets what is released.
TEST(Handles, RegistryKinds)
{
    // Plain ints will do, because the registry is asked about addresses and kinds, not about what
    // lies there.
    int a = 0, b = 0;
    ASSERT_TRUE(RegisterHandle(HandleKind::ExifReader, &a));
    EXPECT_TRUE(IsLiveHandle(HandleKind::ExifReader, &a));
    EXPECT_FALSE(IsLiveHandle(HandleKind::ExifWriter, &a));
    EXPECT_FALSE(IsLiveHandle(HandleKind::ExifReader, &b));
    // The extra predicate can veto a registered handle. The entry itself stays, as the lookup on
    // the next line shows.
    EXPECT_FALSE(IsLiveHandle(HandleKind::ExifReader, &a, [](const void*) { return false; }));
    EXPECT_EQ(LookupHandle<int>(HandleKind::ExifReader, &a), &a);
    EXPECT_TRUE(ReleaseHandle(HandleKind::ExifReader, &a));
    // The second release reports false, which is how a repeated destroy can be told from the
    // first.
    EXPECT_FALSE(ReleaseHandle(HandleKind::ExifReader, &a));
    EXPECT_EQ(LookupHandle<int>(HandleKind::ExifReader, &a), nullptr);
    EXPECT_FALSE(IsLiveHandle(HandleKind::ExifReader, nullptr));
}

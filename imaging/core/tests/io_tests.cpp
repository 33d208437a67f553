// Source and destination managers through their exports: every kind, the
// registry that rejects stale or made-up handles, and the copy helper.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/io.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// Builds a path such as /tmp/rg_io_1234_file.bin. An unset or empty TMPDIR falls back to /tmp. The
// process id keeps parallel runs apart, but within one process the caller must pick distinct
// names.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/rg_io_" + std::to_string(getpid()) + "_" + name;
    // Clears a leftover of the same name, since the append test needs a file that does not exist
    // yet. Failure just means there was none.
    std::remove(p.c_str());
    return p;
}

// A file that cannot be opened yields an empty string, so callers compare the size or contents to
// notice it.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(MemoryManagers, SourceSeekEofAndRead)
{
    unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    RGManager src = _rg6_OpenMemorySource(data, 10);
    ASSERT_NE(src, nullptr);
    unsigned char out[20] = {};
    // Asking for 20 bytes of 10 is a short read, not a failure, and leaves the position at 10.
    EXPECT_EQ(_rg6_Read(src, out, 20), 10u);
    EXPECT_EQ(out[9], 9);

    struct Case { int32_t offset; uint32_t origin; bool ok; uint32_t pos; };
    // The rows depend on their order, each starting where the last one left off. Targets 0 to 9
    // are accepted: -3 from the end gives 10 - 3 = 7, then 2 onward gives 9, then 1 more would be
    // 10 and is refused. A refused seek, including one with the unknown origin 7, leaves the
    // position alone.
    const Case cases[] = {
        {10, 0, false, 10}, {9, 0, true, 9}, {-18, 2, false, 9}, {-3, 2, true, 7},
        {2, 1, true, 9},    {1, 1, false, 9}, {-10, 1, false, 9}, {1, 2, false, 9}, {0, 7, false, 9},
    };
    _rg6_Seek(src, 0, 2);  // position 10 first
    for (const Case& c : cases) {
        EXPECT_EQ(_rg6_Seek(src, c.offset, c.origin) != 0, c.ok) << c.offset << "," << c.origin;
        uint32_t pos = 99;
        ASSERT_TRUE(_rg6_GetPos(src, &pos));
        EXPECT_EQ(pos, c.pos) << c.offset << "," << c.origin;
    }
    EXPECT_TRUE(_rg6_EOF(src)) << "position 9 of 10 counts as the end";
    ASSERT_TRUE(_rg6_Seek(src, 8, 0));
    EXPECT_FALSE(_rg6_EOF(src));
    EXPECT_FALSE(_rg6_Write(src, data, 1)) << "a source takes no writes";
    EXPECT_EQ(_rg6_CloseSource(src), 8u) << "the position, not the size";

    // A null block and a zero size are both refused with code 5.
    EXPECT_EQ(_rg6_OpenMemorySource(nullptr, 10), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(_rg6_OpenMemorySource(data, 0), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

TEST(MemoryManagers, DestinationAndDynamicGrowth)
{
    std::vector<unsigned char> block(100), chunk(60, 0xAB);
    RGManager dst = _rg6_OpenMemoryDest(block.data(), 100, 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(_rg6_Write(dst, chunk.data(), 60));
    // 60 + 60 exceeds the 100 available. The 40 bytes that would still fit are not used, so
    // block[60] keeps its 0 and the close reports 60.
    EXPECT_FALSE(_rg6_Write(dst, chunk.data(), 60)) << "nothing is written in part";
    EXPECT_EQ(block[60], 0);
    EXPECT_EQ(_rg6_CloseDest(dst), 60u);

    RGManager dyn = _rg6_OpenDynamicMemoryDest(0);
    ASSERT_NE(dyn, nullptr);
    std::vector<unsigned char> big(10000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    for (size_t i = 0; i < big.size(); i += 100) ASSERT_TRUE(_rg6_Write(dyn, big.data() + i, 100));
    auto* mem = static_cast<CRGIO_DynamicMemory*>(dyn);
    // 12288 is 3 * 4096, the first multiple of 4096 that holds 10000 bytes. Capacity and size are
    // separate figures, and the export below reports the size.
    EXPECT_EQ(mem->Capacity(), 12288u);
    uint32_t size = 0;
    ASSERT_TRUE(_rg6_GetSize(dyn, &size));
    EXPECT_EQ(size, 10000u);
    // Reading back delivers what was written, up to the high-water mark.
    ASSERT_TRUE(_rg6_Seek(dyn, 9990, 0));
    unsigned char tail[64];
    EXPECT_EQ(_rg6_Read(dyn, tail, 64), 10u);
    EXPECT_EQ(std::memcmp(tail, big.data() + 9990, 10), 0);
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits and would then pass for an empty
    // write.
    EXPECT_FALSE(mem->Write(big.data(), 0x10000, 0x10000)) << "a byte count past 32 bits is refused";
    EXPECT_EQ(_rg6_CloseDest(dyn), 10000u);
}

TEST(NullManager, CountsAndOptionallyReadsZeros)
{
    RGManager plain = _rg6_OpenNullDest(0);
    ASSERT_NE(plain, nullptr);
    unsigned char buf[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(_rg6_Read(plain, buf, 8), 0u);
    EXPECT_TRUE(_rg6_Write(plain, buf, 5));
    // Seeking past the 5 bytes written is allowed and raises the size to 100. From the end, 1
    // further is refused, and -50 gives position 50. The close then reports the size, 100, and not
    // the position.
    EXPECT_TRUE(_rg6_Seek(plain, 100, 0));
    EXPECT_FALSE(_rg6_Seek(plain, 1, 2));
    EXPECT_TRUE(_rg6_Seek(plain, -50, 2));
    EXPECT_FALSE(_rg6_EOF(plain));
    EXPECT_EQ(_rg6_CloseDest(plain), 100u);

    RGManager zeros = _rg6_OpenNullDest(1);
    // The buffer still holds ones from above, so the zeros must have been stored by this read. The
    // bytes read count towards the size returned on closing.
    EXPECT_EQ(_rg6_Read(zeros, buf, 8), 8u);
    for (unsigned char b : buf) EXPECT_EQ(b, 0);
    EXPECT_EQ(_rg6_CloseDest(zeros), 8u);
}

TEST(FileManagers, WriteReadAppendAndOpenFailures)
{
    const std::string path = TempPath("file.bin");
    RGManager dst = _rg6_OpenFileDest(path.c_str(), 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_STREQ(static_cast<CRGIO*>(dst)->GetName(), path.c_str());
    std::vector<unsigned char> big(100000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i % 251);
    EXPECT_TRUE(_rg6_Write(dst, "AB", 2));
    EXPECT_TRUE(_rg6_Write(dst, big.data(), 100000));  // past the stream's buffer
    EXPECT_TRUE(_rg6_Seek(dst, 0, 0));
    EXPECT_TRUE(_rg6_Write(dst, "x", 1));  // overwrite in place
    // After the overwrite the position is 1, yet a destination reports its size: 2 + 100000.
    EXPECT_EQ(_rg6_CloseDest(dst), 100002u);
    std::string onDisk = ReadAll(path);
    ASSERT_EQ(onDisk.size(), 100002u);
    EXPECT_EQ(onDisk.substr(0, 2), "xB");
    // The two letters shift the pattern by 2, so the last byte of the file is big[99999], which is
    // 99999 % 251 = 101.
    EXPECT_EQ(static_cast<unsigned char>(onDisk[100001]), big[99999]);

    // Append keeps the contents and writes from position 0.
    RGManager app = _rg6_OpenFileDest(path.c_str(), 1);
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(static_cast<CRGIO*>(app)->append);
    EXPECT_TRUE(_rg6_Write(app, "QQ", 2));
    // Only two bytes were written, but the close reports the whole file, because the old contents
    // count.
    EXPECT_EQ(_rg6_CloseDest(app), 100002u);
    // big[0] is 0, so the expected text has a NUL as its third character and is built by appending
    // a char to a std::string.
    EXPECT_EQ(ReadAll(path).substr(0, 3), std::string("QQ") + static_cast<char>(big[0]));

    RGManager src = _rg6_OpenFileSource(path.c_str());
    ASSERT_NE(src, nullptr);
    unsigned char one = 0, two[2] = {}, rest[200000];
    EXPECT_EQ(_rg6_Read(src, &one, 1), 1u);
    EXPECT_EQ(_rg6_Read(src, two, 2), 2u);
    EXPECT_EQ(one, 'Q');
    EXPECT_FALSE(_rg6_EOF(src));
    // The buffer is larger than what is left: 100002 - 3 = 99999 bytes arrive, and the short read
    // sets the end indicator checked next.
    EXPECT_EQ(_rg6_Read(src, rest, sizeof rest), 100002u - 3);
    EXPECT_TRUE(_rg6_EOF(src));
    EXPECT_TRUE(_rg6_Seek(src, -1, 2));
    EXPECT_FALSE(_rg6_EOF(src)) << "a seek clears the end indicator";
    EXPECT_EQ(_rg6_Read(src, two, 2), 1u) << "one byte left: the first is stored";
    EXPECT_FALSE(_rg6_Write(src, "z", 1));
    EXPECT_EQ(_rg6_CloseSource(src), 100002u);

    // A missing file appended to is created empty.
    const std::string fresh = TempPath("fresh.bin");
    // The append flag on a path that TempPath has just cleared.
    RGManager made = _rg6_OpenFileDest(fresh.c_str(), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(_rg6_CloseDest(made), 0u);
    EXPECT_EQ(access(fresh.c_str(), F_OK), 0);

    // Paths are data: nothing is expanded.
    const char* bad[] = {"", "/nonexistent-dir/x", "$HOME/x", "~/x", "`true`"};
    for (const char* p : bad) {
        EXPECT_EQ(_rg6_OpenFileSource(p), nullptr) << p;
        EXPECT_EQ(_rg6_GetLastError(), 2u);
    }
    // For a path, null counts as a file that cannot be opened, code 2, unlike the null memory
    // block, which gives 5.
    EXPECT_EQ(_rg6_OpenFileSource(nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 2u);

    // A high surrogate needs a low one after it, and here the terminator follows. The text has no
    // valid UTF-8 form, so opening fails instead of using an altered name.
    const uint16_t wide[] = {'/', 't', 'm', 'p', '/', 0xD800, 0};  // unpaired surrogate
    EXPECT_EQ(_rg6_OpenFileDestW(wide, 0), nullptr);
    std::remove(path.c_str());
    std::remove(fresh.c_str());
}

TEST(FileManagers, WidePathAndLongNameIsCut)
{
    const std::string path = TempPath("w\xC3\xA9.bin");  // UTF-8 for U+00E9
    // Drops the last 6 bytes, 2 for the accented letter and 4 for ".bin", and puts the UTF-16 form
    // in their place. The rest is widened byte by byte, which is right for ASCII.
    std::u16string wide(path.begin(), path.end() - 6);
    wide += u"\u00E9.bin";
    RGManager dst = _rg6_OpenFileDestW(reinterpret_cast<const uint16_t*>(wide.c_str()), 0);
    ASSERT_NE(dst, nullptr);
    // The kept name is the UTF-8 form, although the path came in as UTF-16.
    EXPECT_STREQ(static_cast<CRGIO*>(dst)->GetName(), path.c_str());
    EXPECT_TRUE(_rg6_Write(dst, "hi", 2));
    EXPECT_EQ(_rg6_CloseDest(dst), 2u);
    EXPECT_EQ(ReadAll(path), "hi");
    std::remove(path.c_str());

    // A path longer than the name buffer opens; the kept name is cut to 259 characters.
    std::string deep = TempPath("deep");
    // The length comes from nesting, as file systems commonly limit a single name to 255 bytes.
    // Three parts of 101 with their slashes already make 303.
    const std::string part(100, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    std::vector<std::string> dirs{deep};
    for (int i = 0; i < 2; ++i) {
        deep += "/" + part;
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
        dirs.push_back(deep);
    }
    const std::string file = deep + "/" + part;
    ASSERT_GT(file.size(), 259u);
    RGManager longDst = _rg6_OpenFileDest(file.c_str(), 0);
    ASSERT_NE(longDst, nullptr);
    // The cut affects only the name that is kept. The file was opened under its full path, so the
    // cleanup uses file and not GetName.
    EXPECT_EQ(std::string(static_cast<CRGIO*>(longDst)->GetName()), file.substr(0, 259));
    _rg6_CloseDest(longDst);
    std::remove(file.c_str());
    // Innermost first, because rmdir removes only empty directories.
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) rmdir(it->c_str());
}

namespace {
// Backing store for the callbacks below. The counters let the test see how often the manager
// really calls out.
struct UserStream {
    std::string data;
    uint32_t pos = 0;
    int opens = 0, closes = 0, reads = 0;
};
// The user value is the address of a UserStream, which must therefore outlive every manager opened
// on it.
UserStream& S(RGUserValue u) { return *reinterpret_cast<UserStream*>(u); }
RGBOOL RG_CALL UOpen(RGUserValue u) { return ++S(u).opens, 1; }
// Delivers what is left, at most n bytes, and 0 at the end: with "hello" at position 3, a request
// for 8 gives 2. pos must not exceed the data size, or the subtraction wraps.
uint32_t RG_CALL URead(void* b, uint32_t n, RGUserValue u)
{
    UserStream& s = S(u);
    uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, s.data.size() - s.pos));
    std::memcpy(b, s.data.data() + s.pos, k);
    s.pos += k;
    return k;
}
uint32_t RG_CALL UCountedRead(void* b, uint32_t n, RGUserValue u)
{
    ++S(u).reads;
    return URead(b, n, u);
}
// Claims more than was asked for and stores nothing, to see whether the manager trusts the count.
uint32_t RG_CALL UReadTooMuch(void*, uint32_t n, RGUserValue) { return n + 100; }
// Appends whatever the position is and does not move pos, so after a write only the size has
// changed.
RGBOOL RG_CALL UWrite(const void* b, uint32_t n, RGUserValue u)
{
    S(u).data.append(static_cast<const char*>(b), n);
    return 1;
}
// Supports origin 0 only. The 0 for other origins must reach the caller as a failed seek.
RGBOOL RG_CALL USeek(int32_t off, uint32_t origin, RGUserValue u) { return origin == 0 ? (S(u).pos = off, 1) : 0; }
RGBOOL RG_CALL UPos(RGUserValue u, uint32_t* p) { return *p = S(u).pos, 1; }
RGBOOL RG_CALL USize(RGUserValue u, uint32_t* p) { return *p = static_cast<uint32_t>(S(u).data.size()), 1; }
RGBOOL RG_CALL UEof(RGUserValue u) { return S(u).pos >= S(u).data.size(); }
RGBOOL RG_CALL UClose(RGUserValue u) { return ++S(u).closes, 1; }
}  // namespace

TEST(UserManagers, CallbacksWithTheUserValue)
{
    UserStream s;
    s.data = "hello";
    const auto user = reinterpret_cast<RGUserValue>(&s);
    // The null stands where the end-of-file callback belongs.
    RGManager missing = _rg6_OpenUserSource(UOpen, URead, USeek, UPos, USize, nullptr, UClose, user);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_EQ(s.opens, 0) << "open is never called with a callback missing";

    RGManager src = _rg6_OpenUserSource(UOpen, URead, USeek, UPos, USize, UEof, UClose, user);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(s.opens, 1);
    char buf[8] = {};
    EXPECT_EQ(_rg6_Read(src, buf, 3), 3u);
    EXPECT_TRUE(_rg6_Seek(src, 4, 0));
    EXPECT_FALSE(_rg6_Seek(src, 0, 1));
    EXPECT_FALSE(_rg6_Write(src, "x", 1));
    // A source reports its position, 4, not its size of 5.
    EXPECT_EQ(_rg6_CloseSource(src), 4u);
    EXPECT_EQ(s.closes, 1);

    UserStream out;
    const auto outUser = reinterpret_cast<RGUserValue>(&out);
    // A destination without a write callback is refused too.
    EXPECT_EQ(_rg6_OpenUserDest(UOpen, nullptr, URead, USeek, UPos, USize, UEof, UClose, 0, outUser), nullptr);
    RGManager dst = _rg6_OpenUserDest(UOpen, UWrite, URead, USeek, UPos, USize, UEof, UClose, 1, outUser);
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(_rg6_Write(dst, "abc", 3));
    // UWrite leaves pos at 0, so this 3 can only come from the size callback.
    EXPECT_EQ(_rg6_CloseDest(dst), 3u);
    EXPECT_EQ(out.data, "abc");

    // Once the callback has answered 0 it is not asked again until a seek.
    UserStream counted;
    counted.data = "abcd";
    const auto countedUser = reinterpret_cast<RGUserValue>(&counted);
    RGManager end = _rg6_OpenUserSource(UOpen, UCountedRead, USeek, UPos, USize, UEof, UClose, countedUser);
    ASSERT_NE(end, nullptr);
    // A short answer of 4 is not taken for the end, but the 0 that follows is. That makes two
    // callback calls for 102 reads.
    EXPECT_EQ(_rg6_Read(end, buf, 8), 4u);
    EXPECT_EQ(_rg6_Read(end, buf, 8), 0u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(_rg6_Read(end, buf, 8), 0u);
    EXPECT_EQ(counted.reads, 2);
    // The seek lifts the remembered end. Two bytes remain from position 2, and they cost one more
    // call.
    EXPECT_TRUE(_rg6_Seek(end, 2, 0));
    EXPECT_EQ(_rg6_Read(end, buf, 8), 2u);
    EXPECT_EQ(counted.reads, 3);
    _rg6_CloseSource(end);

    // The callback answers 4 + 100 = 104, which is cut back to 4.
    RGManager liar = _rg6_OpenUserSource(UOpen, UReadTooMuch, USeek, UPos, USize, UEof, UClose, user);
    EXPECT_EQ(_rg6_Read(liar, buf, 4), 4u) << "never more than the room given";
    _rg6_CloseSource(liar);
}

TEST(HandleManagers, CallersDescriptorStaysOpen)
{
    const std::string path = TempPath("handle.bin");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // Strictly positive, because descriptor 0 cast to a pointer would be null, and null is
    // refused.
    ASSERT_GT(fd, 0);
    void* h = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
    EXPECT_EQ(_rg6_OpenHandleSource(nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 2u);
    EXPECT_EQ(_rg6_OpenHandleDest(reinterpret_cast<void*>(static_cast<intptr_t>(-1)), 0), nullptr);
    RGManager dst = _rg6_OpenHandleDest(h, 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(_rg6_Write(dst, "0123456789", 10));
    // Four back from the end of 10 bytes is position 6. The close below still reports the size,
    // 10.
    EXPECT_TRUE(_rg6_Seek(dst, -4, 2));
    uint32_t pos = 0;
    EXPECT_TRUE(_rg6_GetPos(dst, &pos));
    EXPECT_EQ(pos, 6u);
    EXPECT_FALSE(_rg6_Seek(dst, -1, 0));
    EXPECT_EQ(_rg6_CloseDest(dst), 10u);
    RGManager src = _rg6_OpenHandleSource(h);
    ASSERT_TRUE(_rg6_Seek(src, 2, 0));
    char buf[4];
    EXPECT_EQ(_rg6_Read(src, buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "2345");
    // Position 2 plus the 4 bytes read: a source reports where it stopped.
    EXPECT_EQ(_rg6_CloseSource(src), 6u);
    // Closing would fail here if either manager had already closed the descriptor.
    EXPECT_EQ(::close(fd), 0) << "the descriptor is still the caller's";
    std::remove(path.c_str());
}

TEST(ManagerRegistry, StaleAndForeignHandlesGive38)
{
    unsigned char data[4] = {1, 2, 3, 4};
    RGManager live = _rg6_OpenMemorySource(data, 4);
    EXPECT_TRUE(_rg6_IsValidManagerNoErr(live));
    _rg6_SetLastError(9, "earlier");
    // A successful check clears the earlier error 9.
    EXPECT_TRUE(_rg6_IsValidManager(live));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // The pointer is kept after closing and serves as the stale handle in the list below.
    _rg6_CloseSource(live);

    // A kind word in range inside memory that is no manager.
    std::vector<uint32_t> fake(16, 2);
    // A zero-filled, well-aligned block, so neither its contents nor its alignment should count,
    // only whether the address is known.
    alignas(16) unsigned char freed[64] = {};
    RGManager handles[] = {live, fake.data(), freed, reinterpret_cast<RGManager>(0x10)};
    for (RGManager h : handles) {
        EXPECT_FALSE(_rg6_IsValidManagerNoErr(h));
        uint32_t pos = 0;
        EXPECT_FALSE(_rg6_GetPos(h, &pos));
        EXPECT_EQ(_rg6_GetLastError(), 38u);
        // The 0 returned by a close or a read could also be a genuine count, so code 38 is what
        // marks the refusal.
        EXPECT_EQ(_rg6_CloseSource(h), 0u);
        EXPECT_EQ(_rg6_GetLastError(), 38u);
        EXPECT_EQ(_rg6_Read(h, data, 1), 0u);
        EXPECT_EQ(_rg6_GetLastError(), 38u);
    }
    // Null is a missing argument, code 5, and not an unknown handle, code 38.
    EXPECT_FALSE(_rg6_Seek(nullptr, 0, 0));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    RGManager m = _rg6_OpenNullDest(0);
    EXPECT_FALSE(_rg6_GetSize(m, nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    _rg6_CloseDest(m);

    // Readers test validity as well: a closed manager fails it.
    CRGIO_Memory closed;
    ASSERT_TRUE(closed.OpenSource(data, 4));
    uint32_t code = 0;
    EXPECT_EQ(LookupManager(code, &closed), &closed);
    // The object itself is still in scope, so the refusal that follows rests on its being closed
    // and not on its memory being gone.
    closed.Close();
    EXPECT_EQ(LookupManager(code, &closed), nullptr);
    EXPECT_EQ(code, 38u);
}

TEST(CopySourceToDest, BlocksRemainderAndFailures)
{
    std::vector<unsigned char> src(10000), dst(20000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 13);
    CRGIO_Memory in, out;
    ASSERT_TRUE(in.OpenSource(src.data(), 10000));
    ASSERT_TRUE(out.OpenDest(dst.data(), 20000, false));
    ASSERT_TRUE(in.Seek(100, 0));
    // 0xFFFFFFFF copies all that is left: from position 100 that is 10000 - 100 = 9900 bytes, and
    // 0 means success.
    EXPECT_EQ(CopySourceToDest(out, in, 0xFFFFFFFFu), 0u);
    uint32_t written = 0;
    out.GetSize(written);
    EXPECT_EQ(written, 9900u);
    EXPECT_EQ(std::memcmp(dst.data(), src.data() + 100, 9900), 0);

    in.Rewind();
    // The destination still has 20000 - 9900 = 10100 bytes of room, so 10001 would fit and only
    // the source can fail, giving 3.
    EXPECT_EQ(CopySourceToDest(out, in, 10001), 3u) << "the source runs out";
    CRGIO_Memory small;
    std::vector<unsigned char> tiny(10);
    ASSERT_TRUE(small.OpenDest(tiny.data(), 10, false));
    // The source must go back to the start, so that it can supply 100 bytes and the 10-byte
    // destination is what fails, giving 4.
    in.Rewind();
    EXPECT_EQ(CopySourceToDest(small, in, 100), 4u);
}

// The export frame: thread records, error recording and the log, callbacks,
// exceptions at the boundary, progress and operation nesting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/library.h"
#include "rastergem.h"
#include "test_thread.h"

using namespace Rastergem;

namespace {

// Dropping the thread's record before each test gives it a clean error log and no callbacks,
// whatever ran earlier on this thread. Dropping it afterwards also discards callback user values
// that point at the test's local objects.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// Fetches the log as one block of text and splits it into lines without their newlines. The
// returned size counts the closing NUL. The block belongs to the caller and is freed here once the
// text has been copied.
std::vector<std::string> ErrorLines(uint32_t* sizeOut = nullptr)
{
    // Both outputs start with values that an empty log must overwrite: the block becomes null and
    // the size 0.
    RGHGLOBAL block = reinterpret_cast<RGHGLOBAL>(1);
    uint32_t size = 99;
    EXPECT_TRUE(_rg6_GetErrorList(&block, &size));
    if (sizeOut) *sizeOut = size;
    std::vector<std::string> lines;
    if (!block) return lines;
    const char* text = static_cast<const char*>(block);
    EXPECT_EQ(text[size - 1], '\0');
    EXPECT_EQ(std::strlen(text), size - 1u);
    std::string all(text);
    // Each entry, the last one too, has to end in a newline, so start moves to just past it and
    // reaches the end exactly.
    for (size_t start = 0; start < all.size();) {
        size_t nl = all.find('\n', start);
        EXPECT_NE(nl, std::string::npos);
        lines.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    plat::GlobalFreeBlock(block);
    return lines;
}

// Its address travels through the library as the user value, so the object must stay alive for as
// long as the callback can be called.
struct CallbackLog {
    std::vector<uint32_t> codes;
    std::vector<std::string> names;
};

int32_t RG_CALL RecordError(uint32_t code, const char* name, RGUserValue user)
{
    auto* log = reinterpret_cast<CallbackLog*>(user);
    log->codes.push_back(code);
    // Stores a copy of the text, so the name need not outlive the call. Building a std::string
    // from null is not allowed, so this relies on receiving a placeholder when the caller gave no
    // name.
    log->names.push_back(name);
    return 0;
}

}  // namespace

TEST_F(FrameTest, FirstCallCreatesTheRecordAndThreadExitFreesIt)
{
    // Asking whether a record exists must not create one; the GetLastError call that follows does.
    EXPECT_FALSE(_rg6_ThreadHasTLS());
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_TRUE(_rg6_ThreadHasTLS());
    _rg6_SetLastError(7, "fn");
    _rg6_ThreadExit();
    EXPECT_FALSE(_rg6_ThreadHasTLS());
    EXPECT_EQ(_rg6_GetLastError(), 0u) << "a new record starts clean";
}

TEST_F(FrameTest, LogKeepsTheLast51InOrderAndSizesTheBlock)
{
    // Sixty errors go into a log of 51, so codes 1 to 9 drop out and line i holds code 10 + i,
    // from 10 to 60.
    for (uint32_t i = 1; i <= 60; ++i) _rg6_SetLastError(i, "rg6_Probe");
    uint32_t size = 0;
    std::vector<std::string> lines = ErrorLines(&size);
    ASSERT_EQ(lines.size(), 51u);
    size_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. It stops at the opening bracket because the time that follows varies.
        EXPECT_EQ(lines[i].rfind("Error " + std::to_string(10 + i) + " in rg6_Probe (", 0), 0u) << lines[i];
        total += lines[i].size();
    }
    // The lines were counted without their newlines: 51 of those plus one NUL make the 52.
    EXPECT_EQ(size, total + 52);
    EXPECT_EQ(ErrorLines().size(), 51u) << "reading does not clear the log";
}

TEST_F(FrameTest, EmptyLogGivesNoBlockAndNullOutputsAreRefused)
{
    RGHGLOBAL block = reinterpret_cast<RGHGLOBAL>(1);
    uint32_t size = 5;
    EXPECT_TRUE(_rg6_GetErrorList(&block, &size));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(_rg6_GetErrorList(nullptr, &size));
    EXPECT_FALSE(_rg6_GetErrorList(&block, nullptr));
}

// "<prefix>(hh:mm:ss)<suffix>" with two digits in every part of the time stamp.
bool MatchesStamped(const std::string& line, const std::string& prefix, const std::string& suffix)
{
    const size_t stampLen = 10;  // "(hh:mm:ss)"
    // The exact length check comes first, so prefix, stamp and suffix cannot overlap and the
    // offsets used below are within the line.
    if (line.size() != prefix.size() + stampLen + suffix.size()) return false;
    if (line.compare(0, prefix.size(), prefix) != 0 || line.compare(prefix.size() + stampLen, suffix.size(), suffix) != 0)
        return false;
    const std::string stamp = line.substr(prefix.size(), stampLen);
    for (size_t i = 0; i < stampLen; ++i) {
        const char c = stamp[i];
        // For "(12:34:56)" index 0 is the opening bracket, 3 and 6 are colons, 9 is the closing
        // bracket and the other six are digits. Whether the digits form a real time is not
        // checked.
        const bool ok = i == 0 ? c == '(' : i == 9 ? c == ')' : (i == 3 || i == 6) ? c == ':' : (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

TEST_F(FrameTest, MessageFormats)
{
    struct Case {
        const char* name;
        const char* detail;
        const char* prefix;
        const char* suffix;
    } cases[] = {
        {"rg6_Seek", nullptr, "Error 7 in rg6_Seek ", ""},
        {"rg6_Seek", "short read", "Error 7 in rg6_Seek ", " [short read]"},
        {nullptr, nullptr, "Error 7 in (unspecified function) ", ""},
    };
    // The three messages are logged before any is read, and the log keeps their order, so line i
    // belongs to case i.
    for (const Case& c : cases) SetError(7, c.name, c.detail);
    std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(MatchesStamped(lines[i], cases[i].prefix, cases[i].suffix)) << lines[i];

    SetError(5, std::string(2000, 'n').c_str());
    lines = ErrorLines();
    // The 999 leaves out the newline, which ErrorLines has already removed.
    EXPECT_EQ(lines.back().size(), 999u) << "messages are cut at 999 characters";
}

TEST_F(FrameTest, ErrorCallbackAndLastError)
{
    CallbackLog log;
    _rg6_SetErrorCallback(RecordError, reinterpret_cast<RGUserValue>(&log));
    _rg6_SetLastError(7, "CallerFunction");
    EXPECT_EQ(_rg6_GetLastError(), 7u);
    EXPECT_EQ(_rg6_GetLastError(), 7u) << "reading does not clear";
    ASSERT_EQ(log.codes.size(), 1u);
    EXPECT_EQ(log.codes[0], 7u);
    EXPECT_EQ(log.names[0], "CallerFunction");
    EXPECT_NE(ErrorLines().back().find("CallerFunction"), std::string::npos);

    // Code 0 acts as a reset: it clears the last error but adds nothing to the log and does not
    // reach the callback.
    SetError(0, "rg6_Anything");
    EXPECT_EQ(log.codes.size(), 1u) << "code 0 calls no callback";
    EXPECT_EQ(ErrorLines().size(), 1u) << "code 0 adds no log entry";
    EXPECT_EQ(_rg6_GetLastError(), 0u);

    // The callback is still installed here, so it sees the placeholder text in place of the null
    // name.
    _rg6_SetLastError(3, nullptr);
    EXPECT_EQ(log.names.back(), "(unspecified function)");
    // The two setters differ: this one leaves the earlier code 3 in place, while _rg6_SetCallback
    // below resets it to 0 on success.
    _rg6_SetErrorCallback(nullptr, 0);
    EXPECT_EQ(_rg6_GetLastError(), 3u) << "setting the error callback does not clear";
    _rg6_SetCallback(nullptr, 0);
    EXPECT_EQ(_rg6_GetLastError(), 0u) << "a successful export clears an earlier failure";
}

TEST_F(FrameTest, WarningsGoToTheLogOnly)
{
    CallbackLog log;
    _rg6_SetErrorCallback(RecordError, reinterpret_cast<RGUserValue>(&log));
    _rg6_SetLastError(4, "w");
    // A warning is appended behind the error already logged, but the last error stays 4 and the
    // callback count stays at one. New entries go to the back, so the front is still the error.
    AddErrorLogEntry("libpng warning: iCCP: known incorrect sRGB profile", 0, kLogLevelWarning);
    EXPECT_EQ(_rg6_GetLastError(), 4u);
    EXPECT_EQ(log.codes.size(), 1u);
    ASSERT_EQ(GetThreadState()->errorLog.size(), 2u);
    EXPECT_EQ(GetThreadState()->errorLog.back().level, kLogLevelWarning);
    EXPECT_EQ(GetThreadState()->errorLog.front().level, kLogLevelError);
}

TEST_F(FrameTest, CallbackSettersStoreTheirFields)
{
    // The unary plus turns the lambda without captures into a plain function pointer, which can be
    // compared with what the getter returns.
    auto progress = +[](uint32_t, uint32_t, RGUserValue) RG_CALL -> RGBOOL { return 1; };
    // The value needs 37 bits. Kept in 32 bits it would come back as 0x34567890.
    _rg6_SetCallback(progress, 0x1234567890ull);
    RGUserValue user = 0;
    EXPECT_EQ(_rg6_GetCallback(&user), progress);
    EXPECT_EQ(user, 0x1234567890ull) << "user values keep all 64 bits";
    // Without a place for the user value the getter refuses with code 5 and returns null, even
    // though a callback is set. The successful setter call below then clears that code.
    EXPECT_EQ(_rg6_GetCallback(nullptr), nullptr);
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    auto alloc = +[](uint32_t, RGUserValue) RG_CALL -> void* { return nullptr; };
    _rg6_SetFileReadAllocCallbacks(alloc, nullptr, nullptr, 9);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(GetThreadState()->readAlloc, alloc);
    EXPECT_EQ(GetThreadState()->readAllocUser, 9u);
}

TEST_F(FrameTest, ExceptionsBecomeCodesAtTheBoundary)
{
    // An RGException passes on its own code, or 17 when it has none, and its text is logged in
    // square brackets. Running out of memory becomes 1. Other exceptions, even a thrown int,
    // become 17.
    struct Case {
        void (*raise)();
        uint32_t code;
        const char* detail;  // expected in the log, or null
    } cases[] = {
        {[] { throw RGException("codec said no", 9); }, 9, "[codec said no]"},
        {[] { throw RGException("no code"); }, 17, "[no code]"},
        {[] { throw std::bad_alloc(); }, 1, nullptr},
        {[] { throw std::runtime_error("x"); }, 17, nullptr},
        {[] { throw 42; }, 17, nullptr},
    };
    for (const Case& c : cases) {
        int* p = RunExport<int*>("rg6_Thrower", [&](Frame&) -> int* {
            c.raise();
            // Not reached while raise throws. The non-null value makes sure the null result comes
            // from the boundary and not from the body.
            return reinterpret_cast<int*>(8);
        });
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(_rg6_GetLastError(), c.code);
        EXPECT_EQ(GetThreadState()->nesting, 0u) << "the scope ends when an exception passes";
        const std::string& last = GetThreadState()->errorLog.back().text;
        // With no detail the entry must end with the bracket that closes the time stamp, so the
        // text of the runtime_error is not logged.
        if (c.detail) EXPECT_NE(last.find(c.detail), std::string::npos) << last;
        else EXPECT_EQ(last.back(), ')') << last;
    }
}

TEST_F(FrameTest, BoolExportFollowsTheRecordedCode)
{
    // The bodies return nothing; success is read from the code recorded in the frame. An untouched
    // frame gives true, while a failed Check or a null passed to Require gives false.
    EXPECT_TRUE(RunExportBool("rg6_Ok", [](Frame&) {}));
    EXPECT_FALSE(RunExportBool("rg6_Bad", [](Frame& f) { f.Check(false, 38); }));
    EXPECT_EQ(_rg6_GetLastError(), 38u);
    EXPECT_FALSE(RunExportBool("rg6_Null", [](Frame& f) { f.Require(nullptr); }));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

namespace {
// The first two members are what the tests set: ProgressProbe{0, 0} is a fresh count with the
// answer "stop". An answer of 1 lets the operation go on.
struct ProgressProbe {
    int calls = 0;
    RGBOOL answer = 1;
    RGUserValue seenUser = 0;
};

RGBOOL RG_CALL Progress(uint32_t, uint32_t, RGUserValue user)
{
    auto* probe = reinterpret_cast<ProgressProbe*>(user);
    probe->seenUser = user;
    ++probe->calls;
    return probe->answer;
}

// An operation of 10 steps; reports each step, stops when cancelled.
uint32_t StepOperation(int nestedOperations)
{
    // Returns the number of steps whose report was answered with "go on", because done is updated
    // after the report. A cancel at the first step therefore gives 0.
    return RunExport<uint32_t>("rg6_Steps", [&](Frame& f) -> uint32_t {
        uint32_t done = 0;
        for (uint32_t i = 1; i <= 10; ++i) {
            if (nestedOperations) {
                // Opens a second level inside the running export. The report below must then
                // succeed without reaching the callback. The scope ends with this block, so the
                // report after it is back on the outer level.
                ErrorScope inner;  // an operation run from inside another one
                uint32_t code = 0;
                EXPECT_TRUE(ReportProgress(code, i, 10));
                EXPECT_EQ(code, 0u);
            }
            // A "stop" answer makes this return false and puts code 14 into the frame, which
            // becomes the last error of the export.
            if (!ReportProgress(f.code, i, 10)) break;
            done = i;
        }
        return done;
    });
}
}  // namespace

TEST_F(FrameTest, ProgressCancelAndNesting)
{
    ProgressProbe probe;
    // The callback keeps the address of probe. Later lines assign new contents to the same object,
    // so it does not have to be installed again.
    _rg6_SetCallback(Progress, reinterpret_cast<RGUserValue>(&probe));
    EXPECT_TRUE(HasProgressCallback());

    EXPECT_EQ(StepOperation(0), 10u);
    EXPECT_EQ(probe.calls, 10);
    EXPECT_EQ(probe.seenUser, reinterpret_cast<RGUserValue>(&probe));

    probe = ProgressProbe{0, 0};
    EXPECT_EQ(StepOperation(0), 0u);
    EXPECT_EQ(probe.calls, 1) << "no report after the callback said stop";
    EXPECT_EQ(_rg6_GetLastError(), 14u);

    probe = ProgressProbe{0, 1};
    // Twenty reports are made, ten nested and ten outer, and just the outer ten reach the
    // callback.
    EXPECT_EQ(StepOperation(1), 10u);
    EXPECT_EQ(probe.calls, 10) << "nested operations stay silent";
    EXPECT_EQ(_rg6_GetLastError(), 0u);

    uint32_t code = 0;
    EXPECT_TRUE(ReportProgress(code, 1, 2)) << "outside any operation nothing reports";
    EXPECT_EQ(probe.calls, 10);
}

TEST_F(FrameTest, ThreadsKeepTheirOwnState)
{
    _rg6_SetLastError(7, "main");
    CallbackLog mainLog;
    // Installed after the main thread's own error, so an entry in mainLog could come only from the
    // worker.
    _rg6_SetErrorCallback(RecordError, reinterpret_cast<RGUserValue>(&mainLog));
    // The new thread starts without a record and gets its own, with an empty log and no callback.
    // The checks after this call rely on the thread having finished.
    OnNewThread([] {
        EXPECT_FALSE(_rg6_ThreadHasTLS());
        EXPECT_EQ(_rg6_GetLastError(), 0u);
        _rg6_SetLastError(3, "worker");
        EXPECT_EQ(_rg6_GetLastError(), 3u);
        EXPECT_EQ(GetThreadState()->errorLog.size(), 1u);
    });
    EXPECT_EQ(_rg6_GetLastError(), 7u);
    EXPECT_TRUE(mainLog.codes.empty()) << "the worker's error reached the main thread's callback";
    EXPECT_EQ(ErrorLines().size(), 1u);
}

TEST_F(FrameTest, ThreadEndReleasesItsRecord)
{
    // The list of records is shared by all threads, so it is read under its lock.
    auto listed = [] {
        plat::LockGuard guard(Holder()->lock);
        return Holder()->records.size();
    };
    // Counts are compared with this starting value rather than with fixed numbers, since other
    // records may already be listed.
    const size_t before = listed();
    std::atomic<size_t> during{0};
    OnNewThread([&] {
        // Puts content into the jpeg and png parts, so the thread's end has more to release than
        // an empty record.
        GetThreadState()->jpeg.inputMarkers.Add(new CFileDataTag{0xE1, "", {}});
        GetThreadState()->png.outputTexts.push_back({"t", "k", 0});
        during = listed();
    });
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(listed(), before) << "the thread's end did not release its record";
}

TEST_F(FrameTest, ExportsFailQuietlyWithoutARecord)
{
    // Runs on a new thread because the hook blocks the creation of a record, and a thread that
    // already had one would not be affected.
    OnNewThread([] {
        test_hooks::FailThreadStateCreation(true);
        bool ran = false;
        // The body must not run, and the export returns the zero value of its type instead of the
        // 5.
        EXPECT_EQ(RunExport<int>("rg6_X", [&](Frame&) { ran = true; return 5; }), 0);
        EXPECT_FALSE(ran);
        EXPECT_FALSE(_rg6_GetRastergemVersion(nullptr));
        EXPECT_EQ(_rg6_SetWorkerThreadPoolSize(10), 0u);
        EXPECT_EQ(_rg6_SetWorkerThreadCount(10), 0u);
        // There is no record to hold the code, so the following read gives 0 and still creates
        // nothing.
        _rg6_SetLastError(7, "x");
        EXPECT_EQ(_rg6_GetLastError(), 0u);
        EXPECT_FALSE(_rg6_ThreadHasTLS());
        test_hooks::FailThreadStateCreation(false);
    });
}

TEST_F(FrameTest, ThreadExitInsideAnOperationKeepsTheRecord)
{
    // The callback asks for the record to be dropped at each of the ten steps. While the operation
    // is open the request must have no effect, because the next step still needs the callback
    // stored in that record.
    _rg6_SetCallback(+[](uint32_t, uint32_t, RGUserValue) RG_CALL -> RGBOOL {
        _rg6_ThreadExit();
        return 1;
    }, 0);
    EXPECT_EQ(StepOperation(0), 10u);
    EXPECT_TRUE(_rg6_ThreadHasTLS());
}

TEST_F(FrameTest, ThreadStateDefaults)
{
    ThreadState* ts = GetThreadState();
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->png.screenGamma, 2.9);
    EXPECT_EQ(ts->jpeg.componentCount, 10u);
    // Index 9 is the last of the ten components, so this checks that the default reaches the end
    // of the array.
    EXPECT_EQ(ts->jpeg.horizontalSampling[9], 1u);
    EXPECT_EQ(ts->jpeg.scaleDenominator, 1u);
    EXPECT_EQ(ts->tiff.rowsPerStrip, -1);
    EXPECT_EQ(ts->tiff.jpegQuality, 75u);
    EXPECT_EQ(ts->tiff.orientation, 1u);
    EXPECT_EQ(ts->tiff.alphaHandlingMode, -1);
    EXPECT_EQ(ts->pax.paxOutputText1, "RG 6.0.4.10");
    EXPECT_EQ(ts->textTransparency, 1.0);
    EXPECT_EQ(ts->metafileWidth, 100u);
    EXPECT_EQ(ts->metafileHeight, 100u);
    // Fetching the record directly does not open an operation, so the nesting depth starts at 0.
    EXPECT_EQ(ts->nesting, 0u);
}

TEST_F(FrameTest, ReleasingFreesOwnedGlobalBlocks)
{
    // Under the sanitizers a block left behind shows as a leak.
    ThreadState* ts = GetThreadState();
    IconFrame icon{};
    icon.image = plat::GlobalAllocZeroed(40);
    icon.mask = plat::GlobalAllocZeroed(8);
    // The frame is stored with its two block handles. These are left for _rg6_ThreadExit at the
    // end, while the gif block is released earlier through Clear.
    ts->iconFramesRead.frames.push_back(icon);
    GifFrame gif;
    gif.pixels = plat::GlobalAllocZeroed(16);
    ts->gifFrames.frames.push_back(gif);
    // The count is a field of its own and does not follow the vector, so it is set by hand to show
    // that Clear resets it.
    ts->gifFrames.frameCount = 1;
    // One palette entry is made non-zero so that its reset can be seen.
    ts->gifFrames.globalPalette[3].red = 9;
    ts->gifFrames.Clear();
    EXPECT_EQ(ts->gifFrames.frameCount, 0u);
    EXPECT_EQ(ts->gifFrames.globalPalette[3].red, 0);
    EXPECT_TRUE(ts->gifFrames.frames.empty());
    _rg6_ThreadExit();
}

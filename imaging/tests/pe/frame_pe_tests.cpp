// Rastergem60 loaded by name, as the standalone programs load it: the export
// frame seen across the DLL boundary.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rastergem.h"

namespace {

// Drives the library's error record, callbacks, per-thread state, SIMD switches and settings
// through exports looked up by name. Lib loads the module on first use and keeps it in gLib, so
// the tests share one load until the last one frees it and puts gLib back to null. The main
// thread's record also carries over between tests, which is why they take back their callbacks and
// turn SIMD on again. Worker threads report through structures owned by the test, which waits for
// them before reading the results.
HMODULE gLib = nullptr;

// Holds a single reference however often it is called, and tries again if loading failed.
// TwoThreadsKeepTheirOwnState calls it before starting its threads, so both find gLib already set.
HMODULE Lib()
{
    if (!gLib) gLib = LoadLibraryA("Rastergem60");
    return gLib;
}

template <class Fn>
Fn Get(const char* name)
{
    HMODULE lib = Lib();
    return lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}

#define RG_FN(name) Get<decltype(&name)>(#name)

// Filled by OnError during the callback. The name is copied into a string so that it can still be
// compared after the callback has returned.
struct ErrorSeen {
    uint32_t code = 0;
    std::string name;
    RGUserValue user = 0;
    int calls = 0;
};

int32_t RG_CALL OnError(uint32_t code, const char* name, RGUserValue user)
{
    auto* seen = reinterpret_cast<ErrorSeen*>(user);
    seen->code = code;
    seen->name = name;
    seen->user = user;
    seen->calls++;
    return 0;
}

RGBOOL RG_CALL OnProgress(uint32_t, uint32_t, RGUserValue) { return 1; }

}  // namespace

TEST(RastergemPe, LoadsByNameAndExportsTheFrame)
{
    ASSERT_NE(Lib(), nullptr) << "LoadLibrary(\"Rastergem60\") failed: " << GetLastError();
    const char* names[] = {
        "_rg6_GetLastError", "_rg6_SetLastError", "_rg6_GetErrorList", "_rg6_SetCallback", "_rg6_GetCallback",
        "_rg6_SetErrorCallback", "_rg6_SetFileReadAllocCallbacks", "_rg6_ThreadExit", "_rg6_ThreadHasTLS",
        "_rg6_GetSIMDSupport", "_rg6_DisableSIMDSupport", "_rg6_EnableSIMDFunctions", "_rg6_SetWorkerThreadPoolSize",
        "_rg6_SetWorkerThreadCount", "_rg6_SetWorkerThreadTimeout", "_rg6_SetWorkerThreadCallbackFrequency",
        "_rg6_SetDebugMessageLevel", "_rg6_GetRastergemVersion", "_rg6_SwapLong", "_rg6_SwapShort",
    };
    for (const char* name : names) EXPECT_NE(GetProcAddress(Lib(), name), nullptr) << name;
}

TEST(RastergemPe, LastErrorLogAndErrorCallback)
{
    auto setLast = RG_FN(_rg6_SetLastError);
    auto getLast = RG_FN(_rg6_GetLastError);
    auto getList = RG_FN(_rg6_GetErrorList);
    auto setErrorCallback = RG_FN(_rg6_SetErrorCallback);
    auto setCallback = RG_FN(_rg6_SetCallback);
    ASSERT_TRUE(setLast && getLast && getList && setErrorCallback && setCallback);

    ErrorSeen seen;
    // The callback is given the address of a local, so it must be taken back before the test
    // returns; the last line does that.
    setErrorCallback(OnError, reinterpret_cast<RGUserValue>(&seen));
    setLast(7, "PeCaller");
    EXPECT_EQ(getLast(), 7u);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 7u);
    EXPECT_EQ(seen.name, "PeCaller");
    EXPECT_EQ(seen.user, reinterpret_cast<RGUserValue>(&seen)) << "the 64-bit user value crosses intact";

    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(getList(&block, &size));
    ASSERT_NE(block, nullptr);
    const char* text = static_cast<const char*>(block);
    std::string log(text);
    // The reported size counts the terminating zero, which the string's length leaves out.
    EXPECT_EQ(size, log.size() + 1);
    // rfind from position 0 tests for a prefix, so this entry must be the first in the thread's
    // log.
    EXPECT_EQ(log.rfind("Error 7 in PeCaller ("), 0u) << log;
    EXPECT_EQ(log.back(), '\n');
    EXPECT_GE(GlobalSize(block), size) << "the block is a global memory block of this process";
    EXPECT_EQ(GlobalFree(block), nullptr) << "the caller frees it with GlobalFree";

    setCallback(OnProgress, 0);
    EXPECT_EQ(getLast(), 0u) << "a successful export clears the error";
    setErrorCallback(nullptr, 0);
}

TEST(RastergemPe, ProgressCallbackRoundTrip)
{
    auto setCallback = RG_FN(_rg6_SetCallback);
    auto getCallback = RG_FN(_rg6_GetCallback);
    ASSERT_TRUE(setCallback && getCallback);
    // The upper half is not zero and the top bit is set, so a value cut to 32 bits on the way
    // would be noticed.
    setCallback(OnProgress, 0xFEDCBA9876543210ull);
    RGUserValue user = 0;
    EXPECT_EQ(getCallback(&user), &OnProgress);
    EXPECT_EQ(user, 0xFEDCBA9876543210ull);
    setCallback(nullptr, 0);
}

namespace {
// One per thread, written by ThreadBody and read by the test after the thread has ended. The flags
// start at -1, so the two that must be 0 cannot pass without having been written.
struct ThreadResult {
    uint32_t code;
    HANDLE go;  // both threads hold their error until the other has set its own
    RGBOOL hadTlsBefore = -1, hadTlsAfterCall = -1, hadTlsAfterExit = -1;
    uint32_t seenAfterWait = 0;
    uint32_t logLines = 0;
};

// Follows one record from creation to release: none before the first real call, one after
// SetLastError, none after ThreadExit. Asking with ThreadHasTLS must not create a record itself,
// or the first answer would not be 0.
DWORD WINAPI ThreadBody(LPVOID param)
{
    auto* r = static_cast<ThreadResult*>(param);
    r->hadTlsBefore = RG_FN(_rg6_ThreadHasTLS)();
    RG_FN(_rg6_SetLastError)(r->code, "PeThread");
    r->hadTlsAfterCall = RG_FN(_rg6_ThreadHasTLS)();
    // The wait is limited to five seconds, so the thread goes on even if the event is never set.
    WaitForSingleObject(r->go, 5000);
    r->seenAfterWait = RG_FN(_rg6_GetLastError)();
    RGHGLOBAL block = nullptr;
    uint32_t size = 0;
    RG_FN(_rg6_GetErrorList)(&block, &size);
    if (block) {
        // Counts newlines, one per logged error; a second line would mean that another thread's
        // error got into this log.
        for (const char* p = static_cast<const char*>(block); *p; ++p) r->logLines += *p == '\n';
        GlobalFree(block);
    }
    RG_FN(_rg6_ThreadExit)();
    r->hadTlsAfterExit = RG_FN(_rg6_ThreadHasTLS)();
    return 0;
}
}  // namespace

TEST(RastergemPe, TwoThreadsKeepTheirOwnState)
{
    auto setLast = RG_FN(_rg6_SetLastError);
    auto getLast = RG_FN(_rg6_GetLastError);
    ASSERT_TRUE(setLast && getLast);
    setLast(9, "PeMain");
    // A manual-reset event: one SetEvent lets both threads go, where an auto-reset event would
    // release only one.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Codes 3 and 4 and the main thread's 9 all differ, so a mixed-up record shows which thread it
    // came from.
    ThreadResult a{3, go}, b{4, go};
    HANDLE threads[2] = {CreateThread(nullptr, 0, ThreadBody, &a, 0, nullptr),
                         CreateThread(nullptr, 0, ThreadBody, &b, 0, nullptr)};
    ASSERT_TRUE(threads[0] && threads[1]);
    // Gives both threads time to set their errors before either reads its own back.
    Sleep(50);
    SetEvent(go);
    // The results live on this stack and are read below, so both threads must have ended first.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 10000), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);

    for (const ThreadResult* r : {&a, &b}) {
        EXPECT_EQ(r->hadTlsBefore, 0) << "a new thread has no state before its first call";
        EXPECT_NE(r->hadTlsAfterCall, 0);
        EXPECT_EQ(r->seenAfterWait, r->code) << "another thread's error leaked in";
        EXPECT_EQ(r->logLines, 1u);
        EXPECT_EQ(r->hadTlsAfterExit, 0) << "_rg6_ThreadExit frees the state";
    }
    // The workers' calls and their ThreadExit leave this thread's error as it was.
    EXPECT_EQ(getLast(), 9u);
}

TEST(RastergemPe, ThreadDetachIsSafeWithoutExplicitExit)
{
    // A thread that ends without _rg6_ThreadExit is cleaned up by its detach
    // notification; the library must stay usable afterwards.
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        RG_FN(_rg6_SetLastError)(5, "PeDetach");
        // Exit code 0 says that the thread had a record when it ended, so its detach had something
        // to release.
        return RG_FN(_rg6_ThreadHasTLS)() ? 0 : 1;
    }, nullptr, 0, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeThread(t, &exitCode);
    CloseHandle(t);
    EXPECT_EQ(exitCode, 0u);
    // This is the main thread's record, made by calls in earlier tests; the other thread's end
    // must not take it away.
    EXPECT_NE(RG_FN(_rg6_ThreadHasTLS)(), 0);
}

TEST(RastergemPe, SimdSwitches)
{
    auto get = RG_FN(_rg6_GetSIMDSupport);
    auto disable = RG_FN(_rg6_DisableSIMDSupport);
    auto enable = RG_FN(_rg6_EnableSIMDFunctions);
    ASSERT_TRUE(get && disable && enable);
    EXPECT_EQ(get(RG_SIMD_SSE2), 1u) << "every x86-64 processor has SSE2";
    disable(RG_SIMD_SSE2);
    EXPECT_EQ(get(RG_SIMD_SSE2), 0u);
    enable(1);
    EXPECT_EQ(get(RG_SIMD_SSE2), 1u);
    EXPECT_EQ(get(10), 0u);
    EXPECT_EQ(get(19), 0u);
    // Passing 0 switches off more than the one set disabled above: plain SSE reads 0 as well. The
    // final enable(1) turns the functions on again for later tests.
    enable(0);
    EXPECT_EQ(get(RG_SIMD_SSE), 0u);
    enable(1);
}

TEST(RastergemPe, SettingsVersionAndSwaps)
{
    auto poolSize = RG_FN(_rg6_SetWorkerThreadPoolSize);
    auto count = RG_FN(_rg6_SetWorkerThreadCount);
    auto version = RG_FN(_rg6_GetRastergemVersion);
    auto swapLong = RG_FN(_rg6_SwapLong);
    auto swapShort = RG_FN(_rg6_SwapShort);
    ASSERT_TRUE(poolSize && count && version && swapLong && swapShort);
    // The return value is the setting really used: 0 is raised to 2 and 1000 lowered to 255. The
    // thread count has a lower floor of 1.
    EXPECT_EQ(poolSize(0), 2u);
    EXPECT_EQ(poolSize(1000), 255u);
    EXPECT_EQ(poolSize(8), 8u);
    EXPECT_EQ(count(0), 1u);
    EXPECT_EQ(count(254), 254u);
    EXPECT_EQ(count(4), 4u);

    char buffer[24];
    // The fill shows how far the call writes. The text has 11 characters, byte 19 is zero and byte
    // 20 still holds its x, so the call stays within 20 bytes.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(version(buffer));
    EXPECT_STREQ(buffer, "RG 6.0.4.10");
    EXPECT_EQ(buffer[19], '\0');
    EXPECT_EQ(buffer[20], 'x');

    uint32_t l = 0x11223344u;
    uint16_t s = 0xA1B2u;
    swapLong(&l);
    swapShort(&s);
    EXPECT_EQ(l, 0x44332211u);
    EXPECT_EQ(s, 0xB2A1u);
}

TEST(RastergemPe, ThreadExitAndFreeLibrary)
{
    auto hasTls = RG_FN(_rg6_ThreadHasTLS);
    auto threadExit = RG_FN(_rg6_ThreadExit);
    ASSERT_TRUE(hasTls && threadExit);
    RG_FN(_rg6_SetLastError)(6, "PeExit");
    EXPECT_NE(hasTls(), 0);
    threadExit();
    EXPECT_EQ(hasTls(), 0);
    EXPECT_EQ(RG_FN(_rg6_GetLastError)(), 0u) << "the new record starts clean";
    // Makes a record again, so that the unload has one to destroy.
    RG_FN(_rg6_SetLastError)(6, "PeExit");
    EXPECT_TRUE(FreeLibrary(gLib));
    // Without this Lib would go on returning the freed module. The pointers fetched at the top
    // belong to the old load too, so the calls below look their exports up anew.
    gLib = nullptr;
    // The unload destroyed every record: loaded again, the thread starts without one.
    ASSERT_NE(Lib(), nullptr);
    EXPECT_EQ(RG_FN(_rg6_ThreadHasTLS)(), 0);
    EXPECT_EQ(RG_FN(_rg6_GetLastError)(), 0u);
    EXPECT_EQ(RG_FN(_rg6_GetSIMDSupport)(RG_SIMD_SSE2), 1u) << "load ran the detection again";
    EXPECT_TRUE(FreeLibrary(gLib));
    gLib = nullptr;
}

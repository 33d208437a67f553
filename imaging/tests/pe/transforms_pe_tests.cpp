// Rastergem60 loaded by name: the thread's displacement transforms and their
// pass across the DLL boundary, a user transform whose PE callback the pool's
// workers call, the rippled reflection and the DIB resize. A program of its own: it starts the pool and stops it before
// freeing the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "rastergem.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

namespace {

HMODULE gLib = nullptr;

template <class Fn>
Fn Get(const char* name)
{
    return gLib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(gLib, name))) : nullptr;
}
// Looks the export up anew at each use, typed from its header declaration, so the result can be
// called on the spot. It is null for a missing export.
#define RG_FN(name) Get<decltype(&name)>(#name)

class TransformsPe : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed load is not reported here: RG_FN then gives null, _rg6_Initialize is skipped,
        // and the check in SetUp fails each test.
        gLib = LoadLibraryA("Rastergem60");
        if (auto init = RG_FN(_rg6_Initialize)) init("transforms");
    }
    static void TearDownTestSuite()
    {
        if (!gLib) return;
        // Stops the pool while its code is still loaded; a worker running on after FreeLibrary
        // would execute code that is no longer mapped.
        if (auto exitFn = RG_FN(_rg6_Exit)) exitFn();
        if (auto exitThread = RG_FN(_rg6_ThreadExit)) exitThread();
        FreeLibrary(gLib);
        gLib = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(gLib, nullptr);
        // The transform list belongs to the thread, and the tests run on the same one, so
        // leftovers of one test would change the next one's results.
        RG_FN(_rg6_ClearAllTransforms)();
    }
    void TearDown() override { RG_FN(_rg6_ClearAllTransforms)(); }
};

std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    // The same seed gives the same bytes. The top byte is taken because the low bits of such a
    // generator, modulo 2^32, repeat after short periods.
    for (auto& x : v) x = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    return v;
}

std::atomic<int> gCalls{0};
CRITICAL_SECTION gLock;
// Non-null makes Mirror record its thread, under gLock. It points at a set local to one test, so
// it is reset before that set and the lock go away.
std::set<DWORD>* gThreads = nullptr;

// Gets an output position and answers with the source position to read: at width 48, x = 0 reads
// 47. It may run on several threads at once, hence the atomic count and the lock.
int32_t RG_CALL Mirror(double x, double y, double* sx, double* sy, RGUserValue width)
{
    ++gCalls;
    if (gThreads) {
        EnterCriticalSection(&gLock);
        gThreads->insert(GetCurrentThreadId());
        LeaveCriticalSection(&gLock);
    }
    *sx = double(width) - 1 - x;
    *sy = y;
    return 1;
}

}  // namespace

TEST_F(TransformsPe, ExportsByName)
{
    const char* names[] = {"_rg6_ClearAllTransforms", "_rg6_GetTransformDimensions",
                           "_rg6_AddBumpMapDisplacementTransform", "_rg6_AddEllipticalTransform",
                           "_rg6_AddGlassBlockTransform", "_rg6_AddLensTransform", "_rg6_AddLineSliceTransform",
                           "_rg6_AddMarbleTransform", "_rg6_AddOffsetTransform", "_rg6_AddPerlinDisplacementTransform",
                           "_rg6_AddPinchTransform", "_rg6_AddPointAttractorTransform", "_rg6_AddPolygonTransform",
                           "_rg6_AddRandomTransform", "_rg6_AddRippleTransform", "_rg6_AddSpinTransform",
                           "_rg6_AddSpinWaveTransform", "_rg6_AddUserTransform", "_rg6_AddWaveTransform",
                           "_rg6_AddWowTransform", "_rg6_AddZigZagTransform", "_rg6_TransformProcess"};
    for (const char* n : names) EXPECT_NE(GetProcAddress(gLib, n), nullptr) << n;
}

TEST_F(TransformsPe, AddingCodesDimensionsAndPerThreadLists)
{
    auto lastError = RG_FN(_rg6_GetLastError);
    auto dims = RG_FN(_rg6_GetTransformDimensions);
    double v[4] = {};
    EXPECT_EQ(dims(10, 5, &v[0], &v[1], &v[2], &v[3]), 1u);
    EXPECT_EQ(v[0], 0);
    // With an empty list the range is the image itself, last pixel included: 10 - 1 = 9 and 5 - 1
    // = 4.
    EXPECT_EQ(v[2], 9);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(RG_FN(_rg6_AddSpinTransform)(10, 10, 0, 20, 0, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    EXPECT_EQ(RG_FN(_rg6_AddMarbleTransform)(10, 10, 1, 4, 0), 0u);
    EXPECT_EQ(lastError(), 1u);
    EXPECT_EQ(RG_FN(_rg6_AddZigZagTransform)(3, 10, 10, 4, 0), 0u);
    EXPECT_EQ(lastError(), 5u);
    const int32_t pts[8] = {2, 2, 15, 3, 14, 12, 1, 10};
    EXPECT_EQ(RG_FN(_rg6_AddPolygonTransform)(20, 15, pts, 4, 2), 1u);
    const uint8_t map[4] = {0, 255, 255, 0};
    EXPECT_EQ(RG_FN(_rg6_AddBumpMapDisplacementTransform)(20, 15, 1, map, 2, 2), 1u);
    EXPECT_EQ(RG_FN(_rg6_AddGlassBlockTransform)(20, 15, 5, 5, 1, 1, 0, 0.5, 8, 0.01), 1u);
    EXPECT_EQ(RG_FN(_rg6_AddOffsetTransform)(20, 15, 4, 0, 0), 1u);
    // Drops the transforms added above, so that the -4 at the end comes from the one offset of 4
    // added next.
    RG_FN(_rg6_ClearAllTransforms)();
    EXPECT_EQ(RG_FN(_rg6_AddOffsetTransform)(20, 15, 4, 0, 0), 1u);

    // Another thread sees none of this thread's transforms.
    struct Seen {
        // Starts at -1, so the 0 expected later must have been written by the other thread.
        double minX = -1;
        decltype(dims) fn;
    } seen{-1, dims};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* s = static_cast<Seen*>(p);
        double v[4];
        s->fn(20, 15, &s->minX, &v[1], &v[2], &v[3]);
        return 0;
    }, &seen, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // The thread writes into a local of this test, so it must have ended before seen is read or
    // goes out of scope.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(seen.minX, 0);
    dims(20, 15, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], -4);
}

TEST_F(TransformsPe, UserCallbackRunsOnTheWorkersAndPooledEqualsSingle)
{
    InitializeCriticalSection(&gLock);
    std::set<DWORD> threads;
    gThreads = &threads;
    const uint32_t w = 48, h = 120;
    const auto src = Noise(w * h * 3, 5);
    ASSERT_EQ(RG_FN(_rg6_AddSpinTransform)(w, h, 40, 90, 0, 0), 1u);
    ASSERT_EQ(RG_FN(_rg6_AddUserTransform)(w, h, &Mirror, w), 1u);
    auto pass = RG_FN(_rg6_TransformProcess);
    const uint8_t bg[3] = {1, 2, 3};
    std::vector<uint8_t> a(src.size()), b(src.size());
    ASSERT_EQ(pass(src.data(), w, h, 3, w * 3, a.data(), w * 3, 1, bg, 0x100000), 1u);
    // One callback per output pixel: 48 * 120 = 5760. gCalls is never reset, so this check has to
    // stay right after the first pass.
    EXPECT_EQ(gCalls.load(), int(w * h));
    EXPECT_EQ(threads.size(), 1u);
    // Emptied so that the second pass alone fills it; the first one, with flag 0x100000, kept to a
    // single thread.
    threads.clear();
    ASSERT_EQ(pass(src.data(), w, h, 3, w * 3, b.data(), w * 3, 1, bg, 0), 1u);
    EXPECT_EQ(a, b);
    EXPECT_GT(threads.size(), 1u) << "the pool's workers called the callback";
    EXPECT_EQ(threads.count(GetCurrentThreadId()), 0u);
    // Later passes still call Mirror, so recording must be off before the lock is deleted.
    gThreads = nullptr;
    DeleteCriticalSection(&gLock);

    // Only the mirror: the pass mirrors the rows exactly.
    RG_FN(_rg6_ClearAllTransforms)();
    ASSERT_EQ(RG_FN(_rg6_AddUserTransform)(w, h, &Mirror, w), 1u);
    ASSERT_EQ(pass(src.data(), w, h, 3, w * 3, a.data(), w * 3, 0, bg, 0), 1u);
    // The sampled rows include the last one, 7 * 17 = 119. The middle byte of pixel x must equal
    // that of source pixel 47 - x.
    for (uint32_t y = 0; y < h; y += 17)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(a[(y * w + x) * 3 + 1], src[(y * w + (w - 1 - x)) * 3 + 1]);
}

TEST_F(TransformsPe, RippledReflectionKeepsTheThreadsTransforms)
{
    const uint32_t w = 24, h = 16, L = 12, R = 8;
    const auto src = Noise(w * h * 3, 8);
    std::vector<uint8_t> a(w * (L + R) * 3), b(a.size());
    ASSERT_EQ(RG_FN(_rg6_AddOffsetTransform)(w, h, 3, 0, 0), 1u);
    auto reflect = RG_FN(_rg6_ReflectImage);
    ASSERT_EQ(reflect(src.data(), w, h, 3, w * 3, a.data(), w * 3, L, R, 0, 1, 0x102030, 0, 0.7, 5, 1), 1u);
    EXPECT_EQ(RG_FN(_rg6_GetLastError)(), 0u);
    // The same call with 0 in place of 0.7, so that only the distortion can make the two results
    // differ.
    ASSERT_EQ(reflect(src.data(), w, h, 3, w * 3, b.data(), w * 3, L, R, 0, 1, 0x102030, 0, 0, 5, 1), 1u);
    EXPECT_NE(a, b) << "the distortion moved the reflection";
    EXPECT_TRUE(std::equal(src.begin(), src.begin() + L * w * 3, a.begin()));
    double v[4];
    RG_FN(_rg6_GetTransformDimensions)(int32_t(w), int32_t(h), &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[0], -3) << "the thread's offset is still in its list";
}

TEST_F(TransformsPe, ResizeDibResultFreedWithGlobalFree)
{
    auto resize = RG_FN(_rg6_ResizeDIB);
    ASSERT_NE(resize, nullptr);
    // A 24-bit DIB 101 x 20 to 37 x 20: rows 112 bytes apart, 2240 bytes of pixels.
    std::vector<uint8_t> dib(40 + 304 * 20);
    const BITMAPINFOHEADER hd{40, 101, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &hd, 40);
    for (size_t i = 40; i < dib.size(); ++i) dib[i] = uint8_t(i * 13);
    RGHGLOBAL out = nullptr;
    EXPECT_EQ(resize(dib.data(), 37, 20, &out, 16, 0), 1u);
    ASSERT_NE(out, nullptr);
    BITMAPINFOHEADER oh;
    std::memcpy(&oh, GlobalLock(out), 40);
    GlobalUnlock(out);
    EXPECT_EQ(oh.biWidth, 37);
    EXPECT_EQ(oh.biSizeImage, 2240u);
    // GlobalSize may report more than was asked for, hence only a lower bound.
    EXPECT_GE(GlobalSize(out), 40u + 2240u);
    EXPECT_EQ(GlobalFree(out), nullptr);
    // A 16-bit DIB: 5 and no result, the export still 1.
    BITMAPINFOHEADER bad = hd;
    bad.biBitCount = 16;
    std::memcpy(dib.data(), &bad, 40);
    // A non-null start value: the null checked below must come from the export.
    out = reinterpret_cast<RGHGLOBAL>(1);
    EXPECT_EQ(resize(dib.data(), 37, 20, &out, 16, 0), 1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(RG_FN(_rg6_GetLastError)(), 5u);
}

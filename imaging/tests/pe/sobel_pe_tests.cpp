// The Sobel export of Rastergem60 looked up by name through LoadLibrary, with
// the native results as expectations and the pinned bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "../../filters/tests/sobel_pins.h"
#include "rastergem.h"
#include "rastergem_core.h"
#include "rastergem_sobel.h"

TEST(SobelPe, StepEdgeAndColour)
{
    // No fixture here: the test loads the library and releases it itself at the end.
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto sobel = reinterpret_cast<decltype(&_rg6_SobelFilter)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_SobelFilter")));
    auto lastError = reinterpret_cast<decltype(&_rg6_GetLastError)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_GetLastError")));
    ASSERT_TRUE(sobel && lastError);
    const uint8_t corner[9] = {0, 0, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint16_t> o9(9);
    ASSERT_TRUE(sobel(corner, 3, 3, 1, 3, o9.data(), 3, 1));
    // At the centre the horizontal sum is 765 - 255 = 510 and the vertical one 4 x 255 = 1020. The
    // root of 510² + 1020² is 1140.4, stored as 1140.
    EXPECT_EQ(o9[4], 1140);
    std::vector<uint16_t> img(5 * 5 * 3, 1000);
    // Raises only the first channel of the last column, by 3.
    for (uint32_t y = 0; y < 5; ++y) img[(y * 5 + 4) * 3] = 1003;
    std::vector<uint32_t> o32(25);
    ASSERT_TRUE(sobel(img.data(), 5, 5, 3, 15, o32.data(), 5, 0x300));
    // Next to the step the first channel's gradient is 4 x 3 = 12 and the other two are 0; 4 is
    // their mean.
    EXPECT_EQ(o32[2 * 5 + 3], 4u);
    // Two channels must be refused with error 5.
    EXPECT_FALSE(sobel(img.data(), 5, 5, 2, 10, o32.data(), 5, 0x300));
    EXPECT_EQ(lastError(), 5u);
    if (auto exitThread = reinterpret_cast<void(RG_CALL*)()>(
            reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_ThreadExit"))))
        exitThread();
    FreeLibrary(lib);
}

TEST(SobelPe, PinnedBytesWithAndWithoutAvx2)
{
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto sobel = reinterpret_cast<decltype(&_rg6_SobelFilter)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_SobelFilter")));
    auto simd = reinterpret_cast<decltype(&_rg6_EnableSIMDFunctions)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_EnableSIMDFunctions")));
    auto setThreads = reinterpret_cast<decltype(&_rg6_SetWorkerThreadCount)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_SetWorkerThreadCount")));
    ASSERT_TRUE(sobel && simd && setThreads);
    // Several workers, so that the runs with the pool flag can really divide the image.
    setThreads(5);
    for (int32_t on : {1, 0}) {
        simd(on);
        for (const sobel_pins::Pin& p : sobel_pins::kPins)
            for (uint32_t extra : {0x100000u, 0u})
                EXPECT_EQ(sobel_pins::Run(sobel, p, extra), p.hash) << "channels " << p.ch << " simd " << on;
    }
    // Switched on again, so the loop's last setting doesn't outlast the test if the library stays
    // loaded.
    simd(1);
    // Comes before FreeLibrary, while the export can still be called.
    if (auto exitThread = reinterpret_cast<void(RG_CALL*)()>(
            reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_ThreadExit"))))
        exitThread();
    FreeLibrary(lib);
}

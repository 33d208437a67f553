// The bilateral filter export of Rastergem60 looked up by name through LoadLibrary.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "rastergem.h"
#include "rastergem_bilateral.h"
#include "rastergem_core.h"

#include "../../filters/tests/bilateral_pins.h"

TEST(BilateralPe, FlatImageAndErrors)
{
    HMODULE lib = LoadLibraryA("Rastergem60");
    ASSERT_NE(lib, nullptr);
    auto bilateral = reinterpret_cast<decltype(&_rg6_BilateralFilterImage)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_BilateralFilterImage")));
    auto lastError = reinterpret_cast<decltype(&_rg6_GetLastError)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_GetLastError")));
    ASSERT_TRUE(bilateral && lastError);
    std::vector<uint8_t> in(6 * 5 * 3, 77), out(in.size(), 0);
    in[0] = 78;
    ASSERT_TRUE(bilateral(in.data(), 6, 5, 3, 18, out.data(), 18, 3, 3, 1.0, 0x100005));
    // Channel 0 of the corner: box weights over its two neighbours at distance 1
    // (values within 1 of it), the centre counting 20 times.
    EXPECT_EQ(out[0], uint8_t((78.0 * 20 + 77.0 * 2) / 22 + 0.5));
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 77);
    EXPECT_FALSE(bilateral(in.data(), 6, 5, 3, 18, out.data(), 18, 3, 0, 0.0, 1));
    EXPECT_EQ(lastError(), 5u);
    // The native build's bytes on the photo-like fixture, on the calling thread and pooled.
    auto setThreads = reinterpret_cast<decltype(&_rg6_SetWorkerThreadCount)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_SetWorkerThreadCount")));
    ASSERT_TRUE(setThreads);
    setThreads(5);
    for (const bilateral_pins::Pin& p : bilateral_pins::kPins)
        for (uint32_t extra : {0x100000u, 0u})
            EXPECT_EQ(bilateral_pins::Run(bilateral, p, extra), p.hash) << "window " << p.window << " flags " << p.flags;
    if (auto exitThread = reinterpret_cast<void(RG_CALL*)()>(
            reinterpret_cast<void*>(GetProcAddress(lib, "_rg6_ThreadExit"))))
        exitThread();
    FreeLibrary(lib);
}

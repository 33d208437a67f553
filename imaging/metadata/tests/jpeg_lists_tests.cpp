// The thread's JPEG output lists and settings.
#include <gtest/gtest.h>

#include "core/thread_state.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

TEST(JpegLists, OutputMarkerEditsAndSettings)
{
    // The lists and the last error belong to the thread, so the test starts from a fresh state and
    // drops its own settings at the end.
    _rg6_ThreadExit();
    const uint8_t a[3] = {1, 2, 3}, b[2] = {9, 9};
    EXPECT_TRUE(_rg6_AddJPGOutputMarker(a, 0, 0xE1));
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    EXPECT_EQ(_rg6_GetJPGOutputMarkerCount(), 0u) << "size 0 appends nothing";
    ASSERT_TRUE(_rg6_AddJPGOutputMarker(a, 3, 0xE1));
    ASSERT_TRUE(_rg6_ReplaceJPGOutputMarker(0xE5, b, 2));
    // The replace edits the entry at index 0 in place, so its size falls from 3 to 2 and the count
    // stays 2.
    ASSERT_TRUE(_rg6_ReplaceJPGOutputMarker(0xE1, b, 2));
    ASSERT_EQ(_rg6_GetJPGOutputMarkerCount(), 2u);
    RGHGLOBAL data;
    uint32_t size, code;
    ASSERT_TRUE(_rg6_GetJPGOutputMarker(0, &data, &size, &code));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(code, 0xE1u);
    plat::GlobalFreeBlock(data);
    ASSERT_TRUE(_rg6_GetJPGOutputMarker(1, &data, &size, &code));
    EXPECT_EQ(code, 0xE5u) << "an absent code is appended";
    plat::GlobalFreeBlock(data);
    // With two entries the valid indexes are 0 and 1; setting index 2 fails and doesn't append.
    EXPECT_FALSE(_rg6_SetJPGOutputMarker(2, a, 3, 0xE2));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    EXPECT_FALSE(_rg6_GetJPGOutputMarker(7, &data, &size, &code));
    EXPECT_EQ(_rg6_GetLastError(), 5u);
    // The variable still held the block freed above, so null proves that a failed get writes its
    // output.
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(_rg6_AddJPGOutputText(nullptr));
    EXPECT_EQ(_rg6_GetLastError(), 5u);

    ThreadState* ts = GetThreadState();
    _rg6_SetJPGSmoothingFactor(250);
    EXPECT_EQ(ts->jpeg.smoothingFactor, 100u);
    // Factors are limited to 1 to 4: 0 becomes 1 and 7 becomes 4.
    const uint32_t h[10] = {0, 7, 2, 1, 1, 1, 1, 1, 1, 1}, v[10] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    _rg6_SetJPGDownsampleFactors(h, v);
    EXPECT_EQ(ts->jpeg.horizontalSampling[0], 1u);
    EXPECT_EQ(ts->jpeg.horizontalSampling[1], 4u);
    EXPECT_EQ(ts->jpeg.samplingSet, 1);
    _rg6_SetJPGDownsampleFactors(nullptr, v);
    EXPECT_EQ(ts->jpeg.samplingSet, 0);
    _rg6_ThreadExit();
}

// Rows whose size in samples or bytes passes 2^32 and images past the largest
// image buffer (extent_cases.h): every export refuses them before it reads or
// writes a sample.
#include <gtest/gtest.h>

#include <vector>

#include "extent_cases.h"

TEST(RowSizes, RowsPastFourGigaSamplesAndPlanesPastAnyBufferAreRefusedUntouched)
{
    ASSERT_TRUE(_rg6_Initialize(""));
    extent_cases::Api api;
#define RG_EXTENT_LINK(name) api.name = &::name;
    RG_EXTENT_EXPORTS(RG_EXTENT_LINK)
#undef RG_EXTENT_LINK
    std::vector<uint8_t> in(4096, 0x11), out(4096, 0x22);
    for (const extent_cases::Case& c : extent_cases::Cases(api, in.data(), out.data())) {
        std::fill(out.begin(), out.end(), uint8_t(0x22));
        std::fill(in.begin(), in.end(), uint8_t(0x11));
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(_rg6_GetLastError(), c.code) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x22)) << c.name;
        EXPECT_EQ(in, std::vector<uint8_t>(in.size(), 0x11)) << c.name;
    }
}

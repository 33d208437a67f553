// Compressed buffers: zlib streams in one call each, with zlib itself as the judge.
#include <gtest/gtest.h>

#include <vector>
#include <zlib.h>

#include "rastergem.h"

namespace {

std::vector<uint8_t> Sample(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i % 251) ^ (i / 97));
    return v;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, int32_t level, uint32_t flags = 0, size_t room = 0)
{
    std::vector<uint8_t> out(room ? room : compressBound(uLong(in.size())) + 16);
    const uint32_t n = _rg6_ZDeflateBuffer(in.data(), uint32_t(in.size()), out.data(), uint32_t(out.size()), level, flags);
    out.resize(n);
    return out;
}

}  // namespace

TEST(ZBuffer, LevelsStrategiesAndRoundTrips)
{
    _rg6_ThreadExit();
    const auto data = Sample(100000);
    EXPECT_EQ(Deflate(data, 12), Deflate(data, 9));
    EXPECT_EQ(Deflate(data, -5), Deflate(data, Z_DEFAULT_COMPRESSION));
    EXPECT_NE(Deflate(data, 1), Deflate(data, 9));
    for (uint32_t strategy = 0; strategy < 4; ++strategy) {
        const auto z = Deflate(data, 6, strategy << 8);
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(_rg6_GetLastError(), 0u);
        // zlib's own inflate reads the stream back.
        std::vector<uint8_t> back(data.size());
        uLongf n = uLongf(back.size());
        ASSERT_EQ(uncompress(back.data(), &n, z.data(), uLong(z.size())), Z_OK);
        EXPECT_EQ(back, data);
        std::vector<uint8_t> ours(data.size());
        EXPECT_EQ(_rg6_ZInflateBuffer(z.data(), uint32_t(z.size()), ours.data(), uint32_t(ours.size()), 0),
                  data.size());
        EXPECT_EQ(ours, data);
    }
    // Huffman-only differs from the default strategy.
    EXPECT_NE(Deflate(data, 6, 2 << 8), Deflate(data, 6));
}

TEST(ZBuffer, EdgesAndFailures)
{
    _rg6_ThreadExit();
    const auto data = Sample(5000);
    const auto z = Deflate(data, 6);
    // One byte too few to expand into: 70 and nothing counted.
    std::vector<uint8_t> small(data.size() - 1);
    EXPECT_EQ(_rg6_ZInflateBuffer(z.data(), uint32_t(z.size()), small.data(), uint32_t(small.size()), 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 70u);
    // Truncated and corrupt streams.
    std::vector<uint8_t> out(data.size());
    EXPECT_EQ(_rg6_ZInflateBuffer(z.data(), uint32_t(z.size() / 2), out.data(), uint32_t(out.size()), 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 70u);
    auto bad = z;
    bad[0] ^= 0xFF;
    EXPECT_EQ(_rg6_ZInflateBuffer(bad.data(), uint32_t(bad.size()), out.data(), uint32_t(out.size()), 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 70u);
    // An empty input still makes a complete stream.
    uint8_t tiny[16];
    const uint32_t n = _rg6_ZDeflateBuffer(nullptr, 0, tiny, sizeof tiny, 6, 0);
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, 16u);
    uint8_t none[1];
    EXPECT_EQ(_rg6_ZInflateBuffer(tiny, n, none, sizeof none, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 0u);
    // Room below deflateBound succeeds when the data compress well; too little room fails with 70.
    const std::vector<uint8_t> zeros(100000, 0);
    EXPECT_GT(Deflate(zeros, 9, 0, 1000).size(), 0u);
    EXPECT_EQ(Deflate(data, 9, 0, 100).size(), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 70u);
    EXPECT_EQ(_rg6_ZDeflateBuffer(data.data(), 10, nullptr, 10, 6, 0), 0u);
    EXPECT_EQ(_rg6_GetLastError(), 5u);
}

// Arrays, image buffers and views, the output allocators and the row copy.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/platform.h"
#include "rastergem.h"

using namespace Rastergem;

// Exercises the owning array, the image buffers and the views over foreign memory, the two output
// allocators and the row copy. A size that cannot be met is expected to leave an empty object with
// a null pointer and zero counts, whereas a refused Realloc keeps the old block. The allocator
// tests depend on the callbacks registered for the thread: one clears them before it starts, the
// other registers its own and clears them at the end.
TEST(RGArrayTest, SetSizeKeepsDataOnlyForTheSameCount)
{
    RGArray<uint32_t> a;
    a.SetSize(4);
    ASSERT_NE(a.Data(), nullptr);
    uint32_t* first = a.Data();
    a[0] = 77;
    // Asking for the count it already has keeps both the block and its contents.
    a.SetSize(4);
    EXPECT_EQ(a.Data(), first);
    EXPECT_EQ(a[0], 77u);
    a.SetSize(0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Count(), 0u);
    RGArray<double> huge;
    huge.SetSize(UINT64_MAX / 4);  // byte count does not fit: refused, not wrapped
    EXPECT_EQ(huge.Data(), nullptr);
    EXPECT_EQ(huge.Count(), 0u);

    RGArray<unsigned char> src, dst;
    ASSERT_TRUE(src.Assign(reinterpret_cast<const unsigned char*>("abcdef"), 6));
    // The second argument is how many leading elements to skip: 6 - 2 leaves the four in "cdef".
    EXPECT_TRUE(dst.AssignFrom(src, 2));
    ASSERT_EQ(dst.Count(), 4u);
    EXPECT_EQ(std::memcmp(dst.Data(), "cdef", 4), 0);
    // Skipping more than the source holds succeeds and gives an empty array.
    EXPECT_TRUE(dst.AssignFrom(src, 9));
    EXPECT_EQ(dst.Count(), 0u);
}

TEST(ImageBuffers, SizesStridesFillAndRelease)
{
    CRGImgBuf<unsigned char> b(3, 2, 3);
    ASSERT_NE(b.Pixels(), nullptr);
    EXPECT_EQ(b.stride, 9u);
    EXPECT_EQ(b.Count(), 18u);
    // An explicit stride of 12 replaces the 3 x 3 = 9 computed above, so the count is 2 x 12 = 24.
    CRGImgBuf<unsigned char> padded(3, 2, 3, 12);
    EXPECT_EQ(padded.Count(), 24u);

    // Views fill every element of every row, the padding included.
    std::vector<uint16_t> words(5 * 3, 0);
    // Two pixels of two channels use four of each row's five elements; the fifth is padding.
    CRGImgBufExtern<unsigned short> w16(2, 3, 2, 5, words.data());
    w16.Fill(0x1234);
    for (uint16_t v : words) EXPECT_EQ(v, 0x1234);
    std::vector<float> floats(4 * 2, 0.f);
    CRGImgBufExtern<float> wf(1, 2, 3, 4, floats.data());
    wf.Fill(0.5f);
    for (float v : floats) EXPECT_EQ(v, 0.5f);
    const std::vector<double> ro(4, 1.0);
    CRGImgBufExternConst<double> view(2, 2, 1, 2, ro.data());
    view.Fill(9.0);  // read-only: nothing happens
    EXPECT_EQ(ro[3], 1.0);
    EXPECT_EQ(view.ConstPixels(), ro.data());

    CRGImgBuf<float> copy;
    ASSERT_TRUE(copy.Assign(wf));
    EXPECT_EQ(copy.stride, 4u);
    // The copy takes over the view's stride of 4, and element 3 is padding after the single
    // three-channel pixel, so padding is copied too.
    EXPECT_EQ(copy.ConstRow(1)[3], 0.5f);
    copy.Release();
    EXPECT_EQ(copy.Pixels(), nullptr);
    EXPECT_EQ(copy.width + copy.height + copy.channels + copy.stride, 0u);
}

TEST(ImageBuffers, OversizedRequestsLeaveAnEmptyBuffer)
{
    // width x channels above 32 bits, and height x stride beyond any memory.
    CRGImgBuf<unsigned char> wide(0x80000000u, 1, 4);
    // 0x80000000 x 4 is 2^33, too large for a 32-bit stride.
    EXPECT_EQ(wide.Pixels(), nullptr);
    EXPECT_EQ(wide.stride, 0u);
    CRGImgBuf<double> tall(0xFFFFFFFFu, 0xFFFFFFFFu, 1);
    EXPECT_EQ(tall.Pixels(), nullptr);
    EXPECT_EQ(tall.width, 0u);
}

namespace {
struct CallbackHeap {
    int allocs = 0, frees = 0;
    bool failAlloc = false;
};
void* RG_CALL HeapAlloc_(uint32_t size, RGUserValue user)
{
    // The user value carries the heap's address, so the counters need no globals.
    auto* h = reinterpret_cast<CallbackHeap*>(user);
    // A refused request is not counted, which lets the test tell refusals from real allocations.
    if (h->failAlloc) return nullptr;
    h->allocs++;
    // malloc may return null for zero bytes; asking for at least one keeps null as the sign of
    // failure.
    return std::malloc(size ? size : 1);
}
void* RG_CALL HeapRealloc_(void* p, uint32_t size, RGUserValue) { return std::realloc(p, size); }
RGBOOL RG_CALL HeapFree_(void* p, RGUserValue user)
{
    reinterpret_cast<CallbackHeap*>(user)->frees++;
    std::free(p);
    return 1;
}
}  // namespace

TEST(OutputAllocator, GlobalBlocksAndLimits)
{
    // Without callbacks the allocator takes global blocks, which this test inspects and frees
    // itself.
    _rg6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
    CRGOutBufAllocator a;
    EXPECT_FALSE(a.Alloc(0));
    // The limit itself is already refused, not just sizes above it.
    EXPECT_FALSE(a.Alloc(plat::kGlobalBlockLimit));
    EXPECT_FALSE(a.Alloc(1ull << 33));
    ASSERT_TRUE(a.Alloc(64));
    auto* p = static_cast<unsigned char*>(a.GetBuffer());
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
    p[0] = 5;
    EXPECT_FALSE(a.Realloc(plat::kGlobalBlockLimit));
    EXPECT_EQ(a.GetBuffer(), p) << "a refused growth keeps the block";
    ASSERT_TRUE(a.Realloc(4096));
    EXPECT_EQ(static_cast<unsigned char*>(a.GetBuffer())[0], 5);

    CRGOutBufAllocator b;
    // Ownership moves: b now holds the block and a is empty, so it has a single owner.
    b.TakeFrom(a);
    EXPECT_EQ(a.GetBuffer(), nullptr);
    void* taken = b.GetBuffer();
    // Taking from itself must neither free nor drop the block.
    b.TakeFrom(b);
    EXPECT_EQ(b.GetBuffer(), taken);
    // Detach lets go without freeing, which is why the block is freed by hand next.
    b.Detach();  // the caller owns it now
    plat::GlobalFreeBlock(taken);

    CRGInternalAllocator scratch;  // frees its own block (ASan checks the leak)
    EXPECT_TRUE(scratch.Alloc(100));
}

TEST(OutputAllocator, CallbacksOfTheThread)
{
    CallbackHeap heap;
    _rg6_SetFileReadAllocCallbacks(HeapAlloc_, HeapRealloc_, HeapFree_, reinterpret_cast<RGUserValue>(&heap));
    CRGOutBufAllocator a;
    ASSERT_TRUE(a.Alloc(10));
    EXPECT_EQ(a.Mode(), CRGOutBufAllocator::kCallbacks);
    EXPECT_EQ(heap.allocs, 1);
    EXPECT_TRUE(a.Realloc(1000));
    // The callback's size is 32 bits wide, and 2^32 would be cut to 0.
    EXPECT_FALSE(a.Realloc(1ull << 32)) << "larger than the callback can be told";
    EXPECT_TRUE(a.Free());
    EXPECT_EQ(heap.frees, 1);
    heap.failAlloc = true;
    EXPECT_FALSE(a.Alloc(10));
    EXPECT_EQ(a.GetBuffer(), nullptr);
    CRGInternalAllocator scratch;  // ignores the callbacks
    EXPECT_TRUE(scratch.Alloc(10));
    // The count still stands at 1, so the scratch block did not come through HeapAlloc_.
    EXPECT_EQ(heap.allocs, 1);
    // heap is a local variable; callbacks left registered would point to it after the test ends.
    _rg6_SetFileReadAllocCallbacks(nullptr, nullptr, nullptr, 0);
}

TEST(CopyBuffer, CopiesTheNarrowerStrideAndChecksPointers)
{
    std::vector<uint8_t> src(3 * 12), dst(3 * 8, 0xEE);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
    uint32_t code = 0;
    ASSERT_TRUE(CopyBufferImpl(code, src.data(), 12, 3, 8, dst.data()));
    // Source bytes equal their index, so row 1 must start with 12, not 8.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(dst[y * 8 + x], y * 12 + x);
    // Zero rows is a success with nothing to copy.
    EXPECT_TRUE(CopyBufferImpl(code, src.data(), 12, 0, 8, dst.data()));
    EXPECT_FALSE(CopyBufferImpl(code, nullptr, 12, 3, 8, dst.data()));
    EXPECT_EQ(code, 5u);
}

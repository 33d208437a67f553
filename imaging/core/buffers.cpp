// The output allocators and the row copy.
#include "core/buffers.h"

#include <cstring>

#include "core/frame.h"
#include "core/platform.h"
#include "core/thread_state.h"

namespace Rastergem {

// Hands out result memory from one of two sources and remembers which, so that resizing and
// freeing go back to the same source. The mode decides this, not the callbacks set at the time of
// the later call. Callbacks are looked up in the calling thread's state on each use, so a callback
// buffer has to be resized and freed where matching ones are set. The internal allocator stays in
// global mode throughout, and the row copy stands apart from both.
bool CRGOutBufAllocator::Alloc(uint64_t size)
{
    // Forgets any earlier buffer without freeing it, so a block still owned must be freed before
    // this call.
    Reset();
    ThreadState* ts = GetThreadState();
    if (ts && ts->readAlloc) {
        // The callback takes a 32-bit size: a larger request is refused, never cut.
        if (size > 0xFFFFFFFFull) return false;
        void* p = ts->readAlloc(static_cast<uint32_t>(size), ts->readAllocUser);
        if (!p) return false;
        mode_ = kCallbacks;
        buffer_ = p;
        return true;
    }
    // Zero is refused only for global memory; a read-alloc callback is given it and decides.
    if (size == 0) return false;
    void* block = plat::GlobalAllocZeroed(size);  // refuses kGlobalBlockLimit and above
    if (!block) return false;
    global_ = buffer_ = block;
    return true;
}

bool CRGOutBufAllocator::ReallocGlobal(uint64_t size)
{
    if (size == 0 || size >= plat::kGlobalBlockLimit) return false;
    void* block = plat::GlobalReAllocBlock(global_, size);
    if (!block) return false;  // the old block stays valid
    global_ = buffer_ = block;
    return true;
}

bool CRGOutBufAllocator::Realloc(uint64_t size)
{
    if (mode_ == kGlobal) return ReallocGlobal(size);
    ThreadState* ts = GetThreadState();
    if (!ts || !ts->readRealloc || size > 0xFFFFFFFFull) return false;
    void* p = ts->readRealloc(buffer_, static_cast<uint32_t>(size), ts->readAllocUser);
    // On failure buffer_ keeps the old pointer.
    if (!p) return false;
    buffer_ = p;
    return true;
}

bool CRGOutBufAllocator::Free()
{
    bool ok = true;
    if (mode_ == kGlobal) {
        plat::GlobalFreeBlock(global_);
    } else {
        ThreadState* ts = GetThreadState();
        ok = ts && ts->readFree && ts->readFree(buffer_, ts->readAllocUser) == 1;
    }
    Reset();
    return ok;
}

void CRGOutBufAllocator::TakeFrom(CRGOutBufAllocator& other)
{
    // If both hold the same block, the Free below would release the very memory being taken over.
    // Two empty allocators pass this test harmlessly, as null is excluded.
    if (&other == this || (other.buffer_ && other.buffer_ == buffer_)) return;
    Free();
    mode_ = other.mode_;
    global_ = other.global_;
    buffer_ = other.buffer_;
    other.Reset();
}

bool CRGInternalAllocator::Alloc(uint64_t size)
{
    Reset();
    if (size == 0) return false;
    void* block = plat::GlobalAllocZeroed(size);
    if (!block) return false;
    global_ = buffer_ = block;
    return true;
}

bool CRGInternalAllocator::Free()
{
    plat::GlobalFreeBlock(global_);
    Reset();
    return true;
}

bool CopyBufferImpl(uint32_t& code, const uint8_t* src, uint32_t srcStride, uint32_t rows, uint32_t dstStride,
                    uint8_t* dst)
{
    OperationScope scope;
    if (!src || !dst) {
        code = kRgBadParameter;
        return false;
    }
    // With strides 12 and 16, each row copies 12 bytes and leaves the last 4 of the destination
    // row as they were.
    const size_t n = srcStride < dstStride ? srcStride : dstStride;
    for (uint64_t y = 0; y < rows; ++y)
        std::memmove(dst + y * dstStride, src + y * srcStride, n);
    return true;
}

}  // namespace Rastergem

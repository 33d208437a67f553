// What the library's own format readers and writers share: exact reads that
// turn a short read into the reader's error code, little-endian fields, and
// result blocks (plain rows or a packed DIB) from the output allocator.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/io.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"

namespace Rastergem::fmt {

// Exactly n bytes or false with code set to failCode.
inline bool ReadOrFail(CRGIO& src, void* buffer, uint32_t n, uint32_t& code, uint32_t failCode)
{
    if (n == 0 || src.ReadExact(buffer, n)) return true;
    code = failCode;
    return false;
}

// n bytes to the destination or false with code 4.
inline bool WriteOrFail(CRGIO& dst, const void* buffer, uint32_t n, uint32_t& code)
{
    if (n == 0 || dst.WriteBytes(buffer, n)) return true;
    code = kRgWriteFailure;
    return false;
}

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Row bytes of a packed DIB or of rows padded to 4 bytes.
inline uint64_t PaddedRow(uint64_t width, uint32_t bitsPerPixel) { return DibStride(width, bitsPerPixel); }

// A result block: rows of `stride` bytes, with a packed DIB header and colour
// table in front when asked. Sizes are checked in 64 bits before allocating;
// the block is zero-filled whichever allocator gives it.
class ResultBlock {
public:
    // colours: colour-table entries of the DIB (0 for none). False: code 1.
    bool Allocate(uint32_t& code, uint32_t width, uint32_t height, uint64_t stride, bool dib, uint32_t bitsPerPixel,
                  uint32_t colours)
    {
        header_ = dib ? kDibHeaderSize + uint64_t(colours) * 4 : 0;
        stride_ = stride;
        height_ = height;
        const uint64_t total = header_ + stride * height;
        if (stride && height && stride > (plat::kGlobalBlockLimit - header_) / height) {
            code = kRgOutOfMemory;
            return false;
        }
        if (total == 0 || total >= plat::kGlobalBlockLimit || !out_.Alloc(total)) {
            code = kRgOutOfMemory;
            return false;
        }
        base_ = static_cast<uint8_t*>(out_.GetBuffer());
        // Global blocks come zeroed; the caller's allocator gives no such promise.
        if (out_.Mode() == CRGOutBufAllocator::kCallbacks) std::memset(base_, 0, size_t(total));
        if (dib) WritePackedDibHeader(base_, width, height, bitsPerPixel, stride, colours);
        dib_ = dib;
        return true;
    }
    uint8_t* Base() const { return base_; }
    uint8_t* Pixels() const { return base_ + header_; }
    RGBQuad* ColourTable() const { return reinterpret_cast<RGBQuad*>(base_ + kDibHeaderSize); }
    uint64_t Stride() const { return stride_; }
    // Row y counted from the top of the image; a DIB stores it bottom-up.
    uint8_t* TopRow(uint32_t y) const { return Pixels() + stride_ * (dib_ ? height_ - 1 - y : y); }
    // The caller owns the block from now on.
    void* Release()
    {
        void* p = base_;
        out_.Detach();
        base_ = nullptr;
        return p;
    }
    void Free()
    {
        if (base_) out_.Free();
        base_ = nullptr;
    }

private:
    CRGOutBufAllocator out_;
    uint8_t* base_ = nullptr;
    uint64_t header_ = 0, stride_ = 0;
    uint32_t height_ = 0;
    bool dib_ = false;
};

// Reads a source through a block buffer, for formats decoded byte by byte.
// The source's position runs ahead of what was consumed.
class BufferedReader {
public:
    explicit BufferedReader(CRGIO& src) : src_(src) {}
    // Exactly n bytes or false.
    bool Read(void* out, uint32_t n)
    {
        auto* d = static_cast<uint8_t*>(out);
        while (n) {
            if (pos_ == len_ && !Fill()) return false;
            const uint32_t k = n < len_ - pos_ ? n : len_ - pos_;
            std::memcpy(d, buf_ + pos_, k);
            pos_ += k;
            d += k;
            n -= k;
        }
        return true;
    }
    bool Byte(uint8_t& b)
    {
        if (pos_ == len_ && !Fill()) return false;
        b = buf_[pos_++];
        return true;
    }

private:
    bool Fill()
    {
        pos_ = 0;
        len_ = src_.Read(buf_, sizeof buf_);
        return len_ > 0;
    }
    CRGIO& src_;
    uint8_t buf_[8192];
    uint32_t pos_ = 0, len_ = 0;
};

// Sets the calling thread's read-alloc callbacks aside for its lifetime (or
// until Restore), so that result blocks come from global memory.
class ReadAllocSetAside {
public:
    explicit ReadAllocSetAside(bool active = true) : ts_(active ? GetThreadState() : nullptr)
    {
        if (!ts_) return;
        alloc_ = ts_->readAlloc, realloc_ = ts_->readRealloc, free_ = ts_->readFree, user_ = ts_->readAllocUser;
        ts_->readAlloc = nullptr, ts_->readRealloc = nullptr, ts_->readFree = nullptr, ts_->readAllocUser = 0;
    }
    ~ReadAllocSetAside() { Restore(); }
    ReadAllocSetAside(const ReadAllocSetAside&) = delete;
    ReadAllocSetAside& operator=(const ReadAllocSetAside&) = delete;
    void Restore()
    {
        if (!ts_) return;
        ts_->readAlloc = alloc_, ts_->readRealloc = realloc_, ts_->readFree = free_, ts_->readAllocUser = user_;
        ts_ = nullptr;
    }

private:
    ThreadState* ts_;
    RGReadAllocCallback alloc_ = nullptr;
    RGReadReallocCallback realloc_ = nullptr;
    RGReadFreeCallback free_ = nullptr;
    RGUserValue user_ = 0;
};

// Position and end of a manager: the bytes left after the position (0 when unknown).
inline uint64_t BytesLeft(CRGIO& src)
{
    uint32_t pos = 0, size = 0;
    if (!src.GetPos(pos) || !src.GetSize(size) || size < pos) return 0;
    return size - pos;
}

}  // namespace Rastergem::fmt

#include "core/handles.h"

namespace Rastergem::fmt {

// A new handle is handed out only once listed; when it cannot be listed it is
// finished at once and code 1 recorded.
template <class T, class Finish>
T* ListHandle(uint32_t& code, HandleKind kind, T* object, Finish finish)
{
    if (object && !RegisterHandle(kind, object)) {
        finish(object);
        code = kRgOutOfMemory;
        return nullptr;
    }
    return object;
}

}  // namespace Rastergem::fmt

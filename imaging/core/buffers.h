// Image buffers (owning buffers and views over caller memory), the output
// allocator through which readers hand result buffers to the caller, and the
// row copy. Constructors never throw for lack of memory: they leave an empty
// buffer, and every user checks the pixel pointer and reports code 1.
#pragma once

#include <cstdint>

#include "core/rgarray.h"

namespace Rastergem {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

// The element type behind a buffer, as the flags word selects it (bits 0x600).
enum class RGElementType : uint32_t { U8 = 0, U16 = 0x200, F64 = 0x400, F32 = 0x600, I32 = 0x800 };
inline constexpr uint32_t kRgElementTypeMask = 0x600;
inline constexpr uint32_t kRgNoWorkerPool = 0x100000;
// No image buffer is larger than this; bigger requests fail like a failed allocation.
inline constexpr uint64_t kMaxImageBytes = 1ull << 40;

template <class T> constexpr RGElementType ElementTypeOf();
template <> constexpr RGElementType ElementTypeOf<unsigned char>() { return RGElementType::U8; }
template <> constexpr RGElementType ElementTypeOf<unsigned short>() { return RGElementType::U16; }
template <> constexpr RGElementType ElementTypeOf<int>() { return RGElementType::I32; }
template <> constexpr RGElementType ElementTypeOf<float>() { return RGElementType::F32; }
template <> constexpr RGElementType ElementTypeOf<double>() { return RGElementType::F64; }

// Width, height, channels and a row stride counted in elements of T: pixel
// (x, y) channel c is element y * stride + x * channels + c.
template <class T>
class CRGImgBufBase : public noncopyable {
public:
    using value_type = T;
    virtual ~CRGImgBufBase() = default;
    virtual T* Pixels() = 0;
    virtual const T* ConstPixels() const = 0;
    // Every element of every row, the padding up to the stride included.
    virtual void Fill(T value)
    {
        T* p = Pixels();
        if (!p) return;
        const uint64_t n = ElementCount();
        for (uint64_t i = 0; i < n; ++i) p[i] = value;
    }
    virtual RGElementType ElementType() const { return ElementTypeOf<T>(); }

    // Elements covered by the rows: height x stride.
    uint64_t ElementCount() const { return static_cast<uint64_t>(height) * stride; }
    T* Row(uint32_t y) { return Pixels() + static_cast<uint64_t>(y) * stride; }
    const T* ConstRow(uint32_t y) const { return ConstPixels() + static_cast<uint64_t>(y) * stride; }

    uint32_t width = 0, height = 0, channels = 0, stride = 0;

protected:
    CRGImgBufBase() = default;
    CRGImgBufBase(uint32_t w, uint32_t h, uint32_t c, uint32_t s) : width(w), height(h), channels(c), stride(s) {}
};

// Owns height x stride elements; on allocation failure the pixels are null and
// every size field is 0. A stride of width x channels that does not fit 32
// bits, or a block larger than memory can address, counts as a failure.
template <class T>
class CRGImgBuf : public CRGImgBufBase<T> {
public:
    CRGImgBuf() = default;
    CRGImgBuf(uint32_t w, uint32_t h, uint32_t c) { Allocate(w, h, c, static_cast<uint64_t>(w) * c); }
    CRGImgBuf(uint32_t w, uint32_t h, uint32_t c, uint32_t s) { Allocate(w, h, c, s); }
    ~CRGImgBuf() override = default;

    T* Pixels() override { return pixels_.Data(); }
    const T* ConstPixels() const override { return pixels_.Data(); }
    void Fill(T value) override
    {
        for (T& e : pixels_) e = value;
    }
    // Frees the pixels and zeroes every size field.
    virtual void Release()
    {
        pixels_.Free();
        this->width = this->height = this->channels = this->stride = 0;
    }
    // A copy of the source's rows (stride elements each); false when the
    // allocation fails (the buffer is then empty).
    bool Assign(const CRGImgBufBase<T>& src)
    {
        Release();
        const T* s = src.ConstPixels();
        if (!s || !Allocate(src.width, src.height, src.channels, src.stride)) return false;
        T* d = pixels_.Data();
        for (uint64_t i = 0, n = pixels_.Count(); i < n; ++i) d[i] = s[i];
        return true;
    }
    uint64_t Count() const { return pixels_.Count(); }

private:
    bool Allocate(uint32_t w, uint32_t h, uint32_t c, uint64_t s)
    {
        if (s > 0xFFFFFFFFull) return false;
        const uint64_t n = static_cast<uint64_t>(h) * s;  // both below 2^32: exact
        if (n > 0) {
            if (n > kMaxImageBytes / sizeof(T)) return false;
            pixels_.SetSize(n);
            if (!pixels_.Data()) return false;
        }
        return Keep(w, h, c, s);
    }
    bool Keep(uint32_t w, uint32_t h, uint32_t c, uint64_t s)
    {
        this->width = w;
        this->height = h;
        this->channels = c;
        this->stride = static_cast<uint32_t>(s);
        return true;
    }
    RGArray<T> pixels_;
};

// A writable view of the caller's memory; never frees it.
template <class T>
class CRGImgBufExtern : public CRGImgBufBase<T> {
public:
    CRGImgBufExtern(uint32_t w, uint32_t h, uint32_t c, uint32_t s, T* pixels)
        : CRGImgBufBase<T>(w, h, c, s), pixels_(pixels) {}
    T* Pixels() override { return pixels_; }
    const T* ConstPixels() const override { return pixels_; }

private:
    T* pixels_;
};

// A read-only view of the caller's memory: it hands out no writable pointer,
// so Fill does nothing.
template <class T>
class CRGImgBufExternConst : public CRGImgBufBase<T> {
public:
    CRGImgBufExternConst(uint32_t w, uint32_t h, uint32_t c, uint32_t s, const T* pixels)
        : CRGImgBufBase<T>(w, h, c, s), pixels_(pixels) {}
    T* Pixels() override { return nullptr; }
    const T* ConstPixels() const override { return pixels_; }

private:
    const T* pixels_;
};

// Result buffers for the caller: zero-filled global memory (mode 0), or the
// calling thread's read-alloc callbacks when it has set them (mode 1). The
// buffer belongs to whoever takes it: the destructor frees nothing.
class CRGOutBufAllocator {
public:
    enum : uint32_t { kGlobal = 0, kCallbacks = 1 };
    CRGOutBufAllocator() = default;
    CRGOutBufAllocator(const CRGOutBufAllocator&) = delete;
    CRGOutBufAllocator& operator=(const CRGOutBufAllocator&) = delete;
    virtual ~CRGOutBufAllocator() = default;

    virtual bool Alloc(uint64_t size);
    virtual bool Realloc(uint64_t size);
    virtual bool Free();
    virtual void TakeFrom(CRGOutBufAllocator& other);

    // Forgets the buffer without freeing it: the caller owns it now.
    void Detach() { Reset(); }
    void* GetBuffer() const { return buffer_; }
    uint32_t Mode() const { return mode_; }

protected:
    void Reset()
    {
        mode_ = kGlobal;
        global_ = nullptr;
        buffer_ = nullptr;
    }
    bool ReallocGlobal(uint64_t size);

    uint32_t mode_ = kGlobal;
    void* global_ = nullptr;
    void* buffer_ = nullptr;
};

// Scratch blocks that never reach the caller: always global memory, freed by
// the destructor.
class CRGInternalAllocator : public CRGOutBufAllocator {
public:
    ~CRGInternalAllocator() override { CRGInternalAllocator::Free(); }
    bool Alloc(uint64_t size) override;
    bool Realloc(uint64_t size) override { return ReallocGlobal(size); }
    bool Free() override;
};

// Copies rows, min(source stride, destination stride) bytes each. A null
// buffer sets code 5 and answers false; zero rows copy nothing.
bool CopyBufferImpl(uint32_t& code, const uint8_t* src, uint32_t srcStride, uint32_t rows, uint32_t dstStride,
                    uint8_t* dst);

}  // namespace Rastergem

// The library's owning containers: RGArray (a counted block) and RGPtrVector
// (an owning vector of pointers), and the metadata item CFileDataTag kept in them.
// Allocation never throws: a failed SetSize leaves an empty array, callers test Data().
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Rastergem {

template <class T>
class RGArray {
public:
    RGArray() = default;
    ~RGArray() { Free(); }
    RGArray(const RGArray&) = delete;
    RGArray& operator=(const RGArray&) = delete;
    RGArray(RGArray&& other) noexcept : count_(other.count_), data_(other.data_)
    {
        other.count_ = 0;
        other.data_ = nullptr;
    }
    RGArray& operator=(RGArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            count_ = other.count_;
            data_ = other.data_;
            other.count_ = 0;
            other.data_ = nullptr;
        }
        return *this;
    }

    // Keeps the data when the count is already n; otherwise discards them and
    // allocates n elements (contents undefined). The count stays 0 on failure.
    void SetSize(uint64_t n)
    {
        if (count_ == n && data_) return;
        Free();
        if (n == 0 || n > SIZE_MAX / sizeof(T)) return;
        data_ = new (std::nothrow) T[static_cast<size_t>(n)];
        if (data_) count_ = n;
    }

    // Makes the array hold a copy of n elements; false when the allocation fails.
    bool Assign(const T* src, uint64_t n)
    {
        SetSize(n);
        if (n == 0) return true;
        if (!data_) return false;
        std::memcpy(static_cast<void*>(data_), src, static_cast<size_t>(n) * sizeof(T));
        return true;
    }

    // The elements of src from offset to its end; empty when the allocation fails.
    bool AssignFrom(const RGArray& src, uint64_t offset)
    {
        const uint64_t n = offset < src.count_ ? src.count_ - offset : 0;
        if (!Assign(n ? src.data_ + offset : nullptr, n)) Free();
        return true;
    }

    void Free()
    {
        delete[] data_;
        data_ = nullptr;
        count_ = 0;
    }

    uint64_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](uint64_t i) { return data_[i]; }
    const T& operator[](uint64_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    uint64_t count_ = 0;
    T* data_ = nullptr;
    uint64_t spare_ = 0;  // kept for the record's layout; unused
};

template <class T>
class RGPtrVector {
public:
    RGPtrVector() = default;
    virtual ~RGPtrVector() { Clear(); }
    RGPtrVector(const RGPtrVector&) = delete;
    RGPtrVector& operator=(const RGPtrVector&) = delete;

    // Takes ownership of item; false (item deleted) when the vector cannot grow.
    bool Add(T* item)
    {
        try {
            items_.push_back(item);
            return true;
        } catch (const std::bad_alloc&) {
            delete item;
            return false;
        }
    }

    // Deletes every item and empties the vector.
    void Clear()
    {
        for (T* item : items_) delete item;
        items_.clear();
    }

    size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    T* operator[](size_t i) const { return items_[i]; }
    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

// One metadata item: a JPEG marker (code and bytes), a comment (text) or a PAX/TLA tag.
struct CFileDataTag {
    uint32_t code = 0;
    std::string text;
    RGArray<unsigned char> data;
};

}  // namespace Rastergem

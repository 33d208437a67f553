// File-type detection from a source's first bytes, a file's extension, a TGA
// footer and the Photo CD mark.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rastergem {

enum RGFileType : uint32_t {
    kFtUnknown = 0, kFtBmp = 1, kFtGif = 2, kFtJpeg = 3, kFtPng = 4, kFtPcx = 5, kFtTiff = 6, kFtWmf = 7, kFtEmf = 8,
    kFtPax = 9, kFtPsd = 10, kFtTlaPassword = 11, kFtTla = 12, kFtWbmp = 13, kFtTga = 14, kFtPcdOverview = 15,
    kFtPcd = 16, kFtJpeg2000 = 17, kFtJpeg2000Offset4 = 18, kFtOle = 19, kFtPbm = 20, kFtPgm = 21, kFtPpm = 22,
    kFtCals = 23, kFtIcon = 24,
};

// What the detection reads through; the managers' adapter and a memory form implement it.
class FileTypeSource {
public:
    virtual ~FileTypeSource() = default;
    // Up to n bytes from the current position; the count read.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // False when the position cannot be set (before the start, or past the end).
    virtual bool SeekFromEnd(uint32_t back) = 0;
    virtual bool SeekFromStart(uint32_t offset) = 0;
    // Exactly n bytes or false.
    virtual bool ReadExact(void* buffer, uint32_t n) = 0;
    // The path of a file source; null for every other kind.
    virtual const char* FilePath() const = 0;
};

// A byte buffer as a source; path non-null makes it behave as a file source.
class MemoryFileTypeSource final : public FileTypeSource {
public:
    MemoryFileTypeSource(const uint8_t* data, size_t size, const char* path = nullptr)
        : data_(data), size_(size), path_(path) {}
    uint32_t Read(void* buffer, uint32_t n) override;
    bool SeekFromEnd(uint32_t back) override;
    bool SeekFromStart(uint32_t offset) override;
    bool ReadExact(void* buffer, uint32_t n) override;
    const char* FilePath() const override { return path_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    const char* path_;
};

// code: 3 when the first read gives nothing or the footer or Photo CD reads fail, else 0.
uint32_t GuessFileTypeImpl(uint32_t& code, FileTypeSource& source);

}  // namespace Rastergem

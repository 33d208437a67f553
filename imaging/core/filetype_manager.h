// File-type detection over a source manager: the detection reads from the
// manager's current position.
#pragma once

#include "core/filetype.h"
#include "core/io.h"

namespace Rastergem {

class ManagerFileTypeSource final : public FileTypeSource {
public:
    explicit ManagerFileTypeSource(CRGIO& io) : io_(io) {}
    uint32_t Read(void* buffer, uint32_t n) override { return io_.Read(buffer, n); }
    bool SeekFromEnd(uint32_t back) override { return io_.Seek(-int32_t(back), 2); }
    bool SeekFromStart(uint32_t offset) override { return io_.Seek(int32_t(offset), 0); }
    bool ReadExact(void* buffer, uint32_t n) override { return io_.ReadExact(buffer, n); }
    const char* FilePath() const override { return io_.kind == kIoFile ? io_.GetName() : nullptr; }

private:
    CRGIO& io_;
};

}  // namespace Rastergem

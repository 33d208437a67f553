// _rg6_GuessFileType over a source manager.
#include "core/filetype.h"
#include "core/frame.h"
#include "core/io.h"
#include "rastergem_buffers.h"

using namespace Rastergem;

namespace {

// The detection's reads go to the manager from its current position.
class ManagerSource final : public FileTypeSource {
public:
    explicit ManagerSource(CRGIO& io) : io_(io) {}
    uint32_t Read(void* buffer, uint32_t n) override { return io_.Read(buffer, n); }
    bool SeekFromEnd(uint32_t back) override { return io_.Seek(-int32_t(back), 2); }
    bool SeekFromStart(uint32_t offset) override { return io_.Seek(int32_t(offset), 0); }
    bool ReadExact(void* buffer, uint32_t n) override { return io_.ReadExact(buffer, n); }
    const char* FilePath() const override { return io_.kind == kIoFile ? io_.GetName() : nullptr; }

private:
    CRGIO& io_;
};

}  // namespace

RG_EXPORT uint32_t RG_CALL _rg6_GuessFileType(void* source)
{
    return RunExport<uint32_t>("rg6_GuessFileType", [&](Frame& f) -> uint32_t {
        if (!f.Require(source)) return 0;
        // Only live managers are read; the detection itself does not test the source.
        CRGIO* io = LookupManager(f.code, source, false);
        if (!io) return 0;
        ManagerSource src(*io);
        uint32_t ignored = 0;  // unreadable or unrecognised answers 0 with no error
        return GuessFileTypeImpl(ignored, src);
    });
}

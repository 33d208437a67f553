// Compressed buffers: a caller's block deflated into a zlib stream, or a zlib
// stream inflated, each in one call into the caller's output buffer.
#include <cstring>

#include <zlib.h>

#include "core/frame.h"
#include "core/rgerrors.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

// Each export's outcome.
class RGZDeflate {
public:
    virtual ~RGZDeflate() = default;
    // Stays 0 on success. The exports copy it into the frame's code, which is how a valid result
    // of 0 bytes is told from a failure.
    uint32_t error = 0;

    uint32_t Deflate(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize, int32_t level,
                     uint32_t flags)
    {
        // Any negative level selects zlib's default, and levels above 9 are capped, so 12 behaves
        // as 9.
        if (level < 0) level = Z_DEFAULT_COMPRESSION;
        if (level > 9) level = 9;
        // Bits 8 and 9 of flags carry the zlib strategy: 2 << 8 gives 2, Huffman only.
        const int strategy = int((flags >> 8) & 3);
        z_stream s;
        // Zeroed allocator fields make zlib use its own memory functions.
        std::memset(&s, 0, sizeof s);
        const int init = deflateInit2(&s, level, Z_DEFLATED, 15, 8, strategy);
        if (init == Z_MEM_ERROR) return Fail(kRgOutOfMemory);
        if (init != Z_OK) return Fail(kRgBufferDeflate);
        // The bound is a worst case, so falling short of it only triggers a notice. Data that
        // compress well may still fit, such as 100000 zeros into 1000 bytes.
        if (deflateBound(&s, inSize) > outSize)
            DebugBreakHook(2, "Warning: compression output buffer may be too small");
        // The cast only satisfies zlib's field type; the input is not written to.
        s.next_in = const_cast<Bytef*>(in);
        s.avail_in = inSize;
        s.next_out = out;
        s.avail_out = outSize;
        const int r = deflate(&s, Z_FINISH);
        // Must be read before the reset, which sets total_out back to zero.
        const uint32_t total = uint32_t(s.total_out);
        deflateReset(&s);
        // Released before the result is tested, so the failure path does not leak zlib's state.
        deflateEnd(&s);
        if (r != Z_STREAM_END) return Fail(kRgBufferInflate);
        return total;
    }

    uint32_t Inflate(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize)
    {
        z_stream s;
        std::memset(&s, 0, sizeof s);
        const int init = inflateInit(&s);
        if (init == Z_MEM_ERROR) return Fail(kRgOutOfMemory);
        if (init != Z_OK) return Fail(kRgBufferDeflate);
        s.next_in = const_cast<Bytef*>(in);
        s.avail_in = inSize;
        s.next_out = out;
        s.avail_out = outSize;
        // The whole stream has to finish in this one call. Truncated input, damaged input or too
        // little room all end in something other than Z_STREAM_END. Bytes after the end of the
        // stream are ignored.
        const int r = inflate(&s, Z_FINISH);
        const uint32_t total = uint32_t(s.total_out);
        inflateReset(&s);
        inflateEnd(&s);
        if (r != Z_STREAM_END) return Fail(kRgBufferInflate);
        return total;
    }

private:
    uint32_t Fail(uint32_t c)
    {
        // Records the code and returns 0, so a failing step can leave in a single statement.
        error = c;
        return 0;
    }
};

}  // namespace

// Neither export counts as an operation: they raise no nesting and report no progress.
RG_EXPORT uint32_t RG_CALL _rg6_ZDeflateBuffer(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                                               int32_t level, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_ZDeflateBuffer", [&](Frame& f) -> uint32_t {
        RGZDeflate z;
        uint32_t n = 0;
        // Null buffers with a size would be read or written through.
        if ((!in && inSize) || !out) z.error = kRgBadParameter;
        else n = z.Deflate(in ? in : reinterpret_cast<const uint8_t*>(""), inSize, out, outSize, level, flags);
        f.code = z.error;
        return n;
    }, FrameMode::NoClearUnscoped);
}

RG_EXPORT uint32_t RG_CALL _rg6_ZInflateBuffer(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                                               uint32_t)
{
    return RunExport<uint32_t>("rg6_ZInflateBuffer", [&](Frame& f) -> uint32_t {
        RGZDeflate z;
        uint32_t n = 0;
        // A null input is refused even with size 0, unlike in the deflate export, because a zlib
        // stream is never empty.
        if (!in || !out) z.error = kRgBadParameter;
        else n = z.Inflate(in, inSize, out, outSize);
        f.code = z.error;
        return n;
    }, FrameMode::NoClearUnscoped);
}

// PSD writing: flat, uncompressed files in grey, indexed, RGB or CMYK at 8 or
// 16 bits with the thread's image-resource block, and the copy of a PSD with a
// new resource section.
#include <cstring>
#include <new>
#include <vector>

#include "core/io.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "formats/psd/psd_codec.h"

namespace Rastergem {

namespace {

// Writes PSD data in file order, either from pixels in memory or from another PSD. WritePSDImpl
// builds the header in a vector, writes it, then the thread's resource block, an empty layer
// section and finally one plane after another. CopyPSDWithNewResourcesImpl keeps the source's
// header and colour data, replaces its resource section with the same thread block and copies what
// follows. Both announce the block's length before its bytes, so the block must not change during
// a call.
void Put16(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x >> 8), uint8_t(x)}); }
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.insert(v.end(), {uint8_t(x >> 24), uint8_t(x >> 16), uint8_t(x >> 8), uint8_t(x)});
}

// An empty vector counts as success and does not reach the destination.
bool WriteAll(uint32_t& code, CRGIO* d, const std::vector<uint8_t>& v)
{
    if (v.empty() || d->WriteBytes(v.data(), uint32_t(v.size()))) return true;
    code = kRgWriteFailure;
    return false;
}

}  // namespace

// Returns the destination's size, or 0 on failure. The stride counts samples, not bytes: it is
// multiplied by the sample size, so 16-bit callers pass the number of words per row.
uint32_t WritePSDImpl(uint32_t& code, CRGIO* d, const void* pixels, uint32_t width, uint32_t height,
                      uint32_t bitDepth, uint32_t rowStride, const uint8_t* palette, uint32_t flags)
{
    uint32_t channels = 0, depth = 8, mode = 0;
    switch (bitDepth) {
    // The palette decides between indexed and grey. For other depths it is ignored.
    case 8: channels = 1, mode = palette ? 2 : 1; break;
    case 24: channels = 3, mode = 3; break;
    case 32: channels = 4, mode = 4; break;
    case 48: channels = 3, depth = 16, mode = 3; break;
    case 64: channels = 4, depth = 16, mode = 4; break;
    default: code = kRgBadParameter; return 0;
    }
    if (!pixels) {
        code = kRgBadParameter;
        return 0;
    }
    ThreadState* ts = GetThreadState();
    const RGArray<unsigned char>* block = ts ? &ts->psdOutputResourceBlock : nullptr;
    std::vector<uint8_t> head;
    std::vector<uint8_t> row;
    try {
        // Signature, version 1 and six reserved zero bytes make 12 bytes, and the fields up to the
        // mode bring the header to 26.
        head.insert(head.end(), {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0});
        Put16(head, channels);
        Put32(head, height);
        Put32(head, width);
        Put16(head, depth);
        Put16(head, mode);
        Put32(head, mode == 2 ? 768 : 0);
        // The palette has four bytes per entry with blue first, but the file wants all reds, then
        // greens, then blues, hence the count down from 2.
        if (mode == 2)
            for (int c = 2; c >= 0; --c)
                for (int i = 0; i < 256; ++i) head.push_back(palette[i * 4 + c]);
        Put32(head, block ? uint32_t(block->Count()) : 0);
        row.resize(size_t(uint64_t(width) * (depth / 8)));
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return 0;
    }
    std::vector<uint8_t> tail;
    // A zero layer length and compression word 0, which announces raw rows. They must follow the
    // resource block, so they cannot be part of head.
    Put32(tail, 0);
    Put16(tail, 0);
    if (!WriteAll(code, d, head)) return 0;
    if (block && !block->Empty() && !d->WriteBytes(block->Data(), uint32_t(block->Count()))) {
        code = kRgWriteFailure;
        return 0;
    }
    if (!WriteAll(code, d, tail)) return 0;
    const auto* base = static_cast<const uint8_t*>(pixels);
    const uint32_t sampleBytes = depth / 8;
    for (uint32_t p = 0; p < channels; ++p) {
        // Flag 8 swaps the first and third samples of 3-sample pixels.
        const uint32_t sample = ((flags & kPsdWriteBgr) && channels == 3 && p != 1) ? 2 - p : p;
        for (uint32_t i = 0; i < height; ++i) {
            // With the bottom-up flag the last source row is written first: at height 100, file
            // row 0 comes from source row 99.
            const uint32_t y = (flags & kPsdWriteBottomUp) ? height - 1 - i : i;
            const uint8_t* src = base + uint64_t(y) * rowStride * sampleBytes;
            for (uint32_t x = 0; x < width; ++x) {
                // Picks one sample out of the interleaved pixel. For pixel 10, sample 2 of 3 at
                // two bytes each, the offset is (30 + 2) * 2 = 64.
                const uint64_t at = (uint64_t(x) * channels + sample) * sampleBytes;
                if (sampleBytes == 1) {
                    row[x] = src[at];
                } else {
                    uint16_t v;
                    std::memcpy(&v, src + at, 2);
                    // Host words are written high byte first, as the format requires.
                    row[x * 2] = uint8_t(v >> 8);
                    row[x * 2 + 1] = uint8_t(v);
                }
            }
            if (!d->WriteBytes(row.data(), uint32_t(row.size()))) {
                code = kRgWriteFailure;
                return 0;
            }
        }
        // Images with several planes report after each plane, 8-bit ones once after the loop. A
        // false return gives up with 0, though data has already been written.
        if (bitDepth != 8 && !ReportProgress(code, (p + 1) * height, channels * height)) return 0;
    }
    if (bitDepth == 8 && !ReportProgress(code, height, height)) return 0;
    uint32_t size = 0;
    d->GetSize(size);
    return size;
}

// The error pointer must be valid, since each path stores a code through it, 0 on success.
bool CopyPSDWithNewResourcesImpl(uint32_t* error, CRGIO* s, CRGIO* d, uint32_t)
{
    uint32_t code = 0;
    uint8_t head[26];
    ThreadState* ts = GetThreadState();
    auto fail = [&](uint32_t c) {
        *error = c;
        return false;
    };
    if (!s->ReadExact(head, 26)) return fail(kRgReadFailure);
    // Only the signature and version are checked. The rest of the header is passed on unchanged.
    if (std::memcmp(head, "8BPS", 4) != 0 || head[4] != 0 || head[5] != 1) return fail(kRgNotPsd);
    if (!d->WriteBytes(head, 26)) return fail(kRgWriteFailure);
    uint8_t len[4];
    if (!s->ReadExact(len, 4)) return fail(kRgReadFailure);
    if (!d->WriteBytes(len, 4)) return fail(kRgWriteFailure);
    const uint32_t colourData = uint32_t(len[0]) << 24 | uint32_t(len[1]) << 16 | uint32_t(len[2]) << 8 | len[3];
    if (colourData && (code = CopySourceToDest(*d, *s, colourData)) != 0) return fail(code);
    if (!s->ReadExact(len, 4)) return fail(kRgReadFailure);
    const uint32_t oldResources = uint32_t(len[0]) << 24 | uint32_t(len[1]) << 16 | uint32_t(len[2]) << 8 | len[3];
    CRGIO_Null discard;
    discard.Open(0);
    // Copying the old resources into the null destination moves the source past them, so that the
    // final copy starts at the layer section.
    if (oldResources && (code = CopySourceToDest(discard, *s, oldResources)) != 0) return fail(code);
    // Without thread state the count is 0 and an empty section is written, which also keeps the
    // block access below from using a null ts.
    const uint64_t n = ts ? ts->psdOutputResourceBlock.Count() : 0;
    const uint8_t nb[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    if (!d->WriteBytes(nb, 4) || (n && !d->WriteBytes(ts->psdOutputResourceBlock.Data(), uint32_t(n))))
        return fail(kRgWriteFailure);
    code = CopySourceToDest(*d, *s, 0xFFFFFFFFu);
    *error = code;
    return code == 0;
}

}  // namespace Rastergem

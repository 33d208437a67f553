// Photo CD image packs and overview files: the directly stored resolutions,
// the Huffman-coded corrections of the two higher ones, the enlargement, the
// luma-chroma conversion with its tone table and the recorded orientation.
#include <algorithm>
#include <cstring>

#include "core/convert_rows.h"
#include "core/dib.h"
#include "core/frame.h"
#include "formats/common/format_io.h"
#include "geometry/rotate.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

#include "formats/pcd/pcd_tone_tables.inc"

// The head read first is three sectors long.
constexpr uint32_t kSector = 2048, kHead = 6144;

struct Opened {
    uint8_t head[kHead];
    bool setA = false;
};

// Reads the head from the current position and leaves the source right behind it; the callers'
// relative seeks count from there. A file of the other kind gives kRgPhotoCdKind, and a would-be
// image pack without "PCD" at byte 2048 gives kRgPhotoCd.
bool Open(uint32_t& code, CRGIO& src, Opened& o, bool overview)
{
    if (!fmt::ReadOrFail(src, o.head, kHead, code, kRgPhotoCd)) return false;
    const bool opa = std::memcmp(o.head, "PCD_OPA", 7) == 0;
    if (opa != overview) return code = kRgPhotoCdKind, false;
    if (!overview && std::memcmp(o.head + 2048, "PCD", 3) != 0) return code = kRgPhotoCd, false;
    // "PCDS" also passes the three-letter check above; the fourth letter selects the set of
    // conversion constants and the tone table in Convert.
    o.setA = std::memcmp(o.head + 2048, "PCDS", 4) == 0;
    return true;
}

// Three planes of the final size; lower resolutions sit at their top left.
struct Planes {
    // w is also the row pitch of all three planes at every stage, chroma included. Smaller images
    // use the same pitch, which lets Enlarge grow them in place.
    uint32_t w = 0, h = 0;
    RGArray<uint8_t> p[3];
    bool Allocate(uint32_t width, uint32_t height)
    {
        w = width;
        h = height;
        for (auto& a : p) {
            a.SetSize(uint64_t(w) * h + 1);
            if (!a.Data()) return false;
            std::fill(a.begin(), a.end(), uint8_t(0));
        }
        return true;
    }
    uint8_t* Row(int plane, uint32_t y) { return p[plane].Data() + uint64_t(y) * w; }
};

// The file interleaves two luma rows with one half-width row of each chroma plane. At 192 x 128 a
// group is 2 * 192 + 2 * 96 = 576 bytes, and 64 groups make 36864.
bool ReadLevel(uint32_t& code, CRGIO& src, Planes& pl, uint32_t lw, uint32_t lh)
{
    for (uint32_t g = 0; g < lh / 2; ++g) {
        if (!fmt::ReadOrFail(src, pl.Row(0, 2 * g), lw, code, kRgReadFailure) ||
            !fmt::ReadOrFail(src, pl.Row(0, 2 * g + 1), lw, code, kRgReadFailure) ||
            !fmt::ReadOrFail(src, pl.Row(1, g), lw / 2, code, kRgReadFailure) ||
            !fmt::ReadOrFail(src, pl.Row(2, g), lw / 2, code, kRgReadFailure))
            return false;
    }
    return true;
}

// w x h to 2w x 2h in place, rows s bytes apart.
void Enlarge(uint8_t* p, uint32_t w, uint32_t h, uint64_t s)
{
    // The row is copied first because its output may overlap it: row 0 is widened onto itself.
    RGArray<uint8_t> tmp;
    tmp.SetSize(w);
    // Source row y moves to row 2y, so the rows are taken from the bottom up; from the top down,
    // row 1 would overwrite row 2 before it was read. The caller must provide room for 2h rows and
    // a pitch of at least 2w.
    for (uint32_t y = h; y-- > 0;) {
        std::memcpy(tmp.Data(), p + y * s, w);
        uint8_t* out = p + 2 * y * s;
        for (uint32_t x = 0; x + 1 < w; ++x) {
            out[2 * x] = tmp[x];
            // Samples keep the even places and the odd ones get the rounded mean: 10 and 13 give
            // 12 between them.
            out[2 * x + 1] = uint8_t((tmp[x] + tmp[x + 1] + 1) / 2);
        }
        // The last sample has no right neighbour and is doubled.
        out[2 * w - 2] = out[2 * w - 1] = tmp[w - 1];
    }
    // The even rows are now complete at full width; this pass fills the odd rows between them.
    for (uint32_t y = 0; y + 1 < h; ++y) {
        const uint8_t* a = p + 2 * y * s;
        const uint8_t* b = a + 2 * s;
        uint8_t* m = p + (2 * y + 1) * s;
        for (uint32_t k = 0; k + 1 < w; ++k) {
            m[2 * k] = uint8_t((a[2 * k] + b[2 * k] + 1) / 2);
            // The mean is taken from the four original samples around the point, not from the
            // already rounded ones between them.
            m[2 * k + 1] = uint8_t((a[2 * k] + b[2 * k] + a[2 * k + 2] + b[2 * k + 2] + 2) / 4);
        }
        for (uint32_t c = 2 * w - 2; c < 2 * w; ++c) m[c] = uint8_t((a[c] + b[c] + 1) / 2);
    }
    // The last row has nothing below it and repeats the row above.
    std::memcpy(p + (2 * uint64_t(h) - 1) * s, p + (2 * uint64_t(h) - 2) * s, 2 * size_t(w));
}

// Most significant bit first through a 32-bit window, from 2048-byte blocks.
class BitStream {
public:
    explicit BitStream(CRGIO& s) : src_(s) { Refill(); }
    // Shifting a 32-bit value by 32 is undefined, hence the case for n = 0; Skip guards its shift
    // for the same reason. Past the end of the source the missing bits read as zeros.
    uint32_t Peek(uint32_t n) const { return n ? window_ >> (32 - n) : 0; }
    void Skip(uint32_t n)
    {
        window_ = n >= 32 ? 0 : window_ << n;
        // Skipping more than is left takes bits_ below zero, which is why the count is signed and
        // AtEnd tests for <= 0.
        bits_ -= int32_t(n);
        Refill();
    }
    bool AtEnd() const { return bits_ <= 0; }
    int32_t Bits() const { return bits_; }

private:
    void Refill()
    {
        // While the source lasts, at least 25 bits are valid after a refill, enough for the 24-bit
        // sync word. After skips of whole bytes only, the window holds all 32.
        while (bits_ <= 24) {
            if (pos_ == len_) {
                // Whole blocks are read ahead, so the source's position is past the last bit
                // actually used.
                len_ = src_.Read(block_, kSector);
                pos_ = 0;
                if (len_ == 0) return;
            }
            // The new byte goes directly below the valid bits: with 8 valid bits it is shifted up
            // by 16.
            window_ |= uint32_t(block_[pos_++]) << (24 - bits_);
            bits_ += 8;
        }
    }
    CRGIO& src_;
    uint8_t block_[kSector];
    uint32_t pos_ = 0, len_ = 0;
    uint32_t window_ = 0;
    int32_t bits_ = 0;
};

// First entry in file order that matches each 16-bit window: length (0: none) and value.
struct HuffTable {
    // One slot per possible 16-bit window makes decoding a single lookup; the two arrays take 128
    // KB, so tables are kept on the heap.
    uint8_t length[65536];
    int8_t value[65536];
};

// A table is a byte with the entry count less one, then four bytes per entry: code length less
// one, the code left-aligned in 16 bits, and a signed value.
bool ReadTable(uint32_t& code, BitStream& bs, HuffTable& t)
{
    std::memset(t.length, 0, sizeof t.length);
    if (bs.Bits() < 8) return code = kRgPhotoCd, false;
    const uint32_t n = bs.Peek(8) + 1;
    bs.Skip(8);
    for (uint32_t i = 0; i < n; ++i) {
        // An entry is exactly 32 bits. The window can hold that many because everything skipped so
        // far was whole bytes.
        if (bs.Bits() < 32) return code = kRgPhotoCd, false;
        const uint32_t len = bs.Peek(8) + 1;
        bs.Skip(8);
        const uint32_t c = bs.Peek(16);
        bs.Skip(16);
        const int8_t v = int8_t(bs.Peek(8));
        bs.Skip(8);
        // The length byte can give up to 256; this check must precede the shifts by 16 - len.
        if (len > 16) return code = kRgPhotoCd, false;
        // A code of len bits owns every window that starts with it: length 3 and code 0x4000 fill
        // 8192 slots, 0x4000 to 0x5FFF. Masking the low bits keeps the range inside the table.
        const uint32_t first = c & ~((1u << (16 - len)) - 1), count = 1u << (16 - len);
        for (uint32_t k = 0; k < count; ++k)
            if (!t.length[first + k]) {
                t.length[first + k] = uint8_t(len);
                t.value[first + k] = v;
            }
    }
    return true;
}

// Finds the next sync word; false at the end of the source.
bool Sync(BitStream& bs)
{
    while (!bs.AtEnd() && bs.Peek(12) != 0xFFF) bs.Skip(8);
    while (bs.Bits() >= 24 && bs.Peek(24) != 0xFFFFFE) bs.Skip(1);
    // The search stops at a match or when fewer than 24 bits remain; the count tells the two
    // apart.
    return bs.Bits() >= 24;
}

// Adds signed differences to planes that have already been enlarged to width x height. Data that
// end early still count as success: pixels not reached keep their enlarged values. Only a bad
// table or plane number fails.
bool DecodeCorrections(uint32_t& code, CRGIO& src, Planes& pl, uint32_t width, uint32_t height, uint32_t tables)
{
    auto t = std::make_unique<HuffTable[]>(tables);
    BitStream bs(src);
    for (uint32_t i = 0; i < tables; ++i)
        if (!ReadTable(code, bs, t[i])) return false;
    for (;;) {
        if (!Sync(bs)) return true;
        bs.Skip(24);
        if (bs.Bits() < 16) return true;
        const uint32_t header = bs.Peek(16);
        bs.Skip(16);
        // Plane in the top two bits, then 13 bits of row; the lowest bit is ignored. Header 0x8006
        // is plane 2, row 3.
        const uint32_t plane = header >> 14, row = (header >> 1) & 0x1FFF;
        if (plane == 1) {
            DebugBreakHook(3, "Corrupt PCD image");
            return code = kRgPhotoCd, false;
        }
        // A row number beyond the image ends the pass normally.
        if (row >= height) return true;
        // A single table serves all planes; with three, planes 0, 2 and 3 use tables 0, 1 and 2.
        // The same mapping gives the target plane, as number 1 does not occur.
        const HuffTable& table = t[tables == 1 ? 0 : (plane == 0 ? 0 : plane - 1)];
        const int target = plane == 0 ? 0 : int(plane) - 1;
        const uint32_t rowWidth = plane == 0 ? width : width / 2;
        // Chroma rows are numbered in luma rows, so row 3 of plane 2 corrects chroma row 1.
        uint8_t* out = pl.Row(target, plane == 0 ? row : row / 2);
        for (uint32_t x = 0; x < rowWidth; ++x) {
            if (bs.AtEnd()) return true;
            const uint32_t w16 = bs.Peek(16);
            const uint32_t len = table.length[w16];
            if (!len) {
                DebugBreakHook(3, "Corrupt PCD image, skipping to sync byte");
                // This leaves only the row: its remaining pixels stay uncorrected and the outer
                // loop looks for the next sync word.
                break;
            }
            // The sum is limited to a byte: 250 with a difference of 10 becomes 255 and does not
            // wrap.
            out[x] = uint8_t(std::clamp(int(out[x]) + table.value[w16], 0, 255));
            bs.Skip(len);
        }
    }
}

void* Convert(uint32_t& code, Planes& pl, bool setA)
{
    // Until here chroma has half the size of luma in both directions; this last doubling brings
    // all planes to w x h.
    Enlarge(pl.p[1].Data(), pl.w / 2, pl.h / 2, pl.w);
    Enlarge(pl.p[2].Data(), pl.w / 2, pl.h / 2, pl.w);
    fmt::ResultBlock out;
    if (!out.Allocate(code, pl.w, pl.h, uint64_t(pl.w) * 3, false, 24, 0)) return nullptr;
    const double kY = setA ? 1.402 : 1.3584, kR2 = setA ? 1.88 : 1.8215, kG1 = setA ? -0.444066 : -0.4302726,
                 kG2 = setA ? -0.95692 : -0.9271435, kB1 = setA ? 2.289 : 2.2179;
    const uint8_t* tone = setA ? kToneA : kToneB;
    double y[256], r2[256], g1[256], g2[256], b1[256];
    // The products are computed once per byte value, so a pixel costs only lookups and additions.
    // Chroma is neutral at 156 and 137: with those, luma 100 outside set A gives 135.84 in all
    // three channels, a grey.
    for (int i = 0; i < 256; ++i) {
        y[i] = kY * i;
        r2[i] = kR2 * (i - 137);
        g1[i] = kG1 * (i - 156);
        g2[i] = kG2 * (i - 137);
        b1[i] = kB1 * (i - 156);
    }
    // The sum is cut to 0..350 and truncated, so the tone table needs 351 entries. The limit is
    // reached: 1.402 * 255 is about 357.
    auto toned = [tone](double v) { return tone[int(std::clamp(v, 0.0, 350.0))]; };
    for (uint32_t row = 0; row < pl.h; ++row) {
        const uint8_t *L = pl.Row(0, row), *C1 = pl.Row(1, row), *C2 = pl.Row(2, row);
        uint8_t* o = out.Pixels() + uint64_t(row) * pl.w * 3;
        for (uint32_t x = 0; x < pl.w; ++x, o += 3) {
            o[0] = toned(y[L[x]] + r2[C2[x]]);
            o[1] = toned(y[L[x]] + g1[C1[x]] + g2[C2[x]]);
            o[2] = toned(y[L[x]] + b1[C1[x]]);
        }
        // When progress reporting returns false, the unfinished image is freed and nothing is
        // returned.
        if (!ReportProgress(code, row, pl.h)) {
            out.Free();
            return nullptr;
        }
    }
    return out.Release();
}

void* Orient(uint32_t& code, void* rgb, uint32_t& w, uint32_t& h, uint32_t orientation)
{
    // Indexed by the recorded orientation; entry 0 is not used because that case returns early.
    // Orientation 2 keeps width and height, the other two exchange them.
    static const uint32_t kMode[4] = {0, 2, 1, 0};
    if (orientation == 0 || !rgb) return rgb;
    // The rotation reports into a local code, and only a cancel is passed on to the caller.
    uint32_t c = 0;
    QuickRotateImageInPlaceImpl(&c, static_cast<uint8_t*>(rgb), w, h, kMode[orientation], 3);
    if (c == kRgCancelled) code = c;
    if (orientation != 2) std::swap(w, h);
    return rgb;
}

// The RGB image as a 24-bit packed DIB; the RGB block is freed.
void* ToDib(uint32_t& code, void* rgb, uint32_t w, uint32_t h)
{
    uint32_t c = 0;
    const uint32_t size = GetRGDIBSizeImpl(c, w, h, 24, 0);
    CRGOutBufAllocator out;
    void* dib = nullptr;
    if (size && out.Alloc(size)) {
        dib = RGBToDIBImpl(c, static_cast<const uint8_t*>(rgb), w, h, w * 3, out.GetBuffer(), 0);
        if (!dib) out.Free();
    }
    // Whatever failed, the size, the allocation or the conversion, is reported as out of memory.
    if (!dib) code = kRgOutOfMemory;
    out.Detach();
    // The RGB block is freed on success and failure alike, so the caller must not touch it again.
    plat::GlobalFreeBlock(rgb);
    return dib;
}

// Converts and turns the planes; with dib the RGB image (global memory, the
// caller's callbacks set aside) becomes a packed DIB through the callbacks.
void* Finish(uint32_t& code, Planes& pl, bool setA, uint32_t orientation, bool dib, fmt::ReadAllocSetAside& aside,
             uint32_t* outW, uint32_t* outH)
{
    uint32_t rw = pl.w, rh = pl.h;
    // A null from Convert passes through Orient unchanged. rw and rh are copies because Orient may
    // exchange them, while pl keeps its size.
    void* rgb = Orient(code, Convert(code, pl, setA), rw, rh, orientation);
    if (!rgb) return nullptr;
    // The callbacks come back only after the RGB block exists, since ToDib frees that block as
    // global memory, and before ToDib allocates the DIB that the caller receives.
    aside.Restore();
    if (dib) rgb = ToDib(code, rgb, rw, rh);
    if (!rgb) return nullptr;
    *outW = rw;
    *outH = rh;
    return rgb;
}

void* ReadPcdImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, uint32_t resolution, uint32_t flags)
{
    // Out-of-range requests are not errors: 0 reads as 1 and 9 as 6.
    resolution = std::clamp<uint32_t>(resolution, 1, 6);
    const bool dib = flags & 2;
    fmt::ReadAllocSetAside aside(dib);
    auto o = std::make_unique<Opened>();
    if (!Open(code, src, *o, false)) return nullptr;
    const uint32_t orientation = o->head[3586] & 3;
    // Only the first three sizes are stored directly; higher ones start from level 3, 768 x 512,
    // and are built up from it.
    const uint32_t level = std::min<uint32_t>(resolution, 3);
    const uint32_t lw = 192u << (level - 1), lh = 128u << (level - 1);
    const uint32_t w = 192u << (resolution - 1), h = 128u << (resolution - 1);
    DebugTrace("Reading PCD sub-image #%u (%u x %u)\n", resolution, w, h);
    Planes pl;
    if (!pl.Allocate(w, h)) return code = kRgOutOfMemory, nullptr;
    // Sectors to skip from the end of the head, by level: level 3 starts 93 sectors on, at sector
    // 96 counted from the start of the head.
    static const uint32_t kSkip[4] = {0, 1, 20, 93};
    if (!src.Seek(int32_t(kSkip[level] * kSector), 1)) return code = kRgReadFailure, nullptr;
    if (!ReadLevel(code, src, pl, lw, lh)) return nullptr;
    // The stages must run in this order, each doubling the previous result before correcting it.
    // The sizes passed are those of the data so far; the pitch is always the final w.
    if (resolution >= 4) {
        Enlarge(pl.p[0].Data(), 768, 512, w);
        Enlarge(pl.p[1].Data(), 384, 256, w);
        Enlarge(pl.p[2].Data(), 384, 256, w);
        if (!src.Seek(8192, 1)) return code = kRgReadFailure, nullptr;
        if (!DecodeCorrections(code, src, pl, 1536, 1024, 1)) return nullptr;
    }
    if (resolution >= 5) {
        Enlarge(pl.p[0].Data(), 1536, 1024, w);
        Enlarge(pl.p[1].Data(), 768, 512, w);
        Enlarge(pl.p[2].Data(), 768, 512, w);
        uint32_t pos = 0;
        // The bit reader has read ahead in blocks, so the next part is found from the sector where
        // reading stopped, plus 12. Position 1000000 is in sector 488, and the seek goes to sector
        // 500, byte 1024000.
        if (!src.GetPos(pos) || !src.Seek(int32_t((uint64_t(pos / kSector) + 12) * kSector), 0))
            return code = kRgReadFailure, nullptr;
        if (!DecodeCorrections(code, src, pl, 3072, 2048, 3)) return nullptr;
    }
    // The largest size has no corrections of its own here; it is the previous stage enlarged once
    // more.
    if (resolution >= 6) {
        Enlarge(pl.p[0].Data(), 3072, 2048, w);
        Enlarge(pl.p[1].Data(), 1536, 1024, w);
        Enlarge(pl.p[2].Data(), 1536, 1024, w);
    }
    return Finish(code, pl, o->setA, orientation, dib, aside, outW, outH);
}

void* ReadIndexImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, uint32_t index, uint32_t flags)
{
    const bool dib = flags & 2;
    fmt::ReadAllocSetAside aside(dib);
    auto o = std::make_unique<Opened>();
    if (!Open(code, src, *o, true)) return nullptr;
    // The count is stored high byte first; valid indexes are 0 to count - 1.
    const uint32_t count = (uint32_t(o->head[10]) << 8) | o->head[11];
    if (index >= count) return code = kRgBadParameter, nullptr;
    uint8_t orientation = 0;
    // One orientation byte per image follows the count. From index 6132 on, that byte would lie
    // outside the head, and the image is left unturned.
    if (12 + index < kHead) orientation = o->head[12 + index] & 3;
    DebugTrace("Reading PCD index sub-image #%u (%u x %u)\n", index, 192u, 128u);
    Planes pl;
    if (!pl.Allocate(192, 128)) return code = kRgOutOfMemory, nullptr;
    // The images start 4096 bytes after the head and take 36864 bytes each, 192 * 128 * 3 / 2. The
    // sum is 64-bit because Seek takes a signed 32-bit offset: from index 58255 on it no longer
    // fits and is refused.
    const uint64_t skip = 4096 + uint64_t(36864) * index;
    if (skip > 0x7FFFFFFF || !src.Seek(int32_t(skip), 1)) return code = kRgReadFailure, nullptr;
    if (!ReadLevel(code, src, pl, 192, 128)) return nullptr;
    return Finish(code, pl, o->setA, orientation, dib, aside, outW, outH);
}

}  // namespace

RG_EXPORT void* RG_CALL _rg6_ReadPCD(RGManager source, uint32_t* width, uint32_t* height, uint32_t resolution,
                                     uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPCD", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        return ReadPcdImpl(f.code, *src, width, height, resolution, flags);
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadPCDIndex(RGManager source, uint32_t* width, uint32_t* height, uint32_t index,
                                          uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPCDIndex", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        return ReadIndexImpl(f.code, *src, width, height, index, flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetPCDIndexImageCount(RGManager source)
{
    return RunExport<uint32_t>("rg6_GetPCDIndexImageCount", [&](Frame& f) -> uint32_t {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return 0;
        // Twelve bytes are enough for the signature and the count, so the full head is not read.
        uint8_t b[12];
        if (!fmt::ReadOrFail(*src, b, 12, f.code, kRgPhotoCd)) return 0;
        if (std::memcmp(b, "PCD_OPA", 7) != 0) return f.code = kRgPhotoCdKind, 0;
        return (uint32_t(b[10]) << 8) | b[11];
    });
}

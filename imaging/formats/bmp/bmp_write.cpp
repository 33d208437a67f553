// BMP writing: uncompressed rows (whole images and the row writer), RLE8, and
// packed DIBs handed in.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/dib.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/bmp/bmp_codec.h"

namespace Rastergem {

// Writes BMP files as headers, colour table and rows. WriteBMPImpl chooses by flag, RLE8 before
// packed DIB, and otherwise drives the row writer itself: InitWriteBMPLinesImpl,
// WriteNextBMPLineImpl for each row, then DestroyWriteBMPLinesImpl. Other callers of the row
// writer follow the same order and hand over the bottom row first, because rows are written as
// they arrive under a positive height. The uncompressed path knows its sizes beforehand, while
// WriteRle8 has to go back and fill them in. The destination is neither closed nor freed here.
struct BmpLineWriter {
    uint32_t width = 0, height = 0, depth = 0;
    uint64_t callerRowBytes = 0;
    bool bottomUp = false, keepBgr = false;
    CRGIO* dest = nullptr;
    uint32_t tableBytes = 0, rowsWritten = 0;
    // Zeroed once at the start. Each call overwrites just the pixel bytes, so the padding stays 0:
    // five 24-bit pixels fill 15 of 16 bytes.
    std::vector<uint8_t> row;  // packed file row plus its padding
};

namespace {

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

int32_t PelsPerMetre(const ResolutionInfo* r, bool x)
{
    if (!r) return 0;
    const double v = x ? r->x : r->y;
    // The range test is negated so that NaN gives 0 as well; converting a double outside the
    // int32_t range would be undefined. A value of 2834.6 is stored as 2834.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return int32_t(std::trunc(v));
}

// File header (14 bytes) and info header (40 bytes), each written with one call.
bool WriteHeaders(CRGIO* d, uint32_t fileSize, uint32_t offBits, uint32_t width, uint32_t height, uint16_t bits,
                  uint32_t compression, uint32_t imageSize, const ResolutionInfo* res, uint32_t colours)
{
    uint8_t fh[14] = {'B', 'M'};
    Put32(fh + 2, fileSize);
    Put32(fh + 10, offBits);
    uint8_t ih[40] = {};
    Put32(ih, 40);
    Put32(ih + 4, width);
    Put32(ih + 8, height);
    Put16(ih + 12, 1);
    Put16(ih + 14, bits);
    Put32(ih + 16, compression);
    Put32(ih + 20, imageSize);
    Put32(ih + 24, uint32_t(PelsPerMetre(res, true)));
    Put32(ih + 28, uint32_t(PelsPerMetre(res, false)));
    Put32(ih + 32, colours);
    Put32(ih + 36, colours);
    return d->WriteBytes(fh, 14) && d->WriteBytes(ih, 40);
}

// The row's pixel bytes without padding: 9 pixels take 2 bytes at depth 1, 5 at depth 4 and 27 at
// depth 24.
uint64_t CallerRowBytes(uint32_t depth, uint32_t width)
{
    switch (depth) {
    case 1: return (uint64_t(width) + 7) / 8;
    case 4: return (uint64_t(width) + 1) / 2;
    default: return uint64_t(width) * (depth / 8);
    }
}

// RLE8 rows: literal runs of at most 254 pixels (never the row's last), encoded runs of at most 255.
void EncodeRle8Row(const uint8_t* p, uint32_t w, std::vector<uint8_t>& out)
{
    // For the row 1 2 3 4 4 4 5 the literal scan stops at the second 4 and steps back one, giving
    // 0 3 1 2 3 and a pad byte 0. The run gives 3 4, the last pixel 1 5, and the row ends with 0
    // 0.
    uint32_t x = 0;
    while (x < w) {
        if (x + 2 < w) {
            // Stops one short at a repeat (it starts a run) or at 255; at the row's last pixel as it is.
            uint32_t L = 1;
            bool shorten = true;
            for (;;) {
                if (L >= 255) break;
                if (x + L >= w - 1) {
                    shorten = false;
                    break;
                }
                if (p[x + L] == p[x + L - 1]) break;
                ++L;
            }
            if (shorten) --L;
            // In RLE8 a 0 followed by 0, 1 or 2 is an escape, so a literal needs at least 3
            // pixels. Shorter stretches fall through to the encoded run, which moves x on by at
            // least 1, so the loop always ends.
            if (L > 2) {
                out.push_back(0);
                out.push_back(uint8_t(L));
                out.insert(out.end(), p + x, p + x + L);
                // Literal data must fill an even number of bytes, or the decoder would misread the
                // pair that follows.
                if (L & 1) out.push_back(0);
                x += L;
                continue;
            }
        }
        uint32_t R = 1;
        while (R < 255 && x + R < w && p[x + R] == p[x]) ++R;
        out.push_back(uint8_t(R));
        out.push_back(p[x]);
        x += R;
    }
    out.push_back(0);
    out.push_back(0);
}

uint32_t WriteRle8(uint32_t& code, CRGIO* d, const uint8_t* pixels, uint32_t width, uint32_t height,
                   uint32_t rowStride, uint32_t colours, const RGBQuad* palette, const ResolutionInfo* res,
                   uint32_t flags)
{
    if (!palette || colours > 256) {
        code = kRgBadParameter;
        return 0;
    }
    // The BMP may begin behind other data in the destination, so the fields filled in later are
    // placed relative to this position.
    uint32_t start = 0;
    if (!d->GetPos(start)) {
        code = kRgWriteFailure;
        return 0;
    }
    const uint32_t offBits = 54 + 4 * colours;
    // The file and image sizes are unknown until the rows are encoded; 0 and 0xFFFFFFFF hold their
    // places.
    if (!WriteHeaders(d, 0, offBits, width, height, 8, kBiRle8, 0xFFFFFFFFu, res, colours)) {
        code = kRgOutOfMemory;
        return 0;
    }
    std::vector<uint8_t> data;
    try {
        for (uint32_t i = 0; i < height; ++i) {
            const uint32_t y = (flags & kBmpWriteBottomUp) ? i : height - 1 - i;
            EncodeRle8Row(pixels + uint64_t(y) * rowStride, width, data);
        }
        // The pair 0 1 ends the bitmap, after the 0 0 that ended the last row.
        data.push_back(0);
        data.push_back(1);
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return 0;
    }
    if (data.size() > 0xFFFFFFFFu - offBits) {
        code = kRgWriteFailure;
        return 0;
    }
    uint8_t sizes[8];
    Put32(sizes, uint32_t(data.size()) + offBits);
    Put32(sizes + 4, uint32_t(data.size()));
    uint32_t end = 0;
    // Both seeks are relative. The first goes back to start + 2 for the file size; those 4 bytes
    // end at start + 6, so the second moves 28 on to start + 34, the image size at 14 + 20. The
    // destination is left at start + 38, not at its end.
    const bool ok = d->WriteBytes(palette, 4 * colours) && d->WriteBytes(data.data(), uint32_t(data.size())) &&
                    d->GetPos(end) && d->Seek(int32_t(start + 2) - int32_t(end), 1) && d->WriteBytes(sizes, 4) &&
                    d->Seek(int32_t(start + 34) - int32_t(start + 6), 1) && d->WriteBytes(sizes + 4, 4);
    if (!ok) code = kRgWriteFailure;
    uint32_t size = 0;
    d->GetSize(size);
    return size;
}

uint32_t WritePackedDib(uint32_t& code, CRGIO* d, const uint8_t* dib)
{
    DibHeader h;
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize != kDibHeaderSize || h.biWidth < 0) {
        code = kRgBadParameter;
        return 0;
    }
    uint64_t tableBytes = 0;
    if (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8)
        tableBytes = h.biClrUsed ? 4ull * h.biClrUsed : 4ull << h.biBitCount;
    else if ((h.biBitCount == 15 || h.biBitCount == 16 || h.biBitCount == 32) && h.biCompression == kBiBitfields)
        tableBytes = 12;
    // The length comes from the DIB's own header, so the caller's block must hold that many bytes.
    // For 100 x 50 pixels at 24 bits it is 40 + 300 * 50 = 15040, which gives a file size of 15054
    // and pixels at 54. A negative height counts by its magnitude.
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const uint64_t dibSize = kDibHeaderSize + tableBytes + DibStride(uint32_t(h.biWidth), h.biBitCount) * rows;
    if (dibSize + 14 > 0xFFFFFFFFull) {
        code = kRgBadParameter;
        return 0;
    }
    uint8_t fh[14] = {'B', 'M'};
    Put32(fh + 2, uint32_t(14 + dibSize));
    Put32(fh + 10, uint32_t(54 + tableBytes));
    if (!d->WriteBytes(fh, 14) || !d->WriteBytes(dib, uint32_t(dibSize))) {
        code = kRgWriteFailure;
        return 0;
    }
    uint32_t size = 0;
    d->GetSize(size);
    return size;
}

}  // namespace

BmpLineWriter* InitWriteBMPLinesImpl(uint32_t& code, CRGIO* d, uint32_t width, uint32_t height, uint32_t depth,
                                     uint32_t colours, const RGBQuad* palette, const ResolutionInfo* res,
                                     uint32_t flags)
{
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        code = kRgBadParameter;
        return nullptr;
    }
    if (depth < 16 && (!palette || colours > 256)) {
        code = kRgBadParameter;
        return nullptr;
    }
    if (depth >= 16) colours = 0;
    const uint64_t fileRow = DibStride(width, depth);
    const uint64_t imageSize = fileRow * height;
    const uint64_t offBits = 54 + 4ull * colours;
    // With width and height within 31 bits, even a 32-bit image size fits in 64 bits, so the sum
    // has not wrapped when it is held against the 4-byte file size field.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || imageSize + offBits > 0xFFFFFFFFull) {
        code = kRgBadParameter;
        return nullptr;
    }
    auto* w = new (std::nothrow) BmpLineWriter();
    if (!w) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    try {
        w->row.assign(size_t(fileRow), 0);
    } catch (const std::bad_alloc&) {
        delete w;
        code = kRgOutOfMemory;
        return nullptr;
    }
    w->width = width;
    w->height = height;
    w->depth = depth;
    w->callerRowBytes = CallerRowBytes(depth, width);
    if (flags & kBmpWritePadded) w->callerRowBytes = (w->callerRowBytes + 3) & ~uint64_t(3);
    w->bottomUp = (flags & kBmpWriteBottomUp) != 0;
    w->keepBgr = (flags & kBmpWriteBgr) != 0;
    w->dest = d;
    w->tableBytes = 4 * colours;
    if (!WriteHeaders(d, uint32_t(offBits + imageSize), uint32_t(offBits), width, height, uint16_t(depth), kBiRgb,
                      uint32_t(imageSize), res, colours) ||
        (colours && !d->WriteBytes(palette, 4 * colours))) {
        delete w;
        code = kRgOutOfMemory;
        return nullptr;
    }
    return w;
}

bool WriteNextBMPLineImpl(uint32_t& code, BmpLineWriter* w, const uint8_t* row)
{
    if (!w || !row) {
        code = kRgBadParameter;
        return false;
    }
    if (w->rowsWritten >= w->height) {
        code = kRgNoMoreRows;
        return false;
    }
    if (!IsLiveValidManager(w->dest)) {
        code = kRgInvalidManager;
        return false;
    }
    const size_t packed = size_t(CallerRowBytes(w->depth, w->width));
    std::memcpy(w->row.data(), row, packed);
    // The swap works on the writer's own copy, so the caller's row stays as it was. With
    // kBmpWriteBgr the row is taken to be in file order already.
    if (!w->keepBgr && w->depth == 24) SwapRedBlue24(w->row.data(), w->width, 1);
    if (!w->keepBgr && w->depth == 32) SwapRedBlue32(w->row.data(), w->width, 1);
    if (!w->dest->WriteBytes(w->row.data(), uint32_t(w->row.size()))) {
        code = kRgWriteFailure;
        return false;
    }
    ++w->rowsWritten;
    return true;
}

void DestroyWriteBMPLinesImpl(BmpLineWriter* w) { delete w; }

uint32_t WriteBMPImpl(uint32_t& code, CRGIO* d, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t depth, uint32_t rowStride, uint32_t colours, const RGBQuad* palette,
                      const ResolutionInfo* res, uint32_t flags)
{
    if (!pixels) {
        code = kRgBadParameter;
        return 0;
    }
    if (flags & kBmpWriteRle8) return WriteRle8(code, d, pixels, width, height, rowStride, colours, palette, res, flags);
    if (flags & kBmpWriteDib) return WritePackedDib(code, d, pixels);
    BmpLineWriter* w = InitWriteBMPLinesImpl(code, d, width, height, depth, colours, palette, res, flags);
    if (!w) return 0;
    uint64_t step = rowStride;
    // A rowStride of 15 becomes 16 under this flag; without it the caller's stride is used exactly
    // as given.
    if (flags & kBmpWritePadded) step = (step + 3) & ~uint64_t(3);
    for (uint32_t i = 0; i < height; ++i) {
        // The file wants its bottom row first: 3 rows of a top-down buffer are taken as 2, 1, 0,
        // while a bottom-up buffer is taken as it lies.
        const uint32_t y = (flags & kBmpWriteBottomUp) ? i : height - 1 - i;
        if (!WriteNextBMPLineImpl(code, w, pixels + y * step)) break;
        if (!ReportProgress(code, i, height)) break;
    }
    DestroyWriteBMPLinesImpl(w);
    uint32_t size = 0;
    // This is the size of the whole destination, and it is returned after an interrupted loop too,
    // so failure shows in the code and not in the result.
    d->GetSize(size);
    return size;
}

}  // namespace Rastergem

// Quarter and half turns: exact copies for every sample type, in place through
// a temporary, and 1-bit images.
#include <algorithm>
#include <memory>

#include "geometry/geo_common.h"
#include "geometry/rotate.h"
#include "geometry/rotate_simd.h"

namespace Rastergem {

namespace {

// One tile of a quarter turn: source rows [y0, y1), columns [x0, x1). Each
// destination row is written in one run while the tile's source rows stay in L1.
template <class T, uint32_t C>
void TurnTile(const T* src, uint32_t w, uint32_t h, uint32_t ss, T* dst, uint32_t ds, uint32_t rotation, uint32_t ch,
              uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    // A non-zero C fixes the sample count at compile time, which gives the inner copy loops a
    // constant bound; 0 falls back to ch.
    const uint32_t n = C ? C : ch;
    for (uint32_t x = x0; x < x1; ++x) {
        const T* s = src + uint64_t(y0) * ss + uint64_t(x) * n;
        if (rotation == 0) {  // source (x, y) goes to row x, column h - 1 - y
            // In a 4 x 3 image, source (0, 2) goes to row 0, column 3 - 1 - 2 = 0, so this branch
            // turns right and the other left.
            T* d = dst + uint64_t(x) * ds;
            for (uint32_t y = y0; y < y1; ++y, s += ss)
                for (uint32_t c = 0; c < n; ++c) d[uint64_t(h - 1 - y) * n + c] = s[c];
        } else {  // row w - 1 - x, column y
            T* d = dst + uint64_t(w - 1 - x) * ds + uint64_t(y0) * n;
            for (uint32_t y = y0; y < y1; ++y, s += ss, d += n)
                for (uint32_t c = 0; c < n; ++c) d[c] = s[c];
        }
    }
}

// Moves samples unchanged: rotation 0 is a quarter turn right, 1 a half turn, 2 a quarter turn
// left. Strides count samples of T, and a quarter turn needs room for w rows of h pixels. The
// buffers must not overlap, because source pixels are still read after destination rows are
// written.
template <class T>
int32_t QuickRotateSamplesT(uint32_t* code, const T* src, uint32_t w, uint32_t h, uint32_t ss, T* dst, uint32_t ds,
                            uint32_t rotation, uint32_t ch)
{
    OperationScope scope;
    *code = 0;
    if (!src || !dst || rotation > 2) {
        *code = kRgBadParameter;
        return 0;
    }
    if (rotation == 1) {
        for (uint32_t y = 0; y < h; ++y) {
            const T* s = src + uint64_t(y) * ss;
            // Pixels are reversed within the row, but the samples of one pixel keep their order.
            T* d = dst + uint64_t(h - 1 - y) * ds;
            for (uint32_t x = 0; x < w; ++x, s += ch)
                for (uint32_t c = 0; c < ch; ++c) d[uint64_t(w - 1 - x) * ch + c] = s[c];
            if (!ReportProgress(*code, y, h)) return 0;
        }
        return 1;
    }
    // Quarter turns in square tiles of up to 128 x 128 pixels (at most about
    // 32 KB), a strip of source rows at a time, so that a tile's source and
    // destination lines stay cached while it is turned; progress is reported
    // for each row of a strip.
    const uint64_t pixelBytes = uint64_t(ch) * sizeof(T);
    // The side doubles while the larger tile holds at most 131072 bytes. Pixels of 8 bytes reach
    // 128, as 128 * 128 * 8 is just that limit; pixels of 12 bytes stop at 64, as 128 * 128 * 12
    // is 196608.
    uint32_t tile = 8;
    while (tile < 128 && uint64_t(tile) * 2 * tile * 2 * pixelBytes <= 131072) tile *= 2;
    const auto turn = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
        if (x0 >= x1 || y0 >= y1) return;
        switch (ch) {
        case 1: TurnTile<T, 1>(src, w, h, ss, dst, ds, rotation, ch, x0, x1, y0, y1); break;
        case 3: TurnTile<T, 3>(src, w, h, ss, dst, ds, rotation, ch, x0, x1, y0, y1); break;
        case 4: TurnTile<T, 4>(src, w, h, ss, dst, ds, rotation, ch, x0, x1, y0, y1); break;
        default: TurnTile<T, 0>(src, w, h, ss, dst, ds, rotation, ch, x0, x1, y0, y1); break;
        }
    };
    // Whole blocks of a tile go through the register transposes (tiles are
    // multiples of every block side), its ragged edges pixel by pixel.
    const uint32_t block = pixelBytes <= 8 ? geo::TurnBlockSize(uint32_t(pixelBytes)) : 0;
    for (uint32_t y0 = 0; y0 < h; y0 += tile) {
        const uint32_t y1 = std::min(h, y0 + tile);
        for (uint32_t x0 = 0; x0 < w; x0 += tile) {
            const uint32_t x1 = std::min(w, x0 + tile);
            if (!block) {
                turn(x0, x1, y0, y1);
                continue;
            }
            // Rounds down to whole blocks: 10 columns with block 4 give 8. The first turn below
            // takes the columns from xe on over the full height, the second the rows from ye on up
            // to xe, so no pixel is turned twice.
            const uint32_t xe = x0 + (x1 - x0) / block * block, ye = y0 + (y1 - y0) / block * block;
            if (xe > x0 && ye > y0)
                geo::TurnBlocks(reinterpret_cast<const uint8_t*>(src), w, h, size_t(ss) * sizeof(T),
                                reinterpret_cast<uint8_t*>(dst), size_t(ds) * sizeof(T), rotation,
                                uint32_t(pixelBytes), x0, xe, y0, ye);
            turn(xe, x1, y0, y1);
            turn(x0, xe, ye, y1);
        }
        for (uint32_t y = y0; y < y1; ++y)
            if (!ReportProgress(*code, y, h)) return 0;
    }
    return 1;
}

// Expects tightly packed rows of w * ch samples. A half turn swaps inside the buffer with one
// spare row; a quarter turn changes the row length, so it goes through a full copy and leaves buf
// with h pixels per row.
template <class T>
int32_t QuickRotateInPlaceT(uint32_t* code, T* buf, uint32_t w, uint32_t h, uint32_t rotation, uint32_t ch)
{
    *code = 0;
    if (!buf || rotation > 2) {
        *code = kRgBadParameter;
        return 0;
    }
    const uint64_t rowLen = uint64_t(w) * ch;
    if (rotation == 1) {
        OperationScope scope;
        std::unique_ptr<T[]> tmp(geo::NewArray<T>(rowLen));
        // A null result for a zero length is no error, as there is nothing to move.
        if (!tmp && rowLen) {
            *code = kRgOutOfMemory;
            return 0;
        }
        // Rows top to bottom, then each row left to right.
        for (uint32_t y = 0; y < h / 2; ++y) {
            // Stopping at h / 2 means a and b are never the same row, as memcpy requires. The
            // middle row of an odd height stays put and is just mirrored by the second pass.
            T* a = buf + y * rowLen;
            T* b = buf + (h - 1 - y) * rowLen;
            std::memcpy(tmp.get(), a, size_t(rowLen) * sizeof(T));
            std::memcpy(a, b, size_t(rowLen) * sizeof(T));
            std::memcpy(b, tmp.get(), size_t(rowLen) * sizeof(T));
        }
        for (uint32_t y = 0; y < h; ++y) {
            T* row = buf + y * rowLen;
            for (uint32_t x = 0; x < w / 2; ++x) {
                T* l = row + uint64_t(x) * ch;
                T* r = row + uint64_t(w - 1 - x) * ch;
                for (uint32_t c = 0; c < ch; ++c) std::swap(l[c], r[c]);
            }
            // Stopping here leaves buf partly turned: the rows are swapped, but those after y are
            // not yet mirrored.
            if (!ReportProgress(*code, y, h)) return 0;
        }
        return 1;
    }
    const uint64_t total = rowLen * h;
    // Both lengths are passed on as 32-bit strides, so a larger one must be refused before the
    // casts cut it.
    if (uint64_t(h) * ch > 0xFFFFFFFFu || rowLen > 0xFFFFFFFFu) {
        *code = kRgBadParameter;
        return 0;
    }
    std::unique_ptr<T[]> tmp(geo::NewArray<T>(total));
    if (!tmp) {
        *code = total ? uint32_t(kRgOutOfMemory) : 0u;
        return total ? 0 : 1;
    }
    // The result is copied back only after success, so a stopped or failed quarter turn leaves buf
    // as it was.
    if (!QuickRotateSamplesT<T>(code, buf, w, h, uint32_t(rowLen), tmp.get(), uint32_t(uint64_t(h) * ch), rotation, ch))
        return 0;
    std::memcpy(buf, tmp.get(), size_t(total) * sizeof(T));
    return 1;
}

// Mirrors a byte by swapping halves, then pairs, then single bits: 0xB0 becomes 0x0B, then 0x0E,
// then 0x0D.
uint8_t BitReverse(uint8_t v)
{
    v = uint8_t((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = uint8_t((v & 0xCC) >> 2 | (v & 0x33) << 2);
    v = uint8_t((v & 0xAA) >> 1 | (v & 0x55) << 1);
    return v;
}

inline bool GetBit(const uint8_t* row, uint64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void PutBit(uint8_t* row, uint64_t x, bool on)
{
    const uint8_t m = uint8_t(0x80u >> (x & 7));
    if (on) row[x >> 3] |= m;
    else row[x >> 3] &= uint8_t(~m);
}

}  // namespace

int32_t QuickRotateImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                             uint32_t ds, uint32_t rotation, uint32_t ch)
{
    return QuickRotateSamplesT(code, src, w, h, ss, dst, ds, rotation, ch);
}
int32_t QuickRotateImageU16Impl(uint32_t* code, const uint16_t* src, uint32_t w, uint32_t h, uint32_t ss, uint16_t* dst,
                                uint32_t ds, uint32_t rotation, uint32_t ch)
{
    return QuickRotateSamplesT(code, src, w, h, ss, dst, ds, rotation, ch);
}
int32_t QuickRotateImageFloatImpl(uint32_t* code, const float* src, uint32_t w, uint32_t h, uint32_t ss, float* dst,
                                  uint32_t ds, uint32_t rotation, uint32_t ch)
{
    return QuickRotateSamplesT(code, src, w, h, ss, dst, ds, rotation, ch);
}
int32_t QuickRotateImageDoubleImpl(uint32_t* code, const double* src, uint32_t w, uint32_t h, uint32_t ss,
                                   double* dst, uint32_t ds, uint32_t rotation, uint32_t ch)
{
    return QuickRotateSamplesT(code, src, w, h, ss, dst, ds, rotation, ch);
}
int32_t QuickRotateImageInPlaceImpl(uint32_t* code, uint8_t* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                    uint32_t ch)
{
    return QuickRotateInPlaceT(code, buf, w, h, rotation, ch);
}
int32_t QuickRotateImageInPlaceU16Impl(uint32_t* code, uint16_t* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                       uint32_t ch)
{
    return QuickRotateInPlaceT(code, buf, w, h, rotation, ch);
}
int32_t QuickRotateImageInPlaceFloatImpl(uint32_t* code, float* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                         uint32_t ch)
{
    return QuickRotateInPlaceT(code, buf, w, h, rotation, ch);
}
int32_t QuickRotateImageInPlaceDoubleImpl(uint32_t* code, double* buf, uint32_t w, uint32_t h, uint32_t rotation,
                                          uint32_t ch)
{
    return QuickRotateInPlaceT(code, buf, w, h, rotation, ch);
}

// Turns packed bits, with strides in bytes. Unlike the sample versions it takes rotation modulo 4,
// so 5 acts as 1, and a remainder of 3 returns 0 with *code left at 0.
int32_t QuickRotate1BitImpl(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                            uint32_t rotation, uint32_t ss, uint32_t ds)
{
    OperationScope scope;
    *code = 0;
    rotation &= 3;
    if (rotation == 3) return 0;
    if (!src || !dst || src == dst) {
        *code = kRgBadParameter;
        return 0;
    }
    if (rotation == 1) {
        const uint32_t n = uint32_t((uint64_t(w) + 7) / 8);
        // Counts the unused bits at the end of a row. Reversing the row brings them to the front,
        // so it must then move left by that many: w = 10 gives n = 2 and shift = 6.
        const uint32_t shift = (w % 8) ? 8 - w % 8 : 0;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* s = src + uint64_t(y) * ss;
            uint8_t* d = dst + uint64_t(h - 1 - y) * ds;
            for (uint32_t i = 0; i < n; ++i) d[i] = BitReverse(s[n - 1 - i]);
            if (shift) {
                for (uint32_t i = 0; i < n; ++i) {
                    // Going left to right, d[i + 1] is read before it is shifted itself. The last
                    // byte takes in zeros, which clears the unused bits.
                    const uint8_t next = i + 1 < n ? d[i + 1] : 0;
                    d[i] = uint8_t((d[i] << shift) | (next >> (8 - shift)));
                }
            }
            if (!ReportProgress(*code, y, h)) return 0;
        }
        return 1;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + uint64_t(y) * ss;
        for (uint32_t x = 0; x < w; ++x) {
            const bool on = GetBit(s, x);
            if (rotation == 0) PutBit(dst + uint64_t(x) * ds, h - 1 - y, on);
            else PutBit(dst + uint64_t(w - 1 - x) * ds, y, on);
        }
        // Progress goes out once per eight rows, so an image less than eight rows high reports
        // none.
        if ((y & 7) == 7 && !ReportProgress(*code, y / 8, h / 8)) return 0;
    }
    return 1;
}

}  // namespace Rastergem

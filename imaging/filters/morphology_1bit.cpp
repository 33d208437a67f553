// 1-bit morphology. Pixel x of a row is bit 7 - x % 8 of byte x / 8. The row
// kernels gather the element's counted entries once (offsets beyond the image
// clamped to its last row or column, duplicates dropped) and combine 64 pixels
// at a time: each input row is widened once into 64-bit words with its edge
// pixels repeated beyond both ends, and every entry ORs (dilation) or ANDs
// (erosion) that row shifted by its column offset into the output row. Only
// the bits of the image's pixels are written.
#include <algorithm>
#include <vector>

#include "colour/buffer_logic.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "filters/morphology.h"

namespace Rastergem {

namespace {

// Drive1Bit runs one dilation or erosion: it calls DilateRows1Bit or ErodeRows1Bit once, or hands
// bands of rows to morphoJob1Bit, and both ways end in Rows1Bit. That gathers the element's
// entries and runs Rows1BitWords, with a pixel-by-pixel loop to fall back on when the word buffers
// cannot be had. Opening, closing, boundary extraction, hit-or-miss and thinning chain such passes
// through zeroed temporary images with packed rows. Drive1Bit clears the shared error field on
// entry, so a chain has to stop at the first pass that returns false.
struct BitEntry {
    // Offsets from the element's centre entry, not indices: in a 3 x 3 element the top left entry
    // is (-1, -1) and the centre (0, 0).
    int64_t dy, dx;
};

// x must already lie in the row. Pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
inline bool Bit(const uint8_t* row, int64_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

// A word from eight bytes, the first the highest, and back (written out so
// that it holds on any byte order; compilers make a byte swap of it).
inline uint64_t LoadHighFirst(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int it could not be shifted by 32 or more.
    return uint64_t(p[0]) << 56 | uint64_t(p[1]) << 48 | uint64_t(p[2]) << 40 | uint64_t(p[3]) << 32 |
           uint64_t(p[4]) << 24 | uint64_t(p[5]) << 16 | uint64_t(p[6]) << 8 | uint64_t(p[7]);
}
inline void StoreHighFirst(uint8_t* p, uint64_t v)
{
    // Byte 0 takes the top 8 bits, so the leftmost pixel of the word lands in bit 7 of the first
    // byte, the order LoadHighFirst reads.
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
}

// Needs hi >= 1. With hi = 4, -2 gives 0 and 6 gives 3, which is how positions beyond an edge come
// to repeat the edge pixel.
int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : v >= hi ? hi - 1 : v; }

// Widened first so that the sum cannot wrap: 0xFFFFFFFF + 7 in 32 bits would be 6 and give 0
// bytes. The result is at most 2^29, so callers can narrow it to a 32-bit stride without loss.
uint64_t RowBytes(uint32_t width) { return (uint64_t(width) + 7) / 8; }

// Shortening an offset this way changes no result: with size 4, an offset of 9 becomes 3, and from
// any row 0..3 both land on row 3 once the position is clamped.
int64_t ClampOffset(int64_t d, int64_t size) { return d < -(size - 1) ? -(size - 1) : d > size - 1 ? size - 1 : d; }

// Rows top..bottom through the word rows; false with done unset only when the
// buffers cannot be had (nothing written then).
template <bool Dilate>
bool Rows1BitWords(uint32_t& error, bool& done, const uint8_t* input, uint32_t width, uint32_t height,
                   uint32_t inputStride, uint8_t* output, uint32_t outputStride, const std::vector<BitEntry>& entries,
                   uint32_t top, uint32_t bottom)
{
    // Tells the caller whether the rows were handled here at all; the return value counts only
    // when it is set.
    done = false;
    const int64_t w = width;
    const uint64_t rowBytes = RowBytes(width), words = (uint64_t(width) + 63) / 64;
    int64_t pad = 0, dyMin = 0, dyMax = 0;
    // pad is the furthest reach to either side, at most width - 1 after the caller's clamping.
    // dyMin and dyMax start from 0, so the span includes the current row even if no entry has dy
    // 0.
    for (const BitEntry& e : entries) {
        pad = std::max({pad, -e.dx, e.dx});
        dyMin = std::min(dyMin, e.dy);
        dyMax = std::max(dyMax, e.dy);
    }
    // Element rows with the same columns (all of a rectangle's) share one
    // combination per input row, kept beside the row: an output row then takes
    // one plain word operation per element row.
    std::vector<std::vector<int64_t>> patterns;
    std::vector<std::pair<int64_t, size_t>> rows;  // (dy, pattern)
    // Relies on entries sorted by dy, then dx: equal dy must be adjacent to form one run, and
    // equal column sets must come in the same order to compare equal. A full 3 x 3 square gives
    // three rows and the single pattern {-1, 0, 1}; a plus shape gives three rows and two
    // patterns.
    for (size_t i = 0; i < entries.size();) {
        std::vector<int64_t> columns;
        size_t j = i;
        for (; j < entries.size() && entries[j].dy == entries[i].dy; ++j) columns.push_back(entries[j].dx);
        const size_t p = size_t(std::find(patterns.begin(), patterns.end(), columns) - patterns.begin());
        if (p == patterns.size()) patterns.push_back(columns);
        rows.emplace_back(entries[i].dy, p);
        i = j;
    }
    // Keeping combinations pays only when a pattern repeats. Otherwise the entries go straight
    // into the accumulator and a slot holds just the padded row.
    const bool shared = patterns.size() < rows.size();
    // Whole words of padding on both sides and one spare word for the shifts.
    const uint64_t padWords = (uint64_t(pad) + 63) / 64, rowWords = words + 2 * padWords + 1;
    const uint64_t slotWords = rowWords + (shared ? patterns.size() * words : 0);
    // One slot for each input row the element spans is enough to widen every row once. The cap of
    // 4 * 2^20 words (32 MiB) can leave fewer slots for wide images or many patterns; rows then
    // evict each other and are widened again, which costs time but does not change the result. At
    // least one slot is kept.
    const uint64_t slots = std::max<uint64_t>(
        1, std::min<uint64_t>({uint64_t(dyMax - dyMin + 1), height, (uint64_t(4) << 20) / slotWords}));
    RGArray<uint64_t> table, accumulator;
    RGArray<int64_t> tags;
    table.SetSize(slotWords * slots);
    accumulator.SetSize(words);
    tags.SetSize(slots);
    // done is still false here, so the caller ignores the returned value and goes on with its
    // pixel loop.
    if (!table.Data() || !accumulator.Data() || !tags.Data()) return true;
    // -1 matches no row, since the row numbers looked up are clamped to 0 or more. So no slot is
    // read before it has been filled.
    for (uint64_t i = 0; i < slots; ++i) tags.Data()[i] = -1;
    // ORs (dilation) or ANDs (erosion) the padded row t shifted by dx into dst.
    auto combine = [&](const uint64_t* t, int64_t dx, uint64_t* dst) {
        // The bit of t where output pixel 0 finds its source. With one padding word, dx = 3 gives
        // 67: word 1 shifted left by 3, which brings pixel 3 to the top. dx = -3 gives 61: the
        // last 3 bits of the padding, then pixel 0. The padding is at least as wide as any |dx|,
        // so this cannot go below 0.
        const uint64_t off = padWords * 64 + uint64_t(dx);
        const uint64_t* src = t + (off >> 6);
        const unsigned sh = unsigned(off & 63);
        // A case of its own because the other branch would shift right by 64 - 0 = 64, which is
        // undefined for a 64-bit word.
        if (sh == 0) {
            for (uint64_t k = 0; k < words; ++k) dst[k] = Dilate ? dst[k] | src[k] : dst[k] & src[k];
        } else {
            for (uint64_t k = 0; k < words; ++k) {
                // For the last k, src[k + 1] can lie in the padding on the right, so that has to
                // be filled before any call.
                const uint64_t v = src[k] << sh | src[k + 1] >> (64 - sh);
                dst[k] = Dilate ? dst[k] | v : dst[k] & v;
            }
        }
    };
    // Returns the widened row r, filling its slot first if another row is in it. The pointer holds
    // only until the next call, which may reuse the slot; both loops over the output rows use it
    // up before asking again.
    auto slotOf = [&](int64_t r) -> const uint64_t* {
        uint64_t* t = table.Data() + uint64_t(r) % slots * slotWords;
        if (tags.Data()[uint64_t(r) % slots] == r) return t;
        tags.Data()[uint64_t(r) % slots] = r;
        const uint8_t* src = input + uint64_t(r) * inputStride;
        // first and last are whole words of the row's edge pixels. A shift that reaches past an
        // end brings in copies of them, the same result as clamping the column.
        const uint64_t first = (src[0] & 0x80) ? ~uint64_t(0) : 0;
        const uint64_t last = Bit(src, w - 1) ? ~uint64_t(0) : 0;
        uint64_t* body = t + padWords;
        for (uint64_t i = 0; i < padWords; ++i) t[i] = first;
        // Eight bytes make a word, the first byte its highest (the last word
        // may have fewer; no byte past the row is read).
        const uint64_t full = rowBytes / 8;
        for (uint64_t k = 0; k < full; ++k) body[k] = LoadHighFirst(src + k * 8);
        for (uint64_t k = full; k < words; ++k) {
            uint64_t v = 0;
            // A 20-pixel row has 3 bytes, placed by the shifts 56, 48 and 40; the rest of the word
            // stays 0 until the edge pixel is filled in below.
            for (uint64_t b = k * 8; b < rowBytes; ++b) v |= uint64_t(src[b]) << (56 - 8 * (b - k * 8));
            body[k] = v;
        }
        // Pixels after the last one repeat it.
        const uint32_t used = width % 64;
        // Bits after the last pixel may hold anything in the input. With 20 pixels in the last
        // word, keep has the top 20 bits set and the other 44 take the value of pixel w - 1. A
        // full last word has nothing to replace, and its shift by 64 would be undefined.
        if (used) {
            const uint64_t keep = ~uint64_t(0) << (64 - used);
            body[words - 1] = (body[words - 1] & keep) | (last & ~keep);
        }
        // One word more than on the left, to cover the spare one.
        for (uint64_t i = 0; i <= padWords; ++i) body[words + i] = last;
        if (shared)
            for (size_t p = 0; p < patterns.size(); ++p) {
                // Has to follow the padding, which combine reads. What is stored is the input row
                // already dilated or eroded sideways by this pattern, without padding, since only
                // a vertical combination is left to do.
                uint64_t* dst = t + rowWords + p * words;
                for (uint64_t k = 0; k < words; ++k) dst[k] = Dilate ? 0 : ~uint64_t(0);
                for (int64_t dx : patterns[p]) combine(t, dx, dst);
            }
        return t;
    };
    uint64_t* acc = accumulator.Data();
    for (uint32_t y = top; y < bottom; ++y) {
        // 0 is neutral for OR and all ones for AND. With no counted entries this is also the
        // result: dilation clears the rows and erosion sets them.
        for (uint64_t k = 0; k < words; ++k) acc[k] = Dilate ? 0 : ~uint64_t(0);
        if (shared) {
            for (const auto& row : rows) {
                // Only the row is clamped here; the padding has taken care of the columns. At y =
                // 0 an element row with dy = -1 reads input row 0.
                const uint64_t* src = slotOf(Clamp(int64_t(y) + row.first, height)) + rowWords + row.second * words;
                for (uint64_t k = 0; k < words; ++k) acc[k] = Dilate ? acc[k] | src[k] : acc[k] & src[k];
            }
        } else {
            for (const BitEntry& e : entries) combine(slotOf(Clamp(int64_t(y) + e.dy, height)), e.dx, acc);
        }
        uint8_t* out = output + uint64_t(y) * outputStride;
        // Whole words go first, then whole bytes, then the odd bits. Width 84 gives whole = 10:
        // one word is stored, bytes 8 and 9 come from acc[1], and the last 4 pixels go to byte 10.
        const uint64_t whole = uint64_t(width) / 8;
        for (uint64_t k = 0; k < whole / 8; ++k) StoreHighFirst(out + k * 8, acc[k]);
        for (uint64_t b = whole / 8 * 8; b < whole; ++b) out[b] = uint8_t(acc[b / 8] >> (56 - 8 * (b % 8)));
        if (width % 8) {
            // For 4 odd pixels this is 0xFF00 >> 4 cut to 8 bits, 0xF0, so the low 4 bits of the
            // byte keep what the output held.
            const uint8_t mask = uint8_t(0xFF00 >> (width % 8));
            const uint8_t v = uint8_t(acc[whole / 8] >> (56 - 8 * (whole % 8)));
            out[whole] = uint8_t((out[whole] & ~mask) | (v & mask));
        }
        // Stopping counts as done, or the caller would start again with its pixel loop. Rows
        // already written stay as they are.
        if (!ReportProgress(error, y - top, bottom - top)) {
            done = true;
            return false;
        }
    }
    done = true;
    return true;
}

// Dilation: a pixel is set when an entry equal to 1 meets a set bit. Erosion: it
// is cleared when an entry other than 0 meets a clear bit.
template <bool Dilate>
bool Rows1Bit(uint32_t& error, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
              uint8_t* output, uint32_t outputStride, const uint32_t* element, uint32_t ew, uint32_t eh,
              const JobRect* band)
{
    // Odd sides give the element a centre entry, from which the offsets are measured. Strides do
    // not matter for a single row, as no step to another row is taken.
    if (!input || !output || !element || width == 0 || height == 0 || !(ew & eh & 1) ||
        (height > 1 && (RowBytes(width) > inputStride || RowBytes(width) > outputStride))) {
        error = kRgBadParameter;
        return false;
    }
    const int64_t hw = ew / 2, hh = eh / 2, w = width, ht = height;
    std::vector<BitEntry> entries;
    for (uint64_t i = 0; i < eh; ++i)
        for (uint64_t j = 0; j < ew; ++j) {
            const uint32_t e = element[i * ew + j];
            if (Dilate ? e == 1 : e != 0) entries.push_back({int64_t(i) - hh, int64_t(j) - hw});
        }
    // A band limits the output rows written, not the input rows read. Those come from the whole
    // image, so results do not depend on where the bands meet. A bottom past the image is cut to
    // its height, and an empty band returns true with nothing written.
    const uint32_t top = band ? band->top : 0, bottom = band ? std::min(band->bottom, height) : height;
    if (top < bottom) {
        std::vector<BitEntry> clamped;
        for (const BitEntry& e : entries) clamped.push_back({ClampOffset(e.dy, ht), ClampOffset(e.dx, w)});
        // Clamping can make entries equal: in an image 2 pixels wide the columns -3, -2 and -1 all
        // become -1. One of them is enough, since repeating an OR or AND changes nothing. The
        // order is also the one Rows1BitWords needs for its grouping.
        std::sort(clamped.begin(), clamped.end(),
                  [](const BitEntry& a, const BitEntry& b) { return a.dy != b.dy ? a.dy < b.dy : a.dx < b.dx; });
        clamped.erase(std::unique(clamped.begin(), clamped.end(),
                                  [](const BitEntry& a, const BitEntry& b) { return a.dy == b.dy && a.dx == b.dx; }),
                      clamped.end());
        bool done = false;
        const bool ok = Rows1BitWords<Dilate>(error, done, input, width, height, inputStride, output, outputStride,
                                              clamped, top, bottom);
        if (done) return ok;
    }
    // Has rows to do only when the word buffers could not be had, and gives the same bits from the
    // unclamped entries. The output must not overlap the input: rows above y are still read after
    // they have been written.
    for (uint32_t y = top; y < bottom; ++y) {
        uint8_t* out = output + uint64_t(y) * outputStride;
        // Half an element or more from every edge no offset can leave the image, so clamping is
        // skipped there. A 5 x 5 element in 10 columns has the inner columns 2..7.
        const bool innerRow = int64_t(y) >= hh && int64_t(y) + hh < ht;
        for (int64_t x = 0; x < w; ++x) {
            // Dilation starts clear and looks for a set bit; erosion the reverse.
            bool result = !Dilate;
            const bool inner = innerRow && x >= hw && x + hw < w;
            for (const BitEntry& e : entries) {
                const int64_t py = inner ? int64_t(y) + e.dy : Clamp(int64_t(y) + e.dy, ht);
                const int64_t px = inner ? x + e.dx : Clamp(x + e.dx, w);
                // One such bit settles the pixel, so the remaining entries are skipped.
                if (Bit(input + uint64_t(py) * inputStride, px) == Dilate) {
                    result = Dilate;
                    break;
                }
            }
            const uint8_t mask = uint8_t(0x80 >> (x & 7));
            if (result) out[x >> 3] |= mask;
            else out[x >> 3] &= uint8_t(~mask);
        }
        if (!ReportProgress(error, y - top, bottom - top)) return false;
    }
    return true;
}

// Expects a fresh array: for a size over the limit it is left as it came, and the test of Data()
// turns that into the error. Size 0, from a zero width or height, ends in the same error.
bool Temp1Bit(uint32_t& error, RGArray<uint8_t>& image, uint64_t size)
{
    // Past the largest image buffer nothing is asked of the system.
    if (size && size <= kMaxImageBytes) image.SetSize(size);
    if (!size || !image.Data()) {
        error = kRgOutOfMemory;
        return false;
    }
    // The row kernels leave the bits after the last pixel alone. Starting from 0 keeps them 0,
    // which matters where whole bytes are combined later.
    std::memset(image.Data(), 0, size_t(size));
    return true;
}

// For the operations that go through rows by whole bytes themselves. Stricter than Rows1Bit, as a
// single row has to fit its stride too.
bool RowsFit(uint32_t& error, uint32_t width, uint32_t inputStride, uint32_t outputStride)
{
    if (RowBytes(width) > outputStride || RowBytes(width) > inputStride) {
        error = kRgBadParameter;
        return false;
    }
    return true;
}

}  // namespace

// error is set on failure but not cleared here; Drive1Bit does that before it calls. The unnamed
// parameter, where Drive1Bit passes its flags, has no effect. Without a band all rows are done.
bool CRGImgMorphoUtils::DilateRows1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                       uint32_t elementWidth, uint32_t elementHeight, uint32_t, const JobRect* band)
{
    OperationScope scope;
    return Rows1Bit<true>(error, input, width, height, inputStride, output, outputStride, element, elementWidth,
                          elementHeight, band);
}

// A pixel stays set only if all counted entries meet set bits, with edge pixels standing in for
// those beyond the image. error and band work as in DilateRows1Bit.
bool CRGImgMorphoUtils::ErodeRows1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                      uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                      uint32_t elementWidth, uint32_t elementHeight, uint32_t, const JobRect* band)
{
    OperationScope scope;
    return Rows1Bit<false>(error, input, width, height, inputStride, output, outputStride, element, elementWidth,
                           elementHeight, band);
}

void morphoJob1Bit(CRGThreadData* record)
{
    // The cast is not checked: the record must be a morphoBaseParams, as Drive1Bit sets up.
    auto& job = static_cast<CRGImgMorphoUtils::morphoBaseParams&>(*record);
    // The band is the worker's outermost operation (its rows reach the pool's progress).
    RunJobBody(job, [&] {
        // Local to the band, so that workers do not write to one shared error field. Only this
        // code is handed back; the bool of Rows1Bit is not used.
        uint32_t code = 0;
        (job.dilation ? Rows1Bit<true> : Rows1Bit<false>)(code, job.input, job.width, job.height, job.inputStride,
                                                          job.output, job.outputStride, job.element,
                                                          job.elementWidth, job.elementHeight, job.band);
        return code;
    });
}

namespace {

bool Drive1Bit(CRGImgMorphoUtils& op, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
               uint8_t* output, uint32_t outputStride, const uint32_t* element, uint32_t ew, uint32_t eh,
               uint32_t flags, bool dilation)
{
    OperationScope scope;
    op.error = 0;
    const uint32_t threads = GetWorkerThreadCount();
    // Small images are not split: with 8 threads it takes at least 41 rows. 5ull makes the product
    // 64 bits wide.
    if (UseWorkerPool(flags) && height > 5ull * threads) {
        CRGImgMorphoUtils::morphoBaseParams all;
        all.input = input;
        all.width = width;
        all.height = height;
        all.inputStride = inputStride;
        all.output = output;
        all.outputStride = outputStride;
        all.element = element;
        all.elementWidth = ew;
        all.elementHeight = eh;
        all.flags = flags;
        all.dilation = dilation;
        // Here success is read from the code alone, while the direct calls below set op.error
        // themselves and return their own bool.
        op.error = detail::RunMorphoBands(&morphoJob1Bit, all, threads);
        return op.error == 0;
    }
    return dilation ? op.DilateRows1Bit(input, width, height, inputStride, output, outputStride, element, ew, eh, flags)
                    : op.ErodeRows1Bit(input, width, height, inputStride, output, outputStride, element, ew, eh, flags);
}

// Opening erodes and then dilates, closing the reverse. Opening 01011100 with a 1 x 3 element of
// ones erodes it to 00001000 and dilates that to 00011100: the lone pixel is gone and the run of
// three is back.
bool OpenClose1Bit(CRGImgMorphoUtils& op, const uint8_t* input, uint32_t width, uint32_t height,
                   uint32_t inputStride, uint8_t* output, uint32_t outputStride, const uint32_t* element, uint32_t ew,
                   uint32_t eh, uint32_t flags, bool closing)
{
    OperationScope scope;
    op.error = 0;
    if (!RowsFit(op.error, width, inputStride, outputStride)) return false;
    const uint64_t r = RowBytes(width);
    RGArray<uint8_t> t;
    if (!Temp1Bit(op.error, t, r * height)) return false;
    // The first pass writes only t and the second reads only t, so output may be the input buffer
    // itself. The && keeps the second pass from running on a failed first one and from clearing
    // its error.
    return Drive1Bit(op, input, width, height, inputStride, t.Data(), uint32_t(r), element, ew, eh, flags, closing) &&
           Drive1Bit(op, t.Data(), width, height, uint32_t(r), output, outputStride, element, ew, eh, flags, !closing);
}

}  // namespace

// Input and output must be separate buffers: the kernels work on them directly, with no copy
// between.
bool CRGImgMorphoUtils::Dilation1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                     uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                     uint32_t elementWidth, uint32_t elementHeight, uint32_t flags)
{
    return Drive1Bit(*this, input, width, height, inputStride, output, outputStride, element, elementWidth,
                     elementHeight, flags, true);
}

// Needs separate buffers for the same reason as Dilation1Bit.
bool CRGImgMorphoUtils::Erosion1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                    uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                    uint32_t elementWidth, uint32_t elementHeight, uint32_t flags)
{
    return Drive1Bit(*this, input, width, height, inputStride, output, outputStride, element, elementWidth,
                     elementHeight, flags, false);
}

bool CRGImgMorphoUtils::Open1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                 uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                 uint32_t elementWidth, uint32_t elementHeight, uint32_t flags)
{
    return OpenClose1Bit(*this, input, width, height, inputStride, output, outputStride, element, elementWidth,
                         elementHeight, flags, false);
}

bool CRGImgMorphoUtils::Close1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                  uint8_t* output, uint32_t outputStride, const uint32_t* element,
                                  uint32_t elementWidth, uint32_t elementHeight, uint32_t flags)
{
    return OpenClose1Bit(*this, input, width, height, inputStride, output, outputStride, element, elementWidth,
                         elementHeight, flags, true);
}

// Keeps the set pixels that erosion clears, as input AND NOT eroded. With a 1 x 3 element of ones,
// 01110000 erodes to 00100000 and the result is 01010000.
bool CRGImgMorphoUtils::BoundaryExtraction1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                               uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                               const uint32_t* element, uint32_t elementWidth,
                                               uint32_t elementHeight, uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!RowsFit(error, width, inputStride, outputStride)) return false;
    // Tested here because the erosion writes to e and would not notice a null output. A null input
    // is caught by the erosion, before the intersection reads it.
    if (!output) {
        error = kRgBadParameter;
        return false;
    }
    const uint64_t r = RowBytes(width);
    RGArray<uint8_t> e;
    if (!Temp1Bit(error, e, r * height)) return false;
    if (!Drive1Bit(*this, input, width, height, inputStride, e.Data(), uint32_t(r), element, elementWidth,
                   elementHeight, flags, false))
        return false;
    for (uint64_t i = 0; i < r * height; ++i) e.Data()[i] = uint8_t(~e.Data()[i]);
    for (uint32_t y = 0; y < height; ++y) {
        IntersectRow1BitImpl(error, e.Data() + uint64_t(y) * r, input + uint64_t(y) * inputStride,
                             output + uint64_t(y) * outputStride, width);
        if (!ReportProgress(error, y, height)) return false;
    }
    return true;
}

// A pixel is set when every counted foreground entry meets a set pixel and every counted
// background entry a clear one: the AND of two erosions, the second over the inverted input. For
// the row 01000000 with foreground {0, 1, 0} and background {1, 0, 1}, only pixel 1 passes.
bool CRGImgMorphoUtils::HitOrMiss1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                      uint8_t* output, uint32_t outputStride, const uint32_t* foreground,
                                      uint32_t foregroundWidth, uint32_t foregroundHeight,
                                      const uint32_t* background, uint32_t backgroundWidth,
                                      uint32_t backgroundHeight, uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!RowsFit(error, width, inputStride, outputStride)) return false;
    if (!input || !output) {
        error = kRgBadParameter;
        return false;
    }
    const uint64_t r = RowBytes(width), size = r * height;
    // The inverted input only needs the pixel bytes of each row: stride r.
    RGArray<uint8_t> a, b, v;
    if (!Temp1Bit(error, a, size) || !Temp1Bit(error, b, size) || !Temp1Bit(error, v, size)) return false;
    if (!Drive1Bit(*this, input, width, height, inputStride, a.Data(), uint32_t(r), foreground, foregroundWidth,
                   foregroundHeight, flags, false))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = input + uint64_t(y) * inputStride;
        uint8_t* dst = v.Data() + uint64_t(y) * r;
        // The bits after the last pixel flip too, but the erosion does not use them.
        for (uint64_t i = 0; i < r; ++i) dst[i] = uint8_t(~src[i]);
    }
    if (!Drive1Bit(*this, v.Data(), width, height, uint32_t(r), b.Data(), uint32_t(r), background, backgroundWidth,
                   backgroundHeight, flags, false))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* ar = a.Data() + uint64_t(y) * r;
        const uint8_t* br = b.Data() + uint64_t(y) * r;
        uint8_t* out = output + uint64_t(y) * outputStride;
        // Output is first written when both erosions are finished, so it may be the input buffer.
        // Whole bytes are stored; a and b hold 0 after the last pixel, so those bits become 0 in
        // the output.
        for (uint64_t i = 0; i < r; ++i) out[i] = ar[i] & br[i];
    }
    return true;
}

// Each pass takes the pairs in order and removes the pixels a pair matches, so a later pair sees
// what the earlier ones left. Passes end when one changes nothing or after maxIterations, which
// also returns true. foreground and background each hold pairCount square elements, one after
// another.
bool CRGImgMorphoUtils::Thinning1Bit(const uint8_t* input, uint32_t width, uint32_t height, uint32_t stride,
                                     uint8_t* output, const uint32_t* foreground, uint32_t foregroundSize,
                                     const uint32_t* background, uint32_t backgroundSize, uint32_t pairCount,
                                     uint32_t maxIterations, uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!input || !output || (pairCount && (!foreground || !background))) {
        error = kRgBadParameter;
        return false;
    }
    if (!RowsFit(error, width, stride, stride)) return false;
    // The working images hold the rows packed: their size follows the image,
    // not the caller's stride, and no byte between or after the rows is read.
    const uint64_t rowBytes = RowBytes(width), size = uint64_t(height) * rowBytes;
    RGArray<uint8_t> rImage, tImage;
    if (!Temp1Bit(error, rImage, size) || !Temp1Bit(error, tImage, size)) return false;
    if (maxIterations == 0) return true;
    uint8_t* R = rImage.Data();
    uint8_t* T = tImage.Data();
    auto outRow = [&](uint64_t y) { return output + y * stride; };
    // Without element pairs no pass removes anything: the result is the input.
    for (uint64_t y = 0; y < height; ++y) std::memcpy(R + y * rowBytes, input + y * stride, size_t(rowBytes));
    // Entries from one element to the next, multiplied in 64 bits. With size 3, the element of
    // pair j = 2 starts at entry 18.
    const uint64_t fgStep = uint64_t(foregroundSize) * foregroundSize;
    const uint64_t bgStep = uint64_t(backgroundSize) * backgroundSize;
    const uint32_t packed = uint32_t(rowBytes);
    for (uint32_t it = 0; it < maxIterations; ++it) {
        for (uint32_t j = 0; j < pairCount; ++j) {
            // A failure leaves output as the last completed pass wrote it, because the working
            // image is copied out only at the end of a pass.
            if (!HitOrMiss1Bit(R, width, height, packed, T, packed, foreground + j * fgStep, foregroundSize,
                               foregroundSize, background + j * bgStep, backgroundSize, backgroundSize, flags))
                return false;
            // T has 0 after the last pixel of each row, so R keeps the input's bits there.
            for (uint64_t i = 0; i < size; ++i) R[i] = uint8_t(R[i] & ~T[i]);
        }
        bool same = true;
        // From the second pass on, output holds the result of the pass before, so equal rows mean
        // that this pass removed nothing.
        for (uint64_t y = 0; y < height && same; ++y) same = std::memcmp(outRow(y), R + y * rowBytes, size_t(rowBytes)) == 0;
        if (same) return true;
        for (uint64_t y = 0; y < height; ++y) std::memcpy(outRow(y), R + y * rowBytes, size_t(rowBytes));
    }
    return true;
}

}  // namespace Rastergem

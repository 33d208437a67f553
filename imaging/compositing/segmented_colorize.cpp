// Segmented colorize over the library's quantiser, histogram, masks and one-bit morphology.
#include "compositing/segmented_colorize.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>

#include "colour/colour_ops.h"
#include "colour/histogram.h"
#include "colour/palette.h"
#include "compositing/compositing_frame.h"
#include "core/fill_rect.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "filters/median.h"
#include "filters/morphology.h"
#include "compositing/effect_buffers.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Turns an RGB image into a one-byte index image in which each colour's region has been reshaped
// by a one-bit median or morphology step. SegmentedColorizeRGBImpl quantises into index, counts
// the colours and fills out with the rarest one. It then takes each colour k in ascending order of
// area, extracts its mask into a, filters a into b and paints k through b. Later colours overwrite
// earlier ones, so larger areas win where masks overlap. The masks are reused for every colour, so
// these steps must keep their order.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// The drawn shapes, rows separated by slashes; 7 and 9 are diamonds made below.
const char* const kShapes[12] = {
    "111/111/111",
    "010/111/010",
    "11111/11111/11111/11111/11111",
    "00100/01110/11111/01110/00100",
    "1111111/1111111/1111111/1111111/1111111/1111111/1111111",
    "0001000/0111110/0111110/1111111/0111110/0111110/0001000",
    "000010000/001111100/011111110/011111110/111111111/011111110/011111110/001111100/000010000",
    nullptr,
    "000100000/001111000/001111110/011111111/011111110/111111110/011111100/000111100/000001000",
    nullptr,
    "000000110000000/000001111100000/001111111111100/001111111111100/011111111111110/011111111111110/"
    "111111111111111/111111111111111/011111111111110/001111111111100/001111111111100/001111111111100/"
    "001111111111100/000001111110000/000000011000000",
    "000001111110000/001111111111100/011111111111110/011111111111110/011111101111111/111110000011111/"
    "111110000011111/111100000001111/111110000011111/111110000011111/111111101111111/011111111111110/"
    "011111111111110/001111111111100/000011111110000",
};

using effects_detail::Work;

}  // namespace

std::vector<uint32_t> SegmentElement(uint32_t shape, uint32_t& size)
{
    if (shape > 11) shape = 0;
    // These two numbers have null entries in kShapes and must be caught before the table is read.
    if (shape == 7 || shape == 9) {
        size = shape == 7 ? 9 : 15;
        const int c = int(size) / 2;
        std::vector<uint32_t> e(size * size);
        // A cell belongs when its city-block distance from the centre is at most c. For side 9, c
        // is 4: row 0 has just column 4, row 2 has columns 2 to 6, and row 4 is full.
        for (int r = 0; r < int(size); ++r)
            for (int k = 0; k < int(size); ++k) e[r * size + k] = std::abs(r - c) + std::abs(k - c) <= c ? 1 : 0;
        return e;
    }
    std::vector<uint32_t> e;
    size = 0;
    // Slashes are skipped, so the side comes from the cell count: it grows until its square
    // reaches that count, 25 cells giving 5. A new drawing must therefore be square.
    for (const char* p = kShapes[shape]; *p; ++p) {
        if (*p == '/') continue;
        e.push_back(*p == '1' ? 1 : 0);
    }
    while (size * size < e.size()) ++size;
    return e;
}

std::vector<uint32_t> SegmentAreaOrder(const uint32_t* histogram, uint32_t n)
{
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Counts of 5, 2, 5, 0 give the order 3, 1, 0, 2. Unused colours come first, and colours 0 and
    // 2 keep their index order.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return histogram[a] < histogram[b]; });
    return order;
}

bool SegmentedColorizeRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height,
                              uint32_t srcStride, uint8_t* out, uint32_t outStride, RGBQuad* palette,
                              uint32_t colours, uint32_t mode, uint32_t shape)
{
    code = 0;
    OperationScope scope;
    // shape is limited for the median alone, since in the other modes SegmentElement replaces an
    // unknown number with shape 0. Refusing zero colours also guarantees that order has a first
    // entry.
    if (!src || !out || !palette || colours == 0 || mode > 3 || (mode == 0 && shape > kMaxSegmentMedianWindow) ||
        !RowsFit(width, height, 3, srcStride) || !RowsFit(width, height, 1, outStride))
        return Fail(code, kRgBadParameter);
    // An index must fit one byte, so more than 256 colours are treated as 256.
    const uint32_t n = std::min(colours, 256u);
    // Mask rows hold one bit per pixel, rounded up to whole bytes: a width of 10 takes 2. The sum
    // is formed in 64 bits so that it cannot wrap.
    const uint64_t maskStride = (uint64_t(width) + 7) / 8;
    std::vector<uint8_t> index, a, b;
    if (!Work(index, uint64_t(width) * height) || !Work(a, maskStride * height) || !Work(b, maskStride * height))
        return Fail(code, kRgOutOfMemory);
    // The nested calls report into step, which keeps their codes out of code unless they are
    // passed on.
    uint32_t step = 0;
    {
        OperationScope nested;
        // A failure that left step at 0 is still reported, as a general one, so false is not
        // returned here with a clear code.
        if (!QuantizeRGBTo8BitImpl(step, src, index.data(), width, height, srcStride, width, n, palette, 0, 0, 0))
            return Fail(code, step ? step : kRgOperationFailed);
    }
    // All 256 counters exist and start at 0, whatever n is, so any byte value in index has a slot.
    uint32_t histogram[256] = {};
    uint32_t* histograms[1] = {histogram};
    const std::vector<uint32_t> order = [&] {
        OperationScope nested;
        TypedOp<uint8_t> counting;
        GetImageChannelHistogramsT(counting, index.data(), width, height, 1, width, histograms);
        std::vector<uint32_t> o = SegmentAreaOrder(histogram, n);
        // The fill gives every pixel a valid index first, because filtering can shrink regions and
        // leave pixels that no mask covers.
        FillSolidRect8Impl(step, out, width, height, outStride, 0, 0, width, height, uint8_t(o[0]));
        return o;
    }();
    uint32_t size = 0;
    const std::vector<uint32_t> element = SegmentElement(shape, size);
    std::vector<uint32_t> complement(element.size());
    // Hit-or-miss takes a second element for the background; it is 1 exactly where the shape is 0.
    for (size_t i = 0; i < element.size(); ++i) complement[i] = element[i] ? 0 : 1;
    const uint32_t ms = uint32_t(maskStride);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t k = uint8_t(order[i]);
        {
            OperationScope nested;
            // The mask is taken from index and not from out, so colours already painted do not
            // alter the later regions.
            Create1BitMaskFromColorImpl(step, index.data(), width, height, width, a.data(), ms, k);
            CRGImgMorphoUtils morpho;
            if (mode == 0) {
                RankFilterRecord median{1};
                // Setting the lowest bit makes the window odd: 4 becomes 5 and 0 becomes 1. The
                // limit of 255 is odd already and is not exceeded.
                MedianFilter1BitImpl(median, a.data(), width, height, ms, b.data(), ms, shape | 1u);
            } else {
                // Clears the previous colour's result, so none of its bits can be painted again
                // wherever the operation leaves b unwritten.
                std::fill(b.begin(), b.end(), 0);
                if (mode == 1)
                    morpho.Close1Bit(a.data(), width, height, ms, b.data(), ms, element.data(), size, size, 0);
                else if (mode == 2)
                    morpho.HitOrMiss1Bit(a.data(), width, height, ms, b.data(), ms, element.data(), size, size,
                                         complement.data(), size, size, 0);
                else
                    morpho.BoundaryExtraction1Bit(a.data(), width, height, ms, b.data(), ms, element.data(), size,
                                                  size, 0);
            }
            SetColorFrom1BitMaskImpl(step, b.data(), width, height, ms, out, outStride, k);
        }
        // Called once colour i is painted. code is handed over directly, so a stop returns without
        // Fail.
        if (!ReportProgress(code, i, n)) return false;
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

// Passes its arguments on unchanged apart from the palette cast; the checks on pointers, strides
// and mode are made in SegmentedColorizeRGBImpl. reserved has no effect.
RG_EXPORT RGBOOL RG_CALL _rg6_SegmentedColorizeRGB(const uint8_t* source, uint32_t width, uint32_t height,
                                                   uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                                   void* palette, uint32_t colours, uint32_t mode, uint32_t shape,
                                                   uint32_t reserved)
{
    (void)reserved;
    return RunCompositingExport("rg6_SegmentedColorizeRGB", [&](uint32_t& code) {
        return SegmentedColorizeRGBImpl(code, source, width, height, sourceStride, output, outputStride,
                                        static_cast<RGBQuad*>(palette), colours, mode, shape);
    });
}

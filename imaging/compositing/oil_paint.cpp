// Oil paint: every output pixel is the mean colour of the most frequent intensity
// class in its window, optionally mixed with the runner-up. The window slides along
// each row (a column in, a column out); bit 29 recounts every window instead.
#include "compositing/oil_paint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/grey.h"
#include "colour/lut.h"
#include "colour/stretch.h"
#include "core/frame.h"
#include "core/pool.h"
#include "core/rgerrors.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Per-class statistics of one window; 64-bit so that windows of any size count.
struct ClassStats {
    // A class is stored in one byte, so 256 slots cover every index that AddColumn can produce,
    // whatever the number of levels.
    uint64_t count[256];
    // Channel totals keep the byte order of the source pixels; dividing them by count gives the
    // mean colour of the class.
    uint64_t sum[256][3];
    void Clear() { std::memset(this, 0, sizeof *this); }
};

struct OilJob {
    const uint8_t* src;
    uint32_t srcStride;
    uint8_t* out;
    uint32_t outStride;
    const uint8_t* classes;  // width x height, pitch width
    uint32_t width, height, radius, last;  // last: the highest class
    bool mix, recount;
};

// Adds the pixels of column x, rows y0 to y1, to the statistics when sign is positive and takes
// them out otherwise. Removal restores the earlier totals exactly, provided the column went in
// with the same y0 and y1; OilRows keeps both fixed for a whole row.
inline void AddColumn(ClassStats& s, const OilJob& j, int64_t x, int64_t y0, int64_t y1, int sign)
{
    for (int64_t v = y0; v <= y1; ++v) {
        // The class plane is packed at width bytes per row, while the colour image has its own
        // stride and 3 bytes per pixel.
        const uint8_t c = j.classes[uint64_t(v) * j.width + uint64_t(x)];
        const uint8_t* p = j.src + uint64_t(v) * j.srcStride + uint64_t(x) * 3;
        if (sign > 0) {
            ++s.count[c];
            s.sum[c][0] += p[0];
            s.sum[c][1] += p[1];
            s.sum[c][2] += p[2];
        } else {
            --s.count[c];
            s.sum[c][0] -= p[0];
            s.sum[c][1] -= p[1];
            s.sum[c][2] -= p[2];
        }
    }
}

// Finds the fullest class by a scan from class 0 up to last and writes its mean colour to d. The
// test is strict, so of two equally full classes the lower one wins.
inline void WritePixel(const ClassStats& s, const OilJob& j, uint8_t* d)
{
    uint64_t c1 = 0, c2 = 0;
    uint32_t b1 = 0, b2 = 0;
    for (uint32_t c = 0; c <= j.last; ++c)
        if (s.count[c] > c1) {
            c2 = c1;
            b2 = b1;
            c1 = s.count[c];
            b1 = c;
        }
    if (c1 == 0) return;  // the window always holds its own pixel
    if (!j.mix || c2 == 0) {
        // The integer division drops the fraction. A class total is at most 255 times its count,
        // so the mean fits a byte.
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(s.sum[b1][k] / c1);
        return;
    }
    // c2 is below c1 here, so m lies between 0 and 1 and the two weights add up to 1. With counts
    // 4 and 2, m is 0.5, and class means of 100 and 200 give 150.
    const double m = double(c2) / double(c1);
    for (int k = 0; k < 3; ++k)
        d[k] = uint8_t(double(s.sum[b1][k] / c1) * (1 - m) + double(s.sum[b2][k] / c2) * m);
}

uint32_t OilRows(const OilJob& j, const JobRect& band, ClassStats& s)
{
    uint32_t code = 0;
    const int64_t r = j.radius, W = j.width, H = j.height;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        // Rows are clipped to the image, so windows at the edges are smaller: radius 2 at y = 1 in
        // a 10-row image covers rows 0 to 3.
        const int64_t y0 = std::max<int64_t>(0, int64_t(y) - r), y1 = std::min<int64_t>(H - 1, int64_t(y) + r);
        uint8_t* d = j.out + uint64_t(y) * j.outStride;
        // Sliding leaves the last window of the previous row in the statistics, so each row has to
        // start from zero.
        s.Clear();
        if (j.recount) {
            for (int64_t x = 0; x < W; ++x) {
                const int64_t x0 = std::max<int64_t>(0, x - r), x1 = std::min<int64_t>(W - 1, x + r);
                for (int64_t u = x0; u <= x1; ++u) AddColumn(s, j, u, y0, y1, 1);
                WritePixel(s, j, d + x * 3);
                s.Clear();
            }
        } else {
            // Loads columns 0 to r, which is the whole clipped window of x = 0.
            for (int64_t u = 0; u <= std::min<int64_t>(W - 1, r); ++u) AddColumn(s, j, u, y0, y1, 1);
            for (int64_t x = 0; x < W; ++x) {
                // Column r is already loaded for x = 0, hence the x > 0 test. With r = 1 and W =
                // 4, pixel 1 adds column 2, pixel 2 adds column 3 and pixel 3 adds nothing.
                if (x > 0 && x + r < W) AddColumn(s, j, x + r, y0, y1, 1);
                WritePixel(s, j, d + x * 3);
                // The leftmost column may go only after the pixel is written, since it still
                // belongs to that pixel's window.
                if (x - r >= 0) AddColumn(s, j, x - r, y0, y1, -1);
            }
        }
        if (!ReportProgress(code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

}  // namespace

// Builds a plane of intensity classes from the grey image, then paints from the source colours by
// class. The source and output must be separate buffers, because later windows still read source
// rows whose output is already written.
bool OilPaintRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                     uint8_t* out, uint32_t outStride, uint32_t radius, uint32_t levels, uint32_t options)
{
    code = 0;
    // Strides are checked only for images of more than one row, as a single row never steps by its
    // stride.
    if (!src || !out || (height > 1 && (uint64_t(srcStride) < uint64_t(width) * 3 ||
                                        uint64_t(outStride) < uint64_t(width) * 3))) {
        code = kRgBadParameter;
        return false;
    }
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> classes;
    try {
        // An image without pixels takes the same exit as a failed allocation and reports
        // kRgOutOfMemory.
        if (n == 0 || n > SIZE_MAX / 2) throw std::bad_alloc();
        classes.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return false;
    }
    // The cap keeps class numbers within a byte and within the 256 slots; levels = 0 puts every
    // pixel in class 0.
    const uint32_t L = std::min<uint32_t>(levels, 255);
    {
        // The helpers' own codes are not the effect's; their progress is not its either.
        OperationScope quiet;
        GreyUtil<uint8_t> grey;
        grey.ImageToGrayScaleSingle(src, width, height, 3, srcStride, classes.data(), width, 0);
        // Equalising changes only the grey plane, so it affects which class a pixel falls in, not
        // the colours that are averaged.
        if (options & 2) {
            TypedOp<uint8_t> op;
            HistogramEqualizeImageT(op, classes.data(), width, height, width, 1, 10, 245, 1);
        }
        uint8_t table[256];
        // Scales 0..255 to classes 0..L, dropping the fraction. With L = 4, value 63 falls in
        // class 0, 64 in class 1 and 128 in class 2.
        for (uint32_t v = 0; v < 256; ++v) table[v] = uint8_t(v * (L / 255.0));
        const uint8_t* tables[1] = {table};
        uint32_t ignored = 0;
        ApplyLUTsToImageImpl(ignored, classes.data(), width, height, 1, width, tables);
    }
    const OilJob job{src, srcStride, out, outStride, classes.data(), width, height, radius, L, (options & 1) != 0,
                     (options & (1u << 29)) != 0};
    // Rows are independent: each band keeps its own statistics.
    code = RunBandJobs(0, width, height, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        // The nothrow form turns a failed allocation into a code that the job returns, instead of
        // an exception inside it.
        std::unique_ptr<ClassStats> stats(new (std::nothrow) ClassStats);
        if (!stats) return kRgOutOfMemory;
        return OilRows(job, band, *stats);
    });
    return code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_OilPaintRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                          uint8_t* out, uint32_t outStride, uint32_t radius, uint32_t levels,
                                          uint32_t options)
{
    // The boolean result is dropped; the outcome travels through f.code.
    return RunExportBool("rg6_OilPaintRGB", [&](Frame& f) {
        OilPaintRGBImpl(f.code, src, width, height, srcStride, out, outStride, radius, levels, options);
    });
}

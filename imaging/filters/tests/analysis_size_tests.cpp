// Sizes near 2^31 and 2^32 across the analysis exports: rows lying 2^31 or
// 2^32 bytes apart give the bytes of a packed run, and sizes whose products
// wrap in 32 bits, or whose buffers could not exist, are refused at once; the
// neighbourhood filters give the packed bytes from rows as far apart.
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <string>

#include "filter_test_util.h"
#include "rastergem_analysis.h"
#include "rastergem_core.h"
#include "core/rand15.h"
#include "extent_cases.h"

using namespace filters_test;

namespace {

class AnalysisSizes : public FilterTest {};

uint32_t LastError() { return _rg6_GetLastError(); }

// Address space with no memory behind it until a page is touched, so a few
// rows can lie gigabytes apart.
class Sparse {
public:
    // A failed mapping leaves data() null instead of throwing, so the caller has to test it before
    // use. Fresh anonymous pages read as zero, so the gaps between rows have the same content in
    // each run.
    explicit Sparse(uint64_t bytes) : size_(bytes)
    {
        // MAP_NORESERVE asks the kernel not to set swap aside for the whole range, which matters
        // when one buffer spans many gigabytes and a few rows are touched.
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // mmap reports failure as MAP_FAILED, which is not a null pointer; turning it into null
        // gives data() and the destructor one simple test.
        data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~Sparse()
    {
        if (data_) munmap(data_, size_);
    }
    uint8_t* data() const { return data_; }

private:
    uint64_t size_;
    uint8_t* data_ = nullptr;
};

// One export over an image of h rows: rows of rowBytes bytes, strides counted
// in units of unit bytes. run gets the input and output and their strides (in
// units); in-place exports use only the input.
struct StrideCase {
    std::string name;
    uint32_t h;
    // The first two are the bytes of a row that are copied in and compared, without any gap. An
    // outRow of 0 goes with the in-place cases, which have no output rows. unit divides the byte
    // stride before run sees it: with unit 8 a stride of 128 bytes arrives as 16.
    uint64_t inRow, outRow, unit;
    std::function<std::vector<uint8_t>(uint32_t)> input;  // packed rows of inRow bytes
    std::function<bool(uint8_t* in, uint32_t inStride, uint8_t* out, uint32_t outStride)> run;
    // When set, RunAt collects the result from the input buffer, inRow bytes per row. The cases
    // that return a few numbers use this too, by writing them over the first input row.
    bool inPlace = false;
    // The tests lower their far strides to this before calling RunAt, for exports whose stride
    // argument cannot take the full 32-bit range. The packed run is not affected.
    uint64_t maxStride = 0xFFFFFFFFu;  // in bytes
};

// Runs c packed and with both strides far apart; returns the output rows.
std::vector<uint8_t> RunAt(const StrideCase& c, uint64_t strideUnits, bool* ok)
{
    const std::vector<uint8_t> packed = c.input(c.h);
    // With strideUnits 0 the step is 0 and the two maxima below fall back to the row sizes, which
    // is how the packed run is asked for. Otherwise input and output rows are the same number of
    // bytes apart, even if their rows differ in size.
    const uint64_t step = strideUnits * c.unit;
    const uint64_t inStep = std::max(step, c.inRow), outStep = std::max(step, c.outRow);
    // The extra 64 bytes also keep the length above zero: an in-place case run packed has an
    // outStep of 0, and mmap refuses an empty mapping. Both products are 64-bit, as 4 rows of
    // 0xFFFFFFC0 bytes already need more than 32 bits.
    Sparse in(inStep * c.h + 64), out(outStep * c.h + 64);
    // ADD_FAILURE marks the test as failed but does not leave the function, hence the return. *ok
    // keeps the false that the caller gave it, so the caller's own check fails as well.
    if (!in.data() || !out.data()) {
        ADD_FAILURE() << "no address space for " << c.name;
        return {};
    }
    // Only the rows themselves are written, so a page lying wholly in a gap is never touched here
    // and takes no memory.
    for (uint32_t y = 0; y < c.h; ++y) std::memcpy(in.data() + y * inStep, packed.data() + y * c.inRow, c.inRow);
    *ok = c.run(in.data(), uint32_t(inStep / c.unit), out.data(), uint32_t(outStep / c.unit));
    const uint8_t* result = c.inPlace ? in.data() : out.data();
    const uint64_t rowOut = c.inPlace ? c.inRow : c.outRow, resultStep = c.inPlace ? inStep : outStep;
    std::vector<uint8_t> rows;
    // The rows are joined without their gaps, so a packed and a far run give vectors of equal
    // length that can be compared directly.
    for (uint32_t y = 0; y < c.h; ++y) rows.insert(rows.end(), result + y * resultStep, result + y * resultStep + rowOut);
    return rows;
}

// Makes a generator of test rows that is fully determined by row and seed: the packed run and the
// far runs each call it anew and must get the same input. row must not be 0, as it is used as a
// divisor.
std::function<std::vector<uint8_t>(uint32_t)> Bytes(uint64_t row, uint32_t seed)
{
    // Captured by value, because the returned function is called long after Bytes has returned.
    return [=](uint32_t h) {
        std::vector<uint8_t> v(row * h);
        uint32_t s = seed;
        for (size_t i = 0; i < v.size(); ++i) {
            s = s * 1103515245u + 12345u;
            // A ramp of 7 per byte and 29 per row plus pseudo-random bits, so neighbouring rows
            // differ and a row read from the wrong place shows up in the result. With seed 1 the
            // first s is 1103527590, s >> 20 is 1052, and the low eight bits give 28.
            v[i] = uint8_t(((i % row) * 7 + (i / row) * 29 + (s >> 20)) & 0xFF);
        }
        return v;
    };
}

// Two stops of four bytes each, matched by the two positions below and by the count of 2 in the
// gradient calls.
const uint8_t kStops[8] = {0, 0, 0, 255, 255, 255, 255, 255};
const double kPositions[2] = {0, 100};

}  // namespace

TEST_F(AnalysisSizes, RowsFarApartGiveThePackedBytes)
{
    // 16 x 4 images (the deskew page 64 x 4 bits); in element units the
    // strides below put row 2 past 2^32 bytes and row 1 past 2^31.
    const uint32_t w = 16;
    // Two marked pixels, (5, 1) and (6, 2), for the inpaint case. Its lambda holds the mask by
    // reference, so the mask has to be declared before the cases and outlive them.
    std::vector<uint8_t> mask(w * 4, 0);
    mask[w + 5] = mask[2 * w + 6] = 255;
    const std::vector<StrideCase> cases = {
        {"canny", 5, w, w, 1, Bytes(w, 1),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // The width and height are repeated here as literals; they must agree with the row
             // sizes and the row count at the head of the case, because RunAt lays out the buffers
             // from those.
             return bool(_rg6_CannyEdgeDetector(in, 16, 5, is, out, os, 1.0, 0.4, 0.8, 0));
         }},
        {"canny recursive", 5, w, w, 1, Bytes(w, 2),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_CannyEdgeDetector(in, 16, 5, is, out, os, 1.0, 0.4, 0.8, 1));
         }},
        {"integer to float", 4, 2 * w, 2 * w * 4, 1, Bytes(2 * w, 3),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // unit is 1, so both strides arrive in bytes, while this output stride counts 4-byte
             // samples. Packed, 128 bytes become 32 samples, which is 16 pixels of 2 channels.
             return bool(_rg6_IntegerToFloatingPoint(in, 16, 4, 2, is, out, os / 4, 1.0, 0));
         }},
        {"float to integer", 4, w * 8, w, 8,
         [](uint32_t h) {
             std::vector<uint8_t> v(16 * 8 * h);
             for (uint32_t i = 0; i < 16 * h; ++i) {
                 // Runs from -3 to 104.1 in steps of 1.7, so the input has negative, fractional
                 // and larger values.
                 const double d = i * 1.7 - 3;
                 std::memcpy(&v[i * 8], &d, 8);
             }
             return v;
         },
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // The unit of 8 makes the input stride count doubles, and the output stride is turned
             // back into bytes. For 0x80000040 both arrive as 0x10000008, and os * 8 restores
             // 0x80000040.
             return bool(_rg6_FloatingPointToInteger(in, 16, 4, 1, is, out, os * 8, 1.0, 0x2));
         }},
        {"normalise", 4, 3 * w, 0, 1, Bytes(3 * w, 4),
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             return bool(_rg6_NormalizeImage(in, 16, 4, 3, is, 10, 200, 0));
         },
         true},
        {"linear gradient", 4, 3 * w, 0, 1, [](uint32_t h) { return std::vector<uint8_t>(48 * h, 9); },
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             // The stride parameter is a signed 32-bit number, hence the cap of 0x7FFFFF00. Both
             // far strides are lowered to it, so row 1 stays just under 2^31 bytes while row 3, at
             // 0x17FFFFD00, lies past 2^32.
             return bool(_rg6_GradientFillImageLinear(in, 16, 4, 3, int32_t(is), 0, 0, 15, 3, kStops, kPositions, 2, 0,
                                                      1, 0));
         },
         true, 0x7FFFFF00u},
        {"radial gradient", 4, 3 * w, 0, 1, [](uint32_t h) { return std::vector<uint8_t>(48 * h, 9); },
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             return bool(_rg6_GradientFillImageRadial(in, 16, 4, 3, int32_t(is), 9, 5, 2, kStops, kPositions, 2, 0, 1,
                                                      0));
         },
         true, 0x7FFFFF00u},
        {"fourier transform", 4, w, 0, 1, Bytes(w, 5),
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             // Two doubles for each of the 16 x 4 cells. The grid is always packed; only the image
             // rows lie apart, first as the transform's input and then as the grey output.
             std::vector<double> grid(16 * 4 * 2);
             if (!_rg6_FFTTransform(in, 16, 4, is, grid.data(), 0)) return false;
             // The magnitudes come back over the input's rows.
             return bool(_rg6_FFTToGrayscale(in, grid.data(), 16, 4, is, 0, 1, 0));
         },
         true},
        {"translation", 8, w, 0, 1,
         [](uint32_t h) {
             // Two 16 x 4 images one above the other, the second the first moved by (3, 1).
             auto v = Bytes(16, 6)(h);
             // The move wraps round at the edges: pixel (3, 1) of the second image comes from
             // column (3 + 13) % 16 = 0 and row (1 + 3) % 4 = 0 of the first. Rows 4 to 7 are
             // written from rows 0 to 3, so no source pixel is overwritten.
             for (uint32_t y = 0; y < 4; ++y)
                 for (uint32_t x = 0; x < 16; ++x) v[(4 + y) * 16 + x] = v[((y + 3) % 4) * 16 + (x + 13) % 16];
             return v;
         },
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             int32_t d[2] = {99, 99};
             // The second image starts four rows down, which is why the case has 8 rows. The ull
             // suffix makes the offset 64-bit: 4 * 0xFFFFFFC0 does not fit in 32 bits.
             const bool ok = _rg6_DetermineImageTranslation(in, 16, 4, is, in + 4ull * is, 16, 4, is, &d[0], &d[1], 0);
             std::memcpy(in, d, sizeof d);  // the shift is the result compared
             return ok;
         },
         true},
        {"deinterlace", 4, 3 * w, 0, 1, Bytes(3 * w, 7),
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) { return bool(_rg6_Deinterlace(in, 16, 4, 3, is, 1)); },
         true},
        {"collapse", 4, 3 * w, 3 * w / 2, 1, Bytes(3 * w, 8),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // The field is packed: its two rows go to the first output row and the next.
             std::vector<uint8_t> field(48 * 2);
             if (!_rg6_DeinterlaceCollapse(in, 16, 4, 3, is, field.data(), 0)) return false;
             // The export has no output stride, so the packed field is spread over the case's four
             // output rows of 24 bytes: the first halves of its two 48-byte rows go to rows 0 and
             // 1, the second halves to rows 2 and 3. That way all 96 bytes are compared.
             for (uint32_t y = 0; y < 2; ++y) std::memcpy(out + uint64_t(y) * os, field.data() + y * 48, 24);
             for (uint32_t y = 0; y < 2; ++y) std::memcpy(out + uint64_t(y + 2) * os, field.data() + y * 48 + 24, 24);
             return true;
         }},
        {"deskew", 4, 8, 0, 1, Bytes(8, 9),
         [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
             double angle = 99;
             const bool ok = _rg6_FindDeskewAngleOneBit(in, 64, 4, is, &angle, 2, 10, 0xFFFFFFFFu, 0);
             // The angle's 8 bytes exactly fill the first row, since 64 one-bit pixels take 8
             // bytes. The comparison is therefore of the double bit for bit, with no tolerance.
             std::memcpy(in, &angle, sizeof angle);
             return ok;
         },
         true},
        {"inpaint", 4, 3 * w, 4 * w, 1, Bytes(3 * w, 10),
         [&mask](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // The mask rows lie as far apart as the output's.
             for (uint32_t y = 0; y < 4; ++y) std::memcpy(out + uint64_t(y) * os + 48, mask.data() + y * 16, 16);
             // Each 64-byte output row holds 48 bytes of result followed by 16 bytes of mask, so
             // outRow is 4 * w and one mapping serves both. The mask must be in place before this
             // call, and its bytes are part of the rows compared.
             return bool(_rg6_InpaintImage(in, 16, 4, 3, is, out, os, out + 48, os, 3, 0));
         }},
    };
    for (const auto& c : cases) {
        bool packedOk = false;
        const auto packed = RunAt(c, 0, &packedOk);
        // Without a good packed run there is nothing to compare with, so this ends the test,
        // whereas a wrong far run below is noted and the next case still runs.
        ASSERT_TRUE(packedOk) << c.name << " packed: error " << LastError();
        // The first stride is negative if taken as a signed 32-bit number, and twice it is
        // 0x100000080, which would wrap to 0x80 and land near the start. The second is 64 short of
        // 2^32, so it would act as a step of -64. Both divide evenly by the units and sample sizes
        // used in the cases.
        for (uint64_t stride : {0x80000040ull, 0xFFFFFFC0ull}) {
            stride = std::min(stride, c.maxStride);
            bool ok = false;
            const auto far = RunAt(c, stride / c.unit, &ok);
            EXPECT_TRUE(ok) << c.name << " stride " << stride << ": error " << LastError();
            EXPECT_EQ(far, packed) << c.name << " stride " << stride;
        }
    }
}

TEST_F(AnalysisSizes, SizesThatWrapOrCannotExistAreRefusedAtOnce)
{
    // Every buffer below is a few bytes: a call that went ahead would run off it.
    std::vector<uint8_t> small(4096, 0);
    double* grid = reinterpret_cast<double*>(small.data());
    uint8_t* p = small.data();
    const uint32_t quarter = 0x40000000u;  // x 4 channels (or 4-byte samples) = 2^32
    // The wrapping rows are chosen so that 32-bit arithmetic would accept them: 0x40000000 pixels
    // of 4 channels make 2^32 samples, which wraps to 0 and would seem to fit a stride of 16. The
    // cases of 2^62 pixels or cells have strides that do fit their rows, so there the total size
    // has to be the reason for refusal.
    struct Case {
        const char* name;
        std::function<bool()> call;
        // The exact error expected. Rows that do not fit their stride give 5. Huge totals differ
        // by export: the translation, the Canny detector and the grid allocation give 1, the calls
        // that are handed a grid give 5.
        uint32_t code;
    } cases[] = {
        {"canny wider than its stride", [&] { return _rg6_CannyEdgeDetector(p, 0x80000001u, 3, 64, p, 0x80000001u, 1, 0.4, 0.8, 0); }, 5},
        {"canny output stride short", [&] { return _rg6_CannyEdgeDetector(p, 0x80000001u, 3, 0x80000001u, p, 64, 1, 0.4, 0.8, 0); }, 5},
        {"integer to float row wraps", [&] { return _rg6_IntegerToFloatingPoint(p, quarter, 2, 4, 16, p, 16, 1, 0); }, 5},
        {"integer to float 16-bit row wraps", [&] { return _rg6_IntegerToFloatingPoint(p, 0x80000000u, 2, 2, 16, p, 0xFFFFFFFFu, 1, 2); }, 5},
        {"float to integer row wraps", [&] { return _rg6_FloatingPointToInteger(p, quarter, 2, 4, 16, p, 16, 1, 0); }, 5},
        {"normalise row wraps", [&] { return _rg6_NormalizeImage(p, quarter, 2, 4, 16, 0, 1, 0); }, 5},
        {"normalise double row wraps", [&] { return _rg6_NormalizeImage(p, 0x80000000u, 2, 2, 16, 0, 1, 0x400); }, 5},
        {"linear gradient row wraps", [&] { return _rg6_GradientFillImageLinear(p, quarter, 2, 4, 16, 0, 0, 1, 1, kStops, kPositions, 2, 0, 1, 0); }, 5},
        {"radial gradient row wraps", [&] { return _rg6_GradientFillImageRadial(p, quarter, 2, 4, 16, 5, 0, 0, kStops, kPositions, 2, 0, 1, 0); }, 5},
        {"gradient negative stride", [&] { return _rg6_GradientFillImageLinear(p, 16, 2, 1, INT32_MIN, 0, 0, 1, 1, kStops, kPositions, 2, 0, 1, 0); }, 5},
        {"deinterlace row wraps", [&] { return _rg6_Deinterlace(p, quarter, 4, 4, 16, 1); }, 5},
        {"collapse row wraps", [&] { return _rg6_DeinterlaceCollapse(p, quarter, 4, 4, 16, p, 0); }, 5},
        {"inpaint row wraps", [&] { return _rg6_InpaintImage(p, quarter, 2, 4, 16, p, 16, p, 0xFFFFFFFFu, 3, 0); }, 5},
        {"deskew page too wide", [&] { double a; return _rg6_FindDeskewAngleOneBit(p, 0xFFFFFFF0u, 0xFFFFFFF0u, 0x20000000u, &a, 10, 5, 0xFFFFFFFFu, 0); }, 5},
        {"translation wider than its stride", [&] { int32_t dx, dy; return _rg6_DetermineImageTranslation(p, 0x80000000u, 2, 16, p, 0x80000000u, 2, 16, &dx, &dy, 0); }, 5},
        {"translation of 2^62 pixels", [&] { int32_t dx, dy; return _rg6_DetermineImageTranslation(p, 0x80000000u, 0x80000000u, 0x80000000u, p, 0x80000000u, 0x80000000u, 0x80000000u, &dx, &dy, 0); }, 1},
        {"canny of 2^62 pixels", [&] { return _rg6_CannyEdgeDetector(p, 0x80000000u, 0x80000000u, 0x80000000u, p, 0x80000000u, 1, 0.4, 0.8, 0); }, 1},
        // Grids of 2^62 cells: 2^66 bytes, past any address space (the byte count wraps to 0 in 64 bits).
        {"grid of 2^62 cells", [&] { return _rg6_FFTAllocGrid(0x80000000u, 0x80000000u) != nullptr; }, 1},
        {"transform of 2^62 cells", [&] { return _rg6_FFTTransform(p, 0x80000000u, 0x80000000u, 0x80000000u, grid, 0); }, 5},
        {"inverse of 2^62 cells", [&] { return _rg6_FFTTransformInverse(0x80000000u, 0x80000000u, grid); }, 5},
        {"filter of 2^62 cells", [&] { const double prm[4] = {10, 2, 1, 1}; return _rg6_FFTFilter(grid, 0x80000000u, 0x80000000u, 1, prm); }, 5},
        {"grey of 2^62 cells", [&] { return _rg6_FFTToGrayscale(p, grid, 0x80000000u, 0x80000000u, 0x80000000u, 0, 0, 0); }, 5},
    };
    for (const auto& c : cases) {
        _rg6_ThreadExit();
        EXPECT_FALSE(c.call()) << c.name;
        // Checking the code as well as the false result catches a call that is refused for a
        // different reason. It is read straight after the call, before the next case can record
        // its own.
        EXPECT_EQ(LastError(), c.code) << c.name;
    }
}

TEST_F(AnalysisSizes, FilterRowsFarApartGiveThePackedBytes)
{
    // The neighbourhood filters on 16 x 5 images (three channels where the
    // export takes them), rows 2^31 and 2^32 bytes apart.
    constexpr uint32_t w = 16, h = 5;
    // The element is a 3 x 3 cross. These tables are static so that the lambdas below, which
    // capture nothing, can still name them.
    static const uint32_t el[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    // The hit element marks only the centre and the miss element only the top left corner, so the
    // two never ask for opposite things of the same pixel.
    static const uint32_t hitEl[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0}, missEl[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    static const int32_t centre[2] = {5, 2};
    static const double lheMean[3] = {120, 120, 120}, lheDev[3] = {40, 40, 40};
    static const double matrix[12] = {0.5, 0.25, 0.25, 10, 0, 1, 0, 0, 0.2, 0.3, 0.6, -5};
    using Run = std::function<bool(uint8_t*, uint32_t, uint8_t*, uint32_t)>;
    // A filter from 8-bit rows of ch channels into rows of the same size.
    auto rgb = [](std::string name, uint32_t ch, Run run) {
        // ch only sets the row sizes here; the export's own channel argument is written inside
        // run, and the two have to agree. The grey filters pass 1, so despite its name the helper
        // is not limited to three channels.
        return StrideCase{name, h, uint64_t(w) * ch, uint64_t(w) * ch, 1, Bytes(uint64_t(w) * ch, 11), run};
    };
    auto inPlace = [](std::string name, uint32_t rowBytes, Run run) {
        // The outRow of 0 and the final true make RunAt take the result from the input rows,
        // rowBytes of each.
        return StrideCase{name, h, rowBytes, 0, 1, Bytes(rowBytes, 12), run, true};
    };
    // A result of a few doubles written over the first input row.
    auto statsOf = [](std::string name, std::function<bool(uint8_t*, uint32_t, double*)> run) {
        return StrideCase{name, h, 3 * w, 0, 1, Bytes(3 * w, 13),
                          [run](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
                              // Six doubles are 48 bytes, exactly one row of 16 pixels with 3
                              // channels, so the copy below stays within the first row even when
                              // packed. Starting from zero keeps entries that an export leaves
                              // alone equal in both runs.
                              double s[6] = {};
                              const bool ok = run(in, is, s);
                              std::memcpy(in, s, sizeof s);
                              return ok;
                          },
                          true};
    };
    const std::vector<StrideCase> cases = {
        inPlace("noise", 3 * w,
                [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
                    Rastergem::SeedRand15(5);  // the same draws on every run
                    return bool(_rg6_AddNoise(in, w, h, 3, is, 0, 30.0, 0.0, 0, 0x7));
                }),
        statsOf("mean", [](uint8_t* in, uint32_t is, double* s) { return bool(_rg6_FindImageMean(in, w, h, 3, is, s, 0x7)); }),
        statsOf("deviation",
                [](uint8_t* in, uint32_t is, double* s) {
                    // Two results of three channels each share the array: the first fills s[0] to
                    // s[2], the second s[3] to s[5].
                    return bool(_rg6_FindImageStandardDeviation(in, w, h, 3, is, s, s + 3, 0x7));
                }),
        inPlace("window", 3 * w,
                [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) { return bool(_rg6_ApplyWindow(in, w, h, 3, is, 2, 0x7)); }),
        inPlace("table and matrix", 3 * w,
                [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
                    return bool(_rg6_ApplyLUTAndCrossoverMatrixToRGB(in, w, h, is, nullptr, matrix));
                }),
        {"sobel", h, 3 * w, 3 * w * 2, 1, Bytes(3 * w, 14),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // The output samples are 16-bit, so the byte stride is halved: 96 packed bytes become
             // 48 samples. The cap that follows lowers only the larger far stride, from 0xFFFFFFC0
             // to 0xFFFFFF00; 0x80000040 is already below it.
             return bool(_rg6_SobelFilter(in, w, h, 3, is, out, os / 2, 0x7));
         },
         false, 0xFFFFFF00u},
        rgb("dilation", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_MorphoDilationGray(in, w, h, is, el, 3, out, os, 1));
        }),
        rgb("erosion", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_MorphoErosionGray(in, w, h, is, el, 3, out, os, 1));
        }),
        rgb("opening", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_OpenGray(in, w, h, is, el, 3, out, os, 1));
        }),
        rgb("closing", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_CloseGray(in, w, h, is, el, 3, out, os, 1));
        }),
        rgb("gradient", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_MorphoGradientGray(in, w, h, is, el, 3, out, os, 1));
        }),
        rgb("top-hat", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_TophatGray(in, w, h, is, el, 3, out, os, 1));
        }),
        // 1-bit rows of 16 pixels: two bytes.
        {"1-bit dilation", h, 2, 2, 1, Bytes(2, 15),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoDilation1Bit(in, w, h, is, out, os, el, 3, 3, 0));
         }},
        {"1-bit erosion", h, 2, 2, 1, Bytes(2, 16),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoErosion1Bit(in, w, h, is, out, os, el, 3, 3, 0));
         }},
        {"1-bit opening", h, 2, 2, 1, Bytes(2, 17),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoOpen1Bit(in, w, h, is, out, os, el, 3, 3, 0));
         }},
        {"1-bit closing", h, 2, 2, 1, Bytes(2, 18),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoClose1Bit(in, w, h, is, out, os, el, 3, 3, 0));
         }},
        {"1-bit boundary", h, 2, 2, 1, Bytes(2, 19),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoBoundaryExtraction1Bit(in, w, h, is, out, os, el, 3, 3, 0));
         }},
        {"1-bit hit or miss", h, 2, 2, 1, Bytes(2, 20),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             return bool(_rg6_MorphoHitOrMiss1Bit(in, w, h, is, out, os, hitEl, 3, 3, missEl, 3, 3, 0));
         }},
        inPlace("1-bit thinning", 2,
                [](uint8_t* in, uint32_t is, uint8_t*, uint32_t) {
                    // The input pointer is passed as the output too, so the thinned rows replace
                    // the input and the case counts as in place.
                    return bool(_rg6_MorphoThinning1Bit(in, w, h, is, in, hitEl, 3, missEl, 3, 1, 2, 0));
                }),
        rgb("bilateral", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_BilateralFilterImage(in, w, h, 3, is, out, os, 2, 0, 10.0, 0x7));
        }),
        rgb("bilateral separable", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            // The same call as the case before except for the flag 0x100, so both settings of that
            // flag are run on identical input.
            return bool(_rg6_BilateralFilterImage(in, w, h, 3, is, out, os, 2, 0, 10.0, 0x107));
        }),
        rgb("cross bilateral", 1, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            // The guide is the input itself, so it lies as far apart (the export gives it the input's stride).
            return bool(_rg6_CrossBilateralFilterImage(in, w, h, is, in, out, os, 2.0, 0.1, 0));
        }),
        rgb("local enhancement", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_LocalHistogramEnhancement(in, w, h, 3, is, out, os, 3, lheMean, lheDev, 2.0, 0.01, 4.0,
                                                       1.5, 0x7));
        }),
        // The denoiser wants 128 x 128 at least.
        {"multiscale denoise", 128, 128, 128, 1, Bytes(128, 21),
         [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
             // With 128 rows almost 2^32 bytes apart, each of the two mappings spans about 512 GiB
             // of addresses. This works only because untouched pages cost nothing, and it needs a
             // 64-bit address space.
             return bool(_rg6_MultiscaleDenoise(in, 128, 128, 1, is, out, os, 5.0, 0.5, 0));
         }},
        rgb("motion blur", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_MotionBlur(in, w, h, 3, is, out, os, 30.0, 2.0, 0x7));
        }),
        rgb("radial blur", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            // The centre (5, 2) lies inside the 16 x 5 image and off its horizontal middle, so the
            // two sides of a row are not treated alike.
            return bool(_rg6_RadialBlur(in, w, h, 3, is, out, os, 0.5, 1.0, centre, 0x7));
        }),
        rgb("zoom blur", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_ZoomBlur(in, w, h, 3, is, out, os, 0.5, centre, 0x7));
        }),
        rgb("dw-mtm", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_AdaptiveDWMTMFilter(in, w, h, 3, is, out, os, 2.0, 1.0, 0x7));
        }),
        rgb("adaptive unsharp mask", 3, [](uint8_t* in, uint32_t is, uint8_t* out, uint32_t os) {
            return bool(_rg6_AdaptiveUnsharpMask(in, w, h, 3, is, out, os, 4, 1.0, 2, 0x7));
        }),
    };
    for (const auto& c : cases) {
        bool packedOk = false;
        const auto packed = RunAt(c, 0, &packedOk);
        ASSERT_TRUE(packedOk) << c.name << " packed: error " << LastError();
        for (uint64_t stride : {0x80000040ull, 0xFFFFFFC0ull}) {
            // Of the cases in this test only the Sobel one sets a cap, so the others run with both
            // strides as listed.
            stride = std::min(stride, c.maxStride);
            bool ok = false;
            const auto far = RunAt(c, stride / c.unit, &ok);
            EXPECT_TRUE(ok) << c.name << " stride " << stride << ": error " << LastError();
            // The comparison is byte for byte, so a filter has to give the same result whatever
            // the distance between its rows, including at the image edges, where rows above or
            // below are missing.
            EXPECT_EQ(far, packed) << c.name << " stride " << stride;
        }
    }
}

// PNG writing over libpng: whole images and the row writer, with the thread's
// compression options, transparency, background, texts and output profile.
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/png/png_codec.h"

namespace Rastergem {

// State a row-by-row writer carries between calls. InitWritePNGLinesImpl builds it and writes the
// header chunks, WriteNextPNGLineImpl feeds it one row per call in file order, and
// DestroyWritePNGLinesImpl ends the file and frees it. WritePNGImpl shares the same header and
// filter helpers but keeps its state on the stack.
struct PngLineWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    // Borrowed: destroying the writer does not delete it, so it is tested for being live before
    // each use after Init.
    CRGIO* dest = nullptr;
    // The last row written, kept for the filter choice (empty: libpng chooses).
    std::vector<uint8_t> above;
    // Set by ChoosesFilters: the bytes of a full row, and the distance in bytes to the same
    // channel of the pixel to the left. An RGB row 100 pixels wide gives 300 and 3.
    size_t rowBytes = 0, bpp = 0;
    bool choose = false;
};

namespace {

constexpr const char* kXmpKeyword = "XML:com.adobe.xmp";

void PngWriteToDest(png_structp png, png_bytep data, size_t length)
{
    // WriteBytes takes a 32-bit count, so a longer block is refused rather than cut short by the
    // cast. png_error does not return; the failure surfaces as a false result from the PngGuard
    // around the libpng call.
    auto* dst = static_cast<CRGIO*>(png_get_io_ptr(png));
    if (!dst || length > 0xFFFFFFFFu || !dst->WriteBytes(data, uint32_t(length))) png_error(png, "Write error");
}

// Does nothing but must exist: given a null flush function, libpng installs its own, which would
// treat the CRGIO pointer as a stdio FILE.
void PngFlush(png_structp) {}

png_color_16 ToPng(const PngColor16& c)
{
    png_color_16 p{};
    p.index = c.index;
    p.red = c.red;
    p.green = c.green;
    p.blue = c.blue;
    p.gray = c.grey;
    return p;
}

void ApplyCompressionOptions(png_structp png, const PngSettings& s)
{
    // Each bit enables one setting, and a clear bit leaves libpng's default. A mask of 18 (2 + 16)
    // sets the level and the window bits alone.
    const uint32_t m = s.compressionMask;
    if (m & 1) png_set_filter(png, 0, int(s.compressionFilters));
    if (m & 2) png_set_compression_level(png, int(s.compressionLevel));
    if (m & 4) png_set_compression_mem_level(png, int(s.compressionMemLevel));
    if (m & 8) png_set_compression_strategy(png, int(s.compressionStrategy));
    if (m & 16) {
        int bits = int(s.compressionWindowBits);
        if (bits < 8 || bits > 15) {
            // libpng would keep the out-of-range value for zlib; say so and clamp.
            png_warning(png, "Invalid zlib window size; clamped to 8..15");
            // A request of 20 becomes 15, and one of 3 becomes 8.
            bits = bits < 8 ? 8 : 15;
        }
        png_set_compression_window_bits(png, bits);
    }
}

// Everything a header needs that can fail outside libpng, made before the first libpng call.
struct HeaderData {
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    std::vector<png_text> texts;
};

// Fills hd from the settings and the caller's palette. A colour count outside 1..256 leaves the
// palette empty, which WriteHeader takes as "no palette". Returns false with code set when memory
// runs out.
bool PrepareHeader(uint32_t& code, HeaderData& hd, const PngSettings& s, uint32_t colours, const RGBQuad* palette,
                   uint32_t colourType, uint32_t flags)
{
    try {
        if (colours >= 1 && colours <= 256) {
            hd.palette.resize(colours);
            for (uint32_t i = 0; i < colours; ++i)
                hd.palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
            if ((colourType & 3) && (flags & kPngWritePaletteAlpha)) {
                hd.alpha.resize(colours);
                for (uint32_t i = 0; i < colours; ++i) hd.alpha[i] = palette[i].reserved;
            }
        }
        // Sized inside the try, so the loop below only fills existing entries and allocates
        // nothing.
        hd.texts.resize(s.outputTexts.size());
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return false;
    }
    for (size_t i = 0; i < s.outputTexts.size(); ++i) {
        const PngTextItem& item = s.outputTexts[i];
        png_text& t = hd.texts[i];
        std::memset(&t, 0, sizeof t);
        // The key and text pointers are borrowed from the settings' strings, not copied here.
        // Those strings must stay unchanged until WriteHeader has passed them to png_set_text,
        // which makes its own copies.
        t.key = const_cast<png_charp>(item.keyword.c_str());
        t.text = const_cast<png_charp>(item.text.c_str());
        if (item.keyword == kXmpKeyword) {
            t.compression = PNG_ITXT_COMPRESSION_NONE;
            // An iTXt entry carries its length in itxt_length, the other kinds in text_length. The
            // memset above leaves the unused one at zero and the language pointers null.
            t.itxt_length = item.text.size();
        } else {
            t.compression = item.compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
            t.text_length = item.text.size();
        }
    }
    return true;
}

// Header chunks and png_write_info; runs inside a guard.
void WriteHeader(png_structp png, png_infop info, HeaderData& hd, const PngSettings& s,
                 const RGArray<unsigned char>& icc, uint32_t width, uint32_t height, uint32_t bitDepth,
                 uint32_t colourType, double gamma, const PngPhys& phys, uint32_t flags, bool interlace,
                 bool oneShot)
{
    // Goes first because later setters, such as those for the palette and transparency, look at
    // the colour type stored here.
    png_set_IHDR(png, info, width, height, int(bitDepth), int(colourType),
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_16 trans = ToPng(s.transparency);
    png_color_16 background = ToPng(s.defaultBackground);
    if (!hd.palette.empty()) {
        png_set_PLTE(png, info, hd.palette.data(), int(hd.palette.size()));
        if (!hd.alpha.empty())
            png_set_tRNS(png, info, hd.alpha.data(), int(hd.alpha.size()), s.useTransparency ? &trans : nullptr);
        png_set_bKGD(png, info, &background);
    } else if (s.useTransparency) {
        // Without a palette, transparency is a single key colour, so the alpha table is null and
        // its count zero.
        png_set_tRNS(png, info, nullptr, 0, &trans);
    }
    if (flags & kPngWriteBgr) png_set_bgr(png);
    if (!(flags & kPngWriteNoTime)) {
        std::time_t now = std::time(nullptr);
        std::tm utc{};
        // tIME holds universal time, hence gmtime_r. If the conversion fails the chunk is left out
        // and the write goes on.
        if (gmtime_r(&now, &utc)) {
            png_time t;
            png_convert_from_struct_tm(&t, &utc);
            png_set_tIME(png, info, &t);
        }
    }
    if (colourType & PNG_COLOR_MASK_ALPHA) png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, phys.x, phys.y, int(phys.unit));
    // A gamma of zero or less means no gAMA chunk.
    if (gamma > 0) png_set_gAMA(png, info, gamma);
    if (!hd.texts.empty()) png_set_text(png, info, hd.texts.data(), int(hd.texts.size()));
    if (!icc.Empty()) {
        // Must be on before the profile is handed over in the next call. The row writer passes
        // oneShot as false and leaves the option alone.
        if (oneShot) png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
        png_set_iCCP(png, info, "icm", 0, icc.Data(), png_uint_32(icc.Count()));
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, while the rows come in low byte first: 0x1234
    // lies in memory as 34 12 and is swapped on writing.
    if (bitDepth == 16) png_set_swap(png);
}

// The filter libpng's adaptive choice among all five takes for a row: the least sum
// of the filtered bytes as signed magnitudes (min(v, 256 - v)), the earlier filter
// on ties (none, sub, up, average, Paeth). An encoder's neighbours are the unfiltered
// bytes, so all five come from one pass over the row and the row above; libpng then
// applies the chosen one alone instead of trying each in turn.
int DefaultFilterOf(const uint8_t* row, const uint8_t* prev, size_t n, size_t bpp)
{
    uint64_t sum[5] = {};
    // Masking first wraps the difference as a PNG filter does: x = 5 less a = 10 gives -5, then
    // 251, which counts as 5.
    auto mag = [](int v) { v &= 255; return uint64_t(v < 128 ? v : 256 - v); };
    auto one = [&](size_t i) {
        const int x = row[i], b = prev[i];
        // Neighbours left of the first pixel count as zero, which also keeps the index from going
        // below the row's start.
        const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? prev[i - bpp] : 0;
        const int p = b - c, q = a - c;
        // Paeth distances without forming a + b - c: the distance to a is |b - c|, to b |a - c|,
        // to c |a + b - 2c|. With a = 10, b = 20, c = 15 they are 5, 5 and 0, so c is the
        // prediction.
        const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
        sum[0] += mag(x);
        sum[1] += mag(x - a);
        sum[2] += mag(x - b);
        sum[3] += mag(x - ((a + b) >> 1));
        sum[4] += mag(x - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
    };
    size_t i = 0;
    // The first pixel is done singly so that the vector loop can load from i - bpp without reading
    // before the row.
    for (; i < bpp && i < n; ++i) one(i);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(-1);
    __m128i acc[5] = {zero, zero, zero, zero, zero};
    auto add = [&](int k, __m128i v) {
        // The unsigned minimum of v and -v is the same magnitude as mag: 200 gives 56, and 128
        // stays 128. The sum of absolute differences against zero then adds eight bytes into each
        // 64-bit half, so the totals cannot overflow as bytes would.
        acc[k] = _mm_add_epi64(acc[k], _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    };
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load(row + i), a = load(row + i - bpp), b = load(prev + i), c = load(prev + i - bpp);
        add(0, x);
        add(1, _mm_sub_epi8(x, a));
        add(2, _mm_sub_epi8(x, b));
        // floor((a + b) / 2): the rounded-up mean less the odd sums' half.
        add(3, _mm_sub_epi8(x, _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)))));
        __m128i pred[2];
        // Paeth differences reach 510 in size, so each half of the sixteen bytes is widened to 16
        // bits for the comparison.
        for (int h = 0; h < 2; ++h) {
            const __m128i a16 = h ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
            const __m128i b16 = h ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
            const __m128i c16 = h ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
            const __m128i p = _mm_sub_epi16(b16, c16), q = _mm_sub_epi16(a16, c16);
            const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
            // SSE2 has no "less or equal" compare, so the mask is the inverse of "greater". Ties
            // thus go to a, then b, then c, as in the scalar line.
            const __m128i takeA = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), ones);
            const __m128i takeB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), ones);
            const __m128i bc = _mm_or_si128(_mm_and_si128(takeB, b16), _mm_andnot_si128(takeB, c16));
            pred[h] = _mm_or_si128(_mm_and_si128(takeA, a16), _mm_andnot_si128(takeA, bc));
        }
        // Predictions are a, b or c and so lie in 0..255; the saturating pack changes none of
        // them.
        add(4, _mm_sub_epi8(x, _mm_packus_epi16(pred[0], pred[1])));
    }
    for (int k = 0; k < 5; ++k) {
        uint64_t halves[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), acc[k]);
        sum[k] += halves[0] + halves[1];
    }
#endif
    // Handles the tail of fewer than sixteen bytes, or the whole remainder where SSE2 is not
    // available.
    for (; i < n; ++i) one(i);
    int best = 0;
    for (int k = 1; k < 5; ++k)
        if (sum[k] < sum[best]) best = k;
    return best;
}

// Indexed by the result of DefaultFilterOf, so the order must match its sums. Each entry is a
// one-filter mask, which leaves libpng nothing to try.
constexpr int kSingleFilter[5] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};

// Whether the writer makes libpng's choice itself (after the header): libpng's default
// filters (8-bit samples, no palette), rows that reach it untransformed and not
// interlaced. The first row keeps libpng's choice, which also keeps every filter's
// buffers; a single row or column drops filters in libpng, so those keep it throughout.
bool ChoosesFilters(png_structp png, png_infop info, const PngSettings& s, uint32_t flags, size_t& rowBytes,
                    size_t& bpp)
{
    rowBytes = png_get_rowbytes(png, info);
    bpp = png_get_channels(png, info);
    // Filters the caller set through the mask are respected. With 8-bit samples the channel count
    // is also the byte distance between pixels, which DefaultFilterOf relies on.
    return !(s.compressionMask & 1) && png_get_bit_depth(png, info) == 8 &&
           png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE && !(flags & (kPngWriteBgr | kPngWriteInterlace)) &&
           png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && png_get_image_width(png, info) >= 2 &&
           png_get_image_height(png, info) >= 2 && rowBytes == size_t(png_get_image_width(png, info)) * bpp;
}

// Owns the libpng structs so that early returns free them. Copying is deleted because two owners
// would destroy the same structs; InitWritePNGLinesImpl takes ownership by copying the pointers
// out and setting the members to null.
struct PngWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteStructs() = default;
    PngWriteStructs(const PngWriteStructs&) = delete;
    PngWriteStructs& operator=(const PngWriteStructs&) = delete;
    ~PngWriteStructs()
    {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    // On failure the structs made so far are left to the destructor, which copes with a missing
    // info struct.
    bool Create(uint32_t& code, CRGIO* dest, const PngSettings& s)
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler, PngWarningHandler);
        if (png) info = png_create_info_struct(png);
        if (!png || !info) {
            code = kRgPngStruct;
            return false;
        }
        if (!PngGuard(png, [&] {
                ApplyCompressionOptions(png, s);
                png_set_write_fn(png, dest, PngWriteToDest, PngFlush);
            })) {
            code = kRgWriteFailure;
            return false;
        }
        return true;
    }
};

// A null palette is an error only when the count is in 1..256; for other counts the palette is
// never read.
bool CheckPalette(uint32_t& code, uint32_t colours, const RGBQuad* palette)
{
    if (colours >= 1 && colours <= 256 && !palette) {
        code = kRgBadParameter;
        return false;
    }
    return true;
}

}  // namespace

// Writes a whole image and returns the size dest reports. That size comes back even after a failed
// or cancelled write, and code is assigned only on failure, so the caller must judge the result by
// code.
uint32_t WritePNGImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t rowStride, uint32_t bitDepth, uint32_t colours, const RGBQuad* palette,
                      uint32_t colourType, double gamma, const PngPhys& phys, uint32_t flags)
{
    ThreadState* ts = GetThreadState();
    if (!pixels || !ts) {
        code = kRgBadParameter;
        return 0;
    }
    if (!CheckPalette(code, colours, palette)) return 0;
    HeaderData hd;
    if (!PrepareHeader(code, hd, ts->png, colours, palette, colourType, flags)) return 0;
    uint32_t size = 0;
    {
        PngWriteStructs s;
        if (!s.Create(code, dest, ts->png)) return 0;
        bool cancelled = false;
        const bool ok = PngGuard(s.png, [&] {
            WriteHeader(s.png, s.info, hd, ts->png, ts->outputIccProfile, width, height, bitDepth, colourType, gamma,
                        phys, flags, (flags & kPngWriteInterlace) != 0, true);
            const uint32_t passes = uint32_t(png_set_interlace_handling(s.png));
            const uint32_t rows = png_get_image_height(s.png, s.info);
            int64_t last = -1;
            uint64_t done = 0;
            // The filter choice made here, the row above at hand in the caller's buffer.
            size_t rowBytes = 0, bpp = 0;
            const bool choose = ChoosesFilters(s.png, s.info, ts->png, flags, rowBytes, bpp) && passes == 1 &&
                                rowBytes <= rowStride;
            const uint8_t* above = nullptr;
            for (uint32_t p = 0; p < passes && !cancelled; ++p)
                for (uint32_t i = 0; i < rows; ++i) {
                    // For bottom-up input of 3 rows, y runs 2, 1, 0. The row above, for filtering,
                    // is therefore the one written before, not the one before it in memory.
                    const uint32_t y = (flags & kPngWriteBottomUp) ? rows - 1 - i : i;
                    const uint8_t* row = pixels + uint64_t(y) * rowStride;
                    // Set before png_write_row because it governs the row about to be filtered.
                    // The first row has no row above yet and skips this.
                    if (choose && above) png_set_filter(s.png, 0, kSingleFilter[DefaultFilterOf(row, above, rowBytes, bpp)]);
                    above = row;
                    png_write_row(s.png, row);
                    // Spreads the passes over one run of row numbers: with 7 passes, writes 0 to 6
                    // give 0 and 7 to 13 give 1. Progress is thus reported once per value, and
                    // starting last at -1 lets the first write report.
                    const int64_t q = int64_t(done / passes);
                    ++done;
                    if (q == last) continue;
                    last = q;
                    uint32_t ignored = 0;
                    // A first "stop" is asked again with the row within the pass.
                    if (!ReportProgress(ignored, uint32_t(q), height) && !ReportProgress(ignored, i, height)) {
                        cancelled = true;
                        break;
                    }
                }
            // A cancelled image gets no closing chunk; the bytes already written stay in dest.
            if (!cancelled) png_write_end(s.png, s.info);
        });
        if (!ok) code = kRgWriteFailure;
        else if (cancelled) code = kRgCancelled;
    }
    dest->GetSize(size);
    return size;
}

// Starts a row-by-row file and returns its writer, or null with code set. The interlace flag is
// ignored, since each row is supplied once, and rows are taken in the order given, top row first.
PngLineWriter* InitWritePNGLinesImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height,
                                     uint32_t bitDepth, uint32_t colours, const RGBQuad* palette,
                                     uint32_t colourType, double gamma, const PngPhys& phys, uint32_t flags)
{
    ThreadState* ts = GetThreadState();
    if (!ts) {
        code = kRgBadParameter;
        return nullptr;
    }
    if (!CheckPalette(code, colours, palette)) return nullptr;
    auto* w = new (std::nothrow) PngLineWriter();
    if (!w) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    HeaderData hd;
    if (!PrepareHeader(code, hd, ts->png, colours, palette, colourType, flags & ~kPngWriteInterlace)) {
        delete w;
        return nullptr;
    }
    PngWriteStructs s;
    if (!s.Create(code, dest, ts->png)) {
        delete w;
        return nullptr;
    }
    if (!PngGuard(s.png, [&] {
            WriteHeader(s.png, s.info, hd, ts->png, ts->outputIccProfile, width, height, bitDepth, colourType, gamma,
                        phys, flags, false, false);
            png_set_interlace_handling(s.png);
        })) {
        code = kRgWriteFailure;
        delete w;
        return nullptr;
    }
    // The caller's rows need not outlive their call: the row above is kept a copy of.
    // Without room for it libpng makes the same choice itself.
    if (ChoosesFilters(s.png, s.info, ts->png, flags & ~kPngWriteInterlace, w->rowBytes, w->bpp)) {
        try {
            // Reserved but left empty: emptiness is how WriteNextPNGLineImpl recognises the first
            // row. The choose flag is set only after this succeeds.
            w->above.reserve(w->rowBytes);
            w->choose = true;
        } catch (const std::bad_alloc&) {
        }
    }
    // libpng keeps pointers to the palette until the end: the writer owns them now.
    w->palette = std::move(hd.palette);
    w->alpha = std::move(hd.alpha);
    w->png = s.png;
    w->info = s.info;
    w->dest = dest;
    // The writer now holds the structs; without these nulls the destructor of s would destroy them
    // on return.
    s.png = nullptr;
    s.info = nullptr;
    return w;
}

bool WriteNextPNGLineImpl(uint32_t& code, PngLineWriter* w, const uint8_t* row)
{
    if (!w || !row) {
        code = kRgBadParameter;
        return false;
    }
    // The row number equals the height once the last row is in, so a fifth call on a 4-row image
    // ends here without touching the file.
    if (png_get_current_row_number(w->png) >= png_get_image_height(w->png, w->info)) {
        code = kRgNoMoreRows;
        return false;
    }
    // The caller may have closed the destination since Init.
    if (!IsLiveValidManager(w->dest)) {
        code = kRgInvalidManager;
        return false;
    }
    if (PngGuard(w->png, [&] {
            if (w->choose) {
                // The stored row must be compared before the assignment below replaces it with the
                // current one.
                if (!w->above.empty())
                    png_set_filter(w->png, 0, kSingleFilter[DefaultFilterOf(row, w->above.data(), w->rowBytes, w->bpp)]);
                w->above.assign(row, row + w->rowBytes);  // within the room reserved: no allocation
            }
            png_write_row(w->png, row);
        }))
        return true;
    code = kRgWriteFailure;
    return false;
}

// Finishes the file if it is complete, and frees the writer in either case. A false result for a
// non-null w still means w is gone and must not be used again.
bool DestroyWritePNGLinesImpl(uint32_t& code, PngLineWriter* w)
{
    if (!w) {
        code = kRgBadParameter;
        return false;
    }
    bool ok = true;
    // Ending a file that lacks rows would only make libpng fail after writing a broken IEND.
    if (png_get_current_row_number(w->png) < png_get_image_height(w->png, w->info) || !IsLiveValidManager(w->dest))
        ok = false;
    else ok = PngGuard(w->png, [&] { png_write_end(w->png, w->info); });
    if (!ok) code = kRgWriteFailure;
    png_destroy_write_struct(&w->png, &w->info);
    delete w;
    return ok;
}

}  // namespace Rastergem

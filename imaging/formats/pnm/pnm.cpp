// PBM, PGM and PPM (plain and raw) over libnetpbm. Netpbm parses and formats
// the headers and rows on a memory stream that holds the manager's bytes; its
// failures come back through its jump buffer and become the library's codes.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <netpbm/pam.h>
#include <netpbm/pbm.h>
#include <netpbm/pgm.h>
#include <netpbm/pnm.h>
#include <netpbm/ppm.h>
}

#include "core/frame.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

// Netpbm's error routine and jump buffer are process-wide: one call at a time.
std::mutex gNetpbmLock;
// Guarded by gNetpbmLock like the rest of Netpbm's state. It holds either Netpbm's own text or a
// message the codec formats itself, and NetpbmFailure logs whichever is there.
char gNetpbmMessage[512];

// Netpbm calls this before it jumps. The text is copied, cut to 511 characters if longer, because
// it is read only later, in NetpbmFailure, once the jump has left Netpbm's own frames behind.
void OnNetpbmError(const char* msg) { std::snprintf(gNetpbmMessage, sizeof gNetpbmMessage, "%s", msg ? msg : ""); }

// Runs fn(ctx) with Netpbm's errors caught. fn must own nothing that needs a
// destructor: a Netpbm error leaves it by a long jump.
bool Guarded(void (*fn)(void*), void* ctx)
{
    jmp_buf jb;
    jmp_buf* previous = nullptr;
    // The old buffer is kept so that both ways out can put it back. jb lives in this stack frame,
    // so leaving it installed after the return would let a later Netpbm error jump into a dead
    // frame.
    pm_setjmpbufsave(&jb, &previous);
    // setjmp gives 0 on the first pass and falls through to fn. A Netpbm error inside fn comes
    // back here with a nonzero value.
    if (setjmp(jb) != 0) {
        pm_setjmpbuf(previous);
        return false;
    }
    fn(ctx);
    pm_setjmpbuf(previous);
    return true;
}

// Runs at the start of each operation, with gNetpbmLock held. It puts the process-wide settings
// back to what this codec needs: errors go to OnNetpbmError, and the global plain switch is off,
// so that only the plain argument of the write calls chooses the text form. Clearing the message
// keeps an earlier call's text out of this call's log entry.
void StartNetpbm()
{
    int argc = 1;
    static const char* argv[] = {"RGLib", nullptr};
    pm_proginit(&argc, argv);
    pm_setusererrormsgfn(OnNetpbmError);
    pm_plain_output = 0;
    gNetpbmMessage[0] = '\0';
}

// Netpbm's failure message into the thread's log; the code to record.
uint32_t NetpbmFailure(uint32_t code)
{
    DebugTrace("RGLib PNM Error : %s\n", gNetpbmMessage);
    AddErrorLogEntry(gNetpbmMessage, kRgPnmCodec, kLogLevelError);
    return code;
}

// The source's bytes from its position to its end.
bool Slurp(CRGIO& src, RGArray<uint8_t>& out, uint64_t& n)
{
    // BytesLeft is used as a first guess at the size, not as a limit: a zero starts at 64 KiB, and
    // the loop reads on until Read returns 0.
    uint64_t cap = fmt::BytesLeft(src);
    if (cap == 0) cap = 65536;
    out.SetSize(cap);
    if (!out.Data()) return false;
    n = 0;
    for (;;) {
        // A full buffer doubles even when the source may be at its end, because only a zero read
        // proves the end. With 100 bytes and a correct guess, the first read fills 100, the buffer
        // grows to 200, and the next read returns 0. So out.Count() can exceed n, and callers must
        // take the length from n.
        if (n == out.Count()) {
            RGArray<uint8_t> bigger;
            bigger.SetSize(out.Count() * 2);
            if (!bigger.Data()) return false;
            std::memcpy(bigger.Data(), out.Data(), size_t(n));
            out = std::move(bigger);
        }
        // Read takes a 32-bit count, so one request is capped at 1 GiB and larger sources arrive
        // over several passes.
        const uint32_t got = src.Read(out.Data() + n, uint32_t(std::min<uint64_t>(out.Count() - n, 1u << 30)));
        if (got == 0) return true;
        n += got;
    }
}

struct Header {
    FILE* fp;
    int cols, rows, format;
    xelval maxval;
};

void ReadHeaderFn(void* p)
{
    auto* h = static_cast<Header*>(p);
    pnm_readpnminit(h->fp, &h->cols, &h->rows, &h->maxval, &h->format);
}

// Opens Netpbm on the source's bytes and reads the header; 0 or the code.
struct Input {
    RGArray<uint8_t> bytes;
    uint64_t size = 0;
    Header h{};
    // The stream reads straight from bytes. This body runs before the members are destroyed, so
    // the stream is closed while its buffer still exists.
    ~Input()
    {
        if (h.fp) std::fclose(h.fp);
    }
};

uint32_t OpenInput(CRGIO& src, Input& in)
{
    if (!Slurp(src, in.bytes, in.size)) return kRgOutOfMemory;
    const uint8_t* b = in.bytes.Data();
    // Only P1 to P6 pass. Netpbm's reader would also take a P7 PAM header, which the code below
    // has no kind for. The length test comes first, so b[0] and b[1] are not read from a shorter
    // file. Netpbm has reported nothing at this point, so the message is written by hand.
    if (in.size < 2 || b[0] != 'P' || b[1] < '1' || b[1] > '6') {
        std::snprintf(gNetpbmMessage, sizeof gNetpbmMessage, "not a PBM, PGM or PPM file");
        return NetpbmFailure(kRgPnmCodec);
    }
    in.h.fp = fmemopen(in.bytes.Data(), size_t(in.size), "rb");
    if (!in.h.fp) return kRgOutOfMemory;
    if (!Guarded(ReadHeaderFn, &in.h)) return NetpbmFailure(kRgPnmCodec);
    if (in.h.cols <= 0 || in.h.rows <= 0) return kRgPnmCodec;
    return 0;
}

enum Kind { kPbm, kPgm, kPpm };
// The plain and raw forms of a type give the same kind. Whatever is neither PBM nor PGM counts as
// PPM, which holds because OpenInput has already limited the format to P1 to P6.
Kind KindOf(int format)
{
    const int t = PNM_FORMAT_TYPE(format);
    return t == PBM_TYPE ? kPbm : t == PGM_TYPE ? kPgm : kPpm;
}

// Everything ReadRowsFn needs, passed through Guarded's void pointer. The job owns nothing:
// ReadImpl allocates and frees netpbmRow and the pixels, so a jump out of the middle of a row does
// not lose them.
struct RowJob {
    FILE* fp;
    int cols, rows, format;
    xelval maxval;
    Kind kind;
    bool sixteen, raw, swap, bottomUp;
    uint8_t* pixels;
    uint64_t stride;
    void* netpbmRow;
};

// Maps 0..maxval to 0..top, rounding down: 500 of 1023 becomes 500 * 255 / 1023 = 124 at 8 bits.
// With raw set the file's value is kept, but an 8-bit result takes only its low byte, so 1000
// becomes 232.
inline uint32_t Scale(uint32_t v, uint32_t maxval, uint32_t top, bool raw)
{
    if (raw || maxval == top || maxval == 0) return raw && top == 255 ? (v & 0xFF) : v;
    return uint32_t(uint64_t(v) * top / maxval);
}

void ReadRowsFn(void* p)
{
    auto* j = static_cast<RowJob*>(p);
    const uint32_t top = j->sixteen ? 65535 : 255;
    for (int y = 0; y < j->rows; ++y) {
        // Rows come from the file top first. For a bottom-up result, file row 0 goes to the last
        // row of the block.
        uint8_t* row = j->pixels + j->stride * uint64_t(j->bottomUp ? j->rows - 1 - y : y);
        if (j->kind == kPbm) {
            bit* r = static_cast<bit*>(j->netpbmRow);
            pbm_readpbmrow(j->fp, r, j->cols, j->format);
            // The bits are ORed in below, so the row's bytes must start at zero. The leftmost
            // pixel is the top bit: x = 9 sets 0x40 in byte 1.
            std::memset(row, 0, size_t((uint64_t(j->cols) + 7) / 8));
            for (int x = 0; x < j->cols; ++x)
                if (r[x] == PBM_BLACK) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else if (j->kind == kPgm) {
            gray* r = static_cast<gray*>(j->netpbmRow);
            pgm_readpgmrow(j->fp, r, j->cols, j->maxval, j->format);
            for (int x = 0; x < j->cols; ++x) {
                const uint32_t v = Scale(r[x], j->maxval, top, j->raw);
                if (j->sixteen) {
                    const uint16_t s = uint16_t(v);
                    // Sixteen-bit samples are stored in the machine's byte order. memcpy is used
                    // because the row pointer need not be aligned for uint16_t.
                    std::memcpy(row + x * 2, &s, 2);
                } else {
                    row[x] = uint8_t(v);
                }
            }
        } else {
            pixel* r = static_cast<pixel*>(j->netpbmRow);
            ppm_readppmrow(j->fp, r, j->cols, j->maxval, j->format);
            for (int x = 0; x < j->cols; ++x) {
                uint32_t c[3] = {PPM_GETR(r[x]), PPM_GETG(r[x]), PPM_GETB(r[x])};
                if (j->swap) std::swap(c[0], c[2]);
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = Scale(c[k], j->maxval, top, j->raw);
                    if (j->sixteen) {
                        const uint16_t s = uint16_t(v);
                        std::memcpy(row + (uint64_t(x) * 3 + k) * 2, &s, 2);
                    } else {
                        row[uint64_t(x) * 3 + k] = uint8_t(v);
                    }
                }
            }
        }
    }
}

// The fewest bytes a file of this header can hold: a claim of more pixels
// than the data could describe is refused before anything is allocated.
uint64_t MinimumData(const Header& h)
{
    const uint64_t px = uint64_t(h.cols) * uint64_t(h.rows);
    switch (h.format) {
    case RPBM_FORMAT: return (uint64_t(h.cols) + 7) / 8 * uint64_t(h.rows);
    case RPGM_FORMAT: return px * (h.maxval > 255 ? 2 : 1);
    case RPPM_FORMAT: return px * 3 * (h.maxval > 255 ? 2 : 1);
    case PPM_FORMAT: return px * 3;
    default: return px;
    }
}

bool GetDimsImpl(uint32_t& code, CRGIO& src, uint32_t* w, uint32_t* h, uint32_t* maxval, uint32_t* format)
{
    // The lock is declared before the Input, so the stream is closed before another thread can
    // enter Netpbm.
    std::lock_guard<std::mutex> lock(gNetpbmLock);
    StartNetpbm();
    Input in;
    if ((code = OpenInput(src, in)) != 0) return false;
    *w = uint32_t(in.h.cols);
    *h = uint32_t(in.h.rows);
    *maxval = KindOf(in.h.format) == kPbm ? 1 : in.h.maxval;
    *format = uint32_t(in.h.format);
    return true;
}

void* ReadImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, uint32_t depth, uint32_t flags)
{
    const bool dib = flags & 2, padded = (flags & 0x80000000u) != 0;
    // This looks at the caller's depth before the DIB branch replaces it, so depth 16 or 48
    // together with the DIB flag is refused although a DIB picks its own depth.
    if ((depth == 16 || depth == 48) && (dib || padded)) return code = kRgBadParameter, nullptr;
    std::lock_guard<std::mutex> lock(gNetpbmLock);
    StartNetpbm();
    Input in;
    if ((code = OpenInput(src, in)) != 0) return nullptr;
    const Kind kind = KindOf(in.h.format);
    if (dib) depth = kind == kPbm ? 1 : kind == kPgm ? 8 : 24;
    // Depth must suit the file's kind; there is no conversion between bilevel, grey and colour. A
    // mismatch is reported as kRgNoPalette.
    const bool ok = (depth == 1 && kind == kPbm) || ((depth == 8 || depth == 16) && kind == kPgm) ||
                    ((depth == 24 || depth == 48) && kind == kPpm);
    if (!ok) return code = kRgNoPalette, nullptr;
    const uint32_t maxval = kind == kPbm ? 1 : in.h.maxval;
    if (maxval == 0) return code = kRgPnmCodec, nullptr;
    const uint32_t w = uint32_t(in.h.cols), h = uint32_t(in.h.rows);
    // The claim is compared with the size of the whole file, header included, and must be settled
    // before Allocate sizes a block from w and h.
    if (MinimumData(in.h) > in.size) {
        std::snprintf(gNetpbmMessage, sizeof gNetpbmMessage, "premature end of file: %ux%u pixels", w, h);
        code = NetpbmFailure(kRgPnmCodec);
        return nullptr;
    }
    uint64_t stride = depth == 1 ? (uint64_t(w) + 7) / 8 : uint64_t(w) * (depth / 8);
    // Width 2 at 24 bits takes 6 bytes when packed and 8 in a DIB.
    if (dib || padded) stride = fmt::PaddedRow(w, depth);
    const uint32_t colours = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    fmt::ResultBlock out;
    if (!out.Allocate(code, w, h, stride, dib, depth, colours)) return nullptr;
    if (dib && depth == 1) {
        // A set PBM bit is black, so entry 0 is white and entry 1 black. This lets the bits go
        // into the DIB without inversion.
        out.ColourTable()[0] = {255, 255, 255, 0};
        out.ColourTable()[1] = {0, 0, 0, 0};
    } else if (dib && depth == 8) {
        for (uint32_t i = 0; i < 256; ++i) out.ColourTable()[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    void* row = kind == kPbm ? static_cast<void*>(pbm_allocrow(int(w)))
                : kind == kPgm ? static_cast<void*>(pgm_allocrow(int(w)))
                               : static_cast<void*>(ppm_allocrow(int(w)));
    if (!row) {
        out.Free();
        return code = kRgOutOfMemory, nullptr;
    }
    // A DIB forces both the red and blue swap and the bottom-up order, whatever flags 16 and 32
    // say.
    RowJob job{in.h.fp, in.h.cols, in.h.rows, in.h.format, in.h.maxval, kind,
               depth == 16 || depth == 48, (flags & 8) != 0, dib || (flags & 16) != 0, dib || (flags & 32) != 0,
               out.Pixels(), stride, row};
    const bool read = Guarded(ReadRowsFn, &job);
    // Freed before the result is looked at, so success and a Netpbm error both release the row.
    pm_freerow(row);
    if (!read) {
        out.Free();
        code = NetpbmFailure(kRgPnmCodec);
        return nullptr;
    }
    *outW = w;
    *outH = h;
    return out.Release();
}

// The writer's counterpart of RowJob, again owning nothing. stride is in bytes here, already
// converted from the caller's unit.
struct WriteJob {
    FILE* fp;
    int cols, rows;
    Kind kind;
    xelval maxval;
    int plain;
    bool sixteen, swap, bottomUp;
    const uint8_t* pixels;
    uint64_t stride;
    void* netpbmRow;
    bool headerDone;
};

void WriteFn(void* p)
{
    auto* j = static_cast<WriteJob*>(p);
    if (j->kind == kPbm) pbm_writepbminit(j->fp, j->cols, j->rows, j->plain);
    else if (j->kind == kPgm) pgm_writepgminit(j->fp, j->cols, j->rows, j->maxval, j->plain);
    else ppm_writeppminit(j->fp, j->cols, j->rows, j->maxval, j->plain);
    j->headerDone = true;
    // The lambda captures just a pointer, so a Netpbm error that jumps out of this function skips
    // no destructor. Index i counts samples, not bytes, and 16-bit samples are read in the
    // machine's byte order.
    auto sample = [j](const uint8_t* row, uint64_t i) -> uint32_t {
        if (!j->sixteen) return row[i];
        uint16_t v;
        std::memcpy(&v, row + i * 2, 2);
        return v;
    };
    for (int y = 0; y < j->rows; ++y) {
        const uint8_t* row = j->pixels + j->stride * uint64_t(j->bottomUp ? j->rows - 1 - y : y);
        if (j->kind == kPbm) {
            bit* r = static_cast<bit*>(j->netpbmRow);
            for (int x = 0; x < j->cols; ++x) r[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? PBM_BLACK : PBM_WHITE;
            // plain goes to the row writer as well as to the header writer; the two must agree, or
            // the rows would not match the magic number.
            pbm_writepbmrow(j->fp, r, j->cols, j->plain);
        } else if (j->kind == kPgm) {
            gray* r = static_cast<gray*>(j->netpbmRow);
            for (int x = 0; x < j->cols; ++x) r[x] = sample(row, uint64_t(x));
            pgm_writepgmrow(j->fp, r, j->cols, j->maxval, j->plain);
        } else {
            pixel* r = static_cast<pixel*>(j->netpbmRow);
            for (int x = 0; x < j->cols; ++x) {
                uint32_t c[3] = {sample(row, uint64_t(x) * 3), sample(row, uint64_t(x) * 3 + 1),
                                 sample(row, uint64_t(x) * 3 + 2)};
                if (j->swap) std::swap(c[0], c[2]);
                PPM_ASSIGN(r[x], c[0], c[1], c[2]);
            }
            ppm_writeppmrow(j->fp, r, j->cols, j->maxval, j->plain);
        }
    }
}

// Formats the whole file in memory first and passes it to dst only when Netpbm has finished, so a
// Netpbm failure leaves dst untouched. code is not cleared here and must come in as zero, or a
// good write would still return 0.
uint32_t WriteImpl(uint32_t& code, CRGIO& dst, const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t depth,
                   uint32_t rowStride, uint32_t maxval, uint32_t flags)
{
    Kind kind;
    if (depth == 1) kind = kPbm;
    else if (depth == 8 || depth == 16) kind = kPgm;
    else if (depth == 24 || depth == 48) kind = kPpm;
    else return code = kRgBadParameter, 0;
    // Netpbm takes its dimensions as int, hence the upper limit.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return code = kRgBadParameter, 0;
    // The sample size follows maxval, not depth: depth 8 with maxval 1000 reads 16-bit grey
    // samples. rowStride counts samples in that case, so a stride of 2 becomes 4 bytes in the job
    // below.
    const bool sixteen = maxval > 255;
    std::lock_guard<std::mutex> lock(gNetpbmLock);
    StartNetpbm();
    char* text = nullptr;
    size_t size = 0;
    FILE* fp = open_memstream(&text, &size);
    if (!fp) return code = kRgOutOfMemory, 0;
    void* row = kind == kPbm ? static_cast<void*>(pbm_allocrow(int(w)))
                : kind == kPgm ? static_cast<void*>(pgm_allocrow(int(w)))
                               : static_cast<void*>(ppm_allocrow(int(w)));
    if (!row) {
        std::fclose(fp);
        std::free(text);
        return code = kRgOutOfMemory, 0;
    }
    WriteJob job{fp, int(w), int(h), kind, xelval(maxval), (flags & 0x400) ? 1 : 0, sixteen, (flags & 8) != 0,
                 (flags & 4) != 0, pixels, uint64_t(rowStride) * (sixteen ? 2 : 1), row, false};
    const bool ok = Guarded(WriteFn, &job);
    pm_freerow(row);
    // open_memstream settles text and size only on a flush or close, so this must come before
    // either is used. The buffer outlives the stream and is released with free.
    std::fclose(fp);
    if (!ok) {
        NetpbmFailure(kRgWriteFailure);
        code = kRgWriteFailure;
    } else if (size > 0xFFFFFFFFu) {
        code = kRgWriteFailure;
    } else {
        fmt::WriteOrFail(dst, text, uint32_t(size), code);
    }
    std::free(text);
    if (code) return 0;
    uint32_t total = 0;
    // The return value is the size the destination reports, not the length of the text just
    // written.
    dst.GetSize(total);
    return total;
}

}  // namespace

// The outputs are written only once the header has been read. format is Netpbm's magic number as
// an integer, so P2 gives 0x5032, and a PBM reports maxval 1.
RG_EXPORT RGBOOL RG_CALL _rg6_GetPNMDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* maxval,
                                         uint32_t* format, uint32_t flags)
{
    (void)flags;
    return RunExportBool("rg6_GetPNMDims", [&](Frame& f) {
        if (!f.Require(source) || !f.Require(width) || !f.Require(height) || !f.Require(maxval) || !f.Require(format))
            return;
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        // The bool result is dropped because a failure already travels in f.code.
        GetDimsImpl(f.code, *src, width, height, maxval, format);
    });
}

// On success the caller owns the returned block. With flag 2 it is a DIB whose depth follows the
// file, so bitDepth 0 will do there.
RG_EXPORT void* RG_CALL _rg6_ReadPNM(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPNM", [&](Frame& f) -> void* {
        if (!f.Require(source) || !f.Require(width) || !f.Require(height)) return nullptr;
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        return ReadImpl(f.code, *src, width, height, bitDepth, flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WritePNM(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t maxval, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WritePNM", [&](Frame& f) -> uint32_t {
        if (!f.Require(dest) || !f.Require(pixels)) return 0;
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return 0;
        return WriteImpl(f.code, *dst, pixels, width, height, bitDepth, rowStride, maxval, flags);
    });
}

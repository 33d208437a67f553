// Reading a JPEG's markers, the marker copy and the MCU size.
#include "formats/jpeg/jpeg_markers.h"

#include <cstring>
#include <string>

#include "core/io.h"
#include "core/rgerrors.h"
#include "core/rgexception.h"
#include "formats/jpeg/jpeg_common.h"
#include "metadata/icc_output.h"

namespace Rastergem {

namespace {

// Reads a JPEG header with the given markers saved; false on a libjpeg error.
// The caller destroys cinfo.
bool ReadHeader(JpegErrorManager& em, jpeg_decompress_struct& cinfo, CRGIO* source, bool saveMarkers)
{
    // Zeroing first leaves cinfo.mem null, so the caller's jpeg_destroy_decompress has nothing to
    // release if jpeg_create_decompress itself fails. err is set before that call because libjpeg
    // reports its errors through it.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = InstallJpegErrorManager(em);
    return JpegGuard(em, [&] {
        jpeg_create_decompress(&cinfo);
        InstallJpegSource(&cinfo, source, false);
        if (saveMarkers) {
            // Markers must be requested before jpeg_read_header, the call that collects them. The
            // limit 0xFFFF is above the longest possible payload, 65533 bytes, so nothing is cut.
            jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
            for (int m = 1; m <= 14; ++m) jpeg_save_markers(&cinfo, JPEG_APP0 + m, 0xFFFF);
        }
        jpeg_read_header(&cinfo, TRUE);
    });
}

}  // namespace

// Both lists are emptied first, so a failed read leaves no markers of an earlier file.
// jpeg_read_header stops at the first SOS, so markers behind it are not collected. The last
// parameter is ignored.
bool ReadJPGMarkersImpl(uint32_t& err, CRGIO* source, JpegSettings& settings, uint32_t)
{
    err = 0;
    settings.inputTexts.Clear();
    settings.inputMarkers.Clear();
    JpegErrorManager em;
    jpeg_decompress_struct cinfo;
    const bool ok = ReadHeader(em, cinfo, source, true);
    if (ok) {
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
            if (m->marker == JPEG_COM) {
                if (m->data_length == 0) continue;
                const void* nul = std::memchr(m->data, 0, m->data_length);
                // The text ends at the first NUL: a, b, NUL, c gives "ab". A comment that begins
                // with NUL still adds a tag, with empty text.
                const size_t len = nul ? size_t(static_cast<const JOCTET*>(nul) - m->data) : m->data_length;
                auto* tag = new (std::nothrow) CFileDataTag;
                if (!tag) continue;
                try {
                    tag->text.assign(reinterpret_cast<const char*>(m->data), len);
                } catch (...) {
                    delete tag;
                    break;  // what was stored stays
                }
                DebugTrace("RGLib JPG comment : %s\n", tag->text.c_str());
                settings.inputTexts.Add(tag);
            } else if (m->marker >= JPEG_APP0 + 1 && m->marker <= JPEG_APP0 + 14 && m->data_length >= 1) {
                auto* tag = new (std::nothrow) CFileDataTag;
                if (!tag) continue;
                tag->code = m->marker;
                // The stored copy is the whole segment as in the file: marker, length, payload. A
                // 10-byte APP1 payload gives stored = 14 and segLen = 12, so the data starts FF E1
                // 00 0C.
                const uint64_t stored = uint64_t(m->data_length) + 4;
                tag->data.SetSize(stored);
                if (!tag->data.Data()) {
                    delete tag;
                    continue;
                }
                const uint32_t segLen = m->data_length + 2;
                uint8_t* d = tag->data.Data();
                d[0] = 0xFF;
                d[1] = static_cast<uint8_t>(m->marker);
                d[2] = static_cast<uint8_t>(segLen >> 8);
                d[3] = static_cast<uint8_t>(segLen);
                std::memcpy(d + 4, m->data, m->data_length);
                DebugTrace("RGLib JPG marker # %d, len: %d\n", int(m->marker), int(stored));
                settings.inputMarkers.Add(tag);
            }
        }
    } else {
        DebugBreakHook(3, em.message);
        err = kRgJpegCodec;
    }
    // marker_list lives in cinfo's own memory, so this must come after the loop has copied the
    // data.
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// The MCU size comes from the largest sampling factors: 2x2 for luma with 1x1 for chroma gives
// 16x16. On failure the four outputs keep their former values. The thread's input lists are
// emptied although no markers are read.
bool GetJPGMCUSizeImpl(uint32_t& err, CRGIO* source, uint32_t& width, uint32_t& height, uint32_t& mcuWidth,
                       uint32_t& mcuHeight)
{
    err = 0;
    if (ThreadState* ts = GetThreadState()) {
        ts->jpeg.inputTexts.Clear();
        ts->jpeg.inputMarkers.Clear();
    }
    JpegErrorManager em;
    jpeg_decompress_struct cinfo;
    const bool ok = ReadHeader(em, cinfo, source, false);
    if (ok) {
        int maxH = 1, maxV = 1;
        for (int c = 0; c < cinfo.num_components; ++c) {
            if (cinfo.comp_info[c].h_samp_factor > maxH) maxH = cinfo.comp_info[c].h_samp_factor;
            if (cinfo.comp_info[c].v_samp_factor > maxV) maxV = cinfo.comp_info[c].v_samp_factor;
        }
        width = cinfo.image_width;
        height = cinfo.image_height;
        mcuWidth = 8u * uint32_t(maxH);
        mcuHeight = 8u * uint32_t(maxV);
    } else {
        DebugBreakHook(3, em.message);
        err = kRgJpegCodec;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

// Tells from the sizes alone whether a mirror or turn would move a partial MCU. The sizes are the
// source's, so code 5, which turns the bottom edge to the side, checks the height. The cases must
// agree with the trim rule in PlanTransform.
bool JPGTransformNeedsTrim(uint32_t width, uint32_t height, uint32_t mcuWidth, uint32_t mcuHeight, uint32_t transform)
{
    // A zero MCU size or an image no larger than one MCU gives false. Width 100 with MCU 16 leaves
    // 4, so true.
    auto partial = [](uint32_t size, uint32_t mcu) { return mcu && size > mcu && size % mcu != 0; };
    switch (transform & 0xFF) {
    case 1:
    case 7: return partial(width, mcuWidth);
    case 2:
    case 5: return partial(height, mcuHeight);
    case 3:
    case 6: return partial(width, mcuWidth) || partial(height, mcuHeight);
    default: return false;
    }
}

// ---- The marker copy: a byte scanner over the source ----

namespace {

// After NextMarker the source stands just behind the marker code, and CopySegment or SkipSegment
// then consumes exactly that segment; otherwise the next search would run inside the payload.
// Errors are thrown as RGException, which CopyJPGWithNewMarkersImpl turns into a code. Both
// streams must outlive the object.
class MarkerCopy {
public:
    MarkerCopy(CRGIO& src, CRGIO& dst) : src_(src), dst_(dst) {}

    // false at the end of the source
    bool TryByte(uint8_t& b) { return src_.Read(&b, 1) == 1; }
    uint8_t Byte()
    {
        uint8_t b;
        if (!TryByte(b)) throw RGException("Premature EOF in JPEG file", kRgReadFailure);
        return b;
    }
    void Put(const void* p, uint32_t n)
    {
        if (n && !dst_.WriteBytes(p, n)) throw RGException("Output file write error", kRgWriteFailure);
    }
    void PutMarker(uint8_t code)
    {
        const uint8_t m[2] = {0xFF, code};
        Put(m, 2);
    }
    // A segment with the library's own payload.
    void PutSegment(uint8_t code, const uint8_t* data, uint64_t n)
    {
        // The length field counts its own two bytes, so the largest payload is 65535 - 2 = 65533.
        if (n > 65533) throw RGException("Erroneous JPEG marker length", kRgJpegCodec);
        const uint8_t head[4] = {0xFF, code, uint8_t((n + 2) >> 8), uint8_t(n + 2)};
        Put(head, 4);
        Put(data, static_cast<uint32_t>(n));
    }
    // The marker after the current position: skips garbage and fill bytes.
    // false when the source ends first.
    bool NextMarker(uint8_t& marker)
    {
        uint8_t c;
        if (!TryByte(c)) return false;
        uint32_t garbage = 0;
        while (c != 0xFF) {
            ++garbage;
            if (!TryByte(c)) return false;
        }
        // Fill bytes are not garbage: 00 00 FF FF E1 gives marker E1 with garbage = 2.
        do {
            if (!TryByte(c)) return false;
        } while (c == 0xFF);
        if (garbage) DebugBreakHook(2, "Warning: garbage data found in JPEG file\n");
        marker = c;
        return true;
    }
    uint32_t Length()
    {
        // The high byte has its own statement because C++ does not fix which side of | is
        // evaluated first.
        const uint32_t hi = Byte();
        const uint32_t len = hi << 8 | Byte();
        // Callers subtract 2, and a smaller value would wrap to a huge unsigned count.
        if (len < 2) throw RGException("Erroneous JPEG marker length", kRgJpegCodec);
        return len;
    }
    void CopySegment(uint8_t marker)
    {
        const uint32_t len = Length();
        const uint8_t head[4] = {0xFF, marker, uint8_t(len >> 8), uint8_t(len)};
        Put(head, 4);
        Transfer(len - 2, true);
    }
    void SkipSegment(uint8_t marker)
    {
        DebugTrace("skipping marker %d\n", int(marker));
        Transfer(Length() - 2, false);
    }
    void Transfer(uint32_t n, bool write)
    {
        uint8_t buf[2048];
        while (n) {
            const uint32_t k = n < sizeof buf ? n : uint32_t(sizeof buf);
            if (!src_.ReadExact(buf, k)) throw RGException("Premature EOF in JPEG file", kRgReadFailure);
            if (write) Put(buf, k);
            n -= k;
        }
    }
    void CopyRest()
    {
        uint8_t buf[2048];
        for (;;) {
            const uint32_t n = src_.Read(buf, sizeof buf);
            if (n == 0) break;
            Put(buf, n);
        }
    }

private:
    CRGIO& src_;
    CRGIO& dst_;
};

// C4, C8 and CC (DHT, JPG, DAC) lie in the SOF range but start no frame.
bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Writes comments, then the ICC profile, then the other markers, passing over null tags and empty
// texts. PutSegment adds the four header bytes, so t->data must be the bare payload, unlike in the
// tags ReadJPGMarkersImpl stores.
void WriteNewSegments(MarkerCopy& io, const JpegSettings& js, uint32_t flags)
{
    for (const CFileDataTag* t : js.outputTexts) {
        if (!t) continue;
        const size_t len = std::strlen(t->text.c_str());
        if (len) io.PutSegment(0xFE, reinterpret_cast<const uint8_t*>(t->text.c_str()), len);
    }
    if (flags & 0x400) {
        RGPtrVector<RGArray<unsigned char>> icc;
        BuildICCOutputMarkers(icc);
        for (const RGArray<unsigned char>* seg : icc) io.PutSegment(0xE2, seg->Data(), seg->Count());
        ClearICCOutputMarkers(icc);
    }
    for (const CFileDataTag* t : js.outputMarkers) {
        if (!t) continue;
        io.PutSegment(static_cast<uint8_t>(t->code), t->data.Data(), t->data.Count());
    }
}

// Bit 1 keeps COM, 2 keeps APP1 to APP15 and 128 keeps APP0; 8, 32 and 16 drop APP1, APP2 and
// APP13 again. So flags = 34 (2 + 32) keeps APP1 but drops APP2, APP0 and COM. Everything behind
// the stop marker is copied unfiltered.
void CopyNormal(MarkerCopy& io, const JpegSettings& js, uint32_t flags)
{
    uint8_t marker = 0;
    bool haveStop = false;
    while (!haveStop) {
        if (!io.NextMarker(marker)) throw RGException("Premature EOF in JPEG file", kRgReadFailure);
        DebugTrace("handling marker # %d\n", int(marker));
        if (IsFrameMarker(marker)) {
            // Bit 4 moves the stop from the frame header to SOS, so segments between the two are
            // filtered as well and the new ones go in after SOFn.
            if (!(flags & 4)) break;
            io.CopySegment(marker);
        } else if (marker == 0xD9) {
            break;
        } else if (marker == 0xDA) {
            if (flags & 4) break;
            // Without bit 4 a frame header would have ended the loop, so none came before this
            // SOS.
            throw RGException("SOS without prior SOFn", kRgJpegCodec);
        } else if (marker == 0xE0) {
            if (flags & 128) io.CopySegment(marker);
            else io.SkipSegment(marker);
        } else if (marker >= 0xE1 && marker <= 0xEF) {
            const bool drop = !(flags & 2) || (marker == 0xE1 && (flags & 8)) || (marker == 0xE2 && (flags & 32)) ||
                              (marker == 0xED && (flags & 16));
            if (drop) {
                io.SkipSegment(marker);
            } else {
                DebugTrace("writing marker %d\n", int(marker));
                io.CopySegment(marker);
            }
        } else if (marker == 0xFE) {
            if (flags & 1) io.CopySegment(marker);
            else io.SkipSegment(marker);
        } else {
            io.CopySegment(marker);
        }
    }
    WriteNewSegments(io, js, flags);
    // NextMarker has consumed the stop marker, so it is written again here, behind the new
    // segments.
    io.PutMarker(marker);
    io.CopyRest();
}

// The nth APP1 to APP15 segment of the source is replaced in place by the nth output marker; other
// segments, COM and APP0 included, are copied. outputTexts and the ICC profile play no part, and
// surplus output markers are not written.
void CopyReplacing(MarkerCopy& io, const JpegSettings& js)
{
    size_t next = 0;
    uint8_t marker = 0;
    for (;;) {
        if (!io.NextMarker(marker)) return;  // the source ended before SOS
        if (marker == 0xDA || marker == 0xD9) {
            io.PutMarker(marker);
            io.CopyRest();
            return;
        }
        if (marker < 0xE1 || marker > 0xEF) {
            io.CopySegment(marker);
            continue;
        }
        io.SkipSegment(marker);
        // With the output markers used up, further APPn segments are dropped without a
        // replacement.
        if (next >= js.outputMarkers.Size()) {
            DebugBreakHook(2, "out of output markers in JPG copy");
            continue;
        }
        const CFileDataTag* t = js.outputMarkers[next++];
        if (!t) throw RGException("NULL marker pointer in JPG copy", kRgOperationFailed);
        if (t->code < 0xE1 || t->code > 0xEF) throw RGException("Illegal marker type in JPG copy", kRgJpegMarkerType);
        if (t->code != marker)
            DebugTrace("new marker type (%d) does not match old marker type (%d)", int(t->code), int(marker));
        io.PutSegment(static_cast<uint8_t>(t->code), t->data.Data(), t->data.Count());
    }
}

}  // namespace

// On failure dest may already hold the beginning of the new file; nothing is rolled back.
bool CopyJPGWithNewMarkersImpl(uint32_t& err, CRGIO* source, CRGIO* dest, uint32_t flags)
{
    err = 0;
    ThreadState* ts = GetThreadState();
    if (!ts || !source || !dest) {
        err = kRgBadParameter;
        return false;
    }
    MarkerCopy io(*source, *dest);
    try {
        uint8_t soi[2];
        if (!source->ReadExact(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8)
            throw RGException("Not a JPEG file", kRgJpegCodec);
        io.PutMarker(0xD8);
        if (flags & 64) CopyReplacing(io, ts->jpeg);
        else CopyNormal(io, ts->jpeg, flags);
    } catch (const RGException& e) {
        DebugBreakHook(3, e.what());
        // A zero code is replaced so that a failure never comes back with err = 0.
        err = e.code ? e.code : kRgJpegCodec;
        return false;
    } catch (const std::bad_alloc&) {
        err = kRgOutOfMemory;
        return false;
    }
    return true;
}

}  // namespace Rastergem

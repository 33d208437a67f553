// PSD reading: the header, colour table, resolution, stored thumbnail and the
// merged image (raw or PackBits) in the delivered forms. Layers are skipped.
// Every length is checked against what the source holds before it is used.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/psd/psd_codec.h"
#include "metadata/psd_resources.h"

namespace Rastergem {

namespace {

// Reads a PSD front to back: header, colour-mode data, image resources, layers, compression word,
// then the channel planes. ReadHeader must run first, and ReadSections leaves the source exactly
// at the first plane or its table of row counts, which is where ReadPlanes starts. ReadPixels
// chooses an output form, has ReadPlanes interleave the samples and converts them inside the same
// buffer. The dimension and thumbnail calls stop after the resources, which stay in PsdOperation
// for the resource parser. Errors travel in the operation's code, and the first failing step ends
// the chain.
struct PsdHeader {
    uint16_t channels = 0;
    uint32_t height = 0, width = 0;
    uint16_t depth = 0, mode = 0;
};

// Values as they stand in the header's mode word. GetPSDDimsImpl reports a mode that is not listed
// here unchanged, while ReadPixels refuses it.
enum PsdMode : uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

// The one read of this reader: a short read records 3.
bool Get(uint32_t& code, CRGIO* s, void* p, uint32_t n)
{
    if (s->ReadExact(p, n)) return true;
    code = kRgReadFailure;
    return false;
}

// PSD numbers are stored high byte first, so the value is built by shifts and does not depend on
// the host's byte order: bytes 01 2C give 300.
bool Get16(uint32_t& code, CRGIO* s, uint16_t& v)
{
    uint8_t b[2];
    if (!Get(code, s, b, 2)) return false;
    v = uint16_t(b[0] << 8 | b[1]);
    return true;
}

bool Get32(uint32_t& code, CRGIO* s, uint32_t& v)
{
    uint8_t b[4];
    if (!Get(code, s, b, 4)) return false;
    v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

// Skips n bytes (up to 4 GB) forward; 3 when the source cannot.
bool Skip(uint32_t& code, CRGIO* s, uint64_t n)
{
    while (n) {
        const uint32_t step = uint32_t(std::min<uint64_t>(n, 0x40000000u));
        if (!s->Seek(int32_t(step), 1)) {
            code = kRgReadFailure;
            return false;
        }
        n -= step;
    }
    return true;
}

// Bytes left in the source after its position (all of them when unknown).
uint64_t Remaining(CRGIO* s)
{
    uint32_t pos = 0, size = 0;
    if (!s->GetPos(pos) || !s->GetSize(size)) return ~uint64_t(0);
    return size > pos ? size - pos : 0;
}

// Consumes the 26 header bytes, with height stored before width. Only the signature and version
// are judged here. Channels, depth, mode and dimensions come back unchecked, so each caller must
// test what it relies on.
bool ReadHeader(uint32_t& code, CRGIO* s, PsdHeader& h)
{
    uint8_t sig[4] = {};
    uint16_t version = 0;
    uint8_t reserved[6];
    // A source with fewer than four bytes is a read failure, while four wrong bytes mean the data
    // is not a PSD, so the two cases keep different codes.
    if (s->Read(sig, 4) != 4) {
        code = kRgReadFailure;
        return false;
    }
    if (std::memcmp(sig, "8BPS", 4) != 0) {
        code = kRgNotPsd;
        return false;
    }
    if (!Get16(code, s, version)) return false;
    if (version != 1) {
        code = kRgNotPsd;
        return false;
    }
    return Get(code, s, reserved, 6) && Get16(code, s, h.channels) && Get32(code, s, h.height) &&
           Get32(code, s, h.width) && Get16(code, s, h.depth) && Get16(code, s, h.mode);
}

// Palette entries take four bytes in the order blue, green, red, zero, which makes 1024 bytes for
// 256 entries.
void GreyRamp(uint8_t* pal)
{
    for (int i = 0; i < 256; ++i) {
        pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = uint8_t(i);
        pal[i * 4 + 3] = 0;
    }
}

// The colour-mode data: into the palette when one is given, else skipped.
bool ReadColourModeData(uint32_t& code, CRGIO* s, const PsdHeader& h, uint8_t* pal)
{
    uint32_t length = 0;
    if (!Get32(code, s, length)) return false;
    // The palette is built even when the caller passes none, so both cases consume the same bytes.
    // A given buffer must hold 1024 bytes, as it is cleared in full.
    uint8_t local[1024];
    uint8_t* p = pal ? pal : local;
    std::memset(p, 0, 1024);
    // In bitmap mode entry 0 becomes white and entry 1 stays black from the clearing above.
    if (h.mode == kBitmap) {
        p[0] = p[1] = p[2] = 255;
    } else if (h.mode == kGrey || h.mode == kIndexed || h.mode == kDuotone) {
        GreyRamp(p);
    }
    // Whatever is not taken as a table must still be skipped, or the next length would be read
    // from the wrong place. Duotone data is skipped whole, so that mode keeps the grey ramp.
    uint64_t skip = length;
    // A table shorter than 768 bytes would make the read run into the next section: it is skipped instead.
    if ((h.mode == kGrey || h.mode == kIndexed) && length >= 768) {
        uint8_t rgb[768];
        if (!Get(code, s, rgb, 768)) return false;
        // The file holds 256 reds, then 256 greens, then 256 blues. Entry 5 takes its red from
        // byte 5, green from 261 and blue from 517, and stores them as blue, green, red.
        for (int i = 0; i < 256; ++i) {
            p[i * 4 + 2] = rgb[i];
            p[i * 4 + 1] = rgb[256 + i];
            p[i * 4] = rgb[512 + i];
        }
        skip = length - 768;
    }
    return Skip(code, s, skip);
}

// Colour-mode data, image resources (kept), layers (skipped) and the compression word.
bool ReadSections(PsdOperation& op, CRGIO* s, const PsdHeader& h, uint8_t* pal, uint16_t* compression)
{
    if (!ReadColourModeData(op.code, s, h, pal)) return false;
    uint32_t length = 0;
    if (!Get32(op.code, s, length)) return false;
    if (length >= 1) {
        // The length is compared with the bytes left before the vector grows, so a damaged length
        // field cannot cause a huge allocation when the size of the source is known.
        if (length > Remaining(s)) {
            op.code = kRgReadFailure;
            return false;
        }
        try {
            op.resources.resize(length);
        } catch (const std::bad_alloc&) {
            op.code = kRgOutOfMemory;
            return false;
        }
        if (!Get(op.code, s, op.resources.data(), length)) return false;
    }
    // Callers that need only the header and resources pass null and never touch the layer section,
    // so a fault further on does not fail them.
    if (!compression) return true;
    if (!Get32(op.code, s, length) || !Skip(op.code, s, length) || !Get16(op.code, s, *compression)) return false;
    // Word 0 means raw rows and 1 means PackBits. ReadPlanes treats each value other than 0 as
    // PackBits, so it depends on this check.
    if (*compression > 1) {
        op.code = kRgReadFailure;
        return false;
    }
    return true;
}

// The resolution resource 1005 into the record; a parse failure keeps the dimensions.
void ApplyResolution(PsdOperation& op, ResolutionInfo* res)
{
    if (!res || op.resources.empty()) return;
    PsdResourceManager m;
    const std::vector<uint16_t> wanted = {kPsdResourceResolution};
    if (!m.ParseBlock(op.resources.data(), op.resources.size(), 0, &wanted)) {
        op.code = m.error;
        return;
    }
    const PsdResource* r = m.list.empty() ? nullptr : m.list.front().get();
    if (!r || r->DataPartSize() < 16) return;
    const uint8_t* d = r->DataPart();
    auto word = [&](int i) { return uint16_t(d[i * 2] << 8 | d[i * 2 + 1]); };
    // The resolutions are signed whole numbers from words 0 and 4. The fraction words 1 and 5 are
    // not used, so a stored 72.5 gives 72.
    double x = int16_t(word(0)), y = int16_t(word(4));
    const uint16_t hu = word(2), vu = word(6);
    uint32_t unit = 0;
    if (hu == 1) {
        unit = 1;
        if (vu == 2) y = double(int64_t(y * 0.39370079));
    } else if (hu == 2) {
        unit = 2;
    }
    *res = ResolutionInfo{x, y, unit};
}

// Reads planes 0..planes-1 into interleaved samples: out[(y * w + x) * spp + c]. sampleBytes 1 keeps
// the high byte of 16-bit samples, 2 stores host-order words; 1-bit rows give 0 or 1.
void ReadPlanes(PsdOperation& op, CRGIO* s, const PsdHeader& h, uint16_t compression, uint32_t planes, uint32_t spp,
                uint32_t sampleBytes, uint8_t* out, uint32_t progressTotal)
{
    const uint64_t w = h.width;
    // One-bit rows are padded to whole bytes: a width of 10 takes 2 bytes at depth 1, 10 at depth
    // 8 and 20 at depth 16.
    const uint64_t rowBytes = h.depth == 1 ? (w + 7) / 8 : w * (h.depth / 8);
    std::vector<uint16_t> counts;
    std::vector<uint8_t> packed, row;
    try {
        row.resize(size_t(rowBytes));
        if (compression == 1) {
            // The count table covers each channel in the file, not just the planes wanted, and
            // stands before all pixel data. It must be read whole even when fewer planes are
            // decoded.
            const uint64_t n = uint64_t(h.channels) * h.height;
            if (n * 2 > Remaining(s)) {
                op.code = kRgReadFailure;
                return;
            }
            counts.resize(size_t(n));
            std::vector<uint8_t> raw(size_t(n * 2));
            if (!Get(op.code, s, raw.data(), uint32_t(raw.size()))) return;
            int32_t largest = 0;
            for (size_t i = 0; i < counts.size(); ++i) {
                const int16_t c = int16_t(raw[i * 2] << 8 | raw[i * 2 + 1]);
                // Counts are read as signed words, so a row can hold at most 32767 packed bytes
                // and anything higher is refused.
                if (c < 0) {
                    op.code = kRgReadFailure;
                    return;
                }
                counts[i] = uint16_t(c);
                largest = std::max<int32_t>(largest, c);
            }
            // One buffer sized for the longest row serves them all. The extra byte keeps it from
            // being empty when each count is 0.
            packed.resize(size_t(largest) + 1);
        }
    } catch (const std::bad_alloc&) {
        op.code = kRgOutOfMemory;
        return;
    }
    // The file stores complete planes one after another, so the channel is the outer loop and the
    // source is read strictly forward.
    for (uint32_t c = 0; c < planes; ++c)
        for (uint32_t y = 0; y < h.height; ++y) {
            if (compression == 0) {
                if (!Get(op.code, s, row.data(), uint32_t(rowBytes))) return;
            } else {
                const uint32_t n = counts[size_t(c) * h.height + y];
                // The whole packed row is read before decoding. Decoding may stop early once the
                // row is full, yet the source already stands at the next row.
                if (n && !Get(op.code, s, packed.data(), n)) return;
                // PackBits: never beyond the row's count or the row's width.
                uint32_t i = 0;
                uint64_t o = 0;
                while (o < rowBytes && i < n) {
                    const int8_t hb = int8_t(packed[i++]);
                    // A control byte of 0 or more announces that many plus one literal bytes. A
                    // negative one repeats the next byte 1 - hb times, and -128 does nothing. For
                    // example, FE 07 01 05 06 unpacks to 07 07 07 05 06.
                    if (hb >= 0) {
                        const uint32_t len = uint32_t(hb) + 1;
                        if (i + len > n) {
                            op.code = kRgReadFailure;
                            return;
                        }
                        // A run longer than the room left in the row is cut, but the input index
                        // still moves past the full literal run.
                        const uint64_t take = std::min<uint64_t>(len, rowBytes - o);
                        std::memcpy(&row[size_t(o)], &packed[i], size_t(take));
                        o += take;
                        i += len;
                    } else if (hb != -128) {
                        if (i >= n) {
                            op.code = kRgReadFailure;
                            return;
                        }
                        const uint64_t take = std::min<uint64_t>(uint64_t(1 - hb), rowBytes - o);
                        std::memset(&row[size_t(o)], packed[i++], size_t(take));
                        o += take;
                    }
                }
            }
            // Start of this channel in the interleaved row. With width 4, 3 samples per pixel and
            // one byte each, channel 2 of row 1 starts at byte 14 and then advances by 3.
            uint8_t* dst = out + (uint64_t(y) * w * spp + c) * sampleBytes;
            for (uint64_t x = 0; x < w; ++x) {
                uint8_t* d = dst + x * spp * sampleBytes;
                if (h.depth == 1) {
                    *d = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
                } else if (h.depth == 8) {
                    *d = row[size_t(x)];
                } else if (sampleBytes == 1) {
                    *d = row[size_t(x * 2)];
                } else {
                    // File words are high byte first, and the result is stored as a host word. The
                    // copy avoids a 16-bit store through a byte pointer.
                    const uint16_t v = uint16_t(row[size_t(x * 2)] << 8 | row[size_t(x * 2 + 1)]);
                    std::memcpy(d, &v, 2);
                }
            }
            // Rows are counted across all planes. With height 100, row 0 of plane 2 reports 201. A
            // false return ends the reading at this row.
            if (!ReportProgress(op.code, c * h.height + y + 1, progressTotal)) return;
        }
}

// Settles the output form from bitDepth, colour mode, file depth and compression before anything
// is allocated, then reads and converts. The source must stand at the start of the file.
void* ReadPixels(PsdOperation& op, CRGIO* s, uint32_t* width, uint32_t* height, uint32_t bitDepth, uint8_t* palette,
                 uint32_t flags)
{
    PsdHeader h;
    if (!ReadHeader(op.code, s, h)) return nullptr;
    // This comes before the sections are read because ReadPlanes divides the depth by 8 and knows
    // only these three layouts.
    if (h.depth != 1 && h.depth != 8 && h.depth != 16) {
        op.code = kRgPsdDepthMode;
        return nullptr;
    }
    uint8_t pal[1024];
    uint16_t compression = 0;
    if (!ReadSections(op, s, h, pal, &compression)) return nullptr;
    const uint16_t m = h.mode;
    const bool paletted = m == kGrey || m == kIndexed || m == kDuotone;
    // PackBits data with 16-bit samples is refused in the paletted, RGB and CMYK branches below,
    // each with its own code.
    const bool packed16 = h.depth == 16 && compression == 1;
    uint32_t planes = 0, spp = 0, sampleBytes = 1;
    enum { kIndices, kPaletteRgb, kRgbOut, kCmykToRgb, kCmykKeep, kWords, kCmykWords } form;
    if (bitDepth == 8) {
        // Bitmap files deliver one byte per pixel holding 0 or 1, to be used with the two-colour
        // palette set after the read.
        if (m == kBitmap) {
            planes = spp = 1;
            form = kIndices;
        } else if (paletted) {
            if (h.depth == 1) {
                op.code = kRgPsdDepthMode;
                return nullptr;
            }
            if (packed16) {
                op.code = m == kGrey ? kRgNotPsd : kRgOperationFailed;
                return nullptr;
            }
            planes = spp = 1;
            form = kIndices;
        } else {
            op.code = kRgPsdDepthMode;
            return nullptr;
        }
    } else if (bitDepth == 24 || bitDepth == 32) {
        if (packed16) {
            op.code = kRgNotPsd;
            return nullptr;
        }
        if (m == kBitmap || paletted) {
            if (paletted && h.depth == 1) {
                op.code = kRgPsdDepthMode;
                return nullptr;
            }
            planes = spp = 1;
            form = kPaletteRgb;
        } else if (m == kRgb) {
            planes = spp = 3;
            form = kRgbOut;
        } else if (m == kCmyk) {
            if (h.channels < 4) {
                op.code = kRgBadParameter;
                return nullptr;
            }
            if (flags & kPsdReadKeepCmyk) {
                planes = 4;
                spp = 4;
                form = kCmykKeep;
            } else {
                planes = spp = 4;
                form = kCmykToRgb;
            }
        } else {
            op.code = kRgPsdDepthMode;
            return nullptr;
        }
    } else if (bitDepth == 48 || bitDepth == 64) {
        if (m != kGrey && m != kRgb && m != kCmyk) {
            op.code = kRgPsdDepthMode;
            return nullptr;
        }
        if (h.depth != 16) {
            op.code = kRgBadParameter;
            return nullptr;
        }
        if (compression == 1) {
            op.code = kRgNotPsd;
            return nullptr;
        }
        sampleBytes = 2;
        if (m == kGrey) {
            // Grey at 48 or 64 bits delivers as many words per pixel as the file has channels, so
            // the pixel size follows the file and not bitDepth.
            planes = spp = h.channels;
            form = kWords;
        } else if (m == kRgb) {
            spp = bitDepth == 48 ? 3 : 4;
            // Channels beyond the requested pixel are ignored: a five-channel RGB file at 64 bits
            // reads its first four planes.
            planes = std::min<uint32_t>(spp, h.channels);
            form = kWords;
        } else {
            if (h.channels < 4) {
                op.code = kRgBadParameter;
                return nullptr;
            }
            // Extra channels are read along with the first four. The conversion to RGB drops them,
            // while kWords keeps them in each pixel.
            planes = spp = h.channels;
            form = (flags & kPsdReadKeepCmyk) ? kWords : kCmykWords;
        }
    } else {
        op.code = kRgBadParameter;
        return nullptr;
    }
    // Catches files whose mode promises more planes than they hold, such as RGB with one channel,
    // and empty images. Past this point the pixel count is at least 1.
    if (planes == 0 || planes > h.channels || h.width == 0 || h.height == 0) {
        op.code = kRgNotPsd;
        return nullptr;
    }
    const uint64_t pixels = uint64_t(h.width) * h.height;
    // The intermediate (file samples) and the delivered layout share one buffer when they can.
    CRGOutBufAllocator out;
    // Conversion changes the samples per pixel, so the buffer takes the larger of the two sizes.
    // For 100 pixels, palette to RGB grows from 100 to 300 bytes, while CMYK to RGB shrinks from
    // 400 to 300.
    const uint64_t outSpp = form == kPaletteRgb || form == kCmykToRgb ? 3 : form == kCmykWords ? 3 : spp;
    const uint64_t working = pixels * spp * sampleBytes, delivered = pixels * outSpp * sampleBytes;
    if (!out.Alloc(std::max(working, delivered))) {
        op.code = kRgOutOfMemory;
        return nullptr;
    }
    auto* buf = static_cast<uint8_t*>(out.GetBuffer());
    *width = h.width;
    *height = h.height;
    const uint32_t total = uint32_t(std::min<uint64_t>(uint64_t(planes) * h.height, 0xFFFFFFFFu));
    // A failure here does not end the call. The conversion still runs and the buffer is returned
    // with op.code set, so callers must look at the code as well as the pointer.
    ReadPlanes(op, s, h, compression, planes, spp, sampleBytes, buf, total);
    if (palette && bitDepth == 8) std::memcpy(palette, pal, 1024);
    // Bitmap mode replaces the copied table: entry 0 is 255 in all four bytes, the fourth
    // included, and the other entries are zero.
    if (m == kBitmap && palette && bitDepth == 8) {
        std::memset(palette, 0, 1024);
        palette[0] = palette[1] = palette[2] = palette[3] = 255;
    }
    switch (form) {
    case kPaletteRgb:
        // In place from the end: index i becomes three bytes at 3i.
        for (uint64_t i = pixels; i-- > 0;) {
            const uint8_t v = buf[i];
            const uint8_t* e = m == kBitmap ? (v ? pal + 4 : pal) : pal + v * 4;
            // The table is in blue, green, red order, so it is turned round to deliver red first.
            uint8_t rgb[3] = {e[2], e[1], e[0]};
            if (m == kBitmap) rgb[0] = rgb[1] = rgb[2] = v ? 0 : 255;
            std::memcpy(buf + i * 3, rgb, 3);
        }
        break;
    case kCmykToRgb:
        // Here the output is shorter than the input, so a forward loop works in place: pixel i
        // reads from 4i and writes at 3i.
        for (uint64_t i = 0; i < pixels; ++i) {
            const uint8_t* p = buf + i * 4;
            // PSD stores CMYK inverted, 255 meaning no ink, so multiplying by the black sample
            // darkens. A sample of 200 with black 128 gives 25600 / 255 = 100, and black 0 gives
            // 0.
            const uint32_t k = p[3];
            const uint8_t rgb[3] = {uint8_t(p[0] * k / 255), uint8_t(p[1] * k / 255), uint8_t(p[2] * k / 255)};
            std::memcpy(buf + i * 3, rgb, 3);
        }
        break;
    case kCmykWords:
        for (uint64_t i = 0; i < pixels; ++i) {
            uint16_t p[4];
            std::memcpy(p, buf + i * spp * 2, 8);
            // The same product in 16 bits. The largest, 65535 times 65535, still fits in 32
            // unsigned bits, so the widening cast is needed. A sample of 40000 with black 32768
            // gives 20000.
            const uint16_t rgb[3] = {uint16_t(uint32_t(p[0]) * p[3] / 65535), uint16_t(uint32_t(p[1]) * p[3] / 65535),
                                     uint16_t(uint32_t(p[2]) * p[3] / 65535)};
            std::memcpy(buf + i * 6, rgb, 6);
        }
        break;
    default: break;
    }
    // From here the buffer belongs to the caller.
    out.Detach();
    return buf;
}

}  // namespace

// Bits per pixel is channels times depth, so a four-channel 16-bit file reports 64. The resolution
// record is optional, the other outputs are required.
bool GetPSDDimsImpl(PsdOperation& op, CRGIO* s, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                    uint32_t* colourMode, ResolutionInfo* resolution)
{
    if (!width || !height || !bitsPerPixel || !colourMode) {
        op.code = kRgBadParameter;
        return false;
    }
    PsdHeader h;
    if (!ReadHeader(op.code, s, h) || !ReadSections(op, s, h, nullptr, nullptr)) return false;
    *width = h.width;
    *height = h.height;
    *bitsPerPixel = uint32_t(h.channels) * h.depth;
    *colourMode = h.mode;
    // Runs after the dimensions are stored. When the resources cannot be parsed, the call still
    // returns true but op.code holds the parser's error.
    ApplyResolution(op, resolution);
    return true;
}

// The count is cleared before the other checks, so a failure after that point reports 0 entries.
// Success reports 256 even for a bitmap file, and the palette buffer must hold 1024 bytes.
bool GetPSDPaletteImpl(PsdOperation& op, CRGIO* s, uint32_t* count, uint8_t* palette)
{
    if (!count) {
        op.code = kRgBadParameter;
        return false;
    }
    *count = 0;
    if (!palette) {
        op.code = kRgBadParameter;
        return false;
    }
    PsdHeader h;
    if (!ReadHeader(op.code, s, h)) return false;
    if (h.depth != 1 && h.depth != 8) {
        op.code = kRgPsdDepthMode;
        return false;
    }
    // Lets through bitmap, grey, indexed and duotone, the modes for which ReadColourModeData
    // builds a table.
    if (h.mode >= 3 && h.mode != kDuotone) {
        op.code = kRgNoPalette;
        return false;
    }
    if (!ReadColourModeData(op.code, s, h, palette)) return false;
    *count = 256;
    return true;
}

void* ReadPSDImpl(PsdOperation& op, CRGIO* s, uint32_t* width, uint32_t* height, uint32_t bitDepth, uint8_t* palette,
                  uint32_t flags)
{
    if (!width || !height) {
        op.code = kRgBadParameter;
        return nullptr;
    }
    // Without the DIB flag the pixels go out as ReadPixels lays them out. With it, bitDepth and
    // the caller's palette are not used: the depth follows the colour mode and the table goes into
    // the DIB.
    if (!(flags & kPsdReadDib)) return ReadPixels(op, s, width, height, bitDepth, palette, flags);
    uint32_t w, h, bpp, mode;
    if (!GetPSDDimsImpl(op, s, &w, &h, &bpp, &mode, nullptr)) return nullptr;
    // ReadPixels parses the header again, so the source has to return to its start after the
    // dimension pass.
    if (!s->Rewind()) {
        op.code = kRgReadFailure;
        return nullptr;
    }
    uint32_t depth = 0;
    if (mode == kBitmap || mode == kGrey || mode == kIndexed || mode == kDuotone) depth = 8;
    else if (mode == kRgb) depth = 24;
    else if (mode == kCmyk) depth = (flags & kPsdReadKeepCmyk) ? 32 : 24;
    else {
        op.code = kRgNotPsd;
        return nullptr;
    }
    // The intermediate comes from global memory whatever the caller's allocator is.
    ThreadState* ts = GetThreadState();
    RGReadAllocCallback saved = ts ? ts->readAlloc : nullptr;
    // The callback is taken out for this one read and put back before any return, so the DIB
    // allocated later goes through the caller's allocator again.
    if (ts) ts->readAlloc = nullptr;
    uint8_t pal[1024] = {};
    void* pixels = ReadPixels(op, s, width, height, depth, pal, flags & kPsdReadKeepCmyk);
    if (ts) ts->readAlloc = saved;
    if (!pixels) return nullptr;
    // The read code is kept apart from the conversion code c, because a partly read image is still
    // turned into a DIB and the read error must win at the end.
    const uint32_t readCode = op.code;
    uint32_t c = 0;
    const uint32_t size = GetRGDIBSizeImpl(c, *width, *height, depth, depth == 8 ? 256 : 0);
    CRGOutBufAllocator out;
    void* dib = nullptr;
    if (size && out.Alloc(size)) {
        const auto* table = reinterpret_cast<const RGBQuad*>(pal);
        if (depth == 8) dib = Convert8BitToDIBImpl(c, static_cast<uint8_t*>(pixels), *width, *height, *width, 256, 8, table, out.GetBuffer());
        else if (depth == 24) dib = RGBToDIBImpl(c, static_cast<uint8_t*>(pixels), *width, *height, *width * 3, out.GetBuffer(), 0);
        else dib = RGBAToDIBImpl(c, static_cast<uint8_t*>(pixels), *width, *height, *width * 4, out.GetBuffer());
        if (dib) out.Detach();
        else out.Free();
    } else if (!c) {
        c = kRgOutOfMemory;
    }
    // The intermediate is released whether or not the conversion worked. This call matches only
    // because the callback was disabled during the read.
    plat::GlobalFreeBlock(pixels);
    op.code = readCode ? readCode : c;
    return dib;
}

// Returns a copy of the stored thumbnail bytes, without decoding them, and describes them in info.
void* GetPSDThumbnailImpl(PsdOperation& op, CRGIO* s, PsdThumbnailInfo* info, uint32_t)
{
    if (!info) {
        op.code = kRgBadParameter;
        return nullptr;
    }
    PsdHeader h;
    if (!ReadHeader(op.code, s, h) || !ReadSections(op, s, h, nullptr, nullptr)) return nullptr;
    if (op.resources.empty()) {
        op.code = kRgPsdResourceMissing;
        return nullptr;
    }
    PsdResourceManager m;
    const std::vector<uint16_t> wanted = {kPsdResourceThumbnailOld, kPsdResourceThumbnail};
    if (!m.ParseBlock(op.resources.data(), op.resources.size(), 0, &wanted)) {
        op.code = m.error;
        return nullptr;
    }
    const PsdResource* r = nullptr;
    uint32_t kind = 0;
    // The search follows the order of wanted, not of the file, so the old resource wins when both
    // exist. The kind is 0 for the old one and 1 for the other.
    for (uint16_t id : wanted) {
        for (auto& x : m.list)
            if (x->id == id) {
                r = x.get();
                break;
            }
        if (r) break;
        ++kind;
    }
    // The thumbnail data starts with a 28-byte header, and the fields below read up to its last
    // byte. The check also keeps the later subtraction of 28 from wrapping.
    if (!r || r->DataPartSize() < 28) {
        op.code = kRgPsdResourceMissing;
        return nullptr;
    }
    const uint8_t* d = r->DataPart();
    auto be32 = [&](int i) { return uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16 | uint32_t(d[i + 2]) << 8 | d[i + 3]; };
    info->resourceKind = kind;
    info->format = be32(0);
    info->width = be32(4);
    info->height = be32(8);
    info->widthBytes = be32(12);
    info->totalSize = be32(16);
    info->compressedSize = be32(20);
    info->bitsPerPixel = uint16_t(d[24] << 8 | d[25]);
    info->planes = uint16_t(d[26] << 8 | d[27]);
    // The copy stays inside the resource: a larger stored size is cut to what is there.
    const uint64_t available = r->DataPartSize() - 28;
    // A stored size of 5000 in a resource of 3028 bytes becomes 3000, and info reports that
    // reduced size.
    const uint64_t n = std::min<uint64_t>(info->compressedSize, available);
    info->compressedSize = uint32_t(n);
    CRGOutBufAllocator out;
    if (!n || !out.Alloc(n)) {
        op.code = n ? kRgOutOfMemory : kRgPsdResourceMissing;
        return nullptr;
    }
    std::memcpy(out.GetBuffer(), d + 28, size_t(n));
    void* b = out.GetBuffer();
    out.Detach();
    return b;
}

}  // namespace Rastergem

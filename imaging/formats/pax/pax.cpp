// PAX images: whole images and row by row, 8-bit palette and 24-bit RGB
// (16-bit rows through the row writer), with the thread's ID, texts and tags.
#include <cstring>
#include <memory>

#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/handles.h"
#include "formats/common/format_io.h"
#include "formats/common/input_tags.h"
#include "formats/pax/pickaxe.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

// Turns the container's codes into the library's. Codes 1 to 5 pass through unchanged, the four
// container codes get values of their own, and success, 0, falls to the default.
uint32_t MapCode(uint32_t c)
{
    switch (c) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return c;
    case kPaxBadHeader: return kRgPaxHeader;
    case kPaxNotPax: return kRgNotPax;
    case kPaxDeflate: return kRgDeflate;
    case kPaxInflate: return kRgInflate;
    default: return 0;
    }
}

// The user pointer is the CRGIO given to SetInput or SetOutput. The container keeps it as a plain
// pointer, so the manager must outlive the reader or writer that uses it.
bool ReadFromManager(void* data, uint32_t n, void* user) { return static_cast<CRGIO*>(user)->ReadExact(data, n); }
bool WriteToManager(const void* data, uint32_t n, void* user) { return static_cast<CRGIO*>(user)->WriteBytes(data, n); }

// The tag's code as text: its four bytes up to the first NUL.
std::string CodeText(uint32_t code)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first: 0x00434241 gives "ABC".
        const char c = char(code >> (8 * i));
        if (!c) break;
        s += c;
    }
    return s;
}

// The reverse of CodeText: "ABC" gives 0x00434241, and text after the fourth character is dropped.
// The cast through uint8_t keeps a character above 0x7F from spreading its sign into the higher
// bytes.
uint32_t TextCode(const std::string& text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < text.size(); ++i) code |= uint32_t(uint8_t(text[i])) << (8 * i);
    return code;
}

// State of one open reader, used for a whole image as well as row by row. src is borrowed, not
// owned; row holds one decoded row in the file's own pixel type before it is copied or converted.
struct PaxReadHandle {
    CRGIO* src = nullptr;
    CPickAxeRead reader;
    std::vector<uint8_t> row;
    uint32_t colours = 0, pixelType = 0, width = 0, height = 0;
};

// State of one open writer. rowsWritten is the index of the next row, so rows must arrive in file
// order; scratch holds a row while its red and blue are exchanged.
struct PaxWriteHandle {
    CRGIO* dest = nullptr;
    CPickAxeWrite writer;
    std::vector<uint8_t> scratch;
    uint32_t bytesPerPixel = 0, rowsWritten = 0, width = 0;
    uint8_t swap = 0;
};

// Opens a PAX file for reading; null with code set on failure. palette (bitDepth 8):
// 256 entries {blue, green, red, 0}.
std::unique_ptr<PaxReadHandle> OpenRead(uint32_t& code, ThreadState& ts, CRGIO& src, uint32_t bitDepth,
                                        uint8_t* palette, const char* password)
{
    // Cleared before anything can fail, so a failed open does not leave the tags of an earlier
    // file. The ID and texts are replaced only at the very end and keep their earlier values on
    // failure.
    ts.pax.paxInputTags.Clear();
    auto h = std::make_unique<PaxReadHandle>();
    h->src = &src;
    CBlockKey key;
    // OpenWrite asks for the short key form too; both sides must agree or the header cannot be
    // deciphered.
    key.SetPassword(password, true);
    CPickAxeRead& r = h->reader;
    r.SetKey(key);
    r.SetInput(ReadFromManager, &src);
    uint8_t stored[256 * 4] = {};
    // The file is read strictly forward, ID first and then the header, and the key must be set by
    // now because ReadHeader deciphers with it.
    uint32_t c = r.ReadID();
    if (!c) c = r.ReadHeader();
    if (!c) c = r.GetImage(h->width, h->height, h->pixelType, h->colours, stored);
    if (c) return code = MapCode(c), nullptr;
    if (bitDepth == 8) {
        // Only a missing buffer is refused here. An RGB image opened with bitDepth 8 passes with a
        // cleared palette, so callers that need palette pixels check pixelType themselves.
        if (!palette) return code = kRgNoPalette, nullptr;
        std::memset(palette, 0, 1024);
        for (uint32_t i = 0; i < h->colours && i < 256; ++i) {
            // The file stores red, green, blue; the caller gets blue first, so entries 0 and 2
            // trade places. The memset leaves the fourth byte and unused entries at zero.
            palette[i * 4] = stored[i * 4 + 2];
            palette[i * 4 + 1] = stored[i * 4 + 1];
            palette[i * 4 + 2] = stored[i * 4];
        }
    }
    // Tags are handed to the thread's state so that they can be fetched after the reader is gone.
    // A tag that cannot be stored ends the list, but the image is still opened.
    for (size_t i = 0; i < r.TagCount(); ++i) {
        const PaxTag* t = r.GetTag(i);
        auto tag = std::make_unique<CFileDataTag>();
        tag->code = t->code;
        tag->text = CodeText(t->code);
        // The file records only the padded length, so a tag added with 5 bytes comes back with 8,
        // the last three being zero.
        if (!tag->data.Assign(t->data.data(), t->data.size())) break;
        // The list owns the tag from here, also when it cannot take it.
        if (!ts.pax.paxInputTags.Add(tag.release())) break;
        DebugBreakHook(0, "RGLib : Read PAX marker\n");
    }
    if ((c = r.InitDecompression())) return code = MapCode(c), nullptr;
    // Three bytes per pixel is enough for each pixel type, since a decoded row takes pixelType
    // bytes per pixel and pixelType is at most 3.
    h->row.assign(size_t(h->width) * 3, 0);
    std::memcpy(ts.pax.paxInputID, r.GetID().bytes, kPaxIdSize);
    ts.pax.paxInputText1 = r.GetText1();
    ts.pax.paxInputText2 = r.GetText2();
    return h;
}

// Decodes into h.row, then expands to three bytes per pixel in out, which must hold width * 3
// bytes. The conversion runs only after a good decode, so a failed row leaves out untouched.
uint32_t ReadRGBRow(PaxReadHandle& h, uint8_t* out)
{
    uint32_t decoded = 0;
    uint32_t c = h.reader.ReadRow(h.row.data(), decoded);
    if (!c) c = h.reader.ConvertRowToRGB(h.row.data(), out, h.width, h.pixelType);
    return MapCode(c);
}

std::unique_ptr<PaxWriteHandle> OpenWrite(uint32_t& code, ThreadState& ts, CRGIO& dest, uint32_t width,
                                          uint32_t height, const uint8_t* palette, uint32_t bitDepth,
                                          const char* password, uint32_t blockMode, uint32_t flags)
{
    // Mode 0 is also refused: the container keeps it for enciphering the header.
    if (blockMode < 1 || blockMode > 6) return code = kRgBadParameter, nullptr;
    const uint32_t pixelType = bitDepth / 8;
    auto h = std::make_unique<PaxWriteHandle>();
    h->dest = &dest;
    h->width = width;
    h->bytesPerPixel = pixelType == 1 ? 1 : 3;
    // Flag 8 says that the caller's rows are blue first; the file wants red first.
    h->swap = (flags & 8) ? 1 : 0;
    CPickAxeWrite& w = h->writer;
    CBlockKey key;
    key.SetPassword(password, true);
    w.SetKey(key);
    // The ID, texts and tags come from the thread's state and are not cleared here, so they also
    // go into the next file written by this thread unless they are changed in between.
    CPickAxeID id;
    id.SetBytes(ts.pax.paxOutputID);
    w.SetID(id);
    w.SetText1(ts.pax.paxOutputText1.c_str());
    w.SetText2(ts.pax.paxOutputText2.c_str());
    for (const CFileDataTag* t : ts.pax.paxOutputTags)
        if (!t->data.Empty()) w.AddTag(TextCode(t->text), uint32_t(t->data.Count()), t->data.Data());
    uint8_t stored[256 * 4] = {};
    uint32_t colours = 0;
    if (pixelType == 1) {
        if (!palette) return code = kRgBadParameter, nullptr;
        for (int i = 0; i < 256; ++i) {
            // The caller's blue-first entries are turned into the file's red-first order, the
            // mirror of the exchange in OpenRead.
            stored[i * 4] = palette[i * 4 + 2];
            stored[i * 4 + 1] = palette[i * 4 + 1];
            stored[i * 4 + 2] = palette[i * 4];
        }
        // The caller passes no count, so the full 256 entries are stored and the buffer must hold
        // 1024 bytes.
        colours = 256;
    }
    h->scratch.assign(size_t(h->bytesPerPixel) * width, 0);
    // SetImage comes before the header and the compressor, which both use its sizes, and SetOutput
    // must precede WriteID, because Put fails without a callback. The ID and header therefore
    // reach the destination at opening, before any row.
    uint32_t c = w.SetImage(width, height, pixelType, colours, stored);
    if (!c) c = w.SetBlockMode(blockMode);
    w.SetOutput(WriteToManager, &dest);
    if (!c) c = w.WriteID();
    if (!c) c = w.WriteHeader();
    if (!c) c = w.InitCompression();
    if (c) return code = MapCode(c), nullptr;
    return h;
}

uint32_t WriteRow(PaxWriteHandle& h, const uint8_t* row)
{
    const uint8_t* data = row;
    if (h.swap && h.bytesPerPixel == 3) {
        // The exchange is done on a copy because the row belongs to the caller and is const.
        std::memcpy(h.scratch.data(), row, h.scratch.size());
        SwapRedBlue24(h.scratch.data(), h.width, 1);
        data = h.scratch.data();
    }
    // The index moves on even when the write fails. CPickAxeWrite::WriteRow refuses an index at or
    // past the height.
    return MapCode(h.writer.WriteRow(h.rowsWritten++, data));
}

void* ReadImage(uint32_t& code, ThreadState& ts, CRGIO& src, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                uint8_t* palette, const char* password, uint32_t flags)
{
    *width = *height = 0;
    auto h = OpenRead(code, ts, src, bitDepth, palette, password);
    if (!h) return nullptr;
    // Palette indexes cannot be made from RGB rows, so depth 8 needs a palette image. The other
    // way works: at depth 24, ReadRGBRow looks palette pixels up.
    if (bitDepth == 8 && h->pixelType != 1) return code = kRgNoPalette, nullptr;
    // Flag 2 asks for a DIB and flag 8 for padded rows alone. Both give padded rows with blue
    // first; without them a 24-bit row of 5 pixels takes exactly 15 bytes.
    const bool dib = flags & 2, padded = dib || (flags & 8);
    const uint64_t rowSize = padded ? fmt::PaddedRow(h->width, bitDepth) : uint64_t(bitDepth / 8) * h->width;
    fmt::ResultBlock out;
    if (!out.Allocate(code, h->width, h->height, rowSize, dib, bitDepth, bitDepth == 8 ? 256 : 0)) return nullptr;
    // OpenRead has already put the entries in blue, green, red, 0 order, which is the layout of a
    // DIB colour table.
    if (dib && bitDepth == 8) std::memcpy(out.ColourTable(), palette, 1024);
    *width = h->width;
    *height = h->height;
    for (uint32_t y = 0; y < h->height; ++y) {
        uint8_t* row = out.TopRow(y);
        uint32_t c;
        if (bitDepth == 8) {
            uint32_t decoded = 0;
            c = MapCode(h->reader.ReadRow(h->row.data(), decoded));
            // Decoding goes through h->row first, so a row that fails is not copied into the
            // result.
            if (!c) std::memcpy(row, h->row.data(), h->width);
        } else {
            c = ReadRGBRow(*h, row);
            if (!c && padded) SwapRedBlue24(row, h->width, 1);
        }
        // A bad row ends the loop but not the result: the block goes back with the rows read so
        // far, and code tells that something failed.
        if (c) {
            code = c;
            break;
        }
        if (!ReportProgress(code, y + 1, h->height)) break;
    }
    return out.Release();
}

uint32_t WriteImage(uint32_t& code, ThreadState& ts, CRGIO& dest, const uint8_t* pixels, uint32_t width,
                    uint32_t height, uint32_t rowStride, const char* password, uint32_t blockMode, uint32_t bitDepth,
                    const uint8_t* palette, uint32_t flags)
{
    auto h = OpenWrite(code, ts, dest, width, height, palette, bitDepth, password, blockMode, flags);
    if (!h) return 0;
    for (uint32_t y = 0; y < height; ++y) {
        // Flag 4 means the caller's rows are stored bottom up: with height 3, source rows 2, 1, 0
        // are written in that order.
        const uint32_t src = (flags & 4) ? height - 1 - y : y;
        // The product is formed in 64 bits because a large image passes 4 GB: a stride of 196605
        // bytes times row 65534 is about 12.9 billion.
        if (uint32_t c = WriteRow(*h, pixels + uint64_t(src) * rowStride)) {
            code = c;
            break;
        }
        if (!ReportProgress(code, y, height)) break;
    }
    h.reset();
    // A failed row or a stop from ReportProgress gives size 0, although the destination already
    // holds what was written before it.
    if (code) return 0;
    uint32_t size = 0;
    dest.GetSize(size);
    return size;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_MakePAXID(const char* text1, const char* text2, uint8_t* id)
{
    return RunExportBool("rg6_MakePAXID", [&](Frame& f) {
        if (!f.Require(text1) || !f.Require(text2) || !f.Require(id)) return;
        CPickAxeID made;
        // Make mixes in random bytes, so the same texts normally give a different ID at each call;
        // a caller who needs the ID again must keep it.
        made.Make(text1, text2);
        std::memcpy(id, made.bytes, kPaxIdSize);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetPAXOutputInfo(const char* text1, const char* text2, const uint8_t* id)
{
    return fmt::RunExportOnFailure("rg6_SetPAXOutputInfo", [&](Frame& f) {
        if (!f.Require(text1) || !f.Require(text2) || !f.Require(id)) return;
        // Kept for the thread until the next call; OpenWrite reads these values each time it
        // starts a file.
        f.state.pax.paxOutputText1 = text1;
        f.state.pax.paxOutputText2 = text2;
        std::memcpy(f.state.pax.paxOutputID, id, kPaxIdSize);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXInputInfo(char* text1, char* text2, uint8_t* id)
{
    return fmt::RunExportOnFailure("rg6_GetPAXInputInfo", [&](Frame& f) {
        if (!f.Require(text1) || !f.Require(text2) || !f.Require(id)) return;
        // strncpy fills the rest of the kPaxTextSize bytes with zeros, so both buffers must hold
        // at least that many, however short the text is.
        std::strncpy(text1, f.state.pax.paxInputText1.c_str(), kPaxTextSize);
        std::strncpy(text2, f.state.pax.paxInputText2.c_str(), kPaxTextSize);
        std::memcpy(id, f.state.pax.paxInputID, kPaxIdSize);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AddPAXOutputTag(const char* code, const void* data, uint32_t size)
{
    return RunExportBool("rg6_AddPAXOutputTag", [&](Frame& f) {
        if (!f.Require(code) || !f.Require(data) || !f.Check(size != 0, kRgBadParameter)) return;
        auto tag = std::make_unique<CFileDataTag>();
        // Reading stops at four characters or at a NUL, so a four-character code needs no
        // terminator.
        size_t n = 0;
        while (n < 4 && code[n]) ++n;
        tag->text.assign(code, n);
        if (!f.Check(tag->data.Assign(static_cast<const uint8_t*>(data), size), kRgBadParameter)) return;
        f.Check(f.state.pax.paxOutputTags.Add(tag.release()), kRgBadParameter);
    });
}

RG_EXPORT void RG_CALL _rg6_ClearPAXOutputTags(void)
{
    RunExport<void>("rg6_ClearPAXOutputTags", [&](Frame& f) { f.state.pax.paxOutputTags.Clear(); });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetPAXInputTagCount(void)
{
    // The list belongs to the last file this thread opened through OpenRead. GetPAXDims and
    // GetPAXPalette open files that way too and so replace it.
    return RunExport<uint32_t>("rg6_GetPAXInputTagCount",
                               [&](Frame& f) { return uint32_t(f.state.pax.paxInputTags.Size()); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXInputTag(uint32_t index, char* code, RGHGLOBAL* data, uint32_t* size)
{
    bool found = false;
    const RGBOOL ok = fmt::RunExportOnFailure("rg6_GetPAXInputTag", [&](Frame& f) {
        if (!f.Require(code) || !f.Require(data) || !f.Require(size)) return;
        const auto& tags = f.state.pax.paxInputTags;
        if (index < tags.Size()) {
            // The caller's buffer needs 5 bytes: up to four characters and a closing NUL. It is
            // left alone when the index is out of range.
            std::memset(code, 0, 5);
            std::memcpy(code, tags[index]->text.c_str(), tags[index]->text.size() < 4 ? tags[index]->text.size() : 4);
        }
        found = fmt::CopyInputTag(f.code, tags, index, data, size);
    });
    // Both are needed: ok covers the arguments and the error code, found tells whether a tag was
    // really copied.
    return ok && found;
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXID(RGManager source, uint8_t* id)
{
    return RunExportBool("rg6_GetPAXID", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(id)) return;
        CPickAxeRead r;
        r.SetInput(ReadFromManager, src);
        // The signature and ID are stored unenciphered, so no password is needed, and the thread's
        // input tags, texts and ID stay as they were.
        if (uint32_t c = r.ReadID()) return void(f.code = MapCode(c));
        std::memcpy(id, r.GetID().bytes, kPaxIdSize);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         const char* password)
{
    return RunExportBool("rg6_GetPAXDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height) || !f.Require(bitDepth)) return;
        // Depth 24 opens each pixel type without a palette buffer; the depth reported is the
        // file's own, 8, 16 or 24.
        auto h = OpenRead(f.code, f.state, *src, 24, nullptr, password);
        if (!h) return;
        *width = h->width;
        *height = h->height;
        *bitDepth = h->pixelType * 8;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXPalette(RGManager source, const char* password, uint32_t* count, uint8_t* palette)
{
    return RunExportBool("rg6_GetPAXPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(count)) return;
        *count = 0;
        auto h = OpenRead(f.code, f.state, *src, 8, palette, password);
        if (!h) return;
        // OpenRead accepts an RGB image at depth 8, so the type is checked here. By then the
        // caller's palette has been cleared, and count is still 0.
        if (!f.Check(h->pixelType == 1, kRgNoPalette)) return;
        *count = 256;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadPAX(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint8_t* palette, const char* password, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPAX", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        // Flags 2 and 8 exclude each other, as a DIB already has padded, blue-first rows.
        if (!f.Check((bitDepth == 8 || bitDepth == 24) && (flags & 10) != 10, kRgBadParameter)) return nullptr;
        return ReadImage(f.code, f.state, *src, width, height, bitDepth, palette, password, flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WritePAX(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, const char* password, uint32_t blockMode,
                                         uint32_t bitDepth, const uint8_t* palette, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WritePAX", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(pixels)) return 0;
        if (!f.Check(bitDepth == 8 || bitDepth == 24, kRgBadParameter)) return 0;
        return WriteImage(f.code, f.state, *dst, pixels, width, height, rowStride, password, blockMode, bitDepth,
                          palette, flags);
    });
}

RG_EXPORT RGPaxReader RG_CALL _rg6_InitReadPAXLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    uint32_t bitDepth, uint8_t* palette, const char* password)
{
    return RunExport<RGPaxReader>("rg6_InitReadPAXLines", [&](Frame& f) -> RGPaxReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        auto h = OpenRead(f.code, f.state, *src, bitDepth, palette, password);
        if (!h) return nullptr;
        *width = h->width;
        *height = h->height;
        // release() hands the reader over to the handle list, and the lambda gives ListHandle the
        // way to delete it.
        return fmt::ListHandle(f.code, HandleKind::PaxLineReader, h.release(), [](PaxReadHandle* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPAXLine(RGPaxReader reader, uint8_t* row, void* unused)
{
    (void)unused;
    return RunExportBool("rg6_ReadNextPAXLine", [&](Frame& f) {
        auto* h = LookupHandle<PaxReadHandle>(HandleKind::PaxLineReader, reader);
        if (!f.Check(h != nullptr && row != nullptr, kRgBadParameter)) return;
        // The manager may have been closed since the reader was made, and the reader's callback
        // would then use a dead pointer, so it is checked before each row.
        if (!f.Check(IsLiveValidManager(h->src), kRgInvalidManager)) return;
        // Rows come out as red, green, blue whatever bitDepth the reader was opened with, so row
        // needs width * 3 bytes.
        f.code = ReadRGBRow(*h, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPAXLines(RGPaxReader reader)
{
    return RunExportBool("rg6_DestroyReadPAXLines", [&](Frame& f) {
        // The handle leaves the list before the object is deleted. A second call with the same
        // value fails this check and does not delete twice.
        if (!f.Check(ReleaseHandle(HandleKind::PaxLineReader, reader), kRgBadParameter)) return;
        delete static_cast<PaxReadHandle*>(reader);
    });
}

RG_EXPORT RGPaxWriter RG_CALL _rg6_InitWritePAXLines(RGManager dest, uint32_t width, uint32_t height,
                                                     const uint8_t* palette, uint32_t bitDepth, const char* password,
                                                     uint32_t blockMode, uint32_t flags)
{
    return RunExport<RGPaxWriter>("rg6_InitWritePAXLines", [&](Frame& f) -> RGPaxWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        // Unlike WritePAX, this entry does not limit the depth to 8 or 24, so 16-bit rows can be
        // written here.
        auto h = OpenWrite(f.code, f.state, *dst, width, height, palette, bitDepth, password, blockMode, flags);
        if (!h) return nullptr;
        return fmt::ListHandle(f.code, HandleKind::PaxLineWriter, h.release(), [](PaxWriteHandle* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPAXLine(RGPaxWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextPAXLine", [&](Frame& f) {
        auto* h = LookupHandle<PaxWriteHandle>(HandleKind::PaxLineWriter, writer);
        if (!f.Check(h != nullptr && row != nullptr, kRgBadParameter)) return;
        // The same check as for reading: the writer holds only a plain pointer to a manager that
        // may be gone by now.
        if (!f.Check(IsLiveValidManager(h->dest), kRgInvalidManager)) return;
        f.code = WriteRow(*h, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePAXLines(RGPaxWriter writer)
{
    return RunExportBool("rg6_DestroyWritePAXLines", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::PaxLineWriter, writer), kRgBadParameter)) return;
        delete static_cast<PaxWriteHandle*>(writer);
    });
}

// ICO and CUR files: every frame read into the thread's list, frames handed
// out, frames collected for writing and written as one icon file. DIB frames
// are the library's own; PNG frames go through the PNG codec (decoded to a
// packed DIB, encoded from RGBA rows).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/frame.h"
#include "formats/common/format_io.h"
#include "formats/png/png_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;
using fmt::Le16;
using fmt::Le32;

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Icons larger than this are no icons: the frame is refused before allocating.
constexpr uint32_t kMaxIconSide = 4096;
// Entries may share their data: what one file's frames may hold in all.
constexpr uint64_t kMaxIconFileBytes = 1ull << 30;

// Depths 1, 4 and 8 give 2, 16 and 256 entries; deeper frames hold their colours directly and have
// no table.
uint32_t TableEntries(uint32_t bitCount) { return bitCount <= 8 ? (1u << bitCount) : 0; }

// A bad entry sets code and the loop goes on, so the list can hold good frames while code is
// non-zero. Each frame keeps its directory index, because its place in the list shifts once an
// entry before it is skipped.
void ReadFrames(uint32_t& code, CRGIO& src, IconFrameList& list)
{
    // Done before anything is read, so a failed read also drops the frames of the file before.
    list.Clear();
    uint32_t start = 0;
    // Entry offsets count from the start of the icon data, which need not be the start of the
    // stream: with start 100, offset 22 is at 122.
    src.GetPos(start);
    uint8_t head[6];
    if (!fmt::ReadOrFail(src, head, 6, code, kRgReadFailure)) return;
    const uint32_t type = Le16(head + 2), count = Le16(head + 4);
    // The first field must be 0; type 1 is an icon and 2 a cursor.
    if (Le16(head) != 0 || (type != 1 && type != 2)) return void(code = kRgIconFrame);
    if (count == 0) return void(code = kRgOutOfMemory);
    std::vector<uint8_t> dir(size_t(count) * 16);
    uint64_t held = 0;
    if (!fmt::ReadOrFail(src, dir.data(), uint32_t(dir.size()), code, kRgReadFailure)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = &dir[size_t(i) * 16];
        // Added in 64 bits so that the sum cannot wrap. Anything above 0x7FFFFFFF is refused next,
        // as Seek takes an int32_t.
        const uint64_t at = uint64_t(start) + Le32(e + 12);
        uint8_t h[40];
        if (at > 0x7FFFFFFF || !src.Seek(int32_t(at), 0) || src.Read(h, 40) != 40) {
            code = kRgReadFailure;
        } else if (Le32(h) != 40) {
            // A DIB begins with its header size, 40. A PNG's first four bytes can never read as
            // 40, so the signature is tested only on this branch.
            if (std::memcmp(h, kPngSignature, 8) != 0) {
                code = kRgIconFrame;
            } else if (!src.Seek(int32_t(at), 0)) {
                code = kRgReadFailure;
            } else {
                uint32_t c = 0, w = 0, ht = 0;
                void* dib = ReadPNGToDIBImpl(c, &src, &w, &ht, nullptr, 0);
                if (!dib) {
                    // Without a DIB some code must be set, even if the codec left c at 0.
                    code = c ? c : kRgPngCodec;
                } else {
                    const auto* dh = static_cast<const DibHeader*>(dib);
                    // Widened before the sign is changed, since negating the lowest 32-bit value
                    // would overflow.
                    const int64_t hh = dh->biHeight < 0 ? -int64_t(dh->biHeight) : dh->biHeight;
                    IconFrame f{i, dib, nullptr, uint32_t(dh->biWidth), uint32_t(hh), dh->biBitCount, 1};
                    list.frames.push_back(f);
                    // The codec can return an image together with a code; the frame is kept and
                    // the code still passed on.
                    if (c) code = c;
                }
            }
        } else {
            DibHeader dh;
            std::memcpy(&dh, h, 40);
            const uint32_t bitCount = dh.biBitCount;
            // The header's size (the directory's bytes cannot say 256); the rows read
            // below are sized by it, so the DIBs hold them.
            const int64_t dw = dh.biWidth, dhh = dh.biHeight < 0 ? -int64_t(dh.biHeight) : dh.biHeight;
            // The header's height counts the colour rows and the mask rows together: 64 means a
            // 32-row icon.
            const uint32_t w = uint32_t(dw), ht = uint32_t(dhh / 2);
            const bool depthOk = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                                 bitCount == 24 || bitCount == 32;
            // Colour and mask rows together: 32 x 32 at 4 bits is (16 + 4) * 32 = 640. The value
            // is used only after the size and depth test below has passed.
            const uint64_t frameBytes = (DibStride(uint64_t(dw), bitCount) + DibStride(uint64_t(dw), 1)) * ht;
            // A negative width is refused here, and so is a height of 0 or 1, as both halve to 0
            // rows.
            if (!depthOk || dw <= 0 || dw > kMaxIconSide || ht == 0 || ht > kMaxIconSide) {
                code = kRgIconFrame;
            } else if (held + frameBytes > kMaxIconFileBytes) {
                code = kRgOutOfMemory;
            } else {
                const uint32_t entries = TableEntries(bitCount);
                const RGBQuad zero[256] = {};
                const RGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
                uint32_t c = 0;
                void* image = CreatePackedDIB(c, w, ht, bitCount, zero, entries ? entries : 2);
                void* mask = CreatePackedDIB(c, w, ht, 1, bw, 2);
                if (!image || !mask) {
                    plat::GlobalFreeBlock(image);
                    plat::GlobalFreeBlock(mask);
                    code = kRgOutOfMemory;
                } else {
                    auto* img = static_cast<uint8_t*>(image);
                    uint32_t ignored = 0;
                    const uint64_t colourBytes = DibStride(w, bitCount) * ht, maskBytes = DibStride(w, 1) * ht;
                    // The table is read straight into the DIB, behind its 40-byte header, with 4
                    // bytes per entry.
                    bool ok = entries == 0 || src.Read(img + 40, entries * 4) > 0;
                    if (!ok) {
                        plat::GlobalFreeBlock(image);
                        plat::GlobalFreeBlock(mask);
                        code = kRgReadFailure;
                        return;  // a colour table not read ends the whole read
                    }
                    // A read fails here only if it returns nothing, so a frame whose rows are cut
                    // short is kept.
                    ok = src.Read(const_cast<uint8_t*>(DIBPixelStartImpl(ignored, image)), uint32_t(colourBytes)) > 0;
                    // The mask is read no further than the entry's data; 32-bit frames, whose
                    // alpha says what the mask would, are often written without one.
                    const uint64_t used = 40 + uint64_t(entries) * 4 + colourBytes, size = Le32(e + 8);
                    // For 32 x 32 at 32 bits, used is 40 + 4096 = 4136. An entry of 4264 bytes
                    // leaves 128 for the mask; one of 4136 leaves 0, and the mask stays as it was
                    // created. Other depths then try to read the whole mask anyway.
                    const uint64_t maskRead = size > used ? std::min(maskBytes, size - used) : 0;
                    if (ok && (maskRead > 0 || bitCount != 32))
                        ok = src.Read(const_cast<uint8_t*>(DIBPixelStartImpl(ignored, mask)),
                                      uint32_t(maskRead ? maskRead : maskBytes)) > 0;
                    if (!ok) {
                        plat::GlobalFreeBlock(image);
                        plat::GlobalFreeBlock(mask);
                        code = kRgReadFailure;
                    } else {
                        // From here on the list holds both blocks, so the frees above belong to
                        // the paths that do not get this far.
                        held += frameBytes;
                        IconFrame f{i, image, mask, w, ht, bitCount, 0};
                        list.frames.push_back(f);
                    }
                }
            }
        }
        // Reported for failed entries too. A stop ends the loop and leaves the frames read so far
        // in the list.
        if (!ReportProgress(code, i, count)) return;
    }
}

// False means only that the allocation failed. A null block, or one whose size reaches
// kGlobalBlockLimit, gives true with a null copy.
bool Duplicate(void* block, void*& copy)
{
    copy = nullptr;
    if (!block) return true;
    const uint64_t n = plat::GlobalBlockSize(block);
    if (n >= plat::kGlobalBlockLimit) return true;
    copy = plat::GlobalAllocZeroed(n);
    if (!copy) return false;
    std::memcpy(copy, block, size_t(n));
    return true;
}

// The list gets its own copies, so the caller keeps the blocks it passed in. Flag bit 0 marks a
// PNG frame, which is stored without a mask even if desc has one.
bool AddFrame(uint32_t& code, IconFrameList& list, const IconFrame& desc, uint32_t flags)
{
    // The record is packed: its blocks are copied through aligned locals.
    void* image = nullptr;
    void* mask = nullptr;
    const bool png = flags & 1;
    if (png) {
        if (!Duplicate(desc.image, image)) return code = kRgOutOfMemory, false;
    } else {
        if (!desc.image || !desc.mask) return code = kRgBadParameter, false;
        // The first copy may have succeeded when the second fails, so both are released.
        if (!Duplicate(desc.image, image) || !Duplicate(desc.mask, mask)) {
            plat::GlobalFreeBlock(image);
            plat::GlobalFreeBlock(mask);
            return code = kRgOutOfMemory, false;
        }
    }
    IconFrame f{desc.index, image, mask, desc.width, desc.height, desc.bitCount, uint8_t(png ? 1 : 0)};
    list.frames.push_back(f);
    return true;
}

// A PNG frame's image as RGBA rows, written as a PNG file into bytes. The frame's
// size must be its DIB's: the rows are sized from the frame.
bool EncodePngFrame(uint32_t& code, const IconFrame& f, std::vector<uint8_t>& bytes)
{
    const auto* dh = static_cast<const DibHeader*>(f.image);
    const int64_t dibHeight = dh->biHeight < 0 ? -int64_t(dh->biHeight) : dh->biHeight;
    if (f.width == 0 || f.height == 0 || int64_t(f.width) != dh->biWidth || int64_t(f.height) != dibHeight ||
        f.width > kMaxIconSide || f.height > kMaxIconSide)
        return code = kRgBadParameter, false;
    // At most 4096 * 4096 * 4 bytes, 64 MiB, thanks to the limits just tested.
    std::vector<uint8_t> rgba(size_t(f.width) * f.height * 4);
    uint32_t c = 0;
    if (!DIBToRGBAImpl(c, f.image, plat::GlobalBlockSize(f.image), 255, rgba.data())) return code = c, false;
    CRGIO_DynamicMemory mem;
    if (!mem.Open(false)) return code = kRgOutOfMemory, false;
    if (!WritePNGImpl(c, &mem, rgba.data(), f.width, f.height, f.width * 4, 8, 0, nullptr, 6, 0.0, PngPhys{}, 0))
        return code = c ? c : kRgWriteFailure, false;
    uint32_t size = 0;
    // Writing left the position at the end of the data; ReadExact needs it back at the start.
    if (!mem.GetSize(size) || !mem.Rewind()) return code = kRgOutOfMemory, false;
    bytes.resize(size);
    if (!mem.ReadExact(bytes.data(), size)) return code = kRgOutOfMemory, false;
    return true;
}

// Works in three passes: sizes (encoding the PNG frames on the way), directory, data. The
// directory comes first in the file but holds every frame's size and offset, so these must be
// known before it is written.
bool WriteFrames(uint32_t& code, CRGIO& dst, const IconFrameList& list)
{
    const uint32_t n = uint32_t(list.frames.size());
    if (n == 0) return code = kRgBadParameter, false;
    uint8_t head[6] = {0, 0, 1, 0, uint8_t(n), uint8_t(n >> 8)};
    if (!fmt::WriteOrFail(dst, head, 6, code)) return false;
    std::vector<uint32_t> sizes(n);
    std::vector<std::vector<uint8_t>> pngData(n);
    for (uint32_t i = 0; i < n; ++i) {
        const IconFrame& f = list.frames[i];
        if (f.isPng) {
            // A PNG frame without an image gets size 0 here and is refused in the data pass.
            if (f.image && !EncodePngFrame(code, f, pngData[i])) return false;
            sizes[i] = uint32_t(pngData[i].size());
            continue;
        }
        uint32_t c = 0;
        const DibHeader* ih = static_cast<const DibHeader*>(f.image);
        if (!DIBPixelStartImpl(c, f.image) || !DIBPixelStartImpl(c, f.mask) || ih->biBitCount != f.bitCount ||
            uint32_t(ih->biWidth) < f.width)
            return code = kRgBadParameter, false;
        // Header, colour table, then colour and mask rows rounded up to 32 bits: 32 x 32 at 4 bits
        // is 40 + 64 + (4 + 1) * 32 * 4 = 744. The data pass must write exactly this many bytes or
        // the later offsets are wrong.
        const uint64_t s = 40 + (f.bitCount < 9 ? (4u << f.bitCount) : 0) +
                           ((((uint64_t(f.width) * f.bitCount + 31) >> 5) + ((uint64_t(f.width) + 31) >> 5)) * f.height * 4);
        if (s > 0x7FFFFFFF) return code = kRgBadParameter, false;
        sizes[i] = uint32_t(s);
    }
    // The data starts behind the 6-byte header and all entries: 38 for two frames.
    uint32_t offset = 6 + 16 * n;
    for (uint32_t i = 0; i < n; ++i) {
        const IconFrame& f = list.frames[i];
        // One byte per side, so 256 is stored as 0. The colour count is left at 0 from 8 bits up,
        // since 256 would not fit either.
        uint8_t e[16] = {uint8_t(f.width), uint8_t(f.height),
                         uint8_t(!f.isPng && f.bitCount <= 7 ? (1u << f.bitCount) : 0), 0};
        fmt::PutLe16(e + 4, 1);
        fmt::PutLe16(e + 6, f.bitCount);
        fmt::PutLe32(e + 8, sizes[i]);
        fmt::PutLe32(e + 12, offset);
        offset += sizes[i];
        if (!fmt::WriteOrFail(dst, e, 16, code)) return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const IconFrame& f = list.frames[i];
        if (f.isPng) {
            if (pngData[i].empty()) {
                DebugBreakHook(3, "Trying to write PNG .ICO frame, but missing PNG data.");
                return code = kRgOperationFailed, false;
            }
            if (!fmt::WriteOrFail(dst, pngData[i].data(), uint32_t(pngData[i].size()), code)) return false;
            // Swapping with an empty vector frees the memory now; clear() would keep the capacity
            // until the function ends.
            std::vector<uint8_t>().swap(pngData[i]);
            if (!ReportProgress(code, i, n)) return false;
            continue;
        }
        const auto* ih = static_cast<const DibHeader*>(f.image);
        DibHeader h{};
        h.biSize = 40;
        h.biWidth = ih->biWidth;
        // Doubled to cover the mask rows; ReadFrames halves it again.
        h.biHeight = ih->biHeight * 2;
        h.biPlanes = ih->biPlanes;
        h.biBitCount = ih->biBitCount;
        // Counts the colour rows alone, without the mask.
        h.biSizeImage = uint32_t(((uint64_t(f.bitCount) * f.width + 31) >> 5) * f.height * 4);
        const uint32_t entries = f.bitCount <= 8 ? (1u << f.bitCount) : 0;
        uint32_t c = 0;
        const uint8_t* bits = DIBPixelStartImpl(c, f.image);
        const uint8_t* mask = DIBPixelStartImpl(c, f.mask);
        const uint64_t maskBytes = ((uint64_t(f.width) + 31) >> 5) * f.height * 4;
        // The blocks must hold what is copied out of them.
        if (uint64_t(bits - static_cast<const uint8_t*>(f.image)) + h.biSizeImage > plat::GlobalBlockSize(f.image) ||
            uint64_t(mask - static_cast<const uint8_t*>(f.mask)) + maskBytes > plat::GlobalBlockSize(f.mask) ||
            40 + uint64_t(entries) * 4 > plat::GlobalBlockSize(f.image))
            return code = kRgBadParameter, false;
        // Header, table, colour rows, mask: the order in which ReadFrames takes them.
        if (!fmt::WriteOrFail(dst, &h, 40, code) ||
            !fmt::WriteOrFail(dst, static_cast<const uint8_t*>(f.image) + 40, entries * 4, code) ||
            !fmt::WriteOrFail(dst, bits, h.biSizeImage, code) ||
            !fmt::WriteOrFail(dst, mask, uint32_t(maskBytes), code))
            return false;
        if (!ReportProgress(code, i, n)) return false;
    }
    return true;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_ReadIconFrames(RGManager source, uint32_t* count)
{
    return RunExportBool("rg6_ReadIconFrames", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        ReadFrames(f.code, *src, f.state.iconFramesRead);
        // Set even when some entries failed, and then it counts the frames that were kept.
        if (count) *count = uint32_t(f.state.iconFramesRead.frames.size());
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetIconFrame(uint32_t index, void* frame)
{
    // An index past the end sets no error code, so this flag is what turns the result to false.
    bool found = false;
    const RGBOOL ok = RunExportBool("rg6_GetIconFrame", [&](Frame& f) {
        if (!f.Require(frame)) return;
        const auto& frames = f.state.iconFramesRead.frames;
        if (index >= frames.size()) return;
        // Copies the record up to isPng, so the caller does not learn the frame's kind. The image
        // and mask pointers are the list's own blocks, not copies.
        std::memcpy(frame, &frames[index], offsetof(IconFrame, isPng));
        found = true;
    });
    return ok && found;
}

RG_EXPORT RGBOOL RG_CALL _rg6_AddIcon(const void* frame, uint32_t flags)
{
    return RunExportBool("rg6_AddIcon", [&](Frame& f) {
        if (!f.Require(frame)) return;
        IconFrame desc{};
        // isPng is not taken from the caller's record; flags decide it in AddFrame.
        std::memcpy(&desc, frame, offsetof(IconFrame, isPng));
        AddFrame(f.code, f.state.iconFramesToWrite, desc, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ClearIcons(uint32_t which)
{
    return RunExportBool("rg6_ClearIcons", [&](Frame& f) {
        (which ? f.state.iconFramesToWrite : f.state.iconFramesRead).Clear();
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FinishIconWrite(RGManager dest)
{
    return RunExportBool("rg6_FinishIconWrite", [&](Frame& f) {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return;
        // The collected frames stay in the list, so a second call would write them again until
        // _rg6_ClearIcons is called with a non-zero argument.
        WriteFrames(f.code, *dst, f.state.iconFramesToWrite);
    });
}

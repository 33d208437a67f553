// The calling thread's JPEG marker and comment lists, its JPEG settings, and
// the exports over the marker copy and the lossless transforms.
#include <cstring>

#include "core/frame.h"
#include "core/io.h"
#include "formats/jpeg/jpeg_markers.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {

// An entry with a copy of the bytes; null (nothing kept) when memory is short.
CFileDataTag* NewMarker(const void* data, uint32_t size, uint32_t code)
{
    // Both callers turn away size 0 before they get here, so an entry made by this function has at
    // least one byte.
    auto* t = new (std::nothrow) CFileDataTag;
    if (!t) return nullptr;
    t->code = code;
    if (!t->data.Assign(static_cast<const unsigned char*>(data), size)) {
        delete t;
        return nullptr;
    }
    return t;
}

// Keeps the storage when the size is unchanged; a failed reallocation leaves
// the entry without bytes, unreported.
void ReplaceBytes(CFileDataTag& t, const void* data, uint32_t size)
{
    if (!t.data.Assign(static_cast<const unsigned char*>(data), size)) t.data.Free();
}

RGBOOL CopyOut(Frame& f, const CFileDataTag* t, RGHGLOBAL* data, uint32_t* size, uint32_t* code, uint64_t skip)
{
    // Guards the unsigned subtraction: 10 bytes with a skip of 4 give 6, while 3 bytes with a skip
    // of 4 give 0 instead of wrapping to a huge count.
    const uint64_t n = t->data.Count() > skip ? t->data.Count() - skip : 0;
    *size = static_cast<uint32_t>(n);
    *code = t->code;
    // An empty marker is a success with a null block. The size and code are set by then, and data
    // keeps the null GetMarker stored.
    if (n == 0) return 1;
    void* b = plat::GlobalAllocZeroed(n);
    if (!b) {
        f.code = kRgOutOfMemory;
        return 0;
    }
    std::memcpy(b, t->data.Data() + skip, static_cast<size_t>(n));
    *data = b;
    return 1;
}

// Shared body of the input and output marker getters. The three outputs are cleared before the
// index is checked, so a bad index leaves null and zeros. An empty slot in the list is treated
// like an index out of range. The block handed out is a copy, so later changes to the list do not
// affect it.
RGBOOL GetMarker(const char* name, bool input, uint32_t index, RGHGLOBAL* data, uint32_t* size, uint32_t* code)
{
    return RunExport<RGBOOL>(name, [&](Frame& f) -> RGBOOL {
        if (!f.Require(data) || !f.Require(size) || !f.Require(code)) return 0;
        *data = nullptr;
        *size = 0;
        *code = 0;
        const auto& list = input ? f.state.jpeg.inputMarkers : f.state.jpeg.outputMarkers;
        if (!f.Check(index < list.Size() && list[index], kRgBadParameter)) return 0;
        return CopyOut(f, list[index], data, size, code, 0);
    });
}

// The member pointer selects which of the thread's four lists to empty, so the clear exports share
// this one body.
RGBOOL ClearList(const char* name, RGPtrVector<CFileDataTag> JpegSettings::*list)
{
    return RunExport<RGBOOL>(name, [&](Frame& f) -> RGBOOL {
        (f.state.jpeg.*list).Clear();
        return 1;
    });
}

}  // namespace

// ---- Lists ----

RG_EXPORT RGBOOL RG_CALL _rg6_AddJPGOutputMarker(const void* data, uint32_t size, uint32_t code)
{
    return RunExportBool("rg6_AddJPGOutputMarker", [&](Frame& f) {
        // Tested before data, so a null pointer with size 0 is accepted and adds nothing.
        if (size == 0) return;
        if (!f.Require(data)) return;
        CFileDataTag* t = NewMarker(data, size, code);
        if (!t || !f.state.jpeg.outputMarkers.Add(t)) f.code = kRgOutOfMemory;
    });
}

// The string is copied into the entry, so the caller may free it after the call. An empty string
// still adds an entry; only null is refused.
RG_EXPORT RGBOOL RG_CALL _rg6_AddJPGOutputText(const char* text)
{
    return RunExportBool("rg6_AddJPGOutputText", [&](Frame& f) {
        if (!f.Require(text)) return;
        auto* t = new (std::nothrow) CFileDataTag;
        if (!t) {
            f.code = kRgOutOfMemory;
            return;
        }
        t->text = text;
        if (!f.state.jpeg.outputTexts.Add(t)) f.code = kRgOutOfMemory;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReplaceJPGOutputMarker(uint32_t code, const void* data, uint32_t size)
{
    return RunExportBool("rg6_ReplaceJPGOutputMarker", [&](Frame& f) {
        // Only the first entry with this code is replaced; further entries with the same code keep
        // their bytes. The match also keeps its place in the list.
        for (CFileDataTag* t : f.state.jpeg.outputMarkers) {
            if (t && t->code == code) {
                ReplaceBytes(*t, data, size);
                return;
            }
        }
        // Reached only when no entry matched: the call then behaves like _rg6_AddJPGOutputMarker,
        // appending a new entry or doing nothing for size 0.
        if (size == 0) return;
        if (!f.Require(data)) return;
        CFileDataTag* t = NewMarker(data, size, code);
        if (!t || !f.state.jpeg.outputMarkers.Add(t)) f.code = kRgOutOfMemory;
    });
}

// Overwrites an entry chosen by position, its code included, and never extends the list. An index
// past the end records kRgBadParameter, an empty slot kRgOperationFailed, so a caller can tell the
// two apart.
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGOutputMarker(uint32_t index, const void* data, uint32_t size, uint32_t code)
{
    return RunExportBool("rg6_SetJPGOutputMarker", [&](Frame& f) {
        auto& list = f.state.jpeg.outputMarkers;
        if (!f.Check(index < list.Size(), kRgBadParameter)) return;
        CFileDataTag* t = list[index];
        if (!f.Check(t != nullptr, kRgOperationFailed)) return;
        ReplaceBytes(*t, data, size);
        t->code = code;
    }, FrameMode::NoClear);
}

RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGInputMarkers(void)
{
    return ClearList("rg6_ClearJPGInputMarkers", &JpegSettings::inputMarkers);
}
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGInputText(void) { return ClearList("rg6_ClearJPGInputText", &JpegSettings::inputTexts); }
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGOutputMarkers(void)
{
    return ClearList("rg6_ClearJPGOutputMarkers", &JpegSettings::outputMarkers);
}
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGOutputText(void)
{
    return ClearList("rg6_ClearJPGOutputText", &JpegSettings::outputTexts);
}

// Counts slots, so valid indexes for the getters run from 0 to one less than this. The number
// holds only for the calling thread, and until the list is cleared or read again.
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputMarkerCount(void)
{
    return RunExport<uint32_t>("rg6_GetJPGInputMarkerCount",
                               [&](Frame& f) { return uint32_t(f.state.jpeg.inputMarkers.Size()); });
}
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGOutputMarkerCount(void)
{
    return RunExport<uint32_t>("rg6_GetJPGOutputMarkerCount",
                               [&](Frame& f) { return uint32_t(f.state.jpeg.outputMarkers.Size()); });
}
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputTextCount(void)
{
    return RunExport<uint32_t>("rg6_GetJPGInputTextCount",
                               [&](Frame& f) { return uint32_t(f.state.jpeg.inputTexts.Size()); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGInputMarker(uint32_t index, RGHGLOBAL* data, uint32_t* size, uint32_t* code)
{
    return GetMarker("rg6_GetJPGInputMarker", true, index, data, size, code);
}
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGOutputMarker(uint32_t index, RGHGLOBAL* data, uint32_t* size, uint32_t* code)
{
    return GetMarker("rg6_GetJPGOutputMarker", false, index, data, size, code);
}

// Gives size and code without allocating a copy. The size counts all bytes held, including the
// first four, which _rg6_CopyJPGInputMetadataToOutputMetadata leaves out: 20 bytes here become a
// 16-byte output marker.
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGInputMarkerInfo(uint32_t index, uint32_t* size, uint32_t* code)
{
    return RunExportBool("rg6_GetJPGInputMarkerInfo", [&](Frame& f) {
        if (!f.Require(size) || !f.Require(code)) return;
        *size = 0;
        *code = 0;
        const auto& list = f.state.jpeg.inputMarkers;
        if (!f.Check(index < list.Size() && list[index], kRgBadParameter)) return;
        *size = static_cast<uint32_t>(list[index]->data.Count());
        *code = list[index]->code;
    });
}

// Returns the block itself, so null stands for both a bad index and a failed allocation, and only
// the code separates them. An empty text gives a 1-byte block, not null.
RG_EXPORT RGHGLOBAL RG_CALL _rg6_GetJPGInputText(uint32_t index)
{
    return RunExport<RGHGLOBAL>("rg6_GetJPGInputText", [&](Frame& f) -> RGHGLOBAL {
        const auto& list = f.state.jpeg.inputTexts;
        if (!f.Check(index < list.Size() && list[index], kRgBadParameter)) return nullptr;
        const std::string& text = list[index]->text;
        void* b = plat::GlobalAllocZeroed(uint64_t(text.size()) + 1);
        if (!b) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        std::memcpy(b, text.c_str(), text.size() + 1);
        return b;
    });
}

RG_EXPORT void RG_CALL _rg6_CopyJPGInputMetadataToOutputMetadata(void)
{
    RunExport<void>("rg6_CopyJPGInputMetadataToOutputMetadata", [&](Frame& f) {
        JpegSettings& js = f.state.jpeg;
        // The output lists are emptied first, so the result mirrors the input and entries added by
        // hand before this call are lost. Call it first, then add to or replace in the copied
        // lists.
        js.outputTexts.Clear();
        js.outputMarkers.Clear();
        for (const CFileDataTag* in : js.inputTexts) {
            auto* t = new (std::nothrow) CFileDataTag;
            if (!t) return;
            t->code = in->code;
            t->text = in->text;
            // A text entry may have no bytes at all, in which case there is nothing to assign. If
            // the copy fails, the entry is still added with its code and text but without bytes.
            if (!in->data.Empty() && !t->data.Assign(in->data.Data(), in->data.Count())) t->data.Free();
            if (!js.outputTexts.Add(t)) return;
        }
        for (const CFileDataTag* in : js.inputMarkers) {
            auto* t = new (std::nothrow) CFileDataTag;
            if (!t) return;
            t->code = in->code;
            t->text = in->text;
            t->data.AssignFrom(in->data, 4);  // the payload without the segment head
            if (!js.outputMarkers.Add(t)) return;
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadJPGMarkers(RGManager source, uint32_t flags)
{
    return RunExportBool("rg6_ReadJPGMarkers", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        // Cleared only after the source has resolved, so a bad source handle leaves the lists of
        // the previous read in place. Without the clearing, markers of successive files would pile
        // up.
        f.state.jpeg.inputTexts.Clear();
        f.state.jpeg.inputMarkers.Clear();
        ReadJPGMarkersImpl(f.code, src, f.state.jpeg, flags);
    });
}

// ---- Settings ----

RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDCT(uint32_t method)
{
    return RunExportBool("rg6_SetJPGDCT", [&](Frame& f) { f.state.jpeg.dctMethod = method; });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGSmoothingFactor(uint32_t factor)
{
    // Capped at 100, the top of the JPEG library's smoothing range: 250 is stored as 100. There is
    // no lower limit to enforce, since the value is unsigned.
    return RunExportBool("rg6_SetJPGSmoothingFactor",
                         [&](Frame& f) { f.state.jpeg.smoothingFactor = factor > 100 ? 100 : factor; });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDCTScaleFactors(uint32_t numerator, uint32_t denominator)
{
    // The two halves of the scale are set in one call, so the thread never keeps a new numerator
    // with an old denominator. They are stored as given.
    return RunExportBool("rg6_SetJPGDCTScaleFactors", [&](Frame& f) {
        f.state.jpeg.scaleNumerator = numerator;
        f.state.jpeg.scaleDenominator = denominator;
    });
}

// Sets the sampling factors per component, or drops them when either array is null. Dropping only
// resets samplingSet; the stored factors stay but no longer count as set.
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDownsampleFactors(const uint32_t* horizontal, const uint32_t* vertical)
{
    return RunExportBool("rg6_SetJPGDownsampleFactors", [&](Frame& f) {
        JpegSettings& js = f.state.jpeg;
        if (!horizontal || !vertical) {
            js.samplingSet = 0;
            return;
        }
        // JPEG allows sampling factors from 1 to 4, so 0 becomes 1 and 7 becomes 4.
        auto clamp = [](uint32_t v) { return v < 1 ? 1u : v > 4 ? 4u : v; };
        // The component count stored for the thread decides how many values are read: with 3
        // components, both arrays must hold at least three. The limit of 10 bounds the loop for
        // larger counts. The count should thus be set before this call.
        const uint32_t n = js.componentCount < 10 ? js.componentCount : 10;
        for (uint32_t i = 0; i < n; ++i) {
            js.horizontalSampling[i] = clamp(horizontal[i]);
            js.verticalSampling[i] = clamp(vertical[i]);
        }
        js.samplingSet = 1;
    });
}

// Callback and user value are stored as a pair for the calling thread and nothing is called here.
// The user value is not interpreted, so what it refers to has to outlive the use of the callback.
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGProgressiveReadCallback(RGJpegProgressiveReadFn callback, RGUserValue user)
{
    return RunExportBool("rg6_SetJPGProgressiveReadCallback", [&](Frame& f) {
        f.state.jpeg.progressiveReadCallback = callback;
        f.state.jpeg.progressiveReadUser = user;
    });
}

// ---- Marker copy and lossless transforms ----

RG_EXPORT RGBOOL RG_CALL _rg6_CopyJPGWithNewMarkers(RGManager source, RGManager dest, uint32_t flags)
{
    return RunExportBool("rg6_CopyJPGWithNewMarkers", [&](Frame& f) {
        // The source is resolved before the destination, so with two bad handles the code is the
        // one for the source, and no copying starts unless both are good.
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return;
        CopyJPGWithNewMarkersImpl(f.code, src, dst, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGMCUSize(RGManager source, uint32_t* mcuWidth, uint32_t* mcuHeight)
{
    return RunExportBool("rg6_GetJPGMCUSize", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(mcuWidth) || !f.Require(mcuHeight)) return;
        // The helper also delivers the image's width and height, which this export does not pass
        // on.
        uint32_t w = 0, h = 0;
        GetJPGMCUSizeImpl(f.code, src, w, h, *mcuWidth, *mcuHeight);
    });
}

// Answers 1 when the transform needs no trimming. A 100-pixel width over 16-pixel MCUs leaves a
// 4-pixel partial column, the kind of remainder a lossless flip cannot move to the other side. A
// result of 0 also covers a source that could not be read, so the code has to be checked before
// taking it as a no.
RG_EXPORT RGBOOL RG_CALL _rg6_JPGCanDoLosslessTransform(RGManager source, uint8_t transform)
{
    return RunExport<RGBOOL>("rg6_JPGCanDoLosslessTransform", [&](Frame& f) -> RGBOOL {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return 0;
        uint32_t w = 0, h = 0, mw = 0, mh = 0;
        if (!GetJPGMCUSizeImpl(f.code, src, w, h, mw, mh)) return 0;
        return JPGTransformNeedsTrim(w, h, mw, mh, transform) ? 0 : 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_JPGTransform(RGManager source, RGManager dest, uint32_t flags)
{
    return RunExportBool("rg6_JPGTransform", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return;
        // The four zeros take the place of the crop origin and size, which only
        // _rg6_JPGTransformCrop supplies.
        JPGTransformImpl(f.code, src, dst, flags, 0, 0, 0, 0);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_JPGTransformCrop(RGManager source, RGManager dest, const uint32_t* rect, uint32_t flags)
{
    return RunExportBool("rg6_JPGTransformCrop", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(rect)) return;
        // The rectangle holds left, top, right and bottom, and is turned into origin and size:
        // {16, 32, 176, 132} becomes 160 by 100 at (16, 32). Right and bottom must not lie before
        // left and top. The low byte of flags is replaced by 8 and the higher bits are kept, so
        // 0x0305 is passed on as 0x0308.
        JPGTransformImpl(f.code, src, dst, (flags & ~0xFFu) | 8, static_cast<int32_t>(rect[0]),
                         static_cast<int32_t>(rect[1]), rect[2] - rect[0], rect[3] - rect[1]);
    });
}

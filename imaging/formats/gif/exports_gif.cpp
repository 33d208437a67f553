// Exports of GIF reading, writing and the animated-GIF renderer.
#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/common/format_io.h"
#include "formats/gif/gif.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {
// Palettes cross the C interface as untyped pointers, and these two casts give them back their
// type. They check nothing, so a null palette stays null for the called function to deal with. The
// const overload serves the writers, which only read the palette.
RGBQuad* Pal(void* p) { return static_cast<RGBQuad*>(p); }
const RGBQuad* Pal(const void* p) { return static_cast<const RGBQuad*>(p); }
}  // namespace

// The pattern of the exports that take a manager: the handle is looked up first, and the work is
// done by an Impl function that reports through f.code. The lambda returns nothing, so a failure
// has to be left in the frame to reach the caller; the bool result of the Impl function is
// dropped.
RG_EXPORT RGBOOL RG_CALL _rg6_GetGIFDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         uint32_t* background, uint32_t* transparentIndex, void* palette,
                                         uint32_t* interlaced, uint32_t flags)
{
    return RunExportBool("rg6_GetGIFDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        GetGIFDimsImpl(f.code, src, width, height, bitDepth, background, transparentIndex, Pal(palette), interlaced,
                       flags);
    });
}

// No output pointer is checked here; they go to ReadGIFImpl as the caller gave them.
RG_EXPORT void* RG_CALL _rg6_ReadGIF(RGManager source, uint32_t* width, uint32_t* height, uint32_t* transparentIndex,
                                     void* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadGIF", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        return ReadGIFImpl(f.code, src, width, height, transparentIndex, Pal(palette), flags);
    });
}

// Decodes every image into the frame set kept in the state, where _rg6_GetGIFFrameCount and
// _rg6_GetGIFFrame find it on later calls. Only the summary is returned here.
RG_EXPORT RGBOOL RG_CALL _rg6_ReadMultiFrameGIF(RGManager source, uint32_t* frameCount, uint32_t* width,
                                                uint32_t* height, uint32_t* loopCount, uint32_t* background,
                                                uint32_t* reserved, void* palette)
{
    return RunExportBool("rg6_ReadMultiFrameGIF", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        // All seven outputs are required before decoding starts, because they are written below
        // without further checks.
        if (!f.Require(frameCount) || !f.Require(width) || !f.Require(height) || !f.Require(loopCount) ||
            !f.Require(background) || !f.Require(reserved) || !f.Require(palette))
            return;
        // The decoder is needed for this call only; the images outlive it because they go into the
        // set.
        GifDecoder d;
        GifFrameSet& set = f.state.gifFrames;
        ReadMultiFrameGIFImpl(d, src, set);
        // The decoder keeps its own code, so without this copy a failed decode would look like a
        // success. The outputs below are filled in either case, which means a caller must look at
        // the result before using them.
        f.code = d.code;
        *frameCount = set.frameCount;
        *width = set.screenWidth;
        *height = set.screenHeight;
        *loopCount = set.loopCount;
        *background = set.backgroundIndex;
        *reserved = 0xFFFFFFFFu;
        // Copies the whole table whatever number of colours the file has, so the caller's buffer
        // must have room for all of it.
        std::memcpy(palette, set.globalPalette, sizeof set.globalPalette);
    });
}

// Counts the frames actually stored, the same number that _rg6_GetGIFFrame checks its index
// against, and gives 0 for an empty set.
RG_EXPORT uint32_t RG_CALL _rg6_GetGIFFrameCount(void)
{
    return RunExport<uint32_t>("rg6_GetGIFFrameCount",
                               [&](Frame& f) -> uint32_t { return uint32_t(f.state.gifFrames.frames.size()); });
}

// Hands out one frame of the set filled by _rg6_ReadMultiFrameGIF, which therefore has to be
// called before. The pixels are not copied: the caller gets the set's own pointer, good only as
// long as the set keeps that frame. The palette is copied.
RG_EXPORT RGBOOL RG_CALL _rg6_GetGIFFrame(uint32_t index, uint8_t** pixels, uint32_t* width, uint32_t* height,
                                          uint32_t* left, uint32_t* top, uint32_t* delay, uint32_t* disposal,
                                          uint32_t* userInput, uint32_t* localPalette, uint32_t* transparentIndex,
                                          uint32_t* interlaced, void* palette)
{
    return RunExportBool("rg6_GetGIFFrame", [&](Frame& f) {
        const void* outs[] = {pixels, width, height, left, top, delay, disposal, userInput, localPalette,
                              transparentIndex, interlaced, palette};
        // One loop covers the twelve outputs, and a missing one ends the call before anything is
        // written.
        for (const void* p : outs)
            if (!f.Require(p)) return;
        const GifFrameSet& set = f.state.gifFrames;
        // Indices start at 0: with three frames 0 to 2 pass and 3 is refused, and an empty set
        // refuses every index.
        if (!f.Check(index < set.frames.size(), kRgBadParameter)) return;
        const GifFrame& g = set.frames[index];
        *pixels = static_cast<uint8_t*>(g.pixels);
        *width = g.width;
        *height = g.height;
        *left = g.left;
        *top = g.top;
        *delay = g.delay;
        *disposal = g.disposal;
        *userInput = g.userInput;
        *localPalette = g.localPalette;
        *transparentIndex = g.transparentIndex;
        *interlaced = g.interlaced;
        std::memcpy(palette, g.palette, sizeof g.palette);
    });
}

// Needs no handle, as the set belongs to the state. Pixel pointers obtained from _rg6_GetGIFFrame
// must not be used after this.
RG_EXPORT RGBOOL RG_CALL _rg6_ClearGIFFrames(void)
{
    return RunExportBool("rg6_ClearGIFFrames", [&](Frame& f) { f.state.gifFrames.Clear(); });
}

// An invalid destination gives 0; otherwise the caller gets the result of WriteGIFImpl unchanged.
RG_EXPORT uint32_t RG_CALL _rg6_WriteGIF(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, uint32_t background, int32_t transparentIndex,
                                         uint32_t bitsPerPixel, const void* palette, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteGIF", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return 0;
        return WriteGIFImpl(f.code, dst, pixels, width, height, rowStride, background, transparentIndex,
                            bitsPerPixel, Pal(palette), flags);
    });
}

// First of three steps: this call, then _rg6_AddGIFFrame for each image, then
// _rg6_DestroyMultiGIF, which writes the trailer. The writer holds a plain pointer to the
// destination, so the destination has to stay open until the last step.
RG_EXPORT RGGifWriter RG_CALL _rg6_InitWriteMultiframedGIF(RGManager dest, uint32_t width, uint32_t height,
                                                           uint32_t bitsPerPixel, const void* palette,
                                                           uint32_t background, int32_t transparentIndex,
                                                           uint32_t loopCount, int32_t loopFlag)
{
    return RunExport<RGGifWriter>("rg6_InitWriteMultiframedGIF", [&](Frame& f) -> RGGifWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        GifMultiWriter* w = InitWriteMultiframedGIFImpl(f.code, dst, width, height, bitsPerPixel, Pal(palette),
                                                        background, transparentIndex, loopCount, loopFlag);
        // Listing the writer is what lets the later calls recognise it. The lambda frees it as the
        // global memory block it is, not with delete, and writes no trailer.
        return fmt::ListHandle(f.code, HandleKind::GifMultiWriter, w, [](GifMultiWriter* p) {
            plat::GlobalFreeBlock(p);
        });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AddGIFFrame(RGGifWriter writer, const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t rowStride, uint32_t left, uint32_t top, uint32_t delay,
                                          int32_t transparentIndex, uint32_t bitsPerPixel, const void* palette,
                                          uint32_t disposal, uint32_t flags)
{
    return RunExportBool("rg6_AddGIFFrame", [&](Frame& f) {
        // The handle must be found in the list before w->dest is read; a stale or foreign pointer
        // ends here with kRgBadParameter.
        auto* w = LookupHandle<GifMultiWriter>(HandleKind::GifMultiWriter, writer);
        if (!f.Check(w != nullptr, kRgBadParameter)) return;
        // The destination may have been closed by its owner meanwhile.
        if (!f.Check(IsLiveValidManager(w->dest), kRgInvalidManager)) return;
        AddGIFFrameImpl(f.code, w, pixels, width, height, rowStride, left, top, delay, transparentIndex, bitsPerPixel,
                        Pal(palette), disposal, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyMultiGIF(RGGifWriter writer)
{
    return RunExportBool("rg6_DestroyMultiGIF", [&](Frame& f) {
        // Delisting comes first, so a second call with the same handle stops here and cannot free
        // the block twice. The block itself is still intact and is used below.
        if (!f.Check(ReleaseHandle(HandleKind::GifMultiWriter, writer), kRgBadParameter)) return;
        auto* w = static_cast<GifMultiWriter*>(writer);
        // Without a live destination the trailer cannot be written, so the writer is only freed.
        // The caller gets kRgInvalidManager, but the handle is gone all the same and must not be
        // used again.
        if (!IsLiveValidManager(w->dest)) {
            plat::GlobalFreeBlock(w);
            f.code = kRgInvalidManager;
            return;
        }
        // Frees the writer whether or not the trailer could be written, so w must not be touched
        // after this.
        DestroyMultiGIFImpl(f.code, w);
    });
}

// The renderer has a frame set of its own, apart from the one in the state, so
// _rg6_ReadMultiFrameGIF and _rg6_ClearGIFFrames do not disturb a running animation.
RG_EXPORT RGGifRenderer RG_CALL _rg6_AnimatedGIFRenderInit(RGManager source, uint32_t* width, uint32_t* height)
{
    return RunExport<RGGifRenderer>("rg6_InitRenderAnimatedGIF", [&](Frame& f) -> RGGifRenderer {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        AnimatedGifRenderer* r = AnimatedGIFRenderInitImpl(f.code, src, width, height);
        // The renderer is a C++ object with arrays and a frame set as members, so it takes delete,
        // which runs their destructors, where the writer takes GlobalFreeBlock.
        return fmt::ListHandle(f.code, HandleKind::GifRenderer, r, [](AnimatedGifRenderer* p) { delete p; });
    });
}

// The position in the animation lives in the renderer, not in the arguments, so calls on one
// handle depend on those before. Unlike the writer, the renderer has no pointer to its source, so
// there is no manager to check.
RG_EXPORT RGBOOL RG_CALL _rg6_AnimatedGIFRenderNextFrame(RGGifRenderer renderer, uint8_t* rgba, uint32_t* delay,
                                                         uint32_t flags)
{
    return RunExportBool("rg6_AnimatedGIFGetNextFrame", [&](Frame& f) {
        auto* r = LookupHandle<AnimatedGifRenderer>(HandleKind::GifRenderer, renderer);
        if (!f.Check(r != nullptr, kRgBadParameter)) return;
        AnimatedGIFRenderNextFrameImpl(f.code, r, rgba, delay, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyAnimatedGIFRender(RGGifRenderer renderer)
{
    return RunExportBool("rg6_AnimatedGIFGetNextFrame", [&](Frame& f) {
        // As with the writer, the handle is delisted before the object goes, so a repeated call
        // ends with kRgBadParameter and not in a second delete.
        if (!f.Check(ReleaseHandle(HandleKind::GifRenderer, renderer), kRgBadParameter)) return;
        delete static_cast<AnimatedGifRenderer*>(renderer);
    });
}

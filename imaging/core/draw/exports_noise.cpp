// Exports of the noise images: coloured and grit noise, Perlin volumes and slices.
#include <memory>

#include "compositing/noise.h"
#include "core/frame.h"
#include "core/handles.h"
#include "rastergem_core.h"

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GenerateColoredNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                                   uint32_t rowStride, uint32_t amount, uint32_t kind)
{
    return RunExport<RGBOOL>("rg6_GenerateColoredNoise", [&](Frame& f) -> RGBOOL {
        // The export has no colour argument: a grey tint, so every channel gets the noise value.
        return GenerateColoredNoiseImpl(f.code, image, width, height, channels, rowStride, 0x808080, amount, kind);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GenerateGritNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                                uint32_t octaves, double persistence, double scale)
{
    // The generator raises the nesting counter itself and reports progress as the outermost operation.
    return RunExportBool("rg6_GenerateGritNoise", [&](Frame& f) {
        std::unique_ptr<CRGGritNoise> grit(new CRGGritNoise());
        grit->FillImage(image, width, height, rowStride, octaves, persistence, scale);
        f.code = grit->error;
    }, FrameMode::NoClearUnscoped);
}

RG_EXPORT RGPerlinVolume RG_CALL _rg6_InitializePerlinNoiseVolume(uint32_t flags)
{
    return RunExport<RGPerlinVolume>("rg6_InitializePerlinNoiseVolume", [&](Frame& f) -> RGPerlinVolume {
        std::unique_ptr<CRGPerlinBase> v;
        if (flags & 1) v.reset(new (std::nothrow) CRGImprovedPerlinNoise());
        else v.reset(new (std::nothrow) CRGPerlinNoise());
        if (!v || !RegisterHandle(HandleKind::PerlinVolume, v.get())) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        v->Initialize();
        return v.release();
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPerlinNoiseSlice(RGPerlinVolume volume, void* output, uint32_t width, uint32_t height,
                                                  uint32_t reserved, double scale, double z, double x0, double y0,
                                                  double angle, double centreX, double centreY, uint32_t flags)
{
    static const char* kName = "rg6_GetPerlinNoiseSlice8Bit";
    // Unscoped and quiet: the slice reports progress as the outermost operation, and a
    // success leaves the thread's last error as it was.
    return RunExport<RGBOOL>(kName, [&](Frame& f) -> RGBOOL {
        if (!volume) {
            SetError(f.state, kRgBadParameter, kName);
            return 0;
        }
        // Only objects this library made and has not freed are volumes.
        CRGPerlinBase* v = LookupHandle<CRGPerlinBase>(HandleKind::PerlinVolume, volume);
        if (!v) {
            DebugTrace("Possible bad Perlin object");
            SetError(f.state, kRgOperationFailed, kName);
            return 0;
        }
        bool ok = false;
        try {
            ok = (flags & 0x600) == 0x400
                            ? GetPerlinNoiseSliceDoubleImpl(*v, static_cast<double*>(output), width, height, reserved,
                                                            scale, z, x0, y0, angle, centreX, centreY)
                            : GetPerlinNoiseSlice8BitImpl(*v, static_cast<uint8_t*>(output), width, height, reserved,
                                                          scale, z, x0, y0, angle, centreX, centreY);
        } catch (...) {
            DebugTrace("Possible bad Perlin object");
            v->error = kRgOperationFailed;
        }
        if (!ok) SetError(f.state, v->error, kName);
        return ok ? 1 : 0;
    }, FrameMode::QuietUnscoped);
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyPerlinNoiseVolume(RGPerlinVolume volume)
{
    return RunExportBool("rg6_DestroyPerlinNoiseVolume", [&](Frame& f) {
        if (!f.Require(volume)) return;
        if (!ReleaseHandle(HandleKind::PerlinVolume, volume)) {
            f.code = kRgBadParameter;
            return;
        }
        delete static_cast<CRGPerlinBase*>(volume);
    });
}

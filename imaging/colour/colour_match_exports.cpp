// The matcher handle, the tolerance comparison and the colour difference exports.
#include <new>

#include "colour/colour_match.h"
#include "core/frame.h"
#include "core/platform.h"
#include "rastergem_colour.h"

using namespace Rastergem;

namespace {

// The handle is an 8-byte global block holding the matcher's address.
CRGImgColorMatch* MatcherOf(RGColorMatcher handle)
{
    return handle ? *static_cast<CRGImgColorMatch**>(handle) : nullptr;
}

}  // namespace

RG_EXPORT RGColorMatcher RG_CALL _rg6_CreateColorMatcher(const void* palette, uint32_t count)
{
    return RunExport<RGColorMatcher>("rg6_CreateColorMatcher", [&](Frame& f) -> RGColorMatcher {
        void* handle = plat::GlobalAllocZeroed(8);
        if (!handle) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        // The nothrow form turns a failed allocation into a null that can be reported as a code;
        // the block allocated above must then be released here, as no handle reaches the caller.
        auto* match = new (std::nothrow) CRGImgColorMatch;
        if (!match) {
            plat::GlobalFreeBlock(handle);
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        // With a null palette the handle is still created, and lookups through it answer 0.
        match->SetPalette(static_cast<const RGBQuad*>(palette), count);
        *static_cast<CRGImgColorMatch**>(handle) = match;
        return handle;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyColorMatcher(RGColorMatcher handle)
{
    return RunExportBool("rg6_DestroyColorMatcher", [&](Frame& f) {
        if (!f.Require(handle)) return;
        // The matcher's address is stored in the block, so it has to be read and the matcher
        // deleted before the block is freed.
        delete MatcherOf(handle);
        plat::GlobalFreeBlock(handle);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_FindClosestColor(RGColorMatcher handle, uint8_t r, uint8_t g, uint8_t b)
{
    return RunExport<uint32_t>("rg6_FindClosestColor", [&](Frame& f) -> uint32_t {
        // Palette indices fit in a byte, so this value cannot be mistaken for one.
        if (!f.Require(handle)) return 0xFFFFFFFFu;
        CRGImgColorMatch* m = MatcherOf(handle);
        return m ? m->FindClosestColor(r, g, b) : 0u;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ColorCompare(uint32_t a, uint32_t b, uint32_t tolerance)
{
    // The tolerance is a squared distance over the three low bytes: channel differences of 3, 4
    // and 0 sum to 25, which passes at 25 and fails at 24.
    return RunExport<RGBOOL>("rg6_ColorCompare", [&](Frame&) -> RGBOOL {
        if (a == b) return 1;
        if (tolerance == 0) return 0;
        uint32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
            sum += uint32_t(d * d);
        }
        return sum <= tolerance ? 1 : 0;
    });
}

RG_EXPORT double RG_CALL _rg6_CompareColorsDeltaE(double a0, double a1, double a2, double b0, double b1, double b2,
                                                  uint32_t space)
{
    // Tested before the space is looked at, so equal inputs give 0 even for an unknown space. NaN
    // never equals itself and goes on to the calculation.
    if (a0 == b0 && a1 == b1 && a2 == b2) {
        // Identical colours: nothing recorded, as long as the thread has a record.
        return RunExport<double>("rg6_CompareColorsDeltaE", [](Frame&) { return 0.0; }, FrameMode::Quiet);
    }
    return RunExport<double>("rg6_CompareColorsDeltaE", [&](Frame& f) -> double {
        switch (space) {
        case 0: {
            // Each component truncated toward zero, its low 8 bits taken.
            auto byte = [](double v) -> uint32_t {
                // Written as a negation so that NaN, which fails both comparisons, is caught too;
                // converting it or an out-of-range value to int32_t would be undefined.
                if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
                // 300.7 becomes 300 and then 44; -1.5 becomes -1 and then 255.
                return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF;
            };
            return CRGImgColorMatch::DeltaEFromRGB(byte(a0) | byte(a1) << 8 | byte(a2) << 16,
                                                   byte(b0) | byte(b1) << 8 | byte(b2) << 16);
        }
        case 1: return CRGImgColorMatch::DeltaEFromXYZ(a0, a1, a2, b0, b1, b2);
        case 2: return CRGImgColorMatch::DeltaEFromLab(a0, a1, a2, b0, b1, b2);
        case 3: return CRGImgColorMatch::DeltaEFromLCH(a0, a1, a2, b0, b1, b2);
        // The returned 0.0 looks the same as a match, so only the code tells an unknown space
        // apart.
        default: f.code = kRgBadParameter; return 0.0;
        }
    });
}

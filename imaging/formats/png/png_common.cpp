// libpng's error and warning handlers and the pHYs values of the writers.
#include <cmath>
#include <cstdio>

#include "core/rgerrors.h"
#include "formats/png/png_codec.h"

namespace Rastergem {

void PngErrorHandler(png_structp png, png_const_charp message)
{
    const char* text = message ? message : "libpng error";
    AddErrorLogEntry(text, kRgPngCodec, kLogLevelError);
    char trace[600];
    std::snprintf(trace, sizeof trace, "RGLib PNG Error : %s\n", text);
    DebugBreakHook(kLogLevelError, trace);
    png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp message)
{
    AddErrorLogEntry(message ? message : "libpng warning", kRgPngCodec, kLogLevelWarning);
}

PngPhys PngPhysFrom(const ResolutionInfo* r)
{
    PngPhys p;
    if (!r) return p;
    // Truncated toward zero; values a pHYs field cannot hold become 0.
    auto field = [](double v) -> uint32_t {
        if (!(v >= 0) || v >= 2147483648.0) return 0;
        return uint32_t(std::trunc(v));
    };
    p.x = field(r->x);
    p.y = field(r->y);
    p.unit = r->unit;
    return p;
}

}  // namespace Rastergem

// PNG reading and writing over libpng: what the exports, the metadata exports
// and the other format readers (icons) call.
//
// libpng is C: its errors are logged (code 15, level 3) and jump back
// (longjmp) to the guard around the failing call; the guard answers false and
// the caller turns that into its code (15 reading, 4 writing). Guarded bodies
// keep no object with a destructor alive across a libpng call.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

// libpng here is the platform's native build even under Winelib: its
// functions and callbacks use the native calling convention, so png.h must
// not see the Windows macros that would declare them __cdecl (ms_abi).
#pragma push_macro("_WIN32")
#pragma push_macro("WIN32")
#pragma push_macro("__WIN32__")
#pragma push_macro("_WINDOWS")
#pragma push_macro("_Windows")
#undef _WIN32
#undef WIN32
#undef __WIN32__
#undef _WINDOWS
#undef _Windows
#include <png.h>
#pragma pop_macro("_Windows")
#pragma pop_macro("_WINDOWS")
#pragma pop_macro("__WIN32__")
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN32")

#include "core/convert_rows.h"
#include "core/rgarray.h"
#include "core/thread_state.h"

namespace Rastergem {

class CRGIO;

// ---- Shared glue ----
void PngErrorHandler(png_structp png, png_const_charp message);
void PngWarningHandler(png_structp png, png_const_charp message);

template <class Body>
[[gnu::noinline]] bool PngGuard(png_structp png, Body&& body)
{
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}

// Read flags.
inline constexpr uint32_t kPngReadGamma = 1, kPngReadDib = 2, kPngReadGrey16 = 4, kPngReadBgrPadded = 8;
// Write flags.
inline constexpr uint32_t kPngWriteInterlace = 1, kPngWritePaletteAlpha = 2, kPngWriteBottomUp = 4,
                          kPngWriteBgr = 8, kPngWriteNoTime = 16;

// The pHYs values a writer hands to libpng: 1, 1, 0 unless the caller gave a resolution.
struct PngPhys {
    uint32_t x = 1, y = 1, unit = 0;
};
PngPhys PngPhysFrom(const ResolutionInfo* resolution);

// ---- Reading ----
bool GetPNGDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    uint32_t* colourType, uint32_t* interlace, uint32_t trans[5], ResolutionInfo* resolution,
                    uint32_t* colours, RGBQuad* palette);
void* ReadPNGImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                  RGBQuad* palette, uint32_t flags);
void* ReadPNGToDIBImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, RGBQuad* palette,
                       uint32_t flags);
bool ReadPNGICCProfile(uint32_t& code, CRGIO* source, std::string* name, RGArray<unsigned char>* profile);
bool PNGReadPNGTextImpl(uint32_t& code, CRGIO* source, std::vector<PngTextItem>& texts, uint32_t flags);

struct PngLineReader;
PngLineReader* InitReadPNGLinesImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height,
                                    RGBQuad* palette, uint32_t flags);
bool ReadNextPNGLineImpl(uint32_t& code, PngLineReader* reader, uint8_t* row, uint32_t* rowCount);
bool DestroyReadPNGLinesImpl(uint32_t& code, PngLineReader* reader);

// ---- Writing ----
uint32_t WritePNGImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t rowStride, uint32_t bitDepth, uint32_t colours, const RGBQuad* palette,
                      uint32_t colourType, double gamma, const PngPhys& phys, uint32_t flags);

struct PngLineWriter;
PngLineWriter* InitWritePNGLinesImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height,
                                     uint32_t bitDepth, uint32_t colours, const RGBQuad* palette,
                                     uint32_t colourType, double gamma, const PngPhys& phys, uint32_t flags);
bool WriteNextPNGLineImpl(uint32_t& code, PngLineWriter* writer, const uint8_t* row);
bool DestroyWritePNGLinesImpl(uint32_t& code, PngLineWriter* writer);

}  // namespace Rastergem

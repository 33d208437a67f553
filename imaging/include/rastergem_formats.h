/* Rastergem60 exports of the file formats: JPEG reading and writing. */
#ifndef RASTERGEM_FORMATS_H
#define RASTERGEM_FORMATS_H

#include "rastergem.h"

/* RGResolution for JPEG: the unit is the JFIF density unit: 0 none (aspect only), 1 dots per inch, 2 dots per cm.
 * Reader flags: 1 keep CMYK/YCCK (depth 32), 2 packed DIB, 4 YCbCr output, 8 rows padded to 4 bytes
 * and B,G,R, 16 keep the source position after the data, 32 progressive display, 64 EXIF orientation. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                                         uint32_t* colourSpace, uint32_t* headerFlags, RGResolution* resolution);
RG_EXPORT void* RG_CALL _rg6_ReadJPG(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint32_t flags);
RG_EXPORT RGJpegReader RG_CALL _rg6_InitReadJPGLines(RGManager source, uint32_t* width, uint32_t* height,
                                                     uint32_t bitDepth, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextJPGLine(RGJpegReader reader, uint8_t* row, uint32_t* rowIndex);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadJPGLines(RGJpegReader reader);

/* Writer flags: 1 progressive, 2 32-bit input is YCCK, 4 rows bottom first, 8 24-bit rows B,G,R,
 * 16 24-bit input is YCbCr, 32 no JFIF marker. Returns the destination's size (0: nothing written). */
RG_EXPORT uint32_t RG_CALL _rg6_WriteJPG(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t quality,
                                         const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGJpegWriter RG_CALL _rg6_InitWriteJPGLines(RGManager dest, uint32_t width, uint32_t height,
                                                      uint32_t quality, uint32_t bitDepth,
                                                      const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextJPGLine(RGJpegWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteJPGLines(RGJpegWriter writer);

/* ---- PNG ----
 * RGResolution for PNG: pHYs pixels per unit, unit 0 unknown, 1 metre.
 * Read flags: 1 gamma correction, 2 packed DIB, 4 16-bit grey samples (depth 16), 8 rows padded to
 * 4 bytes and B,G,R. Depths 1, 8 (palette required), 16, 24, 32, 48, 64; 16-bit samples low byte first.
 * Write flags: 1 Adam7, 2 palette reserved bytes as tRNS alpha, 4 rows bottom first, 8 B,G,R, 16 no tIME. */
typedef void* RGPngReader;
typedef void* RGPngWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         uint32_t* colourType, uint32_t* interlace, uint32_t* transIndex,
                                         uint32_t* transRed, uint32_t* transGreen, uint32_t* transBlue,
                                         uint32_t* transGrey, RGResolution* resolution);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGPalette(RGManager source, uint32_t* colours, void* palette);
RG_EXPORT void* RG_CALL _rg6_ReadPNG(RGManager source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                                     void* palette, uint32_t flags);
RG_EXPORT RGPngReader RG_CALL _rg6_InitReadPNGLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPNGLine(RGPngReader reader, uint8_t* row, uint32_t* rowCount);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPNGLines(RGPngReader reader);
RG_EXPORT uint32_t RG_CALL _rg6_WritePNG(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, uint32_t bitDepth, uint32_t colours,
                                         const void* palette, uint32_t colourType, double gamma,
                                         const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGPngWriter RG_CALL _rg6_InitWritePNGLines(RGManager dest, uint32_t width, uint32_t height,
                                                     uint32_t rowStride, uint32_t bitDepth, uint32_t colours,
                                                     const void* palette, uint32_t colourType, double gamma,
                                                     const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPNGLine(RGPngWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePNGLines(RGPngWriter writer);
/* ---- end PNG ---- */

/* ---- BMP ----
 * RGResolution for BMP: pixels per metre, unit 2. Read depths 1, 8 (palette required), 24, 32;
 * read flags 2 packed DIB, 8 rows padded to 4 bytes and B,G,R. Write flags 1 RLE8 from indices,
 * 2 the pixels are a packed DIB, 4 rows bottom first, 8 B,G,R, 0x80000000 caller rows padded to 4 bytes.
 * The row reader owns its source from a successful Init: DestroyReadBMPLines closes it. */
typedef void* RGBmpReader;
typedef void* RGBmpWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_GetBMPDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         RGResolution* resolution, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_GetBMPPalette(RGManager source, uint32_t* count, void* palette);
RG_EXPORT void* RG_CALL _rg6_ReadBMP(RGManager source, uint32_t* width, uint32_t* height, uint32_t depth,
                                     void* palette, uint32_t flags);
RG_EXPORT RGBmpReader RG_CALL _rg6_InitReadBMPLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextBMPLine(RGBmpReader reader, uint8_t* row, uint32_t* rowIndex);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadBMPLines(RGBmpReader reader);
RG_EXPORT uint32_t RG_CALL _rg6_WriteBMP(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t rowStride, uint32_t colours, const void* palette,
                                         const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGBmpWriter RG_CALL _rg6_InitWriteBMPLines(RGManager dest, uint32_t width, uint32_t height, uint32_t depth,
                                                     uint32_t colours, const void* palette,
                                                     const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextBMPLine(RGBmpWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteBMPLines(RGBmpWriter writer);
/* ---- end BMP ---- */

/* ---- PSD ----
 * RGResolution for PSD: from resource 1005, unit 1 pixels per inch, 2 per cm, 0 other.
 * Read depths 8 (palette of 256 B,G,R,0 entries), 24, 32 (no alpha), 48, 64; flags 2 packed DIB,
 * 4 keep CMYK samples. Write depths 8 (indexed with a palette, else grey), 24 RGB, 32 CMYK, 48 RGB,
 * 64 CMYK; row stride in samples; flags 4 rows bottom first, 8 B,G,R. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                                         uint32_t* colourMode, RGResolution* resolution);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDPalette(RGManager source, uint32_t* count, uint8_t* palette);
RG_EXPORT void* RG_CALL _rg6_ReadPSD(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint8_t* palette, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WritePSD(RGManager dest, const void* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, const uint8_t* palette, uint32_t flags);
/* ---- end PSD ---- */

#endif

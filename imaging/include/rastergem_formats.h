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

#endif

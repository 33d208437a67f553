/* Rastergem60 exports of the file formats: JPEG and TIFF reading and writing, GeoTIFF keys,
 * compressed buffers. */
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
/* The damage warnings (data cut short or corrupt) of the calling thread's last JPEG read: the reader
 * fills what it could not decode and still succeeds; non-zero says the pixels are not all the file's. */
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputDamage(void);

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
 * 64 CMYK; row stride in samples; flags 4 rows bottom first, 8 B,G,R.
 * CMYK samples are Photoshop's stored values, both ways: 255 is no ink, 0 full ink. TIFF's CMYK
 * buffers are ink amounts (0 no ink): a buffer moved between the two is inverted (255 - v). */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                                         uint32_t* colourMode, RGResolution* resolution);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDPalette(RGManager source, uint32_t* count, uint8_t* palette);
RG_EXPORT void* RG_CALL _rg6_ReadPSD(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint8_t* palette, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WritePSD(RGManager dest, const void* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, const uint8_t* palette, uint32_t flags);
/* ---- end PSD ---- */
/* ---- GIF, TGA, PCX, PNM, WBMP, ICO/CUR and the generic reader ----
 * Palettes are 256 RGBQUAD entries {blue, green, red, reserved} unless said otherwise. */
typedef void* RGGifWriter;
typedef void* RGGifRenderer;

/* GIF. _rg6_GetGIFDims flags bit 0: the logical screen's size instead of the first image's.
 * _rg6_ReadGIF flags: 2 packed DIB, 8 rows padded to 4 bytes. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetGIFDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         uint32_t* background, uint32_t* transparentIndex, void* palette,
                                         uint32_t* interlaced, uint32_t flags);
RG_EXPORT void* RG_CALL _rg6_ReadGIF(RGManager source, uint32_t* width, uint32_t* height, uint32_t* transparentIndex,
                                     void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadMultiFrameGIF(RGManager source, uint32_t* frameCount, uint32_t* width,
                                                uint32_t* height, uint32_t* loopCount, uint32_t* background,
                                                uint32_t* reserved, void* palette);
RG_EXPORT uint32_t RG_CALL _rg6_GetGIFFrameCount(void);
RG_EXPORT RGBOOL RG_CALL _rg6_GetGIFFrame(uint32_t index, uint8_t** pixels, uint32_t* width, uint32_t* height,
                                          uint32_t* left, uint32_t* top, uint32_t* delay, uint32_t* disposal,
                                          uint32_t* userInput, uint32_t* localPalette, uint32_t* transparentIndex,
                                          uint32_t* interlaced, void* palette);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearGIFFrames(void);
/* Writer flags: 4 rows bottom-up, 16 interlaced; _rg6_AddGIFFrame also 32 user-input flag, 64 local colour table.
 * transparentIndex -1: none. */
RG_EXPORT uint32_t RG_CALL _rg6_WriteGIF(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, uint32_t background, int32_t transparentIndex,
                                         uint32_t bitsPerPixel, const void* palette, uint32_t flags);
RG_EXPORT RGGifWriter RG_CALL _rg6_InitWriteMultiframedGIF(RGManager dest, uint32_t width, uint32_t height,
                                                           uint32_t bitsPerPixel, const void* palette,
                                                           uint32_t background, int32_t transparentIndex,
                                                           uint32_t loopCount, int32_t loopFlag);
RG_EXPORT RGBOOL RG_CALL _rg6_AddGIFFrame(RGGifWriter writer, const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t rowStride, uint32_t left, uint32_t top, uint32_t delay,
                                          int32_t transparentIndex, uint32_t bitsPerPixel, const void* palette,
                                          uint32_t disposal, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyMultiGIF(RGGifWriter writer);
/* The renderer composes frames on an RGBA canvas of the logical screen; NextFrame flags bit 0: stop after the last frame. */
RG_EXPORT RGGifRenderer RG_CALL _rg6_AnimatedGIFRenderInit(RGManager source, uint32_t* width, uint32_t* height);
RG_EXPORT RGBOOL RG_CALL _rg6_AnimatedGIFRenderNextFrame(RGGifRenderer renderer, uint8_t* rgba, uint32_t* delay,
                                                         uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyAnimatedGIFRender(RGGifRenderer renderer);
/* TGA. Reader flags: 2 packed DIB, 8 rows padded to 4 bytes in B,G,R(,A). Writer flags: 4 rows bottom-up,
 * 8 pixels already B,G,R(,A). _rg6_WriteTGA returns the destination's size (0 on failure). */
typedef void* RGTgaWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_GetTGADims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTGAPalette(RGManager source, uint32_t* count, void* palette);
RG_EXPORT void* RG_CALL _rg6_ReadTGA(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     void* palette, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WriteTGA(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, const void* palette, uint32_t unused,
                                         uint32_t flags);
RG_EXPORT RGTgaWriter RG_CALL _rg6_InitWriteTGALines(RGManager dest, uint32_t width, uint32_t height,
                                                     uint32_t bitDepth, const void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTGALine(RGTgaWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTGALines(RGTgaWriter writer);
/* PCX. Reader flags: 2 packed DIB, 8 rows padded to 4 bytes (24-bit in B,G,R). Writer flags: 1 grey palette
 * information, 4 rows bottom-up, 8 pixels already B,G,R. The resolution's unit is 0 (the header's numbers). */
typedef void* RGPcxReader;
typedef void* RGPcxWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_GetPCXDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         RGResolution* resolution);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPCXPalette(RGManager source, uint32_t* count, void* palette);
RG_EXPORT void* RG_CALL _rg6_ReadPCX(RGManager source, uint32_t* width, uint32_t* height, uint32_t depth,
                                     void* palette, uint32_t flags);
RG_EXPORT RGPcxReader RG_CALL _rg6_InitReadPCXLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPCXLine(RGPcxReader reader, uint8_t* row, uint32_t* rowIndex);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPCXLines(RGPcxReader reader);
RG_EXPORT uint32_t RG_CALL _rg6_WritePCX(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t rowStride, const void* palette,
                                         const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGPcxWriter RG_CALL _rg6_InitWritePCXLines(RGManager dest, uint32_t width, uint32_t height, uint32_t depth,
                                                     const void* palette, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPCXLine(RGPcxWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePCXLines(RGPcxWriter writer);
/* WBMP (type 0). _rg6_ReadWBMP: bitDepth 1 packed rows, otherwise one byte 0 (black) or 1 (white) per pixel;
 * flags 2 packed DIB, 8 rows padded to 4 bytes; palette: 2 entries. _rg6_WriteWBMP: flag 4 rows bottom-up;
 * returns the destination's position after writing. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetWBMPDims(RGManager source, uint32_t* width, uint32_t* height);
RG_EXPORT void* RG_CALL _rg6_ReadWBMP(RGManager source, uint32_t* width, uint32_t* height, void* palette,
                                      uint32_t bitDepth, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WriteWBMP(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t rowStride, uint32_t flags);
/* PBM, PGM, PPM. format: the magic number as a 16-bit value (0x5031 "P1" .. 0x5036 "P6").
 * _rg6_ReadPNM bitDepth 1, 8, 16, 24, 48; flags 2 packed DIB, 8 no scaling by maxval, 16 B,G,R,
 * 32 bottom row first, 0x80000000 rows padded to 4 bytes. _rg6_WritePNM flags 4 rows bottom-up,
 * 8 pixels B,G,R, 0x400 plain (ASCII); maxval above 255 means 16-bit samples. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPNMDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* maxval,
                                         uint32_t* format, uint32_t flags);
RG_EXPORT void* RG_CALL _rg6_ReadPNM(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WritePNM(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t maxval, uint32_t flags);
/* The generic reader. form 1: RGBA, 2: packed DIB, 3: 1-bit rows, other: RGB; flags bit 0: no EXIF
 * orientation for JPEG. The block is global memory whatever read-alloc callbacks are set. */
RG_EXPORT void* RG_CALL _rg6_ReadImage(RGManager source, uint32_t* width, uint32_t* height, uint32_t form,
                                       uint32_t flags);
/* Windows builds: an HBITMAP (the two handles are not used). */
RG_EXPORT void* RG_CALL _rg6_ReadImageToHBITMAP(RGManager source, void* hdc, void* hpalette);
RG_EXPORT RGBOOL RG_CALL _rg6_SetDefaultMetafileInfo(uint32_t background, uint32_t width, uint32_t height);
/* ICO and CUR. The frame description: packed {uint32 index; HGLOBAL image (packed DIB); HGLOBAL mask
 * (1-bit packed DIB); uint32 width, height, bitCount}. _rg6_AddIcon flags bit 0: PNG frame.
 * _rg6_ClearIcons(which): non-zero the frames to write, 0 the frames read. */
RG_EXPORT RGBOOL RG_CALL _rg6_ReadIconFrames(RGManager source, uint32_t* count);
RG_EXPORT RGBOOL RG_CALL _rg6_GetIconFrame(uint32_t index, void* frame);
RG_EXPORT RGBOOL RG_CALL _rg6_AddIcon(const void* frame, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearIcons(uint32_t which);
RG_EXPORT RGBOOL RG_CALL _rg6_FinishIconWrite(RGManager dest);
/* Photo CD. resolution 1 192 x 128 .. 6 6144 x 4096 (outside 1..6 clamped); flags 2: a 24-bit packed DIB.
 * The image is turned upright by the pack's orientation. */
RG_EXPORT void* RG_CALL _rg6_ReadPCD(RGManager source, uint32_t* width, uint32_t* height, uint32_t resolution,
                                     uint32_t flags);
RG_EXPORT void* RG_CALL _rg6_ReadPCDIndex(RGManager source, uint32_t* width, uint32_t* height, uint32_t index,
                                          uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_GetPCDIndexImageCount(RGManager source);
/* ---- end of GIF, TGA, PCX, PNM, WBMP, ICO/CUR and the generic reader ---- */

/* ---- TIFF ----
 * Palettes are 256 entries of {blue, green, red, reserved}. RGResolution for TIFF: the ResolutionUnit
 * code (1 none, 2 inch, 3 centimetre), values truncated to whole numbers.
 * Reader flags: 1 orientation not applied, 2 packed DIB (depth from the page), 4 CMYK pages as raw
 * C,M,Y,K at 32 bits, 8 1-bit rows in reverse order, 16 16-bit/float rows bottom-up, 32 rows padded to
 * 4 bytes, 64 B,G,R(,A) order. Writer flags: 1 append a page, 2 4/8-bit as grey, 4 rows bottom first,
 * 8 pixels B,G,R(,A), 16 32/64-bit as CMYK, 32 1-bit MinIsBlack, 64 horizontal predictor, 128 tiles.
 * CMYK buffers (read flag 4, write flag 16) hold ink amounts, 0 no ink: the opposite of PSD's. */
typedef void* RGTiffReader;
typedef void* RGTiffWriter;
typedef void* RGGeoTiffReader;
#if defined(__WINE__) && defined(__x86_64__)
typedef __builtin_ms_va_list RGVaList; /* the Windows va_list of the caller */
#else
#include <stdarg.h>
typedef va_list RGVaList;
#endif
typedef struct RGPaletteEntry {
    uint8_t blue, green, red, reserved;
} RGPaletteEntry;
/* Multi-page callback: fills the page (pixels packed rows; depth 1, 8, 24 or 32); 0 = no more pages. */
typedef int32_t(RG_CALL* RGTiffPageFn)(void** pixels, uint32_t* width, uint32_t* height, RGPaletteEntry** palette,
                                       uint32_t* bitDepth, uint32_t* compression, RGResolution* resolution,
                                       RGUserValue user);

/* Alpha: 32- and 64-bit RGBA buffers hold unassociated (straight) alpha both ways. Files with
 * associated alpha are divided back when read; the writer stores ExtraSamples 2 (unassociated),
 * so a read and write cycle keeps every sample. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFDims(RGManager source, uint32_t page, uint32_t* width, uint32_t* height,
                                          uint32_t* bitDepth, RGResolution* resolution);
RG_EXPORT uint32_t RG_CALL _rg6_GetTIFFPageCount(RGManager source);
RG_EXPORT void* RG_CALL _rg6_ReadTIFF(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                      RGPaletteEntry* palette, uint32_t page, uint32_t flags);
/* Returns the destination's size (0 when the file could not be written whole). */
RG_EXPORT uint32_t RG_CALL _rg6_WriteTIFF(RGManager dest, const void* pixels, uint32_t width, uint32_t height,
                                          uint32_t bitDepth, uint32_t rowStride, const RGPaletteEntry* palette,
                                          uint32_t compression, const RGResolution* resolution, uint32_t flags);
RG_EXPORT RGTiffWriter RG_CALL _rg6_InitWriteTIFFLines(RGManager dest, uint32_t width, uint32_t height,
                                                       uint32_t bitDepth, const RGPaletteEntry* palette,
                                                       uint32_t compression, const RGResolution* resolution,
                                                       uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTIFFLine(RGTiffWriter writer, const void* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTIFFLines(RGTiffWriter writer);
RG_EXPORT uint32_t RG_CALL _rg6_WriteTiffMultiViaCB(RGManager dest, RGTiffPageFn callback, RGUserValue user,
                                                    uint32_t flags);

/* Reader and writer objects; tag values follow libtiff's own calling convention for each tag. */
RG_EXPORT RGTiffReader RG_CALL _rg6_CreateTIFFReader_TR(RGManager source, uint32_t page, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyTIFFReader_TR(RGTiffReader reader, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_GetTIFFPageCount_TR(RGTiffReader reader);
RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFPage_TR(RGTiffReader reader, uint32_t page);
RG_EXPORT int32_t RG_CALL _rg6_GetTIFFTag_TR(RGTiffReader reader, uint32_t tag, uint32_t reserved, ...);
RG_EXPORT int32_t RG_CALL _rg6_GetTIFFTagV_TR(RGTiffReader reader, uint32_t tag, uint32_t reserved, RGVaList args);
RG_EXPORT void* RG_CALL _rg6_ReadTIFF_TR(RGTiffReader reader, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                         uint32_t reserved, RGPaletteEntry* palette, uint32_t flags);
/* flags 8: strip mode (x is the strip index), else x, y is a tile's top-left pixel. */
RG_EXPORT void* RG_CALL _rg6_ReadTIFFTileOrStrip_TR(RGTiffReader reader, uint32_t* width, uint32_t* height,
                                                    uint32_t bitDepth, RGPaletteEntry* palette, uint32_t x,
                                                    uint32_t y, uint32_t flags);
RG_EXPORT RGTiffWriter RG_CALL _rg6_CreateTIFFWriter_TW(RGManager dest, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_InitializeTIFFWriter_TW(RGTiffWriter writer, uint32_t width, uint32_t height,
                                                      uint32_t bitDepth, const RGPaletteEntry* palette,
                                                      uint32_t compression, const RGResolution* resolution,
                                                      uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFTag_TW(RGTiffWriter writer, uint32_t tag, uint32_t reserved, ...);
RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFTagV_TW(RGTiffWriter writer, uint32_t tag, uint32_t reserved, RGVaList args);
RG_EXPORT uint32_t RG_CALL _rg6_WriteTIFF_TW(RGTiffWriter writer, const void* pixels, uint32_t rowStride,
                                             uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteDirectory_TW(RGTiffWriter writer);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyTIFFWriter_TW(RGTiffWriter writer);

/* GeoTIFF keys of the page a TIFF reader object is on; key blocks are global blocks (GlobalFree).
 * Key types: 2 SHORT, 5 ASCII, 7 DOUBLE. Direction flag 1: pixel to model, 0: model to pixel. */
RG_EXPORT RGGeoTiffReader RG_CALL _rg6_GeoTIFFCreateReader(RGTiffReader reader);
RG_EXPORT RGBOOL RG_CALL _rg6_GeoTIFFGetTag(RGGeoTiffReader reader, uint32_t key, RGHGLOBAL* block, uint32_t* count,
                                            uint32_t* type);
RG_EXPORT RGBOOL RG_CALL _rg6_GeoTIFFTranslateCoordinates(RGGeoTiffReader reader, double* x, double* y,
                                                          uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyGEOTIFFReader(RGGeoTiffReader reader);

/* ---- Compressed buffers (zlib streams) ----
 * Deflate: level -1..9 (clamped), flags bits 8-9 the strategy. Both return the bytes written, 0 on failure. */
RG_EXPORT uint32_t RG_CALL _rg6_ZDeflateBuffer(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                                               int32_t level, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_ZInflateBuffer(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize,
                                               uint32_t flags);

/* ---- PAX, TLA, CALS and metafiles ----
 * PAX: the library's enciphered container. Palettes are 256 entries {blue, green, red, reserved};
 * block modes 1..6; bitDepth 8 or 24 (the row writer also 16). _rg6_ReadPAX flags 2 packed DIB,
 * 8 rows padded to 4 bytes in B,G,R order (top row first); writer flags 4 rows bottom-up,
 * 8 pixels B,G,R. Rows from _rg6_ReadNextPAXLine are always R,G,B. */
typedef void* RGPaxReader;
typedef void* RGPaxWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_MakePAXID(const char* text1, const char* text2, uint8_t* id);
RG_EXPORT RGBOOL RG_CALL _rg6_SetPAXOutputInfo(const char* text1, const char* text2, const uint8_t* id);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXInputInfo(char* text1, char* text2, uint8_t* id);
RG_EXPORT RGBOOL RG_CALL _rg6_AddPAXOutputTag(const char* code, const void* data, uint32_t size);
RG_EXPORT void RG_CALL _rg6_ClearPAXOutputTags(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetPAXInputTagCount(void);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXInputTag(uint32_t index, char* code, RGHGLOBAL* data, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXID(RGManager source, uint8_t* id);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         const char* password);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPAXPalette(RGManager source, const char* password, uint32_t* count,
                                            uint8_t* palette);
RG_EXPORT void* RG_CALL _rg6_ReadPAX(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint8_t* palette, const char* password, uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WritePAX(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, const char* password, uint32_t blockMode,
                                         uint32_t bitDepth, const uint8_t* palette, uint32_t flags);
RG_EXPORT RGPaxReader RG_CALL _rg6_InitReadPAXLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    uint32_t bitDepth, uint8_t* palette, const char* password);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPAXLine(RGPaxReader reader, uint8_t* row, void* unused);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPAXLines(RGPaxReader reader);
RG_EXPORT RGPaxWriter RG_CALL _rg6_InitWritePAXLines(RGManager dest, uint32_t width, uint32_t height,
                                                     const uint8_t* palette, uint32_t bitDepth, const char* password,
                                                     uint32_t blockMode, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPAXLine(RGPaxWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePAXLines(RGPaxWriter writer);

/* TLA: strips of filtered, deflated rows; Sapphire II with a password. Pixel types 1..4 (indices,
 * 16-bit A1R5G5B5, R,G,B, R,G,B,A); palettes {blue, green, red, alpha}. _rg6_ReadTLA flags 2 packed DIB,
 * 8 rows padded to 4 bytes; writer flags 4 rows bottom-up, 8 24-bit rows are B,G,R. Filter bits:
 * 1 Sub, 2 Up, 4 Paeth. */
typedef void* RGTlaReader;
typedef void* RGTlaWriter;
RG_EXPORT RGBOOL RG_CALL _rg6_GetTLADims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         const char* password);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTLAPalette(RGManager source, const char* password, uint32_t* colours,
                                            uint8_t* palette);
RG_EXPORT void* RG_CALL _rg6_ReadTLA(RGManager source, uint32_t* width, uint32_t* height, const char* password,
                                     uint32_t bytesPerPixel, uint8_t* palette, uint32_t flags);
RG_EXPORT RGTlaReader RG_CALL _rg6_InitReadTLALines(RGManager source, uint32_t* width, uint32_t* height,
                                                    uint32_t bytesPerPixel, uint8_t* palette, const char* password);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextTLALine(RGTlaReader reader, uint8_t* row, uint32_t* rowIndex);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadTLALines(RGTlaReader reader);
RG_EXPORT uint32_t RG_CALL _rg6_GetTLAInputTagCount(void);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTLAInputTag(uint32_t index, RGHGLOBAL* data, uint32_t* size);
RG_EXPORT uint32_t RG_CALL _rg6_WriteTLA(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t rowsPerStrip,
                                         uint32_t filter, uint32_t colours, const uint8_t* palette,
                                         const char* password, void** tagData, uint32_t* tagSizes,
                                         uint32_t tagCount, uint32_t flags);
RG_EXPORT RGTlaWriter RG_CALL _rg6_InitWriteTLALines(RGManager dest, uint32_t width, uint32_t height,
                                                     const char* password, uint32_t pixelType, uint32_t rowsPerStrip,
                                                     uint32_t filter, uint32_t colours, const uint8_t* palette,
                                                     void** tagData, uint32_t* tagSizes, uint32_t tagCount,
                                                     uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTLALine(RGTlaWriter writer, const uint8_t* row);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTLALines(RGTlaWriter writer);

/* CALS raster type 1 (T.6 coded). Rows of ceil(width / 8) bytes, top row first, 1 = white.
 * The resolution is the density in pixels per inch (unit 2). */
RG_EXPORT RGBOOL RG_CALL _rg6_GetCALSDims(RGManager source, uint32_t* width, uint32_t* height,
                                          RGResolution* resolution, uint32_t flags);
RG_EXPORT void* RG_CALL _rg6_ReadCALS(RGManager source, uint32_t* width, uint32_t* height, uint32_t flags);

/* Windows metafiles (Windows builds). Read flags 1 bitmap of widthOrScaleX x heightOrScaleY, 2 packed DIB,
 * 4 scale by the two values in percent. Write modes 0 WMF, 1 EMF, 2 placeable WMF; flags 4 rows bottom-up,
 * 8 pixels B,G,R. */
RG_EXPORT void* RG_CALL _rg6_ReadMetafile(const char* path, uint32_t* width, uint32_t* height,
                                          uint32_t widthOrScaleX, uint32_t heightOrScaleY, uint32_t background,
                                          uint32_t flags);
RG_EXPORT void* RG_CALL _rg6_ReadMetafileHandle(void* enhMetafile, uint32_t* width, uint32_t* height,
                                                uint32_t widthOrScaleX, uint32_t heightOrScaleY, uint32_t background,
                                                uint32_t flags);
RG_EXPORT uint32_t RG_CALL _rg6_WriteRGBToMetafile(RGManager dest, const uint8_t* rgb, uint32_t width,
                                                   uint32_t height, uint32_t rowStride, uint32_t mode,
                                                   uint32_t flags);
/* ---- end of PAX, TLA, CALS and metafiles ---- */

#endif

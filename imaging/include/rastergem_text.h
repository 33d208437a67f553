/* Rastergem60 exports of text drawing and measuring (Windows builds: the glyphs come
 * from the platform's text rasteriser).
 *
 * Text is zero-terminated 8-bit characters, or 16-bit ones under flags 0x04. The plain
 * forms take a face name and a cell height and build the font; the forms ending in 2 take
 * a font description (a LOGFONTA). rect points at {left, top, right, bottom} in pixels,
 * top-down; format holds DrawText format bits. Flags:
 *   0x01 colour bytes 0 and 2 exchanged      0x02 image rows bottom-up
 *   0x04 16-bit text                         0x08, 0x10 RGBA: opacity and alpha rule
 *   0x20 smooth forms on RGBA keep the alpha 0x40 anti-aliased mask (non-smooth RGB/RGBA)
 *   0x80 smooth forms: grey-mask method instead of supersampling
 * Colours hold channel 0, 1, 2 in bytes 0, 1, 2 and an alpha in byte 3. Every drawer
 * applies the thread's text transparency (_rg6_SetTextTransparency). */
#ifndef RASTERGEM_TEXT_H
#define RASTERGEM_TEXT_H

#include "rastergem.h"

/* 1-bit images (most significant bit first): text pixels set (bitValue non-zero) or cleared. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t bitValue);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn1Bit2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t bitValue);
/* 8-bit palette images: covered pixels take the nearest entry to their colour blended with
 * entry index (palette: blue, green, red, unused; index below entries). */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t index,
                                             const void* palette, uint32_t entries);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn8Bit2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t index, const void* palette,
                                              uint32_t entries);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            const void* text, const char* face, uint32_t fontHeight,
                                            const int32_t* rect, uint32_t format, uint32_t flags, uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGB2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const void* font, const int32_t* rect,
                                             uint32_t format, uint32_t flags, uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGBA2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t colour);
/* Anti-aliased text; factor 0 draws nothing. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                  const void* text, const char* face, uint32_t fontHeight,
                                                  uint32_t factor, const int32_t* rect, uint32_t format,
                                                  uint32_t flags, uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGB2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                   const void* text, const void* font, uint32_t factor,
                                                   const int32_t* rect, uint32_t format, uint32_t flags,
                                                   uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                   const void* text, const char* face, uint32_t fontHeight,
                                                   uint32_t factor, const int32_t* rect, uint32_t format,
                                                   uint32_t flags, uint32_t colour);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGBA2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                    const void* text, const void* font, uint32_t factor,
                                                    const int32_t* rect, uint32_t format, uint32_t flags,
                                                    uint32_t colour);
/* The text's box as DrawTextEx with DT_CALCRECT gives it against a copy of rect; an empty
 * text or a failure writes 0 x 0. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetTextLineSize(const void* text, const char* face, uint32_t fontHeight,
                                              const int32_t* rect, uint32_t format, uint32_t flags,
                                              uint32_t* width, uint32_t* height);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTextLineSize2(const void* text, const void* font, const int32_t* rect,
                                               uint32_t format, uint32_t flags, uint32_t* width, uint32_t* height);
/* The calling thread's text opacity, clamped to 0..1 (not a number: 0); 1 until set. */
RG_EXPORT void RG_CALL _rg6_SetTextTransparency(double transparency);

#endif

/* Rastergem60 exports of the image effects: point, palette and cell effects, oil paint, layer and
 * filter-pipeline effects, the painterly effect.
 * Images are 8 bits a sample, channels interleaved, strides in bytes; colours hold
 * their first, second and third component in bytes 0, 1 and 2. */
#ifndef RASTERGEM_EFFECTS_H
#define RASTERGEM_EFFECTS_H

#include "rastergem.h"

/* Every colour sample below 128 becomes 0, others 255; channels 3 or 4 (the fourth is
 * kept). The options are not read. */
RG_EXPORT RGBOOL RG_CALL _rg6_PosterizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint32_t options);
/* Samples from 127 up become 255 - v; options bit 0 keeps a fourth channel. */
RG_EXPORT RGBOOL RG_CALL _rg6_SolarizeImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, uint32_t options);
/* Each pixel in the colour's hue, saturation 1 - luminance, value luminance; options
 * bit 0 exchanges the colour's bytes 0 and 2. Reports progress after each row. */
RG_EXPORT RGBOOL RG_CALL _rg6_DuotoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t stride, uint32_t colour, uint32_t options);
/* A one-channel grey image into colour pixels of the colour's hue and saturation with
 * the grey as value; only the first three bytes of each output pixel are written. */
RG_EXPORT RGBOOL RG_CALL _rg6_TintGrayscale(const uint8_t* grey, uint32_t width, uint32_t height,
                                            uint32_t greyStride, uint8_t* out, uint32_t outBytesPerPixel,
                                            uint32_t outStride, uint32_t colour, uint32_t options);
/* A grey image as columns x rows characters of the ramp (darkest first; null: the
 * default ramp), each row ended by a line feed, the text by a zero: the buffer holds
 * (columns + 1) x rows + 1 bytes. */
RG_EXPORT RGBOOL RG_CALL _rg6_ASCIIizeGrayscaleImage(const uint8_t* grey, uint32_t width, uint32_t height,
                                                     uint32_t stride, char* text, uint32_t columns, uint32_t rows,
                                                     const char* ramp, uint32_t options);
/* Cells of width / cell by height / cell, each its average colour; channels 1, 3, 4. */
RG_EXPORT RGBOOL RG_CALL _rg6_MosaicImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t cell);
/* Black and white dots of the cell size, square (smooth 0) or soft; 3 channels. */
RG_EXPORT RGBOOL RG_CALL _rg6_HalftoneImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, uint32_t cell, uint32_t smooth);

/* Each output pixel the mean colour of the most frequent of min(levels, 255) + 1
 * intensity classes in its (2 radius + 1)-square window; options bit 0 mixes in the
 * runner-up class, bit 1 equalises the intensities first, bit 29 recounts every window
 * (the same output as the sliding window). Reports progress after each row. */
RG_EXPORT RGBOOL RG_CALL _rg6_OilPaintRGB(const uint8_t* source, uint32_t width, uint32_t height,
                                          uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                          uint32_t radius, uint32_t levels, uint32_t options);

/* Layer effects. The drop shadow lays the image and its blurred shadow, offset by
 * distance at the angle (degrees; 0 up, 90 right), on a new zero-initialised global
 * block (*canvas, freed by the caller with GlobalFree); flags 0x1 the shadow from the
 * alpha channel (4 channels), 0x2 in that mode in the shadow colour. Positions are two
 * 32-bit values each and may be null. */
RG_EXPORT RGBOOL RG_CALL _rg6_DropShadow(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t stride, void** canvas, uint32_t* canvasWidth,
                                         uint32_t* canvasHeight, int32_t distance, int32_t softness,
                                         uint32_t background, uint32_t shadow, int32_t angle, int32_t* imagePos,
                                         int32_t* shadowPos, uint32_t flags);
/* A bump map lit from azimuth and elevation (radians) into an RGB output, over an
 * optional texture and mask; flags 0x1 brighten, 0x2 every pixel (else the outer ring
 * is left as it was). Reports progress after each row. */
RG_EXPORT RGBOOL RG_CALL _rg6_EmbossRGB(const uint8_t* bump, uint32_t width, uint32_t height, uint32_t bumpStride,
                                        double azimuth, double elevation, uint32_t filterWidth,
                                        const uint8_t* texture, uint32_t textureStride, uint8_t* output,
                                        uint32_t outputStride, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t flags);
/* A glow of the colour inside or outside the opaque parts of an RGBA image; curve
 * (256 bytes, may be null) maps blurred coverage to glow strength. */
RG_EXPORT RGBOOL RG_CALL _rg6_InnerGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t size, double opacity, uint32_t colour, const uint8_t* curve);
RG_EXPORT RGBOOL RG_CALL _rg6_OuterGlowRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            uint32_t size, double opacity, uint32_t colour, const uint8_t* curve);
/* Border bands of bevel pixels scaled by left, top, right and bottom percent, softened
 * by a blur of softness / 100; flags 0x1 keeps the alpha of 4 channels. */
RG_EXPORT RGBOOL RG_CALL _rg6_ShadeBevelEdge(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             uint32_t bevel, uint32_t channels, uint32_t flags, double left,
                                             double top, double right, double bottom, double softness);
/* A one-pixel frame: top and left in the light colour, bottom and right in the dark. */
RG_EXPORT RGBOOL RG_CALL _rg6_SolidBevelEdgeRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                uint32_t light, uint32_t dark);

/* Filter-pipeline effects; each reads a source and writes an output of its size.
 * Gauzy: a blur (amount 0..1) with sharpened detail (modes 0, 1) or the source laid
 * over it (2 normal, 3 lighten, 4 darken) at mix / 2; 3 or 4 channels, the fourth kept. */
RG_EXPORT RGBOOL RG_CALL _rg6_GauzyImage(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                         double blurAmount, double detailAmount, double mixAmount, uint32_t mode);
/* Edge lines over a pre-filtered RGB copy (0 blur, 1 midpoint, 2 posterize, 3 despeckle);
 * order 0 takes the edges from the source, other values from the filtered copy. */
RG_EXPORT RGBOOL RG_CALL _rg6_Scribble(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                       uint8_t* output, uint32_t outputStride, uint32_t preFilter, uint32_t order,
                                       uint32_t lineOpacity);
/* Perlin noise and a window filter (0 mean, 1 minimum, 2 maximum, 3 geometric mean,
 * 4 power mean of order 1) on RGB; options bit 0 adds the noise before filtering. The
 * noise comes from the calling thread's generator. Reports progress per row. */
RG_EXPORT RGBOOL RG_CALL _rg6_Stipple(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                      uint32_t sourceStride, uint8_t* output, uint32_t outputStride, uint32_t density,
                                      uint32_t filter, uint32_t options);
/* The blurred grey of an RGB source laid over it by darken (options bit 1: lighten);
 * bit 0 stretches the blurred grey. Reports progress after each of six steps. */
RG_EXPORT RGBOOL RG_CALL _rg6_WatercolorTintRGB(const uint8_t* source, uint32_t width, uint32_t height,
                                                uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                                double softness, uint32_t options);
/* Crackle on RGB: the grey's morphology with a 7 x 7 element of ones (operation 0 opening,
 * 1 top-hat, 2 closing, 3 dilation, 4 erosion; above 4: 0 with code 0), sharpened by
 * strength (0..100) and embossed with the source as texture; the brightness equalised over
 * pixels of mean 50..200 (options bit 0: 20..230). */
RG_EXPORT RGBOOL RG_CALL _rg6_CrackleRGB(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                         uint8_t* output, uint32_t outputStride, uint32_t operation, int32_t strength,
                                         uint32_t options);
/* Fingerprint on one channel: blur (sigma smoothing x 0.125), erosion (options bit 0:
 * dilation) by a vertical 5 x 5 element, a zero-sum window x window kernel (odd, at least
 * 3, at most 255), stretched with 5 % clipped at each end. */
RG_EXPORT RGBOOL RG_CALL _rg6_Fingerprint(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                          uint8_t* output, uint32_t outputStride, double smoothing, uint32_t window,
                                          uint32_t options);
/* Segmented colorize: the RGB source quantised to colours (1..256, more count as 256)
 * colours, written to palette (blue, green, red, 0), and painted into the one-byte output
 * in order of increasing area, each colour's region through mode 0 a one-bit median
 * (window shape | 1, at most 255), 1 a closing, 2 a hit-or-miss, 3 a boundary with the
 * element of shape (0..11). Reports progress per colour; the last argument is not read. */
RG_EXPORT RGBOOL RG_CALL _rg6_SegmentedColorizeRGB(const uint8_t* source, uint32_t width, uint32_t height,
                                                   uint32_t sourceStride, uint8_t* output, uint32_t outputStride,
                                                   void* palette, uint32_t colours, uint32_t mode, uint32_t shape,
                                                   uint32_t reserved);

/* A painting of curved brush strokes from an RGB source (3 channels) into an output of
 * the same size and stride. params: the 68-byte painterly record or null for the
 * defaults; flags bit 0 (with a record) fills strokes smoothly instead of softening.
 * The stroke order comes from the calling thread's generator. Asks the progress
 * callback (0, 0) about 200 times a layer. */
RG_EXPORT RGBOOL RG_CALL _rg6_Painterly(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t stride, uint8_t* output, uint64_t unused, const void* params,
                                        uint32_t flags);

#endif

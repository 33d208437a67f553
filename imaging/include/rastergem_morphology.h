/* Rastergem60 exports of the morphology operators.
 *
 * Grey (8-bit, one channel): a square n x n element of unsigned 32-bit entries,
 * row by row, n odd; flags 0x1 flat (an entry other than 0 includes its
 * position), clear: non-flat (entries added in dilation, subtracted in erosion);
 * 0x2 black top-hat; 0x100000 no worker pool. Edge pixels repeat.
 *
 * 1-bit (most significant bit leftmost, set = foreground): a rectangular
 * element, both sizes odd; dilation counts entries equal to 1, erosion entries
 * other than 0. Strides in bytes. */
#ifndef RASTERGEM_MORPHOLOGY_H
#define RASTERGEM_MORPHOLOGY_H

#include "rastergem.h"

RG_EXPORT RGBOOL RG_CALL _rg6_MorphoDilationGray(const uint8_t* input, uint32_t width, uint32_t height,
                                                 uint32_t inputStride, const uint32_t* element, uint32_t n,
                                                 uint8_t* output, uint32_t outputStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoErosionGray(const uint8_t* input, uint32_t width, uint32_t height,
                                                uint32_t inputStride, const uint32_t* element, uint32_t n,
                                                uint8_t* output, uint32_t outputStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_OpenGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_CloseGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                        const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                        uint32_t flags);
/* The low eight bits of dilation - erosion. */
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoGradientGray(const uint8_t* input, uint32_t width, uint32_t height,
                                                 uint32_t inputStride, const uint32_t* element, uint32_t n,
                                                 uint8_t* output, uint32_t outputStride, uint32_t flags);
/* White (input - opening) or, with flags 0x2, black (closing - input). */
RG_EXPORT RGBOOL RG_CALL _rg6_TophatGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                         const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                         uint32_t flags);

RG_EXPORT RGBOOL RG_CALL _rg6_MorphoDilation1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                 uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                                 const uint32_t* element, uint32_t elementWidth,
                                                 uint32_t elementHeight, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoErosion1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                                const uint32_t* element, uint32_t elementWidth,
                                                uint32_t elementHeight, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoOpen1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                             uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                             const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                                             uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoClose1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                              uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                              const uint32_t* element, uint32_t elementWidth, uint32_t elementHeight,
                                              uint32_t flags);
/* input AND NOT erosion (the inner boundary); bits after a row's last pixel keep their values. */
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoBoundaryExtraction1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                           uint32_t inputStride, uint8_t* output,
                                                           uint32_t outputStride, const uint32_t* element,
                                                           uint32_t elementWidth, uint32_t elementHeight,
                                                           uint32_t flags);
/* Erosion by the foreground element AND erosion of the inverse by the background
 * element; the bits after a row's last pixel become 0. */
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoHitOrMiss1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                  uint32_t inputStride, uint8_t* output, uint32_t outputStride,
                                                  const uint32_t* foreground, uint32_t foregroundWidth,
                                                  uint32_t foregroundHeight, const uint32_t* background,
                                                  uint32_t backgroundWidth, uint32_t backgroundHeight,
                                                  uint32_t flags);
/* pairCount square elements of s1 x s1 (foreground) and s2 x s2 (background)
 * entries one after the other; the input and the output share one stride and
 * only the rows' bytes of either are read or written. Passes repeat until nothing changes or maxIterations ran;
 * maxIterations 0 leaves the output untouched. */
RG_EXPORT RGBOOL RG_CALL _rg6_MorphoThinning1Bit(const uint8_t* input, uint32_t width, uint32_t height,
                                                 uint32_t stride, uint8_t* output, const uint32_t* foreground,
                                                 uint32_t s1, const uint32_t* background, uint32_t s2,
                                                 uint32_t pairCount, uint32_t maxIterations, uint32_t flags);

#endif

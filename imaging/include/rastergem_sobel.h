/* Rastergem60 export of the Sobel gradient magnitude. */
#ifndef RASTERGEM_SOBEL_H
#define RASTERGEM_SOBEL_H

#include "rastergem.h"

/* Output type by flags 0x600: 0 8-bit in, 16-bit out; 0x200 16-bit in, 32-bit out;
 * 0x400 double; 0x600 float. Bits 0..7 select channels (output laid out as the
 * input); 0x100: one magnitude per pixel from channels 0..2 (3 or 4 channels, at
 * least 3 x 3 pixels). Strides count samples of each buffer's type. */
RG_EXPORT RGBOOL RG_CALL _rg6_SobelFilter(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t inputStride, void* output, uint32_t outputStride, uint32_t flags);

#endif

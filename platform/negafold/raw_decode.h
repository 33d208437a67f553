// The RAW decoding of Negafold.dll, built natively against LibRaw (its headers
// assume the host platform's types, so they stay out of the Winelib code).
#pragma once

#include <stdint.h>

struct NegafoldOptions {
    int32_t halfSize;      // nonzero: half the sensor resolution
    int32_t neutralLook;   // nonzero: no automatic brightening
    int32_t whiteBalance;  // 0 camera setting, 1 automatic, 2 none
    int32_t colorSpace;    // 0 sRGB, 1 Adobe RGB (1998), 2 ProPhoto RGB
    int32_t fourColor;     // nonzero: interpolate as a four-colour sensor
};

extern "C" {
// Interleaved 16-bit RGB of *width x *height pixels (free with NegafoldFreeDecoded),
// or null when the file is not a RAW file LibRaw can develop.
uint16_t* NegafoldDecodeFile(const char* unixPath, const struct NegafoldOptions* options, int32_t* width,
                             int32_t* height);
void NegafoldFreeDecoded(uint16_t* pixels);
}

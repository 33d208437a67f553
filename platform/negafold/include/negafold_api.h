// Negafold.dll as its callers see it (loaded by name, both functions looked up).
#pragma once

#include <stdint.h>

// Block of `size` bytes from the caller's heap; `user` is always 0.
typedef void*(__cdecl* NegafoldAllocFn)(uint32_t size, intptr_t user);

// Called once after loading.
typedef int32_t(__cdecl* InitNegafoldFn)(void);

// Develops the RAW file at `path` (an ANSI Windows path) into interleaved 16-bit
// RGB of *width x *height pixels in a block from `alloc`, or null on failure.
// whiteBalance: 0 camera setting, 1 automatic, 2 none. colorSpace: 0 sRGB,
// 1 Adobe RGB (1998), 2 ProPhoto RGB. The flags are 0 or 1.
typedef uint16_t*(__cdecl* ConvertRawFn)(NegafoldAllocFn alloc, const char* path, int32_t* width, int32_t* height,
                                         int32_t halfSize, int32_t look, int32_t whiteBalance, int32_t colorSpace,
                                         int32_t fourColor);

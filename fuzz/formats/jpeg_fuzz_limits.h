// Shared by the JPEG fuzz targets: images above this many pixels are only
// header-checked, so the fuzzer spends its time on parsing, not on allocation.
#pragma once

#include <cstdint>

#include "core/io.h"
#include "rastergem_formats.h"

inline bool SmallEnoughToDecode(const uint8_t* data, size_t size)
{
    Rastergem::CRGIO_Memory src;
    if (!src.OpenSource(data, uint32_t(size))) return false;
    uint32_t w = 0, h = 0, bpp = 0;
    if (!_rg6_GetJPGDims(&src, &w, &h, &bpp, nullptr, nullptr, nullptr)) return false;
    return uint64_t(w) * h <= (1u << 20);
}

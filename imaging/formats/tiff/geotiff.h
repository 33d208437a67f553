// GeoTIFF keys and coordinates of a page held open by a TIFF reader object.
#pragma once

#include <cstdint>

#include "formats/tiff/tiff_codec.h"

typedef struct gtiff GTIF;

namespace Rastergem {

struct GeoTIFFReader {
    TIFFPageReader* tiff = nullptr;  // borrowed
    GTIF* gtif = nullptr;
};

GeoTIFFReader* GeoTIFFCreateImpl(uint32_t& code, TIFFPageReader* tiff);
bool GeoTIFFGetTagImpl(uint32_t& code, GeoTIFFReader* reader, uint32_t key, void** block, uint32_t* count,
                       uint32_t* type);
bool GeoTIFFTranslateImpl(uint32_t& code, GeoTIFFReader* reader, double* x, double* y, uint32_t flags);
void GeoTIFFDestroyImpl(GeoTIFFReader* reader);

}  // namespace Rastergem

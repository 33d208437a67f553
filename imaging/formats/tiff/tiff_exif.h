// The TIFF path of the EXIF reader.
#pragma once

#include <cstdint>

namespace Rastergem {

class CRGIO;
class CRGEXIFReader;

// Adds the page's IFD entries to the reader's IFD0 list and its EXIF IFD's
// entries to the EXIF list (nothing when the page has no EXIF IFD). False with
// the reader's error code when the page cannot be opened.
bool ReadTIFFExifTags(CRGEXIFReader& reader, CRGIO* source, uint32_t page);

}  // namespace Rastergem

// A JPEG's marker segments read into a list of the caller's own, so that the
// thread's input lists stay as they are (profile and resource-block readers).
#pragma once

#include "core/frame.h"
#include "core/rgerrors.h"
#include "formats/jpeg/jpeg_markers.h"

namespace Rastergem {

// false with the reader's code (9 when it gives none) when the file cannot be read.
inline bool ReadJpegSegmentsLocally(uint32_t& error, CRGIO* source, JpegSettings& local)
{
    ErrorScope scope;
    if (ReadJPGMarkersImpl(scope.code, source, local, 0)) return true;
    error = scope.code ? scope.code : kRgJpegCodec;
    return false;
}

}  // namespace Rastergem

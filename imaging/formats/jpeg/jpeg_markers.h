// JPEG operations on marker segments and DCT coefficients: reading COM and
// APPn markers into lists, copying a JPEG with new markers, the MCU size and
// lossless transforms.
#pragma once

#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem {

class CRGIO;

// Transform option bits (the low byte is the transform code).
enum : uint32_t {
    kJpegTransformGrey = 0x100,
    kJpegTransformNoTrim = 0x200,
    kJpegTransformProgressive = 0x400,
};

bool ReadJPGMarkersImpl(uint32_t& err, CRGIO* source, JpegSettings& settings, uint32_t flags);
bool CopyJPGWithNewMarkersImpl(uint32_t& err, CRGIO* source, CRGIO* dest, uint32_t flags);
bool GetJPGMCUSizeImpl(uint32_t& err, CRGIO* source, uint32_t& width, uint32_t& height, uint32_t& mcuWidth,
                       uint32_t& mcuHeight);
bool JPGTransformNeedsTrim(uint32_t width, uint32_t height, uint32_t mcuWidth, uint32_t mcuHeight, uint32_t transform);
bool JPGTransformImpl(uint32_t& err, CRGIO* source, CRGIO* dest, uint32_t transform, int32_t cropX, int32_t cropY,
                      uint32_t cropWidth, uint32_t cropHeight);

}  // namespace Rastergem

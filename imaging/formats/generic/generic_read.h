// The generic image reader: detects a source's format and reads it with that
// format's reader into 24-bit RGB, 32-bit RGBA, 1-bit rows or a packed DIB.
#pragma once

#include <cstdint>

#include "core/io.h"

namespace Rastergem {

enum GenericForm : uint32_t { kFormRGB = 0, kFormRGBA = 1, kFormDib = 2, kFormOneBit = 3 };

// The block (global memory) or null with code set; width and height of the image.
void* GenericReadImpl(uint32_t& code, void* source, uint32_t* width, uint32_t* height, uint32_t form,
                      uint32_t flags);

}  // namespace Rastergem

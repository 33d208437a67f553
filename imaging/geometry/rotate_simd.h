// Block transposes of the quarter turns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/library.h"

namespace Rastergem {
namespace geo {

// Side of the square blocks turned in registers for this pixel size; 0 when
// there is no kernel for it or its instruction set is masked off.
uint32_t TurnBlockSize(uint32_t pixelBytes);

// Turns source rows [y0, y1) and columns [x0, x1), both whole blocks, of a
// w x h image (strides in bytes): rotation 0 sends (x, y) to row x, column
// h - 1 - y; rotation 2 to row w - 1 - x, column y.
void TurnBlocks(const uint8_t* src, uint32_t w, uint32_t h, size_t ss, uint8_t* dst, size_t ds, uint32_t rotation,
                uint32_t pixelBytes, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1);

}  // namespace geo
}  // namespace Rastergem

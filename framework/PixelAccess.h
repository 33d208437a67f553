// Pixel access: the accessors of the current image mode.
#pragma once

#include <cstdint>

// Installs the 16-bit accessors when sixteenBit is set, else the 8-bit ones.
void InstallPixelAccessors(bool sixteenBit);

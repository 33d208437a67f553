// The control API: controls addressed by index 0..N-1.
#pragma once

#include <cstdint>

int32_t GetControlClass(int32_t control);

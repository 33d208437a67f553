// Services of the plug-in host layer that the framework calls in the plug-in build.
#pragma once

#include "host/plugin/FilterHostRecord.h"

// Zero-filled memory handle that stays locked: a master block {data, tag}
// over a data block. Null when out of memory.
Handle NewMemoryHandle(int32_t size);
// Frees a handle made by NewMemoryHandle (null is ignored).
void DisposeMemoryHandle(Handle h);

constexpr uint32_t kMemoryHandleTag = 0x464F544F;  // "FOTO"

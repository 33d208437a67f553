// Array memory from the host's buffer suite (plug-in build).
#pragma once

#include "host/plugin/FilterHostRecord.h"

// 1 switches array memory to the host's buffers when the suite offers allocate,
// lock, unlock and free (answers 1, else 0 and off); any other flag switches it off (1).
int32_t EnableHostBuffers(int32_t flag);
bool HostBuffersEnabled();
// The current host record's suite, or null when it is not usable.
BufferProcs* CurrentBufferSuite();
// 0 on success, the host's error otherwise, -108 when the suite is not usable.
int32_t AllocateHostBuffer(BufferProcs* suite, int64_t bytes, BufferID* id);
void* LockHostBuffer(BufferProcs* suite, BufferID id, bool moveHigh);
void UnlockHostBuffer(BufferProcs* suite, BufferID id);
void FreeHostBuffer(BufferProcs* suite, BufferID id);

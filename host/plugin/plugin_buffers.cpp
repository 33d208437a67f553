// The host's buffer suite: tile buffers and (when switched on) array memory.
#include "host/plugin/PluginServices.h"

static bool sHostBuffersOn = false;

// What the array switch asks for: the four procedures it calls.
static bool HasBufferCalls(const BufferProcs* s) {
  return s && s->allocateProc && s->lockProc && s->unlockProc && s->freeProc;
}

BufferProcs* CurrentBufferSuite() {
  BufferProcs* s = gStuff ? gStuff->bufferProcs : nullptr;
  return HasBufferCalls(s) ? s : nullptr;
}

int32_t EnableHostBuffers(int32_t flag) {
  if (flag != 1) {
    sHostBuffersOn = false;
    return 1;
  }
  sHostBuffersOn = CurrentBufferSuite() != nullptr;
  return sHostBuffersOn ? 1 : 0;
}

bool HostBuffersEnabled() { return sHostBuffersOn && CurrentBufferSuite(); }

int32_t AllocateHostBuffer(BufferProcs* suite, int64_t bytes, BufferID* id) {
  *id = nullptr;
  if (!HaveHostBufferProcs(suite, nullptr)) return -108;
  // The suite takes a 32-bit size: larger blocks are the heap's.
  if (bytes < 0 || bytes > INT32_MAX) return -108;
  return suite->allocateProc(int32_t(bytes), id);
}

void* LockHostBuffer(BufferProcs* suite, BufferID id, bool moveHigh) {
  return HaveHostBufferProcs(suite, nullptr) ? suite->lockProc(id, moveHigh ? 1 : 0) : nullptr;
}

void UnlockHostBuffer(BufferProcs* suite, BufferID id) {
  if (HaveHostBufferProcs(suite, nullptr)) suite->unlockProc(id);
}

void FreeHostBuffer(BufferProcs* suite, BufferID id) {
  if (HaveHostBufferProcs(suite, nullptr)) suite->freeProc(id);
}

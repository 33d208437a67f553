// Memory handles of the plug-in: the parameter block lives in one, so the host
// keeps it between runs.
#include "host/plugin/PluginServices.h"

#include <windows.h>

namespace {
struct MasterBlock {
  void* data;
  uint32_t tag;
};
}  // namespace

Handle NewMemoryHandle(int32_t size) {
  if (size < 0) return nullptr;
  auto* master = static_cast<MasterBlock*>(GlobalAlloc(GPTR, sizeof(MasterBlock)));
  if (!master) return nullptr;
  // One spare byte so that a zero-size handle still has data to point at.
  master->data = GlobalAlloc(GPTR, SIZE_T(size) + 1);
  if (!master->data) {
    GlobalFree(master);
    return nullptr;
  }
  master->tag = kMemoryHandleTag;
  return reinterpret_cast<Handle>(master);
}

void DisposeMemoryHandle(Handle h) {
  if (!h) return;
  auto* master = reinterpret_cast<MasterBlock*>(h);
  if (master->tag != kMemoryHandleTag) return;  // not ours: the host disposes its own
  GlobalFree(master->data);
  master->tag = 0;
  GlobalFree(master);
}

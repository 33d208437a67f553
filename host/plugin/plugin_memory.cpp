// Memory handles of the plug-in (the parameter block and the globals block live
// in them, so the host keeps them between runs) and the host's handle suite
// with its fallbacks.
#include "host/plugin/PluginServices.h"

#include <windows.h>

namespace {
struct MasterBlock {
  void* data;
  uint32_t tag;
};

// A handle the host hands back may be anything: look before reading.
bool Readable(const void* p, size_t bytes) {
  const auto* at = static_cast<const uint8_t*>(p);
  const uint8_t* end = at + bytes;
  while (at < end) {
    MEMORY_BASIC_INFORMATION mbi;
    if (!VirtualQuery(at, &mbi, sizeof mbi) || mbi.State != MEM_COMMIT) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(mbi.Protect & readable) || (mbi.Protect & PAGE_GUARD)) return false;
    at = static_cast<const uint8_t*>(mbi.BaseAddress) + mbi.RegionSize;
  }
  return true;
}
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

bool IsMemoryHandle(Handle h) {
  if (!h || !Readable(h, sizeof(MasterBlock))) return false;
  return reinterpret_cast<const MasterBlock*>(h)->tag == kMemoryHandleTag;
}

void DisposeMemoryHandle(Handle h) {
  if (!IsMemoryHandle(h)) return;  // not ours: the host disposes its own
  auto* master = reinterpret_cast<MasterBlock*>(h);
  GlobalFree(master->data);
  master->tag = 0;
  GlobalFree(master);
}

int32_t GetMemoryHandleSize(Handle h) {
  if (!IsMemoryHandle(h)) return 0;
  const void* data = reinterpret_cast<const MasterBlock*>(h)->data;
  if (!data) return 0;
  const SIZE_T size = GlobalSize(const_cast<void*>(data));
  return size == 0 ? 0 : int32_t(size - 1);
}

bool HaveHostBufferProcs(const BufferProcs* procs, bool* tooNew) {
  if (tooNew) *tooNew = procs && procs->bufferProcsVersion > 2;
  return procs && procs->bufferProcsVersion == 2 && procs->numBufferProcs >= 5 && procs->allocateProc &&
         procs->lockProc && procs->unlockProc && procs->freeProc && procs->spaceProc;
}

bool HaveHostHandleProcs(const HandleProcs* procs, bool* tooNew) {
  if (tooNew) *tooNew = procs && procs->handleProcsVersion > 1;
  return procs && procs->handleProcsVersion == 1 && procs->numHandleProcs >= 4 && procs->newProc &&
         procs->disposeProc && procs->getSizeProc && procs->setSizeProc;
}

static bool HaveHostLocking(const HandleProcs* procs) {
  return procs && procs->handleProcsVersion == 1 && procs->numHandleProcs >= 6 && procs->lockProc &&
         procs->unlockProc;
}

void DisposeHostHandle(HandleProcs* procs, Handle h) {
  if (!h) return;
  // Our own handles never go to the host's dispose, whatever the suite says.
  if (IsMemoryHandle(h)) DisposeMemoryHandle(h);
  else if (HaveHostHandleProcs(procs, nullptr)) procs->disposeProc(h);
}

int32_t GetHostHandleSize(HandleProcs* procs, Handle h) {
  if (!h) return 0;
  if (IsMemoryHandle(h)) return GetMemoryHandleSize(h);
  return HaveHostHandleProcs(procs, nullptr) ? procs->getSizeProc(h) : 0;
}

void* LockHostHandle(HandleProcs* procs, Handle h, bool moveHigh) {
  if (!h) return nullptr;
  if (!IsMemoryHandle(h) && HaveHostLocking(procs)) return procs->lockProc(h, moveHigh ? 1 : 0);
  return Readable(h, sizeof(void*)) ? *h : nullptr;
}

void UnlockHostHandle(HandleProcs* procs, Handle h) {
  if (h && !IsMemoryHandle(h) && HaveHostLocking(procs)) procs->unlockProc(h);
}

bool CheckHostProc(const void* proc) {
  if (proc) return true;
  ShowResourceMessage(16996);
  return false;
}

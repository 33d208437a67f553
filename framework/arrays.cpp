// The numbered arrays: slot tables, allocation (heap, or in the plug-in the
// host's buffers), element and text-row access.
#include "framework/Arrays.h"
#include "framework/Progress.h"
#include "framework/Text.h"

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#endif

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps numbered arrays in parallel tables, where one slot number picks the data pointer, shape,
// byte size and owner of a block. An allocation is measured by ShapeOf, gets its memory from
// SlotMemory and is recorded by SetShape, and element and text access then rely on those fields. A
// null data pointer marks an empty slot, so the fields must change together with it. Slots from
// kArrayBankBase up belong to banks, which keep emptied blocks for reuse and record failures in a
// flag instead of showing a box. Parked and deferred blocks have left their slot but are not yet
// freed.
void* gArrayData[kArrayTableSize];
// 0 stands for heap memory, except in the one slot named by sZeroIdHostSlot.
uint64_t gArrayHostBufferId[kArrayTableSize];
// Both sizes count the border on each side: an array asked for as 10 by 5 with border 2 is stored
// as 14 by 9.
int32_t gArrayXSize[kArrayTableSize];
int32_t gArrayYSize[kArrayTableSize];
int32_t gArrayPlanes[kArrayTableSize];
int32_t gArrayElementBytes[kArrayTableSize];
// Covers borders and all planes. It can be smaller than the block itself once AllocArrayInRoom has
// put a smaller shape into it.
int64_t gArrayByteSize[kArrayTableSize];
int32_t gArrayBorder[kArrayTableSize];
// A block's room beyond its slot's byte size, left by AllocArrayInRoom (0: none).
static int64_t sArrayRoom[kArrayTableSize];

// Blocks from this function are later given to std::free, so a replacement must return memory that
// std::free accepts.
static ArrayReallocFn sRealloc = nullptr;
void SetArrayReallocator(ArrayReallocFn fn) { sRealloc = fn; }
static void* HeapResize(void* block, size_t bytes) { return sRealloc ? sRealloc(block, bytes) : std::realloc(block, bytes); }

static bool ValidSlot(int32_t slot) { return ArraySlotNumber(slot); }
static bool BankSlot(int32_t slot) { return slot >= kArrayBankBase; }
static int32_t BankOf(int32_t slot) { return (slot - kArrayBankBase) / kArraySlotCount; }

// What the banks keep between uses: the block each emptied slot held (its
// byte size the block's room), and whether an allocation in the bank failed.
struct KeptBlock {
  void* data = nullptr;
  int64_t bytes = 0;
};
// One entry for each bank slot, indexed from the first bank slot. The entry owns its block until
// SlotMemory hands it out or the bank is freed.
static KeptBlock sKept[kArrayBankCount * kArraySlotCount];
static std::atomic<bool> sBankFailed[kArrayBankCount];
static BankAllocationHook sBankHook = nullptr;
void SetBankAllocationHook(BankAllocationHook hook) { sBankHook = hook; }
static KeptBlock& KeptOf(int32_t slot) { return sKept[slot - kArrayBankBase]; }

// Forgets the block without freeing it. Callers must have freed it, or stored its pointer
// elsewhere, before this.
static void ClearSlotFields(int32_t slot) {
  gArrayData[slot] = nullptr;
  gArrayHostBufferId[slot] = 0;
  gArrayXSize[slot] = gArrayYSize[slot] = gArrayPlanes[slot] = gArrayElementBytes[slot] = gArrayBorder[slot] = 0;
  gArrayByteSize[slot] = 0;
  sArrayRoom[slot] = 0;
}

// A byte count the heap can be asked for; 0 when it does not fit the address space.
static int64_t ByteCount(int64_t xSize, int64_t ySize, int64_t planes, int64_t elementBytes) {
  uint64_t bytes = 0;
  // The factors reach this point as 1 or more, so the unsigned casts change nothing. An overflow
  // gives -1, which callers catch by testing for a count above 0.
  if (__builtin_mul_overflow(uint64_t(xSize), uint64_t(ySize), &bytes) ||
      __builtin_mul_overflow(bytes, uint64_t(planes), &bytes) ||
      __builtin_mul_overflow(bytes, uint64_t(elementBytes), &bytes))
    return -1;
  // A product can fit 64 unsigned bits and still be too large for the signed counts used
  // everywhere else.
  if (bytes > uint64_t(PTRDIFF_MAX)) return -1;
  return int64_t(bytes);
}

#if VM_PLUGIN_BUILD
// The one slot whose host memory came with a buffer id of 0 (-1: none).
static int32_t sZeroIdHostSlot = -1;

// Decides between the host's release calls and std::free. The second test is needed because an id
// of 0 would otherwise read as heap memory.
static bool HoldsHostMemory(int32_t slot) { return gArrayHostBufferId[slot] != 0 || sZeroIdHostSlot == slot; }

static void ReleaseHostMemory(int32_t slot) {
  BufferProcs* suite = CurrentBufferSuite();
  BufferID id = reinterpret_cast<BufferID>(uintptr_t(gArrayHostBufferId[slot]));
  // The buffer was locked when it was handed out and stays locked while the slot holds it, so the
  // unlock comes before the free.
  UnlockHostBuffer(suite, id);
  FreeHostBuffer(suite, id);
  if (sZeroIdHostSlot == slot) sZeroIdHostSlot = -1;
  gArrayHostBufferId[slot] = 0;
}

// New memory for a slot from the host, else from the heap; old memory released first.
static void* HostModeMemory(int32_t slot, int64_t bytes) {
  // The old content is gone from here on; in host mode a change of size never carries it over.
  if (gArrayData[slot]) {
    if (HoldsHostMemory(slot))
      ReleaseHostMemory(slot);
    else
      std::free(gArrayData[slot]);
    gArrayData[slot] = nullptr;
  }
  BufferProcs* suite = CurrentBufferSuite();
  BufferID id = nullptr;
  // 0 means success here. Any other result falls through to the heap, so slots can hold either
  // kind of memory while host mode is on.
  if (AllocateHostBuffer(suite, bytes, &id) == 0) {
    void* data = LockHostBuffer(suite, id, true);
    // A buffer that cannot be locked goes back to the host and the request fails, without trying
    // the heap.
    if (!data) {
      FreeHostBuffer(suite, id);
      return nullptr;
    }
    gArrayHostBufferId[slot] = uint64_t(uintptr_t(id));
    if (!id) sZeroIdHostSlot = slot;
    return data;
  }
  return HeapResize(nullptr, size_t(bytes));
}
#endif

// The blocks ParkArray keeps, for an allocation of exactly their size.
static KeptBlock sParked[kArraySlotCount];

// The entry is emptied as the block leaves, so the block has one owner. An exact match means the
// slot's byte size describes the whole block.
static void* TakeParked(int64_t bytes) {
  for (KeptBlock& p : sParked)
    if (p.data && p.bytes == bytes) {
      void* block = p.data;
      p = KeptBlock{};
      return block;
    }
  return nullptr;
}

// New memory of the byte size for the slot, by the current mode; null on failure
// (the slot's data pointer is then null too).
static void* SlotMemory(int32_t slot, int64_t bytes, bool keepContent) {
  if (BankSlot(slot)) {
    // A refusal by the hook also drops the slot's present array, so it leaves the slot empty as a
    // failed heap request does.
    if (sBankHook && !sBankHook(slot, bytes)) {
      FreeArray(slot);
      return nullptr;
    }
    // An emptied slot's block, when it has the room (its bytes are no one's).
    KeptBlock& kept = KeptOf(slot);
    // A slot that still holds data skips this and is resized below. The entry is cleared first
    // because the block now goes either to the caller or to std::free. With 1000 bytes kept, a
    // request for 600 takes the block, while one for 1200 frees it and asks the heap.
    if (!gArrayData[slot] && kept.data) {
      void* block = kept.data;
      const int64_t room = kept.bytes;
      kept = KeptBlock{};
      if (room >= bytes) return block;
      std::free(block);
    }
  }
#if VM_PLUGIN_BUILD
  // The host's buffers are asked for on the host's thread only: a bank's user may run on any.
  if (HostBuffersEnabled() && !BankSlot(slot)) return HostModeMemory(slot, bytes);
  // Host memory cannot be given to the heap's resize, so it is released first, and its content is
  // lost even when keepContent is set.
  if (gArrayData[slot] && HoldsHostMemory(slot)) {
    ReleaseHostMemory(slot);
    gArrayData[slot] = nullptr;
  }
#endif
  // Freeing first means the old and new blocks need not exist together, and the resize has no old
  // bytes to copy.
  if (!keepContent && gArrayData[slot]) {
    std::free(gArrayData[slot]);
    gArrayData[slot] = nullptr;
  }
  if (!gArrayData[slot] && !BankSlot(slot))
    if (void* parked = TakeParked(bytes)) return parked;
  // With a null pointer this is a plain allocation. Otherwise the bytes up to the smaller of the
  // two sizes survive, in place or moved.
  void* data = HeapResize(gArrayData[slot], size_t(bytes));
  if (!data && ParkedArrayBytes() > 0) {
    // The kept blocks are the first memory to give back.
    ReleaseParkedArrays();
    data = HeapResize(gArrayData[slot], size_t(bytes));
  }
  // A failed realloc leaves the old block allocated. It is freed here so that a null result always
  // means an empty slot.
  if (!data && gArrayData[slot]) {
    std::free(gArrayData[slot]);
    gArrayData[slot] = nullptr;
  }
  return data;
}

// An array's shape with its sizes settled; bytes is not above 0 when it cannot be had.
struct Shape {
  int64_t xSize = 0, ySize = 0, bytes = -1;
  int32_t planes = 1, border = 0;
};
// False means a bad slot, width or element size, and callers then leave the slot untouched. A
// shape that is merely too large returns true with bytes at -1, which callers treat as a failed
// allocation. Planes and height below 1 become 1, and a negative border becomes 0.
static bool ShapeOf(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes, int32_t border,
                    Shape* shape) {
  if (!ValidSlot(slot) || x < 1) return false;
  if (elementBytes != 1 && elementBytes != 2 && elementBytes != 4 && elementBytes != 8) return false;
  if (y < 1) y = 1;
  shape->planes = planes < 1 ? 1 : planes;
  shape->border = border < 0 ? 0 : border;
  // Widened before the addition, so a large x plus two borders cannot wrap before the INT32_MAX
  // test.
  shape->xSize = int64_t(x) + 2 * int64_t(shape->border);
  shape->ySize = int64_t(y) + 2 * int64_t(shape->border);
  shape->bytes = (shape->xSize <= INT32_MAX && shape->ySize <= INT32_MAX)
                     ? ByteCount(shape->xSize, shape->ySize, shape->planes, elementBytes)
                     : -1;
  return true;
}

static void SetShape(int32_t slot, void* data, const Shape& shape, int32_t elementBytes) {
  gArrayData[slot] = data;
  gArrayXSize[slot] = int32_t(shape.xSize);
  gArrayYSize[slot] = int32_t(shape.ySize);
  gArrayPlanes[slot] = shape.planes;
  gArrayElementBytes[slot] = elementBytes;
  gArrayBorder[slot] = shape.border;
  gArrayByteSize[slot] = shape.bytes;
}

int32_t AllocArrayEx(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes, int32_t border) {
  Shape shape;
  if (!ShapeOf(slot, x, y, planes, elementBytes, border, &shape)) return 0;
  const int64_t bytes = shape.bytes;

  void* data = nullptr;
  if (bytes > 0) {
    // 100 x 50 x 3 one-byte elements and 50 x 100 x 3 both take 15000 bytes, so going from one to
    // the other only rewrites the fields. The recorded room stays valid because the block is the
    // same.
    if (gArrayData[slot] && gArrayByteSize[slot] == bytes) {
      data = gArrayData[slot];  // same byte size: reshape, keeping memory and content
    } else {
      data = SlotMemory(slot, bytes, true);
      sArrayRoom[slot] = 0;
    }
  }
  if (!data) {
    // When the size itself was refused, the old block is still there and is freed here. After a
    // failed SlotMemory the pointer is already null and only the remaining fields need clearing.
    FreeArray(slot);
    ClearSlotFields(slot);
    // A bank's failure waits in its flag for TakeArrayBankFailure. Only plain slots show the box
    // and request an abort.
    if (BankSlot(slot)) {
      sBankFailed[BankOf(slot)].store(true);
      return 0;
    }
    ShowErrorBox("Unable to allocate enough memory.");
    RequestAbort();
    return 0;
  }
  SetShape(slot, data, shape, elementBytes);
  return 1;
}

int32_t AllocArray(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes) {
  return AllocArrayEx(slot, x, y, planes, elementBytes, 0);
}

int64_t ArrayRoom(int32_t slot) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  // sArrayRoom holds the block's whole size, not the excess, and is 0 when nothing was recorded;
  // the larger value is the usable size in both cases.
  return std::max(sArrayRoom[slot], gArrayByteSize[slot]);
}

int64_t ArrayByteCount(int32_t slot) { return ValidSlot(slot) && gArrayData[slot] ? gArrayByteSize[slot] : 0; }

int32_t AllocArrayInRoom(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes) {
  Shape shape;
  if (!ShapeOf(slot, x, y, planes, elementBytes, 0, &shape)) return 0;
  const int64_t room = ArrayRoom(slot);
  // Only the fields change. After a block of 1000000 bytes takes a shape of 600000, the room is
  // still recorded as 1000000, so a later shape of 900000 fits without a new allocation.
  if (shape.bytes > 0 && room >= shape.bytes) {
    SetShape(slot, gArrayData[slot], shape, elementBytes);
    sArrayRoom[slot] = room;
    return 1;
  }
  // More than the block holds: a fresh one (nothing of the old is worth copying).
  FreeArray(slot);
  return AllocArrayEx(slot, x, y, planes, elementBytes, 0);
}

int32_t CopyArray(int32_t source, int32_t target) {
  if (!ValidSlot(source) || !ValidSlot(target) || !gArrayData[source] || gArrayByteSize[source] <= 0) return 0;
  // Must come before any memory is requested for the target, which could release the very bytes to
  // be copied.
  if (source == target) return 1;
  const int64_t bytes = gArrayByteSize[source];
  // Equal byte sizes let the target keep its block whatever its shape. With host buffers on, a
  // plain slot gets new memory each time instead.
  const bool same = gArrayData[target] && gArrayByteSize[target] == bytes
#if VM_PLUGIN_BUILD
                    && (!HostBuffersEnabled() || BankSlot(target))
#endif
      ;
  void* data = same ? gArrayData[target] : SlotMemory(target, bytes, false);
  if (!same) sArrayRoom[target] = 0;
  if (!data) {
    if (BankSlot(target)) sBankFailed[BankOf(target)].store(true);
    // The element size is the one field that survives a failed copy; the rest of the target is
    // cleared. Unlike AllocArrayEx, this path shows no box and requests no abort.
    const int32_t keptElementBytes = gArrayElementBytes[target];
    FreeArray(target);
    ClearSlotFields(target);
    gArrayElementBytes[target] = keptElementBytes;
    return 0;
  }
  std::memcpy(data, gArrayData[source], size_t(bytes));
  gArrayData[target] = data;
  gArrayXSize[target] = gArrayXSize[source];
  gArrayYSize[target] = gArrayYSize[source];
  gArrayPlanes[target] = gArrayPlanes[source];
  gArrayElementBytes[target] = gArrayElementBytes[source];
  gArrayByteSize[target] = bytes;
  gArrayBorder[target] = gArrayBorder[source];
  return 1;
}

// Trades ownership without copying elements. The host id and the room must travel with the
// pointer, or the block would later be released the wrong way or measured wrongly. The banks' kept
// blocks stay with their slot numbers.
void SwapArrays(int32_t a, int32_t b) {
  if (!ValidSlot(a) || !ValidSlot(b) || a == b) return;
  std::swap(gArrayData[a], gArrayData[b]);
  std::swap(gArrayHostBufferId[a], gArrayHostBufferId[b]);
  std::swap(gArrayXSize[a], gArrayXSize[b]);
  std::swap(gArrayYSize[a], gArrayYSize[b]);
  std::swap(gArrayPlanes[a], gArrayPlanes[b]);
  std::swap(gArrayElementBytes[a], gArrayElementBytes[b]);
  std::swap(gArrayByteSize[a], gArrayByteSize[b]);
  std::swap(gArrayBorder[a], gArrayBorder[b]);
  std::swap(sArrayRoom[a], sArrayRoom[b]);
#if VM_PLUGIN_BUILD
  // The marker names a slot, not a block, so it has to follow the memory to its new slot.
  if (sZeroIdHostSlot == a)
    sZeroIdHostSlot = b;
  else if (sZeroIdHostSlot == b)
    sZeroIdHostSlot = a;
#endif
}

// Returns 0 for a bad or already empty slot, so repeated calls are harmless. The host test must
// run before the fields are cleared, since it reads them.
int32_t FreeArray(int32_t slot) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
#if VM_PLUGIN_BUILD
  if (HoldsHostMemory(slot))
    ReleaseHostMemory(slot);
  else
#endif
    std::free(gArrayData[slot]);
  ClearSlotFields(slot);
  return 1;
}

// Gives back both the blocks in use and the kept ones, and drops any failure not yet collected.
void FreeArrayBank(int32_t bank) {
  if (bank < 0 || bank >= kArrayBankCount) return;
  for (int32_t n = 0; n < kArraySlotCount; ++n) {
    const int32_t slot = ArrayBankSlot(bank, n);
    FreeArray(slot);
    std::free(KeptOf(slot).data);
    KeptOf(slot) = KeptBlock{};
  }
  sBankFailed[bank].store(false);
}

void EmptyArrayBank(int32_t bank) {
  if (bank < 0 || bank >= kArrayBankCount) return;
  for (int32_t n = 0; n < kArraySlotCount; ++n) {
    const int32_t slot = ArrayBankSlot(bank, n);
    if (!gArrayData[slot]) continue;
#if VM_PLUGIN_BUILD
    if (HoldsHostMemory(slot)) {  // swapped in from the host's slots: its memory goes back
      FreeArray(slot);
      continue;
    }
#endif
    KeptBlock& kept = KeptOf(slot);
    // Each slot keeps only the larger of its two blocks. With 500 bytes kept and 800 in the slot,
    // the 500 are freed and the 800 kept; the other way round, the slot's block is freed.
    if (kept.data && kept.bytes >= ArrayRoom(slot)) {
      FreeArray(slot);
      continue;
    }
    std::free(kept.data);
    // The room is read before the fields are cleared, so a block holding a smaller shape is kept
    // at its full size.
    kept = KeptBlock{gArrayData[slot], ArrayRoom(slot)};
    ClearSlotFields(slot);
  }
}

// Reads and clears the flag in one step, so several failures since the last call are reported
// once.
bool TakeArrayBankFailure(int32_t bank) {
  return bank >= 0 && bank < kArrayBankCount && sBankFailed[bank].exchange(false);
}

int64_t ArrayBankBytes(int32_t bank) {
  if (bank < 0 || bank >= kArrayBankCount) return 0;
  int64_t bytes = 0;
  for (int32_t n = 0; n < kArraySlotCount; ++n) {
    const int32_t slot = ArrayBankSlot(bank, n);
    // Counts the shape's bytes, not the block's room, while the kept blocks below count in full.
    if (gArrayData[slot]) bytes += gArrayByteSize[slot];
    if (KeptOf(slot).data) bytes += KeptOf(slot).bytes;
  }
  return bytes;
}

static std::atomic<void*> sDeferredBlocks[kArraySlotCount];

// Empties the slot at once but leaves the block allocated until ReleaseDeferredArrays, so pointers
// already taken from it stay readable until then. Host memory, or a full table, is freed
// immediately instead.
int32_t FreeArrayDeferred(int32_t slot) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
#if VM_PLUGIN_BUILD
  if (HoldsHostMemory(slot)) return FreeArray(slot);
#endif
  for (std::atomic<void*>& pending : sDeferredBlocks) {
    // Reset for each entry, because a failed exchange writes the entry's current pointer into it.
    void* expected = nullptr;
    if (pending.compare_exchange_strong(expected, gArrayData[slot], std::memory_order_acq_rel)) {
      ClearSlotFields(slot);
      return 1;
    }
  }
  return FreeArray(slot);
}

void ReleaseDeferredArrays() {
  // Each pointer is exchanged for null before it is freed, so two callers cannot free the same
  // block.
  for (std::atomic<void*>& pending : sDeferredBlocks)
    if (void* block = pending.exchange(nullptr, std::memory_order_acq_rel)) std::free(block);
}

// Empties the slot but keeps its heap block for a later plain slot asking for exactly that size.
// Bank slots, host memory and blocks that find no free entry are simply freed.
int32_t ParkArray(int32_t slot) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  if (BankSlot(slot)) return FreeArray(slot);
#if VM_PLUGIN_BUILD
  if (HoldsHostMemory(slot)) return FreeArray(slot);
#endif
  for (KeptBlock& p : sParked)
    if (!p.data) {
      p = KeptBlock{gArrayData[slot], ArrayRoom(slot)};  // the whole block, a shape in its room included
      ClearSlotFields(slot);
      return 1;
    }
  return FreeArray(slot);
}

void ReleaseParkedArrays() {
  for (KeptBlock& p : sParked) {
    // Freeing an unused entry's null pointer does nothing.
    std::free(p.data);
    p = KeptBlock{};
  }
}

int64_t ParkedArrayBytes() {
  int64_t bytes = 0;
  for (const KeptBlock& p : sParked) bytes += p.data ? p.bytes : 0;
  return bytes;
}

// Writes the whole array, borders and all planes included. Values are limited to the element's
// range: 300 becomes 255 in one-byte elements, and -5 becomes 0 in one- and two-byte ones.
// Eight-byte elements are filled as doubles.
int32_t FillArray(int32_t slot, int32_t value) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  const int64_t bytes = gArrayByteSize[slot];
  void* data = gArrayData[slot];
  switch (gArrayElementBytes[slot]) {
    case 1:
      std::memset(data, std::clamp(value, 0, 255), size_t(bytes));
      break;
    case 2:
      std::fill_n(static_cast<uint16_t*>(data), bytes / 2, uint16_t(std::clamp(value, 0, 65535)));
      break;
    case 4:
      std::fill_n(static_cast<int32_t*>(data), bytes / 4, value);
      break;
    case 8:
      std::fill_n(static_cast<double*>(data), bytes / 8, double(value));
      break;
  }
  return 1;
}

// Element index by the slot's formula, in 64 bits.
static inline int64_t ElementIndex(int32_t slot, int32_t x, int32_t y, int32_t plane) {
  const int64_t border = gArrayBorder[slot];
  // Planes of one element lie side by side. With border 1, a stored width of 6 and 3 planes, plane
  // 1 of element (0, 0) is ((1 + 0) * 6 + 1 + 0) * 3 + 1 = 22.
  return ((border + y) * gArrayXSize[slot] + border + x) * gArrayPlanes[slot] + plane;
}

int32_t GetArrayValue(int32_t slot, int32_t x, int32_t y, int32_t plane) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  if (plane < 0 || plane >= gArrayPlanes[slot]) return 0;
  const int32_t border = gArrayBorder[slot];
  // Coordinates outside read the nearest stored element, border included. A stored width of 14
  // with border 2 allows x from -2 to 11. A plane out of range is not clamped but gives 0.
  x = std::clamp(x, -border, gArrayXSize[slot] - border - 1);
  y = std::clamp(y, -border, gArrayYSize[slot] - border - 1);
  const int64_t i = ElementIndex(slot, x, y, plane);
  switch (gArrayElementBytes[slot]) {
    case 1: return static_cast<const uint8_t*>(gArrayData[slot])[i];
    case 2: return static_cast<const uint16_t*>(gArrayData[slot])[i];
    case 4: return static_cast<const int32_t*>(gArrayData[slot])[i];
    default: return 0;
  }
}

// The element's index when it lies inside the slot's memory, else -1.
static inline int64_t StoreIndex(int32_t slot, int32_t x, int32_t y, int32_t plane) {
  const int64_t i = ElementIndex(slot, x, y, plane);
  // Tests the final index against the whole block, not x and y separately. In a 10 x 10 array of
  // one plane, (12, 0) gives index 12, the same element as (2, 1).
  if (i < 0 || i * gArrayElementBytes[slot] >= gArrayByteSize[slot]) return -1;
  return i;
}

// Returns 1 only when something was stored. Unlike reads, coordinates are not clamped, and
// eight-byte elements are refused.
int32_t SetArrayValue(int32_t slot, int32_t x, int32_t y, int32_t plane, int32_t value) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  const int64_t i = StoreIndex(slot, x, y, plane);
  if (i < 0) return 0;
  switch (gArrayElementBytes[slot]) {
    case 1: static_cast<uint8_t*>(gArrayData[slot])[i] = uint8_t(std::clamp(value, 0, 255)); return 1;
    case 2: static_cast<uint16_t*>(gArrayData[slot])[i] = uint16_t(std::clamp(value, 0, 65535)); return 1;
    case 4: static_cast<int32_t*>(gArrayData[slot])[i] = value; return 1;
    default: return 0;
  }
}

// Keeps the value's low bits instead of limiting it: 300 is stored in a byte as 44, where
// SetArrayValue stores 255.
void SetArrayValueRaw(int32_t slot, int32_t x, int32_t y, int32_t plane, int32_t value) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return;
  const int64_t i = StoreIndex(slot, x, y, plane);
  if (i < 0) return;
  switch (gArrayElementBytes[slot]) {
    case 1: static_cast<uint8_t*>(gArrayData[slot])[i] = uint8_t(value); break;
    case 2: static_cast<uint16_t*>(gArrayData[slot])[i] = uint16_t(value); break;
    case 4: static_cast<int32_t*>(gArrayData[slot])[i] = value; break;
  }
}

void* GetArrayPointer(int32_t slot) { return ValidSlot(slot) ? gArrayData[slot] : nullptr; }

// The sizes are the stored ones, borders included.
int32_t GetArrayDim(int32_t slot, int32_t which) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  switch (which) {
    case 0: return gArrayXSize[slot];
    case 1: return gArrayYSize[slot];
    case 2: return gArrayPlanes[slot];
    case 3: return gArrayElementBytes[slot];
    default: return 0;
  }
}

static int64_t RowOffset(int32_t slot, int32_t row) {
  // For text, the y size is the length of a row in bytes: with a y size of 256, row 2 starts at
  // byte 512.
  return (int64_t(gArrayBorder[slot]) + row) * gArrayYSize[slot];
}

// The result points into the slot's own memory, so it holds only until the slot is freed or given
// a new block. A bad slot or row yields a fixed text, never null.
const char* GetArrayString(int32_t slot, int32_t row) {
  static const char kNotAvailable[] = "Not Available";
  if (!ValidSlot(slot) || !gArrayData[slot]) return kNotAvailable;
  const int64_t offset = RowOffset(slot, row);
  if (offset < 0 || offset >= gArrayByteSize[slot]) return kNotAvailable;
  return static_cast<const char*>(gArrayData[slot]) + offset;
}

int32_t SetArrayString(int32_t slot, int32_t row, const char* text) {
  if (!ValidSlot(slot) || !gArrayData[slot] || !text) return 0;
  const int64_t offset = RowOffset(slot, row);
  const int64_t length = int64_t(std::strlen(text));
  // Leaves space for the closing zero. At offset 512 in 768 bytes, 255 characters fit and 256 are
  // refused, with nothing written.
  if (offset < 0 || offset + length >= gArrayByteSize[slot]) return 0;
  std::memcpy(static_cast<char*>(gArrayData[slot]) + offset, text, size_t(length) + 1);
  return 1;
}

static HMODULE OwnModule() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside this code, so in a plug-in it is the plug-in's own
  // module and not the host program. The reference count is left alone, so the handle needs no
  // release.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnModule), &module);
  return module;
}

int32_t LoadResourceIntoArray(const char* type, const char* name, int32_t slot) {
  if (!type || !name) return 0;
  HMODULE module = OwnModule();
  if (HRSRC found = FindResourceA(module, name, type)) {
    const DWORD size = SizeofResource(module, found);
    // A resource that is found but empty or unreadable ends in 0; the name is tried as a file path
    // only when no such resource exists.
    HGLOBAL loaded = size > 0 && size <= DWORD(INT32_MAX) ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return 0;
    if (!AllocArray(slot, int32_t(size), 1, 1, 1)) return 0;
    std::memcpy(gArrayData[slot], bytes, size);
    return 1;
  }
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER length{};
  // A file the array cannot index (beyond 32-bit widths) is not loaded; the
  // caller finds the slot as it was.
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart <= INT32_MAX &&
      AllocArray(slot, int32_t(length.QuadPart), 1, 1, 1)) {
    auto* out = static_cast<uint8_t*>(gArrayData[slot]);
    int64_t done = 0;
    while (done < length.QuadPart) {
      DWORD got = 0;
      // Reads at most 64 MiB at a time, which keeps each request well within a DWORD.
      const DWORD want = DWORD(std::min<int64_t>(length.QuadPart - done, 1 << 26));
      if (!ReadFile(file, out + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    // A file that shrank while read: the rest stays defined.
    if (done < length.QuadPart) std::memset(out + done, 0, size_t(length.QuadPart - done));
  }
  CloseHandle(file);
  return 1;
}

// Forgets what slots and banks hold without freeing it, so memory that has to go back must be
// freed beforehand. Parked and deferred blocks and the banks' failure flags are left as they are.
void ClearArrayTables() {
  std::memset(gArrayData, 0, sizeof gArrayData);
  std::memset(gArrayHostBufferId, 0, sizeof gArrayHostBufferId);
  std::memset(gArrayXSize, 0, sizeof gArrayXSize);
  std::memset(gArrayYSize, 0, sizeof gArrayYSize);
  std::memset(gArrayPlanes, 0, sizeof gArrayPlanes);
  std::memset(gArrayElementBytes, 0, sizeof gArrayElementBytes);
  std::memset(gArrayByteSize, 0, sizeof gArrayByteSize);
  std::memset(gArrayBorder, 0, sizeof gArrayBorder);
  std::memset(sArrayRoom, 0, sizeof sArrayRoom);
  for (KeptBlock& kept : sKept) kept = KeptBlock{};
#if VM_PLUGIN_BUILD
  sZeroIdHostSlot = -1;
#endif
}

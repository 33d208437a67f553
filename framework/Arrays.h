// The 100 numbered arrays: working memory of the framework and the products.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kArraySlotCount = 100;
constexpr int32_t kArrayPaintScratch8 = 93;
constexpr int32_t kArrayPaintScratchEnlarged = 94;
constexpr int32_t kArrayFullSource = 95;
constexpr int32_t kArrayFullResult = 96;
constexpr int32_t kArrayPreviewSource = 97;
constexpr int32_t kArrayPreviewResult = 98;

// Banks of slots for work that runs beside other work (small renders side by
// side, one a thread): bank b's slot n is ArrayBankSlot(b, n), a number of its
// own far above the 100 slots, so that nothing a bank's user does touches
// another's arrays. A bank slot is always heap memory. The numbers between the
// slots and the banks stay invalid.
constexpr int32_t kArrayBankCount = 16;
constexpr int32_t kArrayBankBase = 1000;
constexpr int32_t kArrayTableSize = kArrayBankBase + kArrayBankCount * kArraySlotCount;
constexpr int32_t ArrayBankSlot(int32_t bank, int32_t slot) { return kArrayBankBase + bank * kArraySlotCount + slot; }
// A slot number the tables hold: 0..99 or a bank's.
inline bool ArraySlotNumber(int32_t slot) {
  return (slot >= 0 && slot < kArraySlotCount) || (slot >= kArrayBankBase && slot < kArrayTableSize);
}
// Frees every slot of bank `bank` and the memory the bank keeps.
void FreeArrayBank(int32_t bank);
// Empties every slot of bank `bank` but keeps each slot's block for the bank's
// next allocation of that slot: a user that fills a bank again and again (one
// small render after another) asks the heap once a slot, not once a use. What
// an emptied slot held is never read again: its next allocation's bytes are
// as undefined as fresh memory's.
void EmptyArrayBank(int32_t bank);
// A bank's allocation that fails shows no box and asks for no stop (its user
// may run on any thread and decides what a failure costs); it is recorded for
// the bank instead. True when one failed since the last call or FreeArrayBank.
bool TakeArrayBankFailure(int32_t bank);
// The bytes bank `bank` holds, in its slots and kept for them.
int64_t ArrayBankBytes(int32_t bank);

// The slot tables, one per field, indexed by slot number (the banks' included).
// Sizes include the border on both sides.
extern void* gArrayData[kArrayTableSize];
extern uint64_t gArrayHostBufferId[kArrayTableSize];
extern int32_t gArrayXSize[kArrayTableSize];
extern int32_t gArrayYSize[kArrayTableSize];
extern int32_t gArrayPlanes[kArrayTableSize];
extern int32_t gArrayElementBytes[kArrayTableSize];
extern int64_t gArrayByteSize[kArrayTableSize];
extern int32_t gArrayBorder[kArrayTableSize];

// Element (x, y, plane) lies at ((border + y) * xSize + border + x) * planes + plane.
int32_t AllocArrayEx(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes, int32_t border);
int32_t AllocArray(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes);
// As AllocArray, for a slot that changes shape within every render (one
// plane, then three, then one again): the slot's block is kept whenever it
// has the room, a smaller shape included, so that the heap is asked only when
// the slot needs more than it ever held. The bytes are undefined afterwards, as
// fresh memory's. Any other allocation, copy or free of the slot drops the room.
int32_t AllocArrayInRoom(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes);
// The bytes the slot's block holds (at least its byte size; 0 when empty).
int64_t ArrayRoom(int32_t slot);
// The bytes of the slot's samples, border included (0 when empty).
int64_t ArrayByteCount(int32_t slot);
int32_t CopyArray(int32_t source, int32_t target);
void SwapArrays(int32_t a, int32_t b);
int32_t FreeArray(int32_t slot);
// Empties the slot at once but returns its heap memory only at the next
// ReleaseDeferredArrays, which any thread may call: a render hands large
// blocks to a worker that then takes a smaller share of the next pass, instead
// of every thread waiting while the system takes the pages back. Host memory,
// and a block beyond the list's room, is freed at once.
int32_t FreeArrayDeferred(int32_t slot);
// Frees every block handed over so far (each once); safe on any thread.
void ReleaseDeferredArrays();
// Empties the slot but keeps its heap block for the next allocation of any
// slot 0..99 that asks for exactly its byte size: a pass that frees its maps
// and the next pass that makes them again on the same area then skip the
// fresh pages' first touch (about 10 ms a 24-megapixel map, which more threads
// hardly shorten). The kept bytes are as undefined as fresh memory's. Host
// memory, a bank's slot, and a block beyond the room are freed at once. Not
// for the render's worker threads: as AllocArray, on the caller's thread.
int32_t ParkArray(int32_t slot);
// Frees every block ParkArray kept (an allocation that fails frees them too, then retries).
void ReleaseParkedArrays();
// The bytes ParkArray keeps.
int64_t ParkedArrayBytes();
int32_t FillArray(int32_t slot, int32_t value);
int32_t GetArrayValue(int32_t slot, int32_t x, int32_t y, int32_t plane);
int32_t SetArrayValue(int32_t slot, int32_t x, int32_t y, int32_t plane, int32_t value);
// The workers' store: no clamping of the value (1- and 2-byte elements keep its low bits).
void SetArrayValueRaw(int32_t slot, int32_t x, int32_t y, int32_t plane, int32_t value);
void* GetArrayPointer(int32_t slot);
// which: 0 xSize, 1 ySize, 2 planes, 3 elementBytes.
int32_t GetArrayDim(int32_t slot, int32_t which);
// Text tables: x counts the rows, y is the row length in bytes.
const char* GetArrayString(int32_t slot, int32_t row);
int32_t SetArrayString(int32_t slot, int32_t row, const char* text);
// A module resource of that type and name, else the file of that name, as a 1-byte array.
int32_t LoadResourceIntoArray(const char* type, const char* name, int32_t slot);
// Empties every slot's table entries without freeing (start of a run).
void ClearArrayTables();

// Test seam: the heap's reallocation (null restores the C library's).
typedef void* (*ArrayReallocFn)(void* block, size_t bytes);
void SetArrayReallocator(ArrayReallocFn fn);
// Test seam: asked before memory is had for a bank slot (a kept block too);
// false fails that allocation as the heap would. Null asks nothing.
typedef bool (*BankAllocationHook)(int32_t slot, int64_t bytes);
void SetBankAllocationHook(BankAllocationHook hook);

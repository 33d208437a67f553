// The numbered arrays' slot tables. Allocation here is the plain heap form;
// host buffers, the out-of-memory report and the element operations come with
// the arrays' own work.
#include "framework/Arrays.h"

#include <cstdlib>
#include <cstring>

void* gArrayData[kArraySlotCount];
uint64_t gArrayHostBufferId[kArraySlotCount];
int32_t gArrayXSize[kArraySlotCount];
int32_t gArrayYSize[kArraySlotCount];
int32_t gArrayPlanes[kArraySlotCount];
int32_t gArrayElementBytes[kArraySlotCount];
int64_t gArrayByteSize[kArraySlotCount];
int32_t gArrayBorder[kArraySlotCount];

static bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kArraySlotCount; }

int32_t AllocArrayEx(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes, int32_t border) {
  if (!ValidSlot(slot) || x < 1 || y < 1 || planes < 1 || border < 0) return 0;
  if (elementBytes != 1 && elementBytes != 2 && elementBytes != 4 && elementBytes != 8) return 0;
  if (gArrayData[slot] && gArrayXSize[slot] == x && gArrayYSize[slot] == y && gArrayPlanes[slot] == planes &&
      gArrayElementBytes[slot] == elementBytes && gArrayBorder[slot] == border)
    return 1;
  const uint64_t bytes = uint64_t(x) * uint64_t(y) * uint64_t(planes) * uint64_t(elementBytes);
  if (bytes > SIZE_MAX) return 0;
  FreeArray(slot);
  void* data = std::malloc(size_t(bytes));
  if (!data) return 0;
  gArrayData[slot] = data;
  gArrayHostBufferId[slot] = 0;
  gArrayXSize[slot] = x;
  gArrayYSize[slot] = y;
  gArrayPlanes[slot] = planes;
  gArrayElementBytes[slot] = elementBytes;
  gArrayByteSize[slot] = int64_t(bytes);
  gArrayBorder[slot] = border;
  return 1;
}

int32_t AllocArray(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes) {
  return AllocArrayEx(slot, x, y, planes, elementBytes, 0);
}

int32_t FreeArray(int32_t slot) {
  if (!ValidSlot(slot) || !gArrayData[slot]) return 0;
  std::free(gArrayData[slot]);
  gArrayData[slot] = nullptr;
  gArrayHostBufferId[slot] = 0;
  gArrayXSize[slot] = gArrayYSize[slot] = gArrayPlanes[slot] = gArrayElementBytes[slot] = gArrayBorder[slot] = 0;
  gArrayByteSize[slot] = 0;
  return 1;
}

void* GetArrayPointer(int32_t slot) { return ValidSlot(slot) ? gArrayData[slot] : nullptr; }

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

void ClearArrayTables() {
  std::memset(gArrayData, 0, sizeof gArrayData);
  std::memset(gArrayHostBufferId, 0, sizeof gArrayHostBufferId);
  std::memset(gArrayXSize, 0, sizeof gArrayXSize);
  std::memset(gArrayYSize, 0, sizeof gArrayYSize);
  std::memset(gArrayPlanes, 0, sizeof gArrayPlanes);
  std::memset(gArrayElementBytes, 0, sizeof gArrayElementBytes);
  std::memset(gArrayByteSize, 0, sizeof gArrayByteSize);
  std::memset(gArrayBorder, 0, sizeof gArrayBorder);
}

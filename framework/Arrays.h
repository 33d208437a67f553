// The 100 numbered arrays: working memory of the framework and the products.
#pragma once

#include <cstdint>

constexpr int kArraySlotCount = 100;
constexpr int32_t kArrayPaintScratch8 = 93;
constexpr int32_t kArrayPaintScratchEnlarged = 94;
constexpr int32_t kArrayFullSource = 95;
constexpr int32_t kArrayFullResult = 96;
constexpr int32_t kArrayPreviewSource = 97;
constexpr int32_t kArrayPreviewResult = 98;

// The slot tables, one per field.
extern void* gArrayData[kArraySlotCount];
extern uint64_t gArrayHostBufferId[kArraySlotCount];
extern int32_t gArrayXSize[kArraySlotCount];
extern int32_t gArrayYSize[kArraySlotCount];
extern int32_t gArrayPlanes[kArraySlotCount];
extern int32_t gArrayElementBytes[kArraySlotCount];
extern int64_t gArrayByteSize[kArraySlotCount];
extern int32_t gArrayBorder[kArraySlotCount];

int32_t AllocArrayEx(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes, int32_t border);
int32_t AllocArray(int32_t slot, int32_t x, int32_t y, int32_t planes, int32_t elementBytes);
int32_t FreeArray(int32_t slot);
void* GetArrayPointer(int32_t slot);
int32_t GetArrayDim(int32_t slot, int32_t which);
// Empties every slot's table entries without freeing (start of a run).
void ClearArrayTables();

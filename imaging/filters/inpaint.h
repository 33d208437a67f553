// Inpainting by fast marching: hole pixels (non-zero mask bytes) are reached
// from the rim in order of arrival distance and estimated from the known
// pixels within a radius, by first-order extrapolation (flags bit 0) or an
// isophote-weighted mean.
#pragma once

#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>

#include "core/buffers.h"

namespace Rastergem {

enum InpaintCell : uint8_t { Known = 0, Band = 1, Inside = 2, Changed = 3 };

// Cells ordered by distance in a fixed set of slots: live entries first, then
// the free ones, all in one list. A push walks back over greater distances;
// equal distances keep their arrival order. The last live entry of each
// distance is indexed, so a push finds where its walk ends at once: with many
// holes the live entries reach the hundreds of thousands, most of them a hair
// further out than the new one, and walking over them made the march
// quadratic. The order is the list's either way.
class InpaintQueue {
public:
    struct Slot {
        float distance;
        int32_t row, column;
        Slot *previous, *next;
    };
    // One slot per non-zero cell of the map; false when there is none or the
    // slots cannot be had.
    bool Init(const CRGImgBufBase<uint8_t>& map);
    bool AddNonZero(const CRGImgBufBase<uint8_t>& map);
    bool Push(int32_t row, int32_t column, float distance);
    bool Pop(int32_t& row, int32_t& column);
    int32_t Live() const { return live_; }

private:
    std::unique_ptr<Slot[]> slots_;
    Slot *firstFree_ = nullptr, *head_ = nullptr, *tail_ = nullptr;
    int32_t capacity_ = 0, live_ = 0;
    // The last live entry of each distance. Without it (after a NaN distance,
    // which has no place in an order) pushes walk from the end.
    std::map<float, Slot*> lastOf_;
    bool indexed_ = true;
};

// The arrival distance offered by two orthogonal neighbours of a cell.
float InpaintSolveDistance(int32_t i1, int32_t j1, int32_t i2, int32_t j2, const CRGImgBufBase<uint8_t>& state,
                           const CRGImgBufBase<float>& distance);

// flags & 0x600 chooses T in the export; here bit 0 the estimator, bit 1 keeps channel 3.
template <class T>
bool InpaintImageImpl(uint32_t& code, const CRGImgBufBase<T>& input, const CRGImgBufBase<uint8_t>& mask,
                      CRGImgBufBase<T>& output, int32_t radius, uint32_t flags);

}  // namespace Rastergem

// The 3 x 3 median's row passes built for AVX2 (32 bytes of samples per
// minimum or maximum); reached only through the feature word.
#include "filters/median_rows.h"

namespace Rastergem {

namespace {
template <class T>
void Row(const T* r0, const T* r1, const T* r2, uint64_t pw, uint64_t rowLen, uint64_t step, T* lo, T* mid, T* hi,
         T* med)
{
    SortColumns3(r0, r1, r2, pw, lo, mid, hi);
    MedianOfSorted3(lo, mid, hi, rowLen, step, med);
}
}  // namespace

void Median3RowAVX2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, uint64_t pw, uint64_t rowLen,
                    uint64_t step, uint8_t* lo, uint8_t* mid, uint8_t* hi, uint8_t* med)
{
    Row(r0, r1, r2, pw, rowLen, step, lo, mid, hi, med);
}

void Median3RowAVX2(const uint16_t* r0, const uint16_t* r1, const uint16_t* r2, uint64_t pw, uint64_t rowLen,
                    uint64_t step, uint16_t* lo, uint16_t* mid, uint16_t* hi, uint16_t* med)
{
    Row(r0, r1, r2, pw, rowLen, step, lo, mid, hi, med);
}

}  // namespace Rastergem

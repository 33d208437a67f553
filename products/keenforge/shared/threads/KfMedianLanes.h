// The small-window median rows, written once over a lane type L (vector
// width, element type, min/max) and compiled for each instruction set the
// kernels choose from (kf_kernels.cpp, kf_median_avx2.cpp). The median is a
// rank of the window's values, so any exact selection gives the histogram's
// answer. Lanes are consecutive elements of a row: the planes of a pixel ride
// along side by side. Internal to those two files; it calls nothing from the
// standard library, so no shared inline code is built for the wider set.
#pragma once

#include <cstdint>

namespace {

template <class L>
inline void KfOrder(typename L::V& a, typename L::V& b) {
  const typename L::V lo = L::Min(a, b);
  b = L::Max(a, b);
  a = lo;
}

// 3 x 3: each column sorted, then the median of the columns' largest
// minimum, middle middle and smallest maximum.
template <class L>
inline typename L::V KfMedian9(const typename L::T* const rows[], int32_t e, int32_t p, typename L::V cap) {
  typedef typename L::V V;
  V c[3][3];
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t k = 0; k < 3; ++k) c[i][k] = L::Load(rows[k] + e + (i - 1) * p, cap);
    KfOrder<L>(c[i][0], c[i][1]), KfOrder<L>(c[i][1], c[i][2]), KfOrder<L>(c[i][0], c[i][1]);
  }
  V lo = L::Max(L::Max(c[0][0], c[1][0]), c[2][0]);
  V hi = L::Min(L::Min(c[0][2], c[1][2]), c[2][2]);
  V m0 = c[0][1], m1 = c[1][1], m2 = c[2][1];
  KfOrder<L>(m0, m1), KfOrder<L>(m1, m2), KfOrder<L>(m0, m1);
  KfOrder<L>(lo, m1), KfOrder<L>(m1, hi), KfOrder<L>(lo, m1);
  return m1;
}

template <class L>
inline void KfMaxUp(typename L::V* a, int32_t lo, int32_t hi) {
  for (int32_t i = lo; i < hi; ++i) KfOrder<L>(a[i], a[i + 1]);
}
template <class L>
inline void KfMinDown(typename L::V* a, int32_t lo, int32_t hi) {
  for (int32_t i = hi; i > lo; --i) KfOrder<L>(a[i - 1], a[i]);
}

// The five values of each element's column, sorted (ranks 0..4 in cols[k]),
// for every element of row y: five windows share each column.
template <class L>
void KfSortedColumns(const typename L::T* const rows[], int32_t n, typename L::V cap, typename L::T* cols) {
  typedef typename L::V V;
  for (int32_t e = 0; e < n; e += L::kLanes) {
    const int32_t at = e + L::kLanes > n ? n - L::kLanes : e;
    V c[5];
    for (int32_t k = 0; k < 5; ++k) c[k] = L::Load(rows[k] + at, cap);
    // A sorting network of nine exchanges.
    KfOrder<L>(c[0], c[1]), KfOrder<L>(c[3], c[4]), KfOrder<L>(c[2], c[4]), KfOrder<L>(c[2], c[3]);
    KfOrder<L>(c[0], c[3]), KfOrder<L>(c[0], c[2]), KfOrder<L>(c[1], c[4]), KfOrder<L>(c[1], c[3]);
    KfOrder<L>(c[1], c[2]);
    for (int32_t k = 0; k < 5; ++k) L::Put(cols + int64_t(k) * n + at, c[k]);
  }
}

// 5 x 5 from the sorted columns. With every rank row of the window sorted too,
// an element at rank k in its column and i in its row has (k + 1)(i + 1)
// values at or below it and (5 - k)(5 - i) at or above: six lie surely below
// the 13th of 25, six surely above, and the 13th is the middle of the other
// 13, taken by forgetful selection (of 8 values the smallest and the largest
// cannot be the middle; drop both, take the next, repeat).
template <class L>
inline typename L::V KfMedian25(const typename L::T* cols, int32_t n, int32_t e, int32_t p, typename L::V cap) {
  typedef typename L::V V;
  V m[5][5];
  for (int32_t k = 0; k < 5; ++k)
    for (int32_t i = 0; i < 5; ++i) m[k][i] = L::Load(cols + int64_t(k) * n + e + (i - 2) * p, cap);
  // Only which values hold the kept ranks of each row matters, not their order.
  KfMaxUp<L>(m[0], 0, 4), KfMaxUp<L>(m[0], 0, 3);    // ranks 3, 4
  KfMinDown<L>(m[1], 0, 4), KfMinDown<L>(m[1], 1, 4);  // ranks 2..4
  KfMaxUp<L>(m[2], 0, 4), KfMinDown<L>(m[2], 0, 3);    // ranks 1..3
  KfMaxUp<L>(m[3], 0, 4), KfMaxUp<L>(m[3], 0, 3);    // ranks 0..2
  KfMinDown<L>(m[4], 0, 4), KfMinDown<L>(m[4], 1, 4);  // ranks 0, 1
  const V in[13] = {m[0][3], m[0][4], m[1][2], m[1][3], m[1][4], m[2][1], m[2][2],
                    m[2][3], m[3][0], m[3][1], m[3][2], m[4][0], m[4][1]};
  V w[20];
  int32_t lo = 0, hi = 7, next = 8;
  for (int32_t i = 0; i <= hi; ++i) w[i] = in[i];
#pragma GCC unroll 8
  for (int32_t round = 0; round < 6; ++round) {
    KfMaxUp<L>(w, lo, hi);
    KfMinDown<L>(w, lo, hi - 1);
    ++lo, --hi;
    if (next < 13) w[++hi] = in[next++];
  }
  return w[lo];
}

// Elements [e0, e1) of row y (e1 - e0 at least one vector; every window of
// them inside the grid's columns) of a grid of width x planes elements a row;
// values capped at cap, into out[e]. scratch holds 5 x width x planes values.
template <class L>
void KfMedianSpan(const typename L::T* data, int32_t width, int32_t height, int32_t planes, int32_t y, int32_t r,
                  int32_t cap, int32_t e0, int32_t e1, typename L::T* out, typename L::T* scratch) {
  typedef typename L::T T;
  const T* rows[5];
  const int32_t n = width * planes;
  for (int32_t k = -r; k <= r; ++k) {
    const int32_t yy = y + k < 0 ? 0 : y + k >= height ? height - 1 : y + k;
    rows[k + r] = data + int64_t(yy) * n;
  }
  const typename L::V capv = L::Cap(cap);
  if (r == 2) KfSortedColumns<L>(rows, n, capv, scratch);
  for (int32_t e = e0; e < e1; e += L::kLanes) {
    // The last vector is moved back to end at e1 (its overlap is computed twice).
    const int32_t at = e + L::kLanes > e1 ? e1 - L::kLanes : e;
    L::Put(out + at, r == 1 ? KfMedian9<L>(rows, at, planes, capv) : KfMedian25<L>(scratch, n, at, planes, capv));
  }
}

}  // namespace

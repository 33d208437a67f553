// The small-window median rows, written once over a lane type L (vector
// width, element type, min/max) and compiled for each instruction set the
// kernels choose from (kf_kernels.cpp, kf_rows_avx2.cpp). The median is a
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

// The bounds are constants wherever these are called: fully unrolled, the
// values stay in registers.
template <class L>
__attribute__((always_inline)) inline void KfMaxUp(typename L::V* a, int32_t lo, int32_t hi) {
#pragma GCC unroll 32
  for (int32_t i = lo; i < hi; ++i) KfOrder<L>(a[i], a[i + 1]);
}
template <class L>
__attribute__((always_inline)) inline void KfMinDown(typename L::V* a, int32_t lo, int32_t hi) {
#pragma GCC unroll 32
  for (int32_t i = hi; i > lo; --i) KfOrder<L>(a[i - 1], a[i]);
}

// The ranks of rank row k of a sorted N x N window that may hold its middle.
constexpr int32_t KfKeptLow(int32_t N, int32_t k) {
  int32_t lo = 0;
  while ((N - k) * (N - lo) > N * N / 2 + 1) ++lo;
  return lo;
}
constexpr int32_t KfKeptHigh(int32_t N, int32_t k) {
  int32_t hi = N - 1;
  while ((k + 1) * (hi + 1) > N * N / 2 + 1) --hi;
  return hi;
}

// The N values of each element's column, sorted (ranks 0 .. N - 1 in
// cols[k]), for every element of row y: N windows share each column.
template <class L, int32_t N>
void KfSortedColumns(const typename L::T* const rows[], int32_t n, typename L::V cap, typename L::T* cols) {
  typedef typename L::V V;
  for (int32_t e = 0; e < n; e += L::kLanes) {
    const int32_t at = e + L::kLanes > n ? n - L::kLanes : e;
    V c[N];
    for (int32_t k = 0; k < N; ++k) c[k] = L::Load(rows[k] + at, cap);
    if (N == 5) {
      // A sorting network of nine exchanges.
      KfOrder<L>(c[0], c[1]), KfOrder<L>(c[3], c[4]), KfOrder<L>(c[2], c[4]), KfOrder<L>(c[2], c[3]);
      KfOrder<L>(c[0], c[3]), KfOrder<L>(c[0], c[2]), KfOrder<L>(c[1], c[4]), KfOrder<L>(c[1], c[3]);
      KfOrder<L>(c[1], c[2]);
    } else {
#pragma GCC unroll 8
      for (int32_t top = N - 1; top > 0; --top) KfMaxUp<L>(c, 0, top);
    }
    for (int32_t k = 0; k < N; ++k) L::Put(cols + int64_t(k) * n + at, c[k]);
  }
}

// N x N (N = 5 or 7) from the sorted columns. With every rank row of the
// window sorted too, an element at rank k in its column and i in its row has
// (k + 1)(i + 1) values at or below it and (N - k)(N - i) at or above: those
// with more than half at or above lie surely below the middle of N^2, as many
// surely above, and the middle is the middle of the others (13 of 25, 29 of
// 49), taken by forgetful selection (of the first half and two of them the
// smallest and the largest cannot be the middle; drop both, take the next,
// repeat).
template <class L, int32_t N>
inline typename L::V KfMedianSquare(const typename L::T* cols, int32_t n, int32_t e, int32_t p, typename L::V cap) {
  typedef typename L::V V;
  constexpr int32_t half = N * N / 2, kCount = N == 5 ? 13 : 29;
  static_assert(N == 5 || N == 7, "5 x 5 or 7 x 7");
  (void)half;
  V m[N][N];
#pragma GCC unroll 8
  for (int32_t k = 0; k < N; ++k)
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; ++i) m[k][i] = L::Load(cols + int64_t(k) * n + e + (i - N / 2) * p, cap);
  V in[kCount];
  int32_t count = 0;
#pragma GCC unroll 8
  for (int32_t k = 0; k < N; ++k) {
    const int32_t lo = KfKeptLow(N, k), hi = KfKeptHigh(N, k);
    // Only which values hold the kept ranks of the row matters, not their order.
#pragma GCC unroll 8
    for (int32_t j = 0; j < lo; ++j) KfMinDown<L>(m[k], j, N - 1);
#pragma GCC unroll 8
    for (int32_t j = N - 1; j > hi; --j) KfMaxUp<L>(m[k], lo, j);
#pragma GCC unroll 8
    for (int32_t i = lo; i <= hi; ++i) in[count++] = m[k][i];
  }
  V w[2 * kCount];
  int32_t lo = 0, hi = kCount / 2 + 1, next = hi + 1;
#pragma GCC unroll 32
  for (int32_t i = 0; i <= hi; ++i) w[i] = in[i];
#pragma GCC unroll 32
  while (hi > lo) {
    KfMaxUp<L>(w, lo, hi);
    KfMinDown<L>(w, lo, hi - 1);
    ++lo, --hi;
    if (next < kCount) w[++hi] = in[next++];
  }
  return w[lo];
}

// Elements [e0, e1) of row y (e1 - e0 at least one vector; every window of
// them inside the grid's columns) of a grid of width x planes elements a row;
// values capped at cap, into out[e]. scratch holds (2r + 1) x width x planes values.
template <class L>
void KfMedianSpan(const typename L::T* data, int32_t width, int32_t height, int32_t planes, int32_t y, int32_t r,
                  int32_t cap, int32_t e0, int32_t e1, typename L::T* out, typename L::T* scratch) {
  typedef typename L::T T;
  const T* rows[7];
  const int32_t n = width * planes;
  for (int32_t k = -r; k <= r; ++k) {
    const int32_t yy = y + k < 0 ? 0 : y + k >= height ? height - 1 : y + k;
    rows[k + r] = data + int64_t(yy) * n;
  }
  const typename L::V capv = L::Cap(cap);
  if (r == 2) KfSortedColumns<L, 5>(rows, n, capv, scratch);
  if (r == 3) KfSortedColumns<L, 7>(rows, n, capv, scratch);
  for (int32_t e = e0; e < e1; e += L::kLanes) {
    // The last vector is moved back to end at e1 (its overlap is computed twice).
    const int32_t at = e + L::kLanes > e1 ? e1 - L::kLanes : e;
    const typename L::V v = r == 1   ? KfMedian9<L>(rows, at, planes, capv)
                            : r == 2 ? KfMedianSquare<L, 5>(scratch, n, at, planes, capv)
                                     : KfMedianSquare<L, 7>(scratch, n, at, planes, capv);
    L::Put(out + at, v);
  }
}

}  // namespace

// The shared clipping, tables and band hook of the compositing operations.
#include "compositing/compositing_frame.h"

#include <algorithm>
#include <atomic>

namespace Rastergem {

namespace {
// Clips a placed rectangle to its target edge by edge, fills the lookup tables of the opacity
// mixes and passes bands on to an optional observer. The observer pointer is the one piece of
// state kept here, and it is atomic because pool workers read it while another thread may be
// setting it.
inline int64_t ClampEdge(int64_t v, int64_t hi) { return std::min(std::max<int64_t>(v, 0), hi); }
std::atomic<OverlayBandObserver> gBandObserver{nullptr};
}  // namespace

void OverlapEdges(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom, int64_t W, int64_t H, int64_t w,
                  int64_t h, int64_t x, int64_t y)
{
    // Each edge is clamped by itself: with W = 100, w = 50 and x = -20 the span is 0..30, while x
    // = 120 puts both edges on 100, which reads as empty.
    left = ClampEdge(x, W);
    right = ClampEdge(x + w, W);
    top = ClampEdge(y, H);
    bottom = ClampEdge(y + h, H);
}

OverlapBox OverlapRect(uint64_t bottomSize, uint64_t topSize, uint64_t position)
{
    OverlapBox r;
    OverlapEdges(r.left, r.top, r.right, r.bottom, uint32_t(bottomSize), uint32_t(bottomSize >> 32),
                 uint32_t(topSize), uint32_t(topSize >> 32), PairLow(position), PairHigh(position));
    return r;
}

template <class T>
void BuildOpacityTables(double o, double* A, double* B, T* C, T* D, uint32_t n)
{
    const double r = 1.0 - o;
    for (uint32_t i = 0; i < n; ++i) {
        const double a = double(i) * o, b = double(i) * r;
        if (A) A[i] = a;
        if (B) B[i] = b;
        // i x o has to fit T, since casting a double outside its range is undefined.
        if (C) C[i] = static_cast<T>(a);
        if (D) D[i] = static_cast<T>(b);
    }
}
template void BuildOpacityTables<uint8_t>(double, double*, double*, uint8_t*, uint8_t*, uint32_t);
template void BuildOpacityTables<uint16_t>(double, double*, double*, uint16_t*, uint16_t*, uint32_t);

void BuildUnitRamps(double* U, double* V)
{
    for (int i = 0; i < 256; ++i) {
        U[i] = i / 255.0;
        V[i] = (255 - i) / 255.0;
    }
}

void SetOverlayBandObserver(OverlayBandObserver observer) { gBandObserver.store(observer); }
void ObserveOverlayBand(const JobRect& band)
{
    // The pointer is loaded once, so the one tested is the one called.
    if (OverlayBandObserver o = gBandObserver.load(std::memory_order_relaxed)) o(band);
}

}  // namespace Rastergem

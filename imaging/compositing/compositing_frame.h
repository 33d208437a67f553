// What the compositing operations share: the clipping of a top image placed on a
// bottom image, the opacity tables and unit ramps, the row-band launcher and the
// export frame that records each outcome under the export's own name.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/frame.h"
#include "core/pool.h"

namespace Rastergem {

// The overlap of a w x h top image at (x, y) on a W x H bottom image, right and
// bottom exclusive. The sums are formed in 64 bits: x + w overflows 32-bit
// arithmetic for positions near 2^31.
struct OverlapBox {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
    uint32_t Width() const { return uint32_t(right - left); }
    uint32_t Height() const { return uint32_t(bottom - top); }
};

// Sizes and position as pairs of 32-bit values, width (or x) in the low half.
OverlapBox OverlapRect(uint64_t bottomSize, uint64_t topSize, uint64_t position);
void OverlapEdges(int64_t& left, int64_t& top, int64_t& right, int64_t& bottom, int64_t W, int64_t H, int64_t w,
                  int64_t h, int64_t x, int64_t y);

inline uint64_t PackPair(uint32_t low, uint32_t high) { return uint64_t(low) | (uint64_t(high) << 32); }
inline uint64_t PackPosition(int32_t x, int32_t y) { return PackPair(uint32_t(x), uint32_t(y)); }
inline int32_t PairLow(uint64_t v) { return int32_t(uint32_t(v)); }
inline int32_t PairHigh(uint64_t v) { return int32_t(uint32_t(v >> 32)); }

// A[i] = i o, B[i] = i (1 - o) as doubles, C[i] = trunc(A[i]), D[i] = trunc(B[i]) as
// samples, for i < n; any table may be null. 1 - o is computed once.
template <class T>
void BuildOpacityTables(double o, double* A, double* B, T* C, T* D, uint32_t n);
// U[i] = i / 255, V[i] = (255 - i) / 255.
void BuildUnitRamps(double* U, double* V);

// An opacity for the byte tables: clamped to [0, 1], NaN as 0, so that i x o never
// leaves a byte.
inline double ClampOpacity(double o) { return o >= 0.0 ? (o <= 1.0 ? o : 1.0) : 0.0; }

// floor(n / 255) for 0 <= n <= 255 x 255, in the form the vector paths use.
inline uint32_t Div255(uint32_t n) { return (n + 1 + (n >> 8)) >> 8; }

// Test hook: called on the pool's workers with each band (overlap coordinates) the
// launcher hands out.
typedef void (*OverlayBandObserver)(const JobRect& band);
void SetOverlayBandObserver(OverlayBandObserver observer);
void ObserveOverlayBand(const JobRect& band);

// Runs core(band) -> code over the overlap: once on the calling thread with no
// band (the core enters its own operation) when the pool may not be used or the
// overlap has at most 5 x GetWorkerThreadCount rows, else in SplitRowsIntoJobs
// bands on the pool, each band in bottom-image coordinates and run inside the
// job's operation. A pooled run's code is RunJobs' result.
template <class Core>
uint32_t RunOverlayRows(uint32_t flags, const OverlapBox& box, Core&& core)
{
    if (BandCountFor(flags, box.Height()) <= 1) return core(static_cast<const JobRect*>(nullptr));
    OperationScope scope;
    return RunBandJobs(flags, box.Width(), box.Height(), BandSplit::Rows, [&](const JobRect& b) -> uint32_t {
        ObserveOverlayBand(b);
        const JobRect moved{uint32_t(b.left + box.left), uint32_t(b.top + box.top), uint32_t(b.right + box.left),
                            uint32_t(b.bottom + box.top)};
        return core(&moved);
    });
}

// A band intersected with the overlap; false (the core's error 5) when they miss.
inline bool IntersectBand(const OverlapBox& box, const JobRect* band, OverlapBox& out)
{
    out = box;
    if (!band) return true;
    const OverlapBox b{band->left, band->top, band->right, band->bottom};
    if (std::max(b.left, box.left) >= std::min(b.right, box.right) ||
        std::max(b.top, box.top) >= std::min(b.bottom, box.bottom))
        return false;
    out = b;
    return true;
}

// The export frame of the compositing family: the thread's last error cleared and
// the outcome recorded under the name, also when it is 0; the core enters its own
// operation. body(uint32_t& code) -> bool; the export answers 1 when the code is 0.
template <class Body>
RGBOOL RunCompositingExport(const char* name, Body&& body) noexcept
{
    return RunExportBool(name, [&](Frame& f) {
        const bool ok = body(f.code);
        if (!ok && f.code == 0) f.code = kRgOperationFailed;
    }, FrameMode::RecordUnscoped);
}

// Rows shorter than their pixels would overlap one another.
inline bool RowsFitBits(uint32_t width, uint32_t height, uint64_t bitsPerPixel, uint32_t stride)
{
    return height <= 1 || uint64_t(stride) * 8 >= uint64_t(width) * bitsPerPixel;
}

inline bool RowsFit(uint32_t width, uint32_t height, uint64_t bytesPerPixel, uint32_t stride)
{
    return RowsFitBits(width, height, bytesPerPixel * 8, stride);
}

}  // namespace Rastergem

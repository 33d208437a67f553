// The overlay engine's row-blend path: the choice of object, the launchers that
// clip and split the overlap into pooled row bands, and the row loops that call
// one row operation per row.
#include "compositing/overlay_simd.h"

#include <memory>

#include "compositing/compositing_frame.h"
#include "compositing/overlay.h"
#include "compositing/row_blend.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

using ByteOp = bool (CRGSIMDLogicalBufBlend::*)(uint8_t*, const uint8_t*, uint32_t);
using FloatOp = bool (CRGSIMDLogicalBufBlend::*)(float*, const float*, uint32_t, double);

// Gives the row operation of a byte mode, or null when there is none. Mode 0 is absent because
// MixBuf8 also takes an opacity and so does not fit the ByteOp signature; OverlaySIMDBYTERows
// calls it directly.
ByteOp ByteOperation(uint32_t mode)
{
    using C = CRGSIMDLogicalBufBlend;
    switch (mode) {
    case 2: return &C::AndBuf;
    case 3: return &C::OrBuf;
    case 4: return &C::XorBuf;
    case 5: return &C::MaxBuf8;
    case 6: return &C::MinBuf8;
    case 7: return &C::AddBuf8;
    case 8: return &C::SubBuf8;
    case 11: return &C::DiffBuf8;
    case 14: return &C::ScreenBuf8;
    case 17: return &C::NandBuf;
    case 18: return &C::NorBuf;
    case 19: return &C::XnorBuf;
    case 39: return &C::RevSubBuf8;
    default: return nullptr;
    }
}

// All float operations share a signature with an opacity, so mode 0 can sit in this table with the
// others.
FloatOp FloatOperation(uint32_t mode)
{
    using C = CRGSIMDLogicalBufBlend;
    switch (mode) {
    case 0: return &C::MixBufFloat;
    case 5: return &C::MaxBufFloat;
    case 6: return &C::MinBufFloat;
    case 7: return &C::AddBufFloat;
    case 8: return &C::SubBufFloat;
    case 11: return &C::DiffBufFloat;
    case 39: return &C::RevSubBufFloat;
    default: return nullptr;
    }
}

template <class T>
OverlapBox Clip(const CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, uint64_t position)
{
    return OverlapRect(PackPair(bottom.width, bottom.height), PackPair(top.width, top.height), position);
}

// The row loop of both element types; op(destination, source, count) -> bool.
template <class T, class Op>
bool Rows(uint32_t* error, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, uint64_t position,
          CRGSIMDLogicalBufBlend* blend, bool haveOp, const JobRect* band, Op op)
{
    *error = 0;
    // Tested before anything else because the error path further down reads blend->error.
    if (!blend) {
        *error = kRgBadParameter;
        return false;
    }
    // A band runs inside its job's operation; the whole overlap enters its own.
    OperationScope scope(band ? nullptr : GetThreadState());
    T* dst = bottom.Pixels();
    const T* src = top.ConstPixels();
    const uint32_t c = bottom.channels;
    OverlapBox box;
    // The row operations get one count for both rows, so the channel numbers have to agree. A
    // missing operation is refused here too, which keeps op from being called through a null
    // member pointer.
    if (!dst || !src || static_cast<const void*>(dst) == static_cast<const void*>(src) || c != top.channels ||
        !IntersectBand(Clip(bottom, top, position), band, box) || !haveOp) {
        *error = kRgBadParameter;
        return false;
    }
    // Nothing to blend is a success, and *error is already 0.
    if (box.Empty()) return true;
    // Views whose rows would overlap cannot be walked row by row.
    const uint64_t count = uint64_t(box.Width()) * c;
    // The row operations take a 32-bit count. Longer rows are refused rather than cut short by the
    // cast in the loop.
    if (count > UINT32_MAX || (bottom.height > 1 && bottom.stride < uint64_t(bottom.width) * c) ||
        (top.height > 1 && top.stride < uint64_t(top.width) * c)) {
        *error = kRgBadParameter;
        return false;
    }
    const int32_t x = PairLow(position), y = PairHigh(position);
    for (int64_t yy = box.top; yy < box.bottom; ++yy) {
        T* d = dst + uint64_t(yy) * bottom.stride + uint64_t(box.left) * c;
        // The box is in bottom coordinates, so the position is subtracted to reach the top image:
        // with y = -5, bottom row 0 reads top row 5.
        const T* s = src + uint64_t(yy - y) * top.stride + uint64_t(box.left - x) * c;
        if (!op(d, s, uint32_t(count))) {
            *error = blend->error;
            // The failing operation leaves its reason in the blend object. Rows blended before it
            // stay blended.
            return false;
        }
        if (!ReportProgress(*error, uint32_t(yy - box.top), box.Height())) return false;
    }
    return *error == 0;
}

// Clips once and has RunOverlayRows call the row loop with a band, or with null for the whole
// overlap. The loop's boolean is ignored; its code decides.
template <class T, class RowsFn>
bool Launch(uint32_t* error, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, uint64_t position,
            uint32_t flags, RowsFn rows)
{
    const OverlapBox box = Clip(bottom, top, position);
    // Leaves *error untouched when the images do not meet; CRGImgOverlayT::Overlay has already set
    // it to 0.
    if (box.Empty()) return true;
    *error = RunOverlayRows(flags, box, [&](const JobRect* band) -> uint32_t {
        // Each call has its own code, so bands do not write to a shared slot.
        uint32_t code = 0;
        rows(&code, band);
        return code;
    });
    return *error == 0;
}

// Returns a new object that the caller must own, or null to leave the work to the scalar engine.
// The callers pass kind 0 for bytes and 2 for float samples.
CRGSIMDLogicalBufBlend* ChooseObject(uint32_t mode, double opacity, int32_t kind, uint32_t flags)
{
    // An upside-down copy is the scalar copy path's: the row operations know no flip.
    if (mode == 0 && (flags & kOverlayUpsideDown) && ClampOpacity(opacity) == 1.0) return nullptr;
    // AVX is asked first; SSE is tried only when AVX does not take this mode, opacity and kind.
    if (IsAVXBlendUsable(mode, opacity, kind)) return NewRowBlendAVX();
    if (IsSSEBlendUsable(mode, opacity, kind)) return NewRowBlendSSE();
    return nullptr;
}

}  // namespace

bool OverlaySIMDBYTERows(uint32_t* error, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                         uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, uint32_t mode,
                         uint32_t flags, const JobRect* band)
{
    const ByteOp op = ByteOperation(mode);
    // Mode 0 counts as having an operation although the table gives null for it.
    return Rows(error, bottom, top, position, blend, mode == 0 || op, band,
                [&](uint8_t* d, const uint8_t* s, uint32_t n) {
                    // Only the mix receives the opacity. The other byte operations write their
                    // full result, so any weighting has to be ruled out when the object is chosen.
                    return mode == 0 ? blend->MixBuf8(d, s, n, opacity) : (blend->*op)(d, s, n);
                });
}

bool OverlaySIMDfloatRows(uint32_t* error, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                          uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, double param,
                          uint32_t mode, uint32_t flags, const JobRect* band)
{
    // Neither param nor flags is read in this function; the float operations depend on the opacity
    // alone.
    const FloatOp op = FloatOperation(mode);
    return Rows(error, bottom, top, position, blend, op != nullptr, band,
                [&](float* d, const float* s, uint32_t n) { return (blend->*op)(d, s, n, opacity); });
}

// One blend object serves all bands, and it has to stay alive until Launch returns.
bool OverlaySIMDBYTE(uint32_t* error, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                     uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, uint32_t mode, uint32_t flags)
{
    return Launch(error, bottom, top, position, flags, [&](uint32_t* code, const JobRect* band) {
        return OverlaySIMDBYTERows(code, bottom, top, position, blend, opacity, mode, flags, band);
    });
}

bool OverlaySIMDfloat(uint32_t* error, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                      uint64_t position, CRGSIMDLogicalBufBlend* blend, double opacity, double param, uint32_t mode,
                      uint32_t flags)
{
    return Launch(error, bottom, top, position, flags, [&](uint32_t* code, const JobRect* band) {
        return OverlaySIMDfloatRows(code, bottom, top, position, blend, opacity, param, mode, flags, band);
    });
}

// The unnamed double is the mode parameter, which no byte row operation takes.
bool OverlayThroughRowBlend(uint32_t& errorSlot, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                            uint64_t position, double opacity, double, uint32_t mode, uint32_t flags, bool& served)
{
    std::unique_ptr<CRGSIMDLogicalBufBlend> blend(ChooseObject(mode, opacity, 0, flags));
    served = blend != nullptr;
    // This false only means that nothing was done; the caller must look at served before it reads
    // the result as a failure.
    if (!served) return false;
    return OverlaySIMDBYTE(&errorSlot, bottom, top, position, blend.get(), opacity, mode, flags);
}

bool OverlayThroughRowBlend(uint32_t& errorSlot, CRGImgBufBase<float>& bottom, const CRGImgBufBase<float>& top,
                            uint64_t position, double opacity, double param, uint32_t mode, uint32_t flags,
                            bool& served)
{
    // The choice is made with the opacity as given, before it is clamped below.
    std::unique_ptr<CRGSIMDLogicalBufBlend> blend(ChooseObject(mode, opacity, 2, flags));
    served = blend != nullptr;
    if (!served) return false;
    // The engine's opacity is clamped to [0, 1] (NaN as 0) before use; the float
    // row operations take it as given.
    const double o = opacity >= 0.0 ? (opacity <= 1.0 ? opacity : 1.0) : 0.0;
    // The object is released after this call returns, when the launcher no longer needs it.
    return OverlaySIMDfloat(&errorSlot, bottom, top, position, blend.get(), o, param, mode, flags);
}

}  // namespace Rastergem

// Pixel access for product code: clamped reads and bounded writes through the
// pixel-access state that the host layers fill per pass or tile.
#include "framework/PixelAccess.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Dialog.h"
#include "framework/ParameterBlock.h"
#include "framework/Preview.h"
#include "framework/Text.h"
#include "framework/Threads.h"
#include "framework/services/HostGlobals.h"
#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

void* gTileBuffers[4];
int32_t gColourPlanes = 3;
int32_t gRecordPlanes = 3;
int32_t gNoFourthPlane = 0;
int32_t gInputIsRenderArea = 0;
InputWindow gInputWindow{};

void SetPixelPlanes(int32_t imageMode, int32_t recordPlanes) {
  switch (imageMode) {
    case 0: case 1: case 2: case 8: case 10: case 15: gColourPlanes = 1; break;
    case 4: case 13: gColourPlanes = 4; break;
    default: gColourPlanes = 3; break;
  }
  gRecordPlanes = recordPlanes;
}

namespace {
const FilterContext& C() { return gContext; }

inline const uint8_t* InputBase() {
  if (gInputWindow.base) return static_cast<const uint8_t*>(gInputWindow.base);
  return static_cast<const uint8_t*>(gStuff ? gStuff->inData : nullptr);
}
inline uint8_t* OutputBase() { return static_cast<uint8_t*>(gStuff ? gStuff->outData : nullptr); }

// The input rectangle that has memory behind the base (right and bottom
// inclusive); false when it is empty.
inline bool InputBounds(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  const FilterContext& k = C();
  if (gInputWindow.base) {
    *x0 = gInputWindow.left, *y0 = gInputWindow.top, *x1 = gInputWindow.right - 1, *y1 = gInputWindow.bottom - 1;
  } else if (gInputIsRenderArea) {
    *x0 = k.renderLeft, *y0 = k.renderTop, *x1 = k.renderRight - 1, *y1 = k.renderBottom - 1;
  } else {
    *x0 = 0, *y0 = 0, *x1 = k.passWidth - 1, *y1 = k.passHeight - 1;
  }
  return *x1 >= *x0 && *y1 >= *y0;
}

// Byte offset of value c of pixel (x, y) relative to the render area's origin.
inline ptrdiff_t Offset(int32_t x, int32_t y, int32_t c, int32_t rowBytes, int32_t valuesPerPixel, int32_t valueBytes) {
  const FilterContext& k = C();
  return ptrdiff_t(y - k.renderTop) * rowBytes +
         (ptrdiff_t(x - k.renderLeft) * valuesPerPixel + c) * valueBytes;
}

#if VM_PLUGIN_BUILD
// Between renders the host's buffer holds the last fetch, with its margins, and
// perhaps not the pixel asked for: the dialog's tools read the pixel of the
// pass under the mouse, so a pixel outside it is fetched from the host.
struct PickBlock {
  std::vector<uint8_t> data;
  HostInputView view{};
  VRect filter{};
} sPickBlock;

bool SameRect(const VRect& a, const VRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

inline bool Holds(const HostInputView& v, int32_t rate, int32_t bytes, int32_t hx, int32_t hy) {
  return v.rate == rate && v.sampleBytes == bytes && hx >= v.rect.left && hx < v.rect.right && hy >= v.rect.top &&
         hy < v.rect.bottom;
}

// The dialog is open and no tile or full-size window is set: the read is one
// of the dialog's own, between renders (or before a render's window is set).
// A host without advanceState hands its buffers over as they are.
inline bool DialogRead() {
  return C().dialogShown && !gInputWindow.base && !gInputIsRenderArea && gStuff && gStuff->advanceState;
}

// Pixel (x, y) of the pass (clamped into it) as the host's input at the
// preview's rate: from its buffer when it holds the pixel, else from a block
// fetched around it. Null when neither can be had.
const uint8_t* DialogInputPixel(int32_t x, int32_t y, int32_t bytes, int32_t* planes) {
  FilterRecord* s = gStuff;
  if (!s || !gGlobals) return nullptr;
  const VRect filter = GetFilterRect();
  int32_t fit = 1;
  ComputeFitZoom(filter, gGlobals->previewRect, &fit);
  const int32_t rate = NormalisePreviewZoom(C().zoom, fit);
  VRect scaled = filter;
  ScaleRect(scaled, 1, rate);
  const int32_t w = scaled.right - scaled.left, h = scaled.bottom - scaled.top;
  if (w < 1 || h < 1) return nullptr;
  const int32_t hx = scaled.left + std::clamp(x, 0, w - 1), hy = scaled.top + std::clamp(y, 0, h - 1);
  HostInputView v{};
  const bool current = CurrentHostInput(&v);
  if (!current || !Holds(v, rate, bytes, hx, hy)) {
    if (!sPickBlock.data.empty() && SameRect(sPickBlock.filter, filter) && Holds(sPickBlock.view, rate, bytes, hx, hy)) {
      v = sPickBlock.view;
    } else if (!gPreview.rendering && !InThreadRoutine()) {
      // A block around the pixel, so that neighbouring reads need no fetch.
      // Never from a threaded run: the host's callbacks belong to its thread,
      // and the other threads read the block being replaced.
      constexpr int32_t kHalf = 32;
      const VRect block{std::max(hy - kHalf, scaled.top), std::max(hx - kHalf, scaled.left),
                        std::min(hy + kHalf, scaled.bottom), std::min(hx + kHalf, scaled.right)};
      HostInputView got{};
      if (!FetchHostInputBlock(rate, block, &sPickBlock.data, &got) || !Holds(got, rate, bytes, hx, hy)) {
        sPickBlock = PickBlock{};
        return nullptr;
      }
      sPickBlock.view = got;
      sPickBlock.filter = filter;
      v = got;
    } else if (current && v.rate == rate && v.sampleBytes == bytes) {
      // Inside a render's preparation nothing is fetched: the nearest pixel held.
      const int32_t cx = std::clamp(hx, v.rect.left, v.rect.right - 1), cy = std::clamp(hy, v.rect.top, v.rect.bottom - 1);
      *planes = v.planes;
      return v.base + ptrdiff_t(cy - v.rect.top) * v.rowBytes + ptrdiff_t(cx - v.rect.left) * v.planes * bytes;
    } else {
      return nullptr;
    }
  }
  *planes = v.planes;
  return v.base + ptrdiff_t(hy - v.rect.top) * v.rowBytes + ptrdiff_t(hx - v.rect.left) * v.planes * bytes;
}
#endif

template <int Bytes>
int32_t ReadInput(int32_t x, int32_t y, int32_t c) {
  constexpr int32_t kFull = Bytes == 1 ? 255 : 32768;
  const FilterContext& k = C();
  if (c < 0) return 0;
  if (c >= gColourPlanes) {
    if (c != 3 && c >= gRecordPlanes) return 0;
    if (c == 3 && gNoFourthPlane) return kFull;
  }
  // A channel the pixel does not have would read the next pixel (past the
  // buffer at the last one): the fourth reads as full scale, others as 0.
#if VM_PLUGIN_BUILD
  if (DialogRead()) {
    int32_t planes = 0;
    const uint8_t* p = DialogInputPixel(x, y, Bytes, &planes);
    if (!p) return 0;
    if (c >= planes) return c == 3 ? kFull : 0;
    p += c * Bytes;
    if constexpr (Bytes == 1) return *p;
    else { uint16_t v; std::memcpy(&v, p, 2); return v; }
  }
#endif
  if (c >= k.sourcePlanes) return c == 3 ? kFull : 0;
  const uint8_t* base = InputBase();
  int32_t x0, y0, x1, y1;
  if (!base || !InputBounds(&x0, &y0, &x1, &y1)) return 0;
  x = std::clamp(x, x0, x1);
  y = std::clamp(y, y0, y1);
  const uint8_t* p = base + Offset(x, y, c, k.sourceRowBytes, k.sourcePlanes, Bytes);
  if constexpr (Bytes == 1) return *p;
  else { uint16_t v; std::memcpy(&v, p, 2); return v; }
}

template <int Bytes>
int32_t ReadOutput(int32_t x, int32_t y, int32_t c) {
  const FilterContext& k = C();
  if (c < 0 || c >= k.targetPlanes) return 0;
  const uint8_t* base = OutputBase();
  if (!base || k.renderRight <= k.renderLeft || k.renderBottom <= k.renderTop) return 0;
  x = std::clamp(x, k.renderLeft, k.renderRight - 1);
  y = std::clamp(y, k.renderTop, k.renderBottom - 1);
  const uint8_t* p = base + Offset(x, y, c, k.targetRowBytes, k.targetPlanes, Bytes);
  if constexpr (Bytes == 1) return *p;
  else { uint16_t v; std::memcpy(&v, p, 2); return v; }
}

template <int Bytes>
int32_t WriteOutput(int32_t x, int32_t y, int32_t c, int32_t v) {
  constexpr int32_t kFull = Bytes == 1 ? 255 : 32768;
  v = std::clamp(v, 0, kFull);
  const FilterContext& k = C();
  uint8_t* base = OutputBase();
  if (!base || x < k.renderLeft || x >= k.renderRight || y < k.renderTop || y >= k.renderBottom || c < 0 ||
      c >= k.targetPlanes)
    return v;
  uint8_t* p = base + Offset(x, y, c, k.targetRowBytes, k.targetPlanes, Bytes);
  if constexpr (Bytes == 1) *p = uint8_t(v);
  else { const uint16_t w = uint16_t(v); std::memcpy(p, &w, 2); }
  return v;
}

template <int Bytes>
int32_t ReadTile(int32_t buffer, int32_t x, int32_t y, int32_t c) {
  const FilterContext& k = C();
  if (buffer < 0 || buffer > 3 || !gTileBuffers[buffer] || c < 0 || c >= k.planes) return 0;
  if (k.passWidth < 1 || k.passHeight < 1) return 0;
  x = std::clamp(x, 0, k.passWidth - 1);
  y = std::clamp(y, 0, k.passHeight - 1);
  const int64_t i = (int64_t(k.passWidth) * y + x) * k.planes + c;
  if constexpr (Bytes == 1) return static_cast<const uint8_t*>(gTileBuffers[buffer])[i];
  else return static_cast<const uint16_t*>(gTileBuffers[buffer])[i];
}

template <int Bytes>
int32_t WriteTile(int32_t buffer, int32_t x, int32_t y, int32_t c, int32_t v) {
  constexpr int32_t kFull = Bytes == 1 ? 255 : 32768;
  if (buffer < 0 || buffer > 3 || !gTileBuffers[buffer]) return 0;
  v = std::clamp(v, 0, kFull);
  const FilterContext& k = C();
  if (x < 0 || x >= k.passWidth || y < 0 || y >= k.passHeight || c < 0 || c >= k.planes) return v;
  const int64_t i = (int64_t(k.passWidth) * y + x) * k.planes + c;
  if constexpr (Bytes == 1) static_cast<uint8_t*>(gTileBuffers[buffer])[i] = uint8_t(v);
  else static_cast<uint16_t*>(gTileBuffers[buffer])[i] = uint16_t(v);
  return v;
}

// A packed 8-bit pixel at byte offset o: one 4-byte load where it stays inside
// the buffer (end = one past the buffer's last pixel), else byte by byte with
// byte 3 at 255 for pixels of fewer than four values.
inline uint32_t ReadPacked(const uint8_t* base, ptrdiff_t o, ptrdiff_t end, int32_t valuesPerPixel) {
  if (o + 4 <= end) {
    uint32_t v;
    std::memcpy(&v, base + o, 4);
    return v;
  }
  uint32_t v = 0;
  for (int32_t b = 0; b < 4; ++b) {
    const uint32_t byte = b < valuesPerPixel ? base[o + b] : (b == 3 ? 255u : 0u);
    v |= byte << (8 * b);
  }
  return v;
}

int32_t GetTile8_1(int32_t x, int32_t y, int32_t c) { return ReadTile<1>(0, x, y, c); }
int32_t GetTile8_2(int32_t x, int32_t y, int32_t c) { return ReadTile<1>(1, x, y, c); }
int32_t GetTile8_3(int32_t x, int32_t y, int32_t c) { return ReadTile<1>(2, x, y, c); }
int32_t GetTile8_4(int32_t x, int32_t y, int32_t c) { return ReadTile<1>(3, x, y, c); }
int32_t GetTile16_1(int32_t x, int32_t y, int32_t c) { return ReadTile<2>(0, x, y, c); }
int32_t GetTile16_2(int32_t x, int32_t y, int32_t c) { return ReadTile<2>(1, x, y, c); }
int32_t GetTile16_3(int32_t x, int32_t y, int32_t c) { return ReadTile<2>(2, x, y, c); }
int32_t GetTile16_4(int32_t x, int32_t y, int32_t c) { return ReadTile<2>(3, x, y, c); }
int32_t SetTile8_1(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<1>(0, x, y, c, v); }
int32_t SetTile8_2(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<1>(1, x, y, c, v); }
int32_t SetTile8_3(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<1>(2, x, y, c, v); }
int32_t SetTile8_4(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<1>(3, x, y, c, v); }
int32_t SetTile16_1(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<2>(0, x, y, c, v); }
int32_t SetTile16_2(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<2>(1, x, y, c, v); }
int32_t SetTile16_3(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<2>(2, x, y, c, v); }
int32_t SetTile16_4(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<2>(3, x, y, c, v); }
}  // namespace

const uint8_t* InputPixelAddress(int32_t x, int32_t y, int32_t bytes, int32_t planes) {
  const FilterContext& k = C();
  if (planes < 1 || planes > gColourPlanes || planes > k.sourcePlanes || (bytes != 1 && bytes != 2)) return nullptr;
#if VM_PLUGIN_BUILD
  if (DialogRead()) return nullptr;
#endif
  const uint8_t* base = InputBase();
  int32_t x0, y0, x1, y1;
  if (!base || !InputBounds(&x0, &y0, &x1, &y1)) return nullptr;
  x = std::clamp(x, x0, x1);
  y = std::clamp(y, y0, y1);
  return base + Offset(x, y, 0, k.sourceRowBytes, k.sourcePlanes, bytes);
}

uint8_t* OutputPixelAddress(int32_t x, int32_t y, int32_t bytes, int32_t planes) {
  const FilterContext& k = C();
  uint8_t* base = OutputBase();
  if (!base || planes < 1 || planes > k.targetPlanes || (bytes != 1 && bytes != 2) || x < k.renderLeft ||
      x >= k.renderRight || y < k.renderTop || y >= k.renderBottom)
    return nullptr;
  return base + Offset(x, y, 0, k.targetRowBytes, k.targetPlanes, bytes);
}

const uint8_t* InputRowSpan(int32_t first, int32_t last, int32_t y, int32_t bytes, int32_t planes) {
  if (last < first) return nullptr;
  const uint8_t* row = InputPixelAddress(first, y, bytes, planes);
  const uint8_t* end = row ? InputPixelAddress(last, y, bytes, planes) : nullptr;
  const ptrdiff_t stride = ptrdiff_t(C().sourcePlanes) * bytes;
  return end && end - row == ptrdiff_t(last - first) * stride ? row : nullptr;
}

uint8_t* OutputRowSpan(int32_t first, int32_t last, int32_t y, int32_t bytes, int32_t planes) {
  if (last < first) return nullptr;
  uint8_t* row = OutputPixelAddress(first, y, bytes, planes);
  const uint8_t* end = row ? OutputPixelAddress(last, y, bytes, planes) : nullptr;
  const ptrdiff_t stride = ptrdiff_t(C().targetPlanes) * bytes;
  return end && end - row == ptrdiff_t(last - first) * stride ? row : nullptr;
}

int32_t GetInputPixel8(int32_t x, int32_t y, int32_t c) { return ReadInput<1>(x, y, c); }
int32_t GetInputPixel16(int32_t x, int32_t y, int32_t c) { return ReadInput<2>(x, y, c); }
int32_t GetOutputPixel8(int32_t x, int32_t y, int32_t c) { return ReadOutput<1>(x, y, c); }
int32_t GetOutputPixel16(int32_t x, int32_t y, int32_t c) { return ReadOutput<2>(x, y, c); }
int32_t SetOutputPixel8(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteOutput<1>(x, y, c, v); }
int32_t SetOutputPixel16(int32_t x, int32_t y, int32_t c, int32_t v) { return WriteOutput<2>(x, y, c, v); }
int32_t GetTilePixel8(int32_t b, int32_t x, int32_t y, int32_t c) { return ReadTile<1>(b, x, y, c); }
int32_t GetTilePixel16(int32_t b, int32_t x, int32_t y, int32_t c) { return ReadTile<2>(b, x, y, c); }
int32_t SetTilePixel8(int32_t b, int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<1>(b, x, y, c, v); }
int32_t SetTilePixel16(int32_t b, int32_t x, int32_t y, int32_t c, int32_t v) { return WriteTile<2>(b, x, y, c, v); }

int32_t GetOutputPixelPolar(int32_t angle, int32_t radius, int32_t c) {
  const double a = angle * 2.0 * std::numbers::pi / 1024.0;
  const int32_t y = int32_t(std::sin(a) * radius) + C().passHeight / 2;
  const int32_t x = int32_t(std::cos(a) * radius) + C().passWidth / 2;
  PixelGetFn get = C().accessors.getOutput ? C().accessors.getOutput : GetOutputPixel8;
  return get(x, y, c);
}

void InstallPixelAccessors(bool sixteenBit) {
  PixelAccessors& a = gContext.accessors;
  if (sixteenBit) {
    a.getInput = GetInputPixel16;
    a.getOutput = GetOutputPixel16;
    a.getTile[0] = GetTile16_1; a.getTile[1] = GetTile16_2; a.getTile[2] = GetTile16_3; a.getTile[3] = GetTile16_4;
    a.setOutput = SetOutputPixel16;
    a.setTile[0] = SetTile16_1; a.setTile[1] = SetTile16_2; a.setTile[2] = SetTile16_3; a.setTile[3] = SetTile16_4;
    return;
  }
  a.getInput = GetInputPixel8;
  a.getOutput = GetOutputPixel8;
  a.getTile[0] = GetTile8_1; a.getTile[1] = GetTile8_2; a.getTile[2] = GetTile8_3; a.getTile[3] = GetTile8_4;
  a.setOutput = SetOutputPixel8;
  a.setTile[0] = SetTile8_1; a.setTile[1] = SetTile8_2; a.setTile[2] = SetTile8_3; a.setTile[3] = SetTile8_4;
#if !VM_PLUGIN_BUILD
  a.getOutputPolar = GetOutputPixelPolar;
#endif
}

int32_t GetMaskPixel(int32_t x, int32_t y) {
  const FilterContext& k = C();
  if (x < 0 || x >= k.passWidth || y < 0 || y >= k.passHeight) return 0;
  if (gInputIsRenderArea && (x < k.renderLeft || x >= k.renderRight || y < k.renderTop || y >= k.renderBottom))
    return 0;
  if (!gStuff || !gStuff->haveMask || !gStuff->maskData) return 255;
  const auto* base = static_cast<const uint8_t*>(gInputWindow.maskBase ? gInputWindow.maskBase : gStuff->maskData);
  // Only the render area of the mask is delivered with a tile.
  if (gInputWindow.base && (x < k.renderLeft || x >= k.renderRight || y < k.renderTop || y >= k.renderBottom))
    return 0;
  return base[ptrdiff_t(y - k.renderTop) * k.maskRowBytes + ptrdiff_t(x - k.renderLeft) * k.maskPlanes];
}

uint32_t GetInputPixelPacked(int32_t x, int32_t y) {
  const FilterContext& k = C();
#if VM_PLUGIN_BUILD
  if (DialogRead()) {
    int32_t planes = 0;
    const uint8_t* p = DialogInputPixel(x, y, 1, &planes);
    if (!p) return 0;
    uint32_t v = 0;
    for (int32_t b = 0; b < 4; ++b) v |= uint32_t(b < planes ? p[b] : (b == 3 ? 255 : 0)) << (8 * b);
    return v;
  }
#endif
  const uint8_t* base = InputBase();
  int32_t x0, y0, x1, y1;
  if (!base || !InputBounds(&x0, &y0, &x1, &y1)) return 0;
  x = std::clamp(x, x0, x1);
  y = std::clamp(y, y0, y1);
  const int32_t vpp = k.sourcePlanes;
  ptrdiff_t end = Offset(x1, y1, 0, k.sourceRowBytes, vpp, 1) + vpp;
  if (k.bandedFlag)
    end = std::min(end, Offset(k.renderRight - 1, k.renderBottom - 1, 0, k.sourceRowBytes, vpp, 1) + vpp);
  return ReadPacked(base, Offset(x, y, 0, k.sourceRowBytes, vpp, 1), end, vpp);
}

uint32_t GetOutputPixelPacked(int32_t x, int32_t y) {
  const FilterContext& k = C();
  const uint8_t* base = OutputBase();
  if (!base || k.renderRight <= k.renderLeft || k.renderBottom <= k.renderTop) return 0;
  x = std::clamp(x, k.renderLeft, k.renderRight - 1);
  y = std::clamp(y, k.renderTop, k.renderBottom - 1);
  const int32_t vpp = k.targetPlanes;
  // The output buffer ends with the render area's last pixel.
  const ptrdiff_t end = Offset(k.renderRight - 1, k.renderBottom - 1, 0, k.targetRowBytes, vpp, 1) + vpp;
  return ReadPacked(base, Offset(x, y, 0, k.targetRowBytes, vpp, 1), end, vpp);
}

int32_t SetOutputPixelPacked(int32_t x, int32_t y, uint32_t v) {
  const FilterContext& k = C();
  uint8_t* base = OutputBase();
  if (!base || k.renderRight <= k.renderLeft || k.renderBottom <= k.renderTop) return 1;
  x = std::clamp(x, k.renderLeft, k.renderRight - 1);
  y = std::clamp(y, k.renderTop, k.renderBottom - 1);
  const int32_t vpp = k.targetPlanes;
  uint8_t* p = base + Offset(x, y, 0, k.targetRowBytes, vpp, 1);
  for (int32_t b = 0; b < 3 && b < vpp; ++b) p[b] = uint8_t(v >> (8 * b));
  if (vpp >= 4 && (v >> 24) != 0) p[3] = uint8_t(v >> 24);
  return 1;
}

#if !VM_PLUGIN_BUILD
namespace {
struct SavedPassArea {
  int32_t left, right, top, bottom, width, height;
} sSaved;
}  // namespace

int32_t requestRect(int32_t, int32_t, int32_t, int32_t, int32_t rate) {
  FilterContext& k = gContext;
  if (!k.dialogShown) return 1;
  if (rate != 1) return 0;
  if (!GetArrayPointer(kArrayFullSource)) return 0;
  sSaved = {k.renderLeft, k.renderRight, k.renderTop, k.renderBottom, k.passWidth, k.passHeight};
  if (gStuff) gStuff->inData = GetArrayPointer(kArrayFullSource);
  k.renderLeft = k.renderTop = 0;
  k.passWidth = k.renderRight = GetArrayDim(kArrayFullSource, 0);
  k.passHeight = k.renderBottom = GetArrayDim(kArrayFullSource, 1);
  k.sourcePlanes = GetArrayDim(kArrayFullSource, 2);
  k.sourceRowBytes = GetArrayDim(kArrayFullSource, 3) * k.sourcePlanes * k.passWidth;
  return 1;
}

bool SilentRunBeforeBands() { return false; }

int32_t SetPixelAccessFromHost() {
  FilterContext& k = gContext;
  if (!k.dialogShown) return 1;
  if (gStuff) gStuff->inData = GetArrayPointer(kArrayPreviewSource);
  k.renderLeft = sSaved.left;
  k.renderRight = sSaved.right;
  k.renderTop = sSaved.top;
  k.renderBottom = sSaved.bottom;
  k.passWidth = sSaved.width;
  k.passHeight = sSaved.height;
  k.sourcePlanes = GetArrayDim(kArrayPreviewSource, 2);
  k.sourceRowBytes = GetArrayDim(kArrayPreviewSource, 3) * k.sourcePlanes * GetArrayDim(kArrayPreviewSource, 0);
  return 1;
}
#else
// Takes the pixel-access state from the host record after a fetch.
static void TakeStateFromHost() {
  FilterContext& k = gContext;
  FilterRecord* s = gStuff;
  const VRect in = GetInRect();
  k.sourceRowBytes = s->inRowBytes;
  k.targetRowBytes = s->outRowBytes;
  const int32_t planes = s->inHiPlane - s->inLoPlane + 1;
  k.sourcePlanes = k.sourcePlanes2 = planes;
  k.targetPlanes = s->outHiPlane - s->outLoPlane + 1;
  gNoFourthPlane = 0;
  if (s->haveMask && s->maskData) {
    k.maskRowBytes = s->maskRowBytes;
    k.maskPlanes = 1;
  } else if (planes >= 4) {
    s->maskData = static_cast<uint8_t*>(s->inData) + 3;
    k.maskRowBytes = s->inRowBytes;
    k.maskPlanes = planes;
  } else {
    gNoFourthPlane = 1;
  }
  k.renderLeft = k.renderTop = 0;
  k.passWidth = k.renderRight = in.right - in.left;
  k.passHeight = k.renderBottom = in.bottom - in.top;
  // The fetch replaced the host's buffers: reads must clamp into what it
  // delivered, never into a window of an earlier fetch the host may have freed.
  gInputWindow = InputWindow{s->inData, 0, 0, k.renderRight, k.renderBottom, nullptr};
}

// A run without the dialog may fetch the whole image only before its bands
// (a band's buffers would be replaced under its render); the fetch is given up
// when pixel access goes back to the host.
static bool sSilentFetch = false;

bool SilentRunBeforeBands() { return !gContext.dialogShown && !gInputWindow.base && gStuff && gStuff->advanceState; }

int32_t requestRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rate) {
  FilterContext& k = gContext;
  FilterRecord* s = gStuff;
  if (!s || !s->advanceState) return 0;
  const bool silent = !k.dialogShown;
  if (silent && (!SilentRunBeforeBands() || rate == kZoomFit)) return 0;
  if (rate == kZoomFit) {
    int32_t factor = 1;
    ComputeFitZoom(GetFilterRect(), gGlobals->previewRect, &factor);
    rate = factor;
  }
  rate = std::clamp(rate, 1, 30000);
  if (rate == 13 || rate == 15) ++rate;
  VRect r{top, left, bottom, right};
  ScaleRect(r, 1, rate);
  SetInRect(r);
  // Without the dialog nothing is written back from this fetch: no output buffer.
  SetOutRect(silent ? VRect{} : r);
  s->maskRect = s->haveMask ? Rect16{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)} : Rect16{};
  s->inLoPlane = s->outLoPlane = 0;
  s->inHiPlane = s->outHiPlane = int16_t(s->planes - 1);
  s->inputRate = s->maskRate = IntToFixed(rate);
  const int16_t padding = (gParams && (gParams->flags & FlagHostPadding)) ? 0 : -2;
  s->inputPadding = s->outputPadding = s->maskPadding = padding;
  const OSErr error = s->advanceState();
  if (error == 0) {
    if (!silent) SetOutRect(GetInRect());
    TakeStateFromHost();
    sSilentFetch = silent;
    return 1;
  }
  if (silent) {
    SetInRect(VRect{});
    SetOutRect(VRect{});
    return 0;  // no box in a run without the dialog: the caller goes on without the whole image
  }
  char caption[256];
  std::memcpy(caption, k.filterTexts[kFilterTextTitle], sizeof caption);
  caption[255] = 0;
  if (error == -108)
    ShowMessageBoxEx(MB_SYSTEMMODAL | MB_ICONSTOP, caption, "Not enough memory to perform requestRect() at this zoom level.");
  else
    ShowMessageBoxEx(MB_SYSTEMMODAL | MB_ICONSTOP, caption, "Unknown error (%d) while perfoming requestRect()\n", error);
  return 0;
}

int32_t SetPixelAccessFromHost() {
  if (!gContext.dialogShown && sSilentFetch) {
    sSilentFetch = false;
    gInputWindow = InputWindow{};
    if (gStuff) SetInRect(VRect{});
    return 1;
  }
  if (!gContext.dialogShown || !gStuff) return 0;
  int32_t zoom = gContext.zoom;
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, nullptr);
  TakeStateFromHost();
  VRect f = GetFilterRect();
  if (gContext.zoom >= 1) ScaleRect(f, 1, gContext.zoom);
  const VRect in = GetInRect();
  // The pass is the scaled image again, as for the preview's render: mouse
  // positions and the tools' clamps count in it.
  gContext.passWidth = f.right - f.left;
  gContext.passHeight = f.bottom - f.top;
  gContext.renderLeft = in.left - f.left;
  gContext.renderTop = in.top - f.top;
  gContext.renderRight = gContext.renderLeft + (in.right - in.left);
  gContext.renderBottom = gContext.renderTop + (in.bottom - in.top);
  gInputWindow = InputWindow{};
  // Inside a render the window covers what the preview's fetch delivered, its
  // margins included, addressed from the render area's origin; between renders
  // the dialog's reads find the pixel in the host's buffer themselves.
  HostInputView v{};
  if (gPreview.rendering && CurrentHostInput(&v))
    gInputWindow = InputWindow{UnwidenedInput(), v.rect.left - f.left, v.rect.top - f.top, v.rect.right - f.left,
                               v.rect.bottom - f.top, nullptr};
  return 1;
}
#endif

int32_t ScrollPreview(int32_t mode, int32_t x, int32_t y, int32_t render) {
  FilterContext& k = gContext;
  // Without the dialog there is no preview to move, and the pass's area stays.
  if (!k.dialogShown) return 0;
  // The preview's offset counts from the centred position.
  if (mode == 1) {
    x -= (k.passWidth - 1) / 2;
    y -= (k.passHeight - 1) / 2;
  }
  const int32_t result = SetPreviewScroll(gDialogWindow, mode, x, y, render);
  VRect scaled = GetFilterRect();
  if (k.zoom >= 1) ScaleRect(scaled, 1, k.zoom);
  const VRect in = GetInRect();
  k.passWidth = scaled.right - scaled.left;
  k.passHeight = scaled.bottom - scaled.top;
  k.renderLeft = in.left - scaled.left;
  k.renderTop = in.top - scaled.top;
  k.renderRight = k.renderLeft + k.outputColumns;
  k.renderBottom = k.renderTop + k.outputRows;
  return result;
}

void* LibraryAlloc(size_t bytes) { return std::malloc(bytes); }

int32_t ConvertColorViaHost(int16_t sourceSpace, int16_t targetSpace, uint8_t colour[4]) {
#if VM_PLUGIN_BUILD
  FilterRecord* s = gStuff;
  if (!s || !s->colorServices || !colour) return 0;
  ColorServicesInfo info{};
  info.infoSize = int32_t(sizeof info);
  info.selector = plugIncolorServicesConvertColor;
  info.sourceSpace = sourceSpace;
  info.resultSpace = targetSpace;
  for (int i = 0; i < 4; ++i) info.colorComponents[i] = colour[i];
  if (s->colorServices(&info) != 0) return 0;
  for (int i = 0; i < 4; ++i) colour[i] = uint8_t(std::clamp<int32_t>(info.colorComponents[i], 0, 255));
  return 1;
#else
  (void)sourceSpace, (void)targetSpace, (void)colour;
  return 0;
#endif
}

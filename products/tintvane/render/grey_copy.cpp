#include "products/tintvane/render/GreyCopy.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

namespace {

constexpr int32_t kMaxGreyThreads = 16;

bool UsableTarget(int32_t slot) {
  return slot >= 0 && slot < kArraySlotCount && gArrayData[slot] && gArrayElementBytes[slot] <= 2;
}

bool RgbLikeMode(int32_t mode) { return mode == 3 || mode == 4 || mode == 11 || mode == 13; }

int32_t Input(int32_t x, int32_t y, int32_t c, bool sixteen) {
  return sixteen ? GetInputPixel16(x, y, c) : GetInputPixel8(x, y, c);
}

int32_t GreyRow(int32_t destination, int32_t source, int32_t y, const FieldView& dst, const FieldView& src) {
  const FilterContext& k = gContext;
  const int32_t b = dst.border;
  const bool sixteen = dst.elementBytes == 2;
  const bool rgb = RgbLikeMode(k.imageMode);
  const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
  const int32_t top = std::max(k.passWidth - 1, 0);
  // The row's pixels straight from memory where the reader would find them
  // side by side: the first and last addresses one stride per pixel apart.
  const int32_t bytes = sixteen ? 2 : 1, planes = rgb ? 3 : 1;
  const int32_t first = std::clamp(k.renderLeft - b, 0, top), last = std::clamp(k.renderRight + b - 1, 0, top);
  const uint8_t* row = source < 0 ? InputRowSpan(first, last, sy, bytes, planes) : nullptr;
  const ptrdiff_t stride = ptrdiff_t(k.sourcePlanes) * bytes;
  auto at = [&](int32_t sx, int32_t c) -> int32_t {
    const uint8_t* p = row + ptrdiff_t(sx - first) * stride + c * bytes;
    if (!sixteen) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  };
  // The destination row straight from its storage (FieldSet's element, nothing outside the stored area).
  const int32_t ay = y - k.renderTop;
  const bool rowStored = dst.Usable() && ay >= -dst.border && ay < dst.ySize - dst.border;
  const int64_t rowAt = rowStored ? (int64_t(dst.border) + ay) * dst.xSize : 0;
  auto store = [&](int32_t ax, int32_t v) {
    if (!rowStored || ax < -dst.border || ax >= dst.xSize - dst.border) return;
    const int64_t i = (rowAt + dst.border + ax) * dst.planes;
    if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[i] = uint8_t(v);
    else if (dst.elementBytes == 2) static_cast<uint16_t*>(dst.data)[i] = uint16_t(v);
    else FieldSet(dst, ax, ay, 0, v);
  };
  if (row && rowStored && (dst.elementBytes == 1 || dst.elementBytes == 2)) {
    // The stored part of the row: the edge pixel repeated left and right of the
    // image, the pixels between in one pass over the row.
    const int32_t xa = std::max(k.renderLeft - b, k.renderLeft - dst.border);
    const int32_t xb = std::min(k.renderRight + b, k.renderLeft + dst.xSize - dst.border);
    auto grey = [&](const uint8_t* p) -> int32_t {
      auto c = [&](int32_t i) -> int32_t {
        if (!sixteen) return p[i];
        uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
      };
      return rgb ? (299 * c(0) + 587 * c(1) + 114 * c(2)) / 1000 : c(0);
    };
    const int64_t origin = (rowAt + dst.border - k.renderLeft) * dst.planes;
    auto put = [&](int32_t x, int32_t v) {
      if (sixteen) static_cast<uint16_t*>(dst.data)[origin + int64_t(x) * dst.planes] = uint16_t(v);
      else static_cast<uint8_t*>(dst.data)[origin + int64_t(x) * dst.planes] = uint8_t(v);
    };
    const int32_t mid0 = std::max(xa, first), mid1 = std::min(xb, last + 1);
    for (int32_t x = xa; x < std::min(xb, first); ++x) put(x, grey(row));
    const uint8_t* p = row + ptrdiff_t(mid0 - first) * stride;
    if (!sixteen && rgb && dst.planes == 1) {
      uint8_t* to = static_cast<uint8_t*>(dst.data) + (origin + mid0);
      for (int32_t x = mid0; x < mid1; ++x, p += stride) *to++ = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
    } else {
      for (int32_t x = mid0; x < mid1; ++x, p += stride) put(x, grey(p));
    }
    const uint8_t* end = row + ptrdiff_t(last - first) * stride;
    for (int32_t x = std::max(xa, last + 1); x < xb; ++x) put(x, grey(end));
    return 1;
  }
  for (int32_t x = k.renderLeft - b; x < k.renderRight + b; ++x) {
    const int32_t sx = std::clamp(x, 0, top);
    int32_t v;
    if (row) {
      v = rgb ? (299 * at(sx, 0) + 587 * at(sx, 1) + 114 * at(sx, 2)) / 1000 : at(sx, 0);
    } else if (source < 0) {
      v = rgb ? (299 * Input(sx, sy, 0, sixteen) + 587 * Input(sx, sy, 1, sixteen) + 114 * Input(sx, sy, 2, sixteen)) / 1000
              : Input(sx, sy, 0, sixteen);
    } else {
      // The source covers the pass image with its own border.
      v = (299 * FieldGet(src, sx, sy, 0) + 587 * FieldGet(src, sx, sy, 1) + 114 * FieldGet(src, sx, sy, 2)) / 1000;
    }
    store(x - k.renderLeft, v);
  }
  return 1;
}

}  // namespace

int32_t AllocWorkArray(int32_t array, int32_t width, int32_t height, int32_t planes, int32_t elementBytes,
                       int32_t border) {
  return AllocArrayEx(array, width, height, planes, elementBytes, border);
}

int32_t GreyCopyWorker(int32_t index) {
  const int32_t destination = gWorkerArgs[0], source = gWorkerArgs[1];
  if (!UsableTarget(destination)) return 0;
  if (source >= 0 && !UsableTarget(source)) return 0;
  const FieldView dst = ArrayFieldView(destination), src = ArrayFieldView(source);
  const FilterContext& k = gContext;
  const int32_t n = std::max(gThreadCount, 1), b = dst.border;
  for (int32_t y = k.renderTop - b + index; y < k.renderBottom + b; y += n) GreyRow(destination, source, y, dst, src);
  return 1;
}

void GreyCopyRows(int32_t destination, int32_t source, int32_t first, int32_t step) {
  if (!UsableTarget(destination) || (source >= 0 && !UsableTarget(source))) return;
  const FieldView dst = ArrayFieldView(destination), src = ArrayFieldView(source);
  const FilterContext& k = gContext;
  const int32_t n = std::max(step, 1), b = dst.border;
  for (int32_t y = k.renderTop - b + first; y < k.renderBottom + b; y += n) GreyRow(destination, source, y, dst, src);
}

int32_t GreyCopyThreads(int32_t destination, int32_t source, int32_t multi) {
  gWorkerArgs[0] = destination;
  gWorkerArgs[1] = source;
  int32_t n = multi > 0 ? GetCpuCount() : 1;
  gThreadCount = 1;
  if (!UsableTarget(destination)) return 0;
  if (n < 2) {
    GreyCopyWorker(0);
    return 1;
  }
  n = std::min(n, kMaxGreyThreads);
  gThreadCount = n;
  // On the render's pool when it holds one; when a thread cannot start the caller does it all.
  if (!RunOnRenderThreads(GreyCopyWorker, n)) {
    gThreadCount = 1;
    GreyCopyWorker(0);
  }
  gThreadCount = 1;
  return 1;
}

int32_t CopyChannelToBuffer(int32_t array) {
  if (array < 0 || array >= kArraySlotCount) return 0;
  const FilterContext& k = gContext;
  if (!gArrayData[array]) {
    const int32_t w = k.renderRight - k.renderLeft, h = k.renderBottom - k.renderTop;
    const int32_t border = std::max(k.savedIntegers8to10[0], 0);
    if (!AllocWorkArray(array, w, h, std::max(k.planes, 1), k.imageMode > 9 ? 2 : 1, border)) return 0;
  }
  const FieldView dst = ArrayFieldView(array);
  const bool sixteen = dst.elementBytes == 2;
  const int32_t n = std::min(dst.planes, std::max(k.planes, 1)), b = dst.border;
  for (int32_t y = k.renderTop - b; y < k.renderBottom + b; ++y) {
    const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
    for (int32_t x = k.renderLeft - b; x < k.renderRight + b; ++x) {
      const int32_t sx = std::clamp(x, 0, std::max(k.passWidth - 1, 0));
      for (int32_t c = 0; c < n; ++c) FieldSet(dst, x - k.renderLeft, y - k.renderTop, c, Input(sx, sy, c, sixteen));
    }
  }
  return 1;
}

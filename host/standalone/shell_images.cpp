// The shell's array services for thumbnails. Until the imaging library offers
// its resize, an area average of the source stands in for it.
#include "host/standalone/ShellImages.h"
#include "framework/Arrays.h"

#include <emmintrin.h>

#include <algorithm>
#include <vector>

int32_t colorManagementOff = 0;

int32_t ConvertArray16To8(int32_t source, int32_t target) {
  if (source < 0 || source >= kArraySlotCount || target < 0 || target >= kArraySlotCount) return 0;
  if (!gArrayData[source]) return 1;
  if (gArrayElementBytes[source] != 2 || !gArrayData[target]) return 0;
  const int64_t count = gArrayByteSize[source] / 2;
  // The target must hold as many elements; never write past its memory.
  const int64_t room = gArrayByteSize[target] / std::max(gArrayElementBytes[target], 1);
  if (room < count) return 0;
  const auto* in = static_cast<const uint16_t*>(gArrayData[source]);
  int64_t i = 0;
  if (gArrayElementBytes[target] == 1) {
    // 16 samples a step: v >> 7 lies in 0..511 and packs to 255 from 256 on,
    // which is the rule's 255 for 32768 and above.
    auto* out = static_cast<uint8_t*>(gArrayData[target]);
    for (; i + 16 <= count; i += 16) {
      const __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), 7);
      const __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), 7);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
  }
  for (; i < count; ++i) {
    const int32_t v = in[i] >= 32768 ? 255 : in[i] >> 7;
    if (gArrayElementBytes[target] == 1) static_cast<uint8_t*>(gArrayData[target])[i] = uint8_t(v);
    else if (gArrayElementBytes[target] == 2) static_cast<uint16_t*>(gArrayData[target])[i] = uint16_t(v);
    else if (gArrayElementBytes[target] == 4) static_cast<int32_t*>(gArrayData[target])[i] = v;
  }
  return 1;
}

int32_t ResizeArrayImage(int32_t source, int32_t target, int32_t width, int32_t height, int32_t) {
  if (source < 0 || source >= kArraySlotCount || !gArrayData[source] || width < 1 || height < 1) return 0;
  const int32_t sw = gArrayXSize[source], sh = gArrayYSize[source], planes = gArrayPlanes[source];
  const int32_t bytes = gArrayElementBytes[source];
  if (bytes != 1 && bytes != 2) return 0;
  if (source == target) return 0;
  if (!AllocArray(target, width, height, planes, bytes)) return 0;
  std::vector<double> sum(static_cast<size_t>(planes));
  for (int32_t y = 0; y < height; ++y) {
    const int32_t y0 = int32_t(int64_t(y) * sh / height), y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * sh / height));
    for (int32_t x = 0; x < width; ++x) {
      const int32_t x0 = int32_t(int64_t(x) * sw / width), x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * sw / width));
      std::fill(sum.begin(), sum.end(), 0.0);
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx)
          for (int32_t p = 0; p < planes; ++p) sum[size_t(p)] += GetArrayValue(source, sx, sy, p);
      const double n = double(y1 - y0) * (x1 - x0);
      for (int32_t p = 0; p < planes; ++p) SetArrayValue(target, x, y, p, int32_t(sum[size_t(p)] / n + 0.5));
    }
  }
  return 1;
}


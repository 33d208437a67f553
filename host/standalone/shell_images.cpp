// The shell's array services: depth conversion and the imaging library's
// resize of numbered arrays.
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellLibrary.h"
#include "framework/Arrays.h"

#include <emmintrin.h>

#include <algorithm>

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

int32_t ResizeArrayImage(int32_t source, int32_t target, int32_t width, int32_t height, int32_t method) {
  if (source < 0 || source >= kArraySlotCount || target < 0 || target >= kArraySlotCount || source == target) return 0;
  if (!gArrayData[source] || width < 1 || height < 1) return 0;
  const int32_t planes = gArrayPlanes[source], bytes = gArrayElementBytes[source];
  if ((bytes != 1 && bytes != 2) || gArrayBorder[source] != 0) return 0;
  if (!LoadImagingLibrary()) return 0;
  auto resize = RG(_rg6_ResizeImage);
  if (!resize || !AllocArray(target, width, height, planes, bytes)) return 0;
  // Strides count samples; 2-byte samples take the library's 16-bit form.
  const uint32_t sixteen = bytes == 2 ? 0x200 : 0;
  const uint32_t ok = resize(gArrayData[source], uint32_t(gArrayXSize[source]), uint32_t(gArrayYSize[source]),
                             uint32_t(gArrayXSize[source]) * uint32_t(planes), gArrayData[target], uint32_t(width),
                             uint32_t(height), uint32_t(width) * uint32_t(planes), uint32_t(planes), uint32_t(method),
                             sixteen);
  if (!ok) {
    FreeArray(target);
    return 0;
  }
  return 1;
}

// The plug-ins' script texts of the light spots and the colour table: rows
// 't000' .. 't099' of the host layer. Spot positions travel relative to the
// image, as in the preset files, so a replay on another image size keeps them
// in place.
#include "products/lumacraft/dialog/LumacraftImages.h"

#if VM_PLUGIN_BUILD
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "host/plugin/PluginServices.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/parse/LcFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kTextMax = kScriptTextRowBytes - 2;

int64_t MinSide() { return std::min<int64_t>(gContext.hostImageWidth, gContext.hostImageHeight); }

// Numbers followed by commas, as many as fit the row.
void PutRow(int32_t row, const int32_t* values, int32_t count) {
  uint8_t* r = GetScriptTextRow(row);
  if (!r) return;
  char text[kScriptTextRowBytes] = {};
  int length = 0;
  for (int32_t i = 0; i < count; ++i) {
    char number[16];
    const int n = std::snprintf(number, sizeof number, count == 1 ? "%d" : "%d,", values[i]);
    if (n <= 0 || length + n > kTextMax) break;
    std::memcpy(text + length, number, size_t(n));
    length += n;
  }
  std::memset(r, 0, kScriptTextRowBytes);
  r[0] = uint8_t(length);
  std::memcpy(r + 1, text, size_t(length));
}

// Up to max decimal numbers of a row, split at commas: leading blanks and a
// sign allowed, a number ends at its first other character. The count read.
int32_t ReadRow(int32_t row, int32_t* out, int32_t max) {
  const uint8_t* r = GetScriptTextRow(row);
  if (!r || r[0] == 0) return 0;
  const int length = std::min<int>(r[0], kTextMax);
  const char* p = reinterpret_cast<const char*>(r + 1);
  const char* end = p + length;
  int32_t count = 0;
  while (p < end && count < max) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
      v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
      ++p;
    }
    out[count++] = int32_t(std::clamp<int64_t>(negative ? -v : v, INT32_MIN, INT32_MAX));
    while (p < end && *p != ',') ++p;
    if (p < end) ++p;
  }
  return count;
}

}  // namespace

int32_t LumacraftWriteScriptArrays() {
  const int32_t mode = GetScriptValue(kLcMode);
  if (lcparse::IsSpotMode(mode)) {
    if (!GetArrayPointer(kLcSpots)) return 0;
    // The host layer keeps 100 rows: the count and at most 99 spots.
    const int32_t n = std::min(GetArrayDim(kLcSpots, 1), kLcScriptSpots);
    if (n < 1 || !NewScriptTextRows(n + 1)) return 0;
    PutRow(0, &n, 1);
    const int64_t side = MinSide();
    for (int32_t s = 0; s < n; ++s) {
      int32_t v[kLcSpotColumns];
      for (int32_t c = 0; c < kLcSpotColumns; ++c) v[c] = GetArrayValue(kLcSpots, c, s, 0);
      v[0] = lcparse::PositionToFile(v[0], side);
      v[1] = lcparse::PositionToFile(v[1], side);
      PutRow(1 + s, v, kLcSpotColumns);
    }
    return 1;
  }
  if (lcparse::IsColourMode(mode)) {
    if (!GetArrayPointer(kLcColourTable) || !NewScriptTextRows(6)) return 0;
    for (int32_t colour = 0; colour < 6; ++colour) {
      int32_t v[4];
      for (int32_t r = 0; r < 4; ++r) v[r] = GetArrayValue(kLcColourTable, colour, r, 0);
      PutRow(colour, v, 4);
    }
    return 1;
  }
  return 0;
}

int32_t LumacraftReadScriptArrays() {
  if (ScriptTextRowCount() == 0) return 0;
  const int32_t mode = GetScriptValue(kLcMode);
  if (lcparse::IsSpotMode(mode)) {
    int32_t n = 0;
    if (ReadRow(0, &n, 1) != 1 || n < 1) return 1;
    // A count beyond the rows that can travel reads the rows there are.
    n = std::min({n, kLcScriptSpots, ScriptTextRowCount() - 1});
    if (n < 1) return 1;
    EnableHostBuffers(0);
    const int32_t ok = AllocArray(kLcSpots, kLcSpotColumns, n, 1, 4);
    EnableHostBuffers(1);
    if (!ok) return 1;
    FillArray(kLcSpots, 0);
    const int64_t side = MinSide();
    for (int32_t s = 0; s < n; ++s) {
      int32_t v[kLcSpotColumns] = {};
      if (ReadRow(1 + s, v, kLcSpotColumns) == 0) break;
      v[0] = lcparse::PositionFromFile(v[0], side);
      v[1] = lcparse::PositionFromFile(v[1], side);
      for (int32_t c = 0; c < kLcSpotColumns; ++c) SetArrayValue(kLcSpots, c, s, 0, v[c]);
    }
    if (gContext.product.integers[kLcSelectedSpot] >= n) gContext.product.integers[kLcSelectedSpot] = 0;
  } else if (lcparse::IsColourMode(mode)) {
    if (!GetArrayPointer(kLcColourTable) && AllocArray(kLcColourTable, 6, 4, 1, 4)) FillArray(kLcColourTable, 0);
    if (!GetArrayPointer(kLcColourTable)) return 1;
    for (int32_t colour = 0; colour < 6; ++colour) {
      int32_t v[4] = {};
      if (ReadRow(colour, v, 4) == 0) break;
      for (int32_t r = 0; r < 4; ++r) SetArrayValue(kLcColourTable, colour, r, 0, v[r]);
    }
  }
  return 1;
}

#else

int32_t LumacraftWriteScriptArrays() { return 0; }
int32_t LumacraftReadScriptArrays() { return 0; }

#endif

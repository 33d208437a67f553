// Prints the kernels' results for fixed cases, one line per case: the case
// name, then every stored element in memory order. check_fields.py recomputes
// them from the rules.
#include <cstdio>
#include <vector>

#include "framework/fields/ArrayFields.h"

namespace {

// The vector owns the memory and the view points into it, so the vector must not be resized after
// construction.
struct Store {
  std::vector<uint8_t> bytes;
  FieldView view;
  Store(int32_t w, int32_t h, int32_t planes, int32_t elementBytes, int32_t border) {
    view.xSize = w + 2 * border;
    view.ySize = h + 2 * border;
    view.planes = planes;
    view.elementBytes = elementBytes;
    view.border = border;
    bytes.assign(size_t(view.xSize) * view.ySize * planes * elementBytes, 0);
    view.data = bytes.data();
  }
  int64_t Count() const { return int64_t(view.xSize) * view.ySize * view.planes; }
  // Takes an element index, not a byte offset, and handles one-byte and two-byte elements only.
  int32_t At(int64_t i) const {
    if (view.elementBytes == 1) return bytes[i];
    return reinterpret_cast<const uint16_t*>(bytes.data())[i];
  }
  void Fill(int32_t mul, int32_t mod) {
    for (int64_t i = 0; i < Count(); ++i) {
      // The product is formed in 64 bits before the remainder: with 13 and 256, element 20 gets
      // 260 % 256 = 4.
      const int32_t v = int32_t(i * mul % mod);
      if (view.elementBytes == 1) bytes[i] = uint8_t(v);
      else reinterpret_cast<uint16_t*>(bytes.data())[i] = uint16_t(v);
    }
  }
  void Print(const char* name) const {
    std::printf("%s", name);
    for (int64_t i = 0; i < Count(); ++i) std::printf(" %d", At(i));
    std::printf("\n");
  }
};

}  // namespace

int main() {
  {
    // The border makes this 7 by 5 cells of 2 planes, 70 printed values, so the stretching of
    // border cells shows too.
    Store s(5, 3, 2, 1, 1);
    s.Fill(13, 256);
    StretchRows(s.view, 20, 200, 0, 1);
    s.Print("stretch8");
  }
  {
    Store s(4, 3, 1, 2, 0);
    s.Fill(2999, 40000);
    StretchRows(s.view, 1000, 30000, 0, 1);
    s.Print("stretch16");
  }
  for (int32_t nearest = 0; nearest < 2; ++nearest) {
    Store src(7, 5, 1, 1, 0);
    src.Fill(37, 256);
    Store dst(7, 5, 1, 1, 0);
    // The area is 7 by 5 cells at (2, 1) of an 11 by 8 pass, which fills dst exactly.
    ResampleRows(dst.view, src.view, nearest, ResampleArea{2, 1, 9, 6, 11, 8}, 0, 1);
    dst.Print(nearest ? "resample_nearest" : "resample_bilinear");
  }
  {
    Store s(6, 4, 4, 2, 0);
    FillNoiseRows(s.view, 6, 4, 50, 77, 32768, 0, 1);
    s.Print("noise16_colour50");
  }
  {
    Store s(6, 4, 3, 2, 0);
    FillNoiseRows(s.view, 6, 4, 100, -5, 32768, 0, 1);
    s.Print("noise16_colour100");
  }
  {
    Store s(9, 3, 1, 1, 0);
    // An amplitude of 255 keeps each value within one byte.
    FillNoiseRows(s.view, 9, 3, 0, 12345, 255, 0, 1);
    s.Print("noise8_mono");
  }
  for (int32_t kind = 1; kind <= 5; ++kind) {
    // Odd sides give a true centre cell, (4, 3), where kind 5 has equal distances and takes the
    // row parity.
    Store s(9, 7, 1, 1, 0);
    FillPatternRows(s.view, kind, 0, 1);
    char name[32];
    std::snprintf(name, sizeof name, "pattern%d", kind);
    s.Print(name);
  }
  return 0;
}

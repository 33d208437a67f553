// Lumacraft's effect arithmetic, portable: the tone curves and tables, the
// light-mask, light-spot and colour-mask rows, and the composition of one
// pixel. The worker (render/effect_*.cpp) runs these rows on the framework's
// threads and numbered arrays; the native tests run them on plain planes.
// Integer divisions truncate toward zero as the C++ operators do.
#pragma once

#include <cstdint>

namespace lc {

// White level and scale: W = 255 * s, s = 1 (8-bit) or 128 (16-bit).
struct Scale {
  bool sixteen = false;
  int32_t s = 1, W = 255;
};
inline Scale MakeScale(bool sixteen) { return sixteen ? Scale{true, 128, 32640} : Scale{false, 1, 255}; }

// A plane of 1-, 2- or 4-byte elements: element (x, y) at data + (y * stride + x) * bytes.
// Stores clamp as the numbered arrays do (0..255, 0..65535; 4 bytes raw).
struct Plane {
  void* data = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0, bytes = 1;
  bool Usable() const { return data && width > 0 && height > 0 && (bytes == 1 || bytes == 2 || bytes == 4); }
  int32_t Get(int32_t x, int32_t y) const {
    const int64_t i = int64_t(y) * stride + x;
    if (bytes == 1) return static_cast<const uint8_t*>(data)[i];
    if (bytes == 2) return static_cast<const uint16_t*>(data)[i];
    return static_cast<const int32_t*>(data)[i];
  }
  void Set(int32_t x, int32_t y, int64_t v) const {
    const int64_t i = int64_t(y) * stride + x;
    if (bytes == 1) static_cast<uint8_t*>(data)[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    else if (bytes == 2) static_cast<uint16_t*>(data)[i] = uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
    else static_cast<int32_t*>(data)[i] = int32_t(v);
  }
};

// Rows first, first + step, ... of [y0, y1).
struct Rows {
  int32_t first = 0, step = 1;
};

// An RGB source on the image's own scale; (x, y) relative to the plane's origin.
// Without memory, reads go through fn at (x + ox, y + oy).
struct RgbSource {
  const void* data = nullptr;
  int64_t rowBytes = 0;
  int32_t planes = 3;
  bool sixteen = false;
  int32_t (*fn)(int32_t x, int32_t y, int32_t c) = nullptr;
  int32_t ox = 0, oy = 0;
  void Get(int32_t x, int32_t y, int32_t* rgb) const {
    if (!data) {
      for (int32_t c = 0; c < 3; ++c) rgb[c] = fn ? fn(x + ox, y + oy, c) : 0;
      return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data) + y * rowBytes;
    if (sixteen) {
      const uint16_t* q = reinterpret_cast<const uint16_t*>(p) + int64_t(x) * planes;
      rgb[0] = q[0], rgb[1] = q[1], rgb[2] = q[2];
    } else {
      p += int64_t(x) * planes;
      rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
    }
  }
};

inline int32_t Luma(int32_t r, int32_t g, int32_t b) { return (299 * r + 587 * g + 114 * b) / 1000; }
inline int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(v < lo ? lo : v > hi ? hi : v); }

// ---- tables -------------------------------------------------------------

// Entries of a tone or shift curve: 256 (8-bit) or 32768 (16-bit).
inline int32_t CurveEntries(bool sixteen) { return sixteen ? 32768 : 256; }
// Tone curve from Brightness B (hundredths), Contrast K and Amplify A, clamped
// to 0..255 (8-bit) or 0..65535 (16-bit) as the curve arrays store them.
void BuildToneCurve(int32_t B, int32_t K, int32_t A, bool sixteen, int32_t* out);
// Entries first .. first + count - 1 of that curve into out[0 .. count - 1]
// (each entry depends on its index alone: pieces can be made apart).
void BuildToneCurvePiece(int32_t B, int32_t K, int32_t A, bool sixteen, int32_t first, int32_t count, int32_t* out);
// The sine ramp and the square-root curve, 256 entries each.
void BuildLookupTable(uint8_t* sine, uint8_t* root);
// The mask's Shift curve for control Shift (0..100).
void BuildShiftCurve(int32_t shift, bool sixteen, int32_t* out);
void BuildShiftCurvePiece(int32_t shift, bool sixteen, int32_t first, int32_t count, int32_t* out);

// ---- light mask -----------------------------------------------------------

struct LightMaskParams {
  int32_t method = 4;     // control 19: 0 Contrast, 1 Brightness, 2 B/W, 3 and 4 Light Mask
  int32_t threshold = 85; // 6
  int32_t range = 0;      // 9
  int32_t range2 = 50;    // 11
  int32_t shift = 0;      // 10
  int32_t antiHalo = 0;   // 12
  int32_t radius = 0;     // 1, tenths of a pixel
  bool stretch = true;    // 2
  int32_t weights[3] = {299, 587, 114};
};
// What the first write loop of the method does: fill the plane (W or 0) or write per pixel.
enum class MaskStart { kFillWhite, kFillBlack, kPixels };
MaskStart LightMaskStart(const LightMaskParams& p);
// Weighted luminance of the Light Mask.
int32_t WeightedLuma(const LightMaskParams& p, const int32_t* rgb);
// The first value of a pixel (methods' write loop).
int32_t LightMaskValue(const LightMaskParams& p, const Scale& sc, const int32_t* rgb);
// Rows of the first write loop over the source.
void LightMaskRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r);
// Minimum and maximum over rows (starting from W and 0).
void MaskRange(const Plane& m, const Scale& sc, Rows r, int32_t* lo, int32_t* hi);
// (m - lo) * W / (hi - lo) over rows; the caller checks that hi - lo exceeds the threshold.
void StretchMaskRows(const Plane& m, const Scale& sc, int32_t lo, int32_t hi, Rows r);
// Brightness Mask's final loop.
void BrightnessFinalRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r);
// Tail loop of B/W and Light Mask: stretch when due (lo < hi), then the Shift curve when given.
void MaskTailRows(const Plane& m, const Scale& sc, bool stretch, int32_t lo, int32_t hi, const int32_t* shiftCurve,
                  Rows r);
// The same tail as a table of what each stored value of a 1- or 2-byte plane
// becomes (256 or 65536 entries, stored as Set holds them), and its rows mapped through it.
void MaskTailTable(const Scale& sc, bool stretch, int32_t lo, int32_t hi, const int32_t* shiftCurve, int32_t bytes,
                   uint16_t* out);
void MapMaskRows(const Plane& m, const uint16_t* table, Rows r);
// Light Mask's Anti-Halo loop.
void AntiHaloRows(const LightMaskParams& p, const Scale& sc, const RgbSource& src, const Plane& m, Rows r);

// ---- light spots ------------------------------------------------------------

// One row of the spot table prepared for a render.
struct Spot {
  int32_t cx = 0, cy = 0, r = 0, o = 0, h = 0, I = 0, q = 0;
  double k = 0, sinp = 0, cosp = 1;
  bool skip = true;
  // Bounding box clipped to the area (inclusive), empty when bx0 > bx1 or by0 > by1.
  int32_t bx0 = 0, bx1 = -1, by0 = 0, by1 = -1;
};
// row: x, y, size, ovality, hardness, intensity, angle, reflection. Area and
// centre in the coordinates of the pass; fullMin = the smaller full-image side.
Spot PrepareSpot(const int32_t* row, int32_t z, int64_t fullMin, bool studioPro, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1);
// Map rows of one spot: the box rows by0 + first, + step, ...; the map and the
// brightness mask are relative to the area's origin (x0, y0). brightness:
// control 24, whose sign against the intensity inverts the reflection mask.
void SpotRows(const Spot& sp, const Scale& sc, bool firstSpot, int32_t brightness, const Plane& map,
              const Plane& reflection, int32_t x0, int32_t y0, Rows r);

// ---- colour masks -----------------------------------------------------------

extern const int32_t kColourWeights[6][3];
struct ColourEntry {
  int32_t intensity = 0, radius = 0, range = 0, impact = 0;
};
// m of one colour at one pixel.
int32_t ColourMaskValue(const ColourEntry& e, int32_t colour, bool invert, const Scale& sc, const int32_t* rgb);
// A colour's rows: target = m, or (merge) the smaller / with Invert the larger of the stored value and m.
void ColourMaskRows(const ColourEntry& e, int32_t colour, bool invert, const Scale& sc, const RgbSource& src,
                    const Plane& target, bool merge, Rows r);
// Merges plane b into plane a (smaller, or larger with Invert).
void MergeMaskRows(const Plane& a, const Plane& b, bool invert, Rows r);

// ---- composition -----------------------------------------------------------

struct SetParams {
  bool tone = false, colour = false, saturation = false;
  const int32_t* curve = nullptr;  // CurveEntries entries when tone
  int32_t method = 0;              // 0 Normal, 2 Standard, 3 Linear, 4 Soft
  int32_t offset[3] = {0, 0, 0};   // control * (Adjust + 100) / 100
  int32_t satRef = 0, satAmount = 0;
};
struct ComposeParams {
  Scale sc;
  int32_t mode = 0;
  bool blend = false;
  SetParams set[2];
  const uint8_t* sine = nullptr;  // lookup table, 256 entries each
  const uint8_t* root = nullptr;
};
// Modes 2 and 6: map values above W mark darkening spots.
inline bool SpotMode(int32_t mode) { return mode == 2 || mode == 6; }
inline int32_t MaskWeight(const ComposeParams& p, int32_t m) {
  return SpotMode(p.mode) && m > p.sc.W ? m - 256 * p.sc.s : m;
}
// Steps 2 to 7 of the main pass: the two adjusted sets and their blend by m.
inline void ComposePixel(const ComposeParams& p, const int32_t* c0, int32_t m, int32_t* set1, int32_t* set2,
                         int32_t* out);
// Fade against c0 (Fade below 100) and the output of step 10 (B/W, own masking: a < 0 means none).
inline void FinishPixel(const int32_t* c0, const int32_t* c, int32_t fade, bool bw, int32_t a, int32_t* out);
// Local contrast of one pixel: base colour, blurred luminance of set 1 (l1) and set 2 (l2), mask m (weight).
struct LocalContrastParams {
  Scale sc;
  int32_t amount1 = 0, amount2 = 0;  // controls 20, 40
  bool twoSets = true;               // every mode but 4
};
inline void LocalContrastPixel(const LocalContrastParams& p, const int32_t* base, int32_t l1, int32_t l2, int32_t m,
                               int32_t* out);

}  // namespace lc

#include "products/lumacraft/engine/LumacraftCompose.h"

// Sampling, thumbnails, the shared fill and resample routines, random numbers
// and numeric helpers.
#include "framework/Sampling.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#else
#include "framework/PixelAccess.h"
#include "framework/services/PluginHost.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// The generator's state lives in a Windows thread-local slot of its own: the
// compiler's thread_local goes through an emulation layer that costs more than
// a whole draw. The slot holds state XOR 1, so a thread's first draw starts
// from 1; without a free slot the compiler's form serves.
struct RandomSlot {
  // One slot index serves all threads, while each thread has its own value in it. The index is
  // taken when the module's static objects are built.
  DWORD index = TlsAlloc();
  ~RandomSlot() {
    if (index != TLS_OUT_OF_INDEXES) TlsFree(index);  // a plug-in may be unloaded and loaded again
  }
};
const RandomSlot sRandomSlot;
thread_local uint32_t tRandomFallback = 1;

inline uint32_t LoadRandomState() {
  if (sRandomSlot.index == TLS_OUT_OF_INDEXES) return tRandomFallback;
  return uint32_t(reinterpret_cast<uintptr_t>(TlsGetValue(sRandomSlot.index))) ^ 1u;
}
inline void StoreRandomState(uint32_t state) {
  if (sRandomSlot.index == TLS_OUT_OF_INDEXES) tRandomFallback = state;
  else TlsSetValue(sRandomSlot.index, reinterpret_cast<void*>(uintptr_t(state ^ 1u)));
}

// The positions and weights of the thread's last bilinear sample.
struct SampleMemory {
  // False until the thread's first sample, so the zeros below are never mistaken for a remembered
  // position.
  bool valid = false;
  double x = 0, y = 0;
  int32_t mode = 0, xs = 0, ys = 0;
  int32_t xa = 0, xb = 0, ya = 0, yb = 0;
  double fx = 0, fy = 0;
};
thread_local SampleMemory tSample;

// Reads one value without checking the bounds; SampleArray and SampleGrid limit the coordinates
// first. In an array 10 wide with 3 planes, plane 1 of (2, 1) is value (10 + 2) * 3 + 1 = 37.
inline double Element(int32_t slot, int32_t x, int32_t y, int32_t plane) {
  const int64_t i = (int64_t(y) * gArrayXSize[slot] + x) * gArrayPlanes[slot] + plane;
  switch (gArrayElementBytes[slot]) {
    case 1: return static_cast<const uint8_t*>(gArrayData[slot])[i];
    case 2: return static_cast<const uint16_t*>(gArrayData[slot])[i];
    default: return static_cast<const int32_t*>(gArrayData[slot])[i];
  }
}

// Interpolates between s1 and s2; s0 and s3 only shape the curve. At f = 0 the result is s1, at f
// = 1 it is s2. Where the four values lie on a straight line, d1 and d2 are 0 and only the linear
// part is left.
inline double Cubic(double s0, double s1, double s2, double s3, double f) {
  const double g = 1.0 - f;
  const double d1 = s0 - 2 * s1 + s2, d2 = s3 - 2 * s2 + s1;
  return ((d1 - d2 / 4) * (g * g * g - g) + (d2 - d1 / 4) * (f * f * f - f)) / 3.75 + s1 * g + s2 * f;
}
}  // namespace

// The weight of the far sample in the bilinear family.
static double ShapeWeight(double f, int32_t mode) {
  // At f = 0.5 mode 2 gives 0.5, mode 1 gives 0.25 and the linear form 0.5. Each runs from 0 to 1,
  // so neighbouring cells meet without a jump.
  if (mode == 2) return (1 - std::cos(f * 3.1415927)) / 2;
  if (mode == 1) return f * f;
  return f;
}

int32_t SampleGrid(SampleFetch fetch, const void* source, int32_t xs, int32_t ys, double x, double y, int32_t mode) {
  // NaN has to be refused here, as clamp would let it through and converting it to an integer is
  // undefined.
  if (xs < 1 || ys < 1 || mode >= 5 || std::isnan(x) || std::isnan(y)) return 0;
  if (mode == 0) {
    // Clamped while still a double, since a huge coordinate would not fit into an int32_t.
    const int32_t xi = int32_t(std::clamp(std::trunc(x), 0.0, double(xs - 1)));
    const int32_t yi = int32_t(std::clamp(std::trunc(y), 0.0, double(ys - 1)));
    return int32_t(fetch(source, xi, yi));
  }
  x = std::clamp(x, 0.0, double(xs - 1));
  y = std::clamp(y, 0.0, double(ys - 1));
  const int32_t xa = int32_t(x), ya = int32_t(y);
  if (mode == 4) {
    const double fx = x - xa, fy = y - ya;
    double r[4];
    for (int32_t j = 0; j < 4; ++j) {
      // The cubic reads a 4 x 4 block that starts one sample before the position. At the edges the
      // outermost row or column is repeated.
      const int32_t row = std::clamp(ya - 1 + j, 0, ys - 1);
      double s[4];
      for (int32_t i = 0; i < 4; ++i) s[i] = fetch(source, std::clamp(xa - 1 + i, 0, xs - 1), row);
      r[j] = Cubic(s[0], s[1], s[2], s[3], fx);
    }
    // The cubic can overshoot its samples: rows of 0, 255, 255, 0 give 293 in the middle. The
    // value is not limited here, so whoever stores it must do that.
    return int32_t(std::trunc(Cubic(r[0], r[1], r[2], r[3], fy)));
  }
  // In the last column or row the far sample is the near one itself, which keeps the read inside
  // the source.
  const int32_t xb = std::min(xa + 1, xs - 1), yb = std::min(ya + 1, ys - 1);
  const double fx = ShapeWeight(x - xa, mode), fy = ShapeWeight(y - ya, mode);
  const double v = (fetch(source, xa, ya) * (1 - fy) + fetch(source, xa, yb) * fy) * (1 - fx) +
                   (fetch(source, xb, ya) * (1 - fy) + fetch(source, xb, yb) * fy) * fx;
  return int32_t(std::trunc(v));
}

namespace {
struct ArrayPlane {
  int32_t slot, plane;
};
// Gives Element the signature SampleGrid expects; the source pointer carries slot and plane.
double FetchArray(const void* source, int32_t x, int32_t y) {
  const auto* a = static_cast<const ArrayPlane*>(source);
  return Element(a->slot, x, y, a->plane);
}
}  // namespace

int32_t SampleArray(int32_t slot, double x, double y, int32_t plane, int32_t mode) {
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot]) return 0;
  const int32_t bytes = gArrayElementBytes[slot];
  if (bytes != 1 && bytes != 2 && bytes != 4) return 0;
  if (plane < 0 || plane >= gArrayPlanes[slot] || mode >= 5) return 0;
  const int32_t xs = gArrayXSize[slot], ys = gArrayYSize[slot];
  if (std::isnan(x) || std::isnan(y)) return 0;
  const ArrayPlane source{slot, plane};
  // Nearest and cubic sampling take the general route. The remembered positions below serve the
  // bilinear family.
  if (mode == 0 || mode == 4) return SampleGrid(FetchArray, &source, xs, ys, x, y, mode);
  x = std::clamp(x, 0.0, double(xs - 1));
  y = std::clamp(y, 0.0, double(ys - 1));
  SampleMemory& m = tSample;
  // Slot and plane are missing from the comparison on purpose: positions and weights depend only
  // on coordinates, mode and size. Reading three planes at one point therefore computes them once,
  // also across arrays of equal size.
  if (!m.valid || m.x != x || m.y != y || m.mode != mode || m.xs != xs || m.ys != ys) {
    m.xa = int32_t(x);
    m.ya = int32_t(y);
    m.xb = std::min(m.xa + 1, xs - 1);
    m.yb = std::min(m.ya + 1, ys - 1);
    m.fx = ShapeWeight(x - m.xa, mode);
    m.fy = ShapeWeight(y - m.ya, mode);
    m.x = x;
    m.y = y;
    m.mode = mode;
    m.xs = xs;
    m.ys = ys;
    m.valid = true;
  }
  // Must stay the same formula as in SampleGrid, so that both routes give equal values.
  const double v = (Element(slot, m.xa, m.ya, plane) * (1 - m.fy) + Element(slot, m.xa, m.yb, plane) * m.fy) * (1 - m.fx) +
                   (Element(slot, m.xb, m.ya, plane) * (1 - m.fy) + Element(slot, m.xb, m.yb, plane) * m.fy) * m.fx;
  return int32_t(std::trunc(v));
}

// --- thumbnails ------------------------------------------------------------

void ComputeThumbnailSize(int32_t w, int32_t h, int32_t boxWidth, int32_t boxHeight, int32_t* outWidth,
                          int32_t* outHeight, int32_t* factor, double* scale) {
  int32_t d, b;
  if (boxHeight > 0 && h > 0 && w / h >= boxWidth / boxHeight) {
    d = w;
    b = boxWidth;
  } else {
    d = h;
    b = boxHeight;
  }
  // Keeps the two divisions below from dividing by 0 when the box has no size.
  b = std::max(b, 1);
  // The reduction is split into a whole factor of 1 to 16 and a remaining scale. For 1000 x 400 in
  // a 400 x 400 box the width decides: the factor is 2, the scale 500 / 400 = 1.25, and the result
  // 400 x 160.
  const int32_t f = std::clamp(d / b, 1, 16);
  const double s = (double(d) / f) / b;
  *factor = f;
  *scale = s;
  *outWidth = int32_t((double(w) / f) / s);
  *outHeight = int32_t((double(h) / f) / s);
}

int32_t FitSourceIntoArray(int32_t slot, int32_t boxWidth, int32_t boxHeight) {
#if !VM_PLUGIN_BUILD
  const int32_t w = GetArrayDim(kArrayFullSource, 0), h = GetArrayDim(kArrayFullSource, 1);
  if (w < 1 || h < 1 || boxWidth < 1 || boxHeight < 1) return 0;
  int32_t W, H, f;
  double scale;
  ComputeThumbnailSize(w, h, boxWidth, boxHeight, &W, &H, &f, &scale);
  // A very thin image can round down to 0 pixels on its short side, which could not be allocated.
  W = std::max(W, 1);
  H = std::max(H, 1);
  // 16-bit images pass through an 8-bit scratch array. It is freed before the outcome is looked
  // at, so a failed resize does not keep it.
  if (GetArrayDim(kArrayFullSource, 3) == 2) {
    if (!AllocArray(kArrayPaintScratch8, w, h, GetArrayDim(kArrayFullSource, 2), 1)) return 0;
    const int32_t ok = ConvertArray16To8(kArrayFullSource, kArrayPaintScratch8) &&
                       ResizeArrayImage(kArrayPaintScratch8, slot, W, H, 16);
    FreeArray(kArrayPaintScratch8);
    if (!ok) return 0;
  } else if (!ResizeArrayImage(kArrayFullSource, slot, W, H, 16)) {
    return 0;
  }
  // The thumbnail is converted in place for the display after resizing, so only its few pixels are
  // transformed and the source stays untouched.
  if (!colorManagementOff) TransformForDisplay(static_cast<uint8_t*>(GetArrayPointer(slot)), nullptr, W * H);
  return 1;
#else
  // The host's image fetched reduced by the factor, then sampled into the box.
  const VPoint size = GetImageSize();
  if (size.h < 1 || size.v < 1 || boxWidth < 1 || boxHeight < 1) return 0;
  int32_t W, H, f;
  double scale;
  ComputeThumbnailSize(size.h, size.v, boxWidth, boxHeight, &W, &H, &f, &scale);
  W = std::max(W, 1);
  H = std::max(H, 1);
  const VRect filter = GetFilterRect();
  // The host delivers the image already reduced by f, so the sampling below only has to cover the
  // remaining scale.
  if (!requestRect(filter.left, filter.top, filter.right, filter.bottom, f)) return 0;
  const int32_t mode = gContext.imageMode;
  const bool ok = AllocArray(slot, W, H, 3, 1);
  if (ok) {
    // Dropping 7 bits turns 32768 into 256, which the clamp below brings to 255.
    const int32_t shift = mode > 9 ? 7 : 0;  // 16-bit samples run to 32768
    const bool grey = mode == 1 || mode == 10;
    const bool convert = mode == 4 || mode == 13 || mode == 9 || mode == 12;
    const int16_t space = (mode == 4 || mode == 13) ? kHostSpaceCmyk : kHostSpaceLab;
    const double x0 = gContext.renderLeft, y0 = gContext.renderTop;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        int32_t v[4] = {0, 0, 0, 0};
        // Grey needs one channel, CMYK four and the rest three; unread entries of v stay 0.
        const int32_t channels = grey ? 1 : convert && space == kHostSpaceCmyk ? 4 : 3;
        for (int32_t c = 0; c < channels; ++c)
          v[c] = std::clamp(GetSourceSample(x * scale + x0, y * scale + y0, c, 0, 4) >> shift, 0, 255);
        if (grey) v[1] = v[2] = v[0];
        if (convert) {
          uint8_t colour[4] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
          // If the host cannot convert the colour, the raw channel values are stored instead.
          if (ConvertColorViaHost(space, kHostSpaceRgb, colour)) v[0] = colour[0], v[1] = colour[1], v[2] = colour[2];
        }
        for (int32_t c = 0; c < 3; ++c) SetArrayValue(slot, x, y, c, v[c]);
      }
  }
  SetPixelAccessFromHost();
  return ok ? 1 : 0;
#endif
}

// The box is the control's own size, converted from dialog units to pixels. An existing array in
// the slot is taken as the finished thumbnail and not rebuilt.
int32_t MakeControlThumbnail(int32_t control, int32_t slot) {
  const int32_t boxWidth = DluToPixelsX(GetControlPosition(control, 2));
  const int32_t boxHeight = DluToPixelsY(GetControlPosition(control, 3));
#if !VM_PLUGIN_BUILD
  if (!IsImageLoaded()) return 0;
#endif
  // The shell frees the thumbnail when it loads another image.
  if (GetArrayPointer(slot)) return 1;
  return FitSourceIntoArray(slot, boxWidth, boxHeight);
}

// --- thread routines -------------------------------------------------------

// Rows dealt as the threads ask (deal 0), not by stride: a thread the system
// serves less does fewer, and every pixel is its own sample.
int32_t ResampleWorker(int32_t) {
  const int32_t target = gWorkerParams[0], source = gWorkerParams[1];
  // A value other than 0 in the third parameter selects nearest sampling, otherwise the cubic is
  // used.
  const int32_t mode = gWorkerParams[2] ? 0 : 4;
  const FilterContext& k = gContext;
  const int32_t n = std::max(gThreadCount, 1), rows = k.renderBottom - k.renderTop;
  const double sx = GetArrayDim(source, 0), sy = GetArrayDim(source, 1);
  // The source is stretched over the whole pass, not over the render area. With a pass 200 wide
  // and a source of 100, x = 50 reads column 25. The target is indexed from the corner of the
  // render area.
  const double pw = std::max(k.passWidth, 1), ph = std::max(k.passHeight, 1);
  int32_t end = 0;
  // Each call hands out a block of rows from first up to end, and the loop stops once first
  // reaches rows. All threads must pass the same rows and n.
  for (int32_t first = TakeGuidedShare(0, rows, n, 2, &end); first < rows; first = TakeGuidedShare(0, rows, n, 2, &end))
    for (int32_t y = k.renderTop + first; y < k.renderTop + end; ++y)
      for (int32_t x = k.renderLeft; x < k.renderRight; ++x)
        SetArrayValue(target, x - k.renderLeft, y - k.renderTop, 0, SampleArray(source, sx * x / pw, sy * y / ph, 0, mode));
  return 1;
}

void StretchLevelsRows(int32_t slot, int32_t low, int32_t high, int32_t first, int32_t step) {
  // Equal limits would divide by zero, so the array is left as it is.
  if (high == low) return;
  const int32_t maximum = GetArrayDim(slot, 3) == 1 ? 255 : 32768;
  const int32_t n = std::max(step, 1);
  const int32_t xs = GetArrayDim(slot, 0), ys = GetArrayDim(slot, 1), planes = GetArrayDim(slot, 2);
  const int32_t bytes = GetArrayDim(slot, 3);
  auto stretch = [&](int32_t v) {
    // With limits 50 and 200 in 8 bits, 125 becomes 75 * 255 / 150 = 127, and values outside the
    // limits end at 0 or 255. If low is above high, the levels come out inverted. The 64-bit
    // product keeps 16-bit data from overflowing.
    return int32_t(std::clamp<int64_t>((int64_t(v) - low) * maximum / (int64_t(high) - low), 0, maximum));
  };
  // Unbordered byte and word arrays row by row in memory; the others through
  // the array accessors, whose clamping they rely on.
  if (gArrayBorder[slot] == 0 && (bytes == 1 || bytes == 2)) {
    const int64_t rowValues = int64_t(xs) * planes;
    // Each worker starts at its own row and steps by the number of workers, so no two write to the
    // same row.
    for (int32_t y = first; y < ys; y += n) {
      if (bytes == 1) {
        uint8_t* row = static_cast<uint8_t*>(GetArrayPointer(slot)) + y * rowValues;
        for (int64_t i = 0; i < rowValues; ++i) row[i] = uint8_t(stretch(row[i]));
      } else {
        uint16_t* row = static_cast<uint16_t*>(GetArrayPointer(slot)) + y * rowValues;
        for (int64_t i = 0; i < rowValues; ++i) row[i] = uint16_t(stretch(row[i]));
      }
    }
    return;
  }
  for (int32_t y = first; y < ys; y += n)
    for (int32_t x = 0; x < xs; ++x)
      for (int32_t p = 0; p < planes; ++p) SetArrayValue(slot, x, y, p, stretch(GetArrayValue(slot, x, y, p)));
}

int32_t StretchLevelsWorker(int32_t i) {
  StretchLevelsRows(gWorkerParams[0], gWorkerParams[1], gWorkerParams[2], i, gThreadCount);
  return 1;
}

uint32_t NoiseFillShare(const NoiseFillParams& params, int32_t share, int32_t shares, int32_t part) {
  const int32_t slot = params.slot, width = params.width, height = params.height;
  const int32_t colourMode = params.colourMode, seedBase = params.seedBase, maximum = params.maximum;
  const int32_t n = std::max(shares, 1);
  // Each share gets its own start, so the threads need no common generator. The noise therefore
  // depends on the number of shares as well as on the seed. Both parts of a share begin from the
  // same state.
  uint32_t state = uint32_t(share) * 4095u + uint32_t(seedBase);
  // Part 0 fills plane 0. Part 1 fills three planes, starting at plane 1, or at plane 0 when
  // colourMode is 100.
  const int32_t first = part == 0 ? 0 : (colourMode == 100 ? 0 : 1), count = part == 0 ? 1 : 3;
  // In memory where every value lies inside an unbordered array; else through
  // the array's bounded store.
  const bool direct = GetArrayPointer(slot) && gArrayBorder[slot] == 0 && width <= GetArrayDim(slot, 0) &&
                      height <= GetArrayDim(slot, 1) && first + count <= GetArrayDim(slot, 2) &&
                      (GetArrayDim(slot, 3) == 1 || GetArrayDim(slot, 3) == 2);
  const int32_t planes = GetArrayDim(slot, 2), xs = GetArrayDim(slot, 0), bytes = GetArrayDim(slot, 3);
  for (int32_t y = share; y < height; y += n) {
    if (direct) {
      // Points at the first plane to be filled in row y; the loops then step over planes they do
      // not fill.
      const int64_t at = int64_t(y) * xs * planes + first;
      if (bytes == 1) {
        uint8_t* row = static_cast<uint8_t*>(GetArrayPointer(slot)) + at;
        for (int32_t x = 0; x < width; ++x)
          for (int32_t p = 0; p < count; ++p) row[x * planes + p] = uint8_t(GaussianRandomFrom(&state, maximum));
      } else {
        uint16_t* row = static_cast<uint16_t*>(GetArrayPointer(slot)) + at;
        for (int32_t x = 0; x < width; ++x)
          for (int32_t p = 0; p < count; ++p) row[x * planes + p] = uint16_t(GaussianRandomFrom(&state, maximum));
      }
      continue;
    }
    // Draws in the same order as the direct loops, by x and then by plane, so both routes produce
    // the same noise.
    for (int32_t x = 0; x < width; ++x)
      for (int32_t p = 0; p < count; ++p) SetArrayValueRaw(slot, x, y, first + p, GaussianRandomFrom(&state, maximum));
  }
  return state;
}

int32_t NoiseFillWorker(int32_t i) {
  const NoiseFillParams params{gWorkerParams[0], gWorkerParams[1], gWorkerParams[2],
                               gWorkerParams[3], gWorkerParams[4], gWorkerParams[5]};
  const int32_t n = std::max(gThreadCount, 1);
  ThreadBarrier(0, -1);
  // The thread's generator ends where the share's draws left it.
  if (params.colourMode < 100) SeedRandom(NoiseFillShare(params, i, n, 0));
  // Keeps the threads together between the two parts.
  ThreadBarrier(1, -1);
  // Mode 0 runs only the first part, modes 1 to 99 both, and mode 100 only this one.
  if (params.colourMode >= 1) SeedRandom(NoiseFillShare(params, i, n, 1));
  return 1;
}

int32_t PatternFillWorker(int32_t i) {
  const int32_t slot = gWorkerParams[0], pattern = gWorkerParams[1];
  const int32_t n = std::max(gThreadCount, 1);
  const int32_t xs = GetArrayDim(slot, 0), ys = GetArrayDim(slot, 1);
  if (xs < 1 || ys < 1) return 1;
  for (int32_t y = i; y < ys; y += n)
    for (int32_t x = 0; x < xs; ++x) {
      // The first four patterns repeat in cells of 2 x 2 pixels, chosen by whether column and row
      // are odd.
      const int32_t px = x % 2, py = y % 2;
      int32_t v = 0;
      switch (pattern) {
        // Gives 0, 255 or 510. The sum above 255 for odd columns in odd rows is left to the store
        // to limit.
        case 1: v = (px + py) * 255; break;
        // A checkerboard: 255 where column and row are both even or both odd, else 0.
        case 2: v = ((1 - px) ^ py) * 255; break;
        case 3: v = (py + px) * 128; break;
        case 4: v = px * py * 255; break;
        case 5: {
          // The position is measured from the centre and scaled to 1024 on both axes, so the
          // sectors meet on the diagonals even if the array is not square.
          const int32_t a = GetAngle(int32_t(int64_t(x - xs / 2) * 1024 / xs), int32_t(int64_t(y - ys / 2) * 1024 / ys));
          // A full turn is 1024, so 128 is 45 degrees. The left and right sectors get horizontal
          // lines, the upper and lower ones vertical lines.
          v = (a < -384 || a > 384 || (a >= -128 && a < 128)) ? py * 255 : px * 255;
          break;
        }
        default: break;
      }
      SetArrayValueRaw(slot, x, y, 0, v);
    }
  return 1;
}

// --- random numbers --------------------------------------------------------

int32_t NextRandom() {
  const uint32_t state = LoadRandomState() * 214013u + 2531011u;
  StoreRandomState(state);
  // The upper bits are used because the low bits of such a generator repeat after short periods.
  // The result lies between 0 and 32767.
  return int32_t((state >> 16) & 0x7FFF);
}

// Affects the calling thread only; other threads keep their own sequence.
void SeedRandom(uint32_t seed) { StoreRandomState(seed); }

namespace {

// Box-Muller over 15-bit draws: the radius depends only on the first draw and
// the angle only on the second, so each has 32768 possible values. Tables of
// exactly those doubles (computed by the same expressions) leave every result
// bit for bit as the direct formula gives it, without a log, sqrt, cos and sin
// per draw.
struct GaussianTables {
  // Together the tables take 768 KB, which is why one static instance is shared by all threads.
  double radius[32768];
  double cosSin[32768][2];
  GaussianTables() {
    for (int32_t i = 0; i < 32768; ++i) {
      radius[i] = GaussianRadius(i);
      const double t = GaussianAngle(i);
      cosSin[i][0] = std::cos(t);
      cosSin[i][1] = std::sin(t);
    }
  }
};

const GaussianTables& Gaussian() {
  static const GaussianTables tables;  // built once, by the first thread that draws
  return tables;
}

}  // namespace

double GaussianRadius(int32_t draw) {
  double u = (draw & 32767) / 32767.0;
  // The logarithm of 0 is infinite. Using 1 instead gives radius 0, the same as for draw 32767.
  if (u == 0.0) u = 1.0;
  return std::sqrt(-2.0 * std::log(u));
}

double GaussianAngle(int32_t draw) { return (draw & 32767) / 32767.0 * 2.0 * std::numbers::pi; }

int32_t GaussianRandom(int32_t maximum) {
  // The thread's generator advanced twice with one read and one write of its state.
  uint32_t state = LoadRandomState();
  const int32_t v = GaussianRandomFrom(&state, maximum);
  StoreRandomState(state);
  return v;
}

namespace {
// One draw: the generator advanced twice, the tables read. `root` is
// sqrt(maximum / 2) and `k` the angle's scale, both of the maximum.
inline int32_t GaussianDraw(const GaussianTables& g, uint32_t& state, int32_t maximum, double root, double k) {
  // The first draw gives the radius, the second the angle. Swapping them would change each result
  // for a given seed.
  state = state * 214013u + 2531011u;
  const int32_t first = int32_t((state >> 16) & 0x7FFF);
  state = state * 214013u + 2531011u;
  const int32_t second = int32_t((state >> 16) & 0x7FFF);
  const double r = g.radius[first];
  const double c = g.cosSin[second][0], s = g.cosSin[second][1];
  const int32_t half = maximum / 2;
  // Centres the value on half the maximum. The cosine part scales with the maximum, while the sine
  // part adds a spread of 20 units whatever the maximum is.
  const double v = c * r * root * k + half + s * r * 20.0;
  // Values outside the range are set to its ends rather than drawn again, so a call uses exactly
  // two steps of the generator.
  if (v < 0) return 0;
  if (v > maximum) return maximum;
  return int32_t(v + 0.5);
}
// Keeps the spread near a fifth of the range for both depths: sqrt(127) * 4.25 is about 48 of 255,
// and 128 * 54.6 about 6990 of 32768.
double GaussianScale(int32_t maximum) { return maximum == 32768 ? 54.61333333333334 : maximum / 60.0; }
}  // namespace

int32_t GaussianRandomFrom(uint32_t* pstate, int32_t maximum) {
  return GaussianDraw(Gaussian(), *pstate, maximum, std::sqrt(double(maximum / 2)), GaussianScale(maximum));
}

void GaussianRandomBatch(uint32_t* state, int32_t maximum, int32_t count, int32_t* values, uint32_t* states) {
  // The tables and constants once for the batch: its draws' table reads overlap.
  const GaussianTables& g = Gaussian();
  const double root = std::sqrt(double(maximum / 2)), k = GaussianScale(maximum);
  uint32_t st = *state;
  for (int32_t i = 0; i < count; ++i) {
    values[i] = GaussianDraw(g, st, maximum, root, k);
    // Records the generator after each draw, so a caller can stop at any value of the batch and
    // continue from there.
    states[i] = st;
  }
  *state = st;
}

int32_t RandomInRange(int32_t a, int32_t b) {
  const int32_t low = std::min(a, b), high = std::max(a, b);
  // Both ends are included and may come in either order: 5 and 3 give a span of 3 and results from
  // 3 to 5. The 64-bit span holds even the full int32_t range, but a draw adds at most 32767 to
  // low.
  const int64_t span = int64_t(high) - low + 1;
  return int32_t(low + NextRandom() % span);
}

int32_t ReseedRandom(int32_t v) {
  // Added as unsigned so that overflow wraps. The seed is returned, so passing it to SeedRandom
  // repeats the sequence.
  const int32_t seed = int32_t(uint32_t(v) + uint32_t(NextRandom()));
  SeedRandom(uint32_t(seed));
  return seed;
}

// --- bitmaps and brush tips ------------------------------------------------

HBITMAP CreateBitmapFromArray(int32_t slot) {
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot]) return nullptr;
  const int32_t w = gArrayXSize[slot], h = gArrayYSize[slot], planes = gArrayPlanes[slot];
  // Only 8-bit arrays of three planes are bitmaps.
  if (gArrayElementBytes[slot] != 1 || planes != 3) return nullptr;
  // Row length rounded up to a multiple of 4 bytes: 5 pixels need 15 bytes and get 16.
  const int64_t rowBytes = ((int64_t(w) * planes * 8 + 31) / 8) & ~int64_t(3);
  // Refuses images whose total size would not fit into a signed 32-bit number.
  if (rowBytes > INT32_MAX / std::max(h, 1)) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = WORD(planes * 8);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  const auto* in = static_cast<const uint8_t*>(gArrayData[slot]);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = in + int64_t(y) * w * 3;
    // The positive height above makes the bitmap run from bottom to top, so the first array row
    // goes to the last bitmap row.
    uint8_t* dst = static_cast<uint8_t*>(bits) + int64_t(h - 1 - y) * rowBytes;
    for (int32_t x = 0; x < w; ++x) {
      // The array holds red first, the bitmap blue first.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  // The caller owns the bitmap and must release it with DeleteObject.
  return bitmap;
}

int32_t MakeBrushTip(int32_t slot, int32_t radius, int32_t hardness) {
  // Soft tips need room for their blurred edge. Radius 20 with hardness 50 gives f = 1.5, soft =
  // 2, centre 30, size 61 and an inner disc of 15; hardness 100 gives f = 1 and a disc of the full
  // radius.
  const double f = (100 - hardness) / 100.0 + 1.0;
  const int32_t soft = (radius / 4) * (100 - hardness) / 100;
  const int32_t c = int32_t(radius * f);
  const int32_t size = int32_t(2 * f * radius + 1);
  const int32_t inner = radius - (radius / 2) * (100 - hardness) / 100;
  if (!AllocArray(slot, size, size, 1, 1)) return 0;
  // The tip is dark on white: 255 means outside, and the disc is written as 0.
  FillArray(slot, 255);
  for (int32_t dy = -inner; dy <= inner; ++dy)
    for (int32_t dx = -inner; dx <= inner; ++dx)
      if (dx * dx + dy * dy < inner * inner) SetArrayValue(slot, c + dx, c + dy, 0, 0);
  // A fully hard tip keeps its sharp disc and skips the blur.
  if (hardness >= 100) return 1;
  if (soft < 61)
    GaussianBlurArray(slot, soft * 10, 1, 1);
  else
    GaussianBlurArrayIIR(slot, soft * 10, 1, 1);
  // The blur spreads beyond the wanted edge, so all from radius + soft outwards is set back to
  // 255. In the example with radius 20 that is a distance of 22 from the centre.
  const int64_t limit = int64_t(radius + soft) * (radius + soft);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x)
      if (int64_t(x - c) * (x - c) + int64_t(y - c) * (y - c) >= limit) SetArrayValue(slot, x, y, 0, 255);
  return 1;
}

// --- numeric helpers -------------------------------------------------------

int32_t LookupSinTable(int32_t angle) { return gContext.sineTable[angle & 1023]; }
// Rounds down, so 10 gives 3; zero and negative numbers give 0.
int32_t IntSqrt(int32_t n) { return n >= 1 ? int32_t(std::sqrt(double(n))) : 0; }
double ScaledSin(double angle, double factor) { return std::sin(angle) * factor; }
double ScaledCos(double angle, double factor) { return std::cos(angle) * factor; }
// Angles count 1024 to a full turn, and the result is cut towards zero: angle 128, which is 45
// degrees, with radius 100 gives 70.
int32_t IntSin1024(int32_t angle, int32_t radius) { return int32_t(std::sin(angle * 2.0 * std::numbers::pi / 1024.0) * radius); }
int32_t IntCos1024(int32_t angle, int32_t radius) { return int32_t(std::cos(angle * 2.0 * std::numbers::pi / 1024.0) * radius); }
// Uses the same 1024 units and answers from -512 to 512. Straight along positive y is 256, and the
// point (0, 0) gives 0.
int32_t GetAngle(int32_t x, int32_t y) { return int32_t(std::atan2(double(y), double(x)) * 512.0 / std::numbers::pi); }

int32_t InterpolateLinear(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  // With no distance between x0 and x1 there is no slope; the answer is 0, not y0.
  if (x0 == x1) return 0;
  // Values of x outside x0 to x1 are extrapolated, not limited. For x = 5 between 0 and 10 and
  // results from 0 to 100, the answer is 50.
  return int32_t(y0 + (int64_t(y1) - y0) * (int64_t(x) - x0) / (int64_t(x1) - x0));
}

int32_t IsPlainFileName(const char* text) {
  if (!text) return 0;
  // Rejects path separators, the drive colon, wildcards and the other characters Windows forbids
  // in names. An empty text contains none of them and passes.
  return std::strpbrk(text, "\\/:*?\"<>|") ? 0 : 1;
}

// Tonarch's render: luminance with the Brighten curve, the Dynamic, Adaptive
// and Local results (cached while the dialog is open), their mix, the global
// tone tables and the apply pass; then blown highlights, the split line, the
// time label and the histogram sheet.
#include "products/tonarch/render/TonarchRender.h"

#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/noirvane/render/Equalize.h"
#include "products/tonarch/dialog/Tonarch.h"
#include "products/tonarch/engine/TonarchEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Numbered arrays of the render.
enum : int32_t {
  kMixed = 0, kEnvelope = 1, kHistogram = 1, kEnvelopeRows = 2, kToneTables = 2, kAdaptiveEdges = 3,
  kLocal = 6, kLuminance = 7, kCacheKeys = 9, kDynamic = 10, kCurveScratch = 11, kMixEdges = 12,
  kLocalBrighten = 14, kContrastCurve = 17, kAdaptive = 20,
};
constexpr int32_t kKeyRows = 15, kKeyColumns = 4;
// A key that no control value takes: the result is being recomputed.
constexpr int32_t kKeyPending = INT32_MIN;

int32_t V(int32_t ctl) { return gContext.valueCache[ctl]; }
}  // namespace

int32_t gTonarchStageMs[6];
int32_t gTonarchStageCpuMs[6];

namespace {

// Processor time of the whole process (every thread, waiting spins included).
int32_t ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return int64_t((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000; };
  return int32_t(ms(kernel) + ms(user));
}

struct Frame {
  int32_t x0, x1, y0, y1, w, h, zoom, fullW, fullH;
  bool sixteen;
  int32_t S, k, bytes, multi;
  int32_t done = 0, total = 1;
};

// The keys of one result: zoom, the render area and its controls. The
// fourth column is the mix's edge plane, made from the luminance alone.
std::vector<int32_t> KeysOf(int32_t column, const Frame& f) {
  std::vector<int32_t> keys = {f.zoom, f.x0, f.x1, f.y0, f.y1};
  static const int32_t kControls[4][10] = {
      {kTrDynDetail, kTrDynStrength, kTrDynVariation, kTrDynHighlights, kTrDynShadows, kTrBrighten, -1},
      {kTrAdaRadius, kTrAdaRadiusVaries, kTrAdaSpeedup, kTrAdaRange, kTrAdaBoost, kTrAdaBoostOn, kTrAdaSoften, kTrAdaHighlights, kTrAdaShadows, kTrBrighten},
      {kTrLocRadius, kTrLocCompress, kTrLocExpand, kTrLocSoftLight, kTrLocShadows, kTrBrighten, -1},
      {kTrBrighten, -1}};
  for (const int32_t c : kControls[column]) {
    if (c < 0) break;
    keys.push_back(V(c));
  }
  return keys;
}

bool KeysArray() {
  if (GetArrayPointer(kCacheKeys) && GetArrayDim(kCacheKeys, 0) >= kKeyColumns &&
      GetArrayDim(kCacheKeys, 1) >= kKeyRows && GetArrayDim(kCacheKeys, 3) == 4)
    return true;
  if (!AllocArray(kCacheKeys, kKeyColumns, kKeyRows, 1, 4)) return false;
  for (int32_t y = 0; y < kKeyRows; ++y)
    for (int32_t x = 0; x < kKeyColumns; ++x) SetArrayValue(kCacheKeys, x, y, 0, kKeyPending);
  return true;
}

bool Valid(int32_t column, int32_t array, int32_t bytes, const Frame& f) {
  if (!GetArrayPointer(array) || GetArrayDim(array, 0) != f.w || GetArrayDim(array, 1) != f.h ||
      GetArrayDim(array, 3) != bytes || !KeysArray())
    return false;
  const std::vector<int32_t> keys = KeysOf(column, f);
  for (size_t i = 0; i < keys.size(); ++i)
    if (GetArrayValue(kCacheKeys, column, int32_t(i), 0) != keys[i]) return false;
  return true;
}

void MarkPending(int32_t column) {
  if (GetArrayPointer(kCacheKeys)) SetArrayValue(kCacheKeys, column, 0, 0, kKeyPending);
}

// Written only once the result is complete, so an abort leaves it invalid.
void WriteKeys(int32_t column, const Frame& f) {
  if (!KeysArray()) return;
  const std::vector<int32_t> keys = KeysOf(column, f);
  for (size_t i = 0; i < keys.size(); ++i) SetArrayValue(kCacheKeys, column, int32_t(i), 0, keys[i]);
}

// Progress of one row; true when the user stopped the render.
bool Aborted(Frame& f, int32_t row) { return UpdateProgress(f.done + row, f.total) != 0; }

// fn(y) for rows 0..h-1 on the passes' threads; false when the user stopped it.
// freshBytes: the plane of fresh pages the rows write (TonarchRunRows).
template <typename F>
bool Rows(Frame& f, F fn, int64_t freshBytes = 0) {
  const bool ok = TonarchRunRows([](int32_t y, void* c) { (*static_cast<F*>(c))(y); }, &fn, f.h, f.multi, f.done,
                                 f.total, freshBytes);
  if (ok) f.done += f.h;
  return ok;
}

// The rows a group of the fused blur below blurs side by side: a group's
// 16-bit rows and the blur's scratch for them stay within a processor's own
// cache (48 of them would be over 1 MB on a wide picture).
constexpr int32_t kBlurLanes = 24;

// Rows(f, fn) where fn(y) makes row y of the 16-bit plane `slot`, then its
// recursive blur of radius10 (mode 1), each group of the blur's rows blurred
// as soon as it is made: the plane is written and read once less.
// With touch (one array), that array's fresh pages are faulted in first, in the same launch.
// freshBytes: another plane of fresh pages the rows write (TonarchRunRows).
template <typename F>
bool RowsBlurred(Frame& f, int32_t slot, int32_t radius10, F fn, const int32_t* touch = nullptr,
                 int64_t freshBytes = 0) {
  const bool ok = TonarchRunRowsBlurred([](int32_t y, void* c) { (*static_cast<F*>(c))(y); }, &fn, slot, radius10, 1,
                                        kBlurLanes, f.multi, f.done, f.total, touch, touch ? 1 : 0, freshBytes);
  if (ok) f.done += f.h;
  return ok;
}

template <typename T>
T* Data(int32_t slot) {
  return static_cast<T*>(GetArrayPointer(slot));
}

// The luminance of row y of the render area, clamped to 0..top, to put(x, v):
// straight from the input memory where the reader would find the row's pixels
// side by side (its first and last one stride per pixel apart), else through
// the reader (the dialog's view, a reader of its own).
template <typename F>
void LuminanceRow(const Frame& f, int32_t y, F&& put) {
  const FilterContext& k = gContext;
  PixelGetFn get = k.accessors.getInput;
  const int32_t planes = std::max(1, k.planes), top = f.sixteen ? 32768 : 255, Y = y + f.y0;
  const int32_t used = planes >= 3 ? 3 : 1;
  const uint8_t* row = nullptr;
  const ptrdiff_t stride = ptrdiff_t(k.sourcePlanes) * f.bytes;
  if (get == (f.sixteen ? GetInputPixel16 : GetInputPixel8)) {
    row = InputRowSpan(f.x0, f.x1 - 1, Y, f.bytes, used);
  }
  if (row && !f.sixteen) {
    for (int32_t x = 0; x < f.w; ++x, row += stride) {
      const int32_t v = used == 3 ? tonarch::Luminance(row[0], row[1], row[2]) : row[0];
      put(x, std::clamp(v, 0, top));
    }
    return;
  }
  if (row) {
    for (int32_t x = 0; x < f.w; ++x, row += stride) {
      uint16_t s[3] = {};
      std::memcpy(s, row, size_t(used) * 2);
      const int32_t v = used == 3 ? tonarch::Luminance(s[0], s[1], s[2]) : s[0];
      put(x, std::clamp(v, 0, top));
    }
    return;
  }
  for (int32_t x = 0; x < f.w; ++x) {
    const int32_t X = x + f.x0;
    const int32_t v = planes >= 3 ? tonarch::Luminance(get(X, Y, 0), get(X, Y, 1), get(X, Y, 2)) : get(X, Y, 0);
    put(x, std::clamp(v, 0, top));
  }
}

// The curves of the library's powers, made on the render's own thread (the
// pool's threads can round them apart from it): the Local result's input and
// output curves and the 16-bit contrast curve. Made while the luminance pass
// runs, where the other parts take the rows this thread leaves; else each in
// a serial pause of its own where it is used.
struct OwnerCurves {
  std::vector<uint16_t> curve, input;
  int32_t aK = 0, S = 0;
  DWORD owner = 0;
  bool wanted = false, made = false;
  // The contrast curve for these S- and H-Contrast values, when wanted.
  std::vector<uint16_t> contrast;
  int32_t contrastS = 0, contrastH = 0;
  bool contrastWanted = false;
  void Make() {
    curve.resize(32769);
    tonarch::LocalOutputCurve(aK, S, curve.data());
    input.resize(S == 255 ? 256 : 32769);
    tonarch::LocalInputCurve(aK, S != 255, input.data());
    made = true;
  }
  // From a pass's rows: made with the first the owner's part takes (the other parts read the owner alone).
  void MakeOnOwner() {
    if (owner != GetCurrentThreadId()) return;
    if (wanted && !made) Make();
    if (contrastWanted && contrast.empty()) {
      contrast.resize(32769);
      tonarch::ContrastCurve16(contrastS, contrastH, contrast.data());
    }
  }
};

int32_t LocalOutputExponent() { return 100 - 4 * V(kTrLocSoftLight) / 5; }

// Step 5 and 6: the luminance of the input, through the Brighten curve.
bool Luminance(Frame& f, OwnerCurves* curves) {
  const int32_t b = V(kTrBrighten);
  std::vector<uint16_t> curve;
  if (b != 0) {
    curve.resize(f.sixteen ? 32769 : 256);
    if (f.sixteen) tonarch::BrightenCurve16(b, curve.data());
    else {
      std::vector<uint8_t> c8(256);
      tonarch::BrightenCurve8(b, c8.data());
      std::copy(c8.begin(), c8.end(), curve.begin());
    }
  }
  if (!AllocArray(kLuminance, f.w, f.h, 1, f.bytes)) return true;
  void* plane = GetArrayPointer(kLuminance);
  return Rows(f, [&](int32_t y) {
    if (curves) curves->MakeOnOwner();
    const size_t o = size_t(y) * f.w;
    if (f.sixteen) {
      uint16_t* out = static_cast<uint16_t*>(plane) + o;
      if (b != 0) LuminanceRow(f, y, [&](int32_t x, int32_t v) { out[x] = curve[size_t(v)]; });
      else LuminanceRow(f, y, [&](int32_t x, int32_t v) { out[x] = uint16_t(v); });
    } else {
      uint8_t* out = static_cast<uint8_t*>(plane) + o;
      if (b != 0) LuminanceRow(f, y, [&](int32_t x, int32_t v) { out[x] = uint8_t(curve[size_t(v)]); });
      else LuminanceRow(f, y, [&](int32_t x, int32_t v) { out[x] = uint8_t(v); });
    }
  }, ArrayByteCount(kLuminance));
}

// Step 7: the Dynamic result through the tiled equalisation (the same result
// as EqualizeImageGrey on a copy of the luminance). False on abort.
bool Dynamic(Frame& f) {
  const int32_t d = V(kTrDynDetail), s = V(kTrDynStrength);
  const int32_t t = tonarch::DynamicTile(d);
  const int32_t clip = tonarch::Interpolate(s, 0, 100, 20, 2 * t);
  const int32_t levels = 5 * s + 1, blend = 100 - V(kTrDynVariation);
  const int32_t shadowGamma = 4 * V(kTrDynShadows) / 10, highlightGamma = 4 * V(kTrDynHighlights) / 10;
  if (!AllocArray(kDynamic, f.w, f.h, 1, f.bytes)) return true;
  const int32_t done = TonarchEqualizeInto(kLuminance, f.bytes, GetArrayPointer(kDynamic), d, clip, levels, blend,
                                           shadowGamma, highlightGamma, f.multi, f.done, f.total);
  if (done < 0) {
    if (!CopyArray(kLuminance, kDynamic)) return true;
    EqualizeImageGrey(kDynamic, f.bytes, d, 255, clip, levels, blend, shadowGamma, highlightGamma, 0, 0, 0);
    return true;
  }
  return done != 0;
}

// The Adaptive result's row pass, put off at 8 bits in a final render until
// the Local step's first pass: each row there reads its envelope row just
// before the Local plane to blur is written over the same bytes, so the
// luminance and the envelope are swept once, in one launch fewer.
struct AdaptiveRows {
  bool pending = false;
  tonarch::AdaptiveParams ap;
  std::vector<int64_t> steps;
  std::vector<int32_t> leading;
  void Row(const Frame& f, int32_t y) {
    const size_t o = size_t(y) * size_t(f.w);
    leading[size_t(y)] = tonarch::AdaptiveRow(ap, Data<uint8_t>(kLuminance) + o, Data<uint8_t>(kEnvelope) + 2 * o,
                                              f.w, Data<uint8_t>(kAdaptive) + o);
  }
  void Carry(const Frame& f) {
    tonarch::AdaptiveCarry(Data<uint8_t>(kLuminance), leading.data(), f.w, f.h, Data<uint8_t>(kAdaptive));
    pending = false;
  }
  // The pass on its own, where the Local step cannot take it. False on abort.
  bool Alone(Frame& f) {
    if (!pending) return true;
    f.done -= f.h;
    if (!Rows(f, [&](int32_t y) { Row(f, y); })) return false;
    Carry(f);
    return true;
  }
};

// Step 8: the Adaptive result. False on abort. With keep (the Local result
// follows), its two envelope arrays stay for the Local step to take over:
// freeing and remaking memory of that size costs a serial pause each. With
// later (8 bits), the row pass waits there for the Local step.
bool Adaptive(Frame& f, int32_t& rangeMs, bool keep, AdaptiveRows* later) {
  const int32_t T = V(kTrAdaRange) * 128 / 100;
  const int32_t soften = V(kTrAdaSoften) * 170 / 100 + 10;
  tonarch::AdaptiveParams ap;
  ap.hiK = V(kTrAdaHighlights) * 128 / 100 + 128;
  ap.shK = V(kTrAdaShadows) * 128 / 100 + 128;
  ap.boost = V(kTrAdaBoost);
  ap.boostCheck = V(kTrAdaBoostOn) != 0;
  ap.sixteen = f.sixteen;
  const int32_t R = std::max(2, V(kTrAdaRadius) * std::min(f.fullW, f.fullH) / 1000);
  int32_t blurR = (10 * R / 4) / f.zoom;
  if (soften < 100) blurR = blurR * soften / 100;
  else if (soften > 100) blurR = int32_t(blurR / ((200 - soften) / 100.0));
  const bool vary = V(kTrAdaRadiusVaries) != 0, speedup = V(kTrAdaSpeedup) != 0;
  if (vary && !speedup && AllocArray(kAdaptiveEdges, f.w, f.h, 1, f.bytes)) {
    TonarchEdgesBlurred(kLuminance, kAdaptiveEdges, 60 / f.zoom, f.multi);
  }
  // The sliding envelope is made in place of its rows' (or columns') extremes:
  // one block of fresh pages fewer.
  if (!AllocArray(kEnvelope, f.w, f.h, 2, f.bytes) || (!speedup && !AllocArray(kEnvelopeRows, f.w, f.h, 2, f.bytes)))
    return true;
  if (!speedup) {
    const int32_t start = GetElapsedMs();
    TonarchRunRangeMinMax(kLuminance, kEnvelopeRows, kEnvelope, kAdaptiveEdges, R, T, vary ? 1 : 0, f.multi, f.done,
                          f.total);
    rangeMs = GetElapsedMs() - start;
  } else {
    // The envelope's rows blurred as they are made, in the same launch.
    TonarchRunRunningMinMaxBlurred(kLuminance, kEnvelope, kEnvelope, vary ? 2 * R : R, V(kTrAdaRange), blurR,
                                   kBlurLanes, f.multi, f.done, f.total);
  }
  f.done += f.h + f.w;
  if (Aborted(f, 0)) return false;
  if (!keep) {
    // Without a Local step the result takes over the row envelope's block,
    // shrunk in place (its pages are in memory, where fresh ones would be
    // faulted in by the row pass's threads). Not in the dialog: a result kept
    // for the next render holds a block no larger than its plane.
    if (!gContext.dialogShown && !GetArrayPointer(kAdaptive)) SwapArrays(kAdaptive, kEnvelopeRows);
    FreeArray(kEnvelopeRows);
  }
  FreeArray(kAdaptiveEdges);
  if (!speedup) GaussianBlurArrayIIR(kEnvelope, blurR, f.multi, 1);
  f.done += f.h;
  if (Aborted(f, 0)) return false;
  if (!AllocArray(kAdaptive, f.w, f.h, 1, f.bytes)) return true;
  std::vector<int64_t> steps(size_t(f.S + 1) * 2);
  tonarch::AdaptiveSteps(ap, f.S + 1, steps.data());
  ap.steps = steps.data(), ap.stepCount = f.S + 1;
  if (later && keep && !f.sixteen) {
    later->steps = std::move(steps);
    later->ap = ap;
    later->ap.steps = later->steps.data();
    later->leading.assign(size_t(f.h), 0);
    later->pending = true;
    f.done += f.h;
    return true;
  }
  std::vector<int32_t> leading(static_cast<size_t>(f.h));
  const bool ok = Rows(f, [&](int32_t y) {
    const size_t o = size_t(y) * size_t(f.w);
    if (f.sixteen)
      leading[size_t(y)] = tonarch::AdaptiveRow(ap, Data<uint16_t>(kLuminance) + o, Data<uint16_t>(kEnvelope) + 2 * o,
                                                f.w, Data<uint16_t>(kAdaptive) + o);
    else
      leading[size_t(y)] = tonarch::AdaptiveRow(ap, Data<uint8_t>(kLuminance) + o, Data<uint8_t>(kEnvelope) + 2 * o,
                                                f.w, Data<uint8_t>(kAdaptive) + o);
  }, ArrayByteCount(kAdaptive));
  if (!ok) return false;
  if (f.sixteen) tonarch::AdaptiveCarry(Data<uint16_t>(kLuminance), leading.data(), f.w, f.h, Data<uint16_t>(kAdaptive));
  else tonarch::AdaptiveCarry(Data<uint8_t>(kLuminance), leading.data(), f.w, f.h, Data<uint8_t>(kAdaptive));
  if (!keep) FreeArray(kEnvelope);
  return true;
}

// The mix's edge plane, when wanted, made in a final render's Local Shadows
// launch where there is one: one launch fewer, and its rows made while the
// rows beside them are in the cache.
struct MixEdges {
  bool wanted = false, made = false;
};

// Step 9: the Local result, on 0..32768 until its output curve. False on abort.
bool Local(Frame& f, OwnerCurves& made, bool keptForNext, AdaptiveRows& adaptive, MixEdges& edges) {
  const int32_t SL = V(kTrLocSoftLight), aK = LocalOutputExponent();
  const double aJ = SL * 16384.0 / 100.0;
  const int32_t I = V(kTrMode) == 5 ? V(kTrLocIntensity) : V(kTrMixLocal);
  const int32_t shadows = V(kTrLocShadows);
  const int32_t aE = I > 0 ? shadows * 100 / I : 0;
  const double a0 = (aE * SL / 250.0) / 100.0;
  const int32_t rL = (V(kTrLocRadius) * std::min(f.fullW, f.fullH) / 100) / f.zoom;
  const int32_t b = V(kTrBrighten);
  std::vector<uint16_t> brighten;
  if (b != 0) {
    brighten.resize(32769);
    tonarch::BrightenCurve16(b, brighten.data());
  }
  // The Adaptive step's two envelopes, when they were left, become the result
  // and the envelope to blur (every sample is written below): their pages are
  // in memory, where fresh ones would be faulted in by the passes' threads. A
  // larger block is shrunk in place, except for a result kept for the next
  // render, whose block stays no larger than its plane.
  const int64_t plane16 = int64_t(f.w) * f.h * 2;
  // The put-off Adaptive rows read the 8-bit envelope pair where the plane to blur goes.
  if (adaptive.pending &&
      !(GetArrayPointer(kEnvelope) && GetArrayDim(kEnvelope, 0) == f.w && GetArrayDim(kEnvelope, 1) == f.h &&
        GetArrayDim(kEnvelope, 2) == 2 && GetArrayDim(kEnvelope, 3) == 1 && ArrayByteCount(kEnvelope) == plane16 &&
        GetArrayPointer(kAdaptive) && GetArrayPointer(kLuminance) && !f.sixteen) &&
      !adaptive.Alone(f))
    return false;
  const int64_t rows = ArrayByteCount(kEnvelopeRows);
  if (!GetArrayPointer(kLocal) && (rows == plane16 || (rows > plane16 && !keptForNext))) SwapArrays(kLocal, kEnvelopeRows);
  // Returned while the first pass runs: freeing that much stalls this thread alone.
  FreeArrayDeferred(kEnvelopeRows);
  if (GetArrayPointer(kEnvelope) && ArrayByteCount(kEnvelope) < plane16) FreeArrayDeferred(kEnvelope);
  // Without Brighten the luminance plane holds the clamped luminance of the input already.
  const void* plain = b == 0 && GetArrayPointer(kLuminance) && GetArrayDim(kLuminance, 0) == f.w &&
                              GetArrayDim(kLuminance, 1) == f.h && GetArrayDim(kLuminance, 3) == f.bytes
                          ? GetArrayPointer(kLuminance)
                          : nullptr;
  // There, without Shadows, the combining pass reads each sample of the
  // blurred plane once and writes the result's at the same place: a final
  // render makes the result in place of the plane (no block of fresh pages).
  const bool inPlace = plain && shadows <= 0 && !keptForNext && !GetArrayPointer(kLocal);
  const bool freshLocal = !inPlace && !GetArrayPointer(kLocal);
  if (!inPlace && !AllocArray(kLocal, f.w, f.h, 1, 2)) return adaptive.Alone(f);
  // Its rows go to the parts one by one, which would fault the fresh pages in
  // contending: faulted in by runs as the first pass starts.
  const int32_t localSlot = kLocal;
  const int32_t* const touch = freshLocal ? &localSlot : nullptr;
  if (!AllocArray(kEnvelope, f.w, f.h, 1, 2)) return true;
  if (!made.made || made.aK != aK || made.S != f.S) made.aK = aK, made.S = f.S, made.Make();
  const std::vector<uint16_t>& input = made.input;
  uint16_t* M = Data<uint16_t>(kEnvelope);
  uint16_t* E = inPlace ? M : Data<uint16_t>(kLocal);
  // From the plain luminance only the plane to blur is written: the combining
  // pass reads the value of each pixel through the curve again.
  const uint8_t* plain8 = plain && !f.sixteen ? static_cast<const uint8_t*>(plain) : nullptr;
  const uint16_t* plain16 = plain && f.sixteen ? static_cast<const uint16_t*>(plain) : nullptr;
  AdaptiveRows* const before = adaptive.pending ? &adaptive : nullptr;
  if (!RowsBlurred(f, kEnvelope, rL, [&](int32_t y) {
        if (before) before->Row(f, y);
        if (plain) {
          const size_t o = size_t(y) * f.w, e = o + size_t(f.w);
          const uint16_t* curve = input.data();
          uint16_t* m = M;
          if (plain8)
            for (size_t i = o; i < e; ++i) m[i] = curve[plain8[i]];
          else
            for (size_t i = o; i < e; ++i) m[i] = curve[plain16[i]];
          return;
        }
        const size_t o = size_t(y) * f.w;
        LuminanceRow(f, y, [&](int32_t x, int32_t v) {
          v = input[size_t(v)];
          if (b != 0) v = brighten[size_t(v)];
          E[o + size_t(x)] = M[o + size_t(x)] = uint16_t(v);
        });
      }, touch, before ? ArrayByteCount(kAdaptive) : 0))
    return false;
  if (before) before->Carry(f);
  const int32_t compress = V(kTrLocCompress), expand = V(kTrLocExpand);
  // The output curve goes with the last pass over the planes (one sweep fewer).
  const std::vector<uint16_t>& output = made.curve;
  const auto combine = [&](int32_t y) {
        const size_t first = size_t(y) * f.w, end = first + size_t(f.w);
        if (plain) {
          // In locals: the pointers and settings stay in registers across the calls.
          const uint16_t* curve = input.data();
          const uint16_t* toOutput = output.data();
          uint16_t *e = E, *m = M;
          const int32_t c = compress, x = expand;
          const uint8_t* p8 = plain8;
          const uint16_t* p16 = plain16;
          const bool shadowed = shadows > 0;
          for (size_t i = first; i < end; ++i) {
            const int32_t v = curve[p8 ? size_t(p8[i]) : size_t(p16[i])];
            const int32_t r = std::clamp(tonarch::LocalCombine(v, m[i], c, x), 0, 32768);
            if (shadowed) e[i] = m[i] = uint16_t(r);
            else e[i] = toOutput[size_t(r)];
          }
          return;
        }
        if (shadows > 0) {
          for (size_t i = first; i < end; ++i)
            E[i] = M[i] = uint16_t(std::clamp(tonarch::LocalCombine(E[i], M[i], compress, expand), 0, 32768));
          return;
        }
        for (size_t i = first; i < end; ++i)
          E[i] = output[size_t(std::clamp(tonarch::LocalCombine(E[i], M[i], compress, expand), 0, 32768))];
      };
  // With Shadows the combined plane is blurred again, each group of rows as it is made.
  if (!(shadows > 0 ? RowsBlurred(f, kEnvelope, rL, combine) : Rows(f, combine))) return false;
  if (inPlace) SwapArrays(kLocal, kEnvelope);
  if (shadows > 0) {
    tonarch::LocalShadowCurve gamma(aJ, a0, false);
    // The few pixels the fast form leaves to the library's power, by row: done
    // here after the pass. The pool's threads can round that power apart from
    // this thread, whose rounding the one-thread render has.
    // With each its envelope value: the edge plane may take the envelope's rows.
    std::vector<std::vector<std::pair<int32_t, uint16_t>>> left(size_t(f.h));
    // The curve's pieces and then the rows in one launch: the parts meet
    // between them instead of starting again.
    constexpr int32_t kCurvePieces = 32;
    const auto piece = [&](int32_t k) {
      gamma.Fill(int32_t(int64_t(32769) * k / kCurvePieces), int32_t(int64_t(32769) * (k + 1) / kCurvePieces));
    };
    const auto row = [&](int32_t y) {
      const size_t first = size_t(y) * f.w;
      for (size_t i = first, e = i + size_t(f.w); i < e; ++i) {
        const int32_t v = gamma.Fast(E[i], M[i]);
        if (v >= 0) E[i] = output[std::min<size_t>(uint16_t(v), 32768)];
        else left[size_t(y)].emplace_back(int32_t(i - first), M[i]);
      }
    };
    struct Both {
      const decltype(piece)* piece;
      const decltype(row)* row;
    } both{&piece, &row};
    const TonarchRowFn pieceFn = [](int32_t k, void* c) { (*static_cast<Both*>(c)->piece)(k); };
    const TonarchRowFn rowFn = [](int32_t y, void* c) { (*static_cast<Both*>(c)->row)(y); };
    // In a final render the edge plane's rows are made right after the Shadows
    // rows of the same group, its blur's columns then in the same launch. At 16
    // bits the edge plane takes the envelope's rows as the Shadows rows leave
    // them: no block of fresh pages (the mix then goes in place of a result
    // instead of into the envelope). At 8 bits on one thread the launches stay
    // apart: there the fresh plane's rows beside the Shadows rows cost more
    // than the launch they save.
    const bool fused = edges.wanted && !keptForNext && (f.sixteen || f.multi);
    const bool intoEnvelope = fused && f.sixteen;
    const bool withEdges = fused && (intoEnvelope || AllocArray(kMixEdges, f.w, f.h, 1, f.bytes));
    const int32_t ran = withEdges ? TonarchRunRowsThenEdgeRows(pieceFn, kCurvePieces, rowFn, &both, kLuminance,
                                                               intoEnvelope ? kEnvelope : kMixEdges, 60 / f.zoom,
                                                               f.multi, f.done, f.total)
                                  : -1;
    if (ran == 0) return false;
    if (ran < 0 && !TonarchRunRowsThen(pieceFn, kCurvePieces, nullptr, rowFn, f.h, &both, f.multi, f.done, f.total))
      return false;
    if (ran > 0 && intoEnvelope) SwapArrays(kMixEdges, kEnvelope);
    edges.made = ran > 0;
    f.done += f.h;
    for (int32_t y = 0; y < f.h; ++y)
      for (const auto& [x, m] : left[size_t(y)]) {
        const size_t i = size_t(y) * f.w + size_t(x);
        E[i] = output[std::min<size_t>(uint16_t(tonarch::LocalShadow(E[i], m, aJ, a0)), 32768)];
      }
  }
  // The envelope stays for the mixed plane to take over (or is returned then).
  // The output curve's rows of the progress total, taken with the last pass.
  f.done += f.h;
  return true;
}

// Step 12: the Equalize and Stretch tables of the mixed luminance, from its
// histogram when the mix counted it (else counted here). False on abort.
bool ToneTables(const Frame& f, const std::vector<uint32_t>& counted) {
  const int32_t bins = f.sixteen ? 32768 : 256, entries = f.sixteen ? 32769 : 256;
  std::vector<uint32_t> hist(size_t(bins), 0);
  const size_t n = size_t(f.w) * size_t(f.h);
  if (counted.size() == size_t(bins)) {
    hist = counted;
  } else {
    // Counted in a fixed number of row chunks, then summed: the same counts for
    // any thread count. A preview is counted on this thread (starting the
    // threads would cost more than the count).
    constexpr int32_t kChunks = 16;
    struct Count {
      const Frame* f;
      int32_t bins;
      std::vector<uint32_t> parts;
    } count{&f, bins, std::vector<uint32_t>(size_t(kChunks) * size_t(bins), 0)};
    if (!TonarchRunRows(
        [](int32_t chunk, void* context) {
          Count& c = *static_cast<Count*>(context);
          const Frame& fr = *c.f;
          const size_t first = size_t(fr.h) * size_t(chunk) / kChunks, last = size_t(fr.h) * size_t(chunk + 1) / kChunks;
          uint32_t* h = c.parts.data() + size_t(chunk) * size_t(c.bins);
          const size_t b = first * size_t(fr.w), e = last * size_t(fr.w);
          if (fr.sixteen) {
            const uint16_t* p = Data<uint16_t>(kMixed);
            for (size_t i = b; i < e; ++i)
              if (p[i] < c.bins) ++h[p[i]];
          } else {
            const uint8_t* p = Data<uint8_t>(kMixed);
            for (size_t i = b; i < e; ++i) ++h[p[i]];
          }
        },
        &count, kChunks, n >= (size_t(1) << 20) ? f.multi : 0, f.done, f.total)) return false;
    for (int32_t chunk = 0; chunk < kChunks; ++chunk)
      for (int32_t v = 0; v < bins; ++v) hist[size_t(v)] += count.parts[size_t(chunk) * size_t(bins) + size_t(v)];
  }
  if (!AllocArray(kToneTables, entries, 1, 2, 4)) return true;
  int32_t* tables = Data<int32_t>(kToneTables);
  std::memset(tables, 0, size_t(entries) * 2 * sizeof(int32_t));
  if (V(kTrEqualize) > 0) tonarch::EqualizeTable(hist.data(), f.sixteen, int64_t(n), tables);
  const int32_t s = V(kTrStretch);
  if (s > 0) {
    int32_t lo = 0, hi = f.S;
    bool identity = false;
    const ParameterBlock* pb = gParams;
    if (!gContext.dialogShown && pb && pb->queryForParameters) {
      lo = gContext.product.integers[kTrStretchLow], hi = gContext.product.integers[kTrStretchHigh];
      identity = lo == 0 && hi == f.S;
    } else {
      identity = !tonarch::StretchPoints(hist.data(), f.sixteen, s, &lo, &hi);
      if (identity) lo = 0, hi = f.S;
      gContext.product.integers[kTrStretchLow] = lo, gContext.product.integers[kTrStretchHigh] = hi;
    }
    tonarch::StretchTable(f.sixteen, lo, hi, identity, tables);
  }
  return true;
}

// Step 13: the S-/H-Contrast curve.
void ContrastCurve(const Frame& f, const OwnerCurves& made) {
  if (V(kTrOneContrast) && V(kTrHContrast) != V(kTrSContrast)) {
    SetControlValue(kTrHContrast, V(kTrSContrast));
    gContext.valueCache[kTrHContrast] = V(kTrSContrast);
  }
  const int32_t s = V(kTrSContrast), h = V(kTrHContrast);
  if (f.sixteen) {
    if (!AllocArray(kContrastCurve, 32769, 1, 1, 2)) return;
    if (made.contrast.size() == 32769 && made.contrastS == s && made.contrastH == h)
      std::copy(made.contrast.begin(), made.contrast.end(), Data<uint16_t>(kContrastCurve));
    else
      tonarch::ContrastCurve16(s, h, Data<uint16_t>(kContrastCurve));
  } else if (AllocArray(kContrastCurve, 256, 1, 1, 1)) {
    tonarch::ContrastCurve8(s, h, Data<uint8_t>(kContrastCurve));
  }
}

void BlownHighlights(const Frame& f) {
  const int32_t threshold = f.sixteen ? 32767 : 254;
  const FilterContext& c = gContext;
  PixelGetFn in = c.accessors.getInput, out = c.accessors.getOutput;
  PixelSetFn set = c.accessors.setOutput;
  if (!in || !out || !set) return;
  int64_t count = 0;
  for (int32_t y = f.y0; y < f.y1; ++y)
    for (int32_t x = f.x0; x < f.x1; ++x) {
      bool blown = true;
      for (int32_t ch = 0; ch < 3 && blown; ++ch) blown = in(x, y, ch) < threshold && out(x, y, ch) >= threshold;
      if (!blown) continue;
      const int32_t g = (x & 1) ? 0 : f.S;
      for (int32_t ch = 0; ch < 3; ++ch) set(x, y, ch, g);
      ++count;
    }
  if (V(kTrLowerTab) == kTrInfoSheet) {
    const char* label = gTonarchDynamicText ? gTonarchDynamicText(93) : nullptr;
    SetControlTextF(kTrShowBlown, "%s: %.2f%%", label ? label : "Show Blown Highlights",
                    double(count) * 100.0 / double(std::max<int64_t>(1, int64_t(f.w) * f.h)));
  }
}

void SplitLine(const Frame& f) {
  const FilterContext& c = gContext;
  PixelSetFn set = c.accessors.setOutput;
  if (!set) return;
  const int32_t split = V(kTrSplitView);
  int32_t ox = int32_t(c.product.reals[kTrFocusX] / f.zoom), oy = int32_t(c.product.reals[kTrFocusY] / f.zoom);
  if (V(kTrMultiple)) ox = oy = 0;
  const int32_t bright = f.sixteen ? 32640 : 255;
  if (split == 2 || split == 3 || split == 7 || split == 8) {
    const int32_t x = ox + f.w / 2 + f.x0;
    if (x < f.x0 || x >= f.x1) return;
    for (int32_t y = f.y0; y < f.y1; ++y)
      for (int32_t ch = 0; ch < 3; ++ch) set(x, y, ch, (y & 1) ? bright : 0);
  } else if (split == 4 || split == 5 || split == 6 || split == 9 || split == 10) {
    const int32_t y = oy + f.h / 2 + f.y0;
    if (y < f.y0 || y >= f.y1) return;
    for (int32_t x = f.x0; x < f.x1; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) set(x, y, ch, (x & 1) ? bright : 0);
  }
}

}  // namespace

int32_t TonarchEqualizeInto(int32_t source, int32_t bytes, void* target, int32_t tiles, int32_t clip, int32_t levels,
                            int32_t blend, int32_t brighten, int32_t darken, int32_t multi, int32_t done,
                            int32_t total) {
  const int32_t tileCount = StartSharedEqualize(source, bytes, tiles, 255, clip, levels, blend, brighten, darken);
  if (tileCount < 1 || !target) {
    ReleaseSharedEqualize();
    return -1;
  }
  // On threads the tiles are counted in row strips, many more pieces than
  // threads, so that no part waits long for the last tile (a few dozen tiles
  // divide unevenly among the threads).
  constexpr int32_t kPieces = 512;
  const int32_t pieces = SplitSharedEqualize(multi ? kPieces : 0);
  // Rows in blocks: along a block the interpolation steps from row to row
  // instead of blending the tile maps anew.
  constexpr int32_t kBlockRows = 16;
  const int32_t h = gContext.renderBottom - gContext.renderTop;
  const TonarchStep steps[3] = {
      {[](int32_t piece, void*) { CountSharedEqualizeStrip(piece); }, pieces, nullptr, 1},
      {[](int32_t tile, void*) { FinishSharedEqualizeTile(tile); }, tileCount, nullptr, 1},
      {[](int32_t b, void* plane) { ApplySharedEqualizeBlockInto(plane, b * kBlockRows, (b + 1) * kBlockRows); },
       (h + kBlockRows - 1) / kBlockRows, nullptr, kBlockRows,
       int64_t(gContext.renderRight - gContext.renderLeft) * h * bytes}};
  const bool ok = TonarchRunSteps(steps, 3, target, multi, done, total);
  ReleaseSharedEqualize();
  return ok ? 1 : 0;
}

int32_t TonarchRender(FilterContext* context) {
  // What a pass did not return yet goes back before the render ends, however it ends.
  struct Released {
    bool byPool = false;
    // Destroyed last: what this thread frees beside the pool thread's frees waits for them.
    ~Released() {
      if (byPool) ReleaseDeferredArraysAside();
      else ReleaseDeferredArrays();
    }
  } released;
  FilterContext& c = context ? *context : gContext;
  Frame f{};
  f.x0 = c.renderLeft, f.x1 = c.renderRight, f.y0 = c.renderTop, f.y1 = c.renderBottom;
  f.w = f.x1 - f.x0, f.h = f.y1 - f.y0;
  if (f.w < 1 || f.h < 1 || !c.accessors.getInput || !c.accessors.setOutput) return 1;
  f.zoom = std::max(1, c.zoom);
  f.fullW = c.hostImageWidth > 0 ? c.hostImageWidth : f.w;
  f.fullH = c.hostImageHeight > 0 ? c.hostImageHeight : f.h;
  f.sixteen = c.imageMode > 9;
  f.S = f.sixteen ? 32768 : 255;
  f.k = f.sixteen ? 128 : 1;
  f.bytes = f.sixteen ? 2 : 1;
  f.multi = V(kTrMultiCpuOff) ? 0 : 1;
  const int32_t mode = V(kTrMode);
  const bool mixMode = mode == 0 || mode == 7;
  // Step 1: what is active.
  const bool dynamicOn = (mode == 3 && V(kTrDynIntensity) > 0) || (mixMode && V(kTrMixDynamic) > 0);
  const bool adaptiveOn = (mode == 4 && V(kTrAdaIntensity) > 0) || (mixMode && V(kTrMixAdaptive) > 0);
  const bool localOn = (mode == 5 && V(kTrLocIntensity) > 0) || (mixMode && V(kTrMixLocal) > 0);
  const bool noEffect = (mode == 3 && V(kTrDynIntensity) == 0) || (mode == 4 && V(kTrAdaIntensity) == 0) ||
                        (mode == 5 && V(kTrLocIntensity) == 0) ||
                        (mixMode && V(kTrMixDynamic) == 0 && V(kTrMixAdaptive) == 0 && V(kTrMixLocal) == 0);
  bool edges = false;
  const int32_t shares[3] = {kTrMixDynamic, kTrMixAdaptive, kTrMixLocal}, methods[3] = {kTrMixDynamicMethod, kTrMixAdaptiveMethod, kTrMixLocalMethod};
  for (int32_t i = 0; i < 3; ++i)
    if (V(shares[i]) > 0 && (V(methods[i]) == 3 || V(methods[i]) == 4)) edges = true;
  StartTimer();
  // Step 2: caches.
  bool dynamicValid = false, adaptiveValid = false, localValid = false;
  if (c.dialogShown) {
    dynamicValid = Valid(0, kDynamic, f.bytes, f);
    adaptiveValid = Valid(1, kAdaptive, f.bytes, f);
    localValid = Valid(2, kLocal, 2, f);
  } else {
    FreeArray(kCacheKeys);
  }
  const bool doDynamic = dynamicOn && !dynamicValid, doAdaptive = adaptiveOn && !adaptiveValid,
             doLocal = localOn && !localValid;
  // Step 3: progress total in rows.
  f.total = 2 * f.h;
  if (doAdaptive) f.total += 3 * f.h + f.w;
  if (doLocal) f.total += (V(kTrLocShadows) > 0 ? 5 : 4) * f.h;
  f.done = 0;
  int32_t rangeMs = -1;
  // Step 4: preview off or the split line dragged: the unfiltered image, the time label only.
  const bool skip = V(kTrPreviewOn) == 0 || c.product.integers[kTrDragState] != 0;
  if (!skip) {
    // The passes' threads are started once for the render, not once a pass.
    // The pool stays for the next render (the plug-in ends it with its run).
    const RenderPoolScope pool(f.multi, PoolAfterScope::kKeep);
    // Outside the dialog, one of the pool's threads returns what the render let go of after it.
    // A render on one thread keeps its own way even where a pool was left.
    const bool poolReturns = !c.dialogShown && f.multi && RenderOnPool();
    int32_t mark = GetElapsedMs(), cpuMark = ProcessCpuMs();
    auto stage = [&mark, &cpuMark](int32_t i) {
      const int32_t now = GetElapsedMs(), cpu = ProcessCpuMs();
      gTonarchStageMs[i] = now - mark;
      gTonarchStageCpuMs[i] = cpu - cpuMark;
      mark = now, cpuMark = cpu;
    };
    for (int32_t& ms : gTonarchStageMs) ms = 0;
    for (int32_t& ms : gTonarchStageCpuMs) ms = 0;
    // A stop asked before the luminance's rows may find no row on this thread to see it: looked for once more.
    OwnerCurves curves;
    curves.aK = LocalOutputExponent(), curves.S = f.S, curves.owner = GetCurrentThreadId();
    curves.wanted = doLocal;
    // The values ContrastCurve will find (One Contrast sets H-Contrast to S-Contrast there).
    curves.contrastS = V(kTrSContrast), curves.contrastH = V(kTrOneContrast) ? V(kTrSContrast) : V(kTrHContrast);
    curves.contrastWanted = f.sixteen && (curves.contrastS != 0 || curves.contrastH != 0);
    if (!Luminance(f, &curves) || TestAbort()) return 1;
    stage(0);
    AdaptiveRows adaptiveRows;
    if (doDynamic) {
      MarkPending(0);
      if (!Dynamic(f) || TestAbort()) return 1;
      if (c.dialogShown) WriteKeys(0, f);
    }
    stage(1);
    if (doAdaptive) {
      MarkPending(1);
      if (!Adaptive(f, rangeMs, doLocal, c.dialogShown ? nullptr : &adaptiveRows)) return 1;
      if (c.dialogShown) WriteKeys(1, f);
    }
    stage(2);
    const bool plainMix = mode == 2 || noEffect;
    // The dialog keeps the edge plane while the luminance stays: a Mix change
    // alone would otherwise blur it again, the slowest pass of a re-render.
    const bool edgesValid = c.dialogShown && Valid(3, kMixEdges, f.bytes, f);
    MixEdges mixEdges;
    mixEdges.wanted = !plainMix && edges && !edgesValid;
    if (doLocal) {
      MarkPending(2);
      if (!Local(f, curves, c.dialogShown != 0, adaptiveRows, mixEdges)) return 1;
      if (c.dialogShown) WriteKeys(2, f);
    }
    stage(3);
    const bool toneTables = V(kTrStretch) > 0 || V(kTrEqualize) > 0;
    if (!mixEdges.made && mixEdges.wanted && AllocArray(kMixEdges, f.w, f.h, 1, f.bytes)) {
      if (c.dialogShown) MarkPending(3);
      TonarchEdgesBlurred(kLuminance, kMixEdges, 60 / f.zoom, f.multi);
      if (c.dialogShown) WriteKeys(3, f);
    }
    const uint32_t colour1 = uint32_t(GetControlBackColor(kTrMaskColour1)),
                   colour2 = uint32_t(GetControlBackColor(kTrMaskColour2));
    bool applied = false;
    std::vector<uint32_t> counted;
    // Without tone tables nothing needs the whole mixed plane: the apply pass
    // reads the luminance itself where nothing is mixed, and in the dialog
    // mixes each row as it reads it. So does a final render on a pool, whose
    // results go back after the render; on one thread the render keeps its mix pass:
    // there the mixed results are freed while the apply pass runs, and freeing
    // them after a mixing apply pass instead would cost more than the pass it saves.
    if (!toneTables && (plainMix || c.dialogShown || poolReturns)) {
      stage(4);
      FreeArrayDeferred(kEnvelope);
      if (V(kTrSContrast) != 0 || V(kTrHContrast) != 0) ContrastCurve(f, curves);
      applied = plainMix ? TonarchRunApply(kLuminance, -1, kContrastCurve, colour1, colour2, gTonarchHostMask, f.multi,
                                           f.done, f.total) != 0
                         : TonarchRunMixApply(kLuminance, kDynamic, kAdaptive, kLocal, kMixEdges, edges ? 1 : 0,
                                              kContrastCurve, colour1, colour2, gTonarchHostMask, f.multi, f.done,
                                              f.total) != 0;
    }
    if (!applied) {
      // Step 10: mix. Into the Local step's envelope where it was left (its
      // pages are in memory); every sample is written.
      if (!GetArrayPointer(kMixed) && ArrayByteCount(kEnvelope) >= int64_t(f.w) * f.h * f.bytes) SwapArrays(kMixed, kEnvelope);
      FreeArrayDeferred(kEnvelope);
      // Where the Local result took the envelope, a final render mixes in
      // place of the Dynamic or Adaptive result (each sample is read before
      // its mix is written there, and nothing reads them after the mix).
      int32_t into = kMixed;
      if (!GetArrayPointer(kMixed) && !c.dialogShown && !plainMix)
        for (const int32_t slot : {kDynamic, kAdaptive})
          if (into == kMixed && GetArrayPointer(slot) && GetArrayDim(slot, 0) == f.w && GetArrayDim(slot, 1) == f.h &&
              GetArrayDim(slot, 2) == 1 && GetArrayDim(slot, 3) == f.bytes)
            into = slot;
      if (into == kMixed && !AllocArray(kMixed, f.w, f.h, 1, f.bytes)) return 1;
      if (plainMix) {
        CopyArray(kLuminance, kMixed);
      } else {
        if (toneTables) counted.assign(f.sixteen ? 32768 : 256, 0);
        if (!TonarchRunMix(kLuminance, into, kDynamic, kAdaptive, kLocal, kMixEdges, edges ? 1 : 0, f.multi, f.done,
                           f.total, toneTables ? counted.data() : nullptr))
          counted.clear();
        if (into != kMixed) SwapArrays(kMixed, into);
        if (TestAbort()) return 1;
      }
      stage(4);
    }
    // Step 11: release.
    const auto release = [&c] {
      if (!c.dialogShown)
        FreeArrayDeferred(kDynamic), FreeArrayDeferred(kAdaptive), FreeArrayDeferred(kLocal), FreeArrayDeferred(kMixEdges);
      FreeArrayDeferred(kLuminance);
    };
    // Returned while the next pass runs (the tone tables and curve are small),
    // except where a thread of the pool returns them after the render: freeing
    // that much memory during the apply pass holds up every part (about a
    // tenth of the pass on 8 threads), and the render need not wait for it.
    if (!poolReturns) release();
    if (!applied) {
      // Steps 12 and 13: tone tables.
      if (toneTables && !ToneTables(f, counted)) {
        release();
        return 1;
      }
      if (V(kTrSContrast) != 0 || V(kTrHContrast) != 0) ContrastCurve(f, curves);
      // Step 14: apply.
      TonarchRunApply(kMixed, kToneTables, kContrastCurve, colour1, colour2, gTonarchHostMask, f.multi, f.done, f.total);
    }
    if (poolReturns) release();
    stage(5);
    if (poolReturns) {
      FreeArrayDeferred(kMixed);
      released.byPool = true;
    } else {
      FreeArray(kMixed);
    }
    FreeArray(kToneTables);
    FreeArray(kContrastCurve);
    if (TestAbort()) return 1;
  }
  // Step 15: render time and the estimate for the full image.
  const int32_t elapsed = GetElapsedMs();
  const int64_t area = std::max<int64_t>(1, int64_t(f.w) * f.h);
  const int64_t ratio = std::max<int64_t>(1, int64_t(f.fullW) * f.fullH / area);
  if (c.dialogShown) {
    bool measuredOnly = false;
    double estimate = double(ratio) * elapsed / 1000.0;
    if (rangeMs >= 0) {
      int32_t p = GetCpuCount();
      if (p > 1) p = int32_t(0.9 * p);
      const int32_t r = std::min(f.fullW, f.fullH) * V(kTrLocRadius) / 100, rz = r / f.zoom;
      if (rz > 0)
        estimate = 2.0 * (double(r) / double(rz)) / std::max(1, p) * rangeMs * double(ratio) / 1000.0 +
                   double(elapsed - rangeMs) * double(ratio) / 1000.0;
      else
        measuredOnly = true;
    }
    if (measuredOnly) SetControlTextF(kTrRenderTime, "%.3f s", elapsed / 1000.0);
    else SetControlTextF(kTrRenderTime, "%.3f s -> %.1f s", elapsed / 1000.0, estimate);
    RedrawControl(kTrRenderTime, 0);
  }
  UpdateProgress(0, 100);
  // Steps 16 and 17.
  if (!skip && c.dialogShown) {
    if (V(kTrShowBlown)) BlownHighlights(f);
    else if (V(kTrLowerTab) == kTrInfoSheet) {
      const char* label = gTonarchDynamicText ? gTonarchDynamicText(93) : nullptr;
      SetControlText(kTrShowBlown, label ? label : "Show Blown Highlights");
    }
    if (V(kTrSplitView) >= 2) SplitLine(f);
  }
  // Step 18: the histogram sheet.
  if (c.dialogShown && V(kTrLowerTab) == kTrHistoSheet) {
    RefreshPreview();
    FireEvent(1, 25, 0);
    c.product.integers[kTrHistogramMarker] = kTrHistogramsCurrent;
    FireEvent(0, 25, 0);
  } else {
    c.product.integers[kTrHistogramMarker] = 0;
  }
  return 1;
}

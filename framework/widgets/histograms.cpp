// Histogram services of the render: the thirteen histograms of the output,
// the input maxima for the zoomed view, the source's luminance histogram and
// the histogram-match table.
#include "framework/widgets/Histograms.h"

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {
bool SixteenBit() { return gContext.imageMode > 9; }

struct Rgb {
  int32_t r, g, b;
};

// A 16-bit channel on the histogram's 0..255 scale.
int32_t Scale16(int32_t v) { return std::clamp(v / 128, 0, 255); }

Rgb Unpack(uint32_t v, int32_t planes) {
  const int32_t r = int32_t(v & 255);
  if (planes < 3) return {r, r, r};  // a grey image: one value per pixel
  return {r, int32_t((v >> 8) & 255), int32_t((v >> 16) & 255)};
}

// A pixel of the output (accessor entry 1) or the input (entry 0) on the 0..255 scale.
template <bool Output>
Rgb ReadRgb(int32_t x, int32_t y) {
  const FilterContext& k = gContext;
  const int32_t planes = Output ? k.targetPlanes : k.sourcePlanes;
  if (!SixteenBit()) return Unpack(Output ? GetOutputPixelPacked(x, y) : GetInputPixelPacked(x, y), planes);
  PixelGetFn get = Output ? (k.accessors.getOutput ? k.accessors.getOutput : GetOutputPixel16)
                          : (k.accessors.getInput ? k.accessors.getInput : GetInputPixel16);
  const int32_t r = Scale16(get(x, y, 0));
  if (planes < 3) return {r, r, r};
  return {r, Scale16(get(x, y, 1)), Scale16(get(x, y, 2))};
}

// YCbCr and back with truncating divisions: the rounding spreads stretched
// levels into their neighbouring bins.
Rgb YccRoundTrip(Rgb p) {
  const int32_t y = (587 * p.g + 299 * p.r + 114 * p.b) / 1000;
  const int32_t cb = (500 * p.b - 331 * p.g - 169 * p.r) / 1000;
  const int32_t cr = (500 * p.r - 418 * p.g - 82 * p.b) / 1000;
  return {std::clamp(y + 1402 * cr / 1000, 0, 255), std::clamp(y - (714 * cr + 346 * cb) / 1000, 0, 255),
          std::clamp(y + 1771 * cb / 1000, 0, 255)};
}

bool sMaskRows = false;

// The counts of every row in one pass over the render area, with each row's
// largest count and the bin that reached it first in scan order.
struct Counts {
  std::array<std::array<int64_t, 256>, kHistogramRows> bin{};
  std::array<int64_t, kHistogramRows> largest{}, peak{}, pixels{};
  int32_t rows = 13;

  void Add(int32_t row, int32_t b) {
    const int64_t c = ++bin[size_t(row)][size_t(b)];
    ++pixels[size_t(row)];
    if (c > largest[size_t(row)]) {
      largest[size_t(row)] = c;
      peak[size_t(row)] = b;
    }
  }
};

template <typename Reader>
void CountArea(Counts& n, Reader read, bool noGaps) {
  const FilterContext& k = gContext;
  n.rows = sMaskRows ? 15 : 13;
  // The HSL rows are on the 8-bit scale whatever the image's depth.
  const int32_t depth = GetDepthMode();
  if (depth != 8) SetDepthMode(8);
  for (int32_t x = k.renderLeft; x < k.renderRight; ++x) {
    for (int32_t y = k.renderTop; y < k.renderBottom; ++y) {
      Rgb p = read(x, y);
      if (noGaps) p = YccRoundTrip(p);
      const int32_t r = p.r, g = p.g, b = p.b;
      const int32_t intensity = (r + g + b) / 3;
      n.Add(kHistIntensity, intensity);
      n.Add(kHistLuminance, (213 * r + 715 * g + 72 * b) / 1000);
      n.Add(kHistRed, r);
      n.Add(kHistGreen, g);
      n.Add(kHistBlue, b);
      n.Add(kHistHue, std::clamp(RgbToHslComponent(r, g, b, 0), 0, 255));
      n.Add(kHistSaturation, std::clamp(RgbToHslComponent(r, g, b, 1), 0, 255));
      n.Add(kHistLightness, std::clamp(RgbToHslComponent(r, g, b, 2), 0, 255));
      n.Add(kHistCyan, (g + b) / 2);
      n.Add(kHistMagenta, (b + r) / 2);
      n.Add(kHistYellow, (g + r) / 2);
      n.Add(kHistBlack, std::min({r, g, b}));
      n.Add(kHistWhite, std::max({r, g, b}));
      if (sMaskRows) {
        const bool inside = GetArrayValue(0, x - k.renderLeft, y - k.renderTop, 0) < 128;
        n.Add(inside ? kHistMaskInside : kHistMaskOutside, intensity);
      }
    }
  }
  if (depth != 8) SetDepthMode(depth);
}

struct InputMaxima {
  bool valid = false;
  int32_t zoom = 0, left = 0, top = 0, right = 0, bottom = 0;
  std::array<int32_t, kHistogramRows> largest{};
} sInputMaxima;

// The running sum of the source's luminance histogram, kept between calls.
std::vector<uint64_t> sCumulative;

int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
constexpr int32_t kMaxLumaThreads = 16;
}  // namespace

void SetHistogramMaskRows(int32_t on) { sMaskRows = on != 0; }

int32_t ComputeHistograms(int32_t slot, int32_t zoom, int32_t noGaps) {
#if !VM_PLUGIN_BUILD
  if (!IsImageLoaded()) return 0;
#endif
  if (zoom) ComputeInputHistogramMaxima(slot);
  if (!AllocArray(slot, kHistogramColumns, kHistogramRows, 1, 4)) return 0;
  FillArray(slot, 0);

  Counts n;
  CountArea(n, ReadRgb<true>, noGaps != 0);

  const FilterContext& k = gContext;
  const int64_t area = std::max<int64_t>(0, int64_t(k.renderRight) - k.renderLeft) *
                       std::max<int64_t>(0, int64_t(k.renderBottom) - k.renderTop);
  for (int32_t row = 0; row < n.rows; ++row) {
    const auto& bins = n.bin[size_t(row)];
    int64_t sum = 0, ranges[3] = {0, 0, 0};
    for (int32_t b = 0; b < 256; ++b) {
      SetArrayValue(slot, b, row, 0, ClampToInt32(bins[size_t(b)]));
      sum += int64_t(b) * bins[size_t(b)];
      ranges[b <= 84 ? 0 : b <= 170 ? 1 : 2] += bins[size_t(b)];
    }
    SetArrayValue(slot, kHistColLargest, row, 0, ClampToInt32(n.largest[size_t(row)]));
    SetArrayValue(slot, kHistColPeak, row, 0, int32_t(n.peak[size_t(row)]));
    // The mask rows average over their own pixels.
    const int64_t divisor = row >= 13 ? std::max<int64_t>(1, n.pixels[size_t(row)]) : area;
    SetArrayValue(slot, kHistColMean, row, 0, divisor > 0 ? int32_t(sum / divisor) : 0);
    SetArrayValue(slot, kHistColShadows, row, 0, ClampToInt32(ranges[0]));
    SetArrayValue(slot, kHistColMidtones, row, 0, ClampToInt32(ranges[1]));
    SetArrayValue(slot, kHistColHighlights, row, 0, ClampToInt32(ranges[2]));
  }
  return 1;
}

int32_t ComputeInputHistogramMaxima(int32_t slot) {
  const FilterContext& k = gContext;
  InputMaxima& m = sInputMaxima;
  if (m.valid && m.zoom == k.zoom && m.left == k.renderLeft && m.top == k.renderTop && m.right == k.renderRight &&
      m.bottom == k.renderBottom)
    return 0;
  Counts n;
  CountArea(n, ReadRgb<false>, false);
  for (int32_t row = 0; row < kHistogramRows; ++row)
    m.largest[size_t(row)] = std::max(1, ClampToInt32(n.largest[size_t(row)]));
  m.valid = true;
  m.zoom = k.zoom;
  m.left = k.renderLeft;
  m.top = k.renderTop;
  m.right = k.renderRight;
  m.bottom = k.renderBottom;
  // The slot is the caller's scratch for this computation: it ends empty.
  FreeArray(slot);
  return 1;
}

int32_t GetInputHistogramMaximum(int32_t row) {
  if (!sInputMaxima.valid || row < 0 || row >= kHistogramRows) return 1;
  return sInputMaxima.largest[size_t(row)];
}

void ResetInputHistogramMaxima() { sInputMaxima = InputMaxima{}; }

namespace {
// The luminance count of the source's rows, dealt to threads in runs of rows:
// each thread counts into its own bins, summed in bin order afterwards (the
// counts do not depend on the split).
struct LumaCount {
  bool sixteen = false;
  int32_t bins = 256, threads = 1, rows = 0;
  std::vector<std::vector<uint64_t>> counts;
  std::atomic<int32_t> next{0};
};
LumaCount* sLumaCount = nullptr;
constexpr int32_t kLumaRun = 8;

int32_t LumaOf(int32_t r, int32_t g, int32_t b, int32_t bins) {
  return std::clamp((213 * r + 715 * g + 72 * b) / 1000, 0, bins - 1);
}

// Row y of the render area: from the source's memory where the readers find
// the row there (the values they would answer), else through them.
template <bool Sixteen>
void CountLumaRow(int32_t y, uint64_t* count, int32_t bins) {
  const FilterContext& k = gContext;
  const bool grey = k.sourcePlanes < 3;
  using S = std::conditional_t<Sixteen, uint16_t, uint8_t>;
  const uint8_t* row = InputRowSpan(k.renderLeft, k.renderRight - 1, y, sizeof(S), grey ? 1 : 3);
  if (row) {
    const int32_t n = k.renderRight - k.renderLeft, step = k.sourcePlanes;
    // 16-bit rows are 2-byte aligned in the host's buffers; read unaligned anyway.
    for (int32_t i = 0; i < n; ++i) {
      S px[3];
      std::memcpy(px, row + ptrdiff_t(i) * step * ptrdiff_t(sizeof(S)), (grey ? 1 : 3) * sizeof(S));
      const int32_t r = px[0], g = grey ? r : px[1], b = grey ? r : px[2];
      ++count[size_t(LumaOf(r, g, b, bins))];
    }
    return;
  }
  for (int32_t x = k.renderLeft; x < k.renderRight; ++x) {
    int32_t r, g, b;
    if constexpr (Sixteen) {
      r = GetInputPixel16(x, y, 0);
      g = grey ? r : GetInputPixel16(x, y, 1);
      b = grey ? r : GetInputPixel16(x, y, 2);
    } else {
      const Rgb p = Unpack(GetInputPixelPacked(x, y), k.sourcePlanes);
      r = p.r, g = p.g, b = p.b;
    }
    ++count[size_t(LumaOf(r, g, b, bins))];
  }
}

void CountLumaRows(LumaCount& job, int32_t index) {
  if (index < 0 || index >= job.threads) return;
  uint64_t* count = job.counts[size_t(index)].data();
  const int32_t top = gContext.renderTop;
  for (int32_t first = job.next.fetch_add(kLumaRun); first < job.rows; first = job.next.fetch_add(kLumaRun))
    for (int32_t y = first; y < std::min(job.rows, first + kLumaRun); ++y) {
      if (job.sixteen) CountLumaRow<true>(top + y, count, job.bins);
      else CountLumaRow<false>(top + y, count, job.bins);
    }
}
int32_t CountLumaShare(int32_t index) {
  CountLumaRows(*sLumaCount, index);
  return 1;
}
}  // namespace

void ComputeLuminanceHistogram(int32_t slot, int32_t multi) {
  const FilterContext& k = gContext;
#if VM_PLUGIN_BUILD
  // Without the dialog and before any band there is nothing to count unless
  // the whole image comes: else the slot stays empty and a band counts later.
  const bool beforeBands = SilentRunBeforeBands();
  if (!requestRect(0, 0, k.imageWidth - 1, k.imageHeight - 1, 1) && beforeBands) {
    FreeArray(slot);
    return;
  }
#else
  requestRect(0, 0, k.imageWidth - 1, k.imageHeight - 1, 1);
#endif
  const bool sixteen = SixteenBit();
  const int32_t bins = sixteen ? 32769 : 256;
  if (AllocArray(slot, bins, 1, 1, 4)) {
    LumaCount job;
    job.sixteen = sixteen, job.bins = bins;
    job.rows = std::max(0, k.renderBottom - k.renderTop);
    const int64_t pixels = int64_t(job.rows) * std::max(0, k.renderRight - k.renderLeft);
    // A thread start costs milliseconds under Wine: small areas count on the
    // caller, and so does a call from within a threaded step (a thumbnail's).
    const int32_t most = RenderOnPool() ? WorkerPoolSize() : GetUsableCpuCount();
    job.threads = multi > 0 && !InThreadRoutine() && pixels >= (int64_t(1) << 20) ? std::clamp(most, 1, kMaxLumaThreads)
                                                                                   : 1;
    job.counts.assign(size_t(job.threads), std::vector<uint64_t>(size_t(bins), 0));
    sLumaCount = &job;
    const bool threaded = job.threads > 1 && RunOnRenderThreads(CountLumaShare, job.threads);
    sLumaCount = nullptr;
    if (!threaded) {
      job.threads = 1, job.next.store(0);
      CountLumaRows(job, 0);
    }
    for (int32_t i = 0; i < bins; ++i) {
      uint64_t sum = 0;
      for (const std::vector<uint64_t>& c : job.counts) sum += c[size_t(i)];
      SetArrayValue(slot, i, 0, 0, ClampToInt32(int64_t(std::min<uint64_t>(sum, INT64_MAX))));
    }
  }
  SetPixelAccessFromHost();
}

namespace {
// Weight of bin i of the target (B bins, top value M).
double TargetWeight(int32_t shape, const uint8_t* weights, int32_t i, int32_t bins, int32_t top) {
  if (weights) return weights[bins > 256 ? std::min(i / 128, 255) : std::min(i, 255)];
  const double s = std::sin(i * 3.14 / (bins - 1));
  switch (shape) {
    case kMatchFalling: return top - i;
    case kMatchFlat: return 128;
    case kMatchValley: return std::max(255 - int32_t(s * 255), 48);
    case kMatchHill: return int32_t(s * 255);
    default: return i;  // kMatchRising
  }
}

int32_t BuildMatchTable(int32_t histSlot, int32_t shape, const uint8_t* weights, int32_t outSlot, int32_t multi) {
  const bool sixteen = SixteenBit();
  const int32_t top = sixteen ? 32768 : 255, bins = top + 1, step = sixteen ? 128 : 1;
  if (!GetArrayPointer(histSlot) && !GetArrayPointer(outSlot)) {
    ComputeLuminanceHistogram(histSlot, multi);
    const int32_t n = GetArrayPointer(histSlot) ? GetArrayDim(histSlot, 0) : 0;
    sCumulative.assign(size_t(n), 0);
    uint64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
      sum += uint64_t(std::max(0, GetArrayValue(histSlot, i, 0, 0)));
      sCumulative[size_t(i)] = sum;
    }
  }
  if (!weights && (shape < kMatchFalling || shape > kMatchRising)) return 1;

  std::vector<double> target(static_cast<size_t>(bins));
  double sum = 0;
  for (int32_t i = 0; i < bins; ++i) {
    sum += TargetWeight(shape, weights, i, bins, top);
    target[size_t(i)] = sum;
  }
  if (!GetArrayPointer(outSlot) || GetArrayDim(outSlot, 0) != bins || GetArrayDim(outSlot, 3) != (sixteen ? 2 : 1)) {
    if (!AllocArray(outSlot, bins, 1, 1, sixteen ? 2 : 1)) return 1;
  }
  // A source without counts (none built yet, or built at another depth)
  // cannot be matched: the identity leaves the image as it is.
  const bool haveSource = sCumulative.size() == size_t(bins) && sCumulative[size_t(top)] > 0;
  if (!haveSource) {
    for (int32_t i = 0; i < bins; ++i) SetArrayValue(outSlot, i, 0, 0, i);
    return 1;
  }
  const double ratio = target[size_t(top)] / double(sCumulative[size_t(top)]);
  std::vector<int32_t> out(static_cast<size_t>(bins));
  int32_t j = 0;
  for (int32_t i = 0; i < bins; ++i) {
    const double scaled = std::trunc(double(sCumulative[size_t(i)]) * ratio);
    while (j < bins - 1 && scaled > target[size_t(j)]) ++j;
    out[size_t(i)] = j;
  }
  // A last step larger than the one before it is cut back to the same slope.
  const int32_t a = out[size_t(top)], p = out[size_t(top - step)], q = out[size_t(top - 2 * step)];
  if (a - p > p - q) {
    out[size_t(top)] = std::clamp(2 * p - q, 0, bins - 1);
    if (sixteen) out[size_t(top - 1)] = std::clamp(2 * p - q - 1, 0, bins - 2);
  }
  for (int32_t i = 0; i < bins; ++i) SetArrayValue(outSlot, i, 0, 0, out[size_t(i)]);
  return 1;
}
}  // namespace

int32_t BuildHistogramMatchTable(int32_t histSlot, int32_t shape, int32_t outSlot, int32_t multi) {
  return BuildMatchTable(histSlot, shape, nullptr, outSlot, multi);
}

int32_t BuildHistogramMatchTable(int32_t histSlot, const uint8_t* weights, int32_t outSlot, int32_t multi) {
  return BuildMatchTable(histSlot, kMatchNone, weights, outSlot, multi);
}

// Hushgrain's noise-reduction engine: the sigma mean of the chroma planes, the
// tone and colour weighting, the non-local means of the luminance and the
// composition of one output pixel. The kernels are portable and work on plain
// planes; the launchers over the framework's threads and numbered arrays come
// after them (one library per framework variant). Every kernel's result is the
// same for any thread count and any split of its work.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

constexpr int32_t kHushgrainMaxThreads = 16;

// ---- sigma mean ------------------------------------------------------------

// Source: (W + 2P) x (H + 2P) samples, row length W + 2P (P = 0: W x H);
// destination W x H. bytes 1 (0..255) or 2 (0..32768, bins of 129).
struct HgSigmaParams {
  const void* source = nullptr;
  void* destination = nullptr;
  int32_t width = 0, height = 0, bytes = 2, radius = 0, threshold = 0, border = 0;
};
// false when the parameters cannot describe a pass (nothing is written).
bool HgSigmaUsable(const HgSigmaParams& p);
// Destination rows first, first + step, ... below the height.
void HgSigmaMeanRows(const HgSigmaParams& p, int32_t first, int32_t step);

// ---- tone and colour weighting ----------------------------------------------

// The zone values of one form: Shadows, Midtones, Highlights, Graytones, then
// red, orange, yellow, green, cyan, blue, magenta.
struct HgZones {
  int32_t tone[4] = {0, 0, 0, 0};
  int32_t colour[7] = {0, 0, 0, 0, 0, 0, 0};
  bool AnyTone() const { return tone[0] || tone[1] || tone[2] || tone[3]; }
  bool AnyColour() const {
    for (int32_t v : colour)
      if (v) return true;
    return false;
  }
};
// The hue on the 0..255 scale (red 0, yellow 42, green 85, ...).
int32_t HgHue(int32_t r8, int32_t g8, int32_t b8);
// The zone weight 0..255 of colour zone z (0 red .. 6 magenta) for a hue.
int32_t HgZoneWeight(int32_t zone, int32_t hue);
// base plus the offsets of the zones for one pixel (8-bit scale inputs);
// unclamped: the callers clamp.
int32_t HgWeighting(int32_t base, int32_t y8, int32_t r8, int32_t g8, int32_t b8, int32_t s8, bool grey,
                    const HgZones& zones, bool colourTerms);

// ---- non-local means ---------------------------------------------------------

// plane: W x H samples inside a border of P on every side, row length W + 2P,
// filtered in place. map: W x H strengths (row length W) or null.
struct HgNlParams {
  void* plane = nullptr;
  int32_t width = 0, height = 0, bytes = 2;
  int32_t strength = 1, searchRadius = 0, patchRadius = 0;
  const uint8_t* map = nullptr;
  int32_t border = 0;
  // Rows the map holds above and below the interior (a band's neighbours);
  // reads beyond them take the nearest row.
  int32_t mapAbove = 0, mapBelow = 0;
  // Row bands of one image, taken from the top down: the image row of this
  // band's interior row 0 and of the next band's (below 0: none). A band goes on
  // with the running sums the band above left at its top, so the bands give
  // one pass's bytes; a band without them starts its sums afresh.
  int32_t bandTop = 0, nextBandTop = -1;
  // The threads that will share the strips: their count becomes a multiple of
  // it, so the threads get equal shares (the bytes do not depend on it).
  int32_t threads = 1;
  // Memory the caller lends for the result (too small or null: the job's
  // own); its pages already touched, the pass neither faults them nor frees them.
  void* result = nullptr;
  size_t resultBytes = 0;
};

// The constants of a pass.
double HgNlK(int32_t patchRadius);
double HgNlInvK(int32_t patchRadius);
double HgNlInvH2(int32_t strength, int32_t bytes);

// One pass. The work is cut into column strips that are filtered whole and
// independently (each computes its own patch sums, with a margin, from the
// untouched plane), so any number of threads taking strips first, first +
// step, ... gives the same bytes; every output element receives its additions
// in one fixed order: per offset (dx from -R to 0, dy from -R to R) the direct
// update, then the mirrored one.
class HgNlMeansJob {
 public:
  // false when the parameters are unusable (too small a border, no plane) or
  // the result buffer cannot be had; the plane is then left as it is.
  bool Prepare(const HgNlParams& p);
  int32_t StripCount() const { return strips_; }
  // Filters strips first, first + step, ... into the result buffer. Thread
  // safe for disjoint strip sets. progress(context, strips done so far by all
  // threads, strip count) after each strip when given. false when this call's
  // scratch memory could not be had (its strips stay unfiltered).
  typedef void (*Progress)(void* context, int32_t done, int32_t total);
  bool RunStrips(int32_t first, int32_t step, Progress progress = nullptr, void* context = nullptr);
  // The same, each thread taking the next strip not yet taken (threads that
  // run faster take more); the bytes do not depend on who filters a strip.
  bool RunDealt(Progress progress = nullptr, void* context = nullptr);
  // Copies the result into the plane's interior (only when every strip ran).
  void Finish();
  bool Complete() const;
  // Finish in parts, for threads: rows [y0, y1) of the result into the plane
  // (once Complete holds, each row by one caller), then Release frees the
  // result buffer and ends the pass.
  void FinishRows(int32_t y0, int32_t y1);
  // The threads' scratch given back (a plane that keeps none), for a caller
  // that frees it beside the copy back rather than after it.
  void ReleaseScratch();
  void Release();
  // Frees what Release keeps for the next pass of a preview-sized plane.
  void FreeKept();

  // Test seams: the strip width (0: chosen from the radii) and the plain
  // (non-vector) kernel.
  static void SetStripWidthForTests(int32_t width);
  static void SetPlainKernelForTests(bool on);
  // 0: the best the processor runs; 1 plain; 2 at most AVX2.
  static void SetKernelForTests(int32_t kernel);
  // 0: the order chosen from the radii; 1 row by row; 2 offset by offset.
  static void SetLayoutForTests(int32_t layout);

 private:
  HgNlParams p_{};
  int32_t stripWidth_ = 0, strips_ = 0;
  bool byOffset_ = false;
  // Memory in a mapping of its own, on a large-page boundary.
  class Pages {
   public:
    Pages() = default;
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    ~Pages() { Free(); }
    // At least `bytes` (what it holds when that is enough); false when none can be had.
    bool Reserve(size_t bytes);
    void Free();
    char* data() const { return at_; }

   private:
    void* base_ = nullptr;
    char* at_ = nullptr;
    size_t bytes_ = 0;
  };
  // The result strip by strip (each strip's rows together, stripWidth_ apart),
  // so the threads first touch pages of their own strips; every element is
  // written by its strip before it is read: no clearing.
  Pages out_;
  char* lent_ = nullptr;
  bool haveOut_ = false;
  // Planes up to this size (previews) keep their result and scratch buffers.
  static constexpr int64_t kKeepScratchPixels = int64_t(2) << 20;
  std::vector<uint8_t> done_;
  std::atomic<int32_t> doneCount_{0};
  std::atomic<int32_t> next_{0};
  // The running sums one band keeps for the next, per strip, and the band top
  // each strip's sums are for (-1: none).
  std::vector<double> carry_;
  std::vector<int32_t> carryTop_;
  std::vector<uint8_t> resume_;
  int64_t carryStride_ = 0;
  int32_t carryKey_[4] = {-1, -1, -1, -1};
  bool keep_ = false;
  // Each running call's scratch, kept between the passes of preview-sized
  // planes (fresh pages cost their first touch every preview); a call beyond
  // the slots prepared takes scratch of its own.
  struct ScratchSlot {
    std::vector<double> doubles, samples, strengths;
    std::vector<float> floats, floatSamples;
  };
  std::vector<std::unique_ptr<ScratchSlot>> slots_;
  std::atomic<int32_t> nextSlot_{0};
  // The prepared threads' scratch rows, each thread's slot on a large-page
  // boundary of its own: from the shared heap every thread's strips ran about
  // a third slower at 8 threads under Wine. Kept as the slots are.
  Pages block_;
  size_t slotBytes_ = 0, slotFloatsAt_ = 0;
  int32_t blockSlots_ = 0;
  void PrepareBlock(int32_t slots);
  uint16_t* StripOut(int32_t strip) const;
  bool KeepsScratch() const;
  void PrepareCarry();
  bool Run(int32_t first, int32_t step, bool dealt, Progress progress, void* context);
};

// The whole pass on the calling thread (tests and small planes); false as Prepare.
bool HgNlMeans(const HgNlParams& p);

// ---- output composition ------------------------------------------------------

// What every pixel of a pass shares (control values of the product, read once).
struct HgComposeSettings {
  bool grey = false, eightBit = false, dialogShown = false;
  bool lumOn = false, lumBlend = false, colOn = false, colBlend = false;
  bool colourTerms = false, thresholdShown = false;
  bool sharpOn = false, satOn = false, grainOn = false;
  bool lumOnlyView = false, colOnlyView = false, intensityView = false, thresholdView = false;
  bool showRemovedNoise = false, revealShadows = false, fromOriginal = false;
  int32_t intensity = 0;       // control 0
  int32_t colourIntensity = 0; // control 10
  int32_t sharpAmount = 0, sharpRadius = 10, surface = 100;  // controls 21, 22, 23
  int32_t saturation = 0;      // control 25
  int32_t grain = 0;           // control 27
  HgZones intensityZones;      // controls 34, 36, 38, 40 and 49, 51, ..., 61
  // Derived by HgComposePrepare.
  int32_t sharpDivisor = 100, satAmount = 0;
  const uint16_t* revealCurve = nullptr;  // 32769 entries, or null
};
void HgComposePrepare(HgComposeSettings& s);
// The sharpening divisor k (percent) of a radius in tenths.
int32_t HgSharpDivisor(int32_t radius);

// The inputs of one pixel, on the working scale (0..32768, chroma + 16384).
struct HgComposeInputs {
  int32_t r = 0, g = 0, b = 0;   // source at xs (already on the working scale)
  int32_t yf = 0;                 // array 0 (used when lumOn)
  int32_t cb = 16384, cr = 16384; // arrays 3, 4 (used when colOn)
  int32_t blurred = 0;            // array 5
  int32_t edge = 0;               // array 6
  int32_t strength = 0;           // array 7 (0 when not built)
  int32_t intensity = 0;          // the pixel's base Intensity (control 0 or the strip's level)
  int32_t noise = 128;            // the grain draw NoiseSample(128, 1, 50)
};
// The three output values before the output setter's clamp (grey: out[0]),
// on the host's scale.
void HgComposePixel(const HgComposeSettings& s, const HgComposeInputs& in, int32_t out[3]);
// The Reveal Shadows curve: 32769 entries.
void HgBuildRevealCurve(uint16_t* curve);
// 8-bit host sample to the working scale and back.
inline int32_t HgToWorking8(int32_t s) { return s * 32768 / 255; }
inline int32_t HgFromWorking8(int32_t v) { return v * 255 / 32768; }

// The grain generator of a row: the draw sequence depends only on the seed and
// the image row, so the grain is the same for any thread count and band split.
uint32_t HgGrainRowState(int32_t row);
// One Gaussian grain sample around value (type 1 of the noise generator) on a
// scale of 0..maximum, from the state.
int32_t HgGrainSample(uint32_t* state, int32_t value, int32_t amount, int32_t maximum);
// n such samples in a row into out: HgGrainSample's values and draws in order,
// the generator's constants taken once.
void HgGrainSamples(uint32_t* state, int32_t value, int32_t amount, int32_t maximum, int32_t n, int32_t* out);

// ---- launchers over the framework's threads (hushgrain_passes_<config>) -------

// T = 1 with Multi-CPU Off (control 219 = 1), else min(processors, 16); index
// 0 runs on the calling thread. Both return 1; a pass whose parameters are
// unusable or whose memory cannot be had leaves its destination untouched.
int32_t HushgrainSigmaMeanThreads(const void* source, void* destination, int32_t width, int32_t height,
                                  int32_t bytesPerSample, int32_t radius, int32_t threshold, int32_t border);
int32_t HushgrainSigmaMeanWorker(int32_t index);
// Progress: thread 0 reports base + the share done of (R + 1)(2R + 1) x height
// rows of total (none when total is 0); the answer is not consulted by the
// pass, but an abort it carried (the key test takes Esc off the queue) is kept
// for the driver: HushgrainTakePassStop answers it once.
int32_t HushgrainNlMeansThreads(void* plane, int32_t width, int32_t height, int32_t bytesPerSample, int32_t strength,
                                int32_t searchRadius, int32_t patchRadius, const uint8_t* map, int32_t border,
                                int32_t progressBase, int32_t progressTotal, int32_t mapAbove = 0,
                                int32_t mapBelow = 0, int32_t bandTop = 0, int32_t nextBandTop = -1,
                                void* result = nullptr, size_t resultBytes = 0);
bool HushgrainTakePassStop();
int32_t HushgrainNlMeansWorker8(int32_t index);
int32_t HushgrainNlMeansWorker16(int32_t index);
// The thread count the passes use.
int32_t HushgrainPassThreads();
// Frees the buffers the non-local means pass keeps between previews.
void HushgrainFreePassScratch();

// What a non-local means strip needs: the pass's constants and one thread's
// scratch rows. Shared by the dispatcher and the kernel translation units.
#pragma once

#include <cstdint>
#include <vector>

namespace hg_nl {

struct StripTask {
  const void* plane = nullptr;
  int64_t rowLength = 0;
  int32_t width = 0, height = 0, bytes = 2, border = 0, R = 0, r = 0;
  double K = 0, invK = 0, invH2 = 0;
  const double* invTable = nullptr;  // 256 strengths
  const uint8_t* map = nullptr;      // row 0 is the interior's first
  int32_t mapAbove = 0, mapBelow = 0;
  uint16_t* out = nullptr;           // the strip's H rows of result
  int64_t outStride = 0;
  // A band's running sums: taken over from the band above (offsets x strip
  // weight columns, at the band's first step) and kept for the band below
  // before the step of row keepAt.
  const double* resume = nullptr;
  double* keep = nullptr;
  int32_t keepAt = 0;
  // Offset by offset over the whole strip (else row by row).
  bool byOffset = false;
};

struct Scratch {
  double* vsum = nullptr;
  float* bring = nullptr;
  double* wring = nullptr;
  double* hs = nullptr;
  double* acc = nullptr;
  double* inv = nullptr;
  float* ws = nullptr;
  float* wt = nullptr;
  // An offset-by-offset strip's sample and strength copies (null: the strip's
  // own); kept by the job between passes so their pages are not touched afresh.
  std::vector<double>* samples = nullptr;
  std::vector<double>* strengths = nullptr;
  std::vector<float>* floatSamples = nullptr;  // 8-bit samples as floats
};

// Scratch sizes, in elements, for strips of at most `columns` result columns
// and `rows` rows, in either order.
struct ScratchSize {
  int64_t vsum, bring, wring, hs, acc, inv, ws, wt;
};
ScratchSize ScratchFor(int32_t R, int32_t r, int32_t columns, int32_t rows, bool byOffset);
// The stride of the offset-by-offset order's scratch rows of `columns`
// elements: whole vectors of four, so a row's vector loops need no scalar tail.
inline int32_t PaddedColumns(int32_t columns) { return (columns + 3) & ~3; }

// A strip [c0, c1) of the result; the plain build, the AVX2 and the AVX-512 builds.
void RunStripPlain(const StripTask& t, Scratch& m, int32_t c0, int32_t c1);
void RunStripAvx2(const StripTask& t, Scratch& m, int32_t c0, int32_t c1);
void RunStripAvx512(const StripTask& t, Scratch& m, int32_t c0, int32_t c1);
bool HaveAvx2Kernel();
bool HaveAvx512Kernel();

}  // namespace hg_nl

// Runs the kernels over raw sample files that check_kernels.py writes and
// compares: one sub-command per kernel, the work split over the given number of
// shares exactly as the launchers split it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "products/keenforge/shared/threads/KfKernels.h"

namespace {

// Loads raw samples into a byte vector, wraps them in views, runs the shares one after another on
// this thread and joins what they return. The edge map and the median are written to a file, while
// the edge mean, the level and the noise samples are printed. The exit code is 0 on success, 2 for
// a bad command line, 3 when the input size does not match the dimensions and 4 when the output
// cannot be written.
std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  // A file that cannot be opened reads as empty; the callers' size checks then turn it into exit
  // code 3 for nonzero dimensions.
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

bool WriteAll(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the expression so that it happens even after a short write; a failed
  // final flush also counts as failure.
  return std::fclose(f) == 0 && ok;
}

// The view borrows the vector's memory, so the vector must outlive it and must not be resized
// meanwhile.
FieldView View(std::vector<uint8_t>& bytes, int32_t w, int32_t h, int32_t planes, int32_t elementBytes) {
  FieldView v;
  v.data = bytes.data();
  v.xSize = w, v.ySize = h, v.planes = planes, v.elementBytes = elementBytes, v.border = 0;
  return v;
}

int32_t Arg(char** argv, int i) { return std::atoi(argv[i]); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Only the presence of the variable counts, so setting it to 0 also turns the AVX2 rows off.
  if (std::getenv("KF_WITHOUT_AVX2")) KfVectorRowsWithoutAvx2(true);
  const std::string what = argv[1];
  if (what == "sobel" && argc == 13) {
    const int32_t w = Arg(argv, 2), h = Arg(argv, 3), eb = Arg(argv, 4), flag = Arg(argv, 5), n = Arg(argv, 10);
    std::vector<uint8_t> in = ReadAll(argv[11]), out(in.size(), 0);
    // Widening w first makes the whole product size_t instead of int32_t.
    if (in.size() != size_t(w) * h * eb) return 3;
    const FieldView src = View(in, w, h, 1, eb), dst = View(out, w, h, 1, eb);
    // One tally for each share; EdgeMean joins them after the last share has run.
    std::vector<KfEdgeTally> t(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      t[size_t(i)] = SobelRows(src, dst, flag, Arg(argv, 6), Arg(argv, 7), Arg(argv, 8), Arg(argv, 9), i, n);
    std::printf("%d\n", EdgeMean(t.data(), n));
    return WriteAll(argv[12], out) ? 0 : 4;
  }
  if (what == "level" && argc == 7) {
    const int32_t w = Arg(argv, 2), h = Arg(argv, 3), eb = Arg(argv, 4), n = Arg(argv, 5);
    std::vector<uint8_t> in = ReadAll(argv[6]);
    if (in.size() != size_t(w) * h * eb) return 3;
    const FieldView f = View(in, w, h, 1, eb);
    std::vector<int64_t> total;
    for (int32_t i = 0; i < n; ++i) {
      std::vector<int64_t> c;
      HistogramRows(f, i, n, c);
      // The sum grows to the longest table seen, so tables of different lengths add up by index.
      if (total.size() < c.size()) total.resize(c.size(), 0);
      for (size_t k = 0; k < c.size(); ++k) total[k] += c[k];
    }
    std::printf("%d\n", HistogramResult(total, int64_t(w) * h, eb));
    return 0;
  }
  if (what == "median" && argc == 10) {
    const int32_t w = Arg(argv, 2), h = Arg(argv, 3), planes = Arg(argv, 4), eb = Arg(argv, 5), r = Arg(argv, 6),
                  n = Arg(argv, 7);
    std::vector<uint8_t> in = ReadAll(argv[8]), out(in.size(), 0);
    if (in.size() != size_t(w) * h * planes * eb) return 3;
    KfGrid g;
    g.data = in.data(), g.width = w, g.height = h, g.planes = planes, g.elementBytes = eb;
    const FieldView dst = View(out, w, h, planes, eb);
    // Several shares as the launcher runs them: fixed rows, then the last
    // quarter dealt (here all to the first share, as when no thread starts).
    std::atomic<int32_t> dealt{0};
    for (int32_t i = 0; i < n; ++i) {
      // A single share takes all rows by the plain call. Otherwise the dealt part begins at h - h
      // / 4: for h = 10 that is row 8, leaving two rows to the shared counter, which must persist
      // across the loop.
      if (n == 1) MedianRows(g, eb == 2, r, dst, 0, 0, planes, i, n);
      else MedianRowsDealt(g, eb == 2, r, dst, 0, 0, planes, i, n, h - h / 4, dealt);
    }
    return WriteAll(argv[9], out) ? 0 : 4;
  }
  if (what == "noise" && argc == 8) {
    uint32_t state = uint32_t(std::strtoul(argv[2], nullptr, 10));
    const int32_t type = Arg(argv, 3), mean = Arg(argv, 4), amount = Arg(argv, 5), maxv = Arg(argv, 6),
                  count = Arg(argv, 7);
    for (int32_t i = 0; i < count; ++i) std::printf("%d\n", KfNoiseSample(&state, mean, type, amount, maxv));
    // The final state lets the comparison also catch a wrong number of draws, not only wrong
    // samples.
    std::printf("state %u\n", state);
    return 0;
  }
  std::fprintf(stderr, "usage: kernels_driver sobel|level|median|noise ...\n");
  return 2;
}

// Runs the engine's kernels over raw files that check_engine.py writes, so
// that the script can compare them with its numpy transcription:
//   nlmeans W H bytes h R r border threads stripWidth plain in [map|-] out
//   sigma W H bytes r t border threads in out
//   weighting in out      (int32 records of 19 values -> one int32 each)
//   compose in out        (int32 records: 34 settings, 9 inputs -> 3 values)
//   reveal out            (the 32769-entry curve, uint16)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "products/hushgrain/engine/HushgrainEngine.h"

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does; the nlmeans and
// sigma modes catch both by comparing the size with the one their arguments imply.
std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(f);
  return bytes;
}

// The close counts towards success because buffered bytes may reach the disk only then. It comes
// first in the condition, so the file is closed after a short write too.
bool WriteAll(const char* path, const void* data, size_t n) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

int32_t Arg(char** argv, int i) { return std::atoi(argv[i]); }

// The caller takes share 0 and n - 1 new threads take the others. The joins come before the
// return, so the callers' lambdas may capture their locals by reference.
template <class F>
void OnThreads(int32_t n, F f) {
  std::vector<std::thread> threads;
  for (int32_t i = 1; i < n; ++i) threads.emplace_back(f, i);
  f(0);
  for (auto& t : threads) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  // The count includes the program and mode names: 13 arguments and 2. Another count falls through
  // to the usage text and exit code 2; 3 means a wrong input size, 4 a failed write, 5 a refused
  // Prepare.
  if (what == "nlmeans" && argc == 15) {
    HgNlParams p;
    p.width = Arg(argv, 2), p.height = Arg(argv, 3), p.bytes = Arg(argv, 4), p.strength = Arg(argv, 5);
    p.searchRadius = Arg(argv, 6), p.patchRadius = Arg(argv, 7), p.border = Arg(argv, 8);
    const int32_t threads = Arg(argv, 9);
    HgNlMeansJob::SetStripWidthForTests(Arg(argv, 10));
    HgNlMeansJob::SetPlainKernelForTests(Arg(argv, 11) != 0);
    std::vector<uint8_t> plane = ReadAll(argv[12]);
    const size_t samples = size_t(p.width + 2 * p.border) * size_t(p.height + 2 * p.border);
    if (plane.size() != samples * size_t(p.bytes)) return 3;
    std::vector<uint8_t> map;
    // The map has one byte per interior sample and no border. Its vector is declared outside this
    // block because the job reads it through p.map until the end.
    if (std::strcmp(argv[13], "-") != 0) {
      map = ReadAll(argv[13]);
      if (map.size() != size_t(p.width) * size_t(p.height)) return 3;
      p.map = map.data();
    }
    p.plane = plane.data();
    HgNlMeansJob job;
    if (!job.Prepare(p)) return 5;
    OnThreads(threads, [&](int32_t i) { job.RunStrips(i, threads); });
    // Runs after the joins in OnThreads, since the filtered strips go back into the plane here.
    job.Finish();
    // The interior, row after row.
    std::vector<uint8_t> out;
    const size_t row = size_t(p.width + 2 * p.border) * size_t(p.bytes);
    for (int32_t y = 0; y < p.height; ++y) {
      const uint8_t* s = plane.data() + (size_t(y + p.border)) * row + size_t(p.border) * size_t(p.bytes);
      out.insert(out.end(), s, s + size_t(p.width) * size_t(p.bytes));
    }
    return WriteAll(argv[14], out.data(), out.size()) ? 0 : 4;
  }
  if (what == "sigma" && argc == 11) {
    HgSigmaParams p;
    p.width = Arg(argv, 2), p.height = Arg(argv, 3), p.bytes = Arg(argv, 4), p.radius = Arg(argv, 5);
    p.threshold = Arg(argv, 6), p.border = Arg(argv, 7);
    const int32_t threads = Arg(argv, 8);
    std::vector<uint8_t> in = ReadAll(argv[9]);
    if (in.size() != size_t(p.width + 2 * p.border) * size_t(p.height + 2 * p.border) * size_t(p.bytes)) return 3;
    std::vector<uint8_t> out(size_t(p.width) * size_t(p.height) * size_t(p.bytes));
    p.source = in.data(), p.destination = out.data();
    // Share i takes rows i, i + threads and so on: of 3 threads, share 1 takes rows 1, 4, 7.
    OnThreads(threads, [&](int32_t i) { HgSigmaMeanRows(p, i, threads); });
    return WriteAll(argv[10], out.data(), out.size()) ? 0 : 4;
  }
  if (what == "weighting" && argc == 4) {
    std::vector<uint8_t> in = ReadAll(argv[2]);
    // A record is 76 bytes, and the division drops an incomplete one at the end: 200 bytes give 2
    // records.
    const size_t n = in.size() / (19 * 4);
    std::vector<int32_t> rec(n * 19), out(n);
    std::memcpy(rec.data(), in.data(), n * 19 * 4);
    for (size_t i = 0; i < n; ++i) {
      const int32_t* v = &rec[i * 19];
      HgZones z;
      for (int k = 0; k < 4; ++k) z.tone[k] = v[8 + k];
      for (int k = 0; k < 7; ++k) z.colour[k] = v[12 + k];
      out[i] = HgWeighting(v[0], v[1], v[2], v[3], v[4], v[5], v[6] != 0, z, v[7] != 0);
    }
    return WriteAll(argv[3], out.data(), out.size() * 4) ? 0 : 4;
  }
  if (what == "compose" && argc == 4) {
    // 43 values, so 172 bytes a record; the inputs start at value 34.
    constexpr size_t kSettings = 34, kInputs = 9, kRecord = kSettings + kInputs;
    std::vector<uint8_t> in = ReadAll(argv[2]);
    const size_t n = in.size() / (kRecord * 4);
    std::vector<int32_t> rec(n * kRecord), out(n * 3);
    std::memcpy(rec.data(), in.data(), n * kRecord * 4);
    // Static, which keeps the 65538 bytes off the stack. Both ends, 0 and 32768, have an entry.
    static uint16_t curve[32769];
    HgBuildRevealCurve(curve);
    for (size_t i = 0; i < n; ++i) {
      const int32_t* v = &rec[i * kRecord];
      HgComposeSettings s;
      // The order of these pointers is the record's layout: value k sets flag k, so moving one
      // here changes what the script's records mean.
      bool* flags[] = {&s.grey, &s.eightBit, &s.dialogShown, &s.lumOn, &s.lumBlend, &s.colOn, &s.colBlend,
                       &s.colourTerms, &s.thresholdShown, &s.sharpOn, &s.satOn, &s.grainOn, &s.lumOnlyView,
                       &s.colOnlyView, &s.intensityView, &s.thresholdView, &s.showRemovedNoise, &s.revealShadows,
                       &s.fromOriginal};
      for (int k = 0; k < 19; ++k) *flags[k] = v[k] != 0;
      s.intensity = v[19], s.colourIntensity = v[20], s.sharpAmount = v[21], s.sharpRadius = v[22];
      s.surface = v[23], s.saturation = v[24], s.grain = v[25];
      for (int k = 0; k < 4; ++k) s.intensityZones.tone[k] = v[26 + k];
      // Colour-zone Intensities: red, green and blue from the record; the others 0.
      s.intensityZones.colour[0] = v[30], s.intensityZones.colour[3] = v[31], s.intensityZones.colour[5] = v[32];
      s.revealCurve = v[33] ? curve : nullptr;
      // Must follow the assignments above, because it derives further fields from them, such as
      // satAmount from saturation and fromOriginal.
      HgComposePrepare(s);
      const int32_t* q = v + kSettings;
      HgComposeInputs c;
      c.r = q[0], c.g = q[1], c.b = q[2], c.yf = q[3], c.cb = q[4], c.cr = q[5], c.blurred = q[6];
      // One value packs two: 0x00800014 gives strength 20 and noise 128. The second mask drops the
      // sign bits that the shift may bring in.
      c.edge = q[7], c.strength = q[8] & 0xFFFF, c.noise = (q[8] >> 16) & 0xFFFF;
      c.intensity = s.intensity;
      HgComposePixel(s, c, &out[i * 3]);
    }
    return WriteAll(argv[3], out.data(), out.size() * 4) ? 0 : 4;
  }
  if (what == "reveal" && argc == 3) {
    static uint16_t curve[32769];
    HgBuildRevealCurve(curve);
    return WriteAll(argv[2], curve, sizeof curve) ? 0 : 4;
  }
  std::fprintf(stderr, "usage: hushgrain_engine_driver nlmeans|sigma|weighting|compose|reveal ...\n");
  return 2;
}

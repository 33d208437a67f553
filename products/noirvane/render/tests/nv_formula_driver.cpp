// Runs Noirvane renders listed in a job file for the numpy cross-check:
//   render NAME W H BITS IN OUT THREADS [control=value ...] [a21:i:j=value ...] [a19:i:j=value ...]
//   equalize W H DEPTH TILES STRENGTH CLIP LEVELS BLEND BRIGHTEN DARKEN IN OUT
// Images are raw RGB (1 or 2 bytes per value, little endian). After a render
// the intermediate arrays 10, 11, 12, 13 and 17, when present, are written
// beside OUT with the suffixes .a10, .a11, .a12, .a13, .a17.
#include "products/noirvane/render/tests/NvRenderHarness.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace nvtest;

namespace {

// Succeeds only when the file holds at least values * bytes bytes; a longer file's tail is
// ignored. On failure out is left as it was.
bool ReadRaw(const std::string& path, size_t values, int32_t bytes, std::vector<uint16_t>* out) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> raw(values * size_t(bytes));
  if (!f.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) return false;
  out->resize(values);
  // One-byte values are widened unchanged; two-byte ones are put together low byte first, so the
  // bytes 34 12 (hex) give 0x1234 on any host.
  for (size_t i = 0; i < values; ++i) (*out)[i] = bytes == 1 ? raw[i] : uint16_t(raw[2 * i] | raw[2 * i + 1] << 8);
  return true;
}

// The inverse of ReadRaw: low byte first, and with bytes == 1 the high byte is dropped, so 8-bit
// values must already be at most 255.
bool WriteRaw(const std::string& path, const uint16_t* v, size_t values, int32_t bytes) {
  std::ofstream f(path, std::ios::binary);
  for (size_t i = 0; i < values; ++i) {
    f.put(char(v[i] & 255));
    if (bytes == 2) f.put(char(v[i] >> 8));
  }
  return bool(f);
}

// Writes nothing for a slot without an array. The planes of a pixel are interleaved as in the RGB
// files, and the array's own dimension 3 sets the bytes per value, whatever the image's depth.
void DumpArray(int32_t slot, const std::string& path) {
  if (!GetArrayPointer(slot)) return;
  const int32_t xs = GetArrayDim(slot, 0), ys = GetArrayDim(slot, 1), planes = GetArrayDim(slot, 2);
  const int32_t bytes = GetArrayDim(slot, 3);
  std::vector<uint16_t> v(size_t(xs) * ys * planes);
  for (int32_t y = 0; y < ys; ++y)
    for (int32_t x = 0; x < xs; ++x)
      for (int32_t p = 0; p < planes; ++p) v[(size_t(y) * xs + x) * planes + p] = uint16_t(GetArrayValue(slot, x, y, p));
  WriteRaw(path, v.data(), v.size(), bytes);
}

int RunRender(std::istringstream& in) {
  std::string name, inPath, outPath;
  int32_t w, h, bits, threads;
  in >> name >> w >> h >> bits >> inPath >> outPath >> threads;
  // Must come before the items below are applied, since they change the settings that this job's
  // render reads.
  Begin();
  Image im;
  im.w = w, im.h = h, im.sixteen = bits == 16;
  if (!ReadRaw(inPath, size_t(w) * h * 3, im.sixteen ? 2 : 1, &im.px)) {
    std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), inPath.c_str());
    return 1;
  }
  std::string item;
  while (in >> item) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    // atoi starts just after the equals sign; a token without one was skipped above.
    const int32_t value = std::atoi(item.c_str() + eq + 1);
    if (item.rfind("a21:", 0) == 0 || item.rfind("a19:", 0) == 0) {
      int32_t i = 0, j = 0;
      // Skips the four characters of the prefix and stops at the equals sign: "a21:8:4=60" gives i
      // = 8, j = 4 and value 60.
      std::sscanf(item.c_str() + 4, "%d:%d", &i, &j);
      SetArrayValue(item[1] == '2' ? 21 : 19, i, j, 0, value);
    } else {
      // atoi stops at the equals sign, so "28=70" sets control 28 to 70.
      Set(std::atoi(item.c_str()), value);
    }
  }
  const Image out = Render(im, threads);
  if (!WriteRaw(outPath, out.px.data(), out.px.size(), im.sixteen ? 2 : 1)) return 1;
  // The arrays are read before the next job's Begin and render can replace them.
  for (int32_t slot : {10, 11, 12, 13, 17}) DumpArray(slot, outPath + ".a" + std::to_string(slot));
  return 0;
}

int RunEqualize(std::istringstream& in) {
  int32_t w, h, depth, tiles, strength, clip, levels, blend, brighten, darken;
  std::string inPath, outPath;
  in >> w >> h >> depth >> tiles >> strength >> clip >> levels >> blend >> brighten >> darken >> inPath >> outPath;
  const int32_t bytes = depth == 1 ? 1 : 2;
  std::vector<uint16_t> v;
  if (!ReadRaw(inPath, size_t(w) * h, bytes, &v)) return 1;
  // EqualizeTiles works in place on samples of the given width, so 8-bit data needs a byte buffer;
  // with two bytes per value this copy goes unused.
  std::vector<uint8_t> b8(v.begin(), v.end());
  if (bytes == 1) {
    EqualizeTiles(b8.data(), 1, w, h, tiles, strength, clip, levels, blend, brighten, darken, 0, 0);
    v.assign(b8.begin(), b8.end());
  } else {
    EqualizeTiles(v.data(), 2, w, h, tiles, strength, clip, levels, blend, brighten, darken, 0, 0);
  }
  return WriteRaw(outPath, v.data(), v.size(), bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s JOBFILE\n", argv[0]);
    return 2;
  }
  std::ifstream jobs(argv[1]);
  std::string line;
  int failures = 0;
  // Each line is a job of its own: a failed one is counted and the rest still run. Blank lines and
  // unknown operations are skipped without counting as failures.
  while (std::getline(jobs, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "render") failures += RunRender(in);
    else if (op == "equalize") failures += RunEqualize(in);
  }
  std::printf("driver: %d failed\n", failures);
  return failures ? 1 : 0;
}

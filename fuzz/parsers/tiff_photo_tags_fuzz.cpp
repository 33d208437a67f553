// Fuzz target: the photo tags of a TIFF's first directory over the whole input
// as the file, read whole and through a fetch that serves only part of it.
// What comes back is a well-formed structure within its bound.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/parse/TiffPhotoTags.h"

namespace {

uint32_t U32(const uint8_t* p, bool big) {
  return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
             : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void CheckForm(const parse::TiffPhotoTags& t) {
  if (t.found != parse::TiffPhotoTagsFound::kFound) {
    if (!t.tiff.empty()) __builtin_trap();
    return;
  }
  const auto& b = t.tiff;
  if (b.size() < 18 || b.size() > parse::kTiffPhotoTagsMaxBytes) __builtin_trap();
  const bool big = b[0] == 'M';
  const uint32_t n = big ? uint32_t(b[8]) << 8 | b[9] : uint32_t(b[9]) << 8 | b[8];
  if (n == 0 || 10 + 12ull * n + 4 > b.size() || U32(&b[10 + 12 * n], big) != 0) __builtin_trap();
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = &b[10 + 12 * i];
    const uint32_t type = big ? uint32_t(e[2]) << 8 | e[3] : uint32_t(e[3]) << 8 | e[2];
    const uint64_t bytes = uint64_t(U32(e + 4, big)) * (type == 2 ? 1 : type == 3 ? 2 : type == 5 ? 8 : 0);
    if (bytes == 0) __builtin_trap();
    const uint64_t at = bytes <= 4 ? 10 + 12 * i + 8 : U32(e + 8, big);
    if (at + bytes > b.size()) __builtin_trap();
    if (type == 2 && b[size_t(at + bytes - 1)] != 0) __builtin_trap();
  }
}

struct Part {
  const uint8_t* data;
  size_t served;
};

bool FetchPart(void* user, uint64_t at, uint8_t* into, uint32_t n) {
  const Part& p = *static_cast<const Part*>(user);
  if (at > p.served || n > p.served - at) return false;
  std::memcpy(into, p.data + at, n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  CheckForm(parse::ReadTiffPhotoTags(data, size));
  // A file that claims more than it holds, its later bytes failing to read.
  Part part{data, size / 2};
  CheckForm(parse::ReadTiffPhotoTags(FetchPart, &part, uint64_t(size) * 4 + 7));
  return 0;
}

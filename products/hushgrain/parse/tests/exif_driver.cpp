// Prints what Hushgrain's EXIF reader finds in a block file (the TIFF part
// of an image's EXIF, as exiftool -b -EXIF writes it): make, model and ISO, one
// "name=value" line each, "-" for a tag that is not found.
#include "products/hushgrain/parse/HgExif.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXIF_BLOCK\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) return 1;
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const uint16_t tag : {hgparse::kTagMake, hgparse::kTagModel}) {
    char text[256] = {};
    const bool found = hgparse::FindExifTag(b.data(), b.size(), text, 255, tag) != 0;
    std::printf("%s=%s\n", tag == hgparse::kTagMake ? "Make" : "Model", found ? text : "-");
  }
  uint32_t iso = 0;
  if (hgparse::FindExifTag(b.data(), b.size(), &iso, 4, hgparse::kTagIso)) std::printf("ISO=%u\n", iso & 0xFFFF);
  else std::printf("ISO=-\n");
  return 0;
}

// The photograph's own tags of a TIFF file's first directory, for files that
// carry them there without an EXIF directory (scanners, raw converters, many
// editors): the camera, the author and copyright, the description, the dates,
// the resolution. Portable: the caller reads the file and hands its bytes in
// through a fetch, so a large file is read only where the directory points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace parse {

// Copies n bytes of the file at `at`; false when they are not all there.
using TiffFetch = bool (*)(void* user, uint64_t at, uint8_t* into, uint32_t n);

enum class TiffPhotoTagsFound {
  kNotClassicTiff,    // no classic TIFF header, or the first directory cannot be read
  kHasExifDirectory,  // the first directory points to an EXIF directory: read that instead
  kNone,              // a readable first directory without any of the photo's tags
  kFound,
};

struct TiffPhotoTags {
  TiffPhotoTagsFound found = TiffPhotoTagsFound::kNotClassicTiff;
  // With kFound: a TIFF structure in the file's byte order, its header, one
  // directory of the tags in ascending order (next directory 0), then their
  // values; offsets counted from its first byte. Every text ends with its
  // terminator. Orientation is not among the tags: whoever reads the pixels
  // turns them by it.
  std::vector<uint8_t> tiff;
};

// At most this many bytes of structure, so that it fits a JPEG's APP1 segment
// with its "Exif" header; tags that do not fit are left out.
constexpr size_t kTiffPhotoTagsMaxBytes = 60000;

// Reads the first directory of a classic TIFF of `fileSize` bytes. Entries
// beyond the file's end, values outside it, unexpected types and duplicates
// are left out; nothing but the first directory is followed.
TiffPhotoTags ReadTiffPhotoTags(TiffFetch fetch, void* user, uint64_t fileSize);
// The same over a whole file in memory.
TiffPhotoTags ReadTiffPhotoTags(const uint8_t* file, size_t size);

}  // namespace parse

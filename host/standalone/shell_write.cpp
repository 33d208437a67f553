// Writing a numbered array as JPEG, TIFF, PNG or PSD with the metadata kept
// from the file read last, and the 16-bit sample scale conversions.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellLibrary.h"
#include "host/standalone/ShellExifPlace.h"
#include "framework/Framework.h"

#include <emmintrin.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <cstring>

namespace {

const char* Extension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  const char* forward = std::strrchr(path, '/');
  if (forward > slash) slash = forward;
  return dot && (!slash || dot > slash) ? dot : "";
}

bool SameText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// The resolution record in the unit code each writer expects (the record holds dots per inch).
RGResolution WriterResolution(int32_t format) {
  const double x = gResolution.x > 0 ? gResolution.x : 72.0, y = gResolution.y > 0 ? gResolution.y : 72.0;
  switch (format) {
    case kSaveJpeg:
      return RGResolution{x, y, 1};
    case kSaveTiff:
      return RGResolution{x, y, 2};
    case kSavePng:
      return RGResolution{x / 0.0254, y / 0.0254, 1};
    default:
      return RGResolution{x, y, 1};
  }
}

// A resource block with the held XMP, IPTC, EXIF and profile put in, replacing
// the held block.
void MergeResources(bool withProfile) {
  auto init = RG(_rg6_InitializePSDResourceManager);
  auto fill = RG(_rg6_FillPSDResourceManagerFromByteArray);
  auto add = RG(_rg6_AddPSDResource);
  auto remove = RG(_rg6_RemovePSDResource);
  auto exportBlock = RG(_rg6_ExportPSDResourceBlock);
  auto destroy = RG(_rg6_DestroyPSDResourceManager);
  if (!init || !fill || !add || !remove || !exportBlock || !destroy) return;
  RGPsdResources manager = init();
  if (!manager) return;
  if (gKept.resources.data) fill(manager, gKept.resources.data, gKept.resources.size, 0);
  auto put = [&](uint16_t id, const KeptBlock& b, uint32_t skip) {
    if (!b.data || b.size <= skip) return;
    remove(manager, id);
    add(manager, id, static_cast<const uint8_t*>(b.data) + skip, b.size - skip,
        b.name ? static_cast<const char*>(b.name) : "");
  };
  put(1060, gKept.xmp, 0);
  put(1028, gKept.iptc, 0);
  put(1058, gKept.exif, 10);  // the EXIF data without its APP1 header
  if (withProfile) put(1039, gKept.profile, 0);
  RGHGLOBAL block = nullptr;
  uint32_t size = 0;
  if (exportBlock(manager, &block, &size, 0) && block && size) {
    FreeKeptResources();
    gKept.resources.data = block;
    gKept.resources.size = size;
  } else if (block) {
    GlobalFree(block);
  }
  destroy(manager);
}

uint32_t WriteJpeg(void* dest, const void* data, int32_t w, int32_t h, int32_t planes, int32_t quality,
                   int32_t noMeta) {
  auto write = RG(_rg6_WriteJPG);
  if (!write) return 0;
  auto clearMarkers = RG(_rg6_ClearJPGOutputMarkers);
  auto clearText = RG(_rg6_ClearJPGOutputText);
  // The output lists outlive a write: start from empty ones unless copying.
  if (noMeta || !gKept.markersHeld) {
    if (clearMarkers) clearMarkers();
    if (clearText) clearText();
  }
  bool exif = gKept.exif.data && gKept.exif.size > 4;
  const uint8_t* exifPayload = static_cast<const uint8_t*>(gKept.exif.data) + 4;
  uint32_t exifSize = exif ? gKept.exif.size - 4 : 0;
  // EXIF read from a TIFF page describes that page's strips: left out here.
  ExifBytes clean;
  size_t tiffSize = 0;
  if (const uint8_t* tiff = ExifTiffData(static_cast<const uint8_t*>(gKept.exif.data), gKept.exif.size, &tiffSize);
      tiff && ExifWithoutPageLayout(tiff, tiffSize, true, uint32_t(w), uint32_t(h), clean) && clean.size() < 0xFFF0) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    clean.insert(clean.begin(), kExif, kExif + 6);
    exif = true;
    exifPayload = clean.data();
    exifSize = uint32_t(clean.size());
  }
  if (!noMeta && gKept.markersHeld) {
    if (auto copy = RG(_rg6_CopyJPGInputMetadataToOutputMetadata)) copy();
    if (exif) {
      auto replace = RG(_rg6_ReplaceJPGOutputMarker);
      if (!replace || !replace(225, exifPayload, exifSize)) {
        if (auto add = RG(_rg6_AddJPGOutputMarker)) add(exifPayload, exifSize, 225);
      }
    }
  } else if (!noMeta && exif) {
    if (auto add = RG(_rg6_AddJPGOutputMarker)) add(exifPayload, exifSize, 225);
  }
  const RGResolution r = WriterResolution(kSaveJpeg);
  return write(dest, static_cast<const uint8_t*>(data), uint32_t(w), uint32_t(h), uint32_t(planes * 8),
               uint32_t(planes * w), uint32_t(quality < 1 ? 1 : quality > 100 ? 100 : quality), &r, 0);
}

uint32_t WriteTiff(void* dest, const void* data, int32_t w, int32_t h, int32_t planes, int32_t bytes, int32_t codec,
                   int32_t noMeta) {
  auto write = RG(_rg6_WriteTIFF);
  auto tag = RG(_rg6_SetTIFFBinaryTag);
  if (!write || !tag) return 0;
  for (int32_t t : {700, 33723, 34377}) tag(t, nullptr, 0);
  if (!noMeta) {
    if (gKept.xmp.data) tag(700, gKept.xmp.data, gKept.xmp.size);
    if (gKept.iptc.data) tag(33723, gKept.iptc.data, gKept.iptc.size);
    // EXIF goes into the file's own tag list afterwards (PlaceKeptExif), not
    // into the resource block, where most programs never look for it.
    if (gKept.resources.data) tag(34377, gKept.resources.data, gKept.resources.size);
  }
  const uint32_t compression = codec == 0 ? 1 : codec == 1 ? 8 : codec == 2 ? 5 : uint32_t(codec);
  const RGResolution r = WriterResolution(kSaveTiff);
  const uint32_t result = write(dest, data, uint32_t(w), uint32_t(h), uint32_t(bytes * planes * 8),
                                uint32_t(planes * w), nullptr, compression, &r, 0);
  for (int32_t t : {700, 33723, 34377}) tag(t, nullptr, 0);
  return result;
}

uint32_t WritePng(void* dest, const void* data, int32_t w, int32_t h, int32_t planes, int32_t bytes, int32_t noMeta) {
  auto write = RG(_rg6_WritePNG);
  if (!write) return 0;
  auto clear = RG(_rg6_ClearPNGOutputText);
  if (clear && (noMeta || !gKept.textsHeld)) clear();
  if (!noMeta) {
    if (gKept.textsHeld) {
      if (auto copy = RG(_rg6_CopyPNGInputMetadataToOutputMetadata)) copy();
    } else if (gKept.xmp.data && gKept.xmp.size) {
      // The packet as a terminated text.
      char* text = static_cast<char*>(std::malloc(gKept.xmp.size + 1));
      if (text) {
        std::memcpy(text, gKept.xmp.data, gKept.xmp.size);
        text[gKept.xmp.size] = 0;
        if (auto add = RG(_rg6_AddPNGOutputText)) add(text, "XML:com.adobe.xmp", 0);
        std::free(text);
      }
    }
  }
  const RGResolution r = WriterResolution(kSavePng);
  return write(dest, static_cast<const uint8_t*>(data), uint32_t(w), uint32_t(h), uint32_t(planes * w * bytes),
               uint32_t(bytes * 8), 0, nullptr, planes == 1 ? 0 : 2, 0.0, &r, 0);
}

uint32_t WritePsd(void* dest, const void* data, int32_t w, int32_t h, int32_t planes, int32_t bytes, int32_t noMeta) {
  auto write = RG(_rg6_WritePSD);
  auto setBlock = RG(_rg6_SetPSDOutputResourceBlock);
  if (!write || !setBlock) return 0;
  setBlock(nullptr, 0);
  if (!noMeta && (gKept.xmp.data || gKept.iptc.data || gKept.exif.data)) MergeResources(true);
  // The output block: the held one, with the resolution the file read last had
  // when the block carries none (the format keeps it nowhere else).
  RGHGLOBAL block = nullptr;
  uint32_t size = 0;
  auto init = RG(_rg6_InitializePSDResourceManager);
  auto fill = RG(_rg6_FillPSDResourceManagerFromByteArray);
  auto get = RG(_rg6_GetPSDResource);
  auto add = RG(_rg6_AddPSDResource);
  auto exportBlock = RG(_rg6_ExportPSDResourceBlock);
  auto destroy = RG(_rg6_DestroyPSDResourceManager);
  if (init && fill && get && add && exportBlock && destroy) {
    if (RGPsdResources manager = init()) {
      if (!noMeta && gKept.resources.data) fill(manager, gKept.resources.data, gKept.resources.size, 0);
      RGHGLOBAL had = nullptr, name = nullptr;
      uint32_t hadSize = 0, nameLength = 0;
      if (get(manager, 1005, &had, &hadSize, &name, &nameLength)) {
        if (had) GlobalFree(had);
        if (name) GlobalFree(name);
      } else {
        // ResolutionInfo: 16.16 pixels per inch, unit 1 (inch) for resolution and size, both axes.
        const RGResolution r = WriterResolution(kSavePsd);
        uint8_t info[16] = {};
        auto put = [&](int at, double v) {
          const uint32_t fixed = uint32_t(v > 0 && v < 32767 ? v * 65536.0 + 0.5 : 72 * 65536.0);
          info[at] = uint8_t(fixed >> 24), info[at + 1] = uint8_t(fixed >> 16);
          info[at + 2] = uint8_t(fixed >> 8), info[at + 3] = uint8_t(fixed);
          info[at + 5] = 1, info[at + 7] = 1;
        };
        put(0, r.x);
        put(8, r.y);
        add(manager, 1005, info, sizeof info, "");
      }
      if (!exportBlock(manager, &block, &size, 0)) block = nullptr;
      destroy(manager);
    }
  }
  if (block && size) setBlock(block, size);
  else if (!noMeta && gKept.resources.data) setBlock(gKept.resources.data, gKept.resources.size);
  const uint32_t result =
      write(dest, data, uint32_t(w), uint32_t(h), uint32_t(planes * 8 * bytes), uint32_t(planes * w), nullptr, 0);
  setBlock(nullptr, 0);
  if (block) GlobalFree(block);
  return result;
}

// The kept EXIF put into a finished TIFF or PNG file: the file's main tag list
// and its EXIF directory, or the eXIf chunk. False only when the file could
// not be read or written again; EXIF that does not fit is left out.
bool PlaceKeptExif(const char* path, int32_t format) {
  size_t tiffSize = 0;
  const uint8_t* tiff = ExifTiffData(static_cast<const uint8_t*>(gKept.exif.data), gKept.exif.size, &tiffSize);
  if (!tiff) return true;
  ExifBytes clean;
  if (format == kSavePng && ExifWithoutPageLayout(tiff, tiffSize, false, 0, 0, clean)) {
    tiff = clean.data();
    tiffSize = clean.size();
  }
  ExifBytes file;
  if (!ReadFileBytes(path, file)) return false;
  const bool changed = format == kSaveTiff ? MergeExifIntoTiff(file, tiff, tiffSize) : PutPngExif(file, tiff, tiffSize);
  return !changed || WriteFileBytes(path, file);
}

}  // namespace

int32_t SaveFormatFromPath(const char* path) {
  const char* ext = Extension(path);
  if (SameText(ext, ".jpg") || SameText(ext, ".jpeg") || SameText(ext, ".jpe")) return kSaveJpeg;
  if (SameText(ext, ".png")) return kSavePng;
  if (SameText(ext, ".psd")) return kSavePsd;
  if (SameText(ext, ".tif") || SameText(ext, ".tiff")) return kSaveTiff;
  return 0;
}

bool IsReadOnlyFile(const char* path) {
  if (!path || !*path) return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

int32_t WriteImageFile(int32_t array, const char* path, int32_t format, int32_t qualityOrCodec, int32_t toSrgb,
                       int32_t noMetadata) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array] || !path || !*path) return 0;
  // The rename would replace a read-only file too: it is never written over.
  if (IsReadOnlyFile(path)) return 0;
  const int32_t w = gArrayXSize[array], h = gArrayYSize[array];
  const int32_t planes = gArrayPlanes[array], bytes = gArrayElementBytes[array];
  if (gArrayBorder[array] != 0 || (planes != 1 && planes != 3) || (bytes != 1 && bytes != 2)) return 0;
  if (format == kSaveFromPath) {
    // The format the name calls for; a name that calls for none is not written.
    format = SaveFormatFromPath(path);
    qualityOrCodec = format == kSaveJpeg ? 100 : 0;
  }
  if (format < kSaveJpeg || format > kSavePsd) return 0;
  // JPEG holds 8-bit samples only; the callers reduce first.
  if (format == kSaveJpeg && bytes != 1) return 0;
  if (!LoadImagingLibrary()) return 0;
  auto open = RG(_rg6_OpenFileDest);
  auto close = RG(_rg6_CloseDest);
  if (!open || !close) return 0;

  // The result goes to a temporary file beside the target and replaces the
  // target only once it is complete: a failed write leaves the old file as it was.
  char temp[MAX_PATH + 16];
  if (std::snprintf(temp, sizeof temp, "%s.~wr", path) >= int(sizeof temp)) return 0;
  void* dest = open(temp, 0);
  if (!dest) return 0;

  auto setCallback = RG(_rg6_SetCallback);
  if (setCallback) setCallback(LibraryProgress, 0);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  auto setProfile = RG(_rg6_SetOutputICCProfile);
  if (setProfile) {
    setProfile(nullptr, 0);
    if (gKept.profile.data) {
      if (toSrgb && gBuiltinProfiles[0].data) setProfile(gBuiltinProfiles[0].data, gBuiltinProfiles[0].size);
      else setProfile(gKept.profile.data, gKept.profile.size);
    }
  }

  const void* data = gArrayData[array];
  uint32_t result = 0;
  switch (format) {
    case kSaveJpeg:
      result = WriteJpeg(dest, data, w, h, planes, qualityOrCodec, noMetadata);
      break;
    case kSaveTiff:
      result = WriteTiff(dest, data, w, h, planes, bytes, qualityOrCodec, noMetadata);
      break;
    case kSavePng:
      result = WritePng(dest, data, w, h, planes, bytes, noMetadata);
      break;
    case kSavePsd:
      result = WritePsd(dest, data, w, h, planes, bytes, noMetadata);
      break;
  }
  if (setProfile) setProfile(nullptr, 0);
  UpdateProgress(100, 100);
  uint32_t written = close(dest);
  if (result && written && !noMetadata && (format == kSaveTiff || format == kSavePng) && !PlaceKeptExif(temp, format))
    written = 0;
  if (result && written && !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) result = 0;
  if (!result || !written) {
    DeleteFileA(temp);
    result = 0;
  }
  if (setCallback) setCallback(nullptr, 0);
  SetCursor(cursor ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
  return int32_t(result ? result : 0);
}

int32_t HalveArray16(int32_t array) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array] || gArrayElementBytes[array] != 2) return 0;
  auto* p = static_cast<uint16_t*>(gArrayData[array]);
  const int64_t n = gArrayByteSize[array] / 2;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_srli_epi16(a, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 8), _mm_srli_epi16(b, 1));
  }
  for (; i < n; ++i) p[i] = uint16_t(p[i] >> 1);
  return 1;
}

int32_t ExpandArray16(int32_t array) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array] || gArrayElementBytes[array] != 2) return 0;
  auto* p = static_cast<uint16_t*>(gArrayData[array]);
  const int64_t n = gArrayByteSize[array] / 2;
  // Samples above 32768 are clamped first: the framework's scale ends there.
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = p[i] > 32768 ? 32768u : p[i];
    p[i] = uint16_t(v * 65535u / 32768u);
  }
  return 1;
}

// Reading an image file into a numbered array through the imaging library,
// with its metadata kept for the next save and its EXIF orientation applied.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellLibrary.h"
#include "host/standalone/ShellExifPlace.h"
#include "framework/Framework.h"
#include "framework/parse/TiffPhotoTags.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int32_t gRawSizeInUse = 1;
int32_t gOutputPass = 0;
static_assert(sizeof(ResolutionRecord) == sizeof(RGResolution));

namespace {

enum Kind : uint32_t {
  kKindBmp = 1,
  kKindJpeg = 3,
  kKindPng = 4,
  kKindPcx = 5,
  kKindTiff = 6,
  kKindWmf = 7,
  kKindEmf = 8,
  kKindPsd = 10,
  kKindTga = 14,
  kKindPcd = 16,
  kKindRaw = 30,
  kKindAfx = 33,
};

constexpr uint32_t kTagOrientation = 274, kTagColorSpace = 40961;
constexpr uint32_t kAllIfds = 63;

bool EndsWith(const char* path, const char* tail) {
  const size_t n = std::strlen(path), m = std::strlen(tail);
  return n >= m && std::memcmp(path + n - m, tail, m) == 0;
}

int32_t RawSizeInEffect() {
  return int32_t(gOutputPass ? gShellSettings.rawSizeOutput : gShellSettings.rawSizePreview);
}

void Rewind(void* source, int32_t at = 0) {
  if (auto seek = RG(_rg6_Seek)) seek(source, at, 0);
}

// A short integer tag's first value, or -1.
int32_t ShortTag(RGExifReader reader, uint32_t tag) {
  auto get = RG(_rg6_EXIFGetTagData);
  if (!get) return -1;
  uint32_t type = 0, size = 0;
  RGHGLOBAL data = nullptr;
  if (!get(reader, tag, kAllIfds, &type, &data, &size) || !data) return -1;
  int32_t value = -1;
  if (type == 3 && size >= 2) value = *static_cast<const uint16_t*>(data);
  else if ((type == 4 || type == 9) && size >= 4) value = int32_t(*static_cast<const uint32_t*>(data));
  GlobalFree(data);
  return value;
}

// Replaces the kept EXIF by the reader's tags with Orientation 1.
void KeepExifUpright(RGExifReader reader) {
  auto create = RG(_rg6_EXIFCreateWriter);
  auto copy = RG(_rg6_EXIFCopyTagsToWriter);
  auto add = RG(_rg6_EXIFWriterAddTag);
  auto write = RG(_rg6_EXIFWriteTags);
  auto destroy = RG(_rg6_EXIFDestroyWriter);
  if (!create || !copy || !add || !write || !destroy) return;
  RGExifWriter writer = create(0);
  if (!writer) return;
  const uint16_t one = 1;
  RGHGLOBAL block = nullptr;
  uint32_t size = 0;
  if (copy(writer, reader) && add(writer, kTagOrientation, 3, 1, &one, 0, 0) && write(writer, &block, &size) && block) {
    gKept.exif.data = block;
    gKept.exif.size = size;
  } else if (block) {
    GlobalFree(block);
  }
  destroy(writer);
}

// Takes a resource's data out of a resource manager as a kept block.
void TakeResource(RGPsdResources manager, uint16_t id, KeptBlock& into) {
  auto get = RG(_rg6_GetPSDResource);
  if (!get || into.data) return;
  RGHGLOBAL data = nullptr, name = nullptr;
  uint32_t size = 0, nameLength = 0;
  if (!get(manager, id, &data, &size, &name, &nameLength)) return;
  if (!data || !size) {
    if (data) GlobalFree(data);
    if (name) GlobalFree(name);
    return;
  }
  into.data = data;
  into.size = size;
  into.name = name;
}

// The resource block of a TIFF or PSD source: kept whole, and the XMP, IPTC and
// EXIF it carries where nothing else supplied them.
void KeepResourcesFrom(void* source) {
  auto init = RG(_rg6_InitializePSDResourceManager);
  auto fill = RG(_rg6_FillPSDResourceManagerFromSource);
  auto exportBlock = RG(_rg6_ExportPSDResourceBlock);
  auto destroy = RG(_rg6_DestroyPSDResourceManager);
  if (!init || !fill || !exportBlock || !destroy) return;
  RGPsdResources manager = init();
  if (!manager) return;
  Rewind(source);
  if (fill(manager, source, 0, 0)) {
    if (!gKept.resources.data) {
      RGHGLOBAL block = nullptr;
      uint32_t size = 0;
      if (exportBlock(manager, &block, &size, 0) && block && size) {
        gKept.resources.data = block;
        gKept.resources.size = size;
      } else if (block) {
        GlobalFree(block);
      }
    }
    TakeResource(manager, 1060, gKept.xmp);
    TakeResource(manager, 1028, gKept.iptc);
    if (!gKept.exif.data) {
      TakeResource(manager, 1058, gKept.exif);
      AddExifHeader();
    }
  }
  destroy(manager);
}

void KeepTiffTag(void* source, uint32_t tag, KeptBlock& into, uint32_t minimum) {
  auto get = RG(_rg6_GetTIFFBinaryTag);
  if (!get) return;
  RGHGLOBAL block = nullptr;
  uint32_t size = 0;
  Rewind(source);
  if (get(source, 0, tag, &block, &size) && block && size >= minimum && size) {
    into.data = block;
    into.size = size;
  } else if (block) {
    GlobalFree(block);
  }
}

void KeepPngXmp() {
  auto count = RG(_rg6_GetPNGInputTextCount);
  auto get = RG(_rg6_GetPNGInputText);
  if (!count || !get) return;
  for (uint32_t i = 0, n = count(); i < n; ++i) {
    RGHGLOBAL keyword = nullptr, text = nullptr;
    uint32_t compressed = 0;
    if (!get(i, &keyword, &text, &compressed)) continue;
    const bool xmp = keyword && std::strcmp(static_cast<const char*>(keyword), "XML:com.adobe.xmp") == 0;
    if (xmp && compressed == 0 && text && !gKept.xmp.data) {
      gKept.xmp.data = text;
      gKept.xmp.size = uint32_t(GlobalSize(text));
      // A text block ends with its terminator, which is not part of the packet.
      const auto* bytes = static_cast<const char*>(text);
      while (gKept.xmp.size && bytes[gKept.xmp.size - 1] == 0) --gKept.xmp.size;
      text = nullptr;
    }
    if (keyword) GlobalFree(keyword);
    if (text) GlobalFree(text);
  }
}

// The eXIf chunk of a PNG file, kept as the other formats keep EXIF (with the
// APP1 form's "Exif" header) and applied as theirs.
void KeepPngExif(const char* path, void** image, uint32_t* width, uint32_t* height, uint32_t bits) {
  ExifBytes file;
  size_t at = 0, length = 0;
  if (!ReadFileBytes(path, file) || !FindPngExif(file.data(), file.size(), &at, &length) || length < 8) return;
  ExifBytes block(10 + length);
  static const uint8_t kHeader[10] = {0, 0, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  std::memcpy(block.data(), kHeader, 10);
  std::memcpy(block.data() + 10, file.data() + at, length);
  if (block.size() > 0xFFFFFFF0u) return;
  ProcessExifBlock(nullptr, block.data(), uint32_t(block.size()), image, width, height, bits);
}

// Bytes of an open source for the TIFF directory reader.
bool FetchFromSource(void* user, uint64_t at, uint8_t* into, uint32_t n) {
  auto seek = RG(_rg6_Seek);
  auto read = RG(_rg6_Read);
  if (!seek || !read || at > 0x7FFFFFFFu) return false;
  return seek(user, int32_t(at), 0) && read(user, into, n) == n;
}

// A TIFF that keeps the camera, author and copyright in its first directory
// without an EXIF directory: the EXIF reader finds nothing there (and the EXIF
// writer makes no block without an EXIF directory), so those tags are kept as
// a block of their own, carried by every later save as a camera file's are.
// The pixels are already upright; the block holds no orientation.
void KeepFirstDirectoryTags(void* source) {
  auto size = RG(_rg6_GetSize);
  uint32_t fileSize = 0;
  if (!size || !size(source, &fileSize)) return;
  const parse::TiffPhotoTags tags = parse::ReadTiffPhotoTags(FetchFromSource, source, fileSize);
  if (tags.found != parse::TiffPhotoTagsFound::kFound) return;
  static const uint8_t kHeader[10] = {0, 0, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  const size_t bytes = sizeof kHeader + tags.tiff.size();
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
  if (!block) return;
  std::memcpy(block, kHeader, sizeof kHeader);
  std::memcpy(static_cast<uint8_t*>(block) + sizeof kHeader, tags.tiff.data(), tags.tiff.size());
  FreeKeptExif();
  gKept.exif.data = block;
  gKept.exif.size = uint32_t(bytes);
}

// The XMP packet (APP1 with the XMP namespace) and the Photoshop resources
// (APP13 "Photoshop 3.0") of the JPEG read last, kept so that a TIFF, PSD or
// PNG result carries them too.
void KeepJpegMarkerMetadata() {
  auto count = RG(_rg6_GetJPGInputMarkerCount);
  auto get = RG(_rg6_GetJPGInputMarker);
  if (!count || !get) return;
  static const char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";  // with its terminator: 29 bytes
  static const char kPhotoshop[] = "Photoshop 3.0";                    // with its terminator: 14 bytes
  FreeKeptXmpIptcResources();
  for (uint32_t i = 0, n = count(); i < n; ++i) {
    RGHGLOBAL data = nullptr;
    uint32_t size = 0, code = 0;
    if (!get(i, &data, &size, &code) || !data) continue;
    // The whole segment: FF, code, a two-byte length, then the payload.
    const auto* b = static_cast<const uint8_t*>(data);
    const uint8_t* payload = size >= 4 ? b + 4 : nullptr;
    const uint32_t length = size >= 4 ? size - 4 : 0;
    KeptBlock* into = nullptr;
    uint32_t skip = 0;
    if (code == 225 && length > sizeof kXmpNamespace && std::memcmp(payload, kXmpNamespace, sizeof kXmpNamespace) == 0) {
      into = &gKept.xmp, skip = sizeof kXmpNamespace;
    } else if (code == 237 && length > sizeof kPhotoshop && std::memcmp(payload, kPhotoshop, sizeof kPhotoshop) == 0) {
      into = &gKept.resources, skip = sizeof kPhotoshop;
    }
    if (into && !into->data) {
      if (HGLOBAL copy = GlobalAlloc(GMEM_FIXED, length - skip)) {
        std::memcpy(copy, payload + skip, length - skip);
        into->data = copy;
        into->size = length - skip;
      }
    }
    GlobalFree(data);
  }
  // IPTC lives in the resource block as resource 1028.
  if (!gKept.resources.data) return;
  auto init = RG(_rg6_InitializePSDResourceManager);
  auto fill = RG(_rg6_FillPSDResourceManagerFromByteArray);
  auto destroy = RG(_rg6_DestroyPSDResourceManager);
  if (!init || !fill || !destroy) return;
  if (RGPsdResources manager = init()) {
    if (fill(manager, gKept.resources.data, gKept.resources.size, 0)) TakeResource(manager, 1028, gKept.iptc);
    destroy(manager);
  }
}

// The resolution record in dots per inch, whatever unit the format's reader
// used: every writer then gets it in its own unit, so a PNG's pixels per metre
// never become a JPEG's dots per inch.
void NormaliseResolution(uint32_t kind) {
  ResolutionRecord& r = gResolution;
  double factor = 0;  // 0: the file states no physical resolution
  switch (kind) {
    case kKindJpeg:
    case kKindAfx:
      factor = r.unit == 1 ? 1.0 : r.unit == 2 ? 2.54 : 0;
      break;
    case kKindPng:
      factor = r.unit == 1 ? 0.0254 : 0;
      break;
    case kKindBmp:
      factor = 0.0254;
      break;
    case kKindTiff:
      factor = r.unit == 2 ? 1.0 : r.unit == 3 ? 2.54 : 0;
      break;
    case kKindPsd:
      factor = r.unit == 2 ? 2.54 : 1.0;
      break;
    case kKindPcx:
      factor = 1.0;
      break;
    default:
      break;
  }
  auto convert = [factor](double v) { return std::round(v * factor * 100.0) / 100.0; };
  if (factor > 0 && r.x > 0 && r.y > 0 && std::isfinite(r.x) && std::isfinite(r.y)) {
    r.x = convert(r.x);
    r.y = convert(r.y);
  } else {
    r.x = r.y = 72.0;
  }
  r.unit = 2;
}

}  // namespace

int32_t ReadIccProfile(void* source, int32_t fromResources) {
  Rewind(source);
  FreeKeptProfile();
  if (fromResources) {
    auto init = RG(_rg6_InitializePSDResourceManager);
    auto fill = RG(_rg6_FillPSDResourceManagerFromSource);
    auto destroy = RG(_rg6_DestroyPSDResourceManager);
    if (!init || !fill || !destroy) return 0;
    RGPsdResources manager = init();
    if (!manager) return 0;
    int32_t ok = fill(manager, source, 0, 0);
    if (ok) {
      TakeResource(manager, 1039, gKept.profile);
      ok = gKept.profile.data != nullptr;
    }
    destroy(manager);
    return ok;
  }
  auto get = RG(_rg6_GetICCProfile);
  if (!get) return 0;
  RGHGLOBAL block = nullptr;
  uint32_t size = 0;
  const int32_t ok = get(source, 0, &block, &size, 0);
  if (ok && block && size) {
    gKept.profile.data = block;
    gKept.profile.size = size;
  } else if (block) {
    GlobalFree(block);
  }
  return ok;
}

int32_t ProcessExifBlock(void* source, const void* block, uint32_t blockSize, void** image, uint32_t* width,
                         uint32_t* height, uint32_t bitsPerPixel) {
  RGExifReader reader = nullptr;
  if (source) {
    Rewind(source);
    if (auto create = RG(_rg6_EXIFCreateReader)) reader = create(source, 0, 0);
  } else if (block && blockSize) {
    if (auto create = RG(_rg6_EXIFCreateReaderFromByteArray)) reader = create(block, blockSize, 0);
  }
  auto destroyReader = RG(_rg6_EXIFDestroyReader);
  if (!reader || !destroyReader) return 1;
  // The block may be the kept one itself: the reader holds its own copy first.
  FreeKeptExif();
  if (!gKept.profile.data && ShortTag(reader, kTagColorSpace) == 1) {
    gKept.profile.data = const_cast<void*>(gBuiltinProfiles[0].data);
    gKept.profile.size = gBuiltinProfiles[0].size;
  }
  const int32_t orientation = ShortTag(reader, kTagOrientation);
  auto rotate = RG(_rg6_QuickRotateImage);
  if ((orientation == 3 || orientation == 6 || orientation == 8) && rotate && image && *image && width && height) {
    const uint32_t bitsPerChannel = (bitsPerPixel == 16 || bitsPerPixel >= 33) ? 16 : 8;
    const uint32_t channels = bitsPerPixel / bitsPerChannel;
    const uint32_t code = orientation == 3 ? 1 : orientation == 6 ? 0 : 2;
    const uint32_t w = *width, h = *height;
    const uint64_t bytes = uint64_t(w) * h * (bitsPerPixel / 8);
    void* turned = bytes && bytes < 0xFFFFFFFFull ? std::malloc(size_t(bytes)) : nullptr;
    // Strides count samples of the pixel type.
    const uint32_t srcStride = w * channels;
    const uint32_t dstStride = code == 1 ? w * channels : h * channels;
    if (turned && rotate(*image, w, h, srcStride, turned, dstStride, code, channels, bitsPerChannel == 16 ? 0x200 : 0)) {
      std::free(*image);
      *image = turned;
      if (code != 1) *width = h, *height = w;
    } else {
      std::free(turned);
    }
  }
  KeepExifUpright(reader);
  destroyReader(reader);
  return 1;
}

void ResetExifOrientation(const char* path) {
  auto open = RG(_rg6_OpenFileSource);
  auto close = RG(_rg6_CloseSource);
  auto create = RG(_rg6_EXIFCreateReader);
  auto destroy = RG(_rg6_EXIFDestroyReader);
  if (!open || !close || !create || !destroy) return;
  void* source = open(path);
  if (!source) return;
  FreeKeptExif();
  if (RGExifReader reader = create(source, 0, 0)) {
    KeepExifUpright(reader);
    destroy(reader);
  }
  close(source);
}

namespace {
// Set while a second image (a brush mask) is read beside the open photo: the
// markers and texts the library holds for the photo stay untouched.
bool gPixelsOnly = false;

// A pixel-only read (a brush mask) takes no file whose rows ran out or broke
// off: the BMP and PNG readers hand back what they got with the error recorded,
// and a mask made of that would be partly empty. Frees such an image.
bool PixelsCutShort(void* image) {
  if (!image || !gPixelsOnly) return false;
  auto lastError = RG(_rg6_GetLastError);
  if (!lastError || lastError() == 0) return false;
  std::free(image);
  return true;
}
}  // namespace

int32_t ReadImageFile(int32_t array, const char* path, int32_t grey) {
  if (array < 0 || array >= kArraySlotCount || !path || !LoadImagingLibrary()) return 0;
  auto setCallback = RG(_rg6_SetCallback);
  auto open = RG(_rg6_OpenFileSource);
  auto close = RG(_rg6_CloseSource);
  if (!open || !close) return 0;
  if (setCallback) setCallback(LibraryProgress, 0);
  void* source = open(path);
  if (!source) {
    if (setCallback) setCallback(nullptr, 0);
    return 0;
  }

  uint32_t kind = 0;
  if ((EndsWith(path, ".cr2") || EndsWith(path, ".CR2")) && RawSizeInEffect() == 2) {
    kind = kKindTiff;
  } else if (IsRawFile(path)) {
    kind = LoadRawLibrary() ? kKindRaw : 0;
  } else {
    if (auto guess = RG(_rg6_GuessFileType)) kind = guess(source);
    if (kind == 0 && (EndsWith(path, ".afx") || EndsWith(path, ".AFX"))) kind = kKindAfx;
  }
  const int32_t start = kind == kKindAfx ? 2 : 0;
  Rewind(source, start);
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));

  void* image = nullptr;
  uint32_t width = 0, height = 0, bits = 24;
  // A read that fails leaves the record of the image that stays open.
  const ResolutionRecord resolutionBefore = gResolution;
  switch (kind) {
    case kKindBmp: {
      auto dims = RG(_rg6_GetBMPDims);
      auto read = RG(_rg6_ReadBMP);
      uint32_t depth = 0;
      if (!dims || !read || !dims(source, &width, &height, &depth, reinterpret_cast<RGResolution*>(&gResolution), 0))
        break;
      Rewind(source);
      bits = grey ? 8 : 24;
      uint8_t palette[1024] = {};
      image = read(source, &width, &height, bits, palette, 0);
      if (!image && bits == 8) {
        // A colour bitmap read for one grey plane: read in colour, made grey below.
        Rewind(source);
        bits = 24;
        image = read(source, &width, &height, bits, palette, 0);
      }
      if (PixelsCutShort(image)) image = nullptr;
      break;
    }
    case kKindJpeg:
    case kKindAfx: {
      auto dims = RG(_rg6_GetJPGDims);
      auto read = RG(_rg6_ReadJPG);
      uint32_t colourSpace = 0, headerFlags = 0;
      if (!dims || !read ||
          !dims(source, &width, &height, &bits, &colourSpace, &headerFlags, reinterpret_cast<RGResolution*>(&gResolution)))
        break;
      // CMYK files are read as RGB: the shell edits three planes at most.
      if (bits != 8) bits = 24;
      Rewind(source, start);
      image = read(source, &width, &height, bits, 0);
      if (!image) break;
      // Rows the decoder could not read come out grey: such a file is not
      // opened, so that nothing is ever saved from it or over it.
      if (auto damage = RG(_rg6_GetJPGInputDamage); damage && damage()) {
        std::free(image);
        image = nullptr;
        break;
      }
      ReadIccProfile(source, 0);
      if (!gPixelsOnly) {
        ForgetJpegMarkers();
        Rewind(source, start);
        if (auto markers = RG(_rg6_ReadJPGMarkers)) gKept.markersHeld = markers(source, 0) ? 1 : 0;
      }
      FreeKeptXmpIptcResources();
      if (gKept.markersHeld) KeepJpegMarkerMetadata();
      ProcessExifBlock(source, nullptr, 0, &image, &width, &height, bits);
      break;
    }
    case kKindPng: {
      auto dims = RG(_rg6_GetPNGDims);
      auto read = RG(_rg6_ReadPNG);
      uint32_t depth = 0, type = 0, interlace = 0, ti = 0, tr = 0, tg = 0, tb = 0, tgrey = 0;
      if (!dims || !read ||
          !dims(source, &width, &height, &depth, &type, &interlace, &ti, &tr, &tg, &tb, &tgrey,
                reinterpret_cast<RGResolution*>(&gResolution)))
        break;
      Rewind(source);
      bits = depth <= 8 ? 24 : 48;
      uint8_t palette[1024] = {};
      image = read(source, &width, &height, int32_t(bits), palette, 0);
      if (PixelsCutShort(image)) image = nullptr;
      if (!image) break;
      ReadIccProfile(source, 0);
      if (!gPixelsOnly) {
        if (gKept.textsHeld) ForgetPngTexts();
        Rewind(source);
        if (auto texts = RG(_rg6_PNGReadPNGText)) gKept.textsHeld = texts(source, 0) ? 1 : 0;
        FreeKeptXmp();
        KeepPngXmp();
      }
      // EXIF lives in the eXIf chunk: its orientation turns the pixels as in a JPEG.
      FreeKeptExif();
      KeepPngExif(path, &image, &width, &height, bits);
      break;
    }
    case kKindPcx:
      if (auto read = RG(_rg6_ReadPCX)) {
        uint8_t palette[1024] = {};
        image = read(source, &width, &height, 24, palette, 0);
      }
      break;
    case kKindTiff: {
      auto dims = RG(_rg6_GetTIFFDims);
      auto read = RG(_rg6_ReadTIFF);
      uint32_t depth = 0;
      if (!dims || !read || !dims(source, 0, &width, &height, &depth, reinterpret_cast<RGResolution*>(&gResolution)))
        break;
      bits = depth <= 32 ? 24 : 48;
      if (width && height) {
        FreeKeptMetadata();
        KeepTiffTag(source, 700, gKept.xmp, 1);
        KeepTiffTag(source, 34377, gKept.resources, 1);
        KeepTiffTag(source, 33723, gKept.iptc, 18);
        KeepResourcesFrom(source);
      }
      Rewind(source);
      RGPaletteEntry palette[256] = {};
      image = read(source, &width, &height, bits, palette, 0, 0);
      if (!image) break;
      ReadIccProfile(source, 0);
      // The reader has already turned the pixels by the page's Orientation,
      // the very tag the EXIF reader sees in IFD0: turned once, not again here.
      ProcessExifBlock(source, nullptr, 0, nullptr, &width, &height, bits);
      if (!gPixelsOnly) KeepFirstDirectoryTags(source);
      break;
    }
    case kKindWmf:
    case kKindEmf:
      // The library offers no metafile rasteriser under this name: not read.
      if (void* f = ImagingFunction("_rg6_ReadMetafileToRGB")) {
        using ReadMetafileFn = void*(RG_CALL*)(const char*, uint32_t*, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t);
        image = reinterpret_cast<ReadMetafileFn>(f)(path, &width, &height, 1024, 1024, 0xFFFFFF, 1);
      }
      break;
    case kKindPsd: {
      auto dims = RG(_rg6_GetPSDDims);
      auto read = RG(_rg6_ReadPSD);
      uint32_t depth = 0, mode = 0;
      if (!dims || !read || !dims(source, &width, &height, &depth, &mode, reinterpret_cast<RGResolution*>(&gResolution)))
        break;
      if (width && height) {
        FreeKeptXmpIptcResources();
        FreeKeptExif();
        KeepResourcesFrom(source);
      }
      Rewind(source);
      bits = depth > 8 && !grey ? 48 : 24;
      uint8_t palette[1024] = {};
      image = read(source, &width, &height, bits, palette, 0);
      if (!image) break;
      ReadIccProfile(source, 1);
      if (gKept.exif.data) {
        // The reader parses a copy: ProcessExifBlock replaces the kept block.
        KeptBlock exif = gKept.exif;
        gKept.exif = KeptBlock{};
        ProcessExifBlock(nullptr, exif.data, exif.size, &image, &width, &height, bits);
        if (!gKept.exif.data) gKept.exif = exif;
        else {
          GlobalFree(exif.data);
          if (exif.name) GlobalFree(exif.name);
        }
      }
      break;
    }
    case kKindTga:
      if (auto read = RG(_rg6_ReadTGA)) {
        uint8_t palette[1024] = {};
        image = read(source, &width, &height, 24, palette, 0);
      }
      break;
    case kKindPcd:
      if (auto read = RG(_rg6_ReadPCD)) image = read(source, &width, &height, 5, 0);
      break;
    case kKindRaw: {
      close(source);
      source = nullptr;
      if (!gConvertRaw) break;
      const int32_t half = gOutputPass ? gShellSettings.rawSizeOutput == 1 : gShellSettings.rawSizePreview >= 1;
      int32_t w = 0, h = 0;
      const ShellSettings& s = gShellSettings;
      image = gConvertRaw(
          [](uint32_t size, intptr_t) -> void* { return std::malloc(size ? size : 1); }, path, &w, &h, half,
          int32_t(s.rawLook), int32_t(s.rawWhiteBalance), int32_t(s.rawColorSpace), int32_t(s.rawFourColor));
      if (!image || w < 1 || h < 1) {
        std::free(image);
        image = nullptr;
        break;
      }
      width = uint32_t(w), height = uint32_t(h), bits = 48;
      ResetExifOrientation(path);
      FreeKeptProfile();
      const int space = s.rawColorSpace == 1 ? 1 : s.rawColorSpace == 2 ? 2 : 0;
      gKept.profile.data = const_cast<void*>(gBuiltinProfiles[space].data);
      gKept.profile.size = gBuiltinProfiles[space].size;
      break;
    }
    default:
      break;
  }
  if (source) close(source);

  if (image) {
    const bool jpeg = kind == kKindJpeg || kind == kKindAfx;
    if (!(jpeg || kind == kKindPng || kind == kKindTiff || kind == kKindPsd || kind == kKindRaw)) FreeKeptProfile();
    if (!jpeg && !gPixelsOnly) ForgetJpegMarkers();
    if (kind != kKindPng && gKept.textsHeld) ForgetPngTexts();
    // A JPEG's XMP and resources come from its markers, so that other formats keep them too.
    if (!(jpeg || kind == kKindPng || kind == kKindTiff || kind == kKindPsd)) FreeKeptXmp();
    if (!(jpeg || kind == kKindTiff || kind == kKindPsd)) {
      FreeKeptIptc();
      FreeKeptResources();
    }
    if (!(jpeg || kind == kKindPng || kind == kKindTiff || kind == kKindPsd || kind == kKindRaw)) FreeKeptExif();
    gRawSizeInUse = RawSizeInEffect();
    NormaliseResolution(kind);
  } else {
    gResolution = resolutionBefore;
  }

  if (image && grey && bits == 24) {
    auto toGrey = RG(_rg6_ImageToGrayScaleSingle);
    void* single = std::malloc(size_t(width) * height ? size_t(width) * height : 1);
    if (toGrey && single && toGrey(image, width, height, 3, width * 3, single, width, 0)) {
      std::free(image);
      image = single;
      bits = 8;
    } else {
      std::free(single);
    }
  }
  if (setCallback) setCallback(nullptr, 0);
  SetCursor(cursor ? LoadCursor(nullptr, IDC_ARROW) : nullptr);
  if (!image) return 0;
  if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
    std::free(image);
    return 0;
  }

  FreeArray(array);
  const int32_t bytes = bits == 48 ? 2 : 1;
  const int32_t planes = int32_t(bits) / (8 * bytes);
  gArrayData[array] = image;
  gArrayXSize[array] = int32_t(width);
  gArrayYSize[array] = int32_t(height);
  gArrayElementBytes[array] = bytes;
  gArrayBorder[array] = 0;
  gArrayPlanes[array] = planes;
  gArrayByteSize[array] = int64_t(bytes) * planes * width * height;
  if (gShellRecord) {
    // Whole units as 16.16 fixed point, clamped into what the field holds.
    auto fixed = [](double v) -> int32_t {
      const double whole = v > 0 && v < 32767 ? double(int32_t(v)) : (v >= 32767 ? 32767.0 : 0.0);
      return int32_t(whole * 65536.0);
    };
    gShellRecord->imageHRes = fixed(gResolution.x);
    gShellRecord->imageVRes = fixed(gResolution.y);
  }
  return 1;
}

int32_t ReadImagePixels(int32_t array, const char* path, int32_t grey) {
  // The photo's metadata and resolution stay as they are: the read keeps its
  // own in a fresh record that is dropped afterwards.
  const KeptMetadata photo = gKept;
  const ResolutionRecord resolution = gResolution;
  const int32_t rawSize = gRawSizeInUse;
  const int32_t hRes = gShellRecord ? gShellRecord->imageHRes : 0, vRes = gShellRecord ? gShellRecord->imageVRes : 0;
  gKept = KeptMetadata{};
  gPixelsOnly = true;
  const int32_t ok = ReadImageFile(array, path, grey);
  gPixelsOnly = false;
  FreeKeptMetadata();
  FreeKeptProfile();
  gKept = photo;
  gResolution = resolution;
  gRawSizeInUse = rawSize;
  if (gShellRecord) gShellRecord->imageHRes = hRes, gShellRecord->imageVRes = vRes;
  return ok;
}

// The imaging library and the RAW library, bound by name on first use, the
// callbacks handed to them, the built-in profiles and the kept metadata blocks.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellLibrary.h"
#include "framework/Framework.h"

#include <cstdlib>
#include <cstring>

namespace {

HMODULE gImaging = nullptr;
HMODULE gRaw = nullptr;

// Every name the shell looks up; a name the library lacks stays null and the
// step that needs it fails (never a call through a null pointer).
const char* const kImagingNames[] = {
    "_rg6_Initialize", "_rg6_Exit", "_rg6_OpenFileSource", "_rg6_GuessFileType", "_rg6_CloseSource", "_rg6_Seek",
    "_rg6_ReadBMP", "_rg6_ReadPNG", "_rg6_ReadPCX", "_rg6_ReadPSD", "_rg6_ReadTGA", "_rg6_GetJPGDims",
    "_rg6_GetPSDDims", "_rg6_GetBMPDims", "_rg6_GetTIFFDims", "_rg6_ReadJPG", "_rg6_GetPNGDims",
    "_rg6_ImageToGrayScaleSingle", "_rg6_ReadTIFF", "_rg6_ReadMetafileToRGB", "_rg6_ReadPCD",
    "_rg6_SetFileReadAllocCallbacks", "_rg6_SetCallback", "_rg6_EXIFCreateReader", "_rg6_EXIFDestroyReader",
    "_rg6_EXIFGetTagData", "_rg6_QuickRotateImage", "_rg6_WriteJPG", "_rg6_WriteTIFF", "_rg6_WritePSD",
    "_rg6_WritePNG", "_rg6_OpenFileDest", "_rg6_CloseDest", "_rg6_ResizeImage", "_rg6_DrawRGB", "_rg6_Draw8Bit",
    "_rg6_GetICCProfile", "_rg6_SetOutputICCProfile", "_rg6_ReadJPGMarkers",
    "_rg6_CopyJPGInputMetadataToOutputMetadata", "_rg6_ClearJPGInputMarkers", "_rg6_ClearJPGInputText",
    "_rg6_ClearJPGOutputMarkers", "_rg6_ClearJPGOutputText", "_rg6_PNGReadPNGText", "_rg6_ClearPNGOutputText",
    "_rg6_ClearPNGInputText", "_rg6_CopyPNGInputMetadataToOutputMetadata", "_rg6_GetTIFFBinaryTag",
    "_rg6_SetTIFFBinaryTag", "_rg6_InitializePSDResourceManager", "_rg6_DestroyPSDResourceManager",
    "_rg6_FillPSDResourceManagerFromSource", "_rg6_GetPSDResource", "_rg6_SetPSDOutputResourceBlock",
    "_rg6_ExportPSDResourceBlock", "_rg6_EXIFCreateReaderFromByteArray", "_rg6_EXIFCreateWriter",
    "_rg6_EXIFCopyTagsToWriter", "_rg6_EXIFWriteTags", "_rg6_EXIFDestroyWriter",
    "_rg6_FillPSDResourceManagerFromByteArray", "_rg6_AddPSDResource", "_rg6_RemovePSDResource",
    "_rg6_AddJPGOutputMarker", "_rg6_EXIFWriterAddTag", "_rg6_AddPNGOutputText", "_rg6_GetPNGInputTextCount",
    "_rg6_GetPNGInputText", "_rg6_ReplaceJPGOutputMarker",
    // beyond those: the held JPEG markers' XMP and Photoshop resources
    "_rg6_GetJPGInputMarkerCount", "_rg6_GetJPGInputMarker",
    // whether the JPEG read last was damaged (its missing rows filled in)
    "_rg6_GetJPGInputDamage",
    // the error a reader recorded, also when it handed back what it read
    "_rg6_GetLastError",
    // a TIFF's first directory read where it points
    "_rg6_Read", "_rg6_GetSize"};
constexpr int kImagingNameCount = int(sizeof kImagingNames / sizeof kImagingNames[0]);
void* gImagingFunctions[kImagingNameCount] = {};

using InitNegafoldFn = int32_t(__cdecl*)();
InitNegafoldFn gInitNegafold = nullptr;

// Readers return their images in blocks of the C heap, so that an image can
// become a numbered array's memory and be freed with it.
void* RG_CALL LibraryAlloc(uint32_t size, RGUserValue) { return std::malloc(size ? size : 1); }
void* RG_CALL LibraryRealloc(void* block, uint32_t size, RGUserValue) { return std::realloc(block, size ? size : 1); }
RGBOOL RG_CALL LibraryFree(void* block, RGUserValue) {
  std::free(block);
  return 1;
}

void FreeBlock(KeptBlock& b) {
  if (b.data) GlobalFree(b.data);
  if (b.name) GlobalFree(b.name);
  b = KeptBlock{};
}

}  // namespace

KeptMetadata gKept{};
ResolutionRecord gResolution{72.0, 72.0, 2};
ProfileResource gBuiltinProfiles[3]{};
ConvertRawFn gConvertRaw = nullptr;

RGBOOL RG_CALL LibraryProgress(uint32_t done, uint32_t total, RGUserValue) {
  if (total) UpdateProgress(int32_t(done), int32_t(total));
  return 1;
}

void* ShellAlloc(uint32_t size) { return LibraryAlloc(size, 0); }
void ShellFree(void* block) { LibraryFree(block, 0); }

void* ImagingFunction(const char* name) {
  if (!gImaging) return nullptr;
  for (int i = 0; i < kImagingNameCount; ++i)
    if (std::strcmp(kImagingNames[i], name) == 0) return gImagingFunctions[i];
  return nullptr;
}

void LoadProfileResource(const char* name, ProfileResource* out) {
  *out = ProfileResource{};
  HMODULE module = gShellInstance ? gShellInstance : GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name, "PROFILE");
  if (!found) return;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
  if (!loaded) return;
  out->data = LockResource(loaded);
  out->size = out->data ? size : 0;
  if (!out->data) *out = ProfileResource{};
}

int32_t IsBuiltinProfile(const void* data) {
  if (!data) return 0;
  for (const ProfileResource& p : gBuiltinProfiles)
    if (p.data == data) return 1;
  return 0;
}

int32_t LoadImagingLibrary() {
  if (gImaging) return 1;
  gImaging = LoadLibraryA("Rastergem60.dll");
  if (!gImaging) {
    // Once per run: the preview's every paint asks for the library, and a box
    // per paint would never let the user leave.
    static bool told = false;
    if (!told) ShowInfoBox("Could not load Rastergem60.dll.\n\nPlease reinstall the product.");
    told = true;
    return 0;
  }
  for (int i = 0; i < kImagingNameCount; ++i)
    gImagingFunctions[i] = reinterpret_cast<void*>(GetProcAddress(gImaging, kImagingNames[i]));
  FreeKeptProfile();
  if (auto init = RG(_rg6_Initialize)) init(nullptr);
  if (auto callbacks = RG(_rg6_SetFileReadAllocCallbacks)) callbacks(LibraryAlloc, LibraryRealloc, LibraryFree, 0);
  LoadProfileResource("SRGB.ICM", &gBuiltinProfiles[0]);
  LoadProfileResource("ADOBERGB.ICC", &gBuiltinProfiles[1]);
  LoadProfileResource("PROPHOTORGB.ICM", &gBuiltinProfiles[2]);
  return 1;
}

int32_t LoadRawLibrary() {
  if (gRaw) return 1;
  gRaw = LoadLibraryA("Negafold.dll");
  if (!gRaw) {
    ShowInfoBox("Could not load Negafold.dll.");
    return 0;
  }
  gInitNegafold = reinterpret_cast<InitNegafoldFn>(reinterpret_cast<void*>(GetProcAddress(gRaw, "InitNegafold")));
  gConvertRaw = reinterpret_cast<ConvertRawFn>(reinterpret_cast<void*>(GetProcAddress(gRaw, "ConvertRaw")));
  if (gInitNegafold) gInitNegafold();
  return 1;
}

void UnloadImageLibraries() {
  FreeKeptProfile();
  if (auto exitLibrary = RG(_rg6_Exit)) exitLibrary();
  FreeKeptMetadata();
  gKept.markersHeld = gKept.textsHeld = 0;
  if (gImaging) FreeLibrary(gImaging);
  gImaging = nullptr;
  std::memset(gImagingFunctions, 0, sizeof gImagingFunctions);
  for (ProfileResource& p : gBuiltinProfiles) p = ProfileResource{};
  // Negafold stays loaded until the process ends: unloading it runs its RAW
  // decoder's library destructors, which ended the program here before the
  // settings of the run were written back.
}

void FreeKeptProfile() {
  if (gKept.profile.data && !IsBuiltinProfile(gKept.profile.data)) GlobalFree(gKept.profile.data);
  if (gKept.profile.name) GlobalFree(gKept.profile.name);
  gKept.profile = KeptBlock{};
}
void FreeKeptXmp() { FreeBlock(gKept.xmp); }
void FreeKeptIptc() { FreeBlock(gKept.iptc); }
void FreeKeptResources() { FreeBlock(gKept.resources); }
void FreeKeptExif() { FreeBlock(gKept.exif); }
void FreeKeptXmpIptcResources() {
  FreeKeptXmp();
  FreeKeptIptc();
  FreeKeptResources();
}
void FreeKeptMetadata() {
  FreeKeptXmpIptcResources();
  FreeKeptExif();
}

void ForgetJpegMarkers() {
  if (auto f = RG(_rg6_ClearJPGInputMarkers)) f();
  if (auto f = RG(_rg6_ClearJPGInputText)) f();
  gKept.markersHeld = 0;
}

void ForgetPngTexts() {
  if (auto f = RG(_rg6_ClearPNGInputText)) f();
  gKept.textsHeld = 0;
}

void AddExifHeader() {
  KeptBlock& e = gKept.exif;
  if (!e.data || !e.size) return;
  HGLOBAL copy = GlobalAlloc(GMEM_FIXED, SIZE_T(e.size) + 10);
  if (!copy) return;
  auto* out = static_cast<uint8_t*>(copy);
  static const uint8_t kHeader[10] = {0, 0, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  std::memcpy(out, kHeader, 10);
  std::memcpy(out + 10, e.data, e.size);
  GlobalFree(e.data);
  e.data = copy;
  e.size += 10;
}

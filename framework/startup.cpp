// Framework start-up, import of the host's facts, per-pass geometry and the
// small rectangle and host helpers they use.
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"

#include <cmath>
#include <numbers>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

FilterContext gContext;

static void FillTables(FilterContext& c) {
  for (int i = 0; i < 1024; i += 2) {
    c.sineTable[i] = int32_t(512.0 * std::sin(i * std::numbers::pi / 512.0));
    c.sineTable[i + 1] = int32_t(512.0 * std::sin((i + 1) * std::numbers::pi / 512.0));
  }
  for (int i = 0; i < 512; ++i) c.tangentTable[i] = int32_t(1024.0 * std::tan(i * std::numbers::pi / 512.0));
  // tan(pi/2) has no finite value; the table keeps the one of the step before it, negated.
  c.tangentTable[256] = int32_t(1024.0 * std::tan(-(std::numbers::pi / 2 - std::numbers::pi / 1024)));
}

static void SetPassConstants(FilterContext& c) {
  for (int32_t& v : c.valueLimits) v = 255;
  c.planes = 3;
  c.angleScale = 1024;
  c.halfDiagonal = int32_t(0.5 * std::sqrt(double(c.passWidth) * c.passWidth + double(c.passHeight) * c.passHeight));
  FurtherPassConstants& k = c.passConstants;
  for (int32_t& v : k.limitsA) v = 255;
  k.zeroA = k.zeroB = 0;
  k.limit64 = 255;
  for (int32_t& v : k.limitsB) v = 255;
  k.zeroC = 0;
  k.zeroD = 0;
  k.passWidthCopy = c.passWidth;
  k.passHeightCopy = c.passHeight;
  k.threeA = 3;
  k.zeroE = 0;
  k.zeroF = 0;
  k.angleScale2 = 1024;
  k.halfDiagonal2 = c.halfDiagonal;
  k.zeroG = 0;
  k.threeB = 3;
  k.zeroH = k.zeroI = 0;
  k.zeroJ = 0;
  k.one = 1;
  k.one64 = 1;
}

#if VM_PLUGIN_BUILD
static void CopyValuesIntoCache() {
  ParameterBlock* p = gParams;
  if (!p) return;
  for (int32_t n = 0; n < kControlCount; ++n) gContext.valueCache[n] = p->controls[n].value;
}
#endif

void InitFrameworkGlobals() {
  FilterContext& c = gContext;
  FillTables(c);

  c.roundingConstant = 0.49999999999999;
  c.inverseAngleScale = 512.0 / std::numbers::pi;
  c.one = 1.0f;
  c.roundingModeWords[0] = 0x173F;
  c.roundingModeWords[1] = 0x1B3F;
  c.roundingModeWords[2] = 0x133F;
  c.roundingModeWords[3] = 0x1F3F;

  for (auto& t : c.filterTexts) t[0] = 0;
  c.moduleFolder[0] = 0;
  std::memset(&c.savedBlock, 0, sizeof c.savedBlock);
  std::memset(&c.product, 0, sizeof c.product);

#if VM_PLUGIN_BUILD
  const int32_t mode = gStuff ? gStuff->imageMode : 0;
  InstallPixelAccessors(mode >= 10 && mode <= 15);
  SetPixelPlanes(mode, gStuff ? gStuff->planes : 3);
#endif

  SetPassConstants(c);
  c.eventSide = 1;
  c.dialogShown = 0;
  c.scriptedValuesPresent = 0;

  std::srand(1);
  std::memset(c.imageCache, 0, sizeof c.imageCache);

#if VM_PLUGIN_BUILD
  CopyValuesIntoCache();
#endif
}

// The host's four-byte colour, masked to what the image mode uses.
static uint32_t PackModeColour(const uint8_t bytes[4], int32_t mode) {
  const uint32_t whole = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24;
  switch (mode) {
    case 0: case 1: case 2: case 10:
      return whole & 0xFF;
    case 3: case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 14: case 15:
      return whole & 0xFFFFFF;
    default:
      return whole;
  }
}

static uint32_t PackRgbHighBytes(const RGBColor& c) {
  return uint32_t(c.red >> 8) | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8) << 16;
}

static double FixedToDouble(Fixed v) { return double(v >> 16) + double(v & 0xFFFF) / 65536.0; }

static void ReadModuleFolder(char* out, size_t size) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ReadModuleFolder), &module);
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  out[0] = 0;
  if (n == 0 || n >= MAX_PATH) return;
  char* slash = std::strrchr(path, '\\');
  if (!slash || size_t(slash - path) + 2 > size) return;
  slash[1] = 0;
  std::strcpy(out, path);
}

void ImportHostRecord() {
  FilterContext& c = gContext;
  ParameterBlock* p = gParams;
  FilterRecord* s = gStuff;
  if (!p || !s) return;

  c.bandedFlag = (p->flags & FlagBandedFinalPass) ? 1 : 0;
  c.hostSerial = s->serialNumber;
  c.queryFlag = p->queryForParameters;
  c.scriptedValuesPresent = 0;

  c.maxSpace = s->maxSpace;
  c.bufferSpace = s->bufferSpace;
  c.isFloating = s->isFloating;
  c.haveMask = s->haveMask;
  c.autoMask = s->autoMask;

  c.backgroundColour = PackModeColour(s->backColor, s->imageMode);
  c.foregroundColour = PackModeColour(s->foreColor, s->imageMode);
  c.backgroundRgb = PackRgbHighBytes(s->background);
  c.foregroundRgb = PackRgbHighBytes(s->foreground);
  c.hostSignature = s->hostSig;
  c.platformData = s->platformData;
  c.horizontalResolution = FixedToDouble(s->imageHRes);
  c.verticalResolution = FixedToDouble(s->imageVRes);
  c.imageMode = s->imageMode;
  c.filterCase = s->filterCase;
  c.samplingSupport = s->samplingSupport;
  c.zValue = 0;

  c.enlargement = 1;
  c.panMultiplier = 1;

  std::memcpy(c.savedIntegers, p->savedIntegers, sizeof c.savedIntegers);
  std::memcpy(c.savedIntegers8to10, p->savedIntegers + 8, sizeof c.savedIntegers8to10);
  std::memcpy(&c.product, &p->savedProductState, sizeof c.product);
  for (int i = 0; i < kSavedMetadataTexts; ++i) {
    std::memcpy(c.filterTexts[i], p->savedMetadataTexts[i], 256);
    c.filterTexts[i][255] = 0;
  }
  c.savedBlock = p->savedBlock;

  ReadModuleFolder(c.moduleFolder, sizeof c.moduleFolder);

  ClearArrayTables();
  ClearFontSlots();
}

void PrepareRenderPass(int32_t s, int32_t t) {
  FilterContext& c = gContext;
  if (c.dialogShown) {
    c.outputRect = GetOutRect();
    c.outputRows = c.outputRect.bottom - c.outputRect.top;
    c.outputColumns = c.outputRect.right - c.outputRect.left;
  } else {
    c.outputRows = GetArrayDim(t, 1);
    c.outputColumns = GetArrayDim(t, 0);
  }

  c.sourcePlanes = c.sourcePlanes2 = GetArrayDim(s, 2);
  c.targetPlanes = GetArrayDim(t, 2);
  c.sourceRowBytes = GetArrayDim(s, 3) * GetArrayDim(s, 0) * GetArrayDim(s, 2);
  c.targetRowBytes = GetArrayDim(t, 3) * GetArrayDim(t, 0) * GetArrayDim(t, 2);

  if (c.dialogShown) {
    VRect scaled = GetFilterRect();
    c.filterRect = scaled;
    if (c.zoom == kZoomFit) {
      int32_t factor = 1;
      ComputeFitZoom(scaled, gGlobals->previewRect, &factor);
      c.zoom = factor;
    }
    if (c.zoom >= 1) ScaleRect(scaled, 1, c.zoom);
    const VRect in = GetInRect();
    c.inputRect = in;
    c.renderLeft = in.left - scaled.left;
    c.renderTop = in.top - scaled.top;
    c.passWidth = scaled.right - scaled.left;
    c.passHeight = scaled.bottom - scaled.top;
  } else {
    c.renderLeft = 0;
    c.renderTop = 0;
    c.passWidth = GetArrayDim(s, 0);
    c.passHeight = GetArrayDim(s, 1);
  }

  if (gStuff) {
    gStuff->inData = GetArrayPointer(s);
    gStuff->outData = GetArrayPointer(t);
  }

  SetPassConstants(c);
  c.dialogWindow = gDialogWindow;

  c.renderRight = c.renderLeft + c.outputColumns;
  c.renderBottom = c.renderTop + c.outputRows;
  c.areaLeft = c.renderLeft;
  c.areaTop = c.renderTop;
  std::memset(c.scratch, 0, sizeof c.scratch);
  c.savedIntegers8to10[0] = 0;
}

static VRect FromRect16(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }
static Rect16 ToRect16(const VRect& r) {
  return Rect16{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

VRect GetFilterRect() {
  if (!gStuff) return VRect{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->filterRect32;
  return FromRect16(gStuff->filterRect);
}

VRect GetInRect() {
  if (!gStuff) return VRect{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->inRect32;
  return FromRect16(gStuff->inRect);
}

VRect GetOutRect() {
  if (!gStuff) return VRect{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->outRect32;
  return FromRect16(gStuff->outRect);
}

void SetInRect(const VRect& r) {
  if (!gStuff) return;
  if (BigDocumentStruct* big = gStuff->bigDocumentData) {
    big->inRect32 = r;
    big->PluginUsing32BitCoordinates = 1;
  } else {
    gStuff->inRect = ToRect16(r);
  }
}

void SetOutRect(const VRect& r) {
  if (!gStuff) return;
  if (BigDocumentStruct* big = gStuff->bigDocumentData) {
    big->outRect32 = r;
    big->PluginUsing32BitCoordinates = 1;
  } else {
    gStuff->outRect = ToRect16(r);
  }
}

void ScaleRect(VRect& r, int32_t num, int32_t den) {
  if (den == 0) return;
  auto up = [&](int32_t v) { return int32_t((int64_t(num) * v - 1 + den) / den); };
  auto down = [&](int32_t v) { return int32_t(int64_t(num) * v / den); };
  r.top = up(r.top);
  r.left = up(r.left);
  r.bottom = down(r.bottom);
  r.right = down(r.right);
}

void InsetRect16(Rect16& r, int32_t dx, int32_t dy) {
  r.left = int16_t(r.left + dx);
  r.top = int16_t(r.top + dy);
  r.right = int16_t(r.right - dx);
  r.bottom = int16_t(r.bottom - dy);
}

// Looks for name in each folder of a ';'-separated list; true with the full path.
static bool FindInFolders(const char* folders, const char* name, char* out, size_t outSize) {
  const size_t nameLength = std::strlen(name);
  for (const char* p = folders; *p;) {
    const char* end = std::strchr(p, ';');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    if (length > 0 && length + 1 + nameLength < outSize) {
      std::memcpy(out, p, length);
      size_t at = length;
      if (out[at - 1] != '\\' && out[at - 1] != '/') out[at++] = '\\';
      std::memcpy(out + at, name, nameLength + 1);
      const DWORD attributes = GetFileAttributesA(out);
      if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    }
    if (!end) break;
    p = end + 1;
  }
  return false;
}

const char* FindImageFile(const char* name) {
  static char found[MAX_PATH];
  if (!name || !*name) return name;
  for (const char* variable : {"PATH", "KD_PATH"}) {
    const DWORD size = GetEnvironmentVariableA(variable, nullptr, 0);
    if (size == 0) continue;
    char* folders = static_cast<char*>(std::malloc(size));
    if (!folders) continue;
    const DWORD got = GetEnvironmentVariableA(variable, folders, size);
    const bool hit = got > 0 && got < size && FindInFolders(folders, name, found, sizeof found);
    std::free(folders);
    if (hit) return found;
  }
  return name;
}

intptr_t GetHostProperty(uint32_t propertyCode, intptr_t defaultValue) {
#if VM_PLUGIN_BUILD
  if (!gStuff || !gStuff->propertyProcs || !gStuff->propertyProcs->getPropertyProc) return defaultValue;
  intptr_t value = 0;
  if (gStuff->propertyProcs->getPropertyProc(MakeOSType('8', 'B', 'I', 'M'), propertyCode, 0, &value, nullptr) != 0)
    return defaultValue;
  return value;
#else
  return defaultValue;
#endif
}

int32_t HostNeedsOwnMasking() {
  const uint32_t sig = gContext.hostSignature;
  if (sig == MakeOSType('P', 'S', 'P', 'I') || sig == MakeOSType('D', 'A', 'D', '6') ||
      sig == MakeOSType('U', 'P', '2', '0') || sig == 5573004)
    return 1;
  if (sig == MakeOSType('8', 'B', 'I', 'M')) {
    char path[MAX_PATH + 1];
    return GetCurrentImagePath(path) ? 1 : 0;
  }
  return 0;
}

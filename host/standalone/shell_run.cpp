// The standalone program's run: the command line, the shell settings, the host
// record the shell builds in place of a plug-in host, and the session from the
// first image to the teardown.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "host/standalone/ShellImages.h"
#include "framework/Settings.h"
#include "framework/Sampling.h"
#include "framework/PixelAccess.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Noirvane's and Tintvane's values until a product installs its own.
int32_t ProductBindings[kBindCount] = {338, 129, 92, 26, 98, 141, 340, 357, 8, 311, 337, 39, 90, 91};
ShellSettings gShellSettings;
HINSTANCE gShellInstance = nullptr;
FilterRecord* gShellRecord = nullptr;

void SetProductBindings(const int32_t table[kBindCount]) {
  if (table) std::memcpy(ProductBindings, table, sizeof ProductBindings);
  gProductBinding.zoomList = ProductBindings[kBindZoomList];
  gProductBinding.zoomListFitIndex = ProductBindings[kBindZoomFit];
  gProductBinding.panelTab = ProductBindings[kBindPanelTab];
  gProductBinding.zoomInButton = ProductBindings[kBindBeforeOpen];
  gProductBinding.helpButton = ProductBindings[kBindManualButton];
}

void ResetShellSettings(ShellSettings& s) {
  std::memset(&s, 0, sizeof s);
  s.batchQuality = 100;
  std::strcpy(s.batchSuffix, "_processed");
  s.filterIndividual = 1;
  s.rawSizePreview = 1;
  s.rawLook = 1;
  s.colorIntent = 2;
  s.colorBPC = 1;
}

namespace {

void ReadDword(uint32_t& value, const char* name) {
  uint32_t v = 0;
  if (ReadRegistryDword(&v, "%s", name) == 0) value = v;
}

// A string value replaces the default only when it was read whole.
void ReadString(char* value, uint32_t size, const char* name) {
  char buffer[261] = {};
  if (ReadRegistryString(buffer, size, "%s", name) == 0) {
    std::memcpy(value, buffer, size);
    value[size - 1] = 0;
  }
}

}  // namespace

void ReadShellSettings() {
  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", kShellRegistryKey);
  ShellSettings& s = gShellSettings;
  ResetShellSettings(s);
  ReadDword(s.batchFormat, "batchFormat");
  ReadDword(s.batchQuality, "batchQuality");
  ReadDword(s.batchCodec, "batchCodec");
  ReadDword(s.batch8bit, "batch8bit");
  ReadDword(s.batchSRGB, "batchSRGB");
  ReadDword(s.batchNoMeta, "batchNoMeta");
  ReadString(s.batchFolder, sizeof s.batchFolder - 1, "batchFolder");
  ReadDword(s.batchUseSource, "batchUseSource");
  ReadString(s.batchSuffix, sizeof s.batchSuffix - 1, "batchSuffix");
  ReadDword(s.batchNoEffect, "batchNoEffect");
  ReadDword(s.filterIndividual, "filterIndividual");
  ReadDword(s.rawSizePreview, "rawSizePreview");
  ReadDword(s.rawSizeOutput, "rawSizeOutput");
  ReadDword(s.rawLook, "rawLook");
  ReadDword(s.rawWhiteBalance, "rawWhiteBalance");
  ReadDword(s.rawColorSpace, "rawColorSpace");
  ReadDword(s.rawFourColor, "rawFourColor");
  ReadDword(s.rawDontDisplay, "rawDontDisplay");
  ReadDword(s.colorManagementOff, "colorManagementOff");
  ReadDword(s.colorMonitorProfile, "colorMonitorProfile");
  ReadDword(s.colorIntent, "colorIntent");
  ReadDword(s.colorBPC, "colorBPC");
  // Values that would index past the tables the shell keeps fall back too.
  if (s.batchFormat > 3) s.batchFormat = 0;
  if (s.batchQuality < 1 || s.batchQuality > 100) s.batchQuality = 100;
  if (s.colorIntent > 3) s.colorIntent = 2;
  if (s.rawColorSpace > 2) s.rawColorSpace = 0;
  if (s.rawSizePreview > 2) s.rawSizePreview = 1;
  if (s.rawSizeOutput > 2) s.rawSizeOutput = 0;
  if (!IsValidBatchSuffix(s.batchSuffix)) std::strcpy(s.batchSuffix, "_processed");
  colorManagementOff = int32_t(s.colorManagementOff);
  ReadString(s.openFolder, sizeof s.openFolder - 1, "openFolder");
  for (int i = 0; i < kRecentFileCount; ++i) {
    s.recent[i][0] = 0;
    char name[8];
    std::snprintf(name, sizeof name, "MRU%d", i);
    ReadString(s.recent[i], sizeof s.recent[i] - 1, name);
  }
  CreateImageTables(gImageCount > 0 ? gImageCount : 1);
}

void WriteBatchSettings() {
  const ShellSettings& s = gShellSettings;
  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", kShellRegistryKey);
  WriteRegistryDword(s.batchFormat, "batchFormat");
  WriteRegistryDword(s.batchQuality, "batchQuality");
  WriteRegistryDword(s.batchCodec, "batchCodec");
  WriteRegistryDword(s.batch8bit, "batch8bit");
  WriteRegistryDword(s.batchSRGB, "batchSRGB");
  WriteRegistryDword(s.batchNoMeta, "batchNoMeta");
  WriteRegistryString(s.batchFolder, "batchFolder");
  WriteRegistryDword(s.batchUseSource, "batchUseSource");
  WriteRegistryString(s.batchSuffix, "batchSuffix");
  WriteRegistryDword(s.batchNoEffect, "batchNoEffect");
}

void FreeFileList() {
  std::free(gImagePaths);
  gImagePaths = nullptr;
  gImageCount = 0;
  gCurrentImage = 0;
}

int32_t ParseCommandLine(const char* line) {
  FreeFileList();
  if (!line) return 0;
  const size_t length = std::strlen(line);
  for (size_t at = 0; at < length;) {
    size_t begin = at, end;
    if (line[at] == '"') {
      begin = at + 1;
      const char* close = std::strchr(line + begin, '"');
      end = close ? size_t(close - line) : length;
      // The character after the closing quote is the separator.
      at = close ? end + 2 : length;
    } else {
      const char* blank = std::strchr(line + at, ' ');
      end = blank ? size_t(blank - line) : length;
      at = end + 1;
    }
    // Blanks in a row or empty quotes name no file: nothing to open.
    if (end <= begin) continue;
    auto* grown = static_cast<char(*)[kImagePathLength]>(
        std::realloc(gImagePaths, size_t(gImageCount + 1) * kImagePathLength));
    if (!grown) break;
    gImagePaths = grown;
    const size_t n = end - begin < kImagePathLength - 1 ? end - begin : kImagePathLength - 1;
    std::memcpy(gImagePaths[gImageCount], line + begin, n);
    gImagePaths[gImageCount][n] = 0;
    ++gImageCount;
  }
  gCurrentImage = 0;
  return gImageCount;
}

void FillHostFromImage() {
  if (!gArrayData[kArrayFullSource] || !gShellRecord) return;
  FilterRecord& s = *gShellRecord;
  FilterContext& c = gContext;
  const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
  const bool wide = gArrayElementBytes[kArrayFullSource] == 2;
  s.imageMode = wide ? 11 : 3;
  s.depth = wide ? 16 : 8;
  c.imageMode = s.imageMode;
  if (BigDocumentStruct* big = s.bigDocumentData) {
    big->imageSize32 = VPoint{h, w};
    big->wholeSize32 = VPoint{h, w};
    big->filterRect32 = VRect{0, 0, h, w};
  }
  c.hostImageWidth = w, c.hostImageHeight = h;
  c.wholeSize[0] = w, c.wholeSize[1] = h;
  c.filterRect = VRect{0, 0, h, w};
  c.imageWidth = w, c.imageHeight = h;
  s.planes = 3;
  c.planes = 3;
  c.horizontalResolution = double(s.imageHRes) / 65536.0;
  c.verticalResolution = double(s.imageVRes) / 65536.0;
  if (c.horizontalResolution == 1.0) c.horizontalResolution = c.verticalResolution = 300.0;
  InstallPixelAccessors(c.imageMode >= 10 && c.imageMode <= 15);
  SetPixelPlanes(c.imageMode, 3);
  FreeArray(ProductBindings[kBindNavigatorArray]);
  if (GetControlValue(ProductBindings[kBindPanelTab]) == 1) {
    MakeControlThumbnail(ProductBindings[kBindNavigator], ProductBindings[kBindNavigatorArray]);
    DrawNavigator(ProductBindings[kBindNavigator], ProductBindings[kBindNavigatorArray]);
  }
}

int32_t RunStandaloneSession() {
  PluginGlobals globals{};
  FilterRecord record{};
  BigDocumentStruct big{};
  PluginGlobals* const savedGlobals = gGlobals;
  FilterRecord* const savedStuff = gStuff;
  gGlobals = &globals;
  gStuff = &record;
  globals.stuff = &record;
  gShellRecord = &record;
  record.imageMode = 3;
  record.bigDocumentData = &big;

  // The block lives until the program ends: the shell never frees it.
  AllocParameterBlock();
  if (!gParams) {
    ShowErrorBox("Not enough memory to process the image.");
    gGlobals = savedGlobals, gStuff = savedStuff, gShellRecord = nullptr;
    return 1;
  }
  InitFrameworkGlobals();
  ImportHostRecord();
  gContext.dialogShown = 1;
  globals.result = 0;
  gParams->skinApplied = 0;
  gParams->skinPaletteIndex = -1;
  ClearArrayTables();

  ReadShellSettings();

  gNewImageOpened = 0;
  const bool lr = gShellEdition == ShellEditionLR;
  // Each edition keeps its own look: "skinLR.ini" beside the ST edition's "skinST.ini".
  SetSkinFileEdition(lr ? 1 : 0);
  if (lr && gImageCount == 0) ShowErrorBox("Please run this filter from Lightroom\nor by dragging image files on its icon!");
  while (gImageCount > 0) {
    if (gCurrentImage >= gImageCount) gCurrentImage = 0;
    char path[kImagePathLength];
    std::memcpy(path, gImagePaths[gCurrentImage], sizeof path);
    if (OpenImage(path, 0, 1, 0)) {
      FillHostFromImage();
      gNewImageOpened = 1;
      break;
    }
    ShowErrorBox("Unable to open the file\n%s", path);
    CloseImage(gCurrentImage, 0);
  }
  if (!kShellKeepsRecords && IsImageLoaded() && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();

  // The LR edition edits handed-over files only: without one there is no dialog.
  if (!lr || IsImageLoaded()) RunFilterDialog(&globals);

  for (int32_t slot = 0; slot < kArraySlotCount; ++slot) FreeArray(slot);
  UnloadImageLibraries();
  UnloadLcms();
  FreeImageTables();
  for (HFONT& font : gFontSlots)
    if (font) DeleteObject(font), font = nullptr;

  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", kShellRegistryKey);
  WriteRegistryDword(gShellSettings.filterIndividual, "filterIndividual");
  WriteRegistryString(gShellSettings.openFolder, "openFolder");
  for (int i = 0; i < kRecentFileCount; ++i)
    if (gShellSettings.recent[i][0]) WriteRegistryString(gShellSettings.recent[i], "MRU%d", i);

  gGlobals = savedGlobals;
  gStuff = savedStuff;
  gShellRecord = nullptr;
  return 1;
}

int32_t ShellMain(HINSTANCE instance, const char* commandLine, const ProductEntryPoints* entries,
                  const int32_t bindings[kBindCount]) {
  gShellInstance = instance;
  SetProductEntryPoints(entries);
  SetProductBindings(bindings);
  gBatch = BatchState{};
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
  gCurrentPath[0] = 0;
  gOutputPath[0] = 0;
  gOutputPass = 0;
  gNewImageOpened = 0;
  if (commandLine && *commandLine) ParseCommandLine(commandLine);
  try {
    RunStandaloneSession();
  } catch (...) {
    ShowErrorBox("Sorry, a framework error occured.");
  }
  return 0;
}

// The one step routine of every load and every full-size render-and-save, with
// its progress texts, sample conversions and the batch's time estimate.
#include "host/standalone/ShellCore.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellProduct.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

char gCurrentPath[kShellPathSize] = "";
char gOutputPath[512] = "";
int32_t gSaveFormat = -1;
int32_t gShellBusy = 0;
int32_t gShellWriteRefused = 0;
int32_t gRemainingSeconds = 0;
uint32_t gBatchStartTime = 0;

namespace {

const char* FileName(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// The step's text: the file name for one image, "Image i of n" for several,
// with the remaining time from the second image on.
void WriteStepText(const char* english1, const char* german1, const char* englishN, const char* germanN,
                   const char* path) {
  const bool german = ShellLanguage() == 1;
  char text[512];
  if (gBatch.fileCount < 2) {
    std::snprintf(text, sizeof text, "%s%s", german ? german1 : english1, path ? FileName(path) : "");
  } else {
    std::snprintf(text, sizeof text, german ? germanN : englishN, gBatch.fileNumber, gBatch.fileCount);
    if (gBatch.fileNumber > 1) {
      char withTime[600];
      std::snprintf(withTime, sizeof withTime, german ? "%s (%d Sek. werden ben\xF6tigt)" : "%s (%d sec. remaining)",
                    text, gRemainingSeconds);
      std::snprintf(text, sizeof text, "%s", withTime);
    }
  }
  SetProgressText(text);
}

void ReportDone() {
  if (gBatch.progressVisible) UpdateProgress(100, 100);
}

}  // namespace

void ShowOutOfMemory() {
  ShowErrorBox(ShellLanguage() == 1 ? "Nicht gen\xFCgend Speicher, um das Bild zu bearbeiten."
                                    : "Not enough memory to process the image.");
}

void RenderFullSize() {
  if (!gArrayData[kArrayFullSource]) return;
  CallUserCode(SelectorBeforeRender, &gContext);
  if (!CopyArray(kArrayFullSource, kArrayFullResult)) {
    ShowOutOfMemory();
    return;
  }
  const int32_t zoom = gContext.zoom;
  gContext.zoom = 1;
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.bandedFlag = 0;
  CallUserCode(SelectorRender, &gContext);
  CallUserCode(SelectorAfterRender, &gContext);
  gContext.zoom = zoom;
}

int32_t RunImageStep(int32_t mode) {
  if (mode == kStepLoad) {
    gShellBusy = gBatch.running = 1;
    WriteStepText("Opening ", "\xD6""ffne ", "Image %d of %d: Opening", "Bild %d von %d: \xD6""ffnen", gCurrentPath);
    PumpProgressMessages();
    for (char* c = gCurrentPath; *c; ++c) *c = char(std::tolower(static_cast<unsigned char>(*c)));
    const int32_t ok = ReadImageFile(kArrayFullSource, gCurrentPath, 0);
    if (ok) ReportDone();
    if (ok && gArrayElementBytes[kArrayFullSource] == 2) HalveArray16(kArrayFullSource);
    PumpProgressMessages();
    gShellBusy = gBatch.running = 0;
    return ok;
  }
  if (mode != kStepRenderSave) return 0;

  // A file made read-only (by the user or a photo manager) is left as it is,
  // and the user learns why before any rendering is spent on it.
  gShellWriteRefused = 0;
  if (IsReadOnlyFile(gOutputPath)) {
    gShellWriteRefused = 1;
    ShowErrorBox(GetShellMessage(20), gOutputPath);
    return 0;
  }
  const ShellSettings& s = gShellSettings;
  gShellBusy = gBatch.running = 1;
  int32_t result = kArrayFullSource;
  bool expanded = false;
  if (!s.batchNoEffect) {
    ++gBatch.stepNumber;
    WriteStepText("Rendering ", "Berechnen ", "Image %d of %d: Rendering", "Bild %d von %d: Berechnen", nullptr);
    PumpProgressMessages();
    PumpMessages();
    RenderFullSize();
    // A render cut short (an abort, or a fault caught in it) leaves a partial
    // result: nothing is written, and the file there stays as it was.
    if (gGlobals->result != 0) {
      SetProgressText("");
      gShellBusy = gBatch.running = 0;
      if (!kShellKeepsRecords && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
      return 0;
    }
    if (gArrayElementBytes[kArrayFullResult] == 2 && !s.batch8bit && gSaveFormat != kSaveJpeg) {
      ExpandArray16(kArrayFullResult);
      expanded = true;
    }
    if (gBatch.progressVisible) UpdateProgress(0, 100);
    PumpProgressMessages();
    result = kArrayFullResult;
    if (gShellProduct.WriteLoggedSettings) gShellProduct.WriteLoggedSettings();
  }
  ++gBatch.stepNumber;
  WriteStepText("Saving ", "Speichere ", "Image %d of %d: Saving", "Bild %d von %d: Speichern", gOutputPath);

  const bool reduce = (s.batch8bit || gSaveFormat == kSaveJpeg) && gArrayData[result] && gArrayElementBytes[result] == 2;
  if (reduce) {
    if (result == kArrayFullResult) {
      if (AllocArray(kArrayPaintScratch8, gArrayXSize[result], gArrayYSize[result], gArrayPlanes[result], 1) &&
          ConvertArray16To8(result, kArrayPaintScratch8)) {
        SwapArrays(kArrayPaintScratch8, kArrayFullResult);
      }
      FreeArray(kArrayPaintScratch8);
    } else {
      if (AllocArray(kArrayFullResult, gArrayXSize[result], gArrayYSize[result], gArrayPlanes[result], 1) &&
          ConvertArray16To8(kArrayFullSource, kArrayFullResult))
        result = kArrayFullResult;
    }
  } else if (result == kArrayFullSource && gArrayElementBytes[result] == 2) {
    // Unrendered 16-bit samples go out on the full scale too, from a copy.
    if (CopyArray(kArrayFullSource, kArrayFullResult)) {
      ExpandArray16(kArrayFullResult);
      result = kArrayFullResult;
      expanded = true;
    }
  }
  (void)expanded;

  int32_t toSrgb = 0;
  if (s.batchSRGB && gKept.profile.data && !IsImageProfileSrgb() && gArrayData[result]) {
    toSrgb = ConvertToWorkingSpaceWithSettings(gArrayData[result], nullptr,
                                               gArrayXSize[result] * gArrayYSize[result],
                                               8 * gArrayElementBytes[result]);
  }
  const int32_t quality = gSaveFormat == kSaveJpeg ? int32_t(s.batchQuality)
                          : gSaveFormat == kSaveTiff ? int32_t(s.batchCodec) : 0;
  const int32_t written = WriteImageFile(result, gOutputPath, gSaveFormat, quality, toSrgb, int32_t(s.batchNoMeta));

  PumpProgressMessages();
  if (gBatch.fileCount > 1) {
    const int64_t begun = int64_t(gBatch.fileNumber - 1) * gBatch.stepsPerFile + gBatch.stepNumber;
    const int64_t all = int64_t(gBatch.fileCount) * gBatch.stepsPerFile;
    const int64_t elapsed = int64_t(uint32_t(clock()) - gBatchStartTime);
    if (begun > 0) gRemainingSeconds = int32_t(((all - begun) * elapsed / begun) / 1000);
  }
  SetProgressText("");
  gShellBusy = gBatch.running = 0;
  // The full-size pass left the 256-control products' intermediates at its own
  // scale; the preview after a save builds them afresh.
  if (!kShellKeepsRecords && !s.batchNoEffect && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
  return written;
}

// The LR edition's OK: every handed-over file is rendered with its own
// settings and written back in place, in the format its name calls for.
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Framework.h"
#include "framework/Preview.h"
#include "framework/Text.h"
#include "framework/widgets/Navigator.h"

#include <cstring>
#include <ctime>

void ProcessHandedOverFiles() {
  if (!gArrayData[kArrayFullSource] || gImageCount < 1) return;
  const int32_t zoomList = ProductBindings[kBindZoomList];
  if (zoomList >= 0) {
    SetControlValue(zoomList, ProductBindings[kBindZoomFit]);
    FireEvent(zoomList, EventChange, -1);
  }
  const ShellSettings& s = gShellSettings;
  gSaveFormat = kSaveFromPath;
  gContext.dialogShown = 0;
  gOutputPass = 1;
  ShowProgressDialog(1);
  gBatchStartTime = uint32_t(clock());
  gRemainingSeconds = 0;
  if (!kShellKeepsRecords && gShellProduct.InitImageSettings) gShellProduct.InitImageSettings();
  int32_t failures = 0;
  const int32_t current = gCurrentImage;
  for (int32_t i = 0; i < gImageCount; ++i) {
    gBatch.fileCount = gImageCount;
    gBatch.fileNumber = i + 1;
    gBatch.stepNumber = 1;
    gBatch.stepsPerFile = s.batchNoEffect ? 2 : 3;
    SetControlValue(kShellImageList, i);
    char source[kImagePathLength];
    std::memcpy(source, gImagePaths[i], sizeof source);
    const bool firstAsIs =
        i == 0 && current == 0 && !(IsRawFile(source) && gRawSizeInUse != int32_t(s.rawSizeOutput));
    if (!firstAsIs && !OpenImage(source, 1, 0, 0)) {
      ++failures;
      continue;
    }
    if (!s.batchNoEffect && !firstAsIs) {
      FillHostFromImage();
      RestoreImageSettings(i);
      gContext.zoom = kZoomFit;
      RecomputePreview();
      FreeArray(kArrayPreviewResult);
      gContext.dialogShown = 1;
      DoControlAction(ActionPreview);
      gContext.dialogShown = 0;
    }
    if (!kShellKeepsRecords && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
    // Each file goes back to its own path; the writer replaces it only after a complete write.
    std::memset(gOutputPath, 0, sizeof gOutputPath);
    std::memcpy(gOutputPath, source, std::strlen(source));
    if (!RunImageStep(kStepRenderSave)) ++failures;
  }
  CloseProgressDialog();
  if (failures) ShowErrorBox(GetShellMessage(4), failures);
  gOutputPass = 0;
  gContext.dialogShown = 1;
  FreeArray(kArrayFullResult);
  gGlobals->result = 0;
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
  gCurrentImage = current;
}

// The LR edition's OK: every handed-over file is rendered with its own
// settings and written back in place, in the format its name calls for.
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Framework.h"
#include "framework/Text.h"

void ProcessHandedOverFiles() {
  if (!gArrayData[kArrayFullSource] || gImageCount < 1) return;
  const int32_t zoomList = ProductBindings[kBindZoomList];
  if (zoomList >= 0) {
    SetControlValue(zoomList, ProductBindings[kBindZoomFit]);
    FireEvent(zoomList, EventChange, -1);
  }
  const int32_t current = gCurrentImage;
  const int32_t failures = ProcessBatch(1);
  CloseProgressDialog();
  if (failures) ShowErrorBox(GetShellMessage(4), failures);
  gOutputPass = 0;
  gContext.dialogShown = 1;
  FreeArray(kArrayFullResult);
  gGlobals->result = 0;
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
  gCurrentImage = current;
}

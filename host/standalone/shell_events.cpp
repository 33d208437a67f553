// The shell's turn at the dialog's events: the relabelled OK ("Save As...")
// saves the current image instead of closing the dialog.
#include "host/standalone/ShellServices.h"
#include "host/standalone/ShellCore.h"
#include "framework/Arrays.h"
#include "framework/FrameworkConfig.h"

int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force) {
  if (control == kCtlOk && eventCode == EventChange) {
    SaveImageAs();
    return 1;
  }
  return 0;
}

// The opened image is the full-size source array.
int32_t IsImageLoaded() { return GetArrayPointer(kArrayFullSource) != nullptr; }

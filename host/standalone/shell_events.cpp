// The shell's turn at the dialog's events. The shell's own controls do not
// exist yet, so nothing is consumed.
#include "host/standalone/ShellServices.h"
#include "framework/Arrays.h"

int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force) {
  return 0;
}

// The opened image is the full-size source array.
int32_t IsImageLoaded() { return GetArrayPointer(kArrayFullSource) != nullptr; }

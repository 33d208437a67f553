// The shell's turn at the dialog's events. The shell's own controls do not
// exist yet, so nothing is consumed.
#include "host/standalone/ShellServices.h"

int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force) {
  return 0;
}

int32_t IsImageLoaded() { return 0; }

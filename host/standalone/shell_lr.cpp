// The LR edition's OK: every handed-over file is rendered with its own
// settings and written back in place, in the format its name calls for.
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#include "framework/Arrays.h"

void ProcessHandedOverFiles() {
  if (gArrayData[kArrayFullSource] && gImageCount > 0) ProcessListedImages(1);
}

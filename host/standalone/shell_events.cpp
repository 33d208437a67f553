// Whether the shell holds an image (the hook itself is in shell_controls.cpp).
#include "host/standalone/ShellServices.h"
#include "framework/Arrays.h"

// The opened image is the full-size source array.
int32_t IsImageLoaded() { return GetArrayPointer(kArrayFullSource) != nullptr; }

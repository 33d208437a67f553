// Settings files and registry access: the current image's path.
#include "framework/Framework.h"
#include "framework/Settings.h"

#include <cstring>

#if VM_PLUGIN_BUILD

int32_t GetCurrentImagePath(char* out) {
  out[0] = 0;
  if (!gStuff || !gStuff->propertyProcs || !gStuff->propertyProcs->getPropertyProc) return 0;
  intptr_t simple = 0;
  Handle title = nullptr;
  if (gStuff->propertyProcs->getPropertyProc(MakeOSType('8', 'B', 'I', 'M'), MakeOSType('t', 'i', 't', 'l'), 0,
                                             &simple, &title) != 0 ||
      !title || !*title)
    return 0;
  int32_t size = 256;
  if (gStuff->handleProcs && gStuff->handleProcs->getSizeProc) size = gStuff->handleProcs->getSizeProc(title);
  if (size > 256) size = 256;
  if (size < 0) size = 0;
  std::memcpy(out, *title, size_t(size));
  out[size] = 0;
  if (gStuff->handleProcs && gStuff->handleProcs->disposeProc) gStuff->handleProcs->disposeProc(title);
  return out[0] ? 1 : 0;
}

#else

#include "host/standalone/ShellServices.h"

int32_t GetCurrentImagePath(char* out) {
  out[0] = 0;
  if (gImagePaths && gCurrentImage >= 0 && gCurrentImage < gImageCount) {
    std::memcpy(out, gImagePaths[gCurrentImage], kImagePathLength);
    out[kImagePathLength - 1] = 0;
  }
  return 1;
}

#endif

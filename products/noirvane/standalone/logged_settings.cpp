// Noirvane's settings log: after an image is saved, the active effect groups
// go into a preset file named after the image in the user's log folder, so
// that "Logged Settings" can bring them back for that image.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/standalone/NoirvaneShell.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Controls.h"
#include "framework/Settings.h"

#include <cstdio>
#include <cstring>
#include <ctime>

int32_t NoirvaneLoggedSettingsPath(char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  char folder[kFolderResultSize] = {};
  if (!GetLogFolder(folder, NvProduct().productFolder, NvProduct().registryPath) || !folder[0]) return 0;
  char image[kSettingsPathSize] = {};
  GetCurrentImagePath(image);
  const char* name = std::strrchr(image, '\\');
  name = name ? name + 1 : image;
  char fallback[16];
  if (!name[0]) {
    // No image path: the milliseconds since the program started name the log.
    std::snprintf(fallback, sizeof fallback, "%d", int(clock()));
    name = fallback;
  }
  const int n = std::snprintf(out, size, "%s%s.%s", folder, name, NvProduct().presetExtension);
  // A name that does not fit is not cut into another file's name.
  if (n <= 0 || size_t(n) >= size || n >= MAX_PATH) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

int32_t NoirvaneWriteLoggedSettings() {
  char path[kSettingsPathSize];
  if (!NoirvaneLoggedSettingsPath(path, sizeof path)) return 0;
  // Group 0, the conversion itself, always counts: a plain conversion is logged too.
  if (NoirvaneActiveGroups() < 1) return 0;
  return NvProduct().writePresetFile ? NvProduct().writePresetFile(path) : NoirvaneWritePresetFile(path);
}

#if !VM_PLUGIN_BUILD
// The shell's call after the full-size render of an image being saved.
void NoirvaneShellLogSettings() {
  // Control 335 is "Log Settings".
  if (GetControlValue(335)) NoirvaneWriteLoggedSettings();
}
#endif

// What Noirvane's standalone programs hand to the shell.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"

#include <cstddef>

// Noirvane's controls and arrays as the shell names them.
inline constexpr int32_t kNoirvaneShellBindings[kBindCount] = {338, 129, 92, 26, 98, 141, 340,
                                                                357, 8,   311, 337, 39, 90, 91};
const ShellProductHooks* NoirvaneShellHooks();
// The log file of the current image: the log folder, the image's file name
// (or the milliseconds since start) and ".nvp"; 0 when it cannot be named.
int32_t NoirvaneLoggedSettingsPath(char* out, size_t size);
// Writes the active effect groups as a preset into that file; 1 written.
int32_t NoirvaneWriteLoggedSettings();
// Log Settings (335) on: NoirvaneWriteLoggedSettings.
void NoirvaneShellLogSettings();

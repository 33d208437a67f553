// Lumacraft's per-image state in the standalone programs (image panel, image
// switch, the per-image copies of the light spots and the colour table), the
// plug-ins' script texts of those arrays, and two small helpers both builds use.
#pragma once

#include <cstdint>

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#else
// There are no host buffers here: array memory stays in the heap, where the
// allocator resizes arrays keeping their contents. 1 when flag is not 1, else 0.
int32_t EnableHostBuffers(int32_t flag);
#endif

// 1 when the keyboard focus is on the control's window (the preview 251
// answers even when its record is not marked created), else 0.
int32_t ControlHasFocus(int32_t control);

// Standalone programs: the panel for the current number of images, and the
// switch to image i (its settings, spots, colour table and preview position).
void LumacraftLayoutImagePanel();
void LumacraftSwitchImage(int32_t index);
// The settings record, spots and colour table of the image that is left.
void LumacraftStoreImageSettings(int32_t index);
// Installs Lumacraft's per-image table and hooks in the shell, then runs it.
void LumacraftInstallShell(int32_t edition);
const int32_t* LumacraftShellBindings();
int LumacraftShellMain(void* instance, const char* commandLine, int32_t edition);

// Plug-ins: the light spots (spot modes) or the colour table (colour modes)
// as the host layer's text rows 't000'.. . Write: 1 when rows were made.
// Read: 0 without a text buffer, else 1.
int32_t LumacraftWriteScriptArrays();
int32_t LumacraftReadScriptArrays();
// Spot rows that travel: the host layer keeps 100 rows, row 0 is the count.
constexpr int32_t kLcScriptRows = 100;
constexpr int32_t kLcScriptSpots = kLcScriptRows - 1;

// The host layer's record for one run (the result word comes first) and the
// host's parameter record. Both host layers define these globals: the plug-in
// points them at what the host passes, the standalone shell at records of its own.
#pragma once

#include "framework/services/FilterHostRecord.h"

struct PluginGlobals {
  int16_t result;       // 0 ok, -128 cancelled or aborted, -108 out of memory, 1 closed with Cancel
  Rect16 previewRect;   // client coordinates of the preview item
  uint8_t unused[6];
  FilterRecord* stuff;  // the host's parameter record of this run
};
static_assert(offsetof(PluginGlobals, previewRect) == 2 && offsetof(PluginGlobals, stuff) == 16);

// Never null: each host layer starts it at a record of its own.
extern PluginGlobals* gGlobals;
// The host's parameter record; null in the plug-in until the host has called.
extern FilterRecord* gStuff;

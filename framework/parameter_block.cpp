// Allocation and defaults of the parameter block.
#include "framework/Framework.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#endif

void ResetControlRecord(ControlRecord& rec) {
  std::memset(&rec, 0, sizeof rec);
  rec.editWidth = 24;
  rec.editHeight = 10;
  rec.defaultValue = -1;
  rec.maximum = 255;
  rec.lineStep = 1;
  rec.pageStep = 10;
  rec.divisor = 1;
  rec.responseExponent = 100;
  rec.state = kStateVisible | kStateEnabled;
  rec.themeMode = -1;
  rec.owner = -1;
  rec.sheet = -1;
  rec.linkedControl = -1;
  rec.scriptable = -1;
  rec.hoveredToolbarButton = -1;
}

// Fills a zero-filled block with its creation values.
static void InitParameterBlock(ParameterBlock& p) {
  p.version = 1;
  p.flags = kDefaultParameterFlags;
  p.queryForParameters = 1;
  for (ControlRecord& rec : p.controls) ResetControlRecord(rec);

  // Reserved controls whose windows are items of the dialog template; their
  // places are read from the template when the dialog starts.
  for (int32_t ctl : {kCtlPreviewFrame, kCtlZoomIndicator, kCtlProgress, kCtlPreview}) {
    ControlRecord& rec = p.controls[ctl];
    rec.created = 1;
    rec.state = kStateVisible | kStateEnabled;
    rec.x = rec.y = rec.width = rec.height = -1;
  }
  ControlRecord& progress = p.controls[kCtlProgress];
  progress.controlClass = ClassProgress;
  progress.style = progress.exStyle = 0;
  ControlRecord& preview = p.controls[kCtlPreview];
  preview.properties = PropPan | PropMouseMove | PropEnterLeave;
  preview.backgroundColour = COLORREF(-1);

  p.skinPaletteIndex = -1;
  p.dialogRun = 1;
  p.dialogColour = GetSysColor(COLOR_BTNFACE);
  p.secondColour = p.dialogColour;
  p.reservedInts[0] = 1;
  p.reservedInts[1] = 3;
  std::strcpy(p.dialogTitle, "!t");
  p.savedIntegers[kSavedBandHeight] = 100;
}

#if VM_PLUGIN_BUILD

// A parameters handle is ours when it is one of our memory handles holding a
// whole block; anything else the host hands back is never read as one.
static bool IsOurBlock(Handle h) {
  static Handle checked = nullptr;
  if (h == checked) return true;
  if (GetMemoryHandleSize(h) < int32_t(sizeof(ParameterBlock))) return false;
  if (reinterpret_cast<const ParameterBlock*>(*h)->version != 1) return false;
  checked = h;
  return true;
}

ParameterBlock* ParamsFromHost() {
  if (!gStuff || !gStuff->parameters || !IsOurBlock(gStuff->parameters)) return nullptr;
  return reinterpret_cast<ParameterBlock*>(*gStuff->parameters);
}

void AllocParameterBlock() {
  if (!gStuff) return;
  if (gStuff->parameters) {
    // A handle of someone else's: bad parameters, reported by the entry point.
    if (!IsOurBlock(gStuff->parameters)) gGlobals->result = kResultBadParameters;
    return;
  }
  Handle h = NewMemoryHandle(int32_t(sizeof(ParameterBlock)));
  if (!h) {
    gGlobals->result = kResultOutOfMemory;
    return;
  }
  gStuff->parameters = h;
  InitParameterBlock(*reinterpret_cast<ParameterBlock*>(*h));
}

#else

ParameterBlock* gParams = nullptr;

void AllocParameterBlock() {
  if (gParams) return;
  auto* p = static_cast<ParameterBlock*>(std::calloc(1, sizeof(ParameterBlock)));
  if (!p) {
    gGlobals->result = kResultOutOfMemory;
    return;
  }
  InitParameterBlock(*p);
  gParams = p;
}

#endif

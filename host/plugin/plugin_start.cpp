// The Start selector: the host's facts into the framework, the dialog or the
// stored and scripted values, then the whole image through the host's tiles.
#include "framework/Framework.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "host/plugin/HelperThreads.h"
#include "host/plugin/PluginServices.h"

#include <cstdlib>
#include <cstring>

const char* ImageModeName(int32_t mode) {
  static const char* const kNames[] = {"Bitmap", "Grayscale", "Indexed Color", "RGB Color", "CMYK Color",
                                       "HSL Color", "HSB Color", "Multichannel", "Duotone", "Lab Color",
                                       "16-bit Grayscale", "48-bit RGB Color", "48-bit Lab Color",
                                       "64-bit CMYK Color", "Deep Multichannel", "16-bit Duotone"};
  return mode >= 0 && mode < 16 ? kNames[mode] : "Unknown Image Mode";
}

int32_t CheckDisplayPixels(const void* proc) {
  if (proc) return 1;
  ShowResourceMessage(16999);
  return 0;
}

void RunBeforeRender() {
  FilterContext& c = gContext;
  std::srand(1);
  std::memset(c.imageCache, 0, sizeof c.imageCache);
  if (ParameterBlock* p = gParams)
    for (int32_t n = 0; n < kControlCount; ++n) c.valueCache[n] = p->controls[n].value;
  CallUserCode(SelectorBeforeRender, &c);
}

// What a host may pass that no pass can work on: a mode outside the host's
// numbering, no planes, or a filter rectangle that is empty or leaves the image.
static int16_t CheckHostRecord(const FilterRecord& s) {
  if (s.imageMode < 0 || s.imageMode > 15 || s.imageMode == 0) return kResultBadMode;
  if (s.planes < 1 || s.planes > 64) return kResultBadParameters;
  const VRect f = GetFilterRect();
  const VPoint size = GetImageSize();
  if (f.top < 0 || f.left < 0 || f.bottom <= f.top || f.right <= f.left) return kResultBadParameters;
  if (f.bottom > size.v || f.right > size.h) return kResultBadParameters;
  return 0;
}

// The silent path: a block that never held the product's controls gets them
// first (their defaults); the scripted values are then stored as they came.
static void ApplyScriptedValuesSilently() {
  ParameterBlock* p = gParams;
  if (!p) return;
  // The framework's own reserved controls are marked created in every fresh
  // block; with 256 controls they lie among the scripted ones and must not
  // pass for the product's.
  auto reserved = [](int32_t n) {
    return n == kCtlPreviewFrame || n == kCtlZoomIndicator || n == kCtlProgress || n == kCtlPreview;
  };
  bool built = false;
  for (int32_t n = 0; n < kScriptControlCount && !built; ++n) built = !reserved(n) && p->controls[n].created != 0;
  if (!built) CallUserCode(SelectorBuildControls, &gContext);
  if (gScriptValueCount == 0) return;
  for (int32_t n = 0; n < kScriptControlCount; ++n) {
    if (!GetScriptFlag(n)) continue;
    const int32_t v = GetScriptValue(n);
    p->controls[n].value = v;
    gContext.valueCache[n] = v;
    // A colour box hands its colour on as its background, as the dialog sets it.
    if (p->controls[n].created && p->controls[n].controlClass == ClassButton) SetControlBackColor(n, COLORREF(v));
  }
}

static void ImportRectangles(const FilterRecord& s) {
  FilterContext& c = gContext;
  c.planes = s.planes;
  const VPoint size = GetImageSize();
  c.hostImageHeight = size.v;
  c.hostImageWidth = size.h;
  c.filterRect = GetFilterRect();
  c.inputRect = GetInRect();
  c.outputRect = GetOutRect();
  const VPoint whole = GetWholeSize();
  c.wholeSize[0] = whole.h;
  c.wholeSize[1] = whole.v;
  c.imageWidth = size.h;
  c.imageHeight = size.v;
  c.zoom = 1;
  CopyCut(c.filterTexts[kFilterTextModeName], sizeof c.filterTexts[0], ImageModeName(s.imageMode));
}

void DoStart(PluginGlobals* globals) {
  AllocParameterBlock();
  if (globals->result != 0) return;
  ParameterBlock* p = gParams;
  FilterRecord* s = gStuff;
  if (!p || !s) {
    globals->result = kResultBadParameters;
    return;
  }
  FilterTrace("DoStart:\n gParams->queryForParameters = %#x", p->queryForParameters);
  if (const int16_t bad = CheckHostRecord(*s)) {
    globals->result = bad;
    return;
  }

  InitFrameworkGlobals();
  ImportHostRecord();
  ImportRectangles(*s);
  globals->result = 0;
  EnableHostBuffers(0);
  ClearScriptTables();

  bool showDialog = false;
  ReadScriptParams(&showDialog);
  FilterContext& c = gContext;
  c.queryFlag = showDialog ? 1 : 0;
  c.scriptedValuesPresent = gScriptValueCount;
  gAbortWorkers.store(0);

  if (showDialog) {
    CheckDisplayPixels(reinterpret_cast<const void*>(s->displayPixels));
    if (!RunFilterDialog(globals) && globals->result == 0) globals->result = kResultBadParameters;
    if (globals->result != 0) {
      FreeFilterResources();
      return;
    }
    p->queryForParameters = 0;
    if (kControlCount == 400) StopHelperThreads();
  } else {
    ApplyScriptedValuesSilently();
  }

  c.dialogShown = 0;
  RunBeforeRender();
  // A product that refuses the image (its mode, say) has set the result: nothing is filtered.
  if (globals->result != 0) {
    FreeFilterResources();
    return;
  }
  if (CheckHostProc(reinterpret_cast<const void*>(s->advanceState)))
    FilterWithAdvanceState(globals);
  else
    BeginRowStepping();
  CallUserCode(SelectorAfterRender, &c);
  std::memcpy(&p->savedProductState, &c.product, sizeof c.product);
}

// Noirvane's product entry points: the dialog's own (controls, start, events)
// and the render entries of the render pipeline.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstring>

#include "products/noirvane/render/NoirvaneRender.h"

#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#define NV_RENDER_ENTRIES NoirvaneBeforeRender, NoirvaneRender, NoirvaneAfterRender

namespace {

struct RenderEntries {
  int32_t (*beforeRender)(FilterContext*);
  int32_t (*render)(FilterContext*);
  int32_t (*afterRender)(FilterContext*);
};
RenderEntries gRender{NV_RENDER_ENTRIES};

int32_t BeforeRender(FilterContext* c) { return gRender.beforeRender ? gRender.beforeRender(c) : 0; }
int32_t Render(FilterContext* c) { return gRender.render ? gRender.render(c) : 0; }
// Every finished render is an undo step, except while the left button drags a
// slider or a curve point.
int32_t AfterRender(FilterContext* c) {
  const int32_t result = gRender.afterRender ? gRender.afterRender(c) : 0;
  if (GetPhysicalKeyState(1) >= 0) NoirvaneRecordUndoStep();
  return result;
}

const ProductEntryPoints gEntries{NoirvaneBuildControls, NoirvaneHandleEvent, NoirvaneStartDialog,
                                  BeforeRender,          Render,              AfterRender};

bool ShowsImage(int32_t ctl, const char* name) {
  const char* shown = GetControlImageName(ctl);
  return shown && std::strcmp(shown, name) == 0;
}

}  // namespace

const ProductEntryPoints* NoirvaneEntryPoints() { return &gEntries; }

void NoirvaneSetRenderEntryPoints(int32_t (*beforeRender)(FilterContext*), int32_t (*render)(FilterContext*),
                                  int32_t (*afterRender)(FilterContext*)) {
  gRender = RenderEntries{beforeRender, render, afterRender};
}

bool NoirvaneHasRenderPipeline() {
  const RenderEntries built{NV_RENDER_ENTRIES};
  return built.render != nullptr;
}

int32_t NoirvaneStartDialog(FilterContext* context) {
  NoirvaneCreateWorkingArrays();
#if VM_PLUGIN_BUILD
  // The host's script reader parsed the action's texts before the defaults
  // existed: a replayed action gets its curves and tables again over them.
  SetScriptTextBindings(gCurvePointCount, nullptr);
  if ((!context->queryFlag || context->dialogShown) && GetHostProperty(0x706C6970u /* 'plip' */, -1) != 0) {
    ParseScriptTextArrays();
    if (GetControlValue(339) == 0) SetControlValue(339, 1);  // Preview
  }
#else
  (void)context;
#endif
  NoirvaneLoadLanguage(GetControlValue(kNvLanguageCombo));
  NoirvaneResetUndo();
  return 1;
}

int32_t NoirvaneHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t) {
  if (eventCode == EventMouseEnter && control != kCtlPreview) {
    if (!GetControlValue(kNvHelpUpdates)) return 0;
    if (GetControlValue(kNvModeCombo) == NvEasyMode && control == kNvMainTab) return 1;
    char help[512];
    NoirvaneHoverHelp(control, help, sizeof help);
    SetControlText(kNvHelpBox, help);
    RedrawControl(kNvHelpUpdates, 0);
    return 1;
  }
  if (eventCode != EventChange) return 0;
  switch (control) {
    case kNvLanguageCombo:
      NoirvaneLoadLanguage(GetControlValue(kNvLanguageCombo));
      return 1;
    case kNvUndoButton:
      if (!ShowsImage(kNvUndoButton, "undo_off.bmp")) return 1;
      NoirvaneUndo();
      DoControlAction(ActionPreview);
      return 1;
    case kNvRedoButton:
      if (!ShowsImage(kNvRedoButton, "redo_off.bmp")) return 1;
      NoirvaneRedo();
      DoControlAction(ActionPreview);
      return 1;
    default:
      return 0;
  }
}

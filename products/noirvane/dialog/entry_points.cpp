// Noirvane's product entry points: the dialog's own (controls, start, events)
// and the render entries of the render pipeline.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstring>

namespace {

ProductEntryPoints gEntries{NoirvaneBuildControls, NoirvaneHandleEvent, NoirvaneStartDialog, nullptr, nullptr, nullptr};

bool ShowsImage(int32_t ctl, const char* name) {
  const char* shown = GetControlImageName(ctl);
  return shown && std::strcmp(shown, name) == 0;
}

}  // namespace

const ProductEntryPoints* NoirvaneEntryPoints() { return &gEntries; }

void NoirvaneSetRenderEntryPoints(int32_t (*beforeRender)(FilterContext*), int32_t (*render)(FilterContext*),
                                  int32_t (*afterRender)(FilterContext*)) {
  gEntries.BeforeRender = beforeRender;
  gEntries.Render = render;
  gEntries.AfterRender = afterRender;
}

int32_t NoirvaneStartDialog(FilterContext*) {
  NoirvaneLoadLanguage(GetControlValue(kNvLanguageCombo));
  NoirvaneResetUndo();
  return 1;
}

int32_t NoirvaneHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t) {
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

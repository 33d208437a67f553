// Tintvane's entry point 0: every control of the dialog from the generated
// control table in creation order (the keyboard's tab order), through the row
// creator that Tintvane shares with Noirvane.
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"

#include <cstdio>

int32_t TintvaneBuildControls(FilterContext* context) {
  NvSetProduct(&TintvaneDescription());
  gNvHelpSource = -1;  // a new dialog's help box starts on its own text
  gTintvanePlacedGroup = -2;
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(16 * dpiX), 0, 0, "WebDings");
  std::snprintf(context->filterTexts[2], sizeof context->filterTexts[2], "%s", kTintvaneTitle);

  // Visual themes on; centred over the parent, a third down; a minimise box and no maximise box.
  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MINIMIZEBOX);
  ClearDialogStyle(WS_MAXIMIZEBOX);

  // The category lists need the preset names' table of the dialog's first language.
  NoirvaneLoadPresetTexts(0);
  NvCreateControlRows(kTvControlRows, kTvControlRowCount, [](int32_t ctl) {
    if (ctl == kTvLastMoreLink) TintvaneFillCategoryLists(kTvFirstCategoryCombo, kTvDirectionCombo);
  });
  return 1;
}

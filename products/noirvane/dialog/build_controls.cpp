// Noirvane's entry point 0: every control of the dialog from the generated
// control table, in table order, then the rules that depend on the system
// (visual themes, Windows version, processor count) and on the build.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kImageMode = 66;

// Effect-preset menu buttons whose picture follows the theme.
constexpr int32_t kMenuButtons[] = {313, 160, 161, 162, 163, 164};

int32_t RowBackColour(const NvControlRow& row) {
  switch (row.backKind) {
    case NvSystemColour: return int32_t(GetSysColor(row.back));
    case NvColourOfControl: return int32_t(GetControlBackColor(row.back));
    default: return row.back;
  }
}

void CreateRow(const NvControlRow& row, bool themes, bool vistaThemes) {
  const int32_t ctl = row.ctl;
  CreateControl(ctl, row.controlClass, "", -1, -1, -1, -1, row.style, 0, 0, 3);
  int32_t y = row.y, h = row.h;
  // The classic look has a taller toolbar; the tabs beside it move down by one.
  if (!themes && ctl == kNvMenuBar) y = 5, h = 14;
  if (!themes && ctl == kNvPreviewSets) y = 9;
  SetControlPosition(ctl, row.x, y, row.w, h);
  if (row.createdText[0]) SetControlText(ctl, row.createdText);
  if (row.createdLabel[0]) SetControlLabel(ctl, row.createdLabel);
  if (ctl == kNvMenuBar) NoirvaneCompactMenuBar();
  if (ctl == kNvPreviewSets) NoirvaneCompactPreviewSetTabs();
  if (ctl == kNvCategoryFilter) NoirvaneFillCategoryList(ctl);
  // The six sheet titles of the main tab share 174 units: narrow item padding
  // keeps them on one row where the system font runs wide.
  if (ctl == kNvMainTab) {
    if (HWND w = gParams->controls[ctl].window) SendMessageA(w, TCM_SETPADDING, 0, MAKELPARAM(3, 3));
  }
  // Sheet lists of one column per item: the column width the items need.
  if (ctl == kNvChannelPages || ctl == kNvStrokeMaskLevel) {
    if (HWND w = gParams->controls[ctl].window)
      SendMessageA(w, LB_SETCOLUMNWIDTH, WPARAM(DluToPixelsX(ctl == kNvChannelPages ? 35 : 15)), 0);
  }
  if (row.hasRange) SetControlRange(ctl, row.minimum, row.maximum);
  if (row.hasValue) SetControlValue(ctl, row.valueKind == NvSystemColour ? int32_t(GetSysColor(row.value)) : row.value);
  if (row.hasDefault) SetControlDefault(ctl, row.defaultValue);
  if (row.divisor != 1) SetSliderDivisor(ctl, row.divisor);
  if (row.exponent != 100) SetSliderExponent(ctl, row.exponent);
  if (row.controlClass == ClassSlider) SetSliderEditSize(ctl, 18, 9);
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.exStyle) SetControlExStyle(ctl, row.exStyle);
  if (row.owner >= 0) SetControlTab(ctl, row.owner, row.sheet);
  if (row.flags & NvRecordsHome) {
    SetControlHomePosition(ctl, row.x, y, row.w, h);
    SetControlHomeTab(ctl, row.owner, row.sheet);
  } else if (row.flags & NvRecordsHomeSize) {
    SetControlHomePosition(ctl, -1, -1, row.w, h);
  }
  if (row.action >= 0) SetControlAction(ctl, row.action);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.textColour >= 0) SetControlTextColor(ctl, COLORREF(row.textColour));
  if (row.backKind != NvNoColour) SetControlBackColor(ctl, COLORREF(RowBackColour(row)));
  if (ctl == kNvHandTool) NoirvaneSetViewToolBitmaps(ctl, 1, 0);
  else if (ctl == kNvEyedropperTool) NoirvaneSetViewToolBitmaps(ctl, 0, 1);
  else if (row.image[0]) SetControlImage(ctl, row.image, kImageMode);
  if (row.flags & NvFontSlot0) SetControlFont(ctl, 0);
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (row.flags & NvThemeExplorer) SetControlTheme(ctl, 1);
  if (row.flags & NvTopOfZOrder) SetControlZOrder(ctl, 0);
  if (!row.scriptable) SetControlScriptable(ctl, 0);

  int32_t state = row.state;
#if VM_PLUGIN_BUILD
  if (ctl == kNvHostColorDialog) state = 3;  // the host's colour dialog exists only in a host
#endif
  if ((row.flags & NvNeedsVistaThemes) && !vistaThemes) state = 0;
  if ((row.flags & NvDisabledOnOneCpu) && GetCpuCount() == 1) state = 1;
  if (state != 3) SetControlState(ctl, state);
}

// Framework controls: only placed, anchored or hidden.
void PlaceFrameworkControl(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  if (ctl == kCtlPreview) {
    SetControlProperties(ctl, row.properties);
    SetControlPosition(ctl, row.x, row.y, row.w, row.h);
  } else if (row.x >= 0) {
    SetControlPosition(ctl, row.x, row.y, row.w, row.h);
  }
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
}

}  // namespace

const NvControlRow* NvFindControlRow(int32_t ctl) {
  static int16_t index[kControlCount];
  static const NvControlRow* madeFor = nullptr;
  const NvProductDescription& product = NvProduct();
  if (madeFor != product.rows) {
    for (int16_t& i : index) i = -1;
    for (int32_t i = 0; i < product.rowCount; ++i) index[product.rows[i].ctl] = int16_t(i);
    madeFor = product.rows;
  }
  if (ctl < 0 || ctl >= kControlCount || index[ctl] < 0) return nullptr;
  const NvControlRow* row = &product.rows[index[ctl]];
  return row->controlClass ? row : nullptr;
}

void NvCreateControlRows(const NvControlRow* rows, int32_t count, void (*afterRow)(int32_t ctl)) {
  const bool themes = AreThemesActive() != 0;
  const bool vistaThemes = themes && GetWindowsVersion() >= kVistaVersionCode;
  for (int32_t i = 0; i < count; ++i) {
    const NvControlRow& row = rows[i];
    if (row.controlClass == 0) PlaceFrameworkControl(row);
    else CreateRow(row, themes, vistaThemes);
    if (afterRow) afterRow(row.ctl);
  }

  if (!themes)
    for (int32_t ctl : kMenuButtons) SetControlImage(ctl, "buttonmenu_simple2.bmp", kImageMode);

  // Without the themes of Vista and later: thinner sliders, sheet lists with an edge of their own.
  if (!vistaThemes) {
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
      const int32_t cls = GetControlClass(ctl);
      if (cls == ClassSlider) {
        SetControlPosition(ctl, -1, -1, -1, 7);
      } else if (cls == ClassSheetList) {
        ClearControlStyle(ctl, WS_BORDER);
        SetControlExStyle(ctl, themes ? WS_EX_CLIENTEDGE : WS_EX_STATICEDGE);
        SetControlPosition(ctl, -1, -1, GetControlPosition(ctl, 2) + 2, -1);
      }
    }
  }
}

int32_t NoirvaneBuildControls(FilterContext* context) {
  gNvHelpSource = -1;  // a new dialog's help box starts on its own text
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(16 * dpiX), 0, 0, "WebDings");

  std::snprintf(context->filterTexts[2], sizeof context->filterTexts[2], "%s", kNoirvaneTitle);
  NvSetProduct(&NoirvaneDescription());
  for (int32_t i = 3; i <= 6; ++i) context->product.integers[i] = 0;

  // Visual themes on; the dialog centred; a minimise box and no maximise box.
  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MAXIMIZEBOX);
#if !VM_PLUGIN_BUILD
  SetDialogStyle(WS_MINIMIZEBOX);
#endif
  ClearDialogStyle(WS_MAXIMIZEBOX);

  NvCreateControlRows(kNvControlRows, kNvControlRowCount, [](int32_t ctl) {
    if (ctl == kNvLastEasyLink) NoirvaneFillCategoryLists(kNvFirstEasyCombo);
  });
  return 1;
}

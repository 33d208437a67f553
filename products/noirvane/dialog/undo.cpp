// Settings rows and the undo history. A row holds the values of controls 0 to
// 309, the marker cell 310 and the two per-colour tables (cells 542 to 649);
// the curves (311 to 541) and the effect points (650 to 661) join it with the
// curve and cross-tool code that owns them.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "framework/Dialog.h"

#include <utility>

int32_t gSkipUndoStep = 0;

namespace {

// Controls whose value is a colour that is also their background.
constexpr int32_t kColourControls[] = {15, 29, 68, 119, 120, 123, 128, 131, 301};
// Controls an undo step keeps as the view has them.
bool IsViewControl(int32_t ctl) { return ctl == 39 || ctl == kNvZoomList || ctl == 136 || GetControlClass(ctl) == ClassTab; }

bool IsColourControl(int32_t ctl) {
  for (int32_t c : kColourControls)
    if (c == ctl) return true;
  return false;
}

bool RowExists(int32_t array, int32_t row) {
  return GetArrayPointer(array) && row >= 0 && row < GetArrayDim(array, 1) &&
         GetArrayDim(array, 0) >= kNvSettingsRowCells && GetArrayDim(array, 3) == 4;
}

void SwapUndoRows() {
  const int32_t width = GetArrayDim(kNvUndoArray, 0);
  for (int32_t x = 0; x < width; ++x) {
    const int32_t a = GetArrayValue(kNvUndoArray, x, 0, 0);
    SetArrayValue(kNvUndoArray, x, 0, 0, GetArrayValue(kNvUndoArray, x, 1, 0));
    SetArrayValue(kNvUndoArray, x, 1, 0, a);
  }
}

// The per-colour tables: array 21 (9 rows of 5) at cell 542, array 19 (9 rows of 7) at 587.
struct TableCells {
  int32_t array, columns, firstCell;
};
constexpr TableCells kTables[] = {{21, 5, 542}, {19, 7, 587}};
constexpr int32_t kTableRows = 9;

bool TableUsable(const TableCells& t) {
  return GetArrayPointer(t.array) && GetArrayDim(t.array, 0) >= t.columns && GetArrayDim(t.array, 1) >= kTableRows;
}

void StoreTables(int32_t array, int32_t row) {
  for (const TableCells& t : kTables) {
    if (!TableUsable(t)) continue;
    for (int32_t r = 0; r < kTableRows; ++r)
      for (int32_t j = 0; j < t.columns; ++j)
        SetArrayValue(array, t.firstCell + r * t.columns + j, row, 0, GetArrayValue(t.array, j, r, 0));
  }
}

void ApplyTables(int32_t array, int32_t row) {
  for (const TableCells& t : kTables) {
    if (!TableUsable(t)) continue;
    for (int32_t r = 0; r < kTableRows; ++r)
      for (int32_t j = 0; j < t.columns; ++j)
        SetArrayValue(t.array, j, r, 0, GetArrayValue(array, t.firstCell + r * t.columns + j, row, 0));
  }
}

void ShowUndoButtons(const char* undo, const char* redo) {
  SetControlImage(kNvUndoButton, undo, 66);
  SetControlImage(kNvRedoButton, redo, 66);
}

}  // namespace

void NoirvaneStoreSettingsRow(int32_t array, int32_t row) {
  if (!RowExists(array, row)) return;
  for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) SetArrayValue(array, ctl, row, 0, gContext.valueCache[ctl]);
  SetArrayValue(array, kNvRowMarkerCell, row, 0, -1);
  StoreTables(array, row);
}

int32_t NoirvaneRowStoredMark(int32_t array, int32_t row) {
  return RowExists(array, row) ? GetArrayValue(array, kNvRowMarkerCell, row, 0) : 0;
}

int32_t NoirvaneApplySettingsRow(int32_t array, int32_t row, int32_t all) {
  if (NoirvaneRowStoredMark(array, row) == 0) return 0;
  const int32_t mode = GetArrayValue(array, kNvModeCombo, row, 0);
  if (mode != GetControlValue(kNvModeCombo) || !gDialog.shownOnce) {
    const int32_t old = SetControlValue(kNvModeCombo, mode);
    FireEvent(kNvModeCombo, EventChange, old);
  }
  for (int32_t ctl = 1; ctl < kNvSettingControls; ++ctl) {
    if (ctl == kNvPresetList || GetControlClass(ctl) == 0) continue;
    if (all ? ctl == kNvZoomList : IsViewControl(ctl)) continue;
    const int32_t v = GetArrayValue(array, ctl, row, 0);
    SetControlValue(ctl, v);
    if (IsColourControl(ctl)) SetControlBackColor(ctl, COLORREF(v));
  }
  ApplyTables(array, row);
  // Controls whose value changes what other controls show.
  for (int32_t ctl : {27, 49, 118, 249, 255, 261}) FireEvent(ctl, EventChange, 0);
  if (GetControlValue(kNvModeCombo) != NvQuickEditMode) FireEvent(57, EventChange, 0);
  for (int32_t ctl : {76, 227, 75, 283}) FireEvent(ctl, EventChange, 0);
  NoirvaneApplyDependencies(-1);
  if (GetControlValue(kNvSelectPages) == 2) SetControlState(226, 0);
  SetControlState(kNvCollapseButton, GetControlValue(kNvCategoryFilter) != 0 ? 3 : 0);
  FireEvent(9, EventRefresh, 0);
  if (!(GetControlValue(kNvPresetMenuButton) & 0x100)) SetListViewExStyle(kNvPresetList, 0x20000);
  SetControlTextF(279, "%d", GetControlValue(279));
  SetControlValue(279, GetControlValue(279));
  return 1;
}

void NoirvaneResetUndo() {
  if (!AllocArray(kNvUndoArray, kNvSettingsRowCells, 2, 1, 4)) return;
  FillArray(kNvUndoArray, 0);
  NoirvaneStoreSettingsRow(kNvUndoArray, 0);
  NoirvaneStoreSettingsRow(kNvUndoArray, 1);
  ShowUndoButtons("undo_grey.bmp", "redo_grey.bmp");
}

// Undo and redo are one swap of the two rows; the buttons say which way is open.
static void SwapAndApply(bool redo) {
  if (!GetArrayPointer(kNvUndoArray)) return;
  gSkipUndoStep = 1;
  SwapUndoRows();
  NoirvaneApplySettingsRow(kNvUndoArray, 1, 0);
  if (redo) PumpMessages();
  ShowUndoButtons(redo ? "undo_off.bmp" : "undo_grey.bmp", redo ? "redo_grey.bmp" : "redo_off.bmp");
}

void NoirvaneUndo() { SwapAndApply(false); }
void NoirvaneRedo() { SwapAndApply(true); }

void NoirvaneRecordUndoStep() {
  if (!GetArrayPointer(kNvUndoArray)) return;
  if (gSkipUndoStep) {
    gSkipUndoStep = 0;
    return;
  }
  const int32_t width = GetArrayDim(kNvUndoArray, 0);
  for (int32_t x = 0; x < width; ++x) SetArrayValue(kNvUndoArray, x, 0, 0, GetArrayValue(kNvUndoArray, x, 1, 0));
  NoirvaneStoreSettingsRow(kNvUndoArray, 1);
  ShowUndoButtons("undo_off.bmp", "redo_grey.bmp");
}

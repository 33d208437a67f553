// Settings rows and the undo history. A row holds the values of controls 0 to
// 309, the marker cell 310, the seven tone curves (311 to 541), the two
// per-colour tables (542 to 649) and the six effect points (650 to 661).
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "framework/Dialog.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// The per-colour tables, x = colour slot, y = column: array 21 (9 x 5) at cell 542, array 19 (9 x 7) at 587.
struct TableCells {
  int32_t array, columns, firstCell;
};
constexpr TableCells kTables[] = {{21, 5, 542}, {19, 7, 587}};
constexpr int32_t kTableRows = 9;
// Curve c: its point count at 311 + 33c, then input and output of each point.
constexpr int32_t kCurveCells = 311, kCurveStride = 33;
constexpr int32_t kPointCells = 650;

bool TableUsable(const TableCells& t) {
  return GetArrayPointer(t.array) && GetArrayDim(t.array, 0) >= kTableRows && GetArrayDim(t.array, 1) >= t.columns;
}

bool CurvesUsable() {
  return GetArrayPointer(kNvCurveArray) && GetArrayDim(kNvCurveArray, 0) >= kNvCurvePoints &&
         GetArrayDim(kNvCurveArray, 1) >= 2 && GetArrayDim(kNvCurveArray, 2) >= kNvCurveCount;
}

// Cells 311 to 661 of a row (curves, tables, effect points) through put(cell, value).
template <class Put>
void StoreArrayCells(Put put) {
  if (CurvesUsable())
    for (int32_t c = 0; c < kNvCurveCount; ++c) {
      const int32_t first = kCurveCells + kCurveStride * c;
      const int32_t count = std::clamp(gCurvePointCount[c], 2, kNvCurvePoints);
      put(first, count);
      for (int32_t k = 0; k < kNvCurvePoints; ++k)
        for (int32_t j = 0; j < 2; ++j) put(first + 1 + 2 * k + j, k < count ? GetArrayValue(kNvCurveArray, k, j, c) : 0);
    }
  for (const TableCells& t : kTables) {
    if (!TableUsable(t)) continue;
    for (int32_t r = 0; r < kTableRows; ++r)
      for (int32_t j = 0; j < t.columns; ++j) put(t.firstCell + r * t.columns + j, GetArrayValue(t.array, r, j, 0));
  }
  for (int32_t p = 0; p < 6; ++p) {
    put(kPointCells + 2 * p, gEffectPoints[p].x);
    put(kPointCells + 2 * p + 1, gEffectPoints[p].y);
  }
}

// The same cells back through get(cell). A row read from a settings file may
// hold anything: counts and coordinates are held to the curve's limits (a
// count below 2 leaves that curve as it is).
template <class Get>
void ApplyArrayCells(Get get) {
  if (CurvesUsable())
    for (int32_t c = 0; c < kNvCurveCount; ++c) {
      const int32_t first = kCurveCells + kCurveStride * c;
      int32_t pairs[2 * kNvCurvePoints];
      for (int32_t i = 0; i < 2 * kNvCurvePoints; ++i) pairs[i] = get(first + 1 + i);
      nvpresets::SetCurvePoints(c, pairs, get(first));
    }
  for (const TableCells& t : kTables) {
    if (!TableUsable(t)) continue;
    for (int32_t r = 0; r < kTableRows; ++r)
      for (int32_t j = 0; j < t.columns; ++j) SetArrayValue(t.array, r, j, 0, get(t.firstCell + r * t.columns + j));
  }
  for (int32_t p = 0; p < 6; ++p) gEffectPoints[p] = {get(kPointCells + 2 * p), get(kPointCells + 2 * p + 1)};
  NoirvaneCheckHueRanges();
}

void SetControlWithColour(int32_t ctl, int32_t v) {
  SetControlValue(ctl, v);
  if (IsColourControl(ctl)) SetControlBackColor(ctl, COLORREF(v));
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
  StoreArrayCells([&](int32_t cell, int32_t v) { SetArrayValue(array, cell, row, 0, v); });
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
    SetControlWithColour(ctl, GetArrayValue(array, ctl, row, 0));
  }
  ApplyArrayCells([&](int32_t cell) { return GetArrayValue(array, cell, row, 0); });
  // Controls whose value changes what other controls show.
  for (int32_t ctl : {27, 49, 118, 249, 255, 261}) FireEvent(ctl, EventChange, 0);
  if (GetControlValue(kNvModeCombo) != NvQuickEditMode) FireEvent(57, EventChange, 0);
  for (int32_t ctl : {76, 227, 75, 283}) FireEvent(ctl, EventChange, 0);
  if (NvProduct().layoutAfterRow) NvProduct().layoutAfterRow();
  else NoirvaneApplyDependencies(-1);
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

// Whether the current settings are those of the last recorded step (row 1), in
// the cells an undo gives back: the view's controls and the preset list's
// selection are not part of a step.
static bool SameAsLastStep() {
  if (!RowExists(kNvUndoArray, 1)) return false;
  for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) {
    if (ctl == kNvPresetList || GetControlClass(ctl) == 0 || IsViewControl(ctl)) continue;
    if (GetArrayValue(kNvUndoArray, ctl, 1, 0) != gContext.valueCache[ctl]) return false;
  }
  bool same = true;
  StoreArrayCells([&](int32_t cell, int32_t v) { same = same && GetArrayValue(kNvUndoArray, cell, 1, 0) == v; });
  return same;
}

void NoirvaneRecordUndoStep() {
  if (!GetArrayPointer(kNvUndoArray)) return;
  if (gSkipUndoStep) {
    gSkipUndoStep = 0;
    return;
  }
  // A render of unchanged settings (a second render of one change, a view
  // change) records nothing: the step before stays within reach of Undo.
  if (SameAsLastStep()) return;
  const int32_t width = GetArrayDim(kNvUndoArray, 0);
  for (int32_t x = 0; x < width; ++x) SetArrayValue(kNvUndoArray, x, 0, 0, GetArrayValue(kNvUndoArray, x, 1, 0));
  NoirvaneStoreSettingsRow(kNvUndoArray, 1);
  ShowUndoButtons("undo_off.bmp", "redo_grey.bmp");
}

// ---- snapshot and defaults ------------------------------------------------------

namespace {

// A numbered array copied whole, whatever its layout.
struct ArrayCopy {
  int32_t x = 0, y = 0, planes = 0, bytes = 0;
  bool existed = false;
  std::vector<uint8_t> data;
  void Save(int32_t slot) {
    data.clear();
    const void* p = GetArrayPointer(slot);
    existed = p != nullptr;
    if (!p) return;
    x = GetArrayDim(slot, 0), y = GetArrayDim(slot, 1), planes = GetArrayDim(slot, 2), bytes = GetArrayDim(slot, 3);
    const size_t n = size_t(x) * size_t(y) * size_t(planes) * size_t(bytes);
    data.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  }
  void Restore(int32_t slot) const {
    // An array the loop made is gone again, as before the loop.
    if (!existed) {
      FreeArray(slot);
      return;
    }
    if (data.empty()) return;
    if (GetArrayDim(slot, 0) != x || GetArrayDim(slot, 1) != y || GetArrayDim(slot, 2) != planes ||
        GetArrayDim(slot, 3) != bytes || !GetArrayPointer(slot))
      if (AllocArray(slot, x, y, planes, bytes) != 1) return;
    std::memcpy(GetArrayPointer(slot), data.data(), data.size());
  }
};

// The settings around a thumbnail run: the value cache, curve point counts,
// effect points and the curve, per-colour and hue-range tables copied whole.
struct Snapshot {
  bool taken = false;
  int32_t values[kNvSettingControls];
  int32_t counts[kNvCurveCount];
  ArrayCopy curves, selective, hues;
  NvPoint points[6];
} sSnapshot;

}  // namespace

void NoirvaneSnapshotSettings() {
  std::memcpy(sSnapshot.values, gContext.valueCache, sizeof sSnapshot.values);
  std::memcpy(sSnapshot.counts, gCurvePointCount, sizeof sSnapshot.counts);
  std::memcpy(sSnapshot.points, gEffectPoints, sizeof sSnapshot.points);
  sSnapshot.curves.Save(kNvCurveArray);
  sSnapshot.selective.Save(kNvSelectiveArray);
  sSnapshot.hues.Save(kNvHueRangeArray);
  sSnapshot.taken = true;
}

void NoirvaneRestoreSnapshot() {
  if (!sSnapshot.taken) return;
  for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) {
    if (!gParams || !gParams->controls[ctl].created) {
      gContext.valueCache[ctl] = sSnapshot.values[ctl];
      continue;
    }
    SetControlWithColour(ctl, sSnapshot.values[ctl]);
  }
  FireEvent(kNvMaskMethod, EventChange, 0);
  FireEvent(270, EventChange, 0);
  std::memcpy(gCurvePointCount, sSnapshot.counts, sizeof sSnapshot.counts);
  std::memcpy(gEffectPoints, sSnapshot.points, sizeof sSnapshot.points);
  sSnapshot.curves.Restore(kNvCurveArray);
  sSnapshot.selective.Restore(kNvSelectiveArray);
  sSnapshot.hues.Restore(kNvHueRangeArray);
}

void NoirvaneLoadDefaultValues() {
  for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) gContext.valueCache[ctl] = GetControlDefault(ctl);
  NoirvaneEnsurePresetArrays();
  NoirvaneResetCurves(0, kNvCurveCount - 1);
  NoirvaneResetSelectiveTables();
}

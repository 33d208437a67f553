// Tintvane's built-in presets: applying a row of the table, the Color Grad
// list's colour with a direction, and setting one control as a preset does.
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/presets/TvPresetApply.h"
#include "products/tintvane/presets/parse/TnpFiles.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "framework/Framework.h"
#include "framework/Controls.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kShadowsHighlightsLink = 27;
constexpr int32_t kFrameSeed = 279;
constexpr int32_t kGradType = 76;
constexpr int32_t kColorGradCategory = 6;
constexpr int32_t kColorGradFirstRow = 287;

// The first eleven controls of the Grad group per direction (Up, Down, Left,
// Right, Out, In, Reflector): 76 type, 125 invert, 77 intensity, 263, 242, 231,
// 232, 78 offset, 140 density, 167, 166 rotation.
constexpr int32_t kDirections[7][11] = {
    {0, 0, 33, 0, 128, 0, 0, 128, 255, 0, 0},  {0, 1, 33, 0, 128, 0, 0, 128, 255, 0, 0},
    {0, 1, 33, 0, 128, 0, 0, 128, 255, 0, 90}, {0, 1, 33, 0, 128, 0, 0, 128, 255, 0, -90},
    {5, 0, 33, 0, 128, 0, 0, 128, 255, 0, 0},  {5, 1, 33, 0, 128, 0, 0, 128, 255, 0, 0},
    {1, 0, 33, 0, 128, 0, 64, 128, 144, 0, -90}};

bool IsComboWithDependants(int32_t ctl, tvpresets::ValueEvents events) {
  switch (ctl) {
    case 1: case 270: case 76: case 227: case 75: case 283: return true;
    default: return false;
  }
}

int32_t Language() { return NoirvaneCurrentLanguage() == 1 ? 1 : 0; }

// Categories from the preset names; computed here when no language load did it yet.
void EnsureCategoryStarts() {
  if (gCategoryStart[kNvCategoryCount] == 0) NoirvaneLoadPresetTexts(Language());
}

int32_t CategoryOfRow(int32_t row) {
  for (int32_t c = 0; c < kNvCategoryCount; ++c)
    if (gCategoryStart[c + 1] > row) return c;
  return kNvCategoryCount - 1;
}

// Selects the item of a list whose text is name; nothing when none is.
void SelectItemNamed(int32_t list, const char* name) {
  char text[1024];
  for (int32_t item = 0, count = GetItemCount(list); item < count; ++item)
    if (GetItemText(list, item, text) > 0 && std::strcmp(text, name) == 0) {
      SetControlValue(list, item);
      return;
    }
}

}  // namespace

namespace tvpresets {

void ApplyValue(int32_t ctl, int32_t value, ValueEvents events) {
  if (ctl < 0 || ctl >= kControlCount) return;
  if (gThumbnailMode) {
    gContext.valueCache[ctl] = value;
    return;
  }
  const int32_t previous = SetControlValue(ctl, value);
  if (GetControlClass(ctl) == ClassButton) SetControlBackColor(ctl, COLORREF(value));
  else if (IsComboWithDependants(ctl, events)) FireEvent(ctl, EventChange, previous);
  if (ctl == kFrameSeed) SetControlTextF(kFrameSeed, "%d", value);
}

}  // namespace tvpresets

using tvpresets::ApplyValue;
using tvpresets::ValueEvents;

int32_t TintvaneApplyBuiltinPreset(int32_t row, int32_t keepOthers) {
  if (row < 0 || row >= kTvPresetRows) return 0;
  NoirvaneEnsurePresetArrays();
  EnsureCategoryStarts();
  const int32_t* cells = kTvPresetTable[row];
  if (cells[0] == -1) {
    if (!gThumbnailMode) TintvaneResetAll(0);
    return 1;
  }
  const int32_t category = CategoryOfRow(row);
  if (!gThumbnailMode && !keepOthers && category != kTvMaskCategory) TintvaneResetAll(0);

  int32_t at = 1;
  for (int32_t e = 0; e < cells[0]; ++e) {
    // The generator checks the table; these bounds keep a damaged build inside the row.
    if (at + 2 > kTvPresetCells) break;
    const int32_t g = cells[at], n = cells[at + 1];
    const int32_t* values = cells + at + 2;
    at += 2 + n;
    if (g < 0 || g >= kNvEffectGroupCount || n < 0 || at > kTvPresetCells) break;
    const NvEffectGroup& group = kTvEffectGroups[g];
    const bool selective = g >= 7 && g <= 10;
    if (!gThumbnailMode) {
      // Shadows and highlights that differ need them apart: the link would give
      // the highlights the shadows' value.
      if (g == 0 && n >= 4 && GetControlValue(kShadowsHighlightsLink)) {
        const int32_t shadows = values[2] == kTvPresetKeep ? GetControlValue(25) : values[2];
        const int32_t highlights = values[3] == kTvPresetKeep ? GetControlValue(26) : values[3];
        if (shadows != highlights) FireEvent(kShadowsHighlightsLink, EventChange, SetControlValue(kShadowsHighlightsLink, 0));
      }
      if (selective) {
        NoirvaneResetHueRanges();
        FireEvent(13, EventRefresh, 0);
        for (int32_t r = 0; r < 7; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, 50);
        SetControlValue(97, 0);
        SetControlValue(40, 0);
      }
    }
    int32_t k = 0;
    for (; k < n && k < group.parameterCount; ++k) {
      const int32_t ctl = group.parameters[k];
      if (values[k] == kTvPresetKeep) continue;
      ApplyValue(ctl, values[k], ValueEvents::Builtin);
      if (selective) {
        // The per-colour sliders mirror table 21; the change event keeps the page's copy too.
        if (k < group.parameterCount - 2) SetArrayValue(kNvSelectiveArray, k, g - 7, 0, values[k]);
        FireEvent(ctl, EventValueChanged, 0);
      }
    }
    const int32_t* extra = values + k;
    const int32_t m = n - k;
    if (g <= 6) {
      if (m >= 4) nvpresets::SetCurvePoints(g, extra, m / 2);
    } else if (selective) {
      for (int32_t r = 0; r < m && r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, std::clamp(extra[r], 0, 100));
    }
  }
  if (gThumbnailMode) return 1;

  if (GetControlValue(kTvMainTab) == 1) FireEvent(kTvCurveEditor, EventDraw, 0);
  const char* name = NoirvanePresetName(row);
  if (GetControlValue(kTvModeCombo) != TvPhotographyMode && category >= 3 && category <= 14) {
    const int32_t list = kTvFirstCategoryCombo + category - 3;
    if (category == kColorGradCategory) {
      const int32_t offset = row - gCategoryStart[category];
      if (offset > 0) {
        SelectItemNamed(list, kTvGradColourNames[Language()][(offset + 1) / 2]);
        SetControlValue(kTvDirectionCombo, offset % 2 ? 0 : 4);
      }
    } else {
      SelectItemNamed(list, name);
    }
  }
  SetDialogTitleF("%s - Last Preset: %s", kTintvaneTitle, name);
  return 1;
}

int32_t TintvaneApplyListPreset(int32_t colour, int32_t direction) {
  if (colour == 0) {
    TintvaneApplyBuiltinPreset(kColorGradFirstRow, 1);
    return 1;
  }
  if (colour > 0 && colour <= 27) TintvaneApplyBuiltinPreset(kColorGradFirstRow + 2 * colour, 1);
  if (direction >= 0 && direction < 7) {
    const int32_t type = GetControlValue(kGradType);
    const int32_t add = type == 2 || type == 6 ? (direction <= 3 ? 2 : 1) : 0;
    const NvEffectGroup& grad = kTvEffectGroups[16];
    for (int32_t k = 0; k < 11; ++k)
      ApplyValue(grad.parameters[k], kDirections[direction][k] + (k == 0 ? add : 0), ValueEvents::Builtin);
  }
  return 1;
}

int32_t TintvanePresetRowGroups(int32_t preset, int32_t* groups, int32_t max) {
  if (preset < 0 || preset >= kTvPresetRows) return 0;
  const int32_t* row = kTvPresetTable[preset];
  int32_t count = 0;
  // Entries are (group, n, n values); the generator keeps every row inside its cells.
  for (int32_t g = 0, at = 1; g < row[0] && at + 1 < kTvPresetCells && count < max; ++g) {
    groups[count++] = row[at];
    at += 2 + std::max(row[at + 1], 0);
  }
  return count;
}

// The product commands behind the arrow menus: each applies a row of the
// tables in menu_tables.cpp; the preset menu's command reads a listed file.
#include "products/keenforge/menus/KeenforgeMenus.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Skins.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"

#include <windows.h>

#include <cstdio>

namespace {

void Render() { DoControlAction(ActionPreview); }
void Set(int32_t ctl, int32_t v) { SetControlValue(ctl, v); }

// RGB puts red in the low byte, so {255, 128, 0} is stored as 0x0080FF, or 33023. The box's value
// and its painted background must change together.
void PutColour(int32_t box, const uint8_t rgb[3]) {
  const COLORREF c = RGB(rgb[0], rgb[1], rgb[2]);
  SetControlValue(box, int32_t(c));
  SetControlBackColor(box, c);
}

// An item with no row leaves the sliders alone, yet the event and the auto rules still run and the
// result is 1.
int32_t AutoPreset(int32_t item) {
  for (int32_t i = 0; i < kKfAutoPresetCount; ++i) {
    const KfAutoPreset& p = kKfAutoPresets[i];
    if (p.item != item) continue;
    Set(92, p.sharpness), Set(93, p.surface), Set(91, p.details);
  }
  // Fired once, after the three sliders are written, so the handler doesn't see a half-applied
  // preset.
  FireEvent(93, EventChange, -1);
  KeenforgeRunAutoRules();
  return 1;
}

int32_t HaloPreset(int32_t item) {
  // Item 1 writes no sliders here; it hands the work to control 228's change handler.
  if (item == 1) {
    FireEvent(228, EventChange, -1);
    return 1;
  }
  static const int32_t kSliders[4] = {68, 69, 167, 168};
  for (int32_t i = 0; i < kKfHaloPresetCount; ++i) {
    if (kKfHaloPresets[i].item != item) continue;
    for (int32_t k = 0; k < 4; ++k) Set(kSliders[k], kKfHaloPresets[i].values[k]);
    Render();
  }
  return 1;
}

int32_t ProtectionColours(int32_t item) {
  static const int32_t kBoxes[3] = {141, 144, 147}, kStrengths[3] = {142, 145, 148};
  bool render = false;
  for (int32_t i = 0; i < kKfProtectionColourCount; ++i) {
    const KfProtectionColour& p = kKfProtectionColours[i];
    // Item 1 restores the defaults by applying rows 3, 7 and 11 in one pass, so renumbering those
    // items in the table means changing this test too.
    const bool defaults = item == 1 && (p.item == 3 || p.item == 7 || p.item == 11);
    if (p.item != item && !defaults) continue;
    PutColour(p.box, p.rgb);
    // A colour shows only when its strength is nonzero: recolouring box 144 while 145 is 0 asks
    // for no new preview.
    for (int32_t k = 0; k < 3; ++k)
      if (kBoxes[k] == p.box && GetControlValue(kStrengths[k])) render = true;
  }
  if (!AreThemesActive())
    for (int32_t k = 0; k < 3; ++k) SetControlBackColor(kStrengths[k], GetControlBackColor(kBoxes[k]));
  if (render) Render();
  return 1;
}

int32_t EdgeMaskPreset(int32_t item) {
  for (int32_t i = 0; i < kKfEdgeMaskPresetCount; ++i) {
    const KfEdgeMaskPreset& p = kKfEdgeMaskPresets[i];
    if (p.item != item) continue;
    for (int32_t k = 0; k < 7; ++k) {
      if (p.values[k] == kKfKeep) continue;
      const int32_t old = SetControlValue(kKfEdgeMaskControls[k], p.values[k]);
      // Control 44's handler runs before the other six values are written, so where it changes one
      // of them, the preset's value wins unless that entry is kKfKeep.
      if (k == 0 && p.values[k] == 1) FireEvent(44, EventChange, old);
    }
  }
  Render();
  return 1;
}

int32_t EffectPreset(int32_t item) {
  const KfEffectPreset* p = nullptr;
  for (int32_t i = 0; i < kKfEffectPresetCount; ++i)
    if (kKfEffectPresets[i].item == item) p = &kKfEffectPresets[i];
  // An unknown item leaves before any control is touched, but still counts as handled.
  if (!p) return 1;
  // Switched first, so the preset's values land on top of whatever the change handler does.
  const int32_t method = SetControlValue(28, 1);
  FireEvent(28, EventChange, method);
  // 92, 93, 91, 0, 2, 10, 11, then Median before the radius it decides the unit of.
  for (int32_t k = 0; k <= 6; ++k) Set(kKfEffectControls[k], p->values[k]);
  // Entries 7 and 8 are taken in reverse: the switch from entry 8 is settled here, then entry 7
  // goes to control 12.
  const int32_t median = p->values[8] ? 1 : 0;
  if (median != (GetControlValue(kKfMedian) ? 1 : 0)) {
    const int32_t old = SetControlValue(kKfMedian, median);
    FireEvent(kKfMedian, EventRefresh, old);
  }
  Set(12, p->values[7]);
  for (int32_t k = 9; k < 18; ++k) {
    Set(kKfEffectControls[k], p->values[k]);
    // A view value of 1 presses button 150, 2 presses 151; 0 presses none.
    if (kKfEffectControls[k] == kKfEdgeMaskView && p->values[k] > 0) {
      const int32_t button = 149 + p->values[k];
      const int32_t old = SetControlValue(button, 1);
      FireEvent(button, EventChange, old);
    }
  }
  SetControlValue(80, int32_t(RGB(p->glow[0], p->glow[1], p->glow[2])));
  SetControlBackColor(80, RGB(p->glow[0], p->glow[1], p->glow[2]));
  Set(20, p->glowAmount);
  // Controls 30 and 15 are not among the preset's 18, so fixed values clear what an edge-mask
  // preset may have left there.
  Set(30, 0);
  Set(15, -100);
  Render();
  return 1;
}

// The file listed for a main-menu item; false when the item lists none.
bool ListedPath(int32_t item, char (&file)[kPresetMenuPathBytes + 1]) {
  file[0] = 0;
  if (item < 6) return false;
  const char* path = static_cast<const char*>(GetArrayPointer(kKfPresetPathArray));
  if (!path) return false;
  // Item 6 is row 0, item 7 row 1; rows are fixed-width and lie end to end.
  const int32_t row = item - 6;
  if (row >= kPresetMenuRows) return false;
  // Copies the full width because a path filling its row has no terminator; the extra byte in the
  // buffer supplies one.
  for (int32_t i = 0; i < kPresetMenuPathBytes; ++i) file[i] = path[row * kPresetMenuPathBytes + i];
  file[kPresetMenuPathBytes] = 0;
  return file[0] != 0;
}

// Returns 0 when nothing is listed, otherwise the reader's own result.
int32_t ListedPreset(int32_t item) {
  char file[kPresetMenuPathBytes + 1];
  return ListedPath(item, file) ? KeenforgeReadPresetFile(file) : 0;
}

}  // namespace

int32_t KeenforgeListedPresetReadable(int32_t item) {
  char file[kPresetMenuPathBytes + 1];
  if (!ListedPath(item, file)) return 0;
  FILE* f = std::fopen(file, "r");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int32_t KeenforgeMenuCommand(FilterContext*, int32_t command, int32_t item) {
  switch (command) {
    case 96: return EffectPreset(item);
    case 98: return AutoPreset(item);
    case 163: return HaloPreset(item);
    case 165: return ProtectionColours(item);
    case 166: return EdgeMaskPreset(item);
    case 169: return ListedPreset(item);
    default: return 0;
  }
}

// The settings around the thumbnail loop: a private copy of the image
// settings (value cache, curve point counts, the curve and per-colour tables,
// the effect points) and the defaults every thumbnail starts from.
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "framework/Framework.h"

#include <cstring>
#include <vector>

namespace {

// A numbered array copied whole, whatever its layout.
struct ArrayCopy {
  int32_t x = 0, y = 0, planes = 0, bytes = 0;
  // Tells a slot that had no array from one whose array held no bytes; Restore frees the first and
  // leaves the second alone.
  bool existed = false;
  std::vector<uint8_t> data;
  void Save(int32_t slot) {
    data.clear();
    const void* p = GetArrayPointer(slot);
    existed = p != nullptr;
    if (!p) return;
    x = GetArrayDim(slot, 0), y = GetArrayDim(slot, 1), planes = GetArrayDim(slot, 2), bytes = GetArrayDim(slot, 3);
    // Widened before multiplying, so the product is not formed in 32-bit integers.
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
    // The array is allocated again only if its shape changed or it is gone. If that fails, the
    // slot stays unrestored.
    if (GetArrayDim(slot, 0) != x || GetArrayDim(slot, 1) != y || GetArrayDim(slot, 2) != planes ||
        GetArrayDim(slot, 3) != bytes || !GetArrayPointer(slot))
      if (AllocArray(slot, x, y, planes, bytes) != 1) return;
    std::memcpy(GetArrayPointer(slot), data.data(), data.size());
  }
};

// There is one snapshot, so a second save replaces the first and saves cannot be nested. Restoring
// does not clear taken, so it can be repeated.
struct Snapshot {
  bool taken = false;
  int32_t values[kNvSettingControls];
  int32_t counts[kNvCurveCount];
  ArrayCopy curves, selective, hues;
  NvPoint points[6];
} sSnapshot;

}  // namespace

void NoirvaneSnapshotSettings() {
  // Sizes come from the snapshot's arrays; the sources must be at least that large.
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
    // Without a created control, the value goes straight into the cache.
    if (!gParams || !gParams->controls[ctl].created) {
      gContext.valueCache[ctl] = sSnapshot.values[ctl];
      continue;
    }
    SetControlValue(ctl, sSnapshot.values[ctl]);
    // A button's value doubles as its colour.
    if (GetControlClass(ctl) == ClassButton) SetControlBackColor(ctl, COLORREF(sSnapshot.values[ctl]));
  }
  // Events fire once all values are back. Curves, points and tables are copied afterwards, so the
  // snapshot overrides anything the handlers change in them.
  FireEvent(kNvMaskMethod, EventChange, 0);
  FireEvent(270, EventChange, 0);
  std::memcpy(gCurvePointCount, sSnapshot.counts, sizeof sSnapshot.counts);
  std::memcpy(gEffectPoints, sSnapshot.points, sizeof sSnapshot.points);
  sSnapshot.curves.Restore(kNvCurveArray);
  sSnapshot.selective.Restore(kNvSelectiveArray);
  sSnapshot.hues.Restore(kNvHueRangeArray);
}

void NoirvaneLoadDefaultValues() {
  // Writes the cache and not the controls, so the dialog keeps showing the user's values.
  for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) gContext.valueCache[ctl] = GetControlDefault(ctl);
  NoirvaneEnsurePresetArrays();
  NoirvaneResetCurves(0, kNvCurveCount - 1);
  NoirvaneResetSelectiveTables();
}


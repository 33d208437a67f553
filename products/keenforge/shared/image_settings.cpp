// Per-image settings records and the image panel of the 256-control
// standalone programs, over the shell's image list.
#include "products/keenforge/shared/KeenforgeImages.h"

#include "framework/Arrays.h"
#include "framework/ControlRecord.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// Keeps one settings record per image and swaps the live controls, some product doubles and the
// preview sets when another image is chosen. Storing copies the live state into the record,
// initialising fills records not yet filled, and switching plays a filled record back around the
// change events before scrolling to the stored view. In a record, values[0] marks it as filled,
// control c sits at 1 + c and the doubles start at kKfRecordExtra. The product table behind
// sProduct decides which controls take part. With individual settings off, storing and switching
// handle only the view centre.
static_assert(kImageSettingsInts == kKfRecordInts, "the shell's records hold the product's layout");

namespace {

// These controls are shared by all images: a restore leaves their current value in place.
constexpr int32_t kKeenforgeGlobals[] = {25, 26, 38, 39, 58, 65, 87, 89, 107, 109, 140};
// Sample rectangle x0, y0, x1, y1.
constexpr int32_t kKeenforgeSampleDoubles[] = {0, 10, 1, 11};
constexpr int32_t kColourBoxSkip = 207;
// Controls 200 and above (preferences, calibration, the shell's own) are never restored.
constexpr int32_t kRestoredControls = 200;

// The null colour list makes StoredByColour decide by control class, with kColourBoxSkip as the
// one exception.
const KeenforgeImageProduct kKeenforge{kKeenforgeGlobals, int32_t(std::size(kKeenforgeGlobals)),
                                       nullptr, 0, kColourBoxSkip,
                                       kKeenforgeSampleDoubles, int32_t(std::size(kKeenforgeSampleDoubles)),
                                       230, 18, 99, 36, 28, 107, 87, 26};
// Never null, so the helpers use it unchecked. The table is not copied and must outlive its use
// here.
const KeenforgeImageProduct* sProduct = &kKeenforge;

bool Individual() { return gShellSettings.filterIndividual != 0; }

bool IsGlobal(int32_t c) {
  const KeenforgeImageProduct& p = *sProduct;
  return std::find(p.globalControls, p.globalControls + p.globalCount, c) != p.globalControls + p.globalCount;
}

// A product's own list replaces the class rule entirely; colourSkip is then not consulted.
bool StoredByColour(int32_t c) {
  const KeenforgeImageProduct& p = *sProduct;
  if (p.colourControls)
    return std::find(p.colourControls, p.colourControls + p.colourCount, c) != p.colourControls + p.colourCount;
  return c != p.colourSkip && GetControlClass(c) == ClassButton;
}

// A negative list index means the product has no zoom list, and the answer is false.
bool ZoomListShowsFit() {
  const KeenforgeImageProduct& p = *sProduct;
  return p.zoomList >= 0 && GetControlValue(p.zoomList) == p.zoomFit;
}

// A double as the record keeps it: truncated toward zero, within 32 bits.
int32_t Truncated(double v) {
  // Only NaN differs from itself; casting it to an integer would be undefined.
  if (!(v == v)) return 0;
  // The clamp comes before the cast because an out-of-range cast is undefined too: -2.7 gives -2,
  // and 1e12 gives 2147483647.
  return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Hands out a pointer into the live array, not a copy, so callers use it at once. On false both
// outputs stay as they were.
bool PreviewSets(void** data, size_t* bytes) {
  const int32_t a = sProduct->previewSetArray;
  if (a < 0 || a >= kArraySlotCount || !gArrayData[a] || gArrayByteSize[a] <= 0) return false;
  *data = gArrayData[a];
  *bytes = size_t(gArrayByteSize[a]);
  return true;
}

}  // namespace

// Answers the built-in table even while another product is set.
const KeenforgeImageProduct* KeenforgeImageTable() { return &kKeenforge; }
void SetKeenforgeImageProduct(const KeenforgeImageProduct* product) { sProduct = product ? product : &kKeenforge; }

void KeenforgeLayoutImagePanel() { LayoutImageList(); }

void KeenforgeStoreImageSettings(int32_t n) {
  if (n < 0 || n >= gImageCount) return;
  ImageSettingsRecord* r = ImageSettingsRecordFor(n);
  if (!r) return;
  const KeenforgeImageProduct& p = *sProduct;
  // Stays 1 with individual settings off, so the centre is then stored on every call, at "Fit"
  // too.
  int32_t first = 1;
  if (Individual()) {
    // Must be read before the next line sets the flag, or no record would ever count as first.
    first = r->values[0] == 0 ? 1 : 0;
    r->values[0] = 1;
    // Saves every control of the record, including the shared ones and those from 200 up that a
    // restore passes over.
    for (int32_t c = 0; c < kKfRecordControls; ++c)
      r->values[1 + c] = StoredByColour(c) ? int32_t(GetControlBackColor(c)) : gContext.valueCache[c];
    const double* reals = gContext.product.reals;
    // Doubles that would run past the end of the record are left out; the loop in
    // KeenforgeSwitchImage has the same bound.
    for (int32_t i = 0; i < p.extraCount && kKfRecordExtra + i < kKfRecordInts; ++i)
      r->values[kKfRecordExtra + i] = Truncated(reals[p.extraDoubles[i]]);
    void* sets = nullptr;
    size_t bytes = 0, copyBytes = 0;
    // The array and the stored copy may differ in size, so only the shorter length is copied.
    if (PreviewSets(&sets, &bytes))
      if (uint8_t* copy = ImageStoredCopyFor(n, &copyBytes)) std::memcpy(copy, sets, std::min(bytes, copyBytes));
  }
  // At "Fit" the centre stored first stays: every fitted view has the same one.
  if (ZoomListShowsFit() && !first) return;
  const FilterContext& k = gContext;
  const int32_t zoom = std::max(k.zoom, 1);
  // The centre is kept multiplied by the zoom, so it can be read back at another one. A render
  // area from 100 to 300 at zoom 2 stores (100 + 100) * 2 = 400, which is 200 again at zoom 2 and
  // 100 at zoom 4.
  SetImageViewCentre(n, ((k.renderRight - k.renderLeft) / 2 + k.renderLeft) * zoom,
                     ((k.renderBottom - k.renderTop) / 2 + k.renderTop) * zoom);
}

// Does not look at the filled flag: the caller must check values[0] first, or unfilled contents
// would go to the controls. It fires no change events itself; KeenforgeSwitchImage does that
// between calls.
void KeenforgeRestoreImageSettings(int32_t n) {
  const ImageSettingsRecord* r = GetImageSettingsRecord(n);
  if (!r || n >= gImageCount) return;
  for (int32_t c = 0; c < kRestoredControls; ++c) {
    const int32_t v = r->values[1 + c];
    if (!IsGlobal(c) && GetControlClass(c) != ClassTab) SetControlValue(c, v);
    // A colour box shows its stored colour even when its value is shared.
    if (StoredByColour(c)) SetControlBackColor(c, COLORREF(uint32_t(v)));
  }
  // The loop above skips tab controls, so the one that selects the preview set is put back
  // separately.
  const int32_t tabs = sProduct->previewSetTabs;
  if (tabs >= 0 && tabs < kKfRecordControls) SetControlValue(tabs, r->values[1 + tabs]);
}

void KeenforgeInitImageSettings() {
  if (!Individual()) return;
  for (int32_t i = 0; i < gImageCount; ++i) {
    ImageSettingsRecord* r = ImageSettingsRecordFor(i);
    // Records already filled keep their settings, so calling this again after images were added
    // touches only the new ones.
    if (!r || r->values[0]) continue;
    r->values[0] = 1;
    for (int32_t c = 0; c < kKfRecordControls; ++c) r->values[1 + c] = gContext.valueCache[c];
    // Zero is also what KeenforgeSwitchImage gives these doubles for an image without a filled
    // record.
    for (int32_t e = kKfRecordExtra; e < kKfRecordInts; ++e) r->values[e] = 0;
  }
}

void KeenforgeSwitchImage(int32_t n) {
  if (n < 0 || n >= gImageCount) return;
  const KeenforgeImageProduct& p = *sProduct;
  // A negative index marks a control the product lacks; it reads as 0 and its event is not fired.
  const auto value = [](int32_t c) { return c >= 0 ? GetControlValue(c) : 0; };
  // Read before the first restore overwrites them: the events below pass the outgoing image's
  // values, while the controls already hold the new ones.
  const int32_t mode = value(p.modeCombo), workflow = value(p.workflowCombo), method = value(p.methodCombo);
  const ImageSettingsRecord* r = GetImageSettingsRecord(n);
  double* reals = gContext.product.reals;
  if (Individual() && r && r->values[0]) {
    // The mode and workflow handlers re-lay out the dialog and may set other
    // controls: the record goes back over what they set.
    KeenforgeRestoreImageSettings(n);
    if (p.modeCombo >= 0) FireEvent(p.modeCombo, EventChange, mode);
    if (p.workflowCombo >= 0) FireEvent(p.workflowCombo, EventChange, workflow);
    KeenforgeRestoreImageSettings(n);
    if (p.methodCombo >= 0) FireEvent(p.methodCombo, EventChange, method);
    KeenforgeRestoreImageSettings(n);
    // Compares the restored method with the outgoing one, so the tab is redrawn only on a real
    // change.
    if (p.methodCombo >= 0 && p.mainTab >= 0 && GetControlValue(p.methodCombo) != method) RedrawControl(p.mainTab, 1);
    // Follows the events and restores, so whatever a handler did to these doubles is overwritten
    // by the record.
    for (int32_t i = 0; i < p.extraCount && kKfRecordExtra + i < kKfRecordInts; ++i)
      reals[p.extraDoubles[i]] = double(r->values[kKfRecordExtra + i]);
    void* sets = nullptr;
    size_t bytes = 0, copyBytes = 0;
    if (PreviewSets(&sets, &bytes))
      if (const uint8_t* copy = ImageStoredCopyFor(n, &copyBytes)) std::memcpy(sets, copy, std::min(bytes, copyBytes));
  } else if (Individual()) {
    // Without a filled record the controls stay as they are, but the doubles must not carry over
    // from the previous image.
    for (int32_t i = 0; i < p.extraCount; ++i) reals[p.extraDoubles[i]] = 0.0;
  }
  // Set before scrolling, because the scroll centres by the pass size.
  if (gArrayData[kArrayFullSource]) {
    gContext.passWidth = gArrayXSize[kArrayFullSource];
    gContext.passHeight = gArrayYSize[kArrayFullSource];
  }
  const int32_t cx = GetImageViewCentre(n, 0), cy = GetImageViewCentre(n, 1);
  // A -1 in either coordinate means there is no centre to return to, and the view stays where it
  // is.
  if (cx != -1 && cy != -1) {
    const int32_t zoom = std::max(gContext.zoom, 1);
    const int32_t x = cx / zoom, y = cy / zoom;
    ScrollPreview(1, x, y, 0);
    // The scroll centres on the pass's (size - 1) / 2, the stored centre is the
    // render area's middle: one correction puts the stored view back, so that
    // switching to and fro does not creep a pixel each time.
    const FilterContext& k = gContext;
    // k refers to the live context, so this reads the render area the first scroll left. If 200
    // was wanted and 199 reached, dx is 1 and the second scroll asks for 201.
    const int32_t dx = x - ((k.renderRight - k.renderLeft) / 2 + k.renderLeft);
    const int32_t dy = y - ((k.renderBottom - k.renderTop) / 2 + k.renderTop);
    if (dx || dy) ScrollPreview(1, x + dx, y + dy, 0);
  }
}

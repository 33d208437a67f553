// The standalone programs' image switch: the shared per-image records with
// Huelave's table (the shared controls, the colour boxes by their colour, the
// two sample areas in the record's extra values), then the source and target
// colours of the restored boxes.
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "framework/services/ShellHost.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"

#include <iterator>

namespace {

constexpr int32_t kShared[] = {11, 12, 17, 25, 27, 29, 34, 38, 39, 56, 59, 79, 83, 87, 89, 93};
constexpr int32_t kColourBoxes[] = {kHlSourceBox, kHlTargetBox};
// area1 x0, y0, x1, y1, then area2.
constexpr int32_t kAreaDoubles[] = {kHlArea1X0, kHlArea1Y0, kHlArea1X1, kHlArea1Y1,
                                    kHlArea2X0, kHlArea2Y0, kHlArea2X1, kHlArea2Y1};
const KeenforgeImageProduct kHuelaveImages{kShared,       int32_t(std::size(kShared)),
                                           kColourBoxes,  int32_t(std::size(kColourBoxes)),
                                           -1,            kAreaDoubles,
                                           int32_t(std::size(kAreaDoubles)),
                                           -1,            -1,
                                           kHlMode,       -1,
                                           -1,            -1,
                                           kHlZoom,       kHlZoomFitEntry};

}  // namespace

const KeenforgeImageProduct* HuelaveImageTable() { return &kHuelaveImages; }

void HuelaveSwitchImage(int32_t index) {
  KeenforgeSwitchImage(index);
  const ImageSettingsRecord* r = GetImageSettingsRecord(index);
  if (!gShellSettings.filterIndividual || !r || !r->values[0]) return;
  FilterContext* c = &gContext;
  HlInt(c, kHlSourceColour) = r->values[1 + kHlSourceBox];
  HlInt(c, kHlTargetColour) = r->values[1 + kHlTargetBox];
}

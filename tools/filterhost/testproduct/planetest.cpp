// Planetest: the small product that the plug-in layer and the test host are
// tested with. It inverts the image by a strength, optionally averages each
// pixel with the rows around it (a read across band edges, which the pass's
// margins must serve), and can work through a tile buffer.
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "host/plugin/PluginServices.h"

#include <algorithm>

namespace {
constexpr int32_t kStrength = 0;  // 0..100 percent of the inversion
constexpr int32_t kRadius = 1;    // rows above and below averaged in, 0..20
constexpr int32_t kBanded = 2;    // work in bands of the stored band height
constexpr int32_t kTileBuffer = 3;

int32_t BuildControls(FilterContext*) {
  CreateControl(kStrength, ClassSlider, "Strength", 290, 20, 120, 10, 0, 0, 0, 3);
  SetControlRange(kStrength, 0, 100);
  SetControlValue(kStrength, 100);
  CreateControl(kRadius, ClassSlider, "Vertical radius", 290, 40, 120, 10, 0, 0, 0, 3);
  SetControlRange(kRadius, 0, 20);
  SetControlValue(kRadius, 0);
  CreateControl(kBanded, ClassCheckBox, "Work in bands", 290, 60, 80, 10, BS_AUTOCHECKBOX, 0, 0, 3);
  SetControlRange(kBanded, 0, 1);
  CreateControl(kTileBuffer, ClassCheckBox, "Through a tile buffer", 290, 75, 100, 10, BS_AUTOCHECKBOX, 0, 0, 3);
  SetControlRange(kTileBuffer, 0, 1);
  CreateControl(kCtlOk, ClassPushButton, "OK", 408, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
  CreateControl(kCtlCancel, ClassPushButton, "Cancel", 454, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
  SetDialogTitle("Planetest");
  return 0;
}

int32_t BeforeRender(FilterContext* c) {
  c->bandedFlag = c->valueCache[kBanded] ? 1 : 0;
  // The margin the average needs; a replayed value arrives as the action held it.
  c->savedIntegers8to10[0] = std::clamp(c->valueCache[kRadius], 0, 20);
  c->savedIntegers[3] = c->valueCache[kTileBuffer];
  return 0;
}

int32_t Render(FilterContext* c) {
  const int32_t full = c->imageMode > 9 ? 32768 : 255;
  const int32_t strength = std::clamp(c->valueCache[kStrength], 0, 100);
  const int32_t radius = std::clamp(c->valueCache[kRadius], 0, 20);
  const bool buffered = c->valueCache[kTileBuffer] && gTileBuffers[0];
  const int32_t rows = c->renderBottom - c->renderTop;
  for (int32_t y = c->renderTop; y < c->renderBottom; ++y) {
    if (((y - c->renderTop) & 15) == 0 && UpdateProgress(y - c->renderTop, rows) != 0) return 0;
    for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
      for (int32_t ch = 0; ch < gColourPlanes; ++ch) {
        int64_t sum = 0;
        for (int32_t dy = -radius; dy <= radius; ++dy) sum += c->accessors.getInput(x, std::clamp(y + dy, 0, c->passHeight - 1), ch);
        const int32_t v = int32_t(sum / (2 * radius + 1));
        const int32_t out = v + (full - 2 * v) * strength / 100;
        if (buffered) c->accessors.setTile[0](x, y, ch, out);
        else c->accessors.setOutput(x, y, ch, out);
      }
  }
  if (buffered)
    for (int32_t y = c->renderTop; y < c->renderBottom; ++y)
      for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
        for (int32_t ch = 0; ch < gColourPlanes; ++ch) c->accessors.setOutput(x, y, ch, c->accessors.getTile[0](x, y, ch));
  return 0;
}
}  // namespace

const ProductEntryPoints* PluginProductEntryPoints() {
  static const ProductEntryPoints entries{BuildControls, nullptr, nullptr, BeforeRender, Render, nullptr};
  return &entries;
}

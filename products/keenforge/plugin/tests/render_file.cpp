// keenforge_render_file: Keenforge's render library over an image file, for
// the plug-in checks: the controls at the values the plug-in build's
// KeenforgeBuildControls gives them, then every value of a recorded descriptor
// (what the plug-in ran with),
// rendered as a full-size pass on all processors and written in the input's form.
//
// usage: keenforge_render_file IN OUT [DESCRIPTOR] [--mode rgb|grey|cmyk|lab] [--16bit]
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ParameterBlock.h"
#include "framework/services/HostGlobals.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/render/tests/KfRenderHarness.h"
#include "tools/filterhost/FilterHost.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  std::string in, out, descriptor, mode = "rgb";
  bool sixteen = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--16bit") sixteen = true;
    else if (a == "--mode" && i + 1 < argc) mode = argv[++i];
    else if (positional == 0) in = a, ++positional;
    else if (positional == 1) out = a, ++positional;
    else descriptor = a;
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: keenforge_render_file IN OUT [DESCRIPTOR] [--mode M] [--16bit]\n");
    return 2;
  }
  HostImage image;
  std::string error;
  if (!ReadHostImage(in, &image, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The host's 16-bit scale, as filterhost converts an 8-bit file for --16bit.
  if (sixteen && !image.sixteen) {
    for (uint16_t& v : image.samples) v = uint16_t((uint32_t(v) * 32768 + 127) / 255);
    image.sixteen = true;
  }
  image.mode = mode == "grey" ? 1 : mode == "cmyk" ? 4 : mode == "lab" ? 9 : 3;

  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  static FilterRecord record{};
  gContext = FilterContext{};
  gStuff = &record;
  gGlobals->stuff = &record;
  InitFrameworkGlobals();
  gGlobals->result = 0;
  AllocParameterBlock();
  SetProductEntryPoints(KeenforgeEntryPoints());
  KeenforgeBuildControls(&gContext);
  for (int32_t n = 0; n < kControlCount; ++n) gContext.valueCache[n] = GetControlValue(n);
  if (!descriptor.empty()) {
    std::ifstream f(descriptor, std::ios::binary);
    std::ostringstream text;
    text << f.rdbuf();
    std::vector<DescriptorItem> items;
    if (!f || !ParseDescriptor(text.str(), &items, &error)) {
      std::fprintf(stderr, "%s: %s\n", descriptor.c_str(), error.c_str());
      return 1;
    }
    for (const DescriptorItem& d : items) {
      const std::string key = OSTypeText(d.key);
      if (d.type != MakeOSType('l', 'o', 'n', 'g') || key.size() != 4) continue;
      const int32_t n = std::atoi(key.c_str());
      if (key.find_first_not_of("0123456789") == std::string::npos && n >= 0 && n < kControlCount) {
        gContext.valueCache[n] = d.integer;
        // The render reads a colour box's colour from its background, as the plug-in's silent path sets it.
        if (GetControlClass(n) == ClassButton) SetControlBackColor(n, COLORREF(d.integer));
      }
    }
  }
  gUseHostMask = 0;
  KeenforgeResetImageCache();

  kftest::Image im;
  im.w = image.width, im.h = image.height, im.planes = image.planes;
  im.mode = HostImageMode(image);
  im.px = image.samples;
  kftest::SetImage(im);
  KeenforgeBuildCurves();
  KeenforgeRender(&gContext);
  const kftest::Image result = kftest::Result(im);
  image.samples = result.px;
  if (!WriteHostImage(out, image, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("rendered %d x %d, mode %d\n", im.w, im.h, im.mode);
  return 0;
}

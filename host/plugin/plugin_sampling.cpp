// Samples of the tile the host delivered (or of a tile buffer) at fractional
// pass positions, and the host's display density.
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Sampling.h"
#include "host/plugin/PluginServices.h"

namespace {
struct Source {
  int32_t source, channel;
};

// Reads through the pixel accessors, which keep every read inside the memory
// the host delivered (the documented raw index would leave the tile at its edges).
double Fetch(const void* p, int32_t x, int32_t y) {
  const auto* s = static_cast<const Source*>(p);
  const bool sixteen = gContext.imageMode > 9;
  switch (s->source) {
    case 1: case 2: return sixteen ? GetTilePixel16(s->source - 1, x, y, s->channel) : GetTilePixel8(s->source - 1, x, y, s->channel);
    case 4: case 5: return sixteen ? GetTilePixel16(s->source - 2, x, y, s->channel) : GetTilePixel8(s->source - 2, x, y, s->channel);
    case 3: return sixteen ? GetOutputPixel16(x, y, s->channel) : GetOutputPixel8(x, y, s->channel);
    default: return sixteen ? GetInputPixel16(x, y, s->channel) : GetInputPixel8(x, y, s->channel);
  }
}
}  // namespace

int32_t GetSourceSample(double x, double y, int32_t channel, int32_t source, int32_t mode) {
  const FilterContext& c = gContext;
  if (channel < 0 || channel >= c.planes || mode > 4) return 0;
  const Source s{source, channel};
  return SampleGrid(Fetch, &s, c.passWidth, c.passHeight, x, y, mode < 0 ? 3 : mode);
}

int32_t IsHostHiDpi() {
  FilterRecord* s = gStuff;
  if (!s) return 0;
  GetPropertyProc get = nullptr;
  if (const PropertyProcs* p = s->propertyProcs; p && p->propertyProcsVersion >= 1 && p->numPropertyProcs >= 1 && p->getPropertyProc)
    get = p->getPropertyProc;
  else
    get = s->getPropertyObsolete;
  if (!get) return 0;
  intptr_t value = 0;
  Handle complex = nullptr;
  if (get(MakeOSType('8', 'B', 'I', 'M'), MakeOSType('H', 'D', 'P', 'I'), 0, &value, &complex) != 0) return 0;
  return value != 0 ? 1 : 0;
}

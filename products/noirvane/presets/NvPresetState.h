// The module state that presets write and the render reads: the curve point
// counts, the effect points and the thumbnail flag, owned by the render.
#pragma once

#include <cstdint>

#include "products/noirvane/render/NoirvaneRender.h"

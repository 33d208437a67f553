// The product globals the render library defines, for a build without it.
#include "products/keenforge/dialog/Keenforge.h"

int32_t gEdgeMeasure = 0;

// Stands in for the contrast pipeline until it joins: the render leaves the
// copy of the source that the framework put into the output, and the cache
// arrays it would fill stay empty.
#include "products/tonarch/dialog/Tonarch.h"

int32_t TonarchRender(FilterContext*) { return 1; }

// The test programs start Noirvane's dialog many times: the preset thumbnails
// are not rendered at each start, only by the tests that look at them.
#include "products/noirvane/dialog/NoirvaneBrowser.h"

namespace {
[[maybe_unused]] const int32_t kNoThumbnailsAtStart = (gNvThumbnailsAtStart = 0);
}  // namespace

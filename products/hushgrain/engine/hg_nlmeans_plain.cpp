// The non-local means strip for any x86 processor.
#define HG_NL_VARIANT plain
#include "products/hushgrain/engine/hg_nlmeans_kernel.h"

namespace hg_nl {
void RunStripPlain(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) {
  if (t.bytes == 2) plain::RunStripAny<uint16_t>(t, m, c0, c1);
  else plain::RunStripAny<uint8_t>(t, m, c0, c1);
}
}  // namespace hg_nl

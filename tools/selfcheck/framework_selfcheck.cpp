// Self-check of the filter framework: a run of the standalone configuration's
// start-up with a small product of its own, printed for a person to read.
#include <cstdio>
#include <string_view>

#include "framework/Framework.h"

namespace {

int32_t gRenders = 0;

int32_t CheckRender(FilterContext*) {
  ++gRenders;
  return 1;
}

int32_t CheckFault(FilterContext*) {
  volatile int32_t* nowhere = nullptr;
  return *nowhere;  // the guard must turn this into -128
}

int AnswerBox(HWND, const char* text, const char* caption, UINT) {
  std::printf("  message box \"%s\": %s\n", caption, text);
  return IDOK;
}

}  // namespace

int main() {
  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
  };
  SetMessageBoxHook(AnswerBox);

  AllocParameterBlock();
  InitFrameworkGlobals();
  check(gParams != nullptr, "parameter block allocated");
  std::printf("     controls: %d, build: %s, pointer size %u\n", VM_CONTROL_COUNT,
              VM_PLUGIN_BUILD ? "plug-in" : "standalone", (unsigned)sizeof(void*));

  ProductEntryPoints product{};
  product.Render = CheckRender;
  SetProductEntryPoints(&product);
  check(CallUserCode(SelectorRender, &gContext) == 1 && gRenders == 1, "product render called through the dispatcher");

  product.Render = CheckFault;
  check(CallUserCode(SelectorRender, &gContext) == -128, "a fault in product code is caught and answers -128");

  const char* expanded = ExpandText("Stra&szlig;e &amp; Gr&uuml;n");
  check(expanded && std::string_view(expanded) == "Stra\xdf" "e & Gr\xfcn", "text entities expand");

  std::printf("%s\n", failures ? "framework self-check FAILED" : "framework self-check passed");
  return failures ? 1 : 0;
}

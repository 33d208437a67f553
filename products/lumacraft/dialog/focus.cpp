// Which control has the keyboard focus, for the key handling of both builds.
#include "products/lumacraft/dialog/LumacraftImages.h"

#include "framework/ControlRecord.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"

#include <windows.h>

int32_t ControlHasFocus(int32_t control) {
  if (control < 0 || control >= kControlCount || !gParams) return 0;
  const ControlRecord& r = gParams->controls[control];
  // The preview is drawn by the framework and answers even when not marked created.
  if (!r.window || (!r.created && control != kCtlPreview)) return 0;
  return GetFocus() == r.window ? 1 : 0;
}

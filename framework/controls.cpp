// The control API over the control records.
#include "framework/Framework.h"

int32_t GetControlClass(int32_t control) {
  if (control == kCtlPreview) return ClassPreview;
  if (control == kCtlProgress) return ClassProgress;
  if (control == kCtlZoomIndicator) return ClassReserved26;
  ParameterBlock* p = gParams;
  if (!p || control < 0 || control >= kControlCount || !p->controls[control].created) return 0;
  return int32_t(p->controls[control].controlClass);
}

// Pictures of the hand and eyedropper buttons by state.
#include "products/noirvane/dialog/NoirvaneDialog.h"

// Looks up a tool button's picture by state and sets it; variant matters to the eyedropper alone,
// and other buttons stay untouched.
void NoirvaneSetViewToolBitmaps(int32_t button, int32_t state, int32_t variant) {
  static const char* const kHand[3] = {"hand_off.bmp", "hand_on.bmp", "hand_off.bmp"};
  static const char* const kEyedropper[2][3] = {
      {"eyedropper_off.bmp", "eyedropper_on.bmp", "eyedropper_grey.bmp"},
      {"eyedropper2_off.bmp", "eyedropper2_on.bmp", "eyedropper2_grey.bmp"},
  };
  // State indexes three-entry rows, so a value such as -1 or 3 must leave before the lookup.
  if (state < 0 || state > 2) return;
  if (button == kNvHandTool) SetControlImage(button, kHand[state], 66);
  else if (button == kNvEyedropperTool) SetControlImage(button, kEyedropper[variant == 1 ? 1 : 0][state], 66);
}

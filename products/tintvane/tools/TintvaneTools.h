// Tintvane's preview tools: the tool buttons (hand 340, eyedropper 341, cross
// 342, brush 343, split line 344) and the option buttons that point a tool at
// an effect, the mouse on the preview (eyedropper picks and drags, the effect
// centres, brush strokes into the stroke array 91 and the brush mask 90, the
// split line), the brush controls, the zoom controls and the navigator.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

// What a drag on the preview carries from the button press to its release.
struct TvToolDrag {
  int32_t eyedropper;       // an eyedropper drag is under way
  int32_t startX, startY;   // where it started, preview pixels
  int32_t target;           // the dragged control, or the curve point of a curve option; -1 none
  int32_t startValue;       // its value at the start
  int32_t cross;            // an effect centre is being dragged
  int32_t lastX, lastY;     // the last stroke point, full-image pixels
  int32_t warningShown;     // the warning of a stroke with nothing to show was given
};
extern TvToolDrag gTvDrag;

// The tool events of Tintvane's dialog: change events of the tool, option,
// brush, zoom and split controls, double clicks, and the mouse on the preview
// 395. Answers 1 and the handler's result in *result for those; 0 for any other event.
int32_t TintvaneToolEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous,
                          int32_t* result);

// Opens the group page of the cross option 342: Grad, ND-Grad, Diffusion,
// Vignette, and the Mask group for the linear and circular masks (which also
// sets the mask method 1 to Linear or Circular and renders).
void TintvaneGoToCrossGroup();
// Commits the last stroke (array 91) into the brush mask (array 90) on the
// worker pool when both exist; the stroke array stays.
void TintvaneCommitStroke();
// Product command 11: the last stroke committed into the mask and array 91 freed.
void TintvaneCommitLastStroke();
// Product command 10 (another image in the standalone shell): the brush cursor
// rebuilt for the new image while the brush is the current tool.
void TintvaneImageSwitched();
// The brush cursor: a circle of the brush size at the preview's scale (the
// standalone builds use cursor 106 while no full-size image is held). atOnce
// sets it at once, else only while the dialog is in front.
void TintvaneBrushCursor(int32_t atOnce);
// Destroys the circle cursor (at OK and Cancel).
void TintvaneReleaseBrushCursor();

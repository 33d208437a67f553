// The side panel's navigator (a thumbnail of the whole image with a red frame
// around the part the preview shows, scrolling the preview on clicks and
// drags), the colour readout under the mouse and the eyedropper's average.
#pragma once

#include <cstdint>

// The flag of NavigatorScrollTo that scrolls and redraws without rendering.
constexpr int32_t kNavigatorNoRender = -123456;

int32_t DrawNavigator(int32_t control, int32_t slot);
int32_t NavigatorScrollTo(int32_t control, int32_t slot, int32_t flag);
int32_t TrackNavigatorMouse(int32_t control, int32_t slot);
// 1; 0 in the standalone build while no image is loaded.
int32_t UpdateColorReadout(int32_t swatch, int32_t text1, int32_t text2, int32_t positionText);
// The average input colour of the (2r + 1)² square at (x, y) of the render
// area, as a Windows colour value; 0 for a negative radius (and without an image).
uint32_t SampleAverageColor(int32_t x, int32_t y, int32_t radius);

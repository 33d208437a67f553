// Array services of the standalone shell: depth conversion, resizing and the
// display transform of thumbnails.
#pragma once

#include <cstdint>

// 2-byte source into the target's memory as bytes v >> 7 (255 from 32768); 1
// also for an empty source; 0 when the source is not 2-byte or a slot is empty.
int32_t ConvertArray16To8(int32_t source, int32_t target);
// Makes the target width x height with the source's planes and element size and
// resizes the source into it; 0 with the target freed on failure.
int32_t ResizeArrayImage(int32_t source, int32_t target, int32_t width, int32_t height, int32_t method);
// Colour-manages 8-bit RGB pixels for display; 0 when no colour library is available.
int32_t TransformForDisplay(uint8_t* pixels, uint8_t* target, int32_t pixelCount);
// The shell's setting: thumbnails are not transformed for display.
extern int32_t colorManagementOff;

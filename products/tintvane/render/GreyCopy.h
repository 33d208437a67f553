// Grey and channel copies of the image being filtered into numbered work
// arrays, border included (positions outside the pass image repeat its edge),
// so later passes read neighbours beyond the render area without tests.
// Tintvane's diffusion and paper passes and Keenforge's render use them; built
// per framework variant as a library of its own (tintvane_greycopy_<config>_n<count>).
#pragma once

#include <cstdint>

// Plane 0 of destination := (299 c0 + 587 c1 + 114 c2) / 1000 of the input
// image (source -1; RGB and CMYK modes, else channel 0) or of planes 0..2 of
// array source, on up to 16 threads when multi > 0. 1 when done; 0 when the
// destination is missing, above 99 or wider than 2 bytes per element.
int32_t GreyCopyThreads(int32_t destination, int32_t source, int32_t multi);
// The thread body: rows y0 - b + t, + N, ... (gWorkerArgs[0] destination,
// gWorkerArgs[1] source, N = gThreadCount).
int32_t GreyCopyWorker(int32_t index);
// The grey copy of rows first, first + step, ... (border rows included) on the
// calling thread: the effect worker's threads each take their share.
void GreyCopyRows(int32_t destination, int32_t source, int32_t first, int32_t step);
// The grey of the input image's pass row y at columns left .. left + n - 1,
// row and columns clamped into the pass image as its readers clamp them (the
// same values as GreyCopyThreads with source -1), as `bytes`-byte values
// (1 or 2) into out, `step` values apart.
void GreyOfInputRow(int32_t y, int32_t left, int32_t n, int32_t bytes, void* out, int32_t step);
// Copies the image's channels into the array (allocated at render-area size
// with the context's planes and depth when missing). 0 for a number above 99 or
// a failed allocation.
int32_t CopyChannelToBuffer(int32_t array);
// The framework's AllocArrayEx with the same arguments and result.
int32_t AllocWorkArray(int32_t array, int32_t width, int32_t height, int32_t planes, int32_t elementBytes,
                       int32_t border);

// Keenforge's threaded image helpers over the framework's numbered arrays: the
// 3 x 3 edge map with its mean strength, the 99.5 % level, the square median
// and the noise sample. Each launcher runs its thread body on min(processors,
// 16) threads (one without multi), index 0 on the caller; results never depend
// on the thread count. Hushgrain and Tonarch use the edge map, Hushgrain the
// noise; built per framework variant (keenforge_threads_<config>_n<count>).
#pragma once

#include <cstdint>

constexpr int32_t kKeenforgeMaxThreads = 16;

// Edge map of single-plane source into destination (flag 0 magnitude, else
// direction; the outermost stored rows and columns repeat their inner
// neighbours); answers the mean edge strength strictly inside (xmin, xmax) x
// (ymin, ymax) in storage positions, 0 when either array is missing, above 99
// or wider than 2 bytes per element.
int32_t SobelEdgeThreads(int32_t source, int32_t destination, int32_t flag, int32_t xmin, int32_t xmax, int32_t ymin,
                         int32_t ymax, int32_t multi);
int32_t SobelEdgeWorker(int32_t index);
// 255 minus the array's 99.5 % level, at least 0; 0 for a missing or too wide
// array or without a dialog.
int32_t HistogramThreads(int32_t array, int32_t multi);
int32_t HistogramWorker(int32_t index);
// Median of radius r (pixels) of array source (its whole stored area) or, for
// source -1, of the image over the render area widened by the margin, into
// destination. Thread 0 reports progress gThreadParam1 + row of gThreadParam2;
// the user's abort requests -128 and stops every thread. 1.
// The image is copied unless, in 16 bits, the widened area's rows already lie
// in the input as the copy would hold them (read there in place). With keepCopy, the copy
// of the image stays until ReleaseMedianCopy, which
// any one thread may call once no median runs (a later step's thread can take
// the system's time to free it while the others work).
int32_t MedianThreads(int32_t source, int32_t destination, int32_t r, int32_t multi, bool keepCopy = false);
void ReleaseMedianCopy();
int32_t MedianWorker(int32_t index);

// One noise sample around mean (type 0 uniform, 1 Gaussian, 2 Poisson, 3
// Laplace) in 0..32768 for 16-bit images, else 0..255, from the calling
// thread's generator.
int32_t NoiseSample(int32_t mean, int32_t type, int32_t amount);
// Reseeds the calling thread's generator (it starts at 1).
void NoiseSeed(uint32_t state);
uint32_t NoiseState();

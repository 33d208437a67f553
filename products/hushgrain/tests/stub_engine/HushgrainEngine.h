// The engine's interface as the render driver calls it: the chroma sigma mean,
// the luminance non-local means and the effect worker. This copy belongs to
// the tests' pass-through engine and is used only where the engine itself is
// not part of the tree.
#pragma once

#include <cstdint>

// source: padded plane of (width + 2 border) x (height + 2 border) samples;
// destination: width x height samples. Always 1.
int32_t HushgrainSigmaMeanThreads(const void* source, void* destination, int32_t width, int32_t height,
                                  int32_t bytesPerSample, int32_t radius, int32_t threshold, int32_t border);
// plane: padded, filtered in place; strengthMap: width x height thresholds or null. Always 1.
int32_t HushgrainNlMeansThreads(void* plane, int32_t width, int32_t height, int32_t bytesPerSample, int32_t strength,
                                int32_t searchRadius, int32_t patchRadius, const uint8_t* strengthMap, int32_t border,
                                int32_t progressBase, int32_t progressTotal);
// One thread of the output composition; thread index 0 runs on the calling thread.
int32_t HushgrainEffectWorker(int64_t threadIndex);

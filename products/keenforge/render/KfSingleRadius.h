// Single Radius as an unsharp mask in a final pass (the whole share on the
// sharpened value, no edge map, colour step, protection or edge-mask view):
// the grey copy, the kernel blur's two passes and the worker run per band of
// rows on the render's threads, the rows in a ring in the cache, instead of
// three passes over whole arrays. The bytes are the general path's.
#pragma once

#include <cstdint>

// Renders the pass when its settings take this path (band of bands for the
// progress total) and answers true; false: nothing done, the general path runs.
bool KfSingleRadiusRender(int32_t band, int32_t bands);

// GaussianBlurArrayFrom(source, target, radius10, 1, multi) of a single-plane
// array, the same bytes per band of rows on the render's threads (each band's
// row passes kept in a ring); other arrays go to the framework's blur.
int32_t KfBlurArrayFrom(int32_t source, int32_t target, int32_t radius10, int32_t multi);
// GreyCopyThreads(array, -1, multi) and SobelEdgeThreads(source, destination,
// 0, ...) of single-plane arrays, the same values per band of rows; other
// arrays go to those.
int32_t KfGreyCopyBands(int32_t array, int32_t multi);
int32_t KfSobelEdgeBands(int32_t source, int32_t destination, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax,
                         int32_t multi);

// The default method's final pass (Single Radius beside the edge map, the
// grey copy's kernel blur at radius10) fused per band of rows: each band makes
// its grey rows, their blur and edge map rows and hands them to the worker's
// row path, so no whole map is made. Where it applies it runs the worker,
// reports progress from done over `pass` units (of total), leaves the edge
// map's mean over (xmin, xmax) x (ymin, ymax) in *edgeMean when `edge` (the
// edge map is read) and answers true; false: nothing done. Applies: whether
// it would, for the driver to leave out the whole maps.
bool KfDefaultFusedApplies(int32_t radius10);
bool KfDefaultFusedRender(int32_t radius10, bool edge, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax,
                          int64_t done, int64_t pass, int64_t total, int32_t* edgeMean);

// Contrast-limited tiled histogram equalisation of one grey plane. Built as a
// library of its own per framework variant (noirvane_equalize_<config>_n<count>)
// so that Noirvane and the contrast product link the same code.
#pragma once

#include <cstdint>

// Equalises one grey plane (a numbered array of the render area's size, made
// from the input's luma when missing). Depth code 1: bytes, else 0..32768.
int32_t EqualizeImageGrey(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                          int32_t levels, int32_t blend, int32_t brighten, int32_t darken, int32_t reserved,
                          int32_t progressBase, int32_t progressTotal);
int32_t EqualizeTiles(void* data, int32_t depthCode, int32_t width, int32_t height, int32_t tiles, int32_t strength,
                      int32_t clip, int32_t levels, int32_t blend, int32_t brighten, int32_t darken,
                      int32_t progressBase, int32_t progressTotal);
void ClipHistogram(uint32_t* histogram, uint32_t limit);
// The same equalisation with the rows shared among a render's threads: one
// thread builds the tile maps of the slot's plane (0 when the plane does not
// hold the render area), then every thread applies them to its rows
// (first, first + step, ...); the maps are released after the last row.
int32_t PrepareSharedEqualize(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                              int32_t levels, int32_t blend, int32_t brighten, int32_t darken);
// The same in three steps, so that the callers' threads count the tiles: the
// start answers the count of tiles (0 when the slot is unusable), each tile is
// counted once (tiles share no memory), then the maps are built.
int32_t StartSharedEqualize(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                            int32_t levels, int32_t blend, int32_t brighten, int32_t darken);
void CountSharedEqualizeTile(int32_t tile);
void FinishSharedEqualize();
// Finer pieces of the count for many threads: after the start, each tile split
// into row strips so that there are `pieces` or more (answers their count);
// each piece counted once into a histogram of its own, then each tile finished
// once (its pieces summed, its map built; tiles share no memory), the last one
// finished making the maps ready for the rows. The same maps as the tile by
// tile count.
int32_t SplitSharedEqualize(int32_t pieces);
void CountSharedEqualizeStrip(int32_t piece);
void FinishSharedEqualizeTile(int32_t tile);
void ApplySharedEqualizeRows(int32_t first, int32_t step);
// The same rows written into target, a plane of the slot's shape, leaving the
// slot's plane as it was (no copy of the whole plane before the threads start).
void ApplySharedEqualizeRowsInto(void* target, int32_t first, int32_t step);
// Rows y0..y1-1 written into target the same way, band by band of tiles.
void ApplySharedEqualizeBlockInto(void* target, int32_t y0, int32_t y1);
void ReleaseSharedEqualize();

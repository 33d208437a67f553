// Portable kernels behind the framework's array-filling thread routines
// (noise, pattern, resample, stretch). They work on a plain view of a numbered
// array, so the Windows wrappers and the native tests share one implementation.
// Every routine takes the rows first, first + step, ... so any thread split gives
// the same bytes.
#pragma once

#include <cstdint>

// A numbered array's storage: xSize and ySize include the border on both sides;
// element (x, y, plane) lies at ((border + y) * xSize + border + x) * planes + plane.
struct FieldView {
  void* data = nullptr;
  int32_t xSize = 0, ySize = 0, planes = 0, elementBytes = 0, border = 0;
  int32_t Width() const { return xSize - 2 * border; }
  int32_t Height() const { return ySize - 2 * border; }
  bool Usable() const {
    return data && xSize > 0 && ySize > 0 && planes > 0 && (elementBytes == 1 || elementBytes == 2 || elementBytes == 4);
  }
};

// The element at (x, y, plane) with x and y clamped into the stored area (border
// included); 0 for a bad plane or an unusable view.
int32_t FieldGet(const FieldView& f, int32_t x, int32_t y, int32_t plane);
// Stores the low bits of value (no clamping); nothing outside the stored area.
void FieldSet(const FieldView& f, int32_t x, int32_t y, int32_t plane, int32_t value);

// The generator state a noise row starts from: a function of the seed, the row
// and the part (0 the monochrome plane, 1 the colour planes) only.
uint32_t NoiseRowState(int32_t seed, int32_t row, int32_t part);
// One Gaussian draw in 0..maximum around maximum / 2 (two steps of the
// generator state * 214013 + 2531011, Box-Muller on their bits 16..30).
int32_t FieldGaussian(uint32_t* state, int32_t maximum);

// Gaussian noise in rows first, first + step, ... below height, columns 0..width-1
// (clipped to the view): plane 0 when colour < 100; three colour planes when
// colour >= 1 (planes 0..2 when colour is 100, else 1..3). Row y is drawn as
// image row rowOrigin + y, so a band of an image gets the rows the whole image has.
void FillNoiseRows(const FieldView& f, int32_t width, int32_t height, int32_t colour, int32_t seed, int32_t amplitude,
                   int32_t first, int32_t step, int32_t rowOrigin = 0);

// A small cell pattern in plane 0 of an 8-bit view: kinds 1 to 4 from the
// parities of x and y, 5 by the angle around the centre; other kinds leave 0.
int32_t PatternCell(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height);
void FillPatternRows(const FieldView& f, int32_t kind, int32_t first, int32_t step);

// Render-area resampling: destination (x - left, y - top) gets plane 0 of the
// source at the position scaled from the pass size to the source's size,
// nearest neighbour or bilinear.
struct ResampleArea {
  int32_t left, top, right, bottom;  // right and bottom exclusive
  int32_t passWidth, passHeight;
};
void ResampleRows(const FieldView& dst, const FieldView& src, int32_t nearest, const ResampleArea& area, int32_t first,
                  int32_t step);

// Every stored element v (border included) becomes (v - low) * top / (high - low)
// clamped to 0..top, top 255 for 1-byte views, else 32768. Nothing when high
// equals low (an empty range stretches nothing).
void StretchRows(const FieldView& f, int32_t low, int32_t high, int32_t first, int32_t step);

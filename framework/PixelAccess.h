// Pixel access: the accessors of the current image mode, the packed and mask
// accessors, and access to the full-resolution source during a preview.
//
// The state lives in the filter context and the host record: input base
// gStuff->inData, output base gStuff->outData, mask base gStuff->maskData (all
// addressing the render area's origin x0, y0); input strides sourceRowBytes and
// sourcePlanes, output strides targetRowBytes and targetPlanes, mask strides
// maskRowBytes and maskPlanes; render area renderLeft/Right/Top/Bottom (right
// and bottom exclusive); pass size passWidth x passHeight.
#pragma once

#include <cstdint>
#include <cstddef>

// Installs the 16-bit accessors when sixteenBit is set, else the 8-bit ones
// (which alone include the polar reader).
void InstallPixelAccessors(bool sixteenBit);
// Colour planes by the host's image mode, and the host record's plane count.
void SetPixelPlanes(int32_t imageMode, int32_t recordPlanes);

// Four scratch buffers of pass width x pass height x planes values (null when absent).
extern void* gTileBuffers[4];
extern int32_t gColourPlanes;
extern int32_t gRecordPlanes;
// Set: channel 3 of the input reads as full scale.
extern int32_t gNoFourthPlane;
// Set while the input memory holds the render area only (the preview's visible
// part): input reads clamp into the render area instead of the pass.
extern int32_t gInputIsRenderArea;

// Set by the plug-in's tile routine for a pass over host tiles: the input
// memory's first sample (at the render area's origin), the pass rectangle that
// memory covers (right and bottom exclusive) and the mask's first sample.
// Reads clamp into that rectangle. A null base: the input is gStuff->inData.
struct InputWindow {
  const void* base;
  int32_t left, top, right, bottom;
  const void* maskBase;
};
extern InputWindow gInputWindow;

int32_t GetInputPixel8(int32_t x, int32_t y, int32_t c);
// Where GetInputPixel8/16 read pixel (x, y): planes 0..planes-1 lie side by
// side from it. Null where they would not read plain memory (the dialog's host
// view, planes the pixel lacks): read those through the functions.
const uint8_t* InputPixelAddress(int32_t x, int32_t y, int32_t bytes, int32_t planes);
int32_t GetInputPixel16(int32_t x, int32_t y, int32_t c);
int32_t GetOutputPixel8(int32_t x, int32_t y, int32_t c);
int32_t GetOutputPixel16(int32_t x, int32_t y, int32_t c);
// Where SetOutputPixel8/16 write pixel (x, y) of the render area: planes
// 0..planes-1 lie side by side from it. Null outside the render area or where
// the output lacks the planes.
uint8_t* OutputPixelAddress(int32_t x, int32_t y, int32_t bytes, int32_t planes);
// Pixels first..last (inclusive) of row y in plain memory one pixel stride
// apart, as the readers and writers above find them (no clamp moving either
// end inside the span): the address of pixel first, else null.
const uint8_t* InputRowSpan(int32_t first, int32_t last, int32_t y, int32_t bytes, int32_t planes);
uint8_t* OutputRowSpan(int32_t first, int32_t last, int32_t y, int32_t bytes, int32_t planes);
int32_t SetOutputPixel8(int32_t x, int32_t y, int32_t c, int32_t v);
int32_t SetOutputPixel16(int32_t x, int32_t y, int32_t c, int32_t v);
int32_t GetTilePixel8(int32_t buffer, int32_t x, int32_t y, int32_t c);
int32_t GetTilePixel16(int32_t buffer, int32_t x, int32_t y, int32_t c);
int32_t SetTilePixel8(int32_t buffer, int32_t x, int32_t y, int32_t c, int32_t v);
int32_t SetTilePixel16(int32_t buffer, int32_t x, int32_t y, int32_t c, int32_t v);
int32_t GetOutputPixelPolar(int32_t angle, int32_t radius, int32_t c);

int32_t GetMaskPixel(int32_t x, int32_t y);
uint32_t GetInputPixelPacked(int32_t x, int32_t y);
uint32_t GetOutputPixelPacked(int32_t x, int32_t y);
int32_t SetOutputPixelPacked(int32_t x, int32_t y, uint32_t v);

int32_t requestRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rate);
int32_t SetPixelAccessFromHost();
// A run without the dialog before its bands, with a host that fetches: a
// fetch of the whole image would replace no band's buffers.
bool SilentRunBeforeBands();
// Scrolls the preview (mode 1 centres it at (x, y) of the pass, mode 0 moves it
// by (x, y) preview pixels), renders again when asked, and derives the render
// area anew. Answers the preview scroll's result, 0 without the dialog.
int32_t ScrollPreview(int32_t mode, int32_t x, int32_t y, int32_t render);

void* LibraryAlloc(size_t bytes);
// Converts a colour of four bytes between the host's colour spaces (0 RGB, 2
// CMYK, 3 Lab, ...) through its colour services: 1 converted, 0 when the host
// cannot (the colour stays as it was).
constexpr int16_t kHostSpaceRgb = 0, kHostSpaceCmyk = 2, kHostSpaceLab = 3;
int32_t ConvertColorViaHost(int16_t sourceSpace, int16_t targetSpace, uint8_t colour[4]);

// The filter context: the one record through which the framework and a product
// talk (current event, zoom, pass geometry, the host's image facts, the
// product's persistent area, texts, pixel accessors, value cache and tables),
// and the framework's start-up and per-pass set-up that fill it.
#pragma once

#include "framework/FrameworkConfig.h"
#include "framework/ParameterBlock.h"
#include "framework/services/FilterHostRecord.h"

#include <windows.h>

// Pixel accessors of the current image mode (read and write through the
// pixel-access state that the host layers fill).
typedef int32_t (*PixelGetFn)(int32_t x, int32_t y, int32_t channel);
typedef int32_t (*PixelSetFn)(int32_t x, int32_t y, int32_t channel, int32_t value);
typedef int32_t (*PixelPolarFn)(int32_t angle, int32_t radius, int32_t channel);

struct PixelAccessors {
  PixelGetFn getInput;
  PixelGetFn getOutput;
  PixelGetFn getTile[4];
  PixelSetFn setOutput;
  PixelSetFn setTile[4];
  PixelPolarFn getOutputPolar;
};

// One entry of the image cache; its content belongs to the pixel-access code.
struct ImageCacheRecord {
  uint8_t data[32];
};

// Written at start-up and for every pass, read only by product code.
struct FurtherPassConstants {
  int32_t limitsA[4];        // 255
  int64_t zeroA, zeroB;      // 0
  int64_t limit64;           // 255
  int32_t limitsB[3];        // 255
  int32_t zeroC;             // 0
  int64_t zeroD;             // 0
  int32_t passWidthCopy, passHeightCopy;
  int64_t threeA;            // 3
  int32_t zeroE;             // 0
  int64_t zeroF;             // 0
  int32_t angleScale2;       // 1024
  int32_t halfDiagonal2;
  int64_t zeroG;             // 0
  int64_t threeB;            // 3
  int64_t zeroH, zeroI;      // 0
  int32_t zeroJ;             // 0
  int32_t one;               // 1
  int64_t one64;             // 1
};

constexpr int kFilterTextCount = 12;
constexpr int kFilterTextTitle = 2;
constexpr int kFilterTextModeName = 10;

struct FilterContext {
  int32_t valueLimits[8];
  int32_t areaLeft, areaTop;  // copies of the render area's left and top
  int32_t passWidth, passHeight;
  int32_t planes;
  int32_t angleScale;
  int32_t halfDiagonal;
  FurtherPassConstants passConstants;

  // current event
  int32_t eventControl;
  int32_t eventCode;
  int32_t previousValue;
  uint32_t eventMessage;
  uint32_t eventExtra;
  uint32_t eventClass;
  int32_t eventSide;  // 1 at start-up

  // zoom
  int32_t zoom;         // scale factor 1..30000, or kZoomFit
  int32_t enlargement;  // 1, 2..8, 12, 16, 32
  int32_t panMultiplier;

  // pixel-access geometry of the pass
  int32_t outputRows;
  int32_t outputColumns;
  int32_t sourcePlanes;
  int32_t sourcePlanes2;
  int32_t sourceRowBytes;
  int32_t targetRowBytes;
  int32_t targetPlanes;
  int32_t maskRowBytes;
  int32_t maskPlanes;
  int32_t geometryReserved[3];

  int32_t savedIntegers[8];
  int32_t bandedFlag;
  int32_t savedIntegers8to10[3];  // 8 tile margin of banded passes, 9 band height, 10

  int32_t dialogShown;
  int32_t scriptedValuesPresent;
  int32_t renderLeft, renderRight, renderTop, renderBottom;  // right and bottom exclusive
  uint8_t scratch[2][16];

  PersistentProductArea product;

  HWND dialogWindow;

  // the host's image
  int32_t hostImageHeight, hostImageWidth;
  VRect filterRect;
  int32_t wholeSize[2];
  VRect inputRect;
  VRect outputRect;
  int32_t hostSerial;
  int32_t queryFlag;
  int32_t imageWidth, imageHeight;  // what "!w" and "!h" insert
  int32_t maxSpace, bufferSpace;
  int32_t isFloating, haveMask, autoMask;
  uint32_t backgroundColour, foregroundColour;  // masked by image mode
  uint32_t backgroundRgb, foregroundRgb;        // high bytes of the 16-bit colours
  uint32_t hostSignature;
  void* platformData;
  double horizontalResolution, verticalResolution;
  int32_t imageMode;  // host numbering; above 9 is 16 bits per channel
  int32_t filterCase;
  int32_t samplingSupport;
  int32_t zValue;  // what "!z" inserts

  char filterTexts[kFilterTextCount][256];  // 2 is the filter title
  char moduleFolder[256];                   // with a trailing backslash
  SavedBlock savedBlock;

  double roundingConstant;
  double inverseAngleScale;
  float one;
  uint32_t roundingModeWords[4];  // down, up, to nearest, toward zero

  PixelAccessors accessors;
  ImageCacheRecord imageCache[64];

  int32_t valueCache[kControlCount];

  int32_t sineTable[1024];
  int32_t tangentTable[512];
};

constexpr int32_t kZoomFit = -888;

// The framework's one context.
extern FilterContext gContext;

// Start-up of the framework for a run.
void InitFrameworkGlobals();
// Copies the host's facts and the saved state into the context.
void ImportHostRecord();
// Pass geometry before a Render call: s is the source array, t the target.
void PrepareRenderPass(int32_t sourceSlot, int32_t targetSlot);

// Host rectangles in 32 bits (the big-document record when the host has one).
VRect GetFilterRect();
VRect GetInRect();
VRect GetOutRect();
void SetInRect(const VRect& r);
void SetOutRect(const VRect& r);

// Scales a rectangle by num/den so that it never grows past the scaled pixels.
void ScaleRect(VRect& r, int32_t num, int32_t den);
void InsetRect16(Rect16& r, int32_t dx, int32_t dy);
inline int32_t IntToFixed(int32_t x) { return int32_t(uint32_t(x) << 16); }

// Full path of an image file found in the folders of PATH, then of KD_PATH;
// else the name itself. The path lives in a buffer overwritten by the next call.
const char* FindImageFile(const char* name);
// A simple property of the host (the standalone build answers the default).
intptr_t GetHostProperty(uint32_t propertyCode, intptr_t defaultValue);
// 1 when the filter must blend its result with the host's selection itself.
int32_t HostNeedsOwnMasking();

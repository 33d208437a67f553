// The parameter block: every control record and the dialog's lasting state,
// kept between showings of the dialog (in the plug-in, inside the host's
// parameters handle, so the host keeps it between runs).
#pragma once

#include "framework/ControlRecord.h"
#include "framework/FrameworkConfig.h"

// Option bits of the flags field.
enum ParameterFlag : uint32_t {
  FlagTraceBoxes = 0x1,
  FlagPanning = 0x8,
  FlagHostPadding = 0x10,
  FlagFetchWholeOnZoom = 0x40,
  FlagRenderWhilePanning = 0x80,
  FlagFinalEmptyAdvance = 0x100,
  FlagPanShowsInput = 0x200,
  FlagBandedFinalPass = 0x1000000,
};
constexpr uint32_t kDefaultParameterFlags = 0x00840724;

// Product state that the dialog saves when it closes and the start of a run
// brings back: 32 integers, 93 doubles and 19 texts.
struct PersistentProductArea {
  int32_t integers[32];
  double reals[93];
  char texts[19][512];
};
static_assert(sizeof(PersistentProductArea) == 10600);

struct SavedBlock {
  uint8_t bytes[32];
  uint32_t word;
  uint8_t byte;
};

constexpr int kSavedIntegerCount = 11;
constexpr int kSavedTileMargin = 8;
constexpr int kSavedBandHeight = 9;
constexpr int kSavedMetadataTexts = 9;

struct ParameterBlock {
  // header
  uint16_t version;
  uint16_t reserved;
  uint32_t flags;
  uint16_t queryForParameters;  // 1: the run shows the dialog

  ControlRecord controls[kControlCount];

  // tail
  uint32_t skinApplied;
  int32_t skinPaletteIndex;  // skinned tabs and group boxes only while above 0
  uint32_t dialogRun;
  HRGN windowRegion;
  uint32_t windowStyle, initialWindowStyle;
  uint32_t exStyle, initialExStyle;
  int32_t hitTestMode;
  RECT windowRect;
  RECT restoredRect;
  uint32_t maximised;  // 2 while maximised
  COLORREF dialogColour;
  COLORREF secondColour;
  uint32_t thirdColourValue;
  uint32_t reservedInts[2];
  char reservedText[261];
  char dialogTitle[1024];  // before text expansion
  uint32_t themesOn;
  HKEY registryRoot;
  char registryPath[261];
  uint32_t manualLayout;
  int32_t savedIntegers[kSavedIntegerCount];  // 8 tile margin, 9 band height
  PersistentProductArea savedProductState;
  char savedMetadataTexts[kSavedMetadataTexts][256];
  char escapeText[256];  // what "!a" inserts
  SavedBlock savedBlock;
};

// Creates the block when there is none; a block that exists is left alone.
// Failure: the result word becomes -108.
void AllocParameterBlock();

#if VM_PLUGIN_BUILD
// The block inside the host's parameters handle; null when there is none.
ParameterBlock* ParamsFromHost();
// In the plug-in the block is never a stored pointer: the host may hand back
// another handle at any selector.
#define gParams (ParamsFromHost())
#else
extern ParameterBlock* gParams;
#endif

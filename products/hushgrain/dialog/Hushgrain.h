// Hushgrain, the noise-reduction filter (256 controls, plug-in only): its entry
// points, the controls and arrays the code names, the language texts, and the
// module state that the render driver, the overlays and the passes share.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

constexpr char kHushgrainTitle[] = "Hushgrain 1.13";
constexpr char kHushgrainProductFolder[] = "Hushgrain";
#if defined(_WIN64)
constexpr char kHushgrainRegistryPath[] = "Software\\Velmora\\Hushgrain64bit";
#else
constexpr char kHushgrainRegistryPath[] = "Software\\Velmora\\Hushgrain";
#endif
constexpr char kHushgrainHeader[] = "Hushgrain1.0";

// Controls the code names.
enum HushgrainControl : int32_t {
  kHgLumIntensity = 0,
  kHgPresetList = 4,
  kHgPresetFilter = 5,
  kHgOpenPreset = 6,
  kHgSavePreset = 7,
  kHgPresetCount = 8,
  kHgLumThreshold = 1,
  kHgLumRadius = 2,
  kHgLumSoftness = 3,
  kHgColIntensity = 10,
  kHgSeparateThresholds = 11,
  kHgCbThreshold = 12,
  kHgCrThreshold = 13,
  kHgColRadius = 14,
  kHgViewL = 15,
  kHgViewC = 16,
  kHgViewI = 17,
  kHgViewT = 18,
  kHgSharpAmount = 21,
  kHgSharpRadius = 22,
  kHgSurface = 23,
  kHgRecover = 25,
  kHgGrainAmount = 27,
  kHgFromOriginal = 28,
  kHgAutoPreset = 64,
  kHgNextSample = 67,
  kHgAutoSample = 68,
  kHgEasyIntensity = 82,
  kHgEasyLumReduction = 83,
  kHgEasyColReduction = 84,
  kHgEasyStrength = 85,
  kHgManualMenu = 94,
  kHgResetButton = 97,
  kHgMode = 99,
  kHgTimingText = 115,
  kHgMainTab = 117,
  kHgInfoTab = 119,
  kHgLumOn = 130,
  kHgColOn = 131,
  kHgSharpOn = 132,
  kHgSatOn = 133,
  kHgGrainOn = 134,
  kHgHelpText = 159,
  kHgShowRemovedNoise = 165,
  kHgRevealShadows = 166,
  kHgHandTool = 195,
  kHgPreview = 200,
  kHgSplitView = 201,
  kHgMulti = 202,
  kHgHelpUpdates = 203,
  kHgNavigator = 204,
  kHgImageText = 206,
  kHgCacheText = 210,
  kHgStartUp = 212,
  kHgSkinCombo = 213,
  kHgResetMenu = 214,
  kHgLanguageCombo = 216,
  kHgMultiCpuOff = 219,
  kHgListbars = 220,
  kHgInstantPreview = 221,
  kHgLogSettings = 222,
  kHgKeepLumIntensity = 223,
  kHgKeepSharpness = 224,
  kHgPreviewSets = 230,
};

// Numbered arrays.
enum HushgrainArray : int32_t {
  kHgLumPlane = 0,
  kHgCbPlane = 1,
  kHgCrPlane = 2,
  kHgCbFiltered = 3,
  kHgCrFiltered = 4,
  kHgLumBlurred = 5,
  kHgEdges = 6,
  kHgStrengthMap = 7,
  kHgRevealCurve = 8,
  kHgNavigatorThumb = 9,
  kHgPreviewSetArray = 10,  // 201 x 3: controls 0..199 of each set, then -1 once the set holds values
  kHgLongTexts = 11,
  kHgShortTexts = 12,
  kHgSampleGrey = 13,      // Auto Sample: the sample with its border (later Cb), a strip of a scan
  kHgSampleFiltered = 14,
  kHgSampleCr = 15,
  kHgSampleCrFiltered = 16,
  kHgCellStats = 17,       // cols x rows x 3 doubles: noise, brightness, spread
  kHgLumStripA = 18,
  kHgLumStripB = 19,
  kHgChromaStripSource = 21,
  kHgChromaStripResult = 22,
  kHgMapTerms = 23,         // the strength map less its base threshold (4-byte elements), kept for previews
  kHgLumSource = 24,        // the unfiltered luminance working plane, kept for previews
  kHgScratchArray = 99,
};
constexpr int32_t kHgLargestLongId = 286;   // 287 long-text rows
// 63 rows: the Auto Sample menu's "Preview" is short text 62.
constexpr int32_t kHgLargestShortId = 62;

// A rectangle in full-size image pixels; x0 == -1 when unset.
struct HgRect {
  int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;
};

// State the event handling keeps and the render driver, the overlays and the
// effect workers read.
struct HushgrainModuleState {
  int32_t tool = 0;  // 0 hand, 1 sample area, 2 eyedropper, 3 split line, 4 preview limit
  HgRect sampleArea;
  HgRect previewLimit;
  int32_t splitX = 0, splitY = 0;
  int32_t dragging[4] = {0, 0, 0, 0};
  int32_t firstRenderDone = 0;
  int32_t autoPresetStarted = 0;  // the start-up's Auto Preset before the first render
  int32_t zoomApplied = 0;
  int32_t threadCount = 1;  // the effect workers' row step
  // The processed region of the pass (after the split and the preview limit): the
  // origin of every working array (padded arrays at (x - px0 + border, y - py0 + border),
  // the others at (x - px0, y - py0)); and the strip geometry that the passes, the
  // map, the workers and the lines share.
  int32_t px0 = 0, px1 = 0, py0 = 0, py1 = 0;
  int32_t stripX0 = 0, stripW = 0;
  int32_t border = 0;
  // Facts of the pass for the effect workers: one colour plane, and which denoise passes apply.
  int32_t grey = 0, lumOn = 0, colOn = 0;
  // Band height forced by tests (0: from the cache size).
  int32_t forcedBandHeight = 0;
  // Set once a skin other than none was applied since the module was loaded.
  int32_t skinApplied = 0;
  // The Own Defaults preset, empty when none is chosen (HGdialog.ini keeps it).
  char ownDefaults[512] = {};
};
extern HushgrainModuleState gHushgrain;

const ProductEntryPoints* HushgrainEntryPoints();
int32_t HushgrainBuildControls(FilterContext* context);
int32_t HushgrainStartDialog(FilterContext* context);
int32_t HushgrainHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);
int32_t HushgrainBeforeRender(FilterContext* context);
int32_t HushgrainRender(FilterContext* context);
int32_t HushgrainAfterRender(FilterContext* context);
// One effect worker of the render: it composes the rows not yet taken (after
// HushgrainDealEffectRows, the workers of a run share every row once); the split
// view's other half: rows first + index, stepping by the thread count.
int32_t HushgrainEffectWorker(int64_t threadIndex);
void HushgrainDealEffectRows();
void DoNothing();

// Where a render's time goes, for the benchmark (off unless asked): wall time
// and the process's processor time of each step of HushgrainRender.
struct HgStageTime {
  const char* name;
  double wallMs, cpuMs;
};
constexpr int32_t kHgStageSlots = 24;
void HushgrainStageTiming(bool on);
// The steps of the last render while on; their count.
int32_t HushgrainStageTimes(const HgStageTime** times);

// Pass sizing.
int32_t HushgrainGaussSize(int32_t radius10);
int32_t HushgrainCpuCacheSize(int32_t* level);
void HushgrainCpuid(uint32_t regs[4]);
// Cache size and level from a CPUID answering function (tests play processors with it).
typedef void (*HgCpuidFn)(uint32_t regs[4]);
int32_t HushgrainCacheSizeFrom(HgCpuidFn cpuid, int32_t* level);
void HushgrainForgetCacheSize();
// The band height for an image width, height, cache size (KB), radii and processor count.
int32_t HushgrainBandRows(int32_t width, int32_t height, int32_t cacheKb, int32_t radius, int32_t softness,
                          int32_t cpus);

// The rows beyond a band that a band of a run without the dialog reads: its
// sharpening's reach, and the luminance pass's and strength map's reach from
// there (one row more: a band refills its running sums' window). The host
// delivers that many rows around each band.
int32_t HushgrainBandReach(int32_t radius, int32_t softness, int32_t colRadius, int32_t sharpRadius10);
int32_t HushgrainSharpReach(int32_t sharpRadius10);

// Overlays and accessors.
int32_t HushgrainDrawRectOutline(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t solid);
int32_t HushgrainDrawSplitLines(int32_t kind, int32_t multi, int32_t splitX, int32_t splitY);
int32_t HushgrainGetArrayInt(int32_t array, int32_t x, int32_t y, int32_t plane);
int32_t HushgrainGetInputSample(int32_t x, int32_t y, int32_t plane);
double HushgrainGetArrayFloat(int32_t array, int32_t x, int32_t y, int32_t plane);
int32_t HushgrainSetArrayFloat(int32_t array, int32_t x, int32_t y, int32_t plane, double value);

// Settings, presets and start-up.
int32_t HushgrainReadPreset(int32_t array, const char* path, const char* header, const char* title,
                            int32_t setControl, int32_t flag);
int32_t HushgrainWritePreset(int32_t array, const char* path, const char* header, int32_t setControl);
// Why the last read was refused ("" after a read that succeeded).
const char* HushgrainLastPresetError();
int32_t HushgrainApplySettingsSet(int32_t array, int32_t set, int32_t full);
int32_t HushgrainApplyStartupSettings(int32_t choice, int32_t ask, int32_t quiet);
void HushgrainResetControls();
int32_t HushgrainSwitchMode(int32_t mode, int32_t previous);
int32_t HushgrainFillPresetList(const char* folder, int32_t listControl, int32_t filterControl, int32_t countControl);
int32_t HushgrainLogSettings(int32_t array, const char* productFolder, const char* registryPath, const char* header,
                             const char* extension, int32_t setControl);
int32_t HushgrainCleanFileName(char* text);
const char* HushgrainBuiltInPresetNames();
// HGdialog.ini: the tool, the Own Defaults path and the preview limit with the
// dialog's size and controls 200..255. Read: 0 without the file, -2 when the
// dialog was maximised, else 1.
int32_t HushgrainReadDialogSettings(const char* path);
int32_t HushgrainWriteDialogSettings(const char* path);
// The paths of the product's files ("Hushgrain.ini", "HGdialog.ini"); 0 when none.
int32_t HushgrainUserFilePath(char* out, const char* name, int32_t forWriting);
// The preset list's choice (event 3 of 4), Open (6) and Save (7).
int32_t HushgrainSelectPreset();
int32_t HushgrainOpenPreset();
int32_t HushgrainSavePreset();
// A built-in camera preset row applied as the preset list applies it.
void HushgrainApplyCameraPreset(int32_t row);
// The files at the end of the dialog: OK writes the three sets (and the log),
// both write HGdialog.ini and the skin.
int32_t HushgrainSaveAtClose(int32_t ok);
// The sliders or the listbars of the Advanced sheets, as "Listbars" 220 says.
void HushgrainShowListbars();
// Stores the values of controls 0..199 into a set's column of array 10.
void HushgrainStoreSet(int32_t array, int32_t set);

// Easy Mode levels.
int32_t HushgrainEasyLevelValue(int32_t list, int32_t level, int32_t item);
int32_t HushgrainApplyEasyLevel(int32_t list);
int32_t HushgrainSyncEasyLevels();

// Auto Preset and EXIF: the host's 'EXIF' property (-1 without a property
// procedure, 0 when refused), its bytes (at most capacity), the tag reader.
int32_t GetHostExifSize();
int32_t GetHostExif(void* out, int32_t capacity);
int32_t HushgrainFindExifTag(const uint8_t* block, int32_t blockSize, void* out, int32_t size, int32_t tag);
int32_t HushgrainCameraInfo(char* make, char* model, uint16_t* iso, int32_t prefix);
int32_t HushgrainShowImageInfo(int32_t control);
// Event 3 of 64; previous -123456 is the quiet start-up form.
int32_t HushgrainAutoPreset(int32_t previous);
// The start-up choice Auto Sample: presses "Auto Sample" once the first render is done.
int32_t HushgrainAutoSampleFromStartUp();

// Auto Sample: the analysis of the sample area, the noise measure, the cell
// scans (image at rate 1 or 2, the preview) and the rectangle search over the
// cell statistics of array 17.
int32_t HushgrainAutoSample(int32_t previewSearch);
double HushgrainMeasureNoise(int32_t array, int32_t margin);
int32_t HushgrainScanImageCells(int32_t rate);
int32_t HushgrainScanPreviewCells();
int32_t HushgrainFindSampleRect(int32_t array, int32_t cols, int32_t rows, double threshold, int32_t relative,
                                int32_t scale);
int32_t HushgrainNextSample();
// The noise and brightness the last analysis measured (-1 before any).
double HushgrainLastSampleNoise();
int32_t HushgrainLastSampleBrightness();

// The tools, mouse gestures, keys, menus, zoom, navigator, manual and skin:
// 1 when the event is theirs, its result in *result.
int32_t HushgrainHandleViewEvent(FilterContext* c, int32_t control, int32_t code, int32_t previous, int32_t* result);

// Language texts: the framework's files with this product's rules applied.
int32_t HushgrainLoadLanguage(int32_t language);
int32_t HushgrainCurrentLanguage();
const char* HushgrainLongText(int32_t id);
const char* HushgrainShortText(int32_t id);
// The built-in text of an id in a language ([0] controls, [1] long, [2] short); null when none.
const char* HushgrainBuiltinText(int32_t language, int32_t kind, int32_t id);
const char* HushgrainHelpText(int32_t ctl);
// The slider a listbar writes into; -1 none.
int32_t HushgrainListbarLink(int32_t listbar);

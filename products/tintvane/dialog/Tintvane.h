// Tintvane, the colour styling filter: its dialog on Noirvane's shared code.
// The control set and the group table are data (TintvaneTables.h); this
// header names the product's entry points and the group functions.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

struct NvProductDescription;

constexpr const char kTintvaneTitle[] = "Tintvane 1.13";

// Controls addressed by name.
constexpr int32_t kTvModeCombo = 0;
constexpr int32_t kTvMaskMethod = 1;
constexpr int32_t kTvCurveEditor = 100;
constexpr int32_t kTvFadeIntensity = 101;
constexpr int32_t kTvPresetList = 124;
constexpr int32_t kTvCollapseButton = 126;
constexpr int32_t kTvZoomList = 129;
constexpr int32_t kTvFirstCategoryCombo = 170;
constexpr int32_t kTvDirectionCombo = 182;
constexpr int32_t kTvLastMoreLink = 200;
constexpr int32_t kTvMainTab = 310;
constexpr int32_t kTvSideTab = 311;
constexpr int32_t kTvHelpBox = 326;
constexpr int32_t kTvMultiCpuOff = 329;
constexpr int32_t kTvLanguageCombo = 338;
constexpr int32_t kTvEyedropperTool = 341;
constexpr int32_t kTvCategoryFilter = 349;
constexpr int32_t kTvSkinCombo = 381;

enum TintvaneMode : int32_t { TvEasyMode = 0, TvQuickEditMode = 1, TvPhotographyMode = 2, TvAdvancedMode = 3 };

// ---- entry points and the product description ----

// Creates every control of the dialog from the control table; 1.
int32_t TintvaneBuildControls(FilterContext* context);
// The dialog's start: working arrays, "TNdialog.ini", "Tintvane.ini", the language.
int32_t TintvaneStartDialog(FilterContext* context);
int32_t TintvaneHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previousValue);
// Makes Tintvane's description the current one of the shared code.
const ProductEntryPoints* TintvaneEntryPoints();
const NvProductDescription& TintvaneDescription();

// The texts Tintvane composes after every language load: combo labels from the
// short texts, the main tab's sheets, the category lists, the processor count.
void TintvaneComposeTexts();
// The twelve Photography-mode combos from first (labels: categories 3 to 14)
// and the direction list; each keeps its selection.
void TintvaneFillCategoryLists(int32_t first, int32_t directions);
// The positions in category 3..14 after which its lists show a separator, ending in -1; null for other categories.
const int8_t* TintvaneCategorySeparators(int32_t category);

// ---- group pages ----

// The group placed on the Preset sheet: -2 none, -1 the Fade slider 101 alone.
extern int32_t gTintvanePlacedGroup;
// The group of the page shown for a mode (0..3) and a menu button; -1 none.
int32_t TintvaneCurrentGroup(int32_t mode, int32_t control);
// Switches to Advanced mode (an event when it changes) and, with apply 1, opens the group's page.
void TintvaneShowEffectGroup(int32_t group, int32_t apply);
// Opens the group of the eyedropper target (the value of 341).
void TintvaneShowEyedropperGroup();
// The group of an eyedropper target 1..18; -1 for a separator or a value outside the menu.
int32_t TintvaneEyedropperGroup(int32_t target);
// Lends the first panel-size controls of a group (-1: slider 101) to the Preset
// sheet with their lower edge bottom (DLU) 5 DLU above tab 310's lower edge.
void TintvanePlaceGroupControls(int32_t group, int32_t bottom);
// Takes the placed controls back to their home sheets and places.
void TintvaneHideGroupControls(int32_t group);

// Product globals kept by the event handling and read by the render (the
// render library defines them; without it, dialog/product_globals.cpp does).
// Effect centres in full-image pixels relative to the image centre.
extern int32_t gEffectCentreX[6];
extern int32_t gEffectCentreY[6];
extern int32_t gGrainSeed;

// ---- active flags and resets ----

// Refills gGroupActive (Noirvane's 27 flags) and returns the number of active groups.
int32_t TintvaneActiveGroups();
// Switches one group off and renders again; the result of DoControlAction(3).
int32_t TintvaneResetGroup(int32_t group);
// Every product control back to its default (mode, split view and zoom kept).
void TintvaneResetAll(int32_t deselectPreset);

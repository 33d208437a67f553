// Keenforge's product commands (event 25; control = command, previous =
// argument): reset to the defaults, the banded final pass, undo, the settings
// log, the surface radius that follows Median and the reset choices.
#include "products/keenforge/events/KeenforgeEvents.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#if KF_WITH_RENDER
#include "products/keenforge/render/KeenforgeRender.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Carries out the product commands: resets, undo, the settings log and the band layout of the
// final pass. KeenforgeProductCommand picks the handler and hands the numbers in its range that it
// does not know to KeenforgeMenuCommand. Reset and undo work by setting controls and firing
// events, and undo restores the frame before the single values because those events change layout
// and choices. A reset ends with the automatic rules or the special effect and then BandedPass,
// whose overlap depends on the final radii. The number below marks a change made by code.
constexpr int32_t kProgramChange = -123456;
constexpr int32_t kUndoArray = 12;

void Set(int32_t ctl, int32_t v) { SetControlValue(ctl, v); }
void Fire(int32_t ctl, int32_t previous) { FireEvent(ctl, EventChange, previous); }
const char* Title() {
  return gContext.filterTexts[kFilterTextTitle][0] ? gContext.filterTexts[kFilterTextTitle] : kKeenforgeTitle;
}

void InvalidateEdgeRecord() {
#if KF_WITH_RENDER
  KeenforgeInvalidateEdgeRecord();
#endif
}

// Command 42: whole pixels while Median is on, tenths of a pixel otherwise.
void SurfaceRadius() {
  // Read before the range changes. Each call converts the value, so it must run once per switch of
  // Median and after the new state is set: 35 tenths become 3 whole pixels, and switching back
  // gives 30.
  const int32_t v = GetControlValue(12);
  if (GetControlValue(kKfMedian)) {
    SetControlRange(12, 1, 16);
    SetControlPageSize(12, 1);
    SetSliderDivisor(12, 1);
    SetControlValue(12, v / 10);
  } else {
    SetControlRange(12, 0, 320);
    SetControlPageSize(12, 10);
    SetSliderDivisor(12, 10);
    SetControlValue(12, v * 10);
  }
}

// The mode, workflow, method and Median of a stored row first, so that the
// rest lands on the layout it was made in.
void RestoreFrame(int32_t array, int32_t row) {
  const int32_t mode = GetArrayValue(array, kKfMode, row, 0);
  // Modes 2 and 6 and numbers outside 0 to 8 are not restored; the current mode then stays.
  if (mode != GetControlValue(kKfMode) && mode >= 0 && mode <= 8 && mode != 2 && mode != 6) {
    const int32_t old = SetControlValue(kKfMode, mode);
    KeenforgeLayoutMode(mode, old);
  }
  Set(kKfWorkflow, GetArrayValue(array, kKfWorkflow, row, 0));
  // The handler lays out the sheet and starts automatic rules, which may change values; the rest
  // of the row must therefore be applied after this.
  Fire(kKfWorkflow, -1);
  Set(28, GetArrayValue(array, 28, row, 0));
  Fire(28, -1);
  const int32_t median = GetArrayValue(array, kKfMedian, row, 0) ? 1 : 0;
  if (median != (GetControlValue(kKfMedian) ? 1 : 0)) {
    Set(kKfMedian, median);
    FireEvent(kKfMedian, EventRefresh, -1);
  }
}

int32_t Undo() {
  if (!GetArrayPointer(kUndoArray)) return 1;
  RestoreFrame(kUndoArray, 0);
  KeenforgeApplyStoredValues(kUndoArray, 0, 0, 0, 0);
  KeenforgeSetSampleRect(GetArrayValue(kUndoArray, 241, 0, 0), GetArrayValue(kUndoArray, 242, 0, 0),
                         GetArrayValue(kUndoArray, 243, 0, 0), GetArrayValue(kUndoArray, 244, 0, 0));
  return 1;
}

// Command 9: the final pass in bands of 200 rows, overlapping by the reach of the widest blur.
int32_t BandedPass(FilterContext* c) {
  c->bandedFlag = 1;
  c->savedIntegers8to10[1] = 200;
  // With the dialog open the overlap is a fixed 34 and the radii are not looked at.
  if (c->dialogShown) {
    c->savedIntegers8to10[0] = 34;
    return 1;
  }
  // Radii are in tenths of a pixel. Apart from 5 and 82, only those of the current method count,
  // and 12 holds whole pixels under Median, hence its factor 10.
  int32_t r = std::max(GetControlValue(5), GetControlValue(82));
  const int32_t method = GetControlValue(28);
  if (method == 0) r = std::max(r, GetControlValue(2));
  else if (method == 1) r = std::max({r, GetControlValue(2), GetControlValue(12) * (GetControlValue(kKfMedian) ? 10 : 1)});
  else r = std::max({r, GetControlValue(17), GetControlValue(21), GetControlValue(22)});
  const int32_t z = c->zoom;
  // In a reduced view the radius is divided by the zoom with half a unit added: r = 23 at zoom 2
  // gives 48 / 4 = 12. Softproof, entry 27, keeps the full radius.
  double d = z > 1 && GetControlValue(87) != 27 ? double(2 * r + z) / (2.0 * z) : double(r);
  d = std::fabs(2 * (d / 10) + 1) + 1;
  // s is chosen so that a Gaussian falls to 1/255 at distance d, so the width comes back to twice
  // d rounded up, then made odd. At r = 23 and zoom 1, d is 2 * 2.3 + 2 = 6.6, the width 14, then
  // 15, and the overlap 7 rows.
  const double ln = std::log(1 / 255.0);
  const double s = std::sqrt(-d * d / (2 * ln));
  int32_t width = int32_t(std::ceil(std::sqrt(-2 * s * s * ln))) * 2;
  if (width % 2 == 0) ++width;
  c->savedIntegers8to10[0] = width / 2;
  return 1;
}

// Command 8: the defaults of the current mode (flag 1: the version-1 defaults).
int32_t Reset(FilterContext* c, int32_t versionOne) {
  SetDialogTitle(Title());
  Set(58, 1);
  Set(198, 0);
  if (versionOne) {
    // The flags remember that a version-1 reset switched 85 or 105 on. A later plain reset
    // switches off only what was switched on that way; a choice the user had made stays.
    if (!GetControlValue(85)) gKeenforgeAutoEvaluate = 1;
    if (!GetControlValue(105)) gKeenforgeAutoLogic = 1;
    Set(85, 1), Set(105, 1);
  } else {
    if (gKeenforgeAutoEvaluate) gKeenforgeAutoEvaluate = 0, Set(85, 0);
    if (gKeenforgeAutoLogic) gKeenforgeAutoLogic = 0, Set(105, 0);
  }
  int32_t mode = GetControlValue(kKfMode);
  if (mode == -1) mode = KfAdvancedMode, Set(kKfMode, mode);
  const bool autoMode = mode == KfEasyMode || mode == KfClassicMode || mode == KfAdvancedMode;
  const int32_t workflow = GetControlValue(kKfWorkflow);
  if (!autoMode) {
    // Modes without automatic choices get them all at 0. The events carry the program mark, so
    // these handlers do not render.
    for (int32_t ctl : {92, 93, 190, 191, 192, 91}) Set(ctl, 0);
    Fire(91, kProgramChange);
    Set(64, 0);
    Fire(64, kProgramChange);
  } else {
    Set(133, 4), Set(135, 4);
    for (int32_t ctl : {92, 93, 190, 191, 192}) Set(ctl, 4);
    Set(91, 3);
    Fire(91, kProgramChange);
    if (GetControlValue(64) == 0) {
      // An output class is needed once the choices are on: 5 if 61 is set, else 2. The event is
      // fired only in the workflows that show the output class.
      Set(64, GetControlValue(61) ? 5 : 2);
      if (workflow == 1 || workflow == 4 || workflow == 8) Fire(64, kProgramChange);
    }
  }
  if (workflow == 7) Set(133, 4), Set(135, 4), Set(137, 2);
  const int32_t method = GetControlValue(28);
  switch (mode) {
    case KfUnsharpMask:
      if (method == 0) Set(0, 150), Set(2, 5), Set(16, 50);
      else if (method == 1) Set(0, 150), Set(2, 5), Set(10, 75), Set(12, 5);
      else Set(0, 150), Set(21, 5), Set(22, 80), Set(16, 50);
      break;
    case KfSoftBlur:
      Set(11, 50), Set(12, 80);
      break;
    case KfNoiseReduction:
      Set(81, 100), Set(82, 30), Set(11, 50);
      if (!GetControlValue(kKfMedian)) {
        // Median goes on first, then SurfaceRadius changes the slider to whole pixels; only then
        // does the 4 below mean 4 pixels and not 0.4.
        Set(kKfMedian, 1);
        SurfaceRadius();
      }
      Set(12, 4);
      break;
    case KfSpecialEffect:
      Set(0, 0), Set(10, 0), Set(11, 0);
      Set(80, int32_t(RGB(255, 255, 255)));
      SetControlBackColor(80, RGB(255, 255, 255));
      break;
    default:
      break;
  }
  if (mode != KfNoiseReduction && GetControlValue(kKfMedian)) {
    Set(kKfMedian, 0);
    SurfaceRadius();
  }
  Set(21, 5), Set(22, 80), Set(16, 50), Set(23, 50), Set(17, 40);
  if (!versionOne) Fire(228, -1);
  else if (mode < 3 || mode > 5) Set(68, 0), Set(69, 0), Set(167, 0), Set(168, 0);
  Set(78, 0), Set(79, 0), Set(44, 1), Set(5, 20), Set(9, 0);
  Set(6, versionOne ? 16 : 8);
  Set(15, versionOne ? -100 : 0);
  Set(30, 0);
  // Has to come after the common values above, which would overwrite these.
  if (mode == KfSoftBlur) Set(5, 80), Set(15, -100);
  if (mode == KfSpecialEffect) Set(5, 10), Set(15, -100);
  // "Visible and disabled" (state 1) keeps what the mode forced.
  if (GetControlState(142) != 1) Set(142, 0), Set(145, 0), Set(148, 0);
  if (GetControlState(81) != 1) {
    if (mode != KfNoiseReduction) Set(81, 0);
    Set(82, 30), Set(67, 0);
  }
  for (int32_t ctl : {40, 150, 151, 8, 152, 153, 154, 155, 7, 20, 25, 39, 65}) Set(ctl, 0);
  KeenforgeSetSampleRect(0, 0, 0, 0);
  InvalidateEdgeRecord();
  if (workflow == 7) {
    KeenforgeApplySpecialEffect();
  } else {
    KeenforgeRunAutoRules();
  }
  // Last, since the overlap is worked out from the radii just set.
  return BandedPass(c);
}

bool LogFolder(char* out, size_t size) {
  char folder[kFolderResultSize] = {};
  if (!GetLogFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath)) return false;
  std::snprintf(out, size, "%s", folder);
  const size_t n = std::strlen(out);
  // One trailing backslash is removed because the callers put their own before the file name.
  if (n && out[n - 1] == '\\') out[n - 1] = 0;
  return true;
}

const char* AfterSlash(const char* path) {
  const char* s = std::strrchr(path, '\\');
  return s ? s + 1 : path;
}

int32_t LogSettings() {
  if (!GetControlValue(38)) return 1;
  char folder[kSettingsPathSize];
  if (!LogFolder(folder, sizeof folder)) return 1;
  char image[kSettingsPathSize] = {};
  char name[kSettingsPathSize];
  // The image's name keeps its extension, so photo.jpg gives photo.jpg.kfp, the name that choice 4
  // of ResetChoice looks for. An image without a path gets the tick count as its name.
  if (GetCurrentImagePath(image) && image[0]) std::snprintf(name, sizeof name, "%s", AfterSlash(image));
  else std::snprintf(name, sizeof name, "%d", int32_t(GetTickCount()));
  char path[kSettingsPathSize * 2];
  std::snprintf(path, sizeof path, "%s\\%s.kfp", folder, name);
  KeenforgeWritePresetFile(path);
  return 1;
}

int32_t ResetChoice(FilterContext* c, int32_t choice) {
  // Outside 0 to 6 nothing happens at all; 5 only sets the title.
  if (choice < 0 || choice > 6) return 1;
  SetDialogTitle(Title());
  switch (choice) {
    case 0: case 1:
      return Reset(c, choice);
    case 2: {
      char path[kSettingsPathSize];
      // A file that cannot be read changes nothing; the user is told so.
      if (GetUserFilePath(path, kKeenforgeProductFolder, "Keenforge2.ini", 0, kKeenforgeRegistryPath) &&
          !KeenforgeReadPresetFile(path))
        ShowInfoBox("%s", KeenforgeShortText(87));
      return 1;
    }
    case 3:
      if (c->product.texts[13][0]) KeenforgeReadPresetFile(c->product.texts[13]);
      return 1;
    case 4: {
      char image[kSettingsPathSize] = {};
      if (!GetCurrentImagePath(image) || !image[0]) {
        ShowInfoBox("%s", KeenforgeLongText(262));
        return 1;
      }
      char folder[kSettingsPathSize];
      char path[kSettingsPathSize * 2];
      if (!LogFolder(folder, sizeof folder)) folder[0] = 0;
      std::snprintf(path, sizeof path, "%s\\%s.kfp", folder, AfterSlash(image));
      if (!KeenforgeReadPresetFile(path)) ShowInfoBox("%s", KeenforgeLongText(266));
      return 1;
    }
    case 6:
      KeenforgeSetSampleRect(0, 0, 0, 0);
      InvalidateEdgeRecord();
      // Only an evaluation that a version-1 reset switched on is switched off here.
      if (gKeenforgeAutoEvaluate) {
        Set(85, 0);
        gKeenforgeAutoEvaluate = 0;
        KeenforgeRunAutoRules();
      }
      return 1;
    default:
      return 1;
  }
}

}  // namespace

int32_t KeenforgeProductCommand(FilterContext* context, int32_t command, int32_t argument) {
  // A null context stands for the global one.
  FilterContext* c = context ? context : &gContext;
  if (command < 8 || command > 169) return 0;
  switch (command) {
    case 8:
      return Reset(c, 0);
    case 9:
      return BandedPass(c);
    case 10:
      return Undo();
    case 12:
      return LogSettings();
    case 42:
      SurfaceRadius();
      return 1;
    case 97:
      return ResetChoice(c, argument);
    default:
      return KeenforgeMenuCommand(c, command, argument);
  }
}

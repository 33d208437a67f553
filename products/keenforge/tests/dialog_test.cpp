// Keenforge's dialog, started once: every case runs inside the live dialog
// (the test program's own main starts it and runs the cases from its loop).
// The state after the start, every mode's layout and the way back to Advanced
// Mode, stored values with their mode, the hover help, the Special Effect and
// print-size rules in the dialog, the language switch and damaged language
// files, maximising, and screenshots of every sheet of every mode.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TextFitChecks.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "host/tests/DialogOnceRun.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/tests/KfSupport.h"

#include <commctrl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDarkSkin = 15;  // "Affinity Dark"

void SetSheet(int32_t ctl, int32_t sheet) {
  const int32_t old = SetControlValue(ctl, sheet);
  FireEvent(ctl, EventChange, old);
  PumpMessages();
}

void Repaint() {
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
}

void Shoot(const std::string& name) {
  if (!kImagingLibraryLoads) return;  // a 32-bit standalone program shows no image
  Repaint();
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/keenforge_%s_%s.bmp", KF_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st",
                name.c_str());
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

bool Visible(int32_t ctl) {
  HWND w = gParams->controls[ctl].window;
  return w && IsWindowVisible(w);
}

// A tab's labels as the user sees them: the items of a plain tab control, or
// the text lines that a skinned tab (drawn by the skin) shows.
std::vector<std::string> TabItems(int32_t ctl) {
  std::vector<std::string> out;
  HWND w = gParams->controls[ctl].window;
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (_stricmp(cls, WC_TABCONTROLA) != 0) {
    const std::string text = gParams->controls[ctl].text;
    for (size_t start = 0; start <= text.size() && !text.empty();) {
      const size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }
  for (LRESULT i = 0, n = SendMessageA(w, TCM_GETITEMCOUNT, 0, 0); i < n; ++i) {
    char buffer[128] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(w, TCM_GETITEMA, WPARAM(i), LPARAM(&item));
    out.push_back(buffer);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : "\\") + x;
  return s;
}

int32_t Sheet(int32_t ctl) { return gParams->controls[ctl].sheet; }
int32_t Owner(int32_t ctl) { return gParams->controls[ctl].owner; }
int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }

void Mode(int32_t mode) {
  const int32_t old = GetControlValue(kKfMode);
  SetControlValue(kKfMode, mode);
  KeenforgeLayoutMode(mode, old);
  PumpMessages();
}

// The bindings of Advanced Mode (the defaults of every layout).
const std::map<int32_t, int32_t> kDefaultSheets = [] {
  std::map<int32_t, int32_t> m;
  for (int32_t c : {36, 37, 210, 104, 98, 90, 92, 85, 105, 35, 93, 34, 91, 60, 61}) m[c] = 0;
  for (int32_t c : {164, 27, 28, 119, 0, 2, 10, 11}) m[c] = 1;
  for (int32_t c : {163, 121, 68, 69, 167, 168, 129, 78, 79, 198, 124, 81, 82, 67}) m[c] = 2;
  for (int32_t c : {165, 123, 141, 142, 144, 145, 147, 148, 166, 150, 151, 122, 44, 9, 6, 5, 15, 30, 7}) m[c] = 3;
  for (int32_t c : {126, 24, 29, 40}) m[c] = 4;
  return m;
}();
const std::map<int32_t, int32_t> kDefaultY = {{90, 62},   {92, 59},   {35, 76},  {93, 73},  {34, 94},  {91, 91},
                                              {119, 59},  {0, 70},    {2, 90},   {120, 111}, {10, 122}, {11, 132},
                                              {12, 142},  {42, 152},  {163, 36}, {121, 46}, {68, 56},  {69, 66},
                                              {167, 76},  {168, 86},  {129, 104}, {78, 114}, {79, 124}, {198, 134},
                                              {124, 152}, {81, 162},  {82, 172}, {67, 185}, {kKfMainTab, 20}};

void ExpectAdvancedLayout() {
  EXPECT_EQ(gTabPageShift, 0);
  for (const auto& [ctl, sheet] : kDefaultSheets) {
    EXPECT_EQ(Owner(ctl), kKfMainTab) << ctl;
    EXPECT_EQ(Sheet(ctl), sheet) << ctl;
  }
  for (const auto& [ctl, y] : kDefaultY) EXPECT_EQ(Y(ctl), y) << ctl;
  EXPECT_EQ(GetControlPosition(kKfMainTab, 3), 183);
  EXPECT_EQ(Joined(TabItems(kKfMainTab)), "Auto\\Manual\\Fix\\Mask\\Effect");
}

TEST(KeenforgeDialog, StateAfterTheStart) {
  EXPECT_EQ(GetControlValue(kKfMode), KfAdvancedMode);
  EXPECT_EQ(GetControlValue(87), 11);
  EXPECT_EQ(KeenforgeCurrentLanguage(), GetControlValue(kKfLanguageCombo));
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Keenforge 2.13"), nullptr) << title;
  EXPECT_TRUE(Visible(kKfHelpText));
  EXPECT_FALSE(Visible(118));
  EXPECT_FALSE(Visible(128));
  EXPECT_FALSE(Visible(kKfEdgeMaskView));
  ExpectAdvancedLayout();
  // The print-size line shows the image size for a screen workflow.
  EXPECT_STREQ(GetControlText(kKfPrintSize), "Image Size:  900 x 600 pixel");
}

struct ModeCase {
  int32_t mode;
  const char* labels;
  int32_t shift;
  std::vector<int32_t> hidden;                       // bound to 107 with no sheet
  std::vector<std::pair<int32_t, int32_t>> sheets;   // control, sheet after the shift
  std::vector<std::pair<int32_t, int32_t>> ys;       // control, y
  std::vector<std::pair<int32_t, int32_t>> values;   // control, forced value
};

const ModeCase kModes[] = {
    {KfEasyMode, "Auto\\Manual", 0, {36, 37, 210, 27, 28}, {{92, 0}, {0, 1}}, {}, {{36, 0}, {28, 1}, {107, 0}}},
    {KfUnsharpMask, "Manual\\Fix", -1, {124, 81, 82, 67}, {{0, 0}, {68, 1}, {36, -1}}, {}, {{107, 0}}},
    {KfSoftBlur, "Manual\\Mask", -1,
     {164, 119, 0, 2, 10, 27, 28, 163, 121, 68, 69, 167, 168, 198, 124, 81, 82, 67, 123, 141, 142, 144, 145, 147, 148},
     {{11, 0}, {166, 1}, {9, 1}, {7, 1}, {129, 1}, {78, 1}},
     {{129, 75}, {78, 85}, {79, 95}},
     {{0, 0}, {10, 0}, {11, 50}, {12, 80}, {5, 80}, {15, -100}, {28, 1}, {92, 0}, {91, 0}, {64, 0}, {107, 0}, {42, 0}}},
    {KfNoiseReduction, "Manual\\Mask", -1,
     {164, 27, 28, 119, 0, 2, 10, 163, 121, 68, 69, 167, 168, 198, 123, 141, 142, 144, 145, 147, 148},
     {{124, 0}, {81, 0}, {11, 0}, {7, 1}, {122, 1}},
     {{120, 81}, {11, 102}, {12, 112}, {42, 122}, {129, 75}},
     {{0, 0}, {10, 0}, {7, 0}, {11, 50}, {15, 0}, {42, 1}, {12, 4}, {81, 100}, {28, 1}, {93, 0}}},
    {KfSpecialEffect, "Effect", 0, {198, 126, 24, 29, 40}, {{44, 4}, {9, 4}, {166, 4}, {150, 4}},
     {},
     {{0, 0}, {10, 0}, {11, 0}, {5, 10}, {15, -100}, {107, 4}, {92, 0}}},
    {KfClassicMode, "Manual\\Fix\\Mask", -1,
     {164, 165, 36, 37, 27, 28, 124, 81, 82, 67, 123, 141, 142, 144, 145, 147, 148},
     {{0, 0}, {68, 1}, {9, 2}},
     {{98, 24}, {90, 26}, {92, 23}, {91, 51}, {119, 89}, {0, 100}, {129, 156}, {198, 186}, {kKfMainTab, 71}},
     {{36, 0}, {28, 1}, {107, 0}}},
};

TEST(KeenforgeDialog, EveryModeLaysOutAsThePartSaysAndGoesBack) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.mode);
    SetControlValue(11, 0);
    SetControlValue(kKfMedian, 0);
    SetControlValue(kKfSplitView, 8);
    Mode(c.mode);
    EXPECT_EQ(Joined(TabItems(kKfMainTab)), c.labels);
    EXPECT_EQ(gTabPageShift, c.shift);
    for (int32_t ctl : c.hidden) {
      EXPECT_EQ(Owner(ctl), kKfMainTab) << ctl;
      EXPECT_EQ(Sheet(ctl), -1 + c.shift) << ctl;
      EXPECT_FALSE(Visible(ctl)) << ctl;
    }
    for (const auto& [ctl, sheet] : c.sheets) EXPECT_EQ(Sheet(ctl), sheet) << ctl;
    for (const auto& [ctl, y] : c.ys) EXPECT_EQ(Y(ctl), y) << ctl;
    for (const auto& [ctl, v] : c.values) EXPECT_EQ(GetControlValue(ctl), v) << ctl;
    // The strips of the split view exist only where sharpening is shown.
    const bool strips = c.mode != KfSoftBlur && c.mode != KfNoiseReduction && c.mode != KfSpecialEffect;
    EXPECT_EQ(GetItemCount(kKfSplitView), strips ? 14 : 6);
    EXPECT_EQ(GetControlValue(kKfSplitView), strips ? 8 : 0);
    // The surface radius in whole pixels while Median is on, else in tenths.
    const bool median = c.mode == KfNoiseReduction;
    EXPECT_EQ(gParams->controls[12].divisor, median ? 1 : 10);
    EXPECT_EQ(GetControlRange(12, 1), median ? 16 : 320);
    if (c.mode == KfClassicMode) {
      for (int32_t ctl : {104, 98, 90, 92, 85, 105, 35, 93, 34, 91, 60, 61}) {
        EXPECT_EQ(Owner(ctl), -1) << ctl;
        EXPECT_TRUE(Visible(ctl)) << ctl;
      }
      EXPECT_EQ(GetControlPosition(kKfMainTab, 3), 132);
    }
    // Only the shown sheet's controls show.
    const int32_t shown = GetControlValue(kKfMainTab);
    for (const auto& [ctl, sheet] : kDefaultSheets)
      if (Owner(ctl) == kKfMainTab && Sheet(ctl) >= 0 && GetControlState(ctl) == 3 && ctl != 16)
        EXPECT_EQ(Visible(ctl), Sheet(ctl) == shown) << ctl;
    Mode(KfAdvancedMode);
    ExpectAdvancedLayout();
    if (median) {
      SetControlValue(kKfMedian, 0);
      FireEvent(kKfMedian, EventRefresh, 1);
      EXPECT_EQ(GetControlValue(12), 40);
    }
  }
  SetControlValue(kKfSplitView, 0);
}

// Each method shows its own groups on the Manual sheet whatever method came
// before, and no frame left from another method runs through a shown row; every
// shown label stays inside its frame, in English and in German.
TEST(KeenforgeDialog, EachMethodShowsOnlyItsGroupsAfterAnyOther) {
  constexpr int32_t kMethod = 28, kEdges = 119, kSurface = 120, kDetailsMap = 127;
  Mode(KfAdvancedMode);
  const int32_t before = GetControlValue(kMethod);
  auto manual = [](int32_t ctl) { return Owner(ctl) == kKfMainTab && Sheet(ctl) == 1; };
  for (int32_t language = 0; language < 2; ++language) {
    SetSheet(kKfLanguageCombo, language);
    ASSERT_EQ(KeenforgeCurrentLanguage(), language);
    SetSheet(kKfMainTab, 1);
    for (int32_t from = 0; from < 3; ++from)
      for (int32_t to = 0; to < 3; ++to) {
        SCOPED_TRACE("language " + std::to_string(language) + ": " + std::to_string(from) + " -> " + std::to_string(to));
        dialog_case::Change(kMethod, from);
        dialog_case::Change(kMethod, to);
        EXPECT_TRUE(Visible(kEdges));
        EXPECT_EQ(Visible(kSurface), to == 1);
        EXPECT_EQ(Visible(kDetailsMap), to == 2);
        for (const std::string& f : text_fit::FramesThroughControls(manual)) ADD_FAILURE() << f;
        for (const std::string& f : text_fit::OverlappingLabels(manual)) ADD_FAILURE() << f;
      }
  }
  SetSheet(kKfLanguageCombo, 0);
  SetSheet(kKfMainTab, 1);  // a language change shows the first sheet
  dialog_case::Change(kMethod, 2);
  Shoot("manual_adaptive");
  dialog_case::Change(kMethod, 1);
  Shoot("manual_dual_after_adaptive");
  dialog_case::Change(kMethod, before);
}

TEST(KeenforgeDialog, EqualModesChangeNothingAndSpecialEffectClearsTheViews) {
  Mode(KfAdvancedMode);
  SetControlValue(20, 40);
  EXPECT_EQ(KeenforgeLayoutMode(KfAdvancedMode, KfAdvancedMode), 0);
  EXPECT_EQ(GetControlValue(20), 40);
  Mode(KfSpecialEffect);
  SetControlValue(152, 1);
  SetControlValue(kKfEdgeMaskView, 3);
  Mode(KfEasyMode);
  EXPECT_EQ(GetControlValue(152), 0);
  EXPECT_EQ(GetControlValue(kKfEdgeMaskView), 0);
  EXPECT_EQ(GetControlValue(20), 0);  // Glow only in Special Effect and Advanced Mode
  Mode(KfAdvancedMode);
}

TEST(KeenforgeDialog, StoredValuesApplyWithTheirMode) {
  ASSERT_NE(GetArrayPointer(kKfPreviewSetArray), nullptr);
  for (int32_t n = 0; n < 257; ++n) SetArrayValue(kKfPreviewSetArray, n, 1, 0, GetControlValue(n));
  auto put = [](int32_t n, int32_t v) { SetArrayValue(kKfPreviewSetArray, n, 1, 0, v); };
  put(kKfMode, KfSoftBlur);
  put(0, 333);
  put(28, 2);
  put(36, 3);
  put(kKfMedian, 0);
  put(12, 77);
  put(kKfPreviewSets, 2);
  put(kKfInfoTab, 3);
  put(kKfSplitView, 2);  // a preference
  put(203, 1);           // a preference (199 and above)
  SetControlValue(kKfSplitView, 0);
  EXPECT_EQ(KeenforgeApplyStoredValues(kKfPreviewSetArray, 1, 0, 0, 0), 1);
  EXPECT_EQ(GetControlValue(kKfMode), KfSoftBlur);
  EXPECT_EQ(gTabPageShift, -1);
  EXPECT_EQ(Joined(TabItems(kKfMainTab)), "Manual\\Mask");
  EXPECT_EQ(GetControlValue(0), 333);
  EXPECT_EQ(GetControlValue(28), 2);
  EXPECT_EQ(GetControlValue(36), 3);
  EXPECT_EQ(GetControlValue(12), 77);
  EXPECT_EQ(GetControlValue(kKfPreviewSets), 0);
  EXPECT_EQ(GetControlValue(kKfInfoTab), 0);
  EXPECT_EQ(GetControlValue(kKfSplitView), 0);
  EXPECT_EQ(GetControlValue(203), 0);
  // With preferences the split view and the Prefs controls follow.
  EXPECT_EQ(KeenforgeApplyStoredValues(kKfPreviewSetArray, 1, 1, 0, 0), 1);
  EXPECT_EQ(GetControlValue(kKfSplitView), 2);
  EXPECT_EQ(GetControlValue(203), 1);
  SetControlValue(203, 0);
  SetControlValue(kKfSplitView, 0);

  // Version-one sets: old mode numbers, Dual Radius and One-Pass Classic whatever they stored.
  const struct {
    int32_t stored, mode;
  } oldModes[] = {{3, KfEasyMode}, {12, KfSpecialEffect}, {14, KfUnsharpMask}, {5, KfClassicMode}, {8, KfAdvancedMode}};
  for (const auto& m : oldModes) {
    SCOPED_TRACE(m.stored);
    put(kKfMode, m.stored);
    put(28, 2);
    put(36, 4);
    put(167, 50);
    ASSERT_EQ(KeenforgeApplyStoredValues(kKfPreviewSetArray, 1, 0, 1, 0), 1);
    EXPECT_EQ(GetControlValue(kKfMode), m.mode);
    EXPECT_EQ(GetControlValue(28), 1);
    EXPECT_EQ(GetControlValue(36), 0);
    EXPECT_EQ(GetControlValue(167), 0);  // beyond what a version-one set holds
    EXPECT_EQ(GetControlValue(44), 1);
    EXPECT_EQ(GetControlValue(15), -100);
  }
  Mode(KfAdvancedMode);
  ExpectAdvancedLayout();
}

TEST(KeenforgeDialog, HoverHelpShowsTheControlsTextOrTheFallback) {
  SetSheet(kKfInfoTab, 0);
  FireEvent(0, EventMouseEnter, 0);
  EXPECT_STREQ(GetControlText(kKfHelpText), KeenforgeLongText(0));
  EXPECT_NE(std::strstr(GetControlText(kKfHelpText), "Sharpen"), nullptr);
  FireEvent(65, EventMouseEnter, 0);  // no help of its own
  EXPECT_STREQ(GetControlText(kKfHelpText), "Sorry, no description available...");
}

TEST(KeenforgeDialog, SpecialEffectAndPrintSizeInTheDialog) {
  Mode(KfSpecialEffect);
  SetControlValue(28, 0);
  SetControlValue(131, 8);
  SetControlValue(133, 4);
  SetControlValue(135, 4);
  SetControlValue(137, 6);
  FireEvent(131, EventChange, 0);
  const std::pair<int32_t, int32_t> fog[] = {{0, 165}, {10, 0}, {11, 33}, {15, -100}, {12, 80}, {5, 80}, {2, 40},
                                             {28, 1},  {145, 50}, {144, 0xE1BEA0}};
  for (const auto& [ctl, v] : fog) EXPECT_EQ(GetControlValue(ctl), v) << ctl;
  EXPECT_EQ(GetControlBackColor(144), COLORREF(0xE1BEA0));
  Mode(KfAdvancedMode);
  // Inkjet Epson at the list's fourth image resolution prints at 360 ppi, HP at 300.
  SetControlValue(36, 1);
  SetControlValue(84, 3);
  for (const auto& [device, ppi] : {std::pair{7, 360}, std::pair{8, 300}}) {
    SetControlValue(64, device);
    KeenforgeShowPrintSize();
    char want[64];
    std::snprintf(want, sizeof want, "at %d ppi", ppi);
    EXPECT_NE(std::strstr(GetControlText(kKfPrintSize), want), nullptr) << GetControlText(kKfPrintSize);
  }
  SetControlValue(36, 0);
  SetControlValue(64, 2);
  SetControlValue(84, 0);
  KeenforgeShowPrintSize();
}

TEST(KeenforgeDialog, GermanTextsAndDamagedFilesFallBackPerId) {
  const std::string helpBox = GetControlText(kKfHelpText);
  SetSheet(kKfLanguageCombo, 1);
  EXPECT_EQ(KeenforgeCurrentLanguage(), 1);
  EXPECT_STREQ(gParams->controls[0].text, "Sch\xe4rfen");
  EXPECT_EQ(Joined(TabItems(kKfMainTab)), "Auto\\Manuell\\Reparier\\Maske\\Effekt");
  EXPECT_STREQ(GetControlText(196), " W.Halo    B.Halo    W.Peak    B.Peak");  // no control of 237
  // The help box shows the last hover help again, in German; the print-size line follows.
  EXPECT_STREQ(GetControlText(kKfHelpText), KfText(1, LanguageLongTexts, 256)->text);
  EXPECT_NE(helpBox, GetControlText(kKfHelpText));
  EXPECT_NE(std::strstr(GetControlText(kKfPrintSize), "Bildgr\xf6\xdf" "e"), nullptr);
  EXPECT_STREQ(KfRow(kKfHelpText)->createdText, KfRow(kKfHelpText)->englishText);

  // An empty entry, a malformed line and an id out of range: the built-in German text per id.
  KeenforgeLoadLanguageFiles(1, "KFTEST_BADCONTROLS.TXT", "KFTEST_BADTEXT.TXT", nullptr);
  EXPECT_STREQ(gParams->controls[0].text, "Sch\xe4rfen");
  EXPECT_STREQ(gParams->controls[2].text, "Radius");
  EXPECT_STREQ(gParams->controls[6].text, "Entfernen Neu");
  EXPECT_EQ(std::strlen(gParams->controls[5].text), 1023u);  // cut, not overrun
  EXPECT_STREQ(KeenforgeLongText(5), "Hilfe aus der Datei fuer die Weite.");
  EXPECT_STREQ(KeenforgeLongText(0), KfText(1, LanguageLongTexts, 0)->text);
  EXPECT_STREQ(KeenforgeLongText(2), KfText(1, LanguageLongTexts, 2)->text);
  EXPECT_STREQ(KeenforgeShortText(60), "Auto\nManuell\nReparier\nMaske\nEffekt");

  KeenforgeLoadLanguage(1);
  Mode(KfAdvancedMode);
  const char* sheets[] = {"auto", "manual", "fix", "mask", "effect"};
  for (int32_t s = 0; s < 5; ++s) {
    SetSheet(kKfMainTab, s);
    SetSheet(kKfInfoTab, s);
    Shoot(std::string("german_") + sheets[s]);
  }
  SetSheet(kKfLanguageCombo, 0);
  EXPECT_EQ(KeenforgeCurrentLanguage(), 0);
  EXPECT_STREQ(gParams->controls[0].text, "Sharpen");
  SetSheet(kKfMainTab, 0);
  SetSheet(kKfInfoTab, 0);
}

TEST(KeenforgeDialog, ShowMainWindowMinimisesAndRestores) {
  KeenforgeShowMainWindow(SW_MINIMIZE);
  PumpMessages();
  EXPECT_TRUE(IsIconic(gDialogWindow));
  KeenforgeShowMainWindow(SW_RESTORE);
  PumpMessages();
  EXPECT_FALSE(IsIconic(gDialogWindow));
  EXPECT_TRUE(IsWindowVisible(gDialogWindow));
}

TEST(KeenforgeDialog, MaximiseUsesTheWorkArea) {
  RECT saved{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &saved, 0));
  RECT area = saved;
  area.top += 40;  // a task bar along the top
  const bool changed = SystemParametersInfoA(SPI_SETWORKAREA, 0, &area, 0) != 0;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT before{};
  GetWindowRect(gDialogWindow, &before);
  EXPECT_EQ(KeenforgeMaximizeWindow(), 1);
  PumpMessages();
  RECT after{};
  GetWindowRect(gDialogWindow, &after);
  // Dialog units round to a few pixels.
  EXPECT_NEAR(after.left, work.left, 4);
  EXPECT_NEAR(after.top, work.top, 4);
  EXPECT_NEAR(after.right - after.left, work.right - work.left, 8);
  EXPECT_NEAR(after.bottom - after.top, work.bottom - work.top, 8);
  if (changed) EXPECT_GE(after.top, saved.top + 36);
  SystemParametersInfoA(SPI_SETWORKAREA, 0, &saved, 0);
  SetWindowPos(gDialogWindow, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages();
}

TEST(KeenforgeDialog, ScreenshotsOfEverySheetOfEveryMode) {
  // Each mode's sheets by the value of tab 107 that shows them: Special Effect
  // shows the fifth sheet under its one label.
  const struct {
    int32_t mode;
    const char* name;
    std::vector<std::pair<int32_t, const char*>> sheets;
  } modes[] = {
      {KfAdvancedMode, "advanced", {{0, "auto"}, {1, "manual"}, {2, "fix"}, {3, "mask"}, {4, "effect"}}},
      {KfEasyMode, "easy", {{0, "auto"}, {1, "manual"}}},
      {KfUnsharpMask, "unsharp", {{0, "manual"}, {1, "fix"}}},
      {KfSoftBlur, "softblur", {{0, "manual"}, {1, "mask"}}},
      {KfNoiseReduction, "noise", {{0, "manual"}, {1, "mask"}}},
      {KfSpecialEffect, "effect", {{4, "effect"}}},
      {KfClassicMode, "classic", {{0, "manual"}, {1, "fix"}, {2, "mask"}}},
  };
  // The Auto choices as a first start has them (the modes above set some to Off).
  for (const auto& [ctl, v] : {std::pair{92, 4}, std::pair{93, 4}, std::pair{91, 3}, std::pair{64, 2}})
    SetControlValue(ctl, v);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    Mode(m.mode);
    EXPECT_EQ(TabItems(kKfMainTab).size(), m.sheets.size());
    int32_t info = 0;
    for (const auto& [value, sheet] : m.sheets) {
      if (m.mode != KfSpecialEffect) SetSheet(kKfMainTab, value);
      SetSheet(kKfInfoTab, info++ % 5);
      Shoot(std::string(m.name) + "_" + sheet);
    }
  }
  SetSheet(kKfInfoTab, 0);
  // The Auto sheet in each workflow, with the choices of a first start.
  Mode(KfAdvancedMode);
  SetSheet(kKfMainTab, 0);
  for (int32_t ctl : {92, 93, 190, 191, 192}) SetControlValue(ctl, 4);
  SetControlValue(91, 3);
  SetControlValue(64, 2);
  for (int32_t workflow : {0, 1, 3, 4, 6, 7, 8}) {
    dialog_case::Change(kKfWorkflow, workflow);
    EXPECT_EQ(GetControlValue(kKfWorkflow), workflow);
    Shoot("workflow_" + std::to_string(workflow));
  }
  dialog_case::Change(kKfWorkflow, 0);
  for (const auto& [ctl, v] : {std::pair{92, 4}, std::pair{93, 4}, std::pair{91, 3}, std::pair{64, 2}})
    SetControlValue(ctl, v);
  // The six edge-mask views of combo 8 on the Mask sheet, then the sample area's frame.
  Mode(KfAdvancedMode);
  SetSheet(kKfMainTab, 3);
  constexpr int32_t kEdgeView = 8, kTimingText = 111;
  for (int32_t view = 1; view <= 6; ++view) {
    dialog_case::Change(kEdgeView, view);
    EXPECT_TRUE(dialog_case::RenderAndWait(kTimingText)) << view;
    Shoot("edge_view_" + std::to_string(view));
  }
  dialog_case::Change(kEdgeView, 0);
  KeenforgeSetSampleRect(200, 150, 420, 330);
  EXPECT_TRUE(dialog_case::RenderAndWait(kTimingText));
  Shoot("sample_frame");
  KeenforgeSetSampleRect(0, 0, 0, 0);
  // The last case: a dark skin stays until the dialog is opened again.
  Mode(KfAdvancedMode);
  SetSheet(kKfSkinCombo, kDarkSkin);
  for (int32_t s : {0, 1}) {
    SetSheet(kKfMainTab, s);
    Shoot(s ? "dark_manual" : "dark_auto");
  }
}

bool IsWelcome(const BoxSeen& b) { return b.text.rfind("Welcome to Keenforge!", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = KeenforgeEntryPoints,
      .productFolder = kKeenforgeProductFolder,
      .width = 900,
      .height = 600,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // A house front with fine brickwork under a soft sky: edges and texture to sharpen.
        int32_t r = 120 + y / 6, g = 160 + y / 8, b = 225 - y / 10;
        if (y > 180) {
          const bool joint = (y % 14) < 2 || ((x + (y / 14 % 2) * 20) % 40) < 2;
          r = joint ? 200 : 150 + (x * 13 + y * 7) % 30, g = joint ? 195 : 70 + (x * 5) % 20, b = joint ? 185 : 50;
        }
        if (x > 300 && x < 420 && y > 260 && y < 420) r = 40, g = 60, b = 90;
        rgb[0] = r, rgb[1] = g, rgb[2] = b;
      },
      // A first run asks the welcome question soon after the dialog shows; the cases start after it.
      .ready = [] { return DialogOnce::Rendered() && std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome); },
      // The welcome question of the first run, once; answered with neither Yes nor No, it left Advanced Mode.
      .afterDialog = [] {
        const auto welcomes = std::count_if(gBoxes.begin(), gBoxes.end(), IsWelcome);
        if (welcomes != 1) std::fprintf(stderr, "the welcome question was asked %d times\n", int(welcomes));
        std::erase_if(gBoxes, IsWelcome);
        return welcomes == 1;
      },
  });
}

// Tintvane's dialog, started once: every case runs inside the live dialog
// (the test program's own main starts it and runs the cases from its loop).
// The state after the start, sheets and group pages, the switch to Advanced
// mode, the eyedropper's Mask targets, the language switch, damaged language
// and settings files, and screenshots of every sheet for a person to look at.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/TextFit.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"
#include "framework/Threads.h"
#include "host/tests/DialogOnceRun.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/tests/TvSupport.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellCore.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDarkSkin = 15;  // "Affinity Dark"

// The events the product saw (the runner records them), for the cases that check what was delivered.
using Seen = SeenEvent;
std::vector<SeenEvent>& gSeen = DialogOnce::seen;

void SetSheet(int32_t ctl, int32_t sheet) {
  const int32_t old = SetControlValue(ctl, sheet);
  FireEvent(ctl, EventChange, old);
}

void Repaint() {
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
}

void Shoot(const char* name) {
  if (!kImagingLibraryLoads) return;  // a 32-bit standalone program shows no image
  Repaint();
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/tintvane_%s_%s.bmp", TV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st", name);
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

bool Visible(int32_t ctl) {
  HWND w = gParams->controls[ctl].window;
  return w && IsWindowVisible(w);
}

std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  GetUserFilePath(path, NvProduct().productFolder, name, 1, NvProduct().registryPath);
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(TintvaneDialog, StateAfterTheStart) {
  EXPECT_EQ(GetControlValue(0), 3);
  EXPECT_EQ(GetControlValue(129), 26);
  EXPECT_EQ(GetControlValue(124), -1);
  EXPECT_EQ(GetControlValue(310), 0);
  EXPECT_EQ(gTintvanePlacedGroup, -2);
  EXPECT_TRUE(Visible(124));
  EXPECT_FALSE(Visible(19));
  EXPECT_FALSE(Visible(170));
  for (int32_t g = 0; g < 27; ++g) EXPECT_EQ(gGroupActive[g], 1) << g;
  EXPECT_EQ(gParams->controls[329].state, GetCpuCount() == 1 ? 1 : 3);
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Tintvane 1.13"), nullptr) << title;
}

// Each tab's window encloses the controls of its shown sheet.
TEST(TintvaneDialog, TabsEncloseTheirSheets) {
  SetSheet(310, 0);
  SetSheet(311, 0);
  PumpMessages();
  auto rect = [](int32_t ctl) {
    RECT r{};
    GetWindowRect(gParams->controls[ctl].window, &r);
    return r;
  };
  for (const auto& [tab, inside] : {std::pair{310, 124}, std::pair{310, 313}, std::pair{311, 326}, std::pair{311, 328}}) {
    const RECT t = rect(tab), c = rect(inside);
    EXPECT_TRUE(c.left >= t.left && c.right <= t.right && c.top >= t.top && c.bottom <= t.bottom)
        << tab << " (" << t.left << "," << t.top << "," << t.right << "," << t.bottom << ") " << inside << " (" << c.left
        << "," << c.top << "," << c.right << "," << c.bottom << ")";
  }
}

TEST(TintvaneDialog, SheetsShowTheirGroups) {
  struct Case {
    int32_t tab, list, sheet, second, secondSheet;
    std::vector<int32_t> shown, hidden;
  };
  const Case cases[] = {
      {1, 352, 0, -1, 0, {19, 20, 38, 100, 359}, {44, 245, 142}},
      {1, 352, 1, 348, 1, {43, 123, 131}, {44, 128, 19}},
      {1, 352, 2, 370, 1, {251, 256}, {245, 257}},
      {2, 353, 3, -1, 0, {102, 97, 40, 358, 219}, {142, 111, 150, 60}},
      {3, 354, 0, -1, 0, {132, 34, 54, 55, 24, 207, 208, 209}, {270, 50}},
      {3, 354, 3, -1, 0, {227, 184, 361}, {76}},
      {4, 355, 1, -1, 0, {121, 28, 267, 268, 362, 363}, {30, 21}},
      {5, 356, 1, -1, 0, {1}, {2, 11, 85, 16, 99}},
      {5, 356, 2, -1, 0, {101, 203, 241}, {1}},
      {0, -1, 0, -1, 0, {124, 349, 351}, {19, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << " list " << c.list << ":" << c.sheet);
    SetSheet(310, c.tab);
    if (c.list >= 0) SetSheet(c.list, c.sheet);
    if (c.second >= 0) SetSheet(c.second, c.secondSheet);
    PumpMessages();
    for (int32_t ctl : c.shown) EXPECT_TRUE(Visible(ctl)) << ctl;
    for (int32_t ctl : c.hidden) EXPECT_FALSE(Visible(ctl)) << ctl;
  }
}

TEST(TintvaneDialog, ShowingAGroupSwitchesToAdvancedFirst) {
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    SetControlValue(0, mode);
    gSeen.clear();
    TintvaneShowEffectGroup(16, 1);
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen[0].control, 0);
    EXPECT_EQ(gSeen[0].code, int32_t(EventChange));
    EXPECT_EQ(gSeen[0].previous, mode);
    EXPECT_EQ(GetControlValue(0), 3);
    EXPECT_EQ(GetControlValue(310), 3);
    EXPECT_EQ(GetControlValue(354), 2);
    EXPECT_EQ(TintvaneCurrentGroup(3, 0), 16);
    PumpMessages();
    EXPECT_TRUE(Visible(77));
  }
  // Advanced already: no mode event; a group with a second list sets it.
  gSeen.clear();
  TintvaneShowEffectGroup(4, 1);
  for (const Seen& s : gSeen) EXPECT_NE(s.control, 0);
  EXPECT_EQ(GetControlValue(370), 1);
  EXPECT_EQ(TintvaneCurrentGroup(3, 0), 4);
  // apply 0 only switches the mode.
  SetControlValue(0, 1);
  TintvaneShowEffectGroup(20, 0);
  EXPECT_EQ(GetControlValue(0), 3);
  EXPECT_EQ(GetControlValue(310), 1);
}

TEST(TintvaneDialog, EyedropperMaskTargetSwitchesTheMethodToTonal) {
  SetControlValue(1, 3);  // Linear
  SetControlValue(341, 17);
  gSeen.clear();
  TintvaneShowEyedropperGroup();
  EXPECT_EQ(GetControlValue(1), 2);
  bool methodEvent = false;
  for (const Seen& s : gSeen) methodEvent |= s.control == 1 && s.code == int32_t(EventChange);
  EXPECT_TRUE(methodEvent);
  EXPECT_EQ(GetControlValue(310), 5);
  EXPECT_EQ(GetControlValue(356), 1);
  // Glow and a selective target.
  SetControlValue(341, 14);
  TintvaneShowEyedropperGroup();
  EXPECT_EQ(TintvaneCurrentGroup(3, 0), 19);
  SetControlValue(341, 11);
  TintvaneShowEyedropperGroup();
  EXPECT_EQ(TintvaneCurrentGroup(3, 0), 9);
  SetControlValue(1, 0);
  SetControlValue(341, 1);
}

TEST(TintvaneDialog, LendingInTheLiveDialog) {
  SetSheet(310, 0);
  TintvanePlaceGroupControls(0, 209);
  PumpMessages();
  for (int32_t c : {19, 20, 25, 26, 22}) EXPECT_TRUE(Visible(c)) << c;
  EXPECT_FALSE(Visible(38));
  Shoot("preset_lent_tone");
  TintvaneHideGroupControls(0);
  PumpMessages();
  for (int32_t c : {19, 20, 25, 26, 22}) {
    EXPECT_FALSE(Visible(c)) << c;
    EXPECT_EQ(gParams->controls[c].y, gParams->controls[c].homeY) << c;
  }
}

// Every shown text follows the language, but for the controls that keep English.
TEST(TintvaneDialog, LanguageSwitchChangesEveryShownText) {
  SetSheet(310, 0);
  auto texts = [] {
    std::vector<std::string> all(kControlCount);
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) TvShownText(ctl, &all[ctl]);
    return all;
  };
  SetSheet(338, 0);
  const std::vector<std::string> english = texts();
  SetSheet(338, 1);
  const std::vector<std::string> german = texts();
  EXPECT_EQ(NoirvaneCurrentLanguage(), 1);
  for (int32_t i = 0; i < kTvControlRowCount; ++i) {
    const NvControlRow& row = kTvControlRows[i];
    if (!row.controlClass || row.ctl >= 386) continue;
    const char* de = NvBuiltinText(1, LanguageControls, row.ctl);
    const char* en = NvBuiltinText(0, LanguageControls, row.ctl);
    SCOPED_TRACE(row.ctl);
    if (de && en && std::strcmp(de, en) != 0 && !german[row.ctl].empty()) {
      // 329 adds the processor count to its text.
      if (row.ctl == 329) EXPECT_EQ(german[row.ctl].rfind(TvLines(de), 0), 0u) << german[row.ctl];
      else EXPECT_EQ(german[row.ctl], TvLines(de));
      EXPECT_NE(german[row.ctl], english[row.ctl]);
    }
  }
  for (int32_t ctl : {139, 169, 303, 304, 305, 306, 326, 336, 349, 370})
    if (!english[ctl].empty()) { EXPECT_EQ(german[ctl], english[ctl]) << ctl; }
  EXPECT_FALSE(english[326].empty());
  // The category filter as it is drawn (the skin draws it from its items).
  EXPECT_EQ(english[349].rfind("Show All\n-----------------------------\nOwn Presets\nPhoto Effects\n", 0), 0u) << english[349];
  EXPECT_EQ(german[200], "Mehr...");
  EXPECT_STREQ(gParams->controls[0].labelText, "Modus");
  EXPECT_STREQ(gParams->controls[170].labelText, "Farbfilm");
  Shoot("german_preset");
  SetSheet(310, 1);
  SetSheet(352, 0);
  Shoot("german_main_tone");
  SetSheet(310, 5);
  SetSheet(356, 0);
  Shoot("german_mask_brush");
  SetSheet(338, 0);
  EXPECT_EQ(texts()[19], english[19]);
  EXPECT_STREQ(gParams->controls[0].labelText, "Mode");
}

// The sheet of tab 310 a control lies on, through the sheet lists it is bound to; -1 for none.
int32_t MainTabSheet(int32_t ctl) {
  for (int32_t c = ctl, hops = 0; c >= 0 && c < kControlCount && hops < 8; ++hops) {
    if (TvRec(c).owner == 310) return TvRec(c).sheet;
    c = TvRec(c).owner;
  }
  return -1;
}

// Every text of the dialog fits its control, measured in the font it is drawn with.
void ExpectEveryTextFits() {
  int32_t measured = 0;
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    if (!TvRow(ctl)) continue;
    ++measured;
    for (const std::string& fault : text_fit::CutTexts(ctl)) ADD_FAILURE() << fault;
  }
  EXPECT_GT(measured, 300);
}

// In English and in German (the dark skin's pass is the screenshots' last).
TEST(TintvaneDialog, TextsOfTheGroupPagesFitTheirControls) {
  for (const int32_t language : {0, 1}) {
    SCOPED_TRACE(language ? "German" : "English");
    SetSheet(338, language);
    PumpMessages();
    ExpectEveryTextFits();
  }
  SetSheet(338, 0);
}

TEST(TintvaneDialog, DamagedLanguageFilesFallBackPerId) {
  ASSERT_EQ(NoirvaneLoadLanguageFiles(1, "TVTEST_BADCONTROLS.TXT", "TVTEST_BADTEXT.TXT", nullptr), 1);
  EXPECT_STREQ(gParams->controls[26].text, "Lichter Neu");  // the file's entry
  EXPECT_STREQ(gParams->controls[19].text, "Intensit\xe4t");  // empty entry: built-in German
  EXPECT_STREQ(gParams->controls[20].text, "Helligkeit");     // line without a colon: built-in German
  EXPECT_STREQ(gParams->controls[22].text, "Belichtung");     // missing: built-in German
  EXPECT_LT(std::strlen(gParams->controls[25].text), 1100u);  // an over-long entry is cut, nothing overruns
  EXPECT_STREQ(NoirvaneLongText(20), "Hilfe aus der Datei fuer die Helligkeit.");
  EXPECT_EQ(std::string(NoirvaneLongText(339)), TvLines(NvBuiltinText(1, LanguageLongTexts, 339)).c_str());
  ASSERT_EQ(NoirvaneLoadLanguageFiles(0, "TVTEST_MISSING.TXT", nullptr, nullptr), 1);
  EXPECT_STREQ(gParams->controls[19].text, "Intensity");
  EXPECT_STREQ(gParams->controls[310].text, "Preset\nMain\nSelect\nFX1\nFX2\nMask");
  ASSERT_EQ(NoirvaneLoadLanguage(0), 1);
}

// A damaged "TNdialog.ini" or "Tintvane.ini" reads as no file: defaults, and the file is left as it was.
TEST(TintvaneDialog, DamagedSettingsFilesStartWithDefaultsAndStayUntouched) {
  const std::string dialogFile = UserFile("TNdialog.ini"), store = UserFile("Tintvane.ini");
  ASSERT_FALSE(dialogFile.empty());
  const std::string huge = "Tintvane1.0\n999999999999999999999\n-99999999999999\n";
  const std::string cases[] = {"", "Tintvane1", "Noirvane2.0\n1\n2\n3\n", huge, std::string(4096, '\xff'),
                               "Tintvane1.0\n12\n"};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::Message() << "file of " << bytes.size() << " bytes");
    WriteAll(dialogFile, bytes);
    WriteAll(store, bytes);
    SetControlValue(381, 3);
    SetControlValue(322, 1);
    NoirvaneReadDialogSettings();
    EXPECT_EQ(GetControlValue(322), 1);
    EXPECT_GE(GetControlValue(381), 0);
    EXPECT_LE(GetControlValue(381), 16);
    EXPECT_EQ(NoirvaneLoadPreviewSets(), 0);
    PumpMessages();
    EXPECT_EQ(ReadAll(dialogFile), bytes);
    EXPECT_EQ(ReadAll(store), bytes);
  }
  DeleteFileA(dialogFile.c_str());
  DeleteFileA(store.c_str());
}

#if !VM_PLUGIN_BUILD
// Save As's full-size render cut short (an abort, or a fault in the render)
// answers cancelled and writes nothing: the file there stays as it was, and
// the opened picture too.
TEST(TintvaneDialog, AnAbortedFullSizeRenderWritesNothing) {
  ASSERT_NE(gArrayData[kArrayFullSource], nullptr);
  const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
  std::vector<int32_t> before;
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 5) before.push_back(GetArrayValue(kArrayFullSource, x, y, 1));
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  const std::string out = std::string(dir) + "tintvane_aborted_save.png", old = "an earlier file";
  WriteAll(out, old);
  dialog_case::Change(50, 80);
  std::snprintf(gOutputPath, sizeof gOutputPath, "%s", out.c_str());
  gSaveFormat = kSavePng;
  gContext.dialogShown = 0;
  gGlobals->result = kResultCancelled;
  const int32_t written = RunImageStep(kStepRenderSave);
  const int32_t answer = gGlobals->result;
  gGlobals->result = 0;
  gContext.dialogShown = 1;
  FreeArray(kArrayFullResult);
  PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(answer, kResultCancelled);
  EXPECT_TRUE(ReadAll(out) == old) << "the earlier file was overwritten";
  std::vector<int32_t> after;
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 5) after.push_back(GetArrayValue(kArrayFullSource, x, y, 1));
  EXPECT_EQ(after, before);
  std::remove(out.c_str());
  dialog_case::Change(50, 0);
  dialog_case::RenderAndWait(315);
}
#endif

// Split View 2 ("Right View") in the live dialog: the rendered preview as the
// screen shows it keeps the unfiltered picture left of the dotted line and
// shows the effect right of it.
TEST(TintvaneDialog, SplitViewShowsTheEffectOnOneSide) {
  if (!kImagingLibraryLoads) GTEST_SKIP() << "a 32-bit standalone program shows no image";
  const HWND preview = gParams->controls[kCtlPreview].window;
  ASSERT_NE(preview, nullptr);
  auto shown = [&](int32_t intensity, int32_t split) {
    dialog_case::Change(270, 2);
    dialog_case::Change(50, intensity);
    dialog_case::Change(39, split);
    EXPECT_TRUE(dialog_case::RenderAndWait(315));
    Repaint();
    return std::make_unique<WindowCapture>(preview);
  };
  const auto plain = shown(0, 0), filtered = shown(80, 0), split = shown(80, 2);
  ASSERT_TRUE(plain->ok() && filtered->ok() && split->ok());
  RECT r;
  GetWindowRect(preview, &r);
  const int32_t w = r.right - r.left;
  int32_t leftFiltered = 0, leftDiffers = 0, rightFiltered = 0, rightDiffers = 0;
  for (int32_t y = r.top + 4; y < r.bottom - 4; y += 3)
    for (int32_t x = r.left + 4; x < r.right - 4; x += 3) {
      if (x > r.left + w * 2 / 5 && x < r.left + w * 3 / 5) continue;  // the line and its neighbours
      const bool left = x < r.left + w / 2, filters = plain->AtScreen(x, y) != filtered->AtScreen(x, y);
      const COLORREF want = (left ? plain : filtered)->AtScreen(x, y);
      (left ? leftFiltered : rightFiltered) += filters;
      (left ? leftDiffers : rightDiffers) += split->AtScreen(x, y) != want;
    }
  EXPECT_GT(leftFiltered, 500);
  EXPECT_GT(rightFiltered, 500);
  EXPECT_EQ(leftDiffers, 0);
  EXPECT_EQ(rightDiffers, 0);
  Shoot("split_view");
  dialog_case::Change(39, 0);
  dialog_case::Change(50, 0);
  dialog_case::Change(270, 0);
  dialog_case::RenderAndWait(315);
}

// The shown labels of the main tab's sheets stand inside the tab's body and clear of every other shown control.
std::vector<std::string> OverlappingLabels() {
  return text_fit::OverlappingLabels([](int32_t ctl) { return MainTabSheet(ctl) >= 0; });
}

TEST(TintvaneDialog, ScreenshotsOfEverySheetAndGroup) {
  SetSheet(338, 0);
  const struct {
    const char* name;
    int32_t tab, list, page, second, secondPage, side;
  } shots[] = {
      {"preset", 0, -1, 0, -1, 0, 0},
      {"main_tone", 1, 352, 0, -1, 0, 1},
      {"main_color", 1, 352, 1, 348, 0, 2},
      {"main_bicolor", 1, 352, 1, 348, 1, 3},
      {"main_red", 1, 352, 2, 370, 0, 4},
      {"main_green", 1, 352, 2, 370, 1, 0},
      {"main_blue", 1, 352, 2, 370, 2, 0},
      {"main_saturation", 1, 352, 3, -1, 0, 0},
      {"select_brightness", 2, 353, 0, -1, 0, 0},
      {"select_contrast", 2, 353, 1, -1, 0, 0},
      {"select_hue", 2, 353, 2, -1, 0, 0},
      {"select_saturation", 2, 353, 3, -1, 0, 0},
      {"fx1_filter", 3, 354, 0, -1, 0, 0},
      {"fx1_colorshift", 3, 354, 1, -1, 0, 0},
      {"fx1_grad", 3, 354, 2, -1, 0, 0},
      {"fx1_ndgrad", 3, 354, 3, -1, 0, 0},
      {"fx2_diffusion", 4, 355, 0, -1, 0, 0},
      {"fx2_halo", 4, 355, 1, -1, 0, 0},
      {"fx2_detail", 4, 355, 2, -1, 0, 0},
      {"fx2_frame", 4, 355, 3, -1, 0, 0},
      {"mask_brush", 5, 356, 0, -1, 0, 0},
      {"mask_mask", 5, 356, 1, -1, 0, 0},
      {"mask_fade", 5, 356, 2, -1, 0, 0},
  };
  // Every sheet in English; every group page again in German, then with a dark skin.
  auto shootAll = [&](const char* prefix, bool sides) {
    for (const auto& s : shots) {
      if (!sides && s.tab == 0 && *prefix == 'g') continue;  // the German Preset sheet has its own case
      SCOPED_TRACE(testing::Message() << prefix << s.name);
      SetSheet(310, s.tab);
      if (s.list >= 0) SetSheet(s.list, s.page);
      if (s.second >= 0) SetSheet(s.second, s.secondPage);
      SetSheet(311, sides ? s.side : 0);
      Shoot((std::string(prefix) + s.name).c_str());
      for (const std::string& fault : OverlappingLabels()) ADD_FAILURE() << fault;
    }
  };
  shootAll("", true);
  SetSheet(311, 0);
  SetSheet(338, 1);
  shootAll("german_", false);
  SetSheet(338, 0);
  // The last case: a dark skin stays until the dialog is opened again.
  SetSheet(381, kDarkSkin);
  shootAll("dark_", false);
  SCOPED_TRACE("dark skin");
  ExpectEveryTextFits();
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TintvaneEntryPoints,
      .recordEvents = true,
      .productFolder = TintvaneDescription().productFolder,
      .makerFiles = kSharedSkinFiles,
      .width = 900,
      .height = 600,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // Sky, a low sun, hills and a red barn.
        const int32_t hill = 330 + int32_t(40 * std::sin(x / 90.0)) + x / 12;
        int32_t r = 90 + y / 4, g = 140 + y / 5, b = 230 - y / 8;
        if ((x - 650) * (x - 650) + (y - 130) * (y - 130) < 50 * 50) r = 255, g = 235, b = 150;
        if (y > hill) r = 60 + (x * 7 + y * 3) % 40, g = 120 + (y - hill) / 3, b = 50;
        if (x > 200 && x < 330 && y > 300 && y < 420) r = 170, g = 40, b = 35;
        rgb[0] = r, rgb[1] = g, rgb[2] = b;
      },
      // The first start's question (answered No by the hook: the mode stays Advanced).
      .afterDialog = [] {
        std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text.rfind("Welcome to Tintvane!", 0) == 0; });
        return true;
      },
  });
}

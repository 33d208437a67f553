// Tonarch's dialog, started once on a first run: every case runs inside the
// live dialog. The state after the start, the modes with the upper tab's
// page shift and back, every sheet in English and German, the tools and keys
// through the dialog loop, the preview sets, the preset menus' values, and
// the closing files with the Cloak Mode question; photographed on the way.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/tonarch/dialog/Tonarch.h"
#include "products/tonarch/parse/TrFiles.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using dialog_case::Change;
using dialog_case::Visible;
using dialog_case::WaitFor;

void Shoot(const std::string& name) { dialog_case::Shoot(TR_SCREENSHOT_DIR, "tonarch", name); }

std::string UserFile(const char* name, int32_t forWriting = 0) {
  char path[kSettingsPathSize] = {};
  TonarchUserFile(path, name, forWriting);
  return path;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

void Key(int32_t vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = WORD(vk);
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &in, sizeof in);
}

// The dialog loop's call for a key, Ctrl held through the input queue when asked.
int32_t Press(int32_t key, bool ctrl = false) {
  if (ctrl) {
    Key(VK_CONTROL, true);
    WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; });
  }
  const int32_t r = DispatchEvent(key, EventKeyDown, 1, WM_KEYDOWN, 1, 0, 0, 0);
  PumpMessages();
  if (ctrl) {
    Key(VK_CONTROL, false);
    WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  }
  return r;
}

TEST(TonarchDialog, StateAfterAFirstStart) {
  EXPECT_EQ(GetControlValue(kTrMode), 7);
  EXPECT_EQ(GetControlValue(kTrUpperTab), 0);
  for (int32_t ctl : {70, 71, 72}) EXPECT_EQ(GetControlValue(ctl), 25);
  EXPECT_EQ(GetControlValue(kTrZoomList), kTrZoomFit);
  EXPECT_TRUE(Visible(kTrMixDynamic));
  EXPECT_FALSE(Visible(kTrDynIntensity));  // Expert Mode mixes; the single-mode Intensity sliders rest
  EXPECT_EQ(gContext.product.integers[kTrReadyMarker], kTrDialogReady);
  EXPECT_EQ(gTonarchTool, 0);
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  EXPECT_NE(std::strstr(title, "Tonarch 1.13"), nullptr) << title;
  // The first start wrote the settings file with the default values.
  const std::vector<std::string> ini = FileLines(UserFile(kTonarchSettingsFile));
  ASSERT_EQ(ini.size(), 3u + 3 * 257 + 1);
  EXPECT_EQ(ini[0], "Tonarch1.0");
  EXPECT_EQ(ini[1], "3");
  EXPECT_EQ(ini[3 + 70], "25");
  EXPECT_EQ(ini[3 + 256], "-1");
  Shoot("start");
}

TEST(TonarchDialog, ModesShiftTheUpperTabAndBack) {
  const struct { int32_t mode; const char* caption; int32_t shown, hidden; } modes[] = {
      {3, "Dynamic", kTrDynDetail, kTrMixDynamic}, {4, "Adaptive", kTrAdaRadius, kTrDynDetail},
      {5, "Local", kTrLocRadius, kTrAdaRadius},    {0, "Mix", kTrMixAdaptive, kTrMixDynamicMethod},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    Change(kTrMode, m.mode);
    EXPECT_TRUE(WaitFor([&] { return Visible(m.shown); }));
    EXPECT_FALSE(Visible(m.hidden));
    EXPECT_STREQ(TonarchShortText(m.mode == 0 ? 62 : 60 + m.mode), m.caption);
    EXPECT_EQ(GetControlValue(kTrUpperTab), 0);
    if (m.mode >= 3) {
      EXPECT_TRUE(Visible(m.mode == 3 ? kTrDynIntensity : m.mode == 4 ? kTrAdaIntensity : kTrLocIntensity));
    }
    Shoot("mode" + std::to_string(m.mode));
  }
  EXPECT_FALSE(Visible(kTrStretch));  // Novice Mode: the Global sheet keeps Brighten and the contrast
  Change(kTrMode, 2);
  EXPECT_TRUE(WaitFor([] { return !Visible(kTrUpperTab); }));
  EXPECT_FALSE(Visible(kTrUpperPresetMenu));
  Shoot("mode2");
  Change(kTrMode, 7);
  EXPECT_TRUE(WaitFor([] { return Visible(kTrUpperTab) && Visible(kTrMixDynamic); }));
  EXPECT_EQ(gTonarchTabShift, 0);
  Change(kTrUpperTab, 1);
  EXPECT_TRUE(WaitFor([] { return Visible(kTrDynDetail); }));
  EXPECT_FALSE(Visible(kTrDynIntensity));
  Change(kTrUpperTab, 0);
}

TEST(TonarchDialog, EverySheetInEnglishAndGerman) {
  const struct { int32_t tab, sheet; const char* name; int32_t shown; } sheets[] = {
      {kTrUpperTab, 0, "mix", kTrMixLocalMethod},   {kTrUpperTab, 1, "dynamic", kTrDynShadows},
      {kTrUpperTab, 2, "adaptive", kTrAdaSpeedup},  {kTrUpperTab, 3, "local", kTrLocSoftLight},
      {kTrMiddleTab, 0, "global", kTrPolarize},     {kTrMiddleTab, 1, "saturation", kTrSatMethod},
      {kTrMiddleTab, 2, "mask", kTrMaskColour2},    {kTrLowerTab, 0, "help", kTrHelpText},
      {kTrLowerTab, 1, "histo", kTrHistoStyle},     {kTrLowerTab, 2, "info", kTrShowBlown},
      {kTrLowerTab, 3, "prefs", kTrLogSettings},
  };
  for (int32_t language : {0, 1}) {
    Change(kTrLanguage, language);
    EXPECT_EQ(GetControlValue(kTrLanguage), language);
    for (const auto& s : sheets) {
      SCOPED_TRACE(s.name);
      Change(s.tab, s.sheet);
      EXPECT_TRUE(WaitFor([&] { return Visible(s.shown); }));
      Shoot(std::string(language ? "de_" : "en_") + s.name);
    }
    EXPECT_STREQ(GetControlText(kTrReset), language ? "&Zur\xfc" "ck" : "&Reset");
  }
  Change(kTrLanguage, 0);
  Change(kTrUpperTab, 0);
  Change(kTrMiddleTab, 0);
  Change(kTrLowerTab, 0);
}

TEST(TonarchDialog, ToolsAndKeysThroughTheDialogLoop) {
  EXPECT_EQ(Press('I'), 1);
  EXPECT_EQ(gTonarchTool, 1);
  EXPECT_EQ(GetControlValue(kTrMiddleTab), 2);
  EXPECT_EQ(gContext.product.integers[kTrCursorId], kTrCursorEyedropper);
  SetControlValue(kTrSplitView, 0);
  EXPECT_EQ(Press('S'), 1);
  EXPECT_EQ(gTonarchTool, 2);
  EXPECT_EQ(GetControlValue(kTrSplitView), 2);  // the split view comes on as Right View
  EXPECT_EQ(gContext.product.integers[kTrCursorId], kTrCursorSplitVertical);
  Change(kTrSplitView, 4);
  EXPECT_EQ(gContext.product.integers[kTrCursorId], kTrCursorSplitHorizontal);
  Change(kTrSplitView, 0);
  EXPECT_EQ(gTonarchTool, 0);  // switching the split view off picks the hand
  EXPECT_EQ(Press('S'), 1);
  EXPECT_EQ(Press('H'), 1);
  EXPECT_EQ(gTonarchTool, 0);
  // Space picks the hand only over the preview; the cursor rests outside it.
  SetCursorPos(0, 0);
  PumpMessages();
  Press('S');
  EXPECT_EQ(Press(VK_SPACE), 0);
  EXPECT_EQ(gTonarchTool, 2);
  Press('H');
  // Ctrl with 1 and 0: 100% and Fit; without Ctrl nothing.
  EXPECT_EQ(Press('1'), 0);
  EXPECT_EQ(Press('1', true), 1);
  EXPECT_EQ(GetControlValue(kTrZoomList), kTrZoomHundred);
  EXPECT_EQ(Press(VK_NUMPAD0, true), 1);
  EXPECT_EQ(GetControlValue(kTrZoomList), kTrZoomFit);
  EXPECT_EQ(Press(VK_ADD), 0);
  EXPECT_EQ(Press('Q'), 0);
  // The eyedropper does nothing in Novice Mode.
  Change(kTrMode, 0);
  EXPECT_EQ(Press('I'), 1);
  EXPECT_EQ(gTonarchTool, 0);
  Change(kTrMode, 7);
  Change(kTrSplitView, 0);
}

TEST(TonarchDialog, ColourBoxesSelectAndFrame) {
  Change(kTrMaskColour2, GetControlValue(kTrMaskColour2));
  EXPECT_EQ(gContext.product.integers[kTrSelectedBox], 2);
  EXPECT_EQ(gTonarchTool, 1);
  EXPECT_NE(gParams->controls[kTrMaskColour2].exStyle & 1u, 0u);
  EXPECT_EQ(gParams->controls[kTrMaskColour1].exStyle & 1u, 0u);
  Change(kTrMaskColour1, GetControlValue(kTrMaskColour1));
  EXPECT_EQ(gContext.product.integers[kTrSelectedBox], 1);
  Press('H');
  EXPECT_EQ(gParams->controls[kTrMaskColour1].exStyle & 1u, 0u);
  Change(kTrMiddleTab, 0);
}

// The cursor over a fraction of the preview rectangle; false when the preview
// does not report it there.
bool CursorAt(double fx, double fy, int32_t* x, int32_t* y) {
  const Rect16& r = gGlobals->previewRect;
  POINT p{LONG(r.left + (r.right - r.left) * fx), LONG(r.top + (r.bottom - r.top) * fy)};
  ClientToScreen(gDialogWindow, &p);
  SetCursorPos(p.x, p.y);
  const bool ok = WaitFor([&] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == p.x && now.y == p.y && GetMousePosition(kTrPreview, 0) >= 0;
  });
  *x = GetMousePosition(kTrPreview, 0), *y = GetMousePosition(kTrPreview, 1);
  return ok;
}

TEST(TonarchDialog, EyedropperPicksTheColourUnderTheCursor) {
  // Two probes give the preview's scale; then the cursor goes to the middle of the sail.
  int32_t x0, y0, x1, y1;
  ASSERT_TRUE(CursorAt(0.4, 0.4, &x0, &y0));
  ASSERT_TRUE(CursorAt(0.6, 0.6, &x1, &y1));
  ASSERT_GT(x1, x0);
  ASSERT_GT(y1, y0);
  const int32_t zoom = std::max(gContext.zoom, 1);
  const double fx = 0.4 + 0.2 * (425.0 / zoom - x0) / (x1 - x0), fy = 0.4 + 0.2 * (175.0 / zoom - y0) / (y1 - y0);
  int32_t x, y;
  ASSERT_TRUE(CursorAt(fx, fy, &x, &y));
  ASSERT_NEAR(x * zoom, 425, 30);
  ASSERT_NEAR(y * zoom, 175, 40);
  Press('I');
  ASSERT_EQ(gTonarchTool, 1);
  gContext.product.integers[kTrSelectedBox] = 2;
  // The eyedropper takes the rendered preview's pixel: the sail (235, 232, 220
  // in the picture) as the render shows it.
  ASSERT_NE(gContext.accessors.getOutput, nullptr);
  const COLORREF shown = RGB(gContext.accessors.getOutput(x, y, 0), gContext.accessors.getOutput(x, y, 1),
                             gContext.accessors.getOutput(x, y, 2));
  EXPECT_NEAR(GetRValue(shown), 235, 16);
  EXPECT_NEAR(GetGValue(shown), 232, 16);
  EXPECT_NEAR(GetBValue(shown), 220, 16);
  DispatchEvent(kTrPreview, EventLeftDown, 0, WM_LBUTTONDOWN, 0, 0, 0, 0);
  PumpMessages();
  EXPECT_EQ(GetControlBackColor(kTrMaskColour2), shown);
  EXPECT_EQ(GetControlValue(kTrMaskColour2), int32_t(shown));
  Press('H');
  RECT w{};
  GetWindowRect(gDialogWindow, &w);
  SetCursorPos(w.right + 20, w.bottom + 20);
  Change(kTrMiddleTab, 0);
}

TEST(TonarchDialog, PreviewSetsKeepTheirOwnValues) {
  Change(kTrMixDynamic, 60);
  Change(kTrPreviewSets, 1);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 60);  // a set never stored takes the values as they are
  Change(kTrMixDynamic, 10);
  Change(kTrMode, 4);
  Change(kTrPreviewSets, 2);
  Change(kTrMixDynamic, 90);
  Change(kTrPreviewSets, 0);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 60);
  EXPECT_EQ(GetControlValue(kTrMode), 7);
  EXPECT_TRUE(WaitFor([] { return Visible(kTrMixDynamic); }));
  Change(kTrPreviewSets, 1);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 10);
  EXPECT_EQ(GetControlValue(kTrMode), 4);
  EXPECT_EQ(gTonarchTabShift, -2);
  Shoot("preview2_adaptive");
  Change(kTrPreviewSets, 0);
  EXPECT_EQ(GetControlValue(kTrMode), 7);
  EXPECT_EQ(gTonarchTabShift, 0);
}

// The preset menu's Open Preset... and Save Preset... through their file
// dialogs, answered with a typed name and OK, or with Cancel.
bool gDriveMenus = false;

std::string Title() {
  char text[512] = {};
  GetWindowTextA(gDialogWindow, text, sizeof text);
  return text;
}

void PresetMenuEntry(int32_t entry, int32_t title, const std::string& path, bool cancel = false) {
  nvtest::MenuDriver::Expect({entry});
  dialog_case::FileDialogAnswer::Expect(TonarchShortText(title), path, cancel);
  gDriveMenus = true;
  TonarchGlobalPresetMenu();
  gDriveMenus = false;
  EXPECT_FALSE(dialog_case::FileDialogAnswer::pending) << "no file dialog \"" << TonarchShortText(title) << "\"";
  dialog_case::FileDialogAnswer::pending = false;
  ASSERT_EQ(nvtest::MenuDriver::seen.size(), 1u);
  EXPECT_EQ(nvtest::MenuDriver::seen[0][size_t(entry - 1)].text, TonarchShortText(entry == 1 ? 84 : 85));
}

TEST(TonarchDialog, PresetMenuFileDialogsSaveAndOpen) {
  const std::string preset = (std::filesystem::temp_directory_path() / "tonarch menu preset.trp").string();
  std::filesystem::remove(preset);
  gBoxes.clear();
  const int32_t before = GetControlValue(kTrMixDynamic);
  Change(kTrMixDynamic, 65);
  PresetMenuEntry(2, 88, preset);
  ASSERT_TRUE(std::filesystem::exists(preset));
  std::string text;
  ASSERT_TRUE(ReadSmallFile(preset.c_str(), text));
  trparse::TrpFile f;
  ASSERT_EQ(trparse::ParseTrp(text, false, &f), trparse::TrpError::kNone);
  EXPECT_EQ(f.values[0][kTrMixDynamic], 65);

  Change(kTrMixDynamic, 15);
  PresetMenuEntry(1, 86, preset);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 65);
  EXPECT_NE(Title().find("Last Preset: tonarch menu preset.trp"), std::string::npos) << Title();

  // Cancelled dialogs read and write nothing.
  Change(kTrMixDynamic, 15);
  const std::string title = Title();
  PresetMenuEntry(1, 86, preset, true);
  EXPECT_EQ(GetControlValue(kTrMixDynamic), 15);
  EXPECT_EQ(Title(), title);
  const std::string other = (std::filesystem::temp_directory_path() / "tonarch never written.trp").string();
  std::filesystem::remove(other);
  PresetMenuEntry(2, 88, other, true);
  EXPECT_FALSE(std::filesystem::exists(other));
  ASSERT_TRUE(ReadSmallFile(preset.c_str(), text));
  ASSERT_EQ(trparse::ParseTrp(text, false, &f), trparse::TrpError::kNone);
  EXPECT_EQ(f.values[0][kTrMixDynamic], 65) << "the preset saved before was written again";
  for (const auto& b : gBoxes) ADD_FAILURE() << b.text;
  gBoxes.clear();
  Change(kTrMixDynamic, before);
  std::filesystem::remove(preset);
}

TEST(TonarchDialog, ResetWithNoOwnDefaultsNamesAnEmptyPath) {
  gBoxes.clear();
  SetControlValue(kTrResetMenu, 2);
  gContext.product.texts[kTrOwnDefaultsText][0] = 0;
  EXPECT_EQ(FireEvent(kTrReset, EventChange, 0), 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("can't be opened:\n\n\n\nTo correct"), std::string::npos) << gBoxes[0].text;
  gBoxes.clear();
  SetControlValue(kTrResetMenu, 0);
  Change(kTrMixAdaptive, 70);
  EXPECT_EQ(FireEvent(kTrReset, EventChange, 0), 0);
  EXPECT_EQ(GetControlValue(kTrMixAdaptive), 25);
}

TEST(TonarchDialog, ClosingFilesAndTheCloakQuestion) {
  // The handler's part of OK and Cancel, without closing the dialog.
  const std::string dialogIni = UserFile(kTonarchDialogFile, 1), cloak = UserFile(kTonarchCloakFile, 1);
  std::remove(cloak.c_str());
  gTonarchTool = 2;
  EXPECT_EQ(FireEvent(kTrCancel, EventChange, 0), 0);
  std::vector<std::string> lines = FileLines(dialogIni);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Tonarch1.10");
  EXPECT_EQ(lines[5], "2");  // the tool after the four sizes
  EXPECT_EQ(gContext.product.integers[kTrReadyMarker], 0);
  // OK without Ctrl leaves the marker file alone.
  gBoxes.clear();
  EXPECT_EQ(FireEvent(kTrOk, EventChange, 0), 0);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_TRUE(FileLines(cloak).empty());
  // Ctrl+OK asks; Yes writes 111111.
  gBoxAnswer = IDYES;
  Key(VK_CONTROL, true);
  WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) < 0; });
  EXPECT_EQ(FireEvent(kTrOk, EventChange, 0), 0);
  Key(VK_CONTROL, false);
  WaitFor([] { return GetPhysicalKeyState(VK_CONTROL) >= 0; });
  gBoxAnswer = IDOK;
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("Do you want to activate Cloak Mode?"), std::string::npos);
  EXPECT_EQ(FileLines(cloak), std::vector<std::string>{"111111"});
  gBoxes.clear();
  std::remove(cloak.c_str());
  gContext.product.integers[kTrReadyMarker] = kTrDialogReady;
  SetDialogPosition(0, -1, -1, -1, -1);
  DoControlAction(ActionRelayout);
  PumpMessages();
}

// ---- the program: the dialog once, the cases from inside its loop -------------

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  // A hazy harbour: a pale sky over grey water, a dark hull and a bright sail.
  int32_t r = 170 - y / 6, g = 178 - y / 7, b = 190 - y / 9;
  if (y > 300) r = 110 + (x % 40), g = 120 + (x % 40), b = 130 + (x % 40);
  if (x > 300 && x < 560 && y > 260 && y < 340) r = 40, g = 36, b = 34;
  if (x > 380 && x < 470 && y > 90 && y < 260) r = 235, g = 232, b = 220;
  rgb[0] = std::clamp(r, 0, 255), rgb[1] = std::clamp(g, 0, 255), rgb[2] = std::clamp(b, 0, 255);
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TonarchEntryPoints,
      .productFolder = kTonarchProductFolder,
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = 800,
      .height = 560,
      .pixel = Scene,
      .ready = [] { return GetForegroundWindow() == gDialogWindow; },
      // The preset menu and its file dialogs, while a case drives them.
      .eachTick = [] { return gDriveMenus && (nvtest::MenuDriver::Hook() || dialog_case::FileDialogAnswer::Hook()); },
  });
}

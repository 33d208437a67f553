// Lumacraft's files in the live dialog, started once as on a machine where the
// product never ran: the first start's settings file, presets with spots and
// the colour table, what a preset leaves alone, damaged files that change
// nothing, the start-up restoring the last run, the log file and, in the
// plug-in, the Cloak Mode check.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"
#include "products/lumacraft/parse/LcFiles.h"
#include "products/lumacraft/tests/LcSupport.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path AppData() {
  char folder[MAX_PATH] = {};
  GetSpecialFolderPath(CSIDL_APPDATA, folder);
  return fs::path(folder) / "Velmora";
}
// The log files checked further down sit in the sibling folder "Lumacraft", not in this
// "Lumacraft2".
fs::path ProductFile(const char* name) { return AppData() / "Lumacraft2" / name; }

// Creates the folder on every call, so a path from here can be written to at once. Files left by
// an earlier run stay there, which is why the cases that test for a file's existence remove it
// first.
fs::path Scratch(const char* name) {
  const fs::path dir = fs::temp_directory_path() / "lumacraft-files-test";
  fs::create_directories(dir);
  return dir / name;
}

// A file that cannot be opened gives an empty string rather than a failure, so a caller that needs
// the file must check for that. Binary mode keeps the line ends as they are on disk, which exact
// comparisons such as "0\n" rely on.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The stream closes when the function returns, so the text is on disk before the next read. Binary
// mode keeps "\n" as one byte.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// LumacraftWriteSettings and LumacraftReadSettings take no path; both use this text slot, so it
// must be set before either is called. A path longer than the slot is cut by snprintf.
void SetPath(const fs::path& p) {
  std::snprintf(gContext.product.texts[kLcStringPath], sizeof gContext.product.texts[0], "%s", p.string().c_str());
}

// Counts newlines, so a last line without one would not be counted.
int32_t Lines(const std::string& s) { return int32_t(std::count(s.begin(), s.end(), '\n')); }

// Replaces the whole spot array: one row per spot, one column per value, with the column as the
// first index. Every row passed must hold at least kLcSpotColumns values. A failed ASSERT_EQ
// leaves this helper only; the calling test goes on.
void SetSpots(const std::vector<std::vector<int32_t>>& spots) {
  ASSERT_EQ(AllocArray(kLcSpots, kLcSpotColumns, int32_t(spots.size()), 1, 4), 1);
  for (size_t r = 0; r < spots.size(); ++r)
    for (int32_t c = 0; c < kLcSpotColumns; ++c) SetArrayValue(kLcSpots, c, int32_t(r), 0, spots[r][size_t(c)]);
}

std::vector<std::vector<int32_t>> Spots() {
  std::vector<std::vector<int32_t>> out;
  // No array means no spots. The check comes before GetArrayDim and the value reads, which are for
  // an array that exists.
  if (!GetArrayPointer(kLcSpots)) return out;
  for (int32_t r = 0; r < GetArrayDim(kLcSpots, 1); ++r) {
    std::vector<int32_t> row;
    for (int32_t c = 0; c < kLcSpotColumns; ++c) row.push_back(GetArrayValue(kLcSpots, c, r, 0));
    out.push_back(row);
  }
  return out;
}

// Flattens the 6 x 4 table in the order the cases fill it: entry 5 is read from index (1, 1),
// entry 23 from (5, 3).
std::vector<int32_t> Colours() {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < 24; ++i) out.push_back(GetArrayValue(kLcColourTable, i / 4, i % 4, 0));
  return out;
}

std::string Title() {
  char title[256] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  return title;
}

// A preset text with every value set and the block of its mode.
std::string PresetText(const char* header, int32_t mode, const std::vector<std::pair<int32_t, int32_t>>& values,
                       const std::vector<int32_t>& block, const char* last) {
  // Starts from the values the dialog holds now, so the text differs from the live state just in
  // the mode and the listed controls. Call it after the dialog has been set up. The result has one
  // header line, 256 value lines, one line per block entry and the last line, so a mode without a
  // block gives 258.
  int32_t v[256] = {};
  for (int32_t i = 0; i < 256; ++i) v[i] = gContext.valueCache[i];
  v[0] = mode;
  for (auto [ctl, value] : values) v[ctl] = value;
  std::string text = std::string(header) + "\n";
  for (int32_t x : v) text += std::to_string(x) + "\n";
  for (int32_t x : block) text += std::to_string(x) + "\n";
  return text + last + "\n";
}

// Expects lines that end in a newline, as PresetText makes them. After each step "at" is the index
// behind a newline, so the cut falls between lines; asking for more lines than there are returns
// the whole text.
std::string FirstLines(const std::string& s, int32_t n) {
  size_t at = 0;
  for (int32_t i = 0; i < n && at < s.size(); ++i) at = s.find('\n', at) + 1;
  return s.substr(0, at);
}

std::string ReplaceLine(std::string s, int32_t line, const std::string& with) {
  const std::string head = FirstLines(s, line);
  const size_t end = s.find('\n', head.size());
  return s.replace(head.size(), end - head.size(), with);
}

// The image is 800 x 560: 10000 stands for 560 pixels.
constexpr int32_t kSide = 560;

// Has to run before the other cases, since they write the same settings file and change the mode.
// It looks at what the start-up itself left behind.
TEST(LumacraftFiles, FirstStartWritesTheSettingsFile) {
  const std::string text = ReadAll(ProductFile(kLcSettingsFile));
  ASSERT_FALSE(text.empty()) << "no Lumacraft.ini after the first start";
  EXPECT_EQ(text.rfind("Lumacraft1.01\n", 0), 0u);
  EXPECT_EQ(Lines(text), 258);  // Shadows/Highlights Pro: no block
  lcparse::LcpFile f;
  ASSERT_EQ(lcparse::ParseLcp(text, &f), lcparse::LcpError::kNone);
  EXPECT_EQ(f.values[0], 5);
  // The radius sliders reach a quarter of the smaller side, in tenths.
  EXPECT_EQ(LcRec(kLcMaskRadius).maximum, 1390);
  EXPECT_EQ(LcRec(70).maximum, 1390);
  EXPECT_EQ(LcRec(kLcLocalRadius1).minimum, 80);
  // 1111 is the mark of a running dialog; the Cloak Mode case sets it again after each close.
  EXPECT_EQ(gContext.product.integers[kLcDialogRunning], 1111);
}

TEST(LumacraftFiles, PresetRoundTripWithSpotsAndColourTable) {
  // The mode decides which block a preset gets: here a spot count followed by the rows.
  dialog_case::Change(kLcMode, kLcModeStudio);
  const std::vector<std::vector<int32_t>> spots = {
      {400, 280, 2000, 0, 0, 255, 0, 100}, {-30, 900, 1500, 20, 40, 128, 45, 60}, {799, 1, 3000, 5, 6, 7, 8, 9}};
  // The second spot lies outside the 800 x 560 image on both axes, so the round trip also covers a
  // negative position and one beyond the edge.
  SetSpots(spots);
  SetControlValue(24, 150);
  SetControlValue(kLcLogSettings, 0);
  const fs::path preset = Scratch("studio.lcp");
  SetPath(preset);
  ASSERT_EQ(LumacraftWriteSettings(), 1);
  const std::string text = ReadAll(preset);
  // Header, 256 values, the spot count, 3 spots of 8 values and the last line.
  EXPECT_EQ(Lines(text), 1 + 256 + 1 + 24 + 1);
  // The centre spot is stored relative to the smaller side.
  EXPECT_NE(text.find("\n3\n7142\n5000\n2000\n"), std::string::npos);

  // Replaces everything that was saved, in number of spots as well as in values, so a read that
  // did nothing could not pass the checks below.
  SetSpots({{1, 1, 1, 1, 1, 1, 1, 1}});
  SetControlValue(24, 0);
  SetControlValue(kLcLogSettings, 1);  // a preference: a preset leaves it
  ASSERT_EQ(LumacraftReadSettings(0), 1);
  EXPECT_EQ(GetControlValue(24), 150);
  EXPECT_EQ(GetControlValue(kLcLogSettings), 1);
  const auto back = Spots();
  ASSERT_EQ(back.size(), spots.size());
  for (size_t r = 0; r < spots.size(); ++r) {
    SCOPED_TRACE(r);
    // Positions lose up to a pixel in the conversion: 400 is stored as 400 * 10000 / 560 = 7142,
    // and 7142 * 560 / 10000 is 399.95, which truncates to 399. The other six columns are stored
    // as they are and must match exactly.
    for (int32_t c : {0, 1}) EXPECT_LE(std::abs(back[r][size_t(c)] - spots[r][size_t(c)]), 1);
    EXPECT_TRUE(std::equal(back[r].begin() + 2, back[r].end(), spots[r].begin() + 2));
  }
  EXPECT_NE(Title().find("Lumacraft 2.13 - Last Preset: studio.lcp"), std::string::npos) << Title();

  // The colour table of a colour mode.
  dialog_case::Change(kLcMode, kLcModeColorsPro);
  // Gives 24 different values from -100 to 153, so a swapped index or a lost sign shows.
  for (int32_t i = 0; i < 24; ++i) SetArrayValue(kLcColourTable, i / 4, i % 4, 0, i * 11 - 100);
  const std::vector<int32_t> table = Colours();
  const fs::path colours = Scratch("colours.lcp");
  SetPath(colours);
  ASSERT_EQ(LumacraftWriteSettings(), 1);
  // The colour table has no count line in front of it, unlike the spots; its size is fixed at 24.
  EXPECT_EQ(Lines(ReadAll(colours)), 1 + 256 + 24 + 1);
  FillArray(kLcColourTable, 0);
  ASSERT_EQ(LumacraftReadSettings(0), 1);
  EXPECT_EQ(Colours(), table);
  SetControlValue(kLcLogSettings, 0);
  // All cases share one live dialog, so each puts the mode back to 5 for the next.
  dialog_case::Change(kLcMode, 5);
}

// Menu 13's entry with its file dialog answered; a preset that is read renders again.
void TopMenuEntry(int32_t entry, const char* title, const fs::path& path, bool cancel = false) {
  // Both answers must be in place before the event is fired, because the menu and the file dialog
  // are answered while FireEvent is still running, by the hooks that main installs as eachTick.
  nvtest::MenuDriver::Expect({entry});
  dialog_case::FileDialogAnswer::Expect(title, path.string(), cancel);
  // Emptied first, so that any text found in it later comes from a new render.
  SetControlText(kLcTimingText, "");
  FireEvent(kLcPresetMenuButton, EventChange, 0);
  EXPECT_FALSE(dialog_case::FileDialogAnswer::pending) << "no file dialog \"" << title << "\" came up";
  // An answer that was not used must not be left waiting for a file dialog of a later call.
  dialog_case::FileDialogAnswer::pending = false;
  ASSERT_EQ(nvtest::MenuDriver::seen.size(), 1u);
  // Entries count from 1 and the recorded items from 0. The menu entry and its file dialog carry
  // the same text, so one title serves for both checks.
  EXPECT_EQ(nvtest::MenuDriver::seen[0][size_t(entry - 1)].text, title);
  // Entry 1 opens a preset and entry 2 saves one; a render is expected just after a preset was
  // really opened.
  if (entry == 1 && !cancel) {
    EXPECT_TRUE(dialog_case::WaitFor([] { return GetControlText(kLcTimingText)[0] != 0; }, 10000));
  }
}

TEST(LumacraftFiles, TheTopMenusFileDialogsSaveAndOpenAPreset) {
  dialog_case::Change(kLcMode, kLcModeStudio);
  const std::vector<std::vector<int32_t>> spots = {{200, 140, 2500, 0, 0, 200, 10, 90}, {600, 420, 1200, 3, 4, 90, 30, 70}};
  SetSpots(spots);
  SetControlValue(24, 120);
  const fs::path preset = Scratch("from the menu.lcp");
  // Without this, a file from an earlier run would pass the existence check after the save.
  fs::remove(preset);
  // Remembers how many message boxes were recorded so far; those added after this point are
  // reported as failures at the end of the case.
  const size_t boxes = gBoxes.size();

  TopMenuEntry(2, LumacraftLongText(171), preset);
  ASSERT_TRUE(fs::exists(preset)) << "saved as " << gContext.product.texts[kLcStringSavedPreset];
  const std::string text = ReadAll(preset);
  // The 16 are two spots of 8 values.
  EXPECT_EQ(Lines(text), 1 + 256 + 1 + 16 + 1);
  lcparse::LcpFile f;
  ASSERT_EQ(lcparse::ParseLcp(text, &f), lcparse::LcpError::kNone);
  EXPECT_EQ(f.values[24], 120);
  EXPECT_EQ(f.SpotCount(), 2);

  SetSpots({{1, 1, 1, 1, 1, 1, 1, 1}});
  SetControlValue(24, 0);
  TopMenuEntry(1, LumacraftLongText(173), preset);
  EXPECT_EQ(GetControlValue(24), 120);
  const auto back = Spots();
  ASSERT_EQ(back.size(), spots.size());
  for (size_t r = 0; r < spots.size(); ++r) {
    SCOPED_TRACE(r);
    for (int32_t c : {0, 1}) EXPECT_LE(std::abs(back[r][size_t(c)] - spots[r][size_t(c)]), 1);
    EXPECT_TRUE(std::equal(back[r].begin() + 2, back[r].end(), spots[r].begin() + 2));
  }
  EXPECT_NE(Title().find("Last Preset: from the menu.lcp"), std::string::npos) << Title();

  // Cancelled dialogs read and write nothing.
  SetControlValue(24, 30);
  TopMenuEntry(1, LumacraftLongText(173), preset, true);
  EXPECT_EQ(GetControlValue(24), 30);
  const fs::path other = Scratch("never written.lcp");
  fs::remove(other);
  TopMenuEntry(2, LumacraftLongText(171), other, true);
  EXPECT_FALSE(fs::exists(other));
  // The dialog holds 30 by now and the file 120, so a save that went to the earlier path in spite
  // of the cancel would show here.
  ASSERT_EQ(lcparse::ParseLcp(ReadAll(preset), &f), lcparse::LcpError::kNone);
  EXPECT_EQ(f.values[24], 120) << "the preset saved before was written again";
  for (size_t i = boxes; i < gBoxes.size(); ++i) ADD_FAILURE() << gBoxes[i].text;
  // Drops just the boxes of this case. The earlier entries must stay, since main counts the
  // welcome question among them when the dialog closes.
  gBoxes.resize(boxes);
  SetControlValue(24, 0);
  dialog_case::Change(kLcMode, 5);
  fs::remove(preset);
}

TEST(LumacraftFiles, DamagedFilesChangeNothing) {
  dialog_case::Change(kLcMode, kLcModeStudio);
  SetSpots({{400, 280, 2000, 0, 0, 255, 0, 100}, {10, 20, 30, 40, 50, 60, 70, 80}});
  SetControlValue(24, 42);
  // Control 24 is 99 in the damaged presets built here and 42 in the dialog, so a reader that
  // applied values before it had checked the rest of the file would be caught.
  std::string good = PresetText("Lumacraft1.01", 2, {{24, 99}}, {1, 5000, 5000, 2000, 0, 0, 255, 0, 100}, "");
  // Cuts in front of the sixth of the row's eight values: the 256 values and the spot count are
  // intact and the row stops after five numbers.
  std::string truncatedRow = good.substr(0, good.rfind("255\n"));
  struct Case { const char* name; std::string text; };
  // The damage moves from the start of the file to its end. The cut to 200 lines leaves the header
  // and 199 values; the cut to 270 leaves all 256 values and 13 of the 24 colours. The case with
  // more spots than rows announces 3 spots and brings the numbers of one.
  const Case cases[] = {
      {"empty", ""},
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 14)},
      {"too few values", FirstLines(PresetText("Lumacraft1.01", 5, {{24, 99}}, {}, ""), 200)},
      {"a word for a number", ReplaceLine(PresetText("Lumacraft1.01", 5, {{24, 99}}, {}, ""), 100, "12x")},
      {"negative spot count", PresetText("Lumacraft1.01", 2, {{24, 99}}, {-3, 1, 2, 3}, "")},
      {"spot count beyond the bound", PresetText("Lumacraft1.01", 2, {{24, 99}}, {2000000000}, "")},
      {"more spots than rows", PresetText("Lumacraft1.01", 6, {{24, 99}}, {3, 1, 2, 3, 4, 5, 6, 7, 8}, "")},
      {"truncated spot row", truncatedRow},
      {"colour table cut", FirstLines(PresetText("Lumacraft1.01", 9, {{24, 99}}, std::vector<int32_t>(24, 1), ""), 270)},
  };
  // One snapshot, taken before the first read, serves for all cases, so a change made by any of
  // them fails the comparison.
  std::vector<int32_t> values(gContext.valueCache, gContext.valueCache + 256);
  const auto spots = Spots();
  const auto colours = Colours();
  const std::string title = Title();
  const std::string own = gContext.product.texts[kLcStringOwnDefaults];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = Scratch("damaged.lcp");
    WriteAll(p, c.text);
    SetPath(p);
    EXPECT_EQ(LumacraftReadSettings(0), 0);
    EXPECT_STRNE(LumacraftLastFileError(), "");
    EXPECT_TRUE(std::equal(values.begin(), values.end(), gContext.valueCache));
    EXPECT_EQ(Spots(), spots);
    EXPECT_EQ(Colours(), colours);
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(own, gContext.product.texts[kLcStringOwnDefaults]);
  }
  SetPath(Scratch("missing.lcp"));
  // Removes what an earlier run may have left under this name, so the path surely leads to no
  // file.
  fs::remove(Scratch("missing.lcp"));
  EXPECT_EQ(LumacraftReadSettings(0), 0);
  EXPECT_EQ(GetControlValue(24), 42);
  dialog_case::Change(kLcMode, 5);
}

TEST(LumacraftFiles, WhatEachKindOfFileApplies) {
  dialog_case::Change(kLcMode, 5);
  SetControlValue(kLcLogSettings, 0);
  SetControlValue(24, 10);
  // A known path to compare with: the file brings another one in its last line, which a preset
  // must not apply.
  std::snprintf(gContext.product.texts[kLcStringOwnDefaults], 512, "%s", "C:\\before.lcp");
  const std::string colours = PresetText("Lumacraft1.01", 8, {{24, 77}, {kLcLogSettings, 1}, {kLcZoomList, 3}, {kLcPreview, 0}, {245, 1234}},
                                         std::vector<int32_t>(24, 5), "C:\\own\\defaults.lcp");
  // Argument -12345 keeps the mode (and runs no layout); the values come.
  const fs::path preset = Scratch("colours.lcp");
  WriteAll(preset, colours);
  SetPath(preset);
  // The file says mode 8 while the dialog stays in 5, yet control 24 comes from the file.
  ASSERT_EQ(LumacraftReadSettings(kLcKeepMode), 1);
  EXPECT_EQ(GetControlValue(kLcMode), 5);
  EXPECT_EQ(GetControlValue(24), 77);
  // A preset: no preference, never the zoom list, the preview switch, 240..255 or the own defaults.
  EXPECT_EQ(GetControlValue(kLcLogSettings), 0);
  EXPECT_NE(GetControlValue(kLcZoomList), 3);
  EXPECT_EQ(GetControlValue(kLcPreview), 1);
  EXPECT_NE(gContext.valueCache[245], 1234);
  EXPECT_STREQ(gContext.product.texts[kLcStringOwnDefaults], "C:\\before.lcp");
  // "INI" in capitals is a preset too.
  const fs::path upper = Scratch("copy.INI");
  WriteAll(upper, colours);
  SetPath(upper);
  ASSERT_EQ(LumacraftReadSettings(kLcKeepMode), 1);
  EXPECT_EQ(GetControlValue(kLcLogSettings), 0);
  // Load mode 1111 reads a ".ini" as a preset.
  const fs::path ini = Scratch("copy.ini");
  // On a file system that ignores case this is the same file as "copy.INI" above, so what tells
  // the two apart is the spelling in the path slot, not the file on disk.
  WriteAll(ini, colours);
  SetPath(ini);
  gContext.product.integers[kLcLoadMode] = kLcLoadAsPreset;
  ASSERT_EQ(LumacraftReadSettings(kLcKeepMode), 1);
  // Must be 0 again before the read below, which has to take the same path as a settings file.
  gContext.product.integers[kLcLoadMode] = 0;
  EXPECT_EQ(GetControlValue(kLcLogSettings), 0);
  // A settings file: the preferences and the own-defaults path, and the mode with argument 0.
  ASSERT_EQ(LumacraftReadSettings(0), 1);
  EXPECT_EQ(GetControlValue(kLcLogSettings), 1);
  EXPECT_EQ(GetControlValue(kLcMode), 8);
  EXPECT_STREQ(gContext.product.texts[kLcStringOwnDefaults], "C:\\own\\defaults.lcp");
  EXPECT_EQ(Colours(), std::vector<int32_t>(24, 5));
  // The zoom list is left alone by a settings file too.
  EXPECT_NE(GetControlValue(kLcZoomList), 3);

  // The legacy layout: Fade 100 whatever it stores, spot size in pixels.
  const fs::path legacy = Scratch("old.lcp");
  WriteAll(legacy, PresetText("Lumacraft1.0", 2, {{kLcFade, 30}, {60, 280}},
                              {1, 400, 280, 56, 0, 0, 255, 0, 100}, ""));
  SetPath(legacy);
  ASSERT_EQ(LumacraftReadSettings(0), 1);
  EXPECT_EQ(GetControlValue(kLcMode), 2);
  EXPECT_EQ(GetControlValue(kLcFade), 100);
  // 280 * 10000 / 560 = 5000: the legacy file holds this size in pixels, the dialog holds it
  // relative to the smaller side.
  EXPECT_EQ(gContext.valueCache[60], 280 * 10000 / kSide);
  const auto spots = Spots();
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0][0], 400);  // positions were pixels and stay
  EXPECT_EQ(spots[0][1], 280);
  // 56 pixels become 56 * 10000 / 560 = 1000.
  EXPECT_EQ(spots[0][2], 56 * 10000 / kSide);
  // The settings file read above switched this on; left on, it would carry over into later cases.
  SetControlValue(kLcLogSettings, 0);
  dialog_case::Change(kLcMode, 5);
}

TEST(LumacraftFiles, TheStartUpRestoresTheLastRun) {
  dialog_case::Change(kLcMode, kLcModeStudio);
  SetSpots({{100, 200, 1000, 0, 0, 255, 0, 100}, {700, 500, 2500, 10, 20, 30, 40, 50}});
  SetControlValue(24, 66);
  SetControlValue(kLcMultiCpuOff, 1);  // a dialog setting (200..255)
  std::snprintf(gContext.product.texts[kLcStringOwnDefaults], 512, "%s", "C:\\mine.lcp");
  gLumacraftTool = 3;
  // The state is spread over two files, so both have to be written before the start-up can restore
  // it.
  ASSERT_EQ(LumacraftWriteSettingsFile(), 1);
  ASSERT_EQ(LumacraftWriteDialogSettingsFile(), 1);
  const std::string dialogIni = ReadAll(ProductFile(kLcDialogFile));
  EXPECT_EQ(dialogIni.rfind("Lumacraft3.10\n", 0), 0u);
  EXPECT_EQ(Lines(dialogIni), 62);

  // Everything that was saved is changed here, so the values checked after the start-up can only
  // come from the files.
  dialog_case::Change(kLcMode, 5);
  SetControlValue(24, 0);
  SetControlValue(kLcMultiCpuOff, 0);
  gContext.product.texts[kLcStringOwnDefaults][0] = 0;
  gLumacraftTool = 0;
  // Runs the start-up a second time inside the live dialog. 0 means that the dialog goes on; the
  // Cloak Mode case shows the 1 that ends it.
  ASSERT_EQ(LumacraftStartDialog(&gContext), 0);
  EXPECT_EQ(GetControlValue(kLcMode), kLcModeStudio);
  EXPECT_EQ(GetControlValue(24), 66);
  EXPECT_EQ(GetControlValue(kLcMultiCpuOff), 1);
  EXPECT_STREQ(gContext.product.texts[kLcStringOwnDefaults], "C:\\mine.lcp");
  EXPECT_EQ(gLumacraftTool, 3);
  const auto spots = Spots();
  ASSERT_EQ(spots.size(), 2u);
  EXPECT_EQ(spots[1][2], 2500);
  EXPECT_LE(std::abs(spots[1][0] - 700), 1);

  // A settings file that cannot be read is no first start: nothing changes, it stays as it is.
  const std::string junk = "Lumacraft1.01\n5\nnot a number\n";
  WriteAll(ProductFile(kLcSettingsFile), junk);
  SetControlValue(24, 33);
  ASSERT_EQ(LumacraftStartDialog(&gContext), 0);
  EXPECT_EQ(GetControlValue(kLcMode), kLcModeStudio);
  EXPECT_EQ(GetControlValue(24), 33);
  // A first start would have written a new settings file over it; the unchanged text shows that
  // this start was not taken for one.
  EXPECT_EQ(ReadAll(ProductFile(kLcSettingsFile)), junk);
  gLumacraftTool = 0;
  SetControlValue(kLcMultiCpuOff, 0);
  dialog_case::Change(kLcMode, 5);
  // Replaces the junk with a readable settings file, so that later cases do not start from a
  // damaged one.
  ASSERT_EQ(LumacraftWriteSettingsFile(), 1);
}

TEST(LumacraftFiles, LogFileNamedAfterTheImage) {
  char path[512] = {};
  ASSERT_TRUE(LumacraftLogFilePath("C:\\photos\\harbour.jpg", path, sizeof path));
  // The image's own extension stays in the name, so harbour.jpg and harbour.png would get
  // different log files.
  EXPECT_EQ(fs::path(path).filename().string(), "harbour.jpg.lcp");
  EXPECT_EQ(fs::path(path).parent_path(), AppData() / "Lumacraft" / "logfiles");
  // Without an image name the file is named with digits alone, in front of the four characters of
  // ".lcp".
  ASSERT_TRUE(LumacraftLogFilePath(nullptr, path, sizeof path));
  const std::string clockName = fs::path(path).filename().string();
  // The size check comes first because end() - 4 is valid only for a name of at least four
  // characters.
  EXPECT_TRUE(clockName.size() > 4 && std::all_of(clockName.begin(), clockName.end() - 4, ::isdigit)) << clockName;
  // Off: nothing is written; on: the settings go to the image's log file.
  const fs::path folder = AppData() / "Lumacraft" / "logfiles";
  // directory_iterator throws when the folder does not exist, so it has to be there by the first
  // count.
  auto count = [&] { return std::distance(fs::directory_iterator(folder), fs::directory_iterator{}); };
  const auto before = count();
  SetControlValue(kLcLogSettings, 0);
  // The result is 1 whether or not a file is written, so the number of files in the folder is what
  // tells the two apart.
  EXPECT_EQ(LumacraftLogSettings(), 1);
  EXPECT_EQ(count(), before);
  SetControlValue(kLcLogSettings, 1);
  EXPECT_EQ(LumacraftLogSettings(), 1);
  EXPECT_EQ(count(), before + 1);
  // Goes through whatever is in the folder, not just the new file: each must parse as a preset,
  // and each is removed.
  for (const auto& e : fs::directory_iterator(folder)) {
    lcparse::LcpFile f;
    EXPECT_EQ(lcparse::ParseLcp(ReadAll(e.path()), &f), lcparse::LcpError::kNone) << e.path();
    fs::remove(e.path());
  }
  SetControlValue(kLcLogSettings, 0);
}

TEST(LumacraftFiles, TheWelcomeQuestionOffersTheSimpleMode) {
  // The start's own question stays for the check when the dialog closes.
  const auto earlier = gBoxes;
  dialog_case::Change(kLcMode, 5);
  // The question re-applies the skin chosen in the list. An earlier case's start
  // may have read a dialog file, left by another program in this prefix, whose
  // skin is not the one drawn: the list names the drawn skin again, so no
  // "exit and restart" note joins the question.
  if (gParams->skinPaletteIndex > 0) SetControlValue(kLcSkinCombo, gParams->skinPaletteIndex + 1);
  // "No" has to come first: it is expected to leave mode 5, while "yes" switches to the simple
  // mode.
  for (const int answer : {IDNO, IDYES}) {
    gBoxes.clear();
    gBoxAnswer = answer;
    LumacraftAskWelcome();
    // Put back before the first assertion that can leave the test, so later boxes are not answered
    // with "yes" or "no".
    gBoxAnswer = IDOK;
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text.rfind("Welcome to Lumacraft!", 0), 0u) << gBoxes[0].text;
    EXPECT_NE(gBoxes[0].text.find("Do you want to switch to the simple Shadows/Highlights mode?"), std::string::npos);
    EXPECT_EQ(GetControlValue(kLcMode), answer == IDYES ? kLcModeShadows : 5);
  }
  // Brings back the box recorded at the start; main expects exactly one welcome question in the
  // list, neither zero nor the two asked here.
  gBoxes = earlier;
  dialog_case::Change(kLcMode, 5);
}

#if VM_PLUGIN_BUILD
TEST(LumacraftFiles, CloakModeMarker) {
  const fs::path marker = ProductFile(kLcCloakFile);
  WriteAll(marker, "111111\n");
  // Marked: the start-up ends at once and the first render completes the run.
  EXPECT_EQ(LumacraftStartDialog(&gContext), 1);
  EXPECT_EQ(gLumacraftCloakStart, 1);
  gLumacraftCloakStart = 0;  // this dialog goes on
  // Shift held: the marker goes back to 0 and the dialog starts as usual.
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_SHIFT;
  SendInput(1, &key, sizeof key);
  // Synthesized input takes effect some time after SendInput returns, so the key state is polled
  // before the start-up looks at it.
  const bool held = dialog_case::WaitFor([] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; });
  if (held) {
    EXPECT_EQ(LumacraftStartDialog(&gContext), 0);
    EXPECT_EQ(gLumacraftCloakStart, 0);
    EXPECT_EQ(ReadAll(marker), "0\n");
  }
  // Sent even if the key was not reported as held, and before the skip below, so Shift does not
  // stay down for the cases that follow.
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &key, sizeof key);
  dialog_case::WaitFor([] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0; });
  if (!held) GTEST_SKIP() << "the system does not report a synthesized Shift as held";
  // Any other number is off.
  WriteAll(marker, "111112\n");
  EXPECT_EQ(LumacraftStartDialog(&gContext), 0);
  fs::remove(marker);
  // No marker file at all counts as off, the same as a number other than 111111.
  EXPECT_EQ(LumacraftStartDialog(&gContext), 0);
  EXPECT_EQ(gLumacraftCloakStart, 0);
}

// Cancel with Ctrl held asks; "no" leaves Cloak Mode off, "yes" writes the
// marker after the settings file and hides the dialog.
TEST(LumacraftFiles, CancelWithCtrlOffersCloakMode) {
  const auto earlier = gBoxes;  // the start's question, checked when the dialog closes
  const fs::path marker = ProductFile(kLcCloakFile);
  fs::remove(marker);
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = VK_CONTROL;
  SendInput(1, &key, sizeof key);
  const bool held = dialog_case::WaitFor([] { return GetDialogKeyState(VK_CONTROL) < 0; });
  // Taken before the close, because "yes" shrinks the dialog to a client width of 0 and the
  // remaining run needs the old size back.
  const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
  if (held) {
    for (const int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(answer);
      gBoxes.clear();
      gBoxAnswer = answer;
      // Different values for the two answers: finding 91 in the settings file below proves that it
      // was written in the "yes" round.
      SetControlValue(24, answer == IDYES ? 91 : 92);
      EXPECT_EQ(LumacraftCloseDialog(254), 0);
      gBoxAnswer = IDOK;
      ASSERT_EQ(gBoxes.size(), 1u);
      EXPECT_EQ(gBoxes[0].text.rfind("When Cloak Mode is activated", 0), 0u) << gBoxes[0].text;
      EXPECT_EQ(fs::exists(marker), answer == IDYES);
      // The dialog really goes on after each close, so the running mark is set again for the next
      // round and for the rest of the run.
      gContext.product.integers[kLcDialogRunning] = 1111;
    }
    EXPECT_EQ(ReadAll(marker), "111111\n");
    lcparse::LcpFile f;
    ASSERT_EQ(lcparse::ParseLcp(ReadAll(ProductFile(kLcSettingsFile)), &f), lcparse::LcpError::kNone);
    EXPECT_EQ(f.values[24], 91);  // written because it was not written before
    EXPECT_EQ(GetDialogClientWidth(), 0);
    // Undoes the hiding: first the old client size, then the controls laid out for that size.
    SetDialogPosition(0, -1, -1, w, h);
    ApplyControlAnchors(w, h);
  }
  key.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &key, sizeof key);
  dialog_case::WaitFor([] { return GetDialogKeyState(VK_CONTROL) >= 0; });
  // A marker left behind would make the next start-up end at once.
  fs::remove(marker);
  gBoxes = earlier;
  if (!held) GTEST_SKIP() << "the system does not report a synthesized Ctrl as held";
}
#endif

// Red rises with x and green with y. Inside 800 x 560 they reach 239 and 216, so the clamp does
// not flatten the gradients.
void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  rgb[0] = std::clamp(40 + x / 4, 0, 255), rgb[1] = std::clamp(30 + y / 3, 0, 255), rgb[2] = 90;
}

}  // namespace

// The size is given twice, to the runner and, before the start, to the host image fields. The
// expected numbers of the cases rest on it through kSide, so a change here has to be followed
// there.
int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = LumacraftEntryPoints,
      .productFolder = "Lumacraft2",
      .width = 800,
      .height = 560,
      .pixel = Scene,
      .beforeStart = [] { gContext.hostImageWidth = 800, gContext.hostImageHeight = 560; },
      .ready = [] { return GetControlText(kLcTimingText)[0] != 0 && GetForegroundWindow() == gDialogWindow; },
      // An open popup menu or file dialog: its driver has the turn.
      .eachTick = [] { return nvtest::MenuDriver::Hook() || dialog_case::FileDialogAnswer::Hook(); },
      // The first start asks its welcome question once (timer 5 of the start-up).
      .afterDialog =
          [] {
            // erase_if returns how many it removed, and exactly one is required. A case that
            // clears gBoxes therefore has to put the earlier entries back.
            const auto n = std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text.rfind("Welcome to Lumacraft!", 0) == 0; });
            if (n != 1) std::fprintf(stderr, "the welcome question showed %d times\n", int(n));
            return n == 1;
          },
  });
}

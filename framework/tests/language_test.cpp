// Language files: the entry rule, the three kinds of file from the program's
// RAWTEXT resources, a language switch, and files that are malformed on purpose.
#include "ControlsTestSupport.h"
#include "framework/Language.h"
#include "framework/Threads.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

// Slots of the arrays the loader fills: the long texts, the short texts and a scratch array. The
// tests expect the scratch slot to be empty again after each load that they check for it.
constexpr int32_t kLong = 24, kShort = 25, kScratch = 99;
constexpr int32_t kWidthControl = 40;
// An "x" before the number in a file adds kLanguageXOffset, so the entry "x47:" names this
// control.
constexpr int32_t kX47 = kLanguageXOffset + 47;

// Fixture for loading language files into controls and text tables. It creates the controls the
// files name, pins the processor count that is written into one label, and tracks the arrays and
// files that a test leaves behind.
class LanguageTest : public RecordControlsTest {
 protected:
  void SetUp() override {
    RecordControlsTest::SetUp();
    // Some labels end in the processor count, so a fixed 4 makes "(4 CPUs)" come out the same on
    // any machine. A test that wants another count must set it before loading, because the count
    // goes into the text at load time.
    SetCpuCountOverride(4);
    // The text "built-in" lets a test tell a control that the file left alone from one that it
    // relabelled.
    for (int32_t c : {2, 3, 4, 20, 30, 219, kX47}) CreateControl(c, ClassPushButton, "built-in", 5, 5, 40, 12, 0, 0, 0, 3);
    CreateControl(10, ClassTab, "A\nB\nC", 5, 30, 100, 50, 0, 0, 0, 3);
    // The width of 60 matches none of the widths a language sets (120, 128 or 134), so a load that
    // skips the resize can be told apart.
    CreateControl(kWidthControl, ClassPushButton, "w", 7, 9, 60, 14, 0, 0, 0, 3);
  }
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t s : {kLong, kShort, kScratch}) FreeArray(s);
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    RecordControlsTest::TearDown();
  }

  // A language file of this process in the current folder.
  std::string WriteFile(const std::string& bytes) {
    char name[64];
    // The process id keeps test programs running side by side off each other's files, and the
    // count of files so far separates those of one test: process 1234 writes vmlang_1234_0.txt,
    // then vmlang_1234_1.txt.
    std::snprintf(name, sizeof name, "vmlang_%lu_%zu.txt", GetCurrentProcessId(), files_.size());
    // Binary mode, since text mode on Windows would turn each \n into \r\n and the loader would
    // not see the bytes the test wrote.
    FILE* f = std::fopen(name, "wb");
    // An empty name reports the failure to the caller.
    if (!f) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Being on this list gets the file deleted in TearDown and moves the number in the next name
    // on.
    files_.push_back(name);
    return name;
  }

  std::string Long(int32_t id) { return GetArrayString(kLong, id); }
  std::string Short(int32_t id) { return GetArrayString(kShort, id); }

  std::vector<std::string> files_;
};

struct Seen {
  int32_t id;
  std::string text;
};

// Copies by length, so nothing here relies on a terminating zero after the entry's text.
void Collect(void* context, int32_t id, const char* text, size_t length) {
  static_cast<std::vector<Seen>*>(context)->push_back({id, std::string(text, length)});
}

// Runs the entry parser on bytes in memory, without a file or controls. The size goes along with
// the pointer, so a zero byte does not shorten the input.
std::vector<Seen> Parse(const std::string& bytes, size_t maxLength = 1023) {
  std::vector<Seen> seen;
  ParseLanguageEntries(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), maxLength, Collect, &seen);
  return seen;
}

}  // namespace

// A digit counts by its distance from the colon: ones, tens, hundreds. "84:" gives 8 * 10 + 4 =
// 84, "1234:" gives 4 + 30 + 200 = 234, and in "9ab:" the 9 stands in the hundreds place and gives
// 900. Without a digit in reach there is no entry.
TEST(LanguageEntries, RuleOfTheFourCharactersBeforeTheColon) {
  struct Case {
    const char* file;
    int32_t id;
    const char* text;
  } cases[] = {
      {"84:Reset", 84, "Reset"},
      {"x71:None\\Sliders Only", kLanguageXOffset + 71, "None\\Sliders Only"},
      {"x42:       Tone", kLanguageXOffset + 42, "       Tone"},
      {"1234:Four places", 234, "Four places"},     // the fourth digit adds nothing
      {"9ab:Letters between", 900, "Letters between"},  // hundreds, letters add nothing
      {"\n7:After a break", 7, "After a break"},
      {"1\n:Break stops the scan", -1, nullptr},
      {"Note: letters only", -1, nullptr},
      {"x:no digit", -1, nullptr},
      {"5:", 5, ""},
      {"5:Last line without break", 5, "Last line without break"},
      {"5:CR LF\r\n6:next", 5, "CR LF"},
  };
  for (const Case& c : cases) {
    const std::vector<Seen> seen = Parse(c.file);
    // A null text marks a case that must give no entry at all, so there is no first entry to
    // compare.
    if (!c.text) {
      EXPECT_TRUE(seen.empty()) << c.file;
      continue;
    }
    // ASSERT rather than EXPECT, because the next lines index the first entry.
    ASSERT_FALSE(seen.empty()) << c.file;
    EXPECT_EQ(seen[0].id, c.id) << c.file;
    EXPECT_EQ(seen[0].text, c.text) << c.file;
  }
  // A colon after a digit inside a text starts a further entry; the first keeps the whole line.
  const std::vector<Seen> seen = Parse("30:Strength 2:Weight\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].id, 30);
  EXPECT_EQ(seen[0].text, "Strength 2:Weight");
  EXPECT_EQ(seen[1].id, 2);
  EXPECT_EQ(seen[1].text, "Weight");
  // Texts are cut to the kind's length.
  EXPECT_EQ(Parse("1:" + std::string(100, 'a'), 79)[0].text, std::string(79, 'a'));
}

// Each letter of the second string is one argument, in order. A text may use fewer than there are,
// so "%s only" fits "sd", but not more or others: "%s%s" has no second argument in "s". "%%" takes
// none. Refused whatever the arguments here are %n, %p, a * width, a length prefix, a width of
// 1000 and a lone % at the end.
TEST(LanguageFormats, ConversionsMustFitTheArguments) {
  struct Case {
    const char* text;
    const char* conversions;
    int32_t fits;
  } cases[] = {
      {"%d files", "d", 1},         {"%5.2f%% done", "f", 1},  {"%s: %d", "sd", 1},
      {"no conversion", "sd", 1},   {"%s only", "sd", 1},      {"%d", "s", 0},
      {"%s%s", "s", 0},             {"%s%n%x", "sdd", 0},      {"%n", "d", 0},
      {"%*d", "dd", 0},             {"%ld", "d", 0},           {"%p", "d", 0},
      {"%1000d", "d", 0},           {"trailing %", "", 0},     {"%-08.3x", "d", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFitsArguments(c.text, c.conversions), c.fits) << c.text;
}

TEST_F(LanguageTest, EnglishFromResources) {
  // Selects the third sheet before the load, so that a rename which rebuilt the tab and lost the
  // selection would show.
  SetControlValue(10, 2);
  EXPECT_EQ(LoadLanguageTexts(kLanguageEnglish, kLong, kShort, kScratch, kWidthControl, 320, 20), 1);
  EXPECT_STREQ(GetControlText(3), "Reset");
  EXPECT_STREQ(GetControlText(20), "       Tone");
  EXPECT_STREQ(GetControlText(30), "Strength 2:Weight");
  EXPECT_STREQ(GetControlText(2), "Weight");
  EXPECT_STREQ(GetControlText(kX47), "Preset");
  EXPECT_STREQ(GetControlText(219), "Multi-CPU Off (4 CPUs)");
  // The tab's titles change and its sheet stays.
  EXPECT_STREQ(GetControlText(10), "Tone\nColour\nPaper");
  EXPECT_EQ(GetControlValue(10), 2);
  // Only the width changes, from 60 to 120; the left edge and the height stay as created.
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 120);
  EXPECT_EQ(GetControlPosition(kWidthControl, 0), 7);
  EXPECT_EQ(GetControlPosition(kWidthControl, 3), 14);

  // The limit passed to the loader is the highest id, not a count: ids 0 to 320 need 321 rows.
  EXPECT_EQ(GetArrayDim(kLong, 0), 321);
  EXPECT_EQ(GetArrayDim(kLong, 1), kLongTextRowBytes);
  EXPECT_EQ(Long(5), "Help for five");
  EXPECT_EQ(Long(100), "Keep\\backslash");
  EXPECT_EQ(Long(300), "Line one\nLine two");
  EXPECT_EQ(Long(6), "");
  EXPECT_EQ(GetArrayDim(kShort, 1), kShortTextRowBytes);
  EXPECT_EQ(Short(2), "A\nB");
  EXPECT_EQ(Short(7), std::string(79, 'S'));
  EXPECT_EQ(GetArrayPointer(kScratch), nullptr);

  // Texts are data: stored as written, and offered as a format only when they fit.
  EXPECT_EQ(Long(13), "%s%n%x");
  // Row 13 holds "%s%n%x", which asks for more than the one string on offer, so the caller gets
  // its own built-in format back. The same happens below for a wrong type, an empty row and a row
  // past the table.
  EXPECT_STREQ(GetCheckedFormat(kLong, 13, "s", "built-in %s"), "built-in %s");
  EXPECT_STREQ(GetCheckedFormat(kLong, 12, "d", "built-in %d"), "%d files opened");
  EXPECT_STREQ(GetCheckedFormat(kLong, 12, "s", "built-in %s"), "built-in %s");
  EXPECT_STREQ(GetCheckedFormat(kLong, 6, "d", "built-in %d"), "built-in %d");  // empty row
  EXPECT_STREQ(GetCheckedFormat(kLong, 9999, "d", "built-in %d"), "built-in %d");
}

// Controls and tables behave differently on a switch. A control that the German file does not name
// keeps its English text, while the tables are filled anew, so rows without a German entry come
// out empty.
TEST_F(LanguageTest, SwitchToGermanRelabelsOnlyWhatTheFileNames) {
  LoadLanguageTexts(kLanguageEnglish, kLong, kShort, kScratch, kWidthControl, 320, 20);
  LoadLanguageTexts(kLanguageGerman, kLong, kShort, kScratch, kWidthControl, 320, 20);
  // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
  // would become part of it.
  EXPECT_STREQ(GetControlText(3), "Zur\xFC" "cksetzen");
  EXPECT_STREQ(GetControlText(4), "Only in English");
  EXPECT_STREQ(GetControlText(kX47), "Voreinstellung");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), kControlCount == 400 ? 128 : 134);
  EXPECT_EQ(Long(5), "Hilfe f\xFCr f\xFCnf");
  EXPECT_EQ(Long(12), "%d Dateien ge\xF6" "ffnet");  // last line without a line break
  EXPECT_EQ(Long(300), "");
  EXPECT_EQ(Short(1), "Ein");
  EXPECT_EQ(Short(2), "");
}

TEST_F(LanguageTest, OptionalStepsAndOneProcessor) {
  // Must come before the load; with one processor the label also changes to the singular "CPU".
  SetCpuCountOverride(1);
  AllocArray(kShort, 3, kShortTextRowBytes, 1, 1);
  SetArrayString(kShort, 1, "kept");
  // A -1 for the short table or the width control skips that step, so the row "kept" and the width
  // of 60 survive.
  LoadLanguageTexts(kLanguageEnglish, kLong, -1, kScratch, -1, 320, 20);
  EXPECT_STREQ(GetControlText(219), "Multi-CPU Off (1 CPU)");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 60);
  EXPECT_EQ(Short(1), "kept");
}

// Seven languages: each language reads its own two files; only the rules' CPU
// control gets the count, the kept control keeps its text, German tabs are 128
// wide, and long texts break their lines from id 240 on.
TEST_F(LanguageTest, SevenLanguagesUnderTheirRules) {
  // Control 3 gets the processor count and control 10 keeps its own text, as the checks after the
  // Dutch load show.
  const LanguageRules rules = SevenLanguageRules(3, 10);
  const char* const expected[kLanguageCount] = {"ENGLISH", "GERMAN", "DUTCH", "FRENCH", "SPANISH", "PORTUGUESE",
                                                "ROMANIAN"};
  // The language constants serve as indexes into the expected names, so the order of that array
  // must follow them.
  for (int32_t language = 0; language < kLanguageCount; ++language) {
    const std::string stem = expected[language];
    EXPECT_EQ(LanguageFileName(rules, LanguageControls, language), stem + "CONTROLS.TXT");
    EXPECT_EQ(LanguageFileName(rules, LanguageLongTexts, language), stem + "TEXT.TXT");
    EXPECT_STREQ(LanguageFileName(rules, LanguageShortTexts, language),
                 language == kLanguageGerman ? "GERMANTEXT2.TXT" : "ENGLISHTEXT2.TXT");
  }
  // Numbers just outside the seven languages, 7 and -1, fall back to the English file.
  EXPECT_STREQ(LanguageFileName(rules, LanguageControls, 7), "ENGLISHCONTROLS.TXT");
  EXPECT_STREQ(LanguageFileName(rules, LanguageControls, -1), "ENGLISHCONTROLS.TXT");

  EXPECT_EQ(LoadLanguageTexts(rules, kLanguageDutch, kLong, kShort, kScratch, kWidthControl, 320, 20), 1);
  EXPECT_STREQ(GetControlText(3), "Herstel (4 CPUs)");
  EXPECT_STREQ(GetControlText(10), "A\nB\nC");
  EXPECT_STREQ(GetControlText(219), "Niet hier");  // no count outside the rules' control
  EXPECT_STREQ(GetControlText(30), "built-in");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 120);
  EXPECT_EQ(Long(5), "Hulp bij vijf");
  EXPECT_EQ(Long(100), "Houd\\schuine streep");
  EXPECT_EQ(Long(250), "Regel een\nRegel twee");
  EXPECT_EQ(Long(300), "Boven de grens");
  EXPECT_EQ(Short(2), "A\nB");  // Dutch has the English short texts

  LoadLanguageTexts(rules, kLanguageGerman, kLong, kShort, kScratch, kWidthControl, 320, 20);
  EXPECT_STREQ(GetControlText(3), "Zur\xFC" "cksetzen (4 CPUs)");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 128);
  EXPECT_EQ(Short(1), "Ein");

  // A language whose files the program lacks leaves every text as it was.
  SetCpuCountOverride(1);
  // The count was changed to 1 just before, so a label still ending in "(4 CPUs)" proves that it
  // was not rewritten.
  LoadLanguageTexts(rules, kLanguageFrench, kLong, kShort, kScratch, kWidthControl, 320, 20);
  EXPECT_STREQ(GetControlText(3), "Zur\xFC" "cksetzen (4 CPUs)");
  EXPECT_EQ(Long(5), "Hilfe f\xFCr f\xFCnf");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 128);
  LoadLanguageTexts(rules, kLanguageEnglish, kLong, -1, kScratch, kWidthControl, 320, 20);
  EXPECT_STREQ(GetControlText(3), "Reset (1 CPU)");
  EXPECT_EQ(GetControlPosition(kWidthControl, 2), 120);
}

// The two-language form still reads English for any other language.
TEST_F(LanguageTest, TwoLanguageFormReadsEnglishForTheOthers) {
  // The same Dutch constant gave Dutch texts under the seven-language rules; without rules the
  // count also goes to control 219 again.
  LoadLanguageTexts(kLanguageDutch, kLong, kShort, kScratch, kWidthControl, 320, 20);
  EXPECT_STREQ(GetControlText(3), "Reset");
  EXPECT_EQ(Long(5), "Help for five");
  EXPECT_STREQ(GetControlText(219), "Multi-CPU Off (4 CPUs)");
}

#if !VM_PLUGIN_BUILD
TEST_F(LanguageTest, ShellControlsFollowTheLanguage) {
  // These controls sit at fixed distances from the end of the control table, so their numbers move
  // with kControlCount.
  const int32_t open = kControlCount - 3, close = kControlCount - 12;
  CreateControl(open, ClassPushButton, "", 5, 5, 40, 15, 0, 0, 0, 3);
  CreateControl(close, ClassPushButton, "", 5, 25, 40, 15, 0, 0, 0, 3);
  CreateControl(kCtlOk, ClassPushButton, "OK", 5, 45, 40, 15, 0, 0, 0, 3);
  LoadLanguageTexts(kLanguageGerman, kLong, kShort, kScratch, -1, 320, 20);
  EXPECT_STREQ(ExpandText(GetControlText(open)), "\xD6" "ffnen...");
  EXPECT_STREQ(ExpandText(GetControlText(close)), "Schlie\xDF" "en");
  EXPECT_STREQ(GetControlText(kCtlOk), "Speichern");
  LoadLanguageTexts(kLanguageEnglish, kLong, kShort, kScratch, -1, 320, 20);
  EXPECT_STREQ(GetControlText(open), "Open...");
  EXPECT_STREQ(GetControlText(kCtlOk), "Save As...");
}
#endif

// Malformed files never overrun and never turn a text into a format: each loads
// without harm and what it does name lands bounded in its row.
TEST_F(LanguageTest, MalformedFiles) {
  // Five megabytes of noise. The generator has a fixed seed, so each run parses the same bytes and
  // a failure can be repeated.
  std::string several(5 << 20, 0);
  std::mt19937 random(7);
  for (char& c : several) c = char(random() & 0xFF);
  std::string colons;
  // Gives 1,048,576 entries on a single line. Each entry's text runs to the end of the line, so
  // work on the whole rest for each of them would grow with the square of the length; the time
  // limit below catches that.
  for (int i = 0; i < (1 << 20); ++i) colons += "1:";
  struct Case {
    const char* what;
    std::string bytes;
    int32_t row;           // short row to look at
    const char* expected;  // null: not checked
  } cases[] = {
      {"ids out of range", "999:far\n21:beyond the table\n20:last row", 20, "last row"},
      {"missing colons", "1 On\n2 Off\n", 1, ""},
      {"rows of 80 and more", "3:" + std::string(80, 'b'), 3, nullptr},
      {"unterminated", "4:end of file", 4, "end of file"},
      {"zero bytes", "", 4, ""},
      {"zero byte inside", std::string("5:ab\0cd", 7), 5, "ab"},
      {"format text", "6:%s%n%x%s%n", 6, "%s%n%x%s%n"},
      {"several MB of noise", several, -1, nullptr},
      {"a million entries on one line", colons, 1, nullptr},
  };
  for (const Case& c : cases) {
    const std::string name = WriteFile(c.bytes);
    ASSERT_FALSE(name.empty());
    // The later unsigned subtraction stays right even if the tick counter wraps in between.
    const DWORD start = GetTickCount();
    EXPECT_EQ(LoadLanguageFile(LanguageShortTexts, name.c_str(), 0, kShort, kScratch, 20), 1) << c.what;
    EXPECT_LT(GetTickCount() - start, 5000u) << c.what;
    // The table has rows 0 to 20 whatever the file holds, even when it is empty.
    EXPECT_EQ(GetArrayDim(kShort, 0), 21) << c.what;
    // Strictly less, because the row must also hold the terminating zero.
    for (int32_t row = 0; row <= 20; ++row) EXPECT_LT(Short(row).size(), size_t(kShortTextRowBytes)) << c.what;
    if (c.expected) {
      EXPECT_EQ(Short(c.row), c.expected) << c.what;
    }
    EXPECT_EQ(GetArrayPointer(kScratch), nullptr) << c.what;
  }
  // Reads the table left by the last case, so the line of a million entries has to stay at the end
  // of the list.
  EXPECT_EQ(Short(1).size(), 79u);  // "1:1:1:..." cut to the row

  // Long rows and control texts are bounded too.
  const std::string longRow = WriteFile("7:" + std::string(600, 'L') + "\n");
  LoadLanguageFile(LanguageLongTexts, longRow.c_str(), 0, kLong, kScratch, 320);
  EXPECT_EQ(Long(7), std::string(511, 'L'));
  const std::string controls = WriteFile("3:" + std::string(5000, 'c') + "\n999:far\n219:%s%n%x\n4:%n%n%n");
  // Control texts go straight to the controls, so no table is passed.
  EXPECT_EQ(LoadLanguageFile(LanguageControls, controls.c_str(), 0, -1, kScratch, 0), 1);
  EXPECT_EQ(std::string(GetControlText(3)), std::string(1023, 'c'));
  // The count is appended to the text as written; the conversions in it are not carried out.
  EXPECT_STREQ(GetControlText(219), "%s%n%x (4 CPUs)");
  EXPECT_STREQ(GetControlText(4), "%n%n%n");
}

TEST_F(LanguageTest, MissingFileLeavesTheTableAlone) {
  AllocArray(kLong, 2, kLongTextRowBytes, 1, 1);
  FillArray(kLong, 0);
  // This row and the small size of two are the markers: a loader that allocated its 321 rows
  // before finding the file missing would lose both.
  SetArrayString(kLong, 1, "before");
  EXPECT_EQ(LoadLanguageFile(LanguageLongTexts, "vmlang_no_such_file.txt", 0, kLong, kScratch, 320), 0);
  EXPECT_EQ(GetArrayDim(kLong, 0), 2);
  EXPECT_EQ(Long(1), "before");
}

// The shell's tables and rules that need no window: texts, the RAW test and
// the file-dialog filters, the image list with its per-image settings,
// brush masks and recent files.
#include "ShellUiTestSupport.h"

#include "host/standalone/ShellFiles.h"
#include "host/standalone/ShellTexts.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(ShellTexts, RowsInBothLanguagesAndBeyondTheTables) {
  struct Case {
    bool message;
    int32_t index;
    const char* english;
    const char* german;
  } cases[] = {
      {false, 0, "_processed", "_bearbeitet"},
      {false, 19, "White Balance", "Wei\xDF" "bgleich"},  // the shipped spelling
      {false, 57, "Unable to open the file\n%s", "Die folgende Datei kann nicht ge\xF6" "ffnet werden:\n%s"},
      {false, 79, "Satuation", "S\xE4ttigung"},
      {false, 89, "Do not save meta data", "Keine Metadaten speichern"},
      {false, 90, "Not Available", "Not Available"},
      {false, -1, "Not Available", "Not Available"},
      {true, 0, "Sorry, a framework error occured.", "Sorry, aber eine Framework-Fehler ist aufgetreten."},
      {true, 11, "This is a list of opened images. Click on it to display another image. ",
       "Dies ist eine Liste der ge\xF6" "ffneten Bilder. Klicken Sie darauf, um ein anderes Bild anzuzeigen. "},
      {true, 17, "This arrow-down button displays various options for opening, closing and saving image files.",
       "Das Pfeil-Men\xFC bieten verschidene Optionen, um Bilddateien zu \xF6" "ffnen, schlie\xDF" "en und zu speichern."},
      {true, 18, "%s already exists.\nDo you want to replace it?",
       "%s ist bereits vorhanden.\nM\xF6" "chten Sie die Datei ersetzen?"},
      {true, 20, "The file is read-only and was not changed:\n%s",
       "Die Datei ist schreibgesch\xFC" "tzt und wurde nicht ver\xE4" "ndert:\n%s"},
      {true, 21, "Not Available", "Not Available"},
  };
  for (const Case& c : cases)
    for (int32_t language : {0, 1}) {
      const char* got = c.message ? GetShellMessageIn(language, c.index) : GetShellTextIn(language, c.index);
      EXPECT_STREQ(got, language ? c.german : c.english) << c.index;
    }
  // Dutch only where a product has three languages; elsewhere its value reads English.
  EXPECT_STREQ(GetShellTextIn(2, 3), "Stoppen");
  EXPECT_STREQ(GetShellMessageIn(2, 4), "%d afbeelding(en) konden niet worden bewerkt.");
}

class ShellListTest : public ShellUiTest {};

TEST_F(ShellListTest, LanguageFollowsTheSelector) {
  SetControlValue(kLanguageControl, 1);
  EXPECT_STREQ(GetShellText(60), "Alle Schlie\xDF" "en");
  SetControlValue(kLanguageControl, 2);
  EXPECT_STREQ(GetShellText(60), "Close All");  // two-language product
  gShellLanguageCount = 3;
  EXPECT_STREQ(GetShellText(60), "Alles Sluiten");
  gShellLanguageCount = 2;
  SetControlValue(kLanguageControl, 7);
  EXPECT_STREQ(GetShellText(60), "Close All");
}

TEST(ShellFiles, RawFilesByExtension) {
  struct Case {
    const char* path;
    int32_t raw;
  } cases[] = {
      {"C:\\p\\a.cr3", 1}, {"C:\\p\\A.CR3", 1}, {"b.Cine", 1}, {"c.ia", 1},       {"d.DNG", 1},
      {"e.ptn", 1},        {"f.tiff", 0},        {"g.jpg", 0},  {"no extension", 0}, {"C:\\x.nef\\y", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRawFile(c.path), c.raw) << c.path;
}

TEST(ShellFiles, SaveFilterFollowsTheNameAndTheChosenExtensionReplacesIt) {
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo.TIFF"), 2);
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo.Jpeg"), 1);
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo.psd"), 4);
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo.png"), 3);
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo.bmp"), 1);
  EXPECT_EQ(SaveFilterForName("C:\\a\\photo"), 1);
  struct Case {
    const char* name;
    int32_t filter;
    const char* result;
  } cases[] = {
      {"C:\\out\\photo.tif", 3, "C:\\out\\photo.png"},
      {"C:\\out.d\\photo", 1, "C:\\out.d\\photo.jpg"},  // a point in the folder is not an extension
      {"C:\\out\\photo.final.jpeg", 4, "C:\\out\\photo.final.psd"},
      {"photo", 2, "photo.tif"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.name);
    EXPECT_EQ(ReplaceExtension(buffer, sizeof buffer, c.filter), 1);
    EXPECT_STREQ(buffer, c.result);
  }
  // The file Save As writes: a save format's extension typed by the user keeps
  // the name and picks the format, whatever the type list says.
  struct Chosen {
    const char* typed;
    int32_t filter;
    const char* file;
    int32_t format;
  } chosen[] = {
      {"C:\\out\\victim.tif", 1, "C:\\out\\victim.tif", 2},
      {"C:\\out\\victim.JPEG", 2, "C:\\out\\victim.JPEG", 1},
      {"C:\\out\\victim.png", 4, "C:\\out\\victim.png", 3},
      {"C:\\out\\victim", 1, "C:\\out\\victim.jpg", 1},
      {"C:\\out\\victim.bmp", 3, "C:\\out\\victim.png", 3},
      {"C:\\out.tif\\victim", 4, "C:\\out.tif\\victim.psd", 4},
  };
  for (const Chosen& c : chosen) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.typed);
    EXPECT_EQ(ChooseSaveName(buffer, sizeof buffer, c.filter), c.format) << c.typed;
    EXPECT_STREQ(buffer, c.file);
  }
  char tight[8] = "abcdefg";  // no room for ".jpg": left alone
  EXPECT_EQ(ReplaceExtension(tight, sizeof tight, 1), 0);
  EXPECT_STREQ(tight, "abcdefg");
}

// The filter lists as pairs of description and patterns.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t at = 0; at < list.size() && list[at];) {
    const std::string d = list.c_str() + at;
    at += d.size() + 1;
    const std::string p = list.c_str() + at;
    at += p.size() + 1;
    out.emplace_back(d, p);
  }
  return out;
}

TEST(ShellFiles, FilterLists) {
  const auto open = Pairs(BuildImageFilter(0));
  ASSERT_EQ(open.size(), 11u);
  EXPECT_EQ(open[0].first, "All Image Files");
  EXPECT_EQ(open[0].second.rfind("*.bmp;*.psd;*.jpg;*.jpeg;*.png;*.pcx;*.tif;*.tiff;*.wmf;*.emf;*.amf;*.tga;*.pcd;*.crw;", 0),
            0u);
  EXPECT_EQ(open[2].first, "Camera RAW Files");
  EXPECT_NE(open[2].second.find("*.cr3"), std::string::npos);
  EXPECT_EQ(open[3], std::make_pair(std::string("JPG Files (*.jpg;*.jpeg)"), std::string("*.jpg;*.jpeg")));
  EXPECT_EQ(open[10].second, "*.tif;*.tiff");
  const auto save = Pairs(BuildImageFilter(1));
  ASSERT_EQ(save.size(), 4u);
  EXPECT_EQ(save[1].first, "TIF Files (*.tif;*.tiff)");
  EXPECT_EQ(save[3].second, "*.psd");
  const auto mask = Pairs(BuildImageFilter(3));
  ASSERT_EQ(mask.size(), 5u);
  EXPECT_EQ(mask[0].second, "*.jpg;*.jpeg;*.png;*.psd;*.tif;*.tiff");
}

TEST_F(ShellListTest, ClosingImagesKeepsTheListAndCurrentIndexConsistent) {
  for (const char* p : {"C:\\a\\one.jpg", "C:\\a\\two.jpg", "three.jpg"}) AddImageFile(p);
  ASSERT_EQ(gImageCount, 3);
  gCurrentImage = 2;
  CloseImage(2, 0);  // the last: the second becomes current
  EXPECT_EQ(gImageCount, 2);
  EXPECT_EQ(gCurrentImage, 1);
  EXPECT_STREQ(gImagePaths[1], "C:\\a\\two.jpg");
  gCurrentImage = 1;
  CloseImage(0, 0);  // before the current: it stays at its index
  EXPECT_STREQ(gImagePaths[0], "C:\\a\\two.jpg");
  EXPECT_EQ(gCurrentImage, 0);
  ASSERT_EQ(AllocArray(kArrayFullSource, 4, 4, 3, 1), 1);
  CloseImage(0, 0);  // the only one: an empty dialog
  EXPECT_EQ(gImageCount, 0);
  EXPECT_EQ(gImagePaths, nullptr);
  EXPECT_EQ(GetArrayPointer(kArrayFullSource), nullptr);
  // A path longer than a slot is cut, never written past it.
  const std::string longPath(400, 'x');
  AddImageFile(longPath.c_str());
  EXPECT_EQ(std::string(gImagePaths[0]), longPath.substr(0, 260));
}

TEST_F(ShellListTest, RecentFilesMostRecentFirstAndKnownPathsLeaveTheOrder) {
  AddRecentFile("C:\\a.jpg");
  AddRecentFile("C:\\b.jpg");
  AddRecentFile("C:\\c.jpg");
  AddRecentFile("C:\\a.jpg");
  EXPECT_STREQ(gShellSettings.recent[0], "C:\\c.jpg");
  EXPECT_STREQ(gShellSettings.recent[1], "C:\\b.jpg");
  EXPECT_STREQ(gShellSettings.recent[2], "C:\\a.jpg");
  for (int i = 0; i < 25; ++i) AddRecentFile(("C:\\n" + std::to_string(i) + ".jpg").c_str());
  EXPECT_STREQ(gShellSettings.recent[0], "C:\\n24.jpg");
  EXPECT_STREQ(gShellSettings.recent[19], "C:\\n5.jpg");
}

// Three images, each left with its own slider value, stored row and view.
TEST_F(ShellListTest, IndividualSettingsComeBackPerImage) {
  OpenThree();
  const int32_t values[3] = {11, 22, 33};
  for (int32_t i = 0; i < 3; ++i) {
    gCurrentImage = i;
    SetControlValue(kStrengthControl, values[i]);
    StoreImageSettings(i);
  }
  for (int32_t i : {1, 0, 2}) {
    SetControlValue(kStrengthControl, 0);
    gCurrentImage = i;
    RestoreImageSettings(i);
    EXPECT_EQ(GetControlValue(kStrengthControl), values[i]) << i;
    EXPECT_EQ(GetImageSettingsRecord(i)->values[1 + kStrengthControl], values[i]);
  }
  // Off and on again: no image keeps settings of its own.
  gShellSettings.filterIndividual = 0;
  ResetImageSettings();
  gShellSettings.filterIndividual = 1;
  SetControlValue(kStrengthControl, 5);
  RestoreImageSettings(1);
  EXPECT_EQ(GetControlValue(kStrengthControl), 5);
  EXPECT_EQ(GetImageSettingsRecord(1)->values[0], 0);
}

TEST_F(ShellListTest, OwnBrushMasksWithIndividualSettings) {
  if (!kShellKeepsRecords) GTEST_SKIP() << "the 256-control products keep no brush masks";
  OpenThree();
  for (int32_t i = 0; i < 3; ++i) {
    gCurrentImage = i;
    RestoreImageSettings(i);
    // No mask of its own yet: none, not an all-zero mask that hides the effect.
    EXPECT_EQ(GetArrayPointer(kMaskArray), nullptr) << i;
    // The product makes one when the user paints.
    ASSERT_EQ(AllocArray(kMaskArray, kImageW, kImageH, 1, 1), 1);
    SetArrayValue(kMaskArray, 3, 2, 0, 40 + i);
    StoreImageSettings(i);
  }
  for (int32_t i : {0, 2, 1}) {
    gCurrentImage = i;
    RestoreImageSettings(i);
    EXPECT_EQ(GetArrayValue(kMaskArray, 3, 2, 0), 40 + i) << i;
    EXPECT_EQ(GetImageBrushMask(i), GetArrayPointer(kMaskArray));
  }
  EXPECT_NE(GetImageBrushMask(0), GetImageBrushMask(1));
}

// A 24-bit BMP of w x h whose every channel is value(x, y).
std::string GreyBmp(int32_t w, int32_t h, int32_t (*value)(int32_t, int32_t)) {
  const int32_t stride = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + uint32_t(stride) * uint32_t(h);
  std::string b(size, '\0');
  auto put = [&b](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4), put(22, uint32_t(h), 4);
  put(26, 1, 2), put(28, 24, 2), put(34, size - 54, 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) b[54 + size_t(h - 1 - y) * stride + x * 3 + c] = char(value(x, y));
  return b;
}

TEST_F(ShellListTest, BrushMaskFilesOfEveryKind) {
  if (!kShellKeepsRecords) GTEST_SKIP() << "the 256-control products keep no brush masks";
  OpenThree();
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  const std::string base = std::string(folder) + "shell brush masks ";
  auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  const std::string same = GreyBmp(kImageW, kImageH, [](int32_t x, int32_t y) { return x * 10 + y; });
  write(base + "same.bmp", same);
  write(base + "double.bmp", GreyBmp(2 * kImageW, 2 * kImageH, [](int32_t, int32_t) { return 77; }));
  // A PNG cut off after a third of its bytes, a bitmap after half of its rows.
  {
    std::ifstream png(std::string(VM_SHELL_FIXTURES) + "\\three.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    write(base + "cut.png", bytes.substr(0, bytes.size() / 3));
  }
  write(base + "cut.bmp", same.substr(0, 54 + (same.size() - 54) / 2));
  write(base + "junk.bmp", "BM this is no bitmap at all");
  // The same size: the file's pixels.
  ASSERT_EQ(LoadBrushMaskFile((base + "same.bmp").c_str()), 1) << (gBoxes.empty() ? base : gBoxes[0].text);
  ASSERT_EQ(GetArrayDim(kMaskArray, 0), kImageW);
  ASSERT_EQ(GetArrayDim(kMaskArray, 1), kImageH);
  EXPECT_EQ(GetArrayValue(kMaskArray, 3, 2, 0), 32);
  EXPECT_EQ(GetArrayValue(kMaskArray, 23, 15, 0), 245);
  // Another size: resized to the image.
  ASSERT_EQ(LoadBrushMaskFile((base + "double.bmp").c_str()), 1);
  ASSERT_EQ(GetArrayDim(kMaskArray, 0), kImageW);
  ASSERT_EQ(GetArrayDim(kMaskArray, 1), kImageH);
  EXPECT_EQ(GetArrayValue(kMaskArray, 5, 5, 0), 77);
  EXPECT_TRUE(gBoxes.empty());
  ASSERT_EQ(LoadBrushMaskFile((base + "same.bmp").c_str()), 1);
  // Cut short, no image, missing: refused with a message naming the file; the mask stays.
  const std::vector<uint8_t> kept(static_cast<uint8_t*>(GetArrayPointer(kMaskArray)),
                                  static_cast<uint8_t*>(GetArrayPointer(kMaskArray)) + kImageW * kImageH);
  for (const char* name : {"cut.png", "cut.bmp", "junk.bmp", "missing.bmp"}) {
    SCOPED_TRACE(name);
    gBoxes.clear();
    EXPECT_EQ(LoadBrushMaskFile((base + name).c_str()), 0);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].text.find(name), std::string::npos) << gBoxes[0].text;
    ASSERT_NE(GetArrayPointer(kMaskArray), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(GetArrayPointer(kMaskArray)),
                                   static_cast<uint8_t*>(GetArrayPointer(kMaskArray)) + kImageW * kImageH),
              kept);
  }
  gBoxes.clear();
  for (const char* name : {"same.bmp", "double.bmp", "cut.png", "cut.bmp", "junk.bmp"}) DeleteFileA((base + name).c_str());
}

TEST_F(ShellListTest, SharedBrushMaskWithoutIndividualSettings) {
  if (!kShellKeepsRecords) GTEST_SKIP() << "the 256-control products keep no brush masks";
  gShellSettings.filterIndividual = 0;
  AddImageFile("C:\\a\\one.jpg");
  AddImageFile("C:\\a\\two.jpg");
  SetSourceImage(kImageW, kImageH);
  ASSERT_EQ(AllocArray(kMaskArray, kImageW, kImageH, 1, 1), 1);  // the product's own stroke
  SetArrayValue(kMaskArray, 1, 1, 0, 99);
  StoreImageSettings(0);
  gCurrentImage = 1;
  RestoreImageSettings(1);
  StoreImageSettings(1);
  EXPECT_EQ(GetImageBrushMask(0), GetImageBrushMask(1));
  // Closing one of the two keeps the shared mask for the one that stays.
  CloseImage(0, 0);
  ASSERT_NE(GetArrayPointer(kMaskArray), nullptr);
  EXPECT_EQ(GetArrayValue(kMaskArray, 1, 1, 0), 99);
  EXPECT_EQ(GetImageBrushMask(0), GetArrayPointer(kMaskArray));
  // The product replaces the block: the old one is gone and nobody keeps it.
  uint8_t* before = static_cast<uint8_t*>(GetArrayPointer(kMaskArray));
  AddImageFile("C:\\a\\three.jpg");
  StoreImageSettings(0);
  FreeArray(kMaskArray);
  ASSERT_EQ(AllocArray(kMaskArray, kImageW, kImageH, 1, 1), 1);
  SyncBrushMask();
  EXPECT_EQ(GetImageBrushMask(0), GetArrayPointer(kMaskArray));
  // (The heap may hand out the same address again; then the block is the new one.)
  if (GetArrayPointer(kMaskArray) != before) {
    for (int32_t i = 0; i < gImageCount; ++i) EXPECT_NE(GetImageBrushMask(i), before) << i;
  }
}

TEST_F(ShellListTest, SharedMaskOfAnotherSizeIsResizedNeverOverrun) {
  if (!kShellKeepsRecords) GTEST_SKIP() << "the 256-control products keep no brush masks";
  gShellSettings.filterIndividual = 0;
  AddImageFile("C:\\a\\wide.jpg");
  AddImageFile("C:\\a\\small.jpg");
  SetSourceImage(40, 30);
  ASSERT_EQ(AllocArray(kMaskArray, 40, 30, 1, 1), 1);
  StoreImageSettings(0);
  gCurrentImage = 1;
  SetSourceImage(10, 6);
  RestoreImageSettings(1);
  EXPECT_EQ(GetArrayDim(kMaskArray, 0), 10);
  EXPECT_EQ(GetArrayDim(kMaskArray, 1), 6);
  // The first image's block is still whole for it.
  EXPECT_NE(GetImageBrushMask(0), nullptr);
  // With individual settings: an image read again at another size (a RAW
  // file at its output size) gets its own mask back resized, never misread.
  gShellSettings.filterIndividual = 1;
  gCurrentImage = 0;
  SetSourceImage(40, 30);
  RestoreImageSettings(0);
  ASSERT_EQ(GetArrayDim(kMaskArray, 0), 40);
  // A stroke over the corner (the bicubic resize weighs a single pixel out).
  for (int32_t y = 26; y < 30; ++y)
    for (int32_t x = 36; x < 40; ++x) SetArrayValue(kMaskArray, x, y, 0, 200);
  StoreImageSettings(0);
  SetSourceImage(20, 15);
  RestoreImageSettings(0);
  EXPECT_EQ(GetArrayDim(kMaskArray, 0), 20);
  EXPECT_EQ(GetArrayDim(kMaskArray, 1), 15);
  EXPECT_GT(GetArrayValue(kMaskArray, 19, 14, 0), 0);  // the corner stroke came along
}

}  // namespace

// Keenforge's per-image settings and the image panel in the live standalone
// dialog, started once with the shell's controls: images are added to the
// shell's list as the shell adds them, and switched through the hooks the
// shell calls (store the image left, reset the cache, switch).
#include "host/tests/ImageSwitchRun.h"
#include "host/tests/DropFiles.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/ControlRecord.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/render/KeenforgeRender.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "products/keenforge/standalone/KeenforgeShell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace image_switch;

constexpr int32_t kSharpen = 0, kRadius = 2, kSoften = 11, kColourBox = 141, kZoomList = 87, kZoomFit = 26;

double* Reals() { return gContext.product.reals; }
int32_t* PreviewSets() { return static_cast<int32_t*>(GetArrayPointer(kKfPreviewSetArray)); }

// What one image is given before it is left.
struct Look {
  int32_t sharpen, radius, soften, mode, slot;
  COLORREF colour;
  double x0, y0, x1, y1;
  int32_t cell;  // a value in the preview-set array
};

void Apply(const Look& l) {
  if (GetControlValue(kKfMode) != l.mode) {
    const int32_t old = SetControlValue(kKfMode, l.mode);
    KeenforgeLayoutMode(l.mode, old);
  }
  SetControlValue(kSharpen, l.sharpen);
  SetControlValue(kRadius, l.radius);
  SetControlValue(kSoften, l.soften);
  SetControlValue(kKfPreviewSets, l.slot);
  // The colour box shows a colour its value never took.
  SetControlBackColor(kColourBox, l.colour);
  Reals()[0] = l.x0, Reals()[10] = l.y0, Reals()[1] = l.x1, Reals()[11] = l.y1;
  PreviewSets()[5] = l.cell;
  Pump();
}

void ExpectLook(const Look& l, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(GetControlValue(kKfMode), l.mode);
  EXPECT_EQ(GetControlValue(kSharpen), l.sharpen);
  EXPECT_EQ(GetControlValue(kRadius), l.radius);
  EXPECT_EQ(GetControlValue(kSoften), l.soften);
  EXPECT_EQ(GetControlValue(kKfPreviewSets), l.slot);
  EXPECT_EQ(GetControlBackColor(kColourBox), l.colour);
  // The record holds the area truncated toward zero.
  EXPECT_EQ(Reals()[0], double(int32_t(l.x0)));
  EXPECT_EQ(Reals()[10], double(int32_t(l.y0)));
  EXPECT_EQ(Reals()[1], double(int32_t(l.x1)));
  EXPECT_EQ(Reals()[11], double(int32_t(l.y1)));
  EXPECT_EQ(PreviewSets()[5], l.cell);
}

// Three images listed; the zoom entry put back after each case.
class ImageSettingsTest : public ThreeImages {
 protected:
  void SetUp() override {
    zoomEntry = GetControlValue(kZoomList);
    ThreeImages::SetUp();
  }
  void TearDown() override {
    ThreeImages::TearDown();
    SetControlValue(kZoomList, zoomEntry);
    Pump();
  }
  int32_t zoomEntry = 0;
};

TEST_F(ImageSettingsTest, PanelListsTheImagesAndGoesWithTheLastButOne) {
  EXPECT_EQ(IsImagePanelShown(), 1);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "two.jpg", "three.tif"}));
  for (int32_t c : {kShellImagesTab, kShellImageList, kShellIndividual, kShellBatch, kShellClose})
    EXPECT_TRUE(Visible(c)) << c;
  EXPECT_EQ(GetControlPosition(kShellPreview, 0), 105);
  EXPECT_EQ(GetControlPosition(kKfPreviewSets, 0), 104);
  EXPECT_EQ(GetControlPosition(kShellMenuButton, 0), 87);
  // The images just added start without a record or a centre.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(GetImageSettingsRecord(i)->values[0], 0) << i;
    EXPECT_EQ(GetImageViewCentre(i, 0), -1) << i;
  }
  const int32_t previewWidth = GetControlPosition(kShellPreview, 2);
  CloseImage(2, 0);
  EXPECT_EQ(IsImagePanelShown(), 1);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "two.jpg"}));
  CloseImage(1, 0);
  Pump();
  EXPECT_EQ(IsImagePanelShown(), 0);
  for (int32_t c : {kShellImagesTab, kShellImageList, kShellIndividual, kShellBatch, kShellClose})
    EXPECT_FALSE(Visible(c)) << c;
  EXPECT_EQ(GetControlPosition(kShellPreview, 0), 5);
  EXPECT_EQ(GetControlPosition(kShellPreview, 2), previewWidth + 100);
  EXPECT_EQ(GetControlPosition(kKfPreviewSets, 0), 24);
  EXPECT_EQ(GetControlPosition(kShellMenuButton, 0), 4);
}

TEST_F(ImageSettingsTest, EachImageKeepsItsSettingsSampleAreaAndPreviewSets) {
  const Look looks[3] = {
      {300, 20, 10, KfAdvancedMode, 0, RGB(10, 20, 30), 10.7, 20.2, 110.9, 90.5, 111},
      {450, 150, 0, KfUnsharpMask, 1, RGB(200, 100, 50), 0, 0, 0, 0, 222},
      {50, 300, 80, KfAdvancedMode, 2, RGB(1, 250, 3), 300.4, 10.0, 480.6, 200.99, 333},
  };
  const int32_t splitBefore = GetControlValue(kKfSplitView);
  for (int32_t i = 0; i < 3; ++i) {
    if (i) SwitchTo(i);
    Apply(looks[i]);
  }
  // Split view stays one setting for all images.
  const int32_t split = splitBefore == 0 ? 1 : 0;
  SetControlValue(kKfSplitView, split);
  for (int32_t to : {0, 2, 1, 0, 1, 2}) {
    SwitchTo(to);
    ExpectLook(looks[to], ("image " + std::to_string(to)).c_str());
    EXPECT_EQ(GetControlValue(kKfSplitView), split);
    EXPECT_EQ(gContext.passWidth, gArrayXSize[kArrayFullSource]);
  }
  // The record holds the controls, colour boxes by their colour, and the area.
  const ImageSettingsRecord* r = GetImageSettingsRecord(1);
  EXPECT_EQ(r->values[0], 1);
  EXPECT_EQ(r->values[1 + kSharpen], 450);
  EXPECT_EQ(uint32_t(r->values[1 + kColourBox]), uint32_t(RGB(200, 100, 50)));
  EXPECT_EQ(r->values[1 + kKfPreviewSets], 1);
  SetControlValue(kKfSplitView, splitBefore);
}

TEST_F(ImageSettingsTest, AnImageNeverStoredKeepsTheControlsAndLosesTheSampleArea) {
  Apply({700, 40, 5, KfAdvancedMode, 1, RGB(9, 9, 9), 5, 6, 70, 80, 444});
  SwitchTo(2);
  EXPECT_EQ(GetControlValue(kSharpen), 700);
  EXPECT_EQ(GetControlValue(kKfPreviewSets), 1);
  EXPECT_EQ(PreviewSets()[5], 444);
  for (int32_t i : {0, 10, 1, 11}) EXPECT_EQ(Reals()[i], 0.0) << i;
  EXPECT_EQ(GetImageSettingsRecord(2)->values[0], 0);
}

TEST_F(ImageSettingsTest, WithoutIndividualSettingsOnlyTheCentreIsKept) {
  gShellSettings.filterIndividual = 0;
  Apply({800, 40, 5, KfAdvancedMode, 0, RGB(9, 9, 9), 5, 6, 70, 80, 555});
  SwitchTo(1);
  EXPECT_EQ(GetImageSettingsRecord(0)->values[0], 0);
  EXPECT_NE(GetImageViewCentre(0, 0), -1);
  SetControlValue(kSharpen, 900);
  Reals()[0] = 42;
  SwitchTo(0);
  EXPECT_EQ(GetControlValue(kSharpen), 900);
  EXPECT_EQ(Reals()[0], 42.0);
  KeenforgeInitImageSettings();
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(GetImageSettingsRecord(i)->values[0], 0) << i;
}

TEST_F(ImageSettingsTest, TheFillTakesTheCurrentValuesIntoEmptyRecordsOnly) {
  Apply({1000, 40, 5, KfAdvancedMode, 0, RGB(9, 9, 9), 5, 6, 70, 80, 0});
  SwitchTo(1);  // image 0 stored
  SetControlValue(kSharpen, 400);
  KeenforgeInitImageSettings();
  EXPECT_EQ(GetImageSettingsRecord(0)->values[1 + kSharpen], 1000);
  for (int32_t i : {1, 2}) {
    const ImageSettingsRecord* r = GetImageSettingsRecord(i);
    EXPECT_EQ(r->values[0], 1) << i;
    EXPECT_EQ(r->values[1 + kSharpen], 400) << i;
    // The fill takes plain values, colour boxes included, and no area.
    EXPECT_EQ(r->values[1 + kColourBox], gContext.valueCache[kColourBox]) << i;
    for (int32_t e = kKfRecordExtra; e < kKfRecordInts; ++e) EXPECT_EQ(r->values[e], 0) << i << " " << e;
  }
}

TEST_F(ImageSettingsTest, AtFitTheFirstStoredCentreStays) {
  SetControlValue(kZoomList, kZoomFit);
  gContext.renderLeft = 0, gContext.renderRight = 200, gContext.renderTop = 0, gContext.renderBottom = 100;
  KeenforgeStoreImageSettings(1);
  const int32_t x = GetImageViewCentre(1, 0), y = GetImageViewCentre(1, 1);
  EXPECT_NE(x, -1);
  EXPECT_NE(y, -1);
  gContext.renderLeft = 50, gContext.renderRight = 450, gContext.renderTop = 30, gContext.renderBottom = 330;
  KeenforgeStoreImageSettings(1);
  EXPECT_EQ(GetImageViewCentre(1, 0), x);
  EXPECT_EQ(GetImageViewCentre(1, 1), y);
  // Away from "Fit" every store takes the view's centre.
  SetControlValue(kZoomList, 10);
  KeenforgeStoreImageSettings(1);
  const int32_t zoom = std::max(gContext.zoom, 1);
  EXPECT_EQ(GetImageViewCentre(1, 0), (200 + 50) * zoom);
  EXPECT_EQ(GetImageViewCentre(1, 1), (150 + 30) * zoom);
  // An index beyond the list changes nothing.
  KeenforgeStoreImageSettings(3);
  EXPECT_EQ(gImageCount, 3);
  EXPECT_EQ(GetImageSettingsRecord(0)->values[0], 0);
}

// A 24-bit BMP of the dialog's picture size, its colours from `seed`.
std::string WriteBmp(const char* name, int32_t seed) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + name;
  constexpr int32_t w = 900, h = 600, row = w * 3;
  std::vector<uint8_t> file(54 + size_t(row) * h);
  const auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i)); };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size())), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
  file[26] = 1, file[28] = 24;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = &file[54 + size_t(y) * row + size_t(x) * 3];
      px[0] = uint8_t((x * seed + y) % 256), px[1] = uint8_t((y * 5 + seed * 40) % 256), px[2] = uint8_t((x + y * seed) % 256);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}

// The shell's own ways to another image (a switch in the list, closing the
// current image) drop the cached intermediates: the render that follows builds
// them again, where a render with nothing changed builds none. The images are
// of one size, so only the reset tells the cache that the picture changed.
TEST_F(ImageSettingsTest, TheShellsSwitchAndCloseDropTheCachedIntermediates) {
  while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
  const std::string a = WriteBmp("kf_cache_a.bmp", 3), b = WriteBmp("kf_cache_b.bmp", 7);
  ASSERT_FALSE(a.empty() || b.empty());
  AddImageFile(a.c_str());
  AddImageFile(b.c_str());
  RebuildImageList();
  Pump();
  constexpr int32_t kTimingText = 111;
  ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText));
  const int32_t settled = gKeenforgeRebuildCount[0];
  ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText));
  EXPECT_EQ(gKeenforgeRebuildCount[0], settled) << "a render with nothing changed rebuilt the intermediates";
  for (int32_t to : {1, 2}) {
    const int32_t before = gKeenforgeRebuildCount[0];
    SetControlValue(kShellImageList, to);
    ASSERT_EQ(SwitchImage(), 1) << to;
    ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText)) << to;
    EXPECT_GT(gKeenforgeRebuildCount[0], before) << "the switch to " << to << " kept the cache";
  }
  const int32_t before = gKeenforgeRebuildCount[0];
  CloseImage(gCurrentImage, 1);  // back to the image before it, read again
  Pump();
  EXPECT_EQ(gImageCount, 2);
  ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText));
  EXPECT_GT(gKeenforgeRebuildCount[0], before) << "closing kept the cache";
  for (const std::string& p : {a, b}) std::remove(p.c_str());
}

// Every call the shell makes to the product's cache reset (the test's hooks
// count them on their way to the product's own).
int32_t gCacheResets = 0;

int32_t AllRebuilds() {
  int32_t n = 0;
  for (int32_t c : gKeenforgeRebuildCount) n += c;
  return n;
}

// The shell resets the cache whenever an image is opened, switched, closed or
// saved, and the render after each builds the intermediates again.
TEST_F(ImageSettingsTest, OpeningSwitchingSavingAndClosingResetTheCache) {
  while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
  RebuildImageList();
  const std::string a = WriteBmp("kf_reset_a.bmp", 5), b = WriteBmp("kf_reset_b.bmp", 9);
  ASSERT_FALSE(a.empty() || b.empty());
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string out = std::string(temp) + "kf_reset_saved.png";
  std::remove(out.c_str());
  constexpr int32_t kTimingText = 111;
  const auto Step = [&](const char* what, const std::function<bool()>& step) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText));
    const int32_t resets = gCacheResets, built = AllRebuilds();
    ASSERT_TRUE(step());
    Pump();
    EXPECT_GT(gCacheResets, resets) << "no reset";
    ASSERT_TRUE(dialog_case::RenderAndWait(kTimingText));
    EXPECT_GT(AllRebuilds(), built) << "the render after it reused the cache";
  };
  Step("open", [&] { return OpenImageFiles(a.c_str(), 0, 1, 0) != 0 && gImageCount == 2; });
  Step("open another", [&] { return OpenImageFiles(b.c_str(), 0, 1, 0) != 0 && gCurrentImage == 2; });
  Step("switch", [] {
    SetControlValue(kShellImageList, 1);
    return SwitchImage() == 1 && gCurrentImage == 1;
  });
  // Save As past its file dialog: the save step and what follows it there.
  Step("save", [&] {
    std::snprintf(gOutputPath, sizeof gOutputPath, "%s", out.c_str());
    gSaveFormat = kSavePng;
    gContext.dialogShown = 0;
    const int32_t written = RunImageStep(kStepRenderSave);
    gContext.dialogShown = 1;
    FreeArray(kArrayFullResult);
    PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
    return written != 0;
  });
  FILE* saved = std::fopen(out.c_str(), "rb");
  EXPECT_NE(saved, nullptr);
  if (saved) std::fclose(saved);
  Step("close", [] {
    CloseImage(gCurrentImage, 1);
    return gImageCount == 2;
  });
  for (const std::string& p : {a, b, out}) std::remove(p.c_str());
}

// The panel with three images, for a person to look at.
TEST_F(ImageSettingsTest, ThePanelWithThreeImagesPhotographed) {
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "two.jpg", "three.tif"}));
  SetControlValue(kShellImageList, 0);
  for (int i = 0; i < 4; ++i) Pump();
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, KF_SCREENSHOT_DIR "/keenforge_image_panel.bmp"));
}

// The image list chosen as a person chooses it: the shell stores the image
// left and opens the one chosen.
void ChooseInList(int32_t index) {
  HWND list = GetDlgItem(gDialogWindow, kMainIds + kShellImageList);
  SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), LPARAM(list));
  Pump();
}

// Three photos dropped on the dialog, the middle one not an image: all are
// listed; choosing the bad one says so with the shell's message and drops it
// from the list, and every other image keeps its own settings and record.
TEST_F(ImageSettingsTest, AFileThatFailsAmongSeveralDroppedLosesNothing) {
  while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
  RebuildImageList();
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + "kf drop " + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string sub = folder.substr(std::strlen(temp));
  const std::string good1 = WriteBmp((sub + "first.bmp").c_str(), 3), bad = folder + "broken.jpg",
                    good2 = WriteBmp((sub + "second.bmp").c_str(), 7);
  ASSERT_FALSE(good1.empty() || good2.empty());
  {
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\xFF\xD8 not the rest of a photo", f);
    std::fclose(f);
  }
  gBoxes.clear();
  SendMessageA(gDialogWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({good1, bad, good2})), 0);
  Pump();
  ASSERT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "first.bmp", "broken.jpg", "second.bmp"}));
  EXPECT_EQ(gCurrentImage, 0);
  const Look first{320, 30, 12, KfAdvancedMode, 1, RGB(40, 50, 60), 12, 14, 200, 150, 777};
  const Look second{90, 260, 70, KfUnsharpMask, 2, RGB(250, 10, 90), 400, 300, 700, 500, 888};
  ChooseInList(1);
  ASSERT_EQ(gCurrentImage, 1);
  EXPECT_EQ(GetArrayDim(kArrayFullSource, 0), 900);
  Apply(first);
  ChooseInList(2);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Unable to open the file\n" + bad);
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"one.jpg", "first.bmp", "second.bmp"}));
  EXPECT_EQ(gImageCount, 3);
  EXPECT_EQ(gCurrentImage, 1);
  ExpectLook(first, "after the failed image");
  // The record of the image left before the failure, at its place in the list.
  EXPECT_EQ(GetImageSettingsRecord(1)->values[0], 1);
  EXPECT_EQ(GetImageSettingsRecord(1)->values[1 + kSharpen], first.sharpen);
  EXPECT_EQ(GetImageSettingsRecord(2)->values[0], 0);
  ChooseInList(2);
  ASSERT_EQ(gCurrentImage, 2);
  Apply(second);
  for (int32_t to : {1, 2, 1}) {
    ChooseInList(to);
    ASSERT_EQ(gCurrentImage, to);
    ExpectLook(to == 1 ? first : second, ("image " + std::to_string(to)).c_str());
  }
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gImageCount, 3);
  for (const std::string& p : {good1, bad, good2}) DeleteFileA(p.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  return RunImageSwitchProgram(argc, argv, {
      .entries = KeenforgeEntryPoints,
      .productFolder = kKeenforgeProductFolder,
      .installShell = [] {
        SetProductBindings(kKeenforgeShellBindings);
        static ShellProductHooks hooks = *KeenforgeShellHooks();
        hooks.ResetImageCache = [] {
          ++gCacheResets;
          KeenforgeResetImageCache();
        };
        SetShellProductHooks(&hooks);
        gShellSlotTabs = kKeenforgeShellSlotTabs;
      },
      .stateMade = [] { return PreviewSets() != nullptr; },
  });
}

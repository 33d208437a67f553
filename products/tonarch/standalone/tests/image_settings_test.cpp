// TonarchST's per-image settings in the live standalone dialog, started once
// with the shell's controls: three images in the shell's list with Individual
// Settings on, switched through the hooks the shell calls (store the image
// left, reset the cache, switch). Each image keeps its values, mode, mask
// colours and preview sets; the preferences are shared; every switch drops
// the cached contrast results.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellProduct.h"
#include "products/tonarch/dialog/Tonarch.h"
#include "products/tonarch/standalone/TonarchShell.h"

#include <shlobj.h>

#include <cstdio>
#include <filesystem>

namespace {

int32_t* PreviewSets() { return static_cast<int32_t*>(GetArrayPointer(kTrPreviewSetArray)); }

void Pump() {
  for (int i = 0; i < 3; ++i) PumpMessages(), Sleep(5);
}

struct Look {
  int32_t mix, radius, mode, slot;
  COLORREF colour;
  int32_t cell;  // a value in the preview-set array
};

void Apply(const Look& l) {
  if (GetControlValue(kTrMode) != l.mode) {
    const int32_t old = SetControlValue(kTrMode, l.mode);
    FireEvent(kTrMode, EventChange, old);
  }
  SetControlValue(kTrMixAdaptive, l.mix);
  SetControlValue(kTrLocRadius, l.radius);
  SetControlValue(kTrPreviewSets, l.slot);
  SetControlBackColor(kTrMaskColour1, l.colour);
  PreviewSets()[5] = l.cell;
  Pump();
}

void ExpectLook(const Look& l, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(GetControlValue(kTrMode), l.mode);
  EXPECT_EQ(GetControlValue(kTrMixAdaptive), l.mix);
  EXPECT_EQ(GetControlValue(kTrLocRadius), l.radius);
  EXPECT_EQ(GetControlValue(kTrPreviewSets), l.slot);
  EXPECT_EQ(GetControlBackColor(kTrMaskColour1), l.colour);
  EXPECT_EQ(PreviewSets()[5], l.cell);
}

void SwitchTo(int32_t to) {
  gShellProduct.StoreImageSettings(gCurrentImage);
  gCurrentImage = to;
  gShellProduct.ResetImageCache();
  gShellProduct.SwitchImage(to);
  Pump();
}

class TonarchImages : public testing::Test {
 protected:
  void SetUp() override {
    gShellSettings.filterIndividual = 1;
    while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
    gCurrentImage = 0;
    ResetImageSettings();
    for (const char* p : {"C:\\photos\\two.jpg", "C:\\photos\\three.tif"}) AddImageFile(p);
    RebuildImageList();
    Pump();
  }
  void TearDown() override {
    while (gImageCount > 1) CloseImage(gImageCount - 1, 0);
    gCurrentImage = 0;
    Pump();
  }
};

TEST_F(TonarchImages, EachImageKeepsItsSettingsAndPreviewSets) {
  const Look looks[3] = {{10, 40, 7, 0, RGB(10, 20, 30), 111},
                         {80, 120, 4, 1, RGB(200, 10, 10), 222},
                         {45, 5, 5, 2, RGB(0, 128, 255), 333}};
  for (int32_t i = 0; i < 3; ++i) {
    if (i) SwitchTo(i);
    Apply(looks[i]);
  }
  SetControlValue(kTrLanguage, 1);
  for (int32_t to : {0, 2, 1, 0}) {
    SwitchTo(to);
    ExpectLook(looks[to], to == 0 ? "image 0" : to == 1 ? "image 1" : "image 2");
    EXPECT_EQ(gTonarchTabShift, looks[to].mode == 4 ? -2 : looks[to].mode == 5 ? -3 : 0);
    EXPECT_EQ(GetControlValue(kTrLanguage), 1);  // the preferences belong to every image
  }
  SetControlValue(kTrLanguage, 0);
  Apply({25, 40, 7, 0, RGB(238, 200, 158), 0});
}

TEST_F(TonarchImages, EverySwitchDropsTheCachedResults) {
  for (int32_t to : {1, 2, 0}) {
    for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache})
      if (!GetArrayPointer(slot)) ASSERT_EQ(AllocArray(slot, 8, 8, 1, 2), 1);
    SwitchTo(to);
    for (int32_t slot : {kTrDynamicCache, kTrAdaptiveCache, kTrLocalCache})
      EXPECT_EQ(GetArrayPointer(slot), nullptr) << "array " << slot << " after the switch to " << to;
  }
}

// A skin change keeps the image list's names and the image chosen in it.
TEST_F(TonarchImages, ASkinChangeKeepsBothImagesInTheList) {
  CloseImage(2, 0);
  Pump();
  ASSERT_EQ(gImageCount, 2);
  SwitchTo(1);
  SetControlValue(kShellImageList, 1);
  // A full skin other than the one the start applied, so that the skin pass runs.
  const int32_t skin = gParams->skinApplied && gParams->skinPaletteIndex == 2 ? 4 : 3;
  const int32_t old = SetControlValue(kTrSkin, skin);
  FireEvent(kTrSkin, EventChange, old);
  Pump();
  ASSERT_EQ(gParams->skinPaletteIndex, skin - 1);
  HWND list = gParams->controls[kShellImageList].window;
  ASSERT_TRUE(list);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  char row[64] = {};
  SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
  EXPECT_STREQ(row, "one.jpg");
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row));
  EXPECT_STREQ(row, "two.jpg");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(list));
  SwitchTo(0);
}

// ---- the program: the dialog once, the cases from inside its loop -------------

int gResult = 1;
bool gRan = false;
int gTicks = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  ++gTicks;
  if (gRan || !gDialogWindow) return;
  if ((gDialog.shownOnce && GetArrayPointer(kArrayPreviewResult) && gTicks > 12) || gTicks > 750) {
    gRan = true;
    if (gTicks <= 750 && PreviewSets()) gResult = RUN_ALL_TESTS();
    else std::fprintf(stderr, "the dialog did not come up with its preview sets\n");
    PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
  }
}

void ForgetEarlierRuns() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return;  // never a developer's own settings
  char appData[MAX_PATH] = {};
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData) == 1) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(appData) / kMakerFolder / kTonarchProductFolder, ignored);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ForgetEarlierRuns();
  SetMessageBoxHook(RecordBox);
  LoadImagingLibrary();
  gBoxes.clear();
  AllocParameterBlock();
  SetProductEntryPoints(TonarchEntryPoints());
  SetProductBindings(kTonarchShellBindings);
  SetShellProductHooks(TonarchShellHooks());
  SetKeenforgeImageProduct(TonarchImageTable());
  gShellSlotTabs = kTrPreviewSets;
  gShellEdition = ShellEditionST;
  ResetShellSettings(gShellSettings);
  gImagePaths = nullptr;
  gImageCount = 0;
  gCurrentImage = 0;
  AddImageFile("C:\\photos\\one.jpg");
  gContext.queryFlag = 1;
  const bool image = SetUpDialogImage(*gStuff, 900, 600, [](int32_t x, int32_t y, int32_t rgb[3]) {
    rgb[0] = (x * 7 + y * 3) % 256, rgb[1] = (x * 3 + y * 11) % 256, rgb[2] = (x + y) % 200 + 40;
  });
  if (!image) return 1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
  RunFilterDialog(gGlobals);
  KillTimer(nullptr, timer);
  for (const BoxSeen& b : gBoxes) std::fprintf(stderr, "message box %s: %s\n", b.caption.c_str(), b.text.c_str());
  if (!gRan) return 1;
  return gResult;
}

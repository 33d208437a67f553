// The per-image test programs of the 256-control standalone products: the
// dialog starts once with the shell's controls on one listed image, each case
// starts with three images listed and Individual Settings on, and images are
// switched through the hooks the shell calls (store the image left, reset the
// cache, switch). What differs is the product: its entry points and the shell
// set-up it installs.
//
//   class MyImages : public image_switch::ThreeImages {};
//   TEST_F(MyImages, ...) { ...; image_switch::SwitchTo(1); ... }
//   int main(int argc, char** argv) {
//     return RunImageSwitchProgram(argc, argv, {.entries = MyEntryPoints, .installShell = [] { ... }});
//   }
#pragma once

#include "host/tests/DialogOnceRun.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellProduct.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace image_switch {

// The shell's controls sit in the dialog at their number plus this.
constexpr int32_t kMainIds = 2000;

inline void Pump() {
  for (int i = 0; i < 3; ++i) PumpMessages(), Sleep(5);
}

// The shell's switch from the current image to `to`.
inline void SwitchTo(int32_t to) {
  gShellProduct.StoreImageSettings(gCurrentImage);
  gCurrentImage = to;
  if (gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
  gShellProduct.SwitchImage(to);
  Pump();
}

// The names the shell's image list shows, top to bottom.
inline std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  HWND list = GetDlgItem(gDialogWindow, kMainIds + kShellImageList);
  const LRESULT n = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < n; ++i) {
    char text[300] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    names.push_back(text);
  }
  return names;
}

// A control shown in the dialog, found by its dialog item (shell controls included).
inline bool Visible(int32_t ctl) {
  HWND w = GetDlgItem(gDialogWindow, kMainIds + ctl);
  return w && IsWindowVisible(w);
}

// Three images listed (the first is the one the dialog opened on), the panel
// laid out; back to the first image alone afterwards.
class ThreeImages : public testing::Test {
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

}  // namespace image_switch

struct ImageSwitchOptions {
  const ProductEntryPoints* (*entries)() = nullptr;
  // Forgotten before the start (see ForgetEarlierRuns); none when null.
  const char* productFolder = nullptr;
  // The product's shell: bindings, hooks, per-image table, slot tabs.
  std::function<void()> installShell;
  // Runs once the first image is listed, just before the dialog starts.
  std::function<void()> beforeStart;
  // What the product must have made besides the first render before the cases can run.
  std::function<bool()> stateMade;
  int startAnswer = IDOK;
};

// The program's exit code: 0 when the dialog came up and every case passed.
// Message boxes the dialog showed are printed; they do not decide the run.
inline int RunImageSwitchProgram(int argc, char** argv, const ImageSwitchOptions& o) {
  const DialogOnceOptions run{
      .entries = o.entries,
      .productFolder = o.productFolder,
      .width = 900,
      .height = 600,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        rgb[0] = (x * 7 + y * 3) % 256, rgb[1] = (x * 3 + y * 11) % 256, rgb[2] = (x + y) % 200 + 40;
      },
      .beforeStart = [&o] {
        if (o.installShell) o.installShell();
        gShellEdition = ShellEditionST;
        ResetShellSettings(gShellSettings);
        gImagePaths = nullptr;
        gImageCount = 0;
        gCurrentImage = 0;
        AddImageFile("C:\\photos\\one.jpg");
        if (o.beforeStart) o.beforeStart();
      },
      .startAnswer = o.startAnswer,
      .caseAnswer = o.startAnswer,
      .afterDialog = [] {
        for (const BoxSeen& b : gBoxes) std::fprintf(stderr, "message box %s: %s\n", b.caption.c_str(), b.text.c_str());
        gBoxes.clear();
        return true;
      },
      .cases = [&o] {
        if (o.stateMade && !o.stateMade()) {
          std::fprintf(stderr, "the dialog did not come up with its state made\n");
          return 1;
        }
        return RUN_ALL_TESTS();
      },
  };
  return RunDialogOnce(argc, argv, run);
}

// The shell tests' product: a strength slider the render adds to every
// sample, a language box, the stored-settings array and the brush mask, bound
// to the shell as a product's binding table binds them.
#pragma once

#include "framework/tests/TestSupport.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellProduct.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"

#include <cstring>

constexpr int32_t kStrengthControl = 0;
constexpr int32_t kLanguageControl = 5;
constexpr int32_t kStoredArray = 8;
constexpr int32_t kMaskArray = 90;
constexpr int32_t kImageW = 24, kImageH = 16;

struct ShellTestProduct {
  // The stored-settings array: one row of the first six control values per slot.
  static void StoreRow(int32_t array, int32_t row) {
    for (int32_t c = 0; c < 6; ++c) SetArrayValue(array, c, row, 0, GetControlValue(c));
  }
  static int32_t ApplyRow(int32_t array, int32_t row, int32_t) {
    for (int32_t c = 0; c < 6; ++c)
      if (c != kLanguageControl) SetControlValue(c, GetArrayValue(array, c, row, 0));
    return 1;
  }
  static inline int undoResets = 0;
  static void ResetUndo() { ++undoResets; }
  // The 256-control products' own per-image state: the strength in integer 1.
  static void StoreImage(int32_t index) {
    if (ImageSettingsRecord* r = ImageSettingsRecordFor(index)) {
      r->values[0] = 1;
      r->values[1] = GetControlValue(kStrengthControl);
    }
  }
  static void SwitchImage(int32_t index) {
    const ImageSettingsRecord* r = ImageSettingsRecordFor(index);
    if (r && r->values[0] && gShellSettings.filterIndividual) SetControlValue(kStrengthControl, r->values[1]);
  }
  static void InitImages() {
    for (int32_t i = 0; i < gImageCount; ++i)
      if (!ImageSettingsRecordFor(i)->values[0]) StoreImage(i);
  }
  static void ResetCache() {}
  static const ShellProductHooks* Hooks() {
    static const ShellProductHooks hooks{StoreRow,   ApplyRow,    ResetUndo, nullptr,
                                         StoreImage, ResetCache, SwitchImage, InitImages};
    return &hooks;
  }
  // What the shell names: language 5, no zoom list, the stored array, the mask.
  static inline const int32_t kBindings[kBindCount] = {kLanguageControl, -1, -1, 26, -1, -1, -1,
                                                        -1,               kStoredArray, -1, -1, -1,
                                                        kMaskArray,       91};
};

class ShellUiTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ResetShellSettings(gShellSettings);
    SetProductBindings(ShellTestProduct::kBindings);
    SetShellProductHooks(ShellTestProduct::Hooks());
    ShellTestProduct::undoResets = 0;
    gShellEdition = ShellEditionST;
    gShellLanguageCount = 2;
    CreateControl(kStrengthControl, ClassSlider, "Strength", 5, 5, 100, 12, 0, 0, 0, -1);
    SetControlRange(kStrengthControl, 0, 100);
    CreateControl(kLanguageControl, ClassCheckBox, "German", 5, 40, 60, 10, 0, 0, 0, -1);
    ASSERT_EQ(AllocArray(kStoredArray, 6, 4, 1, 4), 1);
    gImagePaths = nullptr;
    gImageCount = 0;
    gCurrentImage = 0;
    CreateImageTables(1);
  }
  void TearDown() override {
    CloseImage(0, 0);
    while (gImageCount > 0) CloseImage(0, 0);
    FreeImageTables();
    for (int32_t slot = 0; slot < kArraySlotCount; ++slot) FreeArray(slot);
    SetShellProductHooks(nullptr);
    FrameworkTest::TearDown();
  }
  static void SetSourceImage(int32_t w, int32_t h) {
    ASSERT_EQ(AllocArray(kArrayFullSource, w, h, 3, 1), 1);
  }
  void OpenThree() {
    for (const char* p : {"C:\\a\\one.jpg", "C:\\a\\two.jpg", "C:\\a\\three.jpg"}) AddImageFile(p);
    SetSourceImage(kImageW, kImageH);
  }
};

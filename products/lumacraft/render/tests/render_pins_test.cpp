// Lumacraft's whole render step pinned byte for byte: every setting of the
// shared table in 8 and 16 bits, on one thread and on 3, 8 and 17, and the
// dialog's preview re-render with its kept masks; the pins were made from a
// known-good render (VM_PRINT_PINS=1 prints the table as the code makes it).
#include "products/lumacraft/render/tests/LcRenderSetup.h"
#include "products/noirvane/render/tests/RenderPins.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const pins::Pin kPins[] = {
    {"", 0},  // (the table may be empty while it is made)
#include "products/lumacraft/render/tests/lc_render_pins.inc"
};

class LumacraftRenderPins : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gGlobals->result = 0;
    SetProductEntryPoints(nullptr);
  }
};

TEST_F(LumacraftRenderPins, EverySettingGivesItsPinnedBytesOnAnyThreadCount) {
  pins::Table table(kPins);
  const int32_t w = 161, h = 107;
  for (const bool sixteen : {false, true})
    for (const lcsetup::Setting& s : lcsetup::Settings())
      for (const int32_t threads : {1, 3, 8, 17}) {
        lcsetup::Begin(w, h, sixteen);
        s.apply(w, h);
        lcsetup::Threads(threads);
        lcsetup::RenderStep();
        const std::string key = std::string(s.name) + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
      }
}

// The dialog's preview of the heavy settings: a first render builds every
// plane, a re-render after a tone change keeps the masks the key still
// covers; both pinned, on 1 and 5 threads.
TEST_F(LumacraftRenderPins, APreviewReRenderKeepsItsPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 150, h = 100;
  for (const bool sixteen : {false, true})
    for (const char* name : {"studio-pro", "sh-pro", "colors-pro"})
      for (const int32_t threads : {1, 5}) {
        const lcsetup::Setting* s = nullptr;
        for (const lcsetup::Setting& each : lcsetup::Settings())
          if (std::string(each.name) == name) s = &each;
        ASSERT_NE(s, nullptr);
        lcsetup::Begin(w, h, sixteen);
        s->apply(w * 4, h * 4);
        lcsetup::Threads(threads);
        gContext.dialogShown = 1;
        gContext.zoom = 4;
        gContext.hostImageWidth = w * 4, gContext.hostImageHeight = h * 4;
        lcsetup::RenderStep();
        const std::string key = std::string("preview ") + name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        table.Check(key + " first", pins::ArrayHash(kArrayFullResult));
        lcsetup::Set(24, 80);
        CopyArray(kArrayFullSource, kArrayFullResult);
        lcsetup::RenderStep();
        table.Check(key + " again", pins::ArrayHash(kArrayFullResult));
      }
}

}  // namespace

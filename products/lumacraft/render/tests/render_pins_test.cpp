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
        lcsetup::Start(w, h, sixteen, s, threads);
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
        lcsetup::Start(w, h, sixteen, *s, threads, w * 4, h * 4);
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

// A spot table long enough that the run passes more barriers than there are
// deals of shares: the later passes fall back to rows by stride and still give
// one thread's bytes.
TEST_F(LumacraftRenderPins, ARunWithMoreStepsThanDealsGivesOneThreadsBytes) {
  const int32_t w = 120, h = 90;
  uint64_t hashes[3] = {};
  const int32_t counts[3] = {1, 4, 9};
  for (const bool sixteen : {false, true}) {
    for (int32_t k = 0; k < 3; ++k) {
      lcsetup::Begin(w, h, sixteen);
      lcsetup::StudioProHeavy(w, h);
      std::vector<std::vector<int32_t>> rows;
      for (int32_t i = 0; i < 90; ++i)
        rows.push_back({(i * 37) % w, (i * 53) % h, 400 + 20 * (i % 9), 5 * (i % 7), 30 * (i % 5),
                        i % 4 == 3 ? -120 : 180, 10 * i, i % 2 ? 40 : 0});
      lcsetup::Spots(rows);
      lcsetup::Threads(counts[k]);
      lcsetup::RenderStep();
      hashes[k] = pins::ArrayHash(kArrayFullResult);
    }
    EXPECT_NE(hashes[0], pins::ArrayHash(kArrayFullSource)) << sixteen;
    EXPECT_EQ(hashes[1], hashes[0]) << sixteen;
    EXPECT_EQ(hashes[2], hashes[0]) << sixteen;
  }
}

}  // namespace

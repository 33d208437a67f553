// Every built-in preset's thumbnail pinned byte for byte, on the framed photo
// and on the sample charts, on one thread and on several, without a dialog:
// the loop of a run as the dialog starts it, each row's picture hashed; the
// renders leave the slots of a render of the image alone. A render whose
// memory is refused shows its source and leaves the others as they were.
#include "products/noirvane/render/tests/RenderPins.h"
#include "products/tintvane/render/tests/TvRenderHarness.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/thumbnails/TintvaneThumbnails.h"
#include "framework/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

namespace {

const pins::Pin kPins[] = {
    {"", 0},  // (the table may be empty while it is made)
#include "products/tintvane/thumbnails/tests/thumbnail_pins.inc"
};

std::map<int32_t, uint64_t> gRows;
void HashRow(int32_t row, int32_t array) { gRows[row] = pins::ArrayHash(array); }

// The photo reduced by area averages to fit 96 x 96, framed into array 42.
void FramedPhoto() {
  const nvtest::Image photo = nvtest::ReadPpm(VM_NV_PORTRAIT);
  const int32_t pw = photo.w ? photo.w : 120, ph = photo.h ? photo.h : 140;
  const int32_t h = 96, w = std::max(1, pw * 96 / ph);
  AllocArray(kTvThumbWork, w, h, 3, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        int32_t sum = 0, n = 0;
        for (int32_t yy = y * ph / h; yy < std::max(y * ph / h + 1, (y + 1) * ph / h); ++yy)
          for (int32_t xx = x * pw / w; xx < std::max(x * pw / w + 1, (x + 1) * pw / w); ++xx)
            sum += photo.w ? photo.at(xx, yy, c) : (xx + yy + 40 * c) & 255, ++n;
        SetArrayValue(kTvThumbWork, x, y, c, sum / n);
      }
  NoirvaneFrameThumbnail(kTvFramedImage, kTvThumbWork, w + 4, h + 4);
  FreeArray(kTvThumbWork);
}

// The bank allocations of a run counted; the refused-th (from 1) fails, every one when refused < 0.
std::atomic<int32_t> gBankCalls{0};
int32_t gRefused = 0;
bool CountAndRefuse(int32_t, int64_t) {
  const int32_t call = gBankCalls.fetch_add(1) + 1;
  return gRefused >= 0 && call != gRefused;
}

// One run over rows first .. end - 1 (every built-in row by default) on
// `threads` threads; rows as hashes.
std::map<int32_t, uint64_t> RunRows(bool charts, int32_t threads, int32_t imageWidth, int32_t first = 1,
                                    int32_t end = kTvFirstFileThumbnail, int32_t* failures = nullptr) {
  SetCpuCountOverride(threads);
  gContext.valueCache[329] = threads > 1 ? 0 : 1;
  DestroyWorkerPool();
  gRows.clear();
  const int32_t source = charts ? kTvChartGrey : kTvFramedImage;
  if (!charts) CopyArray(kTvFramedImage, kTvThumbSource);
  {
    TvThumbnailContext context(GetArrayDim(source, 0), GetArrayDim(source, 1), imageWidth);
    TintvaneRenderThumbnailRows(first, end, charts, TintvaneLoadDefaultValues, HashRow, failures);
  }
  gThumbnailMode = 0;
  gContext.valueCache[329] = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  return gRows;
}

}  // namespace

void Prepare() {
  tvtest::Begin();
  SetProductEntryPoints(TintvaneEntryPoints());
  TintvaneLoadDefaultValues();
  FramedPhoto();
  TintvaneBuildCharts(GetArrayDim(kTvFramedImage, 0), GetArrayDim(kTvFramedImage, 1));
}

void ExpectBanksEmpty() {
  for (int32_t bank = 0; bank < kArrayBankCount; ++bank) EXPECT_EQ(ArrayBankBytes(bank), 0) << bank;
}

TEST(TintvaneThumbnailPins, EveryPresetGivesItsPinnedThumbnailOnAnyThreadCount) {
  Prepare();
  pins::Table table(kPins);
  struct Case {
    const char* name;
    bool charts;
    int32_t imageWidth;
  } cases[] = {{"photo", false, 6000}, {"photo small", false, 300}, {"charts", true, 6000}};
  for (const Case& k : cases)
    for (int32_t threads : {1, 5}) {
      const std::map<int32_t, uint64_t> rows = RunRows(k.charts, threads, k.imageWidth);
      EXPECT_EQ(int32_t(rows.size()), kTvFirstFileThumbnail - 1) << k.name << " " << threads;
      for (const auto& [row, hash] : rows) table.Check(std::string(k.name) + " " + std::to_string(row), hash);
    }
  // The renders ran in banks of their own: the slots a render of the image
  // builds its tables and fields in stay empty, and so do the banks.
  for (int32_t slot : {9, 10, 11, 12, 13, 14, 15, 20, 23, 26, 27, 28, 29, 71, 73, 74, 75})
    EXPECT_EQ(GetArrayPointer(slot), nullptr) << slot;
  for (int32_t bank = 0; bank < kArrayBankCount; ++bank)
    for (int32_t slot = 0; slot < kArraySlotCount; ++slot)
      EXPECT_EQ(GetArrayPointer(ArrayBankSlot(bank, slot)), nullptr) << bank << " " << slot;
  ExpectBanksEmpty();
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
}

// Each allocation of a render refused in turn, on one thread: the row shows
// its source, one failure is counted, nothing is kept. The rows have grain,
// frames, paper, masks, curves and selective tables between them.
TEST(TintvaneThumbnailPins, ARenderWithoutItsMemoryShowsItsSourceAtEveryAllocation) {
  Prepare();
  CopyArray(kTvFramedImage, kTvThumbSource);
  const uint64_t source = pins::ArrayHash(kTvFramedImage);
  SetBankAllocationHook(CountAndRefuse);
  for (int32_t row : {2, 21, 45, 85, 128, 190, 288, 343, 375, 432, 461, 538, 605, 618}) {
    gRefused = 0, gBankCalls = 0;
    int32_t failures = -1;
    const uint64_t clean = RunRows(false, 1, 6000, row, row + 1, &failures)[row];
    const int32_t calls = gBankCalls.load();
    ASSERT_EQ(failures, 0) << row;
    ASSERT_GT(calls, 3) << row;
    EXPECT_NE(clean, source) << row;
    for (int32_t k = 1; k <= calls; ++k) {
      gRefused = k, gBankCalls = 0, failures = -1;
      const std::map<int32_t, uint64_t> rows = RunRows(false, 1, 6000, row, row + 1, &failures);
      EXPECT_EQ(failures, 1) << row << " allocation " << k;
      EXPECT_EQ(rows.at(row), source) << row << " allocation " << k;
      ExpectBanksEmpty();
    }
  }
  SetBankAllocationHook(nullptr);
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
}

// Side by side: one refused allocation costs its own row only; with every
// one refused, every rendered row shows its source and the run still ends.
TEST(TintvaneThumbnailPins, AFailedRenderLeavesTheOtherRowsAsTheyWere) {
  Prepare();
  gRefused = 0, gBankCalls = 0;
  SetBankAllocationHook(CountAndRefuse);
  const std::map<int32_t, uint64_t> clean = RunRows(false, 5, 6000);
  const int32_t calls = gBankCalls.load();
  CopyArray(kTvFramedImage, kTvThumbSource);
  const uint64_t source = pins::ArrayHash(kTvThumbSource);
  for (int32_t k : {1, calls / 2, calls}) {
    gRefused = k, gBankCalls = 0;
    int32_t failures = -1;
    const std::map<int32_t, uint64_t> rows = RunRows(false, 5, 6000, 1, kTvFirstFileThumbnail, &failures);
    EXPECT_EQ(failures, 1) << k;
    int32_t differing = 0;
    for (const auto& [row, hash] : rows)
      if (hash != clean.at(row)) {
        ++differing;
        EXPECT_EQ(hash, source) << "row " << row;
      }
    EXPECT_EQ(differing, 1) << k;
    ExpectBanksEmpty();
  }
  gRefused = -1;
  int32_t failures = -1;
  const std::map<int32_t, uint64_t> rows = RunRows(false, 5, 6000, 1, kTvFirstFileThumbnail, &failures);
  EXPECT_EQ(failures, kTvFirstFileThumbnail - 3) << "every row but the two without a preset";
  EXPECT_EQ(rows.size(), size_t(kTvFirstFileThumbnail - 1));
  for (const auto& [row, hash] : rows) EXPECT_EQ(hash, source) << row;
  SetBankAllocationHook(nullptr);
  ExpectBanksEmpty();
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
}

// No thread to be had for a run asked for five: the calling thread renders
// every row itself, with the same bytes.
TEST(TintvaneThumbnailPins, WithoutThreadsTheCallerRendersEveryRow) {
  Prepare();
  const std::map<int32_t, uint64_t> clean = RunRows(false, 1, 6000);
  SetThreadCreateHook([](LPTHREAD_START_ROUTINE, void*, DWORD) -> HANDLE { return nullptr; });
  int32_t failures = -1;
  const std::map<int32_t, uint64_t> rows = RunRows(false, 5, 6000, 1, kTvFirstFileThumbnail, &failures);
  SetThreadCreateHook(nullptr);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(rows, clean);
  ExpectBanksEmpty();
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
}

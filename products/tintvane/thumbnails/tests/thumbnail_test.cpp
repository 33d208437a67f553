// Tintvane's preset thumbnails in the live dialog (the program's own main
// starts it and runs the cases from its loop): the thumbnails the dialog
// renders by itself once it is up, each one the render of its preset on the
// small framed image, the same bytes on one thread and on all, the charts,
// category and size changes, the timer's second call, a damaged preset file,
// the user's settings untouched, and a picture of the list in its icon mode.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Hsl.h"
#include "framework/Sampling.h"
#include "framework/Settings.h"
#include "framework/Threads.h"
#include "host/tests/DialogOnceRun.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/thumbnails/TintvaneThumbnails.h"

#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kList = kTvPresetList;
constexpr int32_t kViewOptions = 313;

HWND ListWindow() { return gParams->controls[kList].window; }

// Pumps the dialog's messages until done() holds, at most `ms` milliseconds.
template <typename Done>
bool WaitFor(Done done, int32_t ms = 10000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (int32_t(GetTickCount() - start) > ms) return false;
    PumpMessages();
    Sleep(10);
  }
  return true;
}

// An image-list entry as RGB bytes, row by row from the top.
std::vector<uint8_t> Entry(int32_t slot, int32_t index, int32_t* w = nullptr, int32_t* h = nullptr) {
  std::vector<uint8_t> out;
  HIMAGELIST list = GetImageList(slot);
  IMAGEINFO info{};
  if (!list || !ImageList_GetImageInfo(list, index, &info)) return out;
  const int32_t ew = info.rcImage.right - info.rcImage.left, eh = info.rcImage.bottom - info.rcImage.top;
  if (w) *w = ew;
  if (h) *h = eh;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = ew, bi.bmiHeader.biHeight = -eh, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  GdiFlush();
  const auto* p = static_cast<const uint8_t*>(bits);
  for (int32_t i = 0; i < ew * eh; ++i) out.insert(out.end(), {p[4 * i + 2], p[4 * i + 1], p[4 * i]});
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

std::vector<uint8_t> ArrayBytes(int32_t slot) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < GetArrayDim(slot, 1); ++y)
    for (int32_t x = 0; x < GetArrayDim(slot, 0); ++x)
      for (int32_t c = 0; c < 3; ++c) out.push_back(uint8_t(GetArrayValue(slot, x, y, c)));
  return out;
}

// Everything a preset can change: every control, the curves and both tables.
struct Settings {
  std::vector<int32_t> values, curves, tables;
  bool operator==(const Settings&) const = default;
};

Settings Take() {
  Settings s;
  for (int32_t c = 0; c < 400; ++c) s.values.push_back(GetControlValue(c));
  for (int32_t k = 0; k < 7; ++k) {
    s.curves.push_back(gCurvePointCount[k]);
    for (int32_t p = 0; p < 16; ++p)
      for (int32_t j = 0; j < 2; ++j) s.curves.push_back(GetArrayValue(kNvCurveArray, p, j, k));
  }
  for (int32_t r = 0; r < 9; ++r) {
    for (int32_t j = 0; j < 5; ++j) s.tables.push_back(GetArrayValue(kNvSelectiveArray, r, j, 0));
    for (int32_t j = 0; j < 7; ++j) s.tables.push_back(GetArrayValue(kNvHueRangeArray, r, j, 0));
  }
  return s;
}

std::string Title() {
  char title[512] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  return title;
}

// The list view's kind and size through control 313's bits, as the list options menu leaves them.
void SetView(bool charts, int32_t sizeIndex) {
  int32_t bits = GetControlValue(kViewOptions) & ~(1 | 2 | 4 | 8 | 16 | 32 | 64 | 128);
  bits |= (charts ? 2 : 1) | (8 << sizeIndex);
  SetControlValue(kViewOptions, bits);
  NoirvaneSetThumbnailSize(0, sizeIndex);
  gThumbnailView = sizeIndex;
}

// A full run of the current kind from new sources.
void RenderAnew() {
  DestroyImageList(0);
  DestroyImageList(1);
  FreeArray(kTvFramedImage);
  FreeArray(kTvChartGrey);
  TintvaneRenderThumbnails(kList, gThumbnailSize, gThumbnailSize, gThumbnailView, GetControlValue(kTvCategoryFilter), 0);
}

// An array's cells and size, kept aside and put back.
struct KeptArray {
  int32_t slot, dims[4] = {};
  std::vector<uint8_t> bytes;
  explicit KeptArray(int32_t s) : slot(s) {
    if (!GetArrayPointer(slot)) return;
    for (int32_t d = 0; d < 4; ++d) dims[d] = GetArrayDim(slot, d);
    const auto* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
    bytes.assign(p, p + size_t(dims[0]) * dims[1] * dims[2] * dims[3]);
  }
  ~KeptArray() {
    if (bytes.empty()) return;
    AllocArray(slot, dims[0], dims[1], dims[2], dims[3]);
    std::memcpy(GetArrayPointer(slot), bytes.data(), bytes.size());
  }
};

// A preset rendered directly on a framed source, as a thumbnail renders it,
// with `adjust` changing its values last; the user's settings are back afterwards.
std::vector<uint8_t> DirectRender(int32_t source, int32_t row, bool charts, void (*adjust)() = nullptr) {
  const int32_t tw = GetArrayDim(source, 0), th = GetArrayDim(source, 1);
  const int32_t imageWidth = gContext.hostImageWidth;
  const FilterContext saved = gContext;
  int32_t counts[7];
  std::memcpy(counts, gCurvePointCount, sizeof counts);
  KeptArray curves(kNvCurveArray), selective(kNvSelectiveArray), hues(kNvHueRangeArray);
  std::vector<uint8_t> out;
  {
    TvThumbnailContext context(tw, th, imageWidth);
    TintvaneLoadDefaultValues();
    if (row >= 0) TintvaneApplyBuiltinPreset(row, 0);  // -1: the defaults alone
    if (row >= 601) gContext.valueCache[16] = 1;
    if (charts && row >= 287 && row <= 341) gContext.valueCache[140] /= 2;
    if (charts && row >= 342 && row <= 365) gContext.valueCache[187] /= 2;
    if (adjust) adjust();
    CopyArray(source, kTvThumbWork);
    TintvaneRender(&gContext);
    out = ArrayBytes(kTvThumbWork);
    FreeArray(kTvThumbWork);
  }
  gThumbnailMode = 0;
  gContext = saved;
  std::memcpy(gCurvePointCount, counts, sizeof counts);
  return out;
}

int32_t ItemImage(int32_t item) {
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  SendMessageA(ListWindow(), LVM_GETITEMA, 0, LPARAM(&it));
  return it.iImage;
}

void Shoot(const char* name) {
  if (!kImagingLibraryLoads) return;  // a 32-bit standalone program shows no image
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/tintvane_thumbs_%s_%s.bmp", TV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st",
                name);
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

int32_t ChooseCategory(int32_t item, int32_t previous) {
  SetControlValue(kTvCategoryFilter, item);
  return TintvaneCategoryChosen(previous);
}

void ShowPresetSheet() {
  const int32_t old = SetControlValue(kTvMainTab, 0);
  FireEvent(kTvMainTab, EventChange, old);
}

// The first start asks its welcome question 100 ms after the start: answered
// (with the default answer) and forgotten before the first case looks at the boxes.
void AnswerTheWelcome() {
  static bool done = false;
  if (done) return;
  done = true;
  auto welcome = [] {
    return std::any_of(gBoxes.begin(), gBoxes.end(), [](const BoxSeen& b) { return b.text.find("Welcome") == 0; });
  };
  WaitFor(welcome, 3000);
  std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text.find("Welcome") == 0; });
}

class TintvaneThumbnails : public testing::Test {
 protected:
  void SetUp() override {
    AnswerTheWelcome();
    // A 32-bit standalone program cannot load the image: only the case without one runs there.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    if (!NoirvaneThumbnailImageReady() && name != "WithoutAnImageOneBlackPicture")
      GTEST_SKIP() << "no image in this build";
    ShowPresetSheet();
    ChooseCategory(0, GetControlValue(kTvCategoryFilter));
    SetView(false, 2);
  }
  void TearDown() override {
    SetCpuCountOverride(0);
    SetView(false, 2);
  }
};

}  // namespace

// The dialog renders the thumbnails of the user's image by itself once it is
// up; every entry of the list shows its own row's thumbnail.
TEST_F(TintvaneThumbnails, TheDialogRendersThemWhenItIsUp) {
  ASSERT_TRUE(WaitFor([] { return GetImageList(0) != nullptr; })) << "no thumbnails after the dialog came up";
  ASSERT_EQ(GetListViewMode(kList), 0);
  HIMAGELIST images = GetImageList(0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(ListWindow(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), images);
  EXPECT_GE(ImageList_GetImageCount(images), kTvFirstFileThumbnail);
  int32_t cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, GetArrayDim(kTvFramedImage, 0));
  EXPECT_EQ(cy, GetArrayDim(kTvFramedImage, 1));
  // 600 x 400 into 96 x 96: the wider side fits.
  if (kImagingLibraryLoads) {
    EXPECT_EQ(cx, 100);
    EXPECT_EQ(cy, 64 + 4);
  }
  const char* tip = gParams->controls[394].tooltip;
  EXPECT_NE(std::strstr(tip, "ms/thumb\n"), nullptr) << tip;
  EXPECT_NE(std::strstr(tip, " thumbs"), nullptr) << tip;
}

// Each thumbnail is its preset rendered on the framed image, as a direct call
// of the render gives it; a run on one thread gives the same bytes as on all.
TEST_F(TintvaneThumbnails, EachIsTheRenderOfItsPresetOnAnyThreadCount) {
  const int32_t all = std::max(GetCpuCount(), 4);
  SetCpuCountOverride(1);
  DestroyWorkerPool();
  RenderAnew();
  ASSERT_NE(GetImageList(0), nullptr);
  std::vector<std::vector<uint8_t>> one;
  for (int32_t r = 0; r < kTvFirstFileThumbnail; ++r) one.push_back(Entry(0, r));
  SetCpuCountOverride(all);
  DestroyWorkerPool();
  RenderAnew();
  int32_t differing = 0, first = -1;
  for (int32_t r = 0; r < kTvFirstFileThumbnail; ++r)
    if (Entry(0, r) != one[size_t(r)]) differing += 1, first = first < 0 ? r : first;
  EXPECT_EQ(differing, 0) << "first row " << first;
  SetCpuCountOverride(0);
  DestroyWorkerPool();

  // Every row against a direct render of its preset (the rows without one
  // show the source), and most presets change the picture.
  EXPECT_EQ(Entry(0, 0), ArrayBytes(kTvFramedImage)) << "row 0 is the plain source";
  int32_t changed = 0, wrong = 0;
  for (int32_t row = 1; row < kTvPresetRows; ++row) {
    const std::vector<uint8_t> thumb = Entry(0, row);
    const bool plain = kTvPresetTable[row][0] < 1;
    const bool same = thumb == (plain ? Entry(0, 0) : DirectRender(kTvFramedImage, row, false));
    if (!same && ++wrong <= 10) ADD_FAILURE() << "row " << row << " " << kTvPresetNames[0][row];
    changed += !plain && thumb != Entry(0, 0);
  }
  EXPECT_EQ(wrong, 0);
  if (kImagingLibraryLoads) EXPECT_GE(changed, 550);
  // The rows without a preset show the source.
  for (int32_t c = 1; c < 22; ++c)
    if (kTvPresetTable[gCategoryStart[c]][0] < 1) EXPECT_EQ(Entry(0, gCategoryStart[c]), Entry(0, 0)) << c;
}

// The paper pass without the main pass blurs the grey of the thumbnail's own
// picture: on an even grey chart its gloss has nothing to lift, so the picture
// stays as it was, whatever image the host holds; on the framed photo it shows.
TEST_F(TintvaneThumbnails, PaperAloneReadsThePictureNotTheHostImage) {
  SetView(true, 3);
  RenderAnew();
  ASSERT_TRUE(GetArrayPointer(kTvChartGrey));
  auto paperOnly = [](int32_t source) {
    return DirectRender(source, -1, false, [] { gContext.valueCache[21] = 100; });
  };
  EXPECT_EQ(paperOnly(kTvChartGrey), ArrayBytes(kTvChartGrey));
  SetView(false, 3);
  RenderAnew();
  ASSERT_TRUE(GetArrayPointer(kTvFramedImage));
  if (kImagingLibraryLoads) EXPECT_NE(paperOnly(kTvFramedImage), ArrayBytes(kTvFramedImage));
}

// The charts: each drawn as its rule says, the rows switching between them,
// row 113 the film strip itself, the densities halved, the masks shown.
TEST_F(TintvaneThumbnails, ChartsInTheIconsView) {
  SetView(true, 3);
  RenderAnew();
  ASSERT_EQ(gSampleThumbnails, 1);
  HIMAGELIST images = GetImageList(1);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(ListWindow(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), images);
  const int32_t w = GetArrayDim(kTvChartGrey, 0), h = GetArrayDim(kTvChartGrey, 1);
  EXPECT_EQ(w, gThumbnailSize);
  EXPECT_EQ(h, gThumbnailSize);
  const int32_t iw = w - 4, ih = h - 4;
  // The pictures inside the frames, by the rules written out again here.
  int32_t wrong[5] = {};
  for (int32_t y = 0; y < ih; ++y)
    for (int32_t x = 0; x < iw; ++x) {
      const bool bars = (ih / 30 < y && y < 4 * ih / 30) || (26 * ih / 30 < y && y < 29 * ih / 30);
      const int32_t film = bars && (x + iw / 20) % (iw / 5) >= iw / 10 ? 255 : 0;
      const int32_t grey[4] = {128, ((x / 10) + (y / 10)) % 2 == 0 ? 255 : 0, std::min(255, x * 255 / iw), film};
      const int32_t charts[4] = {kTvChartGrey, kTvChartChecker, kTvChartRamp, kTvChartFilmStrip};
      for (int32_t k = 0; k < 4; ++k)
        for (int32_t c = 0; c < 3; ++c) wrong[k] += GetArrayValue(charts[k], x + 1, y + 1, c) != grey[k];
      for (int32_t c = 0; c < 3; ++c)
        wrong[4] += GetArrayValue(kTvChartColour, x + 1, y + 1, c) !=
                    HslToRgbComponent(x * 255 / iw, 255 - y * 255 / ih, 128, c);
    }
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(wrong[k], 0) << "chart " << 43 + k;
  // Each chart as a picture file, for numpy to draw the same charts beside.
  for (int32_t chart = kTvChartGrey; chart <= kTvChartFilmStrip; ++chart) {
    std::string bytes = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c) bytes += char(GetArrayValue(chart, x, y, c));
    std::ofstream f(std::string(TV_CHART_DIR) + "/chart" + std::to_string(chart) + ".ppm", std::ios::binary | std::ios::trunc);
    f << bytes;
    EXPECT_TRUE(f.good()) << chart;
  }
  EXPECT_EQ(Entry(1, kTvFilmStripRow), ArrayBytes(kTvChartFilmStrip));
  EXPECT_EQ(Entry(1, 0), ArrayBytes(kTvChartGrey));
  // Every row on the chart its stretch of rows uses: the rows where the chart
  // changes and the chart from there on.
  const struct {
    int32_t from, chart;
  } stretches[] = {{1, kTvChartGrey},     {182, kTvChartGrey},   {342, kTvChartGrey},   {343, kTvChartColour},
                   {346, kTvChartGrey},   {366, kTvChartChecker}, {389, kTvChartRamp},  {431, kTvChartColour},
                   {445, kTvChartGrey},   {456, kTvChartGrey},   {531, kTvChartColour}, {537, kTvChartColour},
                   {565, kTvChartGrey},   {582, kTvChartGrey},   {590, kTvChartRamp},   {600, kTvChartColour}};
  int32_t chart = kTvChartGrey, wrongRows = 0;
  for (int32_t row = 1; row < kTvPresetRows; ++row) {
    if (row == kTvFilmStripRow) chart = kTvChartFilmStrip;
    for (const auto& s : stretches)
      if (s.from == row) chart = s.chart;
    if (row == kTvFilmStripRow) continue;
    const std::vector<uint8_t> want =
        kTvPresetTable[row][0] < 1 ? ArrayBytes(kTvChartGrey) : DirectRender(chart, row, true);
    if (Entry(1, row) != want && ++wrongRows <= 10)
      ADD_FAILURE() << "row " << row << " " << kTvPresetNames[0][row] << " on chart " << chart;
  }
  EXPECT_EQ(wrongRows, 0);
  EXPECT_NE(Entry(1, 605), ArrayBytes(kTvChartColour)) << "a Mask preset shows its mask";
}

// A category shows its rows with their thumbnails; a size change renders
// them again at the new size; the user's settings and the title are as before.
TEST_F(TintvaneThumbnails, CategoryAndSizeChangesKeepTheSettings) {
  RenderAnew();
  HIMAGELIST images = GetImageList(0);
  ASSERT_NE(images, nullptr);
  ChooseCategory(6, 0);
  ASSERT_EQ(NoirvaneCategoryFromList(), 3);
  const int32_t rows = gCategoryStart[4] - gCategoryStart[3];
  ASSERT_EQ(GetItemCount(kList), rows);
  for (int32_t i = 0; i < rows; ++i) EXPECT_EQ(ItemImage(i), gCategoryStart[3] + i) << i;
  EXPECT_EQ(GetImageList(0), images) << "a category change reuses the thumbnails";
  Shoot("color_film");

  // Settings of the user's own, then a size change.
  SetControlValue(19, 33);
  SetControlValue(70, 40);
  SetArrayValue(kNvSelectiveArray, 2, 0, 0, 17);
  SetArrayValue(kNvCurveArray, 1, 1, 0, 120);
  const Settings before = Take();
  const std::string title = Title();
  const std::vector<uint8_t> medium = Entry(0, gCategoryStart[3] + 1);
  SetView(false, 4);
  TintvaneRenderThumbnails(kList, gThumbnailSize, gThumbnailSize, gThumbnailView, GetControlValue(kTvCategoryFilter), 0);
  ASSERT_NE(GetImageList(0), nullptr);
  int32_t cx = 0, cy = 0;
  ImageList_GetIconSize(GetImageList(0), &cx, &cy);
  EXPECT_EQ(cx, GetArrayDim(kTvFramedImage, 0));
  EXPECT_LT(cx, 100) << "the very small thumbnails";
  EXPECT_EQ(Entry(0, gCategoryStart[3] + 1), DirectRender(kTvFramedImage, gCategoryStart[3] + 1, false));
  EXPECT_NE(Entry(0, gCategoryStart[3] + 1).size(), medium.size());
  const Settings after = Take();
  for (size_t i = 0; i < after.values.size(); ++i)
    if (i != size_t(kViewOptions)) EXPECT_EQ(after.values[i], before.values[i]) << "control " << i;
  EXPECT_EQ(after.curves, before.curves);
  EXPECT_EQ(after.tables, before.tables);
  EXPECT_EQ(Title(), title);
  for (int32_t i = 0; i < rows; ++i) EXPECT_EQ(ItemImage(i), gCategoryStart[3] + i) << i;
  SetControlValue(19, 0);
  SetControlValue(70, 0);
  SetArrayValue(kNvSelectiveArray, 2, 0, 0, 0);
  SetArrayValue(kNvCurveArray, 1, 1, 0, 159);
}

// A run between two steps of the user's leaves the undo step as it was.
TEST_F(TintvaneThumbnails, UndoStaysAcrossARun) {
  NoirvaneResetUndo();
  SetControlValue(20, 5);
  DoControlAction(ActionPreview);
  SetControlValue(20, 17);
  DoControlAction(ActionPreview);
  RenderAnew();
  ASSERT_NE(GetImageList(0), nullptr);
  EXPECT_EQ(GetControlValue(20), 17);
  NoirvaneUndo();
  EXPECT_EQ(GetControlValue(20), 5) << "undo goes back to the step before the run";
  SetControlValue(20, 0);
  DoControlAction(ActionPreview);
}

// Timer 3 again once the thumbnails are there stops and renders nothing; the
// list stays usable: a chosen row applies its preset.
TEST_F(TintvaneThumbnails, TheTimerAgainLeavesAUsableList) {
  RenderAnew();
  HIMAGELIST images = GetImageList(0);
  ASSERT_NE(images, nullptr);
  const std::vector<uint8_t> row = Entry(0, 130);
  SetControlTimer(3, 50, 1);
  FireEvent(3, EventTimer, 0);
  PumpMessages();
  Sleep(120);
  PumpMessages();
  EXPECT_EQ(GetImageList(0), images);
  EXPECT_EQ(Entry(0, 130), row);
  ChooseCategory(6, 0);
  ASSERT_GT(GetItemCount(kList), 2);
  SetControlValue(kList, 2);
  EXPECT_EQ(TintvanePresetListChosen(0), 0);
  const int32_t preset = gCategoryStart[3] + 2;
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: " + kTvPresetNames[0][preset]);
  TintvaneResetAll(0);
}

// One render's memory refused on a worker thread: its row shows the source,
// every other row its render; the failure is said once, on the dialog's
// thread, after the run; the user's settings are back, the session goes on
// (nothing cancelled) and the banks keep nothing.
namespace {
std::atomic<int32_t> gBankCalls{0};
bool RefuseTheHundredth(int32_t, int64_t) { return gBankCalls.fetch_add(1) + 1 != 100; }
std::vector<DWORD> gBoxThreads;
MessageBoxHook gOuterHook = nullptr;
int RecordBoxThread(HWND owner, const char* text, const char* caption, UINT flags) {
  gBoxThreads.push_back(GetCurrentThreadId());
  return gOuterHook ? gOuterHook(owner, text, caption, flags) : IDOK;
}
}  // namespace

TEST_F(TintvaneThumbnails, AFailedRenderIsSaidOnceOnTheDialogsThread) {
  SetCpuCountOverride(std::max(GetCpuCount(), 4));
  DestroyWorkerPool();
  RenderAnew();
  ASSERT_NE(GetImageList(0), nullptr);
  std::vector<std::vector<uint8_t>> clean;
  for (int32_t r = 0; r < kTvFirstFileThumbnail; ++r) clean.push_back(Entry(0, r));
  SetControlValue(19, 33);
  SetArrayValue(kNvSelectiveArray, 2, 0, 0, 17);
  SetArrayValue(kNvCurveArray, 1, 1, 0, 120);
  const Settings before = Take();
  gBoxes.clear();
  gBoxThreads.clear();
  gOuterHook = SetMessageBoxHook(RecordBoxThread);
  gBankCalls = 0;
  SetBankAllocationHook(RefuseTheHundredth);
  RenderAnew();
  SetBankAllocationHook(nullptr);
  SetMessageBoxHook(gOuterHook);
  ASSERT_GT(gBankCalls.load(), 100);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Unable to allocate enough memory.");
  ASSERT_EQ(gBoxThreads.size(), 1u);
  EXPECT_EQ(gBoxThreads[0], GetCurrentThreadId());
  gBoxes.clear();
  int32_t differing = 0;
  for (int32_t r = 0; r < kTvFirstFileThumbnail; ++r)
    if (Entry(0, r) != clean[size_t(r)]) {
      ++differing;
      EXPECT_EQ(Entry(0, r), Entry(0, 0)) << "row " << r << " shows its source";
    }
  // The hundredth allocation falls to whichever thread makes it, so the row it
  // fails changes from run to run; a preset whose thumbnail is its source shows no change.
  EXPECT_LE(differing, 1);
  if (differing == 0) {
    int32_t sourceRows = 0;
    for (int32_t r = 0; r < kTvFirstFileThumbnail; ++r) sourceRows += clean[size_t(r)] == clean[0];
    EXPECT_GT(sourceRows, 3) << "beyond the rows without a preset, one render shows its source";
  }
  const Settings after = Take();
  EXPECT_EQ(after.values, before.values);
  EXPECT_EQ(after.curves, before.curves);
  EXPECT_EQ(after.tables, before.tables);
  EXPECT_EQ(gGlobals->result, 0);
  for (int32_t bank = 0; bank < kArrayBankCount; ++bank) EXPECT_EQ(ArrayBankBytes(bank), 0) << bank;
  SetControlValue(19, 0);
  SetArrayValue(kNvSelectiveArray, 2, 0, 0, 0);
  SetArrayValue(kNvCurveArray, 1, 1, 0, 159);
  SetCpuCountOverride(0);
  DestroyWorkerPool();
}

// Preset files join the built-in thumbnails: a good one is rendered, a damaged
// one shows the defaults rendered, the built-in rows stay as they were.
TEST_F(TintvaneThumbnails, PresetFilesAndADamagedOne) {
  RenderAnew();
  ASSERT_NE(GetImageList(0), nullptr);
  const std::vector<uint8_t> builtin = Entry(0, 130);
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
  std::filesystem::create_directories(folder);
  const std::string good = std::string(folder) + "\\A warm.tnp", bad = std::string(folder) + "\\B broken.tnp",
                    cut = std::string(folder) + "\\C cut.tnp";
  TintvaneResetAll(0);
  SetControlValue(19, 20);  // the first curve group's intensity, brightness and shadows
  SetControlValue(20, 30);
  SetControlValue(25, 20);
  TintvaneActiveGroups();
  for (int32_t g = 0; g < 27; ++g) gGroupActive[g] = 1;
  ASSERT_EQ(TintvaneWritePresetFile(good.c_str()), 1);
  TintvaneResetAll(0);
  std::ofstream(bad, std::ios::binary) << "Tintvane1.0\r\n1\r\ngNothing\r\n0\r\n";
  {
    std::ifstream in(good, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << all.substr(0, 40);  // inside the first group's values
  }
  ASSERT_EQ(NoirvaneScanPresetFolder(), 3);
  TintvaneRenderThumbnails(kList, 100, 100, 2, GetControlValue(kTvCategoryFilter), 1);
  EXPECT_EQ(Entry(0, 130), builtin) << "the built-in rows are kept";
  ASSERT_GE(ImageList_GetImageCount(GetImageList(0)), kTvFirstFileThumbnail + 3);
  std::vector<uint8_t> files[3];
  for (int32_t k = 0; k < 3; ++k) files[k] = Entry(0, kTvFirstFileThumbnail + k);
  EXPECT_EQ(files[1], DirectRender(kTvFramedImage, -1, false)) << "the damaged file: the defaults rendered";
  EXPECT_EQ(files[1], Entry(0, 0)) << "the defaults change nothing: the plain picture";
  if (kImagingLibraryLoads) EXPECT_NE(files[0], Entry(0, 0)) << "the good file's effect";
  EXPECT_EQ(files[2], files[1]) << "a file cut short: refused, the defaults rendered";
  // The list's first category shows them after the plain row.
  ChooseCategory(2, 0);
  ASSERT_EQ(NoirvaneCategoryFromList(), 0);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(ItemImage(1 + k), kTvFirstFileThumbnail + k);
  for (const BoxSeen& b : gBoxes) ADD_FAILURE() << "message box " << b.caption << ": " << b.text;
  gBoxes.clear();
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
  std::filesystem::remove(cut);
  NoirvaneScanPresetFolder();
}

#if !VM_PLUGIN_BUILD
// Without an image every item shows one black picture and nothing renders.
TEST_F(TintvaneThumbnails, WithoutAnImageOneBlackPicture) {
  SwapArrays(kArrayPreviewSource, 85);
  TintvaneRenderThumbnails(kList, 100, 100, 2, 0, 0);
  SwapArrays(kArrayPreviewSource, 85);
  HIMAGELIST black = GetImageList(9);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(black), 1);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(ListWindow(), LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), black);
  for (uint8_t v : Entry(9, 0)) ASSERT_EQ(v, 0);
  for (int32_t i = 0; i < std::min(GetItemCount(kList), 20); ++i) EXPECT_EQ(ItemImage(i), 0);
  RenderAnew();
  EXPECT_EQ(GetImageList(9), nullptr);
}
#endif

TEST_F(TintvaneThumbnails, PictureOfTheIconMode) {
  RenderAnew();
  ChooseCategory(9, 0);
  Shoot("color_grad_image");
  SetView(true, 2);
  RenderAnew();
  ChooseCategory(17, 0);
  Shoot("frame_charts");
}

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TintvaneEntryPoints,
      .productFolder = TintvaneDescription().productFolder,
      .width = 600,
      .height = 400,
      // Sky, a warm sun, green hills and a red barn: every colour effect has something to act on.
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        const int32_t hill = 220 + (x % 120 < 60 ? x % 60 : 60 - x % 60) / 2 + x / 12;
        int32_t r = 90 + y / 4, g = 140 + y / 5, b = 230 - y / 8;
        if ((x - 430) * (x - 430) + (y - 90) * (y - 90) < 40 * 40) r = 255, g = 225, b = 120;
        if (y > hill) r = 60 + (x * 7 + y * 3) % 40, g = 120 + (y - hill) / 3, b = 50;
        if (x > 130 && x < 230 && y > 200 && y < 290) r = 180, g = 40, b = 35;
        rgb[0] = r, rgb[1] = g, rgb[2] = b;
      },
      // The pool the runs made ends with the program's run, as a host's Finish ends it.
      .afterDialog = [] {
        DestroyWorkerPool();
        return true;
      },
  });
}

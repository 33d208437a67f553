// Noirvane's preset browser and effect pages in a running dialog: the lists
// driven by real window messages, thumbnails against full renders of the same
// preset, every built-in preset changing the rendered image, the effect menus,
// the Advanced+ layout, and screenshots of the browser and an effect page.
#include "framework/tests/Screenshot.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/dialog/tests/NvDialogRun.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "nv_thumbnail_reference.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kImageW = 600, kImageH = 400;

using BrowserRun = NvDialogRun;

class NoirvaneBrowserTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
    gSampleThumbnails = 1;
    gThumbnailView = 2;
    gThumbnailSize = 100;
    gOwnPresetCount = 0;
    gCurrentGroupPanel = -2;
    // Sky, a warm sun, green hills and a red barn: every colour filter has something to act on.
    ASSERT_TRUE(SetUpDialogImage(Host(), kImageW, kImageH, [](int32_t x, int32_t y, int32_t rgb[3]) {
      const int32_t hill = 220 + int32_t(30 * std::sin(x / 60.0)) + x / 12;
      int32_t r = 90 + y / 4, g = 140 + y / 5, b = 230 - y / 8;
      if ((x - 430) * (x - 430) + (y - 90) * (y - 90) < 40 * 40) r = 255, g = 225, b = 120;
      if (y > hill) r = 60 + (x * 7 + y * 3) % 40, g = 120 + (y - hill) / 3, b = 50;
      if (x > 130 && x < 230 && y > 200 && y < 290) r = 180, g = 40, b = 35;
      if ((x - 150) * (x - 150) / 4 + (y - 60) * (y - 60) < 30 * 30) r = g = b = 255;  // a white cloud
      rgb[0] = r, rgb[1] = g, rgb[2] = b;
    }));
  }
  void TearDown() override {
    for (int32_t slot = 0; slot < kArraySlotCount; ++slot) FreeArray(slot);
    DestroyAllImageLists();
    SetCpuCountOverride(0);
    FrameworkTest::TearDown();
  }
  static HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }
  // A user's choice in a combo box: the selection and the notification the box sends.
  static void ChooseComboRow(int32_t ctl, int32_t row) {
    HWND w = Window(ctl);
    SendMessageA(w, CB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), CBN_SELENDOK), LPARAM(w));
    PumpMessages();
  }
  // The keyboard's way to an item of the preset list: Home, then Right.
  static void KeyToListItem(int32_t item) {
    HWND w = Window(kNvPresetList);
    SetFocus(w);
    auto key = [w](WPARAM vk) {
      SendMessageA(w, WM_KEYDOWN, vk, 0);
      SendMessageA(w, WM_KEYUP, vk, 0);
      PumpMessages();
    };
    key(VK_HOME);
    for (int32_t i = 0; i < item; ++i) key(VK_RIGHT);
  }
  // What a click on an item makes the list view do: select and focus it (its change notification follows).
  static void SelectListItem(int32_t item) {
    HWND w = Window(kNvPresetList);
    SendMessageA(w, LVM_ENSUREVISIBLE, WPARAM(item), FALSE);
    LVITEMA state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(w, LVM_SETITEMSTATE, WPARAM(item), LPARAM(&state));
    PumpMessages();
  }
  static std::string ItemText(int32_t ctl, int32_t item) {
    char text[512] = {};
    GetItemText(ctl, item, text);
    return text;
  }
  static int32_t CategorySize(int32_t c) { return gCategoryStart[c + 1] - gCategoryStart[c]; }
  static void Repaint() {
    RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
  }
  static void Shoot(const char* name) {
    if (!kImagingLibraryLoads) return;  // a blank preview in the 32-bit standalone program
    Repaint();
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s/noirvane_%s.bmp", VM_NV_SCREENSHOT_DIR, name);
    EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
  }
};

// An image-list entry as RGB bytes, row by row from the top.
std::vector<uint8_t> ImageListEntry(int32_t slot, int32_t index, int32_t* w, int32_t* h) {
  std::vector<uint8_t> out;
  HIMAGELIST list = GetImageList(slot);
  IMAGEINFO info{};
  if (!list || !ImageList_GetImageInfo(list, index, &info)) return out;
  *w = info.rcImage.right - info.rcImage.left, *h = info.rcImage.bottom - info.rcImage.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = *w, bi.bmiHeader.biHeight = -*h, bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  GdiFlush();
  const auto* p = static_cast<const uint8_t*>(bits);
  for (int32_t i = 0; i < *w * *h; ++i) out.insert(out.end(), {p[4 * i + 2], p[4 * i + 1], p[4 * i]});
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return out;
}

// The picture inside the framed thumbnail of the user's image (array 42), as RGB bytes.
std::vector<uint8_t> FramedPicture(int32_t* w, int32_t* h) {
  const int32_t fw = GetArrayDim(42, 0);
  *w = fw - 4, *h = GetArrayDim(42, 1) - 4;
  std::vector<uint8_t> picture(size_t(*w) * *h * 3);
  for (int32_t y = 0; y < *h; ++y)
    for (int32_t x = 0; x < *w; ++x)
      for (int32_t c = 0; c < 3; ++c) picture[(size_t(y) * *w + x) * 3 + c] = uint8_t(GetArrayValue(42, x + 1, y + 1, c));
  return picture;
}

// The picture inside a framed image-list entry of fw pixels' width.
std::vector<uint8_t> EntryPicture(const std::vector<uint8_t>& entry, int32_t fw, int32_t w, int32_t h) {
  std::vector<uint8_t> out(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y) * w * 3], &entry[(size_t(y + 1) * fw + 1) * 3], size_t(w) * 3);
  return out;
}

#if !VM_PLUGIN_BUILD
// A full render of a preset on a w x h picture as the whole image: the same
// defaults and preset as a thumbnail gets, through the standalone's full-size
// arrays. The caller keeps the user's arrays 95 and 96 aside and restores the
// context afterwards.
std::vector<uint8_t> FullRender(const FilterContext& saved, int32_t preset, const std::vector<uint8_t>& picture,
                                int32_t w, int32_t h) {
  gContext = saved;
  NoirvaneLoadDefaultValues();
  gRenderingThumbnails = 1;  // the applier writes the value cache only
  NoirvaneApplyBuiltinPreset(preset, 0);
  gRenderingThumbnails = 0;
  if (preset > gCategoryStart[21]) gContext.valueCache[16] = 1;
  AllocArray(kArrayFullSource, w, h, 3, 1);
  AllocArray(kArrayFullResult, w, h, 3, 1);
  std::memcpy(GetArrayPointer(kArrayFullSource), picture.data(), picture.size());
  std::memcpy(GetArrayPointer(kArrayFullResult), picture.data(), picture.size());
  gContext.imageMode = 3, gContext.dialogShown = 0, gContext.zoom = 1;
  gContext.hostImageWidth = w, gContext.hostImageHeight = h;
  InstallPixelAccessors(false);
  SetPixelPlanes(3, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  NoirvaneBeforeRender(&gContext);
  NoirvaneRender(&gContext);
  std::vector<uint8_t> out(picture.size());
  std::memcpy(out.data(), GetArrayPointer(kArrayFullResult), out.size());
  return out;
}

// A fresh render of a preset on a w x h picture in array 41, as the thumbnail
// loop renders one (for the presets whose frame grid only a thumbnail holds
// to the picture's size): what the loop's state may change, this starts anew.
std::vector<uint8_t> FreshThumbnailRender(const FilterContext& saved, int32_t preset,
                                          const std::vector<uint8_t>& picture, int32_t w, int32_t h) {
  gContext = saved;
  FilterContext& c = gContext;
  NoirvaneLoadDefaultValues();
  gRenderingThumbnails = 1;
  NoirvaneApplyBuiltinPreset(preset, 0);
  if (preset > gCategoryStart[21]) c.valueCache[16] = 1;
  AllocArray(41, w, h, 3, 1);
  std::memcpy(GetArrayPointer(41), picture.data(), picture.size());
  c.imageMode = 3, c.zoom = 1;
  c.renderLeft = 0, c.renderTop = 0, c.renderRight = w, c.renderBottom = h;
  c.passWidth = w, c.passHeight = h;
  c.wholeSize[0] = w, c.wholeSize[1] = h;
  c.hostImageWidth = w, c.hostImageHeight = h;
  NoirvaneRender(&c);
  gRenderingThumbnails = 0;
  std::vector<uint8_t> out(picture.size());
  std::memcpy(out.data(), GetArrayPointer(41), out.size());
  FreeArray(41);
  return out;
}
#endif

// ---- lists and combos through real messages ----

TEST_F(NoirvaneBrowserTest, CategoryFilterFillsTheListAndAClickAppliesThePreset) {
  BrowserRun::Run([] {
    ASSERT_GT(gCategoryStart[5], 0) << "the preset names are loaded with the language";
    // Row 7 of the filter is category 4 (Film Grain): its rows, "None" first.
    ChooseComboRow(kNvCategoryFilter, 7);
    EXPECT_EQ(NoirvaneCategoryFromList(), 4);
    ASSERT_EQ(GetItemCount(kNvPresetList), CategorySize(4));
    EXPECT_EQ(ItemText(kNvPresetList, 0), NoirvaneShortenPresetName(NoirvanePresetName(gCategoryStart[4])));
    // A separator row moves on in the direction of the move: 4 -> 5 lands on 6, 6 -> 5 on 4.
    ChooseComboRow(kNvCategoryFilter, 4);
    ChooseComboRow(kNvCategoryFilter, 5);
    EXPECT_EQ(GetControlValue(kNvCategoryFilter), 6);
    ChooseComboRow(kNvCategoryFilter, 5);
    EXPECT_EQ(GetControlValue(kNvCategoryFilter), 4);

    // BW Filter (row 8): the keys to its second row apply that preset to the controls and the preview.
    ChooseComboRow(kNvCategoryFilter, 8);
    ASSERT_EQ(NoirvaneCategoryFromList(), 5);
    const int32_t preset = gCategoryStart[5] + 1;
    const int32_t* row = kNvPresetTable[preset];
    ASSERT_GE(row[0], 1);
    const NvEffectGroup& g = kNvEffectGroups[row[1]];
    const int32_t ctl = g.parameters[0], want = row[3];
    SetControlValue(ctl, want == 0 ? 1 : 0);
    KeyToListItem(1);
    EXPECT_EQ(GetControlValue(kNvPresetList), 1);
    EXPECT_EQ(NoirvanePresetFromListIndex(), preset);
    if (want != kNvPresetKeep) { EXPECT_EQ(GetControlValue(ctl), want) << "control " << ctl; }
    EXPECT_STREQ(gPresetName, NoirvanePresetName(preset));

    // "Show All": every category, the "None" row of Own Presets first.
    ChooseComboRow(kNvCategoryFilter, 0);
    EXPECT_EQ(NoirvaneCategoryFromList(), -1);
    EXPECT_EQ(GetItemCount(kNvPresetList), kNvPresetCount);
    const bool groups = AreThemesActive() && GetWindowsVersion() >= 9;
    // Item groups where the list view has them (Wine's may not).
    if (groups && SendMessageA(Window(kNvPresetList), LVM_ISGROUPVIEWENABLED, 0, 0)) {
      EXPECT_EQ(GetListGroupCount(kNvPresetList), kNvCategoryCount);
    }
    if (!groups) { EXPECT_EQ(GetListGroupCount(kNvPresetList), 0); }
    if (!AreListGroupsShown(kNvPresetList)) {
      // Without group headers one entry reads "None"; the other categories' "None" rows name their category.
      int32_t plainNone = 0;
      for (int32_t item = 0; item < GetItemCount(kNvPresetList); ++item)
        plainNone += ItemText(kNvPresetList, item) == NoirvaneShortenPresetName(NoirvanePresetName(0));
      EXPECT_EQ(plainNone, 1);
      EXPECT_EQ(ItemText(kNvPresetList, gOwnPresetCount + gCategoryStart[5]),
                NoirvaneShortenPresetName(NoirvanePresetName(gCategoryStart[5])).insert(0, std::string(kNvCategoryNames[0][5]) + ": "));
    }
    SelectListItem(gCategoryStart[5] + 1);
    EXPECT_EQ(NoirvanePresetFromListIndex(), gCategoryStart[5] + 1);
  });
}

TEST_F(NoirvaneBrowserTest, PhotographyCombosListTheirCategoryWithSeparators) {
  BrowserRun::Run([] {
    for (int32_t i = 0; i < 12; ++i) {
      const int32_t combo = kNvFirstEasyCombo + i, category = 3 + i;
      int32_t n = 0, inside = 0;
      const int32_t* after = NoirvaneComboSeparators(i, &n);
      for (int32_t k = 0; k < n; ++k) inside += after[k] < CategorySize(category);
      ASSERT_EQ(GetItemCount(combo), CategorySize(category) + inside) << combo;
      EXPECT_EQ(ItemText(combo, 0), NoirvanePresetName(gCategoryStart[category]));
      EXPECT_EQ(ItemText(combo, 1), std::string(46, '-'));
    }
    // BW Filter (combo 172): separators after offsets 0, 3, 15, 18; row 4 is offset 3, row 5 a separator.
    EXPECT_EQ(NoirvaneComboRowPreset(2, 4), gCategoryStart[5] + 3);
    EXPECT_EQ(NoirvaneComboRowPreset(2, 5), -1);
    EXPECT_EQ(NoirvaneComboRowPreset(2, 6), gCategoryStart[5] + 4);
    ChooseComboRow(172, 2);
    const int32_t* row = kNvPresetTable[gCategoryStart[5] + 1];
    const int32_t ctl = kNvEffectGroups[row[1]].parameters[0];
    if (row[3] != kNvPresetKeep) { EXPECT_EQ(GetControlValue(ctl), row[3]); }
    // Landing on a separator from above moves on to the next preset.
    ChooseComboRow(172, 4);
    ChooseComboRow(172, 5);
    EXPECT_EQ(GetControlValue(172), 6);
  });
}

// ---- small rules ----

TEST_F(NoirvaneBrowserTest, ListRowsGroupRowsNamesAndTimings) {
  // Category filter rows to categories; separators give their neighbour's.
  const struct {
    int32_t row, category;
  } rows[] = {{0, -1}, {1, -1}, {2, 0}, {4, 2}, {5, 2}, {6, 3}, {17, 14}, {18, 14}, {19, 15}, {25, 21}};
  AllocParameterBlock();
  for (const auto& r : rows) {
    gContext.valueCache[kNvCategoryFilter] = r.row;
    EXPECT_EQ(NoirvaneCategoryFromList(), r.category) << r.row;
  }
  // Effect-group rows of list 303 and back, for every group that has a row.
  const int32_t groupRows[][2] = {{0, 0}, {6, 6}, {7, 8}, {9, 10}, {11, 12}, {16, 17}, {18, 19}, {23, 24}, {24, 26},
                                  {26, 28}};
  for (const auto& gr : groupRows) {
    EXPECT_EQ(NoirvaneSkipListSeparators(gr[0], 1), gr[1]) << gr[0];
    EXPECT_EQ(NoirvaneSkipListSeparators(gr[1], 0), gr[0]) << gr[1];
  }
  // Names cut by the view bits of 313: 50 characters in the smallest view.
  const std::string fifty(50, 'x');
  gContext.valueCache[kNvPresetMenuButton] = 128 | 1;
  EXPECT_EQ(NoirvaneShortenPresetName(fifty.c_str()), "xxxxxxxx...");
  gContext.valueCache[kNvPresetMenuButton] = 8;
  EXPECT_EQ(NoirvaneShortenPresetName(fifty.c_str()), std::string(40, 'x') + "...");
  EXPECT_EQ(NoirvaneShortenPresetName("Short"), "Short");
  EXPECT_EQ(NoirvaneThumbnailTiming(13780, 689), "20 ms/thumb\n13.780 s for 689 thumbs");
  EXPECT_EQ(NoirvaneThumbnailTiming(0, 0), "0 ms/thumb\n0.000 s for 0 thumbs");
  // Sizes by view, classic and themed.
  EXPECT_EQ(NoirvaneThumbnailSizeOfView(0, false), 210);
  EXPECT_EQ(NoirvaneThumbnailSizeOfView(4, false), 44);
  EXPECT_EQ(NoirvaneThumbnailSizeOfView(2, true), 86);
}

TEST_F(NoirvaneBrowserTest, FramesSamplesAndTheHueBar) {
  // The frame: light outer line, two darker inner lines, the picture at (1, 1).
  ASSERT_EQ(AllocArray(41, 6, 6, 3, 1), 1);
  FillArray(41, 7);
  NoirvaneFrameThumbnail(42, 41, 10, 10);
  const struct {
    int32_t x, y, v;
  } frame[] = {{0, 0, 241}, {9, 5, 241}, {5, 9, 241}, {8, 5, 218}, {5, 8, 218}, {7, 3, 185}, {3, 7, 185},
               {1, 1, 7},   {6, 6, 7},   {0, 8, 241}, {8, 8, 218}};
  for (const auto& f : frame) EXPECT_EQ(GetArrayValue(42, f.x, f.y, 1), f.v) << f.x << "," << f.y;

  // Samples of a 44-pixel view: 40 x 40 pictures framed to 44 x 44.
  NoirvaneBuildSamples(44);
  for (int32_t slot = 43; slot <= 47; ++slot) EXPECT_EQ(GetArrayDim(slot, 0), 44) << slot;
  EXPECT_EQ(GetArrayValue(43, 20, 20, 0), 128);
  EXPECT_EQ(GetArrayValue(44, 1 + 5, 1 + 5, 0), 255);   // both below 10
  EXPECT_EQ(GetArrayValue(44, 1 + 15, 1 + 5, 0), 0);
  EXPECT_EQ(GetArrayValue(45, 1 + 20, 9, 0), 20 * 255 / 40);
  EXPECT_EQ(GetArrayValue(46, 1 + 0, 1 + 0, 0), 255);   // hue 0, full saturation: red
  EXPECT_EQ(GetArrayValue(46, 1 + 0, 1 + 0, 2), 0);
  EXPECT_EQ(GetArrayValue(47, 1 + 10, 1 + 20, 0), 0);   // between the bands: black
  // A hole of the upper band (x = 6: (2 + 6) mod 8 < 4) and the film between holes (x = 2).
  EXPECT_EQ(GetArrayValue(47, 1 + 6, 1 + 3, 0), 0);
  EXPECT_EQ(GetArrayValue(47, 1 + 2, 1 + 3, 0), 255);

  // Hue bar of a range that wraps: the line on row b + 8 in two pieces.
  const uint32_t mark = 0x0000FF, back = 0xC0C0C0;
  const std::vector<uint32_t> px = NoirvaneHueBarPixels(100, 20, 6, 80, 20, mark, back);
  auto at = [&](int32_t x, int32_t y) { return px[size_t(y) * 100 + x]; };
  for (int32_t x : {0, 20, 80, 99}) EXPECT_EQ(at(x, 14), mark) << x;
  for (int32_t x : {21, 50, 79}) EXPECT_EQ(at(x, 14), back) << x;
  EXPECT_EQ(at(80, 0), 0u);  // every second pixel of the range's columns in the band is black
  EXPECT_NE(at(80, 1), 0u);
  EXPECT_EQ(at(80, 7), mark);  // the tip of the marker
  EXPECT_EQ(at(76, 11), mark);  // its widest row, 9 pixels
  EXPECT_EQ(at(75, 11), back);
  const std::vector<uint32_t> plain = NoirvaneHueBarPixels(100, 20, 6, 20, 80, mark, back);
  EXPECT_EQ(plain[14 * 100 + 50], mark);
  EXPECT_EQ(plain[14 * 100 + 10], back);
}

// ---- effect menus and pages ----

TEST_F(NoirvaneBrowserTest, EffectMenusListTheirGroupsPresets) {
  BrowserRun::Run([] {
    auto sheet = [](int32_t ctl, int32_t v) {
      const int32_t old = SetControlValue(ctl, v);
      FireEvent(ctl, EventChange, old);
    };
    sheet(kNvModeCombo, NvAdvancedPlusMode);
    // The grain group: "None", then the film-maker submenus; names go by maker.
    sheet(kNvGroupList, NoirvaneSkipListSeparators(22, 1));
    ASSERT_EQ(NoirvaneCurrentEffectGroup(NvAdvancedPlusMode, 164), 22);
    int32_t group = -1, first = -1;
    std::vector<NvMenuEntry> e = NoirvaneEffectMenuEntries(164, &group, &first);
    EXPECT_EQ(first, 4);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0].id, 901);
    const char* heads[] = {"Generic", "Agfa", "Fuji", "Ilford", "Kodak", "Polaroid", "Other"};
    int32_t listed = 0;
    for (const NvMenuEntry& m : e) {
      if (m.id < 0 || m.id >= kNvPresetCount) continue;
      ++listed;
      const char* name = NoirvanePresetName(m.id);
      const bool grain = std::strstr(name, "Grain") || std::strstr(name, "korn") || std::strstr(name, "Korn");
      if (grain) { EXPECT_EQ(m.submenu, 0) << name; }
      else if (std::strstr(name, "Ilford")) { EXPECT_EQ(m.submenu, 3) << name; }
      else if (std::strstr(name, "Koda")) { EXPECT_EQ(m.submenu, 4) << name; }
      EXPECT_EQ(NoirvaneCategoryOfPreset(m.id), 4);
      ASSERT_GE(m.submenu, 0);
      EXPECT_STRNE(heads[m.submenu], "") << name;
    }
    EXPECT_EQ(listed, CategorySize(4) - 1);

    // The RGB curve pages: only presets that set exactly groups 14, 15 and 16.
    sheet(kNvGroupList, NoirvaneSkipListSeparators(14, 1));
    e = NoirvaneEffectMenuEntries(160, &group, &first);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[0].id, 999);
    int32_t rgb = 0;
    for (const NvMenuEntry& m : e) {
      if (m.id < 0 || m.id >= kNvPresetCount) continue;
      const int32_t* row = kNvPresetTable[m.id];
      EXPECT_EQ(row[0], 3) << m.text;
      ++rgb;
    }
    // Every such row of the table and nothing else; the Vintage Toning curve looks are such rows.
    EXPECT_GE(rgb, 8);
    int32_t want = 0;
    for (int32_t r = 0; r < kNvPresetCount; ++r) {
      const int32_t* row = kNvPresetTable[r];
      if (row[0] != 3) continue;
      const int32_t second = 1 + 2 + row[2], third = second + 2 + row[second + 1];
      want += row[1] == 14 && row[second] == 15 && row[third] == 16;
    }
    EXPECT_EQ(rgb, want);

    // Choosing from the vignette menu (Advanced+, group 20) applies the preset and keeps the others.
    sheet(kNvGroupList, NoirvaneSkipListSeparators(20, 1));
    e = NoirvaneEffectMenuEntries(163, &group, &first);
    ASSERT_EQ(first, 13);
    const int32_t preset = gCategoryStart[13] + 1;
    SetControlValue(21, 40);  // paper, another group
    NoirvaneApplyEffectChoice(163, group, preset, first);
    const int32_t* row = kNvPresetTable[preset];
    ASSERT_EQ(row[1], 20);
    for (int32_t i = 0; i < row[2]; ++i)
      if (row[3 + i] != kNvPresetKeep) { EXPECT_EQ(GetControlValue(kNvEffectGroups[20].parameters[i]), row[3 + i]) << i; }
    EXPECT_EQ(GetControlValue(21), 40) << "an effect menu combines";

    // The brush page: "None", and in the standalone build the brush-mask files.
    sheet(kNvGroupList, NoirvaneSkipListSeparators(24, 1));
    e = NoirvaneEffectMenuEntries(162, &group, &first);
    ASSERT_EQ(group, 24);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0].id, 999);
#if VM_PLUGIN_BUILD
    EXPECT_EQ(e.size(), 1u);
#else
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].id, 1002);
    EXPECT_EQ(e[2].text, "Open Brush Mask...");
    EXPECT_EQ(e[3].id, 1003);
    EXPECT_EQ(e[3].grey, GetArrayPointer(kArrayFullSource) == nullptr);
    // Save without a brush mask goes to the shell, which says so.
    FreeArray(90);
    gBoxes.clear();
    SetControlValue(kNvMaskPages, 0);
    NoirvaneApplyEffectChoice(162, group, 1003, first);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Please create a brush mask first.");
    gBoxes.clear();
#endif
  });
}

// Every effect menu a menu button can open, in every mode that shows the
// buttons, offers presets; the groups without presets of their own offer the
// entry that resets them.
TEST_F(NoirvaneBrowserTest, EveryEffectMenuListsPresets) {
  BrowserRun::Run([] {
    auto presets = [](int32_t button, int32_t* group) {
      int32_t first = -1, listed = 0, none = 0;
      for (const NvMenuEntry& m : NoirvaneEffectMenuEntries(button, group, &first)) {
        listed += m.id >= 0 && m.id < kNvPresetCount;
        none += m.id == 999;
      }
      return std::make_pair(listed, none);
    };
    // The menu button of each page of tab 310.
    const int32_t kButton[6] = {-1, 163, 161, 160, 164, 162};
    auto check = [&](int32_t mode, int32_t button, const char* where) -> int32_t {
      int32_t group = -1;
      const auto [listed, none] = presets(button, &group);
      EXPECT_GE(group, 0) << "mode " << mode << " " << where;
      const bool ownPresets = group != 8 && group != 24 && group != 26;
      if (ownPresets) { EXPECT_GT(listed, 0) << "mode " << mode << ", group " << group << " " << where; }
      else { EXPECT_EQ(none, 1) << "mode " << mode << ", group " << group << " " << where; }
      return group;
    };
    // Advanced+: each group of list 303 on page 1, with the button of its home page.
    SetControlValue(kNvModeCombo, NvAdvancedPlusMode);
    int32_t seen = 0;
    for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
      if (g == 10 || g == 17) continue;
      SetControlValue(kNvGroupList, NoirvaneSkipListSeparators(g, 1));
      const NvGroupPage page = NoirvaneEffectGroupPage(g);
      ASSERT_GE(page.tabSheet, 1);
      EXPECT_EQ(check(NvAdvancedPlusMode, kButton[page.tabSheet], "in list 303"), g);
      ++seen;
    }
    EXPECT_EQ(seen, 25);
    // Advanced: each page and sheet that shows a group.
    SetControlValue(kNvModeCombo, NvAdvancedMode);
    for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
      if (g == 10 || g == 17) continue;
      const NvGroupPage page = NoirvaneEffectGroupPage(g);
      SetControlValue(kNvMainTab, page.tabSheet);
      SetControlValue(page.pageControl, page.pageSheet);
      if (page.secondControl >= 0) SetControlValue(page.secondControl, page.secondSheet);
      check(NvAdvancedMode, kButton[page.tabSheet], "on its page");
    }
    // Quick Edit: the tone curve and the three per-colour sheets.
    SetControlValue(kNvModeCombo, NvQuickEditMode);
    EXPECT_EQ(check(NvQuickEditMode, 160, "tone"), 11);
    for (int32_t sheet = 0; sheet < 3; ++sheet) {
      SetControlValue(kNvSelectPages, sheet);
      EXPECT_EQ(check(NvQuickEditMode, 161, "per colour"), 7 + sheet);
    }
    // The contrast menu's "None" resets the per-colour contrast.
    SetControlValue(kNvSelectPages, 1);
    NoirvaneEnsurePresetArrays();
    SetArrayValue(kNvSelectiveArray, 2, 1, 0, 40);
    SetControlValue(kNvEffectGroups[8].parameters[2], 40);
    NoirvaneApplyEffectChoice(161, 8, 999, -1);
    EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 2, 1, 0), 0);
    EXPECT_EQ(GetControlValue(kNvEffectGroups[8].parameters[2]), 0);
    // The next dialogs of this process start as the others expect.
    SetControlValue(kNvSelectPages, 0);
    SetControlValue(kNvMainTab, 0);
    SetControlValue(kNvModeCombo, NvAdvancedMode);
  });
}

TEST_F(NoirvaneBrowserTest, AdvancedPlusMovesOneGroupOntoPageOne) {
  BrowserRun::Run([] {
    const int32_t old = SetControlValue(kNvModeCombo, NvAdvancedPlusMode);
    FireEvent(kNvModeCombo, EventChange, old);
    NoirvaneShowEffectGroup(14, 1);
    EXPECT_EQ(GetControlValue(kNvMainTab), 1);
    EXPECT_EQ(GetControlValue(kNvGroupList), NoirvaneSkipListSeparators(14, 1));
    for (int32_t ctl : {245, 246, 247, 248, 250, 359, 100, 169, 249, 370}) {
      EXPECT_EQ(GetControlTab(ctl, 0), kNvMainTab) << ctl;
      EXPECT_EQ(GetControlTab(ctl, 1), 1) << ctl;
    }
    EXPECT_EQ(gCurrentCurve, 3);
    EXPECT_TRUE(IsWindowVisible(Window(245)));
    // The next group puts the previous one's controls back home.
    NoirvaneShowEffectGroup(20, 1);
    EXPECT_EQ(GetControlTab(245, 0), GetControlHomeTab(245, 0));
    EXPECT_EQ(GetControlTab(28, 0), kNvMainTab);
    EXPECT_EQ(GetControlTab(28, 1), 1);
    EXPECT_TRUE(IsWindowVisible(Window(28)));
    // Mode 3 shows a group's own page: group 1 is on page 1 with sheet 0 of 354, as group 0.
    const int32_t plus = SetControlValue(kNvModeCombo, NvAdvancedMode);
    FireEvent(kNvModeCombo, EventChange, plus);
    NoirvaneRestoreHomeLayout();
    NoirvaneShowEffectGroup(1, 1);
    EXPECT_EQ(GetControlValue(kNvMainTab), 1);
    EXPECT_EQ(GetControlValue(kNvFx1Pages), 0);
    EXPECT_EQ(NoirvaneCurrentEffectGroup(NvAdvancedMode, -1), 0);
#if !VM_PLUGIN_BUILD
    NoirvaneShowEffectGroup(20, 1);
    Shoot("effect_page_vignette");
#endif
  });
}

TEST_F(NoirvaneBrowserTest, OneGroupPresetsShowTheirPanelUnderTheList) {
  BrowserRun::Run([] {
    // A preset that sets the paper group alone.
    int32_t paper = -1;
    for (int32_t r = 0; r < kNvPresetCount && paper < 0; ++r)
      if (kNvPresetTable[r][0] == 1 && kNvPresetTable[r][1] == 21) paper = r;
    ASSERT_GE(paper, 0);
    const int32_t tabBottom = GetControlPosition(kNvMainTab, 1) + GetControlPosition(kNvMainTab, 3);
    const int32_t listY = GetControlPosition(kNvPresetList, 1);
    const int32_t room = tabBottom - 3 - listY;
    const int32_t panel[] = {21, 23, 41};  // the paper group's three panel controls
    gThumbnailSize = 40;
    NoirvaneShowPresetGroupPanel(paper);
    EXPECT_EQ(gCurrentGroupPanel, 21);
    for (int32_t ctl : panel) {
      EXPECT_EQ(GetControlTab(ctl, 0), kNvMainTab) << ctl;
      EXPECT_EQ(GetControlTab(ctl, 1), 0) << ctl;
      EXPECT_GT(GetControlPosition(ctl, 1), listY) << ctl;
      EXPECT_LT(GetControlPosition(ctl, 1), tabBottom) << ctl;
    }
    EXPECT_LT(GetControlPosition(kNvPresetList, 3), room);
    // Back to the plain list: the controls go home, the list takes the room.
    NoirvaneShowPresetGroupPanel(-1);
    EXPECT_EQ(gCurrentGroupPanel, -2);
    EXPECT_EQ(GetControlTab(21, 0), GetControlHomeTab(21, 0));
    EXPECT_EQ(GetControlPosition(21, 1), GetControlHomePosition(21, 1));
    EXPECT_EQ(GetControlPosition(kNvPresetList, 3), room);
    // A panel that leaves no room for a row of thumbnails gives way to the fade block.
    gThumbnailSize = 4000;
    NoirvaneShowPresetGroupPanel(paper);
    EXPECT_EQ(gCurrentGroupPanel, -1);
    EXPECT_EQ(GetControlTab(101, 0), kNvMainTab);
    EXPECT_EQ(GetControlTab(101, 1), 0);
    NoirvaneShowPresetGroupPanel(-1);
    EXPECT_EQ(GetControlTab(101, 0), GetControlHomeTab(101, 0));

    // The side panel collapsed: tab 310 on its first page reaches to 5 units above OK.
    SetControlValue(kNvMainTab, 0);
    SetControlValue(325, 1);
    NoirvaneLayoutPanels(0, 0);
    EXPECT_EQ(GetControlPosition(kNvMainTab, 3), GetControlPosition(399, 1) - GetControlPosition(kNvMainTab, 1) - 5);
    SetControlValue(325, 0);
    NoirvaneLayoutPanels(0, 0);
    EXPECT_EQ(GetControlPosition(kNvMainTab, 3), GetControlPosition(399, 1) - GetControlPosition(kNvSideTab, 3) -
                                                     GetControlPosition(kNvMainTab, 1) - 8);
  });
}

// The thumbnails in either build (the plug-in's come from the host's image):
// the picture of the user's image is the image reduced, as OpenCV reduces it;
// the rendered thumbnails are black and white; and on the sample images the
// "None" rows of the grey sample are flat grey 128.
TEST_F(NoirvaneBrowserTest, ThumbnailsShowTheReducedImageAndTheGreySamples) {
  // A 32-bit standalone build cannot load the library that reduces the image.
  if (!kImagingLibraryLoads) GTEST_SKIP() << "no imaging library in this build";
  SetCpuCountOverride(3);
  ASSERT_TRUE(SetUpDialogImage(Host(), kNvGradientW, kNvGradientH, [](int32_t x, int32_t y, int32_t rgb[3]) {
    rgb[0] = x * 255 / (kNvGradientW - 1), rgb[1] = y * 255 / (kNvGradientH - 1);
    rgb[2] = (x + y) * 255 / (kNvGradientW + kNvGradientH - 2);
  }));
  gNvThumbnailsAtStart = 1;
  BrowserRun::Run([] {
    gNvThumbnailsAtStart = 0;
    // The dialog rendered the thumbnails of the user's image by itself at the start.
    auto expectBlackAndWhite = [](int32_t row, int32_t w, int32_t h, const char* when) {
      int32_t fw = 0, fh = 0;
      const std::vector<uint8_t> entry = ImageListEntry(0, row, &fw, &fh);
      ASSERT_EQ(fw, w + 4) << when;
      const std::vector<uint8_t> inner = EntryPicture(entry, fw, w, h);
      int32_t coloured = 0, levels = 0;
      std::vector<bool> seen(256, false);
      for (size_t i = 0; i < inner.size(); i += 3) {
        coloured += std::abs(inner[i] - inner[i + 1]) > 1 || std::abs(inner[i + 1] - inner[i + 2]) > 1;
        if (!seen[inner[i]]) seen[inner[i]] = true, ++levels;
      }
      EXPECT_EQ(coloured, 0) << when << ", row " << row;
      EXPECT_GT(levels, 20) << when << ", row " << row << ": the gradient's tones";
    };
    ASSERT_NE(GetImageList(0), nullptr) << "no thumbnails after the dialog came up";
    {
      int32_t w = 0, h = 0;
      FramedPicture(&w, &h);
      for (int32_t c : {1, 4, 12}) expectBlackAndWhite(gCategoryStart[c], w, h, "at the start");
    }
    // Rebuilt at 100 %, where the preview shows a part of the image: the
    // thumbnail's own fetch of the whole image must not mix with the preview's.
    const int32_t old = SetControlValue(kNvZoomList, 11);
    FireEvent(kNvZoomList, EventChange, old);
    ASSERT_EQ(gContext.zoom, 1);
    // As after another image was opened: the tonal look's table is built again
    // inside the first thumbnail's render, from a count of the whole image.
    FreeArray(77);
    FreeArray(5);
    gSampleThumbnails = 0;
    NoirvaneRenderThumbnails(kNvPresetList, kNvReducedW + 4, kNvReducedW + 4, 3, 0, 0);
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> picture = FramedPicture(&w, &h);
    ASSERT_EQ(w, kNvReducedW);
    ASSERT_EQ(h, kNvReducedH);
    int32_t worst = 0, worstAt = -1;
    int64_t sum = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
      const int32_t d = std::abs(int32_t(picture[i]) - int32_t(kNvReducedGradient[i]));
      sum += d;
      if (d > worst) worst = d, worstAt = int32_t(i);
    }
    // A smooth gradient: sampling and averaging differ by a level or two.
    EXPECT_LE(worst, 6) << "at pixel " << worstAt / 3 % w << "," << worstAt / 3 / w << " channel " << worstAt % 3;
    // (Sampling takes the first pixel of each cell where averaging takes its middle.)
    EXPECT_LE(double(sum) / double(picture.size()), 3.0);
    // The "None" row of a category renders the picture with the defaults: black and white.
    for (int32_t c : {1, 4, 12}) expectBlackAndWhite(gCategoryStart[c], w, h, "at 64 pixels");

    gSampleThumbnails = 1;
    NoirvaneRenderThumbnails(kNvPresetList, 44, 44, 4, 0, 0);
    int32_t checked = 0;
    for (int32_t c = 0; c < kNvCategoryCount; ++c) {
      const int32_t row = gCategoryStart[c];
      if (NoirvaneSampleOfRow(row) != 43 || c == 3) continue;
      int32_t fw = 0, fh = 0;
      const std::vector<uint8_t> entry = ImageListEntry(1, row, &fw, &fh);
      ASSERT_EQ(fw, 44);
      const std::vector<uint8_t> inner = EntryPicture(entry, fw, 40, 40);
      int32_t off = 0;
      for (uint8_t v : inner) off += v != 128;
      EXPECT_EQ(off, 0) << "the None row of category " << c;
      ++checked;
    }
    EXPECT_GE(checked, 8);
  });
  gNvThumbnailsAtStart = 0;
}

#if !VM_PLUGIN_BUILD
// The thumbnails of the user's image against full renders of the same preset
// on the same picture (fresh thumbnail renders where a thumbnail holds the
// frame grid), and every preset (but the "None" rows) changing it.
TEST_F(NoirvaneBrowserTest, ThumbnailsEqualFullRendersAndEveryPresetChangesTheImage) {
  SetCpuCountOverride(3);
  BrowserRun::Run([] {
    gSampleThumbnails = 0;
    constexpr int32_t kSize = 64;
    NoirvaneRenderThumbnails(kNvPresetList, kSize, kSize, 3, 0, 0);
    ASSERT_NE(GetImageList(0), nullptr);
    ASSERT_EQ(ImageList_GetImageCount(GetImageList(0)), kNvPresetCount);
    ASSERT_NE(GetArrayPointer(42), nullptr);
    const int32_t fw = GetArrayDim(42, 0), fh = GetArrayDim(42, 1);
    int32_t w = 0, h = 0;
    // The picture inside the frame is what every thumbnail renders.
    const std::vector<uint8_t> picture = FramedPicture(&w, &h);
    ASSERT_EQ(w, kSize - 4);  // the landscape is wider than tall

    const FilterContext saved = gContext;
    SwapArrays(kArrayFullSource, 85);
    SwapArrays(kArrayFullResult, 86);
    auto fullRender = [&](int32_t preset) { return FullRender(saved, preset, picture, w, h); };
    // Thumbnails hold a frame's edge grid to the picture's size where the
    // picture is too small for the grid (the render's thumbnail rule); a full
    // render of so small a picture keeps the finer grid.
    auto edgeGridHeld = [&] {
      auto v = [](int32_t ctl) { return gContext.valueCache[ctl]; };
      const bool edges = v(264) || v(271) || v(272);
      const bool shaped = v(283) != 0 && (v(281) > 10 || edges) && (v(66) || v(69) || v(65));
      const int32_t cell = std::max(1, v(273) * std::min(w, h) / 500);
      return shaped && edges && w * 10 / cell > w && h * 10 / cell > h;
    };
    auto inside = [&](const std::vector<uint8_t>& entry) { return EntryPicture(entry, fw, w, h); };
    int32_t pw = 0, ph = 0;
    const std::vector<uint8_t> plainThumb = inside(ImageListEntry(0, 0, &pw, &ph));
    int32_t compared = 0, unchanged = 0, differing = 0, held = 0;
    std::string firstDiffering, firstUnchanged;
    for (int32_t r = 0; r < kNvPresetCount; ++r) {
      int32_t ew = 0, eh = 0;
      const std::vector<uint8_t> entry = ImageListEntry(0, r, &ew, &eh);
      ASSERT_EQ(ew, fw);
      ASSERT_EQ(eh, fh);
      const std::vector<uint8_t> thumb = inside(entry), full = fullRender(r);
      const bool noneRow = r == gCategoryStart[NoirvaneCategoryOfPreset(r)];
      // A colour key of a colour the landscape lacks keeps nothing: it may leave the picture grey.
      const bool colorkey = NoirvaneCategoryOfPreset(r) == 16;
      if (!noneRow && !colorkey && thumb == plainThumb) {
        ++unchanged;
        if (firstUnchanged.empty()) firstUnchanged = std::to_string(r) + " " + NoirvanePresetName(r);
      }
      const bool gridHeld = edgeGridHeld();
      held += gridHeld;
      ++compared;
      if (thumb != (gridHeld ? FreshThumbnailRender(saved, r, picture, w, h) : full)) {
        ++differing;
        if (firstDiffering.empty()) firstDiffering = std::to_string(r) + " " + NoirvanePresetName(r);
      }
    }
    SwapArrays(kArrayFullSource, 85);
    SwapArrays(kArrayFullResult, 86);
    gContext = saved;
    EXPECT_EQ(compared, kNvPresetCount);
    EXPECT_LT(held, 30) << "the presets whose frame grid a thumbnail holds";
    EXPECT_EQ(differing, 0) << "first: " << firstDiffering;
    // Without the imaging library (a 32-bit standalone build) the picture is
    // the flat stand-in, which a plain conversion leaves as it is.
    if (kImagingLibraryLoads) EXPECT_EQ(unchanged, 0) << "first: " << firstUnchanged;
  });
}

// The dialog comes up on "Show All" and renders the thumbnails by itself:
// every entry the list shows has its thumbnail drawn on screen, and that
// thumbnail is a full render of its preset at that size.
TEST_F(NoirvaneBrowserTest, ShowAllShowsEveryVisibleEntryWithItsThumbnail) {
  SetCpuCountOverride(3);
  gNvThumbnailsAtStart = 1;
  BrowserRun::Run([] {
    gNvThumbnailsAtStart = 0;
    ASSERT_EQ(NoirvaneCategoryFromList(), -1) << "the list starts on Show All";
    ASSERT_EQ(gSampleThumbnails, 0) << "the view options at creation: thumbnails of the user's image";
    HIMAGELIST images = GetImageList(0);
    ASSERT_NE(images, nullptr) << "no thumbnails after the dialog came up";
    ASSERT_EQ(ImageList_GetImageCount(images), kNvPresetCount);
    HWND list = Window(kNvPresetList);
    ASSERT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0)), images);

    // What the list shows, as the screen has it.
    Repaint();
    RECT client{};
    GetClientRect(list, &client);
    const int32_t cw = client.right, ch = client.bottom;
    std::vector<uint8_t> shown(size_t(cw) * ch * 3);
    {
      HDC dc = GetDC(list);
      for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) {
          const COLORREF c = GetPixel(dc, x, y);
          uint8_t* p = &shown[(size_t(y) * cw + x) * 3];
          p[0] = GetRValue(c), p[1] = GetGValue(c), p[2] = GetBValue(c);
        }
      ReleaseDC(list, dc);
    }
    // Where an entry of fw x fh sits inside an item's icon rectangle (-1 nowhere).
    auto drawnAt = [&](const std::vector<uint8_t>& entry, int32_t fw, int32_t fh, const RECT& icon) {
      for (int32_t oy = std::max<int32_t>(icon.top, 0); oy + fh <= std::min<int32_t>(icon.bottom, ch); ++oy)
        for (int32_t ox = std::max<int32_t>(icon.left, 0); ox + fw <= std::min<int32_t>(icon.right, cw); ++ox) {
          bool same = true;
          for (int32_t y = 0; y < fh && same; ++y)
            same = std::memcmp(&shown[(size_t(oy + y) * cw + ox) * 3], &entry[size_t(y) * fw * 3], size_t(fw) * 3) == 0;
          if (same) return ox;
        }
      return -1;
    };

    int32_t w = 0, h = 0;
    const std::vector<uint8_t> picture = FramedPicture(&w, &h);
    const FilterContext saved = gContext;
    SwapArrays(kArrayFullSource, 85);
    SwapArrays(kArrayFullResult, 86);
    int32_t visible = 0;
    for (int32_t item = 0, n = GetItemCount(kNvPresetList); item < n; ++item) {
      RECT icon{};
      icon.left = LVIR_ICON;
      if (!SendMessageA(list, LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&icon))) continue;
      if (icon.bottom > ch || icon.top < 0 || icon.right > cw) continue;  // not wholly in view
      ++visible;
      // Show All without own presets: item i is built-in row i.
      LVITEMA it{};
      it.mask = LVIF_IMAGE;
      it.iItem = item;
      SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
      EXPECT_EQ(it.iImage, item);
      int32_t fw = 0, fh = 0;
      const std::vector<uint8_t> entry = ImageListEntry(0, item, &fw, &fh);
      ASSERT_EQ(fw, w + 4);
      EXPECT_GE(drawnAt(entry, fw, fh, icon), 0) << "item " << item << " shows no thumbnail";
      EXPECT_TRUE(EntryPicture(entry, fw, w, h) == FullRender(saved, item, picture, w, h))
          << "item " << item << " " << NoirvanePresetName(item);
    }
    SwapArrays(kArrayFullSource, 85);
    SwapArrays(kArrayFullResult, 86);
    gContext = saved;
    EXPECT_GE(visible, 4);
    Shoot("browser_show_all");

    // Another image opened (the shell's refresh command 10): the thumbnails follow it.
    // The 32-bit build cannot load the library that draws them.
    if (!kImagingLibraryLoads) return;
    int32_t fw = 0, fh = 0;
    const std::vector<uint8_t> before = ImageListEntry(0, 0, &fw, &fh);
    auto* image = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
    ASSERT_NE(image, nullptr);
    const int64_t bytes = int64_t(GetArrayDim(kArrayFullSource, 0)) * GetArrayDim(kArrayFullSource, 1) * 3;
    for (int64_t i = 0; i < bytes; ++i) image[i] = uint8_t(255 - image[i]);
    FireEvent(10, EventRefresh, 0);
    const std::vector<uint8_t> after = ImageListEntry(0, 0, &fw, &fh);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    // The frame's corner stays, the picture's middle is the negative now.
    const size_t middle = (size_t(fh / 2) * fw + fw / 2) * 3;
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NEAR(int32_t(after[middle]), 255 - int32_t(before[middle]), 2);
  });
  gNvThumbnailsAtStart = 0;
}

TEST_F(NoirvaneBrowserTest, SampleThumbnailsAndAScreenshotOfTheBrowser) {
  SetCpuCountOverride(3);
  BrowserRun::Run([] {
    gSampleThumbnails = 1;
    // The list is filled again once its thumbnails are in: the row the user chose stays chosen.
    SelectListItem(0);
    std::vector<int32_t> cacheBefore(gContext.valueCache, gContext.valueCache + kNvSettingControls);
    std::vector<int32_t> tablesBefore;
    for (int32_t slot : {19, 21, 70})
      for (int32_t i = 0; i < GetArrayDim(slot, 0) * GetArrayDim(slot, 1) * GetArrayDim(slot, 2); ++i)
        tablesBefore.push_back(static_cast<const int32_t*>(GetArrayPointer(slot))[i]);
    NoirvaneRenderThumbnails(kNvPresetList, 44, 44, 4, 0, 0);
    EXPECT_EQ(SendMessageA(Window(kNvPresetList), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED | LVNI_SELECTED), 0);
    // The film category's "None" row shows the film strip itself, unrendered.
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> film = ImageListEntry(1, gCategoryStart[3], &w, &h);
    ASSERT_EQ(w, 44);
    for (int32_t x = 1; x < 41; ++x) EXPECT_EQ(film[(size_t(1 + 20) * w + x) * 3], GetArrayValue(47, x, 21, 0)) << x;
    // The samples of the last view only are kept: another view builds them again at its size.
    NoirvaneRenderThumbnails(kNvPresetList, 63, 63, 3, 0, 0);
    EXPECT_EQ(GetArrayDim(43, 0), 63);
    // The user's settings and tables come back after the loop, and the preview renders them again (grey).
    EXPECT_EQ(gRenderingThumbnails, 0);
    EXPECT_EQ(cacheBefore, std::vector<int32_t>(gContext.valueCache, gContext.valueCache + kNvSettingControls));
    std::vector<int32_t> tablesAfter;
    for (int32_t slot : {19, 21, 70})
      for (int32_t i = 0; i < GetArrayDim(slot, 0) * GetArrayDim(slot, 1) * GetArrayDim(slot, 2); ++i)
        tablesAfter.push_back(static_cast<const int32_t*>(GetArrayPointer(slot))[i]);
    EXPECT_TRUE(tablesBefore == tablesAfter);
    const int32_t pw = GetArrayDim(kArrayPreviewResult, 0), ph = GetArrayDim(kArrayPreviewResult, 1);
    ASSERT_GT(pw, 10);
    int32_t coloured = 0;
    for (int32_t y = 0; y < ph; y += 7)
      for (int32_t x = 0; x < pw; x += 7)
        coloured += std::abs(GetArrayValue(kArrayPreviewResult, x, y, 0) - GetArrayValue(kArrayPreviewResult, x, y, 1)) > 2;
    EXPECT_EQ(coloured, 0);

    // The browser on the user's image with thumbnails of view 2, for a person to look at.
    gSampleThumbnails = 0;
    SetControlValue(kNvPresetMenuButton, 1 | 32 | 0x100);
    NoirvaneSetThumbnailSize(0, 2);
    NoirvaneRenderThumbnails(kNvPresetList, gThumbnailSize, gThumbnailSize, 2, 0, 0);
    const int32_t old = SetControlValue(kNvCategoryFilter, 8);
    FireEvent(kNvCategoryFilter, EventChange, old);
    Shoot("browser_thumbnails");
  });
}
#endif

}  // namespace

// Skins: the palette table, defaults, metrics and fonts by resolution, colour
// adjustment, the skin file (round trip, old header, damaged and out-of-range
// files), and a dialog in every kind of look: replacement windows that keep
// their records, values drawn where they are, and screenshots of the looks
// with the curve editor, histogram and navigator.
#include "ControlsTestSupport.h"
#include "WidgetTestSupport.h"
#include "Screenshot.h"
#include "framework/PixelAccess.h"
#include "framework/canvas/Canvas.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

class SkinPaletteTest : public RecordControlsTest {
 protected:
  void TearDown() override {
    SetScreenDpiOverride(0);
    SetSkinFilePathOverride(nullptr);
    RecordControlsTest::TearDown();
  }
};

TEST_F(SkinPaletteTest, TableRowsOverTheDefaults) {
  SetScreenDpiOverride(96);
  struct Case {
    int palette;
    int32_t SkinPalette::*field;
    int32_t want;
  } cases[] = {
      {1, &SkinPalette::previewBackground, 0x7F7F7F}, {1, &SkinPalette::edgeStyle, 1},
      {1, &SkinPalette::comboSeparator, 1},          {2, &SkinPalette::dialogBackground, 0x393939},
      {4, &SkinPalette::comboGlyph, 0},               {11, &SkinPalette::insetShadow, 1},
      {11, &SkinPalette::shadowDelta, -0x141414},     {12, &SkinPalette::lightDelta, -0x030303},
      {14, &SkinPalette::roundThumbGradient, 1},      {14, &SkinPalette::trackColour, 0xAB8565},
      {15, &SkinPalette::checkBoxFace, 0xFF9943},     {15, &SkinPalette::thumbRim, 0x707070},
      {15, &SkinPalette::darkSkin, 0},                {14, &SkinPalette::darkSkin, 1},
      {3, &SkinPalette::editBackground, 0xFFFFFF},    {1, &SkinPalette::editBackground, 0x3A3A3A},
      {5, &SkinPalette::roundedCorners, 0},           {7, &SkinPalette::thumbRim, -1},
  };
  for (const Case& c : cases) {
    ApplySkinPalette(c.palette);
    EXPECT_EQ(gSkinPalette.*c.field, c.want) << "palette " << c.palette;
    EXPECT_EQ(gParams->skinPaletteIndex, c.palette);
  }
  // Defaults where a palette leaves a field; gradients off where the table says -1.
  ApplySkinPalette(4);
  EXPECT_EQ(gSkinPalette.gradientA[0], -1);
  EXPECT_EQ(gSkinPalette.gradientAClasses, 15);
  EXPECT_EQ(gSkinPalette.gradientB[0], 0x9A9A9A);
  EXPECT_EQ(gSkinPalette.gradientB[2], -1);
  EXPECT_EQ(gSkinPalette.hover[0], -10);
  EXPECT_EQ(gSkinPalette.focus[2], 10);
  // Fonts by kind: 1-4 Arial, 5-10 Tahoma, 11-12 MS Sans Serif.
  ApplySkinPalette(2);
  EXPECT_STREQ(gSkinPalette.fontFace, "Arial");
  EXPECT_EQ(gSkinPalette.fontHeight, 14);
  ApplySkinPalette(7);
  EXPECT_STREQ(gSkinPalette.fontFace, "Tahoma");
  EXPECT_EQ(gSkinPalette.fontHeight, 13);
  // Out of range: defaults and metrics only.
  ApplySkinPalette(99);
  EXPECT_EQ(gSkinPalette.thumbShape, 1);
  EXPECT_EQ(gSkinPalette.checkSquare, 13);
  EXPECT_EQ(gSkinPalette.tabWidth[5], 43);
}

TEST_F(SkinPaletteTest, MetricsAndFontsFollowTheResolution) {
  SetScreenDpiOverride(144);
  EXPECT_DOUBLE_EQ(GetScreenDpiScale(), 1.5);
  ApplySkinPalette(11);
  EXPECT_STREQ(gSkinPalette.fontFace, "MS Sans Serif");
  EXPECT_EQ(gSkinPalette.fontHeight, 21);
  SetScreenDpiOverride(192);
  EXPECT_NEAR(GetScreenDpiScale(), 1.8333, 1e-3);
  ApplySkinPalette(11);
  EXPECT_STREQ(gSkinPalette.fontFace, "Segoe UI");
  EXPECT_EQ(gSkinPalette.fontHeight, 29);
  EXPECT_EQ(GetSliderThumbWidth(), 22);
  SetScreenDpiOverride(96);
  ApplySkinPalette(1);
  EXPECT_EQ(GetTabHeaderWidth(0, 3), 62);
  EXPECT_EQ(GetTabHeaderWidth(0, 9), 43);
  EXPECT_EQ(GetTabHeaderWidth(0, 1), 70);
  // Hover -10, 10, 30 on 0x808080.
  const COLORREF c = AdjustColour(0x808080, 1);
  EXPECT_EQ(GetRedValue(c), 116);
  EXPECT_EQ(GetGreenValue(c), 140);
  EXPECT_EQ(GetBlueValue(c), 166);
  EXPECT_EQ(AddColourDelta(0xF0F0F0, 0x202020), COLORREF(0xFFFFFF));
  EXPECT_EQ(AddColourDelta(0x101010, -0x202020), COLORREF(0));
}

TEST_F(SkinPaletteTest, SkinFileRoundTripAndBadFiles) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  const std::string path = std::string(folder) + "vm_skin_test.ini";
  SetSkinFilePathOverride(path.c_str());
  ASSERT_EQ(CreateControl(0, ClassComboBox, "a\nb", 0, 0, 50, 50, CBS_DROPDOWNLIST, 0, 0, 3), 1);
  ASSERT_EQ(CreateControl(1, ClassButton, "", 0, 0, 20, 20, 0, 0, 0, 3), 1);
  SetControlValue(0, 7);
  SetControlValue(1, 0x123456);
  ASSERT_EQ(SaveSkinSettings(0, 1), 1);
  {
    std::ifstream f(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Skin1.1\r\n7\r\n1193046\r\n");
  }
  SetControlValue(0, 0);
  SetControlValue(1, 0);
  ASSERT_EQ(LoadSkinSettings(0, 1), 1);
  EXPECT_EQ(GetControlValue(0), 7);
  EXPECT_EQ(GetControlValue(1), 0x123456);

  struct Case {
    const char* text;
    int wantSkin;  // -1: left alone (stays 3)
  } cases[] = {
      {"Skin1.0\r\n6\r\n0\r\n", 7},    {"Skin1.0\n5\n0\n", 5},        {"Skin1.1\r\n16\r\n0\r\n", 16},
      {"Skin1.1\r\n17\r\n0\r\n", -1},  {"Skin1.1\r\n-4\r\n0\r\n", -1}, {"Skin1.1\r\n3x\r\n", -1},
      {"garbage\x01\x02", -1},         {"", -1},                      {"Skin1.1\r\n99999999999999\r\n", -1},
      {"Skin1.0\r\n16\r\n", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << testing::PrintToString(std::string(c.text)));
    std::ofstream(path, std::ios::binary) << c.text;
    SetControlValue(0, 3);
    LoadSkinSettings(0, -1);
    EXPECT_EQ(GetControlValue(0), c.wantSkin < 0 ? 3 : c.wantSkin);
  }
  // A big file is not read past its first bytes; a missing file changes nothing.
  std::ofstream(path, std::ios::binary) << std::string(1 << 20, '7');
  SetControlValue(0, 3);
  EXPECT_EQ(LoadSkinSettings(0, 1), 0);
  EXPECT_EQ(GetControlValue(0), 3);
  DeleteFileA(path.c_str());
  EXPECT_EQ(LoadSkinSettings(0, 1), 0);
  EXPECT_EQ(GetControlValue(0), 3);
}

// ---- a dialog in every look ------------------------------------------------------

namespace {
// The filter dialog's drawing, erase and colour rules for the shared test dialog.
INT_PTR CALLBACK SkinTestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORSTATIC:
      return FilterDialogProc(dialog, message, wParam, lParam);
    case WM_ERASEBKGND:
      return FilterDialogProc(dialog, message, wParam, lParam);
    default:
      return message == WM_INITDIALOG;
  }
}

constexpr int32_t kPoints = 70, kHist = 5, kThumb = 39;
constexpr int32_t kCurve = 20, kHistogram = 21, kNavigator = 22, kTab = 23, kOnSheet0 = 24, kOnSheet1 = 25, kGroupOnSheet = 26;
constexpr int32_t kMenuBar = 27;
int32_t gCounts[7] = {4, 2, 2, 2, 2, 2, 2};
int32_t gSelected = 2;
const int32_t kWork[4] = {72, 74, 75, 76};
const int32_t kTone[6] = {0, 40, 0, 0, 0, 0};
}  // namespace

class SkinDialogTest : public WindowControlsTest {
 protected:
  std::vector<uint8_t> image;

  void SetUp() override {
    WindowControlsTest::SetUp();
    SetScreenDpiOverride(96);
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(SkinTestDialogProc));
    TestProduct::handleEvent = [](FilterContext*, int32_t control, int32_t code, int32_t) -> int32_t {
      if (code != EventDraw) return 0;
      if (control == kCurve)
        DrawCurveEditor(kCurve, kPoints, 0, gCounts, &gSelected, 159, kWork, kTone, 1, 0);
      if (control == kHistogram) DrawHistogram(kHist, kHistogram, kViewColors, kStyleFilled, -1, -1, 0, -1, 0, 0, 0);
      if (control == kNavigator) DrawNavigator(kNavigator, kThumb);
      return 1;
    };
  }
  void TearDown() override {
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(TestDialogProc));
    ForgetSkinnedControls();
    ResetSkinState();
    SetScreenDpiOverride(0);
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    WindowControlsTest::TearDown();
  }

  void BuildControls() {
    // Room below for a tab with two sheets.
    RECT grow;
    GetWindowRect(dialog, &grow);
    SetWindowPos(dialog, nullptr, 0, 0, grow.right - grow.left, grow.bottom - grow.top + MapDlu(0, 0, 0, 62).bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
    struct Make {
      int32_t ctl;
      uint32_t cls;
      const char* text;
      int32_t x, y, w, h;
      uint32_t style, exStyle, properties;
    } const makes[] = {
        {0, ClassSlider, "Brightness", 300, 8, 90, 8, 0, 0, 0x200},
        {1, ClassSlider, "Contrast", 300, 22, 90, 8, 0, 0, 0x200},
        {2, ClassSlider, "Grain", 300, 36, 90, 8, 0, 0, 0x200},
        {3, ClassPushButton, "&Reset", 250, 52, 44, 14, BS_PUSHBUTTON, 0, 0x200},
        {4, ClassCheckBox, "Preview", 300, 54, 60, 10, BS_AUTOCHECKBOX, 0, 0x200},
        {5, ClassCheckBox, "Multi-CPU", 365, 54, 60, 10, BS_AUTOCHECKBOX, 0, 0x200},
        {6, ClassComboBox, "Soft\nHard\n-\nCustom", 250, 70, 70, 60, CBS_DROPDOWNLIST, 0, 0x200},
        {7, ClassButton, "", 330, 70, 14, 12, BS_OWNERDRAW, WS_EX_CLIENTEDGE, 0},
        {8, ClassText, "Tone curve", 250, 88, 60, 10, 0, 0, 0},
        {9, ClassListBox, "Portrait\nLandscape\nNight", 430, 70, 55, 30, WS_BORDER, 0, 0},
        {kCurve, ClassButton, "", 250, 100, 70, 70, BS_OWNERDRAW, 0, 0x800},
        {kHistogram, ClassButton, "", 330, 100, 75, 40, BS_OWNERDRAW, 0, 0x800},
        {kNavigator, ClassButton, "", 410, 100, 72, 52, BS_OWNERDRAW, 0, 0x800},
        {kTab, ClassTab, "Tone\nColour\nInfo", 250, 176, 232, 58, 0, 0, 0},
        {kOnSheet0, ClassSlider, "Warmth", 300, 196, 90, 8, 0, 0, 0x200},
        {kOnSheet1, ClassCheckBox, "Split toning", 260, 196, 80, 10, BS_AUTOCHECKBOX, 0, 0x200},
        {kGroupOnSheet, ClassGroupBox, "Balance", 256, 208, 150, 22, BS_GROUPBOX, 0, 0},
        {kMenuBar, ClassToolbar, "File\nPreset\nShow\nDisable\nHelp", 5, 200, 130, 13, 0, 0, 0},
    };
    for (const Make& m : makes)
      ASSERT_EQ(CreateControl(m.ctl, int32_t(m.cls), m.text, m.x, m.y, m.w, m.h, m.style, m.exStyle, m.properties, 3), 1)
          << m.ctl;
    SetControlTab(kOnSheet0, kTab, 0);
    SetControlTab(kOnSheet1, kTab, 1);
    SetControlTab(kGroupOnSheet, kTab, 0);
    SetControlValue(kTab, 0);
    SetControlValue(kOnSheet0, 90);
    SetControlRange(0, -100, 100);
    SetControlValue(0, 50);
    SetControlValue(1, 200);
    SetControlValue(2, 0);
    SetControlValue(4, 1);
    SetControlValue(6, 1);
    SetControlValue(9, 1);
    SetControlBackColor(7, 0x3060C0);
    SetControlBackColor(kCtlPreview, 0x808080);

    // The curve: four points; the histogram and thumbnail of a small gradient image.
    ASSERT_EQ(AllocArray(kPoints, 16, 2, 7, 4), 1);
    const int pts[4][2] = {{0, 0}, {50, 30}, {110, 130}, {159, 159}};
    for (int p = 0; p < 4; ++p) SetArrayValue(kPoints, p, 0, 0, pts[p][0]), SetArrayValue(kPoints, p, 1, 0, pts[p][1]);
    constexpr int W = 256, H = 160;
    image.resize(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        uint8_t* p = &image[(size_t(y) * W + x) * 3];
        // A soft landscape: sky above, a darker warm ground below, with a little texture.
        const int t = (x * 37 + y * 91) % 23 - 11;
        const bool sky = y < H / 2 + (x % 64) / 8;
        const int base = sky ? 150 + y / 2 : 60 + (x + y) / 6;
        p[0] = uint8_t(std::clamp(base + t + (sky ? -20 : 30), 0, 255));
        p[1] = uint8_t(std::clamp(base + t + (sky ? 10 : 10), 0, 255));
        p[2] = uint8_t(std::clamp(base + t + (sky ? 60 : -20), 0, 255));
      }
    ASSERT_TRUE(UseRgbImage(Host(), image, W, H));
    ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
    ASSERT_EQ(AllocArray(kThumb, 128, 80, 3, 1), 1);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 128; ++x)
        for (int c = 0; c < 3; ++c) SetArrayValue(kThumb, x, y, c, image[(size_t(y * 2) * W + x * 2) * 3 + c]);
    SetProgressPosition(60);
  }

  void Show(const char* name) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(10);
    SetProgressPosition(60);
    // The image in the preview area, as a render would show it.
    if (BeginCanvasOnControl(kCtlPreview)) {
      const int w = GetCanvasWidth(), h = GetCanvasHeight();
      ClearCanvas(COLORREF(GetControlBackColor(kCtlPreview)));
      for (int y = 0; y < 2 * 80 && y + 20 < h; ++y)
        for (int x = 0; x < 2 * 128 && x + 40 < w; ++x)
          SetCanvasPixel(x + 40, y + 20, PackRgb(GetArrayValue(kThumb, x / 2, y / 2, 0), GetArrayValue(kThumb, x / 2, y / 2, 1),
                                                 GetArrayValue(kThumb, x / 2, y / 2, 2)));
      EndCanvas(kCtlPreview);
    }
    GdiFlush();
    PumpMessages(5);
#ifdef VM_SCREENSHOT_DIR
    const std::string path = std::string(VM_SCREENSHOT_DIR) + "\\" + name + ".bmp";
    EXPECT_TRUE(SaveWindowBmp(dialog, path.c_str()));
#else
    (void)name;
#endif
  }
  COLORREF ScreenPixel(int32_t ctl, int x, int y) { return ControlPixel(ctl, x, y); }
};

TEST_F(SkinDialogTest, EveryLookKeepsTheRecordsAndDrawsTheValues) {
  BuildControls();
  Show("skin_none");
  EXPECT_EQ(IsSkinnedControl(0), 0);

  // Sliders only: the sliders are replaced, nothing else.
  HWND before = gParams->controls[3].window;
  ApplySkin(kSkinSlidersOnly);
  EXPECT_EQ(IsSkinnedControl(0), 1);
  EXPECT_EQ(IsSkinnedControl(3), 0);
  EXPECT_EQ(gParams->controls[3].window, before);
  EXPECT_EQ(GetDlgCtrlID(gParams->controls[0].window), 2000);
  Show("skin_sliders_only");

  struct Look {
    int32_t skin;
    const char* name;
  } const looks[] = {{3, "skin_photoshop_dark"}, {4, "skin_photoshop_light"}, {15, "skin_affinity_dark"},
                     {13, "skin_aero_light"},     {2, "skin_lightroom"}};
  HWND fullWindows[kControlCount] = {};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    ApplySkin(look.skin);
    EXPECT_EQ(gParams->skinPaletteIndex, look.skin - 1);
    EXPECT_EQ(IsFullSkin(), 1);
    for (int32_t n : {0, 1, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(IsSkinnedControl(n), 1) << n;
    EXPECT_EQ(IsSkinnedControl(9), 0);  // lists keep their window, in the skin's colours
    EXPECT_EQ(GetControlBackColor(9), COLORREF(gSkinPalette.listBackground));
    EXPECT_EQ(GetControlBackColor(kCtlPreview), COLORREF(gSkinPalette.previewBackground));
    EXPECT_EQ(GetDialogColor(), COLORREF(gSkinPalette.dialogBackground));
    // A second full skin only changes colours: the replacement windows stay.
    for (int32_t n = 0; n < 8; ++n) {
      if (fullWindows[n]) {
        EXPECT_EQ(gParams->controls[n].window, fullWindows[n]) << n;
      }
      fullWindows[n] = gParams->controls[n].window;
      EXPECT_EQ(GetDlgCtrlID(fullWindows[n]), 2000 + n);
      EXPECT_TRUE(IsWindowVisible(fullWindows[n])) << n;
    }
    Show(look.name);
    // The records keep working: values, ranges, texts.
    EXPECT_EQ(GetControlValue(0), 50);
    EXPECT_EQ(GetControlRange(0, 0), -100);
    EXPECT_STREQ(GetControlText(3), "&Reset");
    // The thumb face where the value puts it: -100..100 at 50 lies at three quarters.
    RECT c;
    GetClientRect(fullWindows[0], &c);
    const int t = GetSliderThumbWidth();
    const int thumbX = (c.right - t) * 150 / 200 + t / 2;
    const COLORREF face = ScreenPixel(0, thumbX, c.bottom / 2);
    const COLORREF background = ScreenPixel(0, 2, 1);
    EXPECT_NE(face, background) << "no thumb at the value";
    // The list shows its three rows whole: it rounds its height to rows of its own font.
    HWND rows = gParams->controls[9].window;
    RECT lc;
    GetClientRect(rows, &lc);
    EXPECT_GE(lc.bottom, 3 * int(SendMessageA(rows, LB_GETITEMHEIGHT, 0, 0)));
    // The menu bar's five titles stand apart: runs of text columns parted by at least 4 columns
    // of the item's own ground (row 3 holds only the ground).
    ASSERT_EQ(IsSkinnedControl(kMenuBar), 1);
    RECT m;
    GetClientRect(gParams->controls[kMenuBar].window, &m);
    int runs = 0, gap = 4;
    for (int x = 0; x < m.right; ++x) {
      const COLORREF ground = ScreenPixel(kMenuBar, x, 3);
      bool text = false;
      for (int y = m.bottom / 2 - 4; y <= m.bottom / 2 + 5 && !text; ++y) text = ScreenPixel(kMenuBar, x, y) != ground;
      if (text && gap >= 4) ++runs;
      gap = text ? 0 : gap + 1;
    }
    EXPECT_EQ(runs, 5) << "menu titles run together";
  }
  // The skinned tab: its header strip carries the second id, and the sheets follow its value.
  ASSERT_EQ(IsSkinnedControl(kTab), 1);
  EXPECT_EQ(GetDlgCtrlID(gParams->controls[kTab].buddyWindow), 5000 + kTab);
  EXPECT_TRUE(IsWindowVisible(gParams->controls[kOnSheet0].window));
  EXPECT_FALSE(IsWindowVisible(gParams->controls[kOnSheet1].window));
  SetControlValue(kTab, 1);
  EXPECT_FALSE(IsWindowVisible(gParams->controls[kOnSheet0].window));
  EXPECT_TRUE(IsWindowVisible(gParams->controls[kOnSheet1].window));
  SetControlValue(kTab, 0);
  // Hover and keyboard focus change a face; the normal look comes back.
  RECT b;
  GetClientRect(gParams->controls[3].window, &b);
  const COLORREF normal = ScreenPixel(3, b.right / 4, b.bottom / 2);
  DrawSkinnedHover(3, 1);
  EXPECT_NE(ScreenPixel(3, b.right / 4, b.bottom / 2), normal) << "no hover feedback";
  DrawSkinnedHover(3, 0);
  EXPECT_EQ(ScreenPixel(3, b.right / 4, b.bottom / 2), normal);
  SetFocus(gParams->controls[3].window);
  DrawSkinnedControl(3, kSkinStateNormal);
  EXPECT_NE(ScreenPixel(3, b.right / 4, b.bottom / 2), normal) << "no visible focus";
  SetFocus(dialog);
  // "Sliders Only" after a full skin keeps the full skin.
  ApplySkin(kSkinSlidersOnly);
  EXPECT_EQ(gParams->skinPaletteIndex, 1);
  EXPECT_EQ(IsFullSkin(), 1);
  // Values set through the API redraw the skinned window.
  SetControlValue(4, 0);
  EXPECT_EQ(GetControlValue(4), 0);
  SetControlValue(6, 3);
  EXPECT_EQ(GetControlValue(6), 3);
}

TEST_F(SkinDialogTest, ClicksOnReplacementsChangeTheRecords) {
  BuildControls();
  ApplySkin(8);
  int changes = 0, lastControl = -1;
  TestProduct::handleEvent = [&](FilterContext*, int32_t control, int32_t code, int32_t) -> int32_t {
    if (code == EventChange) ++changes, lastControl = control;
    return 0;
  };
  const int before = GetControlValue(4);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(2004, BN_CLICKED), reinterpret_cast<LPARAM>(gParams->controls[4].window));
  EXPECT_EQ(GetControlValue(4), before ? 0 : 1);
  EXPECT_EQ(lastControl, 4);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(2003, BN_CLICKED), reinterpret_cast<LPARAM>(gParams->controls[3].window));
  EXPECT_EQ(lastControl, 3);
  EXPECT_EQ(changes, 2);
}

// A combo box's stand-in answers for its text with the current item as drawn
// (no "&"), which another process reads; its own title stays empty, so no
// mnemonic is found in it.
TEST_F(SkinDialogTest, AComboStandInAnswersWithItsCurrentItem) {
  BuildControls();
  constexpr int32_t kCombo = 28;
  ASSERT_EQ(CreateControl(kCombo, int32_t(ClassComboBox), "&Soft\nHa&rd\nNone", 250, 150, 70, 60,
                          CBS_DROPDOWNLIST, 0, 0x200, 3), 1);
  ApplySkin(3);
  ASSERT_EQ(IsSkinnedControl(kCombo), 1);
  HWND w = gParams->controls[kCombo].window;
  auto text = [w](WPARAM size = 64) {
    char out[64] = {'?'};
    const LRESULT n = SendMessageA(w, WM_GETTEXT, size, reinterpret_cast<LPARAM>(out));
    return std::string(out, size_t(n));
  };
  const struct {
    int32_t value;
    const char* shown;
  } items[] = {{0, "Soft"}, {1, "Hard"}, {2, "None"}, {-1, ""}};
  for (const auto& i : items) {
    SetControlValue(kCombo, i.value);
    EXPECT_EQ(text(), i.shown) << i.value;
    EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), LRESULT(std::strlen(i.shown))) << i.value;
  }
  SetControlValue(kCombo, 1);
  EXPECT_EQ(text(3), "Ha") << "a short buffer holds what fits and the end";
  EXPECT_EQ(text(0), "");
  wchar_t title[16] = {};
  EXPECT_EQ(InternalGetWindowText(w, title, 16), 0) << "the window's own title is left empty";
}

// A list box filled through its window, as the standalone shell fills its image
// list, keeps its rows, selection and scroll position through every skin and font
// change: the skin pass colours and sizes it, it never refills it from the record.
TEST_F(SkinDialogTest, ListFilledThroughItsWindowKeepsItsRows) {
  BuildControls();
  constexpr int32_t kFilled = 28;
  ASSERT_EQ(CreateControl(kFilled, int32_t(ClassListBox), "", 430, 110, 55, 30, WS_BORDER | WS_VSCROLL, 0, 0, 3), 1);
  HWND list = gParams->controls[kFilled].window;
  ASSERT_TRUE(list);
  char name[32];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(name, sizeof name, "photo_%02d.jpg", i);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SetControlValue(kFilled, 12);
  SendMessageA(list, LB_SETTOPINDEX, 8, 0);
  ASSERT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 8);
  auto expectKept = [&](const char* what) {
    SCOPED_TRACE(what);
    HWND now = gParams->controls[kFilled].window;
    EXPECT_EQ(now, list);
    ASSERT_EQ(SendMessageA(now, LB_GETCOUNT, 0, 0), 20);
    for (int i : {0, 12, 19}) {
      char row[32] = {};
      SendMessageA(now, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(row));
      std::snprintf(name, sizeof name, "photo_%02d.jpg", i);
      EXPECT_STREQ(row, name);
    }
    EXPECT_EQ(SendMessageA(now, LB_GETCURSEL, 0, 0), 12);
    EXPECT_EQ(GetControlValue(kFilled), 12);
    EXPECT_EQ(SendMessageA(now, LB_GETTOPINDEX, 0, 0), 8);
    EXPECT_EQ(SendMessageA(gParams->controls[9].window, LB_GETCOUNT, 0, 0), 3);  // the record's rows too
  };
  // Looks of different fonts, so that the font change runs, and the calls the pass makes.
  bool fontChanged = false;
  std::string face = gSkinPalette.fontFace;
  int32_t height = gSkinPalette.fontHeight;
  for (int32_t skin : {kSkinSlidersOnly, 3, 2, 13, 15, 4}) {
    ApplySkin(skin);
    fontChanged |= face != gSkinPalette.fontFace || height != gSkinPalette.fontHeight;
    face = gSkinPalette.fontFace, height = gSkinPalette.fontHeight;
    PumpMessages(3);
    expectKept(("skin " + std::to_string(skin)).c_str());
  }
  EXPECT_TRUE(fontChanged) << "no look changed the list's font";
  EXPECT_EQ(GetControlTextColor(kFilled), COLORREF(gSkinPalette.listText));
  SetControlFont(kFilled, -1);
  expectKept("the stock font");
  SetControlTextColor(kFilled, RGB(200, 0, 0));
  expectKept("a text colour");
}

// Tab bodies and group boxes belong to the dialog's background: the erase draws
// them into its DC, also where controls lie on top, and their own windows show
// the same background whether or not the dialog clips its children.
TEST_F(SkinDialogTest, TabBodiesAndGroupBoxesAreTheDialogsBackground) {
  BuildControls();
  ApplySkin(3);  // Photoshop Dark: panel and dialog colours differ
  ASSERT_EQ(IsSkinnedControl(kTab), 1);
  ASSERT_EQ(IsSkinnedControl(kGroupOnSheet), 1);
  const COLORREF panel = COLORREF(gSkinPalette.panelBackground), frame = COLORREF(gSkinPalette.frameColour);
  ASSERT_NE(panel, COLORREF(gSkinPalette.dialogBackground));
  RECT client, body, group, slider;
  GetClientRect(dialog, &client);
  body = ClientRectOf(gParams->controls[kTab].window);
  group = ClientRectOf(gParams->controls[kGroupOnSheet].window);
  slider = ClientRectOf(gParams->controls[kOnSheet0].window);

  // Into a DC of the dialog's size, as the erase does.
  HDC screen = GetDC(dialog);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(mem, bitmap);
  RECT all = client;
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawSkinnedBackground(mem);
  const int bodyY = body.top + GetTabHeaderHeight() + 4;
  EXPECT_EQ(GetPixel(mem, body.left + 6, body.bottom - 6), panel);
  EXPECT_EQ(GetPixel(mem, (slider.left + slider.right) / 2, (slider.top + slider.bottom) / 2), panel)
      << "the body lies under the controls on it too";
  EXPECT_EQ(GetPixel(mem, group.left, group.bottom - 3), frame) << "the group box frame";
  EXPECT_EQ(GetPixel(mem, (group.left + group.right) / 2, group.bottom - 6), panel);
  EXPECT_EQ(GetPixel(mem, body.left - 3, bodyY), RGB(0, 0, 0)) << "nothing outside the tab";
  // Sheet 1 hides the group box: its frame goes with it.
  SetControlValue(kTab, 1);
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawSkinnedBackground(mem);
  EXPECT_EQ(GetPixel(mem, group.left, group.bottom - 3), panel);
  SetControlValue(kTab, 0);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(dialog, screen);

  // On screen, in a dialog that clips its children and in one that does not.
  for (const bool clips : {true, false}) {
    SCOPED_TRACE(clips ? "clipped children" : "children drawn over");
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    SetWindowLongA(dialog, GWL_STYLE, clips ? style | WS_CLIPCHILDREN : style & ~WS_CLIPCHILDREN);
    RedrawWindow(dialog, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(5);
    EXPECT_EQ(ControlPixel(kTab, 6, body.bottom - body.top - 6), panel);
    EXPECT_EQ(ControlPixel(kGroupOnSheet, 0, group.bottom - group.top - 3), frame);
    SetWindowLongA(dialog, GWL_STYLE, style);
  }
}

// Visual themes need Windows 2000 or later, themes on for the system and the
// program, and the common controls of version 6.
TEST(VisualThemes, NeedTheSystemTheProgramAndCommonControlsSix) {
  const struct {
    uint32_t os;
    int32_t app, active;
    uint32_t controls;
    int32_t want;
  } cases[] = {{6, 1, 1, 6, 1}, {5, 1, 1, 6, 1}, {10, 1, 1, 7, 1}, {4, 1, 1, 6, 0},
               {6, 0, 1, 6, 0}, {6, 1, 0, 6, 0}, {6, 1, 1, 5, 0}, {6, 1, 1, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ThemesActiveFrom(c.os, c.app, c.active, c.controls), c.want)
        << c.os << " " << c.app << " " << c.active << " " << c.controls;
  // This program asks for the common controls 6 in its manifest: with the
  // system's and the program's themes on, themes are active.
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  ASSERT_NE(theme, nullptr);
  auto on = [theme](const char* name) {
    auto f = reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(theme, name)));
    return f && f();
  };
  const bool themed = on("IsThemeActive") && on("IsAppThemed");
  FreeLibrary(theme);
  ForgetThemesAnswer();
  EXPECT_EQ(AreThemesActive(), themed ? 1 : 0);
  // The answer is kept: asked again, the same.
  const int32_t first = AreThemesActive();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AreThemesActive(), first);
}

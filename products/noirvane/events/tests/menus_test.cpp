// Noirvane's menus and the mouse tools on the preview, driven inside the
// running dialog by real input: mouse buttons and moves through SendInput,
// clicks on the menu bar, and keys to the popup menus while they track.
#include "products/noirvane/events/tests/NvEventsRun.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"
#include "framework/Settings.h"
#include "framework/tests/Screenshot.h"
#include "framework/Threads.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace nvtest;

#if VM_PLUGIN_BUILD
constexpr int32_t kFirstMenu = 0;
constexpr const char kConfig[] = "plugin";
#else
constexpr int32_t kFirstMenu = 1;  // the shell's File menu comes first
constexpr const char kConfig[] = "standalone";
#endif

// ---- real mouse input ----

void SendMouse(DWORD flags, POINT at = {0, 0}) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_MOVE) {
    in.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
    in.mi.dx = LONG((at.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = LONG((at.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
  }
  SendInput(1, &in, sizeof in);
}
void MoveTo(POINT at) {
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
}
void Press() { SendMouse(MOUSEEVENTF_LEFTDOWN); }
void Release() { SendMouse(MOUSEEVENTF_LEFTUP); }

// A screen point at a fraction of the preview's image.
POINT OnPreview(double fx, double fy) {
  const Rect16& r = gGlobals->previewRect;
  POINT p{LONG(r.left + (r.right - r.left) * fx), LONG(r.top + (r.bottom - r.top) * fy)};
  ClientToScreen(gDialogWindow, &p);
  return p;
}
POINT OnControl(int32_t ctl, double fx, double fy) {
  RECT wr;
  GetWindowRect(Window(ctl), &wr);
  return {LONG(wr.left + (wr.right - wr.left) * fx), LONG(wr.top + (wr.bottom - wr.top) * fy)};
}

int32_t MouseX() { return GetMousePosition(kCtlPreview, 0); }
int32_t MouseY() { return GetMousePosition(kCtlPreview, 1); }

class NoirvaneToolsTest : public NoirvaneEventsTest {
 protected:
  void SetUp() override {
    NoirvaneEventsTest::SetUp();
    NoirvaneEnsurePresetArrays();
    NoirvaneLoadPresetTexts(0);
    ASSERT_EQ(AllocArray(8, kNvSettingsRowCells, 3, 1, 4), 1);
    FillArray(8, 0);
    // The tools' state of a previous dialog in this process starts afresh.
    gCurrentTool = 0;
    gNvDrag = NvToolDrag{};
    gDragPreview = 0;
    gSplitOffset = {0, 0};
    EventsRun::menuHook = MenuDriver::Hook;
    MenuDriver::Expect({});
    CreateWorkerPool();
  }
  void TearDown() override {
    EventsRun::menuHook = nullptr;
    Release();
    gCurrentTool = 0;
    DestroyWorkerPool();
    for (int32_t slot : {8, 19, 70, 89, 90, 91}) FreeArray(slot);
    NoirvaneEventsTest::TearDown();
  }
  // None in the 32-bit standalone program, which cannot load the imaging library: its screens
  // would show a blank preview. A menu drive skips an empty name.
  static std::string Screenshot(const char* name) {
    if (!kImagingLibraryLoads) return {};
    return std::string(VM_NV_SCREENSHOT_DIR) + "/noirvane_" + name + "_" + kConfig + ".bmp";
  }
  // A click on the drop-down arrow of a menu-bar button.
  static void ClickMenuBar(int32_t button) {
    RECT b{}, bar{};
    SendMessageA(Window(kNvMenuBar), TB_GETITEMRECT, WPARAM(button), reinterpret_cast<LPARAM>(&b));
    GetClientRect(Window(kNvMenuBar), &bar);
    EXPECT_LE(b.right, bar.right) << "button " << button << " is cut off";
    POINT p{b.right - 4, (b.top + b.bottom) / 2};
    ClientToScreen(Window(kNvMenuBar), &p);
    // Clicks apart by more than the double-click time: a toolbar does not drop a menu on a double click.
    Sleep(GetDoubleClickTime() + 50);
    MoveTo(p);
    Press();  // released once the menu has closed: a release would close it at once
  }
};

using Steps = std::vector<std::function<void()>>;

TEST(NoirvaneMenus, ShowMenuIdsCountOverSeparators) {
  struct Case {
    int32_t id, group;
  } const cases[] = {{1, 0}, {7, 6}, {8, -1}, {9, 7}, {12, 10}, {13, -1}, {14, 11}, {20, 17},
                     {21, -1}, {22, 18}, {27, 23}, {28, -1}, {29, 24}, {31, 26}, {32, -1}, {0, -1}};
  for (const Case& c : cases) EXPECT_EQ(NoirvaneShowMenuGroup(c.id), c.group) << c.id;
}

// The product page is a setting of the product's registry key; only a web
// address is taken from it, anything the shell would run or open is not.
TEST(NoirvaneMenus, ProductPageComesFromTheSettingWhenItIsAWebAddress) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kNvRegistryPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegDeleteValueA(key, "ProductPage");
  const std::string maker = "https://www.velmora.com/noirvane/";
  EXPECT_EQ(NoirvaneProductPage(), maker) << "without the setting";
  struct Case {
    const char* value;
    bool taken;
  } const cases[] = {
      {"https://www.velmora.com/noirvane2/", true},
      {"HTTP://velmora.example/nv", true},
      {"C:\\Windows\\notepad.exe", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"https://velmora.example/a b", false},
      {"https://velmora.example/\" --x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExA(key, "ProductPage", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                             DWORD(std::strlen(c.value) + 1)),
              ERROR_SUCCESS);
    EXPECT_EQ(NoirvaneProductPage(), c.taken ? std::string(c.value) : maker) << c.value;
  }
  RegDeleteValueA(key, "ProductPage");
  RegCloseKey(key);
}

// The tools' cursors are resources of the module that holds the dialog.
TEST(NoirvaneMenus, ToolCursorsAreResources) {
  for (int id : {103, 105, 107, 108, 110, 113, 114}) {
    HCURSOR c = LoadCursorA(FrameworkModule(), MAKEINTRESOURCEA(id));
    EXPECT_NE(c, nullptr) << id;
    ICONINFO info{};
    ASSERT_TRUE(c && GetIconInfo(c, &info)) << id;
    EXPECT_FALSE(info.fIcon) << id;
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
  }
}

TEST_F(NoirvaneToolsTest, MenuBarMenus) {
  static int32_t presetRow = -1;
  Steps steps = {
      // Show: the groups with their separators; choosing Vignette opens its page.
      [] {
        MenuDriver::Expect({22 + 2});  // ids 22 to 27 are groups 18 to 23
        MenuDriver::screenshot = Screenshot("menu_show");
        ClickMenuBar(kFirstMenu + 1);
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        int separators = 0;
        for (const MenuItemSeen& i : items) separators += i.separator;
        EXPECT_EQ(separators, 4);
        EXPECT_EQ(items.size(), 4u + 25u);  // 27 groups, two without a name
        EXPECT_TRUE(MenuDriver::HasText(items, "Vignette"));
        const NvGroupPage page = NoirvaneEffectGroupPage(20);
        EXPECT_EQ(GetControlValue(kNvMainTab), page.tabSheet);
        EXPECT_EQ(GetControlValue(page.pageControl), page.pageSheet);
      },
      // Disable with nothing but the conversion on: one greyed item.
      [] {
        SetControlValue(28, 0);
        MenuDriver::Expect({0});
        ClickMenuBar(kFirstMenu + 2);
      },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        ASSERT_EQ(MenuDriver::seen[0].size(), 1u);
        EXPECT_EQ(MenuDriver::seen[0][0].text, NoirvaneShortText(65));
        EXPECT_TRUE(MenuDriver::seen[0][0].state & MFS_GRAYED);
        // With a vignette on it is listed and checked; choosing it switches it off.
        SetControlValue(28, 60);
        MenuDriver::Expect({20 + 1});
        ClickMenuBar(kFirstMenu + 2);
      },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        UINT state = 0;
        EXPECT_TRUE(MenuDriver::HasText(MenuDriver::seen[0], "Vignette", &state));
        EXPECT_TRUE(state & MFS_CHECKED);
        EXPECT_EQ(GetControlValue(28), 0);
      },
      // Preset: a built-in row from its category's submenu is applied.
      [] {
        presetRow = gCategoryStart[5] + 2;
        MenuDriver::Expect({100 + presetRow});
        MenuDriver::screenshot = Screenshot("menu_preset");
        ClickMenuBar(kFirstMenu);
      },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        ASSERT_GE(items.size(), 5u + 22u + 2u);
        EXPECT_EQ(items[0].text, NoirvaneShortText(154));
        EXPECT_TRUE(items[4].separator);
        int submenus = 0;
        for (const MenuItemSeen& i : items) submenus += i.submenu;
        EXPECT_EQ(submenus, 22);
        // The chosen preset's settings, applied to a fresh copy, give the same values.
        std::vector<int32_t> after(gContext.valueCache, gContext.valueCache + kNvSettingControls);
        NoirvaneResetAll(0);
        NoirvaneApplyBuiltinPreset(presetRow, 0);
        for (int32_t c = 0; c < kNvSettingControls; ++c)
          if (c != kNvZoomList && c != 39) {
            EXPECT_EQ(gContext.valueCache[c], after[c]) << c;
          }
      },
      // Help: the manual, the product page and About, with separators.
      [] {
        MenuDriver::Expect({0});
        ClickMenuBar(kFirstMenu + 3);
      },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        ASSERT_EQ(items.size(), 6u);
        EXPECT_EQ(items[0].text, NoirvaneShortText(66));
        EXPECT_TRUE(items[2].separator && items[4].separator);
        EXPECT_EQ(items[5].text, NoirvaneShortText(69));
        // The manual is not installed here: the error box says so.
        gBoxes.clear();
        FireEvent(98, EventChange, 0);
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_NE(gBoxes[0].text.find("Manual"), std::string::npos) << gBoxes[0].text;
        gBoxes.clear();
      },
  };
  EventsRun::Run(steps);
}

RECT ScreenRect(int32_t ctl) {
  RECT r{};
  GetWindowRect(Window(ctl), &r);
  return r;
}

// Every button of the menu bar shows whole: inside the bar, where the mouse
// finds the bar, with the bar clear of the preview-set tabs and the tabs clear
// of the tool buttons; at the dialog's size, at its narrowest and wider. Run
// again by CI at a 144 dpi screen scale, which VM_NV_EXPECT_DPI confirms.
TEST_F(NoirvaneToolsTest, MenuBarShowsEveryButton) {
  Steps steps = {[] {
    if (const char* dpi = std::getenv("VM_NV_EXPECT_DPI")) {
      HDC screen = GetDC(nullptr);
      EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), std::atoi(dpi));
      ReleaseDC(nullptr, screen);
    }
    auto check = [](const char* when) {
      HWND bar = Window(kNvMenuBar);
      const int32_t count = int32_t(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
      EXPECT_EQ(count, kFirstMenu + 4) << when;
      RECT client{};
      GetClientRect(bar, &client);
      LONG previousRight = 0;
      for (int32_t i = 0; i < count; ++i) {
        RECT b{};
        ASSERT_TRUE(SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b))) << when;
        EXPECT_LE(b.right, client.right) << when << ": button " << i << " is cut off";
        EXPECT_GE(b.left, previousRight) << when << ": button " << i;
        previousRight = b.right;
        // Both the title and the arrow are the bar's to the mouse, not a neighbour's.
        for (LONG x : {b.left + 3, b.right - 3}) {
          POINT p{x, (b.top + b.bottom) / 2};
          ClientToScreen(bar, &p);
          EXPECT_EQ(WindowFromPoint(p), bar) << when << ": button " << i << " at " << x;
        }
      }
      RECT overlap{};
      const RECT barRect = ScreenRect(kNvMenuBar), tabs = ScreenRect(kNvPreviewSets);
      EXPECT_FALSE(IntersectRect(&overlap, &barRect, &tabs)) << when;
      for (int32_t tool : {340, 341, 342, 343, 344, 294, 295}) {
        const RECT t = ScreenRect(tool);
        EXPECT_FALSE(IntersectRect(&overlap, &tabs, &t)) << when << ": tool " << tool;
      }
    };
    check("at start");
    RECT wr{};
    GetWindowRect(gDialogWindow, &wr);
    const int32_t w = wr.right - wr.left, h = wr.bottom - wr.top;
    auto resize = [](int32_t width, int32_t height) {
      SetWindowPos(gDialogWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
      PumpMessages();
    };
    if (gDialogMinTrack.cx > 0) {
      resize(gDialogMinTrack.cx, h);
      check("narrowest");
    }
    resize(w + 400, h);
    check("wider");
    resize(w, h);
    check("back");
    // The German titles, set by the language change.
    Choose(kNvLanguageCombo, 1);
    PumpMessages();
    check("German");
    Choose(kNvLanguageCombo, 0);
    PumpMessages();
    check("English again");
#if !VM_PLUGIN_BUILD
    RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
    const char* dpi = std::getenv("VM_NV_EXPECT_DPI");
    // The 32-bit standalone program cannot load the imaging library: no screenshot of its blank preview.
    if (kImagingLibraryLoads)
      EXPECT_TRUE(SaveWindowBmp(gDialogWindow, Screenshot(dpi ? "menu_bar_144dpi" : "menu_bar").c_str()));
#endif
  }};
  EventsRun::Run(steps);
}

void RightClick(POINT at) {
  MoveTo(at);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
}
void LeftClick(POINT at) {
  Sleep(GetDoubleClickTime() + 50);  // a button reports a quick second click as a double click
  MoveTo(at);
  Press();
  Release();
}

TEST_F(NoirvaneToolsTest, ContextMenusAndPreviewColour) {
  Steps steps = {
      // The preset list offers the active groups; with none besides the conversion it opens nothing.
      [] {
        SetControlValue(28, 0);
        MenuDriver::Expect({});
        RightClick(OnControl(kNvPresetList, 0.5, 0.95));
      },
      [] {
        EXPECT_TRUE(MenuDriver::seen.empty());
        SetControlValue(28, 40);
        MenuDriver::Expect({20 + 1});
        RightClick(OnControl(kNvPresetList, 0.5, 0.95));
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        EXPECT_TRUE(MenuDriver::HasText(MenuDriver::seen[0], "Vignette..."));
        EXPECT_FALSE(MenuDriver::HasText(MenuDriver::seen[0], "Grain..."));
        EXPECT_EQ(GetControlValue(kNvMainTab), NoirvaneEffectGroupPage(20).tabSheet);
        // Preview colour (on the side panel's last page): the fixed items; "Dark Gray"
        // becomes the preview's background.
        const int32_t old = SetControlValue(kNvSideTab, 4);
        FireEvent(kNvSideTab, EventChange, old);
        MenuDriver::Expect({4});
        LeftClick(OnControl(kNvPreviewColourBox, 0.5, 0.5));
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        ASSERT_EQ(MenuDriver::seen[0].size(), 9u);
        EXPECT_EQ(MenuDriver::seen[0][8].text, "Choose Color");
        EXPECT_EQ(GetControlValue(kNvPreviewColourBox), int32_t(RGB(64, 64, 64)));
        EXPECT_EQ(GetControlBackColor(kCtlPreview), RGB(64, 64, 64));
        // Nothing chosen: nothing changes.
        MenuDriver::Expect({0});
        LeftClick(OnControl(kNvPreviewColourBox, 0.5, 0.5));
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        EXPECT_EQ(GetControlValue(kNvPreviewColourBox), int32_t(RGB(64, 64, 64)));
        // The preview's context menu outside the image is the colour menu.
        MenuDriver::Expect({7});
        MoveTo(OnControl(kNvPresetList, 0.5, 0.5));
        FireEvent(kCtlPreview, EventContextMenu, 0);
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        EXPECT_EQ(GetControlValue(kNvPreviewColourBox), int32_t(RGB(255, 255, 255)));
        // The preview-set tabs copy the shown set into another; the shown one is greyed.
        SetControlValue(kNvPreviewSets, 0);
        SetControlValue(28, 77);
        MenuDriver::Expect({3});
        // The tab control answers a right click with its own notification: the context event stands in.
        FireEvent(kNvPreviewSets, EventContextMenu, 0);

        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        EXPECT_TRUE(MenuDriver::seen[0][0].state & MFS_GRAYED);
        EXPECT_EQ(GetArrayValue(8, 28, 2, 0), 77);
        EXPECT_NE(NoirvaneRowStoredMark(8, 2), 0);
        // Switching to set 3 applies the copy.
        SetControlValue(28, 10);
        const int32_t old = SetControlValue(kNvPreviewSets, 2);
        FireEvent(kNvPreviewSets, EventChange, old);
        EXPECT_EQ(GetControlValue(28), 77);
      },
  };
  EventsRun::Run(steps);
}

// The preview tools under the real mouse: eyedropper, cross, split line and brush.
TEST_F(NoirvaneToolsTest, PreviewToolsFollowTheMouse) {
  static int32_t x0 = 0, y0 = 0, count0 = 0;
  Steps steps = {
      // Eyedropper on the tone curve: a click adds a point on the diagonal.
      [] {
        // The mouse goes where the table places the controls: the dialog at the table's size.
        SetDialogPosition(0, -1, -1, kDefaultClientWidth, kDefaultClientHeight);
        ApplyControlAnchors(kDefaultClientWidth, kDefaultClientHeight);
        PumpMessages();
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        Click(kNvEyedropperTool);
        SetControlValue(kNvEyedropperTool, 8);
        SetControlValue(38, 0);
        count0 = gCurvePointCount[0];
        MoveTo(OnPreview(0.4, 0.5));
      },
      [] {
        x0 = MouseX(), y0 = MouseY();
        ASSERT_GE(x0, 0);
        Press();
      },
      [] {
        ASSERT_EQ(gCurvePointCount[0], count0 + 1);
        const int32_t r = (x0 + y0) & 255, g = (2 * x0 + y0) & 255, b = (3 * x0 + y0) & 255;
        const int32_t want = (r + g + b) / 3 * 159 / 255;
        bool found = false;
        for (int32_t p = 0; p < gCurvePointCount[0]; ++p)
          found |= GetArrayValue(70, p, 0, 0) == want && GetArrayValue(70, p, 1, 0) == want;
        EXPECT_TRUE(found) << want;
        EXPECT_EQ(gNvDrag.eyedropper, 1);
        // Dragging upwards lifts the point by the distance.
        MoveTo({OnPreview(0.4, 0.5).x, OnPreview(0.4, 0.5).y - 12});
      },
      [] {
        const int32_t t = gNvDrag.target;
        ASSERT_GE(t, 0);
        EXPECT_EQ(GetArrayValue(70, t, 1, 0), std::min(gNvDrag.startValue + (y0 - MouseY()), 159));
        Release();
      },
      [] {
        EXPECT_EQ(gNvDrag.eyedropper, 0);
        EXPECT_EQ(gToolCursorId, 105);
        // A second click within 11 curve units moves that point instead of adding one.
        Press();
      },
      [] {
        Release();
        EXPECT_EQ(gCurvePointCount[0], count0 + 1);
      },
      // Cross: a click places the vignette's centre and switches the vignette on.
      [] {
        SetControlValue(28, 0);
        Click(342);
        SetControlValue(342, 4);
        MoveTo(OnPreview(0.25, 0.75));
      },
      [] {
        x0 = MouseX(), y0 = MouseY();
        Press();
      },
      [] {
        Release();
        const int32_t z = gContext.zoom > 0 ? gContext.zoom : 1;
        EXPECT_EQ(gEffectPoints[3].x, (x0 - gContext.passWidth / 2) * z);
        EXPECT_EQ(gEffectPoints[3].y, (y0 - gContext.passHeight / 2) * z);
        EXPECT_EQ(GetControlValue(28), 100);
        EXPECT_TRUE(Shown(28));  // the vignette's group is open
      },
      // Split line: the tool turns the split view on; a drag moves the line.
      [] {
        SetControlValue(39, 0);
        Click(344);
        EXPECT_EQ(GetControlValue(39), 2);
        EXPECT_EQ(gToolCursorId, 107);
        MoveTo(OnPreview(0.7, 0.5));
      },
      [] { Press(); },
      [] {
        EXPECT_EQ(gDragPreview, 1);
        MoveTo(OnPreview(0.75, 0.5));
      },
      [] {
        const int32_t z = gContext.zoom > 0 ? gContext.zoom : 1;
        EXPECT_EQ(gSplitOffset.x, MouseX() * z - kImageW / 2);
        Release();
      },
      [] {
        EXPECT_EQ(gDragPreview, 0);
        Click(kNvHandTool);
        SetControlValue(39, 0);
      },
  };
  EventsRun::Run(steps);
}

// An eyedropper pick reads the pixel under the mouse at every zoom of a
// scrolled preview: zoomed out, at 100% and enlarged four times (zoom list rows
// 12, 11 and 7; the image is larger than the preview only in the last).
TEST_F(NoirvaneToolsTest, EyedropperReadsThePixelUnderTheMouseAtEveryZoom) {
  struct Zoom {
    int32_t row, rate, enlargement;
  };
  static const Zoom zooms[] = {{12, 2, 1}, {11, 1, 1}, {7, 1, 4}};
  static int32_t px = 0, py = 0;
  Steps steps;
  for (const Zoom& z : zooms)
    for (const auto& f : {std::pair{0.42, 0.45}, std::pair{0.59, 0.57}}) {  // on the image at every zoom
      steps.push_back([z] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        Click(kNvEyedropperTool);
        SetControlValue(kNvEyedropperTool, 18);  // the colour box 15 takes the picked colour
        Choose(kNvZoomList, z.row);
        EventsRun::waitFor = [z] {
          return gContext.zoom == z.rate && std::max(gContext.enlargement, 1) == z.enlargement;
        };
      });
      steps.push_back([z, f] {
        ASSERT_EQ(gContext.zoom, z.rate);
        ASSERT_EQ(gCurrentTool, 1);
        // Off the centre toward the lower right, then a render.
        ScrollPreview(1, kImageW * 2 / 3 / z.rate, kImageH * 3 / 4 / z.rate, 0);
        DoControlAction(ActionPreview);
        MoveTo(OnPreview(f.first, f.second));
        EventsRun::waitFor = [] { return MouseX() >= 0 && MouseY() >= 0; };
      });
      steps.push_back([] {
        px = MouseX(), py = MouseY();
        ASSERT_GE(px, 0);
        ASSERT_GE(py, 0);
        SetControlValue(15, -5);
        Press();
        EventsRun::waitFor = [] { return GetControlValue(15) != -5; };
      });
      steps.push_back([z] {
        Release();
        const int32_t x = std::min(px * z.rate, kImageW - 1), y = std::min(py * z.rate, kImageH - 1);
        const int32_t r = (x + y) & 255, g = (2 * x + y) & 255, b = (3 * x + y) & 255;
        EXPECT_EQ(GetControlValue(15), int32_t(RGB(r, g, b))) << "zoom row " << z.row << " at " << px << "," << py;
        EventsRun::waitFor = [] { return gNvDrag.eyedropper == 0; };
      });
    }
  steps.push_back([] {
    Choose(kNvZoomList, 11);
    Click(kNvHandTool);
  });
  EventsRun::Run(steps);
}

// The hue bar of the Select page's colour layout under the real mouse: a drag
// from inside the range moves the whole range, a drag from its start marker
// moves only the start side; a move without a button moves nothing.
TEST_F(NoirvaneToolsTest, HueBarDragsMoveTheHueRange) {
  static int32_t slot = 0, before[4] = {}, grab = 0;
  static auto entries = [](int32_t* out) {
    for (int32_t k = 0; k < 4; ++k) out[k] = GetArrayValue(19, slot, k, 0);
  };
  // The screen point of hue position p on the bar (the handler's p = x * 256 / width).
  static auto at = [](int32_t p) {
    POINT pt{LONG(p * GetControlPixelRect(67, 2) / 256), LONG(GetControlPixelRect(67, 3) / 2)};
    ClientToScreen(Window(67), &pt);
    return pt;
  };
  static auto wrapped = [](int32_t v) { return v < 0 ? v + 255 : v >= 256 ? v - 255 : v; };
  // Each gesture waits a tick after the press, so that the button is down when the mouse moves.
  Steps steps = {
      [] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        const int32_t old = SetControlValue(kNvMainTab, 2);
        FireEvent(kNvMainTab, EventChange, old);
        Choose(358, 1);  // the colour layout
      },
      [] { Click(152); },  // the yellow patch
      [] {
        ASSERT_TRUE(IsWindowVisible(Window(67)));
        slot = GetControlValue(158);
        EXPECT_EQ(slot, 2);
        entries(before);
        ASSERT_LT(before[1] + 12, before[2]) << "a range wide enough to grab inside";
        MoveTo(at((before[1] + before[2]) / 2));
        EventsRun::waitFor = [] { return gNvDrag.hueGrab > before[1] + 5; };
      },
      [] {
        int32_t now[4];
        entries(now);
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(now[k], before[k]) << "a move without a button, entry " << k;
        grab = gNvDrag.hueGrab;  // where the bar saw the mouse
        EXPECT_GT(grab, before[1] + 5);
        Press();
      },
      [] {},
      [] {
        MoveTo(at(grab + 20));
        EventsRun::waitFor = [] { return gNvDrag.hueGrab - grab > 10; };
      },
      [] {},
      [] {
        Release();
        int32_t now[4];
        entries(now);
        const int32_t d = gNvDrag.hueGrab - grab;
        EXPECT_GT(d, 10);
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(now[k], wrapped(before[k] + d)) << "whole range, entry " << k;
        // Now from the start marker, to the left: entries 0 and 1 only.
        entries(before);
        MoveTo(at(before[1]));
        EventsRun::waitFor = [] { return std::abs(gNvDrag.hueGrab - before[1]) <= 2; };
      },
      [] {
        grab = gNvDrag.hueGrab;
        EXPECT_LE(std::abs(grab - before[1]), 2);  // a pixel is more than a hue unit
        Press();
      },
      [] {},
      [] {
        MoveTo(at(grab - 8));
        EventsRun::waitFor = [] { return gNvDrag.hueGrab - grab < -4; };
      },
      [] {},
      [] {
        Release();
        int32_t now[4];
        entries(now);
        const int32_t d = gNvDrag.hueGrab - grab;
        EXPECT_LT(d, -4);
        EXPECT_EQ(now[0], wrapped(before[0] + d));
        EXPECT_EQ(now[1], wrapped(before[1] + d));
        EXPECT_EQ(now[2], before[2]);
        EXPECT_EQ(now[3], before[3]);
      },
      [] {  // the release reaches the bar before the dialog closes; the Tonal layout for the next dialogs
        Choose(358, 0);
        SetControlValue(kNvMainTab, 0);
      },
  };
  EventsRun::Run(steps);
}

TEST_F(NoirvaneToolsTest, EffectMenuOpensUnderItsButtonAndApplies) {
  static int32_t row = -1;
  Steps steps = {
      [] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        const int32_t old = SetControlValue(kNvMainTab, 4);
        FireEvent(kNvMainTab, EventChange, old);
        const int32_t sheet = SetControlValue(355, 1);  // glow and vignette
        FireEvent(355, EventChange, sheet);
      },
      [] {
        ASSERT_EQ(NoirvaneCurrentEffectGroup(NvAdvancedMode, 164), 19);
        SetControlValue(21, 40);  // paper: another group, kept by the menu
        row = gCategoryStart[13] + 8;  // a vignette row
        MenuDriver::Expect({row + 1});  // preset rows travel as row + 1
        MenuDriver::screenshot = Screenshot("effect_menu");
        LeftClick(OnControl(164, 0.5, 0.5));
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        EXPECT_TRUE(MenuDriver::HasText(items, NoirvanePresetName(gCategoryStart[20] + 1)));  // Glow first
        EXPECT_TRUE(MenuDriver::HasText(items, NoirvanePresetName(row)));
        int32_t separators = 0;
        for (const MenuItemSeen& i : items) separators += i.separator;
        EXPECT_EQ(separators, 1) << "one between the two categories";
        const int32_t* r = kNvPresetTable[row];
        ASSERT_EQ(r[1], 20);
        for (int32_t i = 0; i < r[2]; ++i)
          if (r[3 + i] != kNvPresetKeep) { EXPECT_EQ(GetControlValue(kNvEffectGroups[20].parameters[i]), r[3 + i]) << i; }
        EXPECT_EQ(GetControlValue(21), 40);
        // The next dialogs of this process start without these effects.
        SetControlValue(21, 0);
        SetControlValue(28, 0);
        SetControlValue(kNvMainTab, 0);
      },
  };
  EventsRun::Run(steps);
}

TEST_F(NoirvaneToolsTest, BrushStrokeIsPaintedAndCommitted) {
  static POINT from, to;
  static int32_t fx = 0, fy = 0, tx = 0, ty = 0;
  Steps steps = {
      [] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        SetControlValue(343, 1);  // eraser
        Click(343);
        EXPECT_EQ(gCurrentTool, 3);
        EXPECT_EQ(gToolCursorId, 106);
        SetControlValue(350, 12);
        SetControlValue(345, 50);
        SetControlValue(347, 100);
        SetControlValue(346, 0);
        SetControlValue(99, 100);
        from = OnPreview(0.38, 0.4), to = OnPreview(0.62, 0.6);
        MoveTo(from);
      },
      // With no effect on, the first click only explains.
      [] {
        ASSERT_GE(MouseX(), 0);
        ASSERT_GE(MouseY(), 0);
        Press();
      },
      [] {
        Release();
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].text, NoirvaneLongText(411));
        gBoxes.clear();
        EXPECT_EQ(GetArrayPointer(91), nullptr);
        fx = MouseX(), fy = MouseY();
        Press();
      },
      [] {
        EXPECT_EQ(gStrokeInProgress, 1);
        ASSERT_NE(GetArrayPointer(91), nullptr);
        EXPECT_EQ(GetArrayValue(90, fx, fy, 0), 255);
        MoveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
      },
      [] { MoveTo(to); },
      [] {
        tx = MouseX(), ty = MouseY();
        Release();
      },
      [] {
        EXPECT_EQ(gStrokeInProgress, 0);
        // The eraser darkens the stroke along its way; far from it nothing is painted.
        const int32_t mx = (fx + tx) / 2, my = (fy + ty) / 2;
        EXPECT_LT(GetArrayValue(91, mx, my, 0), 255);
        EXPECT_EQ(GetArrayValue(91, mx, std::min(my + 60, kImageH - 1), 0), 255);
        EXPECT_EQ(GetArrayValue(91, tx, std::max(ty - 60, 0), 0), 255);
        PumpMessages();
        DoControlAction(ActionPreview);
        if (kImagingLibraryLoads) EXPECT_TRUE(SaveWindowBmp(gDialogWindow, Screenshot("brush_stroke").c_str()));
        // Apply folds it into the brush mask and removes the stroke.
        Click(288);
        EXPECT_EQ(GetArrayPointer(91), nullptr);
        EXPECT_LT(GetArrayValue(90, mx, my, 0), 255);
        EXPECT_EQ(GetArrayValue(90, mx, std::min(my + 60, kImageH - 1), 0), 255);
      },
  };
  EventsRun::Run(steps);
}

// Holding a tool button opens the menu of its choices.
TEST_F(NoirvaneToolsTest, HeldToolButtonsOpenTheirMenus) {
  Steps steps = {
      [] {
        SetControlValue(kNvModeCombo, NvAdvancedMode);
        Click(kNvHandTool);
        MenuDriver::Expect({15});  // Glow
        MenuDriver::screenshot = Screenshot("menu_eyedropper");
        MoveTo(OnControl(kNvEyedropperTool, 0.5, 0.5));
      },
      [] { Press(); },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        ASSERT_EQ(items.size(), 19u);
        EXPECT_TRUE(items[2].separator && items[6].separator && items[13].separator && items[15].separator);
        EXPECT_EQ(items[0].text, NoirvaneShortText(8));
        EXPECT_EQ(items[18].text, NoirvaneShortText(21));
        EXPECT_EQ(gCurrentTool, 1);
        EXPECT_EQ(GetControlValue(kNvEyedropperTool), 15);
        // The cross's points, with the current one marked.
        SetControlValue(342, 2);
        MenuDriver::Expect({5});
        MoveTo(OnControl(342, 0.5, 0.5));
      },
      [] { Press(); },
      [] {
        Release();
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const auto& items = MenuDriver::seen[0];
        ASSERT_EQ(items.size(), 6u);
        EXPECT_TRUE(items[1].state & MFS_CHECKED);
        EXPECT_EQ(items[3].text, NoirvaneShortText(28));
        EXPECT_EQ(gCurrentTool, 2);
        EXPECT_EQ(GetControlValue(342), 5);
        // The chosen point opens its group: the linear mask, with its cross button on.
        EXPECT_EQ(GetControlValue(kNvMaskMethod), 3);
        EXPECT_STREQ(GetControlImageName(369), "cross_on.bmp");
        // A plain click (released at once) selects without a menu.
        MenuDriver::Expect({});
        Click(kNvEyedropperTool);
        EXPECT_TRUE(MenuDriver::seen.empty());
        EXPECT_EQ(gCurrentTool, 1);
      },
  };
  EventsRun::Run(steps);
}

}  // namespace

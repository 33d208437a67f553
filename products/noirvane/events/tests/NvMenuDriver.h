// Popup menus in the event tests: a driver that records each menu the dialog
// opens and chooses an item by id with the arrow keys and Return.
#pragma once

#include "framework/tests/Screenshot.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace nvtest {

// ---- popup menus ----

struct MenuItemSeen {
  int32_t id;
  std::string text;
  UINT state;
  bool separator, submenu;
};

// Drives the popup menus the dialog opens: records the items of each, and
// chooses by id (0: closes the menu) with the arrow keys and Return.
struct MenuDriver {
  static inline std::vector<std::vector<MenuItemSeen>> seen;
  static inline std::vector<int32_t> choices;  // one per expected menu
  static inline std::string screenshot;        // written while the next menu shows

  static std::vector<MenuItemSeen> Items(HMENU menu) {
    std::vector<MenuItemSeen> items;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      char text[256] = {};
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
      info.dwTypeData = text;
      info.cch = sizeof text - 1;
      GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
      items.push_back({int32_t(info.wID), text, info.fState, (info.fType & MFT_SEPARATOR) != 0, info.hSubMenu != nullptr});
    }
    return items;
  }
  // How many Down presses select position p (separators are skipped).
  static int Downs(HMENU menu, int p) {
    int n = 0;
    for (int i = 0; i <= p; ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
      if (!(info.fType & MFT_SEPARATOR)) ++n;
    }
    return n;
  }
  static void Key(HWND w, WPARAM key) {
    PostMessageA(w, WM_KEYDOWN, key, 1);
    PostMessageA(w, WM_KEYUP, key, 0xC0000001);
  }
  static inline bool driving = false;  // keys are on their way to the open menu
  static inline int waited = 0;
  static bool Hook() {
    HWND w = FindWindowA("#32768", nullptr);
    if (!w || !IsWindowVisible(w)) return driving = false, waited = 0, false;
    if (driving) {
      // A menu that does not take its keys is closed, so that the test fails instead of hanging.
      if (++waited == 100) {
        ADD_FAILURE() << "a popup menu stayed open";
        EndMenu();
      }
      return true;
    }
    // A screenshot waits two ticks, so that the menu has been painted.
    if (!screenshot.empty() && ++waited < 3) return true;
    waited = 0;
    driving = true;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0));
    seen.push_back(Items(menu));
    if (!screenshot.empty()) {
      RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW);
      EXPECT_TRUE(SaveWindowBmp(GetDesktopWindow(), screenshot.c_str()));
      screenshot.clear();
    }
    const int32_t id = choices.empty() ? 0 : choices.front();
    if (!choices.empty()) choices.erase(choices.begin());
    // The item, in the menu or one of its submenus.
    for (int p = 0, n = GetMenuItemCount(menu); p < n && id > 0; ++p) {
      HMENU sub = GetSubMenu(menu, p);
      if (!sub && int32_t(GetMenuItemID(menu, p)) == id) {
        for (int k = Downs(menu, p); k > 0; --k) Key(w, VK_DOWN);
        Key(w, VK_RETURN);
        return true;
      }
      for (int q = 0, m = sub ? GetMenuItemCount(sub) : 0; q < m; ++q) {
        if (int32_t(GetMenuItemID(sub, q)) != id) continue;
        for (int k = Downs(menu, p); k > 0; --k) Key(w, VK_DOWN);
        Key(w, VK_RIGHT);
        for (int k = Downs(sub, q) - 1; k > 0; --k) Key(w, VK_DOWN);
        Key(w, VK_RETURN);
        return true;
      }
    }
    Key(w, VK_ESCAPE);
    return true;
  }
  static void Expect(std::vector<int32_t> ids) {
    seen.clear();
    driving = false;
    waited = 0;
    choices = std::move(ids);
  }
  static bool HasText(const std::vector<MenuItemSeen>& items, const std::string& text, UINT* state = nullptr) {
    for (const MenuItemSeen& i : items)
      if (i.text == text) {
        if (state) *state = i.state;
        return true;
      }
    return false;
  }
};

}  // namespace nvtest

// Item-holding controls: list boxes, sheet lists, combo boxes, list views with
// groups and image lists, tab controls with their bound sheets, and toolbars
// with drop-down menus.
#include "framework/ControlsInternal.h"
#include "framework/skins/Palette.h"

#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <cwchar>

static HIMAGELIST gImageLists[kImageListSlots];
static int32_t gHookedToolbar = -1;
static HHOOK gToolbarHook = nullptr;
static int32_t gLastLabelHeight = 13;

static bool SkinDrawsCombo(const ControlRecord& r) {
  ParameterBlock* p = gParams;
  return r.controlClass == ClassComboBox && p && p->skinApplied && p->skinPaletteIndex >= 1;
}

// ---- items -----------------------------------------------------------------

int32_t InsertControlItem(int32_t ctl, int32_t index, const char* text) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  if (!text) text = "";
  HWND w = r->window;
  switch (r->controlClass) {
    case ClassListBox: case ClassSheetList:
      return w ? int32_t(SendMessageA(w, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text))) : 0;
    case ClassComboBox: {
      const size_t have = std::strlen(r->text), add = std::strlen(text);
      if (have + add <= 1022) {
        std::memcpy(r->text + have, text, add);
        r->text[have + add] = '\n';
        r->text[have + add + 1] = 0;
      }
      return w ? int32_t(SendMessageA(w, CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text))) : 0;
    }
    case ClassListView: {
      if (!w) return 0;
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = index < 0 ? int(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) : index;
      item.pszText = const_cast<char*>(text);
      return int32_t(SendMessageA(w, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    case ClassTab: {
      if (!w) return 0;
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(text);
      const int32_t count = int32_t(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0));
      if (index < 0 || index >= count)
        return int32_t(SendMessageA(w, TCM_INSERTITEMA, WPARAM(count), reinterpret_cast<LPARAM>(&item)));
      return int32_t(SendMessageA(w, TCM_SETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
    }
    default:
      return -1;
  }
}

int32_t GetItemCount(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  if (SkinDrawsCombo(*r)) return CountTextLines(r->text);
  HWND w = r->window;
  switch (r->controlClass) {
    case ClassListBox: case ClassSheetList: return w ? int32_t(SendMessageA(w, LB_GETCOUNT, 0, 0)) : 0;
    case ClassComboBox: return w ? int32_t(SendMessageA(w, CB_GETCOUNT, 0, 0)) : 0;
    case ClassTab: return w ? int32_t(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0)) : 0;
    case ClassListView: return w ? int32_t(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) : 0;
    default: return -1;
  }
}

int32_t GetItemText(int32_t ctl, int32_t index, char* out) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || !out) return 0;
  if (SkinDrawsCombo(*r)) return GetControlTextLine(ctl, index, out) == index && index >= 0 ? 1 : 0;
  HWND w = r->window;
  if (!w || index < 0) return 0;
  switch (r->controlClass) {
    case ClassListBox: case ClassSheetList:
      return SendMessageA(w, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(out)) != LB_ERR ? 1 : 0;
    case ClassComboBox:
      return SendMessageA(w, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(out)) != CB_ERR ? 1 : 0;
    case ClassListView: {
      if (index >= SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) return 0;
      LVITEMA item{};
      item.iSubItem = 0;
      item.pszText = out;
      item.cchTextMax = 256;
      SendMessageA(w, LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
      return 1;
    }
    case ClassTab: {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = out;
      item.cchTextMax = 257;
      return SendMessageA(w, TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item)) ? 1 : 0;
    }
    default:
      return 0;
  }
}

int32_t GetTopIndex(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  HWND w = r->window;
  switch (r->controlClass) {
    case ClassListBox: case ClassSheetList: return w ? int32_t(SendMessageA(w, LB_GETTOPINDEX, 0, 0)) : 0;
    case ClassComboBox: return w ? int32_t(SendMessageA(w, CB_GETTOPINDEX, 0, 0)) : 0;
    case ClassListView: {
      if (!w) return 0;
      RECT client;
      GetClientRect(w, &client);
      const int32_t count = int32_t(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0));
      for (int32_t i = 0; i < count; ++i) {
        RECT item{};
        item.left = LVIR_BOUNDS;
        if (!SendMessageA(w, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&item))) continue;
        RECT both;
        if (IntersectRect(&both, &item, &client)) return i;
      }
      return 0;
    }
    default:
      return -1;
  }
}

int32_t SetTopIndex(int32_t ctl, int32_t index) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || !r->window) return 0;
  HWND w = r->window;
  switch (r->controlClass) {
    case ClassListBox: case ClassSheetList: return SendMessageA(w, LB_SETTOPINDEX, WPARAM(index), 0) != LB_ERR ? 1 : 0;
    case ClassComboBox: return SendMessageA(w, CB_SETTOPINDEX, WPARAM(index), 0) != CB_ERR ? 1 : 0;
    case ClassListView: return int32_t(SendMessageA(w, LVM_ENSUREVISIBLE, WPARAM(index), FALSE));
    default: return 0;
  }
}

int32_t IsComboDropped(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || r->controlClass != ClassComboBox || !r->window) return 0;
  return int32_t(SendMessageA(r->window, CB_GETDROPPEDSTATE, 0, 0));
}

// ---- list views -----------------------------------------------------------------

static HWND ListView(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  return r && r->controlClass == ClassListView ? r->window : nullptr;
}

int32_t SetListViewExStyle(int32_t ctl, uint32_t bits) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  const int32_t old = int32_t(SendMessageA(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, ~WPARAM(0), bits);
  return old;
}

int32_t ClearListViewExStyle(int32_t ctl, uint32_t bits) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  const int32_t old = int32_t(SendMessageA(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, bits, 0);
  return old;
}

int32_t GetListViewMode(int32_t ctl) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  const LONG_PTR ex = GetWindowLongPtrA(w, GWL_EXSTYLE);
  if (ex & 1) return 1;
  if (ex & 2) return 2;
  return int32_t(SendMessageA(w, LVM_GETVIEW, 0, 0));
}

int32_t EnableListGroups(int32_t ctl, int32_t on) {
  HWND w = ListView(ctl);
  return w ? int32_t(SendMessageA(w, LVM_ENABLEGROUPVIEW, on ? TRUE : FALSE, 0)) : 0;
}

int32_t AreListGroupsShown(int32_t ctl) {
  HWND w = ListView(ctl);
  return w && SendMessageA(w, LVM_ISGROUPVIEWENABLED, 0, 0) ? 1 : 0;
}

int32_t AddListGroup(int32_t ctl, int32_t id, const char* header) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  wchar_t wide[512];
  size_t n = header ? std::mbstowcs(wide, header, 511) : 0;
  if (n == size_t(-1)) n = 0;
  wide[n < 511 ? n : 511] = 0;
  LVGROUP g{};
  g.cbSize = sizeof g;
  g.mask = LVGF_HEADER | LVGF_GROUPID | LVGF_STATE;
  g.pszHeader = wide;
  g.iGroupId = id;
  g.stateMask = 0;
  g.state = 0;
  return int32_t(SendMessageA(w, LVM_INSERTGROUP, WPARAM(-1), reinterpret_cast<LPARAM>(&g)));
}

int32_t SetListGroupState(int32_t ctl, int32_t id, uint32_t state) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  LVGROUP g{};
  g.cbSize = sizeof g;
  g.mask = LVGF_STATE;
  // Expanding passes 0: the collapsed bit then serves as the mask so the group opens.
  g.stateMask = state ? state : LVGS_COLLAPSED;
  g.state = state;
  return int32_t(SendMessageA(w, LVM_SETGROUPINFO, WPARAM(id), reinterpret_cast<LPARAM>(&g)));
}

int32_t GetListGroupState(int32_t ctl, int32_t id) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  const UINT mask = LVGS_COLLAPSED | LVGS_HIDDEN | LVGS_SELECTED;
  return int32_t(SendMessageA(w, LVM_GETGROUPSTATE, WPARAM(id), mask)) & int32_t(mask);
}

int32_t GetListGroupCount(int32_t ctl) {
  HWND w = ListView(ctl);
  return w ? int32_t(SendMessageA(w, LVM_GETGROUPCOUNT, 0, 0)) : 0;
}

int32_t SetListItemGroup(int32_t ctl, int32_t item, int32_t id) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  LVITEMA it{};
  it.mask = LVIF_GROUPID;
  it.iItem = item;
  it.iGroupId = id;
  return int32_t(SendMessageA(w, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

int32_t SetListItemImage(int32_t ctl, int32_t item, int32_t image) {
  HWND w = ListView(ctl);
  if (!w) return 0;
  LVITEMA it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  it.iImage = image;
  return int32_t(SendMessageA(w, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
}

int32_t SetListViewImageList(int32_t ctl, int32_t slot) {
  HWND w = ListView(ctl);
  if (!w || slot < 0 || slot >= kImageListSlots || !gImageLists[slot]) return 0;
  SendMessageA(w, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(gImageLists[slot]));
  return 1;
}

int32_t SetIconSpacing(int32_t ctl, int32_t cx, int32_t cy, int32_t adjust) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || !r->window) return 0;
  HWND w = r->window;
  if (r->controlClass == ClassToolbar)
    return int32_t(SendMessageA(w, TB_SETBUTTONSIZE, 0, MAKELPARAM(DluToPixelsX(cx), DluToPixelsY(cy))));
  if (r->controlClass != ClassListView) return 0;
  if (adjust) {
    RECT label{};
    label.left = LVIR_LABEL;
    int32_t height = 0;
    if (SendMessageA(w, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label))) height = label.bottom - label.top;
    if (height < 1) height = gLastLabelHeight;
    else gLastLabelHeight = height;
    if (cy != -1) cy += adjust > 0 ? height : -height;
  }
  return int32_t(SendMessageA(w, LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)));
}

static void HideAndShow(int32_t ctl) {
  SetControlState(ctl, 0);
  SetControlState(ctl, -1);
}

LRESULT CALLBACK ListViewSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  auto passOn = [&]() { return previous ? CallWindowProcA(previous, window, message, wParam, lParam) : 0; };
  const int32_t ctl = GetDlgCtrlID(window) - kMainIdBase;
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || r->window != window) return passOn();

  if (message == WM_KEYDOWN && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
    const bool right = wParam == VK_RIGHT;
    if (SendMessageA(window, LVM_ISGROUPVIEWENABLED, 0, 0)) {
      const int32_t count = GetListGroupCount(ctl);
      for (int32_t id = 0; id < count; ++id) {
        const int32_t state = int32_t(SendMessageA(window, LVM_GETGROUPSTATE, WPARAM(id), LVGS_FOCUSED | LVGS_SELECTED |
                                                                                             LVGS_COLLAPSED));
        if (!(state & (LVGS_FOCUSED | LVGS_SELECTED))) continue;
        const bool collapsed = (state & LVGS_COLLAPSED) != 0;
        if (right == collapsed) {
          SetListGroupState(ctl, id, right ? 0 : 1);
          SetControlFocus(ctl);
          SetListGroupState(ctl, id, LVGS_FOCUSED);
          HideAndShow(ctl);
          SetFocus(window);
          return 0;
        }
        break;
      }
    }
    // At the end of a row the arrows go on to the next or previous item.
    const int32_t current = gContext.valueCache[ctl];
    const int32_t next = int32_t(SendMessageA(window, LVM_GETNEXTITEM, WPARAM(current), right ? LVNI_TORIGHT : LVNI_TOLEFT));
    if (next == -1 || next == current) {
      const int32_t count = int32_t(SendMessageA(window, LVM_GETITEMCOUNT, 0, 0));
      const int32_t target = right ? current + 1 : current - 1;
      if (target >= 0 && target < count) SetControlValue(ctl, target);
      return 0;
    }
    return passOn();
  }
  if (message == WM_LBUTTONDOWN) {
    LVHITTESTINFO hit{};
    hit.pt = POINT{short(LOWORD(lParam)), short(HIWORD(lParam))};
    const int32_t group = int32_t(SendMessageA(window, LVM_HITTEST, WPARAM(-1), reinterpret_cast<LPARAM>(&hit)));
    if (group != -1 && (hit.flags & LVHT_EX_GROUP_HEADER)) {
      SetListGroupState(ctl, group, GetListGroupState(ctl, group) == 0 ? 1 : 0);
      if (previous) CallWindowProcA(previous, window, WM_LBUTTONDBLCLK, wParam, lParam);
      HideAndShow(ctl);
      return 0;
    }
  }
  return passOn();
}

// ---- tabs and sheets ----------------------------------------------------------------

static bool IsOwnerClass(uint32_t c) { return c == ClassTab || c == ClassSheetList; }

static bool OwnerThemed(const ControlRecord& o) {
  ParameterBlock* p = gParams;
  return o.themeMode == 1 || (o.themeMode == -1 && p && p->themesOn == 1);
}

int32_t SetControlTab(int32_t ctl, int32_t owner, int32_t sheet) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  ParameterBlock* p = gParams;
  if (owner == -1) {
    r.owner = -1;
    r.sheet = sheet;
    ApplyControlState(ctl);
    if (p->skinApplied && p->skinPaletteIndex > 1 && r.controlClass == ClassText) SetControlBackColor(ctl, COLORREF(-1));
    return 1;
  }
  ControlRecord* o = CreatedRecord(owner);
  if (!o || !IsOwnerClass(o->controlClass)) return 0;
  // A binding that would make the owner chain come back to this control is refused.
  for (int32_t at = owner, steps = 0; at >= 0 && at < kControlCount && steps < kControlCount;
       at = p->controls[at].owner, ++steps)
    if (at == ctl) return 0;
  r.owner = owner;
  r.sheet = sheet;
  const bool skinned = p->skinApplied && p->skinPaletteIndex > 0;
  if (!skinned) {
    const uint32_t cls = r.controlClass;
    if (cls == ClassCheckBox || cls == ClassCheckButton || (cls == ClassButton && (r.properties & PropOwnerDraw))) {
      if (AreThemesActive() && OwnerThemed(*o)) r.backgroundColour = GetControlBackColor(owner);
    } else if (cls == ClassGroupBox) {
      int32_t from = owner;
      if (o->controlClass == ClassSheetList && o->owner >= 0 && o->owner < kControlCount) from = o->owner;
      r.backgroundColour = GetControlBackColor(from);
    } else if (cls == ClassTrackbar || cls == ClassTrackbarEdit) {
      r.backgroundColour = GetControlBackColor(owner);
    }
  }
  if (p->skinApplied && p->skinPaletteIndex > 1 && r.controlClass == ClassText) r.backgroundColour = GetSkinPanelColor();
  ApplyControlState(ctl);
  RefitLabel(ctl);  // other controls share its new sheet
  return 1;
}

int32_t GetControlTab(int32_t ctl, int32_t which) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return -1;
  return which ? r->sheet : r->owner;
}

int32_t SetControlHomeTab(int32_t ctl, int32_t owner, int32_t sheet) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  r->homeOwner = owner;
  r->homeSheet = sheet;
  return 1;
}

int32_t GetControlHomeTab(int32_t ctl, int32_t which) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  return which ? r->homeSheet : r->homeOwner;
}

int32_t SetControlLink(int32_t ctl, int32_t linked) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r || linked < 0 || linked >= kControlCount) return 0;
  r->linkedControl = linked;
  return 1;
}

// ---- toolbars ---------------------------------------------------------------------

static bool SkinDrawsToolbar(int32_t ctl) { return SkinDrawsControl(ctl) != 0; }

int32_t GetToolbarButtonRect(int32_t ctl, int32_t button, int32_t which) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || r->controlClass != ClassToolbar || !r->window) return 0;
  RECT b{};
  if (!SendMessageA(r->window, TB_GETITEMRECT, WPARAM(button), reinterpret_cast<LPARAM>(&b))) return 0;
  if (SkinDrawsToolbar(ctl)) {
    const int32_t width = b.right - b.left;
    b.left = button * width;
    b.right = b.left + width;
    b.bottom -= b.top;
    b.top = 0;
  }
  switch (which) {
    case 0: return PixelsToDluX(b.left);
    case 1: return PixelsToDluY(b.top);
    case 2: return PixelsToDluX(b.right - b.left);
    case 3: return PixelsToDluY(b.bottom - b.top);
    default: return 0;
  }
}

LRESULT CALLBACK ToolbarMenuHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  ControlRecord* r = CreatedRecord(gHookedToolbar);
  if (code == MSGF_MENU && msg && msg->message == WM_MOUSEMOVE && r && r->window) {
    HWND tb = r->window;
    const int32_t count = SkinDrawsToolbar(gHookedToolbar) ? CountTextLines(r->text)
                                                            : int32_t(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0));
    POINT pt = msg->pt;
    ScreenToClient(tb, &pt);
    const int32_t hit = int32_t(SendMessageA(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)));
    if (hit >= 0 && hit < count && hit != r->value) {
      SendMessageA(msg->hwnd, WM_CANCELMODE, 0, 0);
      SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
      r->hoveredToolbarButton = hit;
      SendMessageA(tb, TB_SETHOTITEM, WPARAM(hit), 0);
    }
  }
  return CallNextHookEx(gToolbarHook, code, wParam, lParam);
}

HHOOK InstallToolbarMenuHook(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || r->controlClass != ClassToolbar) return nullptr;
  gHookedToolbar = ctl;
  gToolbarHook = SetWindowsHookExA(WH_MSGFILTER, ToolbarMenuHookProc, nullptr, GetCurrentThreadId());
  return gToolbarHook;
}

void RemoveHook(HHOOK hook) {
  if (!hook) return;
  UnhookWindowsHookEx(hook);
  if (hook == gToolbarHook) gToolbarHook = nullptr;
}

void SwitchToolbarMenu(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return;
  if (r->window) SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-1, -1));
  if (r->hoveredToolbarButton == -1) return;
  const int32_t button = r->hoveredToolbarButton;
  r->hoveredToolbarButton = -1;
  const int32_t target = gHookedToolbar >= 0 ? gHookedToolbar : ctl;
  if (ControlRecord* t = CreatedRecord(target)) StoreValue(target, *t, button);
  FireEvent(target, EventContextMenu, 0);
}

LRESULT CALLBACK SkinnedToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  const int32_t ctl = GetDlgCtrlID(window) - kMainIdBase;
  if (message == WM_MOUSEMOVE) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    SkinRedrawControl(ctl);
  } else if (message == WM_MOUSELEAVE) {
    SkinRedrawControl(ctl);
  }
  return previous ? CallWindowProcA(previous, window, message, wParam, lParam) : 0;
}

// ---- image lists -----------------------------------------------------------------

HIMAGELIST CreateImageList(int32_t slot, int32_t cx, int32_t cy, int32_t initial, int32_t grow, int32_t masked) {
  if (slot < 0 || slot >= kImageListSlots || initial < 1) return nullptr;
  if (gImageLists[slot]) ImageList_Destroy(gImageLists[slot]);
  gImageLists[slot] = ImageList_Create(cx, cy, ILC_COLOR24 | (masked == 1 ? ILC_MASK : 0), initial, grow);
  return gImageLists[slot];
}

int32_t DestroyImageList(int32_t slot) {
  if (slot < 0 || slot >= kImageListSlots || !gImageLists[slot]) return 0;
  ImageList_Destroy(gImageLists[slot]);
  gImageLists[slot] = nullptr;
  return 1;
}

int32_t SetImageListImage(int32_t slot, int32_t index, HBITMAP bitmap, HBITMAP mask) {
  if (slot < 0 || slot >= kImageListSlots || !gImageLists[slot]) return 0;
  HIMAGELIST list = gImageLists[slot];
  if (index >= ImageList_GetImageCount(list)) return ImageList_Add(list, bitmap, mask);
  return ImageList_Replace(list, index, bitmap, mask) ? 1 : 0;
}

HIMAGELIST GetImageList(int32_t slot) { return slot >= 0 && slot < kImageListSlots ? gImageLists[slot] : nullptr; }

void DestroyAllImageLists() {
  for (int32_t slot = 0; slot < kImageListSlots; ++slot) DestroyImageList(slot);
}

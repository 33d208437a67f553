// The shell's own controls in the filter dialog, its turn at every dialog
// event before the product, the shell menu and the help texts of its controls.
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/ControlRecord.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <cstring>

namespace {

// Builds the image panel and the shell's buttons, then answers their events and menu choices.
// Buttons and menu commands end in the same helpers, so an image switch, a close or a save behaves
// alike from either side. ShellEventHook returns 1 when the shell has dealt with an event and 0 to
// let it go on. The edition and the compile-time kKeen switch decide which controls exist, where
// they sit and which events are handled.
constexpr int32_t kAll = AnchorLeft | AnchorRight | AnchorTop | AnchorBottom;
// Fixed at compile time by the size of the control table. It selects the menu button instead of
// the toolbar's context menu, and turns off the undo reset and the refresh event below.
constexpr bool kKeen = VM_CONTROL_COUNT == 256;

// The product's callback is optional, hence the null check. Callers run this before they change
// the images.
void ResetProductUndo() {
  if (!kKeen && gShellProduct.ResetUndo) gShellProduct.ResetUndo();
}

void RefreshAfterImages() {
  if (!kKeen) FireEvent(10, EventRefresh, 0);
}



// A change of the image list: 1 (handled) only when the switch failed.
int32_t ImageListChanged(int32_t previous) {
  ResetProductUndo();
  if (GetControlValue(kShellImageList) == previous) return 0;
  // The settings are stored under the previous index before SwitchImage runs; the other way round,
  // the new image's state could be stored for the old one.
  StoreImageSettings(previous);
  return SwitchImage() ? 0 : 1;
}

// Shared by the Save As button and menu command 5, so both show the same message when no image is
// loaded.
void SaveAsOrComplain() {
  if (!IsImageLoaded()) ShowInfoBox("%s", GetShellText(67));
  else SaveImageAs();
}

void CreateImagePanel(int32_t h) {
  const bool lr = gShellEdition == ShellEditionLR;
  CreateControl(kShellImagesTab, ClassTab, GetShellText(7), 4, kKeen ? 8 : 20, 96, h - (kKeen ? 28 : 40), 0, 0,
                PropEnterLeave, 0);
  SetControlAnchors(kShellImagesTab, AnchorLeft | AnchorTop | AnchorBottom);
  // The list has to end above the check box and, outside the LR edition, above the two buttons.
  // With h = 200 and no kKeen it runs from 37 to 148, the check box starts at 150 and the buttons
  // at 162.
  const int32_t listHeight = kKeen ? (lr ? h - 60 : h - 75) : h - 89;
  CreateControl(kShellImageList, ClassListBox, "", 8, kKeen ? 25 : 37, 86, listHeight,
                WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, WS_EX_CLIENTEDGE, PropEnterLeave, 0);
  SetControlBackSysColor(kShellImageList, COLOR_WINDOW);
  SetControlTab(kShellImageList, kShellImagesTab, 0);
  SetControlAnchors(kShellImageList, AnchorLeft | AnchorTop | AnchorBottom);
  CreateControl(kShellIndividual, ClassCheckBox, GetShellText(4), 9, lr ? h - 34 : h - 50, 84, 10, BS_AUTOCHECKBOX, 0,
                PropEnterLeave, 0);
  SetControlTab(kShellIndividual, kShellImagesTab, 0);
  SetControlAnchors(kShellIndividual, AnchorLeft | AnchorBottom);
  SetControlAction(kShellIndividual, ActionNone);
  // The LR edition gets no Close and Batch buttons, which is why its check box sits 16 units
  // lower.
  if (lr) return;
  CreateControl(kShellClose, ClassPushButton, GetShellText(5), 8, h - 38, 40, 15, 0, 0, PropEnterLeave, 0);
  CreateControl(kShellBatch, ClassPushButton, GetShellText(6), 54, h - 38, 40, 15, 0, 0, PropEnterLeave, 0);
  for (int32_t c : {kShellClose, kShellBatch}) {
    SetControlTab(c, kShellImagesTab, 0);
    SetControlAnchors(c, AnchorLeft | AnchorBottom);
    SetControlAction(c, ActionNone);
  }
}

}  // namespace

void CreateShellControls() {
  HWND dialog = gDialogWindow;
  const int32_t h = GetDialogClientHeight();
  if (gShellEdition == ShellEditionST) {
    // Save As already exists at this point; its row is read first and reused, so Open lines up
    // with it.
    const int32_t y = GetControlPosition(kShellSaveAs, 1);
    CreateControl(kShellOpen, ClassPushButton, GetShellText(1), 360, y, 40, 15, 0,
                  AreThemesActive() ? 0 : WS_EX_STATICEDGE, PropEnterLeave, -1);
    SetControlAction(kShellOpen, ActionPreview);
    SetControlAnchors(kShellOpen, AnchorRight | AnchorBottom);
    // A negative binding means the product has no such control. Open is placed first, because Save
    // As is then ordered relative to it.
    if (ProductBindings[kBindBeforeOpen] >= 0) SetControlZOrder(kShellOpen, ProductBindings[kBindBeforeOpen]);
    SetControlZOrder(kShellSaveAs, kShellOpen);
    SetControlText(kShellSaveAs, GetShellText(2));
    SetControlPosition(kShellSaveAs, 405, y, 40, 15);
    // Only the left edge moves to 450; top, width and height are read back and passed on
    // unchanged.
    if (ProductBindings[kBindManualButton] >= 0)
      SetControlPosition(ProductBindings[kBindManualButton], 450, GetControlPosition(ProductBindings[kBindManualButton], 1),
                         GetControlPosition(ProductBindings[kBindManualButton], 2),
                         GetControlPosition(ProductBindings[kBindManualButton], 3));
    SetControlText(kShellExit, GetShellText(3));
    SetControlPosition(kShellExit, 477, GetControlPosition(kShellExit, 1), 40, 15);
    if (kKeen) {
      CreateControl(kShellMenuButton, ClassCanvas, "", 4, 8, 11, 11, 0, 0, PropEnterLeave, -1);
      SetControlImage(kShellMenuButton, AreThemesActive() ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp", 66);
    }
  }
  if (dialog) DragAcceptFiles(dialog, TRUE);
  CreateImagePanel(h);
  ForgetImagePanel();
}

int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force) {
  // This edition handles only the list, the check box and handed-over files, and returns before
  // any menu, open, close or batch handling.
  if (gShellEdition == ShellEditionLR) {
    if (eventCode != EventChange) return 0;
    if (control == kShellImageList) return ImageListChanged(previous);
    if (control == kShellIndividual) {
      gShellSettings.filterIndividual = uint32_t(GetControlValue(kShellIndividual));
      // Switching between individual and shared settings drops the stored per-image settings,
      // after the new mode is in place.
      ResetImageSettings();
      return 1;
    }
    if (control == kShellSaveAs) ProcessHandedOverFiles();  // the product and the OK action follow
    return 0;
  }
  const int32_t toolbar = ProductBindings[kBindMenuToolbar];
  if (!kKeen && toolbar >= 0 && control == toolbar && eventCode == EventContextMenu) {
    // The menu opens only while the toolbar's value is 0; otherwise the event goes on unhandled.
    if (GetControlValue(toolbar) != 0) return 0;
    ShowShellMenu(GetControlPosition(toolbar, 0) + GetToolbarButtonRect(toolbar, 0, 0) + 2,
                  GetControlPosition(toolbar, 1) + GetControlPosition(toolbar, 3) + 3, toolbar);
    return 1;
  }
  if (eventCode != EventChange) return 0;
  if (kKeen && control == kShellMenuButton) {
    // With more than one image the menu opens further right, at 89 instead of 6.
    ShowShellMenu(gImageCount > 1 ? 89 : 6, gImageCount > 1 ? 21 : 20, -1);
    return 1;
  }
  switch (control) {
    case kShellImageList:
      return ImageListChanged(previous);
    case kShellIndividual:
      gShellSettings.filterIndividual = uint32_t(GetControlValue(kShellIndividual));
      ResetImageSettings();
      return 1;
    case kShellOpen:
      ResetProductUndo();
      OpenImageFiles(nullptr, 0, 1, 0);
      return 1;
    case kShellClose:
      ResetProductUndo();
      CloseImage(gCurrentImage, 1);
      RefreshAfterImages();
      return 1;
    case kShellBatch:
      RunBatch();
      return 1;
    case kShellExit:
      // The product sees the same event as for OK; the button's own cancel action ends the dialog.
      FireEvent(kShellSaveAs, EventChange, 0);
      return 0;
    case kShellSaveAs:
      SaveAsOrComplain();
      return 1;
    default:
      return 0;
  }
}

// Item ids carry the choice: 1 to 14 are fixed entries, 100 + i is image i and 200 + i is recent
// slot i. RunShellMenuChoice decodes the same ranges, so both must change together. The caller
// destroys the returned menu.
HMENU BuildShellMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const uint32_t off = MFS_DISABLED | MFS_GRAYED;
  const bool image = IsImageLoaded() && gImageCount > 0;
  const bool several = gImageCount > 1;
  HMENU images = CreatePopupMenu();
  for (int32_t i = 0; images && i < gImageCount; ++i) {
    // Shows the file name only: "C:\pics\a.jpg" becomes "a.jpg". A path without a backslash is
    // shown whole.
    const char* slash = std::strrchr(gImagePaths[i], '\\');
    AddMenuItem(images, 100 + i, slash ? slash + 1 : gImagePaths[i], i == gCurrentImage ? off : 0, nullptr);
  }
  HMENU recent = CreatePopupMenu();
  bool anyRecent = false;
  for (int32_t i = 0; recent && i < kRecentFileCount; ++i) {
    const char* path = gShellSettings.recent[i];
    // Empty slots are skipped but keep their number, so slot 2 has id 202 even when slot 1 is
    // empty.
    if (!path[0]) continue;
    const char* slash = std::strrchr(path, '\\');
    AddMenuItem(recent, 200 + i, slash ? slash + 1 : path, 0, nullptr);
    anyRecent = true;
  }
  AddMenuItem(menu, 1, GetShellText(58), 0, nullptr);
  AddMenuItem(menu, 2, GetShellText(59), image ? 0 : off, nullptr);
  AddMenuItem(menu, 3, GetShellText(60), several ? 0 : off, nullptr);
  AddMenuItem(menu, 4, "---", 0, nullptr);
  AddMenuItem(menu, 5, GetShellText(61), image ? 0 : off, nullptr);
  AddMenuItem(menu, 6, GetShellText(62), several ? 0 : off, nullptr);
  AddMenuItem(menu, 7, "---", 0, nullptr);
  AddMenuItem(menu, 8, GetShellText(63), image ? 0 : off, images);
  AddMenuItem(menu, 9, GetShellText(87), anyRecent ? 0 : off, recent);
  AddMenuItem(menu, 10, "---", 0, nullptr);
  AddMenuItem(menu, 11, GetShellText(64), 0, nullptr);
  if (kKeen) AddMenuItem(menu, 12, GetShellText(65), 0, nullptr);
  AddMenuItem(menu, 13, "---", 0, nullptr);
  AddMenuItem(menu, 14, GetShellText(66), 0, nullptr);
  return menu;
}

// When set, it gets the finished menu in place of the popup, and the id it returns is run like a
// user's choice.
int32_t (*gShellMenuProbe)(HMENU menu) = nullptr;

void RunShellMenuChoice(int32_t id) {
  // Zero means that nothing was chosen.
  if (id == 0) return;
  if (id >= 100 && id < 100 + gImageCount) {
    // As a change of the list, with the current image as the previous value.
    const int32_t previous = gCurrentImage;
    // The list is set first, since ImageListChanged compares the control's value with the previous
    // index. Choosing id 103 selects image 3.
    SetControlValue(kShellImageList, id - 100);
    ImageListChanged(previous);
    return;
  }
  // Commands that open or close images reset the product's undo first; saving, batch and the
  // option boxes leave it alone.
  if (id == 1 || id == 2 || id == 3 || (id >= 200 && id < 200 + kRecentFileCount)) ResetProductUndo();
  if (id >= 200 && id < 200 + kRecentFileCount) {
    char path[kImagePathLength];
    // A local copy keeps the path stable even if opening files reorders the recent list. Each
    // recent entry must be at least kImagePathLength bytes long for this copy.
    std::memcpy(path, gShellSettings.recent[id - 200], sizeof path);
    path[sizeof path - 1] = 0;
    OpenImageFiles(path, 0, 1, 0);
    return;
  }
  switch (id) {
    case 1: OpenImageFiles(nullptr, 0, 1, 0); break;
    case 2: CloseImage(gCurrentImage, 1), RefreshAfterImages(); break;
    case 3: CloseAllImages(), RefreshAfterImages(); break;
    case 5: SaveAsOrComplain(); break;
    case 6: RunBatch(); break;
    case 11: ShowRawOptions(0, 1); break;
    case 12: ShowAboutBox(nullptr, 1); break;
    case 14:
      FireEvent(kShellSaveAs, EventChange, 0);
      DoControlAction(ActionCancel);
      break;
    // Separators and the two submenu entries have no action of their own and end here.
    default: break;
  }
}

// Returns 0 only when the menu could not be built; closing it without a choice still gives 1. A
// negative toolbar means the menu belongs to no toolbar, so no hook is installed.
int32_t ShowShellMenu(int32_t x, int32_t y, int32_t toolbar) {
  HMENU menu = BuildShellMenu();
  if (!menu) return 0;
  HHOOK hook = toolbar >= 0 ? InstallToolbarMenuHook(toolbar) : nullptr;
  int32_t id = 0;
  if (gShellMenuProbe) id = gShellMenuProbe(menu);
  else id = ShowPopupMenu(menu, 0, x, y, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON);
  if (hook) RemoveHook(hook);
  DestroyPopupMenu(menu);
  if (toolbar >= 0) SwitchToolbarMenu(toolbar);
  // The choice runs last, after hook and menu are gone, because it may open dialogs or end this
  // one.
  RunShellMenuChoice(id);
  return 1;
}

// Returns 0 for a control that is not the shell's and leaves the text control as it was. Longer
// texts are cut at 511 characters.
int32_t ShowShellHelpText(int32_t control, int32_t textControl) {
  char text[512];
  switch (control) {
    case kShellSaveAs: std::snprintf(text, sizeof text, "%s", GetShellMessage(7)); break;
    case kShellExit: std::snprintf(text, sizeof text, "%s", GetShellMessage(8)); break;
    case kShellOpen: std::snprintf(text, sizeof text, "%s", GetShellMessage(9)); break;
    case kShellImagesTab: std::snprintf(text, sizeof text, "%s", GetShellMessage(10)); break;
    case kShellImageList: std::snprintf(text, sizeof text, "%s", GetShellMessage(11)); break;
    case kShellIndividual:
    {
      // three messages as one text, a blank between sentences
      std::string joined;
      for (int32_t m = 12; m <= 14; ++m) {
        // A blank is added only where the text so far does not end in one, so "A." and "B." join
        // as "A. B." without doubled blanks.
        if (!joined.empty() && joined.back() != ' ') joined += ' ';
        joined += GetShellMessage(m);
      }
      std::snprintf(text, sizeof text, "%s", joined.c_str());
      break;
    }
    case kShellBatch: std::snprintf(text, sizeof text, "%s", GetShellMessage(15)); break;
    case kShellClose: std::snprintf(text, sizeof text, "%s", GetShellMessage(16)); break;
    default: return 0;
  }
  // The skin's text colour is used only with an active skin and a palette index above 0; otherwise
  // the text is black.
  const bool skin = IsSkinActive() && gParams && gParams->skinPaletteIndex > 0;
  SetControlTextColor(textControl, skin ? COLORREF(GetSkinTextColor()) : COLORREF(0));
  SetControlText(textControl, text);
  return 1;
}

// Does nothing before the dialog exists. The preview rectangle is updated first, then the geometry
// at the current zoom.
void RecomputePreview() {
  if (!gDialogWindow) return;
  UpdatePreviewRect(gDialogWindow);
  UpdatePreviewGeometry(gGlobals, &gContext.zoom, gContext.zoom, nullptr);
}

// The save-preset dialog (resource 150): the preset's name and the effect
// groups it stores, and saving the preset file with them.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "framework/Framework.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Sampling.h"
#include "framework/Settings.h"
#include "framework/Text.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kDialogId = 150;
constexpr int32_t kNameEdit = 1026, kNameLabel = 1100, kSettingsBox = 1101;
constexpr int32_t kCheckAll = 1005, kCheckNone = 1006;
// The ids are used by arithmetic: section s is 1052 + s and group g is 1057 + g, so the five
// sections end at 1056 and group 26 is 1083, the last box. Renumbering the resource breaks these
// sums.
constexpr int32_t kFirstSection = 1052, kFirstGroupBox = 1057, kLastBox = 1083;

struct Section {
  int32_t first, last;
};
// Both ends are inclusive, and the five ranges cover groups 0 to 26 without a gap or an overlap.
constexpr Section kSections[5] = {{0, 6}, {7, 10}, {11, 17}, {18, 23}, {24, 26}};

struct DialogTexts {
  const char* title;
  const char* nameLabel;
  const char* settings;
  const char* checkAll;
  const char* checkNone;
  const char* save;
  const char* cancel;
  const char* sections[5];
  const char* groups[27];
  const char* noName;
  const char* badName;
  const char* noGroup;
  const char* overwrite;
};

// Index 0 is English, 1 German. An empty group name hides that group's box. The doubled ampersand
// shows as one, since a single one would mark a shortcut letter. Some plain letters are written as
// hex escapes because a hex escape would otherwise swallow a following letter such as c, b or e as
// another digit.
const DialogTexts kTexts[2] = {
    {"Save Preset", "Preset Name", "Settings", "Check All", "Check None", "Save", "Cancel",
     {"FX1", "Select", "Main", "FX2", "Mask"},
     {"B&&W", "Polarizer", "Dynamic Contr.", "Tonal Look", "Lab", "Aging", "ND-Grad", "Brightness", "Contrast",
      "Colorkey", "", "Tone", "Color", "Bicolor", "Red", "Green", "Blue", "", "Diffusion", "Glow", "Vignette", "Paper",
      "Grain", "Frame", "Brush", "Mask", "Fade"},
     "Please enter a preset name!", "The preset name contains an illegal letter.",
     "Please activate at least one check box under Settings!",
     "Do you want to overwrite the existing preset with the same name?"},
    {"Preset Speichern", "Presetname", "Einstellungen", "Alle W\xe4hlen", "Keins W\xe4hlen", "Speichern", "Abbruch",
     {"FX1", "Wahl", "Haupt", "FX2", "Maske"},
     {"S/W", "Polfilter", "Dynamischer Kontrast", "Tonaler Look", "Labor", "Alterung", "ND-Grad", "Helligkeit",
      "Kontrast", "Colorkey", "", "Ton", "Farbe", "Zweifarbig", "Rot", "Gr\xfcn", "Blau", "", "Diffusion",
      "Gl\xfchen", "Vignette", "Papier", "Korn", "Rahmen", "Pinsel", "Maske", "Verblassen"},
     "Bitte geben Sie einen Presetnamen ein!", "Der Presetname enth\xe4lt ein illegales Zeichen.",
     "Bitte aktivieren sie wenigstens ein K\xe4stchen unter Einstellungen!",
     "M\xf6\x63hten Sie das bereits existierende Preset mit dem selben Namen \xfc\x62\x65rschreiben?"}};

int32_t gGerman = 0;

const DialogTexts& Texts() { return kTexts[gGerman ? 1 : 0]; }

// Accept and NoirvaneSavePreset both build the path here, so the file the user is asked about is
// the one that gets written.
void PresetPath(char* out, size_t size) {
  std::snprintf(out, size, "%s\\%s.%s", gPresetFolder, gPresetName, NvProduct().presetExtension);
}

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void CentreOver(HWND dialog, HWND owner) {
  RECT d{}, o{};
  GetWindowRect(dialog, &d);
  if (owner) GetWindowRect(owner, &o);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &o, 0);
  const int w = d.right - d.left, h = d.bottom - d.top;
  // Half the difference in size goes on either side: a dialog 300 wide over an owner from 100 to
  // 900 starts at 100 + (800 - 300) / 2 = 350.
  SetWindowPos(dialog, nullptr, o.left + (o.right - o.left - w) / 2, o.top + (o.bottom - o.top - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
}

void Open(HWND dialog) {
  const DialogTexts& t = Texts();
  SetWindowTextA(dialog, t.title);
  SetDlgItemTextA(dialog, kNameLabel, t.nameLabel);
  SetDlgItemTextA(dialog, kSettingsBox, t.settings);
  SetDlgItemTextA(dialog, kCheckAll, t.checkAll);
  SetDlgItemTextA(dialog, kCheckNone, t.checkNone);
  SetDlgItemTextA(dialog, IDOK, t.save);
  SetDlgItemTextA(dialog, IDCANCEL, t.cancel);
  // The product's own section and group names where it has them.
  const char* const* own = NvProduct().savePresetBoxTexts[gGerman ? 1 : 0];
  for (int32_t s = 0; s < 5; ++s) SetDlgItemTextA(dialog, kFirstSection + s, own ? own[s] : t.sections[s]);
  for (int32_t g = 0; g < 27; ++g) {
    HWND box = GetDlgItem(dialog, kFirstGroupBox + g);
    if (!box) continue;
    // The product's names form one flat list, the five sections first and then the 27 groups, so
    // group 0 is entry 5.
    const char* name = own ? own[5 + g] : t.groups[g];
    SetWindowTextA(box, name);
    // Accept later reads this visibility from the window style to decide whether the box counts.
    ShowWindow(box, name[0] ? SW_SHOW : SW_HIDE);
    Check(dialog, kFirstGroupBox + g, gGroupActive[g] != 0);
  }
  for (int32_t s = 0; s < 5; ++s) {
    bool all = true;
    for (int32_t g = kSections[s].first; g <= kSections[s].last; ++g) all = all && gGroupActive[g];
    Check(dialog, kFirstSection + s, all);
  }
  // 255 characters and the terminating zero just fill the 256-byte buffer in Accept.
  SendDlgItemMessageA(dialog, kNameEdit, EM_LIMITTEXT, 255, 0);
  SetDlgItemTextA(dialog, kNameEdit, gPresetName);
  CentreOver(dialog, GetParent(dialog));
}

// Save: checks the name and the boxes; true when the dialog may close.
bool Accept(HWND dialog) {
  const DialogTexts& t = Texts();
  char name[256] = {};
  GetDlgItemTextA(dialog, kNameEdit, name, sizeof name);
  // Stored before the checks, so gPresetName holds the typed text even when the name is refused or
  // the dialog is then cancelled.
  std::snprintf(gPresetName, sizeof gPresetName, "%s", name);
  if (!name[0]) {
    ShowErrorBox("%s", t.noName);
    return false;
  }
  if (!IsPlainFileName(name)) {
    ShowErrorBox("%s", t.badName);
    return false;
  }
  bool any = false;
  for (int32_t g = 0; g < 27; ++g) {
    HWND box = GetDlgItem(dialog, kFirstGroupBox + g);
    // A hidden box leaves its flag (its own style: the dialog may not be shown yet).
    if (!box || !(GetWindowLongA(box, GWL_STYLE) & WS_VISIBLE)) continue;
    // The flags change here, before the last two checks, so a refusal or a No to the overwrite
    // question leaves them as the boxes stood.
    gGroupActive[g] = Checked(dialog, kFirstGroupBox + g) ? 1 : 0;
    any = any || gGroupActive[g];
  }
  if (!any) {
    ShowErrorBox("%s", t.noGroup);
    return false;
  }
  char path[1024];
  PresetPath(path, sizeof path);
  // An answer other than Yes keeps the dialog open, so the user can choose another name.
  if (FileExists(path) && ShowQuestionBox("%s", t.overwrite) != IDYES) return false;
  return true;
}

INT_PTR CALLBACK SavePresetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Open(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int32_t id = LOWORD(wParam);
      if (id == kCheckAll || id == kCheckNone) {
        for (int32_t box = kFirstSection; box <= kLastBox; ++box) Check(dialog, box, id == kCheckAll);
      } else if (id >= kFirstSection && id < kFirstSection + 5) {
        const Section& s = kSections[id - kFirstSection];
        // The box has already switched when the click is reported, so this reads the new state and
        // hands it to the section's groups.
        const bool on = Checked(dialog, id);
        for (int32_t g = s.first; g <= s.last; ++g) Check(dialog, kFirstGroupBox + g, on);
      } else if (id == IDOK) {
        if (Accept(dialog)) EndDialog(dialog, 1);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int32_t NoirvaneRunSavePresetDialog(int32_t german) {
  gGerman = german == 1 ? 1 : 0;
  const INT_PTR result = DialogBoxParamA(FrameworkModule(), MAKEINTRESOURCEA(kDialogId), gDialogWindow,
                                         SavePresetDialogProc, 0);
  // A dialog that could not be created returns 0 or -1 and is treated like Cancel.
  return result == 1 ? 1 : 0;
}

int32_t NoirvaneSavePreset() {
  // The order matters: the active groups are worked out first to preselect the boxes, Accept then
  // overwrites the flags with the user's choice, and the writer stores the flagged groups.
  if (NvProduct().activeGroups) NvProduct().activeGroups();
  else NoirvaneActiveGroups();
  if (!NoirvaneRunSavePresetDialog(GetControlValue(kNvLanguageCombo))) return 0;
  char path[1024];
  // Built after the dialog because Accept may have changed gPresetName.
  PresetPath(path, sizeof path);
  if (!(NvProduct().writePresetFile ? NvProduct().writePresetFile(path) : NoirvaneWritePresetFile(path))) {
    const char* text = NoirvaneShortText(159);
    ShowErrorBox("%s", text[0] ? text : "Failed to save preset file.");
    return 0;
  }
  NoirvaneRefreshOwnPresets();
  // NoirvaneSavePresetAsDialog takes 1 to mean that the list is already refreshed and skips its
  // own scan.
  return 1;
}

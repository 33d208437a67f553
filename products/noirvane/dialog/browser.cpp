// The preset browser: the preset list of the Preset page, the category filter,
// the Photography combos, the effect-group list of Advanced+ and the effect
// menus of the small menu buttons.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Language.h"
#include "framework/Skins.h"

#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellFiles.h"
#endif

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>


// Fills the preset list, the twelve Photography combos and the effect-group list, and turns a
// selected row in each of them back into a preset or group. The presets are one run of rows that
// gCategoryStart cuts into categories. Each fill has a reader that repeats its layout, separators
// included, so the two have to change together. For a small menu button, NoirvaneEffectMenu finds
// the group on show, lists its choices through NoirvaneEffectMenuEntries, and hands the pick to
// NoirvaneApplyEffectChoice, which ends with a preview.
int32_t gOwnPresetCount = 0;

namespace {

constexpr int32_t kCombine = 1;
// Menu ids above the preset rows. A row travels through the Windows menu as row + 1, so preset
// rows have to stay below 900: row 900 would come back as 901 and be taken for kFilmNone.
constexpr int32_t kNoneEntry = 999;
constexpr int32_t kFilmNone = 901;
constexpr int32_t kSeparatorBase = 1000;
constexpr int32_t kOpenBrushMask = 1002, kSaveBrushMask = 1003;
constexpr int32_t kCategoryFrame = 14;
constexpr int32_t kCategoryDevelopment = 8;
constexpr int32_t kCategoryGrain = 4;
constexpr int32_t kCategoryFilm = 3;
constexpr int32_t kCategoryNeutral = 6;
constexpr int32_t kCategoryTonalFx = 10;
constexpr int32_t kTonalLookGroup = 3;
constexpr int32_t kColorCurveCheck = 135;

const char kComboSeparator[] = "----------------------------------------------";  // 46
const char kGroupSeparator[] = "--------------------------------------";          // 38

// Rows of the Photography combos after which a separator follows (offset 0 is "None").
const int32_t kSep0[] = {0, 5, 66}, kSep1[] = {0, 7}, kSep2[] = {0, 3, 15, 18}, kSep3[] = {0, 3, 7, 17},
              kSep4[] = {0, 12, 16, 22}, kSep5[] = {0, 6, 12, 14, 20}, kSep6[] = {0}, kSep7[] = {0, 5, 13},
              kSep8[] = {0, 25}, kSep9[] = {0, 4, 8, 15}, kSep10[] = {0, 3, 6, 14, 17}, kSep11[] = {0, 6, 12};
// Indexed by combo, 0 to 11, which stands for categories 3 to 14. The offsets count preset rows
// from the category's start, not combo rows, and must ascend because the loops that use them move
// a single cursor forward.
const struct {
  const int32_t* after;
  int32_t count;
} kSeparators[12] = {{kSep0, 3}, {kSep1, 2}, {kSep2, 4}, {kSep3, 4}, {kSep4, 4}, {kSep5, 5},
                     {kSep6, 1}, {kSep7, 3}, {kSep8, 2}, {kSep9, 4}, {kSep10, 5}, {kSep11, 3}};

// Indexed by effect group; -1 means no category of its own. MenuCategories overrides some entries
// by mode and gives group 3 the Tonal FX rows, while groups 14 to 16, 24 and 26 get their menus in
// NoirvaneEffectMenuEntries without this table.
const int8_t kMenuCategory[kNvEffectGroupCount] = {5,  6, 9,  -1, 10, 15, 6, 3,  -1, 16, -1, 8,  11, 18,
                                                   -1, -1, -1, -1, 7,  20, 13, 12, 4, 14, -1, 21, -1};

bool German() { return NoirvaneCurrentLanguage() == kLanguageGerman; }

// One past the category's last row: with starts 1 and 27 for two neighbours, the first one holds
// rows 1 to 26. The last category ends at gCategoryStart[kNvCategoryCount], so that array needs
// one entry more than there are categories.
int32_t CategoryEnd(int32_t c) { return c + 1 <= kNvCategoryCount ? gCategoryStart[c + 1] : NvProduct().presetCount; }

// Group names use "&&" for the menus' "&"; a combo shows it as it stands.
std::string PlainGroupName(int32_t g) {
  std::string s = NvProduct().groups[g].names[German() ? 1 : 0];
  // One character of the pair goes and the search resumes behind the one that stays, so "&&&&"
  // becomes "&&" and not a single "&".
  for (size_t at = s.find("&&"); at != std::string::npos; at = s.find("&&", at + 1)) s.erase(at, 1);
  return s;
}

// Gives an empty title when the title array does not exist yet or k lies outside it, so callers
// need no check of their own.
std::string OwnPresetTitle(int32_t k) {
  if (!GetArrayPointer(kNvOwnPresetTitles) || k < 0 || k >= GetArrayDim(kNvOwnPresetTitles, 0)) return "";
  return GetArrayString(kNvOwnPresetTitles, k);
}

}  // namespace

int32_t NoirvaneGroupMenuCategory(int32_t group) {
  return group >= 0 && group < kNvEffectGroupCount ? kMenuCategory[group] : -1;
}

// ---- the preset list ----

std::string NoirvaneShortenPresetName(const char* name) {
  std::string s = name ? name : "";
  // Bits 8 to 128 are the five list view sizes, the same bits that NoirvaneApplyListViewOptions
  // reads; the lowest one set decides. With bit 32 a 20-character name keeps 15 characters plus
  // "...", 18 in all. With none of them set the name stays whole.
  const int32_t bits = GetControlValue(kNvPresetMenuButton);
  size_t limit = 0;
  if (bits & 8) limit = 40;
  else if (bits & 16) limit = 30;
  else if (bits & 32) limit = 15;
  else if (bits & 64) limit = 12;
  else if (bits & 128) limit = 8;
  if (limit && s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}

// Returns -1 for the whole list. The growing offset steps over the filter's separator rows: rows 2
// to 4 are categories 0 to 2, row 5 gives 2 again, row 6 is category 3, row 17 is 14, row 18
// repeats 14 and row 19 is 15. A row past the end is held at the last category.
int32_t NoirvaneCategoryFromList() {
  const int32_t row = GetControlValue(kNvCategoryFilter);
  if (row <= 0) return -1;
  if (row <= 4) return row - 2;
  if (row <= 17) return row - 3;
  return std::min(row - 4, kNvCategoryCount - 1);
}

// Undoes the row order of NoirvaneFillPresetList; -1 means no selection or one of the user's own
// presets. Own presets sit between row 0 and the other built-in rows, so with three of them items
// 1 to 3 give -1 and item 4 is built-in row 1.
int32_t NoirvanePresetFromListIndex() {
  const int32_t s = GetControlValue(kNvPresetList);
  if (s < 0) return -1;
  int32_t row;
  // Filter rows above 2 show a single category other than 0, whose items run straight on from its
  // start. Rows 0 to 2 show everything or category 0, and both of these begin with row 0 and the
  // own presets.
  if (GetControlValue(kNvCategoryFilter) > 2) {
    row = gCategoryStart[NoirvaneCategoryFromList()] + s;
  } else if (s == 0) {
    row = 0;
  } else if (s <= gOwnPresetCount) {
    return -1;
  } else {
    row = s - gOwnPresetCount;
  }
  return row >= 0 && row < kNvPresetCount ? row : -1;
}

// Item order is a contract with NoirvanePresetFromListIndex: built-in row 0, the own presets, then
// the remaining categories in row order. Redraw is off from the first change to the last, so a
// return added in between would leave the list frozen.
void NoirvaneFillPresetList(int32_t list) {
  const bool themes = AreThemesActive() != 0;
  const int32_t version = GetWindowsVersion();
  const bool itemGroups = themes && version >= 9;
  const bool thumbs = GetImageList(gSampleThumbnails) != nullptr;
  const int32_t bits = GetControlValue(kNvPresetMenuButton);
  // Bits 4, 8 and 16 keep the full names, so of the limits in NoirvaneShortenPresetName only 15,
  // 12 and 8 are reached from here.
  const bool shorten = !(themes && version >= 11) && !(bits & (4 | 8 | 16));
  const int32_t c = NoirvaneCategoryFromList();

  DisableControlRedraw(list);
  SetControlText(list, "");
  // Comes before flatAll is worked out, because AreListGroupsShown is asked there whether the list
  // view really took up the groups.
  EnableListGroups(list, c == -1 && itemGroups);
  auto add = [&](const std::string& prefix, const char* name, int32_t image, int32_t group) {
    const std::string text = prefix + (shorten ? NoirvaneShortenPresetName(name) : std::string(name));
    const int32_t item = InsertControlItem(list, -1, text.c_str());
    if (item < 0) return;
    // The image number is the built-in row itself; own presets follow behind the last built-in
    // one, at presetCount + p. The image list has to be filled in that order. -1 leaves the item
    // without a picture while no list exists.
    SetListItemImage(list, item, thumbs ? image : -1);
    if (group >= 0) SetListItemGroup(list, item, group);
  };
  // A flat "Show All" list (no item groups, or a list view that cannot show them) has no group
  // headers: there every category's "None" row but the first names its category, or the list
  // would show a row of identical "None" entries.
  const bool flatAll = c == -1 && !(itemGroups && AreListGroupsShown(list)) && !(bits & 4);
  const int32_t lang = German() ? 1 : 0;
  auto addCategory = [&](int32_t k, const std::string& prefix, int32_t group) {
    if (k == 0) {
      add(prefix, NoirvanePresetName(0), 0, group);
      for (int32_t p = 0; p < gOwnPresetCount; ++p)
        add(prefix, OwnPresetTitle(p).c_str(), NvProduct().presetCount + p, group);
      return;
    }
    for (int32_t row = gCategoryStart[k]; row < CategoryEnd(k); ++row)
      add(flatAll && row == gCategoryStart[k] ? std::string(NvProduct().categoryNames[lang][k]) + ": " : prefix,
          NoirvanePresetName(row), row, group);
  };
  if (c >= 0) {
    addCategory(c, "", -1);
  } else {
    for (int32_t k = 0; k < kNvCategoryCount; ++k) {
      std::string prefix;
      if (itemGroups) {
        // The header counts real presets only: category 0 shows the number of own presets, the
        // others leave out their leading "None" row, so a category of 27 rows shows (26).
        const int32_t count = k == 0 ? gOwnPresetCount : CategoryEnd(k) - gCategoryStart[k] - 1;
        char header[160];
        std::snprintf(header, sizeof header, "%s (%d)", NvProduct().categoryNames[lang][k], count);
        AddListGroup(list, k, header);
        SetListGroupState(list, k, gNvPresetGroupStates[k] ? 1u : 0u);
      } else if (bits & 4) {
        prefix = std::string(NvProduct().categoryNames[lang][k]) + ": ";
      }
      addCategory(k, prefix, itemGroups ? k : -1);
    }
  }
  EnableControlRedraw(list);
}

void NoirvaneRefillPresetList(int32_t list) {
  // The row is remembered by its index, not by its preset, and is picked again only if the
  // refilled list still reaches that far. Without a window the list is simply filled.
  HWND w = gParams && list >= 0 && list < kControlCount ? gParams->controls[list].window : nullptr;
  const LRESULT shown = w ? SendMessageA(w, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED) : -1;
  NoirvaneFillPresetList(list);
  if (!w || shown < 0 || shown >= SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) return;
  // A choice still held while the thumbnails rendered is this row: it is made when the handling ends.
  LVITEMA state{};
  state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(w, LVM_SETITEMSTATE, WPARAM(shown), reinterpret_cast<LPARAM>(&state));
}

void NoirvaneApplyListViewOptions() {
  const int32_t bits = GetControlValue(kNvPresetMenuButton);
  // gSampleThumbnails is also the number of the image list in use: 0 when bit 1 is set, else 1.
  gSampleThumbnails = (bits & 1) ? 0 : 1;
  // The lowest view bit wins: bit 32 is 8 << 2 and gives view 2. When none of the five is set, the
  // previous gThumbnailView stays.
  for (int32_t v = 0; v < 5; ++v)
    if (bits & (8 << v)) {
      gThumbnailView = v;
      break;
    }
  NoirvaneSetThumbnailSize(gThumbnailSize, gThumbnailView);
}

void NoirvaneRenewImageThumbnails() {
  // Image list 0 is the one thrown away below, so nothing is done while list 1 is on show.
  if (gSampleThumbnails != 0) return;
  // NoirvaneFillPresetList collapses groups by gNvPresetGroupStates, so the states are saved
  // before the old pictures go. The timer event is fired last, when the cached thumbnail and the
  // image list are already gone.
  NoirvaneSavePresetGroupStates();
  PumpMessages();
  FreeArray(kNvFramedImageThumbnail);
  DestroyImageList(0);
  FireEvent(kNvThumbnailTimer, EventTimer, 0);
}

// ---- the category filter and the Photography combos ----

const int32_t* NoirvaneComboSeparators(int32_t i, int32_t* n) {
  // Any index is allowed: the effect menus pass category - 3, which is 14 for category 17, and get
  // null with a count of 0.
  if (i < 0 || i >= 12) {
    if (n) *n = 0;
    return nullptr;
  }
  if (n) *n = kSeparators[i].count;
  return kSeparators[i].after;
}

// Gives -1 for a separator, a row past the end or a bad combo index. Combo 1 has separators after
// offsets 0 and 7: row 0 is the category's first preset, row 1 a separator, row 2 offset 1, row 8
// offset 7, row 9 a separator and row 10 offset 8.
int32_t NoirvaneComboRowPreset(int32_t i, int32_t row) {
  int32_t n = 0;
  const int32_t* after = NoirvaneComboSeparators(i, &n);
  if (!after || row < 0) return -1;
  // Walk the combo's rows: each listed offset is followed by one separator row.
  int32_t shown = 0, offset = 0, s = 0;
  const int32_t start = gCategoryStart[kCategoryFilm + i], count = CategoryEnd(kCategoryFilm + i) - start;
  while (offset < count) {
    if (shown == row) return start + offset;
    ++shown;
    if (s < n && after[s] == offset) {
      if (shown == row) return -1;
      ++shown, ++s;
    }
    ++offset;
  }
  return -1;
}

// The start of the entry behind the last category is still 0 until the preset texts are loaded,
// which tells the first fill to load them. The kept selection is a combo row, separators counted;
// it stays on the same preset because the separators do not depend on the language.
void NoirvaneFillCategoryLists(int32_t first) {
  const int32_t lang = German() ? 1 : 0;
  // The combos are first filled while the controls are built, before any language load.
  if (gCategoryStart[kNvCategoryCount] == 0) NoirvaneLoadPresetTexts(lang);
  for (int32_t i = 0; i < 12; ++i) {
    const int32_t combo = first + i, category = kCategoryFilm + i;
    const int32_t selected = std::max(GetControlValue(combo), 0);
    SetControlLabel(combo, NvProduct().categoryNames[lang][category]);
    int32_t n = 0;
    const int32_t* after = NoirvaneComboSeparators(i, &n);
    // Item by item: a category's names run past the length of a control text.
    const int32_t start = gCategoryStart[category];
    SetControlText(combo, "");
    // Must place the separators exactly as NoirvaneComboRowPreset walks them, or a chosen row
    // would give a neighbouring preset.
    for (int32_t row = start, s = 0; row < CategoryEnd(category); ++row) {
      InsertControlItem(combo, -1, NoirvanePresetName(row));
      if (s < n && after[s] == row - start) InsertControlItem(combo, -1, kComboSeparator), ++s;
    }
    if (GetItemCount(combo) <= 0) InsertControlItem(combo, -1, lang ? "Aus" : "None");
    SetControlValue(combo, selected);
  }
}

// ---- the effect-group list of Advanced+ ----

int32_t NoirvaneSkipListSeparators(int32_t index, int32_t toRow) {
  if (toRow == 1) {
    if (index < 7) return index;
    const int32_t row = index + 1;
    return row > 24 ? row + 1 : row;
  }
  if (index < 7) return index;
  const int32_t group = index - 1;
  return group > 24 ? group - 1 : group;
}

void NoirvaneFillGroupList(int32_t list) {
  const int32_t row = GetControlValue(list);
  // Brings gGroupActive up to date with the current settings; the " *" marks below are read from
  // it.
  NoirvaneActiveGroups();
  std::string items;
  auto add = [&](int32_t g) {
    if (!items.empty()) items += '\n';
    items += PlainGroupName(g);
    if (gGroupActive[g]) items += " *";
  };
  auto separator = [&] { items += std::string("\n") + kGroupSeparator; };
  // These ranges fix the rows that NoirvaneSkipListSeparators computes: 0 to 6, 8 to 10, 12 to 17,
  // 19 to 24 and 26 to 28. Moving a group or a separator means changing both. The fixed layout
  // also lets the old row be selected again after the refill.
  for (int32_t g = 0; g <= 6; ++g) add(g);
  separator();
  for (int32_t g = 7; g <= 9; ++g) add(g);
  separator();
  for (int32_t g = 11; g <= 16; ++g) add(g);
  separator();
  for (int32_t g = 18; g <= 23; ++g) add(g);
  separator();
  for (int32_t g = 24; g <= 26; ++g) add(g);
  SetControlText(list, items.c_str());
  if (row >= 0) SetControlValue(list, row);
}

// ---- effect menus ----

int32_t NoirvaneCurrentEffectGroup(int32_t mode, int32_t button) {
  switch (mode) {
    case NvQuickEditMode: {
      if (button == 160) return 11;
      const int32_t sheet = GetControlValue(kNvSelectPages);
      return sheet >= 0 && sheet <= 2 ? 7 + sheet : -1;
    }
    case NvAdvancedMode: {
      const int32_t tab = GetControlValue(kNvMainTab);
      if (tab < 1) return -1;
      // A group matches when the tab and every sheet list on the way to it show its sheets. The
      // first match wins, so of several groups on one page the lowest number is returned.
      for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
        const NvGroupPage p = NoirvaneEffectGroupPage(g);
        if (p.tabSheet != tab || p.pageControl < 0 || GetControlValue(p.pageControl) != p.pageSheet) continue;
        if (p.secondControl >= 0 && GetControlValue(p.secondControl) != p.secondSheet) continue;
        return g;
      }
      return -1;
    }
    case NvAdvancedPlusMode:
      return NoirvaneSkipListSeparators(GetControlValue(kNvGroupList), 0);
    default:
      return -1;
  }
}

namespace {

// The film and grain submenus, in menu order.
enum FilmMenu : int32_t { FilmGeneric, FilmAgfa, FilmFuji, FilmIlford, FilmKodak, FilmPolaroid, FilmOther, FilmMenus };

// Case counts in these tests, hence both "korn" and "Korn" for the German names. The grain test
// comes first, so a name with both a maker and "Grain" is filed as generic.
int32_t FilmMenuOf(const char* name) {
  if (std::strstr(name, "Grain") || std::strstr(name, "korn") || std::strstr(name, "Korn")) return FilmGeneric;
  if (std::strstr(name, "Agfa")) return FilmAgfa;
  if (std::strstr(name, "Fuji")) return FilmFuji;
  if (std::strstr(name, "Ilford")) return FilmIlford;
  if (std::strstr(name, "Koda")) return FilmKodak;
  if (std::strstr(name, "Polaroid")) return FilmPolaroid;
  return FilmOther;
}

// A stretch of one category: from its start to lastRow, with skipPolarizers leaving out the three
// rows behind the first.
struct ListedCategory {
  int32_t category;
  int32_t lastRow;    // the last row listed (inclusive)
  bool skipPolarizers;
};

// The categories a group's menu offers, at most two. In Advanced mode either group of the pairs
// 0/1, 4/5, 19/20 and 21/22 gets the categories of both. An empty result means the group has no
// presets of its own.
std::vector<ListedCategory> MenuCategories(int32_t group, int32_t mode) {
  std::vector<ListedCategory> out;
  auto cat = [&](int32_t c, int32_t last = -1, bool skip = false) {
    if (c < 0) return;
    out.push_back({c, last < 0 ? CategoryEnd(c) - 1 : last, skip});
  };
  // Splits the Neutral category between two groups: group 1 lists offsets 0 to 3, group 6 offset 0
  // and everything from 4 on.
  const int32_t neutralLast = gCategoryStart[kCategoryNeutral] + 3;
  if (mode == NvAdvancedMode && (group == 0 || group == 1)) {
    cat(5), cat(kCategoryNeutral, neutralLast);
  } else if (mode == NvAdvancedMode && (group == 4 || group == 5)) {
    cat(10), cat(15);
  } else if (mode == NvAdvancedMode && (group == 19 || group == 20)) {
    cat(20), cat(13);
  } else if (mode == NvAdvancedMode && (group == 21 || group == 22)) {
    cat(12), cat(kCategoryGrain);
  } else if (group == 1) {
    cat(kCategoryNeutral, neutralLast);
  } else if (group == 6) {
    cat(kCategoryNeutral, -1, true);
  } else if (group == 12 && GetControlValue(kColorCurveCheck)) {
    cat(17);
  } else if (group == kTonalLookGroup) {
    // The tonal looks have no category of their own: their presets are Tonal FX rows.
    cat(kCategoryTonalFx);
  } else {
    cat(NoirvaneGroupMenuCategory(group));
  }
  return out;
}

// A table row holds its group count, then for each group its number, a value count and the values.
// In {3, 14, 2, a, b, 15, 1, c, 16, ...} the cursor goes from cell 1 to 5 to 8 and finds 14, 15
// and 16. The same groups in another order do not match.
bool SetsExactlyRgbGroups(int32_t row) {
  const int32_t* r = kNvPresetTable[row];
  if (r[0] != 3) return false;
  int32_t at = 1;
  for (int32_t want = 14; want <= 16; ++want) {
    if (at + 1 >= kNvPresetRowCells || r[at] != want) return false;
    at += 2 + r[at + 1];
  }
  return true;
}

}  // namespace

// Builds the menu as plain data, without touching a window menu. Submenu headers have negative ids
// and stand before their entries, which NoirvaneEffectMenu depends on. firstCategory stays -1 for
// menus that list no category.
std::vector<NvMenuEntry> NoirvaneEffectMenuEntries(int32_t button, int32_t* groupOut, int32_t* firstCategory) {
  const int32_t mode = GetControlValue(kNvModeCombo);
  const int32_t g = NoirvaneCurrentEffectGroup(mode, button);
  std::vector<NvMenuEntry> e;
  if (groupOut) *groupOut = g;
  if (firstCategory) *firstCategory = -1;
  auto item = [&](int32_t id, const std::string& text, int32_t sub = -1, bool grey = false) {
    e.push_back({id, text, sub, grey});
  };
  if (g == 24 || g == 26) {
    item(kNoneEntry, NoirvanePresetName(0));
#if !VM_PLUGIN_BUILD
    // Brush-mask files are the standalone shell's; they need an open image.
    const bool noImage = !GetArrayPointer(kArrayFullSource);
    item(kSeparatorBase, "---");
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // "ff" of the word would become part of it.
    item(kOpenBrushMask, German() ? "Pinselmaske \xF6" "ffnen..." : "Open Brush Mask...", -1, noImage);
    item(kSaveBrushMask, German() ? "Pinselmaske speichern..." : "Save Brush Mask...", -1, noImage);
#endif
    return e;
  }
  if (g >= 14 && g <= 16) {
    item(kNoneEntry, NoirvanePresetName(0));
    item(kSeparatorBase, "---");
    for (int32_t row = 0; row < kNvPresetCount; ++row)
      if (SetsExactlyRgbGroups(row)) item(row, NoirvanePresetName(row));
    return e;
  }
  const std::vector<ListedCategory> cats = MenuCategories(g, mode);
  if (firstCategory && !cats.empty()) *firstCategory = cats[0].category;
  // A group without presets of its own (the per-colour contrast) still gets
  // a menu: its "None" entry resets the group.
  if (cats.empty() && g >= 0) item(kNoneEntry, NoirvanePresetName(0));
  for (size_t n = 0; n < cats.size(); ++n) {
    const ListedCategory& lc = cats[n];
    const int32_t start = gCategoryStart[lc.category];
    if (n == 1) item(kSeparatorBase + int32_t(n), "---");
    if (lc.category == kCategoryFilm || lc.category == kCategoryGrain) {
      // The first row goes out under its own id rather than its row number, because choosing it
      // takes more than applying a preset: see the kFilmNone cases in NoirvaneApplyEffectChoice.
      item(kFilmNone, NoirvanePresetName(start));
      // Submenu headers: id -1 - submenu, the entries name their submenu.
      const char* heads[FilmMenus] = {NoirvaneShortText(38)[0] ? NoirvaneShortText(38) : "Generic",
                                      "Agfa", "Fuji", "Ilford", "Kodak", "Polaroid",
                                      NoirvaneShortText(39)[0] ? NoirvaneShortText(39) : "Other"};
      std::vector<int32_t> rows[FilmMenus];
      for (int32_t row = start + 1; row <= lc.lastRow; ++row) {
        int32_t m = FilmMenuOf(NoirvanePresetName(row));
        if (m == FilmGeneric && lc.category == kCategoryFilm) m = FilmOther;  // the film menu has no Generic entry
        rows[m].push_back(row);
      }
      if (lc.category == kCategoryFilm) item(kSeparatorBase + 10, "---");
      for (int32_t m = 0; m < FilmMenus; ++m) {
        if (rows[m].empty()) continue;
        item(-1 - m, heads[m]);
        for (int32_t row : rows[m]) item(row, NoirvanePresetName(row), m);
      }
      continue;
    }
    int32_t sepCount = 0;
    // The combo separators are used only when the menu shows a single category; with two, the one
    // line between them is enough.
    const int32_t* after = cats.size() == 1 ? NoirvaneComboSeparators(lc.category - kCategoryFilm, &sepCount) : nullptr;
    for (int32_t row = start, s = 0; row <= lc.lastRow; ++row) {
      if (lc.skipPolarizers && row > start && row <= start + 3) continue;
      item(row, NoirvanePresetName(row));
      while (after && s < sepCount && after[s] < row - start) ++s;
      if (after && s < sepCount && after[s] == row - start) item(kSeparatorBase + 20 + s, "---"), ++s;
    }
  }
  return e;
}

// Carries out a pick in two stages: the branches do the resets a preset cannot express, then a
// choice that is a preset row is applied. The special ids lie outside the preset rows, so they end
// after the first stage unless a branch turns them into a row.
void NoirvaneApplyEffectChoice(int32_t button, int32_t group, int32_t choice, int32_t firstCategory) {
  if (button == 160 && GetControlValue(kNvMainPages) == 2) {
    if (choice == kNoneEntry) {
      for (int32_t g = 14; g <= 16; ++g) NoirvaneResetGroup(g);
      NoirvaneResetCurves(3, 5);
    }
  } else if (button == 162 && GetControlValue(kNvMaskPages) != 1) {
    if (choice == kNoneEntry) NoirvaneResetGroup(GetControlValue(kNvMaskPages) == 2 ? 26 : 24);
#if !VM_PLUGIN_BUILD
    if (choice == kOpenBrushMask || choice == kSaveBrushMask) {
      FireEvent(11, EventRefresh, 0);  // a painted stroke goes into the mask first
      if (choice == kOpenBrushMask) LoadBrushMask();
      else SaveBrushMask();
    }
#endif
  } else if (button == 164 && choice == kFilmNone) {
    // "None" in the grain menu becomes the grain category's first row and is applied below like
    // any other preset.
    choice = gCategoryStart[kCategoryGrain];
  } else {
    // MenuCategories is asked again with the current mode, so the mode must not change between
    // building the menu and this call.
    if (choice == kNoneEntry && group >= 0 && MenuCategories(group, GetControlValue(kNvModeCombo)).empty())
      NoirvaneResetGroup(group);
    // No return here: the curve is reset first and the chosen row is still applied afterwards.
    if (choice == gCategoryStart[kCategoryDevelopment]) NoirvaneResetCurves(0, 0);
    if (choice == kFilmNone) {
      // The arrays have to exist before their cells are cleared.
      NoirvaneEnsurePresetArrays();
      for (int32_t slot = 0; slot < 9; ++slot)
        for (int32_t column = 0; column < 2; ++column) SetArrayValue(kNvSelectiveArray, slot, column, 0, 0);
      for (int32_t g = 7; g <= 8; ++g)
        for (int32_t i = 0; i < 8 && i < NvProduct().groups[g].parameterCount; ++i)
          SetControlValue(NvProduct().groups[g].parameters[i], 0);
    }
  }
  if (choice >= 0 && choice < kNvPresetCount) NoirvaneApplyBuiltinPreset(choice, kCombine);
  if (firstCategory == kCategoryFrame) {
    SetControlState(kNvMainTab, 0);
    SetControlState(kNvMainTab, -1);
  }
  // Runs after every branch, so resets and preset values show up in one update.
  DoControlAction(ActionPreview);
}

// Returns 1 whether something was chosen, the menu was dismissed or it could not be created.
int32_t NoirvaneEffectMenu(int32_t button) {
  int32_t group = -1, first = -1;
  const std::vector<NvMenuEntry> entries = NoirvaneEffectMenuEntries(button, &group, &first);
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  HMENU subs[FilmMenus] = {};
  for (const NvMenuEntry& e : entries) {
    // The header creates the submenu that its entries look up by number; an entry ahead of its
    // header would land in the main menu.
    if (e.id < 0) {
      const int32_t m = -1 - e.id;
      subs[m] = CreatePopupMenu();
      AppendMenuA(menu, MF_POPUP | MF_STRING, UINT_PTR(subs[m]), e.text.c_str());
      continue;
    }
    HMENU into = e.submenu >= 0 && subs[e.submenu] ? subs[e.submenu] : menu;
    // Separators are told by their text, so their ids never reach Windows and cannot be picked.
    if (e.text == "---") AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
    else AppendMenuA(into, MF_STRING | (e.grey ? MF_GRAYED : 0), UINT_PTR(e.id == kFilmNone || e.id >= kNoneEntry ? e.id : e.id + 1), e.text.c_str());
  }
  // Opens two pixels in from the button's left edge and two below its bottom: a button at y 100
  // with height 20 gives 122.
  const int32_t x = GetControlPosition(button, 0) + 2;
  const int32_t y = GetControlPosition(button, 1) + GetControlPosition(button, 3) + 2;
  const int32_t picked = ShowPopupMenu(menu, 0, x, y, TPM_LEFTALIGN | TPM_TOPALIGN);
  DestroyPopupMenu(menu);  // the submenus go with it
  if (picked <= 0) return 1;
  // Preset rows travel as row + 1 so that row 0 is not the "nothing chosen" answer.
  const int32_t choice = picked == kFilmNone || picked >= kNoneEntry ? picked : picked - 1;
  NoirvaneApplyEffectChoice(button, group, choice, first);
  return 1;
}

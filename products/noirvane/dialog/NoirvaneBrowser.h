// Noirvane's preset browser (the preset list with its thumbnails, the category
// filter, the Photography combos, the effect menus, the effect-group list) and
// the effect pages (Advanced and Advanced+ layouts, the group panel under the
// preset list, the side panel, the curve choice, the tool-button pictures and
// the hue bar).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- browser state ----

// 1: thumbnails of the sample images; 0: of the user's image. Also the image-list slot.
extern int32_t gSampleThumbnails;
// 0 "Very Large Thumbs" .. 4 "Very Small Thumbs".
extern int32_t gThumbnailView;
// Edge of a framed thumbnail in pixels.
extern int32_t gThumbnailSize;
// Own preset files (full paths in string array 30, titles in string array 31).
extern int32_t gOwnPresetCount;
// The group whose panel is under the preset list; -1 the fade block, -2 none.
extern int32_t gCurrentGroupPanel;

constexpr int32_t kNvOwnPresetPaths = 30;
constexpr int32_t kNvOwnPresetTitles = 31;
// The most own preset files the lists show.
constexpr int32_t kNvMaxOwnPresets = 1000;
constexpr int32_t kNvGroupList = 303;
constexpr int32_t kNvThumbnailProgress = 394;
// Image-list entry of the first own preset.
constexpr int32_t kNvFirstOwnThumbnail = 689;
// The framed thumbnail of the user's image, and the control whose timer event renders the thumbnails.
constexpr int32_t kNvFramedImageThumbnail = 42;
constexpr int32_t kNvThumbnailTimer = 3;

// 1: the thumbnails are rendered when the dialog comes up (the product);
// test programs that do not look at them switch it off.
extern int32_t gNvThumbnailsAtStart;
// An image to render thumbnails from: the preview's image (standalone), the host's (plug-in).
bool NoirvaneThumbnailImageReady();
// The thumbnail kind and size from the view options of control 313 (at start-up).
void NoirvaneApplyListViewOptions();
// Another image was opened: thumbnails of the user's image are rendered again from it.
void NoirvaneRenewImageThumbnails();

// The thumbnail edge of a view before the screen scale.
int32_t NoirvaneThumbnailSizeOfView(int32_t view, bool vistaLook);

// ---- lists and combos ----

void NoirvaneFillPresetList(int32_t list);
// The same rows again (thumbnails ready, language switched): the row the list
// shows chosen stays chosen, as the user left it.
void NoirvaneRefillPresetList(int32_t list);
// The name cut to the limit of the view bits of control 313 ("..." appended).
std::string NoirvaneShortenPresetName(const char* name);
// -1 "Show All", else the category of combo 349's row.
int32_t NoirvaneCategoryFromList();
// The built-in row of list 124's selection; -1 for none or an own preset.
int32_t NoirvanePresetFromListIndex();
// The rows after which the combo of category 3 + i shows a separator; count in *n.
const int32_t* NoirvaneComboSeparators(int32_t i, int32_t* n);
// The preset a row of combo 170 + i stands for (-1 a separator row).
int32_t NoirvaneComboRowPreset(int32_t i, int32_t row);
void NoirvaneFillGroupList(int32_t list);
// toRow 1: group to row of list 303; 0: row to group.
int32_t NoirvaneSkipListSeparators(int32_t index, int32_t toRow);
// The menu category of an effect group; -1 none.
int32_t NoirvaneGroupMenuCategory(int32_t group);
int32_t NoirvaneCurrentEffectGroup(int32_t mode, int32_t button);

// One entry of an effect menu: id (a preset row, 999 the "None" entry, 901
// the film/grain "None", 1000+ separators),
// text, and the submenu it goes into (-1 the menu itself).
struct NvMenuEntry {
  int32_t id;
  std::string text;
  int32_t submenu;
  bool grey;
};
// The entries of the effect menu of a menu button under the current mode and
// pages, in menu order: an id below 0 heads submenu -1 - id; the group on show
// and the first listed category (-1 none) come back through the pointers.
std::vector<NvMenuEntry> NoirvaneEffectMenuEntries(int32_t button, int32_t* group, int32_t* firstCategory);
// Shows the effect menu of a button 160 .. 165 and applies the choice; 1.
int32_t NoirvaneEffectMenu(int32_t button);
// Applies the choice of an effect menu (as chosen from the menu); exposed for
// callers that choose without the menu.
void NoirvaneApplyEffectChoice(int32_t button, int32_t group, int32_t choice, int32_t firstCategory);

// ---- thumbnails ----

void NoirvaneRenderThumbnails(int32_t list, int32_t width, int32_t height, int32_t view, int32_t category,
                              int32_t ownOnly);
void NoirvaneFrameThumbnail(int32_t target, int32_t source, int32_t width, int32_t height);
void NoirvaneSetThumbnailSize(int32_t size, int32_t view);
// Builds the five sample images (arrays 43 to 47) for a framed size.
void NoirvaneBuildSamples(int32_t size);
// The sample array a row renders on in sample mode.
int32_t NoirvaneSampleOfRow(int32_t row);
// The tooltip of the progress bar after a thumbnail run.
std::string NoirvaneThumbnailTiming(double elapsedMs, int32_t count);


// ---- effect pages ----

int32_t NoirvaneGroupPanelSize(int32_t group);
void NoirvaneGoToEffectGroup();
// Advanced+: the group's controls and extra controls onto page 1 of tab 310.
void NoirvaneShowGroupOnPageOne(int32_t group);
void NoirvaneRestoreHomeLayout();
void NoirvaneShowPresetGroupPanel(int32_t preset);
void NoirvanePlaceGroupControls(int32_t group, int32_t bottom);
void NoirvaneHideGroupControls(int32_t group);
void NoirvaneLayoutPanels(int32_t apply, int32_t mode);
void NoirvaneSelectCurvePage();
void NoirvaneUpdateToolBitmaps();
void NoirvaneDrawHueBar(int32_t control, uint32_t markColour);
// The hue bar's pixels (COLORREF values, row by row) for a band of `band` rows,
// a range from column s to column e (wrapping when s > e).
std::vector<uint32_t> NoirvaneHueBarPixels(int32_t width, int32_t height, int32_t band, int32_t s, int32_t e,
                                           uint32_t mark, uint32_t background);
// The further controls of a group's Advanced+ page; count in *n.
const int16_t* NoirvaneGroupExtraControls(int32_t group, int32_t* n);

// ---- events ----

// Events of the browser's controls (124, 126, 349, 170 .. 181, 303, 305, 306,
// 160 .. 165, timer 3); -1 when the control is not one of them.
int32_t NoirvaneBrowserEvent(int32_t control, int32_t eventCode, int32_t previousValue);

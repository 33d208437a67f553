// Noirvane's control table: one row per control in creation order, generated
// from data/controls.csv, and the names of the preset categories.
#pragma once

#include <cstdint>

// Row flags.
enum NvRowFlag : uint32_t {
  NvFontSlot0 = 1,        // the WebDings font of slot 0
  NvThemeOff = 2,         // classic look whatever the dialog's theme
  NvThemeExplorer = 4,    // the list view's "explorer" theme
  NvTopOfZOrder = 8,      // placed at the top of the window order
  NvNeedsVistaThemes = 16,  // shown only with visual themes on Windows Vista or later
  NvDisabledOnOneCpu = 32,  // shown disabled when the machine has one processor
  NvRecordsHome = 64,       // records its creation place and sheet as its home
  NvRecordsHomeSize = 128,  // records only its creation size as its home
};

// How a row's value or background colour is given.
enum NvColourKind : int8_t { NvNoColour = 0, NvRgb = 1, NvSystemColour = 2, NvColourOfControl = 3 };

struct NvControlRow {
  int16_t ctl;
  int16_t controlClass;  // 0: a framework control that is only placed
  const char* createdText;   // items separated by line feeds
  const char* createdLabel;  // combo boxes and sheet lists
  const char* englishText;   // the text once the English language file is loaded
  const char* englishLabel;
  int16_t x, y, w, h;  // dialog units, -1 the class default
  int16_t owner, sheet;  // tab or sheet list and its sheet; -1 none
  int8_t hasRange;
  int32_t minimum, maximum;
  int8_t hasValue;
  int8_t valueKind;  // 0 a number, NvRgb a colour, NvSystemColour a system colour index
  int32_t value;
  int8_t hasDefault;
  int32_t defaultValue;
  int16_t divisor;
  int16_t exponent;  // response exponent in percent
  int8_t action;     // -1 the class default
  int8_t state;      // 3 shown, 0 hidden
  int8_t scriptable;
  uint32_t properties;
  uint32_t style;
  uint32_t exStyle;
  uint32_t anchors;      // AnchorFlag bits; 0 keeps the creation anchor
  int32_t textColour;    // COLORREF, -1 none
  int8_t backKind;       // NvColourKind
  int32_t back;          // COLORREF, system colour index or control index
  const char* image;     // picture of a canvas, "" none
  uint32_t flags;        // NvRowFlag
};

extern const NvControlRow kNvControlRows[];
extern const int32_t kNvControlRowCount;

constexpr int32_t kNvCategoryCount = 22;
extern const char* const kNvCategoryNames[2][kNvCategoryCount];

// The row of a control in the current product's table; null for an index at which it creates nothing.
const NvControlRow* NvFindControlRow(int32_t ctl);
// Creates (or, for framework controls, places) every row in order, with the rules
// of the system's look and of the build; afterRow (may be null) runs after each row.
void NvCreateControlRows(const NvControlRow* rows, int32_t count, void (*afterRow)(int32_t ctl));

// The effect groups: the units of presets and of the Show and Disable menus.
struct NvEffectGroup {
  const char* key;       // preset key; "" for the two empty groups
  const char* names[2];  // English, German ("&&" shows as one "&")
  int32_t tabSheet;      // sheet of tab 310
  int32_t pageControl, pageSheet;      // sheet list and its sheet
  int32_t secondControl, secondSheet;  // a nested sheet list, -1 none
  const int16_t* parameters;  // the values a group preset holds, in order
  int32_t parameterCount;
  const int16_t* pageControls;  // further controls shown with the group
  int32_t pageControlCount;
  int32_t sharesPage;  // its page holds a second group
};
constexpr int32_t kNvEffectGroupCount = 27;
extern const NvEffectGroup kNvEffectGroups[kNvEffectGroupCount];

// What Noirvane's shared dialog code needs to know of the product it serves:
// file names and dialog filters, the control, group and category tables, the
// built-in texts and the thumbnail sizes. Noirvane and Tintvane each fill one;
// the product's entry points make theirs the current one.
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

struct NvProductDescription {
  const char* title;               // filter and dialog title, "Noirvane 2.13"
  const char* productFolder;       // the user's folder of the product
  const char* registryPath;        // HKEY_LOCAL_MACHINE path of the install folder
  const char* storeFile;           // the preview sets, "Noirvane.ini"
  const char* storeHeader;         // first line of the store and of the dialog settings file
  const char* dialogSettingsFile;  // "NVdialog.ini"
  const char* presetExtension;     // without the dot, "nvp"
  const char* legacyExtension;     // an older form the preset folder also lists, "" none
  const char* presetFilter;        // one preset file (open and save dialogs), double-NUL list
  const char* allPresetsFilter;    // the preset open dialog, double-NUL list
  const NvControlRow* rows;        // the control table in creation order
  int32_t rowCount;
  const NvEffectGroup* groups;     // kNvEffectGroupCount rows
  const int8_t* panelSizes;        // controls lent to the Preset sheet, per group
  const char* const (*categoryNames)[kNvCategoryCount];  // [language][category]
  // The built-in presets' names, [language][row]; a row whose English name holds
  // "None" starts a category.
  const char* const* presetNames[2];
  int32_t presetCount;
  const NvTextTable (*builtinTexts)[3];                   // [language][kind]
  const char* languageFiles[2][3];                        // [language][kind]
  // The texts the product composes itself after every language load (labels from
  // short texts, category and preset lists, the processor count).
  void (*composeTexts)();
  // A first start (no store, or one that cannot be read) fills the preview sets
  // and writes the store at once (1), or leaves the file alone until OK or Cancel (0).
  int32_t writesStoreAtFirstStart;
  int32_t thumbnailEdges[5];       // preset thumbnail edge per list view size
  int32_t thumbnailEdgesXp[5];     // the same under Windows XP with themes
  // Where the product's own code stands in for Noirvane's; null: Noirvane's.
  // Every product control back to its default ("Default Settings").
  void (*resetAll)(int32_t clearSelection) = nullptr;
  // Reads one of the product's preset files: 1 read, 0 refused (settings untouched).
  int32_t (*readPresetFile)(const char* path, int32_t combine) = nullptr;
  // After a settings row's values are in: what they show, hide, move and label.
  void (*layoutAfterRow)() = nullptr;
  // Writes the product's preset file of the active groups: 1 written, 0 not (an old file kept).
  int32_t (*writePresetFile)(const char* path) = nullptr;
  // The groups built-in preset row sets, in row order, at most max; their count.
  int32_t (*presetRowGroups)(int32_t preset, int32_t* groups, int32_t max) = nullptr;
  // Sets gGroupActive from the current settings (the save dialog's first choice): the count.
  int32_t (*activeGroups)() = nullptr;
  // The save-preset dialog's box texts per language: the five sections, then the 27 groups.
  const char* const* savePresetBoxTexts[2] = {nullptr, nullptr};
  // The preset list's thumbnails (list, width, height, size index, category, files only).
  void (*renderThumbnails)(int32_t list, int32_t width, int32_t height, int32_t view, int32_t category,
                           int32_t filesOnly) = nullptr;
  // The preset category filter keeps its English names in every language (1), or follows the language (0).
  int32_t categoryFilterInEnglish = 0;
};

// Noirvane's own description.
const NvProductDescription& NoirvaneDescription();
// The product whose dialog runs now (Noirvane's until another product's entry points are taken).
const NvProductDescription& NvProduct();
void NvSetProduct(const NvProductDescription* product);

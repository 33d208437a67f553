// The per-image settings of the 256-control standalone programs: each open
// image keeps a record of the controls' values (colour boxes by the colour
// they show), the product's extra values, its own copy of the preview-set
// array and the point its preview was centred on. The records, copies and
// centres live in the shell's image list; a product table says what differs
// between the products that share this code.
#pragma once

#include <cstdint>

struct KeenforgeImageProduct {
  // Controls below 200 that every image shares (tab controls are never set).
  const int32_t* globalControls;
  int32_t globalCount;
  // Colour boxes stored by their colour: the listed ones, or (null) every
  // class-10 control but colourSkip.
  const int32_t* colourControls;
  int32_t colourCount;
  int32_t colourSkip;
  // Persistent doubles kept in the record's values 241 .. 248, in that order.
  const int32_t* extraDoubles;
  int32_t extraCount;
  // The preview-set tabs and their array (-1: none), the mode, workflow and
  // method combos whose change events re-lay out the dialog (-1: none), the
  // main tab redrawn when the method changed, the zoom list and its "Fit" item.
  int32_t previewSetTabs, previewSetArray;
  int32_t modeCombo, workflowCombo, methodCombo, mainTab;
  int32_t zoomList, zoomFit;
};

// Keenforge's table.
const KeenforgeImageProduct* KeenforgeImageTable();
// Installs a product's table (null: Keenforge's).
void SetKeenforgeImageProduct(const KeenforgeImageProduct* product);

// Record layout: value 0 the filled flag, 1 + c control c (c < 240), 241 ..
// 248 the product's extra values.
constexpr int32_t kKfRecordControls = 240;
constexpr int32_t kKfRecordExtra = 241;
constexpr int32_t kKfRecordInts = 249;

// Shows the image panel once two or more images are open, hides it at one.
void KeenforgeLayoutImagePanel();
// Reads the controls (and the sample area, the preview sets) into image n's
// record, and its view centre; an index beyond the list is ignored.
void KeenforgeStoreImageSettings(int32_t index);
// Writes image n's record into the controls but the shared ones.
void KeenforgeRestoreImageSettings(int32_t index);
// Fills every empty record from the current controls (before a batch).
void KeenforgeInitImageSettings();
// Makes image n's settings, sample area, preview sets and view centre current.
void KeenforgeSwitchImage(int32_t index);

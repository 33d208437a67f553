// The image list of the standalone shell: the open files, their per-image
// settings, brush masks and views, the image panel and the recent files.
#pragma once

#include "framework/services/ShellHost.h"
#include "host/standalone/ShellProduct.h"

#include <cstdint>
#include <vector>

// Integer 0 is the set flag; in the 400-control builds integers 1..310 hold
// the values of controls 0..309 at the last store.
struct ImageSettingsRecord {
  int32_t values[kImageSettingsInts];
};

void AddImageFile(const char* path);
void CloseImage(int32_t index, int32_t reload);
void CloseAllImages();
void StoreImageSettings(int32_t index);
void RestoreImageSettings(int32_t index);
void ResetImageSettings();
int32_t SwitchImage();
void RebuildImageList();
void AddRecentFile(const char* path);
int32_t OpenImage(const char* path, int32_t progressArgument, int32_t showProgress, int32_t askRawOptions);
int32_t OpenImageFiles(const char* path, int32_t noAdd, int32_t storeCurrent, int32_t restore);

// The per-image tables, parallel to the file list.
void CreateImageTables(int32_t count);
void FreeImageTables();
// Brush masks: array 90 and any number of images may share one block; a block
// is freed once neither refers to it. The brush-mask array takes a new block
// (null empties it); the block it held before is freed unless an image keeps it.
void SetBrushMaskBlock(uint8_t* block, int32_t width, int32_t height);
// Picks up a block the product put into the brush-mask array itself.
void SyncBrushMask();

// What tests and the product read of the tables (null / 0 beyond the list).
const ImageSettingsRecord* GetImageSettingsRecord(int32_t index);
uint8_t* GetImageBrushMask(int32_t index);
int32_t GetImageViewCentre(int32_t index, int32_t which);
int32_t IsImagePanelShown();
// The record of an open image for the products that fill it themselves.
ImageSettingsRecord* ImageSettingsRecordFor(int32_t index);
// The image's copy of the stored-settings array (bindings), as large as the
// array is now; null beyond the list or without the array.
uint8_t* ImageStoredCopyFor(int32_t index, size_t* bytes);
// The products that store their own state keep the view centre here too.
void SetImageViewCentre(int32_t index, int32_t x, int32_t y);
void ForgetImagePanel();
// The 256-control products' preview-slot tabs (Keenforge and Tonarch 230), -1 none.
extern int32_t gShellSlotTabs;
// The width the shown image panel takes from the preview (the hidden panel
// gives back 100 of it): 284 in Keenforge's layout, the 256-control default.
extern int32_t gShellPanelPreviewInset;
// A product's own per-image tables (Lumacraft): a growable block per image,
// 32 zero bytes at first, and 24 integers per image; off (0) by default.
extern int32_t gShellProductTables;
constexpr size_t kShellProductBlockBytes = 32;
constexpr int32_t kShellProductInts = 24;
// Image n's entries; null beyond the list or with the tables off.
std::vector<uint8_t>* ImageProductBlock(int32_t index);
int32_t* ImageProductInts(int32_t index);

// The shell's image list: the open files and the per-image tables beside them
// (settings records, stored-settings copies, view centres, brush masks), the
// image panel, opening, switching and closing images, and the recent files.
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"
#include "host/standalone/ShellImages.h"

#include <algorithm>
#include <map>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Keeps the list of open image paths and, under the same index, tables of settings, view centres
// and mask blocks, so that a switch can bring back each image's state. A switch loads the pixels
// first, then fills the host record, restores settings and mask, settles the zoom and renders.
// Mask blocks can be shared between images and the live brush-mask array, so a block is freed only
// when nothing refers to it, and SyncBrushMask has to run before that is judged.
ShellProductHooks gShellProduct{};
// Taken off the client width for the preview in 256-control products. Without the panel 100 less
// is taken off and the preview starts 100 further left, so its right edge stays in place.
int32_t gShellPanelPreviewInset = 284;
// While this is 0, the product blocks and integers are not grown and their accessors answer null.
int32_t gShellProductTables = 0;
// A negative value switches LayoutImageList off.
int32_t gShellEdition = ShellEditionST;

// The hooks are copied, and null clears them all. Each one is tested before it is called, so a
// product may leave some empty.
void SetShellProductHooks(const ShellProductHooks* hooks) { gShellProduct = hooks ? *hooks : ShellProductHooks{}; }

namespace {

// The centre is stored multiplied by the zoom, so it stays valid when the zoom changes; -1, -1
// means nothing is stored.
struct ViewCentre {
  int32_t x, y;
};

// Entry i of each vector belongs to gImagePaths[i], so whatever removes a path must remove the
// same index from all of them. The vectors can be longer than gImageCount, because GrowTablesTo
// only adds.
struct ImageTables {
  std::vector<ImageSettingsRecord> records;
  std::vector<std::vector<uint8_t>> stored;  // copies of the stored-settings array
  std::vector<ViewCentre> views;
  std::vector<uint8_t*> masks;  // capacity only grows
  std::vector<std::vector<uint8_t>> productBlocks;
  std::vector<std::vector<int32_t>> productInts;
};
ImageTables sTables;
int32_t sPanelShown = 0;
// The block the shell last saw in the brush-mask array.
uint8_t* sKnownMask = nullptr;
// The size each mask block was made at: an image may get back a block made
// before its image was read at another size.
std::map<const uint8_t*, std::pair<int32_t, int32_t>> sMaskSizes;

// The size entry has to go with the block: a later allocation can get the same address and would
// inherit the wrong size. Blocks end in free, so they must come from malloc or its relatives.
void FreeMaskBlock(uint8_t* block) {
  sMaskSizes.erase(block);
  std::free(block);
}

// Gives -1 for products that keep their own state, which turns the mask handling off wherever a
// negative slot is tested.
int32_t BrushMaskArray() { return kShellKeepsRecords ? ProductBindings[kBindBrushMask] : -1; }
int32_t StoredArray() { return ProductBindings[kBindStoredArray]; }

bool ZoomListShowsFit() {
  const int32_t list = ProductBindings[kBindZoomList];
  return list >= 0 && GetControlValue(list) == ProductBindings[kBindZoomFit];
}

// Only adds entries and never shortens a table. It can throw bad_alloc, which AddImageFile
// catches. New stored copies take the array's size of the moment; ImageStoredCopyFor refits them
// later.
void GrowTablesTo(int32_t count) {
  const size_t n = size_t(std::max(count, 0));
  const int32_t stored = StoredArray();
  const size_t storedBytes = stored >= 0 && stored < kArraySlotCount ? size_t(gArrayByteSize[stored]) : 0;
  while (sTables.records.size() < n) sTables.records.push_back(ImageSettingsRecord{});
  while (sTables.stored.size() < n) sTables.stored.emplace_back(storedBytes, uint8_t(0));
  while (sTables.views.size() < n) sTables.views.push_back(ViewCentre{-1, -1});
  // A null entry means the image has no mask of its own.
  if (sTables.masks.size() < n) sTables.masks.resize(n, nullptr);
  if (gShellProductTables) {
    while (sTables.productBlocks.size() < n) sTables.productBlocks.emplace_back(kShellProductBlockBytes, uint8_t(0));
    while (sTables.productInts.size() < n) sTables.productInts.emplace_back(size_t(kShellProductInts), 0);
  }
}

// Counts the live brush-mask array as well as the images' entries, so a block still being painted
// on is kept.
bool MaskReferenced(const uint8_t* block) {
  if (!block) return false;
  const int32_t slot = BrushMaskArray();
  if (slot >= 0 && gArrayData[slot] == block) return true;
  return std::find(sTables.masks.begin(), sTables.masks.end(), block) != sTables.masks.end();
}

// Drops one image's reference; the block goes once nothing refers to it.
void ReleaseMaskEntry(size_t index) {
  if (index >= sTables.masks.size()) return;
  uint8_t* block = sTables.masks[index];
  // The entry is cleared before the test; otherwise it would itself count as a reference and the
  // block would never be freed.
  sTables.masks[index] = nullptr;
  if (block && !MaskReferenced(block)) FreeMaskBlock(block);
}

// A block shared by several images goes with its last entry. The one in the brush-mask array
// survives this, because MaskReferenced still finds it there.
void ReleaseAllMasks() {
  SyncBrushMask();
  for (size_t i = 0; i < sTables.masks.size(); ++i) ReleaseMaskEntry(i);
}

void EraseEntry(std::vector<uint8_t*>& v, size_t i) {
  if (i < v.size()) v.erase(v.begin() + std::ptrdiff_t(i));
}

// The list box is filled through its window: the control's own text would
// cut a long list of names.
void FillListWindow() {
  const int32_t list = kShellImageList;
  SetControlText(list, "");
  HWND w = ControlItemWindow(list);
  if (!w) return;
  SendMessageA(w, LB_RESETCONTENT, 0, 0);
  size_t longest = 0;
  for (int32_t i = 0; i < gImageCount; ++i) {
    const char* path = gImagePaths[i];
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    longest = std::max(longest, std::strlen(name));
  }
  // A list box scrolls sideways only as far as it is told, so the width is estimated: a longest
  // name of 20 letters at 6 pixels on average gives (20 + 2) * 6 = 132.
  if (HDC dc = GetDC(w)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The font belongs to the window, so the old object goes back before the device context is
    // released.
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    SendMessageA(w, LB_SETHORIZONTALEXTENT, WPARAM((longest + 2) * size_t(std::max<LONG>(tm.tmAveCharWidth, 1))), 0);
  }
}

// Sets the control's value as well as the window's selection, since SwitchImage and OpenImageFiles
// read the value.
void SelectInList(int32_t index) {
  SetControlValue(kShellImageList, index);
  if (HWND w = ControlItemWindow(kShellImageList)) SendMessageA(w, LB_SETCURSEL, WPARAM(index), 0);
}

void RenderPreviewNow() {
  if (gDialogWindow) DoControlAction(ActionPreview);
}

void RecomputeGeometry() {
  if (!gDialogWindow) return;
  UpdatePreviewRect(gDialogWindow);
  UpdatePreviewGeometry(gGlobals, &gContext.zoom, gContext.zoom, nullptr);
}

void ShowOpenFailure(const char* path) {
  if (ShellLanguage() == 1) ShowErrorBox("Die folgende Datei kann nicht ge\xF6" "ffnet werden:\n%s", path);
  else ShowErrorBox("Unable to open the file\n%s", path);
}

void DrawNavigatorWhenShown() {
  const int32_t tab = ProductBindings[kBindPanelTab];
  if (tab >= 0 && ProductBindings[kBindNavigator] >= 0 && GetControlValue(tab) == 1)
    DrawNavigator(ProductBindings[kBindNavigator], ProductBindings[kBindNavigatorArray]);
}

// The brush mask of the current image at the current image's size: a mask
// made on an image of another size (images share one while individual
// settings are off) is resized, never read past its end.
void FitBrushMaskToImage() {
  const int32_t slot = BrushMaskArray();
  if (slot < 0 || !gArrayData[slot] || !gArrayData[kArrayFullSource]) return;
  const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
  if (gArrayXSize[slot] == w && gArrayYSize[slot] == h) return;
  // The resize goes through a scratch slot, so the shared block stays intact.
  const int32_t scratch = kArrayPaintScratchEnlarged;
  FreeArray(scratch);
  // A failed resize leaves the array and its block as they were.
  if (!ResizeArrayImage(slot, scratch, w, h, 17)) return;
  auto* block = static_cast<uint8_t*>(gArrayData[scratch]);
  gArrayData[scratch] = nullptr;  // the block moves to the brush-mask array
  FreeArray(scratch);
  // Only the current image moves to the resized block; other images that share the old one keep it
  // at its own size.
  SetBrushMaskBlock(block, w, h);
}

// The 256-control products' preview-slot tabs move beside the image panel.
void MoveSlotTabs(int32_t x) {
  const int32_t tabs = gShellSlotTabs;
  if (tabs < 0) return;
  // Position 24 is the place without the panel and also sets the top to 8; any other x keeps the
  // current top.
  SetControlPosition(tabs, x, x == 24 ? 8 : GetControlPosition(tabs, 1), GetControlPosition(tabs, 2),
                     GetControlPosition(tabs, 3));
}

}  // namespace

int32_t gShellSlotTabs = -1;

// ---- tables ------------------------------------------------------------------------------

void CreateImageTables(int32_t count) {
  FreeImageTables();
  GrowTablesTo(std::max(count, 1));
}

void FreeImageTables() {
  // Masks go first, because resetting the tables would lose the pointers to them.
  ReleaseAllMasks();
  sTables = ImageTables{};
  sKnownMask = nullptr;
  sMaskSizes.clear();
}

// Never grows the table, so an index beyond it gives null, unlike ImageSettingsRecordFor.
const ImageSettingsRecord* GetImageSettingsRecord(int32_t index) {
  return index >= 0 && size_t(index) < sTables.records.size() ? &sTables.records[size_t(index)] : nullptr;
}
uint8_t* GetImageBrushMask(int32_t index) {
  // Without this, a block the product has already freed could be handed out.
  SyncBrushMask();
  return index >= 0 && size_t(index) < sTables.masks.size() ? sTables.masks[size_t(index)] : nullptr;
}
int32_t GetImageViewCentre(int32_t index, int32_t which) {
  if (index < 0 || size_t(index) >= sTables.views.size()) return -1;
  return which ? sTables.views[size_t(index)].y : sTables.views[size_t(index)].x;
}
int32_t IsImagePanelShown() { return sPanelShown; }
// The pointer goes stale when the table grows or loses an entry, so it must not be kept across
// AddImageFile or CloseImage.
ImageSettingsRecord* ImageSettingsRecordFor(int32_t index) {
  if (index < 0 || index >= gImageCount) return nullptr;
  GrowTablesTo(gImageCount);
  return &sTables.records[size_t(index)];
}
uint8_t* ImageStoredCopyFor(int32_t index, size_t* bytes) {
  // Set first, so each null answer below comes with a size of 0.
  if (bytes) *bytes = 0;
  const int32_t stored = StoredArray();
  if (index < 0 || index >= gImageCount || stored < 0 || stored >= kArraySlotCount || !gArrayData[stored]) return nullptr;
  GrowTablesTo(gImageCount);
  std::vector<uint8_t>& copy = sTables.stored[size_t(index)];
  // A copy made before the array existed (or at another size) is made to fit.
  copy.resize(size_t(gArrayByteSize[stored]), uint8_t(0));
  if (bytes) *bytes = copy.size();
  return copy.empty() ? nullptr : copy.data();
}
std::vector<uint8_t>* ImageProductBlock(int32_t index) {
  if (!gShellProductTables || index < 0 || index >= gImageCount) return nullptr;
  GrowTablesTo(gImageCount);
  return &sTables.productBlocks[size_t(index)];
}
int32_t* ImageProductInts(int32_t index) {
  if (!gShellProductTables || index < 0 || index >= gImageCount) return nullptr;
  GrowTablesTo(gImageCount);
  return sTables.productInts[size_t(index)].data();
}
// An index outside the list is ignored; -1, -1 clears the stored centre.
void SetImageViewCentre(int32_t index, int32_t x, int32_t y) {
  if (index < 0 || index >= gImageCount) return;
  GrowTablesTo(gImageCount);
  sTables.views[size_t(index)] = ViewCentre{x, y};
}
// A new dialog starts with the panel's controls hidden.
void ForgetImagePanel() { sPanelShown = 0; }

// The product can replace or free the mask without telling the shell, and a changed pointer in the
// array is the sign of it. Call this before reading mask entries or changing the array.
void SyncBrushMask() {
  const int32_t slot = BrushMaskArray();
  if (slot < 0) return;
  auto* now = static_cast<uint8_t*>(gArrayData[slot]);
  // Recorded before the early return, so a size changed on the same block is noticed too.
  if (now) sMaskSizes[now] = {gArrayXSize[slot], gArrayYSize[slot]};
  if (now == sKnownMask) return;
  // The product replaced or freed the block: whoever shared it has lost it.
  if (sKnownMask)
    for (uint8_t*& m : sTables.masks)
      if (m == sKnownMask) m = nullptr;
  sKnownMask = now;
  if (gImageCount > 0 && gCurrentImage >= 0) {
    GrowTablesTo(gCurrentImage + 1);
    // The current image takes over the new block, or null if the array is now empty.
    sTables.masks[size_t(gCurrentImage)] = now;
  }
}

// Takes over the block and makes it the current image's mask; null leaves both the array and that
// image's entry empty.
void SetBrushMaskBlock(uint8_t* block, int32_t width, int32_t height) {
  const int32_t slot = BrushMaskArray();
  if (slot < 0) return;
  // Must run before the array changes: it clears entries that still point to a block the product
  // has freed.
  SyncBrushMask();
  uint8_t* old = static_cast<uint8_t*>(gArrayData[slot]);
  // Detach without freeing: the block may belong to an image.
  gArrayData[slot] = nullptr;
  FreeArray(slot);
  if (block) {
    sMaskSizes[block] = {width, height};
    gArrayData[slot] = block;
    gArrayXSize[slot] = width, gArrayYSize[slot] = height;
    gArrayPlanes[slot] = 1, gArrayElementBytes[slot] = 1, gArrayBorder[slot] = 0;
    gArrayByteSize[slot] = int64_t(width) * height;
  }
  // Noted here so that the next SyncBrushMask sees no change; otherwise it would clear the entries
  // of images that share the old block.
  sKnownMask = block;
  if (gImageCount > 0 && gCurrentImage >= 0) {
    GrowTablesTo(gCurrentImage + 1);
    sTables.masks[size_t(gCurrentImage)] = block;
  }
  // By now the array and the current entry point elsewhere, so a reference still found belongs to
  // another image and keeps the old block alive.
  if (old && old != block && !MaskReferenced(old)) FreeMaskBlock(old);
}

// ---- the list ----------------------------------------------------------------------------

void AddImageFile(const char* path) {
  auto* grown = static_cast<char(*)[kImagePathLength]>(
      std::realloc(gImagePaths, size_t(gImageCount + 1) * kImagePathLength));
  // A failed realloc leaves the old block valid, and gImagePaths still points to it.
  if (!grown) return;
  gImagePaths = grown;
  std::memset(gImagePaths[gImageCount], 0, kImagePathLength);
  // The zeroed row and the limit of one less than its length keep the path terminated; a longer
  // path is cut.
  if (path) std::memcpy(gImagePaths[gImageCount], path, std::min(std::strlen(path), size_t(kImagePathLength - 1)));
  // The tables grow first: when they cannot, the list keeps its count and the
  // blocks that were there stay as they were.
  try {
    GrowTablesTo(gImageCount + 1);
  } catch (const std::bad_alloc&) {
    return;
  }
  ++gImageCount;
  SyncBrushMask();
}

// With reload set, the image that is current afterwards is read again from its file. Without it
// the pixels stay as they are, and the caller has to see to the display.
void CloseImage(int32_t index, int32_t reload) {
  SyncBrushMask();
  // The last image is closed here whatever the index, and its pixels and previews go too.
  if (gImageCount < 2) {
    // This leaves the block in the brush-mask array. SetBrushMaskBlock below frees it, once the
    // tables are empty and a count of 0 keeps them from growing again.
    ReleaseAllMasks();
    sTables = ImageTables{};
    std::free(gImagePaths);
    gImagePaths = nullptr;
    gImageCount = 0;
    gCurrentImage = 0;
    // Array 90 keeps nothing of a closed image.
    SetBrushMaskBlock(nullptr, 0, 0);
    FreeArray(kArrayPreviewResult);
    FreeArray(kArrayPreviewSource);
    FreeArray(kArrayFullSource);
    RedrawDialog();
    return;
  }
  if (index < 0 || index >= gImageCount) return;
  if (ProductBindings[kBindProductMask] >= 0 && kShellKeepsRecords) FreeArray(ProductBindings[kBindProductMask]);
  // Closing index 1 of 4 images moves two rows down; closing the last moves none.
  std::memmove(gImagePaths[index], gImagePaths[index + 1], size_t(gImageCount - index - 1) * kImagePathLength);
  const size_t i = size_t(index);
  if (i < sTables.records.size()) sTables.records.erase(sTables.records.begin() + std::ptrdiff_t(i));
  if (i < sTables.stored.size()) sTables.stored.erase(sTables.stored.begin() + std::ptrdiff_t(i));
  if (i < sTables.views.size()) sTables.views.erase(sTables.views.begin() + std::ptrdiff_t(i));
  if (i < sTables.productBlocks.size()) sTables.productBlocks.erase(sTables.productBlocks.begin() + std::ptrdiff_t(i));
  if (i < sTables.productInts.size()) sTables.productInts.erase(sTables.productInts.begin() + std::ptrdiff_t(i));
  if (i < sTables.masks.size()) {
    // Kept aside because the entry must be gone before MaskReferenced can tell whether another
    // image shares the block.
    uint8_t* block = sTables.masks[i];
    EraseEntry(sTables.masks, i);
    sTables.masks.push_back(nullptr);  // the capacity stays
    if (block && !MaskReferenced(block)) FreeMaskBlock(block);
  }
  --gImageCount;
  if (gCurrentImage >= gImageCount) gCurrentImage = gImageCount - 1;
  RebuildImageList();
  if (reload) {
    SelectInList(gCurrentImage);
    char path[kImagePathLength];
    std::memcpy(path, gImagePaths[gCurrentImage], sizeof path);
    // The entry is already in the list, so it is not added. Nothing is stored either, because the
    // controls still show the closed image's settings.
    OpenImageFiles(path, 1, 0, 1);
  }
}

void CloseAllImages() {
  SetControlText(kShellImageList, "");
  if (HWND w = ControlItemWindow(kShellImageList)) SendMessageA(w, LB_RESETCONTENT, 0, 0);
  // With the count cut to 1, LayoutImageList hides the panel and CloseImage takes its last-image
  // branch, which releases the masks of all former entries because the tables still have their
  // full length.
  gImageCount = std::min(gImageCount, 1);
  LayoutImageList();
  CloseImage(0, 0);
}

void StoreImageSettings(int32_t index) {
  if (index < 0 || index >= gImageCount) return;
  if (!kShellKeepsRecords) {
    // The 256-control products store their own state.
    if (gShellProduct.StoreImageSettings) gShellProduct.StoreImageSettings(index);
    return;
  }
  SyncBrushMask();
  GrowTablesTo(gImageCount);
  const size_t i = size_t(index);
  ImageSettingsRecord& r = sTables.records[i];
  // Read before the flag is set below; it tells whether this image had been stored before.
  const bool wasSet = r.values[0] != 0;
  if (gShellSettings.filterIndividual) {
    r.values[0] = 1;
    if (kShellKeepsRecords) {
      // The set flag takes values[0], so control c is kept at c + 1.
      for (int32_t c = 0; c < kImageSettingsInts - 1; ++c) r.values[c + 1] = GetControlValue(c);
      const int32_t stored = StoredArray();
      // The product writes its current row into the stored array first, so the copy taken below
      // contains it.
      if (gShellProduct.StoreSettingsRow && stored >= 0)
        gShellProduct.StoreSettingsRow(stored, GetControlValue(ProductBindings[kBindSlotTabs]));
      if (stored >= 0 && gArrayData[stored]) {
        const auto* data = static_cast<const uint8_t*>(gArrayData[stored]);
        sTables.stored[i].assign(data, data + gArrayByteSize[stored]);
      }
    }
  }
  FireEvent(11, EventRefresh, 0);
  if (BrushMaskArray() >= 0) sTables.masks[i] = static_cast<uint8_t*>(gArrayData[BrushMaskArray()]);
  // With individual settings on and the zoom list on fit, a centre from an earlier store is kept;
  // the first store still writes one.
  if (gShellSettings.filterIndividual && ZoomListShowsFit() && wasSet) return;
  const FilterContext& k = gContext;
  const int32_t zoom = std::max(k.zoom, 1);
  // The middle of the rendered rectangle times the zoom: edges 100 and 300 at zoom 2 give (100 +
  // 100) * 2 = 400.
  sTables.views[i].x = ((k.renderRight - k.renderLeft) / 2 + k.renderLeft) * zoom;
  sTables.views[i].y = ((k.renderBottom - k.renderTop) / 2 + k.renderTop) * zoom;
}

// Needs the image's pixels in the full-size array and gCurrentImage equal to index: the mask is
// fitted to that array, and SetBrushMaskBlock writes to the current image's entry.
void RestoreImageSettings(int32_t index) {
  if (index < 0 || index >= gImageCount) return;
  SyncBrushMask();
  GrowTablesTo(gImageCount);
  const size_t i = size_t(index);
  // An image that was never stored, or was reset, skips the settings steps below, so the settings
  // in force carry over to it.
  const bool set = sTables.records[i].values[0] != 0;
  if (!kShellKeepsRecords) {
    // The 256-control products restore their own state.
    if (gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
    if (gShellProduct.SwitchImage) gShellProduct.SwitchImage(index);
  } else if (gShellSettings.filterIndividual) {
    const int32_t stored = StoredArray();
    if (set && stored >= 0 && gArrayData[stored] && !sTables.stored[i].empty()) {
      // The array may have changed its size since the copy was made, so the smaller size limits
      // the copying.
      const size_t n = std::min(sTables.stored[i].size(), size_t(gArrayByteSize[stored]));
      std::memcpy(gArrayData[stored], sTables.stored[i].data(), n);
    }
    if (BrushMaskArray() >= 0 && gArrayData[kArrayFullSource]) {
      const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
      uint8_t* block = sTables.masks[i];
      // The current image's size stands in for a block without a recorded size.
      int32_t bw = w, bh = h;
      if (auto known = sMaskSizes.find(block); block && known != sMaskSizes.end())
        bw = known->second.first, bh = known->second.second;
      // An image without a mask of its own gets none: an all-zero mask would
      // hide the product's whole effect on it (and on what a batch writes).
      SetBrushMaskBlock(block, bw, bh);
    }
    // Comes after the copy above, because the product applies the row out of the array just
    // filled.
    if (set && gShellProduct.ApplySettingsRow && stored >= 0)
      gShellProduct.ApplySettingsRow(stored, GetControlValue(ProductBindings[kBindSlotTabs]), 0);
  }
  // Also needed with individual settings off, when the mask in the array may come from an image of
  // another size.
  FitBrushMaskToImage();
  if (gArrayData[kArrayFullSource]) {
    gContext.passWidth = gArrayXSize[kArrayFullSource];
    gContext.passHeight = gArrayYSize[kArrayFullSource];
  }
  const ViewCentre v = sTables.views[i];
  if (v.x != -1 || v.y != -1) {
    const int32_t zoom = std::max(gContext.zoom, 1);
    // Undoes the scaling of StoreImageSettings: a centre of 400 at zoom 2 goes back to 200.
    ScrollPreview(1, v.x / zoom, v.y / zoom, 0);
  }
}

// Clears just the flag. Values and masks stay in the tables, and RestoreImageSettings then skips
// the settings.
void ResetImageSettings() {
  for (ImageSettingsRecord& r : sTables.records) r.values[0] = 0;
}

// Gives 1 when the selected image is shown, also if it already was, and 0 for a bad selection or a
// failed read. The image being left is not stored here, so the caller must do that beforehand.
int32_t SwitchImage() {
  const int32_t selection = GetControlValue(kShellImageList);
  if (selection == gCurrentImage) return 1;
  if (selection < 0 || selection >= gImageCount) return 0;
  const int32_t previous = gCurrentImage;
  gCurrentImage = selection;
  char path[kImagePathLength];
  std::memcpy(path, gImagePaths[selection], sizeof path);
  if (!OpenImage(path, 0, 1, 0)) {
    // A failed read leaves array 95 with the previous image.
    ShowErrorBox(GetShellMessage(6), path);
    // Goes back before the failed entry is closed, so that SyncBrushMask in CloseImage works on
    // the entry of the image whose pixels are still loaded.
    gCurrentImage = previous;
    CloseImage(selection, 0);
    // Closing an entry in front of the previous image moves it down by one: with 3 previous and 1
    // closed, it is now 2.
    if (previous > selection) gCurrentImage = previous - 1;
    SelectInList(gCurrentImage);
    return 0;
  }
  SelectInList(gCurrentImage);
  FillHostFromImage();
  RestoreImageSettings(gCurrentImage);
  // Fit depends on the image's size, so it is asked for again before the geometry is computed.
  if (ZoomListShowsFit()) gContext.zoom = kZoomFit;
  RecomputeGeometry();
  FreeArray(kArrayPreviewResult);
  SetPreviewZoom(gContext.zoom);
  RenderPreviewNow();
  DrawNavigatorWhenShown();
  if (gImageCount > 1) SetControlFocus(kShellImageList);
  // Command 10 of a 256-control product is its undo: it would take back the
  // settings just restored.
  if (kShellKeepsRecords) FireEvent(10, EventRefresh, 0);
  return 1;
}

// ---- the image panel ---------------------------------------------------------------------

void LayoutImageList() {
  if (!gDialogWindow || gShellEdition < 0) return;
  const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
  const int32_t all = AnchorLeft | AnchorRight | AnchorTop | AnchorBottom;
  const bool keen = kControlCount == 256;
  // Acts only when the panel's state and the image count disagree, so repeated calls change
  // nothing: it shows the panel from two images on and hides it at exactly one.
  if (!sPanelShown && gImageCount > 1) {
    // Outside the 256-control products, a client width of 1000 gives 711 from x 105 here and 811
    // from x 5 without the panel, so the right edge is 816 both times.
    SetControlPosition(kShellPreview, 105, 22, w - (keen ? gShellPanelPreviewInset : 289), h - 45);
    SetControlAnchors(kShellPreview, all);
    if (keen) {
      SetControlPosition(kShellImagesTab, 4, 8, 96, h - 28);
      SetControlPosition(kShellImageList, 8, 25, 86, h - (gShellEdition == ShellEditionLR ? 60 : 80));
      MoveSlotTabs(104);
      if (gShellEdition == ShellEditionST) SetControlPosition(kShellMenuButton, 87, 8, 11, 11);
    } else {
      SetControlPosition(kShellImagesTab, 4, 20, 96, h - 40);
    }
    SetControlState(kShellImagesTab, -1);
    SetControlState(kShellImageList, -1);
    FillListWindow();
    SelectInList(0);
    GrowTablesTo(gImageCount);
    // The images just added start without settings, masks or views.
    for (size_t i = 1; i < sTables.records.size(); ++i) sTables.records[i].values[0] = 0;
    for (size_t i = 1; i < sTables.masks.size(); ++i) sTables.masks[i] = nullptr;
    for (ViewCentre& v : sTables.views) v = ViewCentre{-1, -1};
    for (size_t i = 1; i < sTables.productBlocks.size(); ++i) sTables.productBlocks[i].assign(kShellProductBlockBytes, 0);
    for (size_t i = 1; i < sTables.productInts.size(); ++i) sTables.productInts[i].assign(size_t(kShellProductInts), 0);
    SetControlValue(kShellIndividual, int32_t(gShellSettings.filterIndividual));
    SetControlState(kShellIndividual, -1);
    if (gShellEdition == ShellEditionST) {
      SetControlState(kShellBatch, -1);
      SetControlState(kShellClose, -1);
    }
    if (IsSkinActive() && gParams && gParams->skinPaletteIndex > 0) {
      const int32_t right = GetControlPosition(kShellImagesTab, 0) + GetControlPosition(kShellImagesTab, 2);
      const int32_t bottom = GetControlPosition(kShellImagesTab, 1) + GetControlPosition(kShellImagesTab, 3);
      // Fills the strip between the images tab and the preview frame; the width is held at 0 if
      // the two overlap.
      FillDialogBackground(right, 0, std::max(GetControlPosition(kCtlPreviewFrame, 0) - right, 0), bottom);
    }
    PumpMessages();
    RedrawControl(kShellIndividual, 1);
    sPanelShown = 1;
  } else if (sPanelShown && gImageCount == 1) {
    for (int32_t c : {kShellImagesTab, kShellImageList, kShellIndividual, kShellBatch, kShellClose})
      SetControlState(c, 0);
    SetControlPosition(kShellPreview, 5, 22, w - (keen ? gShellPanelPreviewInset - 100 : 189), h - 45);
    SetControlAnchors(kShellPreview, all);
    if (keen) {
      MoveSlotTabs(24);
      if (gShellEdition == ShellEditionST) SetControlPosition(kShellMenuButton, 4, 8, 11, 11);
    }
    sPanelShown = 0;
  }
}

void RebuildImageList() {
  // The layout comes first because it may show or hide the panel. It fills the list only when the
  // panel appears, so the list is filled again here.
  LayoutImageList();
  FillListWindow();
  // A refilled list shows the image being edited.
  if (gImageCount > 0 && gCurrentImage >= 0 && gCurrentImage < gImageCount) SelectInList(gCurrentImage);
}

// The newest file comes first. A path already in the list, compared with case, keeps its place,
// and a new one pushes the last out.
void AddRecentFile(const char* path) {
  if (!path || !path[0]) return;
  auto& recent = gShellSettings.recent;
  for (int32_t i = 0; i < kRecentFileCount; ++i)
    if (std::strcmp(recent[i], path) == 0) return;
  // The rows overlap, so this has to be memmove rather than memcpy.
  std::memmove(recent[1], recent[0], sizeof recent[0] * (kRecentFileCount - 1));
  std::memset(recent[0], 0, sizeof recent[0]);
  std::strncpy(recent[0], path, sizeof recent[0] - 1);
}

// ---- opening -----------------------------------------------------------------------------

int32_t OpenImage(const char* path, int32_t progressArgument, int32_t showProgress, int32_t askRawOptions) {
  if (!path) return 0;
  // RunImageStep gets no path as an argument, so the name has to be in gCurrentPath before the
  // load starts.
  std::memset(gCurrentPath, 0, sizeof gCurrentPath);
  std::strncpy(gCurrentPath, path, sizeof gCurrentPath - 1);
  if (askRawOptions && IsRawFile(path)) ShowRawOptions(1, 0);
  if (showProgress) ShowProgressDialog(gDialogWindow ? progressArgument : 1);
  const int32_t result = RunImageStep(kStepLoad);
  // Closed before the result is looked at, so a failed load does not leave the progress window up.
  if (showProgress) CloseProgressDialog();
  if (result) {
    AddRecentFile(path);
    if (kShellKeepsRecords) {
      FreeArray(77);
      FreeArray(5);
    }
  }
  return result;
}

namespace {

// Opened with the list as it stands: host record, settings, zoom and preview.
int32_t FinishOpen(int32_t restore) {
  SelectInList(gCurrentImage);
  FreeArray(kArrayPreviewResult);
  FillHostFromImage();
  if (restore) {
    RestoreImageSettings(gCurrentImage);
  } else if (BrushMaskArray() >= 0) {
    // The descriptor goes; the block stays with its image's entry.
    SyncBrushMask();
    const int32_t slot = BrushMaskArray();
    gArrayData[slot] = nullptr;
    FreeArray(slot);
    // Matches the emptied array; otherwise the next SyncBrushMask would take it for a freed block
    // and clear the entries that still hold it.
    sKnownMask = nullptr;
  }
  // RestoreImageSettings resets the cache itself, so only an open without restore needs it here.
  if (!kShellKeepsRecords && !restore && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
  if (ZoomListShowsFit()) {
    gContext.zoom = kZoomFit;
    FireEvent(ProductBindings[kBindZoomList], EventChange, -1);
  }
  // The zoom must be settled before this and the geometry before the render.
  RecomputeGeometry();
  RenderPreviewNow();
  RefreshInfoTab();
  if (gImageCount > 1) SetControlFocus(kShellImageList);
  if (kShellKeepsRecords) FireEvent(10, EventRefresh, 0);
  return 1;
}



}  // namespace

// With a path, opens that file, and noAdd says it is already in the list; without one, the dialog
// asks. Gives 0 on cancel or a failed read.
int32_t OpenImageFiles(const char* path, int32_t noAdd, int32_t storeCurrent, int32_t restore) {
  if (kShellKeepsRecords && gShellProduct.InteractionMode && gShellProduct.InteractionMode() == 3 &&
      ProductBindings[kBindModeTarget] >= 0)
    FireEvent(ProductBindings[kBindModeTarget], EventChange, -1);
  const int32_t selection = GetControlValue(kShellImageList);
  // Stored before anything is loaded, while the controls and the preview still belong to the
  // selected image.
  if (storeCurrent && gImageCount > 0 && selection >= 0 && selection < gImageCount) StoreImageSettings(selection);

  if (path) {
    char copy[kImagePathLength] = {};
    std::strncpy(copy, path, sizeof copy - 1);
    if (!OpenImage(copy, 0, 1, 1)) {
      ShowOpenFailure(copy);
      return 0;
    }
    if (!noAdd) {
      // Added only after a successful read, so an unreadable file does not enter the list this
      // way.
      AddImageFile(copy);
      gCurrentImage = gImageCount - 1;
      RebuildImageList();
    }
    return FinishOpen(restore);
  }

  // The open dialog: one file, or a folder and several names.
  std::vector<char> buffer(65535, 0);
  if (gImageCount > 0 && gCurrentImage < gImageCount) std::strncpy(buffer.data(), gImagePaths[gCurrentImage], 260);
  if (!ShowImageFileDialog(0, buffer.data(), int32_t(buffer.size()), nullptr)) return 0;
  const char* first = buffer.data();
  // With several files the buffer holds the folder, then each name, then an empty string; with one
  // file the first string is the whole path and an empty one follows.
  const char* second = first + std::strlen(first) + 1;
  if (*second) {
    const int32_t before = gImageCount;
    for (const char* name = second; *name; name += std::strlen(name) + 1) {
      char joined[kImagePathLength * 2];
      const size_t n = std::strlen(first);
      const bool slash = n > 0 && first[n - 1] == '\\';
      std::snprintf(joined, sizeof joined, "%s%s%s", first, slash ? "" : "\\", name);
      if (std::strlen(joined) >= kImagePathLength) continue;  // would be cut to another name
      AddImageFile(joined);
    }
    RebuildImageList();
    // With images already open, the current one stays. It is rendered again because a panel that
    // has just appeared changes the preview's size.
    if (before > 0) {
      RecomputeGeometry();
      RenderPreviewNow();
      return 1;
    }
    gCurrentImage = 0;
    if (gImageCount < 1) return 0;
    char path0[kImagePathLength];
    std::memcpy(path0, gImagePaths[0], sizeof path0);
    if (!OpenImage(path0, 0, 1, 1)) {
      ShowOpenFailure(path0);
      return 0;
    }
    return FinishOpen(restore);
  }
  char one[kImagePathLength] = {};
  std::strncpy(one, first, sizeof one - 1);
  if (!OpenImage(one, 0, 1, 1)) {
    ShowErrorBox(GetShellMessage(6), one);
    return 0;
  }
  AddImageFile(one);
  gCurrentImage = gImageCount - 1;
  RebuildImageList();
  return FinishOpen(restore);
}

// A single file is opened at once. Several are only added to the list, and the first is loaded if
// nothing was open before.
void DropImageFiles(const char* const* paths, int32_t count) {
  if (!paths || count < 1) return;
  if (count == 1) {
    OpenImageFiles(paths[0], 0, 1, 0);
    return;
  }
  const int32_t before = gImageCount;
  for (int32_t i = 0; i < count; ++i)
    if (paths[i] && std::strlen(paths[i]) < kImagePathLength) AddImageFile(paths[i]);
  RebuildImageList();
  if (before > 0) {
    RecomputeGeometry();
    RenderPreviewNow();
    return;
  }
  if (gImageCount < 1) return;
  gCurrentImage = 0;
  char first[kImagePathLength];
  std::memcpy(first, gImagePaths[0], sizeof first);
  // The path is in the list already, so noAdd is 1 here.
  OpenImageFiles(first, 1, 1, 0);
}

// The preset thumbnails: the sample images, the framing, the loop that renders
// every preset through the product's render on the worker pool, and the value
// snapshot that keeps the user's settings out of the loop's way.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Sampling.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"

#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Draws the preset list's thumbnails by pointing the shared gContext at a small picture, rendering
// each preset into it and framing the result into an image list. Samples or the framed image are
// built first and kept until the view changes. The context fields and settings are saved before
// the loop and put back after it, because the dialog's own preview uses them too.
// gSampleThumbnails chooses samples (1) or the user's image and is also the number of the image
// list, so each mode has its own.
int32_t gSampleThumbnails = 1;
int32_t gThumbnailView = 2;
int32_t gThumbnailSize = 100;
// A constant initialiser, so it is in place before any run-time initialiser. A program that sets
// this to 0 from its own initialiser keeps the 0, whatever the link order.
int32_t gNvThumbnailsAtStart = 1;

namespace {

// Array slots 40 and 41 are scratch, holding the sample in use and the picture being rendered, and
// are freed after the loop. The samples in 43 to 47 stay for later calls.
constexpr int32_t kSampleInUse = 40;
constexpr int32_t kThumbWork = 41;
constexpr int32_t kImageThumb = kNvFramedImageThumbnail;
constexpr int32_t kGrey = 43, kChecker = 44, kRamp = 45, kColourField = 46, kFilmStrip = 47;
constexpr int32_t kFramedResult = kArrayPaintScratch8;
constexpr int32_t kNoImageList = 9;
constexpr int32_t kShellImageList = 393;
constexpr int32_t kTonalLookTable = 77;
constexpr int32_t kMaskView = 16;
constexpr int32_t kNdGradStrength = 187;

// -1 matches no view from 0 to 4, so the first call builds.
int32_t sSampleView = -1;  // the view the samples were built for
int32_t sImageView = -1;   // the view the image thumbnail was built for

// ---- samples ----

bool AllocRgb(int32_t slot, int32_t w, int32_t h) { return AllocArray(slot, std::max(w, 1), std::max(h, 1), 3, 1) == 1; }

void SetRgb(int32_t slot, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  SetArrayValue(slot, x, y, 0, r);
  SetArrayValue(slot, x, y, 1, g);
  SetArrayValue(slot, x, y, 2, b);
}

// One sample of w x h framed into its numbered array.
template <typename Pixel>
void BuildSample(int32_t slot, int32_t size, Pixel pixel) {
  // The frame takes four pixels each way, one on the left or top and three on the right or bottom,
  // so a size of 100 leaves a 96 pixel picture.
  const int32_t w = std::max(size - 4, 1), h = w;
  if (!AllocRgb(kThumbWork, w, h)) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t rgb[3];
      pixel(x, y, w, h, rgb);
      SetRgb(kThumbWork, x, y, rgb[0], rgb[1], rgb[2]);
    }
  NoirvaneFrameThumbnail(slot, kThumbWork, w + 4, h + 4);
  FreeArray(kThumbWork);
}

// The bitmap is owned here and deleted once handed over; otherwise each thumbnail would leak a GDI
// handle. If none can be made, the entry keeps its old image.
void PutIntoImageList(int32_t slot, int32_t entry, int32_t array) {
  HBITMAP bitmap = CreateBitmapFromArray(array);
  if (!bitmap) return;
  SetImageListImage(slot, entry, bitmap, nullptr);
  DeleteObject(bitmap);
}

// The picture inside a framed array.
void CopyPicture(int32_t framed, int32_t target) {
  // Undoes NoirvaneFrameThumbnail: of a 100 pixel array it copies pixels 1 to 96.
  const int32_t w = GetArrayDim(framed, 0) - 4, h = GetArrayDim(framed, 1) - 4;
  if (!AllocRgb(target, w, h)) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < 3; ++k) SetArrayValue(target, x, y, k, GetArrayValue(framed, x + 1, y + 1, k));
}

bool VistaThemes() { return AreThemesActive() && GetWindowsVersion() >= 11; }

}  // namespace

bool NoirvaneThumbnailImageReady() {
#if VM_PLUGIN_BUILD
  // The plug-in's preview never fills array 97: the host's image is the image.
  const VPoint size = GetImageSize();
  return size.h > 0 && size.v > 0;
#else
  return GetArrayPointer(kArrayPreviewSource) != nullptr;
#endif
}

// ---- sizes, frames and samples ----

int32_t NoirvaneThumbnailSizeOfView(int32_t view, bool vistaLook) {
  // Clamped because the edge tables are indexed by views 0 to 4.
  view = std::clamp(view, 0, 4);
  return vistaLook ? NvProduct().thumbnailEdgesXp[view] : NvProduct().thumbnailEdges[view];
}

void NoirvaneSetThumbnailSize(int32_t, int32_t view) {
  const int32_t version = GetWindowsVersion();
  int32_t size = NoirvaneThumbnailSizeOfView(view, AreThemesActive() && (version == 9 || version == 10));
  double sx = 1.0, sy = 1.0;
  GetScreenDpiScale(&sx, &sy);
  // From double scale up, a twelfth is taken off: 2.0 becomes about 1.83, so an edge of 100 grows
  // to 183, while 1.5 gives the full 150.
  if (sx >= 2.0) sx -= sx / 12.0;
  if (sx > 1.0) size = int32_t(size * sx);
  gThumbnailSize = size;
  if (view >= 3) {
    CreateFontInSlot(1, 12, 0, 0, "Arial");
    SetControlFont(kNvPresetList, 1);
  } else {
    SetControlFont(kNvPresetList, -1);
  }
}

// The target is allocated before the source is read, so the two slots must differ. Below 5 pixels
// no picture pixel would remain beside the frame, and the target is left alone.
void NoirvaneFrameThumbnail(int32_t target, int32_t source, int32_t W, int32_t H) {
  if (W < 5 || H < 5 || !AllocRgb(target, W, H)) return;
  int32_t greys[3] = {241, 218, 185};
  if (gParams && gParams->skinApplied && gParams->skinPaletteIndex > 0) {
    const int32_t green = (gSkinPalette.listBackground >> 8) & 255;
    // Darkens the frame to suit a skin by the green part of its list background: with green 128,
    // the greys 241, 218 and 185 become 120, 109 and 92.
    for (int32_t& g : greys) g = g * green / 255;
  }
  const int32_t sw = GetArrayDim(source, 0), sh = GetArrayDim(source, 1);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      int32_t v = -1;
      // The outer line is tested first and so wins at the corners. Left and top get one light
      // line; right and bottom get three, darkening inwards.
      if (y == 0 || x == 0 || x == W - 1 || y == H - 1) v = greys[0];
      else if (x == W - 2 || y == H - 2) v = greys[1];
      else if (x == W - 3 || y == H - 3) v = greys[2];
      if (v >= 0) {
        SetRgb(target, x, y, v, v, v);
      } else if (x - 1 < sw && y - 1 < sh) {
        for (int32_t c = 0; c < 3; ++c) SetArrayValue(target, x, y, c, GetArrayValue(source, x - 1, y - 1, c));
      }
    }
}

void NoirvaneBuildSamples(int32_t size) {
  BuildSample(kGrey, size, [](int32_t, int32_t, int32_t, int32_t, int32_t* c) { c[0] = c[1] = c[2] = 128; });
  BuildSample(kChecker, size, [](int32_t x, int32_t y, int32_t, int32_t, int32_t* c) {
    // Squares of 10 pixels: (5, 5) is white, (15, 5) black, (15, 15) white again.
    c[0] = c[1] = c[2] = (x % 20 < 10) == (y % 20 < 10) ? 255 : 0;
  });
  BuildSample(kRamp, size, [](int32_t x, int32_t, int32_t w, int32_t, int32_t* c) {
    c[0] = c[1] = c[2] = std::min(x * 255 / w, 255);
  });
  BuildSample(kColourField, size, [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t* c) {
    // Hue runs from left to right, saturation falls from 255 at the top to almost 0 at the bottom.
    const int32_t hue = x * 255 / w, sat = 255 - y * 255 / h;
    for (int32_t k = 0; k < 3; ++k) c[k] = HslToRgbComponent(hue, sat, 128, k);
  });
  BuildSample(kFilmStrip, size, [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t* c) {
    // At a height of 96 the bands cover rows 4 to 11 and 84 to 91. At a width of 96 the holes
    // repeat every 19 pixels, 10 white and 9 black, the first starting at x = 5.
    const bool band = (h / 30 < y && y < 4 * h / 30) || (26 * h / 30 < y && y < 29 * h / 30);
    const int32_t period = std::max(w / 5, 1);
    c[0] = c[1] = c[2] = band && (w / 20 + x) % period >= w / 10 ? 255 : 0;
  });
}

// Returns the array slot of the sample. The user's own presets lie past the built-in rows and get
// grey before any category is looked up.
int32_t NoirvaneSampleOfRow(int32_t row) {
  if (row >= kNvPresetCount) return kGrey;
  const int32_t c = NoirvaneCategoryOfPreset(row);
  switch (c) {
    case 3: return kFilmStrip;
    case 5: case 16: case 17: case 21: return kColourField;
    case 6: {
      // In category 6, the three rows after its first use the colour field, the others grey.
      const int32_t start = gCategoryStart[6];
      return row >= start + 1 && row <= start + 3 ? kColourField : kGrey;
    }
    case 7: return kChecker;
    case 8: case 9: case 10: case 11: case 18: case 20: return kRamp;
    default: return kGrey;
  }
}

std::string NoirvaneThumbnailTiming(double elapsedMs, int32_t count) {
  char text[96];
  // With nothing rendered the average is shown as 0 instead of dividing by zero. 1500 ms for 30
  // thumbnails gives "50 ms/thumb" and "1.500 s for 30 thumbs".
  std::snprintf(text, sizeof text, "%.0f ms/thumb\n%.3f s for %d thumbs", count > 0 ? elapsedMs / count : 0.0,
                elapsedMs / 1000.0, count);
  return text;
}

// ---- the loop ----

void NoirvaneRenderThumbnails(int32_t list, int32_t W, int32_t H, int32_t view, int32_t, int32_t ownOnly) {
  FilterContext& c = gContext;
  // These fields are overwritten for the loop and put back after it. The early returns below come
  // before the first change, so they restore none of them.
  const int32_t savedZoom = c.zoom, savedMode = c.imageMode;
  const int32_t savedWhole[2] = {c.wholeSize[0], c.wholeSize[1]};
  const int32_t savedHost[2] = {c.hostImageWidth, c.hostImageHeight};
  const int32_t savedArea[6] = {c.renderLeft, c.renderTop, c.renderRight, c.renderBottom, c.passWidth, c.passHeight};
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));
  double scale = 1.0, scaleY = 1.0;
  GetScreenDpiScale(&scale, &scaleY);
  // Room below each thumbnail: 8 pixels at normal scale, 13 at 1.5.
  const int32_t extra = scale > 1.0 ? int32_t(9 * scale) : 8;
  const int32_t labels = (GetControlValue(kNvPresetMenuButton) & 0x100) ? 1 : 0;

  if (!NoirvaneThumbnailImageReady()) {
    // No image: one black thumbnail for every item.
    if (CreateImageList(kNoImageList, W, H, 1, 1, 0)) {
      AllocRgb(kThumbWork, W, H);
      FillArray(kThumbWork, 0);
      PutIntoImageList(kNoImageList, 0, kThumbWork);
      FreeArray(kThumbWork);
      SetListViewImageList(list, kNoImageList);
      for (int32_t i = 0, n = GetItemCount(list); i < n; ++i) SetListItemImage(list, i, 0);
    }
    SetIconSpacing(list, W + 12, H + extra, labels);
    SetCursor(cursor);
    return;
  }
#if !VM_PLUGIN_BUILD
  const bool shellList = GetControlClass(kShellImageList) > 0;
  // Every way out from here on has to enable redraw again; the return without an image comes
  // earlier.
  if (shellList) DisableControlRedraw(kShellImageList);
#endif

  const bool samples = gSampleThumbnails == 1;
  bool rebuilt = false;
  if (samples) {
    if (!GetArrayPointer(kGrey) || view != sSampleView) {
      NoirvaneBuildSamples(W);
      sSampleView = view;
      rebuilt = true;
    }
  } else if (!GetArrayPointer(kImageThumb) || view != sImageView) {
    // If the image cannot be fitted, a plain mid-grey picture takes its place.
    if (!FitSourceIntoArray(kThumbWork, W - 4, H - 4)) {
      AllocRgb(kThumbWork, W - 4, H - 4);
      FillArray(kThumbWork, 128);
    }
    // The fitted picture's size is read back rather than assumed, so the frame follows its real
    // width and height.
    NoirvaneFrameThumbnail(kImageThumb, kThumbWork, GetArrayDim(kThumbWork, 0) + 4, GetArrayDim(kThumbWork, 1) + 4);
    sImageView = view;
    rebuilt = true;
  }
  // All samples are built with the same size, so the grey one stands for them all.
  const int32_t framed = samples ? kGrey : kImageThumb;
  const int32_t sizeW = GetArrayDim(framed, 0), sizeH = GetArrayDim(framed, 1);
  SetIconSpacing(list, W + 12, sizeH + extra, labels);
  // The samples may be current while this mode's image list does not exist yet; then everything is
  // rendered.
  if (!GetImageList(gSampleThumbnails)) rebuilt = true;

  // Three cases follow: a rebuild starts at row 0, an own-presets call starts at the first own
  // row, and otherwise the existing list is shown and nothing is rendered.
  int32_t start = kNvFirstOwnThumbnail;
  if (rebuilt && !ownOnly) {
    CreateImageList(gSampleThumbnails, sizeW, sizeH, kNvPresetCount, 255, 0);
    SetListViewImageList(list, gSampleThumbnails);
    start = 0;
  } else if (!ownOnly) {
    SetListViewImageList(list, gSampleThumbnails);
#if !VM_PLUGIN_BUILD
    if (shellList) EnableControlRedraw(kShellImageList);
#endif
    SetCursor(cursor);
    return;
  }

  int32_t current = samples ? kGrey : kImageThumb;
  CopyArray(current, kSampleInUse);
  if (!VistaThemes()) NoirvaneRefillPresetList(list);
  if (start == 0) PutIntoImageList(gSampleThumbnails, 0, kSampleInUse);

  // The render works on array 41 in 8 bits: the picture inside the sample's
  // frame, rendered as a whole image, so that every effect sits where a full
  // render of that picture puts it; the result is framed again for the list.
  const int32_t inner = sizeW - 4, innerH = sizeH - 4;
  c.imageMode = 3;
  c.renderLeft = 0, c.renderTop = 0, c.renderRight = inner, c.renderBottom = innerH;
  c.passWidth = inner, c.passHeight = innerH;
  c.wholeSize[0] = inner, c.wholeSize[1] = innerH;
  c.hostImageWidth = inner, c.hostImageHeight = innerH;
  // The picture is the whole image of the render: a zoom on top of that size
  // would shrink the effects twice (sizes follow the image's shorter side and
  // divide by the zoom), so the picture renders at 1:1 and its effects scale
  // as on the preview of the whole image.
  c.zoom = 1;
  gRenderingThumbnails = 1;
  // Has to come before the first NoirvaneLoadDefaultValues, which overwrites the live value cache,
  // curves and tables.
  NoirvaneSnapshotSettings();
  if (WorkerPoolSize() == 0) CreateWorkerPool();
  StartTimer();

  const int32_t end = kNvFirstOwnThumbnail + gOwnPresetCount;
  const int32_t maskFirst = gCategoryStart[21] + 1;
  int32_t rendered = 0;
  for (int32_t r = start; r < end; ++r) {
    if (samples) {
      const int32_t want = NoirvaneSampleOfRow(r);
      // Neighbouring rows often share a sample, so it is copied only when it changes.
      if (want != current) {
        current = want;
        CopyArray(current, kSampleInUse);
      }
      // In sample mode the first row of category 3 shows its sample unrendered and is left out of
      // the timing count.
      if (r == gCategoryStart[3]) {
        PutIntoImageList(gSampleThumbnails, r, kSampleInUse);
        continue;
      }
    }
    // Each preset starts from defaults, so values it does not set cannot carry over from the
    // preset before.
    NoirvaneLoadDefaultValues();
    if (r >= kNvFirstOwnThumbnail) {
      const int32_t k = r - kNvFirstOwnThumbnail;
      // A missing path array, a row beyond it or an empty path leaves the defaults in place, and
      // the thumbnail shows those.
      const char* path = GetArrayPointer(kNvOwnPresetPaths) && k < GetArrayDim(kNvOwnPresetPaths, 0)
                             ? GetArrayString(kNvOwnPresetPaths, k)
                             : "";
      if (path[0]) NoirvaneReadPresetFile(path, 0);
    } else {
      NoirvaneApplyBuiltinPreset(r, 0);
    }
    // This and the halving below come after the preset is applied, which could otherwise overwrite
    // them. The halving is integer division, so 75 becomes 37.
    if (r >= maskFirst && r < kNvPresetCount) c.valueCache[kMaskView] = 1;
    if (samples && NoirvaneCategoryOfPreset(r) == 6) c.valueCache[kNdGradStrength] /= 2;
    // The render changes the picture in place, so each preset needs a fresh copy of the sample.
    CopyPicture(kSampleInUse, kThumbWork);
    NoirvaneRender(&c);
    NoirvaneFrameThumbnail(kFramedResult, kThumbWork, sizeW, sizeH);
    PutIntoImageList(gSampleThumbnails, r, kFramedResult);
    ++rendered;
  }
  // Read before the clean-up, so the time covers the loop alone.
  const double elapsed = GetElapsedMs();
  SetControlTooltip(kNvThumbnailProgress, NoirvaneThumbnailTiming(elapsed, rendered).c_str(), 0);

  FreeArray(kThumbWork);
  FreeArray(kFramedResult);
  FreeArray(kSampleInUse);
  c.zoom = savedZoom, c.imageMode = savedMode;
  c.wholeSize[0] = savedWhole[0], c.wholeSize[1] = savedWhole[1];
  c.hostImageWidth = savedHost[0], c.hostImageHeight = savedHost[1];
  c.renderLeft = savedArea[0], c.renderTop = savedArea[1], c.renderRight = savedArea[2], c.renderBottom = savedArea[3];
  c.passWidth = savedArea[4], c.passHeight = savedArea[5];
  // The context is restored and this flag cleared before the snapshot goes back, because restoring
  // fires change events, whose handlers should find the dialog's own state.
  gRenderingThumbnails = 0;
  NoirvaneRestoreSnapshot();
  // The thumbnails built the tonal look's table from 8-bit samples.
  if (savedMode > 9) FreeArray(kTonalLookTable);
  if (gGlobals && gDialogWindow) UpdatePreviewGeometry(gGlobals, &c.zoom, c.zoom, nullptr);

  // With these themes the list is refilled here, otherwise it was refilled before the loop, so
  // each run refills it once.
  if (VistaThemes()) {
    NoirvaneRefillPresetList(list);
  } else {
    SetControlState(list, 0);
    SetControlState(list, -1);
  }
  SetCursor(cursor);
  // Comes last, so the preview is drawn from the restored settings and image size.
  if (gDialogWindow) DoControlAction(ActionPreview);
#if !VM_PLUGIN_BUILD
  if (shellList) {
    EnableControlRedraw(kShellImageList);
    RedrawControl(kShellImageList, 0);
  }
#endif
}

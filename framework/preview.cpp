// The preview: zoom lists and steps, the geometry of the visible part, the
// render through the product and the painting into the filter dialog.
#include "framework/ControlsInternal.h"
#include "framework/Mouse.h"
#include "framework/PixelAccess.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#else
#include "framework/services/ShellHost.h"
#endif

// Works out which part of the image the preview shows, gets its pixels and paints them into the
// dialog. Zoom and scroll requests reach UpdatePreviewGeometry, where ComputeVisibleRect turns
// zoom, enlargement and scroll offset into one visible rectangle. The shell build fills that
// rectangle by subsampling the loaded image, the plug-in build fetches it through the host's
// filter record. RenderPreview runs the product on the result and PaintPreview draws it. The steps
// share gPreview, gContext and gGlobals, so the preview rectangle must be current before the
// geometry runs, and the geometry before rendering or painting.
PreviewState gPreview{{0, 0}, 1, 1, {0, 0}, 0, 0, 1, 1, -1, nullptr, 0, 0, 0, 0, 0};
extern int32_t gCurrentCursorId;
static bool gPreviewCursorOwned = false;  // loaded from resources, so destroyed when replaced

// ---- zoom lists -------------------------------------------------------------------

bool ZoomFromListIndex(int32_t index, int32_t* enlargement, int32_t* scale) {
  static const int32_t kTop[] = {32, 16, 12};
  // Enlargement and reduction exclude each other, so one of the two outputs is 1 in each branch.
  // Indices 3 to 9 give enlargements 8 down to 2, 11 to 22 give reductions 1 to 12, and 23 and 24
  // jump to 14 and 16.
  if (index >= 0 && index <= 2) {
    *enlargement = kTop[index], *scale = 1;
  } else if (index >= 3 && index <= 9) {
    *enlargement = 11 - index, *scale = 1;
  } else if (index >= 11 && index <= 22) {
    *enlargement = 1, *scale = index - 10;
  } else if (index == 23 || index == 24) {
    *enlargement = 1, *scale = index == 23 ? 14 : 16;
  } else if (index == 26) {
    *enlargement = 1, *scale = kZoomFit;
  } else {
    // Indices 10, 25 and those above 26 carry no zoom. The outputs stay untouched here, so callers
    // initialise them first.
    return false;
  }
  return true;
}

// Inverse of ZoomFromListIndex for values the list holds; others go to a neighbouring entry.
// Enlargement is tested first, so scale counts only at enlargement 1. An enlargement of 10 is cut
// to 8 and gives index 3, and a scale of 100 gives index 24.
int32_t ListIndexFromZoom(int32_t enlargement, int32_t scale) {
  if (enlargement >= 32) return 0;
  if (enlargement >= 16) return 1;
  if (enlargement >= 12) return 2;
  if (enlargement >= 2) return 11 - std::min(enlargement, 8);
  if (scale == kZoomFit || scale < 1) return 26;
  if (scale <= 12) return 10 + scale;
  return scale <= 14 ? 23 : 24;
}

int32_t NormalisePreviewZoom(int32_t zoom, int32_t fitFactor) {
  // The fit factor is put in first so that it passes through the same limits as a chosen zoom. A
  // fit of 13 becomes 14 and 15 becomes 16, the steps the zoom list offers.
  if (zoom == kZoomFit) zoom = fitFactor;
  zoom = std::clamp(zoom, 1, 30000);
  if (zoom == 13 || zoom == 15) ++zoom;
  return zoom;
}

// ---- rectangles -----------------------------------------------------------------------

static HWND PreviewItem(HWND dialog) { return dialog ? GetDlgItem(dialog, kItemPreview) : nullptr; }

// Position of the preview item in the dialog's client coordinates. Without a dialog or item the
// rectangle is empty, which callers see as zero width and height.
static RECT PreviewClientRect(HWND dialog) {
  RECT r{0, 0, 0, 0};
  HWND item = PreviewItem(dialog);
  if (!item) return r;
  GetWindowRect(item, &r);
  // GetWindowRect answers in screen coordinates. The RECT is passed as two points, so both corners
  // are converted by one call.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void GetPreviewRect(HWND dialog, Rect16* out) {
  const RECT r = PreviewClientRect(dialog);
  *out = Rect16{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// Without a dialog the last stored rectangle stays in force. ApplyPreviewZoom and SetPreviewScroll
// call this before the geometry, which reads the stored copy and not the window.
void UpdatePreviewRect(HWND dialog) {
  if (dialog) GetPreviewRect(dialog, &gGlobals->previewRect);
}

// Finds the smallest whole reduction at which the image fits, less one pixel on each side of the
// preview. A 1000 x 500 image in a 202 x 202 rectangle has 200 x 200 usable pixels: width needs 5,
// height needs 3, so the factor is 5.
void ComputeFitZoom(const VRect& imageRect, const Rect16& previewRect, int32_t* factor) {
  const int32_t previewWidth = (previewRect.right - 1) - (previewRect.left + 1);
  const int32_t previewHeight = (previewRect.bottom - 1) - (previewRect.top + 1);
  const int32_t width = imageRect.right - imageRect.left;
  const int32_t height = imageRect.bottom - imageRect.top;
  const int32_t w = std::min(width, previewWidth);
  const int32_t h = std::min(height, previewHeight);
  // An empty image or preview would make the divisions below divide by zero or less.
  if (w < 1 || h < 1) {
    *factor = 1;
    return;
  }
  // Both quotients are rounded up, and the larger one wins. The loop after it lowers the factor
  // again when a very thin image would lose a whole side: 1000 x 2 starts at 5 and ends at 2,
  // where the height is still 1.
  int32_t f = std::max((width - 1 + w) / w, (height - 1 + h) / h);
  while (f > 1 && (width / f == 0 || height / f == 0)) --f;
  *factor = std::max(f, 1);
}

// ---- geometry ---------------------------------------------------------------------------

// Steps shared by both builds: zoom, centring, scroll offset with its clamp,
// the host rectangles and rates. Answers the visible rectangle.
static VRect ComputeVisibleRect(PluginGlobals* globals, int32_t* zoomIo, POINT* offset) {
  FilterContext& c = gContext;
  const VRect filter = GetFilterRect();
  c.filterRect = filter;
  int32_t fit = 1;
  ComputeFitZoom(filter, globals->previewRect, &fit);
  // From here on zoom is a concrete factor of at least 1, so it can be used as a divisor. It is
  // written back through zoomIo, which is how a request for fit becomes a number for the caller.
  const int32_t zoom = NormalisePreviewZoom(*zoomIo, fit);

  // The rest of the calculation runs in reduced pixels: one unit of these rectangles stands for
  // zoom image pixels.
  VRect scaled = filter;
  ScaleRect(scaled, 1, zoom);
  VRect v = scaled;
  // Each reduced pixel covers enlargement pixels on screen, so fewer of them fit. A preview 400
  // wide at enlargement 4 shows 100. The lower bound of 1 guards the division.
  const int32_t enlargement = std::max(c.enlargement, 1);
  const int32_t availableW = (globals->previewRect.right - globals->previewRect.left) / enlargement;
  const int32_t availableH = (globals->previewRect.bottom - globals->previewRect.top) / enlargement;
  const int32_t scaledW = scaled.right - scaled.left, scaledH = scaled.bottom - scaled.top;
  // An image wider than the preview is cut to the available width around its centre. With 1000
  // scaled and 400 available, left moves by 300 and right follows at 700. A narrower image keeps
  // its full width.
  if (scaledW > availableW) {
    v.left += (scaledW - availableW) / 2;
    v.right = v.left + availableW;
  }
  if (scaledH > availableH) {
    v.top += (scaledH - availableH) / 2;
    v.bottom = v.top + availableH;
  }
  // The offset is kept in image pixels, so a scroll position survives a change of zoom. It is
  // reduced to whole preview pixels here: 250 at zoom 4 moves the view by 62.
  const int32_t dx = offset->x / zoom, dy = offset->y / zoom;
  v.left += dx, v.right += dx, v.top += dy, v.bottom += dy;
  // The offset is clamped together with the rectangle.
  if (v.left < scaled.left) {
    // Example at zoom 4: a view starting at 300 with an offset of -1600 would land at -100. The
    // shift of 100 moves it back to 0 and adds 400 to the offset, leaving -1200. Without that
    // correction a user who dragged past the edge would have to drag the excess back before the
    // picture moved.
    const int32_t shift = scaled.left - v.left;
    v.left += shift, v.right += shift;
    offset->x += zoom * shift;
  } else if (v.right > scaled.right) {
    const int32_t shift = v.right - scaled.right;
    v.left -= shift, v.right -= shift;
    offset->x -= zoom * shift;
  }
  // The vertical axis follows the same rule. If the whole height is visible, the view equals the
  // scaled rectangle and a shift in either direction is taken back.
  if (v.top < scaled.top) {
    const int32_t shift = scaled.top - v.top;
    v.top += shift, v.bottom += shift;
    offset->y += zoom * shift;
  } else if (v.bottom > scaled.bottom) {
    const int32_t shift = v.bottom - scaled.bottom;
    v.top -= shift, v.bottom -= shift;
    offset->y -= zoom * shift;
  }

  // Input and output start as the same rectangle. The plug-in's UpdatePreviewGeometry may change
  // them afterwards for its fetches.
  SetInRect(v);
  SetOutRect(v);
  c.inputRect = c.outputRect = v;
  // The host is told to sample at the same reduction the rectangles are expressed in; the two must
  // change together.
  if (gStuff) gStuff->inputRate = gStuff->maskRate = IntToFixed(zoom);
  c.zoom = zoom;
  *zoomIo = zoom;
  gPreview.zoom = zoom;
  // The shell's PaintPreview takes the size of the drawn picture from these four fields.
  gPreview.visibleLeft = v.left, gPreview.visibleTop = v.top;
  gPreview.visibleRight = v.right, gPreview.visibleBottom = v.bottom;
  return v;
}

#if !VM_PLUGIN_BUILD

// Nearest-neighbour subsample of the full image (95) into the visible part (97).
static void FillVisibleArray(const VRect& v, int32_t zoom) {
  const int32_t w = v.right - v.left, h = v.bottom - v.top;
  const int32_t planes = gArrayPlanes[kArrayFullSource], bytes = gArrayElementBytes[kArrayFullSource];
  // The array is allocated for the current view size each time the geometry changes. An empty view
  // or a failed allocation ends here without copying.
  if (w < 1 || h < 1 || !AllocArray(kArrayPreviewSource, w, h, planes, bytes)) return;
  // The stored dimensions include the border on both sides, so it is taken off twice to get the
  // real image size that limits the sampling.
  const int32_t sw = gArrayXSize[kArrayFullSource] - 2 * gArrayBorder[kArrayFullSource];
  const int32_t sh = gArrayYSize[kArrayFullSource] - 2 * gArrayBorder[kArrayFullSource];
  // At most three planes are copied, although the pixel step below spans all planes. Further
  // planes of the preview array are not written here.
  const int32_t copy = std::min(planes, 3) * bytes;
  const auto* src = static_cast<const uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* dst = static_cast<uint8_t*>(GetArrayPointer(kArrayPreviewSource));
  const int32_t srcBorder = gArrayBorder[kArrayFullSource], srcStride = gArrayXSize[kArrayFullSource];
  const int32_t dstBorder = gArrayBorder[kArrayPreviewSource], dstStride = gArrayXSize[kArrayPreviewSource];
  for (int32_t y = 0; y < h; ++y) {
    // Maps a preview row to its image row: with zoom 4, v.top 10 and y 3 it reads row 52. The
    // clamp keeps the last rows and columns inside the image.
    const int32_t sy = std::clamp(int32_t(int64_t(zoom) * (v.top + y)), 0, sh - 1);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = std::clamp(int32_t(int64_t(zoom) * (v.left + x)), 0, sw - 1);
      // The border is added to row and column on both sides of the copy, since each array may have
      // its own border and row length.
      const int64_t si = ((int64_t(srcBorder) + sy) * srcStride + srcBorder + sx) * planes * bytes;
      const int64_t di = ((int64_t(dstBorder) + y) * dstStride + dstBorder + x) * planes * bytes;
      std::memcpy(dst + di, src + si, size_t(copy));
    }
  }
}

// The third parameter, the previous zoom, is unused in this build. On return *zoom holds the
// resolved factor.
void UpdatePreviewGeometry(PluginGlobals* globals, int32_t* zoom, int32_t, POINT* scroll) {
  if (!globals || !zoom || !gDialog.paintedOnce || !GetArrayPointer(kArrayFullSource)) return;
  LayoutImageList();
  // A caller without a scroll of its own, such as RenderPreview, continues from the last clamped
  // offset, so rendering does not move the view.
  POINT offset = scroll ? *scroll : gPreview.lastScroll;
  const VRect v = ComputeVisibleRect(globals, zoom, &offset);
  gPreview.lastScroll = offset;
  if (scroll) *scroll = offset;
  // Must follow ComputeVisibleRect, which has replaced a fit request in *zoom by a real factor;
  // the sampling multiplies by it.
  FillVisibleArray(v, *zoom);
}

#else

static void ReportFetchError(int32_t error) {
  char caption[256];
  CopyCut(caption, sizeof caption, gContext.filterTexts[kFilterTextTitle]);
  if (error == kResultOutOfMemory)
    ShowMessageBoxEx(MB_SYSTEMMODAL | MB_ICONSTOP, caption,
                     "Not enough memory to generate a preview image at this zoom level.");
  else
    ShowMessageBoxEx(MB_SYSTEMMODAL | MB_ICONSTOP, caption,
                     "Unknown error (%d) while trying to generate a preview image.", error);
}

// Sets up the host's record for the visible part and asks the host to deliver it. previousZoom
// serves only to detect a zoom change.
void UpdatePreviewGeometry(PluginGlobals* globals, int32_t* zoom, int32_t previousZoom, POINT* scroll) {
  FilterRecord* s = gStuff;
  if (!globals || !zoom || !s) return;
  gContext.dialogShown = 1;
  POINT offset = scroll ? *scroll : gPreview.lastScroll;
  const VRect v = ComputeVisibleRect(globals, zoom, &offset);
  gPreview.lastScroll = offset;
  if (scroll) *scroll = offset;
  // The rectangles, zoom and scroll are already updated at this point, so a host without this
  // callback still leaves consistent geometry, just without new pixels.
  if (!s->advanceState) return;

  const uint32_t flags = gParams ? gParams->flags : 0;
  // A product that shows its input while panning and does not render then needs no output, so an
  // empty output rectangle is requested.
  if ((flags & FlagPanning) && (flags & FlagPanShowsInput) && !(flags & FlagRenderWhilePanning)) SetOutRect(VRect{});
  s->inLoPlane = s->outLoPlane = 0;
  // Plane numbers are inclusive, so three planes are 0 to 2. The lower bound keeps the range valid
  // when the host reports no planes.
  s->inHiPlane = s->outHiPlane = int16_t(std::max<int32_t>(s->planes - 1, 0));
  if (s->haveMask) s->maskRect = Rect16{int16_t(v.top), int16_t(v.left), int16_t(v.bottom), int16_t(v.right)};
  const int16_t padding = (flags & FlagHostPadding) ? 0 : -2;
  s->inputPadding = s->outputPadding = s->maskPadding = padding;

  OSErr error = 0;
  VRect scaled = GetFilterRect();
  ScaleRect(scaled, 1, *zoom);
  const int32_t availableW = globals->previewRect.right - globals->previewRect.left;
  const int32_t availableH = globals->previewRect.bottom - globals->previewRect.top;
  // After a zoom change, products with this flag first have the whole reduced image fetched, but
  // only if it exceeds the preview. *zoom is already the resolved factor here.
  if ((flags & FlagFetchWholeOnZoom) && *zoom != previousZoom &&
      (scaled.right - scaled.left > availableW || scaled.bottom - scaled.top > availableH)) {
    // The rectangles are saved and put back around the extra fetch, also when it fails, because
    // the second fetch and later painting depend on the visible part.
    const VRect visible = GetInRect(), output = GetOutRect();
    SetInRect(scaled);
    SetOutRect(scaled);
    error = s->advanceState();
    SetInRect(visible);
    SetOutRect(output);
  }
  if (error == 0) {
    // Expanding and shrinking form a pair around the call. The shrink comes before the error test,
    // so a failed fetch does not leave the rectangles expanded.
    ExpandTileByMargins(globals);
    error = s->advanceState();
    ShrinkTileByMargins(globals);
  }
  if (error != 0) {
    // A stored error also stops RenderPreview and PaintPreview, which both return while result is
    // not zero.
    gGlobals->result = int16_t(error);
    ReportFetchError(error);
    return;
  }
  // Taken from the input rectangle because the output rectangle may have been emptied above for
  // panning.
  gContext.outputRect = GetInRect();
}

#endif

// ---- render -----------------------------------------------------------------------------

void RenderPreview(PluginGlobals* globals) {
  if (!globals || globals->result != 0) return;
  // The product's code can cause another render while one is running. Such a nested call is
  // counted and dropped, since both would work on the same arrays and globals.
  if (gPreview.rendering) {
    ++gPreview.pendingRenders;
    return;
  }
  gPreview.rendering = 1;
  // A destructor does the reset so that the early returns below also release the lock. A lock left
  // set would turn each later render into a mere count.
  struct Done {
    ~Done() { gPreview.rendering = 0; gInputIsRenderArea = 0; }
  } done;

  FilterContext& c = gContext;
#if VM_PLUGIN_BUILD
  // The host layer's tile routine renders the fetched visible part (before-
  // and after-render included) on the host's buffers.
  DoFilterRect(globals);
  (void)c;
#else
  if (gDialog.paintedOnce && c.dialogShown) {
    // A fixed seed makes products that use rand() draw the same sequence on each render, so the
    // preview does not flicker between equal settings.
    std::srand(1);
    std::memset(c.imageCache, 0, sizeof c.imageCache);
    if (ParameterBlock* p = gParams)
      for (int32_t n = 0; n < kControlCount; ++n) c.valueCache[n] = p->controls[n].value;
  }
  // Runs before the test for an image, so the product gets this call even when there is nothing to
  // render.
  CallUserCode(SelectorBeforeRender, &c);

  if (!GetArrayPointer(kArrayFullSource)) return;
  if (gNewImageOpened) {
    // Cleared before the event is fired, so a render caused by the event's handler does not come
    // through here again.
    gNewImageOpened = 0;
    const int32_t list = gProductBinding.zoomList;
    // If the zoom list stands on its fit entry, a new image needs a new factor. Setting zoom back
    // to kZoomFit is needed because the earlier fit was replaced by its number.
    if (list >= 0 && GetControlValue(list) == gProductBinding.zoomListFitIndex) {
      c.zoom = kZoomFit;
      FireEvent(list, EventChange, -1);
    }
  }
  UpdatePreviewGeometry(globals, &c.zoom, c.zoom, nullptr);
  InvalidatePreview(gDialogWindow);
  // Makes Windows deliver the pending paint now, before the render starts, instead of after it.
  if (gDialogWindow) UpdateWindow(gDialogWindow);
  // The result starts as a copy of the source, so pixels the product leaves alone show the
  // unfiltered image.
  if (!GetArrayPointer(kArrayPreviewSource) || !CopyArray(kArrayPreviewSource, kArrayPreviewResult)) return;
  PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
  // Set for the render and after-render calls; the Done destructor clears it.
  gInputIsRenderArea = 1;
  CallUserCode(SelectorRender, &c);
  CallUserCode(SelectorAfterRender, &c);
#endif
}

// ---- painting ---------------------------------------------------------------------------

// Where the output of w x h preview pixels lands: filling the area where it is
// larger, centred where it is smaller.
static RECT PaintRect(const RECT& area, int32_t w, int32_t h) {
  RECT r = area;
  const int32_t aw = area.right - area.left, ah = area.bottom - area.top;
  // In an area 400 wide a picture of 300 starts 50 pixels in. An odd remainder puts the extra
  // pixel on the right.
  if (w < aw) r.left = area.left + (aw - w) / 2, r.right = r.left + w;
  if (h < ah) r.top = area.top + (ah - h) / 2, r.bottom = r.top + h;
  return r;
}

#if !VM_PLUGIN_BUILD

void PaintPreview(PluginGlobals* globals, HWND dialog, int32_t useSource) {
  if (!dialog) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  // BeginPaint must be matched by EndPaint on each way out, including the early returns. The same
  // destructor releases the pan lock and frees both scratch arrays, so nothing below needs its own
  // clean-up.
  struct End {
    HWND d;
    PAINTSTRUCT* ps;
    ~End() {
      EndPaint(d, ps);
      gPanMoveLock = 0;
      FreeArray(kArrayPaintScratch8);
      FreeArray(kArrayPaintScratchEnlarged);
    }
  } end{dialog, &ps};
  if (!gDialog.paintedOnce || !globals || globals->result != 0 || !dc) return;

  const int32_t e = std::max(gContext.enlargement, 1);
  const RECT area = PreviewClientRect(dialog);
  const RECT paint = PaintRect(area, (gPreview.visibleRight - gPreview.visibleLeft) * e,
                               (gPreview.visibleBottom - gPreview.visibleTop) * e);
  RECT meet;
  // Nothing is converted or enlarged when the region to repaint misses the picture.
  if (!IntersectRect(&meet, &paint, &ps.rcPaint)) return;

  // A request for the source falls back to the result when there is no source array.
  int32_t slot = useSource && GetArrayPointer(kArrayPreviewSource) ? kArrayPreviewSource : kArrayPreviewResult;
  if (!GetArrayPointer(slot)) return;
  // Drawing works on bytes, so 16-bit data is converted into a scratch array first; the original
  // stays as it is for later renders.
  if (gArrayElementBytes[slot] == 2) {
    if (!AllocArray(kArrayPaintScratch8, GetArrayDim(slot, 0), GetArrayDim(slot, 1), GetArrayDim(slot, 2), 1) ||
        !ConvertArray16To8(slot, kArrayPaintScratch8))
      return;
    slot = kArrayPaintScratch8;
  }
  // Enlargement repeats pixels without smoothing: at e = 4, target columns 0 to 3 all read source
  // column 0.
  if (e > 1) {
    const int32_t w = GetArrayDim(slot, 0), h = GetArrayDim(slot, 1), planes = GetArrayDim(slot, 2);
    if (!AllocArray(kArrayPaintScratchEnlarged, w * e, h * e, planes, 1)) return;
    const auto* src = static_cast<const uint8_t*>(GetArrayPointer(slot));
    auto* dst = static_cast<uint8_t*>(GetArrayPointer(kArrayPaintScratchEnlarged));
    const int32_t copy = std::min(planes, 3);
    for (int32_t y = 0; y < h * e; ++y)
      for (int32_t x = 0; x < w * e; ++x)
        std::memcpy(dst + (int64_t(y) * w * e + x) * planes, src + (int64_t(y / e) * w + x / e) * planes,
                    size_t(copy));
    // The 8-bit scratch copy has been read completely by now and is released before drawing to
    // save memory.
    FreeArray(kArrayPaintScratch8);
    slot = kArrayPaintScratchEnlarged;
  }
  DrawArrayImage(slot, kCtlPreview, dc);
}

#else

// The proxy of the host's buffer: 8-bit RGB, enlarged, transparency over a
// checkerboard. Kept between paints until the dialog goes.
static std::vector<uint8_t> gProxy;

static bool BuildProxy(const void* data, int32_t rowBytes, int32_t planes, int32_t ow, int32_t oh, bool sixteen,
                       int32_t e) {
  try {
    gProxy.resize(size_t(ow) * size_t(oh) * 3);
  } catch (const std::bad_alloc&) {
    return false;  // a buffer that cannot be had skips this frame
  }
  const auto* base = static_cast<const uint8_t*>(data);
  // Reads one value as 8 bits. 16-bit samples run from 0 to 32768, so dropping 7 bits turns 16384
  // into 128, and the top value, which would become 256, is caught separately. memcpy avoids
  // relying on the alignment of the host's rows.
  auto sample = [&](const uint8_t* row, int32_t x, int32_t plane) -> int32_t {
    if (!sixteen) return row[int64_t(x) * planes + plane];
    uint16_t v;
    std::memcpy(&v, row + (int64_t(x) * planes + plane) * 2, 2);
    return v >= 32768 ? 255 : v >> 7;
  };
  for (int32_t y = 0; y < oh; ++y) {
    // Rows are found through the host's rowBytes, which may be larger than the pixels need.
    const uint8_t* row = base + int64_t(y / e) * rowBytes;
    for (int32_t x = 0; x < ow; ++x) {
      const int32_t alpha = planes >= 4 ? sample(row, x / e, 3) : 255;
      // The squares are 8 output pixels wide, independent of e, so the checkerboard does not grow
      // with the enlargement.
      const int32_t checker = ((x / 8 + y / 8) & 1) ? 192 : 255;
      uint8_t* out = gProxy.data() + (size_t(y) * ow + x) * 3;
      for (int32_t ch = 0; ch < 3; ++ch) {
        // With fewer than three planes, plane 0 is used for all three channels, which shows as
        // grey.
        int32_t v = sample(row, x / e, planes >= 3 ? ch : 0);
        // Ordinary blending over the checkerboard: value 100 with alpha 128 on a light square of
        // 255 gives (12800 + 32385) / 255 = 177.
        if (alpha < 255) v = (v * alpha + checker * (255 - alpha)) / 255;
        out[ch] = uint8_t(v);
      }
    }
  }
  return true;
}

// The host draws the proxy through displayPixels; false when it cannot.
static bool DisplayThroughHost(HDC dc, const RECT& at, int32_t ow, int32_t oh) {
  FilterRecord* s = gStuff;
  // On a high-density host the answer is false even if the callback exists, so DrawHostBuffer
  // falls back to DrawProxy.
  if (!s || !s->displayPixels || IsHostHiDpi()) return false;
  PSPixelMap map{};
  map.version = 1;
  map.bounds = VRect{0, 0, oh, ow};
  map.imageMode = 3;  // RGB
  // The proxy is interleaved RGB without row padding, so a row is exactly three bytes per pixel,
  // with one byte from plane to plane.
  map.rowBytes = ow * 3;
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = gProxy.data();
  const VRect area = map.bounds;
  return s->displayPixels(&map, &area, at.top, at.left, dc) == 0;
}

// The plug-in draws the proxy itself as a 24-bit top-down bitmap.
static void DrawProxy(HDC dc, const RECT& at, int32_t ow, int32_t oh) {
  // Windows expects bitmap rows in multiples of 4 bytes: 5 pixels take 15 bytes and are padded to
  // 16. The proxy has no padding, hence the separate copy.
  const int32_t stride = (ow * 3 + 3) & ~3;
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(stride) * size_t(oh)]);
  if (!pixels) return;
  for (int32_t y = 0; y < oh; ++y)
    for (int32_t x = 0; x < ow; ++x) {
      const uint8_t* in = gProxy.data() + (size_t(y) * ow + x) * 3;
      uint8_t* out = pixels.get() + int64_t(y) * stride + x * 3;
      // Windows bitmaps store blue first, so red and blue change places.
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
    }
  BITMAPINFO bi{};
  // The negative height marks the rows as running from top to bottom, in the proxy's order.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), ow, -oh, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  SetDIBitsToDevice(dc, at.left, at.top, DWORD(ow), DWORD(oh), 0, 0, 0, UINT(oh), pixels.get(), &bi,
                    DIB_RGB_COLORS);
}

static void DrawHostBuffer(HDC dc, const RECT& area, const void* data, int32_t rowBytes, int32_t planes, int32_t w,
                           int32_t h, bool sixteen, int32_t e) {
  // The enlarged picture may exceed the preview by part of a pixel block; the excess is cut at the
  // right and bottom.
  int32_t ow = std::min<int32_t>(w * e, area.right - area.left);
  int32_t oh = std::min<int32_t>(h * e, area.bottom - area.top);
  // On a high-density host the plug-in draws itself, in multiples of 4 pixels.
  if (IsHostHiDpi()) ow &= ~3, oh &= ~3;
  if (ow < 1 || oh < 1 || planes < 1 || !BuildProxy(data, rowBytes, planes, ow, oh, sixteen, e)) return;
  const RECT at = PaintRect(area, ow, oh);
  if (!DisplayThroughHost(dc, at, ow, oh)) DrawProxy(dc, at, ow, oh);
  // The frame lies one pixel outside the picture, so it covers no image pixels. The stock brush
  // must not be deleted.
  RECT frame{at.left - 1, at.top - 1, at.right + 1, at.bottom + 1};
  FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void PaintPreview(PluginGlobals* globals, HWND dialog, int32_t useSource) {
  if (!dialog) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  struct End {
    HWND d;
    PAINTSTRUCT* ps;
    ~End() {
      EndPaint(d, ps);
      gPanMoveLock = 0;
    }
  } end{dialog, &ps};
  FilterRecord* s = gStuff;
  if (!gDialog.paintedOnce || !globals || globals->result != 0 || !dc || !s) return;
  const bool panning = gParams && (gParams->flags & FlagPanning);
  // The input is shown only when the caller asks for it and the product pans without rendering;
  // otherwise the rendered output is drawn.
  const bool showInput = useSource && panning && !(gParams->flags & FlagRenderWhilePanning);
  // Buffer, rectangle, planes and row length must all come from the same side, input or output, as
  // their sizes can differ.
  const void* data = showInput ? UnwidenedInput() : s->outData;
  const VRect r = showInput ? GetInRect() : GetOutRect();
  if (!data) return;
  const int32_t planes = showInput ? s->inHiPlane - s->inLoPlane + 1 : s->outHiPlane - s->outLoPlane + 1;
  const int32_t rowBytes = showInput ? s->inRowBytes : s->outRowBytes;
  DrawHostBuffer(dc, PreviewClientRect(dialog), data, rowBytes, planes, r.right - r.left, r.bottom - r.top,
                 gContext.imageMode > 9, std::max(gContext.enlargement, 1));
  // An owner-drawn preview gets its draw event after the picture, so whatever the product draws
  // lands on top, still between BeginPaint and EndPaint.
  if (ControlRecord* preview = AnyRecord(kCtlPreview); preview && (preview->properties & PropOwnerDraw))
    DispatchEvent(kCtlPreview, EventDraw, 0, WM_PAINT, 0, 0, 1, 0);
}

#endif

void InvalidatePreview(HWND dialog) {
  if (!dialog) return;
  const FilterContext& c = gContext;
  int32_t image = 0;
#if !VM_PLUGIN_BUILD
  image = gCurrentImage;
#endif
  // Erasing is requested only when the old picture might show around the new one: after zooming
  // out, or when the enlargement or image changed. Other repaints skip it, which avoids flicker.
  const bool erase = c.zoom > gPreview.invalidatedZoom || c.enlargement != gPreview.invalidatedEnlargement ||
                     image != gPreview.invalidatedImage;
  const RECT r = PreviewClientRect(dialog);
  InvalidateRect(dialog, &r, erase ? TRUE : FALSE);
  gPreview.invalidatedZoom = c.zoom;
  gPreview.invalidatedEnlargement = c.enlargement;
  gPreview.invalidatedImage = image;
}

// Paints at once instead of waiting for a message. The invalidation has to come first, because
// BeginPaint limits drawing to the invalid region.
int32_t RefreshPreview() {
  HWND dialog = Dialog();
  if (!dialog || !gContext.dialogShown) return 0;
  InvalidatePreview(dialog);
  PaintPreview(gGlobals, dialog, 0);
  return 1;
}

void FillPreviewBackground(HDC dc) {
  ControlRecord* r = AnyRecord(kCtlPreview);
  HWND dialog = Dialog();
  if (!r || !dialog || r->backgroundColour == COLORREF(-1)) return;
  const FilterContext& c = gContext;
  // The background is filled only if the render area covers the full width or the full height of
  // the pass; a tile in the middle leaves it alone.
  const bool spansWidth = c.renderLeft == 0 && c.renderRight == c.passWidth;
  const bool spansHeight = c.renderTop == 0 && c.renderBottom == c.passHeight;
  if (!spansWidth && !spansHeight) return;
  // A handle of -1 asks this method to get the dialog's own context. Only that one is released at
  // the end; a context passed in stays with the caller.
  const bool own = dc == reinterpret_cast<HDC>(intptr_t(-1));
  if (own) dc = GetDC(dialog);
  if (!dc) return;
  const RECT area = PreviewClientRect(dialog);
  HBRUSH brush = CreateSolidBrush(r->backgroundColour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  if (own) ReleaseDC(dialog, dc);
}

// ---- zoom -------------------------------------------------------------------------------

void SetPreviewZoom(int32_t scale) { gPreview.zoom = scale; }

int32_t ApplyPreviewZoom(HWND dialog, int32_t a, int32_t b) {
  const int32_t previous = gPreview.zoom;
  // Compared before the two assignments below, which would otherwise make the request look
  // unchanged.
  const bool same = a == gPreview.zoom && b == gPreview.lastEnlargement;
  gPreview.zoom = a;
  gContext.enlargement = b;
  // Zero tells the caller that nothing changed and nothing was rendered. ZoomFromCombo relies on
  // that answer.
  if (same) return 0;
  UpdatePreviewRect(dialog);
  // The geometry gets the zoom from gContext, where ZoomPreview has stored it, and works on a
  // local copy. Passing gPreview.scroll itself means the clamped offset becomes the new scroll
  // position.
  int32_t zoom = gContext.zoom;
  UpdatePreviewGeometry(gGlobals, &zoom, previous, &gPreview.scroll);
  if (dialog) {
    HWND in = GetDlgItem(dialog, kItemZoomIn), out = GetDlgItem(dialog, kItemZoomOut);
    if (in) EnableWindow(in, a > 1 || b < 16);
    if (out) EnableWindow(out, a < 16);
    if (a == 1 && b == 16 && out) SetFocus(out);
    if (a == 30000 && in) SetFocus(in);
  }
  // Products that pan do not get a render from here; for the others the new view is rendered and
  // then marked for repainting.
  if (!(gParams && (gParams->flags & FlagPanning))) {
    RenderPreview(gGlobals);
    InvalidatePreview(dialog);
  }
  gPreview.lastEnlargement = b;
  return 1;
}

int32_t ZoomPreview(int32_t a, int32_t b) {
  HWND dialog = Dialog();
  if (!dialog || !gContext.dialogShown) return 0;
  // kZoomFit passes the limits untouched, since the geometry resolves it later.
  if (a < 1 && a != kZoomFit) a = 1;
  if (a > 30000) a = 30000;
  // Must be stored before ApplyPreviewZoom, which reads the zoom back from gContext.
  gContext.zoom = a;
  return ApplyPreviewZoom(dialog, a, b);
}

static void EnableControlWindow(int32_t ctl, bool on) {
  if (ControlRecord* r = CreatedRecord(ctl); r && r->window) EnableWindow(r->window, on);
}

int32_t ZoomFromButtons(int32_t clicked, int32_t list, int32_t zoomIn, int32_t zoomOut) {
  int32_t e = std::max(gContext.enlargement, 1);
  int32_t a = gContext.zoom;
  if (clicked == zoomOut || clicked == zoomIn) {
    if (clicked == zoomOut) {
      if (e > 1) {
        // Steps down through the enlargements the list offers: 32, 16, 12, 8, then one at a time
        // to 1.
        e = e >= 32 ? 16 : e >= 16 ? 12 : e >= 12 ? 8 : e - 1;
        a = 1;
      } else {
        // Past 1:1 the reduction grows by one, skipping 13 and 15 and stopping at 16, where the
        // button is switched off. An unresolved fit starts again at 1.
        a = a == kZoomFit || a < 1 ? 1 : a + 1;
        if (a == 13 || a == 15) ++a;
        if (a >= 16) a = 16;
        if (a == 16) EnableControlWindow(zoomOut, false);
      }
      EnableControlWindow(zoomIn, true);
    } else {
      if (e > 1) {
        // The way up mirrors the steps down: 8 goes to 12, 12 to 16, and 16 to 32, where zooming
        // in ends.
        e = e >= 16 ? 32 : e == 12 ? 16 : e == 8 ? 12 : e + 1;
        if (e == 32) EnableControlWindow(zoomIn, false);
        a = 1;
      } else {
        // Going below a reduction of 1 switches to enlargement 2. An unresolved fit is treated as
        // 0 and so also goes to 2.
        a = a == kZoomFit ? 0 : a - 1;
        if (a == 15 || a == 13) --a;
        if (a < 1) e = 2, a = 1;
      }
      EnableControlWindow(zoomOut, true);
    }
    // The list is brought in line with the new zoom before the preview changes, so both show the
    // same step when the zoom event fires.
    if (list >= 0) SetControlValue(list, ListIndexFromZoom(e, a));
    ZoomPreview(a, e);
    RefreshPreview();
  }
  FireEvent(kCtlPreview, EventZoom, 0);
  return 1;
}

int32_t ZoomFromCombo(int32_t list, int32_t zoomIn, int32_t zoomOut, int32_t previousIndex) {
  int32_t index = GetControlValue(list);
  // Entries 10 and 25 are no zooms, so the selection moves on in the direction of travel. Coming
  // from 12 to 10 ends at 9, coming from 8 ends at 11.
  if (index == 10) index = previousIndex > 10 ? 9 : 11;
  else if (index == 25) index = previousIndex > 25 ? 24 : 26;
  if (index != GetControlValue(list)) SetControlValue(list, index);
  int32_t e = 1, a = 1;
  int32_t changed = 0;
  if (ZoomFromListIndex(index, &e, &a)) {
    EnableControlWindow(zoomIn, index != 0);
    // At the last reduction there is nothing further out. Fit is not an end of the range, so the
    // next line turns both buttons on.
    EnableControlWindow(zoomOut, a != 16 || index == 26);
    if (index == 26) EnableControlWindow(zoomIn, true), EnableControlWindow(zoomOut, true);
    changed = ZoomPreview(a, e);
    RefreshPreview();
    SetControlFocus(list);
    // Index 27 is no zoom of its own. Leaving it for the zoom that was already set changes nothing
    // in ApplyPreviewZoom, so the preview is requested explicitly and reported as a change.
    if (!changed && previousIndex == 27 && index != 27) {
      DoControlAction(ActionPreview);
      changed = 1;
    }
  }
  FireEvent(kCtlPreview, EventZoom, 0);
  return changed;
}

int32_t SetPreviewScroll(HWND dialog, int32_t mode, int32_t dx, int32_t dy, int32_t render) {
  const int32_t zoom = std::max(gPreview.zoom, 1);
  // The distances arrive in preview pixels and are stored in image pixels: 10 at zoom 4 becomes
  // 40. Mode 0 adds to the position, mode 1 replaces it, other modes leave it as it is.
  if (mode == 0) gPreview.scroll.x += dx * zoom, gPreview.scroll.y += dy * zoom;
  else if (mode == 1) gPreview.scroll.x = dx * zoom, gPreview.scroll.y = dy * zoom;
  UpdatePreviewRect(dialog);
  // The clamp works on a copy, so gPreview.scroll keeps the requested position while
  // gPreview.lastScroll gets the clamped one, which later renders use.
  POINT copy = gPreview.scroll;
  int32_t z = gContext.zoom;
  UpdatePreviewGeometry(gGlobals, &z, z, &copy);
  if (render && gGlobals->result == 0) {
    // Without FlagRenderWhilePanning the view is only repainted from what is already there.
    if (gParams && (gParams->flags & FlagRenderWhilePanning)) RenderPreview(gGlobals);
    InvalidatePreview(dialog);
  }
  return 1;
}

int32_t ShowImageInfo(int32_t control) {
  const FilterContext& c = gContext;
  const char* depth = c.imageMode > 9 ? "16-bit" : "8-bit";
#if VM_PLUGIN_BUILD
  SetControlTextF(control, "%d x %d pixel, %s", c.imageWidth, c.imageHeight, depth);
#else
  char profile[256];
  GetDisplayProfileDescription(profile);
  SetControlTextF(control, "%d x %d pixel, %s\n%s", c.imageWidth, c.imageHeight, depth, profile);
#endif
  return 1;
}

int32_t SetPreviewCursor(intptr_t c) {
  HCURSOR cursor = nullptr;
  bool loaded = false;
  // The number selects the source: below 32512 a cursor of the module's own resources, from there
  // to 32699 one of the Windows cursors, and above that the value is itself a cursor handle.
  if (c < 32700) {
    if (c < 32512) cursor = LoadCursorA(FrameworkModule(), MAKEINTRESOURCEA(c)), loaded = cursor != nullptr;
    else cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(c));
  } else {
    cursor = reinterpret_cast<HCURSOR>(c);
  }
  // A failed load leaves the previous cursor in place.
  if (!cursor) return 0;
  // gPreviewCursorOwned still describes the old cursor here, so it may be updated only after this
  // test.
  if (gPreview.cursor && gPreview.cursor != cursor && gPreviewCursorOwned) DestroyCursor(gPreview.cursor);
  gPreviewCursorOwned = loaded;
  gPreview.cursor = cursor;
  gCurrentCursorId = int32_t(c);
  SetCursor(cursor);
  return 1;
}

int32_t GetCurrentCursorId() { return gCurrentCursorId; }

void ReleasePreviewResources() {
  if (gPreview.cursor && gPreviewCursorOwned) DestroyCursor(gPreview.cursor);
  // Handle and flag are cleared, so a second call destroys nothing twice.
  gPreview.cursor = nullptr;
  gPreviewCursorOwned = false;
  FreeArray(kArrayPaintScratch8);
  FreeArray(kArrayPaintScratchEnlarged);
#if VM_PLUGIN_BUILD
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(gProxy);
#endif
}

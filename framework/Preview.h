// The preview: zoom, the visible part of the image, rendering it through the
// product and painting the result into the filter dialog.
#pragma once

#include "framework/services/HostGlobals.h"

#include <windows.h>
#include <cstdint>

// The dialog's preview state (scroll offset in unscaled image pixels relative
// to the centred position; the zoom value mirrors the context's zoom setting).
struct PreviewState {
  POINT scroll;
  int32_t zoom;             // the dialog's zoom value
  int32_t lastEnlargement;  // the enlargement ApplyPreviewZoom saw last
  POINT lastScroll;         // the offset the last geometry update ended with
  int32_t rendering;        // a render is running
  int32_t pendingRenders;   // renders asked for while one ran
  int32_t invalidatedZoom, invalidatedEnlargement, invalidatedImage;
  HCURSOR cursor;
  int32_t frameOff;
  // Set by the geometry: the visible part in scaled image coordinates.
  int32_t visibleLeft, visibleTop, visibleRight, visibleBottom;
};
extern PreviewState gPreview;

// The zoom of a zoom-list index (enlargement and scale factor, -888 = fit); false for a separator.
bool ZoomFromListIndex(int32_t index, int32_t* enlargement, int32_t* scale);
// The zoom-list index of a zoom.
int32_t ListIndexFromZoom(int32_t enlargement, int32_t scale);
// The scale factor the geometry uses for a requested one (fit = the fit factor).
int32_t NormalisePreviewZoom(int32_t zoom, int32_t fitFactor);

void GetPreviewRect(HWND dialog, Rect16* out);
void ComputeFitZoom(const VRect& imageRect, const Rect16& previewRect, int32_t* factor);
// scroll null: a copy of the offset the last update ended with.
void UpdatePreviewGeometry(PluginGlobals* globals, int32_t* zoom, int32_t previousZoom, POINT* scroll);
void RenderPreview(PluginGlobals* globals);
void PaintPreview(PluginGlobals* globals, HWND dialog, int32_t useSource);
void InvalidatePreview(HWND dialog);
// The preview rectangle of the dialog into the globals record.
void UpdatePreviewRect(HWND dialog);
int32_t RefreshPreview();
void FillPreviewBackground(HDC dc);
void SetPreviewZoom(int32_t scale);
int32_t ApplyPreviewZoom(HWND dialog, int32_t scale, int32_t enlargement);
int32_t ZoomPreview(int32_t scale, int32_t enlargement);
int32_t ZoomFromButtons(int32_t clicked, int32_t list, int32_t zoomIn, int32_t zoomOut);
int32_t ZoomFromCombo(int32_t list, int32_t zoomIn, int32_t zoomOut, int32_t previousIndex);
int32_t SetPreviewScroll(HWND dialog, int32_t mode, int32_t dx, int32_t dy, int32_t render);
int32_t ShowImageInfo(int32_t control);
int32_t SetPreviewCursor(intptr_t cursor);
int32_t GetCurrentCursorId();
// Frees what the preview holds for painting (dialog teardown).
void ReleasePreviewResources();

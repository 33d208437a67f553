// The preview: fit zoom, rendering and painting of the visible part.
#pragma once

#include "host/plugin/PluginGlobals.h"

#include <windows.h>

void ComputeFitZoom(const VRect& imageRect, const Rect16& previewRect, int32_t* factor);
void RenderPreview(PluginGlobals* globals);
void InvalidatePreview(HWND dialog);
void UpdatePreviewRect(HWND dialog);
void UpdatePreviewGeometry(PluginGlobals* globals, int32_t* zoom, int32_t previousZoom, POINT* scroll);

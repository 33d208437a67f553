// The pictures of owner-drawn canvas controls: loaded once by image name (the
// module's resources, else the file beside the module), the top-left pixel's
// colour made transparent through a mask, symbols inverted for dark skins.
#include "framework/canvas/Canvas.h"
#include "framework/canvas/CanvasImages.h"

#include "framework/Controls.h"
#include "framework/ControlsInternal.h"
#include "framework/FrameworkConfig.h"
#include "framework/skins/Palette.h"

#include <cstring>
#include <string>

namespace {
struct Picture {
  std::string name;  // the name it was loaded for
  bool failed = false;
  bool inverted = false;
};
Picture sPictures[kControlCount];

bool WantsInversion(const char* name) {
  return IsFullSkin() && IsDarkSkin() &&
         (std::strstr(name, "_off") || std::strstr(name, "_grey") || std::strstr(name, "arrow_"));
}

void Release(ControlRecord& r) {
  if (r.canvasDc) SelectObject(r.canvasDc, r.canvasDcOld), DeleteDC(r.canvasDc);
  if (r.canvasWorkDc) SelectObject(r.canvasWorkDc, r.canvasWorkDcOld), DeleteDC(r.canvasWorkDc);
  if (r.canvasBitmap) DeleteObject(r.canvasBitmap);
  if (r.canvasWorkBitmap) DeleteObject(r.canvasWorkBitmap);
  r.canvasDc = r.canvasWorkDc = nullptr;
  r.canvasBitmap = r.canvasWorkBitmap = nullptr;
  r.canvasDcOld = r.canvasWorkDcOld = nullptr;
}

HBITMAP LoadPicture(const char* name) {
  HBITMAP b = static_cast<HBITMAP>(LoadImageA(FrameworkModule(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (b) return b;
  if (const char* path = FindControlImageFile(name))
    b = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  return b;
}

// Loads the picture and makes its mask: 1 ready, 0 failed.
bool Prepare(int32_t n, ControlRecord& r) {
  Picture& pic = sPictures[n];
  const bool invert = WantsInversion(r.imageName);
  if (pic.name == r.imageName && pic.inverted == invert && (r.canvasDc || pic.failed)) return !pic.failed;
  Release(r);
  pic = Picture{r.imageName, false, invert};
  HBITMAP image = LoadPicture(r.imageName);
  if (image && invert) {
    HBITMAP inverted = CreateInvertedBitmap(image, nullptr);
    if (inverted) {
      DeleteObject(image);
      image = inverted;
    }
  }
  BITMAP info{};
  if (!image || !GetObjectA(image, sizeof info, &info) || info.bmWidth <= 0) {
    if (image) DeleteObject(image);
    pic.failed = true;
    return false;
  }
  const int w = info.bmWidth, h = std::abs(info.bmHeight);
  HDC screen = GetDC(nullptr);
  r.canvasDc = CreateCompatibleDC(screen);
  r.canvasWorkDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  r.canvasBitmap = image;
  r.canvasWorkBitmap = CreateBitmap(w, h, 1, 1, nullptr);
  if (!r.canvasDc || !r.canvasWorkDc || !r.canvasWorkBitmap) {
    Release(r);
    pic.failed = true;
    return false;
  }
  r.canvasDcOld = SelectObject(r.canvasDc, image);
  r.canvasWorkDcOld = SelectObject(r.canvasWorkDc, r.canvasWorkBitmap);
  // Mask: white where the picture shows the top-left pixel's colour.
  SetBkColor(r.canvasDc, GetPixel(r.canvasDc, 0, 0));
  BitBlt(r.canvasWorkDc, 0, 0, w, h, r.canvasDc, 0, 0, SRCCOPY);
  // The picture black there, so that OR-ing it over the masked background shows the background.
  // (The mask's set bits arrive as the background colour: white, so that D AND NOT S clears them.)
  SetBkColor(r.canvasDc, RGB(255, 255, 255));
  SetTextColor(r.canvasDc, RGB(0, 0, 0));
  BitBlt(r.canvasDc, 0, 0, w, h, r.canvasWorkDc, 0, 0, 0x00220326);  // DSna
  std::memcpy(r.bitmapDescription, &info.bmWidth, sizeof(int32_t));
  std::memcpy(r.bitmapDescription + 4, &h, sizeof(int32_t));
  return true;
}
}  // namespace

int32_t DrawCanvasControlImage(int32_t control, HDC dc, const RECT& item) {
  ControlRecord* r = CreatedRecord(control);
  if (!r || r->controlClass != ClassCanvas || !r->imageName[0] || !dc) return 0;
  if (!Prepare(control, *r)) return 0;
  int32_t w = 0, h = 0;
  std::memcpy(&w, r->bitmapDescription, sizeof w);
  std::memcpy(&h, r->bitmapDescription + 4, sizeof h);
  const int dw = item.right - item.left, dh = item.bottom - item.top;
  SetStretchBltMode(dc, COLORONCOLOR);
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255)), oldText = SetTextColor(dc, RGB(0, 0, 0));
  StretchBlt(dc, item.left, item.top, dw, dh, r->canvasWorkDc, 0, 0, w, h, SRCAND);
  StretchBlt(dc, item.left, item.top, dw, dh, r->canvasDc, 0, 0, w, h, SRCPAINT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  return 1;
}

void ReleaseCanvasControlImage(int32_t control) {
  if (control < 0 || control >= kControlCount) return;
  sPictures[control] = Picture{};
  if (ControlRecord* r = AnyRecord(control)) Release(*r);
}

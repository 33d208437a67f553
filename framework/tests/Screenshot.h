// Screenshots of test windows for a person to look at: the window as the
// screen shows it, written as a 24-bit BMP (a ctest step converts it to PNG),
// or kept in memory for tests that read its pixels.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>

// A window's pixels as the screen shows them, copied once into a 24-bit DIB.
class WindowCapture {
 public:
  explicit WindowCapture(HWND w) {
    GetWindowRect(w, &rect_);
    width_ = rect_.right - rect_.left, height_ = rect_.bottom - rect_.top;
    if (width_ <= 0 || height_ <= 0) return;
    HDC screen = GetDC(nullptr);
    mem_ = CreateCompatibleDC(screen);
    info_.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    dib_ = CreateDIBSection(screen, &info_, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (dib_) {
      old_ = SelectObject(mem_, dib_);
      BitBlt(mem_, 0, 0, width_, height_, screen, rect_.left, rect_.top, SRCCOPY);
      GdiFlush();
    }
    ReleaseDC(nullptr, screen);
  }
  ~WindowCapture() {
    if (dib_) SelectObject(mem_, old_), DeleteObject(dib_);
    if (mem_) DeleteDC(mem_);
  }
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  bool ok() const { return bits_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at a point on the screen; CLR_INVALID outside the window.
  COLORREF AtScreen(int x, int y) const {
    x -= rect_.left, y -= rect_.top;
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const auto* p = static_cast<const BYTE*>(bits_) + size_t(RowBytes()) * size_t(height_ - 1 - y) + size_t(x) * 3;
    return RGB(p[2], p[1], p[0]);
  }
  bool WriteBmp(const char* path) const {
    if (!bits_) return false;
    const DWORD imageBytes = DWORD(RowBytes()) * DWORD(height_);
    BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageBytes), 0, 0,
                        DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    BITMAPINFOHEADER header = info_.bmiHeader;
    header.biSizeImage = imageBytes;
    bool written = false;
    if (FILE* f = std::fopen(path, "wb")) {
      written = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&header, sizeof header, 1, f) == 1 &&
                std::fwrite(bits_, imageBytes, 1, f) == 1;
      written = std::fclose(f) == 0 && written;
    }
    return written;
  }
  // Draws the mouse cursor where the screen shows it (a copy of the screen
  // leaves it out), for screenshots of a tool in use; false without one.
  bool DrawCursor() {
    CURSORINFO ci{};
    ci.cbSize = sizeof ci;
    if (!bits_ || !GetCursorInfo(&ci) || !(ci.flags & CURSOR_SHOWING) || !ci.hCursor) return false;
    int hx = 0, hy = 0;
    ICONINFO ii{};
    if (GetIconInfo(ci.hCursor, &ii)) {
      hx = int(ii.xHotspot), hy = int(ii.yHotspot);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
    }
    const BOOL drawn = DrawIconEx(mem_, ci.ptScreenPos.x - rect_.left - hx, ci.ptScreenPos.y - rect_.top - hy,
                                  ci.hCursor, 0, 0, 0, nullptr, DI_NORMAL);
    GdiFlush();
    return drawn != 0;
  }
  // The same pixels at the same place: nothing on the window changed between two captures.
  bool SameAs(const WindowCapture& other) const {
    return bits_ && other.bits_ && EqualRect(&rect_, &other.rect_) &&
           std::memcmp(bits_, other.bits_, size_t(RowBytes()) * size_t(height_)) == 0;
  }

 private:
  int RowBytes() const { return (width_ * 3 + 3) & ~3; }
  RECT rect_{};
  int width_ = 0, height_ = 0;
  BITMAPINFO info_{};
  HDC mem_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

// Writes a window's pixels, as the screen shows them, to a 24-bit BMP.
inline bool SaveWindowBmp(HWND w, const char* path) { return WindowCapture(w).WriteBmp(path); }

// Owning helpers for the GDI objects one call makes and releases.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Rastergem {

// A context made or fetched for one call: released or deleted with it.
class ScopedDC {
public:
    struct Made {
        HDC dc;
        bool screen;
    };
    static Made Screen() { return {GetDC(nullptr), true}; }
    static Made MemoryForScreen() { return {CreateCompatibleDC(nullptr), false}; }
    static Made Compatible(HDC dc) { return {CreateCompatibleDC(dc), false}; }
    explicit ScopedDC(std::nullptr_t) {}
    explicit ScopedDC(Made m) : dc_(m.dc), screen_(m.screen) {}
    ~ScopedDC()
    {
        if (!dc_) return;
        if (screen_) ReleaseDC(nullptr, dc_);
        else DeleteDC(dc_);
    }
    ScopedDC(const ScopedDC&) = delete;
    ScopedDC& operator=(const ScopedDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_ = nullptr;
    bool screen_ = false;
};

// A palette selected (foreground) and realised; the previous one goes back at Restore or the end.
class SelectedPalette {
public:
    SelectedPalette(HDC dc, HPALETTE p) : dc_(dc)
    {
        if (dc_ && p) {
            old_ = SelectPalette(dc_, p, FALSE);
            RealizePalette(dc_);
            selected_ = true;
        }
    }
    ~SelectedPalette() { Restore(); }
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;
    void Restore()
    {
        if (!selected_) return;
        SelectPalette(dc_, old_, FALSE);
        selected_ = false;
    }

private:
    HDC dc_;
    HPALETTE old_ = nullptr;
    bool selected_ = false;
};

// An object selected into a context until the end.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ o) : dc_(dc), old_(dc && o ? SelectObject(dc, o) : nullptr) {}
    ~SelectedObject()
    {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    bool ok() const { return old_ && old_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A GDI object deleted at the end.
struct ScopedObject {
    HGDIOBJ o;
    explicit ScopedObject(HGDIOBJ obj) : o(obj) {}
    ~ScopedObject()
    {
        if (o) DeleteObject(o);
    }
    ScopedObject(const ScopedObject&) = delete;
    ScopedObject& operator=(const ScopedObject&) = delete;
};

// Where a packed DIB's pixel bits lie and how many bytes they take; checked against the
// global block's size when the DIB is one.
struct DibLayout {
    BITMAPINFOHEADER header;
    uint32_t colours = 0;
    uint64_t bitsOffset = 0, bitsSize = 0, stride = 0;
    const uint8_t* bits = nullptr;
};
bool DibLayoutOf(uint32_t& code, const void* dib, DibLayout& layout);

HPALETTE PaletteFromColourTable(uint32_t& code, const RGBQUAD* table, uint32_t count);

}  // namespace Rastergem

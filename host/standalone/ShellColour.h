// Colour management of the shell and its options dialog (dialog 130).
#pragma once

#include <windows.h>
#include <cstdint>

// Little CMS by name, once per run; 0 (after one information box) when missing.
int32_t LoadLcms();
void UnloadLcms();
// From the profile to sRGB, 8 or 16 bits per channel; output null: in place.
int32_t ConvertToWorkingSpace(const void* profile, uint32_t profileSize, int32_t intent, int32_t bpc, void* input,
                              void* output, int32_t pixelCount, int32_t bits);
// 8-bit RGB from the profile (null: sRGB) to the monitor's profile or sRGB.
int32_t TransformToMonitor(HWND window, const void* profile, uint32_t profileSize, int32_t useMonitor, int32_t intent,
                           int32_t bpc, uint8_t* input, uint8_t* output, int32_t pixelCount);
int32_t ConvertToWorkingSpaceWithSettings(void* input, void* output, int32_t pixelCount, int32_t bits);
int32_t GetMonitorProfilePath(HWND window, char* out);
// info kind 0..3 of the profile into out (256 bytes).
int32_t GetProfileDescription(const void* profile, uint32_t profileSize, int32_t kind, char* out);
int32_t HasImageProfile();
int32_t IsImageProfileSrgb();

// The options dialog: RAW settings and, unless RAW-only, colour management.
constexpr int kShellOptionsDialog = 130;
int32_t ShowRawOptions(int32_t rawOnly, int32_t force);
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
COLORREF GetTabBodyColor(HWND tab);

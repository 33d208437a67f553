// Lumacraft's files: presets (.lcp), the settings file "Lumacraft.ini" in the
// same form, the log files, the dialog settings file "LCdialog.ini" and the
// plug-ins' cloak marker "LCcloak.ini", with the steps of the dialog that
// read and write them. Every file is written to a temporary file and renamed
// over the old one; a file that cannot be read whole changes nothing.
#pragma once

#include <cstdint>

constexpr char kLcSettingsFile[] = "Lumacraft.ini";
constexpr char kLcDialogFile[] = "LCdialog.ini";
constexpr char kLcCloakFile[] = "LCcloak.ini";
constexpr char kLcDialogHeader[] = "Lumacraft3.10";
constexpr char kLcProductFolder[] = "Lumacraft2";
// The build's registry key (HKEY_LOCAL_MACHINE, value InstallPath).
const char* LumacraftRegistryKey();

// Persistent strings and integers the files use.
constexpr int32_t kLcStringLastPreset = 1;
constexpr int32_t kLcStringSavedPreset = 2;
constexpr int32_t kLcStringOwnDefaults = 6;
constexpr int32_t kLcStringPath = 8;      // the path commands 2 and 3 work on
constexpr int32_t kLcLoadMode = 28;       // 1111: read a ".ini" as a preset
constexpr int32_t kLcLoadAsPreset = 1111;
constexpr int32_t kLcDialogRunning = 19;  // 1111 while the dialog runs
constexpr int32_t kLcKeepMode = -12345;   // command 3's argument: keep the mode, no layout

// Product command 2: writes the settings to the path in string 8. 1, or 0
// when the file cannot be created (the old file stays).
int32_t LumacraftWriteSettings();
// Product command 3: reads string 8 (a settings file when the path ends with
// ".ini" and the load mode is not 1111, else a preset). 1, or 0 when it cannot
// be opened or is refused (nothing changes; LumacraftLastFileError says why).
int32_t LumacraftReadSettings(int32_t argument);
const char* LumacraftLastFileError();
// Product command 9: with Log Settings on, writes the settings to the log
// file of the current image (or of the processor clock without a path). 1.
int32_t LumacraftLogSettings();

// The user's copy of a product file: for writing in the product folder, for
// reading the first that opens (user, InstallPath, module folder). False when
// no path could be made.
bool LumacraftUserFilePath(const char* fileName, bool forWriting, char* out, int32_t size);
// The log file of an image path (null or empty: the clock count). False when
// no path could be made.
bool LumacraftLogFilePath(const char* imagePath, char* out, int32_t size);

// The top button menu's file items: an open or save dialog in the preset
// folder, then command 3 or 2. 1 done, 0 cancelled, -1 failed (the error box
// "Failed to open the preset file." / "Failed to save preset file." shown).
int32_t LumacraftOpenPreset();
int32_t LumacraftSavePreset();
// A preset item of the menu: reads the path, copies it into string 1. 1 or -1
// (error box shown).
int32_t LumacraftOpenPresetPath(const char* path);

// The Reset sources: Lumacraft.ini read as a preset, the Own Defaults preset
// (string 6, its own message when it cannot be opened), the image's log file
// (its own message without an image path). 1 when read, else 0.
int32_t LumacraftLoadPreviousSettings();
int32_t LumacraftLoadOwnDefaults();
int32_t LumacraftLoadLoggedSettings();

// Closing: Lumacraft.ini (always for OK; for Cancel/Exit only when a
// preference changed, which the caller decides), then LCdialog.ini with the
// header "Lumacraft3.10" and the tool. 1 when written.
int32_t LumacraftWriteSettingsFile();
int32_t LumacraftWriteDialogSettingsFile();
// Cancel with Ctrl in the plug-ins: the Cloak Mode question; on yes the
// settings file (unless settingsWritten), the marker and the zero-size
// dialog. 1 when Cloak Mode was turned on. 0 in the standalone programs.
int32_t LumacraftOfferCloakMode(int32_t settingsWritten);

// The whole closing for Cancel/Exit (254) or OK/Save As (255): the settings
// file (OK always, Cancel when a preference changed), in the plug-ins Cancel
// with Ctrl offers Cloak Mode, the dialog settings file, the plug-in's log at OK, the
// skin file. 0: the framework closes with the button's action.
int32_t LumacraftCloseDialog(int32_t button);

// Timer 5 of the first start: the welcome question (on yes the simple
// Shadows/Highlights mode).
void LumacraftAskWelcome();

// Module state of the dialog, set at start-up and by the handler.
extern int32_t gLumacraftTool;          // 0 hand, 1 cross, 2 eyedropper, 3 split view
extern int32_t gLumacraftPrefsChanged;  // a preference changed: Cancel writes the settings file
extern int32_t gLumacraftSkinApplied;   // a skin was applied since the start

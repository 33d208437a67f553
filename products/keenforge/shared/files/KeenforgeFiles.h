// Keenforge's preset and settings files (.kfp and "Keenforge2.ini", one value
// a line) and the dialog settings file ("KFdialog.ini"), over the framework's
// value cache and array 18 (the three preview sets). The dialog settings
// functions take the header so that the later products write their own.
// Every file is written to a temporary file and renamed over the old one; a
// file that cannot be read whole changes nothing.
#pragma once

#include <cstdint>

constexpr int32_t kKeenforgePreviewSets = 18;  // 257 x 3 32-bit cells
constexpr int32_t kKeenforgeSetColumns = 257;

// 1 when written, 0 when the file cannot be created (the old file stays).
int32_t KeenforgeWritePresetFile(const char* path);
// 1 when the file was read and applied; 0 when it cannot be opened or is
// refused (KeenforgeLastFileError says why; nothing changed).
int32_t KeenforgeReadPresetFile(const char* path);
const char* KeenforgeLastFileError();

// KFdialog.ini in the caller's header: client size, restored size when
// maximised, in the full form the tool and controls 200..255.
int32_t KeenforgeWriteDialogIni(const char* path, const char* header, int32_t fullForm, int32_t tool);
// 0 when the file is missing (language from the locale), -2 when a restored
// size was stored (the caller maximises), else 1. The tool goes to *tool.
int32_t KeenforgeReadDialogIni(const char* path, int32_t fullForm, int32_t* tool, int32_t languageControl,
                               int32_t skinControl, int32_t colourControl);

// Cloak Mode's marker file: 1 when it holds 111111 (on); 0 when it is
// missing, unreadable or holds anything else.
int32_t KeenforgeCloakModeOn(const char* path);
// Rewrites the marker with value (0 turns Cloak Mode off); 1 when written.
int32_t KeenforgeWriteCloakMarker(const char* path, int32_t value);

// How a row of array 18 reaches the controls: (array, set, settings file,
// version 1, 0). The dialog sets its mode-aware application; without one the
// values go straight into controls 0..239 (colour boxes by their colour).
typedef void (*KeenforgeApplyStoredFn)(int32_t array, int32_t set, int32_t settingsFile, int32_t version1,
                                       int32_t reserved);
void SetKeenforgeApplyStored(KeenforgeApplyStoredFn fn);

// Set by a preset load that switched Evaluate (85) or v1 Logic (105) on; a
// reset to the defaults switches them off again.
extern int32_t gKeenforgeAutoEvaluate;
extern int32_t gKeenforgeAutoLogic;

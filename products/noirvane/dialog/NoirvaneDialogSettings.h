// The dialog settings file "NVdialog.ini": window size, the current tool, the
// Own Defaults preset, the preset list's top item and category states, and the
// values of controls 310 to 399 (language, skin, view options among them).
#pragma once

#include <cstdint>

constexpr const char kNvDialogSettingsFile[] = "NVdialog.ini";

// Path of the "Own Defaults" preset file ("" for none).
extern char gOwnDefaultsPreset[512];
// First visible item of the preset list (-1: none remembered).
extern int32_t gPresetListTop;

// Reads the file at start-up and sizes the dialog: 1, or -2 when it was stored
// maximised; 0 when there is no file or it is damaged or cut short: nothing
// it would hold changes, the dialog gets the default size, the language
// follows the user's locale and the skin the skin file (or the combo's default).
int32_t NoirvaneReadDialogSettings();
// The tool of the file selected through its button (the hand when the mode
// does not offer it).
void NoirvaneSelectStoredTool();
// A dialog stored maximised is maximised again.
void NoirvaneMaximizeStoredDialog();
// Cancel and OK: the file (temporary file and rename) and the skin settings;
// 1 when the file was written.
int32_t NoirvaneWriteDialogSettings();

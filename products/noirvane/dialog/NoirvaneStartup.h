// Noirvane's start-up (the dialog's and a silent plug-in run's), the settings
// snapshot around thumbnail renders and the defaults they start from.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

constexpr const char kNvProductFolder[] = "Noirvane2";
constexpr const char kNvStoreHeader[] = "Noirvane2.0";
constexpr const char kNvStoreFile[] = "Noirvane.ini";
// HKEY_LOCAL_MACHINE path of the install folder, one per build.
extern const char kNvRegistryPath[];

// Set once the dialog's start-up has restored the settings.
extern int32_t gStartupDone;

// Allocates and resets the working arrays: straight curves, the per-colour
// tables with their defaults, and empty preview sets (array 8).
void NoirvaneCreateWorkingArrays();
// A run without the dialog: the working arrays, and in the plug-in the
// replayed action's curves and tables over them. Array 8 then marks the run
// as started up.
void NoirvaneStartSilentRun(FilterContext* context);
// The preview sets of "Noirvane.ini": loads them and applies the current one,
// or on a first run (no file, or one that cannot be read) fills every empty
// set with the current settings and writes the file. 1 when loaded.
int32_t NoirvaneLoadPreviewSets();
// OK: the current preview set (and every empty one) takes the current settings
// and "Noirvane.ini" is written (temp + rename). 1 when written.
int32_t NoirvaneSavePreviewSets();

// The "Own Defaults" preset file ("" none); kept in the dialog settings file.
extern char gOwnDefaultsPreset[512];
// An "On Start Up" choice: 0 the defaults, 1 the current preview set of
// "Noirvane.ini", 2 the own defaults preset (ask 1: only choose the file;
// asked for when none is set), 3 the settings logged for the current image.
// quiet 1 asks and reports nothing. 1.
int32_t NoirvaneApplyStartupSettings(int32_t choice, int32_t ask, int32_t quiet);

// Value cache of controls 0 to 309 from the controls' defaults, straight
// curves and the per-colour tables' defaults (before each thumbnail).
void NoirvaneLoadDefaultValues();
// A private copy of every image setting, and its return.
void NoirvaneSnapshotSettings();
void NoirvaneRestoreSnapshot();

// Stands in for the settings files until they join: nothing is read or
// written, and every file counts as one that cannot be opened.
#include "products/lumacraft/dialog/LumacraftFiles.h"

const char* LumacraftRegistryKey() {
#if VM_PLUGIN_BUILD
#if defined(_WIN64)
  return "Software\\Velmora\\Lumacraft264bit";
#else
  return "Software\\Velmora\\Lumacraft2";
#endif
#else
  return "Software\\Velmora\\Lumacraft2ST";
#endif
}

int32_t LumacraftWriteSettings() { return 0; }
int32_t LumacraftReadSettings(int32_t) { return 0; }
int32_t LumacraftLogSettings() { return 1; }
int32_t LumacraftOpenPreset() { return 0; }
int32_t LumacraftSavePreset() { return 0; }
int32_t LumacraftOpenPresetPath(const char*) { return -1; }
int32_t LumacraftLoadPreviousSettings() { return 0; }
int32_t LumacraftLoadOwnDefaults() { return 0; }
int32_t LumacraftLoadLoggedSettings() { return 0; }
int32_t LumacraftWriteSettingsFile() { return 0; }
int32_t LumacraftWriteDialogSettingsFile() { return 0; }
int32_t LumacraftOfferCloakMode(int32_t) { return 0; }
void LumacraftAskWelcome() {}

// The one export of a plug-in module and its DLL entry. Compiled into each
// plug-in itself: a library member nobody references would not be linked.
#include "framework/Events.h"
#include "host/plugin/PluginServices.h"

#include <windows.h>

extern "C" __declspec(dllexport) void ENTRYPOINT(int16_t selector, void* stuff, intptr_t* data, int16_t* result) {
  PluginMain(selector, stuff, data, result);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gModuleInstance = instance;
    DisableThreadLibraryCalls(instance);
    SetProductEntryPoints(PluginProductEntryPoints());
  }
  return TRUE;
}

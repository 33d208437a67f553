// What TonarchST hands to the standalone shell: the binding table, the
// per-image record table of the shared code and the product hooks.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#include "products/keenforge/shared/KeenforgeImages.h"

// Language 228, zoom list 129 with Fit 26, the zoom-out button 91 before
// Open, the manual button 89, the preview-set tabs 230 and their array 18.
extern const int32_t kTonarchShellBindings[kBindCount];
const KeenforgeImageProduct* TonarchImageTable();
// The shared per-image records, the cache reset on every switch and the log.
const ShellProductHooks* TonarchShellHooks();
// Installs the hooks, the record table and the slot tabs, then runs the shell.
int TonarchShellMain(HINSTANCE instance, const char* commandLine);

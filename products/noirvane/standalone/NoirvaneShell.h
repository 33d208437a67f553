// What Noirvane's standalone programs hand to the shell.
#pragma once

#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"

// Noirvane's controls and arrays as the shell names them.
inline constexpr int32_t kNoirvaneShellBindings[kBindCount] = {338, 129, 92, 26, 98, 141, 340,
                                                                357, 8,   311, 337, 39, 90, 91};
const ShellProductHooks* NoirvaneShellHooks();

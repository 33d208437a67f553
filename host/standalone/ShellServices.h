// The shell's services and state that the framework calls are declared by the
// framework (framework/services/ShellHost.h); the shell and the products
// include them through here.
#pragma once

#include "framework/services/ShellHost.h"

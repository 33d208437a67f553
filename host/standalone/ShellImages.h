// Array services of the standalone shell: depth conversion, resizing and the
// display transform of thumbnails. The framework calls them, so it declares
// them (framework/services/ShellHost.h).
#pragma once

#include "framework/services/ShellHost.h"

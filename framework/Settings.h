// Settings files and registry access.
#pragma once

#include <cstdint>

// The current image's path (standalone) or the host's document title (plug-in);
// 1 on success. out holds at least 261 characters.
int32_t GetCurrentImagePath(char* out);

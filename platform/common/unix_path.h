// Windows paths handed to a Winelib bridge, turned into the Unix paths that the
// Linux libraries under it open.
#pragma once

#include <string>

// The Unix form of an ANSI (code page) Windows path; empty when Wine cannot map it.
std::string UnixPathFromAnsi(const char* path);

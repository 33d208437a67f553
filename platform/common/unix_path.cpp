/*
 * Converts a code-page path to UTF-16, asks Wine for the Unix name and returns a copy, or an empty
 * string when a step fails.
 */
#include "unix_path.h"

#include <vector>

#define NOMINMAX
#include <windows.h>

std::string UnixPathFromAnsi(const char* path)
{
    if (!path || !*path)
        return {};
    int wideLength = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::vector<WCHAR> wide(static_cast<size_t>(wideLength));
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), wideLength) <= 0)
        return {};
    char* unixPath = wine_get_unix_file_name(wide.data());
    if (!unixPath)
        return {};
    std::string result(unixPath);
    // Wine hands over this process-heap buffer, so it is freed after the copy.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

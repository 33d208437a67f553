// What the format tests share around their independent tool scripts: the
// script beside a test file, and the files a script made.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rgtest {

// The script of that name in a folder the build names (a source file's own
// path can be relative to the folder it was compiled in).
inline std::string ScriptIn(const char* folder, const char* script)
{
    return std::string("/usr/bin/python3 ") + folder + "/" + script;
}

// The names (without the extension) of the files in dir that end in ext, sorted.
inline std::vector<std::string> FilesWithExtension(const std::string& dir, const std::string& ext)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                out.push_back(n.substr(0, n.size() - ext.size()));
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace rgtest

// The reference drivers' file I/O: a whole input file in, the output bytes out
// (exit 3 when the output cannot be made).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace driverfiles {

inline std::vector<uint8_t> ReadAll(const char* path)
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path, "rb");
    if (!f) return data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

inline void WriteAll(const char* path, const void* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) std::exit(3);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace driverfiles

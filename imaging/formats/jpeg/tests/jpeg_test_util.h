// Helpers of the JPEG and metadata tests: images, in-memory files, parsing a
// file's marker sequence and running independent tools.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

// A smooth RGB test image with distinct quadrants (so that turns and mirrors show).
inline Bytes MakeRGB(uint32_t w, uint32_t h)
{
    Bytes p(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 3];
            const bool right = x >= w / 2, bottom = y >= h / 2;
            q[0] = right ? 220 : 30;
            q[1] = bottom ? 200 : 40;
            q[2] = uint8_t(60 + (x * 7 + y * 3) % 64);
        }
    return p;
}

inline Bytes MakeGrey(uint32_t w, uint32_t h)
{
    Bytes p(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) p[size_t(y) * w + x] = uint8_t((x * 255 / (w ? w : 1) + y) & 0xFF);
    return p;
}

inline Bytes Contents(const Rastergem::CRGIO_DynamicMemory& d)
{
    return Bytes(d.Data(), d.Data() + d.HighWater());
}

// Writes pixels through _rg6_WriteJPG into memory; empty on failure.
inline Bytes Encode(const Bytes& px, uint32_t w, uint32_t h, uint32_t depth, uint32_t quality = 90,
                    uint32_t flags = 0, const RGResolution* res = nullptr)
{
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    const uint32_t size = _rg6_WriteJPG(&d, px.data(), w, h, depth, w * (depth / 8), quality, res, flags);
    if (!size) return {};
    return Contents(d);
}

struct Decoded {
    Bytes pixels;
    uint32_t width = 0, height = 0;
};

inline Decoded Decode(const Bytes& file, uint32_t depth, uint32_t flags = 0)
{
    Decoded out;
    Rastergem::CRGIO_Memory src;
    if (file.empty() || !src.OpenSource(file.data(), uint32_t(file.size()))) return out;
    void* buf = _rg6_ReadJPG(&src, &out.width, &out.height, depth, flags);
    if (!buf) return out;
    uint64_t row = uint64_t(out.width) * (depth / 8);
    if (flags & 8) row = (row + 3) & ~uint64_t(3);
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    out.pixels.assign(b, b + row * out.height);
    Rastergem::plat::GlobalFreeBlock(buf);
    return out;
}

// The marker codes of a file up to SOS, in order, with their payloads.
struct Segment {
    uint8_t code;
    Bytes payload;
};
inline std::vector<Segment> Segments(const Bytes& f)
{
    std::vector<Segment> out;
    size_t i = 2;
    while (i + 4 <= f.size() && f[i] == 0xFF) {
        const uint8_t code = f[i + 1];
        const size_t len = size_t(f[i + 2]) << 8 | f[i + 3];
        if (len < 2 || i + 2 + len > f.size()) break;
        out.push_back({code, Bytes(f.begin() + i + 4, f.begin() + i + 2 + len)});
        if (code == 0xDA) break;
        i += 2 + len;
    }
    return out;
}

// Files a test writes lie in one folder of this process, removed with all it
// holds when the process exits (the independent tools add files of their own).
inline const std::string& TempFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            const char* dir = std::getenv("TMPDIR");
            path = std::string(dir ? dir : "/tmp") + "/rgjpeg_" + std::to_string(getpid());
            std::error_code ec;
            std::filesystem::create_directories(path, ec);
            path += "/";
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

inline std::string TempPath(const std::string& name) { return TempFolder() + name; }

inline void Save(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command.
inline std::string Shell(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace jpegtest

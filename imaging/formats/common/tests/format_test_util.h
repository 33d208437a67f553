// Helpers of the format tests: in-memory sources and destinations, a Python
// (PIL/numpy) runner for independent checks, and file truncation sweeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/thread_state.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "rastergem.h"

namespace fmttest {

using jpegtest::Bytes;
using jpegtest::Load;
using jpegtest::Save;
using jpegtest::TempPath;

// Every format test starts and ends with a fresh thread record.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

// A reader's result copied out of its block (which is freed), with the code it left.
struct Img {
    Bytes px;
    uint32_t w = 0, h = 0, code = 0;
    std::vector<Rastergem::RGBQuad> pal = std::vector<Rastergem::RGBQuad>(256);
    // Keeps bytes of the block p and frees it; code = the thread's last error.
    void Take(void* p, uint64_t bytes)
    {
        code = _rg6_GetLastError();
        if (!p) return;
        px.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + bytes);
        Rastergem::plat::GlobalFreeBlock(p);
    }
};

// Bytes of a row of width pixels of depth bits (1 or whole bytes), padded to 4 bytes when asked.
inline uint64_t RowBytes(uint64_t width, uint32_t depth, bool padded)
{
    const uint64_t n = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
    return padded ? (n + 3) / 4 * 4 : n;
}

// A memory source over a byte vector (kept alive by the caller).
struct Source {
    explicit Source(const Bytes&& b) = delete;
    explicit Source(const Bytes& b) { io.OpenSource(b.empty() ? nullptr : b.data(), uint32_t(b.size())); }
    Rastergem::CRGIO_Memory io;
    void* operator&() { return &io; }
};

struct Dest {
    Dest() { io.Open(false); }
    Bytes Contents() const { return Bytes(io.Data(), io.Data() + io.HighWater()); }
    Rastergem::CRGIO_DynamicMemory io;
};

// Runs a Python program with /usr/bin/python3 (Debian's PIL and numpy); its standard output.
inline std::string Python(const std::string& program)
{
    const std::string path = TempPath("prog.py");
    Save(path, Bytes(program.begin(), program.end()));
    return jpegtest::Shell("/usr/bin/python3 " + path + " 2>&1");
}

// The lines of a program's output, without their line ends.
inline std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    for (size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(out.substr(a, b - a));
    return lines;
}

inline std::string Hex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

inline Bytes FromHex(const std::string& s)
{
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        if (s[i] == '\n' || s[i] == ' ') {
            --i;
            continue;
        }
        b.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// A pseudo-random image of indices below `colours`.
inline Bytes Noise(size_t n, uint32_t colours, uint32_t seed = 1)
{
    Bytes p(n);
    uint32_t s = seed;
    for (auto& v : p) {
        s = s * 1103515245u + 12345u;
        v = uint8_t((s >> 16) % colours);
    }
    return p;
}

}  // namespace fmttest

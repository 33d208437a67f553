// Helpers of the format tests: in-memory sources and destinations, a Python
// (PIL/numpy) runner for independent checks, and file truncation sweeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/thread_state.h"
#include "formats/jpeg/tests/jpeg_test_util.h"
#include "rastergem.h"

namespace fmttest {

using jpegtest::Bytes;
using jpegtest::Load;
using jpegtest::Save;
using jpegtest::TempPath;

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

// Helpers of the PNG tests: in-memory files, chunk lists, the independent
// tool script and canonical R,G,B,A expansions of PNG samples.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "../../jpeg/tests/jpeg_test_util.h"
#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"
#include "tests/tool_files.h"

namespace pngtest {

using jpegtest::Bytes;
using jpegtest::HaveTool;
using jpegtest::Load;
using jpegtest::Save;
using jpegtest::Shell;
using jpegtest::TempPath;

// Arguments go to the shell as one string, so a caller separates them with spaces itself.
inline std::string Tool(const std::string& args) { return Shell(rgtest::ScriptIn(RG_TOOL_DIR, "png_tool.py") + " " + args); }

// Length and CRC are not kept, because Assemble works them out again; a test can therefore edit a
// list and still get a well-formed file.
struct Chunk {
    std::string type;
    Bytes data;
};

// PNG numbers are stored high byte first. Each byte is widened before its shift, so a first byte
// of 0x80 or more does not run into the sign bit of int.
inline uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// CRCs are not checked here. A file cut short yields just the chunks that are whole.
inline std::vector<Chunk> Chunks(const Bytes& f)
{
    std::vector<Chunk> out;
    size_t i = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 bytes each.
    while (i + 12 <= f.size()) {
        const uint32_t n = BE32(&f[i]);
        // The sum is made in 64 bits, so a damaged length near 4 GB cannot wrap round and pass the
        // test.
        if (i + 12 + uint64_t(n) > f.size()) break;
        out.push_back({std::string(reinterpret_cast<const char*>(&f[i + 4]), 4), Bytes(&f[i + 8], &f[i + 8] + n)});
        i += 12 + n;
    }
    return out;
}

// Returns the first match as a pointer into the list. With a temporary list the pointer is good
// only until the end of that statement.
inline const Chunk* Find(const std::vector<Chunk>& c, const char* type)
{
    for (const Chunk& k : c)
        if (k.type == type) return &k;
    return nullptr;
}

// A PNG made of the given chunks (CRCs computed).
inline Bytes Assemble(const std::vector<Chunk>& chunks)
{
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        const uint32_t n = uint32_t(c.data.size());
        for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(n >> s));
        Bytes body(c.type.begin(), c.type.end());
        body.insert(body.end(), c.data.begin(), c.data.end());
        // The CRC covers the type and the data but not the length, which is why those two are
        // first joined in body.
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        f.insert(f.end(), body.begin(), body.end());
        for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(crc >> s));
    }
    return f;
}

// The 13 bytes of IHDR. The two zeros are the compression and filter methods, for which PNG
// defines no other value.
inline Bytes Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint8_t interlace = 0)
{
    Bytes d;
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(v >> s));
    d.insert(d.end(), {depth, type, 0, 0, interlace});
    return d;
}

inline Bytes Deflate(const Bytes& raw)
{
    // The bound covers the worst case, so incompressible input fits too; compress2 then replaces n
    // with the real size.
    uLongf n = compressBound(uLong(raw.size()));
    Bytes out(n);
    compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9);
    out.resize(n);
    return out;
}

// Rows of filter byte 0 followed by the row bytes.
inline Bytes FilteredRows(const Bytes& rows, size_t rowBytes)
{
    Bytes raw;
    // rowBytes must be above 0, since it is the loop's step. Bytes left over after the last whole
    // row are dropped.
    for (size_t i = 0; i + rowBytes <= rows.size(); i += rowBytes) {
        raw.push_back(0);
        raw.insert(raw.end(), rows.begin() + long(i), rows.begin() + long(i + rowBytes));
    }
    return raw;
}

inline Bytes Contents(const Rastergem::CRGIO_DynamicMemory& d) { return Bytes(d.Data(), d.Data() + d.HighWater()); }

// code is filled in on success as well: a damaged or cancelled read can deliver pixels and an
// error together.
struct Read {
    Bytes pixels;
    uint32_t width = 0, height = 0, code = 0;
    bool got = false;
};

// _rg6_ReadPNG; the buffer's size follows from the layout.
inline Read ReadPng(const Bytes& file, int32_t depth, uint32_t flags = 0, void* palette = nullptr)
{
    Read r;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(file.data(), uint32_t(file.size()));
    void* buf = _rg6_ReadPNG(&src, &r.width, &r.height, depth, palette, flags);
    r.code = _rg6_GetLastError();
    if (!buf) return r;
    r.got = true;
    uint64_t row = depth == 1 ? (uint64_t(r.width) + 7) / 8 : uint64_t(r.width) * uint32_t(depth) / 8;
    if (depth == 16 && !(flags & 4)) row = uint64_t(r.width) * 2;
    // With flag 2 the block is a packed DIB, header included, and is copied whole by its block
    // size.
    if (flags & 2) row = Rastergem::plat::GlobalBlockSize(buf) / (r.height ? r.height : 1);
    // Rounds up to a multiple of 4: a 15-byte row becomes 18 & ~3 = 16.
    if ((flags & 8) && depth != 16) row = (row + 3) & ~uint64_t(3);
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    r.pixels.assign(b, b + ((flags & 2) ? Rastergem::plat::GlobalBlockSize(buf) : row * r.height));
    Rastergem::plat::GlobalFreeBlock(buf);
    return r;
}

// Flag 16, the default, leaves out the tIME chunk, so two writes of the same image can be compared
// byte for byte. A failed write gives an empty result.
inline Bytes WritePng(const Bytes& px, uint32_t w, uint32_t h, uint32_t stride, uint32_t depth, uint32_t type,
                      uint32_t colours = 0, const void* palette = nullptr, uint32_t flags = 16,
                      const RGResolution* res = nullptr, double gamma = 0)
{
    Rastergem::CRGIO_DynamicMemory d;
    d.Open(false);
    const uint32_t size = _rg6_WritePNG(&d, px.data(), w, h, stride, depth, colours, palette, type, gamma, res, flags);
    if (!size) return {};
    return Contents(d);
}

}  // namespace pngtest

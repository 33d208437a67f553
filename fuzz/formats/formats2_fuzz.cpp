// The GIF, TGA, PCX, WBMP, PNM, ICO and Photo CD readers and the generic reader over a memory
// source; the first byte picks the reader, the rest is the file. Headers that
// claim more pixels than a fuzz run should hold are skipped before reading.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"

namespace {

// 4,194,304 pixels, as many as a 2048 by 2048 image has.
constexpr uint64_t kMaxPixels = 1u << 22;

// The product is formed in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. Zero sizes
// do pass and are left to the readers.
bool Small(uint64_t w, uint64_t h) { return w * h <= kMaxPixels; }

// Any image descriptor a GIF could hold (every 0x2C byte taken as one).
bool GifFramesSmall(const uint8_t* d, size_t n)
{
    // Width and height are little-endian at offsets 5 and 7 from the 0x2C byte. Pixel data may
    // contain that byte too, so some harmless files are skipped. The bound i + 9 < n keeps d[i +
    // 8] inside the input.
    for (size_t i = 0; i + 9 < n; ++i)
        if (d[i] == 0x2C && !Small(d[i + 5] | (d[i + 6] << 8), d[i + 7] | (d[i + 8] << 8))) return false;
    // The logical screen size sits at offsets 6 to 9 of the 13-byte start of a GIF, and an input
    // shorter than that passes.
    return n < 13 || Small(d[6] | (d[7] << 8), d[8] | (d[9] << 8));
}

// Wraps the input as a source. A new one is made for each read, so that every reader starts at the
// first byte and not where the last one stopped.
struct Mem {
    Mem(const uint8_t* d, size_t n) { io.OpenSource(d, uint32_t(n)); }
    Rastergem::CRGIO_Memory io;
};

// Takes each reader's result directly, without a check at the call.
void Free(void* p) { Rastergem::plat::GlobalFreeBlock(p); }

void Gif(const uint8_t* d, size_t n)
{
    // Has to come before any reader, since they allocate from the sizes in the file.
    if (!GifFramesSmall(d, n)) return;
    std::vector<uint8_t> pal(1024);
    uint32_t w, h, t, v[8];
    for (uint32_t flags : {0u, 2u, 8u}) {
        Mem m(d, n);
        Free(_rg6_ReadGIF(&m.io, &w, &h, &t, pal.data(), flags));
    }
    {
        Mem m(d, n);
        _rg6_GetGIFDims(&m.io, &w, &h, v, v + 1, &t, pal.data(), v + 2, 0);
    }
    {
        Mem m(d, n);
        _rg6_ReadMultiFrameGIF(&m.io, v, v + 1, v + 2, v + 3, v + 4, v + 5, pal.data());
        // The frames read above are held outside this function, so they are cleared before the
        // next input.
        _rg6_ClearGIFFrames();
    }
    Mem m(d, n);
    RGGifRenderer r = _rg6_AnimatedGIFRenderInit(&m.io, &w, &h);
    // w and h are used only once the renderer exists. The loop stops at the first frame that
    // fails, or after eight, so a long animation can't take up the run.
    if (r) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4 + 4);
        uint32_t delay;
        for (int i = 0; i < 8 && _rg6_AnimatedGIFRenderNextFrame(r, rgba.data(), &delay, 0); ++i) {
        }
        _rg6_DestroyAnimatedGIFRender(r);
    }
}

void Tga(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0, depth = 0;
    {
        Mem m(d, n);
        // The size check uses its own source in an inner scope, and a file whose header is refused
        // or too large ends the function here.
        if (!_rg6_GetTGADims(&m.io, &w, &h, &depth) || !Small(w, h)) return;
    }
    std::vector<uint8_t> pal(1024);
    // Each pair is the bit depth asked for and the flags.
    static const uint32_t modes[][2] = {{8, 0}, {24, 0}, {32, 8}, {24, 2}, {8, 2}};
    for (const auto& md : modes) {
        Mem m(d, n);
        Free(_rg6_ReadTGA(&m.io, &w, &h, md[0], pal.data(), md[1]));
    }
    Mem m(d, n);
    // Reuses w for its own output, which is fine only because the size is no longer needed.
    _rg6_GetTGAPalette(&m.io, &w, pal.data());
}

void Pcx(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0, depth = 0;
    {
        Mem m(d, n);
        if (!_rg6_GetPCXDims(&m.io, &w, &h, &depth, nullptr) || !Small(w, h)) return;
    }
    std::vector<uint8_t> pal(1024);
    static const uint32_t modes[][2] = {{1, 0}, {8, 0}, {24, 0}, {24, 8}, {24, 2}};
    for (const auto& md : modes) {
        Mem m(d, n);
        Free(_rg6_ReadPCX(&m.io, &w, &h, md[0], pal.data(), md[1]));
    }
    Mem m(d, n);
    RGPcxReader r = _rg6_InitReadPCXLines(&m.io, &w, &h, nullptr);
    if (r) {
        // Sized from the w that the line reader reported, three bytes a pixel with a little to
        // spare. Every line overwrites the one before.
        std::vector<uint8_t> row(size_t(w) * 3 + 8);
        uint32_t index;
        while (_rg6_ReadNextPCXLine(r, row.data(), &index)) {
        }
        // The reader is destroyed before m goes out of scope, as it was opened on that source.
        _rg6_DestroyReadPCXLines(r);
    }
}

void Wbmp(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0;
    {
        Mem m(d, n);
        if (!_rg6_GetWBMPDims(&m.io, &w, &h) || !Small(w, h)) return;
    }
    std::vector<uint8_t> pal(8);
    // Flag 8 is paired with a depth of 1, the other two with a depth of 8.
    for (uint32_t flags : {0u, 2u, 8u}) {
        Mem m(d, n);
        Free(_rg6_ReadWBMP(&m.io, &w, &h, pal.data(), flags == 8 ? 1 : 8, flags));
    }
}

void Pnm(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0, maxval, format;
    {
        Mem m(d, n);
        if (!_rg6_GetPNMDims(&m.io, &w, &h, &maxval, &format, 0) || !Small(w, h)) return;
    }
    static const uint32_t modes[][2] = {{1, 0}, {8, 8}, {16, 0}, {24, 16 | 32}, {48, 0}, {0, 2}};
    // The pairs are again depth and flags, the last of them with a depth of 0. One header check
    // covers all six reads, as the file's bytes don't change.
    for (const auto& md : modes) {
        Mem m(d, n);
        Free(_rg6_ReadPNM(&m.io, &w, &h, md[0], md[1]));
    }
}

void Icons(const uint8_t* d, size_t n)
{
    Mem m(d, n);
    uint32_t count = 0;
    _rg6_ReadIconFrames(&m.io, &count);
    uint8_t desc[64];
    // At most four frames are added, however many the file claims, and only those whose descriptor
    // was filled in.
    for (uint32_t i = 0; i < count && i < 4; ++i)
        if (_rg6_GetIconFrame(i, desc)) _rg6_AddIcon(desc, 0);
    Rastergem::CRGIO_Null out;
    out.Open(0);
    _rg6_FinishIconWrite(&out);
    // Both clears come after the write, which needs the added icons, and run whatever the earlier
    // calls returned.
    _rg6_ClearIcons(0);
    _rg6_ClearIcons(1);
}

void PhotoCd(const uint8_t* d, size_t n)
{
    // No size is checked first here, unlike in the other readers. Resolution 2 is also the one
    // read with flag 2.
    for (uint32_t res : {1u, 2u}) {
        Mem m(d, n);
        uint32_t w, h;
        Free(_rg6_ReadPCD(&m.io, &w, &h, res, res == 2 ? 2 : 0));
    }
    for (uint32_t index : {0u, 1u}) {
        Mem m(d, n);
        uint32_t w, h;
        Free(_rg6_ReadPCDIndex(&m.io, &w, &h, index, 0));
    }
    Mem m(d, n);
    _rg6_GetPCDIndexImageCount(&m.io);
}

void Generic(const uint8_t* d, size_t n)
{
    // Only formats whose sizes were bounded above are read through the generic path.
    if (n < 2) return;
    // The TGA format has no signature at its start, so its size fields at offsets 12 to 15 are
    // tested on any input of 18 bytes or more. This skips some files of other formats as well.
    const bool gif = d[0] == 'G', tga = n >= 18 && !Small(d[12] | (d[13] << 8), d[14] | (d[15] << 8));
    // PNM files begin with 'P', PCX files with 10 and JPEG files with 0xFF, so one byte is enough
    // to leave them out.
    if ((gif && !GifFramesSmall(d, n)) || tga || d[0] == 'P' || d[0] == 10 || d[0] == 0xFF) return;
    for (uint32_t form = 0; form < 4; ++form) {
        Mem m(d, n);
        uint32_t w, h;
        Free(_rg6_ReadImage(&m.io, &w, &h, form, 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The upper limit of 1 MiB also means that the length fits the 32-bit size given to the
    // source.
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    // An input of the selector byte alone gives the readers nothing to open.
    if (n == 0) return 0;
    switch (data[0] % 8) {
    case 0: Gif(d, n); break;
    case 1: Tga(d, n); break;
    case 2: Pcx(d, n); break;
    case 3: Wbmp(d, n); break;
    case 4: Pnm(d, n); break;
    case 5: Generic(d, n); break;
    case 6: Icons(d, n); break;
    default: PhotoCd(d, n); break;
    }
    return 0;
}

// The PAX, TLA and CALS readers and the generic reader over a memory source;
// the first byte picks the reader, the rest is the file. Files that claim more
// pixels than a fuzz run should hold are skipped before reading.
#include <cstdint>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"

namespace {

// Feeds one fuzz input to one of four drivers and frees the images that come back. The entry point
// strips the selector byte and dispatches. Each driver reads the header first, gives up if that
// fails or the image is too large, then decodes, mostly in several modes. Each decode opens its
// own Mem, so none depends on where an earlier one stopped. Pax and Tla go through this twice,
// without a password and with one.
constexpr uint64_t kMaxPixels = 1u << 22;

struct Mem {
    Mem(const uint8_t* d, size_t n) { io.OpenSource(d, uint32_t(n)); }
    Rastergem::CRGIO_Memory io;
};

void Free(void* p) { Rastergem::plat::GlobalFreeBlock(p); }

void Pax(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0, depth = 0;
    for (const char* password : {static_cast<const char*>(nullptr), "fuzz"}) {
        {
            Mem m(d, n);
            // Widening before the multiply matters: 65536 x 65536 would wrap to 0 in 32 bits and
            // pass the limit. The continue goes on to the next password, so a file refused without
            // one is still tried with the other.
            if (!_rg6_GetPAXDims(&m.io, &w, &h, &depth, password) || uint64_t(w) * h > kMaxPixels) continue;
        }
        std::vector<uint8_t> pal(1024), row(size_t(w) * 3 + 8);
        static const uint32_t modes[][2] = {{24, 0}, {24, 2}, {24, 8}, {8, 0}, {8, 2}};
        for (const auto& md : modes) {
            Mem m(d, n);
            Free(_rg6_ReadPAX(&m.io, &w, &h, md[0], pal.data(), password, md[1]));
        }
        Mem m(d, n);
        void* r = _rg6_InitReadPAXLines(&m.io, &w, &h, 24, nullptr, password);
        if (r) {
            for (uint32_t y = 0; y < h && _rg6_ReadNextPAXLine(r, row.data(), nullptr); ++y) {
            }
            _rg6_DestroyReadPAXLines(r);
        }
        char code[5];
        RGHGLOBAL data;
        uint32_t size;
        // These calls take no source, so they report what the library kept from the reads above; a
        // block obtained here must be freed here.
        for (uint32_t i = 0; i < _rg6_GetPAXInputTagCount() && i < 4; ++i)
            if (_rg6_GetPAXInputTag(i, code, &data, &size)) Free(data);
    }
}

void Tla(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0, depth = 0;
    for (const char* password : {static_cast<const char*>(nullptr), "fuzz"}) {
        {
            Mem m(d, n);
            if (!_rg6_GetTLADims(&m.io, &w, &h, &depth, password) || uint64_t(w) * h > kMaxPixels) continue;
        }
        std::vector<uint8_t> pal(1024), row(size_t(w) * 4 + 8);
        static const uint32_t modes[][2] = {{1, 0}, {2, 0}, {3, 8}, {4, 0}, {0, 2}};
        for (const auto& md : modes) {
            Mem m(d, n);
            Free(_rg6_ReadTLA(&m.io, &w, &h, password, md[0], pal.data(), md[1]));
        }
        Mem m(d, n);
        void* r = _rg6_InitReadTLALines(&m.io, &w, &h, 4, nullptr, password);
        if (r) {
            uint32_t index;
            // No row is counted here: the loop ends when the reader returns zero.
            while (_rg6_ReadNextTLALine(r, row.data(), &index)) {
            }
            _rg6_DestroyReadTLALines(r);
        }
        RGHGLOBAL data;
        uint32_t size;
        if (_rg6_GetTLAInputTag(0, &data, &size)) Free(data);
    }
}

void Cals(const uint8_t* d, size_t n)
{
    uint32_t w = 0, h = 0;
    {
        Mem m(d, n);
        RGResolution res;
        // CALS gets eight times the common limit, 33,554,432 pixels.
        if (!_rg6_GetCALSDims(&m.io, &w, &h, &res, 0) || uint64_t(w) * h > kMaxPixels * 8) return;
    }
    Mem m(d, n);
    Free(_rg6_ReadCALS(&m.io, &w, &h, 0));
}

void Generic(const uint8_t* d, size_t n)
{
    // Only the formats of this target go through the generic path, their sizes bounded above.
    uint32_t w = 0, h = 0, depth = 0;
    Mem probe(d, n);
    // The TLA header check without a password is the gate, so other input never reaches the
    // generic reader.
    if (!_rg6_GetTLADims(&probe.io, &w, &h, &depth, nullptr) || uint64_t(w) * h > kMaxPixels) return;
    for (uint32_t form = 0; form < 4; ++form) {
        Mem m(d, n);
        Free(_rg6_ReadImage(&m.io, &w, &h, form, 0));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least one file byte must follow the selector, and the upper bound keeps the cast to
    // uint32_t in Mem lossless.
    if (size < 2 || size > (1u << 20)) return 0;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 4) {
    case 0: Pax(d, n); break;
    case 1: Tla(d, n); break;
    case 2: Cals(d, n); break;
    default: Generic(d, n); break;
    }
    _rg6_ThreadExit();
    return 0;
}

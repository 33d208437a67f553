// Native stand-ins for BSTR and SAFEARRAY with the Windows layouts: a BSTR is
// its byte length followed by the UTF-16 text and a zero; a vector is a
// one-dimensional array descriptor followed by its elements.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "formats/tiff/tiff_variant.h"

namespace Rastergem {

namespace {

// Builds and reads variant texts and vectors on the C heap. Each setter makes one block and stores
// an address in it with the matching type word, which the readers and Clear test before they touch
// the memory. A text's address lies 4 bytes into its block, a vector's at the start, and Clear
// must undo exactly that. The setters do not release an earlier value, so a filled variant has to
// go through Clear first.
struct SafeArrayU2 {
    uint16_t dims;
    uint16_t features;
    uint32_t elementSize;
    uint32_t locks;
    void* data;
    uint32_t elements;
    int32_t lowerBound;
};

}  // namespace

bool SetVariantText(TiffVariant& v, const char* text)
{
    // The first pass only counts, and returns size_t(-1) for an invalid sequence.
    const size_t n = std::mbstowcs(nullptr, text, 0);
    if (n == size_t(-1)) return false;
    std::vector<wchar_t> wide(n + 1);
    std::mbstowcs(wide.data(), text, n + 1);
    std::vector<uint16_t> units;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = uint32_t(wide[i]);
        // Characters above 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(uint16_t(0xD800 + (c >> 10)));
            units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(uint16_t(c));
        }
    }
    auto* block = static_cast<uint8_t*>(std::malloc(4 + units.size() * 2 + 2));
    if (!block) return false;
    const uint32_t bytes = uint32_t(units.size() * 2);
    std::memcpy(block, &bytes, 4);
    if (bytes) std::memcpy(block + 4, units.data(), bytes);
    block[4 + bytes] = block[5 + bytes] = 0;
    v.pointer = block + 4;
    v.vt = kVtBstr;
    return true;
}

bool SetVariantU2Vector(TiffVariant& v, const uint16_t* values, uint32_t count)
{
    // Descriptor and elements share one block, so data points just behind the descriptor and a
    // single free releases both.
    auto* a = static_cast<SafeArrayU2*>(std::malloc(sizeof(SafeArrayU2) + size_t(count) * 2));
    if (!a) return false;
    *a = SafeArrayU2{1, 0, 2, 0, a + 1, count, 0};
    if (count) std::memcpy(a->data, values, size_t(count) * 2);
    v.pointer = a;
    v.vt = kVtArray | kVtUI2;
    return true;
}

namespace variant_native {

const uint16_t* Text(const TiffVariant& v, uint32_t& length)
{
    length = 0;
    if (v.vt != kVtBstr || !v.pointer) return nullptr;
    uint32_t bytes = 0;
    // The length sits just before the text and counts bytes, so half of it is the number of UTF-16
    // units.
    std::memcpy(&bytes, static_cast<const uint8_t*>(v.pointer) - 4, 4);
    length = bytes / 2;
    return static_cast<const uint16_t*>(v.pointer);
}

const uint16_t* Vector(const TiffVariant& v, uint32_t& count)
{
    count = 0;
    if (v.vt != (kVtArray | kVtUI2) || !v.pointer) return nullptr;
    const auto* a = static_cast<const SafeArrayU2*>(v.pointer);
    count = a->elements;
    return static_cast<const uint16_t*>(a->data);
}

void Clear(TiffVariant& v)
{
    if (v.vt == kVtBstr && v.pointer) std::free(static_cast<uint8_t*>(v.pointer) - 4);
    if (v.vt == (kVtArray | kVtUI2) && v.pointer) std::free(v.pointer);
    v.vt = kVtEmpty;
    v.pointer = nullptr;
}

}  // namespace variant_native

}  // namespace Rastergem

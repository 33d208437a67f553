// The OLE Automation VARIANT as the tag service fills it: the Windows layout
// (type word, three reserved words, then the value at offset 8). On Windows the
// texts and vectors come from OLE Automation itself; natively from stand-ins of
// the same layout, which only the library's own tests receive.
#pragma once

#include <cstdint>

namespace Rastergem {

enum : uint16_t {
    kVtEmpty = 0,
    kVtNull = 1,
    kVtR4 = 4,
    kVtBstr = 8,
    kVtUI2 = 18,
    kVtUI4 = 19,
    kVtArray = 0x2000,
};

struct TiffVariant {
    uint16_t vt;
    uint16_t reserved1, reserved2, reserved3;
    union {
        uint32_t ui4;
        uint16_t ui2;
        float r4;
        void* pointer;
        unsigned char bytes[2 * sizeof(void*)];
    };
};
static_assert(sizeof(TiffVariant) == 8 + 2 * sizeof(void*), "VARIANT layout");

// A BSTR from a text in the current locale's multibyte encoding; false when it
// cannot be converted or allocated.
bool SetVariantText(TiffVariant& v, const char* text);
// A one-dimensional SAFEARRAY of 16-bit values (VT_ARRAY | VT_UI2); false when it cannot be allocated.
bool SetVariantU2Vector(TiffVariant& v, const uint16_t* values, uint32_t count);

// Native stand-ins: the text and vector of a variant filled above (for tests).
namespace variant_native {
const uint16_t* Text(const TiffVariant& v, uint32_t& length);
const uint16_t* Vector(const TiffVariant& v, uint32_t& count);
void Clear(TiffVariant& v);
}  // namespace variant_native

}  // namespace Rastergem

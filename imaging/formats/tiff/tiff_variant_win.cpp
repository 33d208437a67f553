// VARIANT texts and vectors from OLE Automation.
#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <vector>

#include "formats/tiff/tiff_variant.h"

namespace Rastergem {

// Fills variants with a BSTR or a SAFEARRAY from OLE Automation. Pointer and type word are written
// last, so a failure leaves the variant as it was.
bool SetVariantText(TiffVariant& v, const char* text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return false;
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n) != n) return false;
    // n includes the final zero, which SysAllocStringLen adds itself.
    BSTR b = SysAllocStringLen(wide.data(), UINT(n - 1));
    if (!b) return false;
    v.pointer = b;
    v.vt = kVtBstr;
    return true;
}

bool SetVariantU2Vector(TiffVariant& v, const uint16_t* values, uint32_t count)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI2, 0, count);
    if (!a) return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) {
        SafeArrayDestroy(a);
        return false;
    }
    std::memcpy(data, values, size_t(count) * 2);
    // Access locked the array; it must be unlocked before it is handed on, since a locked array
    // cannot be destroyed.
    SafeArrayUnaccessData(a);
    v.pointer = a;
    v.vt = kVtArray | kVtUI2;
    return true;
}

}  // namespace Rastergem

// Negafold.dll: the RAW library of the standalone programs, with the Windows
// calling convention, over the system's LibRaw. The pixels are handed back in a
// block from the caller's allocator, which the caller frees.
#include <cstdint>
#include <cstring>
#include <string>

#include <windef.h>

#include "negafold_api.h"
#include "raw_decode.h"
#include "unix_path.h"

extern "C" {

int32_t __cdecl InitNegafold(void)
{
    return 1;
}

uint16_t* __cdecl ConvertRaw(NegafoldAllocFn alloc, const char* path, int32_t* width, int32_t* height,
                             int32_t halfSize, int32_t look, int32_t whiteBalance, int32_t colorSpace,
                             int32_t fourColor)
{
    if (!alloc || !path || !width || !height)
        return nullptr;
    *width = 0;
    *height = 0;
    std::string unixPath = UnixPathFromAnsi(path);
    if (unixPath.empty())
        return nullptr;
    NegafoldOptions options{halfSize, look, whiteBalance, colorSpace, fourColor};
    int32_t w = 0, h = 0;
    uint16_t* decoded = NegafoldDecodeFile(unixPath.c_str(), &options, &w, &h);
    if (!decoded)
        return nullptr;
    uint64_t bytes = uint64_t(w) * uint64_t(h) * 3 * sizeof(uint16_t);
    void* block = bytes <= UINT32_MAX ? alloc(static_cast<uint32_t>(bytes), 0) : nullptr;
    if (block) {
        std::memcpy(block, decoded, bytes);
        *width = w;
        *height = h;
    }
    NegafoldFreeDecoded(decoded);
    return static_cast<uint16_t*>(block);
}

}

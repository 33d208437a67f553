// Embedded-profile reading from JPEG, PNG, TIFF and PSD files.
#include <cstdint>

#include "core/io.h"
#include "core/platform.h"
#include "metadata/icc_profile.h"
#include "rastergem_metadata.h"

// Serves the input from memory as an image source and asks for its embedded profile, freeing the
// block on success; empty inputs and those above 4 MiB are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    RGHGLOBAL profile = nullptr;
    uint32_t n = 0;
    if (_rg6_GetICCProfile(&src, 0, &profile, &n, 0)) Rastergem::plat::GlobalFreeBlock(profile);
    return 0;
}

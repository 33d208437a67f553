// The image-resource block parser, lookups and the block written back.
#include <cstdint>
#include <initializer_list>

#include "core/platform.h"
#include "rastergem_metadata.h"

// Examines the input as a resource block, loads it into a manager, looks up listed resources and
// then exports a changed copy under three flag values. Lookups and copying happen only when the
// load succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    _rg6_ExaminePhotoshopResources(data, uint32_t(size), 1);
    RGPsdResources m = _rg6_InitializePSDResourceManager();
    if (_rg6_FillPSDResourceManagerFromByteArray(m, data, uint32_t(size), 0)) {
        RGHGLOBAL ids = nullptr;
        uint32_t count = 0;
        if (_rg6_GetPSDResourceList(m, &ids, &count) && ids) {
            // At most 16 ids are looked up, which bounds the work on an input that lists many.
            for (uint32_t i = 0; i < count && i < 16; ++i) {
                RGHGLOBAL d = nullptr, n = nullptr;
                uint32_t s = 0, nl = 0;
                _rg6_GetPSDResource(m, static_cast<uint16_t*>(ids)[i], &d, &s, &n, &nl);
                Rastergem::plat::GlobalFreeBlock(d);
                Rastergem::plat::GlobalFreeBlock(n);
            }
            Rastergem::plat::GlobalFreeBlock(ids);
        }
        RGPsdResources copy = _rg6_InitializePSDResourceManager();
        // Removal and export work on the copy, so m keeps what was parsed.
        _rg6_CopyPSDResourceManager(m, copy);
        _rg6_RemovePSDResource(copy, 1028);
        for (uint32_t flags : {0u, 1u, 2u}) {
            RGHGLOBAL out = nullptr;
            uint32_t n = 0;
            if (_rg6_ExportPSDResourceBlock(copy, &out, &n, flags)) Rastergem::plat::GlobalFreeBlock(out);
        }
        _rg6_DestroyPSDResourceManager(copy);
    }
    // Destroyed outside the branch, so a failed load releases its manager too.
    _rg6_DestroyPSDResourceManager(m);
    return 0;
}

// The IPTC parser on bare datasets and on resource blocks, then the writer on what was read.
#include <cstdint>
#include <initializer_list>

#include "core/platform.h"
#include "rastergem_metadata.h"

// Reads the input through the IPTC reader twice, as bare datasets and then as the data of resource
// 1028 taken from a resource block. When a reader results, tags are listed and fetched and its
// content is copied to a writer, which exports it under two flag values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    for (int block = 0; block < 2; ++block) {
        RGIptcReader r = nullptr;
        if (block) {
            RGPsdResources m = _rg6_InitializePSDResourceManager();
            _rg6_FillPSDResourceManagerFromByteArray(m, data, uint32_t(size), 0);
            // Both start as null, so the frees below don't see a stale handle when the lookup
            // fails.
            RGHGLOBAL d = nullptr, n = nullptr;
            uint32_t s = 0, nl = 0;
            if (_rg6_GetPSDResource(m, 1028, &d, &s, &n, &nl) && d) r = _rg6_IPTCInitializeFromByteArray(d, s, 0);
            Rastergem::plat::GlobalFreeBlock(d);
            Rastergem::plat::GlobalFreeBlock(n);
            _rg6_DestroyPSDResourceManager(m);
        } else {
            r = _rg6_IPTCInitializeFromByteArray(data, uint32_t(size), 0);
        }
        if (!r) continue;
        RGHGLOBAL text = nullptr;
        uint32_t n = 0;
        for (uint32_t flags : {0u, 0x100u})
            if (_rg6_IPTCGetTagList(r, &text, &n, flags)) Rastergem::plat::GlobalFreeBlock(text);
        RGHGLOBAL tag = nullptr;
        _rg6_IPTCGetTag(r, 2, 25, 0, &tag, &n);
        Rastergem::plat::GlobalFreeBlock(tag);
        RGIptcWriter w = _rg6_IPTCWriteInit();
        _rg6_IPTCCopyTagsFromInputToOutput(w, r);
        for (uint32_t flags : {0u, 7u}) {
            RGHGLOBAL out = nullptr;
            if (_rg6_IPTCExport(w, &out, &n, flags)) Rastergem::plat::GlobalFreeBlock(out);
        }
        // Writer and reader are separate handles, and a pass ends both, so the second pass starts
        // with none from the first.
        _rg6_IPTCWriteDestroy(w);
        _rg6_IPTCRelease(r);
    }
    return 0;
}

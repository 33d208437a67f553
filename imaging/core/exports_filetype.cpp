// _rg6_GuessFileType over a source manager.
#include "core/filetype_manager.h"
#include "core/frame.h"
#include "core/io.h"
#include "rastergem_core.h"

using namespace Rastergem;

RG_EXPORT uint32_t RG_CALL _rg6_GuessFileType(void* source)
{
    return RunExport<uint32_t>("rg6_GuessFileType", [&](Frame& f) -> uint32_t {
        if (!f.Require(source)) return 0;
        // Only live managers are read; the detection itself does not test the source.
        CRGIO* io = LookupManager(f.code, source, false);
        if (!io) return 0;
        ManagerFileTypeSource src(*io);
        uint32_t ignored = 0;  // unreadable or unrecognised answers 0 with no error
        return GuessFileTypeImpl(ignored, src);
    });
}

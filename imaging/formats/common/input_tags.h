// What the PAX and TLA exports share: exports that record an error only when
// they fail, and copies of the thread's input tags for the caller.
#pragma once

#include <cstring>

#include "core/frame.h"
#include "core/platform.h"
#include "core/rgarray.h"

namespace Rastergem::fmt {

// body(Frame&) sets f.code; the last error changes only when it is not 0.
template <class Body>
RGBOOL RunExportOnFailure(const char* name, Body&& body) noexcept
{
    uint32_t code = kRgOperationFailed;
    const bool ran = RunExport<bool>(name, [&](Frame& f) {
        body(f);
        code = f.code;
        if (code) SetError(f.state, code, name);
        return true;
    }, FrameMode::Quiet);
    return ran && code == 0 ? 1 : 0;
}

// A global block (owned by the caller) holding tag index's bytes. False without a
// code past the end or for an empty tag; false with code 1 when no block can be had.
inline bool CopyInputTag(uint32_t& code, const RGPtrVector<CFileDataTag>& tags, uint32_t index, RGHGLOBAL* data,
                         uint32_t* size)
{
    if (index >= tags.Size() || tags[index]->data.Empty()) return false;
    const CFileDataTag& t = *tags[index];
    void* block = t.data.Count() < plat::kGlobalBlockLimit ? plat::GlobalAllocZeroed(t.data.Count()) : nullptr;
    if (!block) return code = kRgOutOfMemory, false;
    std::memcpy(block, t.data.Data(), size_t(t.data.Count()));
    *data = block;
    *size = uint32_t(t.data.Count());
    return true;
}

}  // namespace Rastergem::fmt

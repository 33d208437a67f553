// The thread's output ICC profile: storing it and cutting it into APP2 payloads.
#include "metadata/icc_output.h"

#include <cstring>

#include "core/frame.h"
#include "rastergem_metadata.h"

namespace Rastergem {

namespace {
constexpr uint64_t kIccChunk = 65519;  // 65533 payload bytes less the 14-byte head
}

void BuildICCOutputMarkers(RGPtrVector<RGArray<unsigned char>>& list)
{
    list.Clear();
    ThreadState* ts = GetThreadState();
    if (!ts || ts->outputIccProfile.Empty()) return;
    const RGArray<unsigned char>& icc = ts->outputIccProfile;
    const uint64_t segments = (icc.Count() + kIccChunk - 1) / kIccChunk;
    // The count is one byte: a larger profile cannot be written as APP2 segments.
    if (segments > 255) return;
    for (uint64_t i = 0; i < segments; ++i) {
        const uint64_t offset = i * kIccChunk;
        const uint64_t n = icc.Count() - offset < kIccChunk ? icc.Count() - offset : kIccChunk;
        auto* seg = new (std::nothrow) RGArray<unsigned char>;
        if (!seg) break;
        seg->SetSize(14 + n);
        if (!seg->Data()) {
            delete seg;
            break;
        }
        std::memcpy(seg->Data(), "ICC_PROFILE", 12);
        (*seg)[12] = static_cast<unsigned char>(i + 1);
        (*seg)[13] = static_cast<unsigned char>(segments);
        std::memcpy(seg->Data() + 14, icc.Data() + offset, static_cast<size_t>(n));
        if (!list.Add(seg)) break;
    }
}

void ClearICCOutputMarkers(RGPtrVector<RGArray<unsigned char>>& list) { list.Clear(); }

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_SetOutputICCProfile(const void* data, uint32_t size)
{
    return RunExportBool("rg6_SetOutputICCProfile", [&](Frame& f) {
        f.state.outputIccProfile.Free();
        if (!data || size == 0) return;
        if (!f.state.outputIccProfile.Assign(static_cast<const unsigned char*>(data), size)) f.code = kRgOutOfMemory;
    });
}

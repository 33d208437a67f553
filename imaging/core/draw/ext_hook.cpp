// The ext-hook table: managers, the thread's callbacks, error recording and its JPEG
// output settings for callers that do not link the individual exports.
#include <cstring>

#include "core/frame.h"
#include "core/io.h"
#include "core/platform.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// The entries check the manager against the list of live managers, as the exports do.
CRGIO* Live(const void* m)
{
    // LookupManager wants somewhere to put an error code; it is dropped because the hooks signal
    // failure through their return value alone.
    uint32_t ignored = 0;
    return LookupManager(ignored, m);
}

uint32_t RG_CALL HookRead(RGManager m, void* buffer, uint32_t count)
{
    CRGIO* io = Live(m);
    return io && buffer ? io->Read(buffer, count) : 0;
}
RGBOOL RG_CALL HookWrite(RGManager m, const void* buffer, uint32_t count)
{
    CRGIO* io = Live(m);
    return io && buffer && io->Write(buffer, count, 1) ? 1 : 0;
}
RGBOOL RG_CALL HookSeek(RGManager m, int32_t offset, uint32_t origin)
{
    CRGIO* io = Live(m);
    return io && io->Seek(offset, origin) ? 1 : 0;
}
RGBOOL RG_CALL HookGetPos(RGManager m, uint32_t* position)
{
    CRGIO* io = Live(m);
    return io && position && io->GetPos(*position) ? 1 : 0;
}
RGBOOL RG_CALL HookGetSize(RGManager m, uint32_t* size)
{
    CRGIO* io = Live(m);
    return io && size && io->GetSize(*size) ? 1 : 0;
}
RGBOOL RG_CALL HookEof(RGManager m)
{
    CRGIO* io = Live(m);
    // An unknown manager counts as being at the end, so a loop that reads until end of data stops
    // instead of spinning.
    return !io || io->IsEOF() ? 1 : 0;
}
void RG_CALL HookGetReadAlloc(RGReadAllocCallback* alloc, RGReadReallocCallback* realloc, RGReadFreeCallback* free,
                              RGUserValue* user)
{
    ThreadState* ts = GetThreadState();
    // Each output is optional and is skipped when null. Without a thread state the others are
    // cleared rather than left holding old values.
    if (alloc) *alloc = ts ? ts->readAlloc : nullptr;
    if (realloc) *realloc = ts ? ts->readRealloc : nullptr;
    if (free) *free = ts ? ts->readFree : nullptr;
    if (user) *user = ts ? ts->readAllocUser : 0;
}
void RG_CALL HookSetLastError(uint32_t code) { SetError(code, "rg6_SetLastErrorProxy"); }

// memcpy is used because out is an untyped buffer that need not be aligned for a uint32_t; the
// value is stored in the host's byte order.
void PutU32(void* out, uint32_t v) { std::memcpy(out, &v, 4); }

// Queries 0, 4 and 7 give a count or size, 1 and 5 the byte size of one item, and 3, 6 and 8 the
// bytes themselves. No buffer length is passed, so the caller has to ask for the size first and
// supply that much room.
RGBOOL RG_CALL HookQuery(uint32_t query, uint32_t index, void* out)
{
    ThreadState* ts = GetThreadState();
    if (!out || !ts) return 0;
    const JpegSettings& js = ts->jpeg;
    const auto& markers = js.outputMarkers;
    const auto& texts = js.outputTexts;
    switch (query) {
    case 0: PutU32(out, uint32_t(markers.Size())); return 1;
    case 1:
    case 2:
    case 3: {
        if (index >= markers.Size()) return 0;
        const CFileDataTag* m = markers[index];
        if (query == 1) PutU32(out, uint32_t(m->data.Count()));
        else if (query == 2) PutU32(out, m->code);
        else if (m->data.Count()) std::memcpy(out, m->data.Data(), size_t(m->data.Count()));
        return 1;
    }
    case 4: PutU32(out, uint32_t(texts.Size())); return 1;
    case 5:
    case 6: {
        if (index >= texts.Size()) return 0;
        const std::string& t = texts[index]->text;
        // The size includes the terminating null, matching the copy in query 6: a text of 3
        // characters reports 4 and copies 4 bytes.
        if (query == 5) PutU32(out, uint32_t(t.size() + 1));
        else std::memcpy(out, t.c_str(), t.size() + 1);
        return 1;
    }
    case 7: PutU32(out, uint32_t(ts->outputIccProfile.Count())); return 1;
    // Without a profile this succeeds and writes nothing; a size of 0 from query 7 is how the
    // caller can tell.
    case 8:
        if (ts->outputIccProfile.Count())
            std::memcpy(out, ts->outputIccProfile.Data(), size_t(ts->outputIccProfile.Count()));
        return 1;
    case 9:
        PutU32(out, js.scaleNumerator);
        PutU32(static_cast<uint8_t*>(out) + 4, js.scaleDenominator);
        return 1;
    case 10: PutU32(out, js.smoothingFactor); return 1;
    case 11:
        // Needs 80 bytes of room: ten horizontal factors at offsets 0 to 39, then ten vertical
        // ones at 40 to 79. With no sampling set the answer is 0 and out is untouched.
        if (!js.samplingSet) return 0;
        for (int i = 0; i < 10; ++i) PutU32(static_cast<uint8_t*>(out) + 4 * i, js.horizontalSampling[i]);
        for (int i = 0; i < 10; ++i) PutU32(static_cast<uint8_t*>(out) + 40 + 4 * i, js.verticalSampling[i]);
        return 1;
    case 12: PutU32(out, js.dctMethod); return 1;
    default: return 0;
    }
}

}  // namespace

RG_EXPORT RGExtHookTable* RG_CALL _rg6_GetExtHook(uint32_t version)
{
    return RunExport<RGExtHookTable*>("rg6_GetExtHook", [&](Frame& f) -> RGExtHookTable* {
        // The zeroed block leaves any table entry that is not assigned below null.
        auto* t = static_cast<RGExtHookTable*>(plat::GlobalAllocZeroed(sizeof(RGExtHookTable)));
        if (!t) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        t->size = sizeof(RGExtHookTable);
        t->version = version;
        t->read = HookRead;
        t->write = HookWrite;
        t->seek = HookSeek;
        t->getPosition = HookGetPos;
        t->getSize = HookGetSize;
        t->endOfData = HookEof;
        t->getCallback = _rg6_GetCallback;
        t->getReadAllocCallbacks = HookGetReadAlloc;
        t->setLastError = HookSetLastError;
        t->query = HookQuery;
        return t;
    });
}

// Exports of the Photoshop image-resource manager and of the thread's PSD
// output resource block, the PSD copy with new resources and the PSD thumbnail.
#include <cstring>
#include <new>

#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/psd/psd_codec.h"
#include "metadata/global_copy.h"
#include "metadata/psd_resources.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {

PsdResourceManager* Manager(const void* handle)
{
    return LookupHandle<PsdResourceManager>(HandleKind::PsdResourceManager, handle);
}

// Runs body(manager) and records the manager's code; a null or unknown manager records 5.
template <class Body>
RGBOOL WithManager(const char* name, RGPsdResources handle, Body&& body, FrameMode mode = FrameMode::Record)
{
    return RunExportBool(
        name,
        [&](Frame& f) {
            PsdResourceManager* m = Manager(handle);
            if (!f.Check(m != nullptr, kRgBadParameter)) return;
            if (!body(f, *m) && !m->error) m->error = kRgOperationFailed;
            if (!f.code) f.code = m->error;
        },
        mode);
}

}  // namespace

RG_EXPORT RGPsdResources RG_CALL _rg6_InitializePSDResourceManager(void)
{
    return RunExport<RGPsdResources>("rg6_InitializePSDResourceManager", [&](Frame& f) -> RGPsdResources {
        return ListNewHandle(f.code, HandleKind::PsdResourceManager, new PsdResourceManager(),
                             [](PsdResourceManager* m) { delete m; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyPSDResourceManager(RGPsdResources manager)
{
    return RunExportBool("rg6_DestroyPSDResourceManager", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::PsdResourceManager, manager), kRgBadParameter)) return;
        delete static_cast<PsdResourceManager*>(manager);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AddPSDResource(RGPsdResources manager, uint16_t id, const void* data, uint32_t size,
                                             const char* name)
{
    return WithManager("rg6_AddPSDResource", manager,
                       [&](Frame&, PsdResourceManager& m) { return m.AddResource(id, data, size, name); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RemovePSDResource(RGPsdResources manager, uint16_t id)
{
    return WithManager("rg6_RemovePSDResource", manager,
                       [&](Frame&, PsdResourceManager& m) { return m.RemoveResource(id); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDResource(RGPsdResources manager, uint16_t id, RGHGLOBAL* data, uint32_t* size,
                                             RGHGLOBAL* name, uint32_t* nameLength)
{
    return WithManager("rg6_GetPSDResource", manager, [&](Frame& f, PsdResourceManager& m) {
        if (!f.Require(data) || !f.Require(size) || !f.Require(name) || !f.Require(nameLength)) return true;
        return m.GetResource(id, data, size, name, nameLength);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDResourceList(RGPsdResources manager, RGHGLOBAL* ids, uint32_t* count)
{
    return WithManager("rg6_GetPSDResourceList", manager, [&](Frame& f, PsdResourceManager& m) {
        if (!f.Require(ids) || !f.Require(count)) return true;
        return m.GetResourceList(ids, count);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CopyPSDResourceManager(RGPsdResources source, RGPsdResources dest)
{
    return RunExportBool("rg6_CopyPSDResourceManager", [&](Frame& f) {
        PsdResourceManager* s = Manager(source);
        PsdResourceManager* d = Manager(dest);
        if (!f.Check(s && d, kRgBadParameter)) return;
        d->CopyFrom(*s);
        f.code = d->error;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ExportPSDResourceBlock(RGPsdResources manager, RGHGLOBAL* block, uint32_t* size,
                                                     uint32_t flags)
{
    return WithManager("rg6_ExportPSDResourceBlock", manager, [&](Frame& f, PsdResourceManager& m) {
        if (!f.Require(block) || !f.Require(size)) return true;
        std::vector<uint8_t> bytes;
        if (!m.ExportBlock(bytes, flags)) return false;
        void* b = bytes.size() < 0xFFFFFFFFull ? GlobalCopy(bytes.data(), bytes.size()) : nullptr;
        if (!b) {
            m.error = kRgOutOfMemory;
            return false;
        }
        *block = b;
        *size = uint32_t(bytes.size());
        return true;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FillPSDResourceManagerFromByteArray(RGPsdResources manager, const void* data,
                                                                  uint32_t size, uint32_t flags)
{
    return WithManager(
        "rg6_FillPSDResourceManagerFromByteArray", manager,
        [&](Frame&, PsdResourceManager& m) {
            return m.FillFromByteArray(static_cast<const uint8_t*>(data), size, flags);
        },
        FrameMode::NoClear);
}

RG_EXPORT RGBOOL RG_CALL _rg6_FillPSDResourceManagerFromSource(RGPsdResources manager, RGManager source,
                                                               uint32_t page, uint32_t flags)
{
    return RunExportBool("rg6_FillPSDResourceManagerFromSource", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        PsdResourceManager* m = Manager(manager);
        if (!f.Check(m != nullptr, kRgBadParameter)) return;
        m->FillFromSource(src, page, flags);
        f.code = m->error;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ExaminePhotoshopResources(const void* data, uint32_t size, uint32_t mode)
{
    return RunExportBool("rg6_ExaminePhotoshopResources", [&](Frame& f) {
        if (!f.Require(data)) return;
        PsdResourceManager m;
        if (!m.ParseBlock(static_cast<const uint8_t*>(data), size, 0, nullptr)) {
            f.code = m.error;
            return;
        }
        if (mode == 0) f.code = m.list.empty() ? kRgPsdResourceBlock : 0;
        else if (mode == 1) f.code = m.FindResource(kPsdResourceIptc) ? 0 : kRgBadParameter;
        else f.code = kRgBadParameter;
    });
}

// ---- The thread's PSD output resource block ----

RG_EXPORT void RG_CALL _rg6_SetPSDOutputResourceBlock(const void* data, uint32_t size)
{
    RunExport<void>("rg6_SetPSDOutputResourceBlock", [&](Frame& f) {
        RGArray<unsigned char>& b = f.state.psdOutputResourceBlock;
        if (!data || size == 0) {
            b.Free();
            return;
        }
        // A failed copy leaves the block empty without an error.
        if (!b.Assign(static_cast<const unsigned char*>(data), size)) b.Free();
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_CopyPSDWithNewResources(RGManager source, RGManager dest, uint32_t flags)
{
    return RunExportBool("rg6_CopyPSDWithNewResources", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return;
        CopyPSDWithNewResourcesImpl(&f.code, src, dst, flags);
    });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_GetPSDThumbnail(RGManager source, RGPsdThumbnail* record, uint32_t flags)
{
    static_assert(sizeof(RGPsdThumbnail) == sizeof(PsdThumbnailInfo), "one thumbnail record");
    return RunExport<RGHGLOBAL>("rg6_GetPSDThumbnail", [&](Frame& f) -> RGHGLOBAL {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // The thumbnail is a global block whatever allocator the thread has set.
        RGReadAllocCallback saved = f.state.readAlloc;
        f.state.readAlloc = nullptr;
        PsdOperation op;
        void* b = GetPSDThumbnailImpl(op, src, reinterpret_cast<PsdThumbnailInfo*>(record), flags);
        f.state.readAlloc = saved;
        f.code = op.code;
        return b;
    });
}

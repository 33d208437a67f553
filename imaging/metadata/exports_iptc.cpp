// Exports of the IPTC reader and writer.
#include <new>

#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "metadata/iptc.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {
// Returns null for a handle not listed as an IPTC reader and records nothing itself. Each export
// must test the result and set kRgBadParameter, usually in one Check together with its output
// pointers.
CRGIPTCMain* Reader(const void* h) { return LookupHandle<CRGIPTCMain>(HandleKind::IptcReader, h); }
IptcWriter* Writer(const void* h) { return LookupHandle<IptcWriter>(HandleKind::IptcWriter, h); }

// A filled reader, listed; null (and freed) when filling or listing fails.
RGIptcReader Listed(Frame& f, CRGIPTCMain* r, bool filled)
{
    // Copied before the delete below, which takes the error field with it. After a successful fill
    // the code stays unless listing changes it.
    f.code = r->error;
    if (!filled) {
        delete r;
        return nullptr;
    }
    return ListNewHandle(f.code, HandleKind::IptcReader, r, [](CRGIPTCMain* x) { delete x; });
}
}  // namespace

// The reader is allocated only once the source has resolved. InitFromSource runs as an argument of
// Listed, so it has finished by the time Listed reads the reader's error and decides whether to
// keep or free the object.
RG_EXPORT RGIptcReader RG_CALL _rg6_IPTCInitialize(RGManager source, uint32_t page, uint32_t flags)
{
    return RunExport<RGIptcReader>("rg6_IPTCInitialize", [&](Frame& f) -> RGIptcReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        auto* r = new CRGIPTCMain();
        return Listed(f, r, r->InitFromSource(src, page, flags));
    });
}

// Only null data is refused here; the size, zero included, is left for InitFromByteArray to judge.
RG_EXPORT RGIptcReader RG_CALL _rg6_IPTCInitializeFromByteArray(const void* data, uint32_t size, uint32_t flags)
{
    return RunExport<RGIptcReader>("rg6_IPTCInitializeFromByteArray", [&](Frame& f) -> RGIptcReader {
        if (!f.Require(data)) return nullptr;
        auto* r = new CRGIPTCMain();
        return Listed(f, r, r->InitFromByteArray(static_cast<const uint8_t*>(data), size, flags));
    });
}

// The handle leaves the registry before the object is deleted, so releasing it twice fails on the
// second call without touching freed memory. The body returns nothing and reports only through the
// frame's code.
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCRelease(RGIptcReader reader)
{
    return RunExportBool("rg6_IPTCRelease", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::IptcReader, reader), kRgBadParameter)) return;
        delete static_cast<CRGIPTCMain*>(reader);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_IPTCGetTag(RGIptcReader reader, uint32_t record, uint32_t dataset, uint32_t index,
                                         RGHGLOBAL* data, uint32_t* size)
{
    return RunExport<RGBOOL>("rg6_IPTCGetTag", [&](Frame& f) -> RGBOOL {
        CRGIPTCMain* r = Reader(reader);
        // One check covers the handle and both output pointers. If any is missing the code is the
        // same, and the outputs are not cleared.
        if (!f.Check(r && data && size, kRgBadParameter)) return 0;
        *data = nullptr;
        *size = 0;
        // TRUE whether or not the dataset is there: the code says which.
        r->GetDataset(record, dataset, index, data, size);
        f.code = r->error;
        return 1;
    });
}

// Like the single tag query, this returns 1 once the arguments are good, even if GetTagList
// failed. Callers have to look at the code, which comes from the reader, or at text, which was
// cleared beforehand.
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCGetTagList(RGIptcReader reader, RGHGLOBAL* text, uint32_t* size, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_IPTCGetTagList", [&](Frame& f) -> RGBOOL {
        CRGIPTCMain* r = Reader(reader);
        if (!f.Check(r && text && size, kRgBadParameter)) return 0;
        *text = nullptr;
        *size = 0;
        r->GetTagList(flags, text, size);
        f.code = r->error;
        return 1;
    });
}

// ListNewHandle gets the deleter along with the new writer, so the object can be freed if it
// cannot be listed.
RG_EXPORT RGIptcWriter RG_CALL _rg6_IPTCWriteInit(void)
{
    return RunExport<RGIptcWriter>("rg6_IPTCWriteInit", [&](Frame& f) -> RGIptcWriter {
        return ListNewHandle(f.code, HandleKind::IptcWriter, new IptcWriter(), [](IptcWriter* w) { delete w; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteDestroy(RGIptcWriter writer)
{
    return RunExportBool("rg6_IPTCWriteDestroy", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::IptcWriter, writer), kRgBadParameter)) return;
        delete static_cast<IptcWriter*>(writer);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteAddTagData(RGIptcWriter writer, uint32_t record, uint32_t dataset,
                                                  const void* data, uint32_t size)
{
    return RunExportBool("rg6_IPTCWriteAddTagData", [&](Frame& f) {
        IptcWriter* w = Writer(writer);
        // Null data is accepted only with size 0, which describes a dataset without content.
        if (!f.Check(w != nullptr, kRgBadParameter) || !f.Check(data || size == 0, kRgBadParameter)) return;
        // IPTC record and dataset numbers are one byte each in the stream, so higher bits are cut
        // off: 0x102 is stored as 2.
        w->AddDataset(record & 0xFF, dataset & 0xFF, data, size);
        f.code = w->error;
    });
}

// A false result from RemoveDataset comes back as 0 without a code being set here, so 0 with code
// 0 differs from a bad handle, which records kRgBadParameter.
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteRemoveTag(RGIptcWriter writer, uint32_t record, uint32_t dataset)
{
    return RunExport<RGBOOL>("rg6_IPTCWriteRemoveTag", [&](Frame& f) -> RGBOOL {
        IptcWriter* w = Writer(writer);
        if (!f.Check(w != nullptr, kRgBadParameter)) return 0;
        return w->RemoveDataset(record, dataset) ? 1 : 0;
    });
}

// The outputs are not cleared here as they are in the reader queries; after a failure they hold
// whatever Export left in them.
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCExport(RGIptcWriter writer, RGHGLOBAL* block, uint32_t* size, uint32_t flags)
{
    return RunExportBool("rg6_IPTCExport", [&](Frame& f) {
        IptcWriter* w = Writer(writer);
        if (!f.Check(w && block && size, kRgBadParameter)) return;
        w->Export(flags, block, size);
        f.code = w->error;
    });
}

// Both handles are looked up before the single check, so nothing is copied unless both are good.
// The code reported is the reader's error.
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCCopyTagsFromInputToOutput(RGIptcWriter writer, RGIptcReader reader)
{
    return RunExportBool("rg6_IPTCCopyTagsFromInputToOutput", [&](Frame& f) {
        IptcWriter* w = Writer(writer);
        CRGIPTCMain* r = Reader(reader);
        if (!f.Check(w && r, kRgBadParameter)) return;
        CopyIptcToWriter(*r, *w);
        f.code = r->error;
    });
}

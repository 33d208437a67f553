// EXIF exports: readers from a source or bytes, their queries, writers and the
// EXIF block they produce.
#include <cstring>
#include <memory>
#include <string>

#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "metadata/exif.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {

// Exceptions out of readers, writers and tags are recorded as 17 here,
// memory exhaustion included.
template <class R, class Body>
R ExifExport(const char* name, Body&& body, FrameMode mode = FrameMode::Record)
{
    // The inner try turns an exception into a code and an empty R, null or 0, before RunExport
    // could see it. A code the body had set before throwing is overwritten.
    return RunExport<R>(name, [&](Frame& f) -> R {
        try {
            return body(f);
        } catch (...) {
            f.code = kRgOperationFailed;
            return R{};
        }
    }, mode);
}

// Readers and writers are handed out only once listed; a null handle, or one
// the registry does not know (stale, made up, or of the other kind), records 5.
CRGEXIFReader* Reader(Frame& f, RGExifReader r)
{
    if (!f.Require(r)) return nullptr;
    // The kind is part of the lookup, so the cast to CRGEXIFReader happens only for handles listed
    // as readers.
    auto* p = LookupHandle<CRGEXIFReader>(HandleKind::ExifReader, r);
    if (!p) f.code = kRgBadParameter;
    return p;
}

// Same contract as Reader for the writer kind. On null the code is already recorded, so callers
// just return.
CRGEXIFWriter* Writer(Frame& f, RGExifWriter w)
{
    if (!f.Require(w)) return nullptr;
    auto* p = LookupHandle<CRGEXIFWriter>(HandleKind::ExifWriter, w);
    if (!p) f.code = kRgBadParameter;
    return p;
}

// A loaded reader becomes the caller's handle; a reader that cannot be listed is
// dropped with code 1.
RGExifReader HandOut(Frame& f, std::unique_ptr<CRGEXIFReader>& r, bool ok)
{
    // The reader's code is copied on success too, so a handle can come back together with a
    // nonzero code. It has to be read here, because a failed reader is destroyed when the caller's
    // unique_ptr goes out of scope.
    f.code = r->error;
    if (!ok) return nullptr;
    // Ownership is given up only after listing succeeds; until the release below, the unique_ptr
    // still frees the reader.
    if (!RegisterHandle(HandleKind::ExifReader, r.get())) {
        f.code = kRgOutOfMemory;
        return nullptr;
    }
    return r.release();
}

// A text as a global block with its zero byte.
bool TextBlock(Frame& f, const std::string& text, RGHGLOBAL* block, uint32_t* length)
{
    // The length reported leaves out the zero byte: "abc" takes a 4-byte block with length 3. An
    // empty text still yields a 1-byte block, so success never comes with a null pointer. On
    // failure the outputs are not touched, which is why callers clear them first.
    void* b = plat::GlobalAllocZeroed(uint64_t(text.size()) + 1);
    if (!b) {
        f.code = kRgOutOfMemory;
        return false;
    }
    std::memcpy(b, text.c_str(), text.size() + 1);
    *block = b;
    *length = static_cast<uint32_t>(text.size());
    return true;
}

}  // namespace

// The source is resolved before a reader is allocated, and LookupManager records the code when
// that fails. Only the low 16 bits of page reach Read. HandOut then decides between listing and
// dropping the reader.
RG_EXPORT RGExifReader RG_CALL _rg6_EXIFCreateReader(RGManager source, uint32_t page, uint32_t flags)
{
    return ExifExport<RGExifReader>("rg6_EXIFCreateReader", [&](Frame& f) -> RGExifReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        std::unique_ptr<CRGEXIFReader> r(new (std::nothrow) CRGEXIFReader);
        if (!r) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        const bool ok = r->Read(src, flags, static_cast<uint16_t>(page));
        return HandOut(f, r, ok);
    }, FrameMode::NoClear);
}

// Only a null block is refused here. A zero or too short size goes through to ReadFromBytes, whose
// result and error code HandOut passes on.
RG_EXPORT RGExifReader RG_CALL _rg6_EXIFCreateReaderFromByteArray(const void* block, uint32_t size, uint32_t flags)
{
    return ExifExport<RGExifReader>("rg6_EXIFCreateReaderFromByteArray", [&](Frame& f) -> RGExifReader {
        if (!f.Require(block)) return nullptr;
        std::unique_ptr<CRGEXIFReader> r(new (std::nothrow) CRGEXIFReader);
        if (!r) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        const bool ok = r->ReadFromBytes(static_cast<const uint8_t*>(block), size, flags);
        return HandOut(f, r, ok);
    }, FrameMode::NoClear);
}

// Destroying null succeeds, unlike in the writer's counterpart. RunExport is used directly because
// an exception from the delete is recorded here as kRgBadParameter, not as the code ExifExport
// would set.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyReader(RGExifReader reader)
{
    return RunExport<RGBOOL>("rg6_EXIFDestroyReader", [&](Frame& f) -> RGBOOL {
        if (!reader) return 1;
        // Taken off the list first: an unknown handle frees nothing.
        if (!f.Check(ReleaseHandle(HandleKind::ExifReader, reader), kRgBadParameter)) return 0;
        try {
            delete static_cast<CRGEXIFReader*>(reader);
        } catch (...) {
            f.code = kRgBadParameter;
            return 0;
        }
        return 1;
    });
}

// The outputs are cleared before the handle is looked up, so a bad reader leaves them null and 0.
// Bit 0x400 of mask travels inside mask and also as a separate flag to FindTag. The returned block
// passes to the caller.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetString(RGExifReader reader, uint32_t tag, uint32_t mask, RGHGLOBAL* text,
                                            uint32_t* length)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetString", [&](Frame& f) -> RGBOOL {
        if (!f.Require(text) || !f.Require(length)) return 0;
        *text = nullptr;
        *length = 0;
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd) return 0;
        std::string value;
        if (!rd->FindTag(tag, mask, value, (mask & 0x400) != 0)) {
            f.code = rd->error;
            return 0;
        }
        return TextBlock(f, value, text, length) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagData(RGExifReader reader, uint32_t tag, uint32_t mask, uint32_t* fieldType,
                                             RGHGLOBAL* data, uint32_t* size)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagData", [&](Frame& f) -> RGBOOL {
        if (!f.Require(data) || !f.Require(size) || !f.Require(fieldType)) return 0;
        *data = nullptr;
        *size = 0;
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd) return 0;
        void* h = nullptr;
        // The block goes through a local, so data stays null unless the call succeeds. The type
        // and size are written directly, and fieldType is not reset beforehand, so neither should
        // be read after a failure.
        if (!rd->GetTagData(tag, mask, *fieldType, h, *size)) {
            f.code = rd->error;
            return 0;
        }
        *data = h;
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagList(RGExifReader reader, RGHGLOBAL* text, uint32_t* length, uint32_t flags)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagList", [&](Frame& f) -> RGBOOL {
        // Here the reader is checked first, so a bad handle leaves text and length as the caller
        // had them.
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd || !f.Require(text) || !f.Require(length)) return 0;
        *text = nullptr;
        *length = 0;
        std::string list;
        // No result is tested: an empty list counts as success and comes back as a 1-byte block
        // with length 0.
        rd->GetTagList(list, flags, (flags & 0x400) != 0);
        return TextBlock(f, list, text, length) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagListData(RGExifReader reader, RGHGLOBAL* data, uint32_t* count, uint32_t mask)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagListData", [&](Frame& f) -> RGBOOL {
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd || !f.Require(data) || !f.Require(count)) return 0;
        *data = nullptr;
        *count = 0;
        void* h = nullptr;
        // As in the tag data query, the block reaches the caller only on success, while count is
        // written in place.
        if (!rd->GetTagListData(h, *count, mask)) {
            f.code = rd->error;
            return 0;
        }
        *data = h;
        return 1;
    });
}

// The position is preset to 0xFFFFFFFF, since 0 could be mistaken for a real offset. The other two
// outputs are not preset and hold only what GetTagPos stores. The reader's code is copied on
// success as well as on failure.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagPos(RGExifReader reader, uint32_t tag, uint32_t mask, uint32_t* entryPos,
                                            uint32_t* headerOffset, uint32_t* flags)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagPos", [&](Frame& f) -> RGBOOL {
        if (!f.Require(entryPos) || !f.Require(headerOffset) || !f.Require(flags)) return 0;
        *entryPos = 0xFFFFFFFFu;
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd) return 0;
        const bool ok = rd->GetTagPos(tag, mask, *entryPos, *headerOffset, *flags);
        f.code = rd->error;
        return ok ? 1 : 0;
    });
}

namespace {

// Shared body of the thumbnail and user comment exports, which differ only in the tag. A return of
// 0 with code 0 means the reader holds no such data; a bad handle or null output also returns 0
// but records a code.
RGBOOL ReaderBlock(const char* name, RGExifReader reader, uint32_t tag, RGHGLOBAL* data, uint32_t* size)
{
    return ExifExport<RGBOOL>(name, [&](Frame& f) -> RGBOOL {
        if (!f.Require(data) || !f.Require(size)) return 0;
        *data = nullptr;
        *size = 0;
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd) return 0;
        void* h = nullptr;
        uint32_t n = 0;
        if (!rd->GetBinaryTag(tag, h, n)) return 0;  // none held: code 0
        *data = h;
        *size = n;
        return 1;
    });
}

}  // namespace

// Tag 514 is the thumbnail's length in IFD1, used here as the key for its bytes; CopyTags fetches
// the thumbnail under the same key.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetThumbnail(RGExifReader reader, RGHGLOBAL* data, uint32_t* size)
{
    return ReaderBlock("rg6_EXIFGetThumbnail", reader, 514, data, size);
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetUserComment(RGExifReader reader, RGHGLOBAL* data, uint32_t* size)
{
    return ReaderBlock("rg6_EXIFGetUserComment", reader, 37510, data, size);
}

RG_EXPORT RGExifWriter RG_CALL _rg6_EXIFCreateWriter(uint32_t flags)
{
    return ExifExport<RGExifWriter>("rg6_EXIFCreateWriter", [&](Frame& f) -> RGExifWriter {
        std::unique_ptr<CRGEXIFWriter> w(new (std::nothrow) CRGEXIFWriter(flags));
        // If the allocation failed, the registration is skipped; if the registration failed, the
        // unique_ptr frees the writer on return.
        if (!w || !RegisterHandle(HandleKind::ExifWriter, w.get())) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        return w.release();
    });
}

// Null is an error here. Taking the handle off the list before the delete means a second call with
// the same handle is refused instead of freeing the object twice.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyWriter(RGExifWriter writer)
{
    return ExifExport<RGBOOL>("rg6_EXIFDestroyWriter", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer)) return 0;
        if (!f.Check(ReleaseHandle(HandleKind::ExifWriter, writer), kRgBadParameter)) return 0;
        delete static_cast<CRGEXIFWriter*>(writer);
        return 1;
    });
}

// Both handles must resolve before anything is copied. After that the result is 1, and the code
// carries the writer's error.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFCopyTagsToWriter(RGExifWriter writer, RGExifReader reader)
{
    return ExifExport<RGBOOL>("rg6_EXIFCopyTagsToWriter", [&](Frame& f) -> RGBOOL {
        CRGEXIFWriter* wr = Writer(f, writer);
        if (!wr) return 0;
        CRGEXIFReader* rd = Reader(f, reader);
        if (!rd) return 0;
        wr->CopyTags(*rd);
        f.code = wr->error;
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFSetThumbnailInWriter(RGExifWriter writer, const void* data, uint32_t size)
{
    return ExifExport<RGBOOL>("rg6_EXIFSetThumbnailInWriter", [&](Frame& f) -> RGBOOL {
        CRGEXIFWriter* wr = Writer(f, writer);
        // These checks repeat those of SetThumbnail because its error field is not copied to the
        // frame: what is wrong with the arguments has to be recorded here.
        if (!wr || !f.Require(data) || !f.Check(size != 0, kRgBadParameter)) return 0;
        return wr->SetThumbnail(data, size) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriteTags(RGExifWriter writer, RGHGLOBAL* block, uint32_t* size)
{
    return ExifExport<RGBOOL>("rg6_EXIFWriteTags", [&](Frame& f) -> RGBOOL {
        CRGEXIFWriter* wr = Writer(f, writer);
        if (!wr || !f.Require(block) || !f.Require(size)) return 0;
        *block = nullptr;
        *size = 0;
        // Stays null if WriteTags fails before allocating, for instance when IFD0 or the Exif list
        // is empty.
        void* h = nullptr;
        // Always little-endian; a block allocated before a failure is still the caller's.
        const bool ok = wr->WriteTags(h, *size, 0);
        *block = h;
        f.code = wr->error;
        return ok ? 1 : 0;
    });
}

// Null data is deliberately let through, because AddTag takes it as a request to remove the tag.
// The writer's code is copied either way, and AddTag clears it on entry, so a success reports 0.
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriterAddTag(RGExifWriter writer, uint32_t tag, uint32_t fieldType, uint32_t count,
                                               const void* data, uint32_t ifd, uint32_t reserved)
{
    return ExifExport<RGBOOL>("rg6_EXIFWriterAddTag", [&](Frame& f) -> RGBOOL {
        CRGEXIFWriter* wr = Writer(f, writer);
        if (!wr) return 0;
        const bool ok = wr->AddTag(tag, fieldType, count, data, ifd, reserved);
        f.code = wr->error;
        return ok ? 1 : 0;
    });
}

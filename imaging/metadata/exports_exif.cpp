// EXIF exports: readers from a source or bytes, their queries, writers and the
// EXIF block they produce.
#include <cstring>
#include <memory>
#include <string>

#include "core/frame.h"
#include "core/io.h"
#include "metadata/exif.h"
#include "metadata/rastergem_metadata.h"

using namespace Rastergem;

namespace {

// Exceptions out of readers, writers and tags are recorded as 17 here,
// memory exhaustion included.
template <class R, class Body>
R ExifExport(const char* name, Body&& body, FrameMode mode = FrameMode::Record)
{
    return RunExport<R>(name, [&](Frame& f) -> R {
        try {
            return body(f);
        } catch (...) {
            f.code = kRgOperationFailed;
            return R{};
        }
    }, mode);
}

CRGEXIFReader* AsReader(RGExifReader r) { return static_cast<CRGEXIFReader*>(r); }
CRGEXIFWriter* AsWriter(RGExifWriter w) { return static_cast<CRGEXIFWriter*>(w); }

// A text as a global block with its zero byte.
bool TextBlock(Frame& f, const std::string& text, RGHGLOBAL* block, uint32_t* length)
{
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
        f.code = r->error;
        return ok ? r.release() : nullptr;
    }, FrameMode::NoClear);
}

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
        f.code = r->error;
        return ok ? r.release() : nullptr;
    }, FrameMode::NoClear);
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyReader(RGExifReader reader)
{
    return RunExport<RGBOOL>("rg6_EXIFDestroyReader", [&](Frame& f) -> RGBOOL {
        try {
            delete AsReader(reader);
        } catch (...) {
            f.code = kRgBadParameter;
            return 0;
        }
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetString(RGExifReader reader, uint32_t tag, uint32_t mask, RGHGLOBAL* text,
                                            uint32_t* length)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetString", [&](Frame& f) -> RGBOOL {
        if (!f.Require(text) || !f.Require(length)) return 0;
        *text = nullptr;
        *length = 0;
        if (!f.Require(reader)) return 0;
        std::string value;
        if (!AsReader(reader)->FindTag(tag, mask, value, (mask & 0x400) != 0)) {
            f.code = AsReader(reader)->error;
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
        if (!f.Require(reader)) return 0;
        void* h = nullptr;
        if (!AsReader(reader)->GetTagData(tag, mask, *fieldType, h, *size)) {
            f.code = AsReader(reader)->error;
            return 0;
        }
        *data = h;
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagList(RGExifReader reader, RGHGLOBAL* text, uint32_t* length, uint32_t flags)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagList", [&](Frame& f) -> RGBOOL {
        if (!f.Require(reader) || !f.Require(text) || !f.Require(length)) return 0;
        *text = nullptr;
        *length = 0;
        std::string list;
        AsReader(reader)->GetTagList(list, flags, (flags & 0x400) != 0);
        return TextBlock(f, list, text, length) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagListData(RGExifReader reader, RGHGLOBAL* data, uint32_t* count, uint32_t mask)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagListData", [&](Frame& f) -> RGBOOL {
        if (!f.Require(reader) || !f.Require(data) || !f.Require(count)) return 0;
        *data = nullptr;
        *count = 0;
        void* h = nullptr;
        if (!AsReader(reader)->GetTagListData(h, *count, mask)) {
            f.code = AsReader(reader)->error;
            return 0;
        }
        *data = h;
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagPos(RGExifReader reader, uint32_t tag, uint32_t mask, uint32_t* entryPos,
                                            uint32_t* headerOffset, uint32_t* flags)
{
    return ExifExport<RGBOOL>("rg6_EXIFGetTagPos", [&](Frame& f) -> RGBOOL {
        if (!f.Require(entryPos) || !f.Require(headerOffset) || !f.Require(flags)) return 0;
        *entryPos = 0xFFFFFFFFu;
        if (!f.Require(reader)) return 0;
        const bool ok = AsReader(reader)->GetTagPos(tag, mask, *entryPos, *headerOffset, *flags);
        f.code = AsReader(reader)->error;
        return ok ? 1 : 0;
    });
}

namespace {

RGBOOL ReaderBlock(const char* name, RGExifReader reader, uint32_t tag, RGHGLOBAL* data, uint32_t* size)
{
    return ExifExport<RGBOOL>(name, [&](Frame& f) -> RGBOOL {
        if (!f.Require(data) || !f.Require(size)) return 0;
        *data = nullptr;
        *size = 0;
        if (!f.Require(reader)) return 0;
        void* h = nullptr;
        uint32_t n = 0;
        if (!AsReader(reader)->GetBinaryTag(tag, h, n)) return 0;  // none held: code 0
        *data = h;
        *size = n;
        return 1;
    });
}

}  // namespace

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
        auto* w = new (std::nothrow) CRGEXIFWriter(flags);
        if (!w) f.code = kRgOutOfMemory;
        return w;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyWriter(RGExifWriter writer)
{
    return ExifExport<RGBOOL>("rg6_EXIFDestroyWriter", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer)) return 0;
        delete AsWriter(writer);
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFCopyTagsToWriter(RGExifWriter writer, RGExifReader reader)
{
    return ExifExport<RGBOOL>("rg6_EXIFCopyTagsToWriter", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer) || !f.Require(reader)) return 0;
        AsWriter(writer)->CopyTags(*AsReader(reader));
        f.code = AsWriter(writer)->error;
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFSetThumbnailInWriter(RGExifWriter writer, const void* data, uint32_t size)
{
    return ExifExport<RGBOOL>("rg6_EXIFSetThumbnailInWriter", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer) || !f.Require(data) || !f.Check(size != 0, kRgBadParameter)) return 0;
        return AsWriter(writer)->SetThumbnail(data, size) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriteTags(RGExifWriter writer, RGHGLOBAL* block, uint32_t* size)
{
    return ExifExport<RGBOOL>("rg6_EXIFWriteTags", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer) || !f.Require(block) || !f.Require(size)) return 0;
        *block = nullptr;
        *size = 0;
        void* h = nullptr;
        // Always little-endian; a block allocated before a failure is still the caller's.
        const bool ok = AsWriter(writer)->WriteTags(h, *size, 0);
        *block = h;
        f.code = AsWriter(writer)->error;
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriterAddTag(RGExifWriter writer, uint32_t tag, uint32_t fieldType, uint32_t count,
                                               const void* data, uint32_t ifd, uint32_t reserved)
{
    return ExifExport<RGBOOL>("rg6_EXIFWriterAddTag", [&](Frame& f) -> RGBOOL {
        if (!f.Require(writer)) return 0;
        const bool ok = AsWriter(writer)->AddTag(tag, fieldType, count, data, ifd, reserved);
        f.code = AsWriter(writer)->error;
        return ok ? 1 : 0;
    });
}

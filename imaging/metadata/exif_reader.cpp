// The EXIF reader: loads the EXIF block of a JPEG (APP1), a bare block or a
// block in memory into tag lists, and answers lookups on them.
#include <cstdio>
#include <cstring>

#include "core/filetype_manager.h"
#include "core/io.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "formats/jpeg/jpeg_markers.h"
#include "formats/tiff/tiff_exif.h"
#include "metadata/exif.h"

namespace Rastergem {

using CRGEXIFData::CEXIFTagBase;

// Releases the two blocks this object owns. Pointers and sizes are reset together, so GetBinaryTag
// reports "none" afterwards and a second call cannot release a block twice. Handles given out
// earlier by GetBinaryTag become invalid here.
void CRGEXIFReader::FreeBlocks()
{
    plat::GlobalFreeBlock(thumbnail);
    plat::GlobalFreeBlock(userComment);
    thumbnail = userComment = nullptr;
    thumbnailSize = userCommentSize = 0;
}

void CRGEXIFReader::Clear()
{
    ifd0.clear();
    exif.clear();
    interop.clear();
    ifd1.clear();
    gps.clear();
    maker.clear();
    FreeBlocks();
    // -1 stands for "no wanted tag"; ParseBlock passes the value to the parser only when it
    // differs.
    wantedTag = -1;
}

// Finds the EXIF data in one of three ways (bare block, JPEG marker, TIFF directory) and fills the
// lists. A true result can still come with a nonzero error, because ParseBlock reports a missing
// thumbnail or comment that way.
bool CRGEXIFReader::Read(CRGIO* source, uint32_t flags, uint16_t page)
{
    error = 0;
    FreeBlocks();
    if (!source) {
        error = kRgBadParameter;
        return false;
    }
    bool ok = false;
    if (flags & kExifReadBareBlock) {
        uint32_t size = 0;
        // An empty source counts as a read failure, so the parser is not called with size 0 from
        // here.
        if (!source->Rewind() || !source->GetSize(size) || size == 0) {
            error = kRgReadFailure;
            return false;
        }
        RGArray<unsigned char> buffer;
        buffer.SetSize(size);
        if (!buffer.Data()) {
            error = kRgOutOfMemory;
            return false;
        }
        if (!source->ReadExact(buffer.Data(), size)) {
            error = kRgReadFailure;
            return false;
        }
        ok = ParseBlock(buffer.Data(), size, flags);
    } else {
        // The type is guessed from the start of the source.
        if (!source->Rewind()) {
            error = kRgReadFailure;
            return false;
        }
        ManagerFileTypeSource typeSource(*source);
        uint32_t typeCode = 0;
        const uint32_t type = GuessFileTypeImpl(typeCode, typeSource);
        switch (type) {
        case kFtJpeg: {
            // Rewound again because the type guess may have moved the read position.
            if (!source->Rewind()) {
                error = kRgReadFailure;
                return false;
            }
            JpegSettings markers;
            uint32_t code = 0;
            if (!ReadJPGMarkersImpl(code, source, markers, 0)) {
                error = code;
                return false;
            }
            uint32_t last = 0;
            // A JPEG can hold several APP1 (0xE1) segments, and some carry other data such as XMP.
            // A segment that fails to parse is therefore skipped, and the first one that parses
            // ends the search.
            for (const CFileDataTag* m : markers.inputMarkers) {
                if (m->code != 0xE1 || m->data.Empty()) continue;
                if (ParseBlock(m->data.Data(), static_cast<uint32_t>(m->data.Count()), flags)) {
                    ok = true;
                    break;
                }
                last = error;
            }
            // Reports the error of the last segment that failed. With no usable APP1 segment last
            // is still 0, so Read returns false with error 0.
            if (!ok) error = last;
            break;
        }
        case kFtTiff:
            if (!source->Rewind()) {
                error = kRgReadFailure;
                return false;
            }
            // Only this branch uses page.
            ok = ReadTIFFExifTags(*this, source, page);
            break;
        case kFtUnknown: error = typeCode; return false;
        default: error = kRgBadParameter; return false;
        }
    }
    // Also reached when parsing failed, since only the early returns above skip it. The maker list
    // is not part of the counts.
    char line[160];
    std::snprintf(line, sizeof line, "EXIF Tags: %d, Interop: %d, IFD1: %d, exifIFD:%d, GPS: %d\n", int(ifd0.size()),
                  int(interop.size()), int(ifd1.size()), int(exif.size()), int(gps.size()));
    DebugBreakHook(1, line);
    return ok;
}

// Takes a bare EXIF block and makes no guess at the file type. Old thumbnail and comment blocks go
// first, so a failed parse leaves none from an earlier read.
bool CRGEXIFReader::ReadFromBytes(const uint8_t* block, uint32_t size, uint32_t flags)
{
    error = 0;
    FreeBlocks();
    return ParseBlock(block, size, flags);
}

// Runs the parser directly on this object's six lists, then takes over the optional blocks. When
// the parse fails, bigEndian and both blocks keep their earlier values.
bool CRGEXIFReader::ParseBlock(const uint8_t* block, uint32_t size, uint32_t flags)
{
    error = 0;
    CRGRawEXIFParse parser(ifd0, exif, interop, ifd1, gps, maker);
    if (wantedTag != -1) parser.wantedTag = wantedTag;
    if (!parser.Parse(block, size, (flags & kExifReadMakerNote) != 0)) {
        error = parser.error;
        return false;
    }
    bigEndian = parser.bigEndian;
    if (flags & kExifReadThumbnail) {
        void* h = nullptr;
        uint32_t n = 0;
        if (parser.GetThumbnail(h, n) == 0) {
            // The parser's block now belongs to this object, so the one held before is released
            // first or it would leak.
            plat::GlobalFreeBlock(thumbnail);
            thumbnail = h;
            thumbnailSize = n;
        } else {
            error = kRgExif65;
        }
    }
    if (flags & kExifReadUserComment) {
        void* h = nullptr;
        uint32_t n = 0;
        if (parser.GetUserComment(h, n) == 0) {
            plat::GlobalFreeBlock(userComment);
            userComment = h;
            userCommentSize = n;
        } else {
            // The parse still succeeds without the block. If thumbnail and comment are both
            // requested and both fail, this code replaces the thumbnail's.
            error = kRgExif83;
        }
    }
    return true;
}

// Bit i of mask selects lists[i]: 1 ifd0, 2 exif, 4 interop, 8 ifd1, 16 gps, 32 maker. The first
// match in that order wins, so with mask 9 a tag present in both ifd0 and ifd1 comes from ifd0.
// The list keeps ownership of the result.
CEXIFTagBase* CRGEXIFReader::Lookup(uint32_t tagId, uint32_t mask)
{
    const EXIFTagList* lists[6] = {&ifd0, &exif, &interop, &ifd1, &gps, &maker};
    for (int i = 0; i < 6; ++i) {
        if (!(mask & (1u << i))) continue;
        if (CEXIFTagBase* t = FindTagInList(*lists[i], tagId)) return t;
    }
    error = kRgExifTagMissing;
    return nullptr;
}

bool CRGEXIFReader::FindTag(uint32_t tagId, uint32_t mask, std::string& out, bool decimal)
{
    error = 0;
    out.clear();
    CEXIFTagBase* t = Lookup(tagId, mask);
    if (!t) return false;
    t->GetText(out, decimal);
    return true;
}

bool CRGEXIFReader::GetTagData(uint32_t tagId, uint32_t mask, uint32_t& fieldType, void*& handle, uint32_t& size)
{
    error = 0;
    CEXIFTagBase* t = Lookup(tagId, mask);
    if (!t) return false;
    // GetData leaves handle alone when the tag has no bytes, so the caller should set it to null
    // beforehand.
    t->GetData(handle, size);
    fieldType = t->fieldType;
    return true;
}

bool CRGEXIFReader::GetTagPos(uint32_t tagId, uint32_t mask, uint32_t& entryPos, uint32_t& headerOffset,
                              uint32_t& flags)
{
    error = 0;
    // All ones means "no position". A tag that was found but still has the default entryPosition
    // of -1 yields the same value.
    entryPos = 0xFFFFFFFFu;
    headerOffset = 0xFFFFFFFFu;
    flags = 0;
    CEXIFTagBase* t = Lookup(tagId, mask);
    if (!t) return false;
    entryPos = static_cast<uint32_t>(t->entryPosition);
    headerOffset = t->headerOffset;
    // Bit 0 is set for a tag from a TIFF and bit 1 for big-endian data, so 3 means both.
    flags = (t->fromTiff ? 1u : 0u) | (t->bigEndian ? 2u : 0u);
    return true;
}

// The low six bits of flags select lists as in Lookup. 0x100 gives short lines of name and full
// text, and 0x200 adds the field type to the long form. For example, tag 0x0112 of type 3 with one
// value 1 becomes "0x0112, 3, 1, name, 1".
bool CRGEXIFReader::GetTagList(std::string& out, uint32_t flags, bool decimal)
{
    error = 0;
    out.clear();
    const EXIFTagList* lists[6] = {&ifd0, &exif, &interop, &ifd1, &gps, &maker};
    std::string text;
    char buf[32];
    for (int i = 0; i < 6; ++i) {
        if (!(flags & (1u << i))) continue;
        for (const auto& t : *lists[i]) {
            if (!t) continue;
            t->GetText(text, decimal);
            if (flags & 0x100) {
                out += t->name + ", " + text + "\n";
                continue;
            }
            std::snprintf(buf, sizeof buf, "0x%04X, ", unsigned(t->tagId));
            out += buf;
            if (flags & 0x200) out += std::to_string(unsigned(t->fieldType)) + ", ";
            out += std::to_string(int32_t(t->count)) + ", " + t->name + ", ";
            // Only the long form shortens: 101 characters become the first 100 plus "...".
            if (text.size() > 100) out += text.substr(0, 100) + "...";
            else out += text;
            out += "\n";
        }
    }
    return true;
}

bool CRGEXIFReader::GetTagListData(void*& handle, uint32_t& count, uint32_t mask)
{
    error = 0;
    handle = nullptr;
    count = 0;
    const EXIFTagList* lists[6] = {&ifd0, &exif, &interop, &ifd1, &gps, &maker};
    uint64_t n = 0;
    for (int i = 0; i < 6; ++i)
        if (mask & (1u << i)) n += lists[i]->size();
    if (n == 0) return true;  // nothing selected: no block, count 0
    // One 8-byte record per list slot: tag id (2 bytes), list bit (1), field type (1), count (4),
    // with numbers in host byte order. Three tags take 24 bytes. The block is not kept here, so
    // the caller must release it.
    auto* records = static_cast<uint8_t*>(plat::GlobalAllocZeroed(n * 8));
    if (!records) {
        error = kRgOutOfMemory;
        return false;
    }
    uint8_t* r = records;
    for (int i = 0; i < 6; ++i) {
        if (!(mask & (1u << i))) continue;
        for (const auto& t : *lists[i]) {
            // Null slots were counted in n, so they get a record too, with only the list bit set.
            const uint16_t id = t ? t->tagId : 0;
            const uint32_t cnt = t ? t->count : 0;
            std::memcpy(r, &id, 2);
            r[2] = uint8_t(1u << i);
            r[3] = t ? uint8_t(t->fieldType) : 0;
            std::memcpy(r + 4, &cnt, 4);
            r += 8;
        }
    }
    handle = records;
    count = static_cast<uint32_t>(n);
    return true;
}

// Serves just the two blocks taken over in ParseBlock, by tag id 514 or 37510. The handle is not a
// copy: this object still owns it, and the caller must neither free it nor use it after the next
// read or Clear. A block that was not loaded gives false with error 0.
bool CRGEXIFReader::GetBinaryTag(uint32_t tagId, void*& handle, uint32_t& size)
{
    error = 0;
    if (tagId == 514) {
        handle = thumbnail;
        size = thumbnailSize;
        return thumbnail != nullptr;
    }
    if (tagId == 37510) {
        handle = userComment;
        size = userCommentSize;
        return userComment != nullptr;
    }
    error = kRgExifTagMissing;
    return false;
}

}  // namespace Rastergem

// TIFF tag services of the metadata subsystem: one tag as a VARIANT, counted
// binary payloads, and the page's IFD and EXIF IFD entries into an EXIF reader.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"
#include "formats/tiff/tiff_exif.h"
#include "formats/tiff/tiff_variant.h"
#include "metadata/exif.h"

namespace Rastergem {

namespace {

// Returns false in every case, so a caller can store the error code and leave in a single return
// statement.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Closes the page on every way out of a function. What libtiff hands out belongs to the open TIFF,
// so payload pointers are good only while the guard lives, and the functions below copy the data
// before they return.
struct PageGuard {
    TIFFPageReader* r;
    ~PageGuard() { CloseTIFFPage(r); }
};

// The counted payload of a tag that libtiff hands out as (count, pointer).
bool GetPayload(uint32_t& code, TIFF* tif, uint32_t tag, const uint8_t*& data, uint64_t& bytes)
{
    const TIFFField* f = TIFFFindField(tif, tag, TIFF_ANY);
    // Only counted fields come as (count, pointer); anything else is not a payload.
    if (!f || !TIFFFieldPassCount(f)) return Fail(code, kRgTiffTag);
    // libtiff writes the count through a pointer whose width depends on the field: 32 bits for
    // TIFF_VARIABLE2, 16 bits otherwise. The variable passed must match, since the variadic call
    // cannot check it.
    const int readCount = TIFFFieldReadCount(f);
    void* p = nullptr;
    uint64_t count = 0;
    if (readCount == TIFF_VARIABLE2) {
        uint32_t n = 0;
        if (TIFFGetField(tif, tag, &n, &p) != 1) return Fail(code, kRgTiffTag);
        count = n;
    } else {
        uint16_t n = 0;
        if (TIFFGetField(tif, tag, &n, &p) != 1) return Fail(code, kRgTiffTag);
        count = n;
    }
    // A tag that is present but empty gets a different code from one that is absent or not
    // counted.
    if (count == 0) return Fail(code, kRgOperationFailed);
    data = static_cast<const uint8_t*>(p);
    // The count is in items, not bytes: 3 SHORT values give 3 * 2 = 6 bytes. A data type to which
    // libtiff gives width 0 is taken as one byte per item.
    bytes = count * uint64_t(TIFFDataWidth(TIFFFieldDataType(f)) ? TIFFDataWidth(TIFFFieldDataType(f)) : 1);
    if (!data) return Fail(code, kRgTiffTag);
    return true;
}

}  // namespace

bool ReadTIFFBinaryTag(uint32_t& code, CRGIO* source, uint32_t tag, uint32_t page, RGArray<unsigned char>& out)
{
    // Emptied before anything can fail, so a failed open or lookup leaves no bytes of an earlier
    // read behind.
    out.Free();
    PageGuard g{OpenTIFFPage(code, source, page, 0)};
    if (!g.r) return false;
    const uint8_t* data = nullptr;
    uint64_t bytes = 0;
    if (!GetPayload(code, g.r->tif, tag, data, bytes)) return false;
    if (!out.Assign(data, bytes)) return Fail(code, kRgOutOfMemory);
    // The call gets the copy, not libtiff's own buffer, and must come after the copy is made.
    if (tag == 33723) RestoreIptcTagBytes(g.r->tif, out.Data(), out.Count());
    return true;
}

// As ReadTIFFBinaryTag, but the bytes go into a global block that passes to the caller. The handle
// and size are written only on success, so on failure the caller has nothing to free.
bool GetTIFFBinaryTagImpl(uint32_t& code, CRGIO* source, uint32_t tag, uint32_t page, void** handle, uint32_t* size)
{
    PageGuard g{OpenTIFFPage(code, source, page, 0)};
    if (!g.r) return false;
    const uint8_t* data = nullptr;
    uint64_t bytes = 0;
    if (!GetPayload(code, g.r->tif, tag, data, bytes)) return false;
    // Tested before the allocation. The limit also lies below 2^32, so the narrowing of the size
    // to 32 bits further down loses nothing.
    if (bytes >= 2147348479ull) return Fail(code, kRgOutOfMemory);
    void* block = plat::GlobalAllocZeroed(bytes);
    if (!block) return Fail(code, kRgOutOfMemory);
    std::memcpy(block, data, size_t(bytes));
    if (tag == 33723) RestoreIptcTagBytes(g.r->tif, static_cast<uint8_t*>(block), bytes);
    *handle = block;
    *size = uint32_t(bytes);
    return true;
}

// Each group of cases matches the type libtiff stores for its tags, because TIFFGetField writes
// through an untyped pointer; a new tag must join the group of its own width. Values come from
// TIFFGetField, not TIFFGetFieldDefaulted, so libtiff's default does not stand in for a tag
// without a value. The variant's type is set before the lookup and can remain after a failure, so
// callers must go by the return value.
bool GetTIFFTagImpl(uint32_t& code, CRGIO* source, uint32_t page, uint32_t tag, void* variant)
{
    auto& v = *static_cast<TiffVariant*>(variant);
    // Overwrites without releasing: a string or array the variant already owned would be lost, so
    // it must come in empty.
    std::memset(&v, 0, sizeof v);
    PageGuard g{OpenTIFFPage(code, source, page, 0)};
    if (!g.r) return false;
    TIFF* tif = g.r->tif;
    switch (tag) {
    case 256:
    case 257:
    case 278:
    case 322:
    case 323:
    case 332: {
        v.vt = kVtUI4;
        uint32_t u32 = 0;
        uint16_t u16 = 0;
        // InkSet is a 16-bit field in libtiff; the variant still carries 32 bits.
        const bool found = tag == 332 ? TIFFGetField(tif, tag, &u16) == 1 : TIFFGetField(tif, tag, &u32) == 1;
        if (!found) return Fail(code, kRgTiffTag);
        v.ui4 = tag == 332 ? u16 : u32;
        return true;
    }
    case 258:
    case 259:
    case 262:
    case 274:
    case 296:
    case 334: {
        v.vt = kVtUI2;
        uint16_t u16 = 0;
        if (TIFFGetField(tif, tag, &u16) != 1) return Fail(code, kRgTiffTag);
        v.ui2 = u16;
        return true;
    }
    case 282:
    case 283: {
        v.vt = kVtR4;
        float f = 0;
        if (TIFFGetField(tif, tag, &f) != 1) return Fail(code, kRgTiffTag);
        v.r4 = f;
        return true;
    }
    case 305:
    case 333: {
        v.vt = kVtBstr;
        const char* text = nullptr;
        if (TIFFGetField(tif, tag, &text) != 1 || !text) return Fail(code, kRgTiffTag);
        if (!SetVariantText(v, text)) return Fail(code, kRgOutOfMemory);
        return true;
    }
    // A page without extra samples is no error here: the result is true, with the array type set
    // and the rest of the variant still zero. Only a failure to build the array returns false.
    case 338: {
        v.vt = kVtArray | kVtUI2;
        uint16_t n = 0;
        uint16_t* values = nullptr;
        if (TIFFGetField(tif, tag, &n, &values) == 1 && n && values && !SetVariantU2Vector(v, values, n))
            return Fail(code, kRgOutOfMemory);
        return true;
    }
    case 34665: {
        v.vt = kVtUI4;
        // libtiff writes this offset as 64 bits, so a 32-bit variable would be overrun.
        uint64_t offset = 0;
        if (TIFFGetField(tif, tag, &offset) != 1) return Fail(code, kRgTiffTag);
        v.ui4 = uint32_t(offset);
        return true;
    }
    default: v.vt = kVtNull; return Fail(code, kRgTiffTag);
    }
}

// ---- EXIF entries of a page ----

namespace {

// One accepted pairing of tag and type. A tag that may come in several types has one row for each.
struct ExifField {
    uint16_t tag;
    uint16_t type;
    int32_t count;  // -1 variable
    const char* name;
};

constexpr ExifField kExifFields[] = {
#include "formats/tiff/tiff_exif_fields.inc"
};

// Walks a classic TIFF directory straight from the source: a 2-byte entry count, then 12-byte
// entries of tag (2), type (2), count (4) and value or offset (4). The source and the module name
// are held by reference and pointer, so both must outlive the walker.
class IfdWalker {
public:
    IfdWalker(CRGIO& io, bool bigEndian, const char* module) : io_(io), big_(bigEndian), module_(module) {}

    // Appends the entries of the directory at offset to the list; false when a
    // tag object could not be made (code 1).
    bool Walk(uint32_t& code, uint64_t offset, EXIFTagList& list)
    {
        uint8_t head[2];
        uint32_t ignored = 0;
        if (!ReadSourceAt(ignored, io_, offset, head, 2)) {
            TIFFWarning(module_, "Can not read private subdirectory at offset %llu", (unsigned long long)offset);
            // An unreadable directory counts as an empty one; false is kept for failures in Add.
            return true;
        }
        uint32_t size = 0;
        io_.GetSize(size);
        const uint32_t declared = U16(head);
        // Only the entries that lie inside the file are read.
        const uint64_t room = offset + 2 <= size ? (size - offset - 2) / 12 : 0;
        // With a file of 1000 bytes, a directory at 970 and 5 declared entries, room is (1000 -
        // 970 - 2) / 12 = 2, so two entries are read. The test above keeps the unsigned
        // subtraction from wrapping when the offset is at or past the end.
        const uint32_t n = uint32_t(std::min<uint64_t>(declared, room));
        std::vector<uint8_t> entries(size_t(n) * 12);
        if (n && !ReadSourceAt(ignored, io_, offset + 2, entries.data(), entries.size())) return true;
        bool warnedOrder = false;
        uint32_t previous = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* e = entries.data() + size_t(i) * 12;
            const uint16_t tag = U16(e), type = U16(e + 2);
            uint32_t count = U32(e + 4);
            if (i && tag < previous && !warnedOrder) {
                TIFFWarning(module_, "Invalid TIFF directory; tags are not sorted in ascending order");
                warnedOrder = true;
            }
            previous = tag;
            const ExifField* first = nullptr;
            const ExifField* row = nullptr;
            // Looks for a row with both tag and type. The first row with the tag alone is
            // remembered to tell a wrong type from an unknown tag, and to name the field in the
            // warning.
            for (const ExifField& f : kExifFields) {
                if (f.tag != tag) continue;
                if (!first) first = &f;
                if (f.type == type) {
                    row = &f;
                    break;
                }
            }
            if (!first) {
                TIFFWarning(module_, "unknown field with tag %d (0x%x) in private subdirectory ignored", tag, tag);
                continue;
            }
            if (!row) {
                TIFFWarning(module_, "wrong data type %d for \"%s\"; tag ignored", type, first->name);
                continue;
            }
            // For a fixed count of 4, an entry with 3 values is dropped and one with 6 is cut to
            // its first 4. A row with -1 takes the count as it stands.
            if (row->count >= 0) {
                if (count < uint32_t(row->count)) {
                    TIFFWarning(module_, "incorrect count for field \"%s\" (%u, expecting %d); tag ignored",
                                row->name, count, row->count);
                    continue;
                }
                if (count > uint32_t(row->count)) {
                    TIFFWarning(module_, "incorrect count for field \"%s\" (%u, expecting %d); tag trimmed",
                                row->name, count, row->count);
                    count = uint32_t(row->count);
                }
            }
            const uint32_t elem = CRGEXIFData::FieldTypeSize(type);
            const uint64_t bytes = uint64_t(count) * elem;
            std::vector<uint8_t> values;
            // Values of up to 4 bytes sit in the entry itself, larger ones at the offset stored
            // there: two SHORTs (4 bytes) are inline, one RATIONAL (8 bytes) is not.
            if (bytes <= 4) {
                values.assign(e + 8, e + 8 + bytes);
            } else {
                // Tested before the resize, so a corrupt count cannot ask for gigabytes of memory.
                if (bytes > size) continue;  // cannot lie inside the file
                values.resize(size_t(bytes));
                if (!ReadSourceAt(ignored, io_, U32(e + 8), values.data(), bytes)) {
                    TIFFWarning(module_, "Error fetching data for field \"%s\"", row->name);
                    continue;
                }
            }
            if (!Add(code, list, *row, count, values)) return false;
        }
        return true;
    }

private:
    // The values arrive in file byte order, and AddValues is told which order that is. An entry
    // with count 0 is still added, without values. Exceptions end here and become an error code.
    bool Add(uint32_t& code, EXIFTagList& list, const ExifField& row, uint32_t count, const std::vector<uint8_t>& v)
    {
        // The object takes the class of the entry's own type, so its values stay what the file holds.
        std::unique_ptr<CRGEXIFData::CEXIFTagBase> tag(CRGEXIFData::CreateTagForType(row.type));
        if (!tag) return Fail(code, kRgOutOfMemory);
        try {
            if (count) tag->AddValues(v.data(), count, big_);
            tag->name = row.name;
            tag->tagId = row.tag;
            tag->fieldType = row.type;
            tag->count = count;
            tag->entryPosition = -1;
            tag->fromTiff = 1;
            tag->bigEndian = big_ ? 1 : 0;
            list.emplace_back(std::move(tag));
        } catch (...) {
            return Fail(code, kRgOutOfMemory);
        }
        return true;
    }
    // Built byte by byte, so neither alignment nor host order matters: bytes 01 02 give 258 in a
    // big-endian file and 513 in a little-endian one.
    uint16_t U16(const uint8_t* p) const { return big_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }
    uint32_t U32(const uint8_t* p) const
    {
        return big_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }

    CRGIO& io_;
    bool big_;
    const char* module_;
};

}  // namespace

// False means the page could not be opened or selected. A page without an EXIF directory returns
// true with neither list touched, and a failure during the walk also returns true, with its code
// in reader.error and the entries gathered so far kept.
bool ReadTIFFExifTags(CRGEXIFReader& reader, CRGIO* source, uint32_t page)
{
    uint32_t code = 0;
    TIFFPageReader* r = OpenTIFFPage(code, source, page, 0);
    if (!r) {
        reader.error = code;
        return false;
    }
    TIFF* tif = r->tif;
    if (!TIFFSetDirectory(tif, tdir_t(page))) {
        CloseTIFFPage(r);
        reader.error = kRgBadParameter;
        return false;
    }
    uint64_t exifOffset = 0;
    const bool hasExif = TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset) == 1;
    // The offsets and the byte order must be taken before the page is closed; the walk then needs
    // only the source.
    const uint64_t ifd0 = TIFFCurrentDirOffset(tif);
    // Host order is little-endian: a swapped file is big-endian.
    const bool big = TIFFIsByteSwapped(tif) != 0;
    const bool bigTiff = TIFFIsBigTIFF(tif) != 0;
    CloseTIFFPage(r);
    // BigTIFF entries are 20 bytes with 64-bit counts: not part of the EXIF layout walked here.
    if (!hasExif || bigTiff) return true;
    IfdWalker walker(*source, big, source->GetName());
    // The page's own directory goes first; if it fails, the EXIF directory is not walked.
    if (!walker.Walk(reader.error, ifd0, reader.ifd0)) return true;
    walker.Walk(reader.error, exifOffset, reader.exif);
    return true;
}

}  // namespace Rastergem

// The EXIF writer: collects tags in five IFD lists plus a thumbnail and lays
// them out as one EXIF block (little- or big-endian TIFF structure).
#include <algorithm>
#include <cstring>

#include "core/platform.h"
#include "core/rgerrors.h"
#include "core/rgexception.h"
#include "core/thread_state.h"
#include "metadata/exif.h"

namespace Rastergem {

using CRGEXIFData::CEXIFTagBase;
using CRGEXIFData::CEXIFTagU32;

// Maps the caller's IFD number to one of the writer's five lists: 0 and 1 for the main and
// thumbnail directories, 2 for Exif, 3 for interop, 4 for GPS. A number above 4 gives null, which
// AddTag turns into kRgBadParameter before it touches a list.
EXIFTagList* CRGEXIFWriter::ListFor(uint32_t ifd)
{
    switch (ifd) {
    case 0: return &ifd0;
    case 1: return &ifd1;
    case 2: return &exif;
    case 3: return &interop;
    case 4: return &gps;
    default: return nullptr;
    }
}

// Adds one value to a list, or removes the tag when data is null. Removal is decided before the
// type and count checks, so a caller can delete a tag with both left at zero. Only the low 16 bits
// of tagId count on either path, and the last parameter is ignored.
bool CRGEXIFWriter::AddTag(uint32_t tagId, uint32_t fieldType, uint32_t count, const void* data, uint32_t ifd,
                           uint32_t)
{
    error = 0;
    EXIFTagList* list = ListFor(ifd);
    if (!data) {
        if (!list) {
            error = kRgBadParameter;
            return false;
        }
        return RemoveTagFromList(*list, tagId & 0xFFFFu);
    }
    // TIFF field types run from 1 to 12, so both ends are rejected here, before a tag object
    // exists that would have to be freed.
    if (fieldType == 0 || fieldType > 12 || count == 0 || !list) {
        error = kRgBadParameter;
        return false;
    }
    CEXIFTagBase* tag = CRGEXIFData::CreateTagForType(fieldType);
    if (!tag) {
        error = kRgOutOfMemory;
        return false;
    }
    if (fieldType == 7) tag->writeAsUndefined = 1;
    // Type 2 is text: the count passed in is replaced by the string length plus its zero byte, so
    // "abc" is stored with count 4 whatever the caller said. The data must therefore be
    // zero-terminated.
    if (fieldType == 2) count = static_cast<uint32_t>(std::strlen(static_cast<const char*>(data)) + 1);
    tag->tagId = static_cast<uint16_t>(tagId);
    tag->fieldType = static_cast<uint16_t>(fieldType);
    tag->count = count;
    tag->rawValue = 0xFFFFFFFFu;
    try {
        tag->AddValues(data, count, false);
        tag->bigEndian = static_cast<uint8_t>(byteOrder);
        return AddTagToList(*list, tag);
    } catch (...) {
        delete tag;
        DebugBreakHook(3, "Exception in RGEXIFData\n");
        error = kRgOutOfMemory;
        return false;
    }
}

bool CRGEXIFWriter::SetThumbnail(const void* data, uint32_t size)
{
    error = 0;
    if (!data || size == 0) {
        error = kRgBadParameter;
        return false;
    }
    if (!thumbnail.Assign(static_cast<const unsigned char*>(data), size)) thumbnail.Free();
    return true;
}

bool CRGEXIFWriter::CopyTags(CRGEXIFReader& reader)
{
    // Besides the five lists, the reader's byte order is taken over, so tags added afterwards
    // carry it. The thumbnail is fetched under tag 514 and replaces the writer's own only if the
    // reader returns bytes; otherwise the present one stays.
    error = 0;
    CopyTagList(ifd0, reader.ifd0);
    CopyTagList(interop, reader.interop);
    CopyTagList(ifd1, reader.ifd1);
    CopyTagList(exif, reader.exif);
    CopyTagList(gps, reader.gps);
    byteOrder = reader.bigEndian;
    void* h = nullptr;
    uint32_t n = 0;
    if (reader.GetBinaryTag(514, h, n) && h && n) {
        if (!thumbnail.Assign(static_cast<const unsigned char*>(h), n)) thumbnail.Free();
    }
    return true;
}

// TIFF wants the entries of a directory in ascending tag order. The sort is stable, so entries
// that compare equal keep the order in which they were added.
void CRGEXIFWriter::SortTags()
{
    for (EXIFTagList* list : {&ifd0, &exif, &interop, &ifd1, &gps})
        std::stable_sort(list->begin(), list->end(),
                         [](const auto& a, const auto& b) { return CompareTagIds(a.get(), b.get()); });
}

// Adds the tags that tie the directories together, then sorts. The offsets are not known yet, so
// pointer tags go in without a value and WriteTags fills them through FixUp. They must still exist
// before the layout is computed, because each one takes a 12-byte entry.
bool CRGEXIFWriter::AddLinkTags()
{
    error = 0;
    auto add = [this](EXIFTagList& list, uint16_t id, const uint32_t* value) {
        auto* t = new (std::nothrow) CEXIFTagU32;
        if (!t) {
            error = kRgOutOfMemory;
            return false;
        }
        t->tagId = id;
        t->fieldType = 4;
        t->count = 1;
        t->rawValue = 0xFFFFFFFFu;
        t->bigEndian = static_cast<uint8_t>(byteOrder);
        if (value) t->AddValues(value, 1, false);
        return AddTagToList(list, t);
    };
    if (!add(ifd0, 34665, nullptr)) return false;
    // The interop pointer belongs to the Exif directory, while the Exif and GPS pointers sit in
    // IFD0. The optional ones are added only when their list has entries, matching the conditions
    // under which WriteTags writes and fixes them up.
    if (!interop.empty() && !add(exif, 40965, nullptr)) return false;
    if (!gps.empty() && !add(ifd0, 34853, nullptr)) return false;
    if (!thumbnail.Empty()) {
        const uint32_t size = static_cast<uint32_t>(thumbnail.Count());
        // The thumbnail's length is known already and is stored at once; only its offset, tag 513,
        // waits for the layout.
        if (!add(ifd1, 513, nullptr) || !add(ifd1, 514, &size)) return false;
    } else if (FindTagInList(ifd1, 513) || FindTagInList(ifd1, 514)) {
        // An IFD1 copied without its thumbnail describes bytes this block does not hold: the
        // offset would point past it. The thumbnail goes with its tags or not at all.
        ClearTagList(ifd1);
    }
    SortTags();
    return true;
}

namespace {

// TIFF keeps value offsets on word boundaries: every out-of-line value takes
// an even number of bytes in the value area.
uint64_t PaddedSize(uint64_t bytes) { return bytes + (bytes & 1); }

// Sums the bytes a list needs outside its entries, each value rounded up to even: values of 5 and
// 8 bytes reserve 6 + 8 = 14. WriteIfd moves its cursor by the same rounding, and the two must
// agree or a directory's values would run into the next one.
uint64_t ReservedValueBytes(const EXIFTagList& list)
{
    uint64_t sum = 0;
    for (const auto& t : list)
        if (t) sum += PaddedSize(t->GetExtraSize());
    return sum;
}

// Writes into the TIFF part of the block. Positions are relative to tiff, as TIFF offsets are, and
// are 64-bit so that the bounds sums cannot wrap before they are compared with size. With swap
// set, 42 (0x002A) becomes 0x2A00 and lands in memory as 00 2A on a little-endian host.
struct BlockWriter {
    uint8_t* tiff;
    uint32_t size;
    bool swap;

    void Put16(uint64_t pos, uint16_t v)
    {
        if (pos + 2 > size) throw RGException("Out of bounds in EXIF tag write", 17);
        if (swap) v = uint16_t(v >> 8 | v << 8);
        std::memcpy(tiff + pos, &v, 2);
    }
    void Put32(uint64_t pos, uint32_t v)
    {
        if (pos + 4 > size) throw RGException("Out of bounds in EXIF tag write", 17);
        if (swap) v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        std::memcpy(tiff + pos, &v, 4);
    }
    // Writes the IFD at pos; returns its data cursor after the values.
    uint64_t WriteIfd(uint64_t pos, EXIFTagList& list)
    {
        const uint64_t n = list.size();
        Put16(pos, static_cast<uint16_t>(n));
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next
        // directory, with the values behind it. At pos 8 with 3 entries, the entries start at 10,
        // 22 and 34, the link is at 46 and the values begin at 50. The link is not written here
        // and stays zero.
        uint64_t cursor = pos + 2 + 12 * n + 4;
        for (uint64_t i = 0; i < n; ++i) {
            CEXIFTagBase* t = list[i].get();
            const uint64_t entry = pos + 2 + 12 * i;
            // Remembered so that FixUp can rewrite this entry in place; FixUp therefore works only
            // after WriteIfd has run over the list.
            t->entryPosition = static_cast<int32_t>(entry);
            uint32_t extra = 0;
            t->Write(tiff, static_cast<uint32_t>(entry), static_cast<uint32_t>(cursor), size, extra, swap);
            cursor += PaddedSize(extra);
        }
        return cursor;
    }
    // A pointer tag gets its single value and its entry is written again.
    void FixUp(EXIFTagList& list, uint16_t id, uint32_t value, const char* what)
    {
        CEXIFTagBase* t = FindTagInList(list, id);
        if (!t) throw RGException(std::string("Missing EXIF tag (") + what + " tag fixup)", 17);
        auto* u = dynamic_cast<CEXIFTagU32*>(t);
        if (!u) throw RGException(std::string("Incorrect EXIF tag type (") + what + " tag fixup)", 17);
        u->ClearValues();
        u->AddValues(&value, 1, false);
        uint32_t extra = 0;
        // The data position can be 0 because a single 32-bit value fits inside the entry itself.
        u->Write(tiff, static_cast<uint32_t>(u->entryPosition), 0, size, extra, swap);
    }
};

}  // namespace

// Lays out header, IFD0, Exif, interop, GPS, IFD1 and thumbnail in that order, then patches the
// offsets between them. IFD0 and Exif must both hold tags. The link tags are added to the writer's
// own lists, so the call changes the writer.
bool CRGEXIFWriter::WriteTags(void*& handle, uint32_t& outSize, uint32_t flags)
{
    error = 0;
    if (ifd0.empty() || exif.empty()) {
        error = kRgExif80;
        return false;
    }
    if (!AddLinkTags()) return false;

    const uint64_t c0 = ifd0.size(), ce = exif.size(), ci = interop.size(), cg = gps.size(), c1 = ifd1.size();
    const uint64_t s0 = ReservedValueBytes(ifd0), se = ReservedValueBytes(exif), si = ReservedValueBytes(interop),
                   sg = ReservedValueBytes(gps), s1 = ReservedValueBytes(ifd1) + thumbnail.Count();
    const uint64_t k = c0 + ce + ci + cg + c1;
    // The constant 22 is the 8-byte header, 6 bytes of count and link for each of IFD0 and Exif,
    // and 2 more; with the 4 added for IFD1 these make up its own 6. Two IFD0 entries, one Exif,
    // two IFD1, no outside values and a 100-byte thumbnail give 22 + 60 + 4 + 100 = 186: IFD0 at
    // 8, Exif at 38, IFD1 at 56, thumbnail at 86.
    const uint64_t t = 22 + 12 * k + (ci ? 6 : 0) + (cg ? 6 : 0) + (c1 ? 4 : 0) + s0 + se + si + sg + s1;
    if (t + 10 >= plat::kGlobalBlockLimit) {
        error = kRgOutOfMemory;
        return false;
    }
    auto* block = static_cast<uint8_t*>(plat::GlobalAllocZeroed(t + 10));
    if (!block) {
        error = kRgOutOfMemory;
        return false;
    }
    // Handed over before the first write that can throw, so after a later failure the caller
    // already holds the block; nothing here frees it.
    handle = block;
    outSize = static_cast<uint32_t>(t + 10);

    const bool big = flags & 1;
    std::memcpy(block + 4, "Exif", 4);
    BlockWriter w{block + 10, static_cast<uint32_t>(t), big};
    try {
        w.tiff[0] = w.tiff[1] = big ? 'M' : 'I';
        w.Put16(2, 42);
        w.Put32(4, 8);

        const uint64_t ifd0Pos = 8;
        w.WriteIfd(ifd0Pos, ifd0);
        // The next directory starts after the reserved bytes, not at the cursor WriteIfd returns;
        // only IFD1 uses that cursor, to place the thumbnail.
        uint64_t pos = ifd0Pos + 2 + 12 * c0 + 4 + s0;
        const uint64_t exifPos = pos;
        w.WriteIfd(exifPos, exif);
        pos += 2 + 12 * ce + 4 + se;
        uint64_t interopPos = 0, gpsPos = 0, ifd1Pos = 0, thumbPos = 0;
        if (ci) {
            interopPos = pos;
            w.WriteIfd(interopPos, interop);
            pos += 2 + 12 * ci + 4 + si;
        }
        if (cg) {
            gpsPos = pos;
            w.WriteIfd(gpsPos, gps);
            pos += 2 + 12 * cg + 4 + sg;
        }
        if (c1) {
            ifd1Pos = pos;
            const uint64_t cursor = w.WriteIfd(ifd1Pos, ifd1);
            if (!thumbnail.Empty()) {
                if (cursor + thumbnail.Count() > t)
                    throw RGException("Unable to add IFD1 thumbnail (buffer limit exceeded)", 17);
                std::memcpy(w.tiff + cursor, thumbnail.Data(), static_cast<size_t>(thumbnail.Count()));
                thumbPos = cursor;
            }
        }
        // IFD0's link field lies right behind its entries. With no IFD1 the value is 0, which ends
        // the chain.
        w.Put32(ifd0Pos + 2 + 12 * c0, static_cast<uint32_t>(ifd1Pos));

        w.FixUp(ifd0, 34665, static_cast<uint32_t>(exifPos), "exifIFD");
        if (ci) w.FixUp(exif, 40965, static_cast<uint32_t>(interopPos), "interop");
        if (cg) w.FixUp(ifd0, 34853, static_cast<uint32_t>(gpsPos), "GPS");
        if (thumbPos) w.FixUp(ifd1, 513, static_cast<uint32_t>(thumbPos), "thumbnail");
    } catch (const RGException& e) {
        AddErrorLogEntry(e.what(), e.code, kLogLevelError);
        error = e.code;
        return false;
    } catch (...) {
        error = kRgOperationFailed;
        return false;
    }
    return true;
}

}  // namespace Rastergem

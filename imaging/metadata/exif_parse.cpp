// The raw EXIF block parser: IFD0, IFD1, Exif, Interop and GPS IFDs, maker
// notes of five makers, thumbnail and UserComment extraction.
#include <cstdlib>
#include <cstring>

#include "core/library.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "metadata/exif.h"

namespace Rastergem {

using CRGEXIFData::CEXIFTagBase;

namespace {

struct TagName {
    uint32_t id;
    const char* name;
};

#include "metadata/exif_tag_names.inc"

template <size_t N>
const char* FindName(const TagName (&table)[N], uint32_t id)
{
    for (const TagName& t : table)
        if (t.id == id) return t.name;
    return nullptr;
}

constexpr uint32_t kIfd0 = 0, kIfd1 = 1, kIfdExif = 2, kIfdInterop = 3, kIfdMaker = 4, kIfdGps = 5;

void Trace(const char* text) { DebugBreakHook(0, text); }

}  // namespace

CRGRawEXIFParse::CRGRawEXIFParse(EXIFTagList& ifd0, EXIFTagList& exif, EXIFTagList& interop, EXIFTagList& ifd1,
                                 EXIFTagList& gps, EXIFTagList& maker)
    : ifd0_(ifd0), exif_(exif), interop_(interop), ifd1_(ifd1), gps_(gps), maker_(maker)
{
}

uint16_t CRGRawEXIFParse::U16(uint64_t pos) const
{
    const uint8_t* p = block_ + pos;
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t CRGRawEXIFParse::U32(uint64_t pos) const
{
    const uint8_t* p = block_ + pos;
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

CRGRawEXIFParse::Entry CRGRawEXIFParse::ReadEntry(uint64_t pos) const
{
    return Entry{pos, U16(pos), U16(pos + 2), U32(pos + 4), U32(pos + 8)};
}

// An IFD that points back at one already walked would repeat its tags (or,
// through the pointer tags, walk forever): each IFD start is walked once.
bool CRGRawEXIFParse::AlreadyWalked(uint64_t ifdPos)
{
    for (uint32_t i = 0; i < walkedCount_; ++i)
        if (walked_[i] == ifdPos) return true;
    if (walkedCount_ < 8) walked_[walkedCount_++] = ifdPos;
    return false;
}

std::string CRGRawEXIFParse::GetTagName(uint32_t tagId, uint32_t ifdIndex, uint32_t makerKind)
{
    const char* name = nullptr;
    if (ifdIndex == kIfdMaker) {
        switch (makerKind) {
        case 1: name = FindName(kMakerNames1, tagId); break;
        case 2: name = FindName(kMakerNames2, tagId); break;
        case 3: name = FindName(kMakerNames3, tagId); break;
        case 6: name = FindName(kMakerNames6, tagId); break;
        case 7: name = FindName(kMakerNames7, tagId); break;
        case 8: name = FindName(kMakerNames8, tagId); break;
        case 9: name = FindName(kMakerNames9, tagId); break;
        default: break;
        }
    } else if (ifdIndex == kIfdGps) {
        name = FindName(kGpsNames, tagId);
    } else {
        name = FindName(kMainNames, tagId);
    }
    if (name) return name;
    char buf[40];
    std::snprintf(buf, sizeof buf, " Unknown Tag 0x%04X", tagId & 0xFFFFu);
    return buf;
}

bool CRGRawEXIFParse::Parse(const uint8_t* block, uint32_t size, bool makerNotes)
{
    auto fail = [this] {
        error = kRgExifMalformed;
        return false;
    };
    found_ = 0;
    walkedCount_ = 0;
    if (!block || size < 10 || std::memcmp(block + 4, "Exif", 4) != 0) return fail();
    block_ = block;
    size_ = size;
    if (size < 14) return fail();
    if (block[10] == 'I' && block[11] == 'I') {
        bigEndian = 0;
    } else if (block[10] == 'M' && block[11] == 'M') {
        bigEndian = 1;
    } else {
        Trace("Unknown byte order tag\n");
        return fail();
    }
    const bool magic = (block[12] == 0x2A && block[13] == 0) || (block[12] == 0 && block[13] == 0x2A);
    if (!magic || size <= 18) return fail();

    const uint64_t ifd0 = 10 + uint64_t(U32(14));
    if (!Inside(ifd0, 2) || ifd0 + 2 >= size_) return fail();
    const uint32_t count0 = U16(ifd0);
    AlreadyWalked(ifd0);
    if (!ParseIfd(10, ifd0 + 2, count0, kIfd0, ifd0_)) return fail();

    const uint64_t nextField = ifd0 + 2 + 12ull * count0;
    if (!Inside(nextField, 4)) return fail();
    const uint32_t next = U32(nextField);
    if (next != 0 && next < size_) ParseOptionalIfd(next, kIfd1, ifd1_);

    if (CEXIFTagBase* t = FindTagInList(ifd0_, 34665); t && t->rawValue < size_)
        ParseOptionalIfd(t->rawValue, kIfdExif, exif_);
    if (CEXIFTagBase* t = FindTagInList(exif_, 40965); t && t->rawValue < size_)
        ParseOptionalIfd(t->rawValue, kIfdInterop, interop_);
    if (CEXIFTagBase* t = FindTagInList(ifd0_, 34853); t && t->rawValue < size_)
        ParseOptionalIfd(t->rawValue, kIfdGps, gps_);

    if (Settings().debugLevel.load(std::memory_order_relaxed) <= 0) {
        auto dump = [](const char* head, const EXIFTagList& list) {
            Trace(head);
            std::string line, text;
            for (const auto& t : list) {
                line = t->name + " " + t->typeName + " " + t->GetText(text, false) + "\n";
                Trace(line.c_str());
            }
        };
        dump("\n--- IFD0 tags ---\n", ifd0_);
        dump("--- exifIFD tags ---\n", exif_);
        dump("--- Interop tags ---\n", interop_);
        dump("--- IFD1 tags ---\n", ifd1_);
        dump("------\n", gps_);
        Trace("------\n");
    }

    if (makerNotes && !ParseMakerNote(10)) Trace("EXIF: unable to parse Maker Note data\n");
    return true;
}

// IFD1, Exif, Interop and GPS: their problems never fail the parse.
void CRGRawEXIFParse::ParseOptionalIfd(uint64_t offset, uint32_t ifdIndex, EXIFTagList& list)
{
    const uint64_t pos = 10 + offset;
    if (!Inside(pos, 2) || pos + 2 >= size_) {
        list.clear();
        Trace("EXIF: Invalid IFD data\n");
        return;
    }
    if (AlreadyWalked(pos)) {
        Trace("EXIF: IFD already read\n");
        return;
    }
    if (!ParseIfd(10, pos + 2, U16(pos), ifdIndex, list)) Trace("EXIF: Invalid IFD1 data\n");
}

bool CRGRawEXIFParse::ParseIfd(uint64_t header, uint64_t firstEntry, uint32_t count, uint32_t ifdIndex,
                               EXIFTagList& list)
{
    if (found_) return true;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t pos = firstEntry + 12ull * i;
        if (!Inside(pos, 12)) return false;
        const Entry e = ReadEntry(pos);
        if (wantedTag >= 0 && e.tagId != uint32_t(wantedTag)) continue;
        CEXIFTagBase* tag = CreateTag(e, header, ifdIndex, 0);
        if (!tag) continue;
        tag->headerOffset = static_cast<uint32_t>(header);
        tag->bigEndian = bigEndian;
        tag->entryPosition = static_cast<int32_t>(pos);
        list.emplace_back(tag);
        if (wantedTag >= 0) {
            found_ = 1;
            return true;
        }
    }
    return true;
}

CEXIFTagBase* CRGRawEXIFParse::CreateTag(const Entry& e, uint64_t base, uint32_t ifdIndex, uint32_t makerKind)
{
    if (int32_t(e.count) < 0 || e.count >= size_ || e.type == 0 || e.type > 12) return nullptr;
    const uint64_t elem = CRGEXIFData::FieldTypeSize(e.type);
    uint64_t n = e.count;
    uint64_t src = e.position + 8;  // the entry's value field, bytes as stored
    bool outOfLine = n * elem > 4;
    if (e.type == 7 && ifdIndex != kIfdMaker && ifdIndex != kIfdGps) {
        if (e.tagId == 2 || e.tagId == 36864 || e.tagId == 40960) {
            n = 4;
            outOfLine = false;
        } else if (e.tagId == 41728 || e.tagId == 41729) {
            n = 1;
            outOfLine = false;
        }
    }
    if (outOfLine) {
        // A value that ends on the block's last byte still lies inside it.
        if (int32_t(e.value) < 0) return nullptr;
        src = base + e.value;
        if (src + n * elem > size_) return nullptr;
    }
    CEXIFTagBase* tag = CRGEXIFData::CreateTagForType(e.type);
    if (!tag) return nullptr;
    try {
        tag->name = GetTagName(e.tagId, ifdIndex, makerKind);
        tag->AddValues(block_ + src, static_cast<uint32_t>(n), bigEndian != 0);
    } catch (...) {
        delete tag;
        return nullptr;
    }
    tag->tagId = e.tagId;
    tag->fieldType = e.type;
    tag->count = e.count;
    tag->rawValue = e.value;
    return tag;
}

bool CRGRawEXIFParse::ParseMakerNote(uint64_t header)
{
    CEXIFTagBase* make = FindTagInList(ifd0_, 271);
    CEXIFTagBase* note = FindTagInList(exif_, 37500);
    if (!note) note = FindTagInList(ifd0_, 37500);
    if (!note) note = FindTagInList(ifd1_, 37500);
    if (!make || !note) return true;
    const uint64_t start = header + note->rawValue;
    if (!Inside(start, 2)) {
        error = kRgExifMalformed;
        return false;
    }
    std::string text;
    make->GetText(text, false);
    uint32_t kind = 0;
    uint64_t at = start;
    if (text == "Canon") kind = 1;
    else if (text == "FUJIFILM") kind = 6;
    else if (text == "OLYMPUS OPTICAL CO.,LTD" || text == "OLYMPUS IMAGING CORP.  " || text == "OLYMPUS CORPORATION    ")
        kind = 7;
    else if (text == "CASIO") kind = 8;
    else if (text == "CASIO COMPUTER CO.,LTD ") kind = 9;
    else if (text == "NIKON" || text == "NIKON CORPORATION") kind = 2;
    if (!kind) return true;
    bool ok = false;
    try {
        ok = ParseMakerIfd(header, at, maker_, kind);
    } catch (...) {
        ok = false;
    }
    if (!ok) error = kRgExifMalformed;
    return ok;
}

bool CRGRawEXIFParse::ParseMakerIfd(uint64_t header, uint64_t start, EXIFTagList& list, uint32_t kind)
{
    struct KeepOrder {
        uint8_t& flag;
        uint8_t saved;
        ~KeepOrder() { flag = saved; }
    } keep{bigEndian, bigEndian};

    auto startsWith = [&](uint64_t pos, const char* s, size_t n) {
        return Inside(pos, n) && std::memcmp(block_ + pos, s, n) == 0;
    };
    uint64_t ifd = start, base = header;
    uint32_t table = kind;
    switch (kind) {
    case 1: break;
    case 2:
        if (startsWith(start, "Nikon\0", 6) && Inside(start, 7) && block_[start + 6] == 2) {
            const uint64_t emb = start + 10;
            if (!Inside(emb, 8)) return false;
            const uint8_t* m = block_ + emb;
            if (m[0] == 'M' && m[1] == 'M' && m[2] == 0 && m[3] == 42) bigEndian = 1;
            else if (m[0] == 'I' && m[1] == 'I' && m[2] == 42 && m[3] == 0) bigEndian = 0;
            else return false;
            ifd = emb + U32(emb + 4);
            base = emb;
            table = 3;
        } else if (startsWith(start, "Nikon", 5)) {
            ifd = start + 8;
            table = 2;
        } else {
            table = 3;
        }
        break;
    case 6: {
        if (!Inside(start, 12)) return false;
        const uint8_t* p = block_ + start + 8;
        ifd = start + (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        base = start;
        bigEndian = 0;
        break;
    }
    case 7:
        if (startsWith(start, "OLYMPUS\0", 8) && (startsWith(start + 8, "II", 2) || startsWith(start + 8, "MM", 2))) {
            bigEndian = block_[start + 8] == 'M';
            ifd = start + 12;
            base = start;
        } else {
            ifd = start + 8;
        }
        break;
    case 8: break;
    case 9: ifd = start + 6; break;
    default: return false;
    }
    if (!Inside(ifd, 2)) return false;
    const uint32_t count = U16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t pos = ifd + 2 + 12ull * i;
        if (!Inside(pos, 12)) {
            // Every later entry lies further out: the walk ends here.
            Trace("EXIF: maker note entry outside the block\n");
            return false;
        }
        const Entry e = ReadEntry(pos);
        CEXIFTagBase* tag = CreateTag(e, base, kIfdMaker, table);
        if (!tag) continue;
        tag->headerOffset = static_cast<uint32_t>(base);
        tag->bigEndian = bigEndian;
        tag->entryPosition = static_cast<int32_t>(pos);
        list.emplace_back(tag);
    }
    return true;
}

namespace {

bool TagInteger(const EXIFTagList& list, uint32_t id, uint64_t& value)
{
    std::string text;
    if (!GetTagTextFromList(list, id, text, false)) return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

uint32_t CRGRawEXIFParse::GetThumbnail(void*& handle, uint32_t& size)
{
    handle = nullptr;
    size = 0;
    if (!block_) return kRgBadParameter;
    uint64_t offset = 0, length = 0;
    if (!TagInteger(ifd1_, 513, offset) || offset < 1 || offset >= size_) return kRgExifTagMissing;
    if (!TagInteger(ifd1_, 514, length) || length < 1 || 10 + offset + length > size_) return kRgExifTagMissing;
    void* block = plat::GlobalAllocZeroed(length);
    if (!block) return kRgExifTagMissing;
    std::memcpy(block, block_ + 10 + offset, static_cast<size_t>(length));
    handle = block;
    size = static_cast<uint32_t>(length);
    return 0;
}

uint32_t CRGRawEXIFParse::GetUserComment(void*& handle, uint32_t& size)
{
    handle = nullptr;
    size = 0;
    if (!block_) return kRgBadParameter;
    auto* tag = dynamic_cast<CRGEXIFData::CEXIFTagU8*>(FindTagInList(exif_, 37510));
    if (!tag || tag->bytes.Count() == 0) return kRgExifTagMissing;
    void* block = plat::GlobalAllocZeroed(tag->bytes.Count());
    if (!block) return kRgExifTagMissing;
    std::memcpy(block, tag->bytes.Data(), static_cast<size_t>(tag->bytes.Count()));
    handle = block;
    size = static_cast<uint32_t>(tag->bytes.Count());
    return 0;
}

}  // namespace Rastergem

// EXIF tag objects and the tag-list operations that reader and writer share.
#include "metadata/exif_tags.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/platform.h"
#include "core/rgexception.h"

namespace Rastergem {
namespace CRGEXIFData {

namespace {

// Reverses the bytes of each 32-bit (or 16-bit, 64-bit) unit of an element; a
// rational is two 32-bit units, so each half is reversed on its own.
template <class T>
T LoadElement(const uint8_t* p, bool swap)
{
    // Works on a local copy because p may be unaligned for T. Big-endian bytes 01 02 on a
    // little-endian host are reversed to 02 01 and load as 258.
    uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, p, sizeof(T));
    if (swap) {
        // Reversing all 8 bytes of a rational at once would also exchange numerator and
        // denominator.
        constexpr size_t unit = (std::is_same_v<T, URational> || std::is_same_v<T, SRational>) ? 4 : sizeof(T);
        for (size_t off = 0; off < sizeof(T); off += unit) std::reverse(tmp + off, tmp + off + unit);
    }
    T v;
    std::memcpy(&v, tmp, sizeof(T));
    return v;
}

// The inverse of LoadElement: p may be unaligned but needs sizeof(T) writable bytes.
template <class T>
void StoreElement(uint8_t* p, const T& v, bool swap)
{
    std::memcpy(p, &v, sizeof(T));
    if (swap) {
        constexpr size_t unit = (std::is_same_v<T, URational> || std::is_same_v<T, SRational>) ? 4 : sizeof(T);
        for (size_t off = 0; off < sizeof(T); off += unit) std::reverse(p + off, p + off + unit);
    }
}

// These overloads share one signature so that CEXIFTagSeq::GetText can call them for any T; the
// flag matters only to rationals.
void AppendElementText(std::string& out, int8_t v, bool) { out += std::to_string(int(v)); }
void AppendElementText(std::string& out, uint16_t v, bool) { out += std::to_string(unsigned(v)); }
void AppendElementText(std::string& out, int16_t v, bool) { out += std::to_string(int(v)); }
void AppendElementText(std::string& out, uint32_t v, bool) { out += std::to_string(v); }
void AppendElementText(std::string& out, int32_t v, bool) { out += std::to_string(v); }
void AppendFloat(std::string& out, double v)
{
    // "%f" writes large values out in full, and the largest double has 309 digits before the
    // point, so 400 bytes are enough.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    out += buf;
}
void AppendElementText(std::string& out, float v, bool) { AppendFloat(out, v); }
void AppendElementText(std::string& out, double v, bool) { AppendFloat(out, v); }
template <class R>
void AppendRational(std::string& out, const R& v, bool decimal)
{
    if (decimal) {
        // A zero denominator prints as "0.0" instead of being divided. Otherwise 1/4 gives
        // "0.25000" in decimal form and "1/4" in the plain form, which is not reduced.
        if (v.denominator == 0) out += "0.0";
        else AppendFloat(out, double(v.numerator) / double(v.denominator));
        return;
    }
    out += std::to_string(v.numerator);
    out += '/';
    out += std::to_string(v.denominator);
}
void AppendElementText(std::string& out, const URational& v, bool decimal) { AppendRational(out, v, decimal); }
void AppendElementText(std::string& out, const SRational& v, bool decimal) { AppendRational(out, v, decimal); }

// With null data the block stays zero-filled, which CEXIFTagASCII::GetData relies on. Returns null
// when memory is short; the caller owns the block.
void* AllocCopy(const void* data, uint64_t size)
{
    void* block = plat::GlobalAllocZeroed(size);
    if (block && data) std::memcpy(block, data, static_cast<size_t>(size));
    return block;
}

// Out-of-line values must stay inside the block the writer reserved.
void CheckValueArea(uint32_t extraSize, uint64_t dataPos, uint64_t extra, uint64_t blockSize)
{
    // extraSize 0 means the value sits inside the entry and needs no space here. The sum is 64-bit
    // so that it cannot wrap: position 100 plus 30 bytes in a block of 128 throws.
    if (extraSize != 0 && dataPos + extra > blockSize) throw RGException("Out of bounds in EXIF tag write", 17);
}

void CheckEntry(uint64_t entryPos, uint64_t blockSize)
{
    // An entry takes 12 bytes, so in a block of 128 the last valid position is 116.
    if (entryPos + 12 > blockSize) throw RGException("Out of bounds in EXIF tag write", 17);
}

}  // namespace

// ---- Base ----

void CEXIFTagBase::CopyBaseTo(CEXIFTagBase& o) const
{
    // Copies the description, including count, but not the values; each Clone adds those itself.
    o.name = name;
    o.typeName = typeName;
    o.tagId = tagId;
    o.fieldType = fieldType;
    o.count = count;
    o.rawValue = rawValue;
    o.entryPosition = entryPosition;
    o.headerOffset = headerOffset;
    o.bigEndian = bigEndian;
    o.fromTiff = fromTiff;
    o.writeAsUndefined = writeAsUndefined;
}

// Fills the caller's 12-byte entry: id at 0, type at 2, count at 4, then the value or its offset
// at 8. It does not touch the output block, so a throw from here leaves that block as it was.
uint32_t CEXIFTagBase::WriteEntry(uint8_t entry[12], uint32_t blockSize, uint32_t dataPos, uint8_t*& valueDest,
                                  uint32_t& extraSize, bool swap)
{
    // Type 7 is TIFF's UNDEFINED. Only the written entry changes; fieldType keeps its value.
    const uint16_t type = writeAsUndefined ? uint16_t(7) : fieldType;
    StoreElement<uint16_t>(entry, tagId, swap);
    StoreElement<uint16_t>(entry + 2, type, swap);
    StoreElement<uint32_t>(entry + 4, count, swap);
    // Values shorter than four bytes are left-aligned in this field, and the rest must be zero.
    std::memset(entry + 8, 0, 4);
    const uint32_t extra = GetExtraSize();
    const uint64_t valueSize = ValueSize();
    // The test is not "extra == 0" because ASCII and I8 tags report their true size even when it
    // fits. "abc" plus its zero byte takes 4 bytes and stays in the entry, while "abcd" takes 5
    // and goes out of line.
    if (extra < 5) {
        valueDest = entry + 8;
        extraSize = 0;
    } else {
        // Only a coarse check on the size; Write checks the real position afterwards with
        // CheckValueArea.
        if (extra > blockSize) throw RGException("Tag data size greater than allocated buffer", 17);
        StoreElement<uint32_t>(entry + 8, dataPos, swap);
        // valueDest is left alone here, so the caller must have pointed it at base + dataPos
        // beforehand.
        extraSize = static_cast<uint32_t>(valueSize);
    }
    return static_cast<uint32_t>(valueSize);
}

// ---- Sequences ----

template <class T>
void CEXIFTagSeq<T>::AddValues(const void* src, uint32_t n, bool swap)
{
    // Appends to what is already there, and count becomes the new total. src must hold n *
    // sizeof(T) bytes, in any alignment.
    const auto* p = static_cast<const uint8_t*>(src);
    values.reserve(values.size() + n);
    for (uint32_t i = 0; i < n; ++i) values.push_back(LoadElement<T>(p + uint64_t(i) * sizeof(T), swap));
    count = static_cast<uint32_t>(values.size());
}

template <class T>
void CEXIFTagSeq<T>::AddValuesIndirect(const void* const* src, uint32_t n, uint32_t)
{
    // Only the first pointer is followed, and the data must be in host byte order.
    AddValues(*src, n, false);
}

template <class T>
uint32_t CEXIFTagSeq<T>::GetExtraSize() const
{
    // Bytes needed outside the entry: two 16-bit values (4 bytes) give 0, three give 6.
    const uint64_t bytes = ValueSize();
    if constexpr (std::is_same_v<T, int8_t>) {
        return static_cast<uint32_t>(bytes);
    } else if constexpr (sizeof(T) == 8) {
        return static_cast<uint32_t>(bytes);  // any element goes out of line
    } else {
        return bytes > 4 ? static_cast<uint32_t>(bytes) : 0;
    }
}

// Checks come before any write to base, and the entry is stored last, so a tag that does not fit
// throws without changing the block.
template <class T>
uint32_t CEXIFTagSeq<T>::Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize,
                               uint32_t& extraSize, bool swap)
{
    CheckEntry(entryPos, blockSize);
    uint8_t entry[12];
    // Assumes an out-of-line value; WriteEntry redirects dest into the local entry when the value
    // is small.
    uint8_t* dest = base + dataPos;
    WriteEntry(entry, blockSize, dataPos, dest, extraSize, swap);
    CheckValueArea(extraSize, dataPos, GetExtraSize(), blockSize);
    for (size_t i = 0; i < values.size(); ++i) StoreElement<T>(dest + i * sizeof(T), values[i], swap);
    std::memcpy(base + entryPos, entry, 12);
    // Returns the bytes used, entry included: 18 for three 16-bit values. The caller moves dataPos
    // on by extraSize; no padding is added after an odd size.
    return extraSize + 12;
}

template <class T>
std::string& CEXIFTagSeq<T>::GetText(std::string& out, bool decimal) const
{
    out.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        AppendElementText(out, values[i], decimal);
    }
    return out;
}

template <class T>
void CEXIFTagSeq<T>::GetData(void*& handle, uint32_t& size) const
{
    const uint64_t bytes = ValueSize();
    size = static_cast<uint32_t>(bytes);
    // Without values handle is not written, so callers should initialise it. Otherwise they
    // receive a copy in host byte order that they own.
    if (bytes == 0) return;
    handle = AllocCopy(values.data(), bytes);
}

// The member bodies live in this source file, so each element type must be instantiated here for
// other files to link. A new type also needs an AppendElementText overload.
template class CEXIFTagSeq<int8_t>;
template class CEXIFTagSeq<uint16_t>;
template class CEXIFTagSeq<int16_t>;
template class CEXIFTagSeq<uint32_t>;
template class CEXIFTagSeq<int32_t>;
template class CEXIFTagSeq<float>;
template class CEXIFTagSeq<double>;
template class CEXIFTagSeq<URational>;
template class CEXIFTagSeq<SRational>;

// ---- Bytes ----

void CEXIFTagU8::AddValues(const void* src, uint32_t n, bool)
{
    const uint64_t old = bytes.Count();
    // Old and new bytes are joined in a fresh array, which replaces the old one only once it is
    // complete.
    RGArray<unsigned char> grown;
    grown.SetSize(old + n);
    if (!grown.Data()) {
        bytes.Free();  // left without values, count unchanged
        return;
    }
    if (old) std::memcpy(grown.Data(), bytes.Data(), static_cast<size_t>(old));
    if (n) std::memcpy(grown.Data() + old, src, n);
    bytes = std::move(grown);
    count = static_cast<uint32_t>(bytes.Count());
}

void CEXIFTagU8::AddValuesIndirect(const void* const* src, uint32_t n, uint32_t) { AddValues(*src, n, false); }

uint32_t CEXIFTagU8::GetExtraSize() const
{
    // Up to four bytes fit in the entry itself and need no extra space.
    return bytes.Count() > 4 ? static_cast<uint32_t>(bytes.Count()) : 0;
}

uint32_t CEXIFTagU8::Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize,
                           uint32_t& extraSize, bool swap)
{
    CheckEntry(entryPos, blockSize);
    uint8_t entry[12];
    uint8_t* dest = base + dataPos;
    WriteEntry(entry, blockSize, dataPos, dest, extraSize, swap);
    CheckValueArea(extraSize, dataPos, GetExtraSize(), blockSize);
    // Single bytes have no byte order, so swap affects only the entry fields.
    if (bytes.Count()) std::memcpy(dest, bytes.Data(), static_cast<size_t>(bytes.Count()));
    std::memcpy(base + entryPos, entry, 12);
    return extraSize + 12;
}

std::string& CEXIFTagU8::GetText(std::string& out, bool) const
{
    out.clear();
    char buf[8];
    for (uint64_t i = 0; i < bytes.Count(); ++i) {
        if (i) out += ", ";
        // Pads to two hex digits: 10 prints as "x0a" and 255 as "xff".
        std::snprintf(buf, sizeof buf, bytes[i] < 16 ? "x0%x" : "x%x", unsigned(bytes[i]));
        out += buf;
    }
    return out;
}

void CEXIFTagU8::GetData(void*& handle, uint32_t& size) const
{
    size = static_cast<uint32_t>(bytes.Count());
    if (size == 0) return;
    handle = AllocCopy(bytes.Data(), size);
}

CEXIFTagBase* CEXIFTagU8::Clone() const
{
    auto* t = new (std::nothrow) CEXIFTagU8;
    if (!t) return nullptr;
    CopyBaseTo(*t);
    // A failed copy gives null rather than a clone whose count does not match its bytes.
    if (bytes.Count() && !t->bytes.Assign(bytes.Data(), bytes.Count())) {
        delete t;
        return nullptr;
    }
    return t;
}

// ---- Texts ----

void CEXIFTagASCII::AddValues(const void* src, uint32_t n, bool)
{
    // The text ends at the first zero byte or after n bytes.
    const char* p = static_cast<const char*>(src);
    const void* nul = n ? std::memchr(p, 0, n) : nullptr;
    const size_t len = nul ? size_t(static_cast<const char*>(nul) - p) : size_t(n);
    texts.emplace_back(p, len);
    count = n;
}

void CEXIFTagASCII::AddValuesIndirect(const void* const* src, uint32_t n, uint32_t) { AddValues(*src, n, false); }

uint64_t CEXIFTagASCII::ValueSize() const
{
    uint64_t n = 0;
    // Each text is stored with a closing zero byte: "ab" and "c" take 3 + 2 = 5 bytes.
    for (const std::string& t : texts) n += t.size() + 1;
    return n;
}

// Unlike the U8 version this also reports sizes of 4 or less; WriteEntry sorts out which ones stay
// in the entry.
uint32_t CEXIFTagASCII::GetExtraSize() const { return static_cast<uint32_t>(ValueSize()); }

uint32_t CEXIFTagASCII::Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize,
                              uint32_t& extraSize, bool swap)
{
    CheckEntry(entryPos, blockSize);
    uint8_t entry[12];
    uint8_t* dest = base + dataPos;
    WriteEntry(entry, blockSize, dataPos, dest, extraSize, swap);
    CheckValueArea(extraSize, dataPos, GetExtraSize(), blockSize);
    for (const std::string& t : texts) {
        std::memcpy(dest, t.data(), t.size());
        dest[t.size()] = 0;
        // Steps past the zero byte, so the texts lie back to back in the layout that ValueSize
        // counted.
        dest += t.size() + 1;
    }
    std::memcpy(base + entryPos, entry, 12);
    return extraSize + 12;
}

std::string& CEXIFTagASCII::GetText(std::string& out, bool) const
{
    out.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += texts[i];
    }
    return out;
}

void CEXIFTagASCII::GetData(void*& handle, uint32_t& size) const
{
    const uint64_t bytes = ValueSize();
    size = static_cast<uint32_t>(bytes);
    if (bytes == 0) return;
    auto* block = static_cast<uint8_t*>(AllocCopy(nullptr, bytes));
    // Set before block advances, so the caller gets the start. If memory is short handle is null
    // although size is not 0.
    handle = block;
    if (!block) return;
    for (const std::string& t : texts) {
        std::memcpy(block, t.data(), t.size());
        block += t.size() + 1;  // the zero byte is already there
    }
}

CEXIFTagBase* CEXIFTagASCII::Clone() const
{
    auto* t = new (std::nothrow) CEXIFTagASCII;
    if (!t) return nullptr;
    CopyBaseTo(*t);
    // Copying the vector can throw, but Clone signals failure by null, so the exception stops
    // here.
    try {
        t->texts = texts;
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

// ---- Factory ----

CEXIFTagBase* CreateTagForType(uint32_t type)
{
    // The classes for types 1, 6 and 7 leave fieldType at 0, so the caller must set it on the new
    // tag.
    switch (type) {
    case 1:
    case 7: return new (std::nothrow) CEXIFTagU8;
    case 2: return new (std::nothrow) CEXIFTagASCII;
    case 3: return new (std::nothrow) CEXIFTagU16;
    case 4: return new (std::nothrow) CEXIFTagU32;
    case 5: return new (std::nothrow) CEXIFTagURat;
    case 6: return new (std::nothrow) CEXIFTagI8;
    case 8: return new (std::nothrow) CEXIFTagI16;
    case 9: return new (std::nothrow) CEXIFTagI32;
    case 10: return new (std::nothrow) CEXIFTagSRat;
    case 11: return new (std::nothrow) CEXIFTagR4;
    case 12: return new (std::nothrow) CEXIFTagR8;
    default: return nullptr;
    }
}

uint32_t FieldTypeSize(uint32_t type)
{
    // Indexed by field type, with 0 for the invalid type 0. The sizes have to agree with the
    // element types chosen in CreateTagForType, since AddValues reads that many bytes per element.
    static constexpr uint8_t kSizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < 13 ? kSizes[type] : 0;
}

}  // namespace CRGEXIFData

using CRGEXIFData::CEXIFTagBase;

// Returns the first match and skips null slots. The list still owns the tag; the pointer survives
// growth of the list but not removal of the tag.
CEXIFTagBase* FindTagInList(const EXIFTagList& list, uint32_t tagId)
{
    for (const auto& t : list)
        if (t && t->tagId == tagId) return t.get();
    return nullptr;
}

bool AddTagToList(EXIFTagList& list, CEXIFTagBase* tag)
{
    // Takes ownership at once, so the tag is freed even if push_back throws. tag must not be null.
    std::unique_ptr<CEXIFTagBase> owned(tag);
    // Replaces a tag with the same id; the new one goes to the end rather than into the old
    // position.
    RemoveTagFromList(list, tag->tagId);
    list.push_back(std::move(owned));
    return true;
}

bool RemoveTagFromList(EXIFTagList& list, uint32_t tagId)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it && (*it)->tagId == tagId) {
            list.erase(it);
            // Erasing invalidates the iterator, so the loop has to stop here; only the first match
            // is removed. The result is true even when nothing matched.
            break;
        }
    }
    return true;
}

void ClearTagList(EXIFTagList& list) { list.clear(); }

void CopyTagList(EXIFTagList& dest, const EXIFTagList& source)
{
    // dest is emptied first, so it must not be the same list as source.
    dest.clear();
    for (const auto& t : source) {
        if (!t) continue;
        CEXIFTagBase* c = t->Clone();
        // A tag that could not be cloned is left out, so dest can end up shorter than source.
        if (c) dest.emplace_back(c);
    }
}

uint32_t SumExtraSizes(const EXIFTagList& list)
{
    // An upper bound on the value area: ASCII and I8 values count even when they fit in the entry.
    // "ab" (3 bytes) plus three 16-bit values (6) gives 9, though only 6 go out of line.
    uint32_t sum = 0;
    for (const auto& t : list)
        if (t) sum += t->GetExtraSize();
    return sum;
}

bool GetTagTextFromList(const EXIFTagList& list, uint32_t tagId, std::string& out, bool decimal)
{
    // Cleared before the search, so a missing tag leaves an empty text and not an old one.
    out.clear();
    CEXIFTagBase* t = FindTagInList(list, tagId);
    if (!t) return false;
    t->GetText(out, decimal);
    return true;
}

bool GetTagDataFromList(const EXIFTagList& list, uint32_t tagId, uint32_t& fieldType, void*& handle, uint32_t& size)
{
    CEXIFTagBase* t = FindTagInList(list, tagId);
    // On a miss none of the outputs is written.
    if (!t) return false;
    t->GetData(handle, size);
    fieldType = t->fieldType;
    return true;
}

// A strict "less than" on ids, fit for std::sort; TIFF wants directory entries in ascending order.
// Neither pointer may be null.
bool CompareTagIds(const CEXIFTagBase* a, const CEXIFTagBase* b) { return a->tagId < b->tagId; }

}  // namespace Rastergem

// EXIF tag objects: one value family per class, each able to read its values
// in either byte order, render them as text, hand them out as a memory block,
// clone itself and write itself as a 12-byte IFD entry plus its value area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rgarray.h"

namespace Rastergem {
namespace CRGEXIFData {

class CEXIFTagBase {
public:
    CEXIFTagBase() = default;
    CEXIFTagBase(const CEXIFTagBase&) = delete;
    CEXIFTagBase& operator=(const CEXIFTagBase&) = delete;
    virtual ~CEXIFTagBase() = default;

    // Appends count elements without conversion, reading through *values.
    virtual void AddValuesIndirect(const void* const* values, uint32_t count, uint32_t reserved) = 0;
    // Appends count elements; swap: the buffer is in the other byte order.
    virtual void AddValues(const void* values, uint32_t count, bool swap) = 0;
    virtual void ClearValues() = 0;
    // Writes the entry at base + entryPos and an out-of-line value at base + dataPos.
    virtual uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize,
                           uint32_t& extraSize, bool swap) = 0;
    virtual uint32_t GetExtraSize() const = 0;
    virtual std::string& GetText(std::string& out, bool decimal) const = 0;
    virtual void GetData(void*& handle, uint32_t& size) const = 0;
    virtual CEXIFTagBase* Clone() const = 0;
    virtual uint32_t WriteEntry(uint8_t entry[12], uint32_t blockSize, uint32_t dataPos, uint8_t*& valueDest,
                                uint32_t& extraSize, bool swap);

    // Bytes of all values as GetData hands them out.
    virtual uint64_t ValueSize() const = 0;

    std::string name;
    std::string typeName;
    uint16_t tagId = 0;
    uint16_t fieldType = 0;
    uint32_t count = 0;
    uint32_t rawValue = 0;
    int32_t entryPosition = -1;
    uint32_t headerOffset = 0;
    uint8_t bigEndian = 0;
    uint8_t fromTiff = 0;
    uint8_t writeAsUndefined = 0;

protected:
    void CopyBaseTo(CEXIFTagBase& other) const;
};

struct URational {
    uint32_t numerator;
    uint32_t denominator;
};
struct SRational {
    int32_t numerator;
    int32_t denominator;
};

// Every class but ASCII and U8 keeps its values in a vector of T.
template <class T>
class CEXIFTagSeq : public CEXIFTagBase {
public:
    void AddValuesIndirect(const void* const* values, uint32_t n, uint32_t) override;
    void AddValues(const void* values, uint32_t n, bool swap) override;
    void ClearValues() override { values.clear(); }
    uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t& extraSize,
                   bool swap) override;
    uint32_t GetExtraSize() const override;
    std::string& GetText(std::string& out, bool decimal) const override;
    void GetData(void*& handle, uint32_t& size) const override;
    uint64_t ValueSize() const override { return uint64_t(values.size()) * sizeof(T); }

    std::vector<T> values;

protected:
    template <class D>
    CEXIFTagBase* CloneAs() const
    {
        auto* t = new (std::nothrow) D;
        if (!t) return nullptr;
        CopyBaseTo(*t);
        try {
            t->values = values;
        } catch (...) {
            delete t;
            return nullptr;
        }
        return t;
    }
};

#define RG_EXIF_SEQ_CLASS(Name, T, type, defaultType)                          \
    class Name : public CEXIFTagSeq<T> {                                       \
    public:                                                                    \
        Name()                                                                 \
        {                                                                      \
            typeName = type;                                                   \
            fieldType = defaultType;                                           \
        }                                                                      \
        CEXIFTagBase* Clone() const override { return CloneAs<Name>(); }       \
    };

RG_EXIF_SEQ_CLASS(CEXIFTagI8, int8_t, "I8", 0)
RG_EXIF_SEQ_CLASS(CEXIFTagU16, uint16_t, "U16", 3)
RG_EXIF_SEQ_CLASS(CEXIFTagI16, int16_t, "I16", 8)
RG_EXIF_SEQ_CLASS(CEXIFTagU32, uint32_t, "U32", 4)
RG_EXIF_SEQ_CLASS(CEXIFTagI32, int32_t, "I32", 9)
RG_EXIF_SEQ_CLASS(CEXIFTagR4, float, "R4", 11)
RG_EXIF_SEQ_CLASS(CEXIFTagR8, double, "R8", 12)
RG_EXIF_SEQ_CLASS(CEXIFTagURat, URational, "UR", 5)
RG_EXIF_SEQ_CLASS(CEXIFTagSRat, SRational, "SR", 10)
#undef RG_EXIF_SEQ_CLASS

class CEXIFTagU8 : public CEXIFTagBase {
public:
    CEXIFTagU8() { typeName = "U8"; }
    void AddValuesIndirect(const void* const* values, uint32_t n, uint32_t) override;
    void AddValues(const void* values, uint32_t n, bool swap) override;
    void ClearValues() override { bytes.Free(); }
    uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t& extraSize,
                   bool swap) override;
    uint32_t GetExtraSize() const override;
    std::string& GetText(std::string& out, bool decimal) const override;
    void GetData(void*& handle, uint32_t& size) const override;
    CEXIFTagBase* Clone() const override;
    uint64_t ValueSize() const override { return bytes.Count(); }

    RGArray<unsigned char> bytes;
};

class CEXIFTagASCII : public CEXIFTagBase {
public:
    CEXIFTagASCII()
    {
        typeName = "A";
        fieldType = 2;
    }
    void AddValuesIndirect(const void* const* values, uint32_t n, uint32_t) override;
    void AddValues(const void* values, uint32_t n, bool swap) override;
    void ClearValues() override { texts.clear(); }
    uint32_t Write(uint8_t* base, uint32_t entryPos, uint32_t dataPos, uint32_t blockSize, uint32_t& extraSize,
                   bool swap) override;
    uint32_t GetExtraSize() const override;
    std::string& GetText(std::string& out, bool decimal) const override;
    void GetData(void*& handle, uint32_t& size) const override;
    CEXIFTagBase* Clone() const override;
    uint64_t ValueSize() const override;

    std::vector<std::string> texts;
};

// A tag of the class that holds TIFF field type `type` (7 is a byte tag), or
// null for an unknown type or when memory is short.
CEXIFTagBase* CreateTagForType(uint32_t type);
// Bytes per element of a TIFF field type; 0 for an unknown type.
uint32_t FieldTypeSize(uint32_t type);

}  // namespace CRGEXIFData

// An ordered list of owned tags.
using EXIFTagList = std::vector<std::unique_ptr<CRGEXIFData::CEXIFTagBase>>;

CRGEXIFData::CEXIFTagBase* FindTagInList(const EXIFTagList& list, uint32_t tagId);
bool AddTagToList(EXIFTagList& list, CRGEXIFData::CEXIFTagBase* tag);
bool RemoveTagFromList(EXIFTagList& list, uint32_t tagId);
void ClearTagList(EXIFTagList& list);
void CopyTagList(EXIFTagList& dest, const EXIFTagList& source);
uint32_t SumExtraSizes(const EXIFTagList& list);
bool GetTagTextFromList(const EXIFTagList& list, uint32_t tagId, std::string& out, bool decimal);
bool GetTagDataFromList(const EXIFTagList& list, uint32_t tagId, uint32_t& fieldType, void*& handle, uint32_t& size);
bool CompareTagIds(const CRGEXIFData::CEXIFTagBase* a, const CRGEXIFData::CEXIFTagBase* b);

}  // namespace Rastergem

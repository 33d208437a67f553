// The EXIF reader, its raw block parser and the EXIF writer.
//
// The in-memory EXIF block: 4 reserved bytes (where a JPEG marker record keeps
// its segment head), "Exif", 2 bytes, then a TIFF structure whose offsets
// count from block offset 10.
#pragma once

#include <cstdint>
#include <string>

#include "core/rgarray.h"
#include "metadata/exif_tags.h"

namespace Rastergem {

class CRGIO;

// IFD mask bits of the reader's lookups.
enum : uint32_t {
    kExifMaskIfd0 = 1,
    kExifMaskExif = 2,
    kExifMaskInterop = 4,
    kExifMaskIfd1 = 8,
    kExifMaskGps = 16,
    kExifMaskMaker = 32,
};

// Read flags.
enum : uint32_t {
    kExifReadThumbnail = 1,
    kExifReadMakerNote = 2,
    kExifReadUserComment = 4,
    kExifReadBareBlock = 8,
};

// Walks one EXIF block held in memory into the six tag lists of a reader.
// Never reads outside the block: every position is a 64-bit offset checked
// against the block's size before it is read.
class CRGRawEXIFParse {
public:
    CRGRawEXIFParse(EXIFTagList& ifd0, EXIFTagList& exif, EXIFTagList& interop, EXIFTagList& ifd1,
                    EXIFTagList& gps, EXIFTagList& maker);
    virtual ~CRGRawEXIFParse() = default;

    bool Parse(const uint8_t* block, uint32_t size, bool makerNotes);
    uint32_t GetThumbnail(void*& handle, uint32_t& size);
    uint32_t GetUserComment(void*& handle, uint32_t& size);
    static std::string GetTagName(uint32_t tagId, uint32_t ifdIndex, uint32_t makerKind);

    uint32_t error = 0;
    uint8_t bigEndian = 0;
    int32_t wantedTag = -1;

private:
    struct Entry {
        uint64_t position;  // of the 12-byte entry inside the block
        uint16_t tagId, type;
        uint32_t count, value;
    };
    bool Inside(uint64_t pos, uint64_t len) const { return pos <= size_ && len <= size_ - pos; }
    uint16_t U16(uint64_t pos) const;
    uint32_t U32(uint64_t pos) const;
    Entry ReadEntry(uint64_t pos) const;
    bool ParseIfd(uint64_t header, uint64_t firstEntry, uint32_t count, uint32_t ifdIndex, EXIFTagList& list);
    void ParseOptionalIfd(uint64_t offset, uint32_t ifdIndex, EXIFTagList& list);
    CRGEXIFData::CEXIFTagBase* CreateTag(const Entry& e, uint64_t base, uint32_t ifdIndex, uint32_t makerKind);
    bool ParseMakerNote(uint64_t header);
    bool ParseMakerIfd(uint64_t header, uint64_t start, EXIFTagList& list, uint32_t kind);
    bool AlreadyWalked(uint64_t ifdPos);

    EXIFTagList &ifd0_, &exif_, &interop_, &ifd1_, &gps_, &maker_;
    const uint8_t* block_ = nullptr;
    uint64_t size_ = 0;
    uint8_t found_ = 0;
    uint64_t walked_[8] = {};
    uint32_t walkedCount_ = 0;
};

class CRGEXIFReader {
public:
    CRGEXIFReader() = default;
    CRGEXIFReader(const CRGEXIFReader&) = delete;
    CRGEXIFReader& operator=(const CRGEXIFReader&) = delete;
    virtual ~CRGEXIFReader() { Clear(); }

    void Clear();
    bool Read(CRGIO* source, uint32_t flags, uint16_t page);
    bool ReadFromBytes(const uint8_t* block, uint32_t size, uint32_t flags);
    bool ParseBlock(const uint8_t* block, uint32_t size, uint32_t flags);
    bool FindTag(uint32_t tagId, uint32_t mask, std::string& out, bool decimal);
    bool GetTagData(uint32_t tagId, uint32_t mask, uint32_t& fieldType, void*& handle, uint32_t& size);
    bool GetTagPos(uint32_t tagId, uint32_t mask, uint32_t& entryPos, uint32_t& headerOffset, uint32_t& flags);
    bool GetTagList(std::string& out, uint32_t flags, bool decimal);
    bool GetTagListData(void*& handle, uint32_t& count, uint32_t mask);
    bool GetBinaryTag(uint32_t tagId, void*& handle, uint32_t& size);

    uint32_t error = 0;
    EXIFTagList ifd0, exif, interop, ifd1, gps, maker;
    uint8_t bigEndian = 0;
    void* thumbnail = nullptr;
    uint32_t thumbnailSize = 0;
    void* userComment = nullptr;
    uint32_t userCommentSize = 0;
    int32_t wantedTag = -1;

private:
    void FreeBlocks();
    CRGEXIFData::CEXIFTagBase* Lookup(uint32_t tagId, uint32_t mask);
};

class CRGEXIFWriter {
public:
    explicit CRGEXIFWriter(uint32_t flags) : byteOrder(flags & 1) {}
    CRGEXIFWriter(const CRGEXIFWriter&) = delete;
    CRGEXIFWriter& operator=(const CRGEXIFWriter&) = delete;
    virtual ~CRGEXIFWriter() = default;

    // IFD numbers: 0 IFD0, 1 IFD1, 2 Exif, 3 Interop, 4 GPS.
    bool AddTag(uint32_t tagId, uint32_t fieldType, uint32_t count, const void* data, uint32_t ifd, uint32_t reserved);
    bool SetThumbnail(const void* data, uint32_t size);
    bool CopyTags(CRGEXIFReader& reader);
    bool AddLinkTags();
    void SortTags();
    bool WriteTags(void*& handle, uint32_t& size, uint32_t flags);

    uint32_t error = 0;
    EXIFTagList ifd0, exif, interop, ifd1, gps;
    uint32_t byteOrder = 0;
    RGArray<unsigned char> thumbnail;

private:
    EXIFTagList* ListFor(uint32_t ifd);
    void WriteBlock(uint8_t* tiff, uint32_t tiffSize, bool big);
};

}  // namespace Rastergem

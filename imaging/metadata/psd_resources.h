// Photoshop image resources ("8BIM" blocks): the manager that parses a block
// into an ordered list, edits it by resource id and writes it back. Used by the
// PSD reader (resolution, thumbnail), the IPTC reader and the ICC reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rgarray.h"

namespace Rastergem {

class CRGIO;

inline constexpr uint16_t kPsdResourceResolution = 1005, kPsdResourceIptc = 1028, kPsdResourceThumbnailOld = 1033,
                          kPsdResourceThumbnail = 1036, kPsdResourceIcc = 1039;

struct PsdResource {
    uint16_t id = 0;
    uint32_t headLength = 0;         // signature to the end of the size field
    RGArray<unsigned char> bytes;    // the whole resource, padded data included
    std::string name;

    const unsigned char* DataPart() const { return bytes.Data() + headLength; }
    uint64_t DataPartSize() const { return bytes.Count() > headLength ? bytes.Count() - headLength : 0; }
};

class PsdResourceManager {
public:
    uint32_t error = 0;
    uint8_t iptcFallback = 0;
    // Set by ReadBlockFromSource when the bytes came from TIFF tag 33723: bare IPTC datasets, not resources.
    uint8_t blockIsIptcTag = 0;
    uint8_t sourceIsTiff = 0;  // the last ReadBlockFromSource read a TIFF
    std::vector<std::unique_ptr<PsdResource>> list;

    // flags bit 0: validate only. wanted: ids to keep (null: all).
    bool ParseBlock(const uint8_t* data, uint64_t size, uint32_t flags, const std::vector<uint16_t>* wanted);
    PsdResource* FindResource(uint16_t id);
    bool AddResource(uint16_t id, const void* data, uint32_t size, const char* name);
    bool RemoveResource(uint16_t id);
    // Global blocks for the caller: the data part and the name with its zero byte.
    bool GetResource(uint16_t id, void** data, uint32_t* size, void** name, uint32_t* nameLength);
    bool GetResourceList(void** ids, uint32_t* count);
    bool CopyFrom(const PsdResourceManager& other);
    // flags 1: 4-byte length prefix; 2: the APP13 identifier "Photoshop 3.0".
    bool ExportBlock(std::vector<uint8_t>& out, uint32_t flags);
    // The resource block of a JPEG (APP13), PSD (image-resource section) or TIFF file.
    bool ReadBlockFromSource(CRGIO* source, uint32_t page, uint32_t flags, std::vector<uint8_t>& bytes);
    // TIFF tag 33723 of the page (IPTC datasets as TIFF files keep them).
    bool ReadIptcTagFromTiff(CRGIO* source, uint32_t page, std::vector<uint8_t>& bytes);
    bool FillFromSource(CRGIO* source, uint32_t page, uint32_t flags);
    bool FillFromByteArray(const uint8_t* data, uint64_t size, uint32_t flags);
    void Clear() { list.clear(); }
};

}  // namespace Rastergem

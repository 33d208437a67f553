// IPTC-IIM datasets: the reader (an ordered table filled from a file's
// resource 1028 or from bare datasets) and the writer that exports them as a
// block for a JPEG APP13 segment or an image resource.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Rastergem {

class CRGIO;

struct IptcDataset {
    std::string label;  // "record,dataset,index"
    uint32_t record = 0, dataset = 0, index = 0;
    void* data = nullptr;  // fixed global block, or none
    uint64_t size = 0;
};

class CRGIPTCMain {
public:
    virtual ~CRGIPTCMain();
    uint32_t error = 0;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, IptcDataset> table;

    bool InitFromSource(CRGIO* source, uint32_t page, uint32_t flags);
    bool InitFromByteArray(const uint8_t* data, uint64_t size, uint32_t flags);
    // blockMode: data is a Photoshop resource block holding resource 1028.
    bool Parse(const uint8_t* data, uint64_t size, bool blockMode);
    bool GetDataset(uint32_t record, uint32_t dataset, uint32_t index, void** data, uint32_t* size);
    bool GetTagList(uint32_t flags, void** text, uint32_t* size);
    void FreeData();
};

struct IptcWriterDataset {
    std::vector<uint8_t> data;
    uint8_t record = 0, dataset = 0;
};

class IptcWriter {
public:
    uint32_t error = 0;
    std::vector<IptcWriterDataset> list;

    bool AddDataset(uint32_t record, uint32_t dataset, const void* data, uint64_t size);
    bool AddDatasetText(uint32_t record, uint32_t dataset, const char* text);
    bool RemoveDataset(uint32_t record, uint32_t dataset);
    // flags bit 0: no identifier, 1: no resource head, 2: no resource size.
    bool Export(uint32_t flags, void** block, uint32_t* size);
    void Clear() { list.clear(); }
};

bool CopyIptcToWriter(CRGIPTCMain& reader, IptcWriter& writer);

}  // namespace Rastergem

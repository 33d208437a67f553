// IPTC reader, parser and writer.
#include "metadata/iptc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/platform.h"
#include "core/rgerrors.h"
#include "metadata/global_copy.h"
#include "metadata/psd_resources.h"

namespace Rastergem {

namespace {

// Turns IPTC bytes into a table of datasets, and a writer's list back into a resource block. Both
// Init methods end in Parse, which frees the old table, finds the datasets and stores a copy of
// each under (record, dataset, index); the query methods work on that table and hand out fresh
// blocks. CopyIptcToWriter joins the two halves: it walks the table in key order into the writer,
// whose Export then sorts, measures and lays out the block. Result codes go into the error field
// of the object that was called.
struct DatasetName {
    uint32_t dataset;
    const char* name;
};
// The names the tag list gives (the record number is not consulted).
constexpr DatasetName kIptcDatasetNames[] = {
    {80, "By-line"}, {85, "By-line title"}, {110, "Credits"}, {115, "Source"}, {5, "Object name"},
    {55, "Date created"}, {90, "City "}, {95, "State"}, {101, "Country"}, {103, "Original transmission reference"},
    {116, "Copyright"}, {120, "Caption"}, {122, "Caption writer"}, {105, "Headline"}, {40, "Special instructions"},
    {15, "Category"}, {20, "Supplemental categories"}, {25, "Keywords"},
};

}  // namespace

CRGIPTCMain::~CRGIPTCMain() { FreeData(); }

void CRGIPTCMain::FreeData()
{
    // The entries hold raw pointers and do not free them, so the blocks must go before clear()
    // drops the only record of them.
    for (auto& e : table) plat::GlobalFreeBlock(e.second.data);
    table.clear();
}

namespace {

// Some writers store a resource block in tag 33723 instead of the datasets.
bool HoldsResources(const std::vector<uint8_t>& b) { return b.size() >= 4 && std::memcmp(b.data(), "8BIM", 4) == 0; }

}  // namespace

bool CRGIPTCMain::InitFromSource(CRGIO* source, uint32_t page, uint32_t flags)
{
    error = 0;
    PsdResourceManager m;
    // Lets the read settle for tag 33723 when a TIFF's tag 34377 cannot be read; blockIsIptcTag
    // then tells which of the two came back.
    m.iptcFallback = 1;
    std::vector<uint8_t> bytes;
    if (!m.ReadBlockFromSource(source, page, flags, bytes)) {
        // A JPEG without a Photoshop segment fails with code 0, which becomes kRgIptc58 here.
        error = m.error ? m.error : kRgIptc58;
        return false;
    }
    // Bytes from tag 33723 are parsed as bare datasets unless they start with 8BIM; bytes from any
    // other place are parsed as resources.
    if (Parse(bytes.data(), bytes.size(), !m.blockIsIptcTag || HoldsResources(bytes))) return true;
    // A second try makes sense only for a TIFF whose bytes came from tag 34377. Otherwise the code
    // that Parse set stands.
    if (m.blockIsIptcTag || !m.sourceIsTiff) return false;
    // Photoshop resources without IPTC: the TIFF may still keep it in tag 33723.
    const uint32_t first = error;
    if (!m.ReadIptcTagFromTiff(source, page, bytes)) return error = first, false;
    return Parse(bytes.data(), bytes.size(), HoldsResources(bytes));
}

bool CRGIPTCMain::InitFromByteArray(const uint8_t* data, uint64_t size, uint32_t)
{
    error = 0;
    if (!data) {
        error = kRgBadParameter;
        return false;
    }
    // Null data returns above with the old table still in place; from here on the old table is
    // gone, even when parsing fails.
    return Parse(data, size, false);
}

bool CRGIPTCMain::Parse(const uint8_t* data, uint64_t size, bool blockMode)
{
    FreeData();
    const uint8_t* d = data;
    uint64_t n = size, pos = 0;
    // In block mode d points into a resource that m owns, so m has to live until the loop below is
    // done.
    PsdResourceManager m;
    if (blockMode) {
        const std::vector<uint16_t> wanted = {kPsdResourceIptc};
        if (!m.ParseBlock(data, size, 0, &wanted)) {
            error = m.error;
            return false;
        }
        // ParseBlock also succeeds on a block that has no resource 1028, hence the separate test
        // for an empty list.
        if (m.list.empty()) {
            error = kRgIptc58;
            return false;
        }
        // Only the first resource 1028 is read. Its data part includes the pad byte, if there is
        // one; that single byte is too short for a dataset and ends the loop below.
        d = m.list.front()->DataPart();
        n = m.list.front()->DataPartSize();
    } else {
        while (pos < n && d[pos] != 0x1C) ++pos;
    }
    // Five bytes are the smallest dataset: 0x1C, record, dataset and two length bytes. Example: 1C
    // 02 05 00 03 'a' 'b' 'c' at pos 0 gives record 2, dataset 5, length 3 and start 5, and the
    // next dataset is expected at 8. Any other lead byte ends the walk, and what was collected so
    // far is kept.
    while (pos < n && n - pos >= 5) {
        if (d[pos] != 0x1C) break;
        const uint32_t record = d[pos + 1], dataset = d[pos + 2];
        uint64_t length = uint64_t(d[pos + 3]) << 8 | d[pos + 4];
        uint64_t start = pos + 5;
        if (d[pos + 3] & 0x80) {
            // Extended dataset: a 4-byte length after the head.
            if (n - pos < 9) break;
            length = uint64_t(d[pos + 5]) << 24 | uint64_t(d[pos + 6]) << 16 | uint64_t(d[pos + 7]) << 8 | d[pos + 8];
            start = pos + 9;
        }
        // The 5 or 9 head bytes were checked before, so start is at most n and the subtraction
        // cannot wrap.
        if (length > n - start) length = n - start;  // keeps what is there
        IptcDataset e;
        e.record = record;
        e.dataset = dataset;
        if (length) {
            e.data = GlobalCopy(d + start, length);
            // A failed copy is stored with size 0, so a nonzero size means that data is there.
            // GetDataset relies on this.
            e.size = e.data ? length : 0;
        }
        // Repeated datasets take the next free index: three times 2,25 become 2,25,0 then 2,25,1
        // then 2,25,2, in the order of the input.
        uint32_t index = 0;
        while (table.count({record, dataset, index})) ++index;
        e.index = index;
        e.label = std::to_string(record) + "," + std::to_string(dataset) + "," + std::to_string(index);
        table.emplace(std::make_tuple(record, dataset, index), std::move(e));
        pos = start + length;
    }
    if (table.empty()) {
        error = kRgIptc58;
        return false;
    }
    error = 0;
    return true;
}

bool CRGIPTCMain::GetDataset(uint32_t record, uint32_t dataset, uint32_t index, void** data, uint32_t* size)
{
    auto it = table.find({record, dataset, index});
    if (it == table.end()) {
        error = kRgIptc59;
        return false;
    }
    const IptcDataset& e = it->second;
    if (e.size) {
        // The caller gets a block of its own, which stays valid after FreeData and has to be freed
        // separately.
        void* b = GlobalCopy(e.data, e.size);
        if (!b) {
            error = kRgOutOfMemory;
            return false;
        }
        *data = b;
        *size = uint32_t(e.size);
    }
    error = 0;
    return true;
}

bool CRGIPTCMain::GetTagList(uint32_t flags, void** text, uint32_t* size)
{
    std::string out;
    try {
        for (const auto& kv : table) {
            const IptcDataset& e = kv.second;
            // Without bit 0x100 the list holds the label of every dataset. With it, only datasets
            // that have a name in the table above appear, each followed by its content.
            if (!(flags & 0x100)) {
                out += e.label + "\n";
                continue;
            }
            const char* name = nullptr;
            for (const auto& dn : kIptcDatasetNames)
                if (dn.dataset == e.dataset) name = dn.name;
            if (!name) continue;
            const char* p = static_cast<const char*>(e.data);
            // Stored content need not end in a zero byte, so the stored size bounds the search. A
            // zero byte inside the content cuts the text there.
            const size_t len = p ? strnlen(p, size_t(e.size)) : 0;
            out += std::string(name) + ", " + std::string(p ? p : "", len) + "\n";
        }
    } catch (const std::bad_alloc&) {
        error = kRgOutOfMemory;
        return false;
    }
    // The terminating zero counts towards the size, so an empty table gives a block of size 1.
    void* b = GlobalCopy(out.data(), out.size(), true);
    if (!b) {
        error = kRgOutOfMemory;
        return false;
    }
    *text = b;
    *size = uint32_t(out.size() + 1);
    error = 0;
    return true;
}

bool IptcWriter::AddDataset(uint32_t record, uint32_t dataset, const void* data, uint64_t size)
{
    error = 0;
    IptcWriterDataset e;
    e.record = uint8_t(record);
    e.dataset = uint8_t(dataset);
    try {
        if (data && size) e.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        list.push_back(std::move(e));
    } catch (const std::bad_alloc&) {
        error = kRgOutOfMemory;
    }
    return true;
}

bool IptcWriter::AddDatasetText(uint32_t record, uint32_t dataset, const char* text)
{
    return AddDataset(record, dataset, text, text ? std::strlen(text) : 0);
}

bool IptcWriter::RemoveDataset(uint32_t record, uint32_t dataset)
{
    error = 0;
    if (record > 255 || dataset > 255) return false;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->record == record && it->dataset == dataset) {
            list.erase(it);
            return true;
        }
    return false;
}

bool IptcWriter::Export(uint32_t flags, void** block, uint32_t* size)
{
    error = 0;
    if (list.empty()) {
        error = kRgBadParameter;
        return false;
    }
    // This reorders the writer's own list, not a copy. The sort must be stable so that repeated
    // datasets keep the order in which they were added.
    std::stable_sort(list.begin(), list.end(), [](const IptcWriterDataset& a, const IptcWriterDataset& b) {
        return a.record != b.record ? a.record < b.record : a.dataset < b.dataset;
    });
    uint64_t body = 0;
    for (const auto& e : list) {
        // Lengths from 32768 on would read back as extended datasets: refused like longer ones.
        if (e.data.size() > 32767) {
            error = kRgBadParameter;
            return false;
        }
        body += 5 + e.data.size();
    }
    // Example: one dataset of 4 bytes gives body 9 and padded 10; with flags 0 the total is 10 +
    // 14 + 8 + 4 = 36.
    const uint64_t padded = body + (body & 1);
    uint64_t total = padded + ((flags & 1) ? 0 : 14) + ((flags & 2) ? 0 : 8) + ((flags & 4) ? 0 : 4);
    total += total & 1;
    auto* b = static_cast<uint8_t*>(total < 0xFFFFFFFFull ? GlobalCopy(nullptr, total) : nullptr);
    if (!b) {
        error = kRgOutOfMemory;
        *size = 0;
        return false;
    }
    uint8_t* p = b;
    if (!(flags & 1)) {
        // The 14 bytes are the 13 characters and the literal's own terminating zero.
        std::memcpy(p, "Photoshop 3.0", 14);
        p += 14;
    }
    if (!(flags & 2)) {
        // Signature, id 0x0404 (1028) and an empty name, which takes two zero bytes.
        std::memcpy(p, "8BIM\x04\x04\0\0", 8);
        p += 8;
    }
    if (!(flags & 4)) {
        for (int s = 24; s >= 0; s -= 8) *p++ = uint8_t(padded >> s);
    }
    for (const auto& e : list) {
        *p++ = 0x1C;
        *p++ = e.record;
        *p++ = e.dataset;
        *p++ = uint8_t(e.data.size() >> 8);
        *p++ = uint8_t(e.data.size());
        if (!e.data.empty()) std::memcpy(p, e.data.data(), e.data.size());
        p += e.data.size();
    }
    *block = b;
    *size = uint32_t(total);
    return true;
}

bool CopyIptcToWriter(CRGIPTCMain& reader, IptcWriter& writer)
{
    reader.error = 0;
    // The writer's former datasets are dropped first, so they are lost even when the copy fails
    // halfway.
    writer.Clear();
    for (const auto& kv : reader.table) {
        const IptcDataset& e = kv.second;
        // Binary datasets (the record version 00 04, for one) hold zero bytes: copy by length.
        writer.AddDataset(e.record, e.dataset, e.data, e.data ? e.size : 0);
        if (writer.error) {
            reader.error = writer.error;
            return false;
        }
    }
    return true;
}

}  // namespace Rastergem

// The Photoshop image-resource manager: parsing, editing and writing "8BIM" blocks.
#include "metadata/psd_resources.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/filetype_manager.h"
#include "core/frame.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/psd/psd_codec.h"
#include "formats/tiff/tiff_codec.h"
#include "metadata/global_copy.h"
#include "metadata/jpeg_segments.h"

namespace Rastergem {

namespace {

// Splits a Photoshop resource block into a list of whole resources and joins such a list into a
// block again. ReadBlockFromSource finds the block in a JPEG, PSD or TIFF file, ParseBlock walks
// it with ParseOne, and the Fill methods chain these steps. Each list entry keeps its bytes from
// the signature to the pad byte, so ExportBlock can write them out end to end without rebuilding a
// head. Editing and lookup go by id and take the first match in list order. Result codes are left
// in error.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// NoSignature and DataPastEnd end a parse that still succeeds if an earlier resource was complete;
// HeadCut makes ParseBlock fail whatever came before.
enum class Step { Parsed, NoSignature, DataPastEnd, HeadCut };

// One resource from position p (advanced past it); bounds are checked in 64 bits.
Step ParseOne(const uint8_t* d, uint64_t size, uint64_t& p, uint16_t& id, uint64_t& start, uint64_t& headLength,
              uint64_t& end, std::string& name)
{
    while (p + 4 < size && std::memcmp(d + p, "8BIM", 4) != 0) ++p;
    // The scan wants at least one byte after the signature, so 8BIM as the very last four bytes
    // counts as no signature.
    if (p + 4 >= size) return Step::NoSignature;
    start = p;
    uint64_t q = p + 4;
    if (size - q < 2) return Step::HeadCut;
    id = uint16_t(d[q] << 8 | d[q + 1]);
    q += 2;
    if (size - q < 1) return Step::HeadCut;
    const uint32_t n = d[q];
    if (n > 0) {
        // The count byte and the name together fill an even number of bytes: n = 3 needs 4, n = 4
        // needs 6.
        const uint64_t need = 1 + n + ((n % 2 == 0) ? 1 : 0);
        if (size - q < need) return Step::HeadCut;
        name.assign(reinterpret_cast<const char*>(d + q + 1), n);
        q += need;
    } else {
        name.clear();
        if (size - q < 2) return Step::HeadCut;
        q += 2;
    }
    if (size - q < 4) return Step::HeadCut;
    const uint64_t length = BE32(d + q);
    q += 4;
    // With an empty name this is 12: 4 for the signature, 2 for the id, 2 for the name and 4 for
    // the size.
    headLength = q - start;
    // Odd data is followed by a pad byte, so length 5 takes 6 bytes. In 64 bits a length of
    // 0xFFFFFFFF does not wrap to 0 here.
    const uint64_t padded = length + (length & 1);
    if (padded > size - q) {
        char trace[120];
        std::snprintf(trace, sizeof trace, "Found bad IPTC data resource (len exceeds block end). ID=%d\n", id);
        DebugBreakHook(2, trace);
        return Step::DataPastEnd;
    }
    end = q + padded;
    p = end;
    return Step::Parsed;
}

}  // namespace

bool PsdResourceManager::ParseBlock(const uint8_t* data, uint64_t size, uint32_t flags,
                                    const std::vector<uint16_t>* wanted)
{
    error = 0;
    list.clear();
    if (!data) {
        error = kRgBadParameter;
        return false;
    }
    if (size <= 4) {
        error = kRgPsdResourceBlock;
        return false;
    }
    uint64_t p = 0, parsed = 0;
    for (;;) {
        uint16_t id = 0;
        uint64_t start = 0, head = 0, end = 0;
        std::string name;
        const Step s = ParseOne(data, size, p, id, start, head, end, name);
        if (s == Step::HeadCut) {
            error = kRgPsdResourceBlock;
            return false;
        }
        if (s == Step::NoSignature || s == Step::DataPastEnd) {
            if (parsed) return true;
            error = kRgPsdResourceBlock;
            return false;
        }
        // Counted before the filter, so a block without any wanted id is a success with an empty
        // list. Callers have to test the list themselves.
        ++parsed;
        const bool keep = !(flags & 1) && (!wanted || std::find(wanted->begin(), wanted->end(), id) != wanted->end());
        if (keep) {
            auto r = std::make_unique<PsdResource>();
            r->id = id;
            r->headLength = uint32_t(head);
            r->name = std::move(name);
            // Copying starts at the signature, so stray bytes that the scan skipped are not
            // carried into an export.
            if (!r->bytes.Assign(data + start, end - start)) {
                error = kRgOutOfMemory;
                return false;
            }
            list.push_back(std::move(r));
        }
        // Bytes left after the last resource go round once more and end as NoSignature, which is a
        // success by then.
        if (p == size) return true;
    }
}

// The pointer belongs to the list and dies when the resource is removed or the list is cleared. A
// hit leaves error as it was.
PsdResource* PsdResourceManager::FindResource(uint16_t id)
{
    for (auto& r : list)
        if (r->id == id) return r.get();
    error = kRgBadParameter;
    return nullptr;
}

// An id that is already present is not replaced: the new resource goes to the end, and lookups
// still return the earlier one. Call RemoveResource first to replace it.
bool PsdResourceManager::AddResource(uint16_t id, const void* data, uint32_t size, const char* name)
{
    if (!data) {
        error = kRgBadParameter;
        return false;
    }
    const std::string full = name ? name : "";
    const uint32_t n = uint32_t(std::min<size_t>(full.size(), 255));
    const uint32_t namePad = n == 0 ? 1 : (n % 2 == 1 ? 0 : 1);
    // 11 is signature 4, id 2, count byte 1 and size field 4. A name of 4 characters gives 4 + 11
    // + 1 = 16, an empty one 0 + 11 + 1 = 12, the same as ParseOne measures.
    const uint32_t head = n + 11 + namePad;
    auto r = std::make_unique<PsdResource>();
    r->bytes.SetSize(uint64_t(head) + size + (size & 1));
    if (r->bytes.Empty()) {
        error = kRgOutOfMemory;
        return false;
    }
    uint8_t* b = r->bytes.Data();
    // The pad bytes after the name and after odd data are not written below; they are zero because
    // of this.
    std::memset(b, 0, size_t(r->bytes.Count()));
    std::memcpy(b, "8BIM", 4);
    b[4] = uint8_t(id >> 8);
    b[5] = uint8_t(id);
    b[6] = uint8_t(n);
    std::memcpy(b + 7, full.data(), n);
    uint8_t* s = b + 7 + n + namePad;
    s[0] = uint8_t(size >> 24);
    s[1] = uint8_t(size >> 16);
    s[2] = uint8_t(size >> 8);
    s[3] = uint8_t(size);
    std::memcpy(s + 4, data, size);
    r->id = id;
    r->headLength = head;
    r->name = full;
    list.push_back(std::move(r));
    error = 0;
    return true;
}

bool PsdResourceManager::RemoveResource(uint16_t id)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->id == id) {
            list.erase(it);
            error = 0;
            return true;
        }
    error = kRgPsdResourceMissing;
    return false;
}

bool PsdResourceManager::GetResource(uint16_t id, void** data, uint32_t* size, void** name, uint32_t* nameLength)
{
    *data = nullptr;
    *size = 0;
    *name = nullptr;
    *nameLength = 0;
    const PsdResource* r = nullptr;
    for (auto& x : list)
        if (x->id == id) {
            r = x.get();
            break;
        }
    if (!r) {
        error = kRgPsdResourceMissing;
        return false;
    }
    // The size includes the pad byte: a resource added with 5 bytes comes back as 6.
    const uint64_t n = r->DataPartSize();
    void* d = n ? GlobalCopy(r->DataPart(), n) : nullptr;
    // The name is copied only if the data copy worked or was not needed, so on failure there is at
    // most the data block to free.
    void* nm = (!r->name.empty() && (d || !n)) ? GlobalCopy(r->name.data(), r->name.size(), true) : nullptr;
    if ((n && !d) || (!r->name.empty() && !nm)) {
        plat::GlobalFreeBlock(d);
        error = kRgOutOfMemory;
        return false;
    }
    *data = d;
    *size = uint32_t(n);
    *name = nm;
    *nameLength = uint32_t(r->name.size());
    error = 0;
    return true;
}

bool PsdResourceManager::GetResourceList(void** ids, uint32_t* count)
{
    *ids = nullptr;
    *count = 0;
    std::vector<uint16_t> v;
    for (auto& r : list) v.push_back(r->id);
    // Ids are 16-bit values in the machine's byte order and in list order; an id that occurs twice
    // is listed twice.
    void* b = v.empty() ? nullptr : GlobalCopy(v.data(), v.size() * 2);
    if (!v.empty() && !b) {
        error = kRgOutOfMemory;
        return false;
    }
    *ids = b;
    *count = uint32_t(v.size());
    error = 0;
    return true;
}

bool PsdResourceManager::CopyFrom(const PsdResourceManager& other)
{
    // Without this test, clearing the list would destroy the source of the copy.
    if (&other == this) {
        error = 0;
        return true;
    }
    list.clear();
    for (const auto& r : other.list) {
        auto c = std::make_unique<PsdResource>();
        c->id = r->id;
        c->headLength = r->headLength;
        c->name = r->name;
        if (!c->bytes.Assign(r->bytes.Data(), r->bytes.Count())) {
            // A partial copy is not kept: after a failure the list is empty.
            list.clear();
            error = kRgOutOfMemory;
            return false;
        }
        list.push_back(std::move(c));
    }
    error = 0;
    return true;
}

bool PsdResourceManager::ExportBlock(std::vector<uint8_t>& out, uint32_t flags)
{
    error = 0;
    out.clear();
    uint64_t body = 0;
    for (auto& r : list) body += r->bytes.Count();
    // Both prefixes: the identifier first, then the length (as an APP13 payload of a section).
    if (flags & 2) out.insert(out.end(), {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0});
    if (flags & 1)
        out.insert(out.end(), {uint8_t(body >> 24), uint8_t(body >> 16), uint8_t(body >> 8), uint8_t(body)});
    for (auto& r : list) out.insert(out.end(), r->bytes.begin(), r->bytes.end());
    if (out.empty()) {
        error = kRgOutOfMemory;
        return false;
    }
    return true;
}

bool PsdResourceManager::ReadBlockFromSource(CRGIO* source, uint32_t page, uint32_t, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    blockIsIptcTag = 0;
    ManagerFileTypeSource probe(*source);
    uint32_t code = 0;
    const uint32_t type = GuessFileTypeImpl(code, probe);
    sourceIsTiff = type == kFtTiff;
    error = code;
    // Type detection read from the source, and the readers below need it at its start.
    if (!source->Rewind()) {
        error = kRgReadFailure;
        return false;
    }
    if (type == kFtJpeg) {
        JpegSettings local;
        if (!ReadJpegSegmentsLocally(error, source, local)) return false;
        static const char kId[] = "Photoshop 3.0";
        // The first APP13 segment with the identifier supplies the block; later ones are not
        // appended.
        for (const CFileDataTag* m : local.inputMarkers) {
            if (m->code != 0xED || m->data.Count() < 4 + 14) continue;
            if (std::memcmp(m->data.Data() + 4, kId, 13) != 0) continue;
            // The payload starts 4 bytes into the marker's data and the identifier takes 14 with
            // its zero byte, so the resources start at 18.
            bytes.assign(m->data.Data() + 18, m->data.Data() + m->data.Count());
            error = 0;
            return true;
        }
        // Code 0 with a false result means that the JPEG was readable but holds no such segment.
        error = 0;
        return false;
    }
    if (type == kFtPsd) {
        PsdOperation op;
        OperationScope scope;
        uint32_t w, h, bpp, mode;
        if (!GetPSDDimsImpl(op, source, &w, &h, &bpp, &mode, nullptr) || op.code) {
            error = op.code ? op.code : kRgReadFailure;
            return false;
        }
        bytes = std::move(op.resources);
        error = 0;
        return true;
    }
    if (type == kFtTiff) {
        // Tag 34377 of the page.
        OperationScope scope;
        RGArray<unsigned char> block;
        if (!ReadTIFFBinaryTag(error, source, 34377, page, block)) {
            // If the fallback fails as well, the caller should see why tag 34377 could not be
            // read, so that code is put back.
            const uint32_t first = error;
            if (iptcFallback && ReadIptcTagFromTiff(source, page, bytes)) return true;
            error = first;
            return false;
        }
        bytes.assign(block.begin(), block.end());
        return true;
    }
    error = kRgBadParameter;
    return false;
}

bool PsdResourceManager::ReadIptcTagFromTiff(CRGIO* source, uint32_t page, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    blockIsIptcTag = 0;
    OperationScope scope;
    RGArray<unsigned char> block;
    uint32_t code = 0;
    // The code of a failed read stays local and error is not touched, so a caller can go on
    // reporting its earlier failure.
    if (!source->Rewind() || !ReadTIFFBinaryTag(code, source, 33723, page, block)) return false;
    bytes.assign(block.begin(), block.end());
    blockIsIptcTag = 1;
    error = 0;
    return true;
}

bool PsdResourceManager::FillFromSource(CRGIO* source, uint32_t page, uint32_t flags)
{
    list.clear();
    std::vector<uint8_t> bytes;
    // iptcFallback should be 0 on this path: with it set, the bytes may be bare datasets, which
    // ParseBlock does not understand.
    if (!ReadBlockFromSource(source, page, flags, bytes)) return false;
    return ParseBlock(bytes.data(), bytes.size(), flags, nullptr);
}

bool PsdResourceManager::FillFromByteArray(const uint8_t* data, uint64_t size, uint32_t flags)
{
    list.clear();
    return ParseBlock(data, size, flags, nullptr);
}

}  // namespace Rastergem

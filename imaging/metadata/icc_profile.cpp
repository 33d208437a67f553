// The embedded ICC profile of a JPEG, PNG or PSD file, handed to the caller.
#include <cstring>
#include <string>

#include "core/filetype_manager.h"
#include "core/frame.h"
#include "core/io.h"
#include "formats/png/png_codec.h"
#include "formats/tiff/tiff_codec.h"
#include "metadata/global_copy.h"
#include "metadata/jpeg_segments.h"
#include "metadata/icc_profile.h"
#include "metadata/psd_resources.h"
#include "rastergem_metadata.h"

namespace Rastergem {

bool CRGICCProfileMain::Read(CRGIO* source, uint32_t page, uint32_t flags, void** handle, uint32_t* size)
{
    (void)flags;
    error = 0;
    *handle = nullptr;
    *size = 0;
    ManagerFileTypeSource probe(*source);
    uint32_t code = 0;
    const uint32_t type = GuessFileTypeImpl(code, probe);
    if (!source->Rewind()) {
        error = kRgReadFailure;
        return false;
    }
    std::vector<uint8_t> profile;
    if (type == kFtJpeg) {
        JpegSettings local;
        if (!ReadJpegSegmentsLocally(error, source, local)) return false;
        for (const CFileDataTag* m : local.inputMarkers)
            if (m->code == 0xE2 && m->data.Count() >= 19 && std::memcmp(m->data.Data() + 4, "ICC_PROFILE", 11) == 0)
                profile.insert(profile.end(), m->data.Data() + 18, m->data.Data() + m->data.Count());
        if (profile.empty()) return false;
    } else if (type == kFtPng) {
        std::string name;
        RGArray<unsigned char> bytes;
        if (!ReadPNGICCProfile(error, source, &name, &bytes)) return false;
        profile.assign(bytes.begin(), bytes.end());
    } else if (type == kFtPsd) {
        PsdResourceManager m;
        if (!m.FillFromSource(source, 0, 0)) {
            error = m.error ? m.error : kRgPsdResourceMissing;
            return false;
        }
        PsdResource* r = nullptr;
        for (auto& x : m.list)
            if (x->id == kPsdResourceIcc) {
                r = x.get();
                break;
            }
        if (!r || r->DataPartSize() == 0) {
            error = kRgPsdResourceMissing;
            return false;
        }
        profile.assign(r->DataPart(), r->DataPart() + r->DataPartSize());
    } else if (type == kFtTiff) {
        // Tag 34675 of the page; a page without it answers with the TIFF reader's code (54).
        OperationScope scope;
        RGArray<unsigned char> bytes;
        if (!ReadTIFFBinaryTag(error, source, 34675, page, bytes)) return false;
        profile.assign(bytes.begin(), bytes.end());
    } else {
        error = kRgBadParameter;
        return false;
    }
    // The bytes travel as stored: the library never reads the profile's header or tags, and a
    // colour engine that cannot use them should be the one to say so.
    if (profile.size() >= plat::kGlobalBlockLimit) {
        error = kRgOutOfMemory;
        return false;
    }
    void* b = GlobalCopy(profile.data(), profile.size());
    if (!b) {
        error = kRgOutOfMemory;
        return false;
    }
    *handle = b;
    *size = uint32_t(profile.size());
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GetICCProfile(RGManager source, uint32_t page, RGHGLOBAL* handle, uint32_t* size,
                                            uint32_t flags)
{
    // A JPEG without a profile answers FALSE with code 0.
    return RunExport<RGBOOL>("rg6_GetICCProfile", [&](Frame& f) -> RGBOOL {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(handle) || !f.Require(size)) return 0;
        CRGICCProfileMain reader;
        const bool ok = reader.Read(src, page, flags, handle, size);
        f.code = reader.error;
        return ok ? 1 : 0;
    });
}

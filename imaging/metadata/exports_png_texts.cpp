// Exports of the calling thread's PNG text lists and PNG options.
#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "core/io.h"
#include "core/platform.h"
#include "formats/png/png_codec.h"
#include "metadata/global_copy.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {

PngColor16 Colour(uint8_t index, uint16_t red, uint16_t green, uint16_t blue, uint16_t grey)
{
    PngColor16 c;
    c.index = index;
    c.red = red;
    c.green = green;
    c.blue = blue;
    c.grey = grey;
    return c;
}

void* GlobalText(const std::string& s) { return GlobalCopy(s.data(), s.size(), true); }

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_AddPNGOutputText(const char* text, const char* keyword, uint32_t compressed)
{
    return RunExportBool("rg6_AddPNGOutputText", [&](Frame& f) {
        if (!f.Require(text) || !f.Require(keyword) || !f.Check(keyword[0] != '\0', kRgBadParameter)) return;
        PngTextItem item;
        item.text = text;
        item.keyword = keyword;
        item.compressed = compressed;
        f.state.png.outputTexts.push_back(std::move(item));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ClearPNGInputText(void)
{
    return RunExportBool("rg6_ClearPNGInputText", [&](Frame& f) { f.state.png.inputTexts.clear(); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ClearPNGOutputText(void)
{
    return RunExportBool("rg6_ClearPNGOutputText", [&](Frame& f) { f.state.png.outputTexts.clear(); });
}

RG_EXPORT void RG_CALL _rg6_CopyPNGInputMetadataToOutputMetadata(void)
{
    RunExport<void>("rg6_CopyPNGInputMetadataToOutputMetadata", [&](Frame& f) {
        f.state.png.outputTexts.clear();
        f.state.png.outputTexts = f.state.png.inputTexts;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DeletePNGText(const char* text, const char* keyword, int32_t fromInput, uint32_t mode)
{
    return RunExportBool("rg6_DeletePNGText", [&](Frame& f) {
        if (!f.Check(mode <= 2, kRgBadParameter)) return;
        if ((mode != 2 && !f.Require(keyword)) || (mode != 1 && !f.Require(text))) return;
        auto& list = fromInput ? f.state.png.inputTexts : f.state.png.outputTexts;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const PngTextItem& t) {
                                      const bool k = mode == 2 || t.keyword == keyword;
                                      const bool x = mode == 1 || t.text == text;
                                      return k && x;
                                  }),
                   list.end());
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetPNGInputTextCount(void)
{
    return RunExport<uint32_t>(
        "rg6_GetPNGInputTextCount", [&](Frame& f) { return uint32_t(f.state.png.inputTexts.size()); },
        FrameMode::Quiet);
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGInputText(uint32_t index, RGHGLOBAL* keyword, RGHGLOBAL* text,
                                              uint32_t* compressed)
{
    // A success leaves the last error as it was.
    return RunExport<RGBOOL>(
        "rg6_GetPNGInputText",
        [&](Frame& f) -> RGBOOL {
            const char* name = "rg6_GetPNGInputText";
            const auto& list = f.state.png.inputTexts;
            if (index >= list.size() || !keyword || !text || !compressed) {
                SetError(f.state, kRgBadParameter, name);
                return 0;
            }
            const PngTextItem& item = list[index];
            void* t = GlobalText(item.text);
            void* k = t ? GlobalText(item.keyword) : nullptr;
            if (!t || !k) {
                plat::GlobalFreeBlock(t);
                SetError(f.state, kRgOutOfMemory, name);
                return 0;
            }
            *keyword = k;
            *text = t;
            *compressed = item.compressed;
            return 1;
        },
        FrameMode::Quiet);
}

RG_EXPORT RGBOOL RG_CALL _rg6_PNGReadPNGText(RGManager source, uint32_t flags)
{
    return RunExportBool("rg6_PNGReadPNGText", [&](Frame& f) {
        f.state.png.inputTexts.clear();
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        PNGReadPNGTextImpl(f.code, src, f.state.png.inputTexts, flags);
    });
}

RG_EXPORT void RG_CALL _rg6_PNGSetCompressionOptions(uint32_t level, uint32_t memLevel, uint32_t strategy,
                                                     uint32_t windowBits, uint32_t filters, uint32_t mask)
{
    RunExport<void>("rg6_PNGSetCompressionOptions", [&](Frame& f) {
        PngSettings& s = f.state.png;
        s.compressionLevel = level;
        s.compressionMemLevel = memLevel;
        s.compressionStrategy = strategy;
        s.compressionWindowBits = windowBits;
        s.compressionFilters = filters;
        s.compressionMask = mask;
    });
}

RG_EXPORT void RG_CALL _rg6_PNGSetDefBackground(uint8_t index, uint16_t red, uint16_t green, uint16_t blue,
                                                uint16_t grey)
{
    RunExport<void>("rg6_PNGSetDefBackground",
                    [&](Frame& f) { f.state.png.defaultBackground = Colour(index, red, green, blue, grey); });
}

RG_EXPORT void RG_CALL _rg6_PNGGetLastBackground(uint32_t* index, uint32_t* red, uint32_t* green, uint32_t* blue,
                                                 uint32_t* grey)
{
    RunExport<void>("rg6_PNGGetLastBackground", [&](Frame& f) {
        const PngColor16& c = f.state.png.lastBackground;
        if (index) *index = c.index;
        if (red) *red = c.red;
        if (green) *green = c.green;
        if (blue) *blue = c.blue;
        if (grey) *grey = c.grey;
    });
}

RG_EXPORT void RG_CALL _rg6_PNGSetScreenGamma(double gamma)
{
    RunExport<void>("rg6_PNGSetScreenGamma", [&](Frame& f) { f.state.png.screenGamma = gamma; });
}

RG_EXPORT void RG_CALL _rg6_PNGSetTransparencyIndex(int32_t use, uint8_t index, uint16_t red, uint16_t green,
                                                    uint16_t blue, uint16_t grey)
{
    RunExport<void>("rg6_PNGSetTransparencyIndex", [&](Frame& f) {
        if (use) {
            f.state.png.transparency = Colour(index, red, green, blue, grey);
            f.state.png.useTransparency = 1;
        } else {
            f.state.png.useTransparency = 0;
        }
    });
}

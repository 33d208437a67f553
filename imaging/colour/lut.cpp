// The shared table engines of the tonal operations.
#include "colour/lut.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

template <class T>
bool ApplyTables(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                 const T* const* tables)
{
    code = 0;
    OperationScope scope;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    if (channels == 0 || !tables) return true;
    bool any = false;
    for (uint32_t c = 0; c < channels; ++c) any |= tables[c] != nullptr;
    if (!any) return true;
    for (uint32_t y = 0; y < height; ++y) {
        T* row = image + static_cast<uint64_t>(y) * stride;
        if (channels == 1) {
            const T* t = tables[0];
            for (uint32_t x = 0; x < width; ++x) row[x] = t[row[x]];
        } else {
            for (uint32_t c = 0; c < channels; ++c) {
                const T* t = tables[c];
                if (!t) continue;
                for (uint32_t x = 0; x < width; ++x) {
                    T& s = row[static_cast<uint64_t>(x) * channels + c];
                    s = t[s];
                }
            }
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace

bool ApplyLUTsToImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const uint8_t* const* tables)
{
    return ApplyTables<uint8_t>(code, image, width, height, channels, stride, tables);
}

bool ApplyLUTsToImageU16Impl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t stride, const uint16_t* const* tables)
{
    return ApplyTables<uint16_t>(code, image, width, height, channels, stride, tables);
}

}  // namespace Rastergem

/*
 * Develops a RAW file into a plain block of interleaved 16-bit RGB through LibRaw's C interface.
 * The options are translated into LibRaw parameters before the file is opened, then open, unpack
 * and process run in that order, each needing the one before. The finished image is checked and
 * copied into a malloc block, so nothing returned depends on LibRaw's own memory. Each failure
 * gives null and leaves the caller's width and height untouched.
 */
#include "raw_decode.h"

#include <libraw/libraw.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct LibrawDeleter {
    void operator()(libraw_data_t* raw) const { libraw_close(raw); }
};
struct ImageDeleter {
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// A damaged file is reported through the null result, not on the program's console.
void QuietDataError(void*, const char*, const int) {}

void ApplyOptions(libraw_output_params_t& params, const NegafoldOptions& options)
{
    params.output_bps = 16;
    params.half_size = options.halfSize ? 1 : 0;
    params.no_auto_bright = options.neutralLook ? 1 : 0;
    params.four_color_rgb = options.fourColor ? 1 : 0;
    params.use_camera_wb = options.whiteBalance == 0 ? 1 : 0;
    params.use_auto_wb = options.whiteBalance == 1 ? 1 : 0;
    // Equal multipliers leave the channels unscaled against each other. Without them LibRaw would
    // fall back on its daylight multipliers, as both white balance flags are 0 here.
    if (options.whiteBalance == 2)
        for (float& m : params.user_mul)
            m = 1.0f;
    // LibRaw's output spaces: 1 sRGB, 2 Adobe RGB (1998), 4 ProPhoto RGB.
    // The tone curve of each space matches the built-in profile the shell attaches.
    params.output_color = options.colorSpace == 1 ? 2 : options.colorSpace == 2 ? 4 : 1;
    // gamm[0] is the inverse of the gamma and gamm[1] the slope of the linear part near black; 0
    // there gives a pure power curve.
    if (options.colorSpace == 1) {
        params.gamm[0] = 256.0 / 563.0;
        params.gamm[1] = 0;
    } else if (options.colorSpace == 2) {
        params.gamm[0] = 1 / 1.8;
        params.gamm[1] = 0;
    } else {
        params.gamm[0] = 1 / 2.4;
        params.gamm[1] = 12.92;
    }
}

}  // namespace

uint16_t* NegafoldDecodeFile(const char* unixPath, const NegafoldOptions* options, int32_t* width, int32_t* height)
{
    if (!unixPath || !options || !width || !height)
        return nullptr;
    std::unique_ptr<libraw_data_t, LibrawDeleter> raw(libraw_init(0));
    if (!raw)
        return nullptr;
    libraw_set_dataerror_handler(raw.get(), QuietDataError, nullptr);
    ApplyOptions(raw->params, *options);
    if (libraw_open_file(raw.get(), unixPath) != LIBRAW_SUCCESS || libraw_unpack(raw.get()) != LIBRAW_SUCCESS ||
        libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS)
        return nullptr;
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, ImageDeleter> image(libraw_dcraw_make_mem_image(raw.get(), &error));
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
        image->bits != 16 || image->width == 0 || image->height == 0)
        return nullptr;
    // Worked out in 64 bits and compared with the block's real size, so the copy cannot read past
    // it: 64 x 48 pixels need 18432 bytes.
    uint64_t bytes = uint64_t(image->width) * image->height * 3 * sizeof(uint16_t);
    if (bytes > image->data_size)
        return nullptr;
    auto* pixels = static_cast<uint16_t*>(std::malloc(bytes));
    if (!pixels)
        return nullptr;
    std::memcpy(pixels, image->data, bytes);
    *width = image->width;
    *height = image->height;
    return pixels;
}

void NegafoldFreeDecoded(uint16_t* pixels)
{
    std::free(pixels);
}

// Coloured noise (a noise image tinted with one colour) and the gradient mask rows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "colour/hsv.h"
#include "compositing/noise.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "core/rand15.h"
#include "filters/add_noise.h"

namespace Rastergem {

namespace {

// Makes a plane of grey noise, one byte per pixel, and then colours it by using each noise byte as
// the brightness of one fixed hue and saturation. The kind picks the generator, and the plane is
// tightly packed, while the output keeps the caller's stride and channel count. The gradient mask
// at the end is independent of the noise and fills each row with a single value.
uint8_t Clamp255(double v) { return v <= 0 || std::isnan(v) ? 0 : v >= 255 ? 255 : uint8_t(v); }

// Kinds 2, 4 and 5: one value per pixel from the thread's rand(); progress per row.
// A cancel stops the filling (code 14) but not the colouring.
template <class Next>
void FillRandom(uint32_t& code, uint8_t* n, uint32_t width, uint32_t height, Next&& next)
{
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = n + uint64_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) row[x] = next(row[x]);
        // Rows after a cancelled one keep the value they had before, here the 128 they were filled
        // with.
        if (!ReportProgress(code, y, height)) return;
    }
}

}  // namespace

bool GenerateColoredNoiseImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                              uint32_t stride, uint32_t colour, uint32_t amount, uint32_t kind)
{
    code = 0;
    if (!image || width == 0 || height == 0 || kind > 6 || (channels != 1 && channels != 3 && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    // Amounts above 100 count as 100. q runs the other way from the amount: 1 at 0, 0.505 at 50
    // and 0.01 at 100.
    const double p = std::min<uint32_t>(amount, 100), q = 1 - 0.99 * p / 100;
    CRGImgBuf<uint8_t> work(width, height, 1);
    if (!work.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    uint8_t* n = work.Pixels();
    const double pi = std::acos(-1.0);
    // These kinds add their noise to what the plane holds, so it starts at mid-grey. The others
    // get the plane unfilled.
    if (kind >= 2 && kind <= 5) std::fill_n(n, work.Count(), uint8_t(128));
    switch (kind) {
    case 0:
    case 6: {
        std::unique_ptr<CRGPerlinBase> volume;
        if (kind == 0) volume.reset(new (std::nothrow) CRGPerlinNoise());
        else volume.reset(new (std::nothrow) CRGImprovedPerlinNoise());
        if (!volume) {
            code = kRgOutOfMemory;
            return false;
        }
        // Kind 6 draws one of 1000 depths from 1.0 down to -0.998, so repeated calls can differ.
        const double z = kind == 6 ? 1.0 - double(Rand15() % 1000) / 500.0 : 0.0;
        GetPerlinNoiseSlice8BitImpl(*volume, n, width, height, width, q, z, 0, 0, 0, 0, 0);
        code = volume->error;
        break;
    }
    case 1: {
        std::unique_ptr<CRGGritNoise> grit(new (std::nothrow) CRGGritNoise());
        if (!grit) {
            code = kRgOutOfMemory;
            return false;
        }
        grit->FillImage(n, width, height, width, 4, 0.5, q);
        code = grit->error;
        break;
    }
    case 2:
        FillRandom(code, n, width, height, [&](uint8_t v) {
            const double r1 = Rand15(), r2 = Rand15();
            // Box-Muller: two uniform draws make one normal offset with variance p * 100, a
            // deviation of 50 at amount 25. The divisor just above 32767 keeps the logarithm's
            // argument above 0 for a draw of 32767.
            const double m = std::sqrt(std::log(1 - r1 / 32767.1) * (p * 100) * -2);
            const double t = std::trunc(v + std::cos(r2 * 0.00019175345 - pi) * m + 0.0);
            return t < 1 ? uint8_t(0) : t > 254 ? uint8_t(255) : uint8_t(t);
        });
        break;
    case 3: {
        OperationScope inner;
        AddNoiseImpl(code, n, width, height, 1, width, p * 100, 0, 1);
        break;
    }
    case 4:
        FillRandom(code, n, width, height, [&](uint8_t v) {
            const double r = Rand15();
            // The root of a scaled logarithm is never negative, so this kind only lightens from
            // 128.
            return Clamp255(v + std::sqrt(std::log(1 - r / 32767.1) * (p * 100) * 2.3299 * -2));
        });
        break;
    default: {
        const double s = std::sqrt(p * 100);
        FillRandom(code, n, width, height, [&](uint8_t v) {
            const double r = Rand15();
            // A uniform offset within 1.732 times s on either side: at amount 25, s is 50 and the
            // results span 41 to 214.
            return Clamp255(v + (r * s * 0.0001057192 + 0.0) - s * 1.7320508);
        });
        break;
    }
    }
    double hc, sc, vc;
    // Only hue and saturation are taken from the colour, so (128, 0, 0) and (255, 0, 0) tint
    // alike.
    CRGColorConversion::Conv_RGB_dbl_To_HSV_dbl::Convert(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, hc,
                                                        sc, vc);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = n + uint64_t(y) * width;
        uint8_t* out = image + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, out += channels) {
            if (channels == 1) {
                out[0] = src[x];
                continue;
            }
            double r, g, b;
            CRGColorConversion::Conv_HSV_dbl_To_RGB_dbl::Convert(hc, sc, src[x], r, g, b);
            // A fourth channel keeps its old byte.
            out[0] = uint8_t(r);
            out[1] = uint8_t(g);
            out[2] = uint8_t(b);
        }
    }
    // Returns true whatever code the generator left, so a caller that must notice a cancel has to
    // read code too.
    return true;
}

void FillGradientMaskRows(uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride, double start, double end,
                          uint32_t shape)
{
    const double pi = std::acos(-1.0);
    for (uint32_t i = 0; i < height; ++i) {
        const double di = i;
        double t;
        if (di < start) t = 0;
        else if (di < end) {
            // Reached only with start <= di < end, so the divisor is above 0 even when the two
            // limits meet. With start 0 and end 4, row 1 has t 0.25 and gets 63, or 37 with shape
            // 1 and 97 with shape 2.
            t = (di - start) / (end - start);
            if (shape == 1) t = std::sin((t - 0.5) * pi) * 0.5 + 0.5;
            else if (shape == 2) t = std::sin(t * pi * 0.5);
        } else t = 1;
        std::fill_n(rows + uint64_t(i) * stride, width, uint8_t(t * 255));
    }
}

}  // namespace Rastergem

// Runs the effect exports on raw files for image_effects_check.py. Inputs are packed;
// the driver lays them out with rows 3 bytes longer than their pixels (the pad
// filled with 0xA5 and checked unchanged) and writes the packed result.
//   posterize|solarize|invert  in out W H channels options
//   duotone                    in out W H channels colour options
//   tint                       in out W H outBytesPerPixel colour options  (output bytes start 0x5A)
//   ascii                      in out W H columns rows [ramp]
//   oil                        in out W H radius levels options  (RGB)
//   simplify                   points.f64 out count tolerance    (x, y pairs; out: the kept pairs)
//   element                    - out shape                       (the segmentation element: size, then 0/1 bytes)
//   gauss                      in out W H channels sigma options (the library's recursive Gaussian)
//   emboss                     in out W H az el filterWidth flags texture mask
//                              (in: bump W*H, texture W*H*3, mask W*H, output's start W*H*3)
//   innerglow|outerglow        in out W H size opacity colour    (RGBA)
//   bevel                      in out W H channels bevel flags left top right bottom softness
//   solidbevel                 in out W H light dark             (RGB)
//   dropshadow                 in out W H channels distance softness background shadow angle flags
//                              (out: canvas w, h, image x, y, shadow x, y as int32, then the canvas)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compositing/painterly.h"
#include "compositing/segmented_colorize.h"
#include "core/platform.h"
#include "filters/gaussian.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

namespace {
constexpr uint32_t kPad = 3;

std::vector<uint8_t> Read(const char* path, size_t n)
{
    std::vector<uint8_t> v(n);
    FILE* f = std::fopen(path, "rb");
    if (!f || std::fread(v.data(), 1, n, f) != n) std::exit(3);
    std::fclose(f);
    return v;
}
void Write(const char* path, const uint8_t* p, size_t n)
{
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(p, 1, n, f) != n) std::exit(3);
    std::fclose(f);
}
std::vector<uint8_t> Padded(const std::vector<uint8_t>& packed, uint32_t rowBytes, uint32_t H)
{
    std::vector<uint8_t> v(size_t(rowBytes + kPad) * H, 0xA5);
    for (uint32_t y = 0; y < H; ++y) std::memcpy(&v[size_t(y) * (rowBytes + kPad)], &packed[size_t(y) * rowBytes], rowBytes);
    return v;
}
std::vector<uint8_t> Packed(const std::vector<uint8_t>& padded, uint32_t rowBytes, uint32_t H)
{
    std::vector<uint8_t> v(size_t(rowBytes) * H);
    for (uint32_t y = 0; y < H; ++y) {
        const uint8_t* r = &padded[size_t(y) * (rowBytes + kPad)];
        for (uint32_t k = 0; k < kPad; ++k)
            if (r[rowBytes + k] != 0xA5) std::exit(4);
        std::memcpy(&v[size_t(y) * rowBytes], r, rowBytes);
    }
    return v;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    const std::string op = argv[1];
    if (op == "simplify") {
        const size_t n = std::strtoul(argv[4], nullptr, 0);
        const auto raw = Read(argv[2], n * 16);
        Rastergem::PainterlyStroke st;
        st.points.resize(n);
        std::memcpy(st.points.data(), raw.data(), n * 16);
        Rastergem::SimplifyStroke(st, std::strtod(argv[5], nullptr));
        Write(argv[3], reinterpret_cast<const uint8_t*>(st.points.data()), st.points.size() * 16);
        return 0;
    }
    if (op == "element") {
        uint32_t size = 0;
        const auto e = Rastergem::SegmentElement(uint32_t(std::strtoul(argv[4], nullptr, 0)), size);
        std::vector<uint8_t> out(1, uint8_t(size));
        for (uint32_t v : e) out.push_back(uint8_t(v));
        Write(argv[3], out.data(), out.size());
        return 0;
    }
    if (argc < 7) return 2;
    auto u = [&](int i) { return uint32_t(std::strtoul(argv[i], nullptr, 0)); };
    auto d = [&](int i) { return std::strtod(argv[i], nullptr); };
    const uint32_t W = u(4), H = u(5);
    const size_t N = size_t(W) * H;
    if (op == "gauss" || op == "innerglow" || op == "outerglow" || op == "bevel" || op == "solidbevel") {
        const uint32_t c = op == "gauss" || op == "bevel" ? u(6) : op == "solidbevel" ? 3 : 4, row = W * c;
        auto img = Padded(Read(argv[2], size_t(row) * H), row, H);
        RGBOOL ok = 0;
        if (op == "gauss") {
            std::vector<uint8_t> out(img.size(), 0xA5);
            Rastergem::CRGRecursiveGaussian blur;
            ok = blur.Blur(img.data(), W, H, c, row + kPad, out.data(), row + kPad, d(7), d(7), u(8));
            img.swap(out);
        }
        if (op == "innerglow") ok = _rg6_InnerGlowRGBA(img.data(), W, H, row + kPad, u(6), d(7), u(8), nullptr);
        if (op == "outerglow") ok = _rg6_OuterGlowRGBA(img.data(), W, H, row + kPad, u(6), d(7), u(8), nullptr);
        if (op == "bevel")
            ok = _rg6_ShadeBevelEdge(img.data(), W, H, row + kPad, u(7), c, u(8), d(9), d(10), d(11), d(12), d(13));
        if (op == "solidbevel") ok = _rg6_SolidBevelEdgeRGB(img.data(), W, H, row + kPad, u(6), u(7));
        if (!ok) return 1;
        const auto out = Packed(img, row, H);
        Write(argv[3], out.data(), out.size());
        return 0;
    }
    if (op == "emboss") {
        const auto in = Read(argv[2], N * 8);
        const auto bump = Padded({in.begin(), in.begin() + N}, W, H);
        const auto texture = Padded({in.begin() + N, in.begin() + 4 * N}, W * 3, H);
        const auto mask = Padded({in.begin() + 4 * N, in.begin() + 5 * N}, W, H);
        auto out = Padded({in.begin() + 5 * N, in.end()}, W * 3, H);
        if (!_rg6_EmbossRGB(bump.data(), W, H, W + kPad, d(6), d(7), u(8), u(10) ? texture.data() : nullptr,
                            W * 3 + kPad, out.data(), W * 3 + kPad, u(11) ? mask.data() : nullptr, W + kPad, u(9)))
            return 1;
        const auto packed = Packed(out, W * 3, H);
        Write(argv[3], packed.data(), packed.size());
        return 0;
    }
    if (op == "dropshadow") {
        const uint32_t c = u(6), row = W * c;
        const auto img = Padded(Read(argv[2], size_t(row) * H), row, H);
        void* canvas = nullptr;
        uint32_t cw = 0, ch = 0;
        int32_t at[4] = {-1, -1, -1, -1};
        if (!_rg6_DropShadow(img.data(), W, H, c, row + kPad, &canvas, &cw, &ch, int32_t(std::strtol(argv[7], nullptr, 0)),
                             int32_t(std::strtol(argv[8], nullptr, 0)), u(9), u(10),
                             int32_t(std::strtol(argv[11], nullptr, 0)), at, at + 2, u(12)))
            return 1;
        std::vector<uint8_t> out(24 + size_t(cw) * ch * c);
        const int32_t head[6] = {int32_t(cw), int32_t(ch), at[0], at[1], at[2], at[3]};
        std::memcpy(out.data(), head, 24);
        std::memcpy(out.data() + 24, canvas, out.size() - 24);
        Rastergem::plat::GlobalFreeBlock(canvas);
        Write(argv[3], out.data(), out.size());
        return 0;
    }
    if (op == "posterize" || op == "solarize" || op == "invert" || op == "duotone") {
        const uint32_t c = u(6), row = W * c;
        auto img = Padded(Read(argv[2], size_t(row) * H), row, H);
        RGBOOL ok = 0;
        if (op == "posterize") ok = _rg6_PosterizeImage(img.data(), W, H, c, row + kPad, u(7));
        if (op == "solarize") ok = _rg6_SolarizeImage(img.data(), W, H, c, row + kPad, u(7));
        if (op == "invert") ok = _rg6_InvertImage(img.data(), W, H, c, row + kPad, u(7));
        if (op == "duotone") ok = _rg6_DuotoneImage(img.data(), W, H, c, row + kPad, u(7), u(8));
        if (!ok) return 1;
        const auto out = Packed(img, row, H);
        Write(argv[3], out.data(), out.size());
    } else if (op == "tint") {
        const uint32_t bpp = u(6), row = W * bpp;
        auto grey = Padded(Read(argv[2], size_t(W) * H), W, H);
        std::vector<uint8_t> out(size_t(row + kPad) * H, 0xA5);
        for (uint32_t y = 0; y < H; ++y) std::memset(&out[size_t(y) * (row + kPad)], 0x5A, row);
        if (!_rg6_TintGrayscale(grey.data(), W, H, W + kPad, out.data(), bpp, row + kPad, u(7), u(8))) return 1;
        const auto packed = Packed(out, row, H);
        Write(argv[3], packed.data(), packed.size());
    } else if (op == "ascii") {
        const uint32_t cols = u(6), rows = u(7);
        auto grey = Padded(Read(argv[2], size_t(W) * H), W, H);
        std::vector<char> text(size_t(cols + 1) * rows + 2, 'Q');
        if (!_rg6_ASCIIizeGrayscaleImage(grey.data(), W, H, W + kPad, text.data(), cols, rows,
                                         argc > 8 ? argv[8] : nullptr, 0))
            return 1;
        if (text.back() != 'Q') return 4;
        Write(argv[3], reinterpret_cast<const uint8_t*>(text.data()), text.size() - 1);
    } else if (op == "oil") {
        const uint32_t row = W * 3;
        const auto src = Padded(Read(argv[2], size_t(row) * H), row, H);
        std::vector<uint8_t> out(size_t(row + kPad) * H, 0xA5);
        if (!_rg6_OilPaintRGB(src.data(), W, H, row + kPad, out.data(), row + kPad, u(6), u(7), u(8))) return 1;
        const auto packed = Packed(out, row, H);
        Write(argv[3], packed.data(), packed.size());
    } else {
        return 2;
    }
    return 0;
}

// Runs one colour export on a raw image and writes the raw result, for the
// comparison with independent implementations (colour_crosscheck.py).
//   colour_driver conv <export> <in> <out> <w> <h> <inCh> <outCh> <outBytes> <flags> [mode gamma]
//   colour_driver bad   (argument checks; prints one line per case: name ok code)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "colour/bilateral_grid.h"
#include "colour/guided_filter.h"
#include "rastergem.h"

using Rastergem::CRGImgBufExtern;
using Rastergem::CRGImgBufExternConst;

namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers notice
// a wrong path only through their own size checks or a failing export.
std::vector<char> ReadAll(const char* path)
{
    std::vector<char> data;
    if (FILE* f = std::fopen(path, "rb")) {
        // Reading in blocks until fread returns 0 avoids asking for the file size first.
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
        std::fclose(f);
    }
    return data;
}

// Returns true only when the bytes were both accepted and flushed.
bool WriteAll(const char* path, const void* p, size_t n)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(p, 1, n, f) == n;
    // fclose stands on the left of && so that the file is closed even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

// Every conversion export behind one call shape.
RGBOOL Convert(const std::string& name, const void* in, uint32_t w, uint32_t h, uint32_t inCh, uint32_t is, void* out,
               uint32_t outCh, uint32_t os, uint32_t flags, uint32_t mode, double gamma)
{
// The macro argument is used twice: #N makes the text compared with the command line, and ##N
// completes the export's name. A new export therefore needs just its name in the right group
// below.
#define SIMPLE(N) if (name == #N) return _rg6_##N(in, w, h, is, out, os, flags);
// Passes nullptr for the one optional pointer ahead of the flags; Bad() puts its white triple in
// this position.
#define WHITE(N) if (name == #N) return _rg6_##N(in, w, h, is, out, os, nullptr, flags);
// Two optional pointers are left null here, and mode and gamma come before the flags.
#define FULL(N) if (name == #N) return _rg6_##N(in, w, h, is, out, os, nullptr, nullptr, mode, gamma, flags);
    // Each entry returns when its name matches, so control reaches the next one only on a
    // mismatch. The two XYZ and RGB conversions are written out because they also take a channel
    // count.
    SIMPLE(RGBToHSL) SIMPLE(HSLToRGB) SIMPLE(RGBToYCC) SIMPLE(YCCToRGB)
    SIMPLE(LabToLCH) SIMPLE(LuvToLCH) SIMPLE(LCHToLab) SIMPLE(LCHToLuv)
    WHITE(XYZToLab) WHITE(XYZToLuv) WHITE(LabToXYZ) WHITE(LuvToXYZ)
    FULL(RGBToLab) FULL(RGBToLuv) FULL(RGBToLCH) FULL(LabToRGB) FULL(LuvToRGB) FULL(LCHToRGB)
    if (name == "RGBToXYZ") return _rg6_RGBToXYZ(in, w, h, inCh, is, out, os, nullptr, mode, gamma, flags);
    if (name == "XYZToRGB") return _rg6_XYZToRGB(in, w, h, is, out, outCh, os, nullptr, mode, gamma, flags);
    std::fprintf(stderr, "unknown export %s\n", name.c_str());
    // Exit status 2 marks a wrong command line, while 1 is used when an export itself fails.
    std::exit(2);
}

int Bad()
{
    // Sized for 4 x 4 pixels: three bytes each in rgb, and up to four doubles each in d.
    uint8_t rgb[4 * 4 * 3] = {};
    double d[4 * 4 * 4] = {};
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Only the middle component is NaN, so a check of the first value alone would let it pass.
    const double badWhite[3] = {0.95, nan, 1.08};
    struct Case {
        const char* name;
        RGBOOL ok;
        uint32_t code;
    };
    // Each call's code is read right after it.
#define CASE(N, CALL) Case{N, (CALL), _rg6_GetLastError()}
    // Braced initialisers are evaluated left to right, so the export runs before _rg6_GetLastError
    // in each entry; with ordinary function arguments that order would not be guaranteed. A row of
    // 4 pixels with 3 channels needs a stride of 12, which makes 11 one element short. The last
    // case has a single row and strides of 0.
    const Case cases[] = {
        CASE("null-in", _rg6_RGBToHSL(nullptr, 4, 4, 12, d, 12, 0)),
        CASE("null-out", _rg6_RGBToLab(rgb, 4, 4, 12, nullptr, 12, nullptr, nullptr, 1, 0, 0)),
        CASE("zero-size", _rg6_RGBToLab(rgb, 0, 0, 12, d, 12, nullptr, nullptr, 1, 0, 0)),
        CASE("short-in-stride", _rg6_RGBToXYZ(rgb, 4, 4, 3, 11, d, 12, nullptr, 1, 0, 0)),
        CASE("short-out-stride", _rg6_XYZToRGB(d, 4, 4, 12, rgb, 3, 11, nullptr, 1, 0, 0)),
        CASE("two-channels", _rg6_RGBToXYZ(rgb, 4, 4, 2, 8, d, 12, nullptr, 1, 0, 0)),
        CASE("nan-gamma", _rg6_RGBToXYZ(rgb, 4, 4, 3, 12, d, 12, nullptr, 3, nan, 0)),
        CASE("inf-gamma", _rg6_LabToRGB(d, 4, 4, 12, rgb, 12, nullptr, nullptr, 3, inf, 0)),
        CASE("nan-white", _rg6_XYZToLab(d, 4, 4, 12, d, 12, badWhite, 0)),
        CASE("one-row-short-stride", _rg6_RGBToYCC(rgb, 4, 1, 0, d, 0, 0)),
    };
    for (const Case& c : cases) std::printf("%s %d %u\n", c.name, c.ok ? 1 : 0, c.code);
    // The status is 0 whatever the cases gave; the result to compare is the printed text.
    return 0;
}

}  // namespace

// Histogram exports: the counts (and for doubles the ranges) are the output file.
int Histogram(int argc, char** argv)
{
    // The operation name is argv[1] here, so the remaining arguments sit one place earlier than in
    // Tone.
    const std::string op = argv[1];
    std::vector<char> in = ReadAll(argv[2]);
    // Flags are parsed with base 0 and may be written as 0x200; the sizes are read as decimal.
    const uint32_t w = std::strtoul(argv[4], nullptr, 10), h = std::strtoul(argv[5], nullptr, 10),
                   ch = std::strtoul(argv[6], nullptr, 10), flags = std::strtoul(argv[7], nullptr, 0);
    std::vector<uint32_t> counts;
    // Stays 0 if no branch below matches, so an unknown name starting with "hist" ends in the
    // failure message.
    RGBOOL ok = 0;
    if (op == "hist") {
        // Only the pattern 0x200 within mask 0x600 selects two-byte samples and 65536 bins. Any
        // other pattern, 0x400 for instance, means one byte and 256 bins.
        const uint32_t bins = (flags & 0x600) == 0x200 ? 65536 : 256, bytes = bins == 256 ? 1 : 2;
        // The filler makes a bin that the export never sets stand out in the output, where a zero
        // would look like a real count. The product is formed in 64 bits so that a large channel
        // count cannot wrap it.
        counts.assign(uint64_t(bins) * ch, 0xDEADBEEF);
        std::vector<uint32_t*> list(ch);
        // The channels lie back to back in one array: with 256 bins, channel 2 starts at element
        // 512. That lets a single write save them together.
        for (uint32_t c = 0; c < ch; ++c) list[c] = counts.data() + uint64_t(c) * bins;
        // Rows carry no padding, so the file must hold exactly w * h * ch samples. The stride of w
        // * ch passed below counts samples, not bytes.
        if (in.size() != uint64_t(w) * h * ch * bytes) return 2;
        ok = _rg6_GetImageChannelHistograms(in.data(), w, h, ch, w * ch, list.data(), flags);
    } else if (op == "histb") {
        const uint32_t bins = (flags & 0x600) == 0x200 ? 65536 : 256;
        counts.assign(bins, 0xDEADBEEF);
        ok = _rg6_GetBrightnessHistogram(in.data(), w, h, 0, w * ch, counts.data(), flags);
    } else if (op == "hist1") {  // ch is the row stride in bytes here
        // One counter for each of the two bit values.
        counts.assign(2, 0xDEADBEEF);
        ok = _rg6_GetOneBitHistogram(reinterpret_cast<const uint8_t*>(in.data()), w, h, ch, counts.data(), 0);
    } else if (op == "histd") {  // flags is the bin count; argv[8] the range mode, then min and max per channel
        const uint32_t bins = flags, mode = std::strtoul(argv[8], nullptr, 10);
        counts.assign(uint64_t(bins) * ch, 0xDEADBEEF);
        std::vector<uint32_t*> list(ch);
        for (uint32_t c = 0; c < ch; ++c) list[c] = counts.data() + uint64_t(c) * bins;
        std::vector<double> mins(ch), maxs(ch);
        // A pair is read only if its maximum is present too: channel 1 uses argv[11] and argv[12]
        // and so needs argc above 12. Channels without a pair keep 0 for both limits.
        for (uint32_t c = 0; c < ch && argc > 10 + int(2 * c); ++c) {
            mins[c] = std::atof(argv[9 + 2 * c]);
            maxs[c] = std::atof(argv[10 + 2 * c]);
        }
        ok = _rg6_GetImageChannelHistogramsDouble(reinterpret_cast<const double*>(in.data()), w, h, ch, w * ch, bins,
                                                  list.data(), mins.data(), maxs.data(), mode);
        const size_t n = counts.size();
        // Two doubles per channel take four uint32 slots. Three channels add 12 slots, or 48
        // bytes: 24 for the minimums, then 24 for the maximums.
        counts.resize(n + 4 * ch);
        // Copied as bytes because the array holds uint32 values and the position after the counts
        // need not be aligned for a double.
        std::memcpy(counts.data() + n, mins.data(), 8 * ch);
        std::memcpy(counts.data() + n + 2 * ch, maxs.data(), 8 * ch);
    }
    if (!ok) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
        return 1;
    }
    return WriteAll(argv[3], counts.data(), counts.size() * 4) ? 0 : 1;
}

// In-place tonal exports: the changed image is the output file.
//   tone <op> <in> <out> <w> <h> <ch> <flags> [a b c d]   (op-specific numbers or a file path)
int Tone(int argc, char** argv)
{
    const std::string op = argv[2];
    std::vector<char> img = ReadAll(argv[3]);
    const uint32_t w = std::strtoul(argv[5], nullptr, 10), h = std::strtoul(argv[6], nullptr, 10),
                   ch = std::strtoul(argv[7], nullptr, 10), flags = std::strtoul(argv[8], nullptr, 0);
    // A missing trailing argument reads as 0.0, so operations that need fewer numbers can be
    // called with a shorter command line.
    auto num = [&](int i) { return argc > 9 + i ? std::atof(argv[9 + i]) : 0.0; };
    // Goes through double, which holds each 32-bit integer exactly. A fraction is cut off, and the
    // value must fit in uint32_t.
    auto u = [&](int i) { return static_cast<uint32_t>(num(i)); };
    const bool wide = (flags & 0x600) == 0x200;
    // Counted in elements, so it is the same for 8-bit and 16-bit images.
    const uint32_t stride = w * ch;
    // The untyped pointer goes to exports that learn the element type from the flags, p8 to those
    // that work on bytes.
    void* p = img.data();
    auto* p8 = reinterpret_cast<uint8_t*>(img.data());
    RGBOOL ok = 0;
    std::vector<char> extra;
    if (op == "retinex") {  // a method, then p1..p5; element type by flags, one channel
        // The export writes to a buffer of its own, which then replaces img so that the shared
        // write at the end saves it.
        std::vector<char> result(img.size(), 0);
        ok = _rg6_RetinexImage(p, w, h, w, result.data(), w, u(0), num(1), num(2), num(3), num(4), num(5), 0, flags);
        img = result;
    } else if (op == "tonemap") {  // a contrast, b radius, c epsilon; the 8-bit result replaces the image
        // Three bytes per pixel whatever the input type, so the output file can differ in size
        // from the input.
        std::vector<char> result(uint64_t(w) * h * 3, 0);
        ok = _rg6_ToneMapping(p, w, h, ch, stride, reinterpret_cast<uint8_t*>(result.data()), 0, num(0), u(1), num(2),
                              flags);
        img = result;
    } else if (op == "invert") ok = _rg6_InvertImage(p8, w, h, ch, stride, flags);
    else if (op == "gamma") ok = _rg6_AdjustGamma(p8, w, h, ch, stride, num(0), flags);
    else if (op == "bc") ok = _rg6_AdjustBrightnessContrast(p8, w, h, ch, stride, num(0), num(1), num(2), u(3), flags);
    else if (op == "stretch") ok = _rg6_HistogramStretchImage(p, w, h, ch, stride, num(0), num(1), u(2), flags);
    else if (op == "bstretch") ok = _rg6_BrightnessHistogramStretchImage(p8, w, h, ch, stride, num(0), num(1), u(2), flags);
    else if (op == "sstretch") ok = _rg6_SaturationHistogramStretchImage(p8, w, h, ch, stride, num(0), num(1), u(2), flags);
    else if (op == "equalize") ok = _rg6_HistogramEqualizeImage(p, w, h, ch, stride, u(0), u(1), flags);
    else if (op == "bequalize") ok = _rg6_BrightnessHistogramEqualizeImage(p8, w, h, ch, stride, u(0), u(1));
    else if (op == "spec") {
        // For this operation argv[9] is a path, not a number, so num(0) has no meaning here.
        extra = ReadAll(argv[9]);
        ok = _rg6_HistogramSpecification(p, w, h, ch, stride, reinterpret_cast<const uint32_t*>(extra.data()), flags);
    } else if (op == "luts" || op == "lut0") {  // argv[9]: one table per channel, back to back; lut0: channel 0 only
        extra = ReadAll(argv[9]);
        // A table has one entry per level: 256 bytes for 8-bit data, 131072 for 16-bit.
        const size_t size = wide ? 65536 * 2 : 256;
        std::vector<const void*> list(ch, nullptr);
        // Stops at the first table that the file does not hold in full; later channels keep a null
        // entry. A 512-byte file with three 8-bit channels fills entries 0 and 1 and leaves entry
        // 2 null.
        for (uint32_t c = 0; c < ch && (c + 1) * size <= extra.size(); ++c)
            if (op == "luts" || c == 0) list[c] = extra.data() + c * size;
        ok = _rg6_ApplyLUTsToImage(p, w, h, ch, stride, list.data(), flags);
    } else if (op == "blut") {
        extra = ReadAll(argv[9]);
        ok = _rg6_ApplyBrightnessLUT(p8, w, h, ch, stride, reinterpret_cast<const uint8_t*>(extra.data()));
    } else if (op == "getlut") {  // the input is the histogram; w is the total
        // Here img holds histogram counts instead of pixels, and the finished table takes its
        // place for the final write.
        std::vector<char> table(wide ? 65536 * 2 : 256);
        ok = _rg6_GetStretchedHistogramLUT(reinterpret_cast<const uint32_t*>(img.data()), w, num(0), num(1), u(2),
                                           table.data(), flags);
        img = table;
    } else {
        std::fprintf(stderr, "unknown op %s\n", op.c_str());
        return 2;
    }
    // A failed export leaves the output file untouched, since writing starts only after this
    // check.
    if (!ok) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), _rg6_GetLastError());
        return 1;
    }
    return WriteAll(argv[4], img.data(), img.size()) ? 0 : 1;
}

// deltae <pairs.f64> <out>: rows of (a0 a1 a2 b0 b1 b2 space) -> (result, last error) doubles.
// match <palette> <colours> <out>: indices (uint32) of each R G B triple; a palette file of
// 0 bytes makes the matcher without a palette.
int Match(char** argv)
{
    const std::string op = argv[1];
    std::vector<char> a = ReadAll(argv[2]);
    std::vector<double> out;
    if (op == "deltae") {
        const double* p = reinterpret_cast<const double*>(a.data());
        // Steps through rows of seven doubles and ignores an incomplete one at the end: 15 values
        // give two rows.
        for (size_t i = 0; i + 7 <= a.size() / 8; i += 7) {
            out.push_back(_rg6_CompareColorsDeltaE(p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5],
                                                   static_cast<uint32_t>(p[i + 6])));
            // Must directly follow the comparison, before another export can change the last
            // error. Each row thus yields two output values.
            out.push_back(_rg6_GetLastError());
        }
        return WriteAll(argv[3], out.data(), out.size() * 8) ? 0 : 1;
    }
    std::vector<char> colours = ReadAll(argv[3]);
    // Four bytes make one palette entry, hence the division.
    RGColorMatcher m = _rg6_CreateColorMatcher(a.empty() ? nullptr : a.data(), static_cast<uint32_t>(a.size() / 4));
    if (!m) return 1;
    std::vector<uint32_t> idx;
    for (size_t i = 0; i + 3 <= colours.size(); i += 3)
        idx.push_back(_rg6_FindClosestColor(m, colours[i], colours[i + 1], colours[i + 2]));
    // From here ten fixed results follow the colour indices, so a reader of the file must split
    // them off the end. Each _rg6_GetLastError comes straight after the null call whose code it
    // records.
    idx.push_back(_rg6_FindClosestColor(nullptr, 0, 0, 0));
    idx.push_back(_rg6_GetLastError());
    // The matcher is released only after its last lookup; the remaining calls do not use it.
    idx.push_back(_rg6_DestroyColorMatcher(m));
    idx.push_back(_rg6_DestroyColorMatcher(nullptr));
    idx.push_back(_rg6_GetLastError());
    // Tolerance comparisons: equal, top byte only (tolerance 0 and 1), distance 3 within 3 and not 2.
    idx.push_back(_rg6_ColorCompare(0x123456, 0x123456, 0));
    idx.push_back(_rg6_ColorCompare(0x01123456, 0x123456, 0));
    idx.push_back(_rg6_ColorCompare(0x01123456, 0x123456, 1));
    // The three low bytes differ by 1 each (12 and 11, 34 and 35, 56 and 57), which puts the pair
    // exactly on the limit.
    idx.push_back(_rg6_ColorCompare(0x123456, 0x113557, 3));
    idx.push_back(_rg6_ColorCompare(0x123456, 0x113557, 2));
    return WriteAll(argv[4], idx.data(), idx.size() * 4) ? 0 : 1;
}

// Edge-aware engines on double planes:
//   bgrid <src> <out> <w> <h> <s> <r> <envelope> <clamp> [edge]   guided <src> <out> <w> <h> <radius> <eps> [guide]
int Engine(int argc, char** argv)
{
    const std::string op = argv[1];
    std::vector<char> a = ReadAll(argv[2]);
    const uint32_t w = std::strtoul(argv[4], nullptr, 10), h = std::strtoul(argv[5], nullptr, 10);
    // One plane of doubles, so eight bytes per pixel.
    if (a.size() != uint64_t(w) * h * 8) return 2;
    // The optional second plane is argv[8] for guided and argv[10] for bgrid, which has two more
    // parameters. Without it the source serves as its own edge or guide image.
    std::vector<char> b = argc > 10 - (op == "guided" ? 2 : 0) ? ReadAll(argv[10 - (op == "guided" ? 2 : 0)]) : a;
    if (b.size() != a.size()) return 2;
    const double* src = reinterpret_cast<const double*>(a.data());
    const double* second = reinterpret_cast<const double*>(b.data());
    // The preset -7 makes pixels that the filter did not write easy to spot in the output.
    std::vector<double> out(uint64_t(w) * h, -7.0);
    CRGImgBufExternConst<double> sv(w, h, 1, w, src), ev(w, h, 1, w, second);
    CRGImgBufExtern<double> ov(w, h, 1, w, out.data());
    // Zero means success. One engine returns its code and the other sets it through a pointer, so
    // both end in the same check below.
    uint32_t code = 0;
    if (op == "bgrid") {
        code = Rastergem::BilateralGridFilter(sv, ev, ov, std::atof(argv[6]), std::atof(argv[7]), 1.0, 1.0,
                                              std::atoi(argv[8]) != 0, std::atoi(argv[9]) != 0, 0);
    } else {
        Rastergem::GuidedFilterPlaneDouble(&code, sv, ev, ov, std::strtoul(argv[6], nullptr, 10), std::atof(argv[7]));
    }
    if (code) {
        std::fprintf(stderr, "%s failed: error %u\n", op.c_str(), code);
        return 1;
    }
    return WriteAll(argv[3], out.data(), out.size() * 8) ? 0 : 1;
}

int main(int argc, char** argv)
{
    // The argument count is tested first in each of these lines, so argv[1] is read only when it
    // exists. The special modes must come before the check for conv, which would reject them.
    if (argc >= 8 && (std::string(argv[1]) == "bgrid" || std::string(argv[1]) == "guided")) return Engine(argc, argv);
    if (argc >= 4 && (std::string(argv[1]) == "deltae" || std::string(argv[1]) == "match")) return Match(argv);
    if (argc >= 9 && std::string(argv[1]) == "tone") return Tone(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "bad") return Bad();
    // rfind with position 0 is a prefix test, so hist, histb, hist1 and histd all arrive here.
    if (argc >= 8 && std::string(argv[1]).rfind("hist", 0) == 0) return Histogram(argc, argv);
    if (argc < 11 || std::string(argv[1]) != "conv") {
        std::fprintf(stderr, "usage: %s conv export in out w h inCh outCh outBytes flags [mode gamma]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[2];
    const uint32_t w = std::strtoul(argv[5], nullptr, 10), h = std::strtoul(argv[6], nullptr, 10),
                   inCh = std::strtoul(argv[7], nullptr, 10), outCh = std::strtoul(argv[8], nullptr, 10),
                   outBytes = std::strtoul(argv[9], nullptr, 10),
                   flags = static_cast<uint32_t>(std::strtoul(argv[10], nullptr, 0));
    // Mode and gamma may be left out and then default to 1 and 0.
    const uint32_t mode = argc > 11 ? std::strtoul(argv[11], nullptr, 10) : 1;
    const double gamma = argc > 12 ? std::atof(argv[12]) : 0.0;
    std::vector<char> in = ReadAll(argv[3]);
    const uint64_t pixels = static_cast<uint64_t>(w) * h;
    // The zero test comes first because the remainder would otherwise divide by zero. The sample
    // size is not known here, so any whole number of bytes per sample passes: a 4 x 4 image with
    // three channels may have 48 bytes or, as doubles, 384.
    if (pixels == 0 || in.size() % (pixels * inCh) != 0) {
        std::fprintf(stderr, "input size %zu does not match\n", in.size());
        return 2;
    }
    // outBytes is the size of one output sample and must match what the chosen export writes, as
    // the buffer is sized from it.
    std::vector<char> out(pixels * outCh * outBytes, 0);
    // Both strides count samples, so outBytes plays no part in them.
    if (!Convert(name, in.data(), w, h, inCh, w * inCh, out.data(), outCh, w * outCh, flags, mode, gamma)) {
        std::fprintf(stderr, "%s failed: error %u\n", name.c_str(), _rg6_GetLastError());
        return 1;
    }
    return WriteAll(argv[4], out.data(), out.size()) ? 0 : 1;
}

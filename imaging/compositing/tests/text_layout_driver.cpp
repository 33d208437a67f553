// Draws one text case with the portable drawers for text_layout_check.py. The
// glyphs come from a synthetic renderer that lays text out as the platform
// does: lines at line feeds and, with DT_WORDBREAK, greedy word wrapping at the
// rectangle's width; each line aligned in the text area; fixed advances and a
// fixed glyph pattern per character, so the script can lay it out itself.
//   text_layout_driver target W H L T R B format flags value transparency texthex out
// target: 1bit (value = bit value), rgb (value = colour; flags 0x40 for the
// grey mask). The image starts as byte i = (37 i + 11) & 255 over rows padded
// by 3 bytes; the whole buffer is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compositing/text_draw.h"
#include "core/thread_state.h"

using namespace Rastergem;

namespace {
constexpr uint32_t kWordBreak = 0x10;

// The digits are integer arithmetic on the character code: at height 10 a space is 4 wide, 'A'
// (65) is 3 and 'C' (67) is 5, so other characters range from 3 to 7.
int32_t Advance(uint8_t ch, int32_t h) { return ch == ' ' ? 4 * h / 10 : ((ch % 5) + 3) * h / 10; }
int32_t LineHeight(int32_t h) { return 12 * h / 10; }
// Which cell pixels carry ink. At height 10 the line is 12 rows high and only rows 2 to 9 can be
// lit; the last column of a cell stays dark, so neighbouring glyphs never touch.
bool Lit(uint8_t ch, int32_t u, int32_t v, int32_t h)
{
    const int32_t lh = LineHeight(h);
    return ch != ' ' && u < Advance(ch, h) - 1 && v >= lh / 6 && v < lh - lh / 6 && (u + 2 * v + ch) % 3 == 0;
}
// The result lies between 40 and 255, so a lit grey pixel can never be mistaken for the zero
// background.
uint8_t Coverage(uint8_t ch, int32_t u, int32_t v) { return uint8_t(40 + (u * 37 + v * 11 + ch) % 216); }

int32_t Width(const std::string& s, int32_t h)
{
    int32_t w = 0;
    for (unsigned char c : s) w += Advance(c, h);
    return w;
}

// Splits the text into the lines that both Measure and Draw use, so the two agree on the layout
// rules. With kDtSingleLine a line feed is kept as an ordinary character with its own advance.
// There is at least one line in the result, and a trailing line feed adds an empty one.
std::vector<std::string> Lines(const std::string& text, uint32_t format, int64_t width, int32_t h)
{
    if (format & kDtSingleLine) return {text};
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!(format & kWordBreak)) {
            out.push_back(para);
        } else {
            std::string line;
            size_t i = 0;
            bool any = false;
            // The <= lets an empty paragraph run once and yield an empty line; it also turns a
            // trailing space into a last empty word, so the space keeps its width.
            while (i <= para.size()) {
                size_t j = para.find(' ', i);
                if (j == std::string::npos) j = para.size();
                const std::string word = para.substr(i, j - i);
                // `any` tells "no word yet" from "the line is an empty word": without it, leading
                // spaces would be lost.
                const std::string joined = line.empty() && !any ? word : line + " " + word;
                // The first word of a line is taken whatever its width, so a long word overhangs
                // and is not split. The space at a break is dropped. At height 10 "AB C" is 3 + 4
                // + 4 + 5 = 16 wide: it stays whole at width 16 and breaks at 15.
                if (any && Width(joined, h) > width) {
                    out.push_back(line);
                    line = word;
                } else {
                    line = joined;
                }
                any = true;
                i = j + 1;
            }
            out.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

struct Synthetic : TextRenderer {
    static std::string Text(const void* t) { return static_cast<const char*>(t); }
    // Empty text is a success with measured false, which the drawers take as nothing to draw.
    // Otherwise the box starts at the rectangle's top left corner and is as wide as the widest
    // line, which may exceed the rectangle.
    bool Measure(uint32_t&, const void* text, const TextFont& font, const TextRect& in, TextRect& out, int32_t* blank,
                 uint32_t format, uint32_t, bool& measured) override
    {
        const std::string s = Text(text);
        measured = !s.empty();
        if (!measured) return true;
        const int32_t h = font.height;
        int32_t w = 0;
        const auto lines = Lines(s, format, int64_t(in.right) - in.left, h);
        for (const auto& l : lines) w = std::max(w, Width(l, h));
        out = TextRect{in.left, in.top, in.left + w, in.top + int32_t(lines.size()) * LineHeight(h)};
        if (blank) *blank = Advance(' ', h);
        return true;
    }
    // Lays the lines out in a tw by th text area with m extra columns on each side and no extra
    // rows. Alignment works on tw alone, so the margins only receive overhang.
    template <bool OneBit>
    void Draw(const std::string& s, int32_t h, uint32_t tw, uint32_t th, uint32_t m, uint32_t format, uint32_t flags,
              bool clip, TextMask& mask)
    {
        mask.width = tw + 2 * m;
        mask.height = th;
        const uint32_t rb = mask.RowBytes(OneBit);
        mask.data.assign(size_t(rb) * th, 0);
        const auto lines = Lines(s, format, tw, h);
        const int32_t lh = LineHeight(h);
        int32_t y0 = 0;
        // Vertical alignment counts only for single-line text, and bottom wins over centre, the
        // same precedence as PlaceTextMask.
        if ((format & kDtSingleLine) && (format & kDtBottom)) y0 = int32_t(th) - lh;
        else if ((format & kDtSingleLine) && (format & kDtVCenter)) y0 = (int32_t(th) - lh) / 2;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int32_t lw = Width(lines[i], h), ly = y0 + int32_t(i) * lh;
            int32_t lx = int32_t(m);
            if (format & kDtCenter) lx += (int32_t(tw) - lw) / 2;
            else if (format & kDtRight) lx += int32_t(tw) - lw;
            for (unsigned char ch : lines[i]) {
                for (int32_t v = 0; v < lh; ++v)
                    for (int32_t u = 0; u < Advance(ch, h); ++u) {
                        if (!Lit(ch, u, v, h)) continue;
                        const int32_t px = lx + u, py = ly + v;
                        if (px < 0 || py < 0 || px >= int32_t(mask.width) || py >= int32_t(th)) continue;
                        // With clip set, ink in the margins is dropped too, leaving only the text
                        // area.
                        if (clip && (px < int32_t(m) || px >= int32_t(m + tw))) continue;
                        // Bottom-up masks store the top row last: with th 12, row 0 goes to row
                        // 11.
                        const uint32_t row = (flags & kTextBottomUp) ? th - 1 - uint32_t(py) : uint32_t(py);
                        // Bits run from the high end of the byte: column 10 sets 0x20 in byte 1.
                        if (OneBit) mask.data[size_t(row) * rb + px / 8] |= uint8_t(0x80 >> (px % 8));
                        else mask.data[size_t(row) * rb + px] = Coverage(ch, u, v);
                    }
                lx += Advance(ch, h);
            }
        }
    }
    bool Render1Bit(uint32_t&, const void* text, const TextFont& font, uint32_t tw, uint32_t th, uint32_t m,
                    uint32_t format, uint32_t flags, bool clip, TextMask& mask) override
    {
        Draw<true>(Text(text), font.height, tw, th, m, format, flags, clip, mask);
        return true;
    }
    bool RenderGrey(uint32_t&, const void* text, const TextFont& font, uint32_t tw, uint32_t th, uint32_t m,
                    uint32_t format, uint32_t flags, TextMask& mask) override
    {
        Draw<false>(Text(text), font.height, tw, th, m, format, flags, false, mask);
        return true;
    }
};
}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when the drawer fails (its code goes to stderr), 3
// when the output cannot be written.
int main(int argc, char** argv)
{
    if (argc != 14) return 2;
    const std::string target = argv[1];
    // Base 0 accepts decimal as well as 0x-prefixed numbers.
    auto u = [&](int i) { return uint32_t(std::strtoul(argv[i], nullptr, 0)); };
    auto s32 = [&](int i) { return int32_t(std::strtol(argv[i], nullptr, 0)); };
    const uint32_t W = u(2), H = u(3);
    const TextRect rect{s32(4), s32(5), s32(6), s32(7)};
    const uint32_t format = u(8), flags = u(9), value = u(10);
    // The drawers take transparency from the thread state and not as an argument, so it has to be
    // set before the call.
    GetThreadState()->textTransparency = std::strtod(argv[11], nullptr);
    std::string text;
    // Two hex digits make one byte, so 410a42 is "A", a line feed and "B". An odd last digit is
    // ignored, and a 00 byte ends the text because it is passed as a C string.
    for (const char* p = argv[12]; p[0] && p[1]; p += 2) text += char(std::strtoul(std::string(p, 2).c_str(), nullptr, 16));
    TextFont font{};
    font.height = 10;
    std::strcpy(font.faceName, "Synthetic");
    const bool oneBit = target == "1bit";
    const uint32_t rowBytes = oneBit ? (W + 7) / 8 : W * 3, stride = rowBytes + 3;
    std::vector<uint8_t> image(size_t(stride) * H);
    // The padding gets the pattern as well, so a write beyond a row's pixels shows in the output
    // file.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t((37 * i + 11) & 255);
    Synthetic r;
    uint32_t code = 0;
    const bool ok = oneBit ? DrawTextOn1BitImpl(code, r, image.data(), W, H, stride, text.c_str(), &font, &rect, format,
                                                flags, value)
                           : DrawTextOnRGBImpl(code, r, image.data(), W, H, stride, text.c_str(), &font, &rect, format,
                                               flags, value);
    if (!ok) {
        std::fprintf(stderr, "code %u\n", code);
        return 1;
    }
    FILE* f = std::fopen(argv[13], "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) return 3;
    std::fclose(f);
    return 0;
}

// CALS raster type 1: sixteen 128-byte text records, then at byte 2048 a
// bilevel page in T.6 (Group 4) coding, decoded by walking code trees built
// for each call from the code words.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/frame.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

// kInner has to remain the default of Node: a node that Insert passes through without ending a
// code there keeps it, and it tells the decoder to read another bit.
enum NodeKind : int32_t { kInner = 0, kTerminating = 1, kMakeUp = 2, kEol = 3, kPass = 4, kHorizontal = 5,
                          kVertical = 6, kEofb = 7 };

// The code is spelled as '0' and '1' characters, with the first character being the first bit read
// from the file.
struct CodeWord {
    const char* bits;
    int32_t value;
};

// T.4 run codes (terminating 0..63, then make-up 64..1728).
const CodeWord kWhiteCodes[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6}, {"1111", 7},
    {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12}, {"000011", 13}, {"110100", 14},
    {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18}, {"0001100", 19}, {"0001000", 20},
    {"0010111", 21}, {"0000011", 22}, {"0000100", 23}, {"0101000", 24}, {"0101011", 25}, {"0010011", 26},
    {"0100100", 27}, {"0011000", 28}, {"00000010", 29}, {"00000011", 30}, {"00011010", 31}, {"00011011", 32},
    {"00010010", 33}, {"00010011", 34}, {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38},
    {"00101000", 39}, {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43}, {"00101101", 44},
    {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48}, {"01010010", 49}, {"01010011", 50},
    {"01010100", 51}, {"01010101", 52}, {"00100100", 53}, {"00100101", 54}, {"01011000", 55}, {"01011001", 56},
    {"01011010", 57}, {"01011011", 58}, {"01001010", 59}, {"01001011", 60}, {"00110010", 61}, {"00110011", 62},
    {"00110100", 63},
};
// Make-up values are multiples of 64 and are followed by a terminating code for the rest. A white
// run of 200 is 010111 (192) and then 10011 (8).
const CodeWord kWhiteMakeUp[] = {
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320}, {"00110111", 384},
    {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640}, {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};
// Black needs a tree of its own because the two sets overlap: 10 is a complete black run of 3, but
// merely the start of the white codes 1000 (3) and 1011 (4).
const CodeWord kBlackCodes[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6}, {"00011", 7},
    {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12}, {"00000100", 13},
    {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17}, {"0000001000", 18},
    {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21}, {"00000110111", 22}, {"00000101000", 23},
    {"00000010111", 24}, {"00000011000", 25}, {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28},
    {"000011001101", 29}, {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33},
    {"000011010010", 34}, {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38},
    {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42}, {"000011011011", 43},
    {"000001010100", 44}, {"000001010101", 45}, {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48},
    {"000001100101", 49}, {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53},
    {"000000111000", 54}, {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58},
    {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62}, {"000001100111", 63},
};
// Used like the white ones: a black run of 100 is 0000001111 (64) followed by 000011010100 (36).
const CodeWord kBlackMakeUp[] = {
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};
// Make-up codes both colours share.
const CodeWord kExtendedMakeUp[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// A child of -1 means that no code continues with that bit, which the decoder takes as an
// unrecognized code. The links are indices, so they stay valid when the pool grows and moves.
struct Node {
    int32_t kind = kInner;
    int32_t value = 0;
    int32_t child[2] = {-1, -1};
};

// The three code trees; nodes are indices into one pool.
class CalsHuffmanTrees {
public:
    // Must succeed before DecodeT6 is called, which starts from the root indices stored here.
    // Running out of memory is caught and turned into false, so the exception does not leave this
    // method.
    bool Build()
    {
        try {
            mode = NewNode(), white = NewNode(), black = NewNode();
            // For a vertical code the value is the distance of the new change from b1: 011 puts it
            // one pixel to the right, 010 one to the left. The 24-bit entry is two end-of-line
            // codes in a row, which close a Group 4 page.
            const struct {
                const char* bits;
                int32_t kind, value;
            } modes[] = {{"0001", kPass, 0},     {"001", kHorizontal, 0},   {"1", kVertical, 0},
                         {"011", kVertical, 1},  {"000011", kVertical, 2},  {"0000011", kVertical, 3},
                         {"010", kVertical, -1}, {"000010", kVertical, -2}, {"0000010", kVertical, -3},
                         {"000000000001000000000001", kEofb, 0}};
            for (const auto& m : modes) Insert(mode, m.bits, m.kind, m.value);
            for (const auto& c : kWhiteCodes) Insert(white, c.bits, kTerminating, c.value);
            for (const auto& c : kWhiteMakeUp) Insert(white, c.bits, kMakeUp, c.value);
            for (const auto& c : kExtendedMakeUp) Insert(white, c.bits, kMakeUp, c.value);
            Insert(white, "000000000001", kEol, 0);
            for (const auto& c : kBlackCodes) Insert(black, c.bits, kTerminating, c.value);
            for (const auto& c : kBlackMakeUp) Insert(black, c.bits, kMakeUp, c.value);
            for (const auto& c : kExtendedMakeUp) Insert(black, c.bits, kMakeUp, c.value);
            Insert(black, "00000000000", kEol, 0);
            return true;
        } catch (const std::bad_alloc&) {
            DebugBreakHook(3, "ERROR(generate_huffmantree): Could not generate huffman tree.");
            return false;
        }
    }
    std::vector<Node> nodes;
    int32_t mode = -1, white = -1, black = -1;

private:
    int32_t NewNode()
    {
        nodes.emplace_back();
        return int32_t(nodes.size() - 1);
    }
    // Codes with a common beginning share nodes: 00110100 and 00110101 part at their last bit. No
    // code in a tree may be the beginning of another, or the decoder would stop at the shorter
    // one.
    void Insert(int32_t at, const char* bits, int32_t kind, int32_t value)
    {
        for (; *bits; ++bits) {
            const int b = *bits == '1';
            if (nodes[at].child[b] < 0) {
                // The index goes through a local so that nodes[at] is looked up after NewNode,
                // which may move the whole pool.
                const int32_t n = NewNode();
                nodes[at].child[b] = n;
            }
            at = nodes[at].child[b];
        }
        nodes[at].kind = kind;
        nodes[at].value = value;
    }
};

// Widths above this do not fit the decoder's 16-bit changing-element positions.
constexpr uint32_t kMaxWidth = 32766;

struct CalsHeader {
    uint32_t width = 0, height = 0, density = 0, type = 0;
};

// Consumes 16 * 128 = 2048 bytes from the current position. The records may come in any order, and
// a later record with the same keyword overwrites an earlier one. On failure the reason is in
// code, and h may be partly filled.
bool ReadHeader(uint32_t& code, CRGIO& src, CalsHeader& h)
{
    bool haveType = false, haveSize = false, haveDensity = false;
    for (int i = 0; i < 16; ++i) {
        // One byte longer than a record and zeroed, so the text is always terminated for strchr
        // and strtol.
        char record[129] = {};
        if (!src.ReadExact(record, 128)) return code = kRgCalsHeader, false;
        char* colon = std::strchr(record, ':');
        if (!colon) continue;
        *colon = '\0';
        // The comparison is exact: a keyword in capitals or with blanks before it or before the
        // colon is not recognized, and the record is ignored.
        const std::string keyword(record);
        const char* value = colon + 1;
        if (keyword == "rtype" || keyword == "dtype") {
            // strtol skips leading blanks and gives 0 when there is no number, which then ends as
            // an unknown type below.
            h.type = uint32_t(std::strtol(value, nullptr, 10));
            haveType = true;
        } else if (keyword == "rpelcnt") {
            char* end = nullptr;
            const long w = std::strtol(value, &end, 10);
            // The value must be two numbers parted by a comma, such as 002480,003508, which gives
            // 2480 by 3508; base 10 keeps the leading zeros from meaning octal. A malformed record
            // is skipped, and without a good one the header is rejected.
            if (end == value || *end != ',') continue;
            const char* second = end + 1;
            const long ht = std::strtol(second, &end, 10);
            if (end == second) continue;
            // A negative number becomes 0 here, before the unsigned conversion could make it huge,
            // and is then refused by the size check.
            h.width = uint32_t(w < 0 ? 0 : w);
            h.height = uint32_t(ht < 0 ? 0 : ht);
            haveSize = true;
        } else if (keyword == "rdensity" || keyword == "rdensty") {
            h.density = uint32_t(std::strtol(value, nullptr, 10));
            haveDensity = true;
        }
    }
    // The density record has to be present, but its value may be 0 or unreadable, in which case
    // 300 is used.
    if (!haveType || !haveSize || !haveDensity) return code = kRgCalsHeader, false;
    if (h.density == 0) {
        DebugBreakHook(2, "WARNING: Unknown rdensity reset to default; make sure to confirm the scale.");
        h.density = 300;
    }
    // Tested before the size, so an unsupported type is reported as such even if its dimensions
    // are bad too.
    if (h.type != 1) {
        DebugBreakHook(2, h.type == 2   ? "ERROR(load_cals): Type 2 CALS not supported."
                          : h.type == 3 ? "ERROR(load_cals): Type 3 CALS not supported."
                          : h.type == 4 ? "ERROR(load_cals): Type 4 CALS not supported."
                                        : "ERROR(load_cals): Unknown CALS not supported.");
        return code = kRgCalsType, false;
    }
    if (h.width == 0 || h.height == 0 || h.width > kMaxWidth) return code = kRgCalsHeader, false;
    return true;
}

// Clears bits [from, to) of a row (0 = black).
void PaintBlack(uint8_t* row, int32_t from, int32_t to)
{
    // The highest bit is the leftmost pixel: x = 10 clears 0x20 in byte 1. Nothing happens when
    // from is not below to.
    for (int32_t x = from; x < to; ++x) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
}

// The T.6 decoding into out (all white). False: a run ran past the width.
bool DecodeT6(CRGIO& src, const CalsHuffmanTrees& t, uint8_t* out, uint32_t width, uint32_t height)
{
    const int32_t w = int32_t(width);
    // Room for a change at each pixel plus the closing entries, so the two lists do not need to
    // grow while decoding.
    const size_t capacity = size_t(width) + 4;
    std::vector<int32_t> ref, cur;
    ref.reserve(capacity);
    cur.reserve(capacity);
    // A line is kept as the positions where its colour changes, closed by two entries equal to the
    // width. These let b1 and b2 be read at the end of a line whichever colour is current.
    ref.assign({w, w});  // the imaginary all-white first line
    const uint64_t stride = (uint64_t(width) + 7) / 8;
    uint32_t row = 0;
    // a0 starts at -1, not 0, so that a change at pixel 0 of the line above still counts as lying
    // to the right of it.
    int32_t a0 = -1, colour = 0, run = 0, runsDone = 0, a1 = 0;
    size_t bi = 0;
    // node is the place reached within the current code, and tree is the root to return to when a
    // make-up code is followed by another run code.
    int32_t node = t.mode, tree = t.mode;
    bool horizontal = false;
    fmt::BufferedReader in(src);

    // b1: the first changing element right of a0 of the colour opposite to a0's
    // (even indices start black runs); the search starts one before the last b1.
    auto b1At = [&]() -> size_t {
        size_t i = bi > 0 ? bi - 1 : 0;
        // The index must have the parity of the current colour, and the loop below steps by 2 to
        // keep it. With ref {3, 7, 10, 10}, a0 = 3 and colour 1, the search moves from index 0 to
        // 1 and finds b1 = 7.
        if (int32_t(i & 1) != colour) ++i;
        while (i + 1 < ref.size() && ref[i] <= a0) i += 2;
        // Past the end of the list one of the two closing entries is chosen, so b1 becomes the
        // width.
        if (i >= ref.size()) i = ref.size() - 2 + size_t(colour);
        bi = i;
        return i;
    };
    auto refAt = [&](size_t i) { return i < ref.size() ? ref[i] : w; };
    // Paints [max(a0, 0), to) in the current colour; false past the width.
    auto paint = [&](int32_t to) {
        const int32_t from = a0 < 0 ? 0 : a0;
        if (to > w) return false;
        // White runs need no work because the whole page was filled with white before decoding.
        if (colour && to > from) PaintBlack(out + stride * row, from, to);
        return true;
    };
    auto change = [&](int32_t at) {
        // Keeps the list from running backwards, which the search for b1 relies on, and leaves
        // room for the two closing entries.
        if (cur.size() + 2 < capacity && (cur.empty() || at >= cur.back())) cur.push_back(at);
    };
    auto endOfLineCheck = [&]() {
        // The line is complete when a0 reaches the width. The positions gathered then become the
        // reference for the next line, and the swap reuses the storage of the old one.
        if (a0 < w) return;
        cur.push_back(w);
        cur.push_back(w);
        ref.swap(cur);
        cur.clear();
        ++row;
        a0 = -1;
        colour = 0;
        bi = 0;
    };

    uint8_t byte = 0;
    // Input that ends early is no error: the rows decoded so far are kept, and the rest of the
    // page stays white. The row test in the inner loop stops at the last row, even in the middle
    // of a byte.
    while (row < height && in.Byte(byte)) {
        for (int bit = 7; bit >= 0 && row < height; --bit) {
            const int b = (byte >> bit) & 1;
            node = t.nodes[node].child[b];
            if (node < 0) {
                DebugBreakHook(2, "WARNING: Plan image was imported only up until unrecognized huffman code.");
                // Reported as success on purpose, as the warning says: the caller gets the page up
                // to this point.
                return true;
            }
            const Node& n = t.nodes[node];
            // An end-of-line node has no children, so the bit after it leads to -1 and ends the
            // decoding above.
            if (n.kind == kInner || n.kind == kEol) continue;
            if (horizontal) {
                // Make-up values add up until a terminating code arrives, and the tree stays that
                // of the same colour meanwhile.
                run += n.value;
                if (n.kind == kMakeUp) {
                    node = tree;
                    continue;
                }
                // A terminating code ends one of the pair's runs.
                const int32_t from = a0 < 0 ? 0 : a0;
                const int64_t end = int64_t(from) + run;
                if (end > w) {
                    DebugBreakHook(2, "ERROR(load_cals): Run length is greater than uWidth.");
                    return false;
                }
                // Painting has to come before a0 and colour move on, as it uses both. From the
                // start of a line, white 5 and black 3 first set a0 to 5, then paint pixels 5 to 7
                // and leave the changes 5 and 8.
                paint(int32_t(end));
                change(int32_t(end));
                a0 = int32_t(end);
                colour ^= 1;
                run = 0;
                // After the first run the other colour's tree takes over; after the second the
                // colour is back to what it was. The end of the line is tested after the pair, so
                // a white run that reaches the edge is still followed by its black partner,
                // usually of length 0.
                if (++runsDone == 2) {
                    horizontal = false;
                    node = tree = t.mode;
                    endOfLineCheck();
                } else {
                    node = tree = colour ? t.black : t.white;
                }
                continue;
            }
            switch (n.kind) {
            case kVertical: {
                const size_t i = b1At();
                // With b1 at 7 the code 011 puts the change at 8. The current colour is painted up
                // to there, and then the colour flips.
                a1 = refAt(i) + n.value;
                if (a1 > w) {
                    DebugBreakHook(2, "ERROR(load_cals): Run length is greater than uWidth.");
                    return false;
                }
                paint(a1);
                change(a1);
                a0 = a1;
                colour ^= 1;
                endOfLineCheck();
                break;
            }
            case kPass: {
                const size_t i = b1At();
                // Pass mode carries the current colour on beneath b2 without recording a change or
                // flipping the colour, so the run goes on with the next code.
                const int32_t b2 = refAt(i + 1);
                paint(b2);
                a0 = b2;
                // The next search begins one entry before this and then corrects the parity, so it
                // starts at i + 2, the next change of the same kind.
                bi = i + 2;
                endOfLineCheck();
                break;
            }
            case kHorizontal:
                horizontal = true;
                runsDone = 0;
                run = 0;
                node = tree = colour ? t.black : t.white;
                // Skips the reset to the mode tree after the switch, since the next bits are run
                // codes.
                continue;
            // An end-of-page mark before the last row also counts as success, and the remaining
            // rows stay white.
            case kEofb: return true;
            default: break;
            }
            node = tree = t.mode;
        }
    }
    return true;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetCALSDims(RGManager source, uint32_t* width, uint32_t* height,
                                          RGResolution* resolution, uint32_t flags)
{
    (void)flags;
    return RunExportBool("rg6_GetCALSDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return;
        // The trees are not needed for the dimensions, but building them first means that a lack
        // of memory is reported here ahead of any fault in the header.
        CalsHuffmanTrees trees;
        if (!f.Check(trees.Build(), kRgOutOfMemory)) return;
        CalsHeader h;
        // Nothing here moves the source back afterwards, so a caller that goes on to read the page
        // from the same source has to restore the position first. The outputs are written after
        // this check, so they stay untouched on failure.
        if (!ReadHeader(f.code, *src, h)) return;
        *width = h.width;
        *height = h.height;
        if (resolution) {
            // The file has a single density, which is used for both axes.
            resolution->x = resolution->y = double(h.density);
            resolution->unit = 2;
        }
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadCALS(RGManager source, uint32_t* width, uint32_t* height, uint32_t flags)
{
    (void)flags;
    return RunExport<void*>("rg6_ReadCALS", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        CalsHuffmanTrees trees;
        if (!f.Check(trees.Build(), kRgOutOfMemory)) return nullptr;
        uint32_t start = 0;
        // The page is found relative to where the source stood on entry, so a CALS image embedded
        // further on in a stream can be read. This must be noted before ReadHeader moves the
        // position.
        src->GetPos(start);
        CalsHeader h;
        if (!ReadHeader(f.code, *src, h)) return nullptr;
        const uint64_t stride = (uint64_t(h.width) + 7) / 8;
        fmt::ResultBlock out;
        if (!out.Allocate(f.code, h.width, h.height, stride, false, 1, 0)) return nullptr;
        // Sets each pixel to white, which DecodeT6 depends on: it clears bits for black and never
        // sets any.
        std::memset(out.Pixels(), 0xFF, size_t(stride * h.height));
        // The limit is tested first because Seek takes a signed 32-bit offset, which a start near
        // 2 GB would overflow.
        if (uint64_t(start) + 2048 > 0x7FFFFFFF || !src->Seek(int32_t(start + 2048), 0)) {
            DebugBreakHook(2, "ERROR(load_cals): Could not go to offset.");
            out.Free();
            f.code = kRgCalsHeader;
            return nullptr;
        }
        if (!DecodeT6(*src, trees, out.Pixels(), h.width, h.height)) {
            // A run past the width: no image, and a code that says the read failed.
            out.Free();
            f.code = kRgOperationFailed;
            return nullptr;
        }
        *width = h.width;
        *height = h.height;
        // Gives up ownership, so the block passes to the caller. The failure paths above free it,
        // and the width and height are not set on them.
        return out.Release();
    });
}

// Palettes from RGB images and palette mapping with error diffusion.
#include "colour/palette.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "colour/colour_match.h"
#include "colour/colour_ops.h"
#include "colour/grey.h"
#include "colour/lut.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Replaces the contents with n copies of fill and turns std::bad_alloc into false, so that callers
// can report it by code.
template <class T>
bool Allocate(std::vector<T>& v, size_t n, T fill = T())
{
    try {
        v.assign(n, fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// ---- Error diffusion ----

bool DiffuseToPalette(uint32_t& code, const uint8_t* pixels, uint8_t* indices, uint32_t width, uint32_t height,
                      uint32_t stride, uint32_t outStride, uint32_t colours, const RGBQuad* palette,
                      uint32_t kind, int limit, uint32_t flags)
{
    // Bit 0 means blue comes first, bit 1 means four bytes per pixel.
    const bool bgr = flags & 1;
    const uint32_t step = (flags & 2) ? 4 : 3;
    // Planes in the pixel's byte order.
    uint8_t planes[3][256] = {};
    for (uint32_t k = 0; k < colours; ++k) {
        planes[0][k] = bgr ? palette[k].blue : palette[k].red;
        planes[1][k] = palette[k].green;
        planes[2][k] = bgr ? palette[k].red : palette[k].blue;
    }
    // One cell per colour of five bits a channel. 0xFFFF marks a cell not yet filled and lies
    // outside the byte range of an index.
    std::vector<uint16_t> cache;
    std::vector<int16_t> rowA, rowB;
    const size_t rowLen = (size_t(width) + 2) * 3;
    if (!Allocate<uint16_t>(cache, 32768, 0xFFFF) || !Allocate<int16_t>(rowA, rowLen) || !Allocate<int16_t>(rowB, rowLen))
        return Fail(code, kRgOutOfMemory);
    int16_t* cur = rowA.data();
    int16_t* next = rowB.data();
    // The limit caps the error passed on for each channel; 0 passes none and leaves plain
    // nearest-colour mapping.
    auto lim = [limit](int e) { return e < -limit ? -limit : (e > limit ? limit : e); };
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + uint64_t(y) * stride;
        uint8_t* out = indices + uint64_t(y) * outStride;
        const int d = (y & 1) ? -1 : 1;
        for (uint32_t i = 0; i < width; ++i) {
            const int64_t x = (y & 1) ? int64_t(width) - 1 - i : int64_t(i);
            const uint8_t* p = src + size_t(x) * step;
            int16_t* a = cur + (x + 1) * 3;  // position x + 1: one spare at each end
            int s[3];
            for (int c = 0; c < 3; ++c) {
                // With kind set, the buffer holds sixteenths and is rounded: 40 gives 48 >> 4 = 3.
                // Otherwise it holds halves: 5 gives 2.
                const int corr = kind ? (a[c] + 8) >> 4 : a[c] >> 1;
                s[c] = std::clamp(int(p[c]) + corr, 0, 255);
            }
            // 200, 100, 50 fall in cell 25 << 10 | 12 << 5 | 6 = 25990. The first colour to reach
            // a cell settles the index for the 512 colours that share it.
            uint16_t& cell = cache[size_t(s[0] >> 3) << 10 | size_t(s[1] >> 3) << 5 | size_t(s[2] >> 3)];
            if (cell == 0xFFFF)
                cell = NearestPaletteEntry(palette, colours, uint8_t(bgr ? s[2] : s[0]), uint8_t(s[1]),
                                           uint8_t(bgr ? s[0] : s[2]));
            const uint8_t index = uint8_t(cell);
            out[x] = index;
            for (int c = 0; c < 3; ++c) {
                // Measured from the exact colour rather than the cell's first one, so the
                // diffusion makes up for the coarse cache, within the limit.
                const int e = lim(s[c] - planes[c][index]);
                // Positions -1 and width are the spares: what lands there is dropped.
                if (kind) {
                    // An error of 16 adds 112, 48, 80 and 16, read back as 7, 3, 5 and 1. The
                    // shares that meet at one position add up to at most 16 * 255 = 4080, which
                    // fits int16_t.
                    cur[(x + 1 + d) * 3 + c] += int16_t(7 * e);
                    next[(x + 1 - d) * 3 + c] += int16_t(3 * e);
                    next[(x + 1) * 3 + c] += int16_t(5 * e);
                    next[(x + 1 + d) * 3 + c] += int16_t(e);
                } else {
                    // The whole error goes to both neighbours because the reader halves it.
                    cur[(x + 1 + d) * 3 + c] += int16_t(e);
                    next[(x + 1) * 3 + c] += int16_t(e);
                }
            }
        }
        std::swap(cur, next);
        // next now points at the row just used up, which must be empty before errors are added
        // again.
        std::fill(next, next + rowLen, int16_t(0));
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// ---- Five-bit colour cube ----

struct CubeNode {
    uint64_t sum[3];  // 64-bit: a 24-megapixel image overflows 32-bit byte sums
    // Pixels held by this node itself: a leaf's own, or those merged up from children.
    uint32_t own;
    // Pixels at or below this node. Fixed once counted, and the key of the heap.
    uint32_t subtree;
    uint8_t childMask;
    uint8_t index;
};

struct HeapEntry {
    uint8_t level;
    uint16_t node;
};

// Levels are full arrays in which node i has parent i >> 3 and children from 8 * i. A min-heap
// holds the nodes that own pixels, one per colour, and Build merges the least populous into its
// parent until no more than target are left.
class ColourCube {
public:
    bool Build(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
               uint32_t step, uint32_t target)
    {
        for (int b = 0; b < 256; ++b) {
            uint16_t v0 = 0, v1 = 0, v2 = 0;
            // Bits 7 to 3 of each byte are spread so that three bytes add up to a leaf index with
            // one bit of each per level. 255 in the first byte gives 18724, with bits 14, 11, 8, 5
            // and 2.
            for (int bit = 7; bit >= 3; --bit) {
                const int shift = 3 * (bit - 3);
                v0 |= uint16_t(((b >> bit) & 1) << (shift + 2));
                v1 |= uint16_t(((b >> bit) & 1) << (shift + 1));
                v2 |= uint16_t(((b >> bit) & 1) << shift);
            }
            interleave_[0][b] = v0, interleave_[1][b] = v1, interleave_[2][b] = v2;
        }
        if (!ReportProgress(code, 0, 4)) return false;
        for (int l = 0; l < 6; ++l)
            if (!Allocate(levels_[l], size_t(1) << (3 * l), CubeNode{})) return Fail(code, kRgOutOfMemory);
        if (!ReportProgress(code, 1, 4)) return false;
        if (!Allocate(heap_, 32769, HeapEntry{})) return Fail(code, kRgOutOfMemory);
        std::vector<CubeNode>& leaves = levels_[5];
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* p = pixels + uint64_t(y) * stride;
            for (uint32_t x = 0; x < width; ++x, p += step) {
                CubeNode& n = leaves[interleave_[0][p[0]] + interleave_[1][p[1]] + interleave_[2][p[2]]];
                n.sum[0] += p[0], n.sum[1] += p[1], n.sum[2] += p[2];
                ++n.own;
            }
        }
        count_ = 0;
        for (uint32_t i = 0; i < 32768; ++i) {
            if (!leaves[i].own) continue;
            heap_[++count_] = HeapEntry{5, uint16_t(i)};
            leaves[i].subtree = leaves[i].own;
            uint32_t idx = i;
            // Each ancestor gets the leaf's pixels in subtree but not in own, so inner nodes enter
            // the heap later, when something is merged into them.
            for (int l = 4; l >= 0; --l) {
                CubeNode& parent = levels_[l][idx >> 3];
                parent.subtree += leaves[i].own;
                parent.childMask |= uint8_t(1u << (idx & 7));
                idx >>= 3;
            }
        }
        for (uint32_t i = count_; i >= 1; --i) SiftDown(i);
        if (!ReportProgress(code, 2, 4)) return false;
        // A node that owns pixels has a larger subtree than a descendant in the heap, so
        // descendants are merged first and the node on top has no children left. target must be at
        // least 1: the root would otherwise be merged into itself.
        while (count_ > target) {
            const HeapEntry top = heap_[1];
            CubeNode& node = levels_[top.level][top.node];
            const uint8_t pl = top.level ? uint8_t(top.level - 1) : 0;
            const uint16_t pi = top.level ? uint16_t(top.node >> 3) : 0;
            CubeNode& parent = levels_[pl][pi];
            // Tested before own grows below: a parent that owns pixels is in the heap already, so
            // the entry goes; otherwise the parent takes its slot. Siblings of 3 and 5 pixels: the
            // 3 brings in a parent with key 8 and the count stays; the 5 then joins it and the
            // count falls by one.
            if (parent.own) {
                heap_[1] = heap_[count_--];
            } else {
                heap_[1] = HeapEntry{pl, pi};
            }
            for (int c = 0; c < 3; ++c) parent.sum[c] += node.sum[c];
            parent.own += node.own;
            parent.childMask &= uint8_t(~(1u << (top.node & 7)));
            // The entry now on top has a key no smaller than the one removed, so sifting down is
            // enough.
            SiftDown(1);
        }
        next_ = 0;
        Walk(0, 0);
        return ReportProgress(code, 3, 4);
    }

    uint32_t Colours() const { return count_; }
    const uint8_t* Plane(int j) const { return planes_[j]; }

private:
    uint32_t Key(uint32_t i) const { return levels_[heap_[i].level][heap_[i].node].subtree; }

    // Restores the min-heap from i downwards. The entry is held aside while smaller children move
    // up, and is stored once at the end; with equal keys it stays.
    void SiftDown(uint32_t i)
    {
        const HeapEntry moving = heap_[i];
        const uint32_t key = levels_[moving.level][moving.node].subtree;
        for (;;) {
            uint32_t c = 2 * i;
            if (c > count_) break;
            if (c + 1 <= count_ && Key(c + 1) < Key(c)) ++c;
            if (key <= Key(c)) break;
            heap_[i] = heap_[c];
            i = c;
        }
        heap_[i] = moving;
    }

    // Numbers the colours depth first, child 7 before child 0 and children before their parent, so
    // the octant with the high bits set comes first.
    void Walk(int level, uint32_t index)
    {
        CubeNode& n = levels_[level][index];
        if (level < 5)
            for (int c = 7; c >= 0; --c)
                if (n.childMask & (1u << c)) Walk(level + 1, index * 8 + uint32_t(c));
        if (n.own && next_ < 256) {
            n.index = uint8_t(next_);
            // Rounded mean: a sum of 50 over 4 pixels gives 52 / 4 = 13.
            for (int j = 0; j < 3; ++j) planes_[j][next_] = uint8_t((n.sum[j] + n.own / 2) / n.own);
            ++next_;
        }
    }

    uint16_t interleave_[3][256];
    std::vector<CubeNode> levels_[6];
    std::vector<HeapEntry> heap_;
    uint32_t count_ = 0, next_ = 0;
    uint8_t planes_[3][256] = {};
};

uint32_t BuildCubePalette(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                          uint32_t colours, RGBQuad* palette, uint32_t flags)
{
    auto cube = std::make_unique<ColourCube>();
    const uint32_t target = std::min<uint32_t>(colours, 256);
    if (!cube->Build(code, pixels, width, height, stride, (flags & 2) ? 4 : 3, target)) return 0;
    const bool bgr = flags & 1;
    // Writes target entries even if fewer colours were found; the rest are zero, as the planes
    // start out zeroed. reserved is not set.
    for (uint32_t k = 0; k < target; ++k) {
        palette[k].blue = cube->Plane(bgr ? 0 : 2)[k];
        palette[k].green = cube->Plane(1)[k];
        palette[k].red = cube->Plane(bgr ? 2 : 0)[k];
    }
    return cube->Colours();
}

// ---- Octree ----

struct OctNode {
    bool leaf = false;
    uint32_t count = 0;
    uint64_t sum[3] = {0, 0, 0};
    OctNode* child[8] = {};
    OctNode* next = nullptr;
};

// lists_[l] chains the nodes of level l that are not yet leaves, newest first, and leaves_ counts
// the leaves, which are the colours. Add makes at most one new leaf, so a Reduce after each Add
// keeps the tree small.
class Octree {
public:
    ~Octree() { Free(root_); }

    void Add(uint8_t r, uint8_t g, uint8_t b)
    {
        if (!root_) {
            root_ = new OctNode;
            Push(root_, 0);
        }
        OctNode* n = root_;
        // Stops early at a node that Reduce has made a leaf. 200, 100, 50 descends through
        // children 4, 6, 3 first, one bit of each channel per level.
        for (int level = 0; !n->leaf; ++level) {
            const int i = ((r >> (7 - level)) & 1) * 4 + ((g >> (7 - level)) & 1) * 2 + ((b >> (7 - level)) & 1);
            if (!n->child[i]) {
                n->child[i] = new OctNode;
                if (level + 1 == 8) {
                    n->child[i]->leaf = true;
                    ++leaves_;
                } else {
                    Push(n->child[i], level + 1);
                }
            }
            n = n->child[i];
        }
        ++n->count;
        n->sum[0] += r, n->sum[1] += g, n->sum[2] += b;
    }

    void Reduce(uint32_t colours)
    {
        while (leaves_ > colours) {
            int level = 7;
            while (level > 0 && !lists_[level]) --level;
            // In the deepest level that has a list, the children are leaves, or they would be
            // listed one level down. Merging three children removes two leaves; merging a single
            // one removes none, and the loop goes on.
            OctNode* n = lists_[level];
            if (!n) return;
            lists_[level] = n->next;
            uint32_t children = 0;
            for (OctNode*& c : n->child) {
                if (!c) continue;
                n->count += c->count;
                for (int j = 0; j < 3; ++j) n->sum[j] += c->sum[j];
                delete c;
                c = nullptr;
                ++children;
            }
            n->leaf = true;
            leaves_ -= children - 1;
        }
    }

    uint32_t Write(RGBQuad* palette) const
    {
        uint32_t k = 0;
        if (root_) {
            if (root_->leaf) Emit(root_, palette, k);
            else
                for (const OctNode* c : root_->child) Emit(c, palette, k);
        }
        return k;
    }

    uint32_t Leaves() const { return leaves_; }

private:
    void Push(OctNode* n, int level)
    {
        n->next = lists_[level];
        lists_[level] = n;
    }
    static void Emit(const OctNode* n, RGBQuad* palette, uint32_t& k)
    {
        if (!n) return;
        if (n->leaf) {
            if (k < 256 && n->count) {
                palette[k].blue = uint8_t(n->sum[2] / n->count);
                palette[k].green = uint8_t(n->sum[1] / n->count);
                palette[k].red = uint8_t(n->sum[0] / n->count);
                ++k;
            }
            return;
        }
        for (const OctNode* c : n->child) Emit(c, palette, k);
    }
    // Recursion is at most nine nodes deep. The destructor calls it, so the tree is freed on an
    // early return and on std::bad_alloc as well.
    static void Free(OctNode* n)
    {
        if (!n) return;
        for (OctNode* c : n->child) Free(c);
        delete n;
    }

    OctNode* root_ = nullptr;
    OctNode* lists_[8] = {};
    uint32_t leaves_ = 0;
};

uint32_t BuildOctreePalette(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                            uint32_t colours, RGBQuad* palette, uint32_t flags)
{
    code = 0;
    const uint32_t step = (flags & 2) ? 4 : 3;
    const bool bgr = flags & 1;
    Octree tree;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += step) {
            tree.Add(bgr ? p[2] : p[0], p[1], bgr ? p[0] : p[2]);
            // Reducing after each pixel bounds the memory, but the palette can then depend on the
            // order of the pixels.
            tree.Reduce(colours);
        }
        if (!ReportProgress(code, y, height)) return 0;
    }
    // Writes just the colours found; later entries keep what the caller had in them.
    tree.Write(palette);
    return tree.Leaves();
}

}  // namespace

bool Get8BitPaletteFromRGBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height,
                               uint32_t stride, uint32_t colours, RGBQuad* palette, uint32_t* count, uint32_t flags)
{
    code = 0;
    if (!pixels || !palette || !count) return Fail(code, kRgBadParameter);
    colours = std::clamp<uint32_t>(colours, 1, 256);
    try {
        *count = (flags & 4) ? BuildOctreePalette(code, pixels, width, height, stride, colours, palette, flags)
                             : BuildCubePalette(code, pixels, width, height, stride, colours, palette, flags);
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
    }
    // A count of 0 can also come from an image without pixels, so code decides about failure.
    return code == 0;
}

bool RGBTo8BitDitheredImpl(uint32_t& code, const uint8_t* pixels, uint8_t* indices, uint32_t width, uint32_t height,
                           uint32_t stride, uint32_t outStride, uint32_t colours, const RGBQuad* palette,
                           uint32_t ditherKind, uint8_t limit, uint32_t flags)
{
    code = 0;
    // The planes hold 256 entries; a palette is needed when any entry is named.
    if (!pixels || !indices || colours > 256 || (colours && !palette)) return Fail(code, kRgBadParameter);
    return DiffuseToPalette(code, pixels, indices, width, height, stride, outStride, colours, palette, ditherKind,
                            limit, flags & 3);
}

// Maps with the number of colours found rather than the number asked for, so blank palette entries
// are no candidates. The octree bit is dropped from the flags for the mapping.
bool QuantizeRGBTo8BitImpl(uint32_t& code, const uint8_t* pixels, uint8_t* indices, uint32_t width, uint32_t height,
                           uint32_t stride, uint32_t outStride, uint32_t colours, RGBQuad* palette,
                           uint32_t ditherKind, uint8_t limit, uint32_t flags)
{
    uint32_t found = 0;
    if (!Get8BitPaletteFromRGBImpl(code, pixels, width, height, stride, colours, palette, &found, flags)) return false;
    // 4-byte pixels are mapped as they were counted: the fourth byte is skipped.
    return RGBTo8BitDitheredImpl(code, pixels, indices, width, height, stride, outStride, found, palette, ditherKind,
                                 limit, flags & 3);
}

// Three ways to a byte per pixel of 0 or 1, where 1 stands for the darker: a grey threshold
// without bit 1 of the flags; diffusion onto white and black with bits 1 and 2; diffusion onto two
// colours taken from the image with bit 1 alone. The pixels have three bytes in each case.
bool RGBTo1BitImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                   uint8_t* out, uint32_t outStride, uint32_t threshold, uint32_t flags)
{
    code = 0;
    if (!pixels || !out) return Fail(code, kRgBadParameter);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> buf;
    if (n == 0 || !Allocate<uint8_t>(buf, size_t(n))) return Fail(code, kRgOutOfMemory);
    const uint32_t kind = flags & 8;
    // In the diffusion routes threshold serves as the error limit, cut to its low byte: 256
    // becomes 0 and nothing is diffused.
    const uint8_t limit = uint8_t(threshold);
    if (!(flags & 2)) {
        GreyUtil<uint8_t> util;
        if (!util.ImageToGrayScaleSingle(pixels, width, height, 3, stride, buf.data(), width, flags & 1))
            return Fail(code, util.code);
        uint8_t table[256];
        // A threshold of 128 turns 0 to 128 into 1 and 129 to 255 into 0; 255 or more turns every
        // grey into 1.
        for (uint32_t i = 0; i < 256; ++i) table[i] = i <= threshold ? 1 : 0;
        const uint8_t* tables[1] = {table};
        if (!ApplyLUTsToImageImpl(code, buf.data(), width, height, 1, width, tables)) return false;
    } else if (flags & 4) {
        const RGBQuad two[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        if (!RGBTo8BitDitheredImpl(code, pixels, buf.data(), width, height, stride, width, 2, two, kind, limit, 0))
            return false;
    } else {
        RGBQuad two[256] = {};
        if (!QuantizeRGBTo8BitImpl(code, pixels, buf.data(), width, height, stride, width, 2, two, kind, limit,
                                   flags & 1))
            return false;
        auto grey = [](const RGBQuad& q) { return (117u * q.blue + 601u * q.green + 306u * q.red) >> 10; };
        // Swaps the indices when entry 0 is the darker, to match the other two ways.
        if (grey(two[0]) < grey(two[1])) {
            uint8_t table[256] = {1, 0};
            const uint8_t* tables[1] = {table};
            if (!ApplyLUTsToImageImpl(code, buf.data(), width, height, 1, width, tables)) return false;
        }
    }
    return Pack8BitBufferImpl(code, buf.data(), width, height, width, out, 1, 1, outStride);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Get8BitPaletteFromRGB(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                   uint32_t rowStride, uint32_t colours, void* palette,
                                                   uint32_t* count, uint32_t flags)
{
    return RunExportBool("rg6_Get8BitPaletteFromRGB", [&](Frame& f) {
        // As in the exports below, the returned bool is dropped and f.code carries the outcome.
        Get8BitPaletteFromRGBImpl(f.code, pixels, width, height, rowStride, std::clamp<uint32_t>(colours, 1, 256),
                                  static_cast<RGBQuad*>(palette), count, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_QuantizeRGBTo8Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                               uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                               uint32_t colours, void* palette, uint32_t ditherKind,
                                               uint8_t ditherLimit, uint32_t flags)
{
    return RunExportBool("rg6_QuantizeRGBTo8Bit", [&](Frame& f) {
        QuantizeRGBTo8BitImpl(f.code, pixels, indices, width, height, rowStride, outRowStride,
                              std::clamp<uint32_t>(colours, 1, 256), static_cast<RGBQuad*>(palette), ditherKind,
                              ditherLimit, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo8BitDithered(const uint8_t* pixels, uint32_t width, uint32_t height,
                                               uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                               uint32_t colours, const void* palette, uint32_t ditherKind,
                                               uint8_t ditherLimit, uint32_t flags)
{
    return RunExportBool("rg6_RGBTo8BitDithered", [&](Frame& f) {
        // Just the byte-order bit gets through, so pixels are read as three bytes. The colour
        // count is not clamped: 257 is refused with kRgBadParameter.
        RGBTo8BitDitheredImpl(f.code, pixels, indices, width, height, rowStride, outRowStride, colours,
                              static_cast<const RGBQuad*>(palette), ditherKind, ditherLimit, flags & 1);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_RGBTo1Bit(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                       uint8_t* out, uint32_t outRowStride, uint32_t threshold, uint32_t flags)
{
    return RunExportBool("rg6_RGBTo1Bit", [&](Frame& f) {
        RGBTo1BitImpl(f.code, pixels, width, height, rowStride, out, outRowStride, threshold, flags);
    });
}

// Lossless transforms on DCT coefficients: mirrors, transposes, rotations and
// crops, block by block, with the edge rule of partial MCUs (trimmed, or left
// where they are, untransformed).
#include <cstring>

extern "C" {
#include <jerror.h>
}

#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/jpeg/jpeg_common.h"
#include "formats/jpeg/jpeg_markers.h"

namespace Rastergem {

namespace {

// fullW and fullH bound the area a mirror may reverse; srcPadW and srcPadH bound what may be read
// at all. Both pairs follow the source's orientation, outW and outH the output's.
struct CompGeometry {
    uint32_t hs, vs;              // source sampling factors as the output sees them
    uint32_t fullW, fullH;        // blocks of the source that lie in whole MCUs
    uint32_t srcPadW, srcPadH;    // blocks the source array holds
    uint32_t outW, outH;          // output blocks (padded to its sampling)
    uint32_t xOff, yOff;          // crop offset in blocks
};

// PlanTransform works out the sizes, MoveBlocks fills outArrays, and JPGTransformImpl copies the
// sizes into the compressor. The arrays belong to the source decompressor's image pool and live no
// longer than it does.
struct TransformPlan {
    uint32_t code = 0;
    bool transposing = false;
    bool grey = false;
    uint32_t outWidth = 0, outHeight = 0;
    int components = 0;
    CompGeometry comp[MAX_COMPONENTS] = {};
    jvirt_barray_ptr outArrays[MAX_COMPONENTS] = {};
};

// RoundUp(13, 2) is 14 and DivUp(200, 16) is 13; the divisor must not be zero.
uint32_t RoundUp(uint32_t v, uint32_t m) { return (v + m - 1) / m * m; }
uint32_t DivUp(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

// Patches tag 40962/40963 (ExifImageWidth/Height) of an EXIF APP1 payload in place.
void PatchExifSize(JOCTET* data, unsigned len, uint32_t width, uint32_t height)
{
    // The 6-byte identifier and the 8-byte TIFF header make 14, which u32(4) below relies on.
    if (len < 14 || std::memcmp(data, "Exif\0\0", 6) != 0) return;
    JOCTET* tiff = data + 6;
    const uint64_t size = len - 6;
    const bool big = tiff[0] == 'M';
    auto u16 = [&](uint64_t p) -> uint32_t { return big ? tiff[p] << 8 | tiff[p + 1] : tiff[p + 1] << 8 | tiff[p]; };
    auto u32 = [&](uint64_t p) -> uint32_t {
        return big ? uint32_t(tiff[p]) << 24 | uint32_t(tiff[p + 1]) << 16 | uint32_t(tiff[p + 2]) << 8 | tiff[p + 3]
                   : uint32_t(tiff[p + 3]) << 24 | uint32_t(tiff[p + 2]) << 16 | uint32_t(tiff[p + 1]) << 8 | tiff[p];
    };
    auto put = [&](uint64_t p, uint32_t v, int bytes) {
        // The value 300 (0x012C) in two bytes becomes 01 2C in big-endian data and 2C 01 in
        // little-endian data.
        for (int i = 0; i < bytes; ++i) tiff[p + (big ? bytes - 1 - i : i)] = JOCTET(v >> (8 * i));
    };
    // Finds tag id in the IFD at offset; the entry's position or 0.
    auto find = [&](uint64_t ifd, uint32_t id) -> uint64_t {
        // Offsets come from the file, so they are checked against size before use, in 64 bits so
        // that sums cannot wrap. 0 can stand for "not found" because an entry starts at 2 at the
        // earliest.
        if (ifd + 2 > size) return 0;
        const uint32_t n = u16(ifd);
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t e = ifd + 2 + 12ull * i;
            if (e + 12 > size) return 0;
            if (u16(e) == id) return e;
        }
        return 0;
    };
    const uint64_t ifd0 = u32(4);
    const uint64_t link = find(ifd0, 34665);
    if (!link) return;
    const uint64_t exif = u32(link + 8);
    const uint32_t values[2] = {width, height};
    const uint32_t ids[2] = {40962, 40963};
    for (int k = 0; k < 2; ++k) {
        const uint64_t e = find(exif, ids[k]);
        // Only existing entries with a count of 1 are changed, inside their own value field, so
        // the payload keeps its length. Type 3 is a 16-bit value and type 4 a 32-bit one.
        if (!e || u32(e + 4) != 1) continue;
        if (u16(e + 2) == 3) put(e + 8, values[k], 2);
        else if (u16(e + 2) == 4) put(e + 8, values[k], 4);
    }
}

bool IsJfif(const jpeg_saved_marker_ptr m)
{
    return m->marker == JPEG_APP0 && m->data_length >= 5 && std::memcmp(m->data, "JFIF\0", 5) == 0;
}
bool IsAdobe(const jpeg_saved_marker_ptr m)
{
    return m->marker == JPEG_APP0 + 14 && m->data_length >= 5 && std::memcmp(m->data, "Adobe", 5) == 0;
}
bool IsExif(const jpeg_saved_marker_ptr m)
{
    return m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0;
}

// Sizes of the output and of each component, the crop check, and the output
// arrays (requested before the coefficients are read).
void PlanTransform(j_decompress_ptr src, TransformPlan& p, int32_t cropX, int32_t cropY, uint32_t cropW,
                   uint32_t cropH, bool trim)
{
    const uint32_t code = p.code;
    // As MoveBlocks carries them out: 1 mirrors left-right, 2 top-bottom, 4 transposes, 3
    // transposes about the other diagonal, 5 turns clockwise, 7 counter-clockwise, 6 is a half
    // turn and 8 a crop.
    p.transposing = code == 3 || code == 4 || code == 5 || code == 7;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < src->num_components; ++c) {
        if (src->comp_info[c].h_samp_factor > maxH) maxH = src->comp_info[c].h_samp_factor;
        if (src->comp_info[c].v_samp_factor > maxV) maxV = src->comp_info[c].v_samp_factor;
    }
    if (p.grey) {
        const jpeg_component_info& c0 = src->comp_info[0];
        // Grey output keeps component 0 alone, so that must be the brightness at full resolution;
        // otherwise the libjpeg error ends the transform.
        const bool convertible = src->jpeg_color_space == JCS_YCbCr || src->jpeg_color_space == JCS_GRAYSCALE;
        if (!convertible || c0.h_samp_factor != maxH || c0.v_samp_factor != maxV)
            ERREXIT(src, JERR_CONVERSION_NOTIMPL);
        // With a single component left, the MCU is one 8x8 block.
        maxH = maxV = 1;
    }
    p.components = p.grey ? 1 : src->num_components;
    const uint32_t W = src->image_width, H = src->image_height;
    const uint32_t mw = 8u * maxH, mh = 8u * maxV;
    uint32_t ow = p.transposing ? H : W, oh = p.transposing ? W : H;
    const uint32_t omw = p.transposing ? mh : mw, omh = p.transposing ? mw : mh;
    uint32_t xoff = 0, yoff = 0;
    if (code == 8) {
        // Signed 64-bit values keep the sums from wrapping. With W = 100, cropX = -10 and cropW =
        // 30, x = 100 - 10 - 30 = 60; with 16-pixel MCUs xoff is 48 and ow is 30 + 12 = 42.
        int64_t x = cropX, y = cropY;
        const int64_t w = cropW ? cropW : int64_t(W) - (x < 0 ? 0 : x);
        const int64_t h = cropH ? cropH : int64_t(H) - (y < 0 ? 0 : y);
        if (x < 0) x = int64_t(W) + x - w;  // -n: the right edge n pixels before the image's
        if (y < 0) y = int64_t(H) + y - h;
        if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= W || y >= H || x + w > W || y + h > H)
            ERREXIT(src, JERR_BAD_CROP_SPEC);
        // Widen left and up to the nearest MCU edge.
        xoff = uint32_t(x) / mw * mw;
        yoff = uint32_t(y) / mh * mh;
        ow = uint32_t(w + (x - xoff));
        oh = uint32_t(h + (y - yoff));
    } else if (trim && code >= 1 && code <= 7) {
        // These are the output edges where a partial MCU would stay unmirrored, so 100 pixels with
        // 16-pixel MCUs are cut to 96. An image below one MCU is not cut, as nothing would be
        // left.
        const bool right = code == 1 || code == 3 || code == 5 || code == 6;
        const bool bottom = code == 2 || code == 3 || code == 6 || code == 7;
        if (right && ow / omw > 0) ow = ow / omw * omw;
        if (bottom && oh / omh > 0) oh = oh / omh * omh;
    }
    p.outWidth = ow;
    p.outHeight = oh;
    for (int c = 0; c < p.components; ++c) {
        const jpeg_component_info& ci = src->comp_info[c];
        CompGeometry& g = p.comp[c];
        g.hs = p.grey ? 1 : ci.h_samp_factor;
        g.vs = p.grey ? 1 : ci.v_samp_factor;
        // With W = 100, mw = 16 and hs = 2 there are 6 whole MCUs, so 12 blocks.
        g.fullW = W / mw * g.hs;
        g.fullH = H / mh * g.vs;
        // The file's own factors are used even for grey, since libjpeg pads its coefficient arrays
        // by them.
        g.srcPadW = RoundUp(ci.width_in_blocks, ci.h_samp_factor);
        g.srcPadH = RoundUp(ci.height_in_blocks, ci.v_samp_factor);
        const uint32_t ohs = p.transposing ? g.vs : g.hs, ovs = p.transposing ? g.hs : g.vs;
        const uint32_t omaxH = p.transposing ? maxV : maxH, omaxV = p.transposing ? maxH : maxV;
        // For ow = 100 and omaxH = 2, a component with factor 2 needs 200 / 16, so 13 blocks,
        // padded to 14; one with factor 1 needs 7.
        g.outW = RoundUp(DivUp(uint64_t(ow) * ohs, uint64_t(omaxH) * 8), ohs);
        g.outH = RoundUp(DivUp(uint64_t(oh) * ovs, uint64_t(omaxV) * 8), ovs);
        g.xOff = xoff / mw * g.hs;
        g.yOff = yoff / mh * g.vs;
        // libjpeg allocates requested arrays when jpeg_read_coefficients runs, so a later request
        // would come too late. ovs is the number of block rows the compressor takes at a time.
        p.outArrays[c] = (*src->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(src), JPOOL_IMAGE, TRUE,
                                                           g.outW, g.outH, ovs);
    }
}

// Moves every block of every component; false when the progress callback stopped it.
bool MoveBlocks(j_decompress_ptr src, jvirt_barray_ptr* srcArrays, const TransformPlan& p, uint32_t& code)
{
    const uint32_t t = p.code;
    uint32_t total = 0, done = 0;
    for (int c = 0; c < p.components; ++c) total += p.comp[c].outH;
    const bool report = t >= 1 && t <= 7;
    JBLOCK zero;
    std::memset(zero, 0, sizeof zero);
    for (int c = 0; c < p.components; ++c) {
        const CompGeometry& g = p.comp[c];
        for (uint32_t oy = 0; oy < g.outH; ++oy) {
            JBLOCKROW out = (*src->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(src), p.outArrays[c], oy,
                                                            1, TRUE)[0];
            for (uint32_t ox = 0; ox < g.outW; ++ox) {
                uint32_t sx, sy;
                bool negU = false, negV = false;
                if (p.transposing) {
                    // When transposing, an output column selects a source row and an output row a
                    // source column. Blocks beyond the whole MCUs are not reversed, which leaves
                    // an untrimmed edge in place.
                    const bool mx = (t == 3 || t == 5) && ox < g.fullH;
                    const bool my = (t == 3 || t == 7) && oy < g.fullW;
                    sy = mx ? g.fullH - 1 - ox : ox;
                    sx = my ? g.fullW - 1 - oy : oy;
                    negU = mx;
                    negV = my;
                } else {
                    const bool mx = (t == 1 || t == 6) && ox < g.fullW;
                    const bool my = (t == 2 || t == 6) && oy < g.fullH;
                    // The crop offset is zero for the other codes, so a plain grey conversion
                    // reads each block from its own position.
                    sx = mx ? g.fullW - 1 - ox : ox + g.xOff;
                    sy = my ? g.fullH - 1 - oy : oy + g.yOff;
                    negU = mx;
                    negV = my;
                }
                // Padding blocks of the output that have no source block are filled with zeros.
                const JCOEF* in = zero;
                if (sx < g.srcPadW && sy < g.srcPadH)
                    in = (*src->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(src), srcArrays[c], sy, 1,
                                                         FALSE)[0][sx];
                JCOEF* o = out[ox];
                for (int v = 0; v < DCTSIZE; ++v) {
                    for (int u = 0; u < DCTSIZE; ++u) {
                        JCOEF k = p.transposing ? in[u * DCTSIZE + v] : in[v * DCTSIZE + u];
                        // Mirroring a DCT block negates its odd frequencies in that direction. In
                        // a half turn u = 1, v = 0 changes sign, while u = 1, v = 1 is negated
                        // twice and stays.
                        if ((negU && (u & 1)) != (negV && (v & 1))) k = JCOEF(-k);
                        o[v * DCTSIZE + u] = k;
                    }
                }
            }
            ++done;
            // Progress is counted in block rows over all output components and is reported for
            // codes 1 to 7 only.
            if (report && !ReportProgress(code, done, total)) return false;
        }
    }
    return true;
}

}  // namespace

bool JPGTransformImpl(uint32_t& err, CRGIO* source, CRGIO* dest, uint32_t transform, int32_t cropX, int32_t cropY,
                      uint32_t cropWidth, uint32_t cropHeight)
{
    err = 0;
    if (ThreadState* ts = GetThreadState()) {
        ts->jpeg.inputTexts.Clear();
        ts->jpeg.inputMarkers.Clear();
    }
    TransformPlan plan;
    plan.code = transform & 0xFF;
    // Codes above 8 fall back to 0, which copies the coefficients unless grey is asked for.
    if (plan.code > 8) plan.code = 0;
    plan.grey = (transform & kJpegTransformGrey) != 0;
    const bool trim = !(transform & kJpegTransformNoTrim);
    const bool progressive = (transform & kJpegTransformProgressive) != 0;

    JpegErrorManager em;
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    // Zeroed structs let both destroy calls at the end run even if a create call failed.
    std::memset(&src, 0, sizeof src);
    std::memset(&dst, 0, sizeof dst);
    src.err = InstallJpegErrorManager(em);
    dst.err = &em.pub;
    bool cancelled = false;
    const bool ok = JpegGuard(em, [&] {
        jpeg_create_decompress(&src);
        jpeg_create_compress(&dst);
        InstallJpegSource(&src, source, false);
        jpeg_save_markers(&src, JPEG_COM, 0xFFFF);
        // Here APP0 and APP15 are saved too, because every saved marker is a candidate for the
        // copy below.
        for (int m = 0; m < 16; ++m) jpeg_save_markers(&src, JPEG_APP0 + m, 0xFFFF);
        jpeg_read_header(&src, TRUE);
        const bool moves = plan.code != 0 || plan.grey;
        if (moves) PlanTransform(&src, plan, cropX, cropY, cropWidth, cropHeight, trim);
        jvirt_barray_ptr* srcArrays = jpeg_read_coefficients(&src);
        jpeg_copy_critical_parameters(&src, &dst);
        if (moves) {
            if (plan.grey) {
                // jpeg_set_colorspace resets the component's table number, so the source's is kept
                // and put back.
                const int table = src.comp_info[0].quant_tbl_no;
                jpeg_set_colorspace(&dst, JCS_GRAYSCALE);
                dst.comp_info[0].quant_tbl_no = table;
            }
            dst.image_width = plan.outWidth;
            dst.image_height = plan.outHeight;
            for (int c = 0; c < dst.num_components; ++c) {
                const CompGeometry& g = plan.comp[c];
                dst.comp_info[c].h_samp_factor = int(plan.transposing ? g.vs : g.hs);
                dst.comp_info[c].v_samp_factor = int(plan.transposing ? g.hs : g.vs);
            }
            if (plan.transposing) {
                // Quantisation tables are transposed with the blocks.
                for (int q = 0; q < NUM_QUANT_TBLS; ++q) {
                    JQUANT_TBL* qt = dst.quant_tbl_ptrs[q];
                    if (!qt) continue;
                    for (int i = 0; i < DCTSIZE; ++i)
                        for (int j = 0; j < i; ++j) {
                            const UINT16 tmp = qt->quantval[i * DCTSIZE + j];
                            qt->quantval[i * DCTSIZE + j] = qt->quantval[j * DCTSIZE + i];
                            qt->quantval[j * DCTSIZE + i] = tmp;
                        }
                }
            }
        }
        jpeg_saved_marker_ptr first = src.marker_list;
        if (first && IsExif(first)) {
            // An EXIF segment belongs directly behind SOI, so libjpeg must not write its own JFIF
            // header ahead of it.
            dst.write_JFIF_header = FALSE;
            if (moves && (plan.outWidth != src.image_width || plan.outHeight != src.image_height))
                PatchExifSize(first->data, first->data_length, plan.outWidth, plan.outHeight);
        }
        if (progressive) jpeg_simple_progression(&dst);
        InstallJpegDestination(&dst, dest);
        jvirt_barray_ptr* outArrays = srcArrays;
        if (moves) {
            // Cancelling leaves before jpeg_write_coefficients, so the compressor has not started
            // its output.
            if (!MoveBlocks(&src, srcArrays, plan, err)) {
                cancelled = true;
                return;
            }
            outArrays = plan.outArrays;
        }
        jpeg_write_coefficients(&dst, outArrays);
        // Markers can be written only between jpeg_write_coefficients and jpeg_finish_compress.
        // JFIF and Adobe segments that libjpeg writes itself are left out, or they would appear
        // twice.
        for (jpeg_saved_marker_ptr m = src.marker_list; m; m = m->next) {
            if (dst.write_JFIF_header && IsJfif(m)) continue;
            if (dst.write_Adobe_marker && IsAdobe(m)) continue;
            jpeg_write_marker(&dst, m->marker, m->data, m->data_length);
        }
        // The coefficients are actually encoded in this call and are read from the source's
        // memory, so src may be finished only afterwards.
        jpeg_finish_compress(&dst);
        jpeg_finish_decompress(&src);
    });
    if (!ok) {
        DebugBreakHook(3, em.message);
        if (err != kRgCancelled) err = kRgJpegCodec;
    } else if (cancelled) {
        err = kRgCancelled;
    }
    jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    return ok && !cancelled;
}

}  // namespace Rastergem

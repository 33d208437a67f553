// Deskew of 1-bit pages: each foreground pixel votes, in 16.16 fixed point, for
// the lines through it at A angle cells; the strongest line gives the skew.
#include "filters/deskew.h"

#include <cmath>
#include <memory>
#include <new>

#include "core/frame.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

constexpr uint32_t kMaxSide = 16384;

const uint32_t kTaps[33] = {0,         0,         0x3,       0x6,       0xC,        0x14,      0x30,
                            0x60,      0xB8,      0x110,     0x240,     0x500,      0xCA0,     0x1B00,
                            0x3500,    0x6000,    0xB400,    0x12000,   0x20400,    0x72000,   0x90000,
                            0x140000,  0x300000,  0x400000,  0xD80000,  0x1200000,  0x3880000, 0x7200000,
                            0x9000000, 0x14000000, 0x32800000, 0x48000000, 0xA3000000};

uint32_t BitCount(uint32_t v)
{
    uint32_t n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// sin and cos of each cell's line normal, 90 - m + k / s degrees, times 65536.
struct TrigTables {
    std::unique_ptr<int32_t[]> sine, cosine;
    bool Build(uint32_t cells, uint32_t span, uint32_t steps)
    {
        sine.reset(new (std::nothrow) int32_t[cells]);
        cosine.reset(new (std::nothrow) int32_t[cells]);
        if (!sine || !cosine) return false;
        const double pi = std::acos(-1.0), m = span / 2.0;
        for (uint32_t k = 0; k < cells; ++k) {
            const double theta = (90.0 - m + double(k) / steps) * pi / 180.0;
            sine[k] = static_cast<int32_t>(std::sin(theta) * 65536.0);
            cosine[k] = static_cast<int32_t>(std::cos(theta) * 65536.0);
        }
        return true;
    }
};

struct Voter {
    const TrigTables& trig;
    uint32_t* acc;
    uint32_t cells;
    int32_t R;
    uint32_t cap;
    void Vote(int32_t xc, int32_t yc) const
    {
        for (uint32_t k = 0; k < cells; ++k) {
            int64_t rho = (int64_t(trig.cosine[k]) * xc + int64_t(trig.sine[k]) * yc) >> 16;
            if (rho < -R) rho = -R;
            if (rho > R) rho = R;
            uint32_t& c = acc[uint64_t(rho + R) * cells + k];
            if (c < cap) ++c;
        }
    }
};

bool Foreground(const uint8_t* row, uint32_t x, bool invert)
{
    const uint8_t b = invert ? uint8_t(~row[x >> 3]) : row[x >> 3];
    return (b >> (7 - (x & 7))) & 1;
}

bool Blank(const uint8_t* p, uint32_t bytes, bool invert)
{
    const uint8_t bg = invert ? 0xFF : 0;
    for (uint32_t i = 0; i < bytes; ++i)
        if (p[i] != bg) return false;
    return true;
}

uint32_t CheckVote(const uint8_t* image, uint32_t width, uint32_t height, const uint32_t* acc)
{
    if (!image || !acc || width >= kMaxSide || height >= kMaxSide) return kRgBadParameter;
    return 0;
}

}  // namespace

uint32_t DeskewTaps(uint32_t bits) { return bits <= 32 ? kTaps[bits] : 0; }

uint32_t HoughVoteOneBit(const uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                         uint32_t* accumulator, uint32_t cells, uint32_t /*rhoCells*/, int32_t R,
                         uint32_t /*minimumVotes*/, uint32_t span, uint32_t stepsPerDegree, uint32_t cap, bool invert,
                         const uint32_t* rowBand)
{
    OperationScope scope;
    if (uint32_t c = CheckVote(image, width, height, accumulator)) return c;
    TrigTables trig;
    if (!trig.Build(cells, span, stepsPerDegree)) return kRgOutOfMemory;
    const Voter voter{trig, accumulator, cells, R, cap};
    const uint32_t top = rowBand ? rowBand[0] : 0, bottom = rowBand ? rowBand[1] : height;
    const int32_t hx = int32_t(width / 2), hy = int32_t(height / 2);
    uint32_t code = 0;
    for (uint32_t y = top; y < bottom && y < height; ++y) {
        const uint8_t* row = image + uint64_t(y) * rowStride;
        const int32_t yc = int32_t(y) - hy;
        for (uint32_t x = 0; x < width;) {
            if ((x & 7) == 0) {
                // Whole words and bytes of background need no bit tests.
                const uint32_t left = width - x;
                if (left >= 32 && Blank(row + (x >> 3), 4, invert)) {
                    x += 32;
                    continue;
                }
                if (left >= 16 && Blank(row + (x >> 3), 2, invert)) {
                    x += 16;
                    continue;
                }
                if (Blank(row + (x >> 3), 1, invert)) {
                    x += 8;
                    continue;
                }
            }
            if (Foreground(row, x, invert)) voter.Vote(int32_t(x) - hx, yc);
            ++x;
        }
        if (!ReportProgress(code, y, height)) return kRgCancelled;
    }
    return 0;
}

uint32_t HoughVoteOneBitSampled(const uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                uint32_t* accumulator, uint32_t cells, uint32_t /*rhoCells*/, int32_t R,
                                uint32_t /*minimumVotes*/, uint32_t span, uint32_t stepsPerDegree, uint32_t cap,
                                uint32_t sampleLimit, bool invert)
{
    OperationScope scope;
    if (uint32_t c = CheckVote(image, width, height, accumulator)) return c;
    TrigTables trig;
    if (!trig.Build(cells, span, stepsPerDegree)) return kRgOutOfMemory;
    const Voter voter{trig, accumulator, cells, R, cap};
    const uint32_t bx = BitCount(width), by = BitCount(height), taps = DeskewTaps(bx + by);
    // Every non-zero state comes once per period: with a limit below
    // width x height the loop ends within one period.
    if (uint64_t(sampleLimit) >= uint64_t(width) * height || taps == 0) return kRgBadParameter;
    const int32_t hx = int32_t(width / 2), hy = int32_t(height / 2);
    const uint32_t xmask = (1u << bx) - 1;
    uint32_t state = 1, count = 0, code = 0;
    while (count < sampleLimit) {
        const uint32_t x = state & xmask, y = state >> bx;
        if (x < width && y < height) {
            ++count;
            if (Foreground(image + uint64_t(y) * rowStride, x, invert)) voter.Vote(int32_t(x) - hx, int32_t(y) - hy);
            if (count % 256 == 0 && !ReportProgress(code, count, sampleLimit)) return kRgCancelled;
        }
        state = (state & 1) ? (state >> 1) ^ taps : state >> 1;
    }
    return 0;
}

bool FindDeskewAngleOneBitImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                               uint32_t rowStride, uint32_t minimumVotes, uint32_t stepsPerDegree,
                               uint32_t largestAngle, double* angle, int32_t* rhoIndex, uint32_t* votes,
                               uint32_t sampleLimit, uint32_t flags)
{
    // No scope here: the vote raises the level and reports at the caller's.
    code = 0;
    if (angle) *angle = 0;
    const uint32_t m = largestAngle < 90 ? largestAngle : 90;
    const uint64_t cells64 = 2ull * m * stepsPerDegree;
    // The page size is checked before the accumulator, whose size follows from it.
    if (!image || width >= kMaxSide || height >= kMaxSide || (height > 0 && rowStride < (uint64_t(width) + 7) / 8)) {
        code = kRgBadParameter;
        return false;
    }
    const int32_t R = static_cast<int32_t>(std::sqrt(double(width) * width + double(height) * height) * 0.5);
    const uint64_t rhoCells = 2ull * R + 1, total = cells64 * rhoCells;
    if (cells64 == 0 || total > kDeskewMaxCells) {
        code = kRgOutOfMemory;
        return false;
    }
    const uint32_t cells = static_cast<uint32_t>(cells64);
    std::unique_ptr<uint32_t[]> acc(new (std::nothrow) uint32_t[total]());
    if (!acc) {
        code = kRgOutOfMemory;
        return false;
    }
    const bool invert = flags & 1;
    const uint32_t span = 2 * m, cap = 0xFFFFFFFFu;
    const uint32_t err =
        uint64_t(sampleLimit) >= uint64_t(width) * height
            ? HoughVoteOneBit(image, width, height, rowStride, acc.get(), cells, uint32_t(rhoCells), R, minimumVotes,
                              span, stepsPerDegree, cap, invert)
            : HoughVoteOneBitSampled(image, width, height, rowStride, acc.get(), cells, uint32_t(rhoCells), R,
                                     minimumVotes, span, stepsPerDegree, cap, sampleLimit, invert);
    if (err) {
        code = err;
        return false;
    }
    uint32_t best = minimumVotes;
    double found = 0;
    int32_t foundRho = 0;
    for (int32_t rho = -R; rho <= R; ++rho) {
        const uint32_t* line = acc.get() + uint64_t(rho + R) * cells;
        for (uint32_t k = 0; k < cells; ++k) {
            if (line[k] <= best) continue;
            const double t = double(k) / stepsPerDegree - m;
            if (std::fabs(t) < m) {
                best = line[k];
                found = t;
                foundRho = rho;
            }
        }
    }
    if (angle) *angle = found;
    if (rhoIndex) *rhoIndex = foundRho;
    if (votes) *votes = best;
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_FindDeskewAngleOneBit(const uint8_t* image, uint32_t width, uint32_t height,
                                                    uint32_t rowStride, double* angle, uint32_t stepsPerDegree,
                                                    uint32_t largestAngle, uint32_t sampleLimit, uint32_t flags)
{
    // Unscoped so that the vote is the outermost operation and reports progress.
    return RunExportBool("rg6_FindDeskewAngleOneBit", [&](Frame& f) {
        SetError(f.state, kRgOk, f.name);
        if (!f.Require(angle)) return;
        FindDeskewAngleOneBitImpl(f.code, image, width, height, rowStride, 0, stepsPerDegree, largestAngle, angle,
                                  nullptr, nullptr, sampleLimit, flags);
    }, FrameMode::NoClearUnscoped);
}

// Coverage weights of the area reductions of 1-bit and palette images: the
// decimation engine's column table and row weights, with a one-column
// footprint counted by its last-pixel weight.
#pragma once

#include <cmath>
#include <memory>

#include "geometry/resize.h"

namespace Rastergem {
namespace geo {

struct CoverageRows {
    double xs = 0, ys = 0;
    std::unique_ptr<int32_t[]> first, end;
    std::unique_ptr<double[]> fw, lw, total, w;
    uint32_t nw = 0;

    // False when a table cannot be allocated.
    bool Build(uint32_t iw, uint32_t ih, uint32_t ow, uint32_t oh)
    {
        xs = double(iw) / double(ow);
        ys = double(ih) / double(oh);
        nw = uint32_t(ys + 2.0);
        first.reset(NewArray<int32_t>(ow));
        end.reset(NewArray<int32_t>(ow));
        fw.reset(NewArray<double>(ow));
        lw.reset(NewArray<double>(ow));
        total.reset(NewArray<double>(ow));
        w.reset(NewArray<double>(nw));
        if (!first || !end || !fw || !lw || !total || !w) return false;
        BuildCoverageTable(ow, xs, first.get(), end.get(), fw.get(), lw.get(), total.get());
        return true;
    }
    // Row weights of output row y: their count, the first source row and their sum V.
    int32_t Rows(uint32_t y, int32_t& f0, double& V) const
    {
        const double p = y * ys;
        f0 = int32_t(p);
        int32_t count = int32_t(p + ys + 0.99999999999) - f0;
        if (count > int32_t(nw)) count = int32_t(nw);
        const double q = p + ys;
        double rlw = q - std::trunc(q);
        if (rlw == 0.0) rlw = 1.0;
        w[0] = 1 - (p - f0);
        for (int32_t k = 1; k + 1 < count; ++k) w[k] = 1.0;
        if (count >= 2) w[count - 1] = rlw;
        V = 0;
        for (int32_t k = 0; k < count; ++k) V += w[k];
        return count;
    }
    // Calls fn(row, column, weight) for every source pixel under output pixel x
    // of the rows (f0, count) inside the ih x iw source.
    template <class Fn>
    void ForEach(uint32_t x, int32_t f0, int32_t count, uint32_t iw, uint32_t ih, Fn&& fn) const
    {
        const int32_t a = first[x], b = end[x];
        for (int32_t k = 0; k < count; ++k) {
            const int64_t r = int64_t(f0) + k;
            if (r >= int64_t(ih)) break;
            for (int32_t col = a; col < b && col < int32_t(iw); ++col) {
                const double cw = (b - a == 1) ? lw[x] : col == a ? fw[x] : col == b - 1 ? lw[x] : 1.0;
                if (!fn(uint32_t(r), col, w[size_t(k)] * cw)) col |= 7;
            }
        }
    }
    double Norm(uint32_t x, double V) const { return V * total[x]; }
};

}  // namespace geo
}  // namespace Rastergem

// The displacement transforms of a thread's transform list and the pass that
// renders an image through the list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compositing/noise.h"
#include "core/thread_state.h"
#include "rastergem_geometry.h"

namespace Rastergem {

namespace CRGImgTransform {

// Radial transforms move a point along the ray from their centre to a new distance.
class CRadial : public CXFormer {
protected:
    // The point at distance r from the centre along (dx, dy), d = |(dx, dy)| > 0.
    static void Place(double x, double cx, double cy, double dx, double dy, double d, double r, double* sx,
                      double* sy);
};

class CLensPoints : public CRadial {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    int32_t offsetX = 0, offsetY = 0;
    double lensRadius = 0;
};

class CPinchPoints : public CRadial {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    int32_t offsetX = 0, offsetY = 0;
    double amount = 0, pinchRadius = 0;
};

class CPointAttractor : public CRadial {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    int32_t offsetX = 0, offsetY = 0;
    uint32_t profile = 0;
    double strength = 0, factor = 0;
};

class CWowPoints : public CRadial {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    int32_t profile = 0;
    double wowRadius = 0;
};

class CRipplePoints : public CRadial {
public:
    bool Setup(uint32_t w, uint32_t h, double radius, double amplitude, double waves, double ox, double oy,
               uint32_t profile);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    double waves = 0, amplitude = 0, rippleRadius = 0, offsetX = 0, offsetY = 0;
    uint32_t profile = 0;
};

class CSpinPoints : public CXFormer {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    virtual double Falloff(double d) const;
    int32_t offsetX = 0, offsetY = 0;
    double spinRadius = 0, angle = 0;  // radians
};

class CSpinWavePoints : public CSpinPoints {
public:
    double Falloff(double d) const override;
    double k = 0;
};

class CEllipsePoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double a, double b, double ox, double oy, uint32_t mode);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    uint32_t mode = 0;
    double offsetX = 0, offsetY = 0, a = 0, b = 0, a2 = 0, b2 = 0;
};

class COffsetPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double shiftX, double shiftY, uint32_t wrap);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    double shiftX = 0, shiftY = 0;
    uint32_t wrap = 0;
};

class CRandomPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double amount);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    double amount = 0;
};

class CUserPoints : public CXFormer {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    RGUserTransformCallback callback = nullptr;
    RGUserValue user = 0;
};

// Bends the image so that a line given by one table entry per column (or row)
// comes to the centre row (column).
class CCenterShiftPoints : public CXFormer {
public:
    virtual void BuildShiftTable() = 0;
    virtual bool MapByColumn(double x, double y, double* sx, double* sy) const;
    virtual bool MapByRow(double x, double y, double* sx, double* sy) const;
    std::vector<double> table;
    uint32_t direction = 0;
};

class CLineSlicePoints : public CCenterShiftPoints {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    void BuildShiftTable() override;
    double ShiftAt(uint32_t i) const;
    int32_t start = 0, end = 0;
};

class CZigZagPoints : public CCenterShiftPoints {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    void BuildShiftTable() override;
    double ShiftAt(uint32_t i) const;
    double amount = 0;
    int32_t period = 0;
};

class CWavePoints : public CCenterShiftPoints {
public:
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    void BuildShiftTable() override;
    double amplitude = 0, waves = 0;
};

class CMarblePoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double frequency, double scaleX, double scaleY);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    mutable CRGPerlinNoise noise;  // its noise operation only reads the tables
    double tableX[256] = {}, tableY[256] = {};
    double scaleX = 4.0, scaleY = 4.0, frequency = 1.0;
};

class CPerlinDispPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double amount, double scaleX, double scaleY);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    double N(double p, double q) const { return noise.Noise(p / scaleX, q / scaleY, 0); }
    mutable CRGPerlinNoise noise;
    double amount = 0, scaleX = 4.0, scaleY = 4.0;
};

class CBumpMapDispPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, double amount, const uint8_t* map, uint32_t mapWidth, uint32_t mapHeight);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    double SampleHeight(double x, double y) const;
    double amount = 0;
    const uint8_t* map = nullptr;  // the caller's, not copied
    uint32_t mapWidth = 0, mapHeight = 0;
};

class CGlassBlock : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, uint32_t bw, uint32_t bh, uint32_t bevel, uint32_t shift, uint8_t flag,
               double k, double noiseScale, double noiseAmount);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    uint8_t TileAt(const uint8_t* tile, int64_t px, int64_t py) const;
    uint32_t bw = 0, bh = 0, bevel = 0, shift = 0;
    uint8_t noBevelNoise = 0;
    double k = 1, noiseAmount = 0, noiseScale = 0;
    double shrinkX = 0, shrinkY = 0;  // (1 - k) x width, (1 - k) x height
    uint32_t blocksPerRow = 0, blocksPerColumn = 0;
    uint32_t tileWidth = 0, tileHeight = 0;  // the block size, at most the image size
    std::vector<std::unique_ptr<uint8_t[]>> tiles;
};

struct PolygonTableEntry {
    bool present = false;
    double start = 0, end = 0;
};

class CPolygonPoints : public CXFormer {
public:
    bool Setup(uint32_t w, uint32_t h, const int32_t* points, uint32_t count, uint32_t mode);
    // The merged span of each row 0..rows (index = row); false when the points give no convex polygon.
    static bool BuildSpanTable(const int32_t* points, uint32_t count, bool swapXY, uint32_t rows,
                               std::vector<PolygonTableEntry>& table);
    bool MapPoint(double x, double y, double* sx, double* sy) const override;
    uint32_t mode = 0;
    std::vector<PolygonTableEntry> rowTable, columnTable;
};

}  // namespace CRGImgTransform

// Blocks of a glass-block transform beyond this are refused: each block renders
// a noise tile of its own at set-up.
inline constexpr uint64_t kMaxGlassBlocks = 1u << 18;
// Points of a polygon transform beyond this are refused (its hull would take too long).
inline constexpr uint32_t kMaxPolygonTransformPoints = 1u << 14;

// Maps (x, y) through every transform of the list; false when one answered false
// (the rest are then skipped).
bool MapThroughList(const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>& list, double& x, double& y);

// The pass of _rg6_TransformProcess; strides count samples of T. 0 or the code.
template <class T>
uint32_t TransformProcessImpl(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint64_t srcStride,
                              T* dst, uint64_t dstStride, uint32_t mode, const T* background,
                              const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>& list, uint32_t flags);

}  // namespace Rastergem

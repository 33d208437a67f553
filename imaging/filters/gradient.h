// Gradient fills: a subclass maps a pixel to a position of 0..100 percent, the
// base maps the position to a colour through the sorted stops and fills rows.
#pragma once

#include <cstdint>
#include <vector>

namespace Rastergem {

struct ColorStop {
    uint32_t color;   // byte 0 goes to a pixel's first channel
    double position;  // percent
};

// Clamps the positions to 0..100 and, without flags bit 0, exchanges colour bytes 0 and 2.
void BuildColorStops(uint32_t count, std::vector<ColorStop>& stops, const uint8_t* colours, const double* positions,
                     uint32_t flags);

namespace CRGImgGradient {

class CGradientBase {
public:
    virtual bool Fill(uint8_t* buffer, uint32_t width, uint32_t height, int32_t channels, int32_t stride);
    virtual uint32_t ColorAtPixel(int64_t x, int64_t y) = 0;
    virtual bool SetColorStops(double length, const std::vector<ColorStop>& stops, double exponent);
    virtual uint32_t ColorAtPosition(double t);

    uint32_t error = 0;
    bool ready = false;
    double length = 0;
    std::vector<ColorStop> stops;
    double exponent = 1.0;

protected:
    ~CGradientBase() = default;
};

class CLinearGradient2 final : public CGradientBase {
public:
    bool Setup(double x1, double y1, double x2, double y2, uint32_t mode, const std::vector<ColorStop>& stops,
               double exponent);
    uint32_t ColorAtPixel(int64_t x, int64_t y) override;

    uint32_t mode = 0;
    int64_t p1x = 0, p1y = 0;  // start point
    int64_t p3x = 0, p3y = 0;  // second point of the base line through p1
    int64_t p2x = 0, p2y = 0;  // end point
    double baseLength = 0;
};

class CRadialGradient final : public CGradientBase {
public:
    bool Setup(uint32_t cx, uint32_t cy, double radius, uint32_t mode, const std::vector<ColorStop>& stops,
               double exponent);
    uint32_t ColorAtPixel(int64_t x, int64_t y) override;

    uint32_t cx = 0, cy = 0;
    uint32_t mode = 0;  // kept, without effect
};

}  // namespace CRGImgGradient

}  // namespace Rastergem

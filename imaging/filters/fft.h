// Two-dimensional Fourier transform on power-of-two grids of complex doubles
// (real, imaginary; element (x, y) at y x width + x), the frequency filters and
// the spectrum-to-image conversion.
#pragma once

#include <cstdint>

namespace Rastergem {

// In place on 2^m points; direction 0 forward (scaled by 1 / n), else inverse.
bool FFT1D(uint32_t& code, int direction, uint32_t m, double* re, double* im);
// Rows then columns; error 5 for sizes that are not powers of two of at least 4.
bool FFT2D(uint32_t& code, double* grid, uint32_t width, uint32_t height, int direction);
bool FFTInverse2D(uint32_t& code, uint32_t width, uint32_t height, double* grid);
void* FFTAllocGridImpl(uint32_t& code, uint32_t width, uint32_t height);
// The smallest power of two not below each side, at least 4.
void PaddedFFTSize(uint32_t width, uint32_t height, uint32_t& paddedWidth, uint32_t& paddedHeight);
bool IsFFTSide(uint32_t n);

// A one-channel image (stride in elements) loaded into the top-left of a
// gridWidth x gridHeight grid (the rest zero) and transformed forward.
template <class T>
bool ImageToFFTGrid(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t stride, double* grid,
                    uint32_t gridWidth, uint32_t gridHeight);
// part 1 real, 2 imaginary, else magnitude; bytes keep the low 8 bits of the truncated value.
template <class T>
bool FFTGridToImage(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t stride, const double* grid,
                    uint32_t part, bool shift);
bool FFTFilterImpl(uint32_t& code, double* grid, uint32_t width, uint32_t height, uint32_t type,
                   const double* parameters);

}  // namespace Rastergem

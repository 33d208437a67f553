// Row kernels between bytes and floats for the buffer conversions. Float to
// byte: whole blocks of 16 samples are clamped and rounded to nearest (ties to
// even), the rest of a row clamped and truncated; the scalar loop truncates all.
#pragma once

#include <cstdint>

namespace Rastergem {
namespace filters_rows {

// Both need IsSimdKernelAvailable(4) (SSE2).
void IntegerToFloatRowSSE(const uint8_t* in, float* out, uint64_t count, float scale);
void FloatToIntegerRowSSE41(const float* in, uint8_t* out, uint64_t count, float scale);

}  // namespace filters_rows
}  // namespace Rastergem

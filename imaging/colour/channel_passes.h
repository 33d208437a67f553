// The two passes of the table-driven tonal operations over one interleaved
// channel: counting its samples and sending them through a table. The stride
// is applied once per row; a channel whose rows follow one another without a
// gap is walked as a single run. Callers check the arguments.
#pragma once

#include <cstdint>

namespace Rastergem {

// Adds every sample of channel c to counts (256 or 65536 entries, not cleared
// here). 64-bit counts stay exact on any image; 32-bit ones wrap as such.
template <class T>
void AddChannelCounts(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t c, uint64_t* counts);
template <class T>
void AddChannelCounts(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t c, uint32_t* counts);

// count samples step apart, each replaced by table[sample].
template <class T>
void MapRun(T* p, uint64_t count, uint32_t step, const T* table);

// Every sample of channel c replaced by table[sample].
template <class T>
void MapChannel(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c,
                const T* table);

}  // namespace Rastergem

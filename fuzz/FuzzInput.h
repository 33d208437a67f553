// The fuzz targets' reader of their input: values of any type taken in turn
// from the bytes, zero-filled once the input runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzinput {

struct Reader {
    const uint8_t* p;
    size_t n;
    template <class T>
    T Get()
    {
        T v{};
        const size_t k = n < sizeof v ? n : sizeof v;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
};

}  // namespace fuzzinput

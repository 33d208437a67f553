// Reading a file's embedded ICC profile, and the structural check of profiles.
#pragma once

#include <cstdint>

namespace Rastergem {

class CRGIO;

// 0 when the header's size, the tag count and every tag lie inside the size bytes; else 17.
uint32_t CheckICCProfile(const uint8_t* data, uint64_t size);

class CRGICCProfileMain {
public:
    virtual ~CRGICCProfileMain() = default;
    uint32_t error = 0;
    // The profile as a fixed global block the caller frees.
    bool Read(CRGIO* source, uint32_t page, uint32_t flags, void** handle, uint32_t* size);
};

}  // namespace Rastergem

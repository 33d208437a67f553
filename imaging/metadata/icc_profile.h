// Reading a file's embedded ICC profile, handed over as its bytes.
#pragma once

#include <cstdint>

namespace Rastergem {

class CRGIO;

class CRGICCProfileMain {
public:
    virtual ~CRGICCProfileMain() = default;
    uint32_t error = 0;
    // The profile as a fixed global block the caller frees.
    bool Read(CRGIO* source, uint32_t page, uint32_t flags, void** handle, uint32_t* size);
};

}  // namespace Rastergem

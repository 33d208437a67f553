// The library's exception type. Exceptions never cross an export: the frame
// (frame.h) turns them into error codes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Rastergem {

class RGException : public std::exception {
public:
    explicit RGException(std::string message) : code(0), message(std::move(message)) {}
    RGException(std::string message, uint32_t code) : code(code), message(std::move(message)) {}
    RGException(const RGException&) = default;
    const char* what() const noexcept override { return message.c_str(); }

    uint32_t code;
    std::string message;
};

}  // namespace Rastergem

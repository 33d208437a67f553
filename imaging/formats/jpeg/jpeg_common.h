// What the JPEG reader, writer and marker code share: libjpeg's error
// handling routed back to the library, and libjpeg source and destination
// managers over CRGIO.
//
// libjpeg is C: a fatal error must not unwind C++ through its frames. The
// error manager records the message and jumps back (longjmp) to the guard
// that made the failing call; the guard answers false and the caller turns
// that into its error code. Code inside a guarded body keeps no object with a
// destructor alive across a libjpeg call.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace Rastergem {

class CRGIO;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Warnings that mean the compressed data is damaged (cut short, corrupt):
    // libjpeg carries on and fills what it could not decode.
    uint32_t damage;
};

// jpeg_std_error with the fatal-error slot replaced by JpegErrorExit and
// warnings kept silent (they only count; damage warnings also in damage).
jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& em);
// Formats the message, logs it under code 9 and jumps back to the guard.
void JpegErrorExit(j_common_ptr cinfo);

// Runs body() under a guard: false when libjpeg raised a fatal error inside it.
template <class Body>
[[gnu::noinline]] bool JpegGuard(JpegErrorManager& em, Body&& body)
{
    if (setjmp(em.jump)) return false;
    body();
    return true;
}

// Source manager over a CRGIO source; keepPosition: when libjpeg ends the
// source, step the source back by the bytes it did not consume.
void InstallJpegSource(j_decompress_ptr cinfo, CRGIO* source, bool keepPosition);
// Destination manager over a CRGIO destination.
void InstallJpegDestination(j_compress_ptr cinfo, CRGIO* dest);

}  // namespace Rastergem

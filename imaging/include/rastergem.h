/* Rastergem60: the exported interface of the imaging library: the types every
 * subsystem header shares, then all of them.
 * Every export is a flat C function named _rg6_<operation>. Only fixed-width
 * types cross the boundary: under Winelib C `long` is 64 bits and wchar_t 4 bytes. */
#ifndef RASTERGEM_H
#define RASTERGEM_H

#include <stdint.h>

/* The Windows ABI for exports and for every callback that crosses the DLL
 * boundary (under Winelib __cdecl expands to the ms_abi attribute). */
#if defined(_WIN32)
#  define RG_CALL __cdecl
#else
#  define RG_CALL
#endif

#ifdef __cplusplus
#  define RG_EXPORT extern "C"
#else
#  define RG_EXPORT extern
#endif

typedef int32_t RGBOOL;          /* 0 false, non-zero true */
typedef void* RGHGLOBAL;         /* a global memory block (HGLOBAL) */
typedef uint64_t RGUserValue;    /* caller's value handed back to its callbacks */

/* Progress: answer 0 to cancel the operation (it then ends with code 14). */
typedef RGBOOL(RG_CALL* RGProgressCallback)(uint32_t done, uint32_t total, RGUserValue user);
/* Error notification; the result is ignored. */
typedef int32_t(RG_CALL* RGErrorCallback)(uint32_t code, const char* functionName, RGUserValue user);
/* Read-alloc callbacks: result buffers of readers come from these when set. */
typedef void*(RG_CALL* RGReadAllocCallback)(uint32_t size, RGUserValue user);
typedef void*(RG_CALL* RGReadReallocCallback)(void* block, uint32_t size, RGUserValue user);
typedef RGBOOL(RG_CALL* RGReadFreeCallback)(void* block, RGUserValue user); /* 1 = freed */

/* SIMD feature numbers of _rg6_GetSIMDSupport / _rg6_DisableSIMDSupport. */
enum {
    RG_SIMD_MMX = 0, RG_SIMD_SSE = 1, RG_SIMD_SSE2 = 2, RG_SIMD_SSE3 = 3, RG_SIMD_SSSE3 = 4,
    RG_SIMD_SSE41 = 5, RG_SIMD_SSE42 = 6, RG_SIMD_AES = 7, RG_SIMD_AVX = 8, RG_SIMD_AVX2 = 9,
    RG_SIMD_MMXEXT = 20, RG_SIMD_3DNOW = 21, RG_SIMD_3DNOWEXT = 22, RG_SIMD_SSE4A = 23, RG_SIMD_XOP = 24
};

/* Opaque handles. Every handle an export takes back is checked against the
 * library's list of live objects of its kind: a stale or made-up handle records
 * an error code (38 for managers, 5 for the others) instead of being used. */
typedef void* RGManager;
typedef void* RGExifReader;
typedef void* RGExifWriter;
typedef void* RGJpegReader;
typedef void* RGJpegWriter;

/* Resolution of the dimension queries and writers; the unit codes are the format's own. */
typedef struct RGResolution {
    double x;
    double y;
    uint32_t unit;
} RGResolution;

/* One header per subsystem; including this one declares every export. */
#include "rastergem_core.h"
#include "rastergem_tone.h"
#include "rastergem_formats.h"
#include "rastergem_metadata.h"
#include "rastergem_filters.h"
#include "rastergem_geometry.h"
#include "rastergem_colour.h"
#include "rastergem_analysis.h"
#include "rastergem_morphology.h"
#include "rastergem_noise.h"

#endif

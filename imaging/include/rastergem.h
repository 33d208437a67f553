/* Rastergem60: the exported interface of the imaging library.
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

/* ---- Frame: errors and per-thread callbacks ---- */
RG_EXPORT uint32_t RG_CALL _rg6_GetLastError(void);
RG_EXPORT void RG_CALL _rg6_SetLastError(uint32_t code, const char* functionName);
/* The error log as one global block of "text\n" lines plus a zero byte; the caller frees it with GlobalFree. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetErrorList(RGHGLOBAL* text, uint32_t* size);
RG_EXPORT void RG_CALL _rg6_SetCallback(RGProgressCallback fn, RGUserValue user);
RG_EXPORT RGProgressCallback RG_CALL _rg6_GetCallback(RGUserValue* user);
RG_EXPORT void RG_CALL _rg6_SetErrorCallback(RGErrorCallback fn, RGUserValue user);
RG_EXPORT void RG_CALL _rg6_SetFileReadAllocCallbacks(RGReadAllocCallback alloc, RGReadReallocCallback realloc,
                                                      RGReadFreeCallback free, RGUserValue user);

/* ---- Lifecycle, processor features, global settings ---- */
RG_EXPORT void RG_CALL _rg6_ThreadExit(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ThreadHasTLS(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetSIMDSupport(uint32_t feature);
RG_EXPORT void RG_CALL _rg6_DisableSIMDSupport(uint32_t feature);
RG_EXPORT void RG_CALL _rg6_EnableSIMDFunctions(int32_t on);
RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadPoolSize(uint32_t n);
RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadCount(uint32_t n);
RG_EXPORT void RG_CALL _rg6_SetWorkerThreadTimeout(uint32_t milliseconds);
RG_EXPORT void RG_CALL _rg6_SetWorkerThreadCallbackFrequency(uint32_t milliseconds);
RG_EXPORT void RG_CALL _rg6_SetDebugMessageLevel(int32_t level);
/* Copies the version text with strncpy semantics into 20 characters of buffer. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetRastergemVersion(char* buffer);
RG_EXPORT void RG_CALL _rg6_SwapLong(uint32_t* value);
RG_EXPORT void RG_CALL _rg6_SwapShort(uint16_t* value);

#endif

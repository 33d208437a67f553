// The part of the Little CMS 2 interface that the standalone programs use through
// lcms2.dll, loaded by name: handle types, the pixel formats and flags they pass
// (values of the published interface) and one function type per export.
#pragma once

#include <stdint.h>

typedef void* cmsHPROFILE;
typedef void* cmsHTRANSFORM;

// Pixel formats: colour space 4 (RGB) << 16 | 3 channels << 3 | bytes per sample.
enum : uint32_t {
    LCMS_TYPE_RGB_8 = (4u << 16) | (3u << 3) | 1u,
    LCMS_TYPE_RGB_16 = (4u << 16) | (3u << 3) | 2u,
};

enum : uint32_t {
    LCMS_INTENT_PERCEPTUAL = 0,
    LCMS_INTENT_RELATIVE_COLORIMETRIC = 1,
    LCMS_INTENT_SATURATION = 2,
    LCMS_INTENT_ABSOLUTE_COLORIMETRIC = 3,
    LCMS_FLAGS_BLACKPOINTCOMPENSATION = 0x2000,
    LCMS_INFO_DESCRIPTION = 0,
};

typedef cmsHPROFILE(__cdecl* LcmsOpenProfileFromMemFn)(const void* data, uint32_t size);
typedef cmsHPROFILE(__cdecl* LcmsOpenProfileFromFileFn)(const char* path, const char* access);
typedef cmsHPROFILE(__cdecl* LcmsCreateSrgbProfileFn)(void);
typedef cmsHTRANSFORM(__cdecl* LcmsCreateTransformFn)(cmsHPROFILE input, uint32_t inputFormat, cmsHPROFILE output,
                                                      uint32_t outputFormat, uint32_t intent, uint32_t flags);
typedef void(__cdecl* LcmsDoTransformFn)(cmsHTRANSFORM transform, const void* input, void* output, uint32_t pixels);
typedef void(__cdecl* LcmsDeleteTransformFn)(cmsHTRANSFORM transform);
typedef int32_t(__cdecl* LcmsCloseProfileFn)(cmsHPROFILE profile);
typedef uint32_t(__cdecl* LcmsGetProfileInfoAsciiFn)(cmsHPROFILE profile, uint32_t info, const char* language,
                                                     const char* country, char* buffer, uint32_t bufferSize);

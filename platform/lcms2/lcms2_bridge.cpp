// lcms2.dll: the Little CMS 2 entry points of the standalone programs, with the
// Windows calling convention, over the system's liblcms2. The wrappers carry
// their own names so that they never bind to themselves; the .spec exports them
// under the library's names.
#include <lcms2.h>

#include <windef.h>

#include <string>

#include "unix_path.h"

extern "C" {

// A null buffer or a size of 0 gives null without entering the library. A non-null result belongs
// to the caller, who releases it through bridge_cmsCloseProfile.
cmsHPROFILE __cdecl bridge_cmsOpenProfileFromMem(const void* data, cmsUInt32Number size)
{
    if (!data || size == 0)
        return nullptr;
    return cmsOpenProfileFromMem(data, size);
}

cmsHPROFILE __cdecl bridge_cmsOpenProfileFromFile(const char* path, const char* access)
{
    if (!path || !access)
        return nullptr;
    // liblcms2 opens files by host paths, so the Windows path is translated first; an empty
    // translation ends in null, just like a file that cannot be opened.
    std::string unixPath = UnixPathFromAnsi(path);
    if (unixPath.empty())
        return nullptr;
    return cmsOpenProfileFromFile(unixPath.c_str(), access);
}

cmsHPROFILE __cdecl bridge_cmsCreate_sRGBProfile(void)
{
    return cmsCreate_sRGBProfile();
}

// The wrapper closes neither profile, whether it succeeds or returns null, so the caller still has
// to close both.
cmsHTRANSFORM __cdecl bridge_cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                                cmsUInt32Number outputFormat, cmsUInt32Number intent,
                                                cmsUInt32Number flags)
{
    if (!input || !output)
        return nullptr;
    return cmsCreateTransform(input, inputFormat, output, outputFormat, intent, flags);
}

// The count is in pixels, not samples or bytes: 12 RGB samples are 4 pixels. With a null argument
// the output stays as it was.
void __cdecl bridge_cmsDoTransform(cmsHTRANSFORM transform, const void* input, void* output, cmsUInt32Number pixels)
{
    if (!transform || !input || !output)
        return;
    cmsDoTransform(transform, input, output, pixels);
}

// Null is accepted, so the result of a failed bridge_cmsCreateTransform can be passed on
// unchecked.
void __cdecl bridge_cmsDeleteTransform(cmsHTRANSFORM transform)
{
    if (transform)
        cmsDeleteTransform(transform);
}

cmsBool __cdecl bridge_cmsCloseProfile(cmsHPROFILE profile)
{
    return profile ? cmsCloseProfile(profile) : FALSE;
}

cmsUInt32Number __cdecl bridge_cmsGetProfileInfoASCII(cmsHPROFILE profile, cmsUInt32Number info,
                                                      const char* language, const char* country, char* buffer,
                                                      cmsUInt32Number bufferSize)
{
    // The buffer is not tested, because the library answers a null buffer with the size the text
    // needs.
    if (!profile || !language || !country)
        return 0;
    return cmsGetProfileInfoASCII(profile, static_cast<cmsInfoType>(info), language, country, buffer, bufferSize);
}

}

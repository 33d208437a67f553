// lcms2.dll loaded by name as the standalone programs load it, and the built-in
// profiles compiled into this program the way the programs compile them in.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge_library.h"
#include "lcms2_bridge.h"

namespace {

// Holds the module and its typed exports. Members are initialised in declaration order, so module
// has to stay first: the lookups below it use its value. If the DLL does not load, BridgeExport
// gives null for each pointer and Complete() is false.
struct Lcms {
    HMODULE module = LoadLibraryA("lcms2");
    LcmsOpenProfileFromMemFn openMem = BridgeExport<LcmsOpenProfileFromMemFn>(module, "cmsOpenProfileFromMem");
    LcmsOpenProfileFromFileFn openFile = BridgeExport<LcmsOpenProfileFromFileFn>(module, "cmsOpenProfileFromFile");
    LcmsCreateSrgbProfileFn srgb = BridgeExport<LcmsCreateSrgbProfileFn>(module, "cmsCreate_sRGBProfile");
    LcmsCreateTransformFn create = BridgeExport<LcmsCreateTransformFn>(module, "cmsCreateTransform");
    LcmsDoTransformFn run = BridgeExport<LcmsDoTransformFn>(module, "cmsDoTransform");
    LcmsDeleteTransformFn destroy = BridgeExport<LcmsDeleteTransformFn>(module, "cmsDeleteTransform");
    LcmsCloseProfileFn close = BridgeExport<LcmsCloseProfileFn>(module, "cmsCloseProfile");
    LcmsGetProfileInfoAsciiFn info = BridgeExport<LcmsGetProfileInfoAsciiFn>(module, "cmsGetProfileInfoASCII");

    bool Complete() const { return openMem && openFile && srgb && create && run && destroy && close && info; }

    std::string Description(cmsHPROFILE profile) const
    {
        // Zeroed first, so a call the bridge turns away, such as one with a null profile, yields
        // an empty string instead of reading unset bytes.
        char text[256] = {};
        info(profile, LCMS_INFO_DESCRIPTION, "en", "US", text, sizeof text);
        return text;
    }

    // Converts pixels between two profiles (both closed afterwards).
    template <class T>
    std::vector<T> Convert(cmsHPROFILE from, cmsHPROFILE to, const std::vector<T>& pixels, uint32_t intent,
                           uint32_t flags = 0) const
    {
        // The sample type picks the pixel format for both sides: one byte per sample is RGB_8,
        // anything else is taken as RGB_16, so T should be uint8_t or uint16_t.
        uint32_t format = sizeof(T) == 1 ? LCMS_TYPE_RGB_8 : LCMS_TYPE_RGB_16;
        cmsHTRANSFORM transform = create(from, format, to, format, intent, flags);
        // A finished transform no longer needs its profiles, so both can be closed before it runs.
        // This also covers the failure path, and the bridge accepts a null profile here.
        close(from);
        close(to);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failure
        // the caller gets zeros in the same number of samples as the input.
        EXPECT_NE(transform, nullptr);
        std::vector<T> out(pixels.size());
        if (transform) {
            // The library counts pixels, so three samples make one: 15 samples are passed as 5.
            // The input length must be a multiple of 3.
            run(transform, pixels.data(), out.data(), static_cast<uint32_t>(pixels.size() / 3));
            destroy(transform);
        }
        return out;
    }
};

const Lcms& Library()
{
    // Loaded on first use and shared by the tests. The module is not freed, so the function
    // pointers stay valid until the program ends.
    static Lcms lcms;
    return lcms;
}

// A built-in profile as the shell loads it: a PROFILE resource of this module.
std::pair<const void*, uint32_t> ProfileResource(const char* name)
{
    // A null module means the running program itself, which is where the profiles are linked in.
    // The returned pointer refers to its mapped image and needs no freeing.
    HRSRC found = FindResourceA(nullptr, name, "PROFILE");
    if (!found)
        return {nullptr, 0};
    HGLOBAL loaded = LoadResource(nullptr, found);
    return {LockResource(loaded), static_cast<uint32_t>(SizeofResource(nullptr, found))};
}

// A missing resource is recorded as a test failure and gives null, which Convert can still take:
// the transform is then null too and is reported there. The caller closes the returned profile.
cmsHPROFILE OpenResource(const char* name)
{
    auto [data, size] = ProfileResource(name);
    EXPECT_NE(data, nullptr) << name;
    return data ? Library().openMem(data, size) : nullptr;
}

void ExpectNear(const std::vector<uint8_t>& got, const std::vector<int>& want, int tolerance)
{
    // The sizes must match before the loop indexes both vectors; ASSERT leaves the function here
    // on a mismatch. A tolerance of 0 asks for equal samples.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "sample " << i;
}

}  // namespace

TEST(Lcms2Bridge, LoadsByNameWithEveryExport)
{
    ASSERT_NE(Library().module, nullptr) << "lcms2.dll not found (is the wine lane built?)";
    EXPECT_TRUE(Library().Complete());
}

TEST(Lcms2Bridge, BuiltInSrgbConvertsToItselfUnchanged)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    std::vector<uint8_t> pixels{0, 0, 0, 255, 255, 255, 255, 0, 0, 12, 128, 250, 77, 77, 77};
    // Two separate srgb() handles are needed, because Convert closes both of its arguments and one
    // handle passed twice would be closed twice.
    auto out = l.Convert(l.srgb(), l.srgb(), pixels, LCMS_INTENT_PERCEPTUAL);
    ExpectNear(out, std::vector<int>(pixels.begin(), pixels.end()), 0);
    cmsHPROFILE srgb = l.srgb();
    EXPECT_EQ(l.Description(srgb), "sRGB built-in");
    l.close(srgb);
}

TEST(Lcms2Bridge, SrgbPrimariesInAdobeRgb)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    // sRGB's primaries and white expressed in Adobe RGB (1998), relative colorimetric.
    std::vector<uint8_t> pixels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0};
    auto out = l.Convert(l.srgb(), OpenResource("ADOBERGB.ICC"), pixels, LCMS_INTENT_RELATIVE_COLORIMETRIC);
    // Red has a linear Adobe RGB red of about 0.715, and 0.715^(256/563) * 255 is about 219. Green
    // gives 0.285 in red, hence 144. White and black map to themselves under the relative intent,
    // and the tolerance of 2 absorbs rounding.
    ExpectNear(out, {219, 0, 0, 144, 255, 60, 0, 0, 250, 255, 255, 255, 0, 0, 0}, 2);
}

TEST(Lcms2Bridge, SixteenBitGreyStaysNeutral)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    // sRGB 0.5 is 0.214 linear; Adobe RGB encodes that as 0.214^(256/563) = 0.4963.
    std::vector<uint16_t> pixels{32768, 32768, 32768};
    auto out = l.Convert(l.srgb(), OpenResource("ADOBERGB.ICC"), pixels, LCMS_INTENT_RELATIVE_COLORIMETRIC,
                         LCMS_FLAGS_BLACKPOINTCOMPENSATION);
    ASSERT_EQ(out.size(), 3u);
    // The expected value is about 32525, give or take 120. The input 32768 lies 243 away, so
    // pixels passed through unconverted would fail.
    for (uint16_t v : out)
        EXPECT_NEAR(v, 0.4963 * 65535, 120);
}

TEST(Lcms2Bridge, BuiltInProfilesCarryTheirDescriptions)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    const std::pair<const char*, const char*> cases[] = {
        {"SRGB.ICM", "sRGB IEC61966-2.1"},
        {"ADOBERGB.ICC", "Adobe RGB (1998)"},
        {"PROPHOTORGB.ICM", "ProPhoto RGB"},
    };
    for (auto [name, description] : cases) {
        cmsHPROFILE profile = OpenResource(name);
        // Stops before Description and close are given a null profile.
        ASSERT_NE(profile, nullptr) << name;
        EXPECT_EQ(l.Description(profile), description);
        l.close(profile);
    }
    // The generated sRGB profile agrees with the library's own.
    std::vector<uint8_t> ramp;
    // Runs from 0 to 255 in 18 steps, since 17 * 15 = 255, so both ends are covered. For v = 15
    // the pixel is 15, 240, 7, which keeps the three channels different.
    for (int v = 0; v < 256; v += 15)
        ramp.insert(ramp.end(), {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)});
    auto out = l.Convert(OpenResource("SRGB.ICM"), l.srgb(), ramp, LCMS_INTENT_RELATIVE_COLORIMETRIC);
    ExpectNear(out, std::vector<int>(ramp.begin(), ramp.end()), 1);
}

TEST(Lcms2Bridge, ProfileFromWindowsPath)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    auto [data, size] = ProfileResource("PROPHOTORGB.ICM");
    ASSERT_NE(data, nullptr);
    char dir[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, dir), 0u);
    // GetTempPathA ends its result with a backslash, so the folder name is appended directly. The
    // spaces in the folder and file names put the path translation to the test as well.
    std::string folder = std::string(dir) + "lcms2 bridge test";
    // The result is not checked: a folder left by an earlier run will do, and a real failure shows
    // up when fopen returns null.
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string path = folder + "\\Pro Photo.icm";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data, 1, size, f), size);
    std::fclose(f);

    cmsHPROFILE profile = l.openFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr) << path;
    EXPECT_EQ(l.Description(profile), "ProPhoto RGB");
    // Closed before the file is deleted, because a profile opened from a file reads its tags on
    // demand and keeps the file open until then.
    l.close(profile);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(Lcms2Bridge, BadInputGivesNullNotACrash)
{
    const Lcms& l = Library();
    ASSERT_TRUE(l.Complete());
    // 300 bytes is longer than the 128-byte ICC header, so the data is refused for its content and
    // not merely for being too short.
    std::vector<uint8_t> junk(300, 0x5a);
    EXPECT_EQ(l.openMem(junk.data(), static_cast<uint32_t>(junk.size())), nullptr);
    auto [data, size] = ProfileResource("SRGB.ICM");
    ASSERT_NE(data, nullptr);
    // A truncated profile may open (tags are read on demand) but builds no transform.
    if (cmsHPROFILE cut = l.openMem(data, size / 2)) {
        cmsHPROFILE srgb = l.srgb();
        cmsHTRANSFORM transform = l.create(cut, LCMS_TYPE_RGB_8, srgb, LCMS_TYPE_RGB_8, 0, 0);
        EXPECT_EQ(transform, nullptr) << "truncated profile";
        // The expected null goes to destroy on purpose of symmetry: the bridge ignores it, and an
        // unexpected transform would still be released.
        l.destroy(transform);
        l.close(srgb);
        l.close(cut);
    }
    EXPECT_EQ(l.openMem(nullptr, 0), nullptr);
    EXPECT_EQ(l.openFile("Z:\\no such folder\\missing.icc", "r"), nullptr);
    cmsHPROFILE srgb = l.srgb();
    // Only the output profile is null. The failed call leaves srgb open, so it is closed
    // afterwards.
    EXPECT_EQ(l.create(srgb, LCMS_TYPE_RGB_8, nullptr, LCMS_TYPE_RGB_8, 0, 0), nullptr);
    l.close(srgb);
}

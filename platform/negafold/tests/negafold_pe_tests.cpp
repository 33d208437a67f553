// Negafold.dll loaded by name as the standalone programs load it, developing the
// DNG fixtures that the build writes from the published DNG tags.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "bridge_library.h"
#include "negafold_api.h"

namespace {

// The module is declared first because the two lookups are initialised from it; without the DLL
// both pointers are null.
struct Negafold {
    HMODULE module = LoadLibraryA("Negafold");
    InitNegafoldFn init = BridgeExport<InitNegafoldFn>(module, "InitNegafold");
    ConvertRawFn convert = BridgeExport<ConvertRawFn>(module, "ConvertRaw");
};

const Negafold& Library()
{
    static Negafold library;
    return library;
}

// Counts the calls to HeapBlock. It runs on across tests, so each check compares it with a value
// taken just before the conversion.
int gAllocations = 0;

void* __cdecl HeapBlock(uint32_t size, intptr_t)
{
    ++gAllocations;
    return HeapAlloc(GetProcessHeap(), 0, size);
}

std::string Fixture(const char* name)
{
    return std::string(NEGAFOLD_FIXTURES) + "\\" + name;
}

// Owns one converted picture and frees it from the process heap, the same heap HeapBlock allocates
// from, even when an ASSERT leaves the test early. The sizes start at -1, which no successful
// conversion returns.
struct Developed {
    uint16_t* pixels = nullptr;
    int32_t width = -1, height = -1;
    ~Developed()
    {
        if (pixels)
            HeapFree(GetProcessHeap(), 0, pixels);
    }
    // Mean of one channel over a column range.
    double Mean(int channel, int x0, int x1) const
    {
        // x1 is exclusive and must be greater than x0, as the sum is divided by height * (x1 -
        // x0).
        double sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x)
                sum += pixels[(size_t(y) * width + x) * 3 + channel];
        return sum / (double(height) * (x1 - x0));
    }
};

// Fills a caller's object by reference: a copied Developed would free the same pixels twice.
void Develop(Developed& out, const std::string& path, int half, int look, int whiteBalance, int colorSpace,
             int fourColor)
{
    out.pixels = Library().convert(HeapBlock, path.c_str(), &out.width, &out.height, half, look, whiteBalance,
                                   colorSpace, fourColor);
}

}  // namespace

TEST(NegafoldBridge, LoadsByNameWithBothExports)
{
    ASSERT_NE(Library().module, nullptr) << "Negafold.dll not found (is the wine lane built?)";
    ASSERT_NE(Library().init, nullptr);
    ASSERT_NE(Library().convert, nullptr);
    EXPECT_EQ(Library().init(), 1);
}

TEST(NegafoldBridge, DevelopsTheDngAtFullAndHalfSize)
{
    ASSERT_NE(Library().convert, nullptr);
    // The second row halves both sides, 64 x 48 to 32 x 24; the others vary white balance, colour
    // space and four-colour interpolation, which must not change the size.
    struct Case {
        int half, whiteBalance, colorSpace, fourColor, width, height;
    } cases[] = {
        {0, 0, 0, 0, 64, 48},
        {1, 0, 0, 0, 32, 24},
        {0, 1, 1, 0, 64, 48},
        {0, 2, 2, 1, 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "half " << c.half << " wb " << c.whiteBalance << " space "
                                        << c.colorSpace << " four " << c.fourColor);
        int before = gAllocations;
        Developed d;
        Develop(d, Fixture("tiny camera.dng"), c.half, 1, c.whiteBalance, c.colorSpace, c.fourColor);
        ASSERT_NE(d.pixels, nullptr);
        EXPECT_EQ(gAllocations, before + 1) << "the buffer comes from the caller's allocator";
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        // Three 16-bit samples make 6 bytes per pixel, so the full size needs 18432 bytes and the
        // half size 4608.
        EXPECT_EQ(HeapSize(GetProcessHeap(), 0, d.pixels), size_t(c.width) * c.height * 6);
        // Away from the edge between the halves: a grey scene, dark left, bright right.
        int quarter = d.width / 4;
        double dark[3], bright[3];
        for (int ch = 0; ch < 3; ++ch) {
            // At width 64 the dark range is columns 1 to 15 and the bright one 48 to 62, which
            // leaves out the outermost column on each side.
            dark[ch] = d.Mean(ch, 1, quarter);
            bright[ch] = d.Mean(ch, d.width - quarter, d.width - 1);
            EXPECT_GT(bright[ch], dark[ch] * 1.5) << "channel " << ch;
            EXPECT_GT(dark[ch], 1000) << "channel " << ch;
            EXPECT_LT(bright[ch], 65535) << "channel " << ch;
        }
        // Channel 0 is the reference: in a grey scene the other two must stay within 10 percent of
        // it, whatever the white balance or colour space.
        for (int ch = 1; ch < 3; ++ch) {
            EXPECT_NEAR(dark[ch] / dark[0], 1.0, 0.1) << "neutral stays neutral, channel " << ch;
            EXPECT_NEAR(bright[ch] / bright[0], 1.0, 0.1) << "neutral stays neutral, channel " << ch;
        }
    }
}

TEST(NegafoldBridge, SrgbNeutralLookKeepsTheSensorLevels)
{
    ASSERT_NE(Library().convert, nullptr);
    Developed d;
    Develop(d, Fixture("tiny camera.dng"), 0, 1, 0, 0, 0);
    ASSERT_NE(d.pixels, nullptr);
    // Linear 40000/65535 = 0.610 and 6000/65535 = 0.0916 through the sRGB curve.
    EXPECT_NEAR(d.Mean(1, d.width - 16, d.width - 1) / 65535, 0.805, 0.03);
    // 1.055 * 0.0916^(1/2.4) - 0.055 is about 0.334. Automatic brightening would shift this level,
    // so the look flag is 1.
    EXPECT_NEAR(d.Mean(1, 1, 16) / 65535, 0.334, 0.03);
}

TEST(NegafoldBridge, NonRawMissingAndTruncatedFilesGiveNull)
{
    ASSERT_NE(Library().convert, nullptr);
    for (const char* name : {"not raw.nef", "truncated.dng", "no such file.dng"}) {
        SCOPED_TRACE(name);
        int before = gAllocations;
        Developed d;
        Develop(d, Fixture(name), 0, 1, 0, 0, 0);
        EXPECT_EQ(d.pixels, nullptr);
        // The bridge asks for the caller's block only after decoding has succeeded, so a failed
        // file must leave the count alone.
        EXPECT_EQ(gAllocations, before) << "no block handed out on failure";
    }
    int32_t width = 0, height = 0;
    // Called directly, because Develop takes a std::string and always passes HeapBlock, so it can
    // supply neither a null path nor a null allocator.
    EXPECT_EQ(Library().convert(HeapBlock, nullptr, &width, &height, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Library().convert(nullptr, Fixture("tiny camera.dng").c_str(), &width, &height, 0, 0, 0, 0, 0), nullptr);
}

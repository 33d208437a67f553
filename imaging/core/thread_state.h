// Per-thread state of the library: the ThreadState record, how a thread finds
// it, error recording and the error log, and the progress protocol.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/rgarray.h"
#include "rastergem.h"

namespace Rastergem {

struct RGBQuad {
    uint8_t blue, green, red, reserved;
};

// ---- Records owned by a ThreadState; the features that fill them add behaviour ----

struct ErrorLogEntry {
    std::string text;
    uint32_t code = 0;
    uint32_t level = 0;  // 3 error, 2 warning
};
inline constexpr uint32_t kLogLevelWarning = 2;
inline constexpr uint32_t kLogLevelError = 3;

// Same layout as the PNG codec's 16-bit colour.
struct PngColor16 {
    uint8_t index = 0;
    uint16_t red = 0, green = 0, blue = 0, grey = 0;
};

struct PngTextItem {
    std::string text;
    std::string keyword;
    uint32_t compressed = 0;  // 1 for a compressed text chunk
};

struct PngSettings {
    double screenGamma = 2.9;
    PngColor16 defaultBackground;
    PngColor16 lastBackground;
    uint8_t useTransparency = 0;
    PngColor16 transparency;
    std::vector<PngTextItem> inputTexts;
    std::vector<PngTextItem> outputTexts;
    // Read only under compressionMask (1 filters, 2 level, 4 memory level, 8 strategy, 16 window bits).
    uint32_t compressionLevel = 0, compressionMemLevel = 0, compressionStrategy = 0, compressionWindowBits = 0,
             compressionFilters = 0, compressionMask = 0;
};

// callback(pixels, width, height, bitDepth, scanIndex, user) -> 0 stops reading.
typedef uint32_t(RG_CALL* RGJpegProgressiveCallback)(void* pixels, uint32_t width, uint32_t height, uint32_t bitDepth,
                                                    uint32_t scanIndex, RGUserValue user);

struct JpegSettings {
    RGJpegProgressiveCallback progressiveReadCallback = nullptr;
    RGUserValue progressiveReadUser = 0;
    uint32_t dctMethod = 0;  // 0 codec default, 1 slow integer, 2 fast integer, 3 float
    uint32_t smoothingFactor = 0;
    uint32_t verticalSampling[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t horizontalSampling[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t samplingSet = 0;
    uint32_t componentCount = 10;
    uint32_t scaleNumerator = 1, scaleDenominator = 1;
    uint32_t inputDamage = 0;  // damage warnings of the thread's last JPEG read
    RGPtrVector<CFileDataTag> inputTexts, outputTexts, inputMarkers, outputMarkers;
};

struct TiffSettings {
    std::string software;
    RGArray<unsigned char> photoshopResources;  // tag 34377
    RGArray<unsigned char> annotations;         // tag 32932
    RGArray<unsigned char> xmp;                 // tag 700
    RGArray<unsigned char> iptc;                // tag 33723
    int32_t rowsPerStrip = -1;                  // -1: the codec's default
    uint8_t softwareSet = 0;
    uint32_t jpegQuality = 75;
    uint32_t orientation = 1;
    int32_t alphaHandlingMode = -1;  // fourth channel; -1 none
    uint32_t tileWidth = 0, tileLength = 0;
};

struct PaxSettings {
    uint8_t paxInputID[128] = {};
    uint8_t paxOutputID[128] = {};
    std::string paxInputText2, paxInputText1;
    std::string paxOutputText2;
    std::string paxOutputText1 = "RG 6.0.4.10";
    RGPtrVector<CFileDataTag> paxInputTags, paxOutputTags;
};

#pragma pack(push, 1)
struct IconFrame {
    uint32_t index;
    void* image;  // HGLOBAL: packed DIB (or decoded PNG)
    void* mask;   // HGLOBAL: 1-bit AND mask, none for a PNG frame
    uint32_t width, height, bitCount;
    uint8_t isPng;
    // Frees both blocks and zeroes the record.
    void Clear();
};
#pragma pack(pop)

// Icon frames own their blocks: clearing or destroying the list frees them.
class IconFrameList {
public:
    IconFrameList() = default;
    ~IconFrameList() { Clear(); }
    IconFrameList(const IconFrameList&) = delete;
    IconFrameList& operator=(const IconFrameList&) = delete;
    void Clear();
    std::vector<IconFrame> frames;
};

struct GifFrame {
    uint32_t frameIndex = 0;
    uint32_t one = 1;
    void* pixels = nullptr;  // global block of width x height palette indices, owned by the set
    uint32_t width = 0, height = 0, left = 0, top = 0, delay = 0, disposal = 0, userInput = 0, localPalette = 0;
    uint32_t transparentIndex = 0xFFFFFFFFu, interlaced = 0;
    RGBQuad palette[256] = {};
};

struct GifFrameSet {
    GifFrameSet() = default;
    ~GifFrameSet() { Clear(); }
    GifFrameSet(const GifFrameSet&) = delete;
    GifFrameSet& operator=(const GifFrameSet&) = delete;
    // ClearGifFrameSet: frees every frame's pixels, zeroes header and palette.
    void Clear();

    std::vector<GifFrame> frames;
    uint32_t frameCount = 0, screenWidth = 0, screenHeight = 0, loopCount = 0, backgroundIndex = 0;
    RGBQuad globalPalette[256] = {};
};

// Base of the geometry subsystem's displacement transforms: maps an output
// position to the source position it takes its colour from.
namespace CRGImgTransform {
class CXFormer {
public:
    virtual ~CXFormer() = default;
    // False: the position has no source. Only reads the object (pool jobs call it at once).
    virtual bool MapPoint(double x, double y, double* srcX, double* srcY) const = 0;
    // Stores the size, centre and half-diagonal; false, storing nothing, for a 0 size.
    bool SetImageSize(uint32_t w, uint32_t h)
    {
        if (w == 0 || h == 0) return false;
        width = w;
        height = h;
        centreX = (double(w) - 1) / 2;
        centreY = (double(h) - 1) / 2;
        radius = __builtin_sqrt(centreX * centreX + centreY * centreY);
        return true;
    }

    double pi = 3.14159265358979323846;
    uint32_t width = 0, height = 0;
    double centreX = 0, centreY = 0;
    double radius = 0;  // centre to a corner
};
}  // namespace CRGImgTransform

// ---- The record ----

struct ThreadState {
    RGProgressCallback progressCallback = nullptr;
    uint32_t nesting = 0;  // operation nesting counter
    RGUserValue progressUser = 0;
    RGErrorCallback errorCallback = nullptr;
    RGUserValue errorUser = 0;
    RGReadAllocCallback readAlloc = nullptr;
    RGReadReallocCallback readRealloc = nullptr;
    RGReadFreeCallback readFree = nullptr;
    RGUserValue readAllocUser = 0;
    PngSettings png;
    JpegSettings jpeg;
    TiffSettings tiff;
    PaxSettings pax;
    RGPtrVector<CFileDataTag> tlaInputTags;
    RGArray<unsigned char> psdOutputResourceBlock;
    IconFrameList iconFramesRead;
    IconFrameList iconFramesToWrite;
    GifFrameSet gifFrames;
    uint32_t hbitmapCreateMethod = 0;  // 1 CreateDIBSection, else CreateDIBitmap
    double textTransparency = 1.0;
    uint32_t metafileBackground = 0, metafileWidth = 100, metafileHeight = 100;
    RGArray<unsigned char> outputIccProfile;
    std::vector<std::unique_ptr<CRGImgTransform::CXFormer>> transforms;
    uint32_t lastError = 0;
    std::deque<ErrorLogEntry> errorLog;
    plat::CriticalSection lock;  // nothing locks it; kept with the record
};

// ---- Finding the calling thread's record ----

// The calling thread's record, created on first use; null when the TLS slot is
// missing or the record cannot be made.
ThreadState* GetThreadState();
// The calling thread has a record (never creates one).
bool HasThreadState();
// Frees the calling thread's record; nothing when it has none.
void ReleaseThreadState();
// Thread-detach handling: empties the JPEG marker and PNG text lists, then releases.
void OnThreadDetach();

// ---- Errors ----

// Records an outcome: for a non-zero code formats "Error %d in %s (%s)[ [%s]]",
// calls the error callback and appends the log; for every code sets the last error.
void SetError(uint32_t code, const char* function, const char* detail = nullptr);
void SetError(ThreadState& ts, uint32_t code, const char* function, const char* detail = nullptr);
// Appends to the log only (codec messages); the debug hook hears it unless quiet.
void AddErrorLogEntry(const char* text, uint32_t code, uint32_t level, bool quiet = false);
// Sets the code holder an export hands to its implementation to 0.
inline uint32_t& InitErrorCode(uint32_t& code)
{
    code = 0;
    return code;
}

// ---- Progress ----

bool HasProgressCallback();
void SetProgressCallback(RGProgressCallback fn, RGUserValue user);
// Reports (done, total) when this is the outermost operation of the thread and a
// callback is set. False when the callback asked to stop; code becomes 14 then.
bool ReportProgress(uint32_t& code, uint32_t done, uint32_t total);

// ---- Traces ----

void DebugTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Receives the library's other trace texts (0 info, 2 warning, 3 error); does nothing.
void DebugBreakHook(uint32_t level, const char* text);

// ---- Test hooks ----
namespace test_hooks {
// Makes the creation of new records fail, as when memory is exhausted.
void FailThreadStateCreation(bool fail);
}

}  // namespace Rastergem

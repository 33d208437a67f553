// Pixel access: clamped reads, bounded writes, packed reads that stop at the
// buffer's end, the mask, the accessor table and the full-size source switch.
#include "TestSupport.h"
#include "framework/PixelAccess.h"

#include <cmath>
#include <vector>

namespace {
// A buffer whose last byte sits right before an inaccessible page.
struct GuardedBuffer {
  // Start of the reservation. VirtualFree needs this exact address, so it is kept apart from data,
  // which is seldom page aligned.
  uint8_t* base = nullptr;
  uint8_t* data = nullptr;
  size_t reserved = 0;
  // Rounds the size up to whole pages and adds one as the guard. For 105 bytes that is (105 +
  // 4095) / 4096 = 1 page plus 1, so 8192 bytes are reserved.
  explicit GuardedBuffer(size_t bytes) {
    const size_t page = 4096;
    const size_t pages = (bytes + page - 1) / page + 1;
    reserved = pages * page;
    base = static_cast<uint8_t*>(VirtualAlloc(nullptr, reserved, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    // Pushes the block against the guard page: 105 bytes start at base + 3991, and data[105] is
    // the first byte that faults.
    data = base + (pages - 1) * page - bytes;
  }
  // MEM_RELEASE demands a size of 0 and gives back the whole reservation, guard page included.
  ~GuardedBuffer() { VirtualFree(base, 0, MEM_RELEASE); }
};
}  // namespace

// Fixture with a 7 x 5 pass. The pixel buffers are members because the host record keeps raw
// pointers into them for the length of a test.
class PixelsTest : public FrameworkTest {
 protected:
  // With at most four planes the input has 7 * 5 * 4 = 140 values, so an index stored in a byte
  // does not wrap and names one position only.
  static constexpr int W = 7, H = 5;
  std::vector<uint8_t> in8, out8;
  std::vector<uint16_t> in16, out16;

  void SetUp() override {
    FrameworkTest::SetUp();
    // A global that outlives a test; InputReadsClampIntoThePass leaves it at 1.
    gNoFourthPlane = 0;
    SetPixelPlanes(3, 3);
    for (auto& b : gTileBuffers) b = nullptr;
    gContext.planes = 3;
  }
  void TearDown() override {
    // The tests point these at vectors of their own, which are gone by now, so the pointers must
    // not reach the next test.
    for (auto& b : gTileBuffers) b = nullptr;
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    FrameworkTest::TearDown();
  }
  // Input of W x H with `planes` values, output = render area (x0..x1, y0..y1).
  void Geometry(int planes, int valueBytes, int x0, int y0, int x1, int y1) {
    // Source rows span the whole pass while target rows span the render area alone. For the area
    // (2, 1)..(5, 4) with three 8-bit planes that is 21 bytes against 9. Right and bottom are
    // exclusive.
    FilterContext& k = gContext;
    k.passWidth = W;
    k.passHeight = H;
    k.renderLeft = x0;
    k.renderTop = y0;
    k.renderRight = x1;
    k.renderBottom = y1;
    k.sourcePlanes = planes;
    k.sourceRowBytes = W * planes * valueBytes;
    k.targetPlanes = planes;
    k.targetRowBytes = (x1 - x0) * planes * valueBytes;
  }
  // Each input byte holds its own index and each output byte holds 7, so a wrong address or a
  // stray write shows up as a wrong value. For the area (2, 1)..(5, 4) inData starts at byte (1 *
  // 7 + 2) * 3 = 27.
  void Use8(int planes, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) {
    Geometry(planes, 1, x0, y0, x1, y1);
    in8.assign(W * H * planes, 0);
    for (int i = 0; i < W * H * planes; ++i) in8[i] = uint8_t(i);
    out8.assign((x1 - x0) * (y1 - y0) * planes, 7);
    // The input base addresses the render area's origin.
    Host().inData = in8.data() + (y0 * W + x0) * planes;
    Host().outData = out8.data();
  }
  // Takes pass coordinates, not positions relative to the render area, and does no clamping, so
  // callers pass the pixel they expect the reader to end on.
  int InAt(int x, int y, int c, int planes) { return in8[(y * W + x) * planes + c]; }
};

TEST_F(PixelsTest, InputReadsClampIntoThePass) {
  Use8(3, 2, 1, 5, 4);
  // The clamp goes to the pass and not to the render area: pixel (0, 0) lies 27 bytes before
  // inData and is still the one read.
  EXPECT_EQ(GetInputPixel8(-3, -3, 0), InAt(0, 0, 0, 3));
  EXPECT_EQ(GetInputPixel8(W + 5, 0, 0), InAt(W - 1, 0, 0, 3));
  EXPECT_EQ(GetInputPixel8(3, H + 2, 2), InAt(3, H - 1, 2, 3));
  // Channels outside 0..3 give 0, while channel 3 of a three-value pixel reads as fully opaque.
  EXPECT_EQ(GetInputPixel8(1, 1, -1), 0);
  EXPECT_EQ(GetInputPixel8(1, 1, 5), 0);
  EXPECT_EQ(GetInputPixel8(1, 1, 3), 255);  // three-value pixels have no fourth channel
  gNoFourthPlane = 1;
  // The 16-bit reader answers a lacking fourth channel with its own full value, 32768 instead of
  // 255.
  EXPECT_EQ(GetInputPixel16(1, 1, 3), 32768);
}

TEST_F(PixelsTest, RowSpansAreThePlainMemoryTheReadersWouldUse) {
  Use8(3, 2, 1, 5, 4);
  // The second argument is the last column, inclusive: W - 1 is accepted here and W is refused
  // below.
  const uint8_t* row = InputRowSpan(0, W - 1, 2, 1, 3);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row, InputPixelAddress(0, 2, 1, 3));
  EXPECT_EQ(row[(W - 1) * 3 + 2], InAt(W - 1, 2, 2, 3));
  // A clamp moves an end: the pixels are no longer one stride apart.
  EXPECT_EQ(InputRowSpan(-1, 3, 2, 1, 3), nullptr);
  EXPECT_EQ(InputRowSpan(0, W, 2, 1, 3), nullptr);
  // A first column beyond the last gives null too, not an empty span.
  EXPECT_EQ(InputRowSpan(4, 3, 2, 1, 3), nullptr);
  EXPECT_EQ(InputRowSpan(0, 1, 2, 1, 4), nullptr);  // planes the pixel lacks
  // The output span is the render area's row.
  uint8_t* out = OutputRowSpan(2, 4, 3, 1, 3);
  ASSERT_NE(out, nullptr);
  // Pass row 3 is the area's third row, so two rows of 3 pixels with 3 bytes come before it:
  // offset 18.
  EXPECT_EQ(out, out8.data() + 2 * 3 * 3);
  // Each of the three calls leaves the area by one: column 1 is left of 2, column 5 is the
  // exclusive right edge and row 4 the exclusive bottom.
  EXPECT_EQ(OutputRowSpan(1, 4, 3, 1, 3), nullptr);
  EXPECT_EQ(OutputRowSpan(2, 5, 3, 1, 3), nullptr);
  EXPECT_EQ(OutputRowSpan(2, 4, 4, 1, 3), nullptr);
}

TEST_F(PixelsTest, OutputReadsClampIntoTheAreaAndWritesStayInside) {
  Use8(3, 2, 1, 5, 4);
  out8[0] = 11;                        // (2, 1)
  out8[(2 * 3 + 2) * 3 + 1] = 22;      // (4, 3) channel 1
  EXPECT_EQ(GetOutputPixel8(0, 0, 0), 11);
  EXPECT_EQ(GetOutputPixel8(50, 50, 1), 22);
  // Unlike the input reader, the output reader gives 0 for a channel the pixel lacks.
  EXPECT_EQ(GetOutputPixel8(2, 1, 3), 0);
  const std::vector<uint8_t> before = out8;
  // A setter returns the clamped value even when it stores nothing, so the result does not tell
  // whether the write took place. The comparison with the copy does.
  EXPECT_EQ(SetOutputPixel8(1, 1, 0, 300), 255);
  EXPECT_EQ(SetOutputPixel8(5, 1, 0, -2), 0);
  EXPECT_EQ(SetOutputPixel8(2, 4, 0, 9), 9);
  EXPECT_EQ(SetOutputPixel8(2, 1, 3, 9), 9);
  EXPECT_EQ(out8, before);
  // (4, 3) is the area's last pixel and channel 2 its last byte, out8[26].
  EXPECT_EQ(SetOutputPixel8(4, 3, 2, 300), 255);
  EXPECT_EQ(out8.back(), 255);
}

TEST_F(PixelsTest, SixteenBitValuesClampAtTheFrameworkScale) {
  Geometry(3, 2, 0, 0, W, H);
  in16.assign(W * H * 3, 1000);
  out16.assign(W * H * 3, 0);
  // Indices count values, not bytes: (2 * 7 + 3) * 3 + 1 = 52, which is byte 104.
  in16[(2 * W + 3) * 3 + 1] = 32768;
  Host().inData = in16.data();
  Host().outData = out16.data();
  EXPECT_EQ(GetInputPixel16(3, 2, 1), 32768);
  EXPECT_EQ(SetOutputPixel16(6, 4, 2, 40000), 32768);
  EXPECT_EQ(out16.back(), 32768);
  EXPECT_EQ(GetOutputPixel16(99, 99, 2), 32768);
  EXPECT_EQ(SetOutputPixel16(0, 0, 0, -5), 0);
}

TEST_F(PixelsTest, TileBuffers) {
  Geometry(3, 1, 0, 0, W, H);
  // Without a buffer both calls answer 0. The setter does not hand back the 5 in that case,
  // although it does return the value for a position outside an existing buffer.
  EXPECT_EQ(GetTilePixel8(0, 1, 1, 0), 0);
  EXPECT_EQ(SetTilePixel8(0, 1, 1, 0, 5), 0);
  std::vector<uint16_t> tile(W * H * 3, 0);
  gTileBuffers[2] = tile.data();
  EXPECT_EQ(SetTilePixel16(2, 6, 4, 2, 50000), 32768);
  EXPECT_EQ(tile.back(), 32768);
  EXPECT_EQ(GetTilePixel16(2, 100, 100, 2), 32768);
  EXPECT_EQ(SetTilePixel16(2, 7, 0, 0, 1), 1);  // outside: not stored
  // Without a bounds check, column 7 of row 0 would land at index 21, which is this very value.
  EXPECT_EQ(GetTilePixel16(2, 0, 1, 0), 0);
  EXPECT_EQ(GetTilePixel16(2, 0, 0, 3), 0);
}

TEST_F(PixelsTest, MaskWithoutHostMaskIsFullInsideAndEmptyOutside) {
  Geometry(3, 1, 0, 0, W, H);
  Host().haveMask = 0;
  EXPECT_EQ(GetMaskPixel(0, 0), 255);
  EXPECT_EQ(GetMaskPixel(W - 1, H - 1), 255);
  EXPECT_EQ(GetMaskPixel(W, 0), 0);
  EXPECT_EQ(GetMaskPixel(0, -1), 0);
  std::vector<uint8_t> mask(W * H, 0);
  // One byte per pixel, so (2, 3) sits at index 3 * 7 + 2 = 23.
  mask[3 * W + 2] = 77;
  Host().haveMask = 1;
  Host().maskData = mask.data();
  gContext.maskRowBytes = W;
  gContext.maskPlanes = 1;
  EXPECT_EQ(GetMaskPixel(2, 3), 77);
  Host().haveMask = 0;
  Host().maskData = nullptr;
}

TEST_F(PixelsTest, PackedReadsNeverPassTheBufferEnd) {
  for (int planes : {1, 3, 4}) {
    Geometry(planes, 1, 0, 0, W, H);
    // A four-byte load at the last pixel would run past the end by 3 bytes with one plane and by 1
    // with three, and so fault on the guard page.
    GuardedBuffer input(W * H * planes), output(W * H * planes);
    for (int i = 0; i < W * H * planes; ++i) input.data[i] = output.data[i] = uint8_t(i + 1);
    Host().inData = input.data;
    Host().outData = output.data;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint32_t v = GetInputPixelPacked(x, y);
        const uint8_t* p = input.data + (y * W + x) * planes;
        // Channel 0 sits in the lowest byte. With one plane only that byte is compared.
        for (int b = 0; b < std::min(planes, 3); ++b) ASSERT_EQ((v >> (8 * b)) & 0xFF, p[b]) << planes;
        ASSERT_EQ(GetOutputPixelPacked(x, y), v);
      }
    const uint32_t last = GetInputPixelPacked(W - 1, H - 1);
    // The top byte is filled with 255 when there is no fourth plane; otherwise it is the pixel's
    // own last byte, here 140.
    EXPECT_EQ(last >> 24, planes < 4 ? 255u : input.data[W * H * planes - 1]);
    EXPECT_EQ(GetInputPixelPacked(W + 3, H + 3), last);
    // Packed writes clamp their position, while SetOutputPixel8 drops a write outside the area.
    EXPECT_EQ(SetOutputPixelPacked(W + 3, H + 3, 0x00030201), 1);  // nearest edge pixel
    uint8_t* lastOut = output.data + (W * H - 1) * planes;
    EXPECT_EQ(lastOut[0], 1);
    if (planes >= 3) {
      EXPECT_EQ(lastOut[2], 3);
    }
    if (planes == 4) {
      const uint8_t before = lastOut[3];
      SetOutputPixelPacked(W - 1, H - 1, 0x00010101);  // byte 3 of 0 leaves channel 3
      EXPECT_EQ(lastOut[3], before);
      SetOutputPixelPacked(W - 1, H - 1, 0x09010101);
      EXPECT_EQ(lastOut[3], 9);
    }
  }
}

TEST_F(PixelsTest, TheTableFollowsTheImageMode) {
  InstallPixelAccessors(true);
  EXPECT_EQ(gContext.accessors.getInput, &GetInputPixel16);
  EXPECT_EQ(gContext.accessors.setOutput, &SetOutputPixel16);
  EXPECT_EQ(gContext.accessors.getOutputPolar, nullptr);
  InstallPixelAccessors(false);
  EXPECT_EQ(gContext.accessors.getInput, &GetInputPixel8);
  EXPECT_EQ(gContext.accessors.getOutput, &GetOutputPixel8);
  Geometry(3, 1, 0, 0, W, H);
  std::vector<uint8_t> tile(W * H * 3, 0);
  gTileBuffers[3] = tile.data();
  // Each table entry is bound to one tile buffer, so the call carries x, y, channel and value but
  // no buffer index.
  EXPECT_EQ(gContext.accessors.setTile[3](1, 1, 1, 400), 255);
  EXPECT_EQ(gContext.accessors.getTile[3](1, 1, 1), 255);
  // Buffer 0 is still null, so its entry reads 0.
  EXPECT_EQ(gContext.accessors.getTile[0](1, 1, 1), 0);
#if !VM_PLUGIN_BUILD
  EXPECT_EQ(gContext.accessors.getOutputPolar, &GetOutputPixelPolar);
#endif
}

TEST_F(PixelsTest, PolarReadsAroundTheCentre) {
  Use8(3);
  InstallPixelAccessors(false);
  // Angle 256 is a quarter turn: 10 rows below the centre is out of the 5 rows, so clamped to the last.
  EXPECT_EQ(GetOutputPixelPolar(256, 10, 0), GetOutputPixel8(W / 2, H - 1, 0));
  out8[(2 * W + 5) * 3 + 1] = 99;  // (5, 2): two columns right of the centre (3, 2)
  EXPECT_EQ(GetOutputPixelPolar(0, 2, 1), 99);
}

#if !VM_PLUGIN_BUILD
TEST_F(PixelsTest, FullSizeSourceDuringAPreview) {
  ASSERT_EQ(AllocArray(kArrayFullSource, 40, 30, 3, 1), 1);
  ASSERT_EQ(AllocArray(kArrayPreviewSource, W, H, 3, 1), 1);
  Use8(3, 1, 1, 4, 4);
  // requestRect only switches the source while the dialog is up; the last check of this test shows
  // the other case.
  gContext.dialogShown = 1;
  // Mode 2 is refused and leaves the pass as it was.
  EXPECT_EQ(requestRect(0, 0, 40, 30, 2), 0);
  EXPECT_EQ(gContext.passWidth, W);
  ASSERT_EQ(requestRect(0, 0, 40, 30, 1), 1);
  EXPECT_EQ(Host().inData, GetArrayPointer(kArrayFullSource));
  EXPECT_EQ(gContext.passWidth, 40);
  EXPECT_EQ(gContext.renderBottom, 30);
  EXPECT_EQ(gContext.sourceRowBytes, 120);
  SetArrayValue(kArrayFullSource, 39, 29, 2, 201);
  // The clamp now uses the 40 x 30 pass, so (100, 100) ends on (39, 29), the pixel just set.
  EXPECT_EQ(GetInputPixel8(100, 100, 2), 201);
  // Undoes the switch completely: source pointer, pass size, render area and row stride are those
  // of the preview again.
  ASSERT_EQ(SetPixelAccessFromHost(), 1);
  EXPECT_EQ(Host().inData, GetArrayPointer(kArrayPreviewSource));
  EXPECT_EQ(gContext.passWidth, W);
  EXPECT_EQ(gContext.renderLeft, 1);
  EXPECT_EQ(gContext.renderRight, 4);
  EXPECT_EQ(gContext.sourceRowBytes, W * 3);
  gContext.dialogShown = 0;
  EXPECT_EQ(requestRect(0, 0, 1, 1, 7), 1);
}
#endif

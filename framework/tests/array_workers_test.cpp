// The array-filling thread routines through the framework's runners: the same
// bytes on 1 and N threads and on the pool, the resample into the render area,
// and the stretch of an empty range.
#include "TestSupport.h"
#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

#include <cstring>
#include <vector>

// Noise fills an array slot through either runner, Bytes copies the slot out, and the tests
// compare such copies. The thread routines take their slot and settings from the shared
// gWorkerArgs, so these are set before a run, and entries not rewritten carry over into the next
// one.
class ArrayWorkersTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // Slots and the CPU count override are global, so both are reset here before the next test.
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    SetCpuCountOverride(0);
    FrameworkTest::TearDown();
  }
  // Returns a copy, so a later run that changes the slot in place leaves the earlier result intact
  // for comparison.
  static std::vector<uint8_t> Bytes(int32_t slot) {
    const auto* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
    return std::vector<uint8_t>(p, p + gArrayByteSize[slot]);
  }
  // The slot must already be allocated as 61 x 47, the size passed in the arguments.
  static void Noise(int32_t slot, int32_t threads, bool pool) {
    SetCpuCountOverride(threads);
    gWorkerArgs[0] = slot, gWorkerArgs[1] = 61, gWorkerArgs[2] = 47, gWorkerArgs[3] = 50;
    gWorkerArgs[4] = 1234, gWorkerArgs[5] = 32768, gWorkerArgs[6] = 0;
    if (pool) {
      CreateWorkerPool();
      // The pool run is given its routine through gPoolTask, not as an argument, so this comes
      // before RunOnWorkerPool.
      gPoolTask = FillNoiseArrayWorker;
      RunOnWorkerPool(1, 1);
      gPoolTask = nullptr;
      DestroyWorkerPool();
    } else {
      RunOnAllThreads(FillNoiseArrayWorker, 1, 1);
    }
  }
};

TEST_F(ArrayWorkersTest, NoiseAndStretchAreTheSameOnEveryThreadCount) {
  ASSERT_TRUE(AllocArray(40, 61, 47, 4, 2));
  Noise(40, 1, false);
  const std::vector<uint8_t> one = Bytes(40);
  // Neither 61 nor 47 is a multiple of 2, 3 or 7, so no count divides the array's sides evenly.
  for (const int32_t n : {2, 3, 7}) {
    ASSERT_TRUE(AllocArray(41, 61, 47, 4, 2));
    Noise(41, n, false);
    EXPECT_EQ(Bytes(41), one) << n << " threads";
  }
  ASSERT_TRUE(AllocArray(42, 61, 47, 4, 2));
  Noise(42, 4, true);
  EXPECT_EQ(Bytes(42), one) << "pool";
  // The stretch on 1 and on 5 threads.
  gWorkerArgs[0] = 40, gWorkerArgs[1] = 9000, gWorkerArgs[2] = 24000;
  SetCpuCountOverride(1);
  RunOnAllThreads(StretchArrayWorker, 1, 0);
  // Slot 41 still holds the 7-thread noise, equal to slot 40 before its stretch; the bounds 9000
  // and 24000 stay set.
  gWorkerArgs[0] = 41;
  SetCpuCountOverride(5);
  RunOnAllThreads(StretchArrayWorker, 1, 0);
  EXPECT_EQ(Bytes(41), Bytes(40));
  // Equal bounds change nothing.
  const std::vector<uint8_t> before = Bytes(42);
  gWorkerArgs[0] = 42, gWorkerArgs[1] = gWorkerArgs[2] = 7000;
  RunOnAllThreads(StretchArrayWorker, 1, 0);
  EXPECT_EQ(Bytes(42), before);
}

TEST_F(ArrayWorkersTest, ResampleFillsTheRenderAreaAndPatternsTheirCells) {
  ASSERT_TRUE(AllocArray(28, 5, 3, 1, 1));
  gWorkerArgs[0] = 28, gWorkerArgs[1] = 4;
  SetCpuCountOverride(3);
  RunOnAllThreads(FillPatternArrayWorker, 1, 0);
  EXPECT_EQ(GetArrayValue(28, 1, 1, 0), 255);
  EXPECT_EQ(GetArrayValue(28, 1, 0, 0), 0);
  // The area is 20 x 12, matching slot 27. Pixel (0, 0) reads cell (1, 0), and pixel (0, 5) reads
  // cell (1, 1), so both values checked above occur in the result.
  gContext.renderLeft = 10, gContext.renderRight = 30, gContext.renderTop = 5, gContext.renderBottom = 17;
  gContext.passWidth = 50, gContext.passHeight = 30;
  ASSERT_TRUE(AllocArray(27, 20, 12, 1, 1));
  gWorkerArgs[0] = 27, gWorkerArgs[1] = 28, gWorkerArgs[2] = 1;
  RunOnAllThreads(ResampleArrayWorker, 1, 0);
  // Pass position (10 + x, 5 + y) reads cell ((10 + x) * 5 / 50, (5 + y) * 3 / 30).
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_EQ(GetArrayValue(27, x, y, 0), GetArrayValue(28, (10 + x) / 10, (5 + y) / 10, 0)) << x << "," << y;
}

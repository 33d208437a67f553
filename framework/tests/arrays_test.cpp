// Numbered arrays: allocation, reshaping, element and text access, copies and
// swaps, out-of-memory handling and (plug-in) host buffer memory.
#include "TestSupport.h"

#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#endif

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>

class ArraysTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
  }
  void TearDown() override {
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    for (int32_t bank = 0; bank < kArrayBankCount; ++bank) FreeArrayBank(bank);
    ReleaseParkedArrays();
    SetArrayReallocator(nullptr);
    SetBankAllocationHook(nullptr);
    FrameworkTest::TearDown();
  }
};

TEST_F(ArraysTest, EverySlotAllocatesAndFreesAndOutOfRangeIsRefused) {
  for (int s = 0; s < kArraySlotCount; ++s) ASSERT_EQ(AllocArray(s, 4, 3, 2, 2), 1) << s;
  for (int s = 0; s < kArraySlotCount; ++s) {
    EXPECT_EQ(GetArrayDim(s, 0), 4);
    EXPECT_EQ(GetArrayDim(s, 1), 3);
    EXPECT_EQ(GetArrayDim(s, 2), 2);
    EXPECT_EQ(GetArrayDim(s, 3), 2);
    EXPECT_EQ(GetArrayDim(s, 4), 0);
    EXPECT_EQ(gArrayByteSize[s], 48);
  }
  for (int s = 0; s < kArraySlotCount; ++s) EXPECT_EQ(FreeArray(s), 1);
  EXPECT_EQ(FreeArray(7), 0);
  for (int bad : {-1, 100, INT_MIN}) {
    EXPECT_EQ(AllocArray(bad, 4, 4, 1, 1), 0);
    EXPECT_EQ(FreeArray(bad), 0);
    EXPECT_EQ(GetArrayPointer(bad), nullptr);
    EXPECT_EQ(GetArrayValue(bad, 0, 0, 0), 0);
    EXPECT_EQ(SetArrayValue(bad, 0, 0, 0, 1), 0);
    EXPECT_STREQ(GetArrayString(bad, 0), "Not Available");
    SetArrayValueRaw(bad, 0, 0, 0, 1);
    SwapArrays(bad, 3);
  }
  EXPECT_TRUE(gBoxes.empty());
}

// A bank's slots are arrays of their own beside the 100 (the same numbers'
// arrays untouched), the numbers between and beyond are refused, and a bank
// is freed as a whole without touching another's.
TEST_F(ArraysTest, BankSlotsAreTheirOwnArrays) {
  ASSERT_EQ(AllocArray(41, 3, 2, 3, 1), 1);
  FillArray(41, 7);
  for (int32_t bank : {0, kArrayBankCount - 1}) {
    ASSERT_EQ(AllocArray(ArrayBankSlot(bank, 41), 5, 4, 1, 2), 1) << bank;
    EXPECT_EQ(SetArrayValue(ArrayBankSlot(bank, 41), 4, 3, 0, 1000 + bank), 1);
    ASSERT_EQ(CopyArray(41, ArrayBankSlot(bank, 40)), 1);
  }
  EXPECT_EQ(GetArrayValue(ArrayBankSlot(kArrayBankCount - 1, 41), 4, 3, 0), 1000 + kArrayBankCount - 1);
  EXPECT_EQ(GetArrayValue(ArrayBankSlot(kArrayBankCount - 1, 40), 2, 1, 2), 7);
  EXPECT_EQ(GetArrayDim(41, 0), 3);
  EXPECT_EQ(GetArrayValue(41, 2, 1, 2), 7);
  for (int32_t bad : {kArraySlotCount, kArrayBankBase - 1, ArrayBankSlot(kArrayBankCount, 0), ArrayBankSlot(-1, 99)}) {
    EXPECT_EQ(AllocArray(bad, 4, 4, 1, 1), 0) << bad;
    EXPECT_EQ(GetArrayPointer(bad), nullptr) << bad;
  }
  FreeArrayBank(0);
  FreeArrayBank(kArrayBankCount);  // no such bank: nothing
  EXPECT_EQ(GetArrayPointer(ArrayBankSlot(0, 41)), nullptr);
  EXPECT_EQ(GetArrayPointer(ArrayBankSlot(0, 40)), nullptr);
  EXPECT_NE(GetArrayPointer(ArrayBankSlot(kArrayBankCount - 1, 41)), nullptr);
  EXPECT_NE(GetArrayPointer(41), nullptr);
  FreeArrayBank(kArrayBankCount - 1);
  EXPECT_EQ(GetArrayPointer(ArrayBankSlot(kArrayBankCount - 1, 41)), nullptr);
  EXPECT_TRUE(gBoxes.empty());
}

// An emptied bank shows no arrays but keeps their memory: the next allocation
// of a slot reuses its block when it has the room, a larger one replaces it;
// FreeArrayBank gives everything back.
TEST_F(ArraysTest, AnEmptiedBankKeepsItsMemoryForItsSlots) {
  const int32_t a = ArrayBankSlot(3, 12), b = ArrayBankSlot(3, 41);
  ASSERT_EQ(AllocArray(a, 10, 10, 3, 2), 1);
  ASSERT_EQ(AllocArray(b, 4, 4, 1, 1), 1);
  void* block = GetArrayPointer(a);
  EXPECT_EQ(ArrayBankBytes(3), 600 + 16);
  EmptyArrayBank(3);
  EXPECT_EQ(GetArrayPointer(a), nullptr);
  EXPECT_EQ(GetArrayPointer(b), nullptr);
  EXPECT_EQ(GetArrayDim(a, 0), 0);
  EXPECT_EQ(ArrayBankBytes(3), 600 + 16) << "kept, not freed";
  ASSERT_EQ(AllocArray(a, 5, 5, 3, 2), 1);  // smaller: the same block
  EXPECT_EQ(GetArrayPointer(a), block);
  EXPECT_EQ(GetArrayDim(a, 0), 5);
  EXPECT_EQ(SetArrayValue(a, 4, 4, 2, 300), 1);
  EXPECT_EQ(GetArrayValue(a, 4, 4, 2), 300);
  ASSERT_EQ(AllocArray(b, 40, 40, 1, 1), 1);  // larger than its kept block
  EXPECT_EQ(GetArrayDim(b, 0), 40);
  EXPECT_EQ(ArrayBankBytes(3), 150 + 1600);
  // A copy into an emptied slot takes its block too.
  EmptyArrayBank(3);
  ASSERT_EQ(AllocArray(41, 3, 3, 1, 1), 1);
  FillArray(41, 9);
  ASSERT_EQ(CopyArray(41, b), 1);
  EXPECT_EQ(GetArrayValue(b, 2, 2, 0), 9);
  EXPECT_EQ(GetArrayPointer(ArrayBankSlot(2, 41)), nullptr) << "another bank's slot stays empty";
  FreeArrayBank(3);
  EXPECT_EQ(ArrayBankBytes(3), 0);
  EXPECT_EQ(GetArrayPointer(b), nullptr);
  EXPECT_TRUE(gBoxes.empty());
}

// A parked block serves the next allocation, of any slot, that asks for
// exactly its byte size; another size gets other memory; a bank's slot is
// freed, not parked; a failing allocation gives the parked memory back first.
static int32_t sRefusals = 0;
static void* RefusingRealloc(void* block, size_t bytes) {
  if (sRefusals > 0) return --sRefusals, nullptr;
  return std::realloc(block, bytes);
}

TEST_F(ArraysTest, AParkedBlockServesTheNextAllocationOfItsSize) {
  ReleaseParkedArrays();
  ASSERT_EQ(AllocArrayEx(5, 30, 20, 2, 1, 3), 1);  // (36 x 26) x 2 bytes
  void* block = GetArrayPointer(5);
  EXPECT_EQ(ParkArray(5), 1);
  EXPECT_EQ(GetArrayPointer(5), nullptr);
  EXPECT_EQ(GetArrayDim(5, 0), 0);
  EXPECT_EQ(ParkedArrayBytes(), 36 * 26 * 2);
  EXPECT_EQ(ParkArray(5), 0) << "an empty slot parks nothing";
  ASSERT_EQ(AllocArray(7, 36, 26, 1, 2), 1);  // the same bytes, another shape and slot
  EXPECT_EQ(GetArrayPointer(7), block);
  EXPECT_EQ(ParkedArrayBytes(), 0);
  EXPECT_EQ(SetArrayValue(7, 35, 25, 0, 1000), 1);
  EXPECT_EQ(GetArrayValue(7, 35, 25, 0), 1000);
  ParkArray(7);
  ASSERT_EQ(AllocArray(8, 36, 26, 1, 1), 1);
  EXPECT_NE(GetArrayPointer(8), block) << "another size";
  EXPECT_EQ(ParkedArrayBytes(), 36 * 26 * 2);
  ASSERT_EQ(AllocArray(9, 3, 3, 1, 1), 1);
  FillArray(9, 4);
  ASSERT_EQ(CopyArray(9, 10), 1);  // a copy into an empty slot of another size
  EXPECT_EQ(ParkedArrayBytes(), 36 * 26 * 2);
  const int32_t bank = ArrayBankSlot(2, 7);
  ASSERT_EQ(AllocArray(bank, 36, 26, 1, 2), 1);
  EXPECT_NE(GetArrayPointer(bank), block) << "a bank's slot keeps to its own memory";
  EXPECT_EQ(ParkArray(bank), 1);
  EXPECT_EQ(GetArrayPointer(bank), nullptr);
  EXPECT_EQ(ParkedArrayBytes(), 36 * 26 * 2) << "freed, not parked";
  // The heap refuses once: the parked block goes back and the allocation is asked again.
  sRefusals = 1;
  SetArrayReallocator(RefusingRealloc);
  ASSERT_EQ(AllocArray(11, 50, 50, 1, 1), 1);
  EXPECT_EQ(ParkedArrayBytes(), 0);
  EXPECT_EQ(sRefusals, 0);
  EXPECT_TRUE(gBoxes.empty());
  ParkArray(11);
  EXPECT_EQ(ParkedArrayBytes(), 2500);
  ReleaseParkedArrays();
  EXPECT_EQ(ParkedArrayBytes(), 0);
}

// A block shrunk in its room is parked whole, so the next allocation of the
// block's own size takes it.
TEST_F(ArraysTest, AParkedBlockKeepsItsWholeRoom) {
  ReleaseParkedArrays();
  ASSERT_EQ(AllocArrayInRoom(11, 40, 30, 3, 1), 1);
  void* block = GetArrayPointer(11);
  ASSERT_EQ(AllocArrayInRoom(11, 40, 30, 1, 1), 1);
  ASSERT_EQ(GetArrayPointer(11), block);
  EXPECT_EQ(ParkArray(11), 1);
  EXPECT_EQ(ParkedArrayBytes(), 40 * 30 * 3);
  ASSERT_EQ(AllocArray(12, 40, 30, 3, 1), 1);
  EXPECT_EQ(GetArrayPointer(12), block);
  EXPECT_EQ(ParkedArrayBytes(), 0);
}

// A bank's failed allocation (or copy) is recorded for its bank, once, with
// no box and no stop of the run; the shared slots still say so as before.
static void* FailingRealloc(void*, size_t) { return nullptr; }
static int32_t sRefusedBankSlot = -1;
static bool RefuseOneSlot(int32_t slot, int64_t) { return slot != sRefusedBankSlot; }

TEST_F(ArraysTest, ABanksFailureIsItsOwnAndQuiet) {
  const int32_t a = ArrayBankSlot(5, 12), c = ArrayBankSlot(5, 41);
  ASSERT_EQ(AllocArray(a, 8, 8, 1, 2), 1);
  EmptyArrayBank(5);
  sRefusedBankSlot = a;
  SetBankAllocationHook(RefuseOneSlot);
  EXPECT_EQ(AllocArray(a, 4, 4, 1, 2), 0) << "a kept block is refused like the heap's";
  EXPECT_EQ(GetArrayPointer(a), nullptr);
  EXPECT_EQ(AllocArray(ArrayBankSlot(5, 13), 4, 4, 1, 2), 1);
  EXPECT_FALSE(TakeArrayBankFailure(4));
  EXPECT_TRUE(TakeArrayBankFailure(5));
  EXPECT_FALSE(TakeArrayBankFailure(5)) << "taken once";
  ASSERT_EQ(AllocArray(41, 3, 3, 1, 1), 1);
  sRefusedBankSlot = c;
  EXPECT_EQ(CopyArray(41, c), 0);
  EXPECT_TRUE(TakeArrayBankFailure(5));
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gGlobals->result, 0);
  // The slots outside the banks ask no hook and fail as before.
  SetArrayReallocator(FailingRealloc);
  EXPECT_EQ(AllocArray(30, 50, 50, 1, 1), 0);
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gGlobals->result, kResultCancelled);
  EXPECT_FALSE(TakeArrayBankFailure(5));
  gBoxes.clear();
  gGlobals->result = 0;
  SetArrayReallocator(nullptr);
  SetBankAllocationHook(nullptr);
  // A failure not yet taken goes with the bank.
  sRefusedBankSlot = -1;
  SetBankAllocationHook([](int32_t, int64_t) { return false; });
  EXPECT_EQ(AllocArray(a, 4, 4, 1, 2), 0);
  SetBankAllocationHook(nullptr);
  FreeArrayBank(5);
  EXPECT_FALSE(TakeArrayBankFailure(5));
  EXPECT_EQ(ArrayBankBytes(5), 0);
}

TEST_F(ArraysTest, ArgumentsAreNormalisedOrRefused) {
  EXPECT_EQ(AllocArray(1, 100, 0, 0, 1), 1);  // y and planes below 1 count as 1
  EXPECT_EQ(GetArrayDim(1, 0), 100);
  EXPECT_EQ(GetArrayDim(1, 1), 1);
  EXPECT_EQ(GetArrayDim(1, 2), 1);
  void* before = GetArrayPointer(1);
  EXPECT_EQ(AllocArray(1, 0, 5, 1, 1), 0);  // x = 0: the slot is unchanged
  EXPECT_EQ(AllocArray(1, 5, 5, 1, 3), 0);  // no 3-byte elements
  EXPECT_EQ(GetArrayPointer(1), before);
  EXPECT_EQ(GetArrayDim(1, 0), 100);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ArraysTest, SameByteSizeReshapesKeepingMemoryAndContent) {
  ASSERT_EQ(AllocArray(2, 3, 2, 1, 1), 1);
  auto* p = static_cast<uint8_t*>(GetArrayPointer(2));
  for (int i = 0; i < 6; ++i) p[i] = uint8_t(10 + i);
  ASSERT_EQ(AllocArray(2, 2, 3, 1, 1), 1);
  EXPECT_EQ(GetArrayPointer(2), p);
  EXPECT_EQ(GetArrayDim(2, 0), 2);
  EXPECT_EQ(GetArrayDim(2, 1), 3);
  EXPECT_EQ(GetArrayValue(2, 1, 2, 0), 15);
  // A larger size keeps the old content up to its end.
  ASSERT_EQ(AllocArray(2, 10, 10, 1, 1), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<uint8_t*>(GetArrayPointer(2))[i], 10 + i);
}

static int sHeapCalls = 0;
static void* CountedRealloc(void* block, size_t bytes) {
  ++sHeapCalls;
  return std::realloc(block, bytes);
}

// A slot that changes shape within every render (one plane, three, one
// again) asks the heap only when it needs more than its block ever held.
TEST_F(ArraysTest, AShapeInRoomKeepsTheBlockUntilItNeedsMore) {
  SetArrayReallocator(CountedRealloc);
  sHeapCalls = 0;
  ASSERT_EQ(AllocArrayInRoom(11, 10, 5, 3, 1), 1);
  void* p = GetArrayPointer(11);
  EXPECT_EQ(sHeapCalls, 1);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(AllocArrayInRoom(11, 10, 5, 1, 1), 1);
    EXPECT_EQ(GetArrayPointer(11), p);
    EXPECT_EQ(GetArrayDim(11, 2), 1);
    EXPECT_EQ(gArrayByteSize[11], 50);
    EXPECT_EQ(ArrayRoom(11), 150);
    ASSERT_EQ(AllocArrayInRoom(11, 10, 5, 3, 1), 1);
    EXPECT_EQ(GetArrayPointer(11), p);
    EXPECT_EQ(gArrayByteSize[11], 150);
  }
  EXPECT_EQ(sHeapCalls, 1);
  // A shape beyond the room takes a new block, whose room it is then.
  ASSERT_EQ(AllocArrayInRoom(11, 10, 5, 3, 2), 1);
  EXPECT_EQ(sHeapCalls, 2);
  EXPECT_EQ(ArrayRoom(11), 300);
  ASSERT_EQ(AllocArrayInRoom(11, 4, 4, 1, 4), 1);
  EXPECT_EQ(ArrayRoom(11), 300);
  EXPECT_EQ(GetArrayDim(11, 0), 4);
  EXPECT_EQ(GetArrayDim(11, 3), 4);
  // Writes of the smaller shape stay inside it; the room goes with a swap.
  SetArrayValue(11, 3, 3, 0, 77);
  EXPECT_EQ(GetArrayValue(11, 3, 3, 0), 77);
  SwapArrays(11, 12);
  EXPECT_EQ(ArrayRoom(12), 300);
  EXPECT_EQ(ArrayRoom(11), 0);
  SwapArrays(11, 12);
  // Any other allocation or copy of another size drops the room; a free empties it.
  ASSERT_EQ(AllocArray(11, 5, 5, 1, 1), 1);
  EXPECT_EQ(ArrayRoom(11), 25);
  ASSERT_EQ(AllocArrayInRoom(11, 10, 5, 1, 1), 1);
  ASSERT_EQ(AllocArrayInRoom(11, 5, 5, 1, 1), 1);
  ASSERT_EQ(AllocArray(12, 2, 2, 1, 1), 1);
  ASSERT_EQ(CopyArray(12, 11), 1);
  EXPECT_EQ(ArrayRoom(11), 4);
  EXPECT_EQ(FreeArray(11), 1);
  EXPECT_EQ(ArrayRoom(11), 0);
  // Arguments as AllocArray's.
  EXPECT_EQ(AllocArrayInRoom(100, 4, 4, 1, 1), 0);
  EXPECT_EQ(AllocArrayInRoom(11, 0, 4, 1, 1), 0);
  EXPECT_EQ(AllocArrayInRoom(11, 4, 4, 1, 3), 0);
  ASSERT_EQ(AllocArrayInRoom(11, 4, 0, 0, 1), 1);
  EXPECT_EQ(gArrayByteSize[11], 4);
  // A shape beyond the room that the heap refuses fails as AllocArray does.
  SetArrayReallocator(FailingRealloc);
  EXPECT_EQ(AllocArrayInRoom(11, 50, 50, 1, 1), 0);
  EXPECT_EQ(GetArrayPointer(11), nullptr);
  EXPECT_EQ(gBoxes.size(), 1u);
  gBoxes.clear();
  gGlobals->result = 0;
}

// An emptied bank keeps a slot's whole room for the slot's next use.
TEST_F(ArraysTest, AnEmptiedBankKeepsASlotsRoom) {
  const int32_t a = ArrayBankSlot(2, 11);
  ASSERT_EQ(AllocArrayInRoom(a, 10, 5, 3, 1), 1);
  void* p = GetArrayPointer(a);
  ASSERT_EQ(AllocArrayInRoom(a, 10, 5, 1, 1), 1);
  EmptyArrayBank(2);
  EXPECT_EQ(ArrayBankBytes(2), 150);
  SetArrayReallocator(CountedRealloc);
  sHeapCalls = 0;
  ASSERT_EQ(AllocArray(a, 10, 5, 3, 1), 1);
  EXPECT_EQ(GetArrayPointer(a), p);
  EXPECT_EQ(sHeapCalls, 0);
}

TEST_F(ArraysTest, ReadsClampAndWritesStayInsideTheMemory) {
  ASSERT_EQ(AllocArray(3, 4, 3, 2, 1), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int p = 0; p < 2; ++p) ASSERT_EQ(SetArrayValue(3, x, y, p, y * 40 + x * 10 + p), 1);
  EXPECT_EQ(GetArrayValue(3, -5, -5, 1), 1);
  EXPECT_EQ(GetArrayValue(3, 4 + 10, 0, 0), 30);
  EXPECT_EQ(GetArrayValue(3, 2, 99, 0), 100);
  EXPECT_EQ(GetArrayValue(3, 0, 0, 2), 0);
  EXPECT_EQ(GetArrayValue(3, 0, 0, -1), 0);
  // An x past the row lands in the next row; outside the memory nothing is stored.
  EXPECT_EQ(SetArrayValue(3, 4, 0, 0, 77), 1);
  EXPECT_EQ(GetArrayValue(3, 0, 1, 0), 77);
  EXPECT_EQ(SetArrayValue(3, 0, 3, 0, 1), 0);
  EXPECT_EQ(SetArrayValue(3, -1, 0, 0, 1), 0);
  EXPECT_EQ(SetArrayValue(3, 0, 0, 2, 5), 1);  // plane 2 of (0,0) is plane 0 of (1,0)
  EXPECT_EQ(GetArrayValue(3, 1, 0, 0), 5);
  EXPECT_EQ(SetArrayValue(3, INT_MAX, INT_MAX, 0, 1), 0);
}

TEST_F(ArraysTest, StoredValuesFollowTheElementKind) {
  struct Case {
    int bytes;
    int32_t value;
    bool raw;
    int32_t expected;
  } cases[] = {
      {1, 300, false, 255}, {1, -7, false, 0},       {2, 70000, false, 65535}, {2, -1, false, 0},
      {4, -123456, false, -123456}, {1, 510, true, 254}, {1, 256, true, 0}, {2, 70000, true, 70000 & 0xFFFF},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AllocArray(4, 2, 2, 1, c.bytes), 1);
    if (c.raw)
      SetArrayValueRaw(4, 1, 1, 0, c.value);
    else
      EXPECT_EQ(SetArrayValue(4, 1, 1, 0, c.value), 1);
    EXPECT_EQ(GetArrayValue(4, 1, 1, 0), c.expected) << c.bytes << " " << c.value;
    FreeArray(4);
  }
  ASSERT_EQ(AllocArray(4, 2, 2, 1, 8), 1);
  EXPECT_EQ(SetArrayValue(4, 0, 0, 0, 1), 0);
  EXPECT_EQ(GetArrayValue(4, 0, 0, 0), 0);
}

TEST_F(ArraysTest, FillClampsByElementKind) {
  struct Case {
    int bytes;
    int32_t value;
    double expected;
  } cases[] = {{1, 999, 255}, {1, -4, 0}, {2, 70000, 65535}, {4, -9, -9}, {8, 3, 3.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(AllocArray(5, 3, 3, 2, c.bytes), 1);
    ASSERT_EQ(FillArray(5, c.value), 1);
    for (int i = 0; i < 18; ++i) {
      const void* p = GetArrayPointer(5);
      double v = c.bytes == 1   ? static_cast<const uint8_t*>(p)[i]
                 : c.bytes == 2 ? static_cast<const uint16_t*>(p)[i]
                 : c.bytes == 4 ? static_cast<const int32_t*>(p)[i]
                                : static_cast<const double*>(p)[i];
      ASSERT_EQ(v, c.expected) << c.bytes;
    }
    FreeArray(5);
  }
  EXPECT_EQ(FillArray(5, 1), 0);
}

TEST_F(ArraysTest, BorderCountsInTheSizesAndTheIndex) {
  ASSERT_EQ(AllocArrayEx(6, 4, 3, 1, 1, 2), 1);
  EXPECT_EQ(GetArrayDim(6, 0), 8);
  EXPECT_EQ(GetArrayDim(6, 1), 7);
  EXPECT_EQ(gArrayByteSize[6], 56);
  auto* p = static_cast<uint8_t*>(GetArrayPointer(6));
  ASSERT_EQ(SetArrayValue(6, 0, 0, 0, 9), 1);
  EXPECT_EQ(p[2 * 8 + 2], 9);
  ASSERT_EQ(SetArrayValue(6, -2, -2, 0, 4), 1);
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(GetArrayValue(6, -50, -50, 0), 4);
}

TEST_F(ArraysTest, TextRowsAndTheirLimits) {
  ASSERT_EQ(AllocArray(24, 3, 80, 1, 1), 1);
  ASSERT_EQ(FillArray(24, 0), 1);
  EXPECT_EQ(SetArrayString(24, 1, "second"), 1);
  EXPECT_STREQ(GetArrayString(24, 1), "second");
  EXPECT_STREQ(GetArrayString(24, 3), "Not Available");
  EXPECT_STREQ(GetArrayString(24, -1), "Not Available");
  const std::string hundred(100, 'x');
  EXPECT_EQ(SetArrayString(24, 0, hundred.c_str()), 1);  // runs on into row 1
  EXPECT_EQ(std::strlen(GetArrayString(24, 1)), 20u);
  EXPECT_EQ(GetArrayString(24, 1)[20], 0);
  EXPECT_EQ(SetArrayString(24, 2, hundred.c_str()), 0);  // would pass the end
  EXPECT_EQ(SetArrayString(24, 2, std::string(80, 'y').c_str()), 0);
  EXPECT_EQ(SetArrayString(24, 2, std::string(79, 'y').c_str()), 1);  // its NUL is the last byte
  EXPECT_EQ(SetArrayString(24, 0, nullptr), 0);
}

TEST_F(ArraysTest, CopyAndSwap) {
  EXPECT_EQ(CopyArray(10, 11), 0);  // empty source
  ASSERT_EQ(AllocArrayEx(10, 5, 4, 3, 2, 1), 1);
  ASSERT_EQ(SetArrayValue(10, 2, 1, 2, 1234), 1);
  void* p = GetArrayPointer(10);
  EXPECT_EQ(CopyArray(10, 10), 1);
  EXPECT_EQ(GetArrayPointer(10), p);
  EXPECT_EQ(CopyArray(10, 100), 0);
  ASSERT_EQ(CopyArray(10, 11), 1);
  EXPECT_NE(GetArrayPointer(11), p);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(GetArrayDim(11, w), GetArrayDim(10, w));
  EXPECT_EQ(gArrayBorder[11], 1);
  EXPECT_EQ(GetArrayValue(11, 2, 1, 2), 1234);

  ASSERT_EQ(AllocArray(12, 2, 2, 1, 1), 1);
  void* q = GetArrayPointer(12);
  SwapArrays(10, 12);
  EXPECT_EQ(GetArrayPointer(10), q);
  EXPECT_EQ(GetArrayPointer(12), p);
  EXPECT_EQ(GetArrayDim(12, 0), 7);
  EXPECT_EQ(gArrayBorder[12], 1);
  EXPECT_EQ(gArrayBorder[10], 0);
}

TEST_F(ArraysTest, SizesThatDoNotFitAreRefusedWithTheMessage) {
  struct Case {
    int32_t x, y, planes, bytes, border;
  } cases[] = {
      {INT_MAX, INT_MAX, INT_MAX, 8, 0},  // wraps even 64 bits
      {65536, 65536, 1, 1, 0},            // wraps 32 bits: never a small block
      {INT_MAX, 1, 1, 1, 1},              // the border takes the width past 32 bits
      {1, 1, 1, 1, INT_MAX},
  };
  for (const Case& c : cases) {
    gBoxes.clear();
    gGlobals->result = 0;
    ASSERT_EQ(AllocArray(20, 8, 8, 1, 1), 1);
    const int32_t r = AllocArrayEx(20, c.x, c.y, c.planes, c.bytes, c.border);
    if (sizeof(void*) == 8 && c.x == 65536) {
      // 4 GB may exist on a 64-bit system; either it is there in full or refused.
      if (r == 1) {
        EXPECT_EQ(gArrayByteSize[20], int64_t(1) << 32);
        FreeArray(20);
        continue;
      }
    }
    EXPECT_EQ(r, 0) << c.x << " " << c.border;
    EXPECT_EQ(GetArrayPointer(20), nullptr);
    EXPECT_EQ(GetArrayDim(20, 0), 0);
    EXPECT_EQ(gArrayByteSize[20], 0);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Unable to allocate enough memory.");
    EXPECT_EQ(gBoxes[0].caption, "Error");
    EXPECT_EQ(gGlobals->result, kResultCancelled);
  }
}

TEST_F(ArraysTest, FailedAllocationEmptiesTheSlotAndCopyFailsQuietly) {
  ASSERT_EQ(AllocArray(30, 4, 4, 1, 2), 1);
  ASSERT_EQ(AllocArray(31, 4, 4, 1, 4), 1);
  SetArrayReallocator(FailingRealloc);
  EXPECT_EQ(AllocArray(30, 50, 50, 1, 1), 0);
  EXPECT_EQ(GetArrayPointer(30), nullptr);
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gGlobals->result, kResultCancelled);

  gBoxes.clear();
  gGlobals->result = 0;
  ASSERT_EQ(AllocArray(32, 9, 9, 1, 1), 0);  // nothing to resize: still refused
  gBoxes.clear();
  gGlobals->result = 0;
  SetArrayReallocator(nullptr);
  ASSERT_EQ(AllocArray(33, 3, 3, 1, 1), 1);
  SetArrayReallocator(FailingRealloc);
  EXPECT_EQ(CopyArray(33, 31), 0);
  EXPECT_EQ(GetArrayPointer(31), nullptr);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gGlobals->result, 0);
}

TEST_F(ArraysTest, FilesLoadIntoOneByteArrays) {
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "arrays_test_%lu.txt", GetCurrentProcessId());
  FILE* f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\r\nbc", f);
  std::fclose(f);
  EXPECT_EQ(LoadResourceIntoArray("RAWTEXT", path, 40), 1);
  EXPECT_EQ(GetArrayDim(40, 0), 5);
  EXPECT_EQ(GetArrayDim(40, 1), 1);
  EXPECT_EQ(std::memcmp(GetArrayPointer(40), "a\r\nbc", 5), 0);
  // An empty file answers 1 and leaves the slot as it was.
  f = std::fopen(path, "wb");
  std::fclose(f);
  EXPECT_EQ(LoadResourceIntoArray("RAWTEXT", path, 40), 1);
  EXPECT_EQ(GetArrayDim(40, 0), 5);
  std::remove(path);
  EXPECT_EQ(LoadResourceIntoArray("RAWTEXT", path, 40), 0);
}

#if VM_PLUGIN_BUILD
// A buffer suite of the tests' own: counts calls, can refuse, can hand out id 0.
namespace {
struct TestSuite {
  static inline std::map<uintptr_t, void*> blocks;
  static inline uintptr_t nextId = 1;
  static inline int allocations = 0, frees = 0, unlocks = 0;
  static inline bool refuse = false, zeroId = false;

  static OSErr Allocate(int32_t size, BufferID* id) {
    if (refuse) return -108;
    ++allocations;
    const uintptr_t key = zeroId ? 0 : nextId++;
    blocks[key] = std::malloc(size_t(size));
    *id = reinterpret_cast<BufferID>(key);
    return 0;
  }
  static void* Lock(BufferID id, Boolean) { return blocks.count(uintptr_t(id)) ? blocks[uintptr_t(id)] : nullptr; }
  static void Unlock(BufferID) { ++unlocks; }
  static void Free(BufferID id) {
    ++frees;
    std::free(blocks[uintptr_t(id)]);
    blocks.erase(uintptr_t(id));
  }
  static int32_t Space() { return 1 << 30; }
  static void Reset() {
    blocks.clear();
    nextId = 1;
    allocations = frees = unlocks = 0;
    refuse = zeroId = false;
  }
};
BufferProcs gSuite{2, 5, TestSuite::Allocate, TestSuite::Lock, TestSuite::Unlock, TestSuite::Free, TestSuite::Space};
}  // namespace

class HostBufferTest : public ArraysTest {
 protected:
  void SetUp() override {
    ArraysTest::SetUp();
    TestSuite::Reset();
    record.bufferProcs = &gSuite;
  }
  void TearDown() override {
    ArraysTest::TearDown();
    EnableHostBuffers(0);
    EXPECT_TRUE(TestSuite::blocks.empty());
  }
};

TEST_F(HostBufferTest, ArraysLiveInHostBuffersWhileOn) {
  ASSERT_EQ(EnableHostBuffers(1), 1);
  ASSERT_EQ(AllocArray(1, 10, 10, 3, 1), 1);
  EXPECT_EQ(TestSuite::allocations, 1);
  EXPECT_NE(gArrayHostBufferId[1], 0u);
  EXPECT_EQ(GetArrayPointer(1), TestSuite::blocks[uintptr_t(gArrayHostBufferId[1])]);
  ASSERT_EQ(AllocArray(1, 30, 10, 1, 1), 1);  // same byte size: kept
  EXPECT_EQ(TestSuite::allocations, 1);
  ASSERT_EQ(AllocArray(1, 20, 20, 1, 1), 1);  // released to the host, then a new buffer
  EXPECT_EQ(TestSuite::allocations, 2);
  EXPECT_EQ(TestSuite::frees, 1);
  EXPECT_EQ(TestSuite::unlocks, 1);
  ASSERT_EQ(CopyArray(1, 2), 1);
  EXPECT_NE(gArrayHostBufferId[2], 0u);
  EXPECT_EQ(FreeArray(1), 1);
  EXPECT_EQ(FreeArray(2), 1);
  EXPECT_EQ(TestSuite::frees, 3);
  EXPECT_TRUE(TestSuite::blocks.empty());
}

TEST_F(HostBufferTest, RefusalFallsBackToTheHeapAndOffReturnsHostMemory) {
  ASSERT_EQ(EnableHostBuffers(1), 1);
  TestSuite::refuse = true;
  ASSERT_EQ(AllocArray(3, 8, 8, 1, 1), 1);
  EXPECT_EQ(gArrayHostBufferId[3], 0u);
  TestSuite::refuse = false;
  ASSERT_EQ(AllocArray(4, 8, 8, 1, 1), 1);
  ASSERT_NE(gArrayHostBufferId[4], 0u);
  EXPECT_EQ(EnableHostBuffers(0), 1);
  ASSERT_EQ(AllocArray(4, 16, 16, 1, 1), 1);  // host buffer returned before the heap one
  EXPECT_EQ(TestSuite::frees, 1);
  EXPECT_EQ(gArrayHostBufferId[4], 0u);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(HostBufferTest, ABufferWithIdZeroStillGoesBackToTheHost) {
  ASSERT_EQ(EnableHostBuffers(1), 1);
  TestSuite::zeroId = true;
  ASSERT_EQ(AllocArray(5, 8, 8, 1, 1), 1);
  EXPECT_EQ(gArrayHostBufferId[5], 0u);
  TestSuite::zeroId = false;
  ASSERT_EQ(AllocArray(6, 2, 2, 1, 1), 1);
  SwapArrays(5, 6);  // the mark moves with the memory
  EXPECT_EQ(FreeArray(6), 1);
  EXPECT_EQ(TestSuite::frees, 1);
  EXPECT_TRUE(TestSuite::blocks.count(0) == 0);
  EXPECT_EQ(FreeArray(5), 1);
  EXPECT_EQ(TestSuite::frees, 2);
}

TEST_F(HostBufferTest, AnIncompleteSuiteLeavesItOff) {
  BufferProcs partial = gSuite;
  partial.unlockProc = nullptr;
  record.bufferProcs = &partial;
  EXPECT_EQ(EnableHostBuffers(1), 0);
  ASSERT_EQ(AllocArray(7, 4, 4, 1, 1), 1);
  EXPECT_EQ(TestSuite::allocations, 0);
  EXPECT_EQ(EnableHostBuffers(5), 1);
}
#endif

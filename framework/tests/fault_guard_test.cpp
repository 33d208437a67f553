// The fault guard of CallUserCode: real hardware faults in product code end the
// call with the report, nested guards hold, other exceptions pass on.
#include "TestSupport.h"

#include <stdexcept>

namespace {

int32_t DivideByZero(FilterContext*) {
  volatile int32_t zero = 0;
  volatile int32_t n = 7;
  return n / zero;
}

int32_t ReadNull(FilterContext*) {
  volatile int32_t* volatile p = nullptr;
  return *p;
}

int32_t WriteWild(FilterContext*) {
  volatile int32_t* volatile p = reinterpret_cast<int32_t*>(uintptr_t(0x10));
  *p = 3;
  return 0;
}

__attribute__((noinline)) int32_t Recurse(int32_t depth) {
  volatile char block[4096];
  block[0] = char(depth);
  block[4095] = char(depth);
  // The bound is never reached: the stack runs out long before.
  if (depth > (1 << 30)) return 0;
  return Recurse(depth + 1) + block[0] + block[4095];
}

int32_t OverflowStack(FilterContext*) { return Recurse(0); }

int32_t ConsoleBreak(FilterContext*) {
  RaiseException(0xC000013A, 0, 0, nullptr);
  return 0;
}

int32_t ThrowCpp(FilterContext*) { throw std::runtime_error("product"); }

struct FaultCase {
  const char* name;
  int32_t (*render)(FilterContext*);
  const char* text;
};

}  // namespace

using FaultGuardTest = FrameworkTest;

TEST_F(FaultGuardTest, HardwareFaultsAreReportedAndAnswerMinus128) {
  const FaultCase cases[] = {
      {"divide", DivideByZero, "Integer (zero-)divide error!\n\n"},
      {"read", ReadNull, "Memory access violation!\n\n"},
      {"write", WriteWild, "Memory access violation!\n\n"},
  };
  for (const FaultCase& k : cases) {
    SCOPED_TRACE(k.name);
    gBoxes.clear();
    for (int dialog : {1, 0}) {
      gBoxes.clear();
      gGlobals->result = 0;
      gContext.dialogShown = dialog;
      TestProduct::render = k.render;
      EXPECT_EQ(CallUserCode(SelectorRender, &gContext), -128);
      ASSERT_EQ(gBoxes.size(), 1u);
      EXPECT_EQ(gBoxes[0].text, k.text);
      EXPECT_EQ(gBoxes[0].caption, "Error Message");
      EXPECT_EQ(gBoxes[0].flags & MB_ICONMASK, UINT(MB_ICONSTOP));
      EXPECT_TRUE(gBoxes[0].flags & MB_TASKMODAL);
      // With the dialog up the result word stays; without, it carries the fault.
      EXPECT_EQ(gGlobals->result, dialog ? 0 : -128);
    }
  }
}

TEST_F(FaultGuardTest, StackOverflowIsCaughtAndCaughtAgain) {
  TestProduct::render = OverflowStack;
  gContext.dialogShown = 1;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    gBoxes.clear();
    EXPECT_EQ(CallUserCode(SelectorRender, &gContext), -128);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Stack overflow!\n\n");
  }
}

TEST_F(FaultGuardTest, ConsoleBreakEndsTheCallWithoutABox) {
  TestProduct::render = ConsoleBreak;
  EXPECT_EQ(CallUserCode(SelectorRender, &gContext), -128);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gGlobals->result, -128);
}

TEST_F(FaultGuardTest, CppExceptionsPassOn) {
  TestProduct::render = ThrowCpp;
  EXPECT_THROW(CallUserCode(SelectorRender, &gContext), std::runtime_error);
  EXPECT_TRUE(gBoxes.empty());
  // The guard was popped: a fault afterwards is still reported once.
  TestProduct::render = DivideByZero;
  EXPECT_EQ(CallUserCode(SelectorRender, &gContext), -128);
  EXPECT_EQ(gBoxes.size(), 1u);
}

static LONG CALLBACK ResumeSoftwareException(EXCEPTION_POINTERS* info) {
  return info->ExceptionRecord->ExceptionCode == 0xE0001234 ? EXCEPTION_CONTINUE_EXECUTION
                                                            : EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(FaultGuardTest, OtherExceptionCodesAreNotTaken) {
  // A handler further out resumes this code; the guard must not have eaten it.
  PVOID handler = AddVectoredExceptionHandler(0, ResumeSoftwareException);
  TestProduct::render = [](FilterContext*) {
    RaiseException(0xE0001234, 0, 0, nullptr);
    return 5;
  };
  EXPECT_EQ(CallUserCode(SelectorRender, &gContext), 5);
  RemoveVectoredExceptionHandler(handler);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(FaultGuardTest, NestedGuardsEachCatchTheirOwnFault) {
  gContext.dialogShown = 1;
  TestProduct::render = DivideByZero;
  TestProduct::handleEvent = [](FilterContext* c, int32_t, int32_t, int32_t) {
    const int32_t inner = CallUserCode(SelectorRender, c);
    EXPECT_EQ(inner, -128);
    // Still inside the outer guard: its own fault lands there.
    volatile int32_t* volatile p = nullptr;
    return *p + inner;
  };
  EXPECT_EQ(CallUserCode(SelectorHandleEvent, &gContext), -128);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[0].text, "Integer (zero-)divide error!\n\n");
  EXPECT_EQ(gBoxes[1].text, "Memory access violation!\n\n");

  // And a guard whose inner call faulted returns normally when it does.
  gBoxes.clear();
  TestProduct::handleEvent = [](FilterContext* c, int32_t, int32_t, int32_t) {
    return CallUserCode(SelectorRender, c) == -128 ? 77 : 0;
  };
  EXPECT_EQ(CallUserCode(SelectorHandleEvent, &gContext), 77);
  EXPECT_EQ(gBoxes.size(), 1u);
}

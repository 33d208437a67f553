// Fault guard for product code. mingw-w64 has no __try, so a vectored handler
// does the work: for a hardware fault on a thread that is inside a guard it
// rewrites the thread's context to resume in GuardLanding on a safe stack,
// which jumps back into the guard with __builtin_longjmp.
#include "framework/FaultGuard.h"


namespace {

struct GuardFrame {
  void* jump[5];  // __builtin_setjmp buffer
  GuardFrame* outer;
  uintptr_t resumeStack;  // stack pointer for the landing routine
  volatile DWORD code;
  // Stack fence of the thread's outermost guard (see SetStackFence).
  uintptr_t fenceLow, fenceHigh;
  bool ownsFence;
  DWORD fenceProtect;
};

DWORD gTlsIndex = TLS_OUT_OF_INDEXES;
INIT_ONCE gInitOnce = INIT_ONCE_STATIC_INIT;

// The handler and the slot belong to the module the framework is linked into.
// When a host unloads the plug-in they go with it: a handler left in the chain
// would be called first for every later exception of the host, in code that is
// no longer mapped.
struct GuardRegistration {
  PVOID handler = nullptr;
  ~GuardRegistration() {
    if (handler) RemoveVectoredExceptionHandler(handler);
    handler = nullptr;
    if (gTlsIndex != TLS_OUT_OF_INDEXES) TlsFree(gTlsIndex);
    gTlsIndex = TLS_OUT_OF_INDEXES;
  }
} gRegistration;

struct FaultName {
  DWORD code;
  const char* text;
};
constexpr FaultName kFaults[] = {
    {0xC0000005, "Memory access violation!"},
    {0xC000001D, "Illegal instruction!"},
    {0xC000008C, "Array bounds exceeded!"},
    {0xC000008D, "Floating-point denormal operand!"},
    {0xC000008E, "Floating-point divide by zero!"},
    {0xC000008F, "Floating-point inexact result!"},
    {0xC0000090, "Floating-point invalid operation!"},
    {0xC0000091, "Floating-point overflow!"},
    {0xC0000092, "Floating-point stack overflow!"},
    {0xC0000093, "Floating-point underflow!"},
    {0xC0000094, "Integer (zero-)divide error!"},
    {0xC0000095, "Integer overflow!"},
    {0xC0000096, "Privileged instruction!"},
    {0xC00000FD, "Stack overflow!"},
};
constexpr DWORD kConsoleBreak = 0xC000013A;

[[noreturn]] void GuardLanding() {
  auto* frame = static_cast<GuardFrame*>(TlsGetValue(gTlsIndex));
  __builtin_longjmp(frame->jump, 1);
}

LONG CALLBACK FaultHandler(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (!IsGuardedFault(code)) return EXCEPTION_CONTINUE_SEARCH;
  const DWORD lastError = GetLastError();
  auto* frame = static_cast<GuardFrame*>(TlsGetValue(gTlsIndex));
  SetLastError(lastError);
  if (!frame) return EXCEPTION_CONTINUE_SEARCH;
  DWORD reported = code;
  if (code == EXCEPTION_ACCESS_VIOLATION && info->ExceptionRecord->NumberParameters >= 2) {
    const uintptr_t address = info->ExceptionRecord->ExceptionInformation[1];
    if (address >= frame->fenceLow && address < frame->fenceHigh) reported = EXCEPTION_STACK_OVERFLOW;
  }
  frame->code = reported;
  CONTEXT* context = info->ContextRecord;
  context->EFlags &= ~0x400u;  // the ABI wants the direction flag clear at a call
#ifdef _WIN64
  context->Rsp = frame->resumeStack;
  context->Rip = reinterpret_cast<DWORD64>(&GuardLanding);
#else
  context->Esp = frame->resumeStack;
  context->Eip = reinterpret_cast<DWORD>(&GuardLanding);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK InitGuard(PINIT_ONCE, PVOID, PVOID*) {
  gTlsIndex = TlsAlloc();
  if (gTlsIndex == TLS_OUT_OF_INDEXES) return FALSE;
  gRegistration.handler = AddVectoredExceptionHandler(1, FaultHandler);
  return gRegistration.handler != nullptr;
}

// An address in a frame below the caller's, so that everything beneath it is
// free once the guarded call has been abandoned.
__attribute__((noinline)) uintptr_t StackBelowCaller() {
  volatile char probe = 0;
  return reinterpret_cast<uintptr_t>(&probe);
}

// Stack pointer for the landing routine, aligned as right after a call.
uintptr_t ResumePoint(uintptr_t below) {
  constexpr uintptr_t kMargin = 1024;
  return ((below - kMargin) & ~uintptr_t(15)) - sizeof(void*);
}

__attribute__((noinline)) int32_t RunInFrame(GuardFrame* frame, GuardedFn fn, void* arg) {
  if (__builtin_setjmp(frame->jump)) return 0;  // back from GuardLanding after a fault
  frame->resumeStack = ResumePoint(StackBelowCaller());
  return fn(arg);
}

// Some systems (Wine among them) keep only one guard page at the bottom of a
// thread's stack, too little to dispatch the overflow exception: the process
// dies before any handler runs. So the outermost guard of a thread puts a fence
// of inaccessible pages above that bottom while product code runs; running into
// it is an access violation with room left below, reported as a stack overflow.
// Where the bottom of the stack is not committed yet (as on Windows, whose own
// overflow exception leaves enough room) the fence cannot be set and is not needed.
constexpr uintptr_t kFenceOffset = 16 * 1024;  // above the stack's own guard
constexpr uintptr_t kFenceSize = 64 * 1024;

void SetStackFence(GuardFrame& frame) {
  const uintptr_t sp = StackBelowCaller();
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(reinterpret_cast<void*>(sp), &mbi, sizeof mbi)) return;
  const uintptr_t low = reinterpret_cast<uintptr_t>(mbi.AllocationBase) + kFenceOffset;
  const uintptr_t high = low + kFenceSize;
  if (high + 2 * kFenceSize > sp) return;  // the thread already runs close to its bottom
  if (!VirtualQuery(reinterpret_cast<void*>(low), &mbi, sizeof mbi) || mbi.State != MEM_COMMIT ||
      reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize < high || (mbi.Protect & PAGE_GUARD))
    return;
  DWORD old;
  if (!VirtualProtect(reinterpret_cast<void*>(low), kFenceSize, PAGE_NOACCESS, &old)) return;
  frame.fenceLow = low;
  frame.fenceHigh = high;
  frame.fenceProtect = old;
  frame.ownsFence = true;
}

void ClearStackFence(GuardFrame& frame) {
  if (!frame.ownsFence) return;
  DWORD old;
  VirtualProtect(reinterpret_cast<void*>(frame.fenceLow), kFenceSize, frame.fenceProtect, &old);
  frame.ownsFence = false;
}

// After a stack overflow the stack has lost its guard page; put it back so that
// a later overflow is caught again instead of running into unmapped memory.
void RestoreStackGuard() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uintptr_t page = si.dwPageSize;
  const uintptr_t sp = StackBelowCaller();
  MEMORY_BASIC_INFORMATION mbi;
  if (!VirtualQuery(reinterpret_cast<void*>(sp), &mbi, sizeof mbi)) return;
  // Walk up from the allocation base to the lowest committed page.
  auto at = reinterpret_cast<uintptr_t>(mbi.AllocationBase);
  while (at < sp) {
    if (!VirtualQuery(reinterpret_cast<void*>(at), &mbi, sizeof mbi)) return;
    if (mbi.State == MEM_COMMIT) break;
    at = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
  }
  if (at + 2 * page >= (sp & ~(page - 1))) return;  // too close to where we run
  if (mbi.Protect & PAGE_GUARD) return;
  DWORD old;
  VirtualProtect(reinterpret_cast<void*>(at), page, PAGE_READWRITE | PAGE_GUARD, &old);
}

}  // namespace

bool IsGuardedFault(DWORD code) {
  if (code == kConsoleBreak) return true;
  for (const FaultName& f : kFaults)
    if (f.code == code) return true;
  return false;
}

const char* FaultText(DWORD code) {
  for (const FaultName& f : kFaults)
    if (f.code == code) return f.text;
  return nullptr;
}

int32_t RunGuarded(GuardedFn fn, void* arg, DWORD* faultCode) {
  *faultCode = 0;
  // Unguarded also once the module's teardown has removed the handler.
  if (!InitOnceExecuteOnce(&gInitOnce, InitGuard, nullptr, nullptr) || gTlsIndex == TLS_OUT_OF_INDEXES)
    return fn(arg);

  GuardFrame frame{};
  frame.outer = static_cast<GuardFrame*>(TlsGetValue(gTlsIndex));
  if (frame.outer) {
    frame.fenceLow = frame.outer->fenceLow;
    frame.fenceHigh = frame.outer->fenceHigh;
  } else {
    SetStackFence(frame);
  }
  // Pops the frame however the call ends, also when a C++ exception passes through.
  struct Scope {
    GuardFrame* frame;
    ~Scope() {
      ClearStackFence(*frame);
      TlsSetValue(gTlsIndex, frame->outer);
    }
  } scope{&frame};
  TlsSetValue(gTlsIndex, &frame);

  const int32_t result = RunInFrame(&frame, fn, arg);
  *faultCode = frame.code;
  if (frame.code == 0xC00000FD) RestoreStackGuard();
  return result;
}

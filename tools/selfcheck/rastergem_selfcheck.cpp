// Self-check of Rastergem60 as the standalone programs use it: loaded by name,
// exports looked up, the library's state printed for a person to read.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// A missing export is printed and counted rather than ending the run, so one run names them all.
// The result may be null, and the caller must check failures before calling through it.
template <class F>
F Find(HMODULE lib, const char* name, int& failures) {
  F f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  if (!f) {
    std::printf("FAIL export %s missing\n", name);
    ++failures;
  }
  return f;
}

// A second thread: its error starts clear and what it records stays its own.
struct OtherThread {
  void(__cdecl* setError)(uint32_t, const char*);
  uint32_t(__cdecl* lastError)();
  void(__cdecl* threadExit)();
  uint32_t seen;
};

DWORD WINAPI OtherThreadMain(LPVOID arg) {
  auto* o = static_cast<OtherThread*>(arg);
  // Read before setError below, or it would return this thread's own 9 instead of the state it
  // started with.
  o->seen = o->lastError();
  o->setError(9, "selfcheck thread");
  o->threadExit();
  return 0;
}

}  // namespace

int main() {
  int failures = 0;
  HMODULE lib = LoadLibraryA("Rastergem60");
  if (!lib) {
    std::printf("Could not load Rastergem60.dll.\n\nPlease reinstall the product.\n");
    return 1;
  }
  auto version = Find<int32_t(__cdecl*)(char*)>(lib, "_rg6_GetRastergemVersion", failures);
  auto simd = Find<int32_t(__cdecl*)(int32_t)>(lib, "_rg6_GetSIMDSupport", failures);
  auto setError = Find<void(__cdecl*)(uint32_t, const char*)>(lib, "_rg6_SetLastError", failures);
  auto lastError = Find<uint32_t(__cdecl*)()>(lib, "_rg6_GetLastError", failures);
  auto threadExit = Find<void(__cdecl*)()>(lib, "_rg6_ThreadExit", failures);
  // Past this point all five pointers are non-null.
  if (failures) return 1;

  char text[21] = {};
  version(text);
  std::printf("ok   loaded Rastergem60, version %s\n", text);
  // The position in this table is the number passed to simd, so order and the loop's bound of 10
  // must match it.
  static const char* const kFeatures[] = {"MMX", "SSE", "SSE2", "SSE3", "SSSE3", "SSE4.1", "SSE4.2", "AES", "AVX", "AVX2"};
  std::printf("     processor features:");
  for (int i = 0; i < 10; ++i)
    if (simd(i)) std::printf(" %s", kFeatures[i]);
  std::printf("\n");

  setError(7, "selfcheck");
  // seen starts at 99, so a thread that never stored its reading cannot pass for one that read 0.
  // With one shared error, seen would be 7 and lastError() here would then return 9.
  OtherThread other{setError, lastError, threadExit, 99};
  HANDLE thread = CreateThread(nullptr, 0, OtherThreadMain, &other, 0, nullptr);
  const bool joined = thread && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
  if (thread) CloseHandle(thread);
  const bool recorded = joined && other.seen == 0 && lastError() == 7;
  std::printf("%s error recorded per thread\n", recorded ? "ok  " : "FAIL");
  if (!recorded) ++failures;
  // Called before FreeLibrary, after which the looked-up pointers may no longer be valid.
  threadExit();
  FreeLibrary(lib);
  std::printf("%s\n", failures ? "imaging library self-check FAILED" : "imaging library self-check passed");
  return failures ? 1 : 0;
}

// Shared fixture of the framework tests: a fresh parameter block and host record
// per test, a small test product whose entry points each test sets, and a
// message-box hook that records every box and answers it.
#pragma once

#include "framework/Framework.h"
#include "framework/services/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The standalone build's thumbnails and preview drawing go through the
// imaging library, which is 64-bit only: a 32-bit test program cannot load it.
// (The plug-in build does not use it.)
constexpr bool kImagingLibraryLoads = VM_PLUGIN_BUILD || sizeof(void*) == 8;

struct BoxSeen {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
};

inline std::vector<BoxSeen> gBoxes;
inline int gBoxAnswer = IDOK;

inline int RecordBox(HWND owner, const char* text, const char* caption, UINT flags) {
  gBoxes.push_back({owner, text, caption, flags});
  return gBoxAnswer;
}

// The 32-bit standalone build says once per run that it cannot load the
// imaging library; whichever test draws first sees that box.
inline void ForgetMissingLibraryBox() {
  if (!kImagingLibraryLoads)
    std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text.rfind("Could not load Rastergem60", 0) == 0; });
}

// The test product: each entry point forwards to what the test put here.
struct TestProduct {
  static inline std::function<int32_t(FilterContext*, int32_t, int32_t, int32_t)> handleEvent;
  static inline std::function<int32_t(FilterContext*)> render;
  static inline int handleEventCalls = 0;

  static int32_t HandleEvent(FilterContext* c, int32_t control, int32_t code, int32_t previous) {
    ++handleEventCalls;
    return handleEvent ? handleEvent(c, control, code, previous) : 0;
  }
  static int32_t Render(FilterContext* c) { return render ? render(c) : 0; }

  static const ProductEntryPoints* Entries() {
    static const ProductEntryPoints entries{nullptr, HandleEvent, nullptr, nullptr, Render, nullptr};
    return &entries;
  }
  static void Reset() {
    handleEvent = nullptr;
    render = nullptr;
    handleEventCalls = 0;
    SetProductEntryPoints(Entries());
  }
};

class FrameworkTest : public ::testing::Test {
 protected:
  FilterRecord record{};

  void SetUp() override {
    SetMessageBoxHook(RecordBox);
    gBoxes.clear();
    gBoxAnswer = IDOK;
    TestProduct::Reset();
    gContext = FilterContext{};
    gGlobals->result = 0;
#if VM_PLUGIN_BUILD
    gStuff = &record;
    gGlobals->stuff = &record;
#else
    std::free(gParams);
    gParams = nullptr;
    *gStuff = FilterRecord{};
#endif
    AllocParameterBlock();
    ASSERT_NE(gParams, nullptr);
  }

  void TearDown() override {
#if VM_PLUGIN_BUILD
    DisposeMemoryHandle(record.parameters);
    record.parameters = nullptr;
#endif
    SetMessageBoxHook(nullptr);
    SetProductEntryPoints(nullptr);
  }

  // The host record the framework reads in this configuration.
  FilterRecord& Host() { return *gStuff; }
};

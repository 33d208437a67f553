// The plug-in's entry point body: the globals block in the host's data slot,
// the dispatch of the six selectors, the small selectors' handlers, the
// plug-in's own message boxes and the teardown at the end of a run.
#include "framework/Framework.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/FaultGuard.h"
#include "framework/Skins.h"
#include "host/plugin/HelperThreads.h"
#include "host/plugin/PluginServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

HINSTANCE gModuleInstance = nullptr;

static HINSTANCE ResourceModule() { return gModuleInstance ? gModuleInstance : FrameworkModule(); }

// ---- messages -------------------------------------------------------------------------

static void LoadResourceString(int id, char* out, int size) {
  out[0] = 0;
  if (LoadStringA(ResourceModule(), UINT(id), out, size) <= 0) out[0] = 0;
}

static HWND MessageOwner() { return gDialogWindow; }

void ShowResourceMessage(int16_t id) {
  char text[1024], caption[256];
  LoadResourceString(id, text, sizeof text);
  LoadResourceString(2, caption, sizeof caption);
  if (!caption[0]) std::strcpy(caption, "Velmora");
  ShowFrameworkMessageBox(MessageOwner(), text, caption, MB_ICONSTOP | MB_OK | MB_TASKMODAL);
}

void FilterTrace(const char* format, ...) {
  ParameterBlock* p = gParams;
  if (!p || (p->flags & 9) != 1) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ShowFrameworkMessageBox(MessageOwner(), text, "Filter trace", MB_OK | MB_TASKMODAL);
}

int AskAbortRetryIgnore(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return ShowMessageBoxEx(MB_ICONSTOP | MB_ABORTRETRYIGNORE, "Error", "%s", text);
}

// ---- teardown ------------------------------------------------------------------------------

void ReleaseThreadsAndTexts() {
  // Any build may hold a pool (a dialog's, or one a render kept for the next);
  // the 256-control builds keep no script texts. Stopping nothing costs
  // nothing, so every build does both.
  StopHelperThreads();
  ReleaseScriptTextTable();
}

void FreeFilterResources() {
  ReleaseThreadsAndTexts();
  for (int32_t slot = 0; slot < kArraySlotCount; ++slot) FreeArray(slot);
  if (kControlCount == 400)
    for (int32_t list = 0; list <= 9; ++list) DestroyImageList(list);
  for (HFONT& font : gFontSlots)
    if (font) DeleteObject(font);
}

// ---- small selectors ------------------------------------------------------------------

void DoParameters(PluginGlobals* globals) {
  AllocParameterBlock();
  if (globals->result == 0)
    if (ParameterBlock* p = gParams) p->queryForParameters = 1;
}

void DoPrepare(PluginGlobals* globals) {
  AllocParameterBlock();
  if (globals->result != 0 || !gStuff) return;
  FilterTrace("DoPrepare:\n gStuff->bufferSpace = %d\n (before setting it to 0)", gStuff->bufferSpace);
  gStuff->bufferSpace = 0;
}

void DoContinue(PluginGlobals* globals) {
  FilterRecord* s = gStuff;
  if (s->abortProc && s->abortProc()) {
    globals->result = 1;
    return;
  }
  // Start has already said that advanceState is missing: one box per row would
  // be one box for every row of the image.
  if (s->advanceState) {
    SetInRect(VRect{});
    SetOutRect(VRect{});
    return;
  }
  DoFilterRectNoAdvanceState(globals);
  if (SetNextRowTile()) return;
  SetInRect(VRect{});
  SetOutRect(VRect{});
}

void DoFinish(PluginGlobals* globals) {
  FilterTrace("DoFinish:\n Nothing much to do!");
  WriteScriptParams();
  FreeFilterResources();
}

// ---- entry ----------------------------------------------------------------------------------

namespace {
struct EntryCall {
  int16_t selector;
  void* stuff;
  intptr_t* data;
  int16_t* result;
};

PluginGlobals sWorking{};
// Continue is only answered between a Start that succeeded and the Finish.
bool sRunStarted = false;

void Dispatch(int16_t selector) {
  PluginGlobals* g = gGlobals;
  if (selector != filterSelectorAbout && !gStuff) {
    g->result = kResultBadParameters;
    return;
  }
  switch (selector) {
    case filterSelectorAbout: {
      char about[512];
      LoadResourceString(1, about, sizeof about);
      if (about[0]) SetAboutText(about);
      ShowAboutBox(g->stuff, 0);
      break;
    }
    case filterSelectorParameters: DoParameters(g); break;
    case filterSelectorPrepare: DoPrepare(g); break;
    case filterSelectorStart:
      DoStart(g);
      sRunStarted = g->result == 0;
      break;
    case filterSelectorContinue:
      if (!sRunStarted) {
        g->result = kResultBadParameters;
        break;
      }
      DoContinue(g);
      if (g->result != 0) sRunStarted = false;
      break;
    case filterSelectorFinish:
      sRunStarted = false;
      DoFinish(g);
      break;
    default: g->result = kResultBadParameters; break;
  }
}

int32_t GuardedEntry(void* arg) {
  auto* call = static_cast<EntryCall*>(arg);
  try {
    Handle block = reinterpret_cast<Handle>(*call->data);
    if (!block) {
      block = NewMemoryHandle(int32_t(sizeof(PluginGlobals)));
      if (!block) {
        *call->result = kResultOutOfMemory;
        return 1;
      }
      *call->data = reinterpret_cast<intptr_t>(block);
    }
    // A slot that does not hold our block is refused, never read as one.
    if (GetMemoryHandleSize(block) < int32_t(sizeof(PluginGlobals))) {
      ShowResourceMessage(16502);
      *call->result = kResultReported;
      return 1;
    }
    std::memcpy(&sWorking, *block, sizeof sWorking);
    sWorking.result = 0;
    sWorking.stuff = static_cast<FilterRecord*>(call->stuff);
    gGlobals = &sWorking;
    gStuff = call->selector == filterSelectorAbout ? nullptr : static_cast<FilterRecord*>(call->stuff);

    Dispatch(call->selector);
    // A render's kept maps serve the passes of one run; the host gets the memory back after it.
    const bool runGoesOn = (call->selector == filterSelectorStart || call->selector == filterSelectorContinue) &&
                           sWorking.result == 0;
    if (!runGoesOn) ReleaseParkedArrays();

    if (sWorking.result == kResultBadMode && gStuff && gStuff->hostSig != MakeOSType('8', 'B', 'I', 'M')) {
      ShowResourceMessage(16501);
      sWorking.result = kResultReported;
    }
    if (sWorking.result == kResultBadParameters) {
      ShowResourceMessage(16502);
      sWorking.result = kResultReported;
    }
    *call->result = sWorking.result;
    std::memcpy(*block, &sWorking, sizeof sWorking);
  } catch (...) {
    ShowErrorBox("Sorry, a framework error occured.");
  }
  return 1;
}

PluginGlobals sIdle{};
}  // namespace

void PluginMain(int16_t selector, void* stuff, intptr_t* data, int16_t* result) {
  if (!result) return;  // nowhere to answer: nothing is done
  if (!data) {
    ShowResourceMessage(16502);
    *result = kResultReported;
    return;
  }
  EntryCall call{selector, stuff, data, result};
  DWORD fault = 0;
  RunGuarded(GuardedEntry, &call, &fault);
  if (fault) ShowErrorBox("Sorry, a framework error occured.");
  // Between calls nothing may reach the host's record of the last call.
  gGlobals = &sIdle;
  sIdle.result = 0;
  gStuff = nullptr;
}

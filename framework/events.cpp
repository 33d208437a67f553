// The guarded dispatcher of the product's entry points and the event model.
#include "framework/Dialog.h"
#include "framework/FaultGuard.h"
#include "framework/Framework.h"
#include "framework/Preview.h"
#include "framework/Skins.h"

#include <cstring>

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

static const ProductEntryPoints* gEntries = nullptr;
static int32_t gDispatchDepth = 0;

const ProductEntryPoints* SetProductEntryPoints(const ProductEntryPoints* entries) {
  const ProductEntryPoints* previous = gEntries;
  gEntries = entries;
  return previous;
}

namespace {
struct EntryCall {
  const ProductEntryPoints* entries;
  int32_t selector;
  FilterContext* context;
};

int32_t InvokeEntry(void* arg) {
  const auto* call = static_cast<EntryCall*>(arg);
  const ProductEntryPoints& e = *call->entries;
  FilterContext* c = call->context;
  int32_t (*plain)(FilterContext*) = nullptr;
  switch (call->selector) {
    case SelectorBuildControls: plain = e.BuildControls; break;
    case SelectorHandleEvent:
      return e.HandleEvent ? e.HandleEvent(c, c->eventControl, c->eventCode, c->previousValue) : 0;
    case SelectorStartDialog: plain = e.StartDialog; break;
    case SelectorBeforeRender: plain = e.BeforeRender; break;
    case SelectorRender: plain = e.Render; break;
    case SelectorAfterRender: plain = e.AfterRender; break;
  }
  return plain ? plain(c) : 0;
}
}  // namespace

int32_t CallUserCode(int32_t selector, FilterContext* context) {
  if (selector < SelectorBuildControls || selector > SelectorAfterRender) return 1;
  if (!gEntries || !context) return 0;

  EntryCall call{gEntries, selector, context};
  DWORD fault = 0;
  const int32_t result = RunGuarded(InvokeEntry, &call, &fault);
  if (fault == 0) return result;

  if (const char* text = FaultText(fault)) {
    char message[256];
    std::strncpy(message, text, sizeof message - 1);
    message[sizeof message - 1] = 0;
    ShowMessageBoxEx(MB_ICONSTOP | MB_OK, "Error Message", "%s\n\n", message);
  }
  if (!gContext.dialogShown) gGlobals->result = kResultCancelled;
  return kResultCancelled;
}

static int32_t ControlAction(int32_t control) {
  ParameterBlock* p = gParams;
  return p ? p->controls[control].action : ActionNone;
}

bool IsDispatchingEvent() { return gDispatchDepth > 0; }

int32_t DispatchEvent(int32_t control, int32_t eventCode, int32_t previousValue, uint32_t message, uint32_t extra,
                      int32_t doAction, int32_t defaultResult, int32_t force) {
  // Negative indices are refused as well: they would address outside the records.
  if (control < 0 || control > kControlCount - 1) return 0;
  if (gDispatchDepth > 0 && !force) return 0;
  ++gDispatchDepth;
  struct CountOut {
    ~CountOut() { --gDispatchDepth; }
  } countOut;

  if (ParameterBlock* p = gParams; p && p->skinPaletteIndex > 0 &&
                                   (eventCode == EventMouseEnter || eventCode == EventMouseLeave)) {
    const uint32_t cls = p->controls[control].controlClass;
    if (cls == ClassSlider || cls == ClassPushButton || cls == ClassCheckBox || cls == ClassComboBox)
      DrawSkinnedHover(control, eventCode == EventMouseEnter);
  }

#if !VM_PLUGIN_BUILD
  if (ShellEventHook(control, eventCode, previousValue, message, extra, doAction, defaultResult, force))
    return defaultResult;
#endif

  FilterContext& c = gContext;
  c.eventControl = control;
  c.eventCode = eventCode;
  c.previousValue = previousValue;
  c.eventMessage = message;
  c.eventExtra = extra;
  c.eventClass = uint32_t(GetControlClass(control));

  if (CallUserCode(SelectorHandleEvent, &c) != 0) return 1;
  if (doAction) DoControlAction(ControlAction(control));
  return defaultResult;
}

int32_t FireEvent(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (eventCode != EventRefresh && (control < 0 || control >= kControlCount)) return 0;

  FilterContext& c = gContext;
  const int32_t savedControl = c.eventControl, savedCode = c.eventCode, savedPrevious = c.previousValue;
  const uint32_t savedMessage = c.eventMessage, savedExtra = c.eventExtra, savedClass = c.eventClass;

  c.eventControl = control;
  c.eventCode = eventCode;
  c.previousValue = previousValue;
  c.eventMessage = uint32_t(eventCode);
  c.eventExtra = 0;
  c.eventClass = eventCode == EventRefresh ? 0 : uint32_t(GetControlClass(control));

  const int32_t result = CallUserCode(SelectorHandleEvent, &c);

  c.eventControl = savedControl;
  c.eventCode = savedCode;
  c.previousValue = savedPrevious;
  c.eventMessage = savedMessage;
  c.eventExtra = savedExtra;
  c.eventClass = savedClass;
  return result;
}

// An event straight to the product, past the shell and the re-entry guard.
static void HandleEventDirect(int32_t code, uint32_t message) {
  FilterContext& c = gContext;
  c.eventControl = 0;
  c.eventCode = code;
  c.previousValue = 0;
  c.eventMessage = message;
  c.eventExtra = 0;
  c.eventClass = uint32_t(GetControlClass(0));
  CallUserCode(SelectorHandleEvent, &c);
}

int32_t DoControlAction(int32_t action) {
  HWND dialog = gDialogWindow;
  switch (action) {
    case ActionCancel:
      gCloseFromControl = 1;
      if (dialog) SendMessageA(dialog, WM_COMMAND, IDCANCEL, LPARAM(-1));
      break;
    case ActionApply:
      gCloseFromControl = 1;
      if (dialog) SendMessageA(dialog, WM_COMMAND, IDOK, LPARAM(-1));
      break;
    case ActionPreview: {
      ParameterBlock* p = gParams;
      const bool panning = p && (p->flags & FlagPanning);
      if (!panning && gGlobals->result == kResultOk) {
        RenderPreview(gGlobals);
        InvalidatePreview(dialog);
      }
      break;
    }
    case ActionAbout:
      ShowAboutBox(nullptr, 1);
      break;
    case ActionRelayout:
      HandleEventDirect(EventSize, WM_SIZE);
      UpdatePreviewRect(dialog);
      UpdatePreviewGeometry(gGlobals, &gContext.zoom, gContext.zoom, nullptr);
      HandleEventDirect(EventLayoutDone, 562);
      break;
    default:
      break;
  }
  return 1;
}

UINT_PTR SetControlTimer(int32_t control, uint32_t milliseconds, int32_t on) {
  HWND dialog = gDialogWindow;
  if (!dialog) return 0;
  KillTimer(dialog, UINT_PTR(control) + 3);
  if (on == 1) return SetTimer(dialog, UINT_PTR(control) + 3, milliseconds, nullptr);
  return 0;
}

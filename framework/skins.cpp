// Skins, themes and fonts: the hooks through which the control API and the
// dialog reach the skinned controls (framework/skins/).
#include "framework/Skins.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <cstring>

HFONT gFontSlots[kFontSlotCount];

void ClearFontSlots() { std::memset(gFontSlots, 0, sizeof gFontSlots); }

void DrawSkinnedHover(int32_t control, int32_t hovered) {
  if (IsSkinnedControl(control)) DrawSkinnedControl(control, hovered ? kSkinStateHover : kSkinStateNormal);
}

void SetProgressPosition(int32_t percent) {
  // The record keeps the position, so that a bar replaced later shows it.
  if (ControlRecord* r = CreatedRecord(kCtlProgress)) r->value = percent;
  if (IsSkinActive() && IsSkinnedControl(kCtlProgress)) {
    DrawSkinnedControl(kCtlProgress, kSkinStatePressed);
    return;
  }
  if (gDialogWindow) SendDlgItemMessageA(gDialogWindow, kItemProgressBar, PBM_SETPOS, WPARAM(percent), 0);
}

int32_t SkinDrawsControl(int32_t control) { return IsSkinnedControl(control); }
void SkinRedrawControl(int32_t control) {
  if (!gSuppressSkinRedraws) DrawSkinnedControl(control, kSkinStateNormal);
}
int32_t SkinSliderValueFromPoint(int32_t control, POINT clientPoint) {
  return SkinnedSliderPositionAt(control, clientPoint.x);
}

ModuleManifestScope::ModuleManifestScope() : context_(INVALID_HANDLE_VALUE) {
  HMODULE module = FrameworkModule();
  // An executable's manifest (resource 1) is active for the whole process already.
  if (!module || !FindResourceA(module, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(24))) return;
  ACTCTXA request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = module;
  request.lpResourceName = MAKEINTRESOURCEA(2);
  context_ = CreateActCtxA(&request);
  if (context_ != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context_, &cookie_) != 0;
}

ModuleManifestScope::~ModuleManifestScope() {
  if (active_) DeactivateActCtx(0, cookie_);
  if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
}

int32_t ThemesActiveFrom(uint32_t osMajor, int32_t appThemed, int32_t themeActive, uint32_t commonControlsMajor) {
  return osMajor >= 5 && appThemed && themeActive && commonControlsMajor >= 6 ? 1 : 0;
}

namespace {
// Whether the active manifests send "comctl32.dll" to a side-by-side assembly:
// only the common controls of version 6 come that way.
bool CommonControlsRedirected() {
  ACTCTX_SECTION_KEYED_DATA data{};
  data.cbSize = sizeof data;
  return FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll", &data) != 0;
}

// The major version of the common controls this module's activation loads.
uint32_t CommonControlsMajor() {
  const ModuleManifestScope manifest;
  HMODULE controls = LoadLibraryA("comctl32.dll");
  if (!controls) return 0;
  typedef HRESULT(CALLBACK * VersionFn)(DLLVERSIONINFO*);
  auto version = reinterpret_cast<VersionFn>(reinterpret_cast<void*>(GetProcAddress(controls, "DllGetVersion")));
  DLLVERSIONINFO info{};
  info.cbSize = sizeof info;
  uint32_t major = version && SUCCEEDED(version(&info)) ? info.dwMajorVersion : 0;
  // Wine's version 6 reports itself as 5.81; the assembly it came from says 6.
  if (major < 6 && CommonControlsRedirected()) major = 6;
  FreeLibrary(controls);
  return major;
}

int32_t sThemesActive = -1;  // -1: not asked yet
}  // namespace

int32_t AreThemesActive() {
  if (sThemesActive >= 0) return sThemesActive;
  OSVERSIONINFOA os{};
  os.dwOSVersionInfoSize = sizeof os;
  const uint32_t major = GetVersionExA(&os) ? os.dwMajorVersion : 0;
  int32_t app = 0, active = 0;
  if (HMODULE theme = LoadLibraryA("uxtheme.dll")) {
    typedef BOOL(WINAPI * BoolFn)();
    auto isActive = reinterpret_cast<BoolFn>(reinterpret_cast<void*>(GetProcAddress(theme, "IsThemeActive")));
    auto isApp = reinterpret_cast<BoolFn>(reinterpret_cast<void*>(GetProcAddress(theme, "IsAppThemed")));
    app = isApp && isApp() ? 1 : 0;
    active = isActive && isActive() ? 1 : 0;
    FreeLibrary(theme);
  }
  // Themes need version 6 of the common controls: without the manifest that
  // asks for them, the classic controls draw whatever the system's theme says.
  sThemesActive = ThemesActiveFrom(major, app, active, major >= 5 && app && active ? CommonControlsMajor() : 0);
  return sThemesActive;
}

void ForgetThemesAnswer() { sThemesActive = -1; }
void SetThemesAnswer(int32_t active) { sThemesActive = active ? 1 : 0; }

COLORREF GetThemedTabBodyColor(HWND window) {
  if (GetWindowsVersion() >= kVistaVersionCode) return RGB(255, 255, 255);
  typedef HANDLE(WINAPI * OpenFn)(HWND, LPCWSTR);
  typedef HRESULT(WINAPI * ColorFn)(HANDLE, int, int, int, COLORREF*);
  typedef HRESULT(WINAPI * CloseFn)(HANDLE);
  COLORREF colour = GetSysColor(COLOR_BTNFACE);
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return colour;
  auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(theme, "OpenThemeData")));
  auto get = reinterpret_cast<ColorFn>(reinterpret_cast<void*>(GetProcAddress(theme, "GetThemeColor")));
  auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(theme, "CloseThemeData")));
  if (open && get && close) {
    if (HANDLE data = open(window, L"TAB")) {
      COLORREF hint;
      if (SUCCEEDED(get(data, 9, 1, 3821, &hint))) colour = hint;  // TABP_PANE, FILLCOLORHINT
      close(data);
    }
  }
  FreeLibrary(theme);
  return colour;
}

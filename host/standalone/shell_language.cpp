// The shell's built-in texts of its own controls.
#include "host/standalone/ShellLanguage.h"
#include "framework/Framework.h"

namespace {
int32_t sShellLanguage = 0;
}

int32_t GetShellLanguage() { return sShellLanguage; }

int32_t SetShellControlTexts(int32_t language) {
  sShellLanguage = language == 1 ? 1 : 0;
  struct ShellText {
    int32_t control;
    const char* english;
    const char* german;
  };
  static const ShellText kTexts[] = {
      {kControlCount - 3, "Open...", "&Ouml;ffnen..."},
      {kCtlOk, "Save As...", "Speichern"},
      {kCtlCancel, "Exit", "Beenden"},
      {kControlCount - 14, "Individual Settings", "Individ. Einstellungen"},
      {kControlCount - 12, "Close", "Schlie&szlig;en"},
      {kControlCount - 13, "Batch...", "Stapel..."},
      {kControlCount - 4, "Images", "Bilder"},
  };
  const bool german = language == 1;
  for (const ShellText& t : kTexts) SetControlText(t.control, german ? t.german : t.english);
  SetControlExStyle(kControlCount - 7, WS_EX_CLIENTEDGE);
  RedrawControl(kControlCount - 4, 1);
  return 1;
}

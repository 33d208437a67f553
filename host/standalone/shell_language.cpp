// The texts of the shell's own controls after a language change.
#include "framework/services/ShellHost.h"
#include "host/standalone/ShellProduct.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Controls.h"

int32_t SetShellControlTexts(int32_t language) {
  const int32_t lang = language == 1 ? 1 : (language == 2 && gShellLanguageCount >= 3 ? 2 : 0);
  gShellTextsLanguage = lang;
  if (gShellEdition == ShellEditionST) {
    SetControlText(kShellOpen, GetShellTextIn(lang, 1));
    SetControlText(kShellSaveAs, GetShellTextIn(lang, 2));
    SetControlText(kShellExit, GetShellTextIn(lang, 3));
    SetControlText(kShellClose, GetShellTextIn(lang, 5));
    SetControlText(kShellBatch, GetShellTextIn(lang, 6));
  }
  SetControlText(kShellIndividual, GetShellTextIn(lang, 4));
  SetControlText(kShellImagesTab, GetShellTextIn(lang, 7));
  SetControlExStyle(kShellImageList, WS_EX_CLIENTEDGE);
  RedrawControl(kShellImagesTab, 1);
  return 1;
}

// The standalone shell's own control texts in the two languages.
#pragma once

#include <cstdint>

// Sets the texts of the shell's controls for the language (1 German, else
// English); returns 1. The language loader calls it after the control texts.
int32_t SetShellControlTexts(int32_t language);
// The language the shell's texts were last set in (1 German, else English).
int32_t GetShellLanguage();
// For one of the shell's own controls: its help text into the text control
// (in the skin's text colour while a skin is drawn), answering 1; 0 for every
// other control.
int32_t ShowShellHelpText(int32_t control, int32_t textControl);

// The standalone shell's own control texts in the two languages.
#pragma once

#include <cstdint>

// Sets the texts of the shell's controls for the language (1 German, else
// English); returns 1. The language loader calls it after the control texts.
int32_t SetShellControlTexts(int32_t language);

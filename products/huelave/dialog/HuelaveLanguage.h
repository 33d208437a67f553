// Huelave's seven dialog languages: the values of the language list.
#pragma once

#include <cstdint>

enum HuelaveLanguage : int32_t {
  kHlEnglish = 0,
  kHlGerman = 1,
  kHlDutch = 2,
  kHlFrench = 3,
  kHlSpanish = 4,
  kHlPortuguese = 5,
  kHlRomanian = 6,
};
constexpr int32_t kHlLanguageCount = 7;

// The language of a first start from the locale's English language name
// (LOCALE_SENGLANGUAGE): "German" 1, "Dutch" 2, "French" 3, "Spanish" 4,
// "Portuguese" 5, "Romanian" 6; any other name or none gives English (0).
int32_t HuelaveLanguageFromLocaleName(const char* name);

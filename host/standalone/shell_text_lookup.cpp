// Looking up the shell's texts in the language of the product's selector.
#include "host/standalone/ShellTexts.h"
#include "host/standalone/ShellCore.h"
#include "framework/Controls.h"

int32_t gShellLanguageCount = 2;

int32_t gShellTextsLanguage = -1;

int32_t ShellLanguage() {
  // The loader sets the shell's texts after every language change; before
  // that, the product's selector tells.
  if (gShellTextsLanguage >= 0) return gShellTextsLanguage;
  const int32_t selector = ProductBindings[kBindLanguage];
  if (selector < 0) return 0;
  const int32_t value = GetControlValue(selector);
  if (value == 1) return 1;
  if (value == 2 && gShellLanguageCount >= 3) return 2;
  return 0;
}

static const char* Lookup(const char* const (*table)[3], int32_t count, int32_t language, int32_t index) {
  if (index < 0 || index >= count) return "Not Available";
  if (language < 0 || language > 2) language = 0;
  return table[index][language];
}

const char* GetShellTextIn(int32_t language, int32_t index) {
  return Lookup(kShellTextTable, kShellTextCount, language, index);
}
const char* GetShellMessageIn(int32_t language, int32_t index) {
  return Lookup(kShellMessageTable, kShellMessageCount, language, index);
}
const char* GetShellText(int32_t index) { return GetShellTextIn(ShellLanguage(), index); }
const char* GetShellMessage(int32_t index) { return GetShellMessageIn(ShellLanguage(), index); }

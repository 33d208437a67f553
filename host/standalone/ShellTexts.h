// The standalone shell's own texts and messages in the shell's languages
// (English, German and, in the products that have it, Dutch).
#pragma once

#include <cstdint>

constexpr int32_t kShellTextCount = 90;
constexpr int32_t kShellMessageCount = 21;
// Generated from data/shell_texts.txt and data/shell_messages.txt.
extern const char* const kShellTextTable[kShellTextCount][3];
extern const char* const kShellMessageTable[kShellMessageCount][3];

// The language the product's language selector picks: 1 German, 2 Dutch where
// the product has three languages, 0 English for every other value.
int32_t ShellLanguage();
// 2, or 3 in the products whose texts come in Dutch too.
extern int32_t gShellLanguageCount;
// The language the shell's texts were last set in; -1 before the first time.
extern int32_t gShellTextsLanguage;
// Texts in the current language; "Not Available" beyond the tables.
const char* GetShellText(int32_t index);
const char* GetShellMessage(int32_t index);
// The same for a given language (0 English, 1 German, 2 Dutch).
const char* GetShellTextIn(int32_t language, int32_t index);
const char* GetShellMessageIn(int32_t language, int32_t index);

// Language files: control texts, long texts (help and messages) and short texts
// of one language, from RAWTEXT resources or files of the same names.
#pragma once

#include "framework/FrameworkConfig.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t kLanguageEnglish = 0;
constexpr int32_t kLanguageGerman = 1;
constexpr int32_t kLanguageDutch = 2;
constexpr int32_t kLanguageFrench = 3;
constexpr int32_t kLanguageSpanish = 4;
constexpr int32_t kLanguagePortuguese = 5;
constexpr int32_t kLanguageRomanian = 6;
constexpr int32_t kLanguageCount = 7;

// The three kinds of language file.
enum LanguageFileKind : int32_t {
  LanguageControls = 0,
  LanguageLongTexts = 1,
  LanguageShortTexts = 2,
};

constexpr int32_t kLongTextRowBytes = 512;
constexpr int32_t kShortTextRowBytes = 80;

// Added by a small "x" in a text id: the texts above the control range.
constexpr int32_t kLanguageXOffset = kControlCount == 400 ? 310 : 200;

// Loads the three files of a language; returns 1. shortArray < 0 skips the short
// texts, widthControl < 0 the width adjustment.
int32_t LoadLanguageTexts(int32_t language, int32_t longArray, int32_t shortArray, int32_t scratchArray,
                          int32_t widthControl, int32_t largestLongId, int32_t largestShortId);

// How a product with more than two languages applies its files.
struct LanguageRules {
  int32_t languageCount;      // languages with files of their own; others read English
  int32_t germanTabWidth;     // width of the tab control in German (120 in every other language)
  int32_t cpuControl;         // control whose text gets " (%d CPU%s)", -1 none
  int32_t keepTextControl;    // control that keeps its built-in text (the language list), -1 none
  int32_t firstBrokenLongId;  // long texts from this id on break their lines at backslashes
};

// The seven languages (English, German, Dutch, French, Spanish, Portuguese,
// Romanian) of a 256-control product: German tab width 128, short texts only
// in English and German.
LanguageRules SevenLanguageRules(int32_t cpuControl, int32_t keepTextControl);

// The language's resource or file name of a kind under the rules: "ENGLISH",
// "GERMAN", "DUTCH", "FRENCH", "SPANISH", "PORTUGUESE" or "ROMANIAN" followed
// by "CONTROLS.TXT", "TEXT.TXT" or "TEXT2.TXT".
const char* LanguageFileName(const LanguageRules& rules, int32_t kind, int32_t language);

// LoadLanguageTexts under the rules (the two-language form above keeps its own).
int32_t LoadLanguageTexts(const LanguageRules& rules, int32_t language, int32_t longArray, int32_t shortArray,
                          int32_t scratchArray, int32_t widthControl, int32_t largestLongId, int32_t largestShortId);

// One language file of a kind by its resource or file name. For the control
// texts, target is the width control and largestId unused; for the others,
// target is the text table. 1 when the file was found, 0 when it was not.
int32_t LoadLanguageFile(int32_t kind, const char* name, int32_t language, int32_t target, int32_t scratchArray,
                         int32_t largestId);

// Calls entry(id, text, length) for every entry of a language file's bytes, in
// file order; text is cut to maxLength characters and is not terminated.
typedef void (*LanguageEntryFn)(void* context, int32_t id, const char* text, size_t length);
void ParseLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength, LanguageEntryFn entry, void* context);

// Language texts are data: a text is used as a printf format only when its
// conversions fit what the caller passes. conversions lists the arguments in
// order: 'd' an int (also for %i %u %x %X %c), 's' a string, 'f' a double
// (%f %e %g and capitals). A text that uses fewer of them in the same order
// fits; %n, '*' widths, length modifiers and unknown conversions never fit.
int32_t FormatFitsArguments(const char* text, const char* conversions);
// The table's text when it fits the conversions, else the built-in text.
const char* GetCheckedFormat(int32_t slot, int32_t row, const char* conversions, const char* builtIn);

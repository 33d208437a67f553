// Noirvane's language texts: loading a language through the framework's
// language files, and the built-in texts that stand in, id by id, for what a
// loaded file lacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct NvTextEntry {
  int32_t id;
  const char* text;  // code page 1252, backslashes as in the file
};
struct NvTextTable {
  const NvTextEntry* entries;  // sorted by id
  int32_t count;
};
// [language][0 control texts, 1 long texts, 2 short texts]
extern const NvTextTable kNvBuiltinTexts[2][3];

// Arrays and limits of Noirvane's texts.
constexpr int32_t kNvLongTextArray = 24;
constexpr int32_t kNvShortTextArray = 25;
constexpr int32_t kNvScratchArray = 99;
constexpr int32_t kNvLargestLongId = 415;
constexpr int32_t kNvLargestShortId = 175;
constexpr int32_t kNvNoHelpMessage = 400;

// The built-in text of an id (backslashes as in the file); null when there is none.
const char* NvBuiltinText(int32_t language, int32_t kind, int32_t id);

// What the help box shows, so that a language change shows it again in the new
// language: a control's hover help (the control), the preview's hint
// (kNvHelpPreviewHint) or the box's own text (-1).
constexpr int32_t kNvHelpPreviewHint = -2;
extern int32_t gNvHelpSource;

// The language of the texts loaded last (0 English, 1 German).
int32_t NoirvaneCurrentLanguage();
// Loads the control, long and short texts of a language (any value but 1 is
// English), then puts the built-in text back into every control whose entry
// the loaded file lacked or left empty, and sets the texts Noirvane builds
// itself (category labels and lists). Returns 1.
int32_t NoirvaneLoadLanguage(int32_t language);
// Noirvane's own texts after a language load: combo labels from the short texts,
// the category and preset lists, the processor count of 329.
void NoirvaneComposeTexts();
// Loads through the current product's description (file names, built-in texts);
// the same from language files of other names (tests, translators' files);
// a null name skips that file.
int32_t NoirvaneLoadLanguageFiles(int32_t language, const char* controls, const char* longTexts,
                                  const char* shortTexts);

// A long text (help of a control 0..399, message 400 and above): the loaded
// row, else the built-in text of the current language; "" when neither has one.
// Backslashes have become line breaks where the language files say so.
const char* NoirvaneLongText(int32_t id);
// A short text, by the same rule.
const char* NoirvaneShortText(int32_t id);
// The hover help of a control: its help text, or message 400 when it has none.
const char* NoirvaneHelpText(int32_t ctl);
// What the help box shows for a control under the mouse: the help of the
// control (the Easy-mode combos, their links and the colour slots share one),
// with the hint on resetting for sliders and tabs. out holds 512 characters.
void NoirvaneHoverHelp(int32_t ctl, char* out, size_t size);

// Language files. Only "id:text" is recognised, so translators' comments and
// instructions can stand anywhere. Texts are data: they are stored and shown
// as they are and never used as a printf format unless their conversions are
// checked first (FormatFitsArguments).
#include "framework/Language.h"
#include "framework/Framework.h"
#include "framework/Threads.h"
#include "framework/parse/LanguageEntries.h"

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kLanguageFileNames[kLanguageCount][3] = {
    {"ENGLISHCONTROLS.TXT", "ENGLISHTEXT.TXT", "ENGLISHTEXT2.TXT"},
    {"GERMANCONTROLS.TXT", "GERMANTEXT.TXT", "GERMANTEXT2.TXT"},
    {"DUTCHCONTROLS.TXT", "DUTCHTEXT.TXT", "ENGLISHTEXT2.TXT"},
    {"FRENCHCONTROLS.TXT", "FRENCHTEXT.TXT", "ENGLISHTEXT2.TXT"},
    {"SPANISHCONTROLS.TXT", "SPANISHTEXT.TXT", "ENGLISHTEXT2.TXT"},
    {"PORTUGUESECONTROLS.TXT", "PORTUGUESETEXT.TXT", "ENGLISHTEXT2.TXT"},
    {"ROMANIANCONTROLS.TXT", "ROMANIANTEXT.TXT", "ENGLISHTEXT2.TXT"},
};

// The two-language products: German or English, the CPU count on control 219,
// and only the texts above the control range break their lines.
LanguageRules TwoLanguageRules() {
  return LanguageRules{2, kControlCount == 400 ? 128 : 134, 219, -1, 257};
}

size_t MaxTextLength(int32_t kind) {
  switch (kind) {
    case LanguageControls: return 1023;
    case LanguageLongTexts: return kLongTextRowBytes - 1;
    default: return kShortTextRowBytes - 1;
  }
}

// The last entry of every id in range: a later entry overwrites an earlier one,
// so only the last needs applying (which keeps a file of many entries linear).
typedef std::vector<std::string_view> LastEntries;

void ApplyControlTexts(const LanguageRules& rules, const LastEntries& last) {
  for (int32_t id = 0; id < kControlCount; ++id) {
    if (!last[size_t(id)].data() || id == rules.keepTextControl) continue;
    const std::string entry = parse::LanguageEntryText(last[size_t(id)], true);
    const char* text = entry.c_str();
    if (GetControlClass(id) == ClassTab) {
      const int32_t sheet = GetControlValue(id);
      SetControlText(id, text);
      SetControlValue(id, sheet);
    } else {
      SetControlText(id, text);
    }
    if (id == rules.cpuControl) {
      const int32_t cpus = GetCpuCount();
      SetControlTextF(id, "%s (%d CPU%s)", text, cpus, cpus > 1 ? "s" : "");
    }
  }
}

void ApplyTable(const LanguageRules& rules, int32_t kind, const LastEntries& last, int32_t table) {
  for (size_t id = 0; id < last.size(); ++id) {
    if (!last[id].data()) continue;
    const bool breaks = kind == LanguageShortTexts || int64_t(id) >= rules.firstBrokenLongId;
    SetArrayString(table, int32_t(id), parse::LanguageEntryText(last[id], breaks).c_str());
  }
}

}  // namespace

void ParseLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength, LanguageEntryFn entry, void* context) {
  parse::ScanLanguageEntries(bytes, size, maxLength, kLanguageXOffset, entry, context);
}

namespace {

int32_t LoadFile(const LanguageRules& rules, int32_t kind, const char* name, int32_t language, int32_t target,
                 int32_t scratchArray, int32_t largestId) {
  if (kind < LanguageControls || kind > LanguageShortTexts || !name) return 0;
  if (kind != LanguageControls && (target == scratchArray || largestId < 0 || largestId >= INT32_MAX)) return 0;
  // The scratch slot may hold an older array: a file of zero bytes leaves it alone.
  FreeArray(scratchArray);
  if (!LoadResourceIntoArray("RAWTEXT", name, scratchArray)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(GetArrayPointer(scratchArray));
  const size_t size = bytes ? size_t(gArrayByteSize[scratchArray]) : 0;

  if (kind == LanguageControls) {
    const LastEntries last =
        parse::LastLanguageEntries(bytes, size, MaxTextLength(kind), kLanguageXOffset, size_t(kControlCount));
    ApplyControlTexts(rules, last);
    FreeArray(scratchArray);
    if (target >= 0) {
      const int32_t width = language == kLanguageGerman ? rules.germanTabWidth : 120;
      SetControlPosition(target, GetControlPosition(target, 0), GetControlPosition(target, 1), width,
                         GetControlPosition(target, 3));
    }
    return 1;
  }

  const int32_t rowBytes = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  const LastEntries last =
      parse::LastLanguageEntries(bytes, size, MaxTextLength(kind), kLanguageXOffset, size_t(largestId) + 1);
  if (AllocArray(target, largestId + 1, rowBytes, 1, 1)) {
    FillArray(target, 0);
    ApplyTable(rules, kind, last, target);
  }
  FreeArray(scratchArray);
  return 1;
}

}  // namespace

LanguageRules SevenLanguageRules(int32_t cpuControl, int32_t keepTextControl) {
  return LanguageRules{kLanguageCount, 128, cpuControl, keepTextControl, 240};
}

const char* LanguageFileName(const LanguageRules& rules, int32_t kind, int32_t language) {
  if (kind < LanguageControls || kind > LanguageShortTexts) return nullptr;
  if (language < 0 || language >= rules.languageCount || language >= kLanguageCount) language = kLanguageEnglish;
  return kLanguageFileNames[language][kind];
}

int32_t LoadLanguageFile(int32_t kind, const char* name, int32_t language, int32_t target, int32_t scratchArray,
                         int32_t largestId) {
  return LoadFile(TwoLanguageRules(), kind, name, language, target, scratchArray, largestId);
}

int32_t LoadLanguageTexts(const LanguageRules& rules, int32_t language, int32_t longArray, int32_t shortArray,
                          int32_t scratchArray, int32_t widthControl, int32_t largestLongId, int32_t largestShortId) {
  // The files of a language without its own fall back to English; the shell
  // still hears the language chosen.
  LoadFile(rules, LanguageControls, LanguageFileName(rules, LanguageControls, language), language, widthControl,
           scratchArray, 0);
#if !VM_PLUGIN_BUILD
  SetShellControlTexts(language);
#endif
  LoadFile(rules, LanguageLongTexts, LanguageFileName(rules, LanguageLongTexts, language), language, longArray,
           scratchArray, largestLongId);
  if (shortArray >= 0)
    LoadFile(rules, LanguageShortTexts, LanguageFileName(rules, LanguageShortTexts, language), language, shortArray,
             scratchArray, largestShortId);
  return 1;
}

int32_t LoadLanguageTexts(int32_t language, int32_t longArray, int32_t shortArray, int32_t scratchArray,
                          int32_t widthControl, int32_t largestLongId, int32_t largestShortId) {
  return LoadLanguageTexts(TwoLanguageRules(), language, longArray, shortArray, scratchArray, widthControl,
                           largestLongId, largestShortId);
}

int32_t FormatFitsArguments(const char* text, const char* conversions) {
  if (!text) return 0;
  if (!conversions) conversions = "";
  size_t next = 0;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    // Widths of more than three digits are refused: output of that size is no text.
    int width = 0, precision = 0;
    while (*p >= '0' && *p <= '9') ++p, ++width;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p, ++precision;
    }
    if (width > 3 || precision > 3 || *p == 0) return 0;
    char kind;
    if (std::strchr("diuxXoc", *p)) kind = 'd';
    else if (*p == 's') kind = 's';
    else if (std::strchr("feEgG", *p)) kind = 'f';
    else return 0;  // %n, '*', length modifiers, %p and the unknown
    if (conversions[next] != kind) return 0;
    ++next;
  }
  return 1;
}

const char* GetCheckedFormat(int32_t slot, int32_t row, const char* conversions, const char* builtIn) {
  if (!GetArrayPointer(slot) || row < 0 || row >= GetArrayDim(slot, 0)) return builtIn;
  const char* text = GetArrayString(slot, row);
  if (!text[0] || !FormatFitsArguments(text, conversions)) return builtIn;
  return text;
}

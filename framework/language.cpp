// Language files. Only "id:text" is recognised, so translators' comments and
// instructions can stand anywhere. Texts are data: they are stored and shown
// as they are and never used as a printf format unless their conversions are
// checked first (FormatFitsArguments).
#include "framework/Language.h"
#include "framework/Framework.h"
#include "framework/Threads.h"

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

#include <cstring>
#include <vector>

namespace {

const char* FileName(int32_t kind, int32_t language) {
  static const char* const kNames[2][3] = {
      {"ENGLISHCONTROLS.TXT", "ENGLISHTEXT.TXT", "ENGLISHTEXT2.TXT"},
      {"GERMANCONTROLS.TXT", "GERMANTEXT.TXT", "GERMANTEXT2.TXT"},
  };
  return kNames[language == kLanguageGerman ? 1 : 0][kind];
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
struct LastEntries {
  std::vector<const char*> text;
  std::vector<size_t> length;
  explicit LastEntries(size_t ids) : text(ids, nullptr), length(ids, 0) {}
};

void KeepLast(void* context, int32_t id, const char* text, size_t length) {
  auto* last = static_cast<LastEntries*>(context);
  if (id < 0 || size_t(id) >= last->text.size()) return;
  last->text[size_t(id)] = text;
  last->length[size_t(id)] = length;
}

// The entry's text as a C string; backslashes become line feeds when asked.
void EntryText(const char* text, size_t length, bool backslashBreaks, char* out) {
  size_t n = 0;
  for (; n < length && text[n]; ++n) out[n] = backslashBreaks && text[n] == '\\' ? '\n' : text[n];
  out[n] = 0;
}

void ApplyControlTexts(const LastEntries& last) {
  char text[1024];
  for (int32_t id = 0; id < kControlCount; ++id) {
    if (!last.text[size_t(id)]) continue;
    EntryText(last.text[size_t(id)], last.length[size_t(id)], true, text);
    if (GetControlClass(id) == ClassTab) {
      const int32_t sheet = GetControlValue(id);
      SetControlText(id, text);
      SetControlValue(id, sheet);
    } else {
      SetControlText(id, text);
    }
    if (id == 219) {
      const int32_t cpus = GetCpuCount();
      SetControlTextF(id, "%s (%d CPU%s)", text, cpus, cpus > 1 ? "s" : "");
    }
  }
}

void ApplyTable(int32_t kind, const LastEntries& last, int32_t table) {
  char text[kLongTextRowBytes];
  for (size_t id = 0; id < last.text.size(); ++id) {
    if (!last.text[id]) continue;
    const bool breaks = kind == LanguageShortTexts || id >= 257;
    EntryText(last.text[id], last.length[id], breaks, text);
    SetArrayString(table, int32_t(id), text);
  }
}

}  // namespace

void ParseLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength, LanguageEntryFn entry, void* context) {
  if (!bytes || !entry) return;
  static const int32_t kPlace[4] = {1, 10, 100, 0};
  size_t lineEnd = 0;  // the line break (or end) at or after the current colon
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != ':') continue;
    int32_t id = 0;
    bool numbered = false;
    for (size_t d = 1; d <= 4 && d <= i; ++d) {
      const uint8_t c = bytes[i - d];
      if (c == '\r' || c == '\n') break;
      if (c >= '0' && c <= '9') {
        numbered = true;
        id += (c - '0') * kPlace[d - 1];
      } else if (c == 'x') {
        id += kLanguageXOffset;
      }
    }
    if (!numbered) continue;
    if (lineEnd <= i) {
      lineEnd = i + 1;
      while (lineEnd < size && bytes[lineEnd] != '\r' && bytes[lineEnd] != '\n') ++lineEnd;
    }
    size_t length = lineEnd - (i + 1);
    if (length > maxLength) length = maxLength;
    entry(context, id, reinterpret_cast<const char*>(bytes + i + 1), length);
  }
}

int32_t LoadLanguageFile(int32_t kind, const char* name, int32_t language, int32_t target, int32_t scratchArray,
                         int32_t largestId) {
  if (kind < LanguageControls || kind > LanguageShortTexts || !name) return 0;
  if (kind != LanguageControls && (target == scratchArray || largestId < 0 || largestId >= INT32_MAX)) return 0;
  // The scratch slot may hold an older array: a file of zero bytes leaves it alone.
  FreeArray(scratchArray);
  if (!LoadResourceIntoArray("RAWTEXT", name, scratchArray)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(GetArrayPointer(scratchArray));
  const size_t size = bytes ? size_t(gArrayByteSize[scratchArray]) : 0;

  if (kind == LanguageControls) {
    LastEntries last{size_t(kControlCount)};
    ParseLanguageEntries(bytes, size, MaxTextLength(kind), KeepLast, &last);
    ApplyControlTexts(last);
    FreeArray(scratchArray);
    if (target >= 0) {
      const int32_t width = language == kLanguageGerman ? (kControlCount == 400 ? 128 : 134) : 120;
      SetControlPosition(target, GetControlPosition(target, 0), GetControlPosition(target, 1), width,
                         GetControlPosition(target, 3));
    }
    return 1;
  }

  const int32_t rowBytes = kind == LanguageLongTexts ? kLongTextRowBytes : kShortTextRowBytes;
  LastEntries last{size_t(largestId) + 1};
  ParseLanguageEntries(bytes, size, MaxTextLength(kind), KeepLast, &last);
  if (AllocArray(target, largestId + 1, rowBytes, 1, 1)) {
    FillArray(target, 0);
    ApplyTable(kind, last, target);
  }
  FreeArray(scratchArray);
  return 1;
}

int32_t LoadLanguageTexts(int32_t language, int32_t longArray, int32_t shortArray, int32_t scratchArray,
                          int32_t widthControl, int32_t largestLongId, int32_t largestShortId) {
  LoadLanguageFile(LanguageControls, FileName(LanguageControls, language), language, widthControl, scratchArray, 0);
#if !VM_PLUGIN_BUILD
  SetShellControlTexts(language);
#endif
  LoadLanguageFile(LanguageLongTexts, FileName(LanguageLongTexts, language), language, longArray, scratchArray,
                   largestLongId);
  if (shortArray >= 0)
    LoadLanguageFile(LanguageShortTexts, FileName(LanguageShortTexts, language), language, shortArray, scratchArray,
                     largestShortId);
  return 1;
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

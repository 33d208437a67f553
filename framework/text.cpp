// Text expansion: named and numeric entities and "!" escapes, into one static
// buffer; and the framework's message boxes, which all pass through one function.
#include "framework/Framework.h"
#include "framework/NamedEntities.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLongestEntityName = 8;

// Writes into the expansion buffer while places remain; the walk over the
// input goes on either way.
struct Output {
  char* at;
  int free;
  void Put(char ch) {
    if (free > 0) {
      *at++ = ch;
      --free;
    }
  }
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(s[i]);
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void PutNumber(int32_t v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int(v));
    Put(digits);
  }
};

const NamedEntity* FindEntity(const char* name, size_t length) {
  size_t lo = 0, hi = kNamedEntityCount;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const char* candidate = kNamedEntities[mid].name;
    int cmp = std::strncmp(candidate, name, length);
    if (cmp == 0 && candidate[length] != 0) cmp = 1;  // candidate is longer
    if (cmp == 0) return &kNamedEntities[mid];
    if (cmp < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A numeric entity starting at the '&' of "&#"; answers the characters it
// takes and its byte, or 0 when it does not count.
size_t NumericEntity(const char* s, unsigned char* byte) {
  const char* p = s + 2;
  const bool hex = *p == 'x' || *p == 'X';
  if (hex) ++p;
  int value = 0, digits = 0;
  for (;; ++p) {
    const int d = hex ? HexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + d;
    ++digits;
    if (value > 255) return 0;
  }
  // A zero byte would end the text here; such an entity stays as written.
  if (digits == 0 || *p != ';' || value == 0) return 0;
  *byte = (value == 127 || value == 129) ? 129 : (unsigned char)value;
  return size_t(p + 1 - s);
}

int CurrentYear() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wYear;
}

}  // namespace

const char* GetTitleWithoutEllipsis(const char* title) {
  static char shortTitle[512];
  size_t length = title ? std::strlen(title) : 0;
  if (length >= 3 && std::strcmp(title + length - 3, "...") == 0) length -= 3;
  if (length > 511) length = 511;
  if (length) std::memcpy(shortTitle, title, length);
  shortTitle[length] = 0;
  return shortTitle;
}

const char* ExpandText(const char* text) {
  static char buffer[kExpandBufferSize];
  Output out{buffer, kExpandBufferSize - 1};
  const FilterContext& c = gContext;
  for (const char* s = text ? text : ""; *s;) {
    if (*s == '!') {
      const char* insert = nullptr;
      bool known = true;
      switch (s[1]) {
        case '!': insert = "!"; break;
        case 'A': insert = c.filterTexts[0]; break;
        case 'C': insert = c.filterTexts[1]; break;
        case 'T': insert = c.filterTexts[2]; break;
        case 't': insert = GetTitleWithoutEllipsis(c.filterTexts[2]); break;
        case 'F': insert = c.filterTexts[3]; break;
        case 'c': insert = c.filterTexts[4]; break;
        case 'D': insert = c.filterTexts[5]; break;
        case 'O': insert = c.filterTexts[6]; break;
        case 'U': insert = c.filterTexts[7]; break;
        case 'V': insert = c.filterTexts[8]; break;
        case 'f': insert = c.filterTexts[9]; break;
        case 'M': insert = c.filterTexts[10]; break;
        case 'H': insert = c.filterTexts[11]; break;
        case 'a': {
          ParameterBlock* p = gParams;
          insert = p ? p->escapeText : "";
          break;
        }
        case 'Y': out.PutNumber(CurrentYear()); break;
        case 'w': out.PutNumber(c.imageWidth); break;
        case 'h': out.PutNumber(c.imageHeight); break;
        case 'm': out.PutNumber(c.imageMode); break;
        case 'z': out.PutNumber(c.zValue); break;
        default: known = false; break;
      }
      if (!known) {
        out.Put('!');
        ++s;
        continue;
      }
      // Texts kept in fixed fields may lack their terminator; never read past them.
      if (insert) out.Put(insert, strnlen(insert, 256));
      s += 2;
      continue;
    }
    if (*s == '&') {
      if (s[1] == '#') {
        unsigned char byte;
        if (const size_t used = NumericEntity(s, &byte)) {
          out.Put(char(byte));
          s += used;
          continue;
        }
        out.Put('&');
        ++s;
        continue;
      }
      if (s[1] == '&') {
        out.Put('&');
        s += 2;
        continue;
      }
      // Names are short: look for the ';' only as far as the longest could reach.
      size_t length = 0;
      while (length <= kLongestEntityName && s[1 + length] && s[1 + length] != ';') ++length;
      if (length > 0 && s[1 + length] == ';') {
        if (const NamedEntity* e = FindEntity(s + 1, length)) {
          out.Put(e->replacement, size_t(e->length));
          s += length + 2;
          continue;
        }
      }
      out.Put('&');
      ++s;
      continue;
    }
    out.Put(*s++);
  }
  *out.at = 0;
  return buffer;
}

static MessageBoxHook gMessageBoxHook = nullptr;

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook previous = gMessageBoxHook;
  gMessageBoxHook = hook;
  return previous;
}

int ShowFrameworkMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  if (gMessageBoxHook) return gMessageBoxHook(owner, text, caption, flags);
  return MessageBoxA(owner, text, caption, flags);
}

// Formats into 1024 bytes (cut to 1023 characters), expands and shows the box
// task-modal, over the filter dialog while it is shown.
static int ShowFormattedBox(UINT flags, const char* caption, const char* format, va_list args) {
  char formatted[1024];
  std::vsnprintf(formatted, sizeof formatted, format ? format : "", args);
  formatted[sizeof formatted - 1] = 0;
  HWND owner = gContext.dialogShown ? gContext.dialogWindow : nullptr;
  return ShowFrameworkMessageBox(owner, ExpandText(formatted), caption, flags | MB_TASKMODAL);
}

// The title as a caption, cut to its field in case it lacks a terminator.
static const char* TitleCaption(char (&caption)[256]) {
  std::memcpy(caption, gContext.filterTexts[kFilterTextTitle], sizeof caption);
  caption[sizeof caption - 1] = 0;
  return caption;
}

void ShowErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowFormattedBox(MB_ICONSTOP | MB_OK, "Error", format, args);
  va_end(args);
}

void ShowInfoBox(const char* format, ...) {
  char caption[256];
  va_list args;
  va_start(args, format);
  ShowFormattedBox(MB_ICONINFORMATION | MB_OK, TitleCaption(caption), format, args);
  va_end(args);
}

int ShowQuestionBox(const char* format, ...) {
  char caption[256];
  va_list args;
  va_start(args, format);
  const int answer = ShowFormattedBox(MB_ICONQUESTION | MB_YESNO, TitleCaption(caption), format, args);
  va_end(args);
  return answer;
}

int ShowMessageBoxEx(UINT flags, const char* caption, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = ShowFormattedBox(flags, caption, format, args);
  va_end(args);
  return answer;
}

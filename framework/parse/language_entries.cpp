/*
 * Scans for colons and reads each entry's id backwards from its colon, so entries are found
 * anywhere in a line. LastLanguageEntries runs the same scan with KeepLast as its sink, and its
 * views point into the caller's bytes, which must outlive them.
 */
#include "framework/parse/LanguageEntries.h"

namespace parse {

void ScanLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength, int32_t xOffset,
                         LanguageEntrySink entry, void* context) {
  if (!bytes || !entry) return;
  // Indexed by distance from the colon; a digit in fourth place adds nothing. With xOffset 1000,
  // "x12:" gives 2 + 10 + 1000 = 1012.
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
        id += xOffset;
      }
    }
    if (!numbered) continue;
    // The line end is searched once per line and reused for later colons. A colon inside a text
    // can start another entry: "5:a7:b" yields 5 with "a7:b" and 7 with "b".
    if (lineEnd <= i) {
      lineEnd = i + 1;
      while (lineEnd < size && bytes[lineEnd] != '\r' && bytes[lineEnd] != '\n') ++lineEnd;
    }
    size_t length = lineEnd - (i + 1);
    if (length > maxLength) length = maxLength;
    entry(context, id, reinterpret_cast<const char*>(bytes + i + 1), length);
  }
}

namespace {
void KeepLast(void* context, int32_t id, const char* text, size_t length) {
  auto* last = static_cast<std::vector<std::string_view>*>(context);
  if (id < 0 || size_t(id) >= last->size()) return;
  (*last)[size_t(id)] = std::string_view(text, length);
}
}  // namespace

std::vector<std::string_view> LastLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength,
                                                  int32_t xOffset, size_t idCount) {
  std::vector<std::string_view> last(idCount);
  ScanLanguageEntries(bytes, size, maxLength, xOffset, KeepLast, &last);
  return last;
}

std::string LanguageEntryText(std::string_view text, bool backslashBreaks) {
  std::string out;
  for (size_t n = 0; n < text.size() && text[n]; ++n) out += backslashBreaks && text[n] == '\\' ? '\n' : text[n];
  return out;
}

}  // namespace parse

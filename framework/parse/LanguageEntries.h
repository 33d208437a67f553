// Language text files as bytes: "id:text" entries, one a line, anywhere among
// translators' comments. Portable: the caller loads the bytes and applies the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parse {

// Calls entry(id, text, length) for every entry, in file order: the up to four
// characters before a colon give the id (digits by place, each "x" adds
// xOffset); text runs to the line's end, cut to maxLength characters, and is
// not terminated.
typedef void (*LanguageEntrySink)(void* context, int32_t id, const char* text, size_t length);
void ScanLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength, int32_t xOffset,
                         LanguageEntrySink entry, void* context);

// The last entry of every id below idCount (a later entry of an id replaces an
// earlier one); an id without one has no data.
std::vector<std::string_view> LastLanguageEntries(const uint8_t* bytes, size_t size, size_t maxLength,
                                                  int32_t xOffset, size_t idCount);

// An entry's text as shown: up to its first zero byte, backslashes as line
// feeds when asked.
std::string LanguageEntryText(std::string_view text, bool backslashBreaks);

}  // namespace parse

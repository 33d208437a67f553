// Lines of a text held in memory, CR LF or LF, and the whole-line decimal
// numbers of the settings files. Portable: no system call, no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace parse {

class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  // The next line without its line end; false at the end of the text.
  bool Next(std::string& line);
  // A decimal number filling the next line (blanks around it allowed); false
  // leaves the target alone (the line is used up either way).
  bool Number(int32_t* out);
  void Skip(int n);

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// An optional sign and decimal digits filling the line, blanks and tabs
// around them allowed, within 32 bits; false leaves out alone.
bool ParseWholeNumber(std::string_view line, int32_t* out);

}  // namespace parse

/*
 * Walks a text line by line and reads whole numbers strictly. Number and Skip both move through
 * Next, so Number uses up its line even when that holds no number. ParseWholeNumber writes its
 * result only when the whole line, blanks around it aside, is one 32-bit number.
 */
#include "framework/parse/TextLines.h"

namespace parse {

bool TextLines::Next(std::string& line) {
  if (at_ >= text_.size()) return false;
  size_t end = text_.find('\n', at_);
  if (end == std::string_view::npos) end = text_.size();
  line.assign(text_.substr(at_, end - at_));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Steps over the newline, so a text that ends in one gives no extra empty line.
  at_ = end + 1;
  return true;
}

bool TextLines::Number(int32_t* out) {
  std::string line;
  if (!Next(line)) return false;
  return ParseWholeNumber(line, out);
}

void TextLines::Skip(int n) {
  std::string line;
  for (int i = 0; i < n; ++i) Next(line);
}

bool ParseWholeNumber(std::string_view line, int32_t* out) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  int64_t v = 0;
  size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    v = v * 10 + (line[i] - '0');
    // Lets 2147483648 through for the sake of -2147483648, and stops long digit runs before v can
    // overflow.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (digits == 0 || i != line.size()) return false;
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = int32_t(v);
  return true;
}

}  // namespace parse

/*
 * Turns preset text into a TrpFile and back, one item per line. The lines carry no labels, so
 * position alone gives a number its meaning, and ParseTrp and FormatTrp must keep the same order.
 * The parser draws each line from one cursor and stops at the first error.
 */
#include "products/tonarch/parse/TrFiles.h"

#include "framework/parse/TextLines.h"

namespace trparse {

namespace {

// Uses up one line. A missing line is kShort; a line that is there but holds no number, even an
// empty one, is kBadNumber.
TrpError NextNumber(parse::TextLines& lines, int32_t* out) {
  std::string line;
  if (!lines.Next(line)) return TrpError::kShort;
  return parse::ParseWholeNumber(line, out) ? TrpError::kNone : TrpError::kBadNumber;
}

void Put(std::string& out, int32_t v) {
  out += std::to_string(v);
  out += '\n';
}

// "Tonarch" and a version digit: the version is not compared, but another
// product's file (another control table) is refused.
bool IsOwnHeader(std::string_view line) {
  constexpr std::string_view kProduct = "Tonarch";
  // The strict > makes sure a character follows the name before it is indexed. "Tonarch2.5"
  // passes, "Tonarch" does not.
  return line.size() > kProduct.size() && line.substr(0, kProduct.size()) == kProduct &&
         line[kProduct.size()] >= '0' && line[kProduct.size()] <= '9';
}

}  // namespace

const char* TrpErrorText(TrpError e) {
  switch (e) {
    case TrpError::kNone: return "no error";
    case TrpError::kEmpty: return "the file is empty";
    case TrpError::kHeader: return "the file is not a Tonarch preset";
    case TrpError::kShort: return "the file ends before its last value";
    case TrpError::kBadNumber: return "a value line holds no whole 32-bit number";
    case TrpError::kBadSetIndex: return "the current preview set is not 0, 1 or 2";
    case TrpError::kLongText: return "the Own Defaults line is too long";
  }
  return "unknown error";
}

// The length test must come first: size() - 4 would wrap on a shorter path and substr would throw.
bool IsSettingsPath(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".ini"; }

TrpError ParseTrp(std::string_view text, bool settingsFile, TrpFile* out) {
  if (!out) return TrpError::kEmpty;
  // Filled locally and moved to *out only at the end, so an early return leaves the caller's data
  // untouched.
  TrpFile f;
  parse::TextLines lines(text);
  std::string first;
  if (!lines.Next(first)) return TrpError::kEmpty;
  if (!IsOwnHeader(first)) return TrpError::kHeader;
  TrpError e;
  if ((e = NextNumber(lines, &f.setCount)) != TrpError::kNone) return e;
  if ((e = NextNumber(lines, &f.setIndex)) != TrpError::kNone) return e;
  if (f.setIndex < 0 || f.setIndex >= kTrpSets) return TrpError::kBadSetIndex;
  f.sets = settingsFile ? kTrpSets : 1;
  for (int32_t s = 0; s < f.sets; ++s)
    for (int32_t r = 0; r < kTrpRows; ++r)
      if ((e = NextNumber(lines, &f.values[s][r])) != TrpError::kNone) return e;
  std::string last;
  if (lines.Next(last)) {
    // 254 bytes pass, 255 are refused.
    if (last.size() > kTrpOwnDefaultsMax) return TrpError::kLongText;
    f.ownDefaults = last;
  }
  *out = std::move(f);
  return TrpError::kNone;
}

std::string FormatTrp(const int32_t* const sets[kTrpSets], int32_t currentSet, bool settingsFile,
                      std::string_view ownDefaults) {
  // Done before anything is written, so the index line and the rows chosen below agree.
  if (currentSet < 0 || currentSet >= kTrpSets) currentSet = 0;
  std::string out = kTrpHeader;
  out += '\n';
  Put(out, settingsFile ? kTrpSets : 1);
  Put(out, currentSet);
  for (int32_t s = 0; s < kTrpSets; ++s) {
    if (!settingsFile && s != currentSet) continue;
    // A null set still yields 257 lines of 0, which keeps later lines in place.
    for (int32_t r = 0; r < kTrpRows; ++r) Put(out, sets[s] ? sets[s][r] : 0);
  }
  const size_t cut = ownDefaults.find_first_of("\r\n");
  // Cutting to 254 bytes keeps the line within what ParseTrp accepts.
  out += ownDefaults.substr(0, cut == std::string_view::npos ? ownDefaults.size() : cut).substr(0, kTrpOwnDefaultsMax);
  out += '\n';
  return out;
}

}  // namespace trparse

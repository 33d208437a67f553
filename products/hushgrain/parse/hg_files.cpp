/*
 * Reads and writes two texts that hold one value per line, and strips forbidden characters from
 * file names. Both parsers collect their values in a local struct and hand it over only when it is
 * complete; the four dialog sizes are the exception and take effect one by one. ParseHgp returns
 * the reason for a refusal, while ParseHgDialogIni sets hasBlock on success. Meaning depends on
 * line position alone, so each formatter must write the same order its parser reads.
 */
#include "products/hushgrain/parse/HgFiles.h"

#include "framework/parse/TextLines.h"

#include <algorithm>

namespace hgparse {

namespace {

// Uses up one line even when it holds no number. A missing line gives kShort, an unreadable one
// kBadNumber.
HgpError NextNumber(parse::TextLines& lines, int32_t* out) {
  std::string line;
  if (!lines.Next(line)) return HgpError::kShort;
  return parse::ParseWholeNumber(line, out) ? HgpError::kNone : HgpError::kBadNumber;
}

void Put(std::string& out, int32_t v) {
  out += std::to_string(v);
  out += '\n';
}

// A line break inside the path would push every later value down a line when the text is read
// back.
std::string OneLine(std::string_view s) {
  const size_t cut = s.find_first_of("\r\n");
  return std::string(cut == std::string_view::npos ? s : s.substr(0, cut));
}

// "Hushgrain" followed by a version: the header is not compared beyond the
// product, but another product's file (another control table) is refused.
bool IsOwnHeader(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  constexpr std::string_view kProduct = "Hushgrain";
  // The length test comes first because it also covers the index of the character after the
  // product: "Hushgrain1.0" passes, a bare "Hushgrain" does not.
  return line.size() > kProduct.size() && line.substr(0, kProduct.size()) == kProduct &&
         line[kProduct.size()] >= '0' && line[kProduct.size()] <= '9';
}

}  // namespace

const char* HgpErrorText(HgpError e) {
  switch (e) {
    case HgpError::kNone: return "no error";
    case HgpError::kEmpty: return "the file is empty";
    case HgpError::kHeader: return "the file is not a Hushgrain preset";
    case HgpError::kShort: return "the file ends before its last value";
    case HgpError::kBadNumber: return "a value line holds no whole 32-bit number";
    case HgpError::kBadSetCount: return "the number of preview sets is not one the file can hold";
    case HgpError::kBadSetIndex: return "the current preview set is not 0, 1 or 2";
  }
  return "unknown error";
}

// The size test must come first: for a shorter path size() - 4 would wrap and substr would throw.
// The comparison respects case, so ".INI" is not a settings path.
bool IsSettingsPath(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".ini"; }

HgpError ParseHgp(std::string_view text, bool settingsFile, HgpFile* out) {
  // Filled locally so that out stays untouched on every refusal.
  HgpFile f;
  parse::TextLines lines(text);
  std::string first;
  if (!lines.Next(first)) return HgpError::kEmpty;
  if (!IsOwnHeader(first)) return HgpError::kHeader;
  HgpError e;
  if ((e = NextNumber(lines, &f.setCount)) != HgpError::kNone) return e;
  // The settings file must say exactly 3; a preset may say 1 to 3, though only one row is read
  // from it.
  if (settingsFile ? f.setCount != kHgpSets : (f.setCount < 1 || f.setCount > kHgpSets)) return HgpError::kBadSetCount;
  if ((e = NextNumber(lines, &f.setIndex)) != HgpError::kNone) return e;
  // A preset's index is handed on as read, without a range check, so a caller must not use it as
  // an array index unchecked.
  if (settingsFile && (f.setIndex < 0 || f.setIndex >= kHgpSets)) return HgpError::kBadSetIndex;
  f.rows = settingsFile ? kHgpSets : 1;
  // A preset needs 3 + 200 lines and the settings file 3 + 600; lines after that are ignored.
  for (int32_t r = 0; r < f.rows; ++r)
    for (int32_t i = 0; i < kHgpControls; ++i)
      if ((e = NextNumber(lines, &f.values[r][i])) != HgpError::kNone) return e;
  *out = f;
  return HgpError::kNone;
}

std::string FormatHgp(const int32_t* const rows[kHgpSets], int32_t currentSet, bool settingsFile) {
  // The index also picks the row of a preset, so it is brought into 0..2 first; 7 becomes 2. A
  // preset of set 2 then has count 1, index 2 and the values of rows[2], which ParseHgp puts in
  // values[0].
  currentSet = std::clamp(currentSet, 0, kHgpSets - 1);
  std::string out = std::string(kHgpHeader) + "\n";
  Put(out, settingsFile ? kHgpSets : 1);
  Put(out, currentSet);
  for (int32_t r = 0; r < kHgpSets; ++r) {
    if (!settingsFile && r != currentSet) continue;
    for (int32_t i = 0; i < kHgpControls; ++i) Put(out, rows[r][i]);
  }
  return out;
}

// The order is header, four sizes, tool, path, two limits, four unused numbers and 56 controls, 69
// lines in all. Sizes already read stay applied when a later line fails.
void ParseHgDialogIni(std::string_view text, HgDialogIni* out) {
  parse::TextLines lines(text);
  std::string line;
  if (!lines.Next(line)) return;  // the header's content is not checked
  int32_t* sizes[4] = {&out->width, &out->height, &out->restoredWidth, &out->restoredHeight};
  for (int32_t* s : sizes) {
    if (!lines.Next(line)) return;
    int32_t v;
    if (parse::ParseWholeNumber(line, &v)) *s = v;
  }
  HgDialogIni block;
  if (NextNumber(lines, &block.tool) != HgpError::kNone || block.tool < 0 || block.tool > 4) return;
  // FormatHgDialogIni writes neither case: it puts "None" for an empty path and cuts a long one to
  // 511 bytes.
  if (!lines.Next(line) || line.empty() || line.size() > kHgOwnDefaultsMax) return;
  block.ownDefaults = line == "None" ? std::string() : line;
  if (NextNumber(lines, &block.limitWidth) != HgpError::kNone) return;
  if (NextNumber(lines, &block.limitHeight) != HgpError::kNone) return;
  // A limit needs a positive size; anything else means none.
  if (block.limitWidth <= 0 || block.limitHeight <= 0) block.limitWidth = block.limitHeight = 0;
  for (int i = 0; i < 4; ++i) {
    // The values are dropped, but each line must still hold a number; the formatter writes 0 in
    // these places.
    int32_t unused;
    if (NextNumber(lines, &unused) != HgpError::kNone) return;
  }
  for (int32_t& v : block.control)
    if (NextNumber(lines, &v) != HgpError::kNone) return;
  // The sizes went straight to out and block still has zeros there, so they must be carried over
  // before block replaces out.
  block.width = out->width, block.height = out->height;
  block.restoredWidth = out->restoredWidth, block.restoredHeight = out->restoredHeight;
  block.hasBlock = true;
  *out = std::move(block);
}

std::string FormatHgDialogIni(const HgDialogIni& ini) {
  std::string out = std::string(kHgpHeader) + "\n";
  Put(out, ini.width), Put(out, ini.height), Put(out, ini.restoredWidth), Put(out, ini.restoredHeight);
  Put(out, ini.tool);
  const std::string path = OneLine(ini.ownDefaults).substr(0, kHgOwnDefaultsMax);
  out += path.empty() ? std::string("None") : path;
  out += '\n';
  // Both or neither, as in the parser: a limit of 800 by 0 is written as 0 and 0.
  const bool limit = ini.limitWidth > 0 && ini.limitHeight > 0;
  Put(out, limit ? ini.limitWidth : 0), Put(out, limit ? ini.limitHeight : 0);
  for (int i = 0; i < 4; ++i) Put(out, 0);
  for (int32_t v : ini.control) Put(out, v);
  return out;
}

void CleanFileName(std::string& text) {
  // remove_if only moves the kept characters to the front; erase then cuts off the leftover tail.
  // "a/b:c" becomes "abc", and a text of nothing but such characters becomes empty.
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos; }),
             text.end());
}

}  // namespace hgparse

/*
 * Turns settings texts into values and back, without touching files or controls. The parsers take
 * one line at a time and the formatters write the same order of lines, so a change to one side
 * needs the same change to the other. ParseKfp fills a local result and hands it over only on
 * success; ParseKfDialogIni keeps the sizes it has read but holds back the control block until it
 * is complete.
 */
#include "products/keenforge/shared/files/KfFiles.h"

#include "framework/parse/TextLines.h"

namespace kfparse {

namespace {

// The next line as a whole number: kShort at the end of the text, kBadNumber
// for a line that is not one.
KfpError NextNumber(parse::TextLines& lines, int32_t* out) {
  std::string line;
  if (!lines.Next(line)) return KfpError::kShort;
  return parse::ParseWholeNumber(line, out) ? KfpError::kNone : KfpError::kBadNumber;
}

// Cuts at the first CR or LF, since a line break inside a header or text would add a line and
// shift those after it.
std::string OneLine(std::string_view s) {
  const size_t cut = s.find_first_of("\r\n");
  return std::string(cut == std::string_view::npos ? s : s.substr(0, cut));
}

void Put(std::string& out, int32_t v) {
  out += std::to_string(v);
  out += '\n';
}

}  // namespace

const char* KfpErrorText(KfpError e) {
  switch (e) {
    case KfpError::kNone: return "no error";
    case KfpError::kEmpty: return "the file is empty";
    case KfpError::kShort: return "the file ends before its last value";
    case KfpError::kBadNumber: return "a value line holds no whole 32-bit number";
    case KfpError::kBadSetCount: return "the number of preview sets is not one the file can hold";
    case KfpError::kBadSetIndex: return "the current preview set is not 0, 1 or 2";
  }
  return "unknown error";
}

bool ParseCloakMarker(std::string_view text, int32_t* value) {
  parse::TextLines lines(text);
  return NextNumber(lines, value) == KfpError::kNone;
}

std::string FormatCloakMarker(int32_t value) { return std::to_string(value) + "\n"; }

bool IsSettingsPath(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".ini"; }

KfpError ParseKfp(std::string_view text, bool settingsFile, KfpFile* out) {
  KfpFile f;
  parse::TextLines lines(text);
  std::string first;
  if (!lines.Next(first)) return KfpError::kEmpty;
  // Any first line but the current header selects the version-1 form, so there is no error for a
  // wrong header. Such a file is refused unless 119 number lines follow: the ignored one and 118
  // values.
  f.version1 = first != kKfpHeader;
  KfpError e;
  if (f.version1) {
    // Line 2 is read and ignored; then controls 0..117 of the current set.
    int32_t ignored = 0;
    if ((e = NextNumber(lines, &ignored)) != KfpError::kNone) return e;
    f.rows = 1, f.valueCount = kKfpV1Controls;
    for (int32_t i = 0; i < kKfpV1Controls; ++i)
      if ((e = NextNumber(lines, &f.values[0][i])) != KfpError::kNone) return e;
    *out = std::move(f);
    return KfpError::kNone;
  }
  if ((e = NextNumber(lines, &f.setCount)) != KfpError::kNone) return e;
  // A settings file must say 3. A preset may say 1 to 3, yet one row is read from it.
  if (settingsFile ? f.setCount != kKfpSets : (f.setCount < 1 || f.setCount > kKfpSets)) return KfpError::kBadSetCount;
  if ((e = NextNumber(lines, &f.setIndex)) != KfpError::kNone) return e;
  // Checked for the settings file alone, whose index selects the row to apply;
  // KeenforgeReadPresetFile puts a preset into the set that is current instead.
  if (settingsFile && (f.setIndex < 0 || f.setIndex >= kKfpSets)) return KfpError::kBadSetIndex;
  f.rows = settingsFile ? kKfpSets : 1;
  f.valueCount = kKfpControls;
  for (int32_t r = 0; r < f.rows; ++r)
    for (int32_t i = 0; i < kKfpControls; ++i)
      if ((e = NextNumber(lines, &f.values[r][i])) != KfpError::kNone) return e;
  if (settingsFile) {
    std::string line;
    // A missing last line is no error: hasText stays false.
    if (lines.Next(line)) {
      f.hasText = true;
      f.text = line.substr(0, kKfpTextMax);
    }
  }
  *out = std::move(f);
  return KfpError::kNone;
}

std::string FormatKfp(const int32_t* const rows[kKfpSets], int32_t currentSet, bool settingsFile,
                      std::string_view text) {
  // An index out of range counts as 0, so a preset still gets exactly one row. A preset text has
  // 244 lines (3 + 240 + 1), a settings text 724 (3 + 720 + 1).
  if (currentSet < 0 || currentSet >= kKfpSets) currentSet = 0;
  std::string out = std::string(kKfpHeader) + "\n";
  Put(out, settingsFile ? kKfpSets : 1);
  Put(out, currentSet);
  for (int32_t r = 0; r < kKfpSets; ++r) {
    if (!settingsFile && r != currentSet) continue;
    for (int32_t i = 0; i < kKfpControls; ++i) Put(out, rows[r][i]);
  }
  out += OneLine(text);
  out += '\n';
  return out;
}

void ParseKfDialogIni(std::string_view text, bool fullForm, KfDialogIni* out) {
  parse::TextLines lines(text);
  std::string line;
  if (!lines.Next(line)) return;  // the header's content is not checked
  int32_t* sizes[4] = {&out->width, &out->height, &out->restoredWidth, &out->restoredHeight};
  for (int32_t* s : sizes) {
    // Sizes read before the text ends are kept; the remaining ones stay at the caller's defaults.
    if (!lines.Next(line)) return;
    int32_t v;
    if (parse::ParseWholeNumber(line, &v)) *s = v;
  }
  if (!fullForm) return;
  // Collected in locals first, so a block that stops at its 50th value leaves out's tool and
  // controls untouched.
  int32_t tool = 0, values[kKfDialogControls];
  if (NextNumber(lines, &tool) != KfpError::kNone) return;
  for (int32_t& v : values)
    if (NextNumber(lines, &v) != KfpError::kNone) return;
  out->hasBlock = true;
  // A tool outside 0..2, such as 7, becomes 0 and does not discard the block.
  out->tool = tool >= 0 && tool <= 2 ? tool : 0;
  for (int32_t i = 0; i < kKfDialogControls; ++i) out->control[i] = values[i];
}

std::string FormatKfDialogIni(std::string_view header, int32_t width, int32_t height, int32_t restoredWidth,
                              int32_t restoredHeight, bool fullForm, int32_t tool,
                              const int32_t control[kKfDialogControls]) {
  std::string out = OneLine(header) + "\n";
  Put(out, width), Put(out, height), Put(out, restoredWidth), Put(out, restoredHeight);
  if (fullForm) {
    Put(out, tool);
    for (int32_t i = 0; i < kKfDialogControls; ++i) Put(out, control[i]);
  }
  return out;
}

}  // namespace kfparse

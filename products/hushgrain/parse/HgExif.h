// Hushgrain's reader of the EXIF block a host hands over (a TIFF structure:
// byte-order mark, IFD 0's offset, IFD chain, the Exif and interoperability
// sub-directories) and the rules that turn the camera facts into a preset:
// the camera class, the ISO band and the names. Portable: bytes in, values out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hgparse {

constexpr uint16_t kTagMake = 271, kTagModel = 272, kTagIso = 34855;
constexpr uint16_t kTagExifIfd = 34665, kTagInteropIfd = 40965;

// Finds tag in IFD 0 and the chain after it, then in the Exif sub-directory,
// then in the interoperability directory, and copies its value into out
// (outSize bytes): a BYTE as one byte, a SHORT or LONG as a 32-bit number in
// the machine's order (when outSize holds 4 bytes), text as at most
// outSize - 1 characters without a terminator (the caller's zeroed buffer ends
// it). Returns the entry's count (at most INT32_MAX); 0 when the tag is
// missing or anything in the block is out of place: a position past its end,
// a directory reached twice, an unknown byte-order mark.
int32_t FindExifTag(const uint8_t* block, size_t blockSize, void* out, int32_t outSize, uint16_t tag);

// Camera facts from a block: make and model (trailing blanks removed, at most
// 254 characters) and the ISO's low 16 bits (0 = not recorded). With prefix,
// the make's first word leads the model unless the model begins with it.
struct CameraFacts {
  std::string make, model;
  uint16_t iso = 0;
};
CameraFacts ReadCameraFacts(const uint8_t* block, size_t blockSize, bool prefix);

enum class CameraClass { kDslr, kCompact, kMobile };
// DSLR when the model holds one of the DSLR strings; else Mobile by the
// make or the model; else Compact (case-sensitive substrings).
CameraClass ClassifyCamera(std::string_view make, std::string_view model);
// The ISO a class's preset is named after.
int32_t IsoBand(CameraClass c, int32_t iso);
// "DSLR - ISO %d", "Compact - ISO %d", "Mobile - ISO %d" filled with the band.
std::string BuiltInPresetName(CameraClass c, int32_t iso);
// The name Save proposes: the model without forbidden characters, " - ISO ",
// the ISO (0 proposes 100).
std::string ProposedPresetName(std::string_view model, int32_t iso);
// An own preset's list text matches when, in lower case, it holds the model
// and "iso <n>" (ISO 0 counts as 100).
bool OwnPresetMatches(std::string_view itemText, std::string_view model, int32_t iso);

void CutAtFirstBlank(std::string& text);
void TrimTrailingBlanks(std::string& text);
void LowerCaseAscii(std::string& text);

}  // namespace hgparse

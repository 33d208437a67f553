// The shell's file dialogs (open images, save an image, open a mask image),
// the camera RAW test by extension, and brush masks loaded from and saved to
// image files.
#include "host/standalone/ShellFiles.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Text.h"
#include "host/standalone/ShellImages.h"

#include <commdlg.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a dialog mode into a filter list, shows the open or save dialog, and settles which of four
// save formats a name stands for. The formats are numbered from 1 in the order of kSaveEntries,
// and that one number serves as filter index, as the result of SaveFilterForName and as the value
// stored in gSaveFormat. A brush mask takes its path from the same dialog; its pixels are read
// into a scratch slot, reduced to one byte per pixel, fitted to the opened image and handed to the
// brush-mask array.
constexpr const char* kRawPatterns =
    "*.crw;*.cr2;*.cr3;*.dng;*.nef;*.raw;*.raf;*.x3f;*.orf;*.srf;*.mrw;*.dcr;*.bay;*.pef;*.sr2;*.arw;*.kdc;*.mef;"
    "*.3fr;*.k25;*.erf;*.cam;*.cs1;*.dc2;*.dcs;*.fff;*.mdc;*.mos;*.nrw;*.ptx;*.pxn;*.rdc;*.rw2;*.rwl;*.iiq;*.mwf;"
    "*.srw;*.bmq;*.cine;*.ia;*.hdr;*.kc2;*.pxn";

// IsRawFile compares these with a lowercased extension, so an entry must be in lower case and keep
// its dot. The dialog's patterns are a separate list, so a new format has to be added to both.
constexpr const char* kRawExtensions[] = {
    ".crw", ".cr2", ".dng", ".nef", ".raw", ".raf", ".x3f", ".orf", ".srf", ".mrw", ".dcr",
    ".bay", ".pef", ".sr2", ".arw", ".kdc", ".mef", ".3fr", ".k25", ".erf", ".cam", ".cs1",
    ".dc2", ".dcs", ".fff", ".mdc", ".mos", ".nrw", ".ptx", ".ptn", ".rdc", ".rw2", ".rwl",
    ".iiq", ".cr3", ".mwf", ".srw", ".bmq", ".cine", ".ia", ".hdr", ".kc2", ".pxn"};

// The text field is a shell text number, patterns is the dialog's semicolon list, and extension is
// what ReplaceExtension writes, dot included.
struct SaveEntry {
  int32_t text;
  const char* patterns;
  const char* extension;
};
// The order is fixed: filter index minus 1 picks the row, so index 2 is TIFF. SaveFilterForName
// returns the same positions as literals and must change along with the rows.
constexpr SaveEntry kSaveEntries[] = {
    {47, "*.jpg;*.jpeg", ".jpg"}, {54, "*.tif;*.tiff", ".tif"}, {51, "*.png", ".png"}, {52, "*.psd", ".psd"}};

// An entry is two zero-terminated strings back to back. The zeros are appended as single
// characters, because appending a C string stops before its terminator.
void AddFilter(std::string& f, const std::string& description, const char* patterns) {
  f += description;
  f += '\0';
  f += patterns;
  f += '\0';
}

// A description with its patterns in brackets, as the lists show them.
std::string Described(int32_t text, const char* patterns) {
  return std::string(GetShellText(text)) + " (" + patterns + ")";
}

void AddSaveEntries(std::string& f) {
  for (const SaveEntry& e : kSaveEntries) AddFilter(f, Described(e.text, e.patterns), e.patterns);
}

// Gives the text from the last dot on, or an empty string for null or a path without a dot:
// Photo.JPG gives .jpg. The cast to unsigned char matters because tolower is undefined for
// negative char values.
std::string LowerExtension(const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  std::string ext = dot ? dot : "";
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// openFolder: the first string up to and including its last backslash.
void RememberOpenFolder(const char* buffer) {
  char folder[kShellPathSize] = {};
  const char* slash = std::strrchr(buffer, '\\');
  const size_t n = slash ? size_t(slash - buffer) + 1 : std::strlen(buffer);
  // Keeps room for an added backslash and the terminator; a folder that does not fit leaves the
  // remembered one as it was.
  if (n + 2 > sizeof folder) return;
  std::memcpy(folder, buffer, n);
  if (n == 0 || folder[n - 1] != '\\') folder[n] = '\\';
  // Copies the whole zeroed array, so no tail of a longer earlier folder remains. The openFolder
  // field must hold at least kShellPathSize bytes.
  std::memcpy(gShellSettings.openFolder, folder, sizeof folder);
}

}  // namespace

// Mode 1 lists the save formats, mode 3 puts one combined entry in front of them, and any other
// mode gives the full list for opening.
std::string BuildImageFilter(int32_t mode) {
  std::string f;
  if (mode == 1) {
    AddSaveEntries(f);
  } else if (mode == 3) {
    AddFilter(f, GetShellText(44), "*.jpg;*.jpeg;*.png;*.psd;*.tif;*.tiff");
    AddSaveEntries(f);
  } else {
    // The joined pattern string is a temporary that lives until the end of this statement, which
    // is enough because AddFilter copies it.
    AddFilter(f, GetShellText(44),
              (std::string("*.bmp;*.psd;*.jpg;*.jpeg;*.png;*.pcx;*.tif;*.tiff;*.wmf;*.emf;*.amf;*.tga;*.pcd;") +
               kRawPatterns)
                  .c_str());
    AddFilter(f, Described(45, "*.bmp"), "*.bmp");
    AddFilter(f, GetShellText(46), kRawPatterns);
    AddFilter(f, Described(47, "*.jpg;*.jpeg"), "*.jpg;*.jpeg");
    AddFilter(f, Described(48, "*.wmf;*.emf;*.amf"), "*.wmf;*.emf;*.amf");
    AddFilter(f, Described(49, "*.pcd"), "*.pcd");
    AddFilter(f, Described(50, "*.pcx"), "*.pcx");
    AddFilter(f, Described(51, "*.png"), "*.png");
    AddFilter(f, Described(52, "*.psd"), "*.psd");
    AddFilter(f, Described(53, "*.tga"), "*.tga");
    AddFilter(f, Described(54, "*.tif;*.tiff"), "*.tif;*.tiff");
  }
  // The common dialogs read pairs until they meet an empty string, so one more zero must follow
  // the last pair.
  f += '\0';
  return f;
}

// A missing or unknown extension falls back to 1, so the result is always a valid row number for
// kSaveEntries.
int32_t SaveFilterForName(const char* name) {
  const std::string ext = LowerExtension(name);
  if (ext == ".jpg" || ext == ".jpeg") return 1;
  if (ext == ".tif" || ext == ".tiff") return 2;
  if (ext == ".png") return 3;
  if (ext == ".psd") return 4;
  return 1;
}

int32_t ReplaceExtension(char* buffer, int32_t size, int32_t filter) {
  if (!buffer || size < 1 || filter < 1 || filter > 4) return 0;
  const char* extension = kSaveEntries[filter - 1].extension;
  char* dot = std::strrchr(buffer, '.');
  char* slash = std::strrchr(buffer, '\\');
  // A dot counts only after the last backslash. With filter 3, C:\v1.2\shot becomes
  // C:\v1.2\shot.png, while shot.bmp becomes shot.png.
  const size_t stem = dot && (!slash || dot > slash) ? size_t(dot - buffer) : std::strlen(buffer);
  // The added 1 is the terminator. A result that does not fit gives 0 before the buffer is
  // touched.
  if (stem + std::strlen(extension) + 1 > size_t(size)) return 0;
  std::strcpy(buffer + stem, extension);
  return 1;
}

int32_t ChooseSaveName(char* buffer, int32_t size, int32_t filter) {
  if (!buffer || size < 1) return 0;
  // A name typed with a save format's extension keeps it and decides the format.
  const std::string ext = LowerExtension(buffer);
  const char* slash = std::strrchr(buffer, '\\');
  const char* dot = std::strrchr(buffer, '.');
  const bool named = dot && (!slash || dot > slash) &&
                     (ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff" || ext == ".png" || ext == ".psd");
  if (named) return SaveFilterForName(buffer);
  // Any other extension is replaced: photo.bmp with filter 3 becomes photo.png and the answer is
  // 3. A 0 means the name did not fit or the filter was out of range.
  return ReplaceExtension(buffer, size, filter) ? filter : 0;
}

// The test goes by name alone and does not open the file; a null path gives an empty extension and
// so 0.
int32_t IsRawFile(const char* path) {
  const std::string ext = LowerExtension(path);
  if (ext.empty()) return 0;
  for (const char* raw : kRawExtensions)
    if (ext == raw) return 1;
  return 0;
}

int32_t ShowImageFileDialog(int32_t mode, char* buffer, int32_t size, int32_t* saveFormat) {
  if (!buffer || size < 2) return 0;
  const std::string filter = BuildImageFilter(mode);
  const uint32_t common = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (mode == 1) {
    // Preselects the format of the suggested name, so photo.tif starts the dialog on entry 2.
    uint32_t index = uint32_t(SaveFilterForName(buffer));
    int32_t format = 0;
    for (;;) {
      if (ShowSaveFileDialog(common | OFN_OVERWRITEPROMPT, buffer, uint32_t(size), nullptr, nullptr, nullptr, 0,
                             filter.c_str(), nullptr, 0, &index, nullptr, GetShellText(56), nullptr, nullptr) != 0)
        return 0;
      if (index < 1 || index > 4) index = 1;
      char typed[1024] = {};
      // ChooseSaveName edits the buffer in place, so the name as typed is kept for the comparison
      // below.
      std::snprintf(typed, sizeof typed, "%s", buffer);
      format = ChooseSaveName(buffer, size, int32_t(index));
      if (!format) return 0;
      // The dialog asked about the name as typed; a name the extension changed
      // is asked about here, before anything is written over it.
      if (std::strcmp(typed, buffer) == 0 || GetFileAttributesA(buffer) == INVALID_FILE_ATTRIBUTES) break;
      if (ShowMessageBoxEx(MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL, GetShellMessage(19), GetShellMessage(18),
                           buffer) == IDYES)
        break;
      // After a No the dialog comes back with the changed name still in the buffer and its format
      // preselected.
      index = uint32_t(format);
    }
    if (saveFormat) *saveFormat = format;
    gSaveFormat = format;
    // The format is stored before this dialog runs, so saveFormat and gSaveFormat are set even
    // when the answer is 0 and the save is called off.
    return RunBatchDialog(1) ? 1 : 0;
  }
  const uint32_t flags = common | OFN_FILEMUSTEXIST | (mode == 0 ? OFN_ALLOWMULTISELECT : 0);
  uint32_t index = 1;
  const int32_t answer = ShowOpenFileDialog(flags, buffer, uint32_t(size), nullptr, nullptr, nullptr, 0,
                                            filter.c_str(), nullptr, 0, &index,
                                            gShellSettings.openFolder[0] ? gShellSettings.openFolder : nullptr,
                                            GetShellText(55), nullptr, nullptr);
  buffer[size - 1] = 0;
  if (buffer[0]) RememberOpenFolder(buffer);
  return answer == 0 ? 1 : 0;
}

namespace {

// One 8-bit plane of the slot's first channel (16-bit samples by their high byte).
bool MakeSingleBytePlane(int32_t slot) {
  if (!gArrayData[slot]) return false;
  const int32_t planes = gArrayPlanes[slot], bytes = gArrayElementBytes[slot];
  if (planes == 1 && bytes == 1) return true;
  if (bytes != 1 && bytes != 2) return false;
  const int32_t w = gArrayXSize[slot], h = gArrayYSize[slot];
  // The two scratch slots stand in for each other, so the output never lands in the slot being
  // read.
  const int32_t scratch = kArrayPaintScratchEnlarged == slot ? kArrayPaintScratch8 : kArrayPaintScratchEnlarged;
  if (!AllocArray(scratch, w, h, 1, 1)) return false;
  auto* out = static_cast<uint8_t*>(gArrayData[scratch]);
  for (int64_t i = 0, n = int64_t(w) * h; i < n; ++i) {
    // Samples are interleaved: with three planes, pixel 5 starts at sample 15.
    const int64_t at = i * planes;
    out[i] = bytes == 1 ? static_cast<const uint8_t*>(gArrayData[slot])[at]
                        : uint8_t(static_cast<const uint16_t*>(gArrayData[slot])[at] >> 8);
  }
  // After the swap the caller's slot number holds the new plane, and scratch holds the old pixels
  // to be freed.
  SwapArrays(slot, scratch);
  FreeArray(scratch);
  return true;
}

}  // namespace

int32_t LoadBrushMask() {
  // Checked before the dialog, so nobody picks a file that could not be used. LoadBrushMaskFile
  // checks again because it can be called directly.
  const int32_t maskArray = ProductBindings[kBindBrushMask];
  if (maskArray < 0 || !gArrayData[kArrayFullSource]) return 0;
  char path[kShellPathSize] = {};
  if (!ShowImageFileDialog(3, path, sizeof path, nullptr)) return 0;
  return LoadBrushMaskFile(path);
}

int32_t LoadBrushMaskFile(const char* path) {
  const int32_t maskArray = ProductBindings[kBindBrushMask];
  if (maskArray < 0 || !gArrayData[kArrayFullSource] || !path) return 0;
  const int32_t w = gArrayXSize[kArrayFullSource], h = gArrayYSize[kArrayFullSource];
  int32_t slot = kArrayPaintScratch8;
  bool read = ReadImagePixels(slot, path, 1) && MakeSingleBytePlane(slot);
  if (read && (gArrayXSize[slot] != w || gArrayYSize[slot] != h)) {
    const int32_t resized = ResizeArrayImage(slot, kArrayPaintScratchEnlarged, w, h, 17);
    FreeArray(slot);
    // The variable follows the pixels to the other scratch slot, so the failure branch and the
    // hand-over below act on the right one.
    slot = kArrayPaintScratchEnlarged;
    read = resized != 0;
  }
  if (!read) {
    // A file that is no readable image leaves the brush mask as it was, and says so.
    FreeArray(slot);
    if (ShellLanguage() != 0) ShowErrorBox("Die Pinselmaske kann nicht aus dieser Datei gelesen werden:\n%s", path);
    else ShowErrorBox("The brush mask could not be read from this file:\n%s", path);
    return 0;
  }
  auto* block = static_cast<uint8_t*>(gArrayData[slot]);
  gArrayData[slot] = nullptr;  // the block moves to the brush-mask array
  FreeArray(slot);
  SetBrushMaskBlock(block, w, h);
  return 1;
}

int32_t SaveBrushMask() {
  const int32_t maskArray = ProductBindings[kBindBrushMask];
  if (maskArray < 0 || !gArrayData[maskArray]) {
    if (ShellLanguage() != 0) ShowErrorBox("Bitte erstellen Sie zuerst eine Pinselmaske.");
    else ShowErrorBox("Please create a brush mask first.");
    return 0;
  }
  char path[kShellPathSize] = {};
  int32_t format = 1;
  if (!ShowImageFileDialog(1, path, sizeof path, &format)) return 0;
  WriteImageFile(maskArray, path, format, format == kSaveTiff ? 0 : 100, 1, 1);
  return 1;
}

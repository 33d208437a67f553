// The project's own filter host: loads a plug-in module, reads its property
// list and terminology, and drives its selectors over an image, serving
// advanceState, the buffer, handle, property and descriptor suites and
// displayPixels. Used by the filterhost program and by the plug-in tests.
#pragma once

#include "host/plugin/FilterHostRecord.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An image as the host keeps it: interleaved samples, 8-bit or 16-bit
// (16-bit samples run 0..32768 as the host interface has them).
struct HostImage {
  int32_t width = 0, height = 0, planes = 3;
  bool sixteen = false;
  // The colour model as the host names its 8-bit mode: 3 RGB, 1 grey, 4 CMYK,
  // 9 Lab (the 16-bit modes are 11, 10, 13 and 12).
  int32_t mode = 3;
  std::vector<uint16_t> samples;  // width * height * planes
  uint16_t& At(int32_t x, int32_t y, int32_t c) { return samples[(size_t(y) * width + x) * planes + c]; }
  uint16_t At(int32_t x, int32_t y, int32_t c) const { return samples[(size_t(y) * width + x) * planes + c]; }
};

// BMP (24 or 32-bit, uncompressed), PPM (P6) or PGM (P5, grey), maxval up to
// 65535, or the planar form of CMYK and Lab images ("PLANAR\n" then
// "width height planes maxval\n", then each plane's samples in turn, 16-bit
// samples little-endian); errors in *error.
bool ReadHostImage(const std::string& path, HostImage* image, std::string* error);
// By the extension: .bmp writes 24-bit (16-bit images reduced), .pgm grey,
// .planar the planar form, else PPM (16-bit with maxval 65535).
bool WriteHostImage(const std::string& path, const HostImage& image, std::string* error);
// The host's image mode of an image (1, 3, 4, 9 or 10 .. 13).
int32_t HostImageMode(const HostImage& image);

// One value of a script descriptor.
struct DescriptorItem {
  OSType key = 0;
  OSType type = 0;  // 'long' or 'TEXT'
  int32_t integer = 0;
  std::string text;
};
// Text form of a recorded descriptor, one item a line: "KEY long VALUE" or "KEY TEXT chars".
std::string FormatDescriptor(const std::vector<DescriptorItem>& items);
bool ParseDescriptor(const std::string& text, std::vector<DescriptorItem>* items, std::string* error);

// One property of the module's PiPL.
struct PiplProperty {
  OSType vendor = 0, key = 0;
  int32_t id = 0;
  std::vector<uint8_t> data;  // as stored, padding included
};
struct Pipl {
  int16_t version = 0;
  int32_t kind = 0;
  std::vector<PiplProperty> properties;
  const PiplProperty* Find(const char* key) const;
};
struct AeteParameter {
  std::string name;
  OSType key = 0, type = 0;
  std::string description;
  int16_t flags = 0;
};
struct Aete {
  int16_t resourceVersion = 0;
  uint8_t major = 0, minor = 0;
  int16_t language = 0, script = 0;
  std::string suiteName, suiteDescription;
  OSType suiteId = 0;
  int16_t level = 0, suiteVersion = 0;
  std::string eventName, eventDescription;
  OSType eventClass = 0, eventId = 0, replyType = 0, directType = 0;
  std::string replyDescription, directDescription;
  uint16_t replyFlags = 0, directFlags = 0;
  std::vector<AeteParameter> parameters;
  int16_t classes = -1, comparisons = -1, enumerations = -1;
};
// Parse the raw resources; false with a reason on anything malformed.
bool ParsePipl(const std::vector<uint8_t>& raw, Pipl* pipl, std::string* error);
bool ParseAete(const std::vector<uint8_t>& raw, Aete* aete, std::string* error);
std::string OSTypeText(OSType t);
// The PiPL and aete of a module file, read without running its code.
bool ReadModuleResources(HMODULE module, Pipl* pipl, Aete* aete, std::string* error);
bool ReadPluginResources(const std::string& path, Pipl* pipl, Aete* aete, std::string* error);

struct HostOptions {
  bool sixteenBit = false;
  bool bigDocument = true;      // offer 32-bit coordinates
  bool advanceState = true;
  bool bufferSuite = true, handleSuite = true, propertySuite = true, descriptorSuite = true;
  bool displayPixels = true;
  bool hiDpi = false;
  bool plipGiven = false;  // answer the simple property 'plip' with plip (else refuse it)
  intptr_t plip = 0;
  bool showDialog = false;      // Parameters first: the plug-in shows its dialog
  int32_t dialogOkAfterMs = 0;  // with the dialog: press OK (or Cancel) after this time; 0 waits for the user
  bool dialogCancel = false;
  // Shift held down (real keyboard input) from before the first call until the
  // plug-in's dialog shows or the run ends, as a user holds it choosing the filter.
  bool holdShift = false;
  // With the dialog: click this control once it shows and answer the colour
  // chooser it opens with pickColour; OK waits for that answer (-1: none).
  int32_t pickControl = -1;
  uint32_t pickColour = 0;
  int16_t playInfo = plugInDialogSilent;
  OSType hostSignature = MakeOSType('V', 'M', 'F', 'H');
  bool replay = false;
  std::vector<DescriptorItem> descriptor;  // what a replayed action carries
  int32_t abortAfterAdvances = -1;          // abortProc answers yes once that many advanceState calls were served
  // The host's own tiles, N x N pixels, in the record's tile fields (0: none
  // offered), as a host that keeps its image in small tiles says.
  int32_t tileSize = 0;
  int32_t boxAnswer = IDOK;                 // the button the box watcher presses in plug-in message boxes
  // The selection: one byte per image pixel (255 selected), empty for none.
  std::vector<uint8_t> mask;
  // The document title the 'titl' property answers (empty: not offered).
  std::string title;
  // The image's EXIF block (a TIFF structure) the 'EXIF' property answers (empty: not offered).
  std::string exif;
  // A host that skips Start and goes straight to Continue (tests of host misuse);
  // the Continue's answer stands as the run's answer.
  bool continueWithoutStart = false;
  // Last word on the record before Start (tests of bad records).
  std::function<void(FilterRecord&)> tamper;
};

struct AdvanceRequest {
  VRect in, out, mask;
  int32_t rate;
  int16_t inputPadding;
};

struct RunReport {
  int16_t parameters = 0, prepare = 0, start = 0, finish = 0;
  std::vector<int16_t> continues;
  std::vector<AdvanceRequest> advances;
  int32_t progressCalls = 0;
  int32_t displayPixelsCalls = 0;
  std::vector<std::string> boxes;  // "caption: text" of every box answered
  std::vector<DescriptorItem> recorded;
  bool descriptorWritten = false;
  int32_t buffersLeft = 0, handlesLeft = 0;  // host allocations the plug-in did not give back
  std::vector<std::string> log;
};

class FilterHost {
 public:
  FilterHost();
  ~FilterHost();
  FilterHost(const FilterHost&) = delete;
  FilterHost& operator=(const FilterHost&) = delete;

  bool Load(const std::string& path, std::string* error);
  void Unload();
  bool ReadResources(Pipl* pipl, Aete* aete, std::string* error) const;

  // One selector call as the host makes it (the record of the current run).
  int16_t Call(int16_t selector, void* record);
  // The whole run over image: Parameters (with the dialog), Prepare, Start,
  // Continue until the rectangles are empty, Finish. The filtered image
  // replaces *image only when Start ended with 0.
  RunReport Run(HostImage* image, const HostOptions& options);
  // The About box (answered by the box watcher).
  RunReport About();
  // One selector with the box watcher running (its answer in start).
  RunReport CallWithBoxes(int16_t selector, void* record);

  // What the host keeps between runs of one session.
  Handle ParametersHandle() const { return parameters_; }
  void SetParametersHandle(Handle h) { parameters_ = h; }
  intptr_t* DataSlot() { return &data_; }

 private:
  HMODULE module_ = nullptr;
  void* entry_ = nullptr;
  Handle parameters_ = nullptr;
  intptr_t data_ = 0;
};

// The standalone program's spine: its run and command line, the shell settings,
// the imaging-library binding, reading and writing images with their kept
// metadata, the load/render/save steps, Save As and the batch.
#pragma once

#include "host/standalone/ShellServices.h"
#include "host/plugin/FilterHostRecord.h"
#include "framework/Events.h"

#include <windows.h>
#include <cstdint>

// ---- product binding table: the product's controls and arrays the shell names ----
enum ProductBindingEntry : int32_t {
  kBindLanguage = 0,      // language selector: 1 German, else English
  kBindZoomList = 1,
  kBindBeforeOpen = 2,    // window that precedes the Open button
  kBindZoomFit = 3,       // zoom-list entry meaning "fit"
  kBindManualButton = 4,  // product button placed between Save As and Exit
  kBindSlotTabs = 5,      // selects the row of the stored-settings array
  kBindModeTarget = 6,    // gets a change event before an image opens in mode 3
  kBindMenuToolbar = 7,
  kBindStoredArray = 8,   // stored-settings array, kept per image
  kBindPanelTab = 9,      // page 1 navigator, page 3 image information
  kBindNavigator = 10,
  kBindNavigatorArray = 11,
  kBindBrushMask = 12,
  kBindProductMask = 13,
  kBindCount = 14
};
extern int32_t ProductBindings[kBindCount];
// Installs a product's table (the framework's own binding record follows it).
void SetProductBindings(const int32_t table[kBindCount]);

// ---- shell settings (HKEY_CURRENT_USER "Software\Velmora\Standalone") ----
constexpr const char* kShellRegistryKey = "Software\\Velmora\\Standalone";
constexpr int kRecentFileCount = 20;
struct ShellSettings {
  uint32_t batchFormat;  // 0 JPEG, 1 TIFF, 2 PNG, 3 PSD
  uint32_t batchQuality;
  uint32_t batchCodec;   // 0 none, 1 ZIP, 2 LZW
  uint32_t batch8bit;
  uint32_t batchSRGB;
  uint32_t batchNoMeta;
  char batchFolder[261];
  uint32_t batchUseSource;
  char batchSuffix[33];
  uint32_t batchNoEffect;
  uint32_t filterIndividual;
  uint32_t rawSizePreview;  // 0 full, 1 quarter, 2 embedded JPEG
  uint32_t rawSizeOutput;
  uint32_t rawLook;
  uint32_t rawWhiteBalance;
  uint32_t rawColorSpace;  // 0 sRGB, 1 Adobe RGB, 2 ProPhoto RGB
  uint32_t rawFourColor;
  uint32_t rawDontDisplay;
  uint32_t colorManagementOff;
  uint32_t colorMonitorProfile;
  uint32_t colorIntent;
  uint32_t colorBPC;
  char openFolder[261];
  char recent[kRecentFileCount][261];
};
extern ShellSettings gShellSettings;
void ResetShellSettings(ShellSettings& s);
// Reads the settings (a missing or mistyped value keeps its default) and creates
// the per-image tables for the listed files.
void ReadShellSettings();
// The ten batch values, written when dialog 129 is left with OK.
void WriteBatchSettings();

// ---- run and command line ----
constexpr int32_t kShellPathSize = 261;
// Splits a command line into the file list; returns the number of entries.
int32_t ParseCommandLine(const char* commandLine);
void FreeFileList();
// The whole run: host record, framework start, first image, dialog, teardown.
int32_t RunStandaloneSession();
// The program's entry: WinMain of every standalone program calls it.
int32_t ShellMain(HINSTANCE instance, const char* commandLine, const ProductEntryPoints* entries,
                  const int32_t bindings[kBindCount]);
// Fills the host record from array 95 after a load.
void FillHostFromImage();
extern HINSTANCE gShellInstance;
// The shell's host record for the run.
extern FilterRecord* gShellRecord;

// ---- the imaging-library binding ----
int32_t LoadImagingLibrary();
int32_t LoadRawLibrary();
void UnloadImageLibraries();
// The library's entry by name; null while not loaded or absent.
void* ImagingFunction(const char* name);

// ---- kept metadata of the image read last ----
struct KeptBlock {
  void* data;  // global memory block as the library hands it out
  uint32_t size;
  void* name;  // global block or null
};
struct KeptMetadata {
  KeptBlock profile, xmp, iptc, resources, exif;  // exif in the APP1 layout
  int32_t markersHeld;
  int32_t textsHeld;
};
extern KeptMetadata gKept;
struct ResolutionRecord {
  double x, y;
  uint32_t unit;
};
extern ResolutionRecord gResolution;
struct ProfileResource {
  const void* data;
  uint32_t size;
};
extern ProfileResource gBuiltinProfiles[3];  // sRGB, Adobe RGB, ProPhoto RGB
void LoadProfileResource(const char* name, ProfileResource* out);
int32_t IsBuiltinProfile(const void* data);
void FreeKeptProfile();
void FreeKeptXmp();
void FreeKeptIptc();
void FreeKeptResources();
void FreeKeptExif();
void FreeKeptXmpIptcResources();
void FreeKeptMetadata();
void ForgetJpegMarkers();
void ForgetPngTexts();
void AddExifHeader();
// RAW size in effect when the current image was read.
extern int32_t gRawSizeInUse;
// Set while an image is read and written for saving.
extern int32_t gOutputPass;

// Reads an image file into the array (8/16-bit RGB, or 8-bit grey on request).
int32_t ReadImageFile(int32_t array, const char* path, int32_t grey);
// The same read for a second image beside the open photo (a brush mask): the
// photo's kept metadata and resolution are left as they are.
int32_t ReadImagePixels(int32_t array, const char* path, int32_t grey);
int32_t ProcessExifBlock(void* source, const void* block, uint32_t blockSize, void** image, uint32_t* width,
                         uint32_t* height, uint32_t bitsPerPixel);
int32_t ReadIccProfile(void* source, int32_t fromResources);
void ResetExifOrientation(const char* path);

// ---- writing and sample conversions ----
enum SaveFormat : int32_t { kSaveFromPath = -1, kSaveJpeg = 1, kSaveTiff = 2, kSavePng = 3, kSavePsd = 4 };
// Writes the array through a temporary file renamed over the target once the
// write is complete; the writer's result, 0 when nothing was written.
int32_t WriteImageFile(int32_t array, const char* path, int32_t format, int32_t qualityOrCodec, int32_t toSrgb,
                       int32_t noMetadata);
// The format a path names for the write-back of handed-over files.
int32_t SaveFormatFromPath(const char* path);
// The path names an existing file with the read-only attribute.
bool IsReadOnlyFile(const char* path);
int32_t HalveArray16(int32_t array);
int32_t ExpandArray16(int32_t array);

// ---- steps, progress, Save As and batch ----
enum ImageStepMode : int32_t { kStepLoad = 1, kStepRenderSave = 2 };
int32_t RunImageStep(int32_t mode);
void RenderFullSize();
int32_t CloseProgressDialog();
int32_t PumpProgressMessages();
void ShowOutOfMemory();
// Sets the progress text (and the progress dialog's, when it exists).
void SetProgressText(const char* text);
const char* GetProgressText();
extern char gCurrentPath[kShellPathSize];
extern char gOutputPath[512];
extern int32_t gSaveFormat;
extern int32_t gShellBusy;
// Set when the last save step left its target alone because it is read-only
// (the user was told why).
extern int32_t gShellWriteRefused;
extern int32_t gRemainingSeconds;
// 1 German, else English.
int32_t ShellLanguage();

int32_t SaveImageAs();
void RunBatch();
// The batch result's path for a source: folder (or the source's own), title,
// suffix and the format's extension; false when it would not fit.
bool MakeBatchOutputPath(const char* source, const ShellSettings& s, char* out, size_t size);
// 1 OK, 0 Cancel. mode 0 batch, 1 save options.
int32_t RunBatchDialog(int32_t mode);
extern int32_t gBatchDialogMode;
extern HWND gBatchDialog;
// Valid batch suffix: none of \ / : * ? " < > |.
bool IsValidBatchSuffix(const char* suffix);

// ---- services of the image list, file dialogs and colour management ----
int32_t OpenImage(const char* path, int32_t progressArgument, int32_t showProgress, int32_t askRawOptions);
void CloseImage(int32_t index, int32_t reload);
void CreateImageTables(int32_t count);
void FreeImageTables();
void RestoreImageSettings(int32_t index);
int32_t IsRawFile(const char* path);
int32_t ShowImageFileDialog(int32_t mode, char* buffer, int32_t size, int32_t* saveFormat);
int32_t ConvertToWorkingSpaceWithSettings(void* input, void* output, int32_t pixelCount, int32_t bits);
int32_t IsImageProfileSrgb();
int32_t ShowRawOptions(int32_t rawOnly, int32_t force);
void UnloadLcms();

// The shell's texts (0..89) and messages (0..17) in the current language;
// "Not Available" beyond the tables.
const char* GetShellText(int32_t index);
const char* GetShellMessage(int32_t index);
void UpdateFormatControls(HWND dialog);
// Clock milliseconds at the start of the batch.
extern uint32_t gBatchStartTime;
// The batch's work after its dialog: every open image rendered with its own
// settings and written under its derived name, or (inPlace, the LR edition)
// back to its own path in the format its name calls for; answers the number
// of images that failed.
int32_t ProcessBatch(int32_t inPlace = 0);
// ProcessBatch at the fit zoom with the progress dialog, the failures told
// after; the shell's state is back to editing afterwards.
void ProcessListedImages(int32_t inPlace);

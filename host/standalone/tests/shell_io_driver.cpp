// Drives the shell's reading, writing and batch steps from the command line,
// so that the tests can check the files it writes with independent tools.
//   shell_io_driver convert IN OUT FORMAT [quality=N codec=N eightbit=1 srgb=1 nometa=1 mask=PATH]
//     (mask: a brush mask is read beside the open photo before it is saved)
//   shell_io_driver batch FOLDER|- SUFFIX FORMAT IN...   (FOLDER - : beside each source)
//   shell_io_driver libraries
// Prints one line per fact ("read 640 427 3 1", "write 1", "box <text>").
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "framework/Framework.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int PrintBox(HWND, const char* text, const char*, UINT) {
  std::printf("box ");
  for (const char* c = text; *c; ++c) std::putchar(*c == '\n' ? '|' : *c);
  std::printf("\n");
  return IDOK;
}

char gMaskPath[512] = {};

void ApplyOption(const char* option) {
  ShellSettings& s = gShellSettings;
  if (std::strncmp(option, "mask=", 5) == 0) {
    std::snprintf(gMaskPath, sizeof gMaskPath, "%s", option + 5);
    return;
  }
  unsigned v = 0;
  if (std::sscanf(option, "quality=%u", &v) == 1) s.batchQuality = v;
  else if (std::sscanf(option, "codec=%u", &v) == 1) s.batchCodec = v;
  else if (std::sscanf(option, "eightbit=%u", &v) == 1) s.batch8bit = v;
  else if (std::sscanf(option, "srgb=%u", &v) == 1) s.batchSRGB = v;
  else if (std::sscanf(option, "nometa=%u", &v) == 1) s.batchNoMeta = v;
}

void Setup() {
  static FilterRecord record{};
  static BigDocumentStruct big{};
  record.bigDocumentData = &big;
  gStuff = &record;
  gGlobals->stuff = &record;
  gShellRecord = &record;
  AllocParameterBlock();
  InitFrameworkGlobals();
  ImportHostRecord();
  ResetShellSettings(gShellSettings);
  gShellSettings.batchNoEffect = 1;
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
}

void PrintRead() {
  const int32_t a = kArrayFullSource;
  std::printf("read %d %d %d %d\n", gArrayXSize[a], gArrayYSize[a], gArrayPlanes[a], gArrayElementBytes[a]);
  std::printf("kept profile=%u xmp=%u iptc=%u resources=%u exif=%u markers=%d texts=%d\n", gKept.profile.size,
              gKept.xmp.size, gKept.iptc.size, gKept.resources.size, gKept.exif.size, gKept.markersHeld,
              gKept.textsHeld);
  std::printf("resolution %d %d\n", gShellRecord->imageHRes >> 16, gShellRecord->imageVRes >> 16);
}

int Convert(int argc, char** argv) {
  if (argc < 5) return 2;
  for (int i = 5; i < argc; ++i) ApplyOption(argv[i]);
  std::snprintf(gCurrentPath, sizeof gCurrentPath, "%s", argv[2]);
  const int32_t ok = RunImageStep(kStepLoad);
  std::printf("load %d\n", ok);
  if (!ok) return 1;
  PrintRead();
  if (gMaskPath[0]) {
    // The read the brush menu's Open item makes.
    std::printf("mask %d\n", ReadImagePixels(kArrayPaintScratch8, gMaskPath, 1));
    FreeArray(kArrayPaintScratch8);
    PrintRead();
  }
  std::snprintf(gOutputPath, sizeof gOutputPath, "%s", argv[3]);
  gSaveFormat = std::atoi(argv[4]);
  gOutputPass = 1;
  const int32_t written = RunImageStep(kStepRenderSave);
  std::printf("write %d\n", written ? 1 : 0);
  return written ? 0 : 1;
}

int Batch(int argc, char** argv) {
  if (argc < 6) return 2;
  ShellSettings& s = gShellSettings;
  if (std::strcmp(argv[2], "-") == 0) s.batchUseSource = 1;
  else std::snprintf(s.batchFolder, sizeof s.batchFolder, "%s", argv[2]);
  std::snprintf(s.batchSuffix, sizeof s.batchSuffix, "%s", argv[3]);
  s.batchFormat = uint32_t(std::atoi(argv[4]));
  const int32_t count = argc - 5;
  gImagePaths = static_cast<char(*)[kImagePathLength]>(std::calloc(size_t(count), kImagePathLength));
  for (int32_t i = 0; i < count; ++i) std::snprintf(gImagePaths[i], kImagePathLength, "%s", argv[5 + i]);
  gImageCount = count;
  gCurrentImage = 0;
  // The first image is open already, as in the program.
  std::snprintf(gCurrentPath, sizeof gCurrentPath, "%s", gImagePaths[0]);
  if (!RunImageStep(kStepLoad)) std::printf("first image not read\n");
  const int32_t failures = ProcessBatch();
  CloseProgressDialog();
  std::printf("failures %d\n", failures);
  for (int32_t i = 0; i < count; ++i) {
    char out[512];
    if (MakeBatchOutputPath(gImagePaths[i], s, out, sizeof out)) std::printf("output %s\n", out);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Unbuffered, so a run that ends early still shows how far it got.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  SetMessageBoxHook(PrintBox);
  Setup();
  if (argc < 2) return 2;
  int result = 2;
  if (std::strcmp(argv[1], "convert") == 0) result = Convert(argc, argv);
  else if (std::strcmp(argv[1], "batch") == 0) result = Batch(argc, argv);
  else if (std::strcmp(argv[1], "libraries") == 0) {
    std::printf("imaging %d\n", LoadImagingLibrary());
    std::printf("raw %d\n", LoadRawLibrary());
    result = 0;
  }
  UnloadImageLibraries();
  std::fflush(stdout);
  return result;
}

// Services and state of the standalone shell that the framework uses in the
// standalone build.
#pragma once

#include <windows.h>
#include <cstdint>

// The shell's batch run, read by the framework's progress report.
struct BatchState {
  int32_t running;
  uint32_t startTime;  // clock milliseconds
  int32_t fileNumber;  // from 1
  int32_t fileCount;
  int32_t stepNumber;
  int32_t stepsPerFile;
  HWND progressDialog;
  int32_t progressVisible;
};
extern BatchState gBatch;

// Shell progress dialog resource and its items.
constexpr int kShellProgressDialog = 104;
constexpr int kShellProgressText = 1001;
constexpr int kShellProgressBar = 1040;

constexpr int kImagePathLength = 261;
extern char (*gImagePaths)[kImagePathLength];  // one path per open image
extern int32_t gImageCount;
extern int32_t gCurrentImage;
extern int32_t gNewImageOpened;

// The shell's turn at every event before the product; nonzero: consumed.
int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force);
// 0 resets the elapsed-time start only; otherwise creates the progress dialog.
void ShowProgressDialog(int32_t show);
// Nonzero while the shell holds an opened image.
int32_t IsImageLoaded();

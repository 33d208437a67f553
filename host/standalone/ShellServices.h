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
constexpr int kShellProgressBar = 1039;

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

// ---- services of the filter dialog and its preview ----

// Per product build: the controls the shell and the framework look after (-1 none).
struct ProductBindingTable {
  int32_t zoomList;
  int32_t zoomListFitIndex;
  int32_t panelTab;
  int32_t zoomInButton;
  int32_t helpButton;
};
extern ProductBindingTable gProductBinding;

// Runs right after the product's BuildControls.
void CreateShellControls();
// Shows or hides the image-list panel by the number of open images.
void LayoutImageList();
// Draws an 8-bit array of 3 or 1 planes through the imaging library into the
// control (the preview: the dialog's preview area), centred; with a device
// context of the dialog's, at the control's place in it, else into the
// control's own. 1 drawn; 0 for an empty array, one larger than the control,
// or without the library.
int32_t DrawArrayImage(int32_t array, int32_t control, HDC dc);
// The monitor profile's description, or "No Profile"; out holds 256 characters.
void GetDisplayProfileDescription(char* out);

// What the framework calls of the standalone shell (standalone build): the
// batch's progress, the open images, the event hook, the shell's controls and
// image list, preview drawing, the thumbnails' array services and the shell's
// control texts. host/standalone/ defines all of it.
#pragma once

#include <windows.h>
#include <cstdint>

// ---- the batch and its progress dialog ----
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

// 0 resets the elapsed-time start only; otherwise creates the progress dialog.
void ShowProgressDialog(int32_t show);

// ---- the open images ----
constexpr int kImagePathLength = 261;
extern char (*gImagePaths)[kImagePathLength];  // one path per open image
extern int32_t gImageCount;
extern int32_t gCurrentImage;
extern int32_t gNewImageOpened;

// Nonzero while the shell holds an opened image.
int32_t IsImageLoaded();

// ---- events, controls and the image list ----
// The shell's turn at every event before the product; nonzero: consumed.
int32_t ShellEventHook(int32_t control, int32_t eventCode, int32_t previous, uint32_t message, uint32_t extra,
                       int32_t doAction, int32_t defaultResult, int32_t force);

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
// The dialog's file drop: the paths in the order they came.
void DropImageFiles(const char* const* paths, int32_t count);

// Sets the texts of the shell's controls for the language (1 German, else
// English); returns 1. The language loader calls it after the control texts.
int32_t SetShellControlTexts(int32_t language);

// ---- the preview and thumbnails ----
// Draws an 8-bit array of 3 or 1 planes through the imaging library into the
// control (the preview: the dialog's preview area), centred; with a device
// context of the dialog's, at the control's place in it, else into the
// control's own. 1 drawn; 0 for an empty array, one larger than the control,
// or without the library.
int32_t DrawArrayImage(int32_t array, int32_t control, HDC dc);
// The monitor profile's description, or "No Profile"; out holds 256 characters.
void GetDisplayProfileDescription(char* out);

// 2-byte source into the target's memory as bytes v >> 7 (255 from 32768); 1
// also for an empty source; 0 when the source is not 2-byte or a slot is empty.
int32_t ConvertArray16To8(int32_t source, int32_t target);
// Makes the target width x height with the source's planes and element size and
// resizes the source into it; 0 with the target freed on failure.
int32_t ResizeArrayImage(int32_t source, int32_t target, int32_t width, int32_t height, int32_t method);
// Colour-manages 8-bit RGB pixels for display; 0 when no colour library is available.
int32_t TransformForDisplay(uint8_t* pixels, uint8_t* target, int32_t pixelCount);
// The shell's setting: thumbnails are not transformed for display.
extern int32_t colorManagementOff;

// Save As, the batch over every open image, and dialog 129 that asks for the
// output format and, in batch mode, the folder and the name suffix.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellProduct.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/widgets/Navigator.h"
#include "framework/widgets/Histograms.h"
#include "host/standalone/ShellImageList.h"
#include "host/standalone/ShellImages.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Asks how images are to be written and then writes them, either the open photo under a new name
// or every open image in turn. The dialog and the batch share gShellSettings: the dialog fills it,
// and path building and the batch loop read it. Save As and the batch both set gOutputPath and
// gSaveFormat before they call RunImageStep. While they work they raise gOutputPass and lower
// gContext.dialogShown, and editing needs both put back. ProcessBatch leaves that to
// ProcessListedImages, and RunBatch then reopens the photo that was current, because the loop has
// replaced the source array.
int32_t gBatchDialogMode = 0;
// Set while dialog 129 is open and null otherwise; cleared both by the dialog procedure and after
// the modal call returns.
HWND gBatchDialog = nullptr;

namespace {

// Control ids of dialog 129, which must agree with its template. ShowItem and
// SetFolderControlsEnabled skip an id the dialog does not have.
enum BatchItem : int {
  kFormatGroup = 1018,
  kFormatLabel = 1001,
  kFormatList = 1003,
  kQualityLabel = 1002,
  kQualitySlider = 1010,
  kQualityEdit = 1013,
  kCodecList = 1014,
  kReduceBox = 1015,
  kSrgbBox = 1019,
  kNoMetaBox = 1021,
  kOutputGroup = 1020,
  kFolderLabel = 1007,
  kFolderEdit = 1006,
  kChooseButton = 1008,
  kUseSourceBox = 1028,
  kSuffixLabel = 1012,
  kSuffixEdit = 1004,
  kNoEffectBox = 1017,
  kRawOptionsButton = 1024,
};

// Indexed by batchFormat, so the order must stay JPEG, TIFF, PNG, PSD like the entries of the
// format list.
const char* const kExtensions[4] = {".jpg", ".tif", ".png", ".psd"};

// Hiding also disables, so a control that is not shown cannot be reached by its keyboard shortcut
// either.
void ShowItem(HWND d, int id, bool on) {
  HWND item = GetDlgItem(d, id);
  if (!item) return;
  ShowWindow(item, on ? SW_SHOW : SW_HIDE);
  EnableWindow(item, on);
}

// True for an open image with one byte per sample, where there is no depth to reduce; the save
// options then hide the 8-bit box.
bool OneByteImage() { return gArrayData[kArrayFullSource] && gArrayElementBytes[kArrayFullSource] == 1; }

void RecomputeGeometry() { UpdatePreviewGeometry(gGlobals, &gContext.zoom, gContext.zoom, nullptr); }

// The preview after array 95 changed: geometry, a fresh preview result, painted and rendered.
void ShowNewImage() {
  RecomputeGeometry();
  FreeArray(kArrayPreviewResult);
  if (gDialogWindow) {
    InvalidatePreview(gDialogWindow);
    PaintPreview(gGlobals, gDialogWindow, 0);
  }
  RefreshPreview();
}

// The folder label, edit and button change together: they are greyed while results go to each
// source's own folder.
void SetFolderControlsEnabled(HWND d, bool on) {
  for (int id : {int(kFolderLabel), int(kFolderEdit), int(kChooseButton)})
    if (HWND item = GetDlgItem(d, id)) EnableWindow(item, on);
}

// The start folder can only be selected once the browser reports that it is initialised. TRUE
// tells it that the value is a path string and not an item list; the string is ChooseFolder's
// local buffer, which outlives the modal call.
int CALLBACK BrowseFolderCallbackProc(HWND window, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, start);
  return 0;
}

void ChooseFolder(HWND d) {
  char start[MAX_PATH] = {};
  GetDlgItemTextA(d, kFolderEdit, start, sizeof start);
  BROWSEINFOA info{};
  info.hwndOwner = d;
  info.lpszTitle = GetShellMessage(1);
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseFolderCallbackProc;
  info.lParam = LPARAM(start);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
  if (!chosen) return;
  char folder[MAX_PATH + 2] = {};
  if (SHGetPathFromIDListA(chosen, folder)) {
    const size_t n = std::strlen(folder);
    if (n && folder[n - 1] != '\\') std::strcat(folder, "\\");
    SetDlgItemTextA(d, kFolderEdit, folder);
  }
  // The item list belongs to the caller and is released whether or not it could be turned into a
  // path.
  ILFree(chosen);
}

// Takes the dialog's values into the settings; false when the dialog must stay.
bool TakeOver(HWND d, bool ok) {
  ShellSettings& s = gShellSettings;
  const LRESULT format = SendDlgItemMessageA(d, kFormatList, CB_GETCURSEL, 0, 0);
  // Without a selection the list answers -1; the range test keeps the earlier format instead of
  // turning that into a huge unsigned number. The codec below is treated the same way.
  if (format >= 0 && format <= 3) s.batchFormat = uint32_t(format);
  s.batchQuality = uint32_t(SendDlgItemMessageA(d, kQualitySlider, TBM_GETPOS, 0, 0));
  if (s.batchQuality < 1 || s.batchQuality > 100) s.batchQuality = 100;
  const LRESULT codec = SendDlgItemMessageA(d, kCodecList, CB_GETCURSEL, 0, 0);
  if (codec >= 0 && codec <= 2) s.batchCodec = uint32_t(codec);
  s.batch8bit = IsDlgButtonChecked(d, kReduceBox) == BST_CHECKED;
  s.batchSRGB = IsDlgButtonChecked(d, kSrgbBox) == BST_CHECKED;
  s.batchNoMeta = IsDlgButtonChecked(d, kNoMetaBox) == BST_CHECKED;
  // The save options end here: their folder, suffix and source-folder controls are hidden, and
  // reading them would overwrite the batch's stored values.
  if (gBatchDialogMode != 0) return true;
  char folder[261] = {}, suffix[33] = {};
  GetDlgItemTextA(d, kFolderEdit, folder, sizeof folder);
  GetDlgItemTextA(d, kSuffixEdit, suffix, sizeof suffix);
  if (!IsValidBatchSuffix(suffix)) {
    ShowErrorBox("%s", GetShellMessage(2));
    return false;
  }
  // Copied only after the suffix has passed, so a refused suffix leaves the stored folder and
  // suffix untouched. Both buffers have exactly the size of their settings fields.
  std::memcpy(s.batchFolder, folder, sizeof folder);
  std::memcpy(s.batchSuffix, suffix, sizeof suffix);
  s.batchUseSource = IsDlgButtonChecked(d, kUseSourceBox) == BST_CHECKED;
  s.batchNoEffect = IsDlgButtonChecked(d, kNoEffectBox) == BST_CHECKED;
  if (ok && !s.batchUseSource) {
    const DWORD attributes = GetFileAttributesA(s.batchFolder);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it needs its own
    // test before the bit is looked at.
    if (!s.batchFolder[0] || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ShowErrorBox("%s", GetShellMessage(3));
      return false;
    }
  }
  return true;
}

void InitBatchDialog(HWND d) {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  gBatchDialog = d;
  ShellSettings& s = gShellSettings;
  const bool saveOptions = gBatchDialogMode != 0;
  SetWindowTextA(d, GetShellText(saveOptions ? 25 : 26));
  // Centred over the main dialog without becoming active behind it.
  RECT own, over;
  GetWindowRect(d, &own);
  if (gDialogWindow && IsWindowVisible(gDialogWindow)) GetWindowRect(gDialogWindow, &over);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  // Half the difference in size is added to the left and top edges: a dialog 400 wide over a
  // window 1000 wide starting at 100 is placed at 100 + 300 = 400.
  SetWindowPos(d, nullptr, over.left + ((over.right - over.left) - (own.right - own.left)) / 2,
               over.top + ((over.bottom - over.top) - (own.bottom - own.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Texts 28 to 31 are added in the order of batchFormat, because the index of the selected entry
  // is stored as the format.
  for (int i = 0; i < 4; ++i) SendDlgItemMessageA(d, kFormatList, CB_ADDSTRING, 0, LPARAM(GetShellText(28 + i)));
  // The save options follow the format already chosen in the file dialog, which counts from 1:
  // gSaveFormat 3 (PNG) selects entry 2. The list is then locked so that the format cannot part
  // from the chosen file name.
  if (saveOptions && gSaveFormat >= 1 && gSaveFormat <= 4) s.batchFormat = uint32_t(gSaveFormat - 1);
  if (saveOptions) EnableWindow(GetDlgItem(d, kFormatList), FALSE);
  SendDlgItemMessageA(d, kFormatList, CB_SETCURSEL, s.batchFormat, 0);
  SendDlgItemMessageA(d, kQualitySlider, TBM_SETRANGE, TRUE, MAKELPARAM(1, 100));
  SendDlgItemMessageA(d, kQualitySlider, TBM_SETPOS, TRUE, LPARAM(s.batchQuality));
  SetDlgItemInt(d, kQualityEdit, s.batchQuality, FALSE);
  SendDlgItemMessageA(d, kCodecList, CB_ADDSTRING, 0, LPARAM(GetShellText(34)));
  SendDlgItemMessageA(d, kCodecList, CB_ADDSTRING, 0, LPARAM("ZIP"));
  SendDlgItemMessageA(d, kCodecList, CB_ADDSTRING, 0, LPARAM("LZW"));
  SendDlgItemMessageA(d, kCodecList, CB_SETCURSEL, s.batchCodec <= 2 ? s.batchCodec : 0, 0);
  CheckDlgButton(d, kReduceBox, s.batch8bit ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, kSrgbBox, s.batchSRGB ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(d, kNoMetaBox, s.batchNoMeta ? BST_CHECKED : BST_UNCHECKED);
  // Has to follow the selection of the format, which it reads back from the list, and come before
  // the 8-bit box is hidden below, because it shows that box again.
  UpdateFormatControls(d);
  struct Label {
    int id;
    int text;
  };
  static const Label kLabels[] = {{kFormatGroup, 71},  {kFormatLabel, 27}, {kReduceBox, 35},    {kSrgbBox, 88},
                                  {kNoMetaBox, 89},    {kOutputGroup, 36}, {kFolderLabel, 37},  {kChooseButton, 38},
                                  {kUseSourceBox, 68}, {kSuffixLabel, 39}, {kNoEffectBox, 69},  {kRawOptionsButton, 40},
                                  {IDCANCEL, 43}};
  for (const Label& l : kLabels) SetDlgItemTextA(d, l.id, GetShellText(l.text));
  SetDlgItemTextA(d, IDOK, GetShellText(saveOptions ? 41 : 42));
  if (!saveOptions) {
    // With no folder stored yet, the current image's folder is proposed, up to and including its
    // last backslash: C:\in\a.jpg gives C:\in\. A path without a backslash gives an empty folder.
    if (!s.batchFolder[0] && gImagePaths && gCurrentImage < gImageCount) {
      char folder[261];
      std::memcpy(folder, gImagePaths[gCurrentImage], sizeof folder);
      if (char* slash = std::strrchr(folder, '\\')) slash[1] = 0;
      else folder[0] = 0;
      std::memcpy(s.batchFolder, folder, sizeof folder);
    }
    SetDlgItemTextA(d, kFolderEdit, s.batchFolder);
    CheckDlgButton(d, kUseSourceBox, s.batchUseSource ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(d, kSuffixEdit, s.batchSuffix);
    // The limits of 32 and 260 characters leave one place for the terminator in the 33 and 261
    // byte settings fields.
    SendDlgItemMessageA(d, kSuffixEdit, EM_LIMITTEXT, 32, 0);
    SendDlgItemMessageA(d, kFolderEdit, EM_LIMITTEXT, 260, 0);
    CheckDlgButton(d, kNoEffectBox, s.batchNoEffect ? BST_CHECKED : BST_UNCHECKED);
    SetFolderControlsEnabled(d, !s.batchUseSource);
  } else {
    if (OneByteImage()) ShowItem(d, kReduceBox, false);
    for (int id : {int(kOutputGroup), int(kFolderLabel), int(kFolderEdit), int(kChooseButton), int(kUseSourceBox),
                   int(kSuffixLabel), int(kSuffixEdit), int(kNoEffectBox)})
      ShowItem(d, id, false);
  }
  EnableWindow(GetDlgItem(d, kNoEffectBox), FALSE);
}

INT_PTR CALLBACK BatchDialogProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitBatchDialog(d);
      return TRUE;
    case WM_HSCROLL:
      // A trackbar reports its moves as scroll messages with its own window handle in lParam,
      // which tells it from other senders.
      if (HWND(lParam) == GetDlgItem(d, kQualitySlider))
        SetDlgItemInt(d, kQualityEdit, UINT(SendDlgItemMessageA(d, kQualitySlider, TBM_GETPOS, 0, 0)), FALSE);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Slider and edit follow each other without a loop: writing the edit raises EN_CHANGE, which
      // sets the slider to the same value, and setting a slider by message sends no WM_HSCROLL. An
      // empty edit does not read as a number and leaves the slider alone. Typing 250 moves the
      // slider to 100, and the slider is what TakeOver reads.
      if (id == kQualityEdit && code == EN_CHANGE) {
        BOOL read = FALSE;
        int v = int(GetDlgItemInt(d, kQualityEdit, &read, FALSE));
        if (read) {
          v = v < 1 ? 1 : v > 100 ? 100 : v;
          SendDlgItemMessageA(d, kQualitySlider, TBM_SETPOS, TRUE, v);
        }
      } else if (id == kFormatList && code == CBN_SELENDOK) {
        const LRESULT format = SendDlgItemMessageA(d, kFormatList, CB_GETCURSEL, 0, 0);
        if (format >= 0 && format <= 3) gShellSettings.batchFormat = uint32_t(format);
        UpdateFormatControls(d);
        // UpdateFormatControls has just made the 8-bit box visible for TIFF, PNG and PSD, so it is
        // hidden again for an image that is 8-bit already.
        if (gBatchDialogMode != 0 && OneByteImage()) ShowItem(d, kReduceBox, false);
      } else if (id == kChooseButton && code == BN_CLICKED) {
        ChooseFolder(d);
      } else if (id == kUseSourceBox && code == BN_CLICKED) {
        gShellSettings.batchUseSource = IsDlgButtonChecked(d, kUseSourceBox) == BST_CHECKED;
        SetFolderControlsEnabled(d, !gShellSettings.batchUseSource);
      } else if (id == kRawOptionsButton && code == BN_CLICKED) {
        ShowRawOptions(1, 1);
      } else if (id == IDOK || id == IDCANCEL) {
        // A refused value keeps the dialog open, after TakeOver has shown the reason.
        if (!TakeOver(d, id == IDOK)) return TRUE;
        if (id == IDOK) WriteBatchSettings();
        gBatchDialog = nullptr;
        EndDialog(d, id == IDOK ? 1 : 0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void RedrawProductHistogram() {
  if (!gShellProduct.histogram) return;
  int32_t a[11];
  ResolveShellHistogram(*gShellProduct.histogram, a);
  DrawHistogram(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
}

}  // namespace

// Starts from a fixed state and then adds what the selected format needs, so the result does not
// depend on the format shown before. JPEG gets the quality controls and loses the 8-bit choice,
// TIFF gets the codec list with the quality label reworded for it, and PNG and PSD get neither.
void UpdateFormatControls(HWND d) {
  for (int id : {int(kQualityLabel), int(kQualitySlider), int(kQualityEdit), int(kCodecList)}) ShowItem(d, id, false);
  ShowItem(d, kReduceBox, true);
  ShowItem(d, kNoMetaBox, true);
  const LRESULT format = SendDlgItemMessageA(d, kFormatList, CB_GETCURSEL, 0, 0);
  if (format == 0) {
    SetDlgItemTextA(d, kQualityLabel, GetShellText(32));
    for (int id : {int(kQualityLabel), int(kQualitySlider), int(kQualityEdit)}) ShowItem(d, id, true);
    ShowItem(d, kReduceBox, false);
  } else if (format == 1) {
    SetDlgItemTextA(d, kQualityLabel, GetShellText(33));
    ShowItem(d, kQualityLabel, true);
    ShowItem(d, kCodecList, true);
  }
}

// Bit i of fromControl says that argument i is a control number to be read now. With 0x40C bits 2,
// 3 and 10 are set, so kNoirvaneShellHistogram passes 5 and 222 as they are but the current values
// of controls 202, 204 and 224.
void ResolveShellHistogram(const ShellHistogramCall& call, int32_t out[11]) {
  for (int i = 0; i < 11; ++i) out[i] = (call.fromControl >> i) & 1 ? GetControlValue(call.args[i]) : call.args[i];
}

// An empty suffix is valid; a null pointer is not.
bool IsValidBatchSuffix(const char* suffix) {
  return suffix && std::strpbrk(suffix, "\\/:*?\"<>|") == nullptr;
}

// For C:\in\photo.01.nef with folder D:\out, suffix _v and format 1 the result is
// D:\out\photo.01_v.tif: only the part from the last point is replaced, and a missing backslash
// after the folder is added.
bool MakeBatchOutputPath(const char* source, const ShellSettings& s, char* out, size_t size) {
  if (!source || !out || size == 0) return false;
  char folder[512] = {};
  if (s.batchUseSource) {
    const char* slash = std::strrchr(source, '\\');
    // The length includes the backslash. A source without one leaves the folder empty, and the
    // result is then a bare file name.
    if (slash) std::snprintf(folder, sizeof folder, "%.*s", int(slash - source + 1), source);
  } else {
    std::snprintf(folder, sizeof folder, "%s", s.batchFolder);
  }
  const size_t n = std::strlen(folder);
  const char* join = n && folder[n - 1] != '\\' ? "\\" : "";
  const char* name = std::strrchr(source, '\\');
  name = name ? name + 1 : source;
  // Searched in the name alone, so a point in a folder name is not taken for the start of an
  // extension.
  const char* dot = std::strrchr(name, '.');
  const int titleLength = dot ? int(dot - name) : int(std::strlen(name));
  const char* extension = kExtensions[s.batchFormat <= 3 ? s.batchFormat : 0];
  // snprintf answers the length the whole text would need, which is how a cut result is recognised
  // below.
  const int written =
      std::snprintf(out, size, "%s%s%.*s%s%s", folder, join, titleLength, name, s.batchSuffix, extension);
  // A path the file system cannot take is refused rather than cut.
  return written > 0 && size_t(written) < size && written < MAX_PATH;
}

int32_t RunBatchDialog(int32_t mode) {
  // Set before the dialog is created, because its initialisation already depends on the mode.
  gBatchDialogMode = mode;
  HINSTANCE module = gShellInstance ? gShellInstance : GetModuleHandleA(nullptr);
  const INT_PTR r = DialogBoxParamA(module, MAKEINTRESOURCEA(129), gDialogWindow, BatchDialogProc, 0);
  gBatchDialog = nullptr;
  // Only 1 counts as OK, so a dialog that could not be created is treated like Cancel.
  return r == 1 ? 1 : 0;
}

// Returns with gOutputPass still set, dialogShown still 0, the progress dialog still open and the
// last image that opened in the source array. The caller has to put these back, as
// ProcessListedImages and RunBatch do.
int32_t ProcessBatch(int32_t inPlace) {
  const ShellSettings& s = gShellSettings;
  const int32_t current = gCurrentImage;
  gContext.dialogShown = 0;
  // Handed-over files go back in the format their names call for.
  gSaveFormat = inPlace ? kSaveFromPath : int32_t(s.batchFormat) + 1;
  gOutputPass = 1;
  ShowProgressDialog(1);
  gBatchStartTime = uint32_t(clock());
  gRemainingSeconds = 0;
  int32_t failures = 0;
  // The current image's own settings, its last brush stroke and its mask go
  // into its record first: the loop restores every image from its record, and
  // the one in work was never stored while it stayed current.
  if (kShellKeepsRecords) StoreImageSettings(current);
  if (!kShellKeepsRecords && gShellProduct.InitImageSettings) gShellProduct.InitImageSettings();
  for (int32_t i = 0; i < gImageCount; ++i) {
    gBatch.fileCount = gImageCount;
    gBatch.fileNumber = i + 1;
    gBatch.stepNumber = 1;
    gBatch.stepsPerFile = s.batchNoEffect ? 2 : 3;
    SetControlValue(kShellImageList, i);
    // The image in work is the current one for the product (its settings log
    // is named after it).
    gCurrentImage = i;
    char source[kImagePathLength];
    std::memcpy(source, gImagePaths[i], sizeof source);
    // Image 0 can be used as it stands only when it was current at the start, since for later
    // images the loop has already replaced the array. A RAW file must also have been read at the
    // output size: one read at quarter size (1) is opened again when the output asks for full size
    // (0).
    const bool firstAsIs = i == 0 && current == 0 && !(IsRawFile(source) && gRawSizeInUse != int32_t(s.rawSizeOutput));
    // An image that cannot be opened is counted and passed over; the rest of the batch goes on.
    if (!firstAsIs && !OpenImage(source, 1, 0, 0)) {
      ++failures;
      continue;
    }
    if (!s.batchNoEffect && !firstAsIs) {
      // The image now loaded has to be described in the host record before its settings are
      // restored and its preview is rendered. The preview result of the image before it is dropped
      // so that it cannot be reused, and dialogShown is raised for the preview action alone.
      FillHostFromImage();
      RestoreImageSettings(i);
      gContext.zoom = kZoomFit;
      RecomputeGeometry();
      FreeArray(kArrayPreviewResult);
      gContext.dialogShown = 1;
      DoControlAction(ActionPreview);
      gContext.dialogShown = 0;
      if (GetControlValue(ProductBindings[kBindPanelTab]) == 1)
        DrawNavigator(ProductBindings[kBindNavigator], ProductBindings[kBindNavigatorArray]);
    }
    if (!kShellKeepsRecords && gShellProduct.ResetImageCache) gShellProduct.ResetImageCache();
    bool named = true;
    if (inPlace) std::snprintf(gOutputPath, sizeof gOutputPath, "%s", source);
    else named = MakeBatchOutputPath(source, s, gOutputPath, sizeof gOutputPath);
    // A name that does not fit counts as a failure without the step being run, so gOutputPath is
    // not used half written.
    if (!named || !RunImageStep(kStepRenderSave)) ++failures;
  }
  gCurrentImage = current;
  return failures;
}

void ProcessListedImages(int32_t inPlace) {
  const int32_t zoomList = ProductBindings[kBindZoomList];
  SetControlValue(zoomList, ProductBindings[kBindZoomFit]);
  FireEvent(zoomList, EventChange, -1);

  const int32_t current = gCurrentImage;
  const int32_t failures = ProcessBatch(inPlace);
  // The progress dialog goes first, so that the error box does not appear while it is still open.
  CloseProgressDialog();
  // Message 4 is itself the format string and takes the number of failures.
  if (failures) ShowErrorBox(GetShellMessage(4), failures);

  gOutputPass = 0;
  gContext.dialogShown = 1;
  FreeArray(kArrayFullResult);
  // A result left by a failed image would make the next Save As skip its render step, which runs
  // only while this is 0.
  gGlobals->result = 0;
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
  gCurrentImage = current;
}

void RunBatch() {
  const int32_t zoomList = ProductBindings[kBindZoomList];
  // Read before the batch, because ProcessListedImages sets the zoom list to fit.
  const int32_t zoomValue = GetControlValue(zoomList);
  if (!gArrayData[kArrayFullSource] || gImageCount < 1) return;
  if (!RunBatchDialog(0)) return;
  ProcessListedImages(0);
  const int32_t current = gCurrentImage;
  if (gImagePaths && current < gImageCount) {
    char path[kImagePathLength];
    std::memcpy(path, gImagePaths[current], sizeof path);
    // The source array may hold another image, or this one at the RAW output size, so the photo is
    // read again for editing. gOutputPass is already 0 here.
    OpenImage(path, 0, 1, 0);
  }
  // The host record comes first, then the zoom the user had, then the image's own settings; the
  // preview is drawn last, from all three.
  FillHostFromImage();
  SetControlValue(zoomList, zoomValue);
  FireEvent(zoomList, EventChange, -1);
  RestoreImageSettings(current);
  ShowNewImage();
  RedrawDialog();
  if (GetControlValue(ProductBindings[kBindPanelTab]) == 1)
    DrawNavigator(ProductBindings[kBindNavigator], ProductBindings[kBindNavigatorArray]);
  RedrawProductHistogram();
}

// Answers the render step's result, and 0 when no image is open, the dialog is cancelled or the
// RAW reload fails.
int32_t SaveImageAs() {
  // A RAW photo may have been read smaller for editing than it is to be saved; it then has to be
  // read again at the output size. When both sizes agree, the loaded image is used.
  const bool rawReload = gImagePaths && gCurrentImage < gImageCount && IsRawFile(gImagePaths[gCurrentImage]) &&
                         gRawSizeInUse != int32_t(gShellSettings.rawSizeOutput);
  if (!gArrayData[kArrayFullSource]) {
    gGlobals->result = kResultCancelled;
    return 0;
  }
  // The current path without the part from its last point.
  const char* currentPath = gImagePaths && gCurrentImage < gImageCount ? gImagePaths[gCurrentImage] : "";
  std::snprintf(gOutputPath, sizeof gOutputPath, "%s", currentPath);
  if (char* dot = std::strrchr(gOutputPath, '.')) {
    const char* slash = std::strrchr(gOutputPath, '\\');
    // A point before the last backslash belongs to a folder: C:\a.b\photo keeps its whole path,
    // while C:\in\photo.nef becomes C:\in\photo.
    if (!slash || dot > slash) *dot = 0;
  }
  // Covers the file dialog as well as the save, so the cancel path has to clear it too.
  gOutputPass = 1;
  if (!ShowImageFileDialog(1, gOutputPath, int32_t(sizeof gOutputPath), &gSaveFormat)) {
    gOutputPass = 0;
    return 0;
  }
  gBatch.fileCount = gBatch.fileNumber = 1;
  gBatch.stepNumber = 0;
  gBatch.stepsPerFile = rawReload ? 3 : 2;
  ShowProgressDialog(0);

  bool reloadFailed = false;
  if (rawReload) {
    ++gBatch.stepNumber;
    char path[kImagePathLength];
    std::memcpy(path, gImagePaths[gCurrentImage], sizeof path);
    reloadFailed = !OpenImage(path, 1, 0, 0);
    const int32_t mask = ProductBindings[kBindBrushMask];
    // The mask was made for the size the photo had before the reload. It is resized to the new
    // source so that both cover the same pixels; an equal size needs nothing.
    if (!reloadFailed && gArrayData[mask] &&
        (gArrayXSize[mask] != gArrayXSize[kArrayFullSource] || gArrayYSize[mask] != gArrayYSize[kArrayFullSource])) {
      FireEvent(11, EventRefresh, 0);
      if (ResizeArrayImage(mask, kArrayPaintScratchEnlarged, gArrayXSize[kArrayFullSource],
                           gArrayYSize[kArrayFullSource], 17)) {
        // The resized mask takes over the mask's array number, and the scratch array, now holding
        // the old one, is freed. If the resize fails, the mask stays as it was.
        SwapArrays(mask, kArrayPaintScratchEnlarged);
        FreeArray(kArrayPaintScratchEnlarged);
      }
    }
  }
  int32_t result = 0;
  if (!reloadFailed && gGlobals->result == 0) {
    gContext.dialogShown = 0;
    result = RunImageStep(kStepRenderSave);
    gContext.dialogShown = 1;
  }
  CloseProgressDialog();
  // A read-only target has already had its own message, so the general one is left out for it.
  if (!result && !gShellWriteRefused) ShowErrorBox("%s", GetShellMessage(5));
  gOutputPass = 0;
  UpdateProgress(0, 0);
  FreeArray(kArrayFullResult);
  gGlobals->result = 0;
  // After a reload the photo stays open at its output size, so the host record, the geometry, the
  // preview and the information page all have to follow it. Otherwise the preview arrays are
  // prepared and painted again.
  if (rawReload && !reloadFailed) {
    FillHostFromImage();
    ShowNewImage();
    RefreshInfoTab();
  } else {
    PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
    if (gDialogWindow) {
      PaintPreview(gGlobals, gDialogWindow, 0);
      InvalidatePreview(gDialogWindow);
    }
  }
  gBatch.fileNumber = gBatch.fileCount = gBatch.stepNumber = gBatch.stepsPerFile = 1;
  return result;
}

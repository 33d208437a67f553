// One control of the filter dialog as kept in the parameter block: its lasting
// settings and the windows it owns. Control creation fills it; the allocation
// gives every record the defaults of ResetControlRecord.
#pragma once

#include <windows.h>
#include <cstdint>

// Control classes (the class argument of CreateControl).
enum ControlClass : uint32_t {
  ClassSlider = 1,
  ClassScrollBar = 2,
  ClassTrackbar = 3,
  ClassPushButton = 6,
  ClassCheckBox = 7,
  ClassCheckButton = 8,
  ClassGroupBox = 9,
  ClassButton = 10,
  ClassListBox = 11,
  ClassComboBox = 12,
  ClassTrackbarEdit = 13,
  ClassProgress = 14,
  ClassEdit = 15,
  ClassText = 16,
  ClassStatic17 = 17,
  ClassStatic18 = 18,
  ClassCanvas = 19,
  ClassBitmap = 20,
  ClassIcon = 21,
  ClassMetafile = 22,
  ClassNoWindow24 = 24,
  ClassPreview = 25,
  ClassReserved26 = 26,
  ClassTab = 27,
  ClassSheetList = 28,
  ClassListView = 29,
  ClassToolbar = 30,
};

// Property flags of a control (which window messages become events).
enum ControlProperty : uint32_t {
  PropShiftInvertsDrag = 0x1,
  PropTooltipBottom = 0x20,
  PropTooltipLeft = 0x40,
  PropTooltipRight = 0x80,
  PropExtendedComboUi = 0x100,
  PropEnterLeave = 0x200,
  PropContextMenu = 0x400,
  PropOwnerDraw = 0x800,
  PropMouseMove = 0x1000,
  PropPan = 0x2000,
};

// Bits of the state field.
constexpr uint8_t kStateVisible = 0x1;
constexpr uint8_t kStateEnabled = 0x2;

struct ControlRecord {
  uint32_t controlClass;
  HWND window;       // dialog child id 2000+n
  HWND buddyWindow;  // edit box id 5000+n; a skinned tab keeps its strip here
  HWND labelWindow;  // label id 6000+n
  int32_t x, y;
  int32_t homeX, homeY;
  int32_t width, height;
  int32_t homeWidth, homeHeight;
  int32_t editWidth, editHeight;
  int32_t initialValue;
  int32_t value;
  int32_t defaultValue;  // -1 = none
  int32_t minimum, maximum;
  int32_t lineStep;
  int32_t pageStep;
  int32_t thumbSize;
  uint32_t style, exStyle;
  uint32_t buddyStyle, buddyExStyle;
  uint32_t labelStyle, labelExStyle;
  uint32_t properties;
  int32_t divisor;
  int32_t responseExponent;  // percent, 100 = linear
  int32_t action;            // ControlAction
  HBRUSH backgroundBrush;
  COLORREF backgroundColour;  // (COLORREF)-1 = transparent
  COLORREF textColour;
  COLORREF labelBackgroundColour;
  COLORREF editBackgroundColour;
  COLORREF editTextColour;
  HFONT font;
  char text[1024];
  char labelText[32];
  char tooltip[128];
  char imageName[261];
  uint32_t imageMode;
  uint8_t state;    // kStateVisible | kStateEnabled
  uint8_t created;  // 1 while the control exists
  int32_t themeMode;  // -1 follow the dialog, 0 classic, 1 themed
  int32_t owner;      // tab control or sheet list bound to; -1 none
  int32_t sheet;
  int32_t homeOwner, homeSheet;
  int32_t linkedControl;  // -1 none
  uint32_t anchorFlags;
  int32_t anchorMarginX, anchorMarginY;
  int32_t scriptable;          // -1 on, 0 off
  int32_t hoveredToolbarButton;  // -1 none
  int32_t labelWidth, labelHeight;        // pixels
  int32_t maxLabelWidth, maxLabelHeight;  // pixels; 1 or more caps the measured size
  uint8_t bitmapDescription[16];  // canvas class: rest of the loaded bitmap's description
  HDC canvasDc;
  HDC canvasWorkDc;
  HBITMAP canvasBitmap;
  HBITMAP canvasWorkBitmap;
  HGDIOBJ canvasDcOld;
  HGDIOBJ canvasWorkDcOld;
};

// Gives one record the allocation defaults (everything else zero).
void ResetControlRecord(ControlRecord& rec);

// The shell's file dialogs, the camera RAW test and brush-mask files
// (ShowImageFileDialog and IsRawFile are declared in ShellCore.h).
#pragma once

#include <cstdint>
#include <string>

// The filter list of a dialog mode (0 open, 1 save, 3 mask), pairs of
// description and patterns separated by NULs, ending in an empty pair.
std::string BuildImageFilter(int32_t mode);
// The save filter (1 JPEG, 2 TIFF, 3 PNG, 4 PSD) a name's extension preselects.
int32_t SaveFilterForName(const char* name);
// Puts the filter's extension in place of the name's own; 0 when it would not fit.
int32_t ReplaceExtension(char* buffer, int32_t size, int32_t filter);
// The file a Save As writes: a name ending in a save format's extension keeps
// it and names the format; any other name gets the chosen filter's extension.
// Answers the format (1..4), 0 when the name would not fit.
int32_t ChooseSaveName(char* buffer, int32_t size, int32_t filter);
// 1 when a mask was loaded; 0 cancelled or unreadable (the mask stays).
int32_t LoadBrushMask();
// The brush mask from an image file, its first channel resized to the image
// when its size differs; 1 loaded, 0 (after an error box naming the file) for a
// file that is missing, truncated or no image: the mask stays as it was.
int32_t LoadBrushMaskFile(const char* path);
// 1 when a file name was chosen; 0 without a mask (after the error box) or cancelled.
int32_t SaveBrushMask();

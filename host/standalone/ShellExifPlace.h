// Putting kept EXIF where other programs read it in the files the shell
// writes: a PNG's eXIf chunk, and a TIFF's own main tag list with its EXIF
// and GPS directories. Plain byte work on whole files, bounds-checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using ExifBytes = std::vector<uint8_t>;

// The TIFF structure inside a kept EXIF block ("Exif\0\0" after four bytes, or
// the structure itself); null when the block holds none.
const uint8_t* ExifTiffData(const uint8_t* block, size_t size, size_t* tiffSize);

// The payload of a PNG's eXIf chunk (before IDAT, as the format asks); false
// when the file has none or its chunks are broken.
bool FindPngExif(const uint8_t* png, size_t size, size_t* at, size_t* length);
// Puts one eXIf chunk with the TIFF structure right after IHDR, replacing any
// the file had; false (file unchanged) when it is not a well-formed PNG.
bool PutPngExif(ExifBytes& png, const uint8_t* tiff, size_t tiffSize);

// Adds the photo's tags of an EXIF TIFF structure to a classic TIFF file's
// first directory: IFD0 tags the file does not set itself (camera, author,
// dates), the EXIF directory (with its interoperability directory) and the
// GPS directory. The file's own tags win; tags that describe the layout of
// the EXIF block's image, and the EXIF tags a TIFF does not allow (those of
// compressed data: pixel sizes, components), are left out. False (file
// unchanged) when either structure is malformed.
bool MergeExifIntoTiff(ExifBytes& file, const uint8_t* tiff, size_t tiffSize);

// An EXIF structure read from a TIFF page holds that page's layout (strips,
// sizes, samples): rebuilt here without it, for a JPEG (which also gets the
// YCbCrPositioning and pixel sizes EXIF asks of it) or a PNG. False when
// there is nothing to leave out (use the structure as it is) or it is malformed;
// for a JPEG a first directory alone without YCbCrPositioning is rebuilt too.
bool ExifWithoutPageLayout(const uint8_t* tiff, size_t size, bool forJpeg, uint32_t width, uint32_t height,
                           ExifBytes& out);

// Whole-file reading and writing for the steps above.
bool ReadFileBytes(const char* path, ExifBytes& out);
bool WriteFileBytes(const char* path, const ExifBytes& bytes);

/* Rastergem60 exports: EXIF reading and writing, the per-thread JPEG marker
 * and comment lists, JPEG settings, lossless JPEG transforms and the output
 * ICC profile. Memory blocks handed out are global blocks the caller frees
 * with GlobalFree unless an export says otherwise. */
#ifndef RASTERGEM_METADATA_H
#define RASTERGEM_METADATA_H

#include "rastergem.h"

/* ---- EXIF ----
 * IFD masks: 1 IFD0, 2 Exif, 4 Interop, 8 IFD1, 16 GPS, 32 maker note; 0x400 decimal rationals.
 * Writer IFD numbers: 0 IFD0, 1 IFD1, 2 Exif, 3 Interop, 4 GPS.
 * Reader flags: 1 thumbnail, 2 maker note, 4 UserComment, 8 the source is a bare EXIF block. */
RG_EXPORT RGExifReader RG_CALL _rg6_EXIFCreateReader(RGManager source, uint32_t page, uint32_t flags);
RG_EXPORT RGExifReader RG_CALL _rg6_EXIFCreateReaderFromByteArray(const void* block, uint32_t size, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyReader(RGExifReader reader);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetString(RGExifReader reader, uint32_t tag, uint32_t mask, RGHGLOBAL* text,
                                            uint32_t* length);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagData(RGExifReader reader, uint32_t tag, uint32_t mask, uint32_t* fieldType,
                                             RGHGLOBAL* data, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagList(RGExifReader reader, RGHGLOBAL* text, uint32_t* length, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagListData(RGExifReader reader, RGHGLOBAL* data, uint32_t* count,
                                                 uint32_t mask);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetTagPos(RGExifReader reader, uint32_t tag, uint32_t mask, uint32_t* entryPos,
                                            uint32_t* headerOffset, uint32_t* flags);
/* The reader's own blocks: not to be freed by the caller. */
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetThumbnail(RGExifReader reader, RGHGLOBAL* data, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFGetUserComment(RGExifReader reader, RGHGLOBAL* data, uint32_t* size);
RG_EXPORT RGExifWriter RG_CALL _rg6_EXIFCreateWriter(uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFDestroyWriter(RGExifWriter writer);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFCopyTagsToWriter(RGExifWriter writer, RGExifReader reader);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFSetThumbnailInWriter(RGExifWriter writer, const void* data, uint32_t size);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriteTags(RGExifWriter writer, RGHGLOBAL* block, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_EXIFWriterAddTag(RGExifWriter writer, uint32_t tag, uint32_t fieldType, uint32_t count,
                                               const void* data, uint32_t ifd, uint32_t reserved);

/* ---- JPEG marker and comment lists of the calling thread ----
 * Input markers hold the whole segment (FF, code, length, payload); output markers the payload only. */
RG_EXPORT RGBOOL RG_CALL _rg6_AddJPGOutputMarker(const void* data, uint32_t size, uint32_t code);
RG_EXPORT RGBOOL RG_CALL _rg6_AddJPGOutputText(const char* text);
RG_EXPORT RGBOOL RG_CALL _rg6_ReplaceJPGOutputMarker(uint32_t code, const void* data, uint32_t size);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGOutputMarker(uint32_t index, const void* data, uint32_t size, uint32_t code);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGInputMarkers(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGInputText(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGOutputMarkers(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearJPGOutputText(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputMarkerCount(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGOutputMarkerCount(void);
RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputTextCount(void);
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGInputMarker(uint32_t index, RGHGLOBAL* data, uint32_t* size, uint32_t* code);
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGOutputMarker(uint32_t index, RGHGLOBAL* data, uint32_t* size, uint32_t* code);
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGInputMarkerInfo(uint32_t index, uint32_t* size, uint32_t* code);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_GetJPGInputText(uint32_t index);
RG_EXPORT void RG_CALL _rg6_CopyJPGInputMetadataToOutputMetadata(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ReadJPGMarkers(RGManager source, uint32_t flags);

/* ---- JPEG settings of the calling thread ---- */
typedef uint32_t(RG_CALL* RGJpegProgressiveReadFn)(void* pixels, uint32_t width, uint32_t height, uint32_t bitDepth,
                                                   uint32_t scanIndex, RGUserValue user);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDCT(uint32_t method);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGSmoothingFactor(uint32_t factor);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDCTScaleFactors(uint32_t numerator, uint32_t denominator);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGDownsampleFactors(const uint32_t* horizontal, const uint32_t* vertical);
RG_EXPORT RGBOOL RG_CALL _rg6_SetJPGProgressiveReadCallback(RGJpegProgressiveReadFn callback, RGUserValue user);

/* ---- Marker copy and lossless transforms ----
 * Transform codes (low byte): 1 mirror left-right, 2 mirror top-bottom, 3 transverse, 4 transpose,
 * 5 rotate 90, 6 rotate 180, 7 rotate 270, 8 crop; 0x100 grey, 0x200 no trimming, 0x400 progressive. */
RG_EXPORT RGBOOL RG_CALL _rg6_CopyJPGWithNewMarkers(RGManager source, RGManager dest, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGMCUSize(RGManager source, uint32_t* mcuWidth, uint32_t* mcuHeight);
RG_EXPORT RGBOOL RG_CALL _rg6_JPGCanDoLosslessTransform(RGManager source, uint8_t transform);
RG_EXPORT RGBOOL RG_CALL _rg6_JPGTransform(RGManager source, RGManager dest, uint32_t flags);
/* rect: left, top, right, bottom */
RG_EXPORT RGBOOL RG_CALL _rg6_JPGTransformCrop(RGManager source, RGManager dest, const uint32_t* rect, uint32_t flags);

/* ---- Output ICC profile, written by the JPEG, PNG and TIFF writers ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_SetOutputICCProfile(const void* data, uint32_t size);

/* ---- TIFF tag settings and queries, PSD output resources ----
 * Binary payload tags: 700 XMP, 32932 annotations, 33723 IPTC, 34377 Photoshop resources.
 * variant points to an OLE Automation VARIANT that the caller owns afterwards. */
RG_EXPORT void RG_CALL _rg6_SetTIFFBinaryTag(int32_t tag, const void* data, uint32_t size);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFBinaryTag(RGManager source, uint32_t page, uint32_t tag, RGHGLOBAL* block,
                                               uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFTag(RGManager source, uint32_t page, uint32_t tag, void* variant);
RG_EXPORT void RG_CALL _rg6_SetTIFFSoftwareString(const char* text);
RG_EXPORT void RG_CALL _rg6_SetTIFFOutputStripSize(uint32_t rows);
RG_EXPORT void RG_CALL _rg6_SetTIFFOutputTileSize(uint32_t width, uint32_t length);
RG_EXPORT void RG_CALL _rg6_SetTIFFJPGQuality(uint32_t quality);
RG_EXPORT void RG_CALL _rg6_SetTIFFOrientation(uint32_t orientation);
RG_EXPORT void RG_CALL _rg6_SetTIFF4thChannelAlphaHandlingMode(uint32_t mode);
RG_EXPORT void RG_CALL _rg6_SetPSDOutputResourceBlock(const void* data, uint32_t size);

#endif

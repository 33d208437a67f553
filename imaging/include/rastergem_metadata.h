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

/* ---- PNG texts and options of the calling thread ----
 * Texts: keyword "XML:com.adobe.xmp" is written as an uncompressed iTXt chunk, others as zTXt when
 * compressed is set, tEXt otherwise. DeletePNGText modes: 0 keyword and text, 1 keyword, 2 text. */
RG_EXPORT RGBOOL RG_CALL _rg6_AddPNGOutputText(const char* text, const char* keyword, uint32_t compressed);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearPNGInputText(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ClearPNGOutputText(void);
RG_EXPORT void RG_CALL _rg6_CopyPNGInputMetadataToOutputMetadata(void);
RG_EXPORT RGBOOL RG_CALL _rg6_DeletePNGText(const char* text, const char* keyword, int32_t fromInput, uint32_t mode);
RG_EXPORT uint32_t RG_CALL _rg6_GetPNGInputTextCount(void);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGInputText(uint32_t index, RGHGLOBAL* keyword, RGHGLOBAL* text,
                                              uint32_t* compressed);
RG_EXPORT RGBOOL RG_CALL _rg6_PNGReadPNGText(RGManager source, uint32_t flags);
/* mask: 1 filters, 2 level, 4 memory level, 8 strategy, 16 window bits (8..15) */
RG_EXPORT void RG_CALL _rg6_PNGSetCompressionOptions(uint32_t level, uint32_t memLevel, uint32_t strategy,
                                                     uint32_t windowBits, uint32_t filters, uint32_t mask);
RG_EXPORT void RG_CALL _rg6_PNGSetDefBackground(uint8_t index, uint16_t red, uint16_t green, uint16_t blue,
                                                uint16_t grey);
RG_EXPORT void RG_CALL _rg6_PNGGetLastBackground(uint32_t* index, uint32_t* red, uint32_t* green, uint32_t* blue,
                                                 uint32_t* grey);
RG_EXPORT void RG_CALL _rg6_PNGSetScreenGamma(double gamma);
RG_EXPORT void RG_CALL _rg6_PNGSetTransparencyIndex(int32_t use, uint8_t index, uint16_t red, uint16_t green,
                                                    uint16_t blue, uint16_t grey);
/* ---- end PNG texts ---- */

/* ---- Photoshop image resources ("8BIM"), IPTC, ICC profiles, the PSD output block ----
 * Export flags of _rg6_ExportPSDResourceBlock: 1 a 4-byte length first, 2 the "Photoshop 3.0"
 * identifier first (both: identifier, then length). _rg6_ExaminePhotoshopResources modes:
 * 0 any resource, 1 resource 1028 (IPTC). IPTC export flags: 1 no identifier, 2 no resource head,
 * 4 no resource size; tag list flag 0x100 names and texts.
 * _rg6_GetPSDResource hands out a resource's data part as stored in the block, with its pad byte:
 * a resource of odd size comes with one zero byte more, and the size output counts it (the true
 * size is not kept in the block's layout). Profiles read from PSD resource 1039 are that data part. */
typedef void* RGPsdResources;
typedef void* RGIptcReader;
typedef void* RGIptcWriter;
typedef struct RGPsdThumbnail {
    uint32_t rgbOrder; /* 1 from resource 1036, 0 from 1033 (B,G,R) */
    uint32_t format, width, height, widthBytes, totalSize, compressedSize;
    uint16_t bitsPerPixel, planes;
} RGPsdThumbnail;
RG_EXPORT RGPsdResources RG_CALL _rg6_InitializePSDResourceManager(void);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyPSDResourceManager(RGPsdResources manager);
RG_EXPORT RGBOOL RG_CALL _rg6_AddPSDResource(RGPsdResources manager, uint16_t id, const void* data, uint32_t size,
                                             const char* name);
RG_EXPORT RGBOOL RG_CALL _rg6_RemovePSDResource(RGPsdResources manager, uint16_t id);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDResource(RGPsdResources manager, uint16_t id, RGHGLOBAL* data, uint32_t* size,
                                             RGHGLOBAL* name, uint32_t* nameLength);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDResourceList(RGPsdResources manager, RGHGLOBAL* ids, uint32_t* count);
RG_EXPORT RGBOOL RG_CALL _rg6_CopyPSDResourceManager(RGPsdResources source, RGPsdResources dest);
RG_EXPORT RGBOOL RG_CALL _rg6_ExportPSDResourceBlock(RGPsdResources manager, RGHGLOBAL* block, uint32_t* size,
                                                     uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FillPSDResourceManagerFromByteArray(RGPsdResources manager, const void* data,
                                                                  uint32_t size, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FillPSDResourceManagerFromSource(RGPsdResources manager, RGManager source,
                                                               uint32_t page, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ExaminePhotoshopResources(const void* data, uint32_t size, uint32_t mode);
RG_EXPORT void RG_CALL _rg6_SetPSDOutputResourceBlock(const void* data, uint32_t size);
RG_EXPORT RGBOOL RG_CALL _rg6_CopyPSDWithNewResources(RGManager source, RGManager dest, uint32_t flags);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_GetPSDThumbnail(RGManager source, RGPsdThumbnail* record, uint32_t flags);
RG_EXPORT RGIptcReader RG_CALL _rg6_IPTCInitialize(RGManager source, uint32_t page, uint32_t flags);
RG_EXPORT RGIptcReader RG_CALL _rg6_IPTCInitializeFromByteArray(const void* data, uint32_t size, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCRelease(RGIptcReader reader);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCGetTag(RGIptcReader reader, uint32_t record, uint32_t dataset, uint32_t index,
                                         RGHGLOBAL* data, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCGetTagList(RGIptcReader reader, RGHGLOBAL* text, uint32_t* size, uint32_t flags);
RG_EXPORT RGIptcWriter RG_CALL _rg6_IPTCWriteInit(void);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteDestroy(RGIptcWriter writer);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteAddTagData(RGIptcWriter writer, uint32_t record, uint32_t dataset,
                                                  const void* data, uint32_t size);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCWriteRemoveTag(RGIptcWriter writer, uint32_t record, uint32_t dataset);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCExport(RGIptcWriter writer, RGHGLOBAL* block, uint32_t* size, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_IPTCCopyTagsFromInputToOutput(RGIptcWriter writer, RGIptcReader reader);
/* The embedded profile of a JPEG, PNG or PSD file as a global block. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetICCProfile(RGManager source, uint32_t page, RGHGLOBAL* handle, uint32_t* size,
                                            uint32_t flags);
/* ---- end image resources ---- */

/* ---- TIFF tag settings and queries ----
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

#endif

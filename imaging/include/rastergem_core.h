/* Rastergem60 exports of the core: errors and per-thread callbacks, lifecycle
 * and settings, the worker pool, source and destination managers, file-type
 * detection, solid rectangles, packed DIBs and the buffer and channel
 * operations. The library checks every manager handle it is given against its
 * list of live managers (an unknown or closed handle records code 38).
 * Rectangles are four uint32 values {left, top, right, bottom}; palettes are
 * RGBQUAD entries {blue, green, red, 0}. */
#ifndef RASTERGEM_CORE_H
#define RASTERGEM_CORE_H

#include "rastergem.h"

/* ---- Frame: errors and per-thread callbacks ---- */
RG_EXPORT uint32_t RG_CALL _rg6_GetLastError(void);
/* The caller supplies functionName along with the code; the setLastError entry of RGExtHookTable
   has the code alone, so the two signatures are not interchangeable. */
RG_EXPORT void RG_CALL _rg6_SetLastError(uint32_t code, const char* functionName);
/* The error log as one global block of "text\n" lines plus a zero byte; the caller frees it with GlobalFree. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetErrorList(RGHGLOBAL* text, uint32_t* size);
/* fn and user travel as a pair: the same user value is what _rg6_GetCallback hands back next to
   the function pointer. The registration belongs to a thread, so a new thread needs its own call. */
RG_EXPORT void RG_CALL _rg6_SetCallback(RGProgressCallback fn, RGUserValue user);
/* Two results come back, the function as the return value and its user value through the pointer.
   Code that swaps in a callback for a while has to keep both and pass both back to
   _rg6_SetCallback. */
RG_EXPORT RGProgressCallback RG_CALL _rg6_GetCallback(RGUserValue* user);
/* This registration is separate from the progress callback and has its own function type and user
   value, so setting one does not supply the other. */
RG_EXPORT void RG_CALL _rg6_SetErrorCallback(RGErrorCallback fn, RGUserValue user);
/* The three functions and the user value are set in one call because they belong together: a block
   obtained through alloc must be resized and released by the matching realloc and free. The
   getReadAllocCallbacks entry of RGExtHookTable reads the same four values back. */
RG_EXPORT void RG_CALL _rg6_SetFileReadAllocCallbacks(RGReadAllocCallback alloc, RGReadReallocCallback realloc,
                                                      RGReadFreeCallback free, RGUserValue user);

/* ---- Lifecycle, processor features, global settings ---- */
RG_EXPORT void RG_CALL _rg6_ThreadExit(void);
RG_EXPORT RGBOOL RG_CALL _rg6_ThreadHasTLS(void);
/* The answer is a uint32_t, not an RGBOOL, so test it against zero rather than comparing it with a
   true value. */
RG_EXPORT uint32_t RG_CALL _rg6_GetSIMDSupport(uint32_t feature);
RG_EXPORT void RG_CALL _rg6_DisableSIMDSupport(uint32_t feature);
RG_EXPORT void RG_CALL _rg6_EnableSIMDFunctions(int32_t on);
/* Pool size and worker count are two settings with identical signatures, so exchanging the two
   calls compiles without a diagnostic. */
RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadPoolSize(uint32_t n);
RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadCount(uint32_t n);
/* The argument is in milliseconds, so two seconds is 2000. The function returns nothing, which
   leaves the caller no direct sign of whether the value was taken. */
RG_EXPORT void RG_CALL _rg6_SetWorkerThreadTimeout(uint32_t milliseconds);
RG_EXPORT void RG_CALL _rg6_SetWorkerThreadCallbackFrequency(uint32_t milliseconds);
RG_EXPORT void RG_CALL _rg6_SetDebugMessageLevel(int32_t level);
/* Copies the version text with strncpy semantics into 20 characters of buffer. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetRastergemVersion(char* buffer);
/* The result replaces the operand through the pointer and nothing is returned, so keep a copy if
   the original value is still needed. The pointer must address a whole uint32_t; a field at an odd
   offset in a file buffer should be copied out first. */
RG_EXPORT void RG_CALL _rg6_SwapLong(uint32_t* value);
/* The 16-bit counterpart of _rg6_SwapLong, also in place. The pointer types differ, so passing a
   uint32_t address here is a type mismatch rather than a swap of its lower half. */
RG_EXPORT void RG_CALL _rg6_SwapShort(uint16_t* value);

/* Manager callbacks: each gets the user value given to the open export. */
typedef RGBOOL(RG_CALL* RGUserOpenFn)(RGUserValue user);
/* This is the one data callback that answers with a count, so it can report a short read, for
   example 10 bytes delivered when 4096 were asked for. */
typedef uint32_t(RG_CALL* RGUserReadFn)(void* buffer, uint32_t count, RGUserValue user);
/* The result is only success or failure. A callback that stored 100 of 4096 bytes has no way to
   report the 100, so partial progress must be handled inside it. */
typedef RGBOOL(RG_CALL* RGUserWriteFn)(const void* buffer, uint32_t count, RGUserValue user);
/* The offset is signed, so one call can move at most 2147483647 bytes forward. The manager export
   _rg6_Seek has the same offset and origin pair. */
typedef RGBOOL(RG_CALL* RGUserSeekFn)(int32_t offset, uint32_t origin, RGUserValue user);
/* The position is returned through a 32-bit pointer, which caps what can be expressed at
   4294967295. The user value comes first here, whereas read, write and seek take it last. */
typedef RGBOOL(RG_CALL* RGUserGetPosFn)(RGUserValue user, uint32_t* position);
/* This is the same function type as RGUserGetPosFn, so the compiler cannot tell a size callback
   from a position callback when the two are exchanged in an open call. */
typedef RGBOOL(RG_CALL* RGUserGetSizeFn)(RGUserValue user, uint32_t* size);
/* End of data is a plain yes or no with no separate failure result. The type equals RGUserOpenFn
   and RGUserCloseFn, so those three can also be exchanged unnoticed. */
typedef RGBOOL(RG_CALL* RGUserEofFn)(RGUserValue user);
/* Receives the same user value as the other callbacks, which makes it the place to release state
   that the value refers to. */
typedef RGBOOL(RG_CALL* RGUserCloseFn)(RGUserValue user);

/* ---- Worker pool ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_Initialize(const char* text);
/* options bit 0: leave the worker pool stopped. */
RG_EXPORT RGBOOL RG_CALL _rg6_InitializeEx(const char* text, uint32_t options);
/* Takes no argument and returns nothing. Finish work that relies on the pool, and close the
   managers still open, before calling it, because there is no result to show that something was
   still in use. */
RG_EXPORT void RG_CALL _rg6_Exit(void);

/* ---- Managers ---- */
/* Paths are opened as given (no shell, no expansion); wide paths are UTF-16.
 * The append arguments are read as 8-bit booleans. */
RG_EXPORT RGManager RG_CALL _rg6_OpenFileSource(const char* path);
/* uint16_t fixes the path unit at two bytes, also on platforms where wchar_t is four bytes wide. A
   wchar_t string can therefore be passed directly only where wchar_t is 16 bits. */
RG_EXPORT RGManager RG_CALL _rg6_OpenFileSourceW(const uint16_t* path);
/* Since append is read as an 8-bit boolean, only the low byte counts: 1 means append, but 256
   (0x100) has a low byte of 0 and reads as false. Pass 0 or 1, not a masked flag bit. */
RG_EXPORT RGManager RG_CALL _rg6_OpenFileDest(const char* path, uint32_t append);
/* Differs from _rg6_OpenFileDest in the path encoding only; append follows the same low-byte rule. */
RG_EXPORT RGManager RG_CALL _rg6_OpenFileDestW(const uint16_t* path, uint32_t append);
/* The size is 32 bits wide, so a size_t length above 4294967295 would be cut down in the
   conversion; check it before the call. Keep the buffer alive until the source is closed. */
RG_EXPORT RGManager RG_CALL _rg6_OpenMemorySource(const void* buffer, uint32_t size);
/* The caller provides the storage and its size, so the output has a fixed limit, unlike
   _rg6_OpenDynamicMemoryDest, which is given neither. The buffer must outlive the manager. */
RG_EXPORT RGManager RG_CALL _rg6_OpenMemoryDest(void* buffer, uint32_t size, uint32_t append);
/* There is no buffer or size argument, so storage is the manager's own affair and the caller
   cannot set a limit here. */
RG_EXPORT RGManager RG_CALL _rg6_OpenDynamicMemoryDest(uint32_t append);
/* options bit 0: reads deliver zero bytes. */
RG_EXPORT RGManager RG_CALL _rg6_OpenNullDest(uint64_t options);
/* The handle arrives as void*, so the compiler accepts other pointers too, including an RGManager
   or a path. Only an operating system file handle fits here. */
RG_EXPORT RGManager RG_CALL _rg6_OpenHandleSource(void* handle);
/* Has the 8-bit append rule of the file destinations, although the file behind the handle is
   already open. */
RG_EXPORT RGManager RG_CALL _rg6_OpenHandleDest(void* handle, uint32_t append);
/* A source has no write callback. getPos and getSize share one function type, and so do open, eof
   and close, so a wrong order among them compiles cleanly; check the argument order by hand. */
RG_EXPORT RGManager RG_CALL _rg6_OpenUserSource(RGUserOpenFn open, RGUserReadFn read, RGUserSeekFn seek,
                                                RGUserGetPosFn getPos, RGUserGetSizeFn getSize, RGUserEofFn eof,
                                                RGUserCloseFn close, RGUserValue user);
/* Here write comes before read, and append stands between close and user. A destination also takes
   a read callback, so data already written can be fetched again. */
RG_EXPORT RGManager RG_CALL _rg6_OpenUserDest(RGUserOpenFn open, RGUserWriteFn write, RGUserReadFn read,
                                              RGUserSeekFn seek, RGUserGetPosFn getPos, RGUserGetSizeFn getSize,
                                              RGUserEofFn eof, RGUserCloseFn close, uint32_t append, RGUserValue user);
/* The position reached (source) or the bytes written (destination); then closed and freed. */
RG_EXPORT uint32_t RG_CALL _rg6_CloseSource(RGManager source);
/* The count returned is the last thing the handle yields: the manager is freed, and using the
   handle afterwards records code 38. Read the position or size before this call if they are
   needed. */
RG_EXPORT uint32_t RG_CALL _rg6_CloseDest(RGManager dest);
/* The result is a byte count and may be less than n, so compare it with n. A zero does not by
   itself tell the end of the data from an error; _rg6_EOF and _rg6_GetLastError help to separate
   them. */
RG_EXPORT uint32_t RG_CALL _rg6_Read(RGManager source, void* buffer, uint32_t n);
/* Unlike _rg6_Read this reports success or failure only, not how many bytes went out. */
RG_EXPORT RGBOOL RG_CALL _rg6_Write(RGManager dest, const void* buffer, uint32_t n);
/* origin 0 start, 1 current, 2 end */
RG_EXPORT RGBOOL RG_CALL _rg6_Seek(RGManager manager, int32_t offset, uint32_t origin);
/* The position goes through the pointer so that position 0 stays distinct from failure. Look at
   the result before using the value. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPos(RGManager manager, uint32_t* position);
/* The size has the same split between value and result: an empty file is success with a size of 0. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetSize(RGManager manager, uint32_t* size);
/* A false result can mean more data or a rejected handle, so a loop that runs until this turns
   true should also stop when a read delivers nothing. */
RG_EXPORT RGBOOL RG_CALL _rg6_EOF(RGManager manager);
RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManagerNoErr(RGManager manager);
RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManager(RGManager manager);

/* ---- File-type detection: 0 unknown, 1 BMP ... 24 icon or cursor ---- */
RG_EXPORT uint32_t RG_CALL _rg6_GuessFileType(void* source);

/* ---- Solid rectangles ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t rowStride, const uint32_t* rect, uint32_t colour, uint32_t flags);
/* value is a single byte, while _rg6_FillSolidRect takes a 32-bit colour. channelMask is an extra
   argument at the end, in the place where the other function has flags. */
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRectSingleChannel(uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t rowStride, const uint32_t* rect,
                                                         uint8_t value, uint32_t channelMask);
/* Pixels are bits here, so a rectangle edge can fall inside a byte. With left = 3, the first three
   pixels of that byte lie outside the rectangle and must keep their values. */
RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                                const uint32_t* rect, uint32_t value);

/* ---- Packed DIBs (global blocks; the caller frees them with GlobalFree) ---- */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBToDIB(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                                          RGHGLOBAL dibBuffer);
/* The source has four bytes per pixel, so a packed row of 100 pixels takes 400 bytes against 300
   for _rg6_RGBToDIB. Passing the RGB stride would make the rows overlap. */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBAToDIB(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                           RGHGLOBAL dibBuffer);
/* pixels is a byte pointer even though the samples are wider than a byte, so the type gives no
   hint of the layout or of the unit of rowStride. */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGB16ToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                            RGHGLOBAL dibBuffer);
/* colorTable holds RGBQUAD entries of four bytes, blue first, so 16 colours take 64 bytes. Pixel
   values should stay below colours, because a higher index has no entry behind it. */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_8BitToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                           uint32_t colours, uint32_t bitsPerPixel, const void* colorTable,
                                           RGHGLOBAL dibBuffer);
/* No colour count is passed because one bit can select only entries 0 and 1, which makes the table
   two RGBQUADs, or 8 bytes. */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_1BitToDIB(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                           const void* colorTable, RGHGLOBAL dibBuffer);
/* A packed DIB is header, colour table and padded rows in one block, so both depth and colours
   matter. For 10 by 4 pixels at 1 bit with 2 colours and a 40-byte header that is 40 + 8 + 4 * 4 =
   64 bytes. */
RG_EXPORT uint32_t RG_CALL _rg6_GetRGDIBSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t colours);
/* The readers take the address of the DIB, while the builders return an RGHGLOBAL, so lock the
   block with GlobalLock first. out comes without a length: get the dimensions from _rg6_DIBWidth
   and _rg6_DIBHeight and allocate before the call. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGB(const void* dib, uint8_t* out);
/* For a bitmap whose header, colour table and pixels do not lie in one block. All three are const
   void*, so a wrong order compiles; note that the pixels come first and the header second. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBPartsToRGB(const void* bits, const void* header, const void* colorTable, uint8_t* out);
/* alpha is one value for the whole image. Four bytes per pixel go to out, so it needs a third more
   room than for _rg6_DIBToRGB. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGBA(const void* dib, uint8_t alpha, uint8_t* out);
/* Two buffers and a count are filled, none with a capacity argument. Size colorTableOut for the
   largest palette of bitDepth: at 8 bits, 256 entries of four bytes, or 1024 bytes. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBToColormapped(const void* dib, uint32_t bitDepth, uint32_t* colours,
                                               void* colorTableOut, uint8_t* pixelsOut);
RG_EXPORT RGBOOL RG_CALL _rg6_DIBWidth(const void* dib, int32_t* value);
/* The value is signed because a DIB header may hold a negative height, which marks rows stored top
   down. Take the magnitude before computing a buffer size. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBHeight(const void* dib, int32_t* value);
/* The value goes through the pointer and the return value tells success, as with width and height.
   Depths up to 8 bits are the ones that rely on a colour table. */
RG_EXPORT RGBOOL RG_CALL _rg6_DIBBitCount(const void* dib, uint32_t* value);
/* In a packed DIB the pixels follow the header and colour table, so their offset varies with the
   depth and number of colours. The pointer is into the caller's block: do not free it, and do not
   use it after the block is unlocked. */
RG_EXPORT uint8_t* RG_CALL _rg6_DIBPixelStart(const void* dib);
/* Returns the table's address and, through count, its number of entries, not bytes: 256 entries
   span 1024 bytes. */
RG_EXPORT void* RG_CALL _rg6_GetDIBPalette(const void* dib, uint32_t* count);
/* DIB rows are padded to a multiple of 4 bytes. A width of 5 at 24 bits is 120 bits, or 15 bytes,
   and takes 16; at 1 bit, the same width takes 4. */
RG_EXPORT uint32_t RG_CALL _rg6_GetDIBRowStride(uint32_t width, uint32_t bitsPerPixel);

/* ---- Channel operations: flags & 0x600 selects 0 8-bit, 0x200 16-bit, 0x400 double,
 *      0x600 float; strides count elements of that type ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_SplitImage(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t imageStride, void** planes, uint32_t planeStride, uint32_t flags);
/* Strides count elements, not bytes. For 100 pixels of 3 channels, outStride is at least 300 for
   each element type, which is 300 bytes for 8-bit, 600 for 16-bit, 1200 for float and 2400 for
   double data. planeStride counts a single channel, so 100 is enough there. */
RG_EXPORT RGBOOL RG_CALL _rg6_CombineImageChannels(const void* const* planes, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t planeStride, void* out,
                                                   uint32_t outStride, uint32_t flags);
/* out receives one sample per pixel, so outStride needs to be only width, whereas imageStride has
   to cover width times channels. */
RG_EXPORT RGBOOL RG_CALL _rg6_CopyImageChannel(const void* image, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t imageStride, void* out, uint32_t outStride, uint32_t channel,
                                               uint32_t flags);
/* The reverse direction of _rg6_CopyImageChannel, with a different order: planeStride comes before
   the image, and channels after it. These are all uint32_t, so an argument list copied from the
   other call compiles with the wrong meaning. */
RG_EXPORT RGBOOL RG_CALL _rg6_SetImageChannel(const void* plane, uint32_t width, uint32_t height, uint32_t planeStride,
                                              void* image, uint32_t channels, uint32_t imageStride, uint32_t channel,
                                              uint32_t flags);
/* map has no length argument, so the caller must make it long enough for the channel count. Its
   entries are bytes whatever element type flags selects. */
RG_EXPORT RGBOOL RG_CALL _rg6_ShuffleImageChannels(const void* image, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t imageStride, void* out,
                                                   uint32_t outStride, const uint8_t* map, uint32_t flags);
/* Here the index list carries its own length in orderCount, unlike the map of
   _rg6_ShuffleImageChannels. image is not const in this signature, so do not pass read-only
   memory. */
RG_EXPORT RGBOOL RG_CALL _rg6_ReorderChannels(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t imageStride, void* out, uint32_t outStride,
                                              const uint8_t* order, uint32_t orderCount, uint32_t flags);
/* Three images with different channel counts each have their own stride: at width 100, packed rows
   are 300 elements for rgb, 100 for alpha and 400 for out. All of them use the element type chosen
   by flags. */
RG_EXPORT RGBOOL RG_CALL _rg6_CombineRGBAndAToRGBA(const void* rgb, uint32_t width, uint32_t height,
                                                   uint32_t rgbStride, const void* alpha, uint32_t alphaStride,
                                                   void* out, uint32_t outStride, uint32_t defaultAlpha,
                                                   uint32_t flags);
/* The inverse of _rg6_CombineRGBAndAToRGBA, with the same element counts per row. The colour and
   alpha parts go to separate buffers that must not overlap. */
RG_EXPORT RGBOOL RG_CALL _rg6_SplitRGBAToRGBPlusA(const void* rgba, uint32_t width, uint32_t height,
                                                  uint32_t rgbaStride, void* rgbOut, uint32_t rgbStride,
                                                  void* alphaOut, uint32_t alphaStride, uint32_t flags);
/* Works in place. Whole pixels have to change sides, not single samples, which is why channels is
   needed: plainly reversing R G B R G B would give B G R B G R. */
RG_EXPORT RGBOOL RG_CALL _rg6_HorizontalFlipImage(void* image, uint32_t width, uint32_t height, uint32_t channels,
                                                  uint32_t rowStride, uint32_t flags);

/* ---- Buffer utilities (strides in bytes) ---- */
RG_EXPORT RGBOOL RG_CALL _rg6_CopyBuffer(const uint8_t* source, uint32_t sourceStride, uint32_t rows,
                                         uint32_t destinationStride, uint8_t* destination);
/* Whole rows change places, so rowBytes is enough and neither depth nor channels is asked for. It
   also serves as the distance between rows, so include any row padding in it. */
RG_EXPORT RGBOOL RG_CALL _rg6_VerticalFlipImage(uint8_t* image, uint32_t rowBytes, uint32_t height);
/* The pixel size is given in bytes, so left = 10 at 3 bytes per pixel starts 30 bytes into the
   row. out has no size argument; it must hold outStride bytes for each row of the rectangle. */
RG_EXPORT RGBOOL RG_CALL _rg6_CropImage(const uint8_t* image, uint32_t width, uint32_t height, uint32_t imageStride,
                                        uint8_t* out, uint32_t outStride, const uint32_t* rect,
                                        uint32_t bytesPerPixel);
/* A left edge need not fall on a byte boundary: left = 5 starts inside the first byte, so output
   bytes are joined from two neighbouring input bytes. This is why the bytewise _rg6_CropImage
   cannot do the job. */
RG_EXPORT RGBOOL RG_CALL _rg6_Crop1Bit(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t bitsStride,
                                       uint8_t* out, uint32_t outStride, const uint32_t* rect);
/* A width of 10 uses 2 bytes with 6 bits of padding. Reversing the bytes and their bits alone
   would leave that padding at the left edge, so the exact width matters as well as rowStride. */
RG_EXPORT RGBOOL RG_CALL _rg6_FlipHorizontal1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride);
/* Several one-byte pixels go into one output byte: 10 pixels take 5 bytes at 4 bits and 2 bytes at
   1 bit, the last of them partly filled. Values must fit the depth, below 16 at 4 bits. */
RG_EXPORT RGBOOL RG_CALL _rg6_Pack8BitBuffer(const uint8_t* source, uint32_t width, uint32_t height,
                                             uint32_t sourceStride, uint8_t* destination, uint32_t bitsPerPixel,
                                             uint32_t perRow, uint32_t destinationStride, uint32_t reserved);
/* The opposite of _rg6_Pack8BitBuffer: each pixel gets a whole byte, so destinationStride must be
   at least width, even where sourceStride is far smaller. */
RG_EXPORT RGBOOL RG_CALL _rg6_UnpackBufferTo8Bit(const uint8_t* source, uint32_t width, uint32_t height,
                                                 uint32_t sourceStride, uint32_t bitsPerPixel, uint8_t* destination,
                                                 uint32_t destinationStride);
/* Rows grow from 3 to 4 bytes per pixel, so 100 pixels go from 300 to 400 bytes. outStride must
   reflect that, and every pixel gets the same alpha. */
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToRGBA(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                        uint8_t* out, uint32_t outStride, uint8_t alpha);
/* outStride is in bytes although out points to uint16_t: 100 pixels need 200, not 100. Adding the
   stride directly to a uint16_t pointer would advance twice as far. */
RG_EXPORT RGBOOL RG_CALL _rg6_RGB24ToRGB16(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                                           uint16_t* out, uint32_t outStride, uint32_t format);
/* The mask holds eight pixels per byte, so maskStride for a width of 10 is at least 2. The value
   to match is one byte, not a 32-bit colour. */
RG_EXPORT RGBOOL RG_CALL _rg6_Create1BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t rowStride, uint8_t* mask, uint32_t maskStride,
                                                      uint8_t value, uint32_t reserved);
/* One mask byte per pixel, so maskStride is at least width whatever bytesPerPixel is. maskValue is
   the caller's choice, so code that reads the mask must not assume 255. */
RG_EXPORT RGBOOL RG_CALL _rg6_Create8BitMaskFromColor(const uint8_t* image, uint32_t width, uint32_t height,
                                                      uint32_t bytesPerPixel, uint32_t rowStride, uint8_t* mask,
                                                      uint32_t maskStride, uint32_t colour, uint32_t tolerance,
                                                      uint8_t maskValue, uint32_t flags);
/* The mask is the input here and comes first, while in _rg6_Create1BitMaskFromColor it is the
   output and follows the image. Only image is written. */
RG_EXPORT RGBOOL RG_CALL _rg6_SetColorFrom1BitMask(const uint8_t* maskBits, uint32_t width, uint32_t height,
                                                   uint32_t maskStride, uint8_t* image, uint32_t imageStride,
                                                   uint8_t value, uint32_t reserved);
/* opacity is a double argument for the whole call, in contrast to _rg6_AlphaBlendSolidColor, which
   takes no opacity and works on four-byte pixels. */
RG_EXPORT RGBOOL RG_CALL _rg6_BlendSolidColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                              uint32_t colour, double opacity, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendSolidColor(uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                                   uint32_t colour, uint32_t flags);
/* The four arrays come without lengths, so each needs enough entries for the channel count. They
   share one type, so their order is up to the caller: offsets, scales, minima, maxima. */
RG_EXPORT RGBOOL RG_CALL _rg6_DoubleArrayOffset(double* values, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, const double* offsets, const double* scales,
                                                const double* minima, const double* maxima);
/* Neither channels nor stride is passed, so padded rows cannot be described; use
   _rg6_NormalizedDifferenceImage when the images have them. */
RG_EXPORT RGBOOL RG_CALL _rg6_FindNormalizedDifference(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                       uint32_t height, uint8_t* out, double low, double high,
                                                       double threshold);
/* A single stride serves both inputs and the output, so images with different row padding have to
   be copied to a common layout first, for instance with _rg6_CopyBuffer. */
RG_EXPORT RGBOOL RG_CALL _rg6_NormalizedDifferenceImage(const uint8_t* imageA, const uint8_t* imageB, uint32_t width,
                                                        uint32_t height, uint32_t channels, uint32_t stride,
                                                        uint8_t* out, uint32_t reserved);
/* outRect must have room for four uint32 values. colorTable matters for palette images, where
   neighbouring indexes can stand for very different colours, so a tolerance makes sense on table
   entries only. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetBorder(const uint8_t* image, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                        uint32_t rowStride, const void* colorTable, uint32_t tolerance,
                                        uint32_t borderColour, uint32_t* outRect, uint32_t flags);
/* shift is a double because the move may be part of a pixel. With linear weights, a shift of 0.25
   mixes neighbours as 0.75 and 0.25. Source and output are separate buffers, since a result sample
   can need its unshifted neighbour. */
RG_EXPORT RGBOOL RG_CALL _rg6_ShiftImageSubPixel(const uint8_t* image, uint32_t width, uint32_t height,
                                                 uint32_t channels, uint32_t rowStride, uint8_t* out,
                                                 uint32_t outStride, double shift, uint32_t fillColour,
                                                 uint32_t flags);


/* ---- Drawing primitives, masks, flood fill, divide and fill, noise ---- */
typedef struct RGPoint { int32_t x, y; } RGPoint;
/* Unsigned, unlike RGPoint: it names a pixel of the image, such as a fill start, while line ends
   and ellipse centres may lie left of or above it. Converting an RGPoint with x = -1 would give
   4294967295. */
typedef struct RGPixelPoint { uint32_t x, y; } RGPixelPoint;
/* A vertex; the centre of pixel row y lies at y + 0.5. */
typedef struct RGDoublePoint { double x, y; } RGDoublePoint;
/* A void* alias, so the compiler does not stop another pointer from being passed as a volume. */
typedef void* RGPerlinVolume;

/* Spans of a polygon as three parallel global blocks (row, left and right crossing);
 * the caller frees each with GlobalFree. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPolygonScanlineArray(const RGDoublePoint* points, uint32_t count, uint32_t** rows,
                                                      double** xLefts, double** xRights, uint32_t* spanCount);
/* flags: 1 blend with opacity, 2 swap colour bytes 0 and 2, 4 anti-aliased, 8 16x supersampling. */
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t rowStride, const RGDoublePoint* points, uint32_t count,
                                               const uint8_t* pattern, uint32_t patternWidth, uint32_t patternHeight,
                                               uint32_t patternStride, uint32_t colour, double opacity,
                                               const void* palette, uint32_t paletteEntries, uint32_t flags);
/* rowStride counts samples; colour holds 4 samples. */
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFillImage_16(uint16_t* image, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t rowStride, const RGDoublePoint* points,
                                                  uint32_t count, const uint16_t* colour, double opacity,
                                                  uint32_t flags);
/* Vertices are in the coordinates of RGDoublePoint, with row centres at y + 0.5. A shape from y =
   2 to y = 4 therefore holds the centres 2.5 and 3.5 and covers rows 2 and 3, not row 4. */
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFill1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                              const RGDoublePoint* points, uint32_t count, uint32_t value,
                                              uint32_t flags);
/* flags: 1 swap colour bytes 0 and 2 (3 channels), 2 anti-aliased (3 or 4 channels). */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawLineOnImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t rowStride, uint32_t colour, RGPoint start, RGPoint end,
                                              uint32_t flags);
/* The end points are passed by value and are signed, so they can lie outside the bitmap. value is
   a pixel value for a single bit, not a colour. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawLineOn1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                             uint32_t value, RGPoint start, RGPoint end, uint32_t flags);
/* Cap kinds: 0 flat, 1 arrow, 2 barbed arrow, 3 box, 4 diamond, 5 chevron arrow. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawThickLineOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t rowStride, uint32_t colour,
                                                   const void* palette, uint32_t paletteEntries, double opacity,
                                                   const RGDoublePoint* start, const RGDoublePoint* end,
                                                   double lineWidth, uint32_t startCap, uint32_t endCap,
                                                   uint32_t capLength, uint32_t capWidth, uint32_t flags);
/* Radii up to 4194304. Outline flags: 1 swap, 8 anti-aliased; filled: 1 swap, 2 blend,
 * 4 keep the fourth byte, 8 anti-aliased. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t rowStride, uint32_t colour, RGPoint centre,
                                                 int32_t xRadius, int32_t yRadius, RGBOOL filled, double opacity,
                                                 const void* palette, uint32_t paletteEntries, uint32_t flags);
/* Has no opacity or palette arguments, because a single bit can be set or cleared but not mixed. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawEllipseOn1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                                uint32_t value, RGPoint centre, int32_t xRadius, int32_t yRadius,
                                                RGBOOL filled, uint32_t flags);
/* mode 1: pixels similar to the start pixel; other modes: pixels different from colour.
 * flags: 1 colour value byte order, 2 mask values 0/255. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetColorMatchMaskFromImage(const uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t rowStride, uint8_t* mask,
                                                         uint32_t maskStride, RGPixelPoint start, uint32_t colour,
                                                         uint32_t mode, uint32_t tolerance, uint32_t flags);
/* mode 0 boundary fill, 1 region fill; 4-connected. */
RG_EXPORT RGBOOL RG_CALL _rg6_FloodFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t rowStride, RGPixelPoint start, uint32_t colour, uint32_t mode,
                                             uint32_t tolerance, uint32_t flags);
/* flags is only 8 bits wide, so a larger constant loses its upper bits: 0x100 arrives as 0. Source
   and destination have separate strides, but share width, height and channels. */
RG_EXPORT RGBOOL RG_CALL _rg6_DivideAndFill(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
                                            uint32_t outlineMode, uint32_t splitMode, uint32_t shape,
                                            int32_t minimumSize, int32_t tolerance, uint8_t flags);
/* kind 0 classic Perlin, 1 grit, 2 Gaussian, 3 additive, 4 one-sided, 5 uniform, 6 improved Perlin. */
RG_EXPORT RGBOOL RG_CALL _rg6_GenerateColoredNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                                   uint32_t rowStride, uint32_t amount, uint32_t kind);
/* There is no channels argument, unlike in _rg6_GenerateColoredNoise, so a multi-channel image
   cannot be described to it. */
RG_EXPORT RGBOOL RG_CALL _rg6_GenerateGritNoise(uint8_t* image, uint32_t width, uint32_t height, uint32_t rowStride,
                                                uint32_t octaves, double persistence, double scale);
/* flags bit 0: improved noise. */
RG_EXPORT RGPerlinVolume RG_CALL _rg6_InitializePerlinNoiseVolume(uint32_t flags);
/* (flags & 0x600) == 0x400 writes doubles, anything else bytes; rows are packed. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetPerlinNoiseSlice(RGPerlinVolume volume, void* output, uint32_t width, uint32_t height,
                                                  uint32_t reserved, double scale, double z, double x0, double y0,
                                                  double angle, double centreX, double centreY, uint32_t flags);
/* Ends the life of a handle from _rg6_InitializePerlinNoiseVolume. One volume can serve many
   slices, for example with z stepped from call to call, so destroy it after the last slice and do
   not use the handle again. */
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyPerlinNoiseVolume(RGPerlinVolume volume);

/* ---- Ext-hook table (a global block; the caller frees it with GlobalFree) ---- */
typedef struct RGExtHookTable {
    /* The two uint32 fields fill 8 bytes, so the first function pointer sits at offset 8 on 32-bit
       and 64-bit builds alike. With ten pointers the table is 48 or 88 bytes. Fields are found by
       position, so reordering them or inserting one breaks callers already built. */
    uint32_t size;
    /* Lets the caller compare the table with the version it asked _rg6_GetExtHook for before
       calling through it. */
    uint32_t version;
    /* This and the next five entries have the same signatures as _rg6_Read, _rg6_Write, _rg6_Seek,
       _rg6_GetPos, _rg6_GetSize and _rg6_EOF, so an extension can do manager I/O without linking
       to those exports. */
    uint32_t(RG_CALL* read)(RGManager manager, void* buffer, uint32_t count);
    RGBOOL(RG_CALL* write)(RGManager manager, const void* buffer, uint32_t count);
    RGBOOL(RG_CALL* seek)(RGManager manager, int32_t offset, uint32_t origin);
    RGBOOL(RG_CALL* getPosition)(RGManager manager, uint32_t* position);
    RGBOOL(RG_CALL* getSize)(RGManager manager, uint32_t* size);
    RGBOOL(RG_CALL* endOfData)(RGManager manager);
    /* Has the signature of _rg6_GetCallback: the function is returned and its user value is
       written through the pointer. Both are needed to call it. */
    RGProgressCallback(RG_CALL* getCallback)(RGUserValue* user);
    /* Hands out all four values given to _rg6_SetFileReadAllocCallbacks, so that an extension can
       allocate its read buffers in the way the host will later free them. */
    void(RG_CALL* getReadAllocCallbacks)(RGReadAllocCallback* alloc, RGReadReallocCallback* realloc,
                                         RGReadFreeCallback* free, RGUserValue* user);
    /* Takes the code only, without the function name that _rg6_SetLastError expects, so that
       export cannot be stored here directly. */
    void(RG_CALL* setLastError)(uint32_t code);
    /* 0..12: JPEG output markers, texts, ICC profile and settings of the calling thread. */
    RGBOOL(RG_CALL* query)(uint32_t query, uint32_t index, void* output);
} RGExtHookTable;
/* Returns a pointer, not an RGHGLOBAL. Keep the block until the last call through its entries has
   returned, then free it. */
RG_EXPORT RGExtHookTable* RG_CALL _rg6_GetExtHook(uint32_t version);

/* ---- Windows bitmaps, palettes and device contexts (Windows builds only) ----
 * Handles are HBITMAP, HPALETTE, HDC, HMODULE; rectangles are RECTs. */
RG_EXPORT void* RG_CALL _rg6_DIBToHBITMAP(const void* dib, void* hpalette, void* hdc);
/* The result is a global memory block, not a GDI object, so it is released with GlobalFree while
   the HBITMAP still needs DeleteObject. */
RG_EXPORT RGHGLOBAL RG_CALL _rg6_HBITMAPToDIB(void* hbitmap, void* hpalette);
/* out has no size argument; ask _rg6_GetHBITMAPDimensions first and allocate for the width and
   height it reports. */
RG_EXPORT RGBOOL RG_CALL _rg6_HBITMAPToRGB(void* hbitmap, void* hdc, void* hpalette, uint8_t* out);
RG_EXPORT RGBOOL RG_CALL _rg6_HBITMAPToRGBA(void* hbitmap, void* hdc, void* hpalette, uint8_t alpha, uint8_t* out);
/* The result is a GDI bitmap, to be released with DeleteObject rather than GlobalFree, and not
   while it is selected into a device context. */
RG_EXPORT void* RG_CALL _rg6_RGBToHBITMAP(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                                          void* hpalette, void* hdc);
/* rect is a RECT of signed values, not the uint32 rectangle of the buffer functions. colours tells
   how many RGBQUADs colorTable holds, which matters for the palette depths. */
RG_EXPORT void* RG_CALL _rg6_ImageToHBITMAP(const uint8_t* pixels, uint32_t width, uint32_t height,
                                            uint32_t rowStride, uint32_t bitsPerPixel, const void* colorTable,
                                            uint32_t colours, const int32_t* rect, void* hpalette, void* hdc,
                                            uint32_t reserved);
/* RGBQUAD starts with blue, while GDI's PALETTEENTRY starts with red, so the first and third bytes
   change places on the way. The palette is a GDI object and is released with DeleteObject. */
RG_EXPORT void* RG_CALL _rg6_RGBQUADToHPALETTE(const void* colorTable, uint32_t count);
RG_EXPORT void* RG_CALL _rg6_LoadResourceBitmap(void* module, const char* name, void* hpalette);
RG_EXPORT void* RG_CALL _rg6_LoadResourceBitmapW(void* module, const uint16_t* name, void* hpalette);
RG_EXPORT void RG_CALL _rg6_SetHBITMAPCreateMethod(uint32_t method);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawHBITMAP(void* hdc, void* hbitmap, int32_t x, int32_t y, int32_t width,
                                          int32_t height, void* hpalette);
/* One width and height serve both source and target, so this copies a part without scaling. The
   target position comes before the source position, and all six values are int32_t. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawHBITMAPCropped(void* hdc, void* hbitmap, int32_t x, int32_t y, int32_t srcX,
                                                 int32_t srcY, int32_t width, int32_t height, void* hpalette);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                      uint32_t rowStride, int32_t x, int32_t y, void* hpalette);
/* No colour count is passed, and an 8-bit pixel can select any of 256 entries, so a shorter table
   is sufficient only if no pixel exceeds it. */
RG_EXPORT RGBOOL RG_CALL _rg6_Draw8Bit(void* hdc, const uint8_t* pixels, uint32_t width, uint32_t height,
                                       uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                       void* hpalette);
/* Each pixel selects one of two entries, so colorTable needs two RGBQUADs. */
RG_EXPORT RGBOOL RG_CALL _rg6_Draw1Bit(void* hdc, const uint8_t* bits, uint32_t width, uint32_t height,
                                       uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                       void* hpalette);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGBA(void* hdc, const uint8_t* rgba, uint32_t width, uint32_t height,
                                       uint32_t rowStride, int32_t x, int32_t y, void* hpalette, uint32_t flags);
/* One factor applies to both axes, so the proportions are kept: 200 by 100 at 0.5 becomes 100 by
   50. Use a stretch function for different factors, though those take no RGBA pixels. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawRGBAScaled(void* hdc, const uint8_t* rgba, uint32_t width, uint32_t height,
                                             uint32_t rowStride, int32_t x, int32_t y, double scale, void* hpalette,
                                             uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTransparentBitmap(void* hdc, void* hbitmap, int32_t x, int32_t y,
                                                    uint32_t transparentColor);
/* There is no tolerance argument, so a range of colours cannot be asked for. Pixels that
   compression has shifted slightly from the key colour will not equal it. */
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTransparentRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                                 uint32_t rowStride, int32_t x, int32_t y,
                                                 uint32_t transparentColor);
/* The target size is given directly, so width and height may scale by different factors. Unlike
   _rg6_DrawRGB it takes no palette. */
RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawRGB(void* hdc, const uint8_t* rgb, uint32_t width, uint32_t height,
                                             uint32_t rowStride, int32_t x, int32_t y, int32_t outWidth,
                                             int32_t outHeight);
RG_EXPORT RGBOOL RG_CALL _rg6_StretchDraw8Bit(void* hdc, const uint8_t* pixels, uint32_t width, uint32_t height,
                                              uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                              int32_t outWidth, int32_t outHeight);
RG_EXPORT RGBOOL RG_CALL _rg6_StretchDraw1Bit(void* hdc, const uint8_t* bits, uint32_t width, uint32_t height,
                                              uint32_t rowStride, const void* colorTable, int32_t x, int32_t y,
                                              int32_t outWidth, int32_t outHeight);
/* Needs no source size or colour table, since the packed DIB carries both. dib is an address, so
   lock a global block before passing it. */
RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawDIB(void* hdc, const void* dib, int32_t x, int32_t y, int32_t outWidth,
                                             int32_t outHeight);
/* Source comes first, then target; both are const int32_t*, so exchanging them compiles. A RECT
   excludes its right and bottom edges: {10, 20, 110, 70} is 100 by 50. */
RG_EXPORT RGBOOL RG_CALL _rg6_StretchDrawDIBCropped(void* hdc, const void* dib, const int32_t* srcRect,
                                                    const int32_t* dstRect);
/* x and y are signed because device coordinates may be negative, as on a monitor left of the
   primary one. out must be allocated for width by height pixels beforehand, as no size is passed. */
RG_EXPORT RGBOOL RG_CALL _rg6_DCToRGB(void* hdc, int32_t x, int32_t y, uint32_t width, uint32_t height, uint8_t* out);
/* Supplies the dimensions needed to size the output of _rg6_HBITMAPToRGB and _rg6_HBITMAPToRGBA.
   Check the result before using either value. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetHBITMAPDimensions(void* hbitmap, int32_t* width, int32_t* height);

#endif

/* Rastergem60 exports of the core's managers. A manager
 * handle is opaque; the library checks every handle it is given against its
 * list of live managers (an unknown or closed handle records code 38). */
#ifndef RASTERGEM_IO_H
#define RASTERGEM_IO_H

#include "rastergem.h"

typedef void* RGManager;

/* Manager callbacks: each gets the user value given to the open export. */
typedef RGBOOL(RG_CALL* RGUserOpenFn)(RGUserValue user);
typedef uint32_t(RG_CALL* RGUserReadFn)(void* buffer, uint32_t count, RGUserValue user);
typedef RGBOOL(RG_CALL* RGUserWriteFn)(const void* buffer, uint32_t count, RGUserValue user);
typedef RGBOOL(RG_CALL* RGUserSeekFn)(int32_t offset, uint32_t origin, RGUserValue user);
typedef RGBOOL(RG_CALL* RGUserGetPosFn)(RGUserValue user, uint32_t* position);
typedef RGBOOL(RG_CALL* RGUserGetSizeFn)(RGUserValue user, uint32_t* size);
typedef RGBOOL(RG_CALL* RGUserEofFn)(RGUserValue user);
typedef RGBOOL(RG_CALL* RGUserCloseFn)(RGUserValue user);

/* ---- Managers ---- */
/* Paths are opened as given (no shell, no expansion); wide paths are UTF-16.
 * The append arguments are read as 8-bit booleans. */
RG_EXPORT RGManager RG_CALL _rg6_OpenFileSource(const char* path);
RG_EXPORT RGManager RG_CALL _rg6_OpenFileSourceW(const uint16_t* path);
RG_EXPORT RGManager RG_CALL _rg6_OpenFileDest(const char* path, uint32_t append);
RG_EXPORT RGManager RG_CALL _rg6_OpenFileDestW(const uint16_t* path, uint32_t append);
RG_EXPORT RGManager RG_CALL _rg6_OpenMemorySource(const void* buffer, uint32_t size);
RG_EXPORT RGManager RG_CALL _rg6_OpenMemoryDest(void* buffer, uint32_t size, uint32_t append);
RG_EXPORT RGManager RG_CALL _rg6_OpenDynamicMemoryDest(uint32_t append);
/* options bit 0: reads deliver zero bytes. */
RG_EXPORT RGManager RG_CALL _rg6_OpenNullDest(uint64_t options);
RG_EXPORT RGManager RG_CALL _rg6_OpenHandleSource(void* handle);
RG_EXPORT RGManager RG_CALL _rg6_OpenHandleDest(void* handle, uint32_t append);
RG_EXPORT RGManager RG_CALL _rg6_OpenUserSource(RGUserOpenFn open, RGUserReadFn read, RGUserSeekFn seek,
                                                RGUserGetPosFn getPos, RGUserGetSizeFn getSize, RGUserEofFn eof,
                                                RGUserCloseFn close, RGUserValue user);
RG_EXPORT RGManager RG_CALL _rg6_OpenUserDest(RGUserOpenFn open, RGUserWriteFn write, RGUserReadFn read,
                                              RGUserSeekFn seek, RGUserGetPosFn getPos, RGUserGetSizeFn getSize,
                                              RGUserEofFn eof, RGUserCloseFn close, uint32_t append, RGUserValue user);
/* The position reached (source) or the bytes written (destination); then closed and freed. */
RG_EXPORT uint32_t RG_CALL _rg6_CloseSource(RGManager source);
RG_EXPORT uint32_t RG_CALL _rg6_CloseDest(RGManager dest);
RG_EXPORT uint32_t RG_CALL _rg6_Read(RGManager source, void* buffer, uint32_t n);
RG_EXPORT RGBOOL RG_CALL _rg6_Write(RGManager dest, const void* buffer, uint32_t n);
/* origin 0 start, 1 current, 2 end */
RG_EXPORT RGBOOL RG_CALL _rg6_Seek(RGManager manager, int32_t offset, uint32_t origin);
RG_EXPORT RGBOOL RG_CALL _rg6_GetPos(RGManager manager, uint32_t* position);
RG_EXPORT RGBOOL RG_CALL _rg6_GetSize(RGManager manager, uint32_t* size);
RG_EXPORT RGBOOL RG_CALL _rg6_EOF(RGManager manager);
RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManagerNoErr(RGManager manager);
RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManager(RGManager manager);

#endif

// Exports that open, use and close source and destination managers.
#include <memory>
#include <new>

#include "core/frame.h"
#include "core/io.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// For example, 0x100 reads as false and 0x101 as true, because only the low eight bits are looked
// at.
bool Flag8(uint32_t v) { return (v & 0xFF) != 0; }  // an 8-bit boolean, whatever the caller left above it

// Makes a manager and opens it; a failed open deletes it and records failCode.
template <class M, class Open>
RGManager OpenManager(const char* name, uint32_t failCode, Open&& open)
{
    // The template parameter fixes the concrete manager type, while the caller's lambda picks the
    // open method and its arguments. The lambda runs before this function returns, so it may
    // capture the export's parameters and locals by reference.
    return RunExport<RGManager>(name, [&](Frame& f) -> RGManager {
        // The non-throwing new turns exhaustion into a null that is reported as its own code,
        // separate from failCode. The constructor already registers the object, so from here on
        // every early exit has to destroy it; the unique_ptr does that, and the destructor takes
        // it out of the registry again.
        std::unique_ptr<M> m(new (std::nothrow) M);
        if (!m) {
            f.code = kRgOutOfMemory;
            return nullptr;
        }
        if (!open(*m)) {
            f.code = failCode;
            return nullptr;
        }
        // Ownership passes to the caller here. The handle is the bare object pointer and stays
        // live until _rg6_CloseSource or _rg6_CloseDest deletes it.
        return m.release();
    });
}

// The manager behind a handle for the exports below: they do not run IsValid.
CRGIO* Manager(Frame& f, RGManager handle) { return LookupManager(f.code, handle, false); }

}  // namespace

RG_EXPORT RGManager RG_CALL _rg6_OpenFileSource(const char* path)
{
    return OpenManager<CRGIO_File>("rg6_OpenFileSource", kRgCannotOpen, [&](CRGIO_File& m) { return m.OpenSource(path); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenFileSourceW(const uint16_t* path)
{
    return OpenManager<CRGIO_File>("rg6_OpenFileSourceW", kRgCannotOpen, [&](CRGIO_File& m) { return m.OpenSourceW(path); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenFileDest(const char* path, uint32_t append)
{
    return OpenManager<CRGIO_File>("rg6_OpenFileDest", kRgCannotOpen,
                                   [&](CRGIO_File& m) { return m.OpenDest(path, Flag8(append)); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenFileDestW(const uint16_t* path, uint32_t append)
{
    return OpenManager<CRGIO_File>("rg6_OpenFileDestW", kRgCannotOpen,
                                   [&](CRGIO_File& m) { return m.OpenDestW(path, Flag8(append)); });
}

// The manager keeps working on the caller's block, so the block must outlive the handle. A refused
// block is recorded as a bad parameter, not as a failed open as with files.
RG_EXPORT RGManager RG_CALL _rg6_OpenMemorySource(const void* buffer, uint32_t size)
{
    return OpenManager<CRGIO_Memory>("rg6_OpenMemorySource", kRgBadParameter,
                                     [&](CRGIO_Memory& m) { return m.OpenSource(buffer, size); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenMemoryDest(void* buffer, uint32_t size, uint32_t append)
{
    return OpenManager<CRGIO_Memory>("rg6_OpenMemoryDest", kRgBadParameter,
                                     [&](CRGIO_Memory& m) { return m.OpenDest(buffer, size, Flag8(append)); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenDynamicMemoryDest(uint32_t append)
{
    return OpenManager<CRGIO_DynamicMemory>("rg6_OpenDynamicMemoryDest", kRgBadParameter,
                                            [&](CRGIO_DynamicMemory& m) { return m.Open(Flag8(append)); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenNullDest(uint64_t options)
{
    // The lambda answers true in every case, so the kRgOk passed as failure code is never
    // recorded; running out of memory is the one failure OpenManager itself can report here.
    return OpenManager<CRGIO_Null>("rg6_OpenNullDest", kRgOk, [&](CRGIO_Null& m) {
        m.Open(options);
        return true;
    });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenHandleSource(void* handle)
{
    return OpenManager<CRGIO_UserHandle>("rg6_OpenHandleSource", kRgCannotOpen,
                                         [&](CRGIO_UserHandle& m) { return m.Open(handle, false, false); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenHandleDest(void* handle, uint32_t append)
{
    return OpenManager<CRGIO_UserHandle>("rg6_OpenHandleDest", kRgCannotOpen,
                                         [&](CRGIO_UserHandle& m) { return m.Open(handle, true, Flag8(append)); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenUserSource(RGUserOpenFn open, RGUserReadFn read, RGUserSeekFn seek,
                                                RGUserGetPosFn getPos, RGUserGetSizeFn getSize, RGUserEofFn eof,
                                                RGUserCloseFn close, RGUserValue user)
{
    // The struct starts with null members and write is not set below, so a source manager carries
    // no write callback.
    RGIOCallbacks cb;
    cb.open = open;
    cb.read = read;
    cb.seek = seek;
    cb.getPos = getPos;
    cb.getSize = getSize;
    cb.eof = eof;
    cb.close = close;
    cb.user = user;
    return OpenManager<CRGIO_User>("rg6_OpenUserSource", kRgBadParameter,
                                   [&](CRGIO_User& m) { return m.Open(cb, false, false); });
}

RG_EXPORT RGManager RG_CALL _rg6_OpenUserDest(RGUserOpenFn open, RGUserWriteFn write, RGUserReadFn read,
                                              RGUserSeekFn seek, RGUserGetPosFn getPos, RGUserGetSizeFn getSize,
                                              RGUserEofFn eof, RGUserCloseFn close, uint32_t append, RGUserValue user)
{
    // Members are filled by name because the parameter order differs from _rg6_OpenUserSource:
    // write comes before read here.
    RGIOCallbacks cb;
    cb.open = open;
    cb.write = write;
    cb.read = read;
    cb.seek = seek;
    cb.getPos = getPos;
    cb.getSize = getSize;
    cb.eof = eof;
    cb.close = close;
    cb.user = user;
    return OpenManager<CRGIO_User>("rg6_OpenUserDest", kRgBadParameter,
                                   [&](CRGIO_User& m) { return m.Open(cb, true, Flag8(append)); });
}

// Returns the final position, whereas _rg6_CloseDest returns the size. A result of 0 can also mean
// that the handle was refused.
RG_EXPORT uint32_t RG_CALL _rg6_CloseSource(RGManager source)
{
    return RunExport<uint32_t>("rg6_CloseSource", [&](Frame& f) -> uint32_t {
        // The lookup skips IsValid, so a registered manager that no longer counts as valid can
        // still be closed and freed.
        CRGIO* io = Manager(f, source);
        if (!io) return 0;
        uint32_t pos = 0;
        // Has to come before Close and delete, after which there is no position left to ask for.
        // If the query fails without storing anything, the preset 0 is returned.
        io->GetPos(pos);
        io->Close();
        delete io;
        return pos;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_CloseDest(RGManager dest)
{
    return RunExport<uint32_t>("rg6_CloseDest", [&](Frame& f) -> uint32_t {
        CRGIO* io = Manager(f, dest);
        if (!io) return 0;
        uint32_t size = 0;
        // Taken while the manager is still open, for the same reason as the position in
        // _rg6_CloseSource.
        io->GetSize(size);
        io->Close();
        delete io;
        return size;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_Read(RGManager source, void* buffer, uint32_t n)
{
    return RunExport<uint32_t>("rg6_Read", [&](Frame& f) -> uint32_t {
        CRGIO* io = Manager(f, source);
        // The handle is tested first, so a refused handle ends the call before the buffer is
        // looked at. The buffer is checked even when n is 0.
        if (!io || !f.Require(buffer)) return 0;
        // The count may be smaller than n, and 0 stands for the end of the data as well as for a
        // failure.
        return io->Read(buffer, n);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Write(RGManager dest, const void* buffer, uint32_t n)
{
    return RunExport<RGBOOL>("rg6_Write", [&](Frame& f) -> RGBOOL {
        CRGIO* io = Manager(f, dest);
        if (!io || !f.Require(buffer)) return 0;
        return io->WriteBytes(buffer, n) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Seek(RGManager manager, int32_t offset, uint32_t origin)
{
    return RunExport<RGBOOL>("rg6_Seek", [&](Frame& f) -> RGBOOL {
        CRGIO* io = Manager(f, manager);
        // The && binds tighter than the ?:, so a refused handle and a failed seek both give 0.
        return io && io->Seek(offset, origin) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPos(RGManager manager, uint32_t* position)
{
    return RunExport<RGBOOL>("rg6_GetPos", [&](Frame& f) -> RGBOOL {
        CRGIO* io = Manager(f, manager);
        if (!io || !f.Require(position)) return 0;
        // The manager stores straight into the caller's variable, so the value is meaningful only
        // when the result is 1.
        return io->GetPos(*position) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetSize(RGManager manager, uint32_t* size)
{
    return RunExport<RGBOOL>("rg6_GetSize", [&](Frame& f) -> RGBOOL {
        CRGIO* io = Manager(f, manager);
        if (!io || !f.Require(size)) return 0;
        return io->GetSize(*size) ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_EOF(RGManager manager)
{
    return RunExport<RGBOOL>("rg6_EOF", [&](Frame& f) -> RGBOOL {
        CRGIO* io = Manager(f, manager);
        // Null-destination and caller-handle managers always answer false, and a refused handle
        // gives 0 too, so a read loop should also stop when _rg6_Read returns 0.
        return io && io->IsEOF() ? 1 : 0;
    });
}

// Records nothing, not even the clearing.
RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManagerNoErr(RGManager manager)
{
    // This export does not go through RunExport, so it needs its own catch to keep exceptions from
    // reaching the caller; one that is caught counts as not valid.
    try {
        return IsLiveValidManager(manager) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

RG_EXPORT RGBOOL RG_CALL _rg6_IsValidManager(RGManager manager)
{
    // The frame goes unused: a handle that fails the test is answered with 0 and sets no code
    // here.
    return RunExport<RGBOOL>("rg6_IsValidManager", [&](Frame&) -> RGBOOL { return _rg6_IsValidManagerNoErr(manager); });
}

// Source and destination managers: the CRGIO family through which every
// reader and writer does its I/O. Sizes and positions are unsigned 32-bit: a
// manager covers at most 4 GB.
//
// Every manager object is listed in the registry of live handles (handles.h)
// for its lifetime, so a handle that comes back from a caller is checked
// (LookupManager) before it is used: a stale or made-up handle gives code 38
// instead of a crash.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform_file.h"
#include "rastergem.h"

namespace Rastergem {

enum RGIOKind : uint32_t {
    kIoClosed = 0,
    kIoFile = 1,
    kIoMemory = 2,
    kIoUser = 3,
    kIoHandle = 4,
    kIoNull = 5,
    kIoDynamicMemory = 6,
};

class CRGIO {
public:
    CRGIO();  // registers the object
    CRGIO(const CRGIO&) = delete;
    CRGIO& operator=(const CRGIO&) = delete;
    virtual ~CRGIO();  // unregisters it

    // Read returned exactly n bytes.
    bool ReadExact(void* buffer, uint32_t n) { return Read(buffer, n) == n; }
    // Bytes copied into the buffer; 0 at the end or on failure.
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end.
    virtual bool Seek(int32_t offset, uint32_t origin) = 0;
    bool Rewind() { return Seek(0, 0); }
    virtual bool GetSize(uint32_t& size) = 0;
    virtual bool GetPos(uint32_t& position) = 0;
    virtual bool IsEOF() = 0;
    // size x count bytes; false for a source.
    virtual bool Write(const void* buffer, uint32_t size, uint32_t count) = 0;
    bool WriteBytes(const void* buffer, uint32_t n) { return Write(buffer, 1, n); }
    virtual bool Close()
    {
        kind = kIoClosed;
        return true;
    }
    virtual const char* GetName() const = 0;
    virtual bool IsValid() const { return kind != kIoClosed; }

    uint32_t kind = kIoClosed;
    bool destination = false;
    bool append = false;
};

// A buffered file stream opened by path.
class CRGIO_File : public CRGIO {
public:
    ~CRGIO_File() override;
    // Source: an existing file. Destination with append: created empty when
    // missing, contents kept, writing from position 0; without: created or truncated.
    bool OpenSource(const char* path);
    bool OpenSourceW(const uint16_t* path);
    bool OpenDest(const char* path, bool append);
    bool OpenDestW(const uint16_t* path, bool append);

    uint32_t Read(void* buffer, uint32_t n) override;
    bool Seek(int32_t offset, uint32_t origin) override;
    bool GetSize(uint32_t& size) override;
    bool GetPos(uint32_t& position) override;
    bool IsEOF() override { return eof_; }
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    bool Close() override;
    const char* GetName() const override { return path_; }
    bool IsValid() const override { return CRGIO::IsValid() && file_; }

private:
    bool Open(plat::FileHandle h, const char* name, bool dest, bool app);
    bool Flush();
    bool Fill();

    char path_[260] = {};
    plat::FileHandle file_ = nullptr;
    unsigned char* buf_ = nullptr;  // read-ahead or pending writes, never both
    uint64_t bufOffset_ = 0;        // file offset of buf_[0]
    uint32_t bufLen_ = 0;
    bool writing_ = false;
    bool eof_ = false;
    bool failed_ = false;  // a pending write could not be stored
    uint64_t pos_ = 0;
};

// The caller's memory block (never freed by the manager). The end of the data
// is the size for a source and the high-water mark for a destination.
class CRGIO_Memory : public CRGIO {
public:
    bool OpenSource(const void* data, uint32_t size);
    virtual bool OpenDest(void* data, uint32_t size, bool append);

    uint32_t Read(void* buffer, uint32_t n) override;
    bool Seek(int32_t offset, uint32_t origin) override;
    bool GetSize(uint32_t& size) override;
    bool GetPos(uint32_t& position) override;
    bool IsEOF() override;
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    const char* GetName() const override { return "[Memory]"; }
    bool IsValid() const override { return CRGIO::IsValid() && kind == kIoMemory && data_ && size_ != 0; }

    const unsigned char* Data() const { return data_; }
    uint32_t Capacity() const { return size_; }
    uint32_t HighWater() const { return highWater_; }

protected:
    uint32_t End() const { return destination ? highWater_ : size_; }
    bool CopyIn(const void* buffer, uint32_t n);

    unsigned char* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    uint32_t highWater_ = 0;
};

// A growing block owned by the manager (8192 bytes at first, grown in 4096-byte steps).
class CRGIO_DynamicMemory : public CRGIO_Memory {
public:
    ~CRGIO_DynamicMemory() override;
    bool Open(bool append);
    bool OpenDest(void*, uint32_t, bool app) override { return Open(app); }
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    bool Close() override;
    const char* GetName() const override { return "[DynamicMemory]"; }
    bool IsValid() const override { return CRGIO::IsValid() && kind == kIoDynamicMemory && data_ && size_ != 0; }
};

// A destination that only counts bytes; options bit 0 lets Read deliver zeros.
class CRGIO_Null : public CRGIO {
public:
    void Open(uint64_t options);
    uint32_t Read(void* buffer, uint32_t n) override;
    bool Seek(int32_t offset, uint32_t origin) override;
    bool GetSize(uint32_t& size) override
    {
        size = size_;
        return true;
    }
    bool GetPos(uint32_t& position) override
    {
        position = position_;
        return true;
    }
    bool IsEOF() override { return false; }
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    const char* GetName() const override { return "[Null]"; }

private:
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    uint64_t options_ = 0;
};

// The caller's callbacks (Windows calling convention), each given the user value.
typedef RGBOOL(RG_CALL* RGIOOpenFn)(RGUserValue user);
typedef uint32_t(RG_CALL* RGIOReadFn)(void* buffer, uint32_t count, RGUserValue user);
typedef RGBOOL(RG_CALL* RGIOWriteFn)(const void* buffer, uint32_t count, RGUserValue user);
typedef RGBOOL(RG_CALL* RGIOSeekFn)(int32_t offset, uint32_t origin, RGUserValue user);
typedef RGBOOL(RG_CALL* RGIOGetPosFn)(RGUserValue user, uint32_t* position);
typedef RGBOOL(RG_CALL* RGIOGetSizeFn)(RGUserValue user, uint32_t* size);
typedef RGBOOL(RG_CALL* RGIOEofFn)(RGUserValue user);
typedef RGBOOL(RG_CALL* RGIOCloseFn)(RGUserValue user);

struct RGIOCallbacks {
    RGIOOpenFn open = nullptr;
    RGIOReadFn read = nullptr;
    RGIOWriteFn write = nullptr;
    RGIOSeekFn seek = nullptr;
    RGIOGetPosFn getPos = nullptr;
    RGIOGetSizeFn getSize = nullptr;
    RGIOEofFn eof = nullptr;
    RGIOCloseFn close = nullptr;
    RGUserValue user = 0;
};

class CRGIO_User : public CRGIO {
public:
    // Every callback the kind needs must be present; then open is called.
    bool Open(const RGIOCallbacks& callbacks, bool dest, bool app);

    uint32_t Read(void* buffer, uint32_t n) override;
    bool Seek(int32_t offset, uint32_t origin) override;
    bool GetSize(uint32_t& size) override;
    bool GetPos(uint32_t& position) override;
    bool IsEOF() override;
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    bool Close() override;
    const char* GetName() const override { return "[User]"; }
    bool IsValid() const override;

private:
    bool Complete(bool dest) const;
    RGIOCallbacks cb_;
    bool atEnd_ = false;  // the read callback has answered 0
};

// The caller's Windows file handle; never closed by the manager.
class CRGIO_UserHandle : public CRGIO {
public:
    bool Open(plat::FileHandle handle, bool dest, bool app);

    uint32_t Read(void* buffer, uint32_t n) override;
    bool Seek(int32_t offset, uint32_t origin) override;
    bool GetSize(uint32_t& size) override;
    bool GetPos(uint32_t& position) override;
    bool IsEOF() override { return false; }
    bool Write(const void* buffer, uint32_t size, uint32_t count) override;
    bool Close() override;
    const char* GetName() const override { return "[UserHandle]"; }
    bool IsValid() const override { return CRGIO::IsValid() && handle_; }

private:
    plat::FileHandle handle_ = nullptr;
};

// ---- Handles from callers ----

// The manager behind a caller's handle. Null records 5; a handle that is not a
// live manager records 38, and so does one whose IsValid answers false unless
// checkValidity is off (the manager exports of their own do not test it).
CRGIO* LookupManager(uint32_t& code, const void* handle, bool checkValidity = true);
// The handle is a live manager of kind 1 to 6 that answers IsValid; never records.
bool IsLiveValidManager(const void* handle);

// Copies count bytes from the source's position (0xFFFFFFFF: the rest of the
// source) in 4096-byte blocks. 0, 3 when a read fails, 4 when a write fails.
uint32_t CopySourceToDest(CRGIO& dest, CRGIO& source, uint32_t count);

}  // namespace Rastergem

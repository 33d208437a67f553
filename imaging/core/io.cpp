// The managers' behaviour and their handle checks.
#include "core/io.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/handles.h"
#include "core/platform.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {
// a x b bytes as a 32-bit count; false when it does not fit.
bool ByteCount(uint32_t size, uint32_t count, uint32_t& n)
{
    // Multiplied in 64 bits: 65536 x 65536 is 4294967296 and is refused, where a 32-bit product
    // would wrap to 0 and pass as an empty write.
    const uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes > 0xFFFFFFFFull) return false;
    n = static_cast<uint32_t>(bytes);
    return true;
}
}  // namespace

// Every manager is listed for its lifetime, stack objects included.
CRGIO::CRGIO()
{
    // The address listed is that of the CRGIO base, the same pointer type LookupManager casts back
    // to, so handles must be handed out as CRGIO pointers.
    if (!RegisterHandle(HandleKind::Manager, this)) throw std::bad_alloc();  // the object is never made
}

// Does no harm when the handle was already taken off the list by ReleaseHandle: erasing an absent
// entry does nothing.
CRGIO::~CRGIO() { UnregisterHandle(HandleKind::Manager, this); }

namespace {
bool IsUsableManager(const void* handle)
{
    // Only valid for a listed manager. IsLiveHandle calls this after finding the address and while
    // still holding the lock.
    const CRGIO* io = static_cast<const CRGIO*>(handle);
    return io->kind >= kIoFile && io->kind <= kIoDynamicMemory && io->IsValid();
}

// Tested under the registry's lock: the handle is a live manager (and valid when asked).
uint32_t CheckHandle(const void* handle, bool checkValidity)
{
    // Null gets its own code, so a caller can tell a forgotten argument from a handle that is
    // stale or of another kind.
    if (!handle) return kRgBadParameter;
    return IsLiveHandle(HandleKind::Manager, handle, checkValidity ? IsUsableManager : nullptr) ? kRgOk
                                                                                                : kRgInvalidManager;
}
}  // namespace

// Sets code only on failure. The registry's lock is released before the pointer is returned, so
// the caller must see to it that the manager is not destroyed while in use.
CRGIO* LookupManager(uint32_t& code, const void* handle, bool checkValidity)
{
    const uint32_t c = CheckHandle(handle, checkValidity);
    if (c) {
        code = c;
        return nullptr;
    }
    return static_cast<CRGIO*>(const_cast<void*>(handle));
}

bool IsLiveValidManager(const void* handle) { return CheckHandle(handle, true) == kRgOk; }

uint32_t CopySourceToDest(CRGIO& dest, CRGIO& source, uint32_t count)
{
    // This count stands for everything from the current position to the end. A source of 10000
    // bytes at position 4000 gives 6000, copied as one block of 4096 and then 1904 single bytes.
    if (count == 0xFFFFFFFFu) {
        uint32_t size = 0, pos = 0;
        source.GetSize(size);
        source.GetPos(pos);
        count = size > pos ? size - pos : 0;
    }
    unsigned char block[4096];
    for (; count >= sizeof block; count -= sizeof block) {
        // The block must arrive whole before it is written, so when fewer than 4096 bytes are left
        // here, none of them reach dest.
        if (!source.ReadExact(block, sizeof block)) return kRgReadFailure;
        if (!dest.WriteBytes(block, sizeof block)) return kRgWriteFailure;
    }
    // Going byte by byte, a source that ends early has still delivered each byte it had of the
    // tail before the failure is returned.
    for (; count > 0; --count) {
        if (!source.ReadExact(block, 1)) return kRgReadFailure;
        if (!dest.WriteBytes(block, 1)) return kRgWriteFailure;
    }
    return kRgOk;
}

// ---- File ----
namespace {
// Size of the single buffer of a file manager and also the request size from which reads and
// writes bypass it.
constexpr uint32_t kFileBuffer = 32768;
}

// A failed last write cannot be reported from here; callers who need to know must call Close,
// which also nulls file_ so that this block is skipped.
CRGIO_File::~CRGIO_File()
{
    if (file_) {
        Flush();
        plat::CloseFile(file_);
    }
    delete[] buf_;
}

// Takes over the handle: it is closed here if the buffer cannot be allocated, and by Close or the
// destructor later. A null handle means the platform call failed.
bool CRGIO_File::Open(plat::FileHandle h, const char* name, bool dest, bool app)
{
    if (!h) return false;
    // Kept across Close, so reopening the same object reuses it; only the destructor frees it.
    if (!buf_) buf_ = new (std::nothrow) unsigned char[kFileBuffer];
    if (!buf_) {
        plat::CloseFile(h);
        return false;
    }
    file_ = h;
    std::strncpy(path_, name ? name : "", sizeof path_ - 1);  // a longer path is cut
    // strncpy adds no terminator when the name fills the space it was given.
    path_[sizeof path_ - 1] = '\0';
    kind = kIoFile;
    destination = dest;
    append = app;
    // An appending file starts at 0 as well; Open does not move it to its end.
    pos_ = bufOffset_ = 0;
    bufLen_ = 0;
    writing_ = eof_ = failed_ = false;
    return true;
}

bool CRGIO_File::OpenSource(const char* path)
{
    if (!path || !*path) return false;
    return Open(plat::OpenFile(path, plat::FileOpenMode::Read), path, false, false);
}

bool CRGIO_File::OpenSourceW(const uint16_t* path)
{
    if (!path || !*path) return false;
    // The converted name is a temporary that lives until the end of this full expression, which is
    // long enough because Open copies it into path_.
    return Open(plat::OpenFileWide(path, plat::FileOpenMode::Read), plat::WideToMultiByteFileName(path).c_str(), false,
                false);
}

bool CRGIO_File::OpenDest(const char* path, bool app)
{
    if (!path || !*path) return false;
    // Append must not truncate, so it opens the file for reading and writing instead.
    const auto mode = app ? plat::FileOpenMode::ReadWrite : plat::FileOpenMode::CreateTruncate;
    return Open(plat::OpenFile(path, mode), path, true, app);
}

bool CRGIO_File::OpenDestW(const uint16_t* path, bool app)
{
    if (!path || !*path) return false;
    const auto mode = app ? plat::FileOpenMode::ReadWrite : plat::FileOpenMode::CreateTruncate;
    return Open(plat::OpenFileWide(path, mode), plat::WideToMultiByteFileName(path).c_str(), true, app);
}

// Pending writes go to the file; the buffer then starts where they ended.
bool CRGIO_File::Flush()
{
    // With no writes pending the answer still reports an earlier failure, because failed_ stays
    // set until the next Open. A buffer holding read-ahead is left alone.
    if (!writing_ || bufLen_ == 0) return !failed_;
    const bool ok = plat::WriteFileAt(file_, bufOffset_, buf_, bufLen_);
    if (!ok) failed_ = true;
    // Moves on even when the write failed: the pending bytes are dropped rather than tried again,
    // and failed_ is what remembers the loss.
    bufOffset_ += bufLen_;
    bufLen_ = 0;
    return ok && !failed_;
}

// Read-ahead from the current position; false at the end or on failure.
bool CRGIO_File::Fill()
{
    uint32_t got = 0;
    bufOffset_ = pos_;
    bufLen_ = 0;
    // A read error is treated like the end of the file; both leave the buffer empty.
    if (!plat::ReadFileAt(file_, pos_, buf_, kFileBuffer, &got)) got = 0;
    bufLen_ = got;
    return got > 0;
}

uint32_t CRGIO_File::Read(void* buffer, uint32_t n)
{
    if (!file_ || !buffer) return 0;
    // Reads and writes share one buffer, so pending bytes must reach the file before it is
    // refilled. Clearing bufLen_ makes the loop below fetch from the file, including what was just
    // written.
    if (writing_) {
        if (!Flush()) return 0;
        writing_ = false;
        bufLen_ = 0;
    }
    if (eof_) return 0;  // the end was seen: no further file reads until a seek
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        // The buffer covers bufOffset_ up to bufOffset_ + bufLen_. Testing the position against it
        // each time means Seek need not discard anything, and a short seek back is served from
        // memory.
        if (pos_ >= bufOffset_ && pos_ < bufOffset_ + bufLen_) {
            const uint64_t avail = bufOffset_ + bufLen_ - pos_;
            const uint32_t take = static_cast<uint32_t>(avail < n - done ? avail : n - done);
            std::memcpy(out + done, buf_ + (pos_ - bufOffset_), take);
            pos_ += take;
            done += take;
            continue;
        }
        const uint32_t rest = n - done;
        // Tested after the buffered bytes are used up, so it looks at what is still missing. A
        // request of 40000 with 100 bytes buffered takes those 100, then reads 39900 straight into
        // the caller's memory.
        if (rest >= kFileBuffer) {  // large reads bypass the buffer
            uint32_t got = 0;
            if (!plat::ReadFileAt(file_, pos_, out + done, rest, &got)) got = 0;
            pos_ += got;
            done += got;
            if (got < rest) eof_ = true;
            break;
        }
        if (!Fill()) {
            eof_ = true;
            break;
        }
    }
    return done;
}

bool CRGIO_File::Write(const void* buffer, uint32_t size, uint32_t count)
{
    uint32_t n = 0;
    if (!destination || !file_ || !ByteCount(size, count, n)) return false;
    // Zero bytes succeed before the buffer is looked at, so a null buffer is accepted then.
    if (n == 0) return true;
    if (!buffer) return false;
    // Writing can extend the file, so an end seen earlier no longer holds.
    eof_ = false;
    if (!writing_) {
        writing_ = true;
        // The first write after reading turns the buffer over to writing; its read-ahead is
        // dropped and pending bytes start at the current position.
        bufOffset_ = pos_;
        bufLen_ = 0;
    } else if (bufOffset_ + bufLen_ != pos_) {
        // Pending bytes must form one unbroken run ending at pos_. After 100 bytes at 0 and a seek
        // to 500, 0 + 100 differs from 500, so the old run is written out and a new one starts at
        // 500.
        if (!Flush()) return false;
        bufOffset_ = pos_;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (n >= kFileBuffer) {
        // Earlier pending bytes go first, so the file receives the writes in the order they were
        // made.
        if (!Flush()) return false;
        const bool ok = plat::WriteFileAt(file_, pos_, in, n);
        if (ok) pos_ += n;
        // Restores the rule that bufOffset_ + bufLen_ equals pos_, the buffer being empty after
        // the flush.
        bufOffset_ = pos_;
        return ok;
    }
    while (n > 0) {
        // Flushed only when full and more bytes are to come. With 32000 pending, a write of 1000
        // copies 768, flushes, then buffers the last 232.
        if (bufLen_ == kFileBuffer && !Flush()) return false;
        const uint32_t space = kFileBuffer - bufLen_;
        const uint32_t take = n < space ? n : space;
        std::memcpy(buf_ + bufLen_, in, take);
        bufLen_ += take;
        pos_ += take;
        in += take;
        n -= take;
    }
    return true;
}

// Only moves pos_; pending writes stay in the buffer until the next Read, Write or Flush deals
// with the jump. Positions past the end are accepted, those before the start refused.
bool CRGIO_File::Seek(int32_t offset, uint32_t origin)
{
    if (!file_) return false;
    int64_t target;
    switch (origin) {
    case 0: target = static_cast<uint32_t>(offset); break;  // absolute: the offset is unsigned
    case 1: target = static_cast<int64_t>(pos_) + offset; break;
    case 2: {
        uint64_t len = 0;
        // Pending writes may lengthen the file, so they must be in it before its length is taken.
        if (!Flush() || !plat::FileLength(file_, &len)) return false;
        target = static_cast<int64_t>(len) + offset;
        break;
    }
    default: return false;
    }
    if (target < 0) return false;
    pos_ = static_cast<uint64_t>(target);
    eof_ = false;
    return true;
}

bool CRGIO_File::GetPos(uint32_t& position)
{
    position = 0;
    if (!file_) return false;
    position = static_cast<uint32_t>(pos_);
    return true;
}

bool CRGIO_File::GetSize(uint32_t& size)
{
    size = 0;
    if (!file_) return false;
    // As for a seek from the end, the length must include the pending bytes.
    if (destination) Flush();
    uint64_t len = 0;
    if (!plat::FileLength(file_, &len)) return false;
    size = static_cast<uint32_t>(len);
    return true;
}

bool CRGIO_File::Close()
{
    CRGIO::Close();
    if (!file_) return false;
    // Kept apart from the close: joined by && the two calls would leave the file open after a
    // failed flush.
    const bool flushed = Flush();
    const bool closed = plat::CloseFile(file_);
    file_ = nullptr;
    return flushed && closed;
}

// ---- Memory ----

bool CRGIO_Memory::OpenSource(const void* data, uint32_t size)
{
    // The block is borrowed, not copied, so the caller must keep it alive while the manager uses
    // it.
    if (!data || size == 0) return false;
    data_ = static_cast<unsigned char*>(const_cast<void*>(data));  // never written: destination stays false
    size_ = size;
    position_ = highWater_ = 0;
    kind = kIoMemory;
    destination = append = false;
    return true;
}

bool CRGIO_Memory::OpenDest(void* data, uint32_t size, bool app)
{
    if (!data || size == 0) return false;
    data_ = static_cast<unsigned char*>(data);
    size_ = size;
    position_ = highWater_ = 0;
    kind = kIoMemory;
    destination = true;
    append = app;
    return true;
}

uint32_t CRGIO_Memory::Read(void* buffer, uint32_t n)
{
    if (!data_ || !buffer) return 0;
    const uint32_t end = End();
    // Also keeps end - position_ below from wrapping.
    if (position_ >= end) return 0;
    const uint32_t take = n < end - position_ ? n : end - position_;
    const unsigned char* src = data_ + position_;
    switch (take) {  // header fields: one load and store
    case 1: *static_cast<unsigned char*>(buffer) = *src; break;
    case 2: std::memcpy(buffer, src, 2); break;
    case 4: std::memcpy(buffer, src, 4); break;
    default: std::memcpy(buffer, src, take); break;
    }
    position_ += take;
    return take;
}

bool CRGIO_Memory::Seek(int32_t offset, uint32_t origin)
{
    int64_t target;
    switch (origin) {
    case 0:
        // Must land inside the block: with 100 bytes, 0 to 99 are accepted and 100 is not. Origin
        // 1 has the same limits.
        if (static_cast<uint32_t>(offset) >= size_) return false;
        target = static_cast<uint32_t>(offset);
        break;
    case 1:
        target = static_cast<int64_t>(position_) + offset;
        if (target < 0 || target >= size_) return false;
        break;
    case 2:
        target = static_cast<int64_t>(End()) + offset;
        if (offset > 0 || target < 0) return false;
        // Unlike the other origins this one may stop exactly at the end, with offset 0, and it
        // leaves highWater_ alone.
        position_ = static_cast<uint32_t>(target);
        return true;
    default: return false;
    }
    position_ = static_cast<uint32_t>(target);
    // Seeking forward in a destination counts as extending it: a seek to 50 in a new one makes
    // GetSize answer 50 before anything is written.
    if (destination && position_ > highWater_) highWater_ = position_;
    return true;
}

bool CRGIO_Memory::GetSize(uint32_t& size)
{
    size = destination ? highWater_ : size_;
    return true;
}

bool CRGIO_Memory::GetPos(uint32_t& position)
{
    position = position_;
    return true;
}

// One byte early, as readers of this manager have always seen it.
bool CRGIO_Memory::IsEOF() { return static_cast<int64_t>(position_) >= static_cast<int64_t>(size_) - 1; }

bool CRGIO_Memory::CopyIn(const void* buffer, uint32_t n)
{
    // Added in 64 bits: position 10 plus 4294967295 would wrap to 9 in 32 bits and pass.
    if (static_cast<uint64_t>(position_) + n > size_) return false;  // nothing is written in part
    if (n) std::memcpy(data_ + position_, buffer, n);
    position_ += n;
    if (position_ > highWater_) highWater_ = position_;
    return true;
}

bool CRGIO_Memory::Write(const void* buffer, uint32_t size, uint32_t count)
{
    uint32_t n = 0;
    if (!destination || !data_ || !ByteCount(size, count, n)) return false;
    if (n && !buffer) return false;
    return CopyIn(buffer, n);
}

// ---- Dynamic memory ----

CRGIO_DynamicMemory::~CRGIO_DynamicMemory() { std::free(data_); }

bool CRGIO_DynamicMemory::Open(bool app)
{
    // Reopening discards the previous contents. size_ is the capacity from here on, while
    // highWater_ tells how much of it was used.
    std::free(data_);
    data_ = static_cast<unsigned char*>(std::malloc(8192));
    if (!data_) return false;
    size_ = 8192;
    position_ = highWater_ = 0;
    kind = kIoDynamicMemory;
    destination = true;
    append = app;
    return true;
}

bool CRGIO_DynamicMemory::Write(const void* buffer, uint32_t size, uint32_t count)
{
    uint32_t n = 0;
    if (!data_ || !ByteCount(size, count, n)) return false;
    if (n && !buffer) return false;
    const uint64_t need = static_cast<uint64_t>(position_) + n;
    if (need > size_) {
        // Rounded up to whole steps of 4096: a need of 8193 gives 12288, while 12288 itself stays
        // 12288.
        const uint64_t grown = (need + 4095) / 4096 * 4096;
        if (grown > 0xFFFFFFFFull) return false;  // past 4 GB: refused, never wrapped
        void* p = std::realloc(data_, static_cast<size_t>(grown));
        if (!p) return false;  // the old block stays
        // The block may have moved, so pointers into the old one must not be kept across a Write.
        data_ = static_cast<unsigned char*>(p);
        size_ = static_cast<uint32_t>(grown);
    }
    return CopyIn(buffer, n);
}

bool CRGIO_DynamicMemory::Close()
{
    // The contents go with the block, so they must be fetched before Close.
    std::free(data_);
    data_ = nullptr;
    size_ = position_ = highWater_ = 0;
    return CRGIO::Close();
}

// ---- Null ----

void CRGIO_Null::Open(uint64_t options)
{
    kind = kIoNull;
    destination = true;
    append = false;
    options_ = options;
    size_ = position_ = 0;
}

uint32_t CRGIO_Null::Read(void* buffer, uint32_t n)
{
    // Bit 0 of the options lets reads succeed with zero bytes; without it each read returns 0.
    if (!(options_ & 1) || !buffer) return 0;
    if (static_cast<uint64_t>(position_) + n > 0xFFFFFFFFull) return 0;
    std::memset(buffer, 0, n);
    position_ += n;
    // Reading past the known size grows it, just as writing and seeking do.
    if (position_ > size_) size_ = position_;
    return n;
}

bool CRGIO_Null::Seek(int32_t offset, uint32_t origin)
{
    int64_t target;
    switch (origin) {
    case 0: target = static_cast<uint32_t>(offset); break;
    case 1: target = static_cast<int64_t>(position_) + offset; break;
    case 2:
        if (offset > 0) return false;
        target = static_cast<int64_t>(size_) + offset;
        break;
    default: return false;
    }
    if (target < 0 || target > 0xFFFFFFFFll) return false;
    position_ = static_cast<uint32_t>(target);
    if (position_ > size_) size_ = position_;
    return true;
}

// The data is ignored and only counted, so size_ ends up as the length real output would have had.
// The count stops at 32 bits: a write that would pass it is refused whole.
bool CRGIO_Null::Write(const void*, uint32_t size, uint32_t count)
{
    uint32_t n = 0;
    if (!destination || !ByteCount(size, count, n)) return false;
    if (static_cast<uint64_t>(position_) + n > 0xFFFFFFFFull) return false;
    position_ += n;
    if (position_ > size_) size_ = position_;
    return true;
}

// ---- User callbacks ----

bool CRGIO_User::Complete(bool dest) const
{
    const RGIOCallbacks& c = cb_;
    // The write callback is required only of a destination.
    return c.open && c.read && c.seek && c.getPos && c.getSize && c.eof && c.close && (!dest || c.write);
}

bool CRGIO_User::Open(const RGIOCallbacks& callbacks, bool dest, bool app)
{
    cb_ = callbacks;
    if (!Complete(dest)) return false;  // the open callback is not called then
    if (!cb_.open(cb_.user)) return false;
    kind = kIoUser;
    destination = dest;
    append = app;
    return true;
}

uint32_t CRGIO_User::Read(void* buffer, uint32_t n)
{
    if (!cb_.read || atEnd_) return 0;  // after the end the callback is not asked again until a seek
    const uint32_t got = cb_.read(buffer, n, cb_.user);
    // Nothing delivered for a non-empty request means the end; a request for 0 bytes proves
    // nothing and leaves the flag alone.
    if (got == 0 && n > 0) atEnd_ = true;
    return got < n ? got : n;  // a callback cannot claim more than it was given room for
}

bool CRGIO_User::Seek(int32_t offset, uint32_t origin)
{
    atEnd_ = false;
    return cb_.seek && cb_.seek(offset, origin, cb_.user) != 0;
}

bool CRGIO_User::GetSize(uint32_t& size)
{
    size = 0;
    return cb_.getSize && cb_.getSize(cb_.user, &size) != 0;
}

bool CRGIO_User::GetPos(uint32_t& position)
{
    position = 0;
    return cb_.getPos && cb_.getPos(cb_.user, &position) != 0;
}

bool CRGIO_User::IsEOF() { return cb_.eof && cb_.eof(cb_.user) != 0; }

bool CRGIO_User::Write(const void* buffer, uint32_t size, uint32_t count)
{
    uint32_t n = 0;
    if (!destination || !cb_.write || !ByteCount(size, count, n)) return false;
    // The callback gets the total byte count, not size and count apart, and is called for zero
    // bytes too.
    return cb_.write(buffer, n, cb_.user) != 0;
}

bool CRGIO_User::Close()
{
    CRGIO::Close();
    return cb_.close && cb_.close(cb_.user) != 0;
}

bool CRGIO_User::IsValid() const { return CRGIO::IsValid() && Complete(destination); }

// ---- Windows handle ----

bool CRGIO_UserHandle::Open(plat::FileHandle handle, bool dest, bool app)
{
    // Windows calls signal a failed open with either null or the invalid handle value, so both are
    // refused.
    if (!handle || handle == plat::InvalidFileHandle()) return false;
    handle_ = handle;
    kind = kIoHandle;
    destination = dest;
    append = app;
    return true;
}

uint32_t CRGIO_UserHandle::Read(void* buffer, uint32_t n)
{
    uint32_t got = 0;
    if (!handle_ || !buffer || !plat::ReadHandle(handle_, buffer, n, &got)) return 0;
    return got;
}

bool CRGIO_UserHandle::Seek(int32_t offset, uint32_t origin)
{
    // A pipe has no position to move.
    if (!handle_ || origin > 2 || plat::HandleIsPipe(handle_)) return false;
    return plat::SeekHandle(handle_, offset, origin, nullptr);
}

bool CRGIO_UserHandle::GetPos(uint32_t& position)
{
    position = 0;
    if (!handle_ || plat::HandleIsPipe(handle_)) return false;
    // A move by 0 from the current position changes nothing and reports where the handle stands.
    return plat::SeekHandle(handle_, 0, 1, &position);
}

bool CRGIO_UserHandle::GetSize(uint32_t& size)
{
    size = 0;
    if (!handle_) return false;
    if (destination) plat::FlushHandle(handle_);
    uint64_t len = 0;
    if (!plat::FileLength(handle_, &len)) return false;
    size = static_cast<uint32_t>(len);
    return true;
}

bool CRGIO_UserHandle::Write(const void* buffer, uint32_t size, uint32_t count)
{
    uint32_t n = 0, put = 0;
    if (!destination || !handle_ || !ByteCount(size, count, n)) return false;
    if (n == 0) return true;
    // A write that stores only some of the bytes counts as a failure.
    return buffer && plat::WriteHandle(handle_, buffer, n, &put) && put == n;
}

bool CRGIO_UserHandle::Close()
{
    CRGIO::Close();
    if (handle_ && destination) plat::FlushHandle(handle_);
    return true;  // the handle stays open: it is the caller's
}

}  // namespace Rastergem

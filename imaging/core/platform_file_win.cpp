// Win32 files and handles for the managers.
#include "core/platform_file.h"

#include <windows.h>

namespace Rastergem::plat {

namespace {
// Opens, transfers, seeks and queries files through Win32 handles, with failed opens turned into
// null. Narrow and wide paths each go straight to the matching system call, so opening a wide path
// does not depend on the ANSI conversion offered at the end. Positional transfers loop until done
// and carry their offset with each request; the handle transfers make a single call at the current
// position.
HANDLE H(FileHandle h) { return static_cast<HANDLE>(h); }

DWORD Disposition(FileOpenMode mode)
{
    switch (mode) {
    case FileOpenMode::Read: return OPEN_EXISTING;
    case FileOpenMode::ReadWrite: return OPEN_ALWAYS;
    case FileOpenMode::CreateTruncate: return CREATE_ALWAYS;
    }
    // Reached only by a value outside the enum; opening an existing file neither creates nor
    // empties anything.
    return OPEN_EXISTING;
}

DWORD Access(FileOpenMode mode) { return mode == FileOpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE; }

// CreateFile reports failure as INVALID_HANDLE_VALUE, which is not null, so it is mapped to the
// null that callers test for.
FileHandle Result(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
}  // namespace

FileHandle OpenFile(const char* path, FileOpenMode mode)
{
    if (!path || !*path) return nullptr;
    // Sharing lets other handles read and write the file while this one is open. Delete sharing is
    // not granted, so deleting or renaming it fails meanwhile.
    return Result(CreateFileA(path, Access(mode), FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, Disposition(mode),
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle OpenFileWide(const uint16_t* path, FileOpenMode mode)
{
    if (!path || !*path) return nullptr;
    return Result(CreateFileW(reinterpret_cast<LPCWSTR>(path), Access(mode), FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, Disposition(mode), FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool CloseFile(FileHandle h) { return h && CloseHandle(H(h)) != FALSE; }

bool ReadFileAt(FileHandle h, uint64_t offset, void* buffer, uint32_t n, uint32_t* got)
{
    *got = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (*got < n) {
        // On a synchronous handle the OVERLAPPED only supplies the offset and the call still
        // blocks. The handle's own position moves along, so positional and current-position
        // transfers should not be mixed on one handle.
        OVERLAPPED ov = {};
        const uint64_t at = offset + *got;
        // The 64-bit offset is split in two: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD r = 0;
        // A read with an explicit offset at or past the end fails with ERROR_HANDLE_EOF. That
        // counts as success, with *got holding the bytes read so far, possibly 0.
        if (!::ReadFile(H(h), p + *got, n - *got, &r, &ov)) return GetLastError() == ERROR_HANDLE_EOF;
        if (r == 0) break;
        *got += r;
    }
    return true;
}

bool WriteFileAt(FileHandle h, uint64_t offset, const void* buffer, uint32_t n)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        OVERLAPPED ov = {};
        const uint64_t at = offset + done;
        ov.Offset = static_cast<DWORD>(at);
        ov.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD w = 0;
        // Writing nothing is treated as failure so that the loop cannot spin without progress.
        if (!::WriteFile(H(h), p + done, n - done, &w, &ov) || w == 0) return false;
        done += w;
    }
    return true;
}

bool FileLength(FileHandle h, uint64_t* size)
{
    LARGE_INTEGER li;
    if (!GetFileSizeEx(H(h), &li)) return false;
    *size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

bool ReadHandle(FileHandle h, void* buffer, uint32_t n, uint32_t* got)
{
    DWORD r = 0;
    // A null OVERLAPPED means the transfer starts at the handle's current position and advances
    // it.
    const BOOL ok = ::ReadFile(H(h), buffer, n, &r, nullptr);
    *got = ok ? r : 0;
    return ok != FALSE;
}

bool WriteHandle(FileHandle h, const void* buffer, uint32_t n, uint32_t* put)
{
    DWORD w = 0;
    const BOOL ok = ::WriteFile(H(h), buffer, n, &w, nullptr);
    *put = ok ? w : 0;
    return ok != FALSE;
}

bool SeekHandle(FileHandle h, int64_t offset, uint32_t origin, uint32_t* position)
{
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    LONG high = static_cast<LONG>(offset >> 32);
    // From the start the high part carries the sign; the relative origins pass none.
    const DWORD low = SetFilePointer(H(h), static_cast<LONG>(offset), origin == 0 ? &high : nullptr, method);
    if (low == INVALID_SET_FILE_POINTER) return false;
    if (position) *position = low;
    return true;
}

bool FlushHandle(FileHandle h) { return FlushFileBuffers(H(h)) != FALSE; }

// Windows reports sockets under this type as well.
bool HandleIsPipe(FileHandle h) { return GetFileType(H(h)) == FILE_TYPE_PIPE; }

std::string WideToMultiByteFileName(const uint16_t* wide)
{
    if (!wide) return std::string();
    const auto* w = reinterpret_cast<LPCWSTR>(wide);
    // With length -1 the count includes the terminator: for "a.png" n is 6, and the string is cut
    // to 5 after the conversion.
    const int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    // The second call must write exactly the measured count; any other result yields the empty
    // string that signals failure.
    if (WideCharToMultiByte(CP_ACP, 0, w, -1, &out[0], n, nullptr, nullptr) != n) return std::string();
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

}  // namespace Rastergem::plat

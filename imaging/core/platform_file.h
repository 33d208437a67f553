// Files and file handles for the managers: the part of the platform layer that
// touches the file system. platform_file_win.cpp implements it over Win32
// handles, platform_file_posix.cpp over descriptors (a native "handle" is the
// descriptor's value). Paths are handed to the system as they are: no shell,
// no expansion.
#pragma once

#include <cstdint>
#include <string>

namespace Rastergem::plat {

using FileHandle = void*;
// INVALID_HANDLE_VALUE.
inline FileHandle InvalidFileHandle() { return reinterpret_cast<FileHandle>(static_cast<intptr_t>(-1)); }

enum class FileOpenMode {
    Read,           // existing file, read only ("rb")
    ReadWrite,      // created empty when missing, never truncated ("rb+" after creating)
    CreateTruncate  // created or truncated, read and write ("wb+")
};

// Null on failure.
FileHandle OpenFile(const char* path, FileOpenMode mode);
FileHandle OpenFileWide(const uint16_t* path, FileOpenMode mode);
bool CloseFile(FileHandle h);

// Positional transfers (the handle's own position is not relied on).
bool ReadFileAt(FileHandle h, uint64_t offset, void* buffer, uint32_t n, uint32_t* got);
bool WriteFileAt(FileHandle h, uint64_t offset, const void* buffer, uint32_t n);
bool FileLength(FileHandle h, uint64_t* size);

// Transfers at the handle's current position (caller's handles).
bool ReadHandle(FileHandle h, void* buffer, uint32_t n, uint32_t* got);
bool WriteHandle(FileHandle h, const void* buffer, uint32_t n, uint32_t* put);
// origin 0 start, 1 current, 2 end; false on failure. *position receives the low 32 bits.
bool SeekHandle(FileHandle h, int64_t offset, uint32_t origin, uint32_t* position);
bool FlushHandle(FileHandle h);
bool HandleIsPipe(FileHandle h);

// A wide path as the system's narrow form (the ANSI code page; natively UTF-8);
// empty when it cannot be converted.
std::string WideToMultiByteFileName(const uint16_t* wide);

}  // namespace Rastergem::plat

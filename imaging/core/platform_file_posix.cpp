// Native files and handles for the managers: descriptors carried in a handle.
#include "core/platform_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace Rastergem::plat {

namespace {
// Opens, transfers, seeks and queries files through POSIX descriptors, each carried as the value
// of a pointer-sized handle. Null stands for no file, so opening never returns descriptor 0. Wide
// paths are converted to UTF-8 and then opened by the narrow function. Positional transfers leave
// the descriptor's own offset alone, while the handle transfers move it. Opens, reads and writes
// interrupted by a signal are retried.
int Fd(FileHandle h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }
FileHandle Handle(int fd) { return reinterpret_cast<FileHandle>(static_cast<intptr_t>(fd)); }
}  // namespace

FileHandle OpenFile(const char* path, FileOpenMode mode)
{
    if (!path || !*path) return nullptr;
    int flags = O_CLOEXEC;
    switch (mode) {
    case FileOpenMode::Read: flags |= O_RDONLY; break;
    case FileOpenMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileOpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd;
    // A signal can interrupt open before it finishes, for instance on a FIFO; that is retried, not
    // reported as a failure.
    do fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    if (fd == 0) {  // 0 reads as "no handle": move it
        // Takes the lowest free descriptor from 1 up and keeps close-on-exec, which a plain dup
        // would drop. Descriptor 0 is closed whether or not the move worked.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
        ::close(fd);
        if (moved < 0) return nullptr;
        fd = moved;
    }
    struct stat st;
    // A read-only open succeeds on a directory, so directories are turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return Handle(fd);
}

FileHandle OpenFileWide(const uint16_t* path, FileOpenMode mode)
{
    if (!path || !*path) return nullptr;
    const std::string narrow = WideToMultiByteFileName(path);
    return narrow.empty() ? nullptr : OpenFile(narrow.c_str(), mode);
}

// The null test comes first: a null handle would otherwise close descriptor 0.
bool CloseFile(FileHandle h) { return h && ::close(Fd(h)) == 0; }

bool ReadFileAt(FileHandle h, uint64_t offset, void* buffer, uint32_t n, uint32_t* got)
{
    *got = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    // pread may return fewer bytes than asked, so it is repeated until n bytes or end of file. A
    // read cut short by the end still returns true; callers must compare *got with n.
    while (*got < n) {
        const ssize_t r = ::pread(Fd(h), p + *got, n - *got, static_cast<off_t>(offset + *got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        *got += static_cast<uint32_t>(r);
    }
    return true;
}

bool WriteFileAt(FileHandle h, uint64_t offset, const void* buffer, uint32_t n)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    uint32_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(Fd(h), p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, since retrying it could loop forever.
        if (r <= 0) return false;
        done += static_cast<uint32_t>(r);
    }
    return true;
}

bool FileLength(FileHandle h, uint64_t* size)
{
    struct stat st;
    if (::fstat(Fd(h), &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool ReadHandle(FileHandle h, void* buffer, uint32_t n, uint32_t* got)
{
    ssize_t r;
    // One successful read is enough, so a pipe delivers what it has without waiting for n bytes.
    // True with *got at 0 means end of file when n is not 0.
    do r = ::read(Fd(h), buffer, n);
    while (r < 0 && errno == EINTR);
    *got = r > 0 ? static_cast<uint32_t>(r) : 0;
    return r >= 0;
}

bool WriteHandle(FileHandle h, const void* buffer, uint32_t n, uint32_t* put)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    *put = 0;
    // Unlike ReadHandle, this goes on until all n bytes are written. After a failure *put still
    // tells how many went out.
    while (*put < n) {
        const ssize_t r = ::write(Fd(h), p + *put, n - *put);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        *put += static_cast<uint32_t>(r);
    }
    return true;
}

bool SeekHandle(FileHandle h, int64_t offset, uint32_t origin, uint32_t* position)
{
    // An origin other than 0 or 1 is taken as the end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(Fd(h), static_cast<off_t>(offset), whence);
    if (r < 0) return false;
    if (position) *position = static_cast<uint32_t>(r);
    return true;
}

// fsync gives EINVAL for objects that cannot be synchronised, such as pipes, and EROFS on
// read-only file systems; both count as flushed.
bool FlushHandle(FileHandle h) { return ::fsync(Fd(h)) == 0 || errno == EINVAL || errno == EROFS; }

bool HandleIsPipe(FileHandle h)
{
    struct stat st;
    // Sockets are reported as pipes too, being equally unseekable.
    return ::fstat(Fd(h), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

std::string WideToMultiByteFileName(const uint16_t* wide)
{
    // UTF-16 to UTF-8; an unpaired surrogate makes the name unusable.
    std::string out;
    if (!wide) return out;
    for (size_t i = 0; wide[i]; ++i) {
        uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Reading one unit ahead stays inside the string: at worst it is the terminator, which
            // fails the range test below.
            const uint32_t lo = wide[i + 1];
            if (lo < 0xDC00 || lo > 0xDFFF) return std::string();
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
            // Skips the low surrogate, which would otherwise be rejected as unpaired on the next
            // pass.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::string();
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace Rastergem::plat

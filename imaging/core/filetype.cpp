// File-type detection (see filetype.h): a signature table tried in order, then
// the extension of a file source, the TGA footer and the Photo CD mark.
#include "core/filetype.h"

#include <cstring>
#include <string>

#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// The length is stored because a signature may hold zero bytes, as the PCX one "\x0A\x00" does,
// which strlen would cut short.
struct Signature {
    uint32_t type;
    int32_t offset;
    int32_t length;
    const char* bytes;
};

// Tried in this order: the first match decides (entry 4 before 5, 21 before 22).
const Signature kSignatures[] = {
    {kFtBmp, 0, 2, "BM"},
    {kFtPax, 0, 3, "PAX"},
    {kFtGif, 0, 6, "GIF89a"},
    {kFtGif, 0, 6, "GIF87a"},
    {kFtJpeg, 0, 4, "\xFF\xD8\xFF\xE0"},
    {kFtJpeg, 0, 3, "\xFF\xD8\xFF"},
    {kFtPcx, 0, 2, "\x0A\x00"},
    {kFtPcx, 0, 2, "\x0A\x02"},
    {kFtPcx, 0, 2, "\x0A\x03"},
    {kFtPcx, 0, 2, "\x0A\x05"},
    {kFtTiff, 0, 2, "MM"},
    {kFtTiff, 0, 2, "II"},
    {kFtPng, 0, 8, "\x89PNG\x0D\x0A\x1A\x0A"},
    {kFtWmf, 0, 5, "\x01\x00\x09\x00\x00"},
    {kFtWmf, 0, 4, "\xD7\xCD\xC6\x9A"},
    {kFtEmf, 40, 4, " EMF"},
    {kFtPsd, 0, 4, "8BPS"},
    {kFtTlaPassword, 0, 4, "TLA\x01"},
    {kFtTla, 0, 4, "TLAU"},
    {kFtPcdOverview, 0, 7, "PCD_OPA"},
    {kFtJpeg2000, 4, 5, "jP  \x0D"},
    {kFtJpeg2000, 0, 2, "\xFF\x4F"},
    {kFtJpeg2000Offset4, 4, 2, "\xFF\x4F"},
    {kFtTga, 0, 0, ""},  // no signature: never matches
    {kFtOle, 0, 4, "\xD0\xCF\x11\xE0"},
    {kFtPbm, 0, 2, "P1"},
    {kFtPbm, 0, 2, "P4"},
    {kFtPgm, 0, 2, "P2"},
    {kFtPgm, 0, 2, "P5"},
    {kFtPpm, 0, 2, "P3"},
    {kFtPpm, 0, 2, "P6"},
    {kFtIcon, 0, 4, "\x00\x00\x01\x00"},
    {kFtIcon, 0, 4, "\x00\x00\x02\x00"},
};
// Adding or removing a row means changing this count; a new row's place also matters, since an
// earlier shorter signature hides a longer one.
static_assert(sizeof kSignatures / sizeof kSignatures[0] == 33);

// A match of these does not decide by itself.
bool IsWeak(uint32_t type) { return type == kFtUnknown || type == kFtWbmp || type == kFtIcon; }

uint32_t MatchSignature(const uint8_t* head, uint32_t n)
{
    for (const Signature& s : kSignatures) {
        if (s.length == 0) continue;
        // A signature reaching past the bytes read is skipped, so short sources can still match
        // the others. The EMF row needs 40 + 4 = 44 bytes, the full size of the caller's buffer.
        if (uint64_t(s.offset) + uint64_t(s.length) > n) continue;
        if (std::memcmp(head + s.offset, s.bytes, size_t(s.length)) == 0) return s.type;
    }
    return kFtUnknown;
}

// The type an extension names, from the last "." of the path on; 0 for none.
uint32_t ExtensionType(const char* path)
{
    // The last dot may sit in a directory name: "/a.b/file" yields ".b/file", which matches no
    // extension below.
    const char* dot = std::strrchr(path, '.');
    if (!dot) return kFtUnknown;
    std::string ext(dot);
    // Only ASCII letters are lowered, so the result does not depend on the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (ext == ".wbmp" || ext == ".wbm") return kFtWbmp;
    if (ext == ".tga") return kFtTga;
    if (ext == ".cals" || ext == ".cal") return kFtCals;
    if (ext == ".ico") return kFtIcon;
    return kFtUnknown;
}

uint32_t PhotoCdMark(uint32_t& code, FileTypeSource& src)
{
    // A source that ends before byte 2051 is a read failure with the code set, not just an unknown
    // type.
    uint8_t mark[3];
    if (!src.SeekFromStart(2048) || !src.ReadExact(mark, 3)) {
        code = kRgReadFailure;
        return kFtUnknown;
    }
    return std::memcmp(mark, "PCD", 3) == 0 ? kFtPcd : kFtUnknown;
}

}  // namespace

uint32_t GuessFileTypeImpl(uint32_t& code, FileTypeSource& src)
{
    code = 0;
    uint8_t head[44];
    // Reads from wherever the source stands, so the caller must place it at the start of the image
    // data. The later seeks move the position, and it is not restored.
    const uint32_t n = src.Read(head, sizeof head);
    // MatchSignature takes n as the bound of head, so a count above the buffer size must not get
    // through.
    if (n == 0 || n > sizeof head) {
        code = kRgReadFailure;
        return kFtUnknown;
    }
    const uint32_t matched = MatchSignature(head, n);
    // Only an icon match or no match at all goes on from here; every other signature decides at
    // once.
    if (!IsWeak(matched)) return matched;

    if (const char* path = src.FilePath()) {
        const uint32_t ext = ExtensionType(path);
        // For these three the extension alone decides: an unmatched "x.TGA" is answered as TGA
        // without looking at the footer.
        if (ext == kFtWbmp || ext == kFtTga || ext == kFtCals) return ext;
        // An .ico name needs the icon signature too; without it the footer test is skipped. Icon
        // bytes under another name, or with no path, fall through to the footer and are never
        // reported as an icon.
        if (ext == kFtIcon) {
            if (matched == kFtIcon) return kFtIcon;
            return PhotoCdMark(code, src);
        }
    }

    uint8_t footer[18];
    if (!src.SeekFromEnd(18) || src.Read(footer, 18) != 18) {
        code = kRgReadFailure;
        return kFtUnknown;
    }
    // Compares 17 of the 18 bytes; the last one is not tested.
    if (std::memcmp(footer, "TRUEVISION-XFILE.", 17) == 0) return kFtTga;
    return PhotoCdMark(code, src);
}

// ---- Memory source ----

uint32_t MemoryFileTypeSource::Read(void* buffer, uint32_t n)
{
    // The comparison keeps the unsigned subtraction from wrapping if the position is past the end.
    const size_t left = pos_ < size_ ? size_ - pos_ : 0;
    const size_t k = n < left ? n : left;
    // With nothing to copy memcpy is not called, so an empty source may have a null data pointer.
    if (k) std::memcpy(buffer, data_ + pos_, k);
    pos_ += k;
    return uint32_t(k);
}

bool MemoryFileTypeSource::SeekFromEnd(uint32_t back)
{
    // Going back by the full size is allowed and lands on the first byte.
    if (back > size_) return false;
    pos_ = size_ - back;
    return true;
}

bool MemoryFileTypeSource::SeekFromStart(uint32_t offset)
{
    // An offset equal to the size is accepted; the next read then returns 0.
    if (offset > size_) return false;
    pos_ = offset;
    return true;
}

// A short read still copies what is left and moves the position before answering false.
bool MemoryFileTypeSource::ReadExact(void* buffer, uint32_t n) { return Read(buffer, n) == n; }

}  // namespace Rastergem

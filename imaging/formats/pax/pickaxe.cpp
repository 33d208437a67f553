// The PAX container's writer and reader, its key and its ID record.
#include "formats/pax/pickaxe.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <random>

#include "formats/common/format_io.h"

namespace Rastergem {

using fmt::Le16;
using fmt::Le32;
using fmt::PutLe16;
using fmt::PutLe32;

namespace {
// The ciphers work on whole 8-byte blocks, so lengths are rounded up: 13 gives 16, while 16 and 0
// stay.
uint32_t RoundUp8(uint64_t n) { return uint32_t((n + 7) & ~uint64_t(7)); }

// out must have kPaxTextSize + 1 bytes. Clearing them first guarantees the closing NUL and keeps
// old characters out of the header, which stores the full field; null gives an empty text.
void CopyText(char* out, const char* text)
{
    std::memset(out, 0, kPaxTextSize + 1);
    if (text) std::strncpy(out, text, kPaxTextSize);
}
}  // namespace

// ---- ID and key ----

void CPickAxeID::Assign(const CPickAxeID& other) { std::memcpy(bytes, other.bytes, kPaxIdSize); }

void CPickAxeID::SetBytes(const uint8_t* b)
{
    // A null pointer leaves the ID as it is.
    if (b) std::memcpy(bytes, b, kPaxIdSize);
}

void CPickAxeID::Make(const char* text1, const char* text2)
{
    std::mt19937 random(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    std::vector<uint8_t> in(16);
    // The second remainder turns 255 into 0, so the bytes lie in 0..254.
    for (auto& b : in) b = uint8_t((random() % 256) % 255);
    // The texts follow the 16 random bytes without their terminators, and a null text adds
    // nothing.
    for (const char* t : {text1, text2})
        if (t) in.insert(in.end(), t, t + std::strlen(t));
    SapphireHash(in.data(), in.size(), bytes, kPaxIdSize);
}

// Derives the key bytes by hashing the text. The short form is the first 7 bytes of what the long
// form gives for the same text.
void CBlockKey::SetPassword(const char* text, bool shortForm)
{
    std::memset(key, 0, sizeof key);
    keyLength = shortForm ? 7 : 16;
    // Without a text the length is 16 whatever shortForm asks for, and the key bytes stay as the
    // memset left them.
    if (!text) {
        keyLength = 16;
        password.clear();
        return;
    }
    password = text;
    SapphireHash(reinterpret_cast<const uint8_t*>(text), std::strlen(text), key, keyLength);
}

void CBlockKey::Assign(const CBlockKey& other)
{
    std::memcpy(key, other.key, sizeof key);
    keyLength = other.keyLength;
    password = other.password;
}

void PaxUnitCipher::SetKey(const CBlockKey& key)
{
    blowfish_.SetKey(key.key, key.keyLength);
    sapphire_.SetKey(key.key, key.keyLength);
    std::memset(iv_, 0, sizeof iv_);
    // The start block for CBC comes from the key itself. With a 7-byte key its last byte stays
    // zero, and the length test keeps the copy inside the key.
    std::memcpy(iv_, key.key, key.keyLength < 8 ? key.keyLength : 8);
}

// Enciphers one unit in place. Blowfish touches only whole 8-byte blocks, which is why callers pad
// their data. The modes that use both ciphers depend on their order, and Decipher undoes them in
// reverse; a new mode must be added to both.
void PaxUnitCipher::Encipher(uint32_t mode, uint8_t* data, size_t n) const
{
    SapphireCipher s = sapphire_;  // a fresh keystream for every unit
    switch (mode) {
    case 0:
    case 1: blowfish_.EncryptEcb(data, n); break;
    case 2: blowfish_.EncryptCbc(data, n, iv_); break;
    case 3: s.Encrypt(data, n); break;
    case 4: blowfish_.EncryptEcb(data, n), s.Encrypt(data, n); break;
    case 5: s.Encrypt(data, n), blowfish_.EncryptEcb(data, n); break;
    case 6: blowfish_.EncryptCbc(data, n, iv_), s.Encrypt(data, n); break;
    default: break;
    }
}

void PaxUnitCipher::Decipher(uint32_t mode, uint8_t* data, size_t n) const
{
    // The copy starts at the same keystream position as in Encipher, so a unit can be deciphered
    // without the ones before it.
    SapphireCipher s = sapphire_;
    switch (mode) {
    case 0:
    case 1: blowfish_.DecryptEcb(data, n); break;
    case 2: blowfish_.DecryptCbc(data, n, iv_); break;
    case 3: s.Decrypt(data, n); break;
    case 4: s.Decrypt(data, n), blowfish_.DecryptEcb(data, n); break;
    case 5: blowfish_.DecryptEcb(data, n), s.Decrypt(data, n); break;
    case 6: s.Decrypt(data, n), blowfish_.DecryptCbc(data, n, iv_); break;
    default: break;
    }
}

// ---- Writer ----

uint32_t CPickAxeWrite::Reset()
{
    EndCompression();
    output_ = nullptr;
    user_ = nullptr;
    width_ = height_ = pixelType_ = colours_ = 0;
    // The date is taken at reset, so the header carries the day the writer was prepared, not the
    // day WriteHeader runs.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32) && !defined(__WINE__)
    // The Windows function takes the result first, the POSIX one takes it last.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    day_ = uint8_t(local.tm_mday);
    // tm_mon counts from 0 and tm_year from 1900, while the header holds the plain numbers.
    month_ = uint8_t(local.tm_mon + 1);
    year_ = uint16_t(local.tm_year + 1900);
    std::memset(palette_, 0, sizeof palette_);
    CopyText(text1_, nullptr);
    CopyText(text2_, nullptr);
    blockMode_ = 1;
    key_.SetPassword(nullptr, true);
    cipher_.SetKey(key_);
    std::memset(id_.bytes, 0, kPaxIdSize);
    rowBytes_ = bufferSize_ = 0;
    bytesWritten = 0;
    tags_.clear();
    return kPaxOk;
}

uint32_t CPickAxeWrite::SetOutput(PaxOutput callback, void* user)
{
    output_ = callback;
    user_ = user;
    return kPaxOk;
}

uint32_t CPickAxeWrite::SetKey(const CBlockKey& key)
{
    key_.Assign(key);
    // cipher_ holds tables made from the key, so it has to be set again whenever key_ changes.
    cipher_.SetKey(key_);
    return kPaxOk;
}

uint32_t CPickAxeWrite::SetID(const CPickAxeID& id)
{
    id_.Assign(id);
    return kPaxOk;
}

uint32_t CPickAxeWrite::SetText1(const char* text) { return CopyText(text1_, text), kPaxOk; }
uint32_t CPickAxeWrite::SetText2(const char* text) { return CopyText(text2_, text), kPaxOk; }

uint32_t CPickAxeWrite::SetImage(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t colours,
                                 const uint8_t* palette)
{
    // The pixel type is also the number of bytes per pixel, which the row size is computed from.
    if (pixelType < 1 || pixelType > 3) return kPaxBadArgument;
    // The header holds 16-bit sizes.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return kPaxBadArgument;
    width_ = uint16_t(width);
    height_ = uint16_t(height);
    pixelType_ = uint16_t(pixelType);
    colours_ = 0;
    if (pixelType == 1) {
        if (!palette) return kPaxBadArgument;
        colours = colours > 256 ? 256 : colours;
        // An even count makes the palette a multiple of 8 bytes, as Blowfish needs. Three colours
        // become four, so 16 bytes are read from the caller's palette, not 12.
        if (colours & 1) ++colours;
        if (colours > 256) colours = 256;
        colours_ = uint16_t(colours);
        std::memset(palette_, 0, sizeof palette_);
        std::memcpy(palette_, palette, size_t(colours) * 4);
    }
    return kPaxOk;
}

uint32_t CPickAxeWrite::AddTag(uint32_t code, uint32_t length, const uint8_t* data)
{
    PaxTag t;
    t.code = code;
    t.length = length;
    if (length && data) t.data.assign(data, data + length);
    // The data is padded with zeros to whole blocks: 5 bytes become 8. With null data the whole
    // tag is zeros.
    t.data.resize(RoundUp8(length), 0);
    tags_.push_back(std::move(t));
    return kPaxOk;
}

uint32_t CPickAxeWrite::SetBlockMode(uint32_t mode)
{
    if (mode < 1 || mode > 6) return kPaxBadArgument;
    blockMode_ = mode;
    return kPaxOk;
}

uint32_t CPickAxeWrite::Put(const void* data, uint32_t n)
{
    // The callback takes the n bytes or fails, so bytesWritten counts only pieces that were
    // accepted.
    if (!output_ || !output_(data, n, user_)) return kPaxWrite;
    bytesWritten += n;
    return kPaxOk;
}

uint32_t CPickAxeWrite::WriteID()
{
    // Signature and ID go out unenciphered, which lets a reader recognise the file before it has a
    // key.
    if (uint32_t c = Put("PAX", 3)) return c;
    return Put(id_.bytes, kPaxIdSize);
}

uint32_t CPickAxeWrite::WriteHeader()
{
    const uint32_t paletteBytes = pixelType_ == 1 ? uint32_t(colours_) * 4 : 0;
    // The length covers the header, palette and tags but not the signature and ID: a full palette
    // adds 1024, a 5-byte tag 8 + 8. Summing in 64 bits keeps large tags from wrapping round
    // before the 16-bit limit is checked.
    uint64_t length = kPaxHeaderSize + paletteBytes;
    for (const PaxTag& t : tags_) length += 8 + t.data.size();
    if (length > 0xFFFF) return kPaxBadArgument;
    uint8_t h[kPaxHeaderSize] = {};
    PutLe16(h, uint32_t(length));
    PutLe16(h + 2, width_);
    PutLe16(h + 4, height_);
    PutLe16(h + 6, pixelType_);
    PutLe16(h + 8, pixelType_ == 1 ? colours_ : 0);
    h[10] = uint8_t(blockMode_);
    h[12] = day_;
    h[13] = month_;
    PutLe16(h + 14, year_);
    std::memcpy(h + 16, text1_, kPaxTextSize);
    std::memcpy(h + 48, text2_, kPaxTextSize);
    // The header always uses mode 0, because the reader learns the block mode only from the
    // deciphered header.
    cipher_.Encipher(0, h, sizeof h);
    if (uint32_t c = Put(h, sizeof h)) return c;
    if (pixelType_ == 1) {
        if (colours_ & 1) return kPaxWrite;
        // Enciphering works in place, so it is done on a copy and palette_ stays readable; the
        // tags below are treated the same way.
        std::vector<uint8_t> p(palette_, palette_ + paletteBytes);
        cipher_.Encipher(0, p.data(), p.size());
        if (uint32_t c = Put(p.data(), paletteBytes)) return c;
    }
    for (const PaxTag& t : tags_) {
        uint8_t unit[8];
        PutLe32(unit, t.code);
        PutLe32(unit + 4, uint32_t(t.data.size()));
        // Code and size form a unit of their own, since the reader must decipher them before it
        // knows how much data follows.
        cipher_.Encipher(0, unit, 8);
        std::vector<uint8_t> d(t.data);
        cipher_.Encipher(0, d.data(), d.size());
        if (uint32_t c = Put(unit, 8)) return c;
        if (uint32_t c = Put(d.data(), uint32_t(d.size()))) return c;
    }
    return kPaxOk;
}

uint32_t CPickAxeWrite::InitCompression()
{
    rowBytes_ = uint32_t(width_) * pixelType_;
    // Twice the raw row is the most a stored row may take. The reader computes the same limit and
    // refuses more.
    bufferSize_ = rowBytes_ * 2;
    EndCompression();
    zs_ = z_stream{};
    if (deflateInit2(&zs_, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return kPaxBadArgument;
    zsOpen_ = true;
    // Room for what deflate may make of any row; more than the buffer size is refused below.
    const uint64_t room = deflateBound(&zs_, rowBytes_) + 16;
    buffer_.assign(size_t(room > bufferSize_ ? room : bufferSize_), 0);
    return kPaxOk;
}

uint32_t CPickAxeWrite::WriteRow(uint32_t rowIndex, const uint8_t* data)
{
    if (rowIndex >= height_ || !zsOpen_ || !data) return kPaxBadArgument;
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = rowBytes_;
    zs_.next_out = buffer_.data();
    zs_.avail_out = uInt(buffer_.size());
    // Z_FINISH compresses the whole row in one call, so each row is a complete zlib stream that
    // can be unpacked without the others.
    const int z = deflate(&zs_, Z_FINISH);
    const uint32_t compressed = uint32_t(buffer_.size() - zs_.avail_out);
    // The reset keeps zlib's memory for the next row and comes before the checks, so a failed row
    // does not spoil the one after it.
    deflateReset(&zs_);
    if (z != Z_STREAM_END) return kPaxDeflate;
    const uint32_t stored = RoundUp8(compressed);
    if (compressed > bufferSize_ || stored > bufferSize_) return kPaxWrite;
    // buffer_ still holds bytes of earlier rows; clearing the tail keeps them out of the padding.
    std::memset(buffer_.data() + compressed, 0, stored - compressed);
    uint8_t unit[8];
    // Both lengths are stored: 13 compressed bytes give 13 and 16, and 24 bytes go out in all. The
    // reader fetches by the second and inflates by the first.
    PutLe32(unit, compressed);
    PutLe32(unit + 4, stored);
    cipher_.Encipher(blockMode_, unit, 8);
    cipher_.Encipher(blockMode_, buffer_.data(), stored);
    if (uint32_t c = Put(unit, 8)) return c;
    return Put(buffer_.data(), stored);
}

uint32_t CPickAxeWrite::EndCompression()
{
    // The flag lets this run when nothing is open or a second time; WriteRow refuses rows until
    // InitCompression runs again.
    if (zsOpen_) deflateEnd(&zs_);
    zsOpen_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
    return kPaxOk;
}

// ---- Reader ----

uint32_t CPickAxeRead::Reset()
{
    // zlib's state and the row buffer are released first, then the fields go back to their start
    // values, so the input and key must be set again.
    EndDecompression();
    input_ = nullptr;
    user_ = nullptr;
    key_.SetPassword(nullptr, true);
    cipher_.SetKey(key_);
    std::memset(id_.bytes, 0, kPaxIdSize);
    headerLength_ = blockMode_ = width_ = height_ = pixelType_ = colours_ = 0;
    day_ = month_ = reserved_ = 0;
    year_ = 0;
    std::memset(palette_, 0, sizeof palette_);
    CopyText(text1_, nullptr);
    CopyText(text2_, nullptr);
    rowBytes_ = bufferSize_ = 0;
    bytesRead = 0;
    tags_.clear();
    return kPaxOk;
}

uint32_t CPickAxeRead::SetInput(PaxInput callback, void* user)
{
    input_ = callback;
    user_ = user;
    return kPaxOk;
}

uint32_t CPickAxeRead::SetKey(const CBlockKey& key)
{
    key_.Assign(key);
    cipher_.SetKey(key_);
    return kPaxOk;
}

uint32_t CPickAxeRead::Get(void* data, uint32_t n)
{
    if (!input_ || !input_(data, n, user_)) return kPaxRead;
    bytesRead += n;
    return kPaxOk;
}

uint32_t CPickAxeRead::ReadID()
{
    char sig[3];
    // A source too short for the signature is a read error, not kPaxNotPax.
    if (Get(sig, 3)) return kPaxRead;
    if (std::memcmp(sig, "PAX", 3) != 0) return kPaxNotPax;
    return Get(id_.bytes, kPaxIdSize);
}

uint32_t CPickAxeRead::ReadHeader()
{
    uint8_t h[kPaxHeaderSize];
    if (Get(h, sizeof h)) return kPaxRead;
    cipher_.Decipher(0, h, sizeof h);
    headerLength_ = Le16(h);
    width_ = Le16(h + 2);
    height_ = Le16(h + 4);
    pixelType_ = Le16(h + 6);
    colours_ = Le16(h + 8);
    blockMode_ = h[10];
    reserved_ = h[11];
    day_ = h[12];
    month_ = h[13];
    year_ = Le16(h + 14);
    // A wrong password normally shows up here: the deciphered bytes are then noise and seldom fall
    // into both ranges. Nothing else in this method tests the key.
    if (blockMode_ < 1 || blockMode_ > 6 || pixelType_ < 1 || pixelType_ > 3) return kPaxBadHeader;
    // The palette holds at most 256 entries.
    if (pixelType_ == 1 && colours_ > 256) return kPaxBadHeader;
    std::memcpy(text1_, h + 16, kPaxTextSize);
    std::memcpy(text2_, h + 48, kPaxTextSize);
    text1_[kPaxTextSize] = text2_[kPaxTextSize] = '\0';
    uint32_t paletteBytes = 0;
    if (pixelType_ == 1) {
        if (colours_ & 1) return kPaxRead;
        paletteBytes = colours_ * 4;
        if (Get(palette_, paletteBytes)) return kPaxRead;
        cipher_.Decipher(0, palette_, paletteBytes);
    } else {
        colours_ = 0;
    }
    // What the stated length holds beyond the header and palette is tags. With 24 bytes left, one
    // tag takes 8 for its unit and 16 for its data.
    if (headerLength_ > kPaxHeaderSize + paletteBytes) {
        uint32_t rest = headerLength_ - kPaxHeaderSize - paletteBytes;
        if (rest % 8) return kPaxRead;
        while (rest >= 8) {
            uint8_t unit[8];
            if (Get(unit, 8)) return kPaxRead;
            cipher_.Decipher(0, unit, 8);
            rest -= 8;
            PaxTag t;
            t.code = Le32(unit);
            t.length = Le32(unit + 4);
            // A tag cannot run past the header.
            if (t.length % 8 || t.length > rest) return kPaxRead;
            t.data.resize(t.length);
            if (Get(t.data.data(), t.length)) return kPaxRead;
            cipher_.Decipher(0, t.data.data(), t.length);
            rest -= t.length;
            tags_.push_back(std::move(t));
        }
    }
    return kPaxOk;
}

uint32_t CPickAxeRead::GetImage(uint32_t& width, uint32_t& height, uint32_t& pixelType, uint32_t& colours,
                                uint8_t* palette) const
{
    width = width_;
    height = height_;
    pixelType = pixelType_;
    colours = colours_;
    if (pixelType_ == 1) {
        if (!palette) return kPaxBadArgument;
        // The caller's buffer must hold colours * 4 bytes, at most 1024, as ReadHeader refuses
        // more than 256 colours.
        std::memcpy(palette, palette_, size_t(colours_) * 4);
    }
    return kPaxOk;
}

uint32_t CPickAxeRead::InitDecompression()
{
    EndDecompression();
    zs_ = z_stream{};
    if (inflateInit(&zs_) != Z_OK) return kPaxInflate;
    zsOpen_ = true;
    // Width and pixel type come from ReadHeader, so that has to succeed first.
    rowBytes_ = pixelType_ * width_;
    bufferSize_ = rowBytes_ * 2;
    buffer_.assign(bufferSize_, 0);
    return kPaxOk;
}

uint32_t CPickAxeRead::ReadRow(uint8_t* destination, uint32_t& decodedLength)
{
    decodedLength = 0;
    if (!zsOpen_ || !destination) return kPaxBadArgument;
    uint8_t unit[8];
    if (Get(unit, 8)) return kPaxRead;
    cipher_.Decipher(blockMode_, unit, 8);
    const uint32_t compressed = Le32(unit), stored = Le32(unit + 4);
    // Must come before the next read: stored has to fit buffer_, and compressed must not reach
    // past the bytes read for this row.
    if (stored > bufferSize_ || compressed > stored) return kPaxRead;
    if (Get(buffer_.data(), stored)) return kPaxRead;
    cipher_.Decipher(blockMode_, buffer_.data(), stored);
    zs_.next_in = buffer_.data();
    // Only the compressed bytes are given to inflate; the padding after them is left out.
    zs_.avail_in = compressed;
    zs_.next_out = destination;
    // The output is capped at one raw row, which destination must be able to hold. A stream that
    // unpacks to more does not reach its end and is reported as kPaxInflate.
    zs_.avail_out = rowBytes_;
    const int z = inflate(&zs_, Z_FINISH);
    decodedLength = rowBytes_ - zs_.avail_out;
    // Each row is its own stream, so inflate starts afresh after good and bad rows alike.
    inflateReset(&zs_);
    // A short row leaves no stale bytes behind.
    std::memset(destination + decodedLength, 0, rowBytes_ - decodedLength);
    return z == Z_STREAM_END ? kPaxOk : kPaxInflate;
}

uint32_t CPickAxeRead::ConvertRowToRGB(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t pixelType) const
{
    switch (pixelType) {
    case 3: std::memcpy(dst, src, size_t(width) * 3); return kPaxOk;
    case 1:
        for (uint32_t x = 0; x < width; ++x, dst += 3) {
            // Entries are four bytes with red, green and blue first; the fourth is skipped.
            const uint8_t* e = palette_ + src[x] * 4;
            dst[0] = e[0], dst[1] = e[1], dst[2] = e[2];
        }
        return kPaxOk;
    case 2:
        for (uint32_t x = 0; x < width; ++x, dst += 3) {
            const uint32_t v = Le16(src + 2 * x);
            // Five bits per channel are spread over a byte as 8n + 7, so 31 becomes 255 and 0
            // becomes 7: 0x7C00 gives 255, 7, 7.
            dst[0] = uint8_t(((v >> 10) & 31) * 8 + 7);
            dst[1] = uint8_t(((v >> 5) & 31) * 8 + 7);
            dst[2] = uint8_t((v & 31) * 8 + 7);
        }
        return kPaxOk;
    default: return kPaxBadArgument;
    }
}

uint32_t CPickAxeRead::EndDecompression()
{
    // Guarded by the flag like the writer's counterpart, so Reset and InitDecompression can call
    // it whether or not a stream is open.
    if (zsOpen_) inflateEnd(&zs_);
    zsOpen_ = false;
    buffer_.clear();
    buffer_.shrink_to_fit();
    return kPaxOk;
}

}  // namespace Rastergem

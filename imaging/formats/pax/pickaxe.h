// The PAX container: a clear "PAX" signature and 128-byte ID, a Blowfish
// header, palette and tags, then one compressed, enciphered block per row.
// Every enciphered unit is keyed afresh: nothing carries from one to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/pax/ciphers.h"

namespace Rastergem {

// Container result codes.
enum PaxCode : uint32_t {
    kPaxOk = 0,
    kPaxMemory = 1,
    kPaxRead = 3,
    kPaxWrite = 4,
    kPaxBadArgument = 5,
    kPaxBadHeader = 50,
    kPaxNotPax = 51,
    kPaxDeflate = 52,
    kPaxInflate = 53,
};

inline constexpr uint32_t kPaxIdSize = 128;
inline constexpr uint32_t kPaxHeaderSize = 80;
inline constexpr uint32_t kPaxTextSize = 32;

class CPickAxeID {
public:
    virtual ~CPickAxeID() = default;
    virtual void Assign(const CPickAxeID& other);
    // Hash of 16 random bytes and the two texts (without their terminators).
    void Make(const char* text1, const char* text2);
    void SetBytes(const uint8_t* bytes);
    uint8_t bytes[kPaxIdSize] = {};
};

class CBlockKey {
public:
    virtual ~CBlockKey() = default;
    // Short form: 7 bytes of the password's hash; long form 16. Null: 16 zero bytes.
    virtual void SetPassword(const char* password, bool shortForm);
    virtual void Assign(const CBlockKey& other);
    uint8_t key[16] = {};
    uint32_t keyLength = 16;
    std::string password;
};

// The ciphers of one key, set up once; each unit starts from this state.
class PaxUnitCipher {
public:
    void SetKey(const CBlockKey& key);
    // mode 0: the header's Blowfish ECB; 1..6 the block modes.
    void Encipher(uint32_t mode, uint8_t* data, size_t n) const;
    void Decipher(uint32_t mode, uint8_t* data, size_t n) const;

private:
    BlowfishCipher blowfish_;
    SapphireCipher sapphire_;
    uint8_t iv_[8] = {};
};

typedef bool (*PaxOutput)(const void* data, uint32_t n, void* user);
typedef bool (*PaxInput)(void* data, uint32_t n, void* user);

struct PaxTag {
    uint32_t code = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;
};

class CPickAxeWrite {
public:
    CPickAxeWrite() { Reset(); }
    virtual ~CPickAxeWrite() { EndCompression(); }
    uint32_t Reset();
    uint32_t SetOutput(PaxOutput callback, void* user);
    uint32_t SetKey(const CBlockKey& key);
    uint32_t SetID(const CPickAxeID& id);
    uint32_t SetText1(const char* text);
    uint32_t SetText2(const char* text);
    uint32_t SetImage(uint32_t width, uint32_t height, uint32_t pixelType, uint32_t colours, const uint8_t* palette);
    // The data are copied.
    uint32_t AddTag(uint32_t code, uint32_t length, const uint8_t* data);
    uint32_t SetBlockMode(uint32_t mode);
    uint32_t WriteID();
    uint32_t WriteHeader();
    uint32_t InitCompression();
    uint32_t WriteRow(uint32_t rowIndex, const uint8_t* data);
    uint32_t EndCompression();
    uint32_t CloseFile() { return kPaxOk; }

    uint32_t bytesWritten = 0;

private:
    uint32_t Put(const void* data, uint32_t n);
    PaxOutput output_ = nullptr;
    void* user_ = nullptr;
    uint16_t width_ = 0, height_ = 0, pixelType_ = 0, colours_ = 0;
    uint8_t day_ = 0, month_ = 0;
    uint16_t year_ = 0;
    uint8_t palette_[256 * 4] = {};
    char text1_[kPaxTextSize + 1] = {}, text2_[kPaxTextSize + 1] = {};
    uint32_t blockMode_ = 1;
    CBlockKey key_;
    CPickAxeID id_;
    PaxUnitCipher cipher_;
    z_stream zs_{};
    bool zsOpen_ = false;
    uint32_t rowBytes_ = 0, bufferSize_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<PaxTag> tags_;
};

class CPickAxeRead {
public:
    CPickAxeRead() { Reset(); }
    virtual ~CPickAxeRead() { EndDecompression(); }
    uint32_t Reset();
    uint32_t SetInput(PaxInput callback, void* user);
    uint32_t SetKey(const CBlockKey& key);
    uint32_t ReadID();
    uint32_t ReadHeader();
    // palette: colours x 4 bytes {red, green, blue, 0}, only for pixel type 1.
    uint32_t GetImage(uint32_t& width, uint32_t& height, uint32_t& pixelType, uint32_t& colours,
                      uint8_t* palette) const;
    const CPickAxeID& GetID() const { return id_; }
    const char* GetText1() const { return text1_; }
    const char* GetText2() const { return text2_; }
    size_t TagCount() const { return tags_.size(); }
    const PaxTag* GetTag(size_t index) const { return index < tags_.size() ? &tags_[index] : nullptr; }
    uint32_t InitDecompression();
    // destination holds the row bytes (width x pixel type).
    uint32_t ReadRow(uint8_t* destination, uint32_t& decodedLength);
    uint32_t ConvertRowToRGB(const uint8_t* source, uint8_t* destination, uint32_t width, uint32_t pixelType) const;
    uint32_t EndDecompression();
    uint32_t CloseFile() { return kPaxOk; }
    void FreeTags() { tags_.clear(); }

    uint32_t bytesRead = 0;

private:
    uint32_t Get(void* data, uint32_t n);
    PaxInput input_ = nullptr;
    void* user_ = nullptr;
    CBlockKey key_;
    CPickAxeID id_;
    PaxUnitCipher cipher_;
    uint32_t headerLength_ = 0, blockMode_ = 0, width_ = 0, height_ = 0, pixelType_ = 0, colours_ = 0;
    uint8_t day_ = 0, month_ = 0, reserved_ = 0;
    uint16_t year_ = 0;
    uint8_t palette_[256 * 4] = {};
    char text1_[kPaxTextSize + 1] = {}, text2_[kPaxTextSize + 1] = {};
    z_stream zs_{};
    bool zsOpen_ = false;
    uint32_t rowBytes_ = 0, bufferSize_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<PaxTag> tags_;
};

}  // namespace Rastergem

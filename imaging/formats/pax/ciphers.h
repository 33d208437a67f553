// The two published ciphers of the library's own containers: the Sapphire II
// stream cipher (keyed and as a hash) and Blowfish (ECB and CBC).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rastergem {

class SapphireCipher {
public:
    // Keyed setup; an empty key gives the hash start state.
    void SetKey(const uint8_t* key, size_t length);
    void HashInit();
    uint8_t Encrypt(uint8_t b);
    uint8_t Decrypt(uint8_t b);
    void Encrypt(uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) data[i] = Encrypt(data[i]);
    }
    void Decrypt(uint8_t* data, size_t n)
    {
        for (size_t i = 0; i < n; ++i) data[i] = Decrypt(data[i]);
    }
    // Ends a hash: n result bytes (a shorter result is the start of a longer one).
    void HashFinal(uint8_t* out, size_t n);
    // Clears the state (the five index bytes and the permutation).
    void Burn();
    ~SapphireCipher() { Burn(); }

private:
    uint8_t KeyRand(uint32_t limit, const uint8_t* key, size_t length, uint8_t& rsum, size_t& pos);
    void Shuffle();
    uint8_t cards_[256] = {};
    uint8_t rotor_ = 0, ratchet_ = 0, avalanche_ = 0, lastPlain_ = 0, lastCipher_ = 0;
};

// The Sapphire II hash of data, n result bytes.
void SapphireHash(const uint8_t* data, size_t length, uint8_t* out, size_t n);

class BlowfishCipher {
public:
    // 1..56 key bytes (more are ignored, none gives the initial tables as they are).
    void SetKey(const uint8_t* key, size_t length);
    // Whole 8-byte blocks only; a trailing part is left as it is. Blocks are
    // read as two big-endian 32-bit halves, as the published cipher does.
    void EncryptEcb(uint8_t* data, size_t n) const;
    void DecryptEcb(uint8_t* data, size_t n) const;
    void EncryptCbc(uint8_t* data, size_t n, const uint8_t iv[8]) const;
    void DecryptCbc(uint8_t* data, size_t n, const uint8_t iv[8]) const;
    void EncryptBlock(uint32_t& l, uint32_t& r) const;
    void DecryptBlock(uint32_t& l, uint32_t& r) const;

private:
    uint32_t F(uint32_t x) const
    {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
    }
    uint32_t p_[18];
    uint32_t s_[4][256];
};

}  // namespace Rastergem

// Sapphire II and Blowfish as published; the Blowfish start tables are the
// digits of pi (generated into blowfish_tables.inc).
#include "formats/pax/ciphers.h"

#include <cstring>

namespace Rastergem {

namespace {
#include "formats/pax/blowfish_tables.inc"

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
}  // namespace

// ---- Sapphire II ----

uint8_t SapphireCipher::KeyRand(uint32_t limit, const uint8_t* key, size_t length, uint8_t& rsum, size_t& pos)
{
    if (limit == 0) return 0;
    // The mask grows to the smallest run of ones that covers limit: 100 gives 127 and 200 gives
    // 255, so few draws are thrown away.
    uint32_t mask = 1, tries = 0, u;
    while (mask < limit) mask = (mask << 1) + 1;
    do {
        rsum = uint8_t(cards_[rsum] + key[pos++]);
        if (pos >= length) {
            pos = 0;
            // Adding the length at each wrap makes a key and its own repetition, such as "a" and
            // "aa", give different sequences.
            rsum = uint8_t(rsum + length);
        }
        u = mask & rsum;
        // From the twelfth draw on the value is folded into 0..limit-1, so the loop ends even if
        // the key keeps giving values above the limit.
        if (++tries > 11) u %= limit;
    } while (u > limit);
    return uint8_t(u);
}

void SapphireCipher::SetKey(const uint8_t* key, size_t length)
{
    if (!key || length == 0) return HashInit();
    for (int i = 0; i < 256; ++i) cards_[i] = uint8_t(i);
    uint8_t rsum = 0;
    size_t pos = 0;
    // rsum and pos carry over from one swap to the next, so each pick depends on the key bytes
    // used before it.
    for (int i = 255; i > 0; --i) {
        const uint8_t j = KeyRand(uint32_t(i), key, length, rsum, pos);
        const uint8_t t = cards_[i];
        cards_[i] = cards_[j];
        cards_[j] = t;
    }
    rotor_ = cards_[1];
    ratchet_ = cards_[3];
    avalanche_ = cards_[5];
    lastPlain_ = cards_[7];
    lastCipher_ = cards_[rsum];
}

void SapphireCipher::HashInit()
{
    rotor_ = 1;
    ratchet_ = 3;
    avalanche_ = 5;
    lastPlain_ = 7;
    lastCipher_ = 11;
    for (int i = 0; i < 256; ++i) cards_[i] = uint8_t(255 - i);
}

void SapphireCipher::Shuffle()
{
    // The card is looked up with the old rotor_, which then moves on by one and wraps from 255 to
    // 0; the lines below use the new value.
    ratchet_ = uint8_t(ratchet_ + cards_[rotor_++]);
    // Four cards change places through t, so cards_ stays a permutation even when some of the
    // indices are equal.
    const uint8_t t = cards_[lastCipher_];
    cards_[lastCipher_] = cards_[ratchet_];
    cards_[ratchet_] = cards_[lastPlain_];
    cards_[lastPlain_] = cards_[rotor_];
    cards_[rotor_] = t;
    avalanche_ = uint8_t(avalanche_ + cards_[t]);
}

uint8_t SapphireCipher::Encrypt(uint8_t b)
{
    Shuffle();
    // The right side still uses the previous lastPlain_ and lastCipher_. Decrypt XORs in the same
    // value and also ends with the plain byte in lastPlain_ and the cipher byte in lastCipher_,
    // which keeps both directions in step.
    lastCipher_ = b ^ cards_[uint8_t(cards_[ratchet_] + cards_[rotor_])] ^
                  cards_[cards_[uint8_t(cards_[lastPlain_] + cards_[lastCipher_] + cards_[avalanche_])]];
    lastPlain_ = b;
    return lastCipher_;
}

uint8_t SapphireCipher::Decrypt(uint8_t b)
{
    Shuffle();
    lastPlain_ = b ^ cards_[uint8_t(cards_[ratchet_] + cards_[rotor_])] ^
                 cards_[cards_[uint8_t(cards_[lastPlain_] + cards_[lastCipher_] + cards_[avalanche_])]];
    lastCipher_ = b;
    return lastPlain_;
}

void SapphireCipher::HashFinal(uint8_t* out, size_t n)
{
    // These 256 extra bytes stir the last data bytes through the whole state before output starts.
    // The state is used up afterwards; call HashInit before another hash.
    for (int i = 255; i >= 0; --i) Encrypt(uint8_t(i));
    for (size_t i = 0; i < n; ++i) out[i] = Encrypt(0);
}

void SapphireCipher::Burn()
{
    std::memset(cards_, 0, sizeof cards_);
    rotor_ = ratchet_ = avalanche_ = lastPlain_ = lastCipher_ = 0;
}

void SapphireHash(const uint8_t* data, size_t length, uint8_t* out, size_t n)
{
    SapphireCipher c;
    c.HashInit();
    for (size_t i = 0; i < length; ++i) c.Encrypt(data[i]);
    c.HashFinal(out, n);
}

// ---- Blowfish ----

void BlowfishCipher::EncryptBlock(uint32_t& l, uint32_t& r) const
{
    // Two rounds per pass: l and r trade roles instead of being swapped after each round, so one
    // swap at the end is enough.
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= F(l);
        r ^= p_[i + 1];
        l ^= F(r);
    }
    l ^= p_[16];
    r ^= p_[17];
    const uint32_t t = l;
    l = r;
    r = t;
}

void BlowfishCipher::DecryptBlock(uint32_t& l, uint32_t& r) const
{
    // The same rounds with the subkeys taken from p_[17] down to p_[0]; F itself needs no inverse.
    for (int i = 17; i > 1; i -= 2) {
        l ^= p_[i];
        r ^= F(l);
        r ^= p_[i - 1];
        l ^= F(r);
    }
    l ^= p_[1];
    r ^= p_[0];
    const uint32_t t = l;
    l = r;
    r = t;
}

void BlowfishCipher::SetKey(const uint8_t* key, size_t length)
{
    // Starting from fresh tables keeps an earlier key from affecting this one.
    std::memcpy(p_, kBlowfishP, sizeof p_);
    std::memcpy(s_, kBlowfishS, sizeof s_);
    if (length > 56) length = 56;
    if (key && length) {
        size_t k = 0;
        for (int i = 0; i < 18; ++i) {
            uint32_t w = 0;
            for (int j = 0; j < 4; ++j) {
                // The key repeats without a gap: with 7 bytes, the first word takes bytes 0 to 3
                // and the second takes 4, 5, 6 and 0.
                w = (w << 8) | key[k];
                k = (k + 1) % length;
            }
            p_[i] ^= w;
        }
    }
    // One block runs on through 9 encryptions for p_ and 512 for s_, each using the entries
    // already replaced, so the order of the loops matters.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(l, r);
        p_[i] = l;
        p_[i + 1] = r;
    }
    for (auto& box : s_)
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
}

void BlowfishCipher::EncryptEcb(uint8_t* data, size_t n) const
{
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t l = Be32(data + i), r = Be32(data + i + 4);
        EncryptBlock(l, r);
        PutBe32(data + i, l);
        PutBe32(data + i + 4, r);
    }
}

void BlowfishCipher::DecryptEcb(uint8_t* data, size_t n) const
{
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint32_t l = Be32(data + i), r = Be32(data + i + 4);
        DecryptBlock(l, r);
        PutBe32(data + i, l);
        PutBe32(data + i + 4, r);
    }
}

void BlowfishCipher::EncryptCbc(uint8_t* data, size_t n, const uint8_t iv[8]) const
{
    uint8_t chain[8];
    std::memcpy(chain, iv, 8);
    for (size_t i = 0; i + 8 <= n; i += 8) {
        for (int j = 0; j < 8; ++j) data[i + j] ^= chain[j];
        EncryptEcb(data + i, 8);
        std::memcpy(chain, data + i, 8);
    }
}

void BlowfishCipher::DecryptCbc(uint8_t* data, size_t n, const uint8_t iv[8]) const
{
    uint8_t chain[8], next[8];
    std::memcpy(chain, iv, 8);
    for (size_t i = 0; i + 8 <= n; i += 8) {
        // Decryption overwrites the block in place, yet the next block needs this ciphertext for
        // its XOR, so it is saved first.
        std::memcpy(next, data + i, 8);
        DecryptEcb(data + i, 8);
        for (int j = 0; j < 8; ++j) data[i + j] ^= chain[j];
        std::memcpy(chain, next, 8);
    }
}

}  // namespace Rastergem

#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

// A transformation of chunk-key texts for one data-protection kind. Decrypt must undo
// Encrypt; both answer false, leaving the key as it was, when they cannot transform it.
class TCustomKeyCipher
{
public:
    TCustomKeyCipher() = default;
    TCustomKeyCipher(const TCustomKeyCipher &) = delete;
    TCustomKeyCipher &operator=(const TCustomKeyCipher &) = delete;
    virtual ~TCustomKeyCipher();

    virtual bool Encrypt(AnsiString &sKey) = 0;
    virtual bool Decrypt(AnsiString &sKey) = 0;
};

// The cipher of protection kind 2. This system has no transformation for it: both
// directions fail, so data of this kind is neither saved nor loaded.
class TKeyCipherQWDN final : public TCustomKeyCipher
{
public:
    bool Encrypt(AnsiString &sKey) override;
    bool Decrypt(AnsiString &sKey) override;
};

// Makes the cipher object of a kind; stands for the cipher's class in the registry.
using TKeyCipherClass = std::unique_ptr<TCustomKeyCipher> (*)();

template <class T>
std::unique_ptr<TCustomKeyCipher> NewKeyCipher()
{
    return std::make_unique<T>();
}

// The key ciphers of the data-protection kinds, each kind one bit of a 32-bit mask. Owns
// the cipher objects, made at their first use and kept. Main thread only.
class TKeyCipherList
{
public:
    // Registers the class of a kind; nothing when the kind is registered already.
    void Add(std::uint32_t dwDataProtectionKind, TKeyCipherClass aKeyCipherClass);
    // Transforms sKey with the cipher of every kind in the mask, from bit 0 upwards.
    // Answers 0 when all succeeded, otherwise the first kind that has no cipher or whose
    // cipher failed; the kinds after it are not applied.
    std::uint32_t Encrypt(AnsiString &sKey, std::uint32_t dwDataProtectionKindMask);
    // The same from bit 31 downwards with the ciphers' Decrypt, undoing Encrypt.
    std::uint32_t Decrypt(AnsiString &sKey, std::uint32_t dwDataProtectionKindMask);

private:
    TCustomKeyCipher *CipherFor(std::uint32_t kind);
    // Encrypt and Decrypt: `step` with the cipher of every kind in the mask, bit by bit from
    // bit 0 upwards or from bit 31 downwards.
    std::uint32_t Transform(AnsiString &sKey,
                            std::uint32_t mask,
                            bool (TCustomKeyCipher::*step)(AnsiString &),
                            bool downwards);

    std::vector<std::uint32_t> FKeyCipherIDs;
    std::vector<TKeyCipherClass> FKeyCipherClasses;
    std::vector<std::unique_ptr<TCustomKeyCipher>> FKeyCiphers;
};

// The one list of the program, made at its first use.
TKeyCipherList &KeyCipherList();

} // namespace kelvara

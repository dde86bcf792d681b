/*
 * Applies a chain of ciphers to a key text, chosen by the bits of a mask. Encrypt and Decrypt both
 * go through Transform, differing in the cipher method and the direction of the walk. Transform
 * gets each cipher from CipherFor, which creates it from the registered maker when first needed.
 * The three vectors are parallel, so an entry has the same index in all of them.
 */
#include "chunkfiles/TKeyCipherList.h"

#include <algorithm>

namespace kelvara {

TCustomKeyCipher::~TCustomKeyCipher() = default;

bool TKeyCipherQWDN::Encrypt(AnsiString &)
{
    return false;
}

bool TKeyCipherQWDN::Decrypt(AnsiString &)
{
    return false;
}

void TKeyCipherList::Add(std::uint32_t dwDataProtectionKind, TKeyCipherClass aKeyCipherClass)
{
    if (std::find(FKeyCipherIDs.begin(), FKeyCipherIDs.end(), dwDataProtectionKind)
        != FKeyCipherIDs.end()) {
        return;
    }
    FKeyCipherIDs.push_back(dwDataProtectionKind);
    FKeyCipherClasses.push_back(aKeyCipherClass);
    // The empty slot keeps the indexes aligned until CipherFor fills it.
    FKeyCiphers.emplace_back();
}

TCustomKeyCipher *TKeyCipherList::CipherFor(std::uint32_t kind)
{
    const auto found = std::find(FKeyCipherIDs.begin(), FKeyCipherIDs.end(), kind);
    if (found == FKeyCipherIDs.end()) {
        return nullptr;
    }
    const auto index = std::size_t(found - FKeyCipherIDs.begin());
    if (!FKeyCiphers[index]) {
        FKeyCiphers[index] = FKeyCipherClasses[index]();
    }
    return FKeyCiphers[index].get();
}

std::uint32_t TKeyCipherList::Encrypt(AnsiString &sKey, std::uint32_t dwDataProtectionKindMask)
{
    return Transform(
        sKey, dwDataProtectionKindMask, &TCustomKeyCipher::Encrypt, /*downwards=*/false);
}

std::uint32_t TKeyCipherList::Decrypt(AnsiString &sKey, std::uint32_t dwDataProtectionKindMask)
{
    return Transform(
        sKey, dwDataProtectionKindMask, &TCustomKeyCipher::Decrypt, /*downwards=*/true);
}

std::uint32_t TKeyCipherList::Transform(AnsiString &sKey,
                                        std::uint32_t mask,
                                        bool (TCustomKeyCipher::*step)(AnsiString &),
                                        bool downwards)
{
    for (int i = 0; i < 32; ++i) {
        // The cipher applied last must be undone first: mask 5 encrypts with kind 1 then 4, and
        // decrypts with 4 then 1.
        const std::uint32_t kind = std::uint32_t(1) << (downwards ? 31 - i : i);
        if (mask & kind) {
            TCustomKeyCipher *cipher = CipherFor(kind);
            if (!cipher || !(cipher->*step)(sKey)) {
                // Ciphers that ran before this one have already changed sKey and are not rolled
                // back, so after a non-zero answer the text may be partly transformed.
                return kind;
            }
        }
    }
    return 0;
}

TKeyCipherList &KeyCipherList()
{
    static TKeyCipherList list;
    return list;
}

} // namespace kelvara

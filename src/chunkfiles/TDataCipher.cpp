/*
 * Derives key and initial vector from the key text alone, then runs data through a Crypto++ stream
 * held behind TImpl, which keeps that library out of the header.
 */
#include "chunkfiles/TDataCipher.h"

#include <array>
#include <crypto++/blowfish.h>
#include <crypto++/modes.h>
#include <crypto++/ripemd.h>
#include <variant>

namespace kelvara {

struct TDataCipher::TImpl
{
    // CFB feeds the enciphered bytes back, which are the output in one direction and the input in
    // the other, hence two types.
    std::variant<CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Encryption,
                 CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption>
        Cipher;
};

TDataCipher::TDataCipher(std::string_view keyText, TDirection direction)
    : FImpl(std::make_unique<TImpl>())
{
    std::array<CryptoPP::byte, CryptoPP::RIPEMD256::DIGESTSIZE> key;
    CryptoPP::RIPEMD256().CalculateDigest(
        key.data(), reinterpret_cast<const CryptoPP::byte *>(keyText.data()), keyText.size());
    std::array<CryptoPP::byte, CryptoPP::RIPEMD256::DIGESTSIZE> ivDigest;
    CryptoPP::RIPEMD256().CalculateDigest(ivDigest.data(), key.data(), key.size());
    // SetKeyWithIV reads one block from the digest, which must therefore be at least that long.
    static_assert(CryptoPP::Blowfish::BLOCKSIZE <= ivDigest.size());
    if (direction == TDirection::Encipher) {
        FImpl->Cipher.emplace<0>().SetKeyWithIV(key.data(), key.size(), ivDigest.data());
    } else {
        FImpl->Cipher.emplace<1>().SetKeyWithIV(key.data(), key.size(), ivDigest.data());
    }
}

// Defined here because unique_ptr needs the complete TImpl to delete it.
TDataCipher::~TDataCipher() = default;

void TDataCipher::Process(void *data, std::size_t size)
{
    auto *bytes = static_cast<CryptoPP::byte *>(data);
    std::visit([&](auto &cipher) { cipher.ProcessData(bytes, bytes, size); }, FImpl->Cipher);
}

} // namespace kelvara

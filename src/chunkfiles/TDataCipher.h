#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace kelvara {

// Enciphers or deciphers protected data in place, keyed with a text: Blowfish keyed with
// the 32-byte RIPEMD-256 digest of the key text's 8-bit characters, in CFB mode with
// 64-bit feedback. The initial vector is the first 8 bytes of the RIPEMD-256 digest of that
// key digest. Data of any length give the same length; one object serves one chunk, so the
// chaining runs on from one call to the next, and the other direction needs an object of
// its own made from the same key. A wrong key deciphers to other bytes without an error.
// Short-lived, used by one thread.
class TDataCipher
{
public:
    enum class TDirection { Encipher, Decipher };

    TDataCipher(std::string_view keyText, TDirection direction);
    TDataCipher(const TDataCipher &) = delete;
    TDataCipher &operator=(const TDataCipher &) = delete;
    ~TDataCipher();

    void Process(void *data, std::size_t size);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kelvara

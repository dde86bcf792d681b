// libFuzzer target for chunk-file recognition and opening over arbitrary file bytes: the
// setting-file header check, the form type of a file, and opening it from disk, in
// memory and through the key list when it is encrypted. The first byte picks the mode:
// bit 0 set wraps the remaining bytes, enciphered with the known key text, into the "DATA"
// chunk of an encrypted file (bit 1 puts free space before it), so the deciphered content is
// arbitrary too; otherwise the remaining bytes are the file. Any crash, sanitizer report
// or leak is a finding, and so is
//  - a header check other than 0, 1 or 2, or one that moves the stream position;
//  - an exception from the form-type or opening routines other than EFCreateError (a
//    file that starts as a chunk file but is no valid chunk stream);
//  - an opened stream not positioned at 0;
//  - a password asked for after the handler gave none, or by a routine that never asks.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=IFFFileFuzzer, not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TPasswordManager.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvara {
namespace {

using fuzz::Chunk;
using fuzz::Finding;

constexpr const char *kKeyText = "fuzz key";
constexpr const char16_t *kTypedText = u"typed key";

// The password handler: a wrong text, the typed key, then none.
struct TTypist
{
    int Asked = 0;

    bool Password(const WideString &, const WideString &, WideString &password)
    {
        switch (++Asked) {
        case 1:
            password = u"wrong";
            return true;
        case 2:
            password = kTypedText;
            return true;
        case 3:
            return false;
        default:
            Finding("a password asked for after none was given");
        }
    }
};

TTypist gTypist;

// Forgets what the last opening learned: the key texts are the fixed two again, the
// handler starts over.
void ResetPasswords()
{
    FreePasswordManager();
    SetIFFFileKeyTexts({"other key", kKeyText});
    gTypist.Asked = 0;
    PasswordManager().SetEvents(TOnPasswordRequired(&gTypist, &TTypist::Password), {});
}

// Runs an opening that never asks.
template <class F>
void WithoutAsking(F &&call)
{
    ResetPasswords();
    call();
    if (gTypist.Asked != 0) {
        Finding("a password asked for by a routine that never asks");
    }
}

void CheckHeader(const std::string &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(static_cast<std::int64_t>(bytes.size() / 2));
    const std::int32_t result = CheckSettingFileHeader(stream);
    if (result < 0 || result > 2) {
        Finding("a header check outside 0 to 2");
    }
    if (stream.Position() != static_cast<std::int64_t>(bytes.size() / 2)) {
        Finding("the header check moved the stream");
    }
}

template <class F>
void Expect(F &&call)
{
    try {
        call();
    } catch (const EFCreateError &) {
    } catch (...) {
        Finding("an unexpected exception");
    }
}

void Run(const std::string &bytes)
{
    CheckHeader(bytes);
    static const std::string path = "/tmp/kelvara-iff-fuzz-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const WideString fileName = Utf8ToWide(path);
    Expect([&] {
        WithoutAsking([&] {
            TFourChars formType;
            GetIFFFileFormType(fileName, formType);
        });
    });
    Expect([&] {
        WithoutAsking([&] {
            if (TIFFStream *iff = OpenIFFFile(fileName, fmOpenRead, TPasswordPrompt::Never)) {
                iff->Free();
            }
        });
    });
    Expect([&] {
        ResetPasswords();
        if (std::unique_ptr<TStream> stream = OpenIFFFileStream(fileName, fmOpenRead)) {
            if (stream->Position() != 0) {
                Finding("an opened stream not at 0");
            }
        }
    });
    Expect([&] {
        ResetPasswords();
        if (TIFFStream *iff = OpenIFFFile(fileName, fmOpenRead)) {
            iff->GetChildCount(iff->Root(), -1);
            iff->Free();
        }
    });
    Expect([&] {
        WithoutAsking([&] {
            const std::array<TFourChars, 2> forms{TFourChars::FromText("DESK"),
                                                  TFourChars::FromText("AWG ")};
            (void)IsDamagedIFFFile(fileName, forms);
        });
    });
    Expect([&] {
        ResetPasswords();
        (void)UnlockChunkFile(fileName);
    });
    Expect([&] {
        WithoutAsking([&] {
            if (TIFFStream *iff = OpenIFFFileInMemory(fileName, TNotifyEvent(), TNotifyEvent())) {
                iff->Free();
            }
        });
    });
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size < 1) {
        return 0;
    }
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 1) {
        const std::string key = (data[0] & 4) ? WideToAnsi(kTypedText) : std::string(kKeyText);
        TDataCipher(key, TDataCipher::TDirection::Encipher).Process(rest.data(), rest.size());
        const std::string junk = (data[0] & 2) ? Chunk("JUNK", "four") : std::string();
        rest = Chunk("RIFF", "ENCR" + junk + Chunk("DATA", rest));
    }
    Run(rest);
    return 0;
}

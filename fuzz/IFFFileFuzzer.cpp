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
//  - an opened stream not positioned at 0.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=IFFFileFuzzer, not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvara {
namespace {

constexpr const char *kKeyText = "fuzz key";

using fuzz::Chunk;
using fuzz::Finding;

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
        TFourChars formType;
        GetIFFFileFormType(fileName, formType);
    });
    Expect([&] {
        if (std::unique_ptr<TStream> stream = OpenIFFFileStream(fileName, fmOpenRead)) {
            if (stream->Position() != 0) {
                Finding("an opened stream not at 0");
            }
        }
    });
    Expect([&] {
        if (TIFFStream *iff = OpenIFFFile(fileName, fmOpenRead)) {
            iff->GetChildCount(iff->Root(), -1);
            iff->Free();
        }
    });
    Expect([&] {
        if (TIFFStream *iff = OpenIFFFileInMemory(fileName, TNotifyEvent(), TNotifyEvent())) {
            iff->Free();
        }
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
    if (IFFFileKeyTexts().empty()) {
        SetIFFFileKeyTexts({"other key", kKeyText});
    }
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 1) {
        TDataCipher(kKeyText, TDataCipher::TDirection::Encipher).Process(rest.data(), rest.size());
        const std::string junk = (data[0] & 2) ? Chunk("JUNK", "four") : std::string();
        rest = Chunk("RIFF", "ENCR" + junk + Chunk("DATA", rest));
    }
    Run(rest);
    return 0;
}

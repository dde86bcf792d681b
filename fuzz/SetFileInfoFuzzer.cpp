// libFuzzer target for the setting-file information over arbitrary file bytes: the bytes are
// written as a setting file and as a folder's "JXDirInfo.jxi", and the information of the
// file, the folder's information, its display order and its number direction are read. The
// first byte picks the mode: bit 0 set wraps the remaining bytes, enciphered with a known key
// text, into the "DATA" chunk of an encrypted file; bit 1 enciphers them under an unknown
// key instead. Any crash, sanitizer report or leak is a finding, and so is
//  - an exception from the file or folder information, which never raise;
//  - an exception other than the program's own from the order or the number direction;
//  - a password asked for (none of them asks).
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=SetFileInfoFuzzer (KELVARA_FUZZ_QT_GUI:
// the pictures are decoded by Qt), not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TPasswordManager.h"
#include "chunkfiles/ui/SetFileRoutines.h"
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvara {
namespace {

constexpr const char *kKeyText = "fuzz key";

using fuzz::Chunk;
using fuzz::Finding;

struct TNoTypist
{
    bool Password(const WideString &, const WideString &, WideString &)
    {
        Finding("a password asked for");
    }
};

TNoTypist gTypist;

template <class F>
void NeverRaises(F &&call)
{
    try {
        call();
    } catch (...) {
        Finding("an exception from a routine that never raises");
    }
}

template <class F>
void RaisesOnlyOwnErrors(F &&call)
{
    try {
        call();
    } catch (const Exception &) {
    } catch (...) {
        Finding("an exception that is not the program's own");
    }
}

void Run(const std::string &bytes)
{
    static const std::filesystem::path folder =
        "/tmp/kelvara-setfile-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "JXDirInfo.jxi";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const WideString fileName = Utf8ToWide(file.string());
    const WideString path = Utf8ToWide(folder.string());
    NeverRaises([&] {
        if (const TComPtr<IJXSetFileInfo> info = GetSetFileInfo(fileName)) {
            (void)info->Label_();
            (void)info->Image();
        }
    });
    NeverRaises([&] {
        if (const TComPtr<IJXDirectoryInfo> info = GetDirectoryInfo(path)) {
            (void)info->Title();
        }
    });
    RaisesOnlyOwnErrors([&] { (void)GetDirectoryOrder(path); });
    RaisesOnlyOwnErrors([&] { (void)GetDirectoryNumbersHighToLow(path); });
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
        SetIFFFileKeyTexts({kKeyText});
        PasswordManager().SetEvents(TOnPasswordRequired(&gTypist, &TNoTypist::Password), {});
    }
    std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] & 3) {
        const char *key = (data[0] & 2) ? "unknown key" : kKeyText;
        TDataCipher(key, TDataCipher::TDirection::Encipher).Process(rest.data(), rest.size());
        rest = Chunk("RIFF", "ENCR" + Chunk("DATA", rest));
    }
    Run(rest);
    return 0;
}

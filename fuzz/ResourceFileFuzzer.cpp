// libFuzzer target for the text resource file as the program reads it at start-up and in
// the language dialog: the input is the file "JXResources.JXR". For the interface languages
// 1033, 1043 and 2067 in turn the text tables are loaded, the language dialog's rows are
// built (a stand-in dialog answers the first row) and the server combines a fixed set of
// requests. Any crash or sanitizer report is a finding, and so is
//  - a load that fails with anything but its four messages;
//  - a successful load whose languages are not 1 to 0xFFFF, lack 1033, or do not start
//    with the language in effect;
//  - a server method that answers anything but S_OK or E_UNEXPECTED.
// Built and run by KELVARA_FUZZER=ResourceFileFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "chunkfiles/JXServerAccess.h"
#include "chunkfiles/TLanguageChoiceDialogs.h"
#include "chunkfiles/TVelmorServer.h"
#include "common/AppIni.h"
#include "common/TJXIDWideStrings.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

class TFirstRowDialogs : public TLanguageChoiceDialogs
{
public:
    std::int32_t ShowWideStringSelect(const WideString &,
                                      const TWideStringRows &rows,
                                      const AnsiString &,
                                      std::int32_t,
                                      bool,
                                      std::int32_t,
                                      std::int32_t) override
    {
        return rows.size() > 1 ? 1 : -1;
    }
    void ShowInformation(const WideString &) override {}
};

// The folder of the file under test, and the settings held open in memory for the run.
std::string Setup()
{
    std::string folder = (std::filesystem::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        Finding("no temporary folder");
    }
    SetResourceFolder(Utf8ToWide(folder));
    SetAppIniFileName(Utf8ToWide(folder + "/Kelvara.ini"));
    static TFirstRowDialogs dialogs;
    SetLanguageChoiceDialogs(&dialogs);
    GetAppIni(); // held for the whole run: language changes stay in memory
    return folder;
}

void CheckResult(HRESULT result)
{
    if (result != S_OK && result != E_UNEXPECTED) {
        Finding("a server method answered an unexpected code");
    }
}

void Exercise(const std::uint8_t *data, std::size_t size)
{
    static const std::string folder = Setup();
    std::ofstream(folder + "/JXResources.JXR", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    const char *const messages[] = {
        "Could not open Velmor resource server. Please install server.",
        "Language not found in resource database.",
        "Could not get strings from Velmor resource server.",
        "Could not get English strings from Velmor resource server.",
    };
    for (const std::uint16_t language : {1033, 1043, 2067}) {
        GetAppIni().WriteInteger(u"Language", u"UILanguage", language);
        ReleaseAppIni();
        TJXIDWideStrings ui;
        TJXIDWideStrings english;
        std::vector<std::uint16_t> languages;
        try {
            LoadTextTables(ui, english, languages);
            if (languages.empty() || languages.front() != UILanguage
                || std::find(languages.begin(), languages.end(), 1033) == languages.end()
                || std::find(languages.begin(), languages.end(), 0) != languages.end()) {
                Finding("loaded languages break their rules");
            }
        } catch (const Exception &error) {
            if (std::none_of(std::begin(messages), std::end(messages), [&](const char *m) {
                    return std::strcmp(error.what(), m) == 0;
                })) {
                std::fprintf(stderr, "%s\n", error.what());
                Finding("the load failed with an unknown message");
            }
        }
        try {
            (void)SelectUILanguage(/*store=*/false);
        } catch (const Exception &) {
            // The dialog's failures reach the user command that opened it.
        }
    }
    const TComPtr<TVelmorServer> server(CreateObject<TVelmorServer>(Utf8ToWide(folder)));
    const Variant requests[] = {
        VarArrayOf({VarArrayOf({Variant(1043), Variant(0x10003)}),
                    VarArrayOf({Variant(1033), Variant(0x10003)})}),
        VarArrayOf({Variant(0x10006), Variant(0x10003)}),
        VarArrayOf({VarArrayOf({Variant(1033)}), Variant(1033)}),
    };
    for (const Variant &request : requests) {
        TComPtr<IItems> items;
        CheckResult(server->GetTextItems(request, items));
        TComPtr<IItems> again;
        CheckResult(server->GetTextItems(request, again));
        if (items.Get() != again.Get()) {
            Finding("an equal request built a second collection");
        }
        std::int32_t count = 0;
        if (items) {
            CheckResult(items->Get_Count(count));
        }
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Exercise(data, size);
    return 0;
}

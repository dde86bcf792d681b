#pragma once

#include "platform/rtl/WideString.h"
#include "protocols/decoders/IJ1939Dialogs.h"
#include "protocols/decoders/J1939Database.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/decoders/TSQLiteDatabase.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace kelvara::testing {

// The sample parameter database script of the source tree.
inline std::string J1939SampleScript()
{
    const std::filesystem::path script =
        std::filesystem::path(test::CatalogueFilePath()).parent_path().parent_path() / "j1939"
        / "j1939-sample.sql";
    std::ifstream file(script, std::ios::binary);
    EXPECT_TRUE(file) << script;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A parameter database made in a temporary folder from the sample script and `moreSql`,
// used as the J1939 database while the object lives.
class TJ1939TestDatabase
{
public:
    explicit TJ1939TestDatabase(const std::string &moreSql = {})
        : FPath(Utf8ToWide((FFolder / "Data.jxr").string()))
    {
        TSQLiteDatabase::CreateFromScript(FPath, J1939SampleScript() + moreSql);
        SetJ1939DatabasePath(FPath);
    }
    ~TJ1939TestDatabase() { SetJ1939DatabasePath({}); }
    TJ1939TestDatabase(const TJ1939TestDatabase &) = delete;
    TJ1939TestDatabase &operator=(const TJ1939TestDatabase &) = delete;

    const WideString &Path() const noexcept { return FPath; }
    const TTemporaryFolder &Folder() const noexcept { return FFolder; }

private:
    TTemporaryFolder FFolder;
    WideString FPath;
};

// J1939 dialogs that answer from a script, installed for the object's life: the file prompt
// takes the next name (cancelled when there is none); the picker runs Picker on the model
// as it opened (cancelled without one).
class TScriptedJ1939Dialogs final : public IJ1939Dialogs
{
public:
    TScriptedJ1939Dialogs() { FBefore = SetJ1939Dialogs(this); }
    ~TScriptedJ1939Dialogs() override { SetJ1939Dialogs(FBefore); }
    TScriptedJ1939Dialogs(const TScriptedJ1939Dialogs &) = delete;
    TScriptedJ1939Dialogs &operator=(const TScriptedJ1939Dialogs &) = delete;

    bool ChooseFileToOpen(WideString &fileName,
                          const WideString &filter,
                          const WideString &defaultExt) override
    {
        Filter = filter;
        DefaultExt = defaultExt;
        if (FileNames.empty()) {
            return false;
        }
        fileName = FileNames.front();
        FileNames.pop_front();
        return true;
    }
    bool ShowParameterPicker(TJ1939SPNSelectModel &model) override
    {
        ++PickerShown;
        model.Show();
        if (!Picker || !Picker(model)) {
            return false;
        }
        model.Accept();
        return true;
    }

    std::deque<WideString> FileNames;
    WideString Filter;
    WideString DefaultExt;
    std::function<bool(TJ1939SPNSelectModel &)> Picker;
    int PickerShown = 0;

private:
    IJ1939Dialogs *FBefore = nullptr;
};

} // namespace kelvara::testing

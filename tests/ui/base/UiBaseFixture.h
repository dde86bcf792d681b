#pragma once

#include "common/AppIni.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace kelvara::test {

// The English texts of the catalogue, a settings file in a temporary folder and the
// scripted dialogs; all undone after the test.
class TUiBaseTest : public ::testing::Test
{
protected:
    TUiBaseTest()
    {
        UITexts = TJXIDWideStrings();
        AddEnglishCatalogueTexts(UITexts);
        FinalizeAppIni();
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
    }
    ~TUiBaseTest() override
    {
        FinalizeAppIni();
        UITexts = TJXIDWideStrings();
    }

    // The settings file as written on disk.
    std::int32_t StoredInteger(std::u16string_view section, std::u16string_view key)
    {
        TMemIniFile ini((Folder.Path() / "Kelvara.ini").u16string());
        return ini.ReadInteger(section, key, -1);
    }

    kelvara::testing::TTemporaryFolder Folder;
    kelvara::testing::TScriptedDialogs Dialogs;
};

} // namespace kelvara::test

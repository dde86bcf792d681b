#pragma once

#include "common/AppIni.h"
#include "common/TAppFolders.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "ui/base/QtTexts.h"
#include "ui/settings/ui/TAppUpdatesFrame.h"
#include "ui/settings/ui/TSettingsWindow.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kelvara::testing {

// One settings page of this library alone in a settings window over an ini of the test.
// The program's folders and settings file lie in a temporary folder.
class TSettingsPageTest : public ::testing::Test
{
protected:
    TSettingsPageTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        BuildFileFilters();
        RegisterSettingsPages();
        std::filesystem::create_directories(Folder.Path() / "home");
        FHome.emplace("HOME", (Folder.Path() / "home").string());
        FDataHome.emplace("XDG_DATA_HOME", (Folder.Path() / "data").string());
        FinalizeAppIni();
        FreeAppFolders();
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
        Window.IniFile = &Ini;
    }
    ~TSettingsPageTest() override
    {
        FreeAppFolders();
        FinalizeAppIni();
        UITexts = TJXIDWideStrings();
    }

    // Shows the page of `frameClass` with the ini holding `iniText`.
    template <class T>
    T &Show(const std::string &frameClass, std::u16string_view iniText)
    {
        Ini.SetText(iniText);
        Window.SetRootPage(TSettingsPage::Create(u"Page", frameClass));
        Window.show();
        auto *page = dynamic_cast<T *>(Window.ActiveFrame());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    TTemporaryFolder Folder;
    std::optional<TScopedEnvironment> FHome;
    std::optional<TScopedEnvironment> FDataHome;
    TMemIniFile Ini;
    TSettingsWindow Window;
};

} // namespace kelvara::testing

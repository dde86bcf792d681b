/*
 * Checks the dialog that saves a graph as an image: its size list, file types, stored choices and
 * the embedded page for the image look. Run is the common path: it shows the dialog under scripted
 * modal windows, lets the test's callback work it, and copies the selection to the fixture when
 * the dialog was accepted. Store and Stored reach the application's ini from outside the dialog,
 * to prepare settings before a run and to read them after it.
 */
#include "ui/settings/ui/TGraphImageSaveDialog.h"

#include "common/ComponentRoutines.h"
#include "common/RangeVariant.h"
#include "display/graph/TGraphSettings.h"
#include "support/ScriptedModalWindows.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/ui/SettingsPageFixture.h"
#include "ui/settings/ui/TGraphAppearanceFrame.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace kelvara {
namespace {

class TGraphImageSaveDialogTest : public testing::TSettingsPageTest
{
protected:
    TGraphImageSaveDialogTest()
    {
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        // The image look is global and an accepted dialog changes it, so it is set to the standard
        // both before and after each test.
        ImageLooks().Assign(*GraphScheme(u"Image standard"));
    }
    ~TGraphImageSaveDialogTest() override
    {
        ImageLooks().Assign(*GraphScheme(u"Image standard"));
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    static void Store(std::u16string_view text)
    {
        TAppIniUse use;
        use.Ini().SetText(text);
        // SetText replaces the ini's contents and UpdateFile writes them out, so the next dialog
        // starts from this text.
        use.Ini().UpdateFile();
    }
    // A missing key reads as an empty text, which is how the tests see that nothing was stored.
    static WideString Stored(std::u16string_view section, std::u16string_view key)
    {
        TAppIniUse use;
        return use.Ini().ReadString(section, key, u"");
    }

    // Runs a dialog with the PNG and JPEG types, `act` working it while it is shown.
    bool Run(const std::function<TModalResult(TGraphImageSaveDialog &)> &act)
    {
        testing::TScriptedModalWindows windows;
        // The callback's result becomes the dialog's modal result, so returning mrOk or mrCancel
        // decides whether Execute reports a save.
        windows.OnOtherWindow = [&](QDialog &dialog) {
            auto &window = dynamic_cast<TGraphImageSaveDialog &>(dialog);
            window.show();
            return act(window);
        };
        TGraphImageSaveDialog dialog;
        // The first argument is the number that SelectedGraphicClass gives back, not a position in
        // the list: JPEG is 4 here, but its FileTypeIndex is 2.
        dialog.AddFileType(0, u"Portable Network Graphics (*.png)|*.png");
        dialog.AddFileType(4, u"JPEG Image File (*.jpg)|*.jpg");
        dialog.setDirectory(QString::fromStdString(Folder.Path().string()));
        const bool saved = dialog.Execute();
        EXPECT_EQ(windows.Shown, 1);
        // After a cancel the three fields keep their earlier values, so they mean something only
        // when Run returned true.
        if (saved) {
            Kind = dialog.SelectedGraphicClass();
            Size = {dialog.SelectedImageWidth(), dialog.SelectedImageHeight()};
            Name = dialog.FileName();
        }
        return saved;
    }

    std::int32_t Kind = -1;
    TGraphImageSize Size;
    WideString Name;
};

TEST_F(TGraphImageSaveDialogTest, SizesAndExtensionsReadAsTheListShowsThem)
{
    // Both numbers are padded to four places, which keeps the entries aligned; texts compared with
    // the list need the leading space.
    EXPECT_EQ(ImageSizeText({800, 600}), u" 800 x  600");
    EXPECT_EQ(ImageSizeText({1024, 768}), u"1024 x  768");
    struct TCase
    {
        std::u16string_view Filter, Extension;
    };
    // The extension comes from the first pattern after the bar, so "*.jpg; *.jpeg" gives ".jpg".
    // Without a bar, or with nothing after the dot, it is empty.
    const TCase cases[] = {
        {u"Portable Network Graphics (*.png)|*.png", u".png"},
        {u"Pictures|*.jpg; *.jpeg", u".jpg"},
        {u"No pattern", u""},
        {u"Dot last|*.", u""},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(FilterExtension(c.Filter), c.Extension) << WideToUtf8(c.Filter);
    }
}

TEST_F(TGraphImageSaveDialogTest, WithoutStoredSettingsTheDefaultSizeAndFirstTypeAreChosen)
{
    EXPECT_FALSE(Run([](TGraphImageSaveDialog &dialog) {
        EXPECT_EQ(dialog.FSizeCombo->count(), 6);
        EXPECT_EQ(dialog.FSizeCombo->currentText(), QStringLiteral(" 800 x  600"));
        EXPECT_EQ(dialog.FileTypeIndex(), 1);
        // A type change gives the typed name the type's extension.
        auto *nameBox = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(nameBox, nullptr);
        if (nameBox != nullptr) {
            nameBox->setText(QStringLiteral("a.png"));
            dialog.selectNameFilter(QStringLiteral("JPEG Image File (*.jpg)"));
            // Selecting the filter from code does not emit this signal, which Qt sends when the
            // user picks one, so the test emits it to reach the renaming.
            emit dialog.filterSelected(QStringLiteral("JPEG Image File (*.jpg)"));
            EXPECT_EQ(nameBox->text(), QStringLiteral("a.jpg"));
        }
        return mrCancel;
    }));
}

TEST_F(TGraphImageSaveDialogTest, StoredSizesAreSelectedOrKeptAsTheSeventhEntry)
{
    struct TCase
    {
        std::u16string_view Stored;
        int Count, Index;
        const char *Text;
    };
    // 1024 x 768 is in the list of six and is selected at index 3. 1000 x 500 is not, so it is
    // added as a seventh entry at index 6. 50 x 5000 is first brought into range, the width up to
    // 100 and the height down to 2000, and then added.
    const TCase cases[] = {
        {u"[ImageSave]\nImageSizeX=1024\nImageSizeY=768\n", 6, 3, "1024 x  768"},
        {u"[ImageSave]\nImageSizeX=1000\nImageSizeY=500\n", 7, 6, "1000 x  500"},
        {u"[ImageSave]\nImageSizeX=50\nImageSizeY=5000\n", 7, 6, " 100 x 2000"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Stored));
        Store(c.Stored);
        (void)Run([&](TGraphImageSaveDialog &dialog) {
            EXPECT_EQ(dialog.FSizeCombo->count(), c.Count);
            EXPECT_EQ(dialog.FSizeCombo->currentIndex(), c.Index);
            EXPECT_EQ(dialog.FSizeCombo->currentText(), QString::fromLatin1(c.Text));
            return mrCancel;
        });
    }
}

TEST_F(TGraphImageSaveDialogTest, CancelKeepsTheImageLookAndSaveStoresTypeSizeAndLook)
{
    const WideString standard = ComponentToHex(ImageLooks());
    EXPECT_FALSE(Run([](TGraphImageSaveDialog &dialog) {
        dialog.FFrame->cbSchemes->setCurrentText(QStringLiteral("Display: Arctic"));
        return mrCancel;
    }));
    // The scheme chosen in the embedded page must reach neither the global look nor the ini when
    // the dialog is cancelled.
    EXPECT_EQ(ComponentToHex(ImageLooks()), standard);
    EXPECT_EQ(Stored(u"GraphAppearance", u"ImageUses"), u"");

    const std::string file = (Folder.Path() / "graph.jpg").string();
    EXPECT_TRUE(Run([&](TGraphImageSaveDialog &dialog) {
        dialog.FFrame->cbSchemes->setCurrentText(QStringLiteral("Display: Arctic"));
        dialog.selectNameFilter(QStringLiteral("JPEG Image File (*.jpg)"));
        dialog.SetImageSize(1280, 1024);
        dialog.selectFile(QString::fromStdString(file));
        return mrOk;
    }));
    EXPECT_EQ(Kind, 4);
    EXPECT_EQ(Size, (TGraphImageSize{1280, 1024}));
    EXPECT_EQ(Name, Utf8ToWide(file));
    EXPECT_EQ(ComponentToHex(ImageLooks()), ComponentToHex(*GraphScheme(u"Display: Arctic")));
    EXPECT_EQ(Stored(u"GraphAppearance", u"ImageUses"), u"Display: Arctic");
    // The type is stored as its position counted from 1, so JPEG is "2" here although Kind is 4.
    EXPECT_EQ(Stored(u"ImageSave", u"ImageFileType"), u"2");
    EXPECT_EQ(Stored(u"ImageSave", u"ImageSizeX"), u"1280");
    EXPECT_EQ(Stored(u"ImageSave", u"ImageSizeY"), u"1024");

    // The stored type is chosen the next time.
    (void)Run([](TGraphImageSaveDialog &dialog) {
        EXPECT_EQ(dialog.FileTypeIndex(), 2);
        return mrCancel;
    });
}

} // namespace
} // namespace kelvara

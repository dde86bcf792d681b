/*
 * Checks two services of the main window: the connector images made for a kind and a colour, and
 * the message box for instrument errors. Both work on process-wide state (the image registry, the
 * settings file, UITexts), so a test sets up what it needs and puts it back at its end.
 */
#include "app/mainwindow/ProgramServices.h"

#include "common/AppIni.h"
#include "common/TextTable.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/valid/TValidHW.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ProgramServicesTest, ConnectorPicturesAreRegisteredOncePerKindAndColour)
{
    InitializeGlobalImages();
    const std::int32_t red = 0x0000FF;
    const std::int32_t blue = 0xFF0000;
    const std::int32_t bncRed = ConnectorImageIndex(TConnectorKind::ckBNC, red);
    EXPECT_EQ(ConnectorImageIndex(TConnectorKind::ckBNC, red), bncRed);
    EXPECT_NE(ConnectorImageIndex(TConnectorKind::ckBNC, blue), bncRed);
    EXPECT_NE(ConnectorImageIndex(TConnectorKind::ckDualBanana, red), bncRed);

    // The ring of the socket shows the channel colour (0x00BBGGRR).
    TGlobalImagesRegistry &registry = GlobalImages();
    // ConnectorImageIndex counts from StaticOffset, while GetGenerator counts from 0, so the
    // offset is taken off first.
    const QImage image = registry.GetGenerator(bncRed - registry.StaticOffset())->GetImage(32, 32);
    // In 0x0000FF the low byte is red, hence QColor(255, 0, 0); with the byte order swapped this
    // pixel would be blue. The corner lies outside the round socket and stays transparent.
    EXPECT_EQ(image.pixelColor(8, 16).rgb(), QColor(255, 0, 0).rgb());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    FinalizeGlobalImages();
}

TEST(ProgramServicesTest, InstrumentMessagesShowUntilTheUserKeepsTheAnswer)
{
    testing::TTemporaryFolder folder;
    FinalizeAppIni();
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    testing::TScriptedDialogs dialogs;
    // Texts of its own, whatever an earlier test loaded; the table is restored at the end.
    const TJXIDWideStrings savedTexts = UITexts;
    UITexts = TJXIDWideStrings();
    UITexts.AddItem(0x180140, u"%s failed.");
    UITexts.AddItem(0x180141, u"Measuring stopped.");
    UITexts.AddItem(0x180142, u"Check the connection.");
    const TInstrumentMessage error{{0x180140, 0x180141, 0x180142}, {u"Demo CS31"}};

    ShowInstrumentMessage(error);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text,
              u"Demo CS31 failed.\r\nMeasuring stopped.\r\nCheck the connection.");
    EXPECT_EQ(dialogs.Messages[0].DlgType, TMsgDlgType::mtError);
    EXPECT_TRUE(dialogs.Messages[0].HasCheckBox);

    // A second error shows again; once the user ticks the box, no more.
    dialogs.Answers.push_back({mrOk, true});
    // The queued answer goes to this call, which shows message 2. The next call finds the answer
    // kept and shows nothing, so the count stays at 2 instead of 3.
    ShowInstrumentMessage(error);
    ShowInstrumentMessage(error);
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    FinalizeAppIni();
    UITexts = savedTexts;
}

} // namespace
} // namespace kelvara

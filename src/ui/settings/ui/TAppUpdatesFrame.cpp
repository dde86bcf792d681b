/*
 * Shows and stores the switches for the update check and the usage statistics, and registers the
 * settings pages by name at start-up. The page reads its switches through shared readers rather
 * than from the ini it is handed, but writes them to the ini given to DoSave. Apply acts on the
 * tick boxes as they stand, whether or not they have been saved, and Cancel works by restoring the
 * boxes and applying again. FOriginalSettings is the state Cancel returns to.
 */
#include "ui/settings/ui/TAppUpdatesFrame.h"

#include "common/MakerValues.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "generator/ui/TAWGForm.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TLinkLabelRoutines.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/ui/TChannelColorListFrame.h"
#include "ui/settings/ui/TCursorWindowFrame.h"
#include "ui/settings/ui/TSourceColorListFrame.h"
#include "ui/settings/ui/TAnswersFrame.h"
#include "ui/settings/ui/TAppGeneralFrame.h"
#include "ui/settings/ui/TInstrumentAutoSetupFrame.h"
#include "ui/settings/ui/GeneratorSettingsWindow.h"
#include "ui/settings/ui/TGeneratorAppearanceFrame.h"
#include "ui/settings/ui/TGeneratorLoadingFrame.h"
#include "ui/settings/ui/TGraphAppearanceFrame.h"
#include "ui/settings/ui/TGeneratorSweepFrame.h"
#include "ui/settings/ui/TInstrumentLoadingFrame.h"
#include "ui/settings/ui/TMeterAppearanceFrame.h"
#include "ui/settings/ui/TQuickFunctionsFrame.h"
#include "ui/settings/ui/TScopeControlFrame.h"
#include "ui/settings/ui/TStdMeasurementsFrame.h"
#include "ui/settings/ui/TSetGraphGeneral.h"
#include "ui/settings/ui/TToolbarFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// Both switches use this key name and are told apart by their sections.
constexpr std::u16string_view EnabledKey = u"Enabled";

} // namespace

TAppUpdatesFrame::TAppUpdatesFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TAppUpdatesFrame"), /*helpContext=*/901)
{
    QWidget *page = Page();
    // Two tick boxes and a link: the first-run window that shows this page alone fits them
    // rather than the room of a page of the settings window.
    SetPageLeastSize(QSize(0, 0));
    auto *layout = new QVBoxLayout(page);
    chkCheckForUpdates = new QCheckBox(ToQString(UITexts.GetItem(0x100387)), page);
    chkCheckForUpdates->setObjectName(QStringLiteral("chkCheckForUpdates"));
    chkUsageStatistics = new QCheckBox(ToQString(UITexts.GetItem(0x100388)), page);
    chkUsageStatistics->setObjectName(QStringLiteral("chkUsageStatistics"));
    llPrivacyPolicy = new QLabel(page);
    llPrivacyPolicy->setObjectName(QStringLiteral("llPrivacyPolicy"));
    const WideString &address = MakerValues().PrivacyURL;
    // Without an address the label stays in the layout but hidden, so llPrivacyPolicy is never
    // null after construction.
    if (address.empty()) {
        llPrivacyPolicy->hide();
    } else {
        MakeURLLinkLabel(*llPrivacyPolicy);
        // The label renders its text as HTML, so both parts are escaped: a quote in the address
        // would otherwise end the href early, and an ampersand or angle bracket in the text would
        // be read as markup.
        llPrivacyPolicy->setText(ToQString(u"<a href=\"" + HTMLEscaped(address) + u"\">"
                                           + HTMLEscaped(UITexts.GetItem(0x100389)) + u"</a>"));
    }
    layout->addWidget(chkCheckForUpdates);
    layout->addWidget(chkUsageStatistics);
    layout->addWidget(llPrivacyPolicy);
    layout->addStretch(1);
}

void TAppUpdatesFrame::Show(const TAppUpdatesFrameSettings &settings)
{
    chkCheckForUpdates->setChecked(settings.bCheckForUpdates);
    chkUsageStatistics->setChecked(settings.bUsageStatistics);
}

void TAppUpdatesFrame::DoLoad(TMemIniFile *)
{
    // Only a stored yes ticks a box: an installation that was never asked sends nothing.
    const TAppUpdatesFrameSettings settings{ReadCheckForUpdates(), ReadUsageStatistics()};
    Show(settings);
    // A reset changes the boxes but not the state to return to, so Cancel after a reset still
    // restores the switches from the last ordinary load.
    if (!IsResetting()) {
        FOriginalSettings = settings;
    }
}

void TAppUpdatesFrame::DoSave(TMemIniFile *ini)
{
    if (!ini) {
        return;
    }
    // Both switches are written at every save, changed or not. From then on a box left unticked is
    // a stored no rather than a missing value.
    ini->WriteBool(u"CheckForUpdates", EnabledKey, chkCheckForUpdates->isChecked());
    ini->WriteBool(u"UsageStatistics", EnabledKey, chkUsageStatistics->isChecked());
}

void TAppUpdatesFrame::Apply()
{
    // Only the usage statistics are acted on here. The tick of the update check has no effect
    // until it is saved.
    if (chkUsageStatistics->isChecked()) {
        CreateUsageStatistics(GetUsageStatisticsId());
    } else {
        // The statistics are freed before their cache is deleted, so that they are no longer
        // running when the files behind them go.
        FreeUsageStatistics();
        DeleteUsageStatisticsCache();
    }
    TSettingsFrame::Apply();
}

void TAppUpdatesFrame::Cancel()
{
    // Apply reads the boxes, so they must show the original switches before it runs.
    Show(FOriginalSettings);
    // This happens even if nothing was applied before. With statistics loaded as on, then unticked
    // and applied, Cancel creates them again, but the cache deleted in between does not come back.
    // With statistics loaded as off, Cancel frees them and deletes the cache once more.
    Apply();
    TSettingsFrame::Cancel();
}

void RegisterSettingsPages()
{
    // Each entry pairs a name with the function that makes the page. The name is a plain string
    // the compiler cannot compare with the class beside it, so a wrong pairing builds without
    // complaint and shows only when the page is asked for by name. A new page needs its header
    // included above and an entry here.
    RegisterSettingsFrameClass("TAppUpdatesFrame", &NewSettingsFrame<TAppUpdatesFrame>);
    RegisterSettingsFrameClass("TChannelColorListFrame", &NewSettingsFrame<TChannelColorListFrame>);
    RegisterSettingsFrameClass("TSourceColorListFrame", &NewSettingsFrame<TSourceColorListFrame>);
    RegisterSettingsFrameClass("TAppGeneralFrame", &NewSettingsFrame<TAppGeneralFrame>);
    RegisterSettingsFrameClass("TAnswersFrame", &NewSettingsFrame<TAnswersFrame>);
    RegisterSettingsFrameClass("TInstrumentLoadingFrame",
                               &NewSettingsFrame<TInstrumentLoadingFrame>);
    RegisterSettingsFrameClass("TScopeControlFrame", &NewSettingsFrame<TScopeControlFrame>);
    RegisterSettingsFrameClass("TInstrumentAutoSetupFrame",
                               &NewSettingsFrame<TInstrumentAutoSetupFrame>);
    RegisterSettingsFrameClass("TQuickFunctionsFrame", &NewSettingsFrame<TQuickFunctionsFrame>);
    RegisterSettingsFrameClass("TGeneratorLoadingFrame", &NewSettingsFrame<TGeneratorLoadingFrame>);
    RegisterSettingsFrameClass("TGeneratorSweepFrame", &NewSettingsFrame<TGeneratorSweepFrame>);
    RegisterSettingsFrameClass("TGeneratorAppearanceFrame",
                               &NewSettingsFrame<TGeneratorAppearanceFrame>);
    // Not a page but a command: the generator window receives a function pointer through which it
    // opens its settings window.
    SetGeneratorSettingsCommand(&ShowGeneratorSettingsWindow);
    RegisterSettingsFrameClass("TMeterStdMeasurementsFrame",
                               &NewSettingsFrame<TMeterStdMeasurementsFrame>);
    RegisterSettingsFrameClass("TCursorWindowStdMeasurementsFrame",
                               &NewSettingsFrame<TCursorWindowStdMeasurementsFrame>);
    RegisterSettingsFrameClass("TMeterAppearanceFrame", &NewSettingsFrame<TMeterAppearanceFrame>);
    RegisterSettingsFrameClass("TSetGraphGeneral", &NewSettingsFrame<TSetGraphGeneral>);
    RegisterSettingsFrameClass("TCursorWindowFrame", &NewSettingsFrame<TCursorWindowFrame>);
    // The factory is selected by type alone, so the display, print and image variants each have a
    // class and a name of their own. The same holds for the toolbar pages below, such as the top
    // and bottom toolbars of the generator.
    RegisterSettingsFrameClass("TGraphDisplayAppearanceFrame",
                               &NewSettingsFrame<TGraphDisplayAppearanceFrame>);
    RegisterSettingsFrameClass("TGraphPrintAppearanceFrame",
                               &NewSettingsFrame<TGraphPrintAppearanceFrame>);
    RegisterSettingsFrameClass("TGraphImageAppearanceFrame",
                               &NewSettingsFrame<TGraphImageAppearanceFrame>);
    RegisterSettingsFrameClass("TToolbarSizeInstrumentFrame",
                               &NewSettingsFrame<TToolbarSizeInstrumentFrame>);
    RegisterSettingsFrameClass("TToolbarSizeGeneratorFrame",
                               &NewSettingsFrame<TToolbarSizeGeneratorFrame>);
    RegisterSettingsFrameClass("TToolbarFrameInstrument", &NewSettingsFrame<TToolbarFrameInstrument>);
    RegisterSettingsFrameClass("TToolbarFrameChannel", &NewSettingsFrame<TToolbarFrameChannel>);
    RegisterSettingsFrameClass("TToolbarFrameGeneratorTop",
                               &NewSettingsFrame<TToolbarFrameGeneratorTop>);
    RegisterSettingsFrameClass("TToolbarFrameGeneratorBottom",
                               &NewSettingsFrame<TToolbarFrameGeneratorBottom>);
}

} // namespace kelvara

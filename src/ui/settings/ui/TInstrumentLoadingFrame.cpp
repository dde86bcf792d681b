/*
 * Adds the oscilloscope's own choices to the common device loading page: how many instruments and
 * channels go into a graph, and whether combined instruments are made automatically. The
 * constructor places its group boxes in the base page's content layout. DoLoad and DoSave
 * translate between list positions and stored numbers, and both also call the base class, which
 * handles the common settings.
 */
#include "ui/settings/ui/TInstrumentLoadingFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/settings/DeviceLoadingSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr std::u16string_view InstrumentSection = u"Instrument";

// The base page is given the same section that DoLoad and DoSave use below, so the keys written
// here share it with the base page and must not clash with its keys.
constexpr TDeviceLoadingKind InstrumentKind{TDeviceKind::dkScope,
                                            InstrumentSection,
                                            TFourChars::FromText("INST"),
                                            true,
                                            TDeviceLoadStart::dlsLoadState,
                                            "TInstrumentLoadingFrame",
                                            /*HelpContext=*/798};

} // namespace

TInstrumentLoadingFrame::TInstrumentLoadingFrame(QWidget *owner)
    : TDeviceLoadingFrame(owner, InstrumentKind)
{
    QWidget *page = Page();
    gbInGraph = new QGroupBox(UIText(0x100263), page);
    gbInGraph->setObjectName(QStringLiteral("gbInGraph"));
    auto *grid = new QGridLayout(gbInGraph);
    lblInstrumentCount = new QLabel(UILabelText(0x100264), gbInGraph);
    lblInstrumentCount->setObjectName(QStringLiteral("lblInstrumentCount"));
    cbInstrumentCount = new QComboBox(gbInGraph);
    cbInstrumentCount->setObjectName(QStringLiteral("cbInstrumentCount"));
    // The numbers start at 0, so a position in this list equals its number and is saved unchanged.
    AddNumberItems(*cbInstrumentCount, 0, 10);
    lblChannelCount = new QLabel(UILabelText(0x100265), gbInGraph);
    lblChannelCount->setObjectName(QStringLiteral("lblChannelCount"));
    cbChannelCount = new QComboBox(gbInGraph);
    cbChannelCount->setObjectName(QStringLiteral("cbChannelCount"));
    // This list starts at 1, so position 0 means one channel and the number is the position plus
    // 1. Changing the first number means changing DoSave as well.
    AddNumberItems(*cbChannelCount, 1, 16);
    grid->addWidget(lblInstrumentCount, 0, 0);
    grid->addWidget(cbInstrumentCount, 0, 1);
    grid->addWidget(lblChannelCount, 1, 0);
    grid->addWidget(cbChannelCount, 1, 1);
    grid->setColumnStretch(1, 1);
    ContentLayout().addWidget(gbInGraph);

    gbCombiInstrument = new QGroupBox(UIText(0x10002D), page);
    gbCombiInstrument->setObjectName(QStringLiteral("gbCombiInstrument"));
    auto *combi = new QVBoxLayout(gbCombiInstrument);
    chkAutoCreateCombiInstruments = new QCheckBox(UIText(0x100268), gbCombiInstrument);
    chkAutoCreateCombiInstruments->setObjectName(QStringLiteral("chkAutoCreateCombiInstruments"));
    combi->addWidget(chkAutoCreateCombiInstruments);
    ContentLayout().addWidget(gbCombiInstrument);
    // Hidden, yet the check box still carries the setting from DoLoad to DoSave, so saving the
    // page keeps the stored value. Removing the box would need another place for it.
    gbCombiInstrument->hide();
    ContentLayout().addStretch(1);
}

void TInstrumentLoadingFrame::DoLoad(TMemIniFile *ini)
{
    TDeviceLoadingFrame::DoLoad(ini);
    // An empty settings object stands in when there is no file, so the reads below yield their
    // defaults, 2 instruments, 4 channels and automatic creation on, without a second code path.
    TMemIniFile empty;
    const TMemIniFile &from = ini ? *ini : empty;
    cbInstrumentCount->setCurrentIndex(
        InstrumentsInGraphEntry(from.ReadInteger(InstrumentSection, u"Instruments in graph", 2)));
    // The helper's result is used as a list position, not as a channel count: the default of 4
    // channels belongs to position 3, which DoSave writes back as 4.
    cbChannelCount->setCurrentIndex(
        ChannelsInGraphEntry(from.ReadInteger(InstrumentSection, u"Channels in graph", 4)));
    chkAutoCreateCombiInstruments->setChecked(
        from.ReadBool(InstrumentSection, u"Auto create combi instruments", true));
}

void TInstrumentLoadingFrame::DoSave(TMemIniFile *ini)
{
    // Without a file there is nowhere to write these three values, but the base class is still
    // called below.
    if (ini) {
        ini->WriteInteger(
            InstrumentSection, u"Instruments in graph", cbInstrumentCount->currentIndex());
        ini->WriteInteger(
            InstrumentSection, u"Channels in graph", cbChannelCount->currentIndex() + 1);
        ini->WriteBool(InstrumentSection,
                       u"Auto create combi instruments",
                       chkAutoCreateCombiInstruments->isChecked());
    }
    TDeviceLoadingFrame::DoSave(ini);
}

} // namespace kelvara

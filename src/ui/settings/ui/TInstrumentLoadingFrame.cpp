#include "ui/settings/ui/TInstrumentLoadingFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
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

constexpr TDeviceLoadingKind InstrumentKind{TDeviceKind::dkScope,
                                            InstrumentSection,
                                            TFourChars::FromText("INST"),
                                            true,
                                            TDeviceLoadStart::dlsLoadState};

} // namespace

TInstrumentLoadingFrame::TInstrumentLoadingFrame(QWidget *owner)
    : TDeviceLoadingFrame(
        owner, QStringLiteral("TInstrumentLoadingFrame"), /*helpContext=*/798, InstrumentKind)
{
    QWidget *page = Page();
    gbInGraph = new QGroupBox(UIText(0x100263), page);
    gbInGraph->setObjectName(QStringLiteral("gbInGraph"));
    auto *grid = new QGridLayout(gbInGraph);
    // A row of label and count list (`first` to `last`); `part` ends the object names.
    const auto addCountRow = [&](int row,
                                 std::uint32_t labelTextID,
                                 const QString &part,
                                 int first,
                                 int last,
                                 QLabel *&label,
                                 QComboBox *&counts) {
        label = new QLabel(UILabelText(labelTextID), gbInGraph);
        label->setObjectName(QStringLiteral("lbl") + part);
        counts = new QComboBox(gbInGraph);
        counts->setObjectName(QStringLiteral("cb") + part);
        for (int count = first; count <= last; ++count) {
            counts->addItem(QString::number(count));
        }
        grid->addWidget(label, row, 0);
        grid->addWidget(counts, row, 1);
    };
    addCountRow(0,
                0x100264,
                QStringLiteral("InstrumentCount"),
                0,
                10,
                lblInstrumentCount,
                cbInstrumentCount);
    addCountRow(
        1, 0x100265, QStringLiteral("ChannelCount"), 1, 16, lblChannelCount, cbChannelCount);
    grid->setColumnStretch(1, 1);
    ContentLayout().addWidget(gbInGraph);

    gbCombiInstrument = new QGroupBox(UIText(0x10002D), page);
    gbCombiInstrument->setObjectName(QStringLiteral("gbCombiInstrument"));
    auto *combi = new QVBoxLayout(gbCombiInstrument);
    chkAutoCreateCombiInstruments = new QCheckBox(UIText(0x100268), gbCombiInstrument);
    chkAutoCreateCombiInstruments->setObjectName(QStringLiteral("chkAutoCreateCombiInstruments"));
    combi->addWidget(chkAutoCreateCombiInstruments);
    ContentLayout().addWidget(gbCombiInstrument);
    gbCombiInstrument->hide();
    ContentLayout().addStretch(1);
}

void TInstrumentLoadingFrame::DoLoad(TMemIniFile *ini)
{
    TDeviceLoadingFrame::DoLoad(ini);
    TMemIniFile empty;
    const TMemIniFile &from = ini ? *ini : empty;
    cbInstrumentCount->setCurrentIndex(
        InstrumentsInGraphEntry(from.ReadInteger(InstrumentSection, u"Instruments in graph", 2)));
    cbChannelCount->setCurrentIndex(
        ChannelsInGraphEntry(from.ReadInteger(InstrumentSection, u"Channels in graph", 4)));
    chkAutoCreateCombiInstruments->setChecked(
        from.ReadBool(InstrumentSection, u"Auto create combi instruments", true));
}

void TInstrumentLoadingFrame::DoSave(TMemIniFile *ini)
{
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

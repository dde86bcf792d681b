/*
 * Puts the two quick function limits into a check box and a number list and hands them on when the
 * page is saved. Loading fills the controls from an ini or from defaults; saving builds one
 * settings value from them, writes it to the ini if there is one and then hands it to the program.
 * The click handler compares the box with the program's value, not with the loaded one.
 */
#include "ui/settings/ui/TQuickFunctionsFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/settings/QuickFunctionSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvara {

TQuickFunctionsFrame::TQuickFunctionsFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TQuickFunctionsFrame"), /*helpContext=*/799)
{
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    chkOnlyEnabled = new QCheckBox(ToQString(UITexts.GetItem(0x1002C1)), page);
    chkOnlyEnabled->setObjectName(QStringLiteral("chkOnlyEnabled"));
    layout->addWidget(chkOnlyEnabled);
    auto *row = new QHBoxLayout;
    lblChannelCount = new QLabel(ToQString(UITexts.GetItem(0x100265)), page);
    lblChannelCount->setObjectName(QStringLiteral("lblChannelCount"));
    cbChannelCount = new QComboBox(page);
    cbChannelCount->setObjectName(QStringLiteral("cbChannelCount"));
    // The list starts at 1, so an entry's index is its channel count less one: a limit of 4 is
    // selected as index 3 and read back as 3 + 1. A different first number would need both
    // conversions changed.
    AddNumberItems(*cbChannelCount, 1, QuickFunctionChannelsMax);
    lblChannelCount->setBuddy(cbChannelCount);
    row->addWidget(lblChannelCount);
    row->addWidget(cbChannelCount, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(chkOnlyEnabled, &QCheckBox::clicked, this, [this] { chkOnlyEnabledClick(); });
}

void TQuickFunctionsFrame::DoLoad(TMemIniFile *ini)
{
    const TQuickFunctionSettings settings =
        ini ? ReadQuickFunctionSettings(*ini) : TQuickFunctionSettings{};
    // setChecked does not emit clicked, so loading does not run chkOnlyEnabledClick.
    chkOnlyEnabled->setChecked(settings.OnlyUseEnabledChannels);
    cbChannelCount->setCurrentIndex(settings.MaxNumberOfChannels - 1);
}

void TQuickFunctionsFrame::DoSave(TMemIniFile *ini)
{
    const TQuickFunctionSettings settings{chkOnlyEnabled->isChecked(),
                                          cbChannelCount->currentIndex() + 1};
    if (ini) {
        WriteQuickFunctionSettings(*ini, settings);
    }
    // Runs without an ini too: the program then takes the values although nothing is stored.
    SetQuickFunctionSettings(settings);
}

void TQuickFunctionsFrame::chkOnlyEnabledClick()
{
    SetModified(chkOnlyEnabled->isChecked() != QuickFunctionSettings().OnlyUseEnabledChannels);
}

} // namespace kelvara

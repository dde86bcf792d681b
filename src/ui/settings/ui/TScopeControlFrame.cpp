/*
 * Edits one frame rate as free text and checks it at each change of the text. The rate the program
 * had at construction is kept as the reference for the modified state, for unreadable entries and
 * for Cancel. Apply and Cancel write straight into the program's default settings object and then
 * use the base class's Apply to notify the owner, while loading and saving deal with the ini
 * alone.
 */
#include "ui/settings/ui/TScopeControlFrame.h"

#include "common/TextTable.h"
#include "instruments/InstrumentsRegistration.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/settings/ScopeControlSettings.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelvara {

TScopeControlFrame::TScopeControlFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TScopeControlFrame"), /*helpContext=*/797)
{
    auto *layout = new QVBoxLayout(Page());
    pnlBottom = new QWidget(Page());
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QVBoxLayout(pnlBottom);
    lblMaxFrameCount = new QLabel(ToQString(UITexts.GetItem(0x10020D)), pnlBottom);
    lblMaxFrameCount->setObjectName(QStringLiteral("lblMaxFrameCount"));
    cbMaxFrameRate = new QComboBox(pnlBottom);
    cbMaxFrameRate->setObjectName(QStringLiteral("cbMaxFrameRate"));
    cbMaxFrameRate->setEditable(true);
    // Typed rates stay in the edit field; pressing Enter does not add them to the list.
    cbMaxFrameRate->setInsertPolicy(QComboBox::NoInsert);
    cbMaxFrameRate->setMaxVisibleItems(20);
    for (const char *rate : {"1", "2", "5", "10", "15", "20", "30", "40", "50", "100"}) {
        cbMaxFrameRate->addItem(QString::fromLatin1(rate));
    }
    lblMaxFrameCount->setBuddy(cbMaxFrameRate);
    bottom->addWidget(lblMaxFrameCount);
    bottom->addWidget(cbMaxFrameRate);
    bottom->addStretch(1);
    layout->addWidget(pnlBottom);

    // The reference is what the program runs with now, so that Cancel never replaces the
    // user's rate by a fixed one.
    if (const TControlDefaultSettings *defaults = ControlDefaultSettings()) {
        FBackupSettings.SetMaxFrameRate(defaults->GetMaxFrameRate());
    }
    // Shown before the signal is connected, so the initial text does not run the change handler.
    ShowSettings(FBackupSettings);
    SetCanApplyWhenModified(true);
    connect(cbMaxFrameRate, &QComboBox::editTextChanged, this, [this] { cbMaxFrameRateChange(); });
}

void TScopeControlFrame::ShowSettings(const TControlDefaultSettings &settings)
{
    // Once the constructor is done, a text that differs from the shown one runs
    // cbMaxFrameRateChange. Loading 50 against a reference of 20 thus marks the page modified
    // without further code in DoLoad.
    cbMaxFrameRate->setEditText(ToQString(MaxFrameRateText(settings.GetMaxFrameRate())));
}

void TScopeControlFrame::ReadEntry(TControlDefaultSettings &settings) const
{
    double rate = 0;
    // An unreadable text gives the reference rate, so saving or applying cannot store a half-typed
    // number.
    settings.SetMaxFrameRate(TryParseMaxFrameRate(FromQString(cbMaxFrameRate->currentText()), rate)
                                 ? rate
                                 : FBackupSettings.GetMaxFrameRate());
}

void TScopeControlFrame::DoLoad(TMemIniFile *ini)
{
    TControlDefaultSettings stored;
    if (ini) {
        ReadControlDefaults(stored, *ini);
    }
    ShowSettings(stored);
}

void TScopeControlFrame::DoSave(TMemIniFile *ini)
{
    if (!ini) {
        return;
    }
    TControlDefaultSettings entry;
    ReadEntry(entry);
    WriteControlDefaults(*ini, entry);
}

void TScopeControlFrame::Apply()
{
    // The entry goes into the program's own object first, so that whoever is notified by the base
    // class already finds the new rate there.
    if (TControlDefaultSettings *defaults = ControlDefaultSettings()) {
        ReadEntry(*defaults);
    }
    TSettingsFrame::Apply();
}

void TScopeControlFrame::Cancel()
{
    TControlDefaultSettings *defaults = ControlDefaultSettings();
    // Without a changed rate there is nothing to put back, and the owner is not notified
    // needlessly.
    if (defaults && defaults->GetMaxFrameRate() != FBackupSettings.GetMaxFrameRate()) {
        defaults->SetMaxFrameRate(FBackupSettings.GetMaxFrameRate());
        // The owner gives the open instruments the restored rate, as after Apply.
        TSettingsFrame::Apply();
    }
    // The restore above calls the base class's Apply and not this class's own, which would read
    // the combo box again and overwrite the restored rate with the cancelled entry.
    TSettingsFrame::Cancel();
}

void TScopeControlFrame::cbMaxFrameRateChange()
{
    double rate = 0;
    if (TryParseMaxFrameRate(FromQString(cbMaxFrameRate->currentText()), rate)) {
        SetModified(rate != FBackupSettings.GetMaxFrameRate());
        SetValid(true);
    } else {
        SetModified(true);
        SetValid(false);
        // Nothing to apply while the entry is no rate.
        SetCanApply(false);
    }
}

} // namespace kelvara

/*
 * Edits one yes/no setting with a check box, comparing the box with two remembered values: the
 * loaded one and the last applied one. The box itself is the source for saving and applying, so
 * code that wants another value applied must show it first.
 */
#include "ui/settings/ui/TCursorWindowFrame.h"

#include "common/TextTable.h"
#include "display/graph/core/TValueCollection.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/settings/GraphPageSettings.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelvara {

TCursorWindowFrame::TCursorWindowFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TCursorWindowFrame"), /*helpContext=*/792)
{
    auto *layout = new QVBoxLayout(Page());
    chkAutoDigitCount = new QCheckBox(ToQString(UITexts.GetItem(0x100270)), Page());
    chkAutoDigitCount->setObjectName(QStringLiteral("chkAutoDigitCount"));
    layout->addWidget(chkAutoDigitCount);
    layout->addStretch(1);
    // Both start from the program's present value, so the page has no difference to report before
    // it is loaded.
    FAutoDigitCount.Original = FAutoDigitCount.Current = GetGlobalAutoDigitCount();
    ShowChoice(FAutoDigitCount.Original);
    connect(chkAutoDigitCount, &QCheckBox::toggled, this, [this] { DoReset(); });
}

void TCursorWindowFrame::ShowChoice(bool value)
{
    // Keeps a value set by code from running DoReset, which is meant for clicks.
    const QSignalBlocker block(chkAutoDigitCount);
    chkAutoDigitCount->setChecked(value);
}

void TCursorWindowFrame::DoLoad(TMemIniFile *ini)
{
    // The program's present value serves both when there is no file and as the default for the
    // read.
    const bool value =
        ini ? ReadCursorAutoDigitCount(*ini, GetGlobalAutoDigitCount()) : GetGlobalAutoDigitCount();
    FAutoDigitCount.Loaded(value, IsResetting());
    ShowChoice(value);
}

void TCursorWindowFrame::DoSave(TMemIniFile *ini)
{
    if (ini) {
        WriteCursorAutoDigitCount(*ini, chkAutoDigitCount->isChecked());
    }
}

void TCursorWindowFrame::DoReset()
{
    const bool shown = chkAutoDigitCount->isChecked();
    SetModified(shown != FAutoDigitCount.Original);
    SetCanApply(shown != FAutoDigitCount.Current);
}

void TCursorWindowFrame::Apply()
{
    FAutoDigitCount.Current = chkAutoDigitCount->isChecked();
    SetGlobalAutoDigitCount(FAutoDigitCount.Current);
    TSettingsFrame::Apply();
}

void TCursorWindowFrame::Cancel()
{
    // Must precede Apply, which takes its value from the box.
    ShowChoice(FAutoDigitCount.Original);
    Apply();
    TSettingsFrame::Cancel();
}

} // namespace kelvara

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
    FOriginalAutoDigitCount = FCurrentAutoDigitCount = GetGlobalAutoDigitCount();
    ShowChoice(FOriginalAutoDigitCount);
    connect(chkAutoDigitCount, &QCheckBox::toggled, this, [this] { DoReset(); });
}

void TCursorWindowFrame::ShowChoice(bool value)
{
    const QSignalBlocker block(chkAutoDigitCount);
    chkAutoDigitCount->setChecked(value);
}

void TCursorWindowFrame::DoLoad(TMemIniFile *ini)
{
    const bool value =
        ini ? ReadCursorAutoDigitCount(*ini, GetGlobalAutoDigitCount()) : GetGlobalAutoDigitCount();
    if (!IsResetting()) {
        FOriginalAutoDigitCount = value;
        FCurrentAutoDigitCount = value;
    }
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
    SetModified(shown != FOriginalAutoDigitCount);
    SetCanApply(shown != FCurrentAutoDigitCount);
}

void TCursorWindowFrame::Apply()
{
    FCurrentAutoDigitCount = chkAutoDigitCount->isChecked();
    SetGlobalAutoDigitCount(FCurrentAutoDigitCount);
    TSettingsFrame::Apply();
}

void TCursorWindowFrame::Cancel()
{
    ShowChoice(FOriginalAutoDigitCount);
    Apply();
    TSettingsFrame::Cancel();
}

} // namespace kelvara

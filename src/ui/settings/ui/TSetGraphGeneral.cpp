/*
 * Moves three graph options between controls, ini and program variables, and keeps two snapshots
 * to compare the controls with: the loaded values and those applied last. Each change of a control
 * recomputes both page flags from these. Apply reads the controls, not a snapshot, so Cancel first
 * shows the loaded values and then applies them like a user's entry.
 */
#include "ui/settings/ui/TSetGraphGeneral.h"

#include "common/TextTable.h"
#include "display/lines/GraphOptions.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/settings/AppGeneralSettings.h"
#include "ui/settings/ui/IconSizeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelvara {

TSetGraphGeneral::TSetGraphGeneral(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TSetGraphGeneral"), /*helpContext=*/788)
{
    auto *layout = new QVBoxLayout(Page());
    lblIconSize = new QLabel(UILabelText(0x100215), Page());
    lblIconSize->setObjectName(QStringLiteral("lblIconSize"));
    cbIconSize = NewIconSizeBox(Page());
    lblIconSize->setBuddy(cbIconSize);
    lblAxisRange = new QLabel(UILabelText(0x10017D), Page());
    lblAxisRange->setObjectName(QStringLiteral("lblAxisRange"));
    chkIgnoreRefDataRange = new QCheckBox(UIText(0x1002B5), Page());
    chkIgnoreRefDataRange->setObjectName(QStringLiteral("chkIgnoreRefDataRange"));
    chkIgnoreRefBaseRange = new QCheckBox(UIText(0x1002B6), Page());
    chkIgnoreRefBaseRange->setObjectName(QStringLiteral("chkIgnoreRefBaseRange"));
    layout->addWidget(lblIconSize);
    layout->addWidget(cbIconSize);
    layout->addSpacing(8);
    layout->addWidget(lblAxisRange);
    layout->addWidget(chkIgnoreRefDataRange);
    layout->addWidget(chkIgnoreRefBaseRange);
    layout->addStretch(1);

    ShowSettings(FOriginal);
    connect(cbIconSize, &QComboBox::editTextChanged, this, [this] { ItemChanged(); });
    connect(chkIgnoreRefDataRange, &QCheckBox::toggled, this, [this] { ItemChanged(); });
    connect(chkIgnoreRefBaseRange, &QCheckBox::toggled, this, [this] { ItemChanged(); });
}

void TSetGraphGeneral::ShowSettings(const TGraphGeneralSettings &settings)
{
    // The controls are set one after another; unblocked, each would run ItemChanged on a mixture
    // of old and new values. A caller that needs the flags updated calls ItemChanged itself
    // afterwards, as DoLoad does.
    const QSignalBlocker blockSize(cbIconSize);
    const QSignalBlocker blockData(chkIgnoreRefDataRange);
    const QSignalBlocker blockBase(chkIgnoreRefBaseRange);
    ShowIconSize(*cbIconSize, settings.nIconSize);
    chkIgnoreRefDataRange->setChecked(settings.bIgnoreRefDataRange);
    chkIgnoreRefBaseRange->setChecked(settings.bIgnoreRefBaseRange);
}

TGraphGeneralSettings TSetGraphGeneral::Shown() const
{
    // A text that is no icon size is replaced by the size applied last: with 32 applied and "abc"
    // typed, the result holds 32. Callers that must know about the bad text ask ShownIconSize as
    // well.
    return {ShownIconSize().value_or(FCurrent.nIconSize),
            chkIgnoreRefDataRange->isChecked(),
            chkIgnoreRefBaseRange->isChecked()};
}

std::optional<std::int32_t> TSetGraphGeneral::ShownIconSize() const
{
    return IconSizeFromText(FromQString(cbIconSize->currentText()));
}

void TSetGraphGeneral::DoLoad(TMemIniFile *ini)
{
    // The program's present values go to the reader along with the ini; without an ini it reads an
    // empty one, so both cases take the same path.
    const TGraphGeneralSettings program{GraphIconSize, IgnoreRefDataRange, IgnoreRefBaseRange};
    const TGraphGeneralSettings loaded = ini ? ReadGraphGeneralSettings(*ini, program)
                                             : ReadGraphGeneralSettings(TMemIniFile(), program);
    FOriginal = loaded;
    FCurrent = loaded;
    ShowSettings(loaded);
    ItemChanged();
}

void TSetGraphGeneral::DoSave(TMemIniFile *ini)
{
    if (ini) {
        // The optional size goes along because Shown() hides an unreadable text behind the applied
        // size.
        WriteGraphGeneralSettings(*ini, Shown(), ShownIconSize());
    }
}

void TSetGraphGeneral::Apply()
{
    // With an unreadable size the program and the snapshot both keep their size, while the two
    // check boxes are still applied.
    if (const std::optional<std::int32_t> size = ShownIconSize()) {
        GraphIconSize = *size;
        FCurrent.nIconSize = *size;
    }
    IgnoreRefDataRange = chkIgnoreRefDataRange->isChecked();
    IgnoreRefBaseRange = chkIgnoreRefBaseRange->isChecked();
    FCurrent.bIgnoreRefDataRange = IgnoreRefDataRange;
    FCurrent.bIgnoreRefBaseRange = IgnoreRefBaseRange;
    TSettingsFrame::Apply();
}

void TSetGraphGeneral::Cancel()
{
    // Must come before Apply, which takes its values from the controls.
    ShowSettings(FOriginal);
    Apply();
    TSettingsFrame::Cancel();
}

void TSetGraphGeneral::ItemChanged()
{
    const TGraphGeneralSettings shown = Shown();
    const std::optional<std::int32_t> size = ShownIconSize();
    // The two flags can differ. After loading size 16 and applying 32, showing 32 is modified with
    // nothing to apply, and going back to 16 is unmodified but can be applied.
    SetModified(GraphGeneralDiffers(FOriginal, shown, size));
    SetCanApply(GraphGeneralDiffers(FCurrent, shown, size));
}

} // namespace kelvara

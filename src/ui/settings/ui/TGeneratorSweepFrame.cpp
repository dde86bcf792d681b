/*
 * Edits the program-wide limits of the sweep computation and their ini keys. DoLoad fills the
 * controls and remembers what it read, DoSave writes the controls to the ini, and Apply hands them
 * to SetSweepLimits; saving and applying are separate steps that both read the edits. Cancel works
 * by showing the remembered settings again and applying them.
 */
#include "ui/settings/ui/TGeneratorSweepFrame.h"

#include "common/TextTable.h"
#include "generator/extensions/SweepArithmetic.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace kelvara {

namespace {

constexpr std::u16string_view SweepSection = u"Sweep";

// Gives no value when the trimmed text is not an accepted number, and the callers then decide what
// stands in for it.
std::optional<std::int32_t> EditNumber(const QLineEdit &edit)
{
    return ParseSweepNumber(FromQString(edit.text().trimmed()));
}

} // namespace

TGeneratorSweepFrame::TGeneratorSweepFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TGeneratorSweepFrame"), /*helpContext=*/1109)
{
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    gbSamplesPerPeriod = new QGroupBox(UIText(0x10030A), page);
    gbSamplesPerPeriod->setObjectName(QStringLiteral("gbSamplesPerPeriod"));
    auto *grid = new QGridLayout(gbSamplesPerPeriod);
    lblSamplesPerPeriodMin = new QLabel(UILabelText(0x100056), gbSamplesPerPeriod);
    lblSamplesPerPeriodMin->setObjectName(QStringLiteral("lblSamplesPerPeriodMin"));
    edtSamplesPerPeriodMin = new QLineEdit(gbSamplesPerPeriod);
    edtSamplesPerPeriodMin->setObjectName(QStringLiteral("edtSamplesPerPeriodMin"));
    // The buddy lets the label's shortcut key, if its text has one, move the focus to the edit.
    lblSamplesPerPeriodMin->setBuddy(edtSamplesPerPeriodMin);
    lblSamplesPerPeriodMax = new QLabel(UILabelText(0x100057), gbSamplesPerPeriod);
    lblSamplesPerPeriodMax->setObjectName(QStringLiteral("lblSamplesPerPeriodMax"));
    edtSamplesPerPeriodMax = new QLineEdit(gbSamplesPerPeriod);
    edtSamplesPerPeriodMax->setObjectName(QStringLiteral("edtSamplesPerPeriodMax"));
    lblSamplesPerPeriodMax->setBuddy(edtSamplesPerPeriodMax);
    grid->addWidget(lblSamplesPerPeriodMin, 0, 0);
    grid->addWidget(edtSamplesPerPeriodMin, 0, 1);
    grid->addWidget(lblSamplesPerPeriodMax, 1, 0);
    grid->addWidget(edtSamplesPerPeriodMax, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(gbSamplesPerPeriod);

    auto *row = new QHBoxLayout;
    chkLimitDataLength = new QCheckBox(UILabelText(0x1001CB), page);
    chkLimitDataLength->setObjectName(QStringLiteral("chkLimitDataLength"));
    edtDataLengthLimit = new QLineEdit(page);
    edtDataLengthLimit->setObjectName(QStringLiteral("edtDataLengthLimit"));
    lblSamples = new QLabel(UIText(0x10006A), page);
    lblSamples->setObjectName(QStringLiteral("lblSamples"));
    row->addWidget(chkLimitDataLength);
    row->addWidget(edtDataLengthLimit, 1);
    row->addWidget(lblSamples);
    layout->addLayout(row);
    layout->addStretch(1);
}

// Fills the controls only; the limits in use change when Apply reads the controls back.
void TGeneratorSweepFrame::ShowSettings(const TGeneratorSweepSettings &settings)
{
    edtSamplesPerPeriodMin->setText(QString::number(settings.nSweepSamplesPerPeriodMin));
    edtSamplesPerPeriodMax->setText(QString::number(settings.nSweepSamplesPerPeriodMax));
    edtDataLengthLimit->setText(QString::number(settings.nSweepDataLengthLimit));
    chkLimitDataLength->setChecked(settings.bSweepUseDataLengthLimit);
}

void TGeneratorSweepFrame::DoLoad(TMemIniFile *ini)
{
    // Without an ini the page shows the default settings.
    const TGeneratorSweepSettings settings =
        ini ? ReadGeneratorSweepSettings(*ini) : TGeneratorSweepSettings{};
    // A reset shows other values but leaves the remembered ones alone, so Cancel after a reset
    // still returns to what was loaded before it.
    if (!IsResetting()) {
        FOriginalSettings = settings;
    }
    ShowSettings(settings);
}

void TGeneratorSweepFrame::DoSave(TMemIniFile *ini)
{
    if (!ini) {
        return;
    }
    const std::pair<QLineEdit *, std::u16string_view> numbers[] = {
        {edtSamplesPerPeriodMin, u"SweepSamplesPerPeriodMin"},
        {edtSamplesPerPeriodMax, u"SweepSamplesPerPeriodMax"},
        {edtDataLengthLimit, u"SweepDataLengthLimit"},
    };
    // An edit without a valid number is skipped, so its key keeps the value it had in the ini.
    for (const auto &[edit, key] : numbers) {
        if (const std::optional<std::int32_t> value = EditNumber(*edit)) {
            ini->WriteInteger(SweepSection, key, *value);
        }
    }
    // The length limit's number is written above even when the box is unchecked, so it is still
    // there when the user turns the limit on again.
    ini->WriteBool(SweepSection, u"UseSweepDataLengthLimit", chkLimitDataLength->isChecked());
}

void TGeneratorSweepFrame::Apply()
{
    // Starts from the limits in use, so a minimum or maximum that can't be read leaves the present
    // one in force.
    TSweepLimits limits = SweepLimits();
    if (const std::optional<std::int32_t> value = EditNumber(*edtSamplesPerPeriodMin)) {
        limits.SamplesPerPeriodMin = *value;
    }
    if (const std::optional<std::int32_t> value = EditNumber(*edtSamplesPerPeriodMax)) {
        limits.SamplesPerPeriodMax = *value;
    }
    // The length limit does not fall back on the present value: unless the box is checked and the
    // number is valid, it becomes 2147483647, the largest 32-bit value. With "5M" in the edit, a
    // checked box gives 5000000 and an unchecked one 2147483647.
    const std::optional<std::int32_t> limit = EditNumber(*edtDataLengthLimit);
    limits.DataLengthLimit = chkLimitDataLength->isChecked() && limit
                                 ? *limit
                                 : std::numeric_limits<std::int32_t>::max();
    SetSweepLimits(limits);
    TSettingsFrame::Apply();
}

void TGeneratorSweepFrame::Cancel()
{
    // Must come before Apply, which takes its values from the controls and so puts the loaded
    // limits back into force.
    ShowSettings(FOriginalSettings);
    Apply();
    TSettingsFrame::Cancel();
}

} // namespace kelvara

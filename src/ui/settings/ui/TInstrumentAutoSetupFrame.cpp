/*
 * Shows and edits what automatic set-up may change and how long it may measure. ShowSettings fills
 * the controls from a settings value, ReadSettings builds one back from them, and DoReset compares
 * that with the loaded and the applied values to set the page's modified and can-apply states.
 * Applying changes the program-wide defaults, while saving writes the controls' values to the
 * settings file; neither does the other's work. FEventsEnabled keeps the control handlers quiet
 * while code, not the user, fills the controls.
 */
#include "ui/settings/ui/TInstrumentAutoSetupFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// Entry n captions the box for bit n of SetupKinds, so the order here must follow the bits.
constexpr std::array<std::uint32_t, 6> KindTextIDs{
    0x10006B, 0x10006C, 0x10006E, 0x100072, 0x100075, 0x100078};
constexpr std::uint32_t SecondsTextID = 0x1000A2;
constexpr int CheckBoxLeft = 8;
constexpr int CheckBoxTop = 8;
constexpr int CheckBoxPitch = 20;

} // namespace

TInstrumentAutoSetupFrame::TInstrumentAutoSetupFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TInstrumentAutoSetupFrame"), /*helpContext=*/801)
{
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    // The boxes at the top, one per set-up kind in bit order, as wide as the page.
    auto *boxes = new QWidget(page);
    boxes->setFixedHeight(CheckBoxesHeight);
    auto *boxLayout = new QVBoxLayout(boxes);
    boxLayout->setContentsMargins(CheckBoxLeft, CheckBoxTop, CheckBoxLeft, 0);
    boxLayout->setSpacing(0);
    for (std::size_t bit = 0; bit < FChkUseSetting.size(); ++bit) {
        QCheckBox *box = new QCheckBox(UIText(KindTextIDs[bit]), boxes);
        box->setFixedHeight(CheckBoxPitch);
        boxLayout->addWidget(box);
        // clicked comes from the user's action and not from setChecked, so filling the boxes in
        // ShowSettings does not get here.
        connect(box, &QCheckBox::clicked, this, [this] {
            if (FEventsEnabled) {
                DoReset();
            }
        });
        FChkUseSetting[bit] = box;
    }
    boxLayout->addStretch(1);
    layout->addWidget(boxes);

    auto *times = new QGridLayout;
    times->setContentsMargins(CheckBoxLeft, 0, CheckBoxLeft, 0);
    lblLimitMeasureTimeTo = new QLabel(UILabelText(0x10033A), page);
    lblLimitMeasureTimeTo->setObjectName(QStringLiteral("lblLimitMeasureTimeTo"));
    times->addWidget(lblLimitMeasureTimeTo, 0, 0, 1, 3);
    // A row of label, time and unit; `part` ends the controls' object names.
    const auto addTimeRow = [&](int row,
                                std::uint32_t labelTextID,
                                const QString &part,
                                QLabel *&label,
                                QLineEdit *&edit,
                                QLabel *&unit) {
        label = new QLabel(UILabelText(labelTextID), page);
        label->setObjectName(QStringLiteral("lbl") + part);
        edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edtMeasureTimeMax") + part);
        unit = new QLabel(UIText(SecondsTextID), page);
        unit->setObjectName(QStringLiteral("lblUnit") + part);
        times->addWidget(label, row, 0);
        times->addWidget(edit, row, 1);
        times->addWidget(unit, row, 2);
        // Unlike clicked on the boxes, textChanged is also emitted by setText, so TimeChanged
        // depends on FEventsEnabled to tell typing from filling.
        connect(edit, &QLineEdit::textChanged, this, [this] { TimeChanged(); });
    };
    addTimeRow(1, 0x1001DB, QStringLiteral("Once"), lblOnce, edtMeasureTimeMaxOnce, lblUnitOnce);
    addTimeRow(2,
               0x100308,
               QStringLiteral("Continuous"),
               lblContinuous,
               edtMeasureTimeMaxContinuous,
               lblUnitContinuous);
    times->setColumnStretch(1, 1);
    layout->addLayout(times);
    layout->addStretch(1);
    FEventsEnabled = true;
}

void TInstrumentAutoSetupFrame::ShowSettings(const TAutoSetupSettings &settings)
{
    // Without this, the first setText would already compare a half-filled page, with one new time
    // and one old. DoReset runs once at the end instead.
    FEventsEnabled = false;
    for (std::size_t bit = 0; bit < FChkUseSetting.size(); ++bit) {
        // Bit n ticks box n: a SetupKinds of 5 ticks boxes 0 and 2.
        FChkUseSetting[bit]->setChecked((settings.SetupKinds >> bit) & 1u);
    }
    edtMeasureTimeMaxOnce->setText(ToQString(MeasureTimeText(settings.MeasureTimeMaxOnce)));
    edtMeasureTimeMaxContinuous->setText(
        ToQString(MeasureTimeText(settings.MeasureTimeMaxContinuous)));
    FEventsEnabled = true;
    DoReset();
}

TAutoSetupSettings TInstrumentAutoSetupFrame::ReadSettings() const
{
    // Starting from the applied values gives a time that does not parse its fallback: its field
    // keeps what is already there.
    TAutoSetupSettings settings = FSettings.Current;
    // The kinds are rebuilt from nothing, or an unticked box would keep its old bit. Boxes 1 and 3
    // ticked give 2 + 8 = 10.
    settings.SetupKinds = 0;
    for (std::size_t bit = 0; bit < FChkUseSetting.size(); ++bit) {
        if (FChkUseSetting[bit]->isChecked()) {
            settings.SetupKinds |= static_cast<std::uint8_t>(1u << bit);
        }
    }
    TryParseMeasureTime(FromQString(edtMeasureTimeMaxOnce->text()), settings.MeasureTimeMaxOnce);
    TryParseMeasureTime(FromQString(edtMeasureTimeMaxContinuous->text()),
                        settings.MeasureTimeMaxContinuous);
    return settings;
}

bool TInstrumentAutoSetupFrame::TimesParse() const
{
    // Both parses write to this throwaway value; only their success counts.
    double seconds = 0;
    return TryParseMeasureTime(FromQString(edtMeasureTimeMaxOnce->text()), seconds)
           && TryParseMeasureTime(FromQString(edtMeasureTimeMaxContinuous->text()), seconds);
}

void TInstrumentAutoSetupFrame::DoReset()
{
    const TAutoSetupSettings shown = ReadSettings();
    // The two states have different reference values. After loading 5 s, typing 7 s and applying
    // it, the page still counts as modified, since 7 differs from the loaded 5, but it can no
    // longer be applied, since 7 is now the applied value.
    SetModified(shown != FSettings.Original);
    // TimesParse is needed besides the comparison: a ticked box can make the values differ while a
    // time is still unreadable.
    SetCanApply(TimesParse() && shown != FSettings.Current);
}

void TInstrumentAutoSetupFrame::TimeChanged()
{
    if (!FEventsEnabled) {
        return;
    }
    SetValid(TimesParse());
    DoReset();
}

void TInstrumentAutoSetupFrame::DoLoad(TMemIniFile *ini)
{
    // Without a settings file the page shows the default values of TAutoSetupSettings.
    const TAutoSetupSettings settings = ini ? ReadAutoSetupSettings(*ini) : TAutoSetupSettings{};
    // The loaded values must be recorded before ShowSettings, whose closing DoReset compares the
    // controls with them.
    FSettings.Loaded(settings, IsResetting());
    ShowSettings(settings);
}

void TInstrumentAutoSetupFrame::DoSave(TMemIniFile *ini)
{
    if (ini) {
        // Saves what the controls show, applied or not; an unreadable time is saved as the one
        // applied last.
        WriteAutoSetupSettings(*ini, ReadSettings());
    }
}

void TInstrumentAutoSetupFrame::Apply()
{
    const TAutoSetupSettings settings = ReadSettings();
    ApplyAutoSetupDefaults(settings);
    // From here on these are the times ReadSettings falls back to, and the values the can-apply
    // state is measured against.
    FSettings.Current = settings;
    TSettingsFrame::Apply();
}

void TInstrumentAutoSetupFrame::Cancel()
{
    // Showing the loaded values is not enough, because an earlier Apply may have changed the
    // program-wide defaults; applying them again undoes that.
    ShowSettings(FSettings.Original);
    Apply();
}

} // namespace kelvara

/*
 * Builds and runs the settings pages for toolbar icon and text sizes, one for instruments and one
 * for the generator window, over a shared base. Loading fills the controls with signals blocked;
 * later edits go through CheckModifiedAndCanApply, which compares them with the loaded and the
 * last applied values. Apply copies the controls into the applied values before the base class
 * runs, while saving writes what the controls show. The free functions at the end set the icon
 * sizes of the shared image lists and load them from the application ini.
 */
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include "common/AppIni.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/AppGeneralSettings.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/ToolbarSizeSettings.h"
#include "ui/settings/ui/IconSizeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>


namespace kelvara {

namespace {

constexpr std::u16string_view InstrumentPrefix = u"Instrument";
constexpr std::u16string_view GeneratorPrefix = u"Generator";

} // namespace

// The prefix is kept as a view, not a copy, so its characters must outlive the page; both derived
// pages pass constants made from literals.
TToolbarSizeFrame::TToolbarSizeFrame(QWidget *owner,
                                     std::u16string_view typePrefix,
                                     std::int32_t helpContext)
    : TSettingsFrame(owner)
    , FTypePrefix(typePrefix)
{
    SetHelpContext(helpContext);
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    lblIconSize = new QLabel(UILabelText(0x100215), page);
    lblIconSize->setObjectName(QStringLiteral("lblIconSize"));
    cbIconSize = NewIconSizeBox(page);
    lblIconSize->setBuddy(cbIconSize);
    lblTextSize = new QLabel(UILabelText(0x10029E), page);
    lblTextSize->setObjectName(QStringLiteral("lblTextSize"));
    seTextSize = new QSpinBox(page);
    seTextSize->setObjectName(QStringLiteral("seTextSize"));
    // The range has to come before the value: a new QSpinBox stops at 99, so setting 100 first
    // would leave 99. Later values are clamped too, so 10 would show as 25.
    seTextSize->setRange(25, 500);
    seTextSize->setSingleStep(10);
    seTextSize->setValue(100);
    seTextSize->setSuffix(QStringLiteral("%"));
    lblTextSize->setBuddy(seTextSize);
    grid->addWidget(lblIconSize, 0, 0);
    grid->addWidget(cbIconSize, 0, 1);
    grid->addWidget(lblTextSize, 1, 0);
    grid->addWidget(seTextSize, 1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    connect(cbIconSize, &QComboBox::editTextChanged, this, [this] { CheckModifiedAndCanApply(); });
    connect(seTextSize, &QSpinBox::valueChanged, this, [this] { CheckModifiedAndCanApply(); });
}

std::optional<std::int32_t> TToolbarSizeFrame::ShownIconSize() const
{
    return IconSizeFromText(FromQString(cbIconSize->currentText()));
}

bool TToolbarSizeFrame::IsSizeModified() const
{
    const std::optional<std::int32_t> icon = ShownIconSize();
    // An unusable icon text doesn't count as a difference. With 24 loaded and 300 typed, the page
    // is modified only if the text size differs as well.
    return (icon && *icon != FIconSize.Original) || seTextSize->value() != FTextSize.Original;
}

bool TToolbarSizeFrame::IsSizeChanged() const
{
    const std::optional<std::int32_t> icon = ShownIconSize();
    return (icon && *icon != FIconSize.Current) || seTextSize->value() != FTextSize.Current;
}

void TToolbarSizeFrame::CheckModifiedAndCanApply()
{
    SetModified(IsSizeModified());
    // Unlike the modified state, this needs a usable icon size: with 300 typed as icon size and
    // the text size moved from 100 to 110, the page is modified but can't be applied.
    SetCanApply(ShownIconSize().has_value() && IsSizeChanged());
}

void TToolbarSizeFrame::DoLoad(TMemIniFile *ini)
{
    // Stands in for a null ini, so that case takes the same path as an ini without entries.
    const TMemIniFile empty;
    const TToolbarSizeSettings settings = ReadToolbarSizeSettings(ini ? *ini : empty, FTypePrefix);
    FIconSize.Loaded(settings.nIconSize, IsResetting());
    FTextSize.Loaded(settings.nTextSize, IsResetting());
    // The states are checked once both controls show the values, not halfway.
    const QSignalBlocker blockIcon(cbIconSize);
    const QSignalBlocker blockText(seTextSize);
    ShowIconSize(*cbIconSize, settings.nIconSize);
    seTextSize->setValue(settings.nTextSize);
}

void TToolbarSizeFrame::DoSave(TMemIniFile *ini)
{
    if (ini != nullptr) {
        WriteToolbarSizeSettings(*ini, FTypePrefix, ShownIconSize(), seTextSize->value());
    }
}

void TToolbarSizeFrame::Apply()
{
    // With an unusable icon text the last applied icon size stays in force, while the text size is
    // still taken.
    if (const std::optional<std::int32_t> icon = ShownIconSize()) {
        FIconSize.Current = *icon;
    }
    FTextSize.Current = seTextSize->value();
    // Runs last because the page's owner reads the Current values when the page applies.
    TSettingsFrame::Apply();
}

void TToolbarSizeFrame::Cancel()
{
    {
        const QSignalBlocker blockIcon(cbIconSize);
        const QSignalBlocker blockText(seTextSize);
        ShowIconSize(*cbIconSize, FIconSize.Original);
        seTextSize->setValue(FTextSize.Original);
    }
    // The owner puts the loaded sizes back.
    Apply();
    TSettingsFrame::Cancel();
}

TToolbarSizeInstrumentFrame::TToolbarSizeInstrumentFrame(QWidget *owner)
    : TToolbarSizeFrame(owner, InstrumentPrefix, 802)
{
    setObjectName(QStringLiteral("TToolbarSizeInstrumentFrame"));
    chkShowQuickSetup = new QCheckBox(UIText(0x100438), Page());
    chkShowQuickSetup->setObjectName(QStringLiteral("chkShowQuickSetup"));
    chkShowQuickSetup->setChecked(true);
    // Relies on the base constructor having given the page a QVBoxLayout. Index 1 lies between the
    // grid at 0 and the stretch, which moves to 2.
    auto *layout = static_cast<QVBoxLayout *>(Page()->layout());
    layout->insertWidget(1, chkShowQuickSetup);
    connect(chkShowQuickSetup, &QCheckBox::toggled, this, [this] { CheckModifiedAndCanApply(); });
}

bool TToolbarSizeInstrumentFrame::IsSizeModified() const
{
    return TToolbarSizeFrame::IsSizeModified()
           || chkShowQuickSetup->isChecked() != FShowQuickSetup.Original;
}

bool TToolbarSizeInstrumentFrame::IsSizeChanged() const
{
    return TToolbarSizeFrame::IsSizeChanged()
           || chkShowQuickSetup->isChecked() != FShowQuickSetup.Current;
}

void TToolbarSizeInstrumentFrame::DoLoad(TMemIniFile *ini)
{
    const TMemIniFile empty;
    const bool quick = ReadToolbarSizeSettings(ini ? *ini : empty, TypePrefix()).bShowQuickSetup;
    FShowQuickSetup.Loaded(quick, IsResetting());
    {
        const QSignalBlocker block(chkShowQuickSetup);
        chkShowQuickSetup->setChecked(quick);
    }
    TToolbarSizeFrame::DoLoad(ini);
}

void TToolbarSizeInstrumentFrame::DoSave(TMemIniFile *ini)
{
    if (ini != nullptr) {
        WriteShowQuickSetup(*ini, chkShowQuickSetup->isChecked());
    }
    // The program-wide text size is set even when there is no ini to write to.
    SetInstrumentToolbarTextSize(seTextSize->value());
    TToolbarSizeFrame::DoSave(ini);
}

void TToolbarSizeInstrumentFrame::Apply()
{
    FShowQuickSetup.Current = chkShowQuickSetup->isChecked();
    TToolbarSizeFrame::Apply();
}

// The check box goes back first: the base Cancel calls the virtual Apply, which lands in this
// class and copies the box into FShowQuickSetup.Current. In the other order the unsaved choice
// would be applied.
void TToolbarSizeInstrumentFrame::Cancel()
{
    {
        const QSignalBlocker block(chkShowQuickSetup);
        chkShowQuickSetup->setChecked(FShowQuickSetup.Original);
    }
    TToolbarSizeFrame::Cancel();
}

TToolbarSizeGeneratorFrame::TToolbarSizeGeneratorFrame(QWidget *owner)
    : TToolbarSizeFrame(owner, GeneratorPrefix, 1106)
{
    setObjectName(QStringLiteral("TToolbarSizeGeneratorFrame"));
}

void TToolbarSizeGeneratorFrame::DoSave(TMemIniFile *ini)
{
    SetGeneratorToolbarTextSize(seTextSize->value());
    TToolbarSizeFrame::DoSave(ini);
}

void SetInstrumentToolbarIconSize(std::int32_t w)
{
    InstrumentToolbarImageLists().SetSize(w, w);
}

void SetGeneratorToolbarIconSize(std::int32_t w)
{
    GeneratorToolbarImageLists().SetSize(w, w);
}

void ReadToolbarSizes()
{
    {
        TAppIniUse use;
        SetInstrumentToolbarIconSize(ReadToolbarIconSize(use.Ini(), InstrumentPrefix));
        SetGeneratorToolbarIconSize(ReadToolbarIconSize(use.Ini(), GeneratorPrefix));
    }
    // Called after the block has ended, so the ini use above is already released.
    ReadGeneratorToolbarTextSize();
}

} // namespace kelvara

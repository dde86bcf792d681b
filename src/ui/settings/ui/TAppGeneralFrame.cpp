/*
 * Moves the general settings between an ini, the page's controls and the running program.
 * FSettings holds two sets of values: Original, which Cancel returns to and the modified state is
 * measured against, and Current, which holds the icon size and object-tree choice last applied.
 * The controls themselves hold what the user is editing, and ShownSettings, ShownIconSize and
 * ShownChoice read it back whenever it is needed. The icon size travels separately as an optional,
 * because its box accepts text that is no size.
 */
#include "ui/settings/ui/TAppGeneralFrame.h"

#include "common/TAppFolders.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/settings/ui/BrowseRow.h"
#include "ui/settings/ui/IconSizeBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <tuple>

namespace kelvara {

namespace {

// The position in this list is cast to TShowObjectTree and back, so the order must follow the
// values of that enumeration.
constexpr std::array<std::uint32_t, 4> ShowObjectTreeTextIDs{
    0x100217, 0x100364, 0x100365, 0x100216};

} // namespace

TAppGeneralFrame::TAppGeneralFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TAppGeneralFrame"), /*helpContext=*/786)
{
    // CurrentIconSize can be called before anything is loaded and answers 16 until then.
    FSettings.Original.nIconSize = 16;
    FSettings.Current.nIconSize = 16;
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);

    chkAllowMultipleInstances = new QCheckBox(UIText(0x1001EE), page);
    chkAllowMultipleInstances->setObjectName(QStringLiteral("chkAllowMultipleInstances"));
    layout->addWidget(chkAllowMultipleInstances);

    auto *grid = new QGridLayout;
    lblIconSize = new QLabel(UILabelText(0x100215), page);
    lblIconSize->setObjectName(QStringLiteral("lblIconSize"));
    cbIconSize = NewIconSizeBox(page);
    lblIconSize->setBuddy(cbIconSize);
    grid->addWidget(lblIconSize, 0, 0);
    grid->addWidget(cbIconSize, 0, 1);
    lblShowObjectTree = new QLabel(UIText(0x10026C), page);
    lblShowObjectTree->setObjectName(QStringLiteral("lblShowObjectTree"));
    cbShowObjectTree = new QComboBox(page);
    cbShowObjectTree->setObjectName(QStringLiteral("cbShowObjectTree"));
    for (const std::uint32_t id : ShowObjectTreeTextIDs) {
        cbShowObjectTree->addItem(UIText(id));
    }
    lblShowObjectTree->setBuddy(cbShowObjectTree);
    grid->addWidget(lblShowObjectTree, 1, 0);
    grid->addWidget(cbShowObjectTree, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    chkAppendCommandLine = new QCheckBox(UILabelText(0x100220), page);
    chkAppendCommandLine->setObjectName(QStringLiteral("chkAppendCommandLine"));
    layout->addWidget(chkAppendCommandLine);
    std::tie(edtCommandLine, btSelectFolder) =
        AddBrowseRow(*layout, *page, QStringLiteral("edtCommandLine"));

    chkAutoSaveDesktop = new QCheckBox(UIText(0x100345), page);
    chkAutoSaveDesktop->setObjectName(QStringLiteral("chkAutoSaveDesktop"));
    chkAutoLoadLastAutoSavedDesktop = new QCheckBox(UIText(0x100346), page);
    chkAutoLoadLastAutoSavedDesktop->setObjectName(
        QStringLiteral("chkAutoLoadLastAutoSavedDesktop"));
    const bool autoFiles = GetAppFolders().AutoFilesAvailable();
    chkAutoSaveDesktop->setEnabled(autoFiles);
    chkAutoLoadLastAutoSavedDesktop->setEnabled(autoFiles);
    layout->addWidget(chkAutoSaveDesktop);
    layout->addWidget(chkAutoLoadLastAutoSavedDesktop);
    layout->addStretch(1);

    // The check boxes report through clicked and the object-tree box through activated, which only
    // the user's actions emit. Setting these controls from ShowSettings therefore runs no check.
    connect(chkAllowMultipleInstances, &QCheckBox::clicked, this, [this] {
        chkAllowMultipleInstancesClick();
    });
    // Unlike the other signals used here, editTextChanged also fires when code sets the text,
    // which is why ShowSettings blocks this box. It covers typing as well as choosing an entry.
    connect(cbIconSize, &QComboBox::editTextChanged, this, [this] { CheckModifiedAndCanApply(); });
    connect(cbShowObjectTree, &QComboBox::activated, this, [this] { CheckModifiedAndCanApply(); });
    connect(chkAutoSaveDesktop, &QCheckBox::clicked, this, [this] { CheckModifiedAndCanApply(); });
    connect(chkAutoLoadLastAutoSavedDesktop, &QCheckBox::clicked, this, [this] {
        CheckModifiedAndCanApply();
    });
    connect(btSelectFolder, &QToolButton::clicked, this, [this] { btSelectFolderClick(); });
}

void TAppGeneralFrame::ShowSettings(const TAppGeneralSettings &settings)
{
    // The states are checked once all controls show the values, not halfway.
    const QSignalBlocker blockSize(cbIconSize);
    chkAllowMultipleInstances->setChecked(settings.bAllowMultipleInstances);
    ShowIconSize(*cbIconSize, settings.nIconSize);
    chkAppendCommandLine->setChecked(settings.bAppendCommandLine);
    edtCommandLine->setText(ToQString(settings.sCommandLine));
    // Needs an enumeration value that is a valid position in ShowObjectTreeTextIDs; any other
    // leaves the box without a selection, which ShownChoice allows for.
    cbShowObjectTree->setCurrentIndex(static_cast<int>(settings.ShowObjectTree));
    chkAutoSaveDesktop->setChecked(settings.bAutoSaveDesktop);
    chkAutoLoadLastAutoSavedDesktop->setChecked(settings.bAutoLoadLastAutoSavedDesktop);
}

TAppGeneralSettings TAppGeneralFrame::ShownSettings() const
{
    // Starting from the loaded values gives nIconSize a valid number whatever is typed. Callers
    // that need the typed size ask ShownIconSize as well.
    TAppGeneralSettings shown = FSettings.Original;
    shown.bAllowMultipleInstances = chkAllowMultipleInstances->isChecked();
    shown.bAppendCommandLine = chkAppendCommandLine->isChecked();
    shown.sCommandLine = FromQString(edtCommandLine->text());
    shown.ShowObjectTree = ShownChoice();
    shown.bAutoSaveDesktop = chkAutoSaveDesktop->isChecked();
    shown.bAutoLoadLastAutoSavedDesktop = chkAutoLoadLastAutoSavedDesktop->isChecked();
    return shown;
}

std::optional<std::int32_t> TAppGeneralFrame::ShownIconSize() const
{
    // For an editable box currentText() is the text in the edit field, so a typed 40 is read just
    // like a listed 48. Text that gives no usable size yields an empty optional.
    return IconSizeFromText(FromQString(cbIconSize->currentText()));
}

TShowObjectTree TAppGeneralFrame::ShownChoice() const
{
    const int index = cbShowObjectTree->currentIndex();
    // With nothing selected the index is -1, which is no enumeration value, so the loaded choice
    // stands in for it.
    return index < 0 ? FSettings.Original.ShowObjectTree : static_cast<TShowObjectTree>(index);
}

void TAppGeneralFrame::DoLoad(TMemIniFile *ini)
{
    // Without an ini the page shows the default-constructed settings.
    const TAppGeneralSettings settings = ini ? ReadAppGeneralSettings(*ini) : TAppGeneralSettings{};
    FSettings.Loaded(settings, IsResetting());
    ShowSettings(settings);
}

void TAppGeneralFrame::DoSave(TMemIniFile *ini)
{
    if (ini) {
        WriteAppGeneralSettings(*ini, ShownSettings(), ShownIconSize());
    }
}

void TAppGeneralFrame::chkAllowMultipleInstancesClick()
{
    // The can-apply state depends on the icon size and the object-tree choice alone, so this box
    // has no effect on it.
    SetModified(IsGeneralModified(FSettings.Original, ShownSettings(), ShownIconSize()));
}

void TAppGeneralFrame::CheckModifiedAndCanApply()
{
    SetModified(IsGeneralModified(FSettings.Original, ShownSettings(), ShownIconSize()));
    // The two states have different bases. With 16 loaded and 32 applied, a box showing 32 differs
    // from Original but no longer from Current, so the page is modified and that size has nothing
    // left to apply.
    SetCanApply(GeneralCanApply(FSettings.Current, ShownIconSize(), ShownChoice()));
}

void TAppGeneralFrame::Apply()
{
    // An unusable text leaves the size applied last in force, while the object-tree choice is
    // still applied.
    if (const std::optional<std::int32_t> size = ShownIconSize()) {
        FSettings.Current.nIconSize = *size;
    }
    FSettings.Current.ShowObjectTree = ShownChoice();
    // The base class comes last because the main window reads Current when the page applies;
    // called earlier, it would hand out the old values.
    TSettingsFrame::Apply();
}

void TAppGeneralFrame::Cancel()
{
    // The controls have to be put back first, since Apply takes its values from them. With 16
    // loaded and 32 applied, the box shows 16 again, Current still holds 32, and the Apply below
    // brings it back to 16. A size typed but never applied leaves Current equal to Original and
    // needs no Apply.
    ShowSettings(FSettings.Original);
    // The owner puts back the loaded icon size and object-tree state, when Apply changed
    // them: a window left unapplied leaves the panel as the user or a setting file set it.
    if (FSettings.Current.nIconSize != FSettings.Original.nIconSize
        || FSettings.Current.ShowObjectTree != FSettings.Original.ShowObjectTree) {
        Apply();
    }
    TSettingsFrame::Cancel();
}

void TAppGeneralFrame::btSelectFolderClick()
{
    WideString fileName = CommandLineFileName(FromQString(edtCommandLine->text()));
    std::error_code error;
    // The overload with an error code returns false instead of throwing for a path it cannot
    // examine. The dialog then starts without a file name, as it does when the command line names
    // no file.
    if (fileName.empty() || !std::filesystem::is_regular_file(WideToUtf8(fileName), error)) {
        fileName.clear();
    }
    if (PromptForFileNameW(fileName,
                           FileFilterAllDorvik,
                           UITexts.GetItem(JXID_SettingsExtension),
                           u"",
                           u"",
                           /*saveDialog=*/false)) {
        // The chosen file replaces the whole command line, including anything typed there. When
        // the dialog is cancelled the text stays as it was.
        edtCommandLine->setText(ToQString(LoadFileCommandLine(fileName)));
    }
}

} // namespace kelvara

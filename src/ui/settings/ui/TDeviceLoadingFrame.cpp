/*
 * Edits how one kind of device is opened and loaded; the kind object supplies the section name,
 * the defaults and the chunk type, so the same code serves several pages. DoLoad fills the
 * controls from the settings file and DoSave writes them back under the same keys, which must stay
 * equal in both. The limit on automatic opening also goes straight to the running device opener.
 * The initial file is held as one text, a file name with an optional chunk path after a question
 * mark, which btSelectFolderClick takes apart and puts together.
 */
#include "ui/settings/ui/TDeviceLoadingFrame.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IFFTreeRules.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/TextTable.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/settings/DeviceLoadingSettings.h"
#include "ui/settings/FileDialogEntries.h"
#include "ui/settings/ui/BrowseRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace kelvara {

namespace {

// The order must match the values of TDeviceLoadStart, because a button's index is cast to that
// type and back.
constexpr std::array<std::uint32_t, 4> LoadStartTextIDs{0x100216, 0x100217, 0x100218, 0x100377};
constexpr std::uint32_t AllTextID = 0x100286;

} // namespace

TDeviceLoadingFrame::TDeviceLoadingFrame(QWidget *owner, const TDeviceLoadingKind &kind)
    : TSettingsFrame(owner, QString::fromLatin1(kind.FrameName), kind.HelpContext)
    , FKind(kind)
{
    QWidget *page = Page();
    FLayout = new QVBoxLayout(page);

    gbAutoOpen = new QGroupBox(UIText(0x100329), page);
    gbAutoOpen->setObjectName(QStringLiteral("gbAutoOpen"));
    auto *autoOpen = new QHBoxLayout(gbAutoOpen);
    lblAutoOpenMaxCount = new QLabel(UIText(0x100264) + QStringLiteral(":"), gbAutoOpen);
    lblAutoOpenMaxCount->setObjectName(QStringLiteral("lblAutoOpenMaxCount"));
    cbAutoOpenMaxCount = new QComboBox(gbAutoOpen);
    cbAutoOpenMaxCount->setObjectName(QStringLiteral("cbAutoOpenMaxCount"));
    cbAutoOpenMaxCount->setEditable(true);
    // Numbers outside the list may be typed, but typing one does not add it as a row, so the fixed
    // order of the rows holds.
    cbAutoOpenMaxCount->setInsertPolicy(QComboBox::NoInsert);
    // Takes row 0, so the numbers start at row 1; the row given by AutoOpenCountEntry has to allow
    // for that.
    cbAutoOpenMaxCount->addItem(UIText(AllTextID));
    AddNumberItems(*cbAutoOpenMaxCount, 0, AutoOpenCountListed);
    lblAutoOpenMaxCount->setBuddy(cbAutoOpenMaxCount);
    autoOpen->addWidget(lblAutoOpenMaxCount);
    autoOpen->addWidget(cbAutoOpenMaxCount, 1);
    FLayout->addWidget(gbAutoOpen);

    chkInitWithFile = new QCheckBox(UIText(0x10023D) + QStringLiteral(":"), page);
    chkInitWithFile->setObjectName(QStringLiteral("chkInitWithFile"));
    FLayout->addWidget(chkInitWithFile);
    std::tie(edtInitFile, btSelectFolder) =
        AddBrowseRow(*FLayout, *page, QStringLiteral("edtInitFile"));

    chkStartOpen = new QCheckBox(UIText(0x100219), page);
    chkStartOpen->setObjectName(QStringLiteral("chkStartOpen"));
    FLayout->addWidget(chkStartOpen);

    rgStartAfterLoading = new QGroupBox(UIText(0x10021A), page);
    rgStartAfterLoading->setObjectName(QStringLiteral("rgStartAfterLoading"));
    auto *buttons = new QVBoxLayout(rgStartAfterLoading);
    for (std::size_t i = 0; i < LoadStartTextIDs.size(); ++i) {
        StartAfterLoadingButtons[i] =
            new QRadioButton(UIText(LoadStartTextIDs[i]), rgStartAfterLoading);
        buttons->addWidget(StartAfterLoadingButtons[i]);
    }
    FLayout->addWidget(rgStartAfterLoading);

    connect(btSelectFolder, &QToolButton::clicked, this, [this] { btSelectFolderClick(); });
}

void TDeviceLoadingFrame::DoLoad(TMemIniFile *ini)
{
    // Stands in when no file is given: every read then finds nothing and returns its default, so
    // one path serves both cases.
    TMemIniFile empty;
    const TMemIniFile &from = ini ? *ini : empty;
    const std::u16string_view section = FKind.IniSection;
    const std::int32_t count = from.ReadInteger(section, u"Auto open count", -1);
    const std::int32_t entry = AutoOpenCountEntry(count);
    // A negative entry means the count has no row of its own, and it is then shown as typed text.
    if (entry >= 0) {
        cbAutoOpenMaxCount->setCurrentIndex(entry);
    } else {
        cbAutoOpenMaxCount->setEditText(QString::number(count));
    }
    chkInitWithFile->setChecked(from.ReadBool(section, u"Init with file", false));
    edtInitFile->setText(ToQString(from.ReadString(section, u"Init file", u"")));
    chkStartOpen->setChecked(
        from.ReadBool(section, u"Start after opening", FKind.DeviceStartOpenDefault));
    // The kind's default is passed as text, so a missing key goes through the same parsing as a
    // stored one.
    const TDeviceLoadStart start = ParseDeviceLoadStart(from.ReadString(
        section, u"Start after load", DeviceLoadStartText(FKind.DeviceLoadStartDefault)));
    // The radio buttons share a parent, so checking one clears the others.
    StartAfterLoadingButtons[static_cast<std::size_t>(start)]->setChecked(true);
}

TDeviceLoadStart TDeviceLoadingFrame::CheckedLoadStart() const
{
    for (std::size_t i = 0; i < StartAfterLoadingButtons.size(); ++i) {
        if (StartAfterLoadingButtons[i]->isChecked()) {
            return static_cast<TDeviceLoadStart>(i);
        }
    }
    // Reached only when no button is checked, as before the first load.
    return FKind.DeviceLoadStartDefault;
}

void TDeviceLoadingFrame::DoSave(TMemIniFile *ini)
{
    if (!ini) {
        return;
    }
    const std::u16string_view section = FKind.IniSection;
    // Read from the text, not the row index, so that a typed number counts as well as a chosen
    // one.
    const std::int32_t count = AutoOpenCountOfText(FromQString(cbAutoOpenMaxCount->currentText()));
    ini->WriteInteger(section, u"Auto open count", count);
    // The limit holds from now on, not only from the next start.
    if (TDeviceOpenerLimited *opener = GetDeviceOpenerList().FirstLimited()) {
        // Limits has one place per device kind, so the other kinds keep theirs. With no limited
        // opener, the count goes only into the file.
        opener->Limits[static_cast<std::size_t>(FKind.DeviceKind)] = count;
    }
    ini->WriteBool(section, u"Init with file", chkInitWithFile->isChecked());
    // Written even when the box above is off, so the chosen file is still there when it is turned
    // on again.
    ini->WriteString(section, u"Init file", FromQString(edtInitFile->text()));
    ini->WriteBool(section, u"Start after opening", chkStartOpen->isChecked());
    ini->WriteString(section, u"Start after load", DeviceLoadStartText(CheckedLoadStart()));
}

void TDeviceLoadingFrame::btSelectFolderClick()
{
    TIFFOpenDialog dialog(this);
    const WideString text = FromQString(edtInitFile->text());
    // Cuts off the chunk path: "a.x?b" gives "a.x". Without a question mark, find returns npos and
    // substr keeps the whole text.
    const WideString fileName = text.substr(0, text.find(u'?'));
    if (!fileName.empty()) {
        dialog.selectFile(ToQString(fileName));
    }
    dialog.setNameFilter(ToQString(FileFilterToQtForm(FileFilterA)));
    dialog.setDefaultSuffix(UIText(JXID_SettingsExtension));
    dialog.IFFTree().SetTextSource(&TIFFInfo::TreeGetText);
    // The kind's chunk type sets what can be selected, so the rules have to be in place before the
    // dialog runs.
    dialog.IFFTree().Rules().AddSelectionFilter(kIFFRiffID, FKind.ChunkTypeID);
    dialog.IFFTree().Rules().AddShowFilters(FileDialogShownEntries());
    // The test for chosen nodes protects the call of front() below. On each of these exits the
    // edit field keeps its old text.
    if (!dialog.Execute() || dialog.IFFTree().IFFCount() == 0 || dialog.ChosenNodes.empty()) {
        return;
    }
    const TIFFTreeNode &node = *dialog.ChosenNodes.front();
    const AnsiString path = node.IFF->GetPath(node.Chunk);
    // File names are kept in full UTF-16; only the chunk path is 8-bit text.
    WideString chosen = dialog.FileName();
    // An empty path adds no question mark, so the text is then just the file name, which the cut
    // above also accepts.
    if (!path.empty()) {
        chosen += u"?" + AnsiToWide(path);
    }
    edtInitFile->setText(ToQString(chosen));
}

} // namespace kelvara

/*
 * Builds a window with two sheets over an I2C analyser: its log with an input-swap action, and a
 * table of addresses and names with a toolbar of its own. The table copies the analyser's name
 * list in the same order, so a table row number doubles as an index into that list. Adding,
 * editing, deleting and loading change the list first and then call the analyser's
 * AddressNamesChanged; saving sends no such notice. When the notice reaches the view class here,
 * it has the window refill the table.
 */
#include "protocols/decoders/ui/TI2CAnalyzerWindow.h"

#include "common/TextTable.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDropFiles.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxInterfaceItemAction.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::int32_t I2CWindowHelpContext = 679;
constexpr std::uint32_t TextAddressSheet = 0x10012E;
constexpr std::uint32_t TextAdd = 0x100043;
constexpr std::uint32_t TextEdit = 0x1000BC;
constexpr std::uint32_t TextDelete = 0x1000D2;
constexpr std::uint32_t TextOpen = 0x1000B6;
constexpr std::uint32_t TextAddCaption = 0x10012C;
constexpr std::uint32_t TextEditCaption = 0x100026;
constexpr std::uint32_t TextNameFiles = 0x1001EC;
constexpr std::uint32_t TextAddressColumn = 0x10012B;
constexpr std::uint32_t TextNameColumn = 0x10012D;
constexpr std::int32_t PictureAdd = 4;
constexpr std::int32_t PictureEdit = 10;
constexpr std::int32_t PictureDelete = 12;
constexpr std::int32_t PictureLoad = 13;
constexpr std::int32_t PictureSwapInputs = 17;
// Feeds the file filter, the default extension of both prompts and the test on dropped files, so a
// change here alters all of them together.
constexpr std::u16string_view NameFileExtension = u".ini";

// The bar separates the label from the pattern: a text of "Names" gives "Names (*.ini)|*.ini".
WideString NameFilesFilter()
{
    return UITexts.GetItem(TextNameFiles) + u" (*" + WideString(NameFileExtension) + u")|*"
           + WideString(NameFileExtension);
}

// The analyser's view of its window, which shows the address names as well.
class TI2CAnalyzerWindowView final
    : public TAnalyzerWindowView<TI2CAnalyzerView, TI2CAnalyzerWindow>
{
public:
    using TAnalyzerWindowView::TAnalyzerWindowView;

    void AddressNamesChanged() override
    {
        WithForm([](TI2CAnalyzerWindow &form) { form.ShowAddressNames(); });
    }
};

} // namespace

TI2CAnalyzerWindow::TI2CAnalyzerWindow(TSinkI2CAnalyzer &sink)
    : TAnalyzerForm(sink, I2CWindowHelpContext, "MI2C")
    , FSink(sink)
{
    // Created before BuildLogSheet because the pointer itself goes into the list of toolbar
    // entries passed there.
    FSwapInputs = TJxInterfaceItemAction::CreateFor<TJxActionAction>(
        this, sink.InterfaceItems().InterfaceItemOf("SwapInputs").Get());
    BuildLogSheet([this] { FSink.ClearLog(); }, {{FSwapInputs, PictureSwapInputs}});
    BuildAddressSheet();
    // Needs the table that BuildAddressSheet creates, and shows names the analyser already holds
    // when the window is made.
    ShowAddressNames();
    auto *drop = new TDropFiles(this);
    drop->OnDropFiles = [this](TDropFiles *, const std::vector<WideString> &files, std::int32_t,
                               std::int32_t) { FilesDropped(files); };
}

void TI2CAnalyzerWindow::BuildAddressSheet()
{
    auto *sheet = new QWidget(&Pages());
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FAdd = CreateAction(*this, UITexts.GetItem(TextAdd), {}, [this](TJXAction &) { AddAddress(); });
    FEdit = CreateAction(
        *this, UITexts.GetItem(TextEdit), {}, [this](TJXAction &) { EditAddress(); });
    FDelete = CreateAction(
        *this, UITexts.GetItem(TextDelete), {}, [this](TJXAction &) { DeleteAddress(); });
    FLoadNames = CreateAction(*this, UITexts.GetItem(TextOpen) + u"...", {}, [this](TJXAction &) {
        LoadAddressNamesDialog();
    });
    FSaveNames = CreateAction(
        *this, UITexts.GetItem(TextSave), {}, [this](TJXAction &) { SaveAddressNames(); });
    // The toolbar takes the action pointers, so every action listed here has to exist by now.
    FAddressToolBar = NewToolBar(sheet,
                                 {{FAdd, PictureAdd},
                                  {FEdit, PictureEdit},
                                  {FDelete, PictureDelete},
                                  {FLoadNames, PictureLoad},
                                  {FSaveNames, PictureSave},
                                  {&HelpAction(), PictureHelp}});
    FList = new QTableWidget(0, 2, sheet);
    FList->setHorizontalHeaderLabels({ToQString(UITexts.GetItem(TextAddressColumn)),
                                      ToQString(UITexts.GetItem(TextNameColumn))});
    FList->verticalHeader()->hide();
    FList->setShowGrid(true);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place, so a new name has to pass through EditAddress and the table
    // does not drift from the analyser's list.
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The clicked cell's position is ignored: the click has already made that row current, and
    // EditAddress reads the current row.
    connect(FList, &QTableWidget::cellDoubleClicked, this, [this](int, int) { EditAddress(); });
    layout->addWidget(FAddressToolBar);
    layout->addWidget(FList, 1);
    Pages().addTab(sheet, ToQString(UITexts.GetItem(TextAddressSheet)));
}

void TI2CAnalyzerWindow::ShowAddressNames()
{
    const std::vector<TI2CAddressName> &items = FSink.AddressNames().Items();
    // Read before the resize, since removing rows can move or clear the table's current cell.
    const int focused = FList->currentRow();
    FList->setRowCount(static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i);
        FList->setItem(row, 0, new QTableWidgetItem(ToQString(items[i].Address)));
        FList->setItem(row, 1, new QTableWidgetItem(ToQString(items[i].Name)));
    }
    // Focus is kept by row number. With row 2 focused, a refill to five entries selects row 2
    // again, while a refill to two entries fails this test and leaves the choice to the table.
    if (focused >= 0 && focused < FList->rowCount()) {
        FList->setCurrentCell(focused, 0);
    }
}

void TI2CAnalyzerWindow::AddAddress()
{
    TEditForm form;
    form.Caption = UITexts.GetItem(TextAddCaption);
    // The dialog is set to integers between the list's own address limits, but the text is still
    // handed to AddAddress, which can refuse it.
    form.ValidateType = TValidateType::vtInteger;
    form.Min = TI2CAddressNames::MinAddress;
    form.Max = TI2CAddressNames::MaxAddress;
    if (form.ShowModal() != mrOk) {
        return;
    }
    WideString message;
    const std::int32_t index = FSink.AddressNames().AddAddress(form.EditText, message);
    // A negative index means nothing was added. The reason is shown if there is one; otherwise the
    // method ends silently and no notice goes out.
    if (index < 0) {
        if (!message.empty()) {
            ShowMessageW(message);
        }
        return;
    }
    // The notice comes before the selection so that the table can be refilled with the new row
    // before the index is used as a row number.
    FSink.AddressNamesChanged();
    FList->setCurrentCell(index, 0);
}

void TI2CAnalyzerWindow::EditAddress()
{
    const int row = FList->currentRow();
    const std::vector<TI2CAddressName> &items = FSink.AddressNames().Items();
    // The current row is -1 when no cell is current, and the upper bound protects the indexing
    // below.
    if (row < 0 || static_cast<std::size_t>(row) >= items.size()) {
        return;
    }
    TEditForm form;
    form.Caption = UITexts.GetItem(TextEditCaption);
    // Only the name is offered for editing; the address of an entry stays as it is.
    form.EditText = items[static_cast<std::size_t>(row)].Name;
    if (form.ShowModal() != mrOk) {
        return;
    }
    FSink.AddressNames().SetName(row, form.EditText);
    FSink.AddressNamesChanged();
}

void TI2CAnalyzerWindow::DeleteAddress()
{
    // The entry goes without a question to the user; with no current row nothing happens.
    const int row = FList->currentRow();
    if (row < 0) {
        return;
    }
    FSink.AddressNames().Delete(row);
    FSink.AddressNamesChanged();
}

void TI2CAnalyzerWindow::LoadAddressNamesDialog()
{
    WideString fileName;
    if (PromptForFileNameW(fileName, NameFilesFilter(), WideString(NameFileExtension), {}, {}, false)) {
        LoadAddressNames(fileName);
    }
}

void TI2CAnalyzerWindow::SaveAddressNames()
{
    WideString fileName;
    if (!PromptForFileNameW(fileName, NameFilesFilter(), WideString(NameFileExtension), {}, {}, true)) {
        return;
    }
    // A failure to write is shown as a message and goes no further, so the window stays usable.
    try {
        FSink.AddressNames().SaveToFile(fileName);
    } catch (const Exception &e) {
        ShowMessageW(e.Message());
    }
}

void TI2CAnalyzerWindow::LoadAddressNames(const WideString &fileName)
{
    // Only a load that did not throw is announced; after a failure the message is shown and the
    // notice is skipped.
    try {
        FSink.AddressNames().LoadFromFile(fileName);
    } catch (const Exception &e) {
        ShowMessageW(e.Message());
        return;
    }
    FSink.AddressNamesChanged();
}

void TI2CAnalyzerWindow::FilesDropped(const std::vector<WideString> &files)
{
    for (const WideString &file : files) {
        // The length is tested first because the subtraction is unsigned and would wrap for a
        // shorter name, making substr throw. "bus.ini" has 7 characters, so substr(3) yields
        // ".ini" and matches; "bus.INI" does not.
        if (file.size() >= NameFileExtension.size()
            && std::u16string_view(file).substr(file.size() - NameFileExtension.size())
                   == NameFileExtension) {
            LoadAddressNames(file);
            // Ends the search even if the load reported an error, so one drop loads at most one
            // file.
            return;
        }
    }
}

std::unique_ptr<TI2CAnalyzerView> NewI2CAnalyzerWindow(TSinkI2CAnalyzer &sink)
{
    return std::make_unique<TI2CAnalyzerWindowView>(sink);
}

} // namespace kelvara

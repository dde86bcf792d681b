/*
 * Runs the window that edits a disk writer and keeps the two in step while it is open.
 * ShowDiskWriterForm attaches the writer, fills the format list, binds the check boxes, sets the
 * name and then runs the form modally. Changes made by the widgets go to the writer, whose change
 * event returns to DiskWriterChanged to refresh the examples and the format's option page. The
 * base name alone waits in its edit field until OK. After the run the current format is told the
 * result, and the destructor detaches the form from writer and panel.
 */
#include "files/ui/TDiskWriterForm.h"

#include "common/IUserPrompts.h"
#include "common/TextTable.h"
#include "files/DiskWriterExamples.h"
#include "files/TSinkDiskWriter.h"
#include "files/ui/TStreamFormatOptionWidget.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXCheckBoxActionLink.h"
#include "ui/base/TJxInterfaceItemAction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {

TDiskWriterFormRunner gRunner = nullptr;

QString Text(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
}

// Binds the box to an action made from the disk writer's item without a click.
void Bind(QCheckBox &box, QAction &action)
{
    // The box's signals stay blocked while the link is made, so a state it takes over from the
    // action is not passed on as a change by the user. The block ends with this function.
    const QSignalBlocker blocker(box);
    new TJXCheckBoxActionLink(box, action);
}

} // namespace

TDiskWriterForm::TDiskWriterForm(QWidget *parent)
    : QDialog(parent)
{
    FormCreate();
}

TDiskWriterForm::~TDiskWriterForm()
{
    // The writer's event points to this form. Left in place, the next change of the writer would
    // call a destroyed object.
    if (FDiskWriter != nullptr) {
        FDiskWriter->FOnChange = {};
    }
    // A Qt parent deletes its children, so the panel has to leave the tab page before the base
    // class destructor runs. The QPointer is null when the panel has already been freed.
    if (FOptionWidget != nullptr) {
        // The panel belongs to the format.
        FOptionWidget->setParent(nullptr);
    }
}

// Runs from the constructor, before a writer is attached. The slots connected here can therefore
// meet a null FDiskWriter, and each path that uses it tests for that.
void TDiskWriterForm::FormCreate()
{
    setWindowTitle(Text(0x1001D6));
    setSizeGripEnabled(true);
    resize(472, 364);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    pnlMain = new QWidget(this);
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(6, 6, 6, 6);
    pcOptions = new QTabWidget(pnlMain);
    mainLayout->addWidget(pcOptions);
    layout->addWidget(pnlMain, 1);

    tsMain = new QWidget(pcOptions);
    auto *page = new QVBoxLayout(tsMain);
    // The page's widgets top down.
    const auto add = [page](auto *widget) {
        page->addWidget(widget);
        return widget;
    };
    lblFileStart = add(new QLabel(Text(0x1001AF) + ":", tsMain));
    auto *nameRow = new QHBoxLayout;
    edtFileName = new QLineEdit(tsMain);
    btSelectFile = new QToolButton(tsMain);
    btSelectFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btSelectFile->setFixedSize(23, 23);
    nameRow->addWidget(edtFileName, 1);
    nameRow->addWidget(btSelectFile);
    page->addLayout(nameRow);
    chkSerialNumber = add(new QCheckBox(tsMain));
    chkDateTime = add(new QCheckBox(tsMain));
    lblExample = add(new QLabel(tsMain));
    lblExample2 = add(new QLabel(tsMain));
    lblFormat = add(new QLabel(Text(0x10022A) + ":", tsMain));
    cbFormat = add(new QComboBox(tsMain));
    chkAllSources = add(new QCheckBox(tsMain));
    chkAllStreams = add(new QCheckBox(tsMain));
    page->addStretch(1);
    pcOptions->addTab(tsMain, Text(0x1001ED));
    tsExtra = new QWidget(pcOptions);
    // The new layout installs itself on the page; DiskWriterChanged reaches it through
    // tsExtra->layout().
    new QVBoxLayout(tsExtra);
    pcOptions->addTab(tsExtra, QString());
    pcOptions->setCurrentWidget(tsMain);

    pnlBottom = new QWidget(this);
    pnlBottom->setFixedHeight(37);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    btOK = new QPushButton(Text(0x10001C), pnlBottom);
    btOK->setDefault(true);
    btCancel = new QPushButton(Text(0x10001D), pnlBottom);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    layout->addWidget(pnlBottom);

    // Each call puts its second widget behind its first, so the chain has to be built from front
    // to back.
    setTabOrder(edtFileName, chkSerialNumber);
    setTabOrder(chkSerialNumber, chkDateTime);
    setTabOrder(chkDateTime, cbFormat);
    setTabOrder(cbFormat, chkAllSources);
    setTabOrder(chkAllSources, chkAllStreams);

    // textChanged also fires for setText, so a name set by the code refreshes the examples just as
    // typing does.
    connect(edtFileName, &QLineEdit::textChanged, this, [this] { edtFileNameChange(); });
    connect(btSelectFile, &QToolButton::clicked, this, [this] { btSelectFileClick(); });
    // activated fires only for a choice by the user. Filling the list and setting its first index
    // in ShowDiskWriterForm thus do not write a format back to the writer.
    connect(cbFormat, &QComboBox::activated, this, [this] { cbFormatChange(); });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDiskWriterForm::AttachDiskWriter(TSinkDiskWriter *diskWriter)
{
    FDiskWriter = diskWriter;
    FDiskWriter->FOnChange = TNotifyEvent(this, &TDiskWriterForm::DiskWriterChanged);
    // The event reports later changes only, so the present state is shown by a direct call. The
    // sender is not used.
    DiskWriterChanged(nullptr);
}

QString TDiskWriterForm::EditedBaseFileName() const
{
    // Typed text passes through the same function as a name picked with the file button, so both
    // ways end in the same form of name.
    return ToQString(BaseFileNameWithoutExtension(FromQString(edtFileName->text())));
}

void TDiskWriterForm::DiskWriterChanged(TObject * /*sender*/)
{
    // Comes before the early return below, so the examples are refreshed even when the writer has
    // no format.
    UpdateExamples();
    TCustomStreamFormat *format = FDiskWriter != nullptr ? FDiskWriter->StreamFormat() : nullptr;
    const int extra = pcOptions->indexOf(tsExtra);
    if (format == nullptr) {
        // The page is hidden and not removed, so indexOf still finds it when a later format brings
        // a panel.
        pcOptions->setTabVisible(extra, false);
        return;
    }
    pcOptions->setTabText(extra, ToQString(format->Format()));
    // A format without a frame, or with a frame of another type, gives null here, and the page is
    // then hidden at the end.
    auto *frame = dynamic_cast<TStreamFormatOptionWidget *>(format->OptionFrame());
    QWidget *widget = frame != nullptr ? frame->Widget() : nullptr;
    // A panel already shown keeps what the user chose on it: the writer changes while the
    // window is open (a box, the name taken by OK), and showing the stored options again
    // would drop the choices before OK hands them to the format.
    if (FOptionWidget != widget) {
        // The panel of the previous format is only detached, since deleting it is not the form's
        // business.
        if (FOptionWidget != nullptr) {
            FOptionWidget->setParent(nullptr);
        }
        FOptionWidget = widget;
        if (widget != nullptr) {
            // Adding the panel to the layout makes the page its parent. The format then puts its
            // options on it, once for each newly shown panel.
            tsExtra->layout()->addWidget(widget);
            format->InitializeOptionsFrame();
        }
    }
    pcOptions->setTabVisible(extra, widget != nullptr);
}

void TDiskWriterForm::UpdateExamples()
{
    if (FDiskWriter == nullptr) {
        return;
    }
    // Uses the text in the edit field and not the writer's stored name, so the examples follow the
    // typing before OK.
    const TDiskWriterExamples examples = DiskWriterExamples(*FDiskWriter, FromQString(edtFileName->text()));
    lblExample->setText(ToQString(examples.First));
    lblExample2->setText(ToQString(examples.Second));
}

void TDiskWriterForm::edtFileNameChange()
{
    UpdateExamples();
}

void TDiskWriterForm::btSelectFileClick()
{
    WideString name = FromQString(edtFileName->text());
    const WideString extension =
        FDiskWriter != nullptr && FDiskWriter->StreamFormat() != nullptr ? FDiskWriter->StreamFormat()->Extension()
                                                                         : WideString();
    // name goes in as the current text and comes back as the file picked. When the prompt is
    // declined, the edit field keeps its text.
    if (PromptForFileNameW(name, u"", extension, u"", u"", true)) {
        edtFileName->setText(ToQString(BaseFileNameWithoutExtension(name)));
    }
}

void TDiskWriterForm::cbFormatChange()
{
    if (FDiskWriter != nullptr) {
        // Nothing is refreshed here: the option page follows when the writer reports the change to
        // DiskWriterChanged.
        FDiskWriter->SetFormatIndex(cbFormat->currentIndex());
    }
}

void TDiskWriterForm::btOKClick()
{
    const WideString name = FromQString(EditedBaseFileName());
    // The reduced name is tested and not the raw text, so input of which nothing remains is
    // refused as well. The window stays open.
    if (name.empty()) {
        PromptMessage(UITexts.GetItem(0x100222), TPromptType::ptError, TPromptButtons::pbOK, 0);
        return;
    }
    // A name the writer refuses also leaves the window open, so that it can be corrected; accept
    // is reached only after both tests.
    if (FDiskWriter != nullptr && !FDiskWriter->SetBaseFileNameCheck(name, true)) {
        return;
    }
    accept();
}

bool ShowDiskWriterForm(TSinkDiskWriter &diskWriter)
{
    TDiskWriterForm form;
    form.AttachDiskWriter(&diskWriter);
    form.setWindowTitle(ToQString(diskWriter.GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}) + u" : "
                                  + UITexts.GetItem(0x10015B)));
    // Entries are added in the writer's own order, because the list index is used directly as the
    // writer's format index, here and in cbFormatChange.
    for (const TStreamFormatClass &format : diskWriter.StreamFormats()) {
        form.cbFormat->addItem(ToQString(format.Format()));
    }
    form.cbFormat->setCurrentIndex(diskWriter.GetFormatIndex());

    auto &items = diskWriter.InterfaceItems();
    // This box and the next work on the same item, FileNameOptions; the last argument, 1 or 2,
    // tells which of its values the box switches.
    Bind(*form.chkSerialNumber, *TJxPropertyValueAction::CreateForValue<TJxPropertyActionSetItem>(
                                    &form, items.InterfaceItemOf("FileNameOptions").Get(), 1));
    Bind(*form.chkDateTime, *TJxPropertyValueAction::CreateForValue<TJxPropertyActionSetItem>(
                                &form, items.InterfaceItemOf("FileNameOptions").Get(), 2));
    Bind(*form.chkAllSources, *TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(
                                  &form, items.InterfaceItemOf("AllSourcesInOne").Get()));
    Bind(*form.chkAllStreams, *TJxInterfaceItemAction::CreateFor<TJxPropertyActionBoolean>(
                                  &form, items.InterfaceItemOf("AllChunksInOne").Get()));
    // Attaching the writer built the examples from an empty edit field. Setting the name now fires
    // textChanged and builds them again with the stored name.
    form.edtFileName->setText(ToQString(diskWriter.GetBaseFileName()));

    // Modal through the program's presenter, as every other modal window.
    const int result =
        gRunner != nullptr ? gRunner(form) : static_cast<int>(ModalWindows().ShowModal(form));
    // The format is asked for only after the run, because the user may have changed it in the
    // window. It is called after a cancel too, with false.
    if (TCustomStreamFormat *format = diskWriter.StreamFormat()) {
        format->FinalizeOptionsFrame(result == QDialog::Accepted);
    }
    return result == QDialog::Accepted;
}

void SetDiskWriterFormRunner(TDiskWriterFormRunner runner) noexcept
{
    gRunner = runner;
}

void RegisterDiskWriterForm()
{
    SetDiskWriterControlWindow(&ShowDiskWriterForm);
}

} // namespace kelvara

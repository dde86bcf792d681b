/*
 * Builds the program's dialogs as Qt widgets over request structures and form objects that hold
 * the data. The constructors fill the widgets from that data, and the ways back differ. The
 * message box is asked through Result and Checked, the edit and selection views pass input to
 * their form or model while they are open, and the check list and the text editor copy theirs back
 * in WriteBack. The last two share the button panel of TOKCancelView.
 */
#include "ui/base/DialogViews.h"

#include "common/RectRoutines.h"
#include "common/TextTable.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TEditFormMultiKnd.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectSelectFrm.h"
#include "ui/base/TWideStringSelect.h"
#include "ui/base/UserCommands.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// OK and Cancel centred in a row below the dialog's content.
QPushButton *AddButtonRow(QDialog &dialog, QVBoxLayout &layout)
{
    // The row needs no parent, as the dialog's layout takes ownership of it in addLayout.
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(UIText(JXID_OK), &dialog);
    auto *cancel = new QPushButton(UIText(JXID_Cancel), &dialog);
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    layout.addLayout(row);
    // Only Cancel is wired here. The caller connects the returned OK button itself, because an
    // edit form may refuse to close while the selection views simply accept.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return ok;
}

// mtCustom, like a value outside the enumeration, gives a box without an icon.
QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Qt's standard button for each of ours, in the order of their bits; "All" has none.
constexpr QMessageBox::StandardButton QtButtons[] = {
    QMessageBox::Yes,
    QMessageBox::No,
    QMessageBox::Ok,
    QMessageBox::Cancel,
    QMessageBox::Abort,
    QMessageBox::Retry,
    QMessageBox::Ignore,
    QMessageBox::NoButton,
    QMessageBox::NoToAll,
    QMessageBox::YesToAll,
    QMessageBox::Help,
    QMessageBox::Close,
};

constexpr std::uint32_t JXID_All = 0x100286;
constexpr std::uint32_t JXID_ProgramName = 0x100002;

// The caption of a box without one of its own: the program's name, also before the texts
// are loaded (Qt's own default would be the executable's file name).
QString ProgramName()
{
    const QString name = UIText(JXID_ProgramName);
    return name.isEmpty() ? QStringLiteral("Kelvara") : name;
}

// Centres a window on its screen; for a dialog, once Qt has placed it over its parent.
void CentreOnScreen(QWidget &window)
{
    if (const QScreen *screen = window.screen()) {
        // The rectangle's centre is half the window's size: a 400 by 200 window has its corner
        // placed 199 pixels left of and 99 above the centre of the free screen area.
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

} // namespace

TMessageBoxView::TMessageBoxView(const TMessageBoxRequest &request, QWidget *parent)
    : QMessageBox(parent)
    , FCentreOnScreen(request.X < 0 && request.Y < 0)
{
    setIcon(IconOf(request.DlgType));
    setText(ToQString(request.Text));
    setWindowTitle(request.Caption.empty() ? ProgramName() : ToQString(request.Caption));
    // The bound, the enumeration and QtButtons must agree: bit 7 is mbAll and also the NoButton
    // entry. A new button kind has to be added to all three in the same position.
    for (unsigned bit = 0; bit < 12; ++bit) {
        const auto button = static_cast<TMsgDlgBtn>(bit);
        if (!request.Buttons.Contains(button)) {
            continue;
        }
        // Since the table has no standard button for mbAll, it is added as a custom button with a
        // text of its own; the others bring Qt's wording along.
        QAbstractButton *added = button == TMsgDlgBtn::mbAll
                                     ? addButton(UIText(JXID_All), QMessageBox::AcceptRole)
                                     : addButton(QtButtons[bit]);
        // The search does not stop at the first match, so if a button is listed twice the last
        // caption wins.
        for (const auto &[captioned, caption] : request.ButtonCaptions) {
            if (captioned == button) {
                added->setText(ToQString(caption));
            }
        }
        // Keyed by the button object, because clickedButton returns a pointer and the custom "All"
        // button has no standard value to look up.
        FResults[added] = ModalResultOfButton(button);
    }
    if (request.HasCheckBox) {
        auto *box = new QCheckBox(ToQString(request.CheckBoxCaption), this);
        box->setChecked(request.Checked);
        setCheckBox(box);
    }
    // One coordinate may be given alone: X 100 with Y -1 moves the box to 100 across and leaves
    // its vertical position as it is. Such a box is not centred later.
    if (request.X >= 0 || request.Y >= 0) {
        move(request.X >= 0 ? request.X : x(), request.Y >= 0 ? request.Y : y());
    }
}

TModalResult TMessageBoxView::Result() const
{
    // Before any click clickedButton is null; that, like any button not in the map, counts as
    // Cancel.
    const auto found = FResults.find(clickedButton());
    return found != FResults.end() ? found->second : mrCancel;
}

bool TMessageBoxView::Checked() const
{
    return checkBox() && checkBox()->isChecked();
}

void TMessageBoxView::showEvent(QShowEvent *event)
{
    // The box has its final size only now.
    QMessageBox::showEvent(event);
    if (FCentreOnScreen) {
        CentreOnScreen(*this);
    }
}

// The form's dynamic type decides the layout. Each cast gives null when the form is not of that
// kind, and the other methods test these pointers instead of the type. They point into the form,
// so it must outlive the view.
TEditFormView::TEditFormView(TEditForm &form, QWidget *parent)
    : QDialog(parent)
    , FForm(form)
    , FDbl(dynamic_cast<TEditFormDbl *>(&form))
    , FDblChk(dynamic_cast<TEditFormDblChk *>(&form))
    , FMulti(dynamic_cast<TEditFormMultiKnd *>(&form))
    , FEdit(new QLineEdit(this))
{
    SetUIFontFamily(*this, UIFontName);
    setWindowTitle(ToQString(form.Caption));
    setMinimumWidth(170);
    auto *layout = new QVBoxLayout(this);
    if (FMulti) {
        for (std::int32_t i = 0; i < FMulti->KindCount(); ++i) {
            auto *radio = new QRadioButton(ToQString(FMulti->KindCaption(i)), this);
            // Qt sends clicked for the user's clicks but not for setChecked, so ShowTexts can set
            // the radio buttons without starting another change of kind.
            connect(radio, &QRadioButton::clicked, this, [this, i] { KindClicked(i); });
            layout->addWidget(radio);
            FKindRadios.push_back(radio);
        }
    }
    if (FDbl) {
        auto *edits = new QFormLayout;
        FEdit2 = new QLineEdit(this);
        edits->addRow(ToQString(FDbl->GetLabelText(0)), FEdit);
        edits->addRow(ToQString(FDbl->GetLabelText(1)), FEdit2);
        layout->addLayout(edits);
    } else {
        layout->addWidget(FEdit);
    }
    if (FDblChk) {
        FCheckBox = new QCheckBox(ToQString(FDblChk->CheckBoxCaption), this);
        FCheckBox->setChecked(FDblChk->Checked);
        layout->addWidget(FCheckBox);
    }
    // Any character other than 0 turns masking on; Qt draws its own mask sign, not the character
    // given.
    if (form.PasswordChar != 0) {
        FEdit->setEchoMode(QLineEdit::Password);
    }
    if (FDbl && FDbl->PasswordChar2 != 0) {
        FEdit2->setEchoMode(QLineEdit::Password);
    }
    FOK = AddButtonRow(*this, *layout);
    connect(FOK, &QPushButton::clicked, this, [this] { RunUserCommand([this] { OKClicked(); }); });
    ShowTexts();
    FEdit->setFocus();
    // Taken after all the rows are in the layout, because the size hint counts only what has been
    // added. From here on only the width can vary.
    setFixedHeight(sizeHint().height());
    // Window managers draw the title in bold beside their buttons; the title must not be cut.
    QFont titleFont = font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle());
    const QScreen *screen = this->screen();
    // Without a screen the width rule is given 0 as the available width. The minimum of 170 set
    // above bounds the result in either case.
    resize(EditFormWidth(titleWidth, screen ? screen->availableGeometry().width() : 0), height());
}

// Copies the form's state into the widgets. It runs again after a change of kind and after an
// accepted OK, so that texts the form has altered are seen.
void TEditFormView::ShowTexts()
{
    FEdit->setText(ToQString(FForm.EditText));
    if (FEdit2) {
        FEdit2->setText(ToQString(FDbl->EditText2));
    }
    if (FMulti) {
        for (std::size_t i = 0; i < FKindRadios.size(); ++i) {
            // Radio buttons under one parent exclude each other: Qt ignores unchecking the checked
            // one, and it goes off when the current kind's button is checked.
            FKindRadios[i]->setChecked(static_cast<std::int32_t>(i) == FMulti->CurrentKind());
        }
    }
}

// Stores the input first, since the form's OKClicked gets no arguments. If the form answers false,
// the dialog stays open with the typed text, and the form keeps the values stored here.
void TEditFormView::OKClicked()
{
    FForm.EditText = FromQString(FEdit->text());
    if (FEdit2) {
        FDbl->EditText2 = FromQString(FEdit2->text());
    }
    if (FCheckBox) {
        FDblChk->Checked = FCheckBox->isChecked();
    }
    if (FForm.OKClicked()) {
        ShowTexts();
        accept();
    }
}

void TEditFormView::KindClicked(int index)
{
    RunUserCommand([this, index] {
        // Saved before the switch, or SetCurrentKind would work with the text the form held
        // earlier instead of what the user has typed since.
        FForm.EditText = FromQString(FEdit->text());
        FMulti->SetCurrentKind(index);
        ShowTexts();
    });
}

TWideStringSelectView::TWideStringSelectView(TWideStringSelect &select, QWidget *parent)
    : QDialog(parent)
    , FSelect(select)
    , FList(new TJXNoHScrollListView(this))
{
    SetUIFontFamily(*this, select.FontName());
    setWindowTitle(ToQString(select.Caption()));
    resize(select.Width(), select.Height());
    setMinimumSize(select.Width(), select.Height());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FList);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers;
    for (const WideString &column : select.Columns()) {
        headers << ToQString(column);
    }
    FList->setColumnCount(static_cast<int>(headers.size()));
    FList->setHeaderLabels(headers);
    // Rows are made in the order of the entries, so a row's index is also its entry's index. The
    // initial selection and the call of Select depend on this.
    for (std::size_t k = 0; k < select.Entries().size(); ++k) {
        const TWideStringSelect::TEntry &entry = select.Entries()[k];
        auto *item = new QTreeWidgetItem(FList);
        const bool marked = select.IsPreselected(static_cast<std::int32_t>(k));
        // Four blanks before the caption set off a preselected entry; this is separate from the
        // selected row.
        item->setText(0, (marked ? QStringLiteral("    ") : QString()) + ToQString(entry.Caption));
        for (std::size_t c = 0; c < entry.Texts.size(); ++c) {
            // Column 0 belongs to the caption, so Texts[0] goes into column 1, Texts[1] into
            // column 2 and so on.
            item->setText(static_cast<int>(c + 1), ToQString(entry.Texts[c]));
        }
    }
    for (int c = 0; c < FList->columnCount(); ++c) {
        FList->resizeColumnToContents(c);
    }
    FOK = AddButtonRow(*this, *layout);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    // Done before the selection signal is connected, so showing the initial choice does not call
    // Select. OK therefore gets its first state explicitly below.
    if (select.Selected() >= 0) {
        FList->setCurrentItem(FList->topLevelItem(select.Selected()));
    }
    FOK->setEnabled(select.OKEnabled());
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> items = FList->selectedItems();
        // An empty selection is passed on as -1, and the model then decides anew whether OK may be
        // pressed.
        FSelect.Select(items.isEmpty() ? -1 : FList->indexOfTopLevelItem(items.first()));
        FOK->setEnabled(FSelect.OKEnabled());
    });
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (FSelect.DoubleClickCloses()) {
            accept();
        }
    });
}

void TWideStringSelectView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

TObjectSelectView::TObjectSelectView(TObjectSelectFrm &form, QWidget *parent)
    : QDialog(parent)
    , FForm(form)
    , FList(new TJXNoHScrollListView(this))
{
    setWindowFlag(Qt::Tool);
    SetUIFontFamily(*this, UIFontName);
    setWindowTitle(ToQString(form.Caption));
    resize(383, 214);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FList);
    FList->setHeaderHidden(true);
    FList->setColumnCount(1);
    FList->setIconSize(QSize(16, 16));
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const TObjectSelectFrm::TRow &row : form.ListView()) {
        auto *item = new QTreeWidgetItem(FList);
        item->setText(0, ToQString(row.Caption));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        item->setIcon(0, GlobalImageIcon(row.ImageIndex, 16));
    }
    // Connected only after the rows are filled: itemChanged also reports changes of text, icon and
    // check state made by code, and each of those would write into the form.
    connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        FForm.SetChecked(FList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    QPushButton *ok = AddButtonRow(*this, *layout);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Lets the form drop a row from the open view; the destructor takes the handler back.
    form.OnRowRemoved = TNotifyIndex(this, &TObjectSelectView::RowRemoved);
}

// The form can live longer than the view, and a handler left in place would call a destroyed
// object.
TObjectSelectView::~TObjectSelectView()
{
    FForm.OnRowRemoved = {};
}

void TObjectSelectView::RowRemoved(TObject *, std::int32_t index)
{
    // takeTopLevelItem gives up ownership, so the item is deleted here. For an index outside the
    // list it returns null, and the delete does nothing. Removing row 1 makes the old row 2 the
    // new row 1, which is the index later check changes report.
    delete FList->takeTopLevelItem(index);
}

namespace {

// Two buttons 8 pixels apart around the panel's centre, centred vertically.
class TCentredButtonPanel : public QWidget
{
public:
    // gap is measured from the middle to each button, so 4 leaves 8 pixels between them and 2
    // leaves 4.
    explicit TCentredButtonPanel(QWidget *parent, int gap = 4)
        : QWidget(parent)
        , FGap(gap)
    {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Children come in the order of their creation, so the button made first stands on the
        // left. With any number other than two, nothing is moved.
        const QList<QPushButton *> buttons = findChildren<QPushButton *>();
        if (buttons.size() != 2) {
            return;
        }
        const int centre = width() / 2;
        for (QPushButton *button : buttons) {
            button->resize(button->sizeHint());
        }
        // In a panel 300 wide with a gap of 4 and a first button 80 wide, the middle is 150: the
        // first button starts at 66 and ends at 146, and the second starts at 154.
        buttons[0]->move(centre - FGap - buttons[0]->width(),
                         (height() - buttons[0]->height()) / 2);
        buttons[1]->move(centre + FGap, (height() - buttons[1]->height()) / 2);
    }

private:
    int FGap;
};

} // namespace

// Installs the dialog's layout, so it is called once, when the content widget exists. OK is
// created before Cancel, which places it on the left. It merely accepts the dialog; the request
// stays as it was until WriteBack.
void TOKCancelView::StackAboveButtonPanel(QWidget &content, int buttonGap)
{
    constexpr int PanelHeight = 40;
    auto *panel = new TCentredButtonPanel(this, buttonGap);
    FOK = new QPushButton(UIText(JXID_OK), panel);
    FCancel = new QPushButton(UIText(JXID_Cancel), panel);
    panel->setFixedHeight(PanelHeight);
    FOK->setDefault(true);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    // Without margins the panel is as wide as the dialog, so the middle it computes is the
    // dialog's middle too.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&content);
    layout->addWidget(panel);
}

TCheckListView::TCheckListView(TCheckListRequest &request, QWidget *parent)
    : TOKCancelView(parent)
    , FRequest(request)
    , FList(new TJXNoHScrollListView(this))
{
    constexpr int DialogHeight = 280;
    if (request.Sizeable) {
        setWindowFlag(Qt::Tool);
    } else {
        setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    }
    SetUIFontFamily(*this, UIFontName);
    setWindowTitle(ToQString(request.Caption));
    FList->setColumnCount(1);
    FList->setHeaderLabels({ToQString(request.ColumnCaption)});
    FList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FList->setIconSize(QSize(16, 16));
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This list lives only as long as the constructor; every item gets a pixmap of its own made
    // from the image.
    TPNGImageList pictures;
    if (request.Pictures != nullptr) {
        pictures.SetSize(16, 16);
        pictures.SetListID(*request.Pictures);
    }
    for (const TCheckListRequest::TEntry &entry : request.Entries) {
        auto *item = new QTreeWidgetItem(FList);
        item->setText(0, ToQString(entry.Caption));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.Checked ? Qt::Checked : Qt::Unchecked);
        // The default index of -1 means no picture, and an index past the end is treated the same
        // way.
        if (entry.ImageIndex >= 0 && entry.ImageIndex < pictures.Count()) {
            item->setIcon(0, QIcon(QPixmap::fromImage(pictures.Image(entry.ImageIndex))));
        }
    }
    StackAboveButtonPanel(*FList, /*buttonGap=*/4);
    int height = DialogHeight;
    if (request.Sizeable) {
        // The fixed height is the lower limit: 11 entries would need 276 pixels and still get 280,
        // while 12 get 292.
        height = std::max(height, 16 * static_cast<int>(request.Entries.size()) + 100);
    }
    resize(sizeHint().width(), height);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Matches rows to entries by position, so Entries must keep its length and order while the dialog
// is open.
void TCheckListView::WriteBack()
{
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        FRequest.Entries[static_cast<std::size_t>(i)].Checked =
            FList->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
}

TTextEditView::TTextEditView(TTextEditRequest &request, QWidget *parent)
    : TOKCancelView(parent)
    , FRequest(request)
    , FMemo(new QPlainTextEdit(this))
{
    SetUIFontFamily(*this, UIFontName);
    setWindowTitle(ToQString(request.Caption));
    FMemo->setPlainText(ToQString(request.Text));
    StackAboveButtonPanel(*FMemo, /*buttonGap=*/2);
    resize(sizeHint());
    // The size must be settled before this line, because the right and bottom edges are the corner
    // plus width and height: X 100 and width 300 give 400. The call then shifts the rectangle in
    // place, and only its corner is used.
    TRect r{request.X, request.Y, request.X + width(), request.Y + height()};
    EnsureRectOnDesktop(r);
    move(r.Left, r.Top);
}

void TTextEditView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // With everything selected and the memo focused, the first key typed replaces the whole text.
    FMemo->selectAll();
    FMemo->setFocus();
}

// Until this call the request still holds the text the editor was opened with.
void TTextEditView::WriteBack()
{
    FRequest.Text = FromQString(FMemo->toPlainText());
}

} // namespace kelvara

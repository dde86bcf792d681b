/*
 * Shows a data grid frame as a Qt table with a toolbar, a column popup and a mode box, and serves
 * the frame's requests for file names and the clipboard. User actions are passed to FGrid, whose
 * notifications come back through the observer methods and update model, header, popup and mode
 * box. Texts stay in the frame and are fetched when Qt asks for them, but the model keeps its own
 * row and column counts, so changes in size must be notified. The view registers itself at the end
 * of its constructor and withdraws first in its destructor; the frame has to outlive it.
 */
#include "protocols/elements/ui/TDataGridView.h"

#include "common/TextTable.h"
#include "protocols/elements/DataGridExport.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/ActionImages.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

// The Text values are keys for UITexts, the Picture values indices into the toolbar's image list.
constexpr std::uint32_t TextReset = 0x100184;
constexpr std::uint32_t TextClear = 0x1000D7;
constexpr std::uint32_t TextAutoSizeColumns = 0x1002CA;
constexpr std::uint32_t TextAutoScroll = 0x1001EF;
constexpr std::int32_t PictureReset = 14;
constexpr std::int32_t PictureClear = 6;
constexpr std::int32_t PictureAutoSizeColumns = 8;
constexpr std::int32_t PictureAutoScroll = 5;
constexpr std::uint32_t TextExportData = 0x1001C9;
constexpr std::uint32_t TextCopyToClipboard = 0x1001B4;
constexpr std::int32_t PictureExportData = 16;
constexpr std::int32_t PictureCopyToClipboard = 9;
// The pictures of dgmNoCommon, dgmCommonColumns and dgmCommonRows.
constexpr std::array<std::int32_t, 3> ModePictures{3, 1, 2};

QString ToQString(const WideString &text)
{
    return QString::fromStdU16String(text);
}

// Left is also the fallback for a value outside the enumeration, since the switch has no default.
Qt::Alignment ToQtAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::taCenter:
        return Qt::AlignCenter;
    case TAlignment::taLeftJustify:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Sorts on left clicks only and opens the column popup on right clicks; the row column
// cannot be dragged.
class TDataGridHeader final : public QHeaderView
{
public:
    TDataGridHeader(TDataGridFrame &grid, QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
        , FGrid(grid)
    {}

    // Receives the global position of the click, ready for showing a menu there. While it is
    // empty, right clicks do nothing.
    std::function<void(const QPoint &)> OnPopup;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base class never sees this press, so a right click can neither sort nor begin a drag
        // or a resize.
        if (event->button() == Qt::RightButton) {
            if (OnPopup) {
                OnPopup(event->globalPosition().toPoint());
            }
            return;
        }
        if (event->button() != Qt::LeftButton) {
            return;
        }
        // Movability belongs to the header as a whole, so it is set anew for the pressed column
        // before the base class decides whether a drag may begin. Outside the columns the index is
        // -1, and the range tests keep it from reaching Column.
        const std::int32_t column = logicalIndexAt(event->position().toPoint());
        setSectionsMovable(column < 0 || column >= FGrid.ColumnCount()
                           || FGrid.Column(column).Draggable);
        QHeaderView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Matches mousePressEvent: a release is passed on only for the button whose press was.
        if (event->button() == Qt::LeftButton) {
            QHeaderView::mouseReleaseEvent(event);
        }
    }

private:
    TDataGridFrame &FGrid;
};

// Paints the cells of the first column as raised header buttons, their text bold in
// selected rows.
class TFirstColumnDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The delegate must be created with the table as its parent, because that is where the
        // grid setting and the style come from. With another parent the application's style is
        // used and no grid line is covered.
        const auto *view = qobject_cast<const QTableView *>(parent());
        QStyleOptionHeader header;
        header.rect = option.rect;
        // One pixel more to the right and below covers the grid lines, so that the buttons touch
        // each other.
        if (view && view->showGrid()) {
            header.rect.adjust(0, 0, 1, 1);
        }
        header.state = QStyle::State_Raised | QStyle::State_Enabled;
        header.palette = option.palette;
        QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_HeaderSection, &header, painter, view);
        QFont font = option.font;
        font.setBold((option.state & QStyle::State_Selected) != 0);
        painter->save();
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::ButtonText));
        // The model delivers the alignment as an int; centring applies only when it gives none.
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        painter->drawText(option.rect.adjusted(2, 0, -2, 0),
                          alignment.isValid() ? alignment.toInt() : int(Qt::AlignCenter),
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

// The table, with the width its cells ask for.
class TDataGridTable final : public QTableView
{
public:
    using QTableView::QTableView;

    // QTableView declares sizeHintForColumn protected, so the view needs this way in to measure a
    // column.
    std::int32_t ContentWidth(std::int32_t column) const { return sizeHintForColumn(column); }
};

// The table's view of the grid: asks for texts when cells are shown and keeps its own row
// and column counts, which follow the grid's notifications.
class TDataGridTableModel final : public QAbstractTableModel
{
public:
    TDataGridTableModel(TDataGridFrame &grid, QObject *parent)
        : QAbstractTableModel(parent)
        , FGrid(grid)
        , FRows(grid.RowCount())
        , FColumns(grid.ColumnCount())
    {}

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : FColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Tested against the frame's count because the frame is what gets indexed below; FColumns
        // follows only once the notification has arrived.
        if (!index.isValid() || index.column() >= FGrid.ColumnCount()) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            return ToQString(FGrid.GetCellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return int(ToQtAlignment(FGrid.Column(index.column()).Alignment));
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= FGrid.ColumnCount()) {
            return {};
        }
        const TDataGridColumn &column = FGrid.Column(section);
        switch (role) {
        case Qt::DisplayRole:
            return ToQString(column.Caption);
        case Qt::ToolTipRole:
            // An invalid value makes Qt show no tool tip at all.
            return column.Hint.empty() ? QVariant() : QVariant(ToQString(column.Hint));
        case Qt::TextAlignmentRole:
            // Captions stay left-aligned whatever the alignment of the column's cells.
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    void RowsAppended(std::int32_t first, std::int32_t count)
    {
        // Qt takes an inclusive range: 5 rows from row 10 are 10 to 14. The count must be at least
        // 1, and the frame must already hold the new rows, since FRows is read from it between the
        // two calls.
        beginInsertRows({}, first, first + count - 1);
        FRows = FGrid.RowCount();
        endInsertRows();
    }
    void ColumnsAppended(std::int32_t first, std::int32_t count)
    {
        beginInsertColumns({}, first, first + count - 1);
        FColumns = FGrid.ColumnCount();
        endInsertColumns();
    }
    // Removals rather than a reset, so that the header keeps its columns' widths, order
    // and visibility when only the rows go.
    void RowsRemoved()
    {
        if (FRows > 0) {
            beginRemoveRows({}, 0, FRows - 1);
            FRows = 0;
            endRemoveRows();
        }
    }
    void ColumnsRemoved()
    {
        // Rows go first, so the columns are removed from a table that is already empty.
        RowsRemoved();
        if (FColumns > 0) {
            beginRemoveColumns({}, 0, FColumns - 1);
            FColumns = 0;
            endRemoveColumns();
        }
    }
    void AllChanged()
    {
        // Without a cell there is no valid index to build the range from.
        if (FRows > 0 && FColumns > 0) {
            emit dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
        }
    }
    void ColumnChanged(std::int32_t column)
    {
        emit headerDataChanged(Qt::Horizontal, column, column);
    }
    void Sorted()
    {
        // The frame has already put its rows in order when this is called; the two signals make
        // the view fetch the texts again.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

private:
    TDataGridFrame &FGrid;
    std::int32_t FRows;
    std::int32_t FColumns;
};

// The mode selector: the closed box shows the present mode's picture, the list the three
// modes with their pictures and texts. Items carry the mode.
class TDataGridModeBox final : public TJxSpTBXOwnerDrawComboBox
{
public:
    TDataGridModeBox(const TPNGImageList &images, QWidget *parent)
        : TJxSpTBXOwnerDrawComboBox(parent)
        , FImages(images)
    {}

    QPixmap ModePicture(std::int32_t mode) const
    {
        // The mode must lie within ModePictures. An empty box has no current data, which converts
        // to 0 and so gives the first mode's picture.
        const std::int32_t index = ModePictures[static_cast<std::size_t>(mode)];
        // An image list with too few pictures yields a null pixmap, for which DrawCurrent paints
        // nothing.
        if (index >= FImages.Count()) {
            return {};
        }
        return QPixmap::fromImage(FImages.Image(index));
    }

protected:
    void DrawCurrent(QPainter &painter, const QRect &field) override
    {
        const QPixmap picture = ModePicture(currentData().toInt());
        if (picture.isNull()) {
            return;
        }
        QPixmap shown = picture;
        // The picture is painted by hand, so the greyed form for a disabled box has to be
        // requested from the style.
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            shown = style()->generatedIconPixmap(QIcon::Disabled, picture, &option);
        }
        // At the left edge and centred vertically: a 16-pixel picture in a 22-pixel field starts 3
        // pixels down.
        painter.drawPixmap(
            field.left(), field.top() + (field.height() - shown.height()) / 2, shown);
    }
    void showPopup() override
    {
        std::int32_t widest = 0;
        for (std::int32_t i = 0; i < count(); ++i) {
            widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
        }
        // The closed box is only wide enough for a picture, so the list needs a width of its own
        // before it opens. A widest text of 120, pictures of 16 and a frame of 1 give 120 + 16 + 8
        // + 2 = 146.
        view()->setMinimumWidth(widest + FImages.Width() + 8 + 2 * view()->frameWidth());
        TJxSpTBXOwnerDrawComboBox::showPopup();
    }

private:
    // Held by reference: the image list must exist as long as the box.
    const TPNGImageList &FImages;
};

namespace {

// The rows a copy offers, rendered when a reader asks for a format; empty once the view
// that copied them is gone.
class TDataGridMimeData final : public QMimeData
{
public:
    // Stores row numbers, not texts. Rendering happens at the time of a paste, so it shows what
    // the frame holds in those rows by then.
    TDataGridMimeData(TDataGridView &view, std::vector<std::int32_t> rows)
        : FView(&view)
        , FRows(std::move(rows))
    {}

    QStringList formats() const override
    {
        return {QStringLiteral("text/plain;charset=utf-8"),
                QStringLiteral("text/csv"),
                QStringLiteral("text/html"),
                QStringLiteral("text/rtf"),
                QStringLiteral("application/rtf")};
    }
    bool hasFormat(const QString &mimeType) const override
    {
        // Readers may also ask for plain text without a charset; retrieveData answers both names
        // with the same UTF-8 bytes.
        return formats().contains(mimeType) || mimeType == QStringLiteral("text/plain");
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType /*type*/) const override
    {
        if (FView.isNull() || !hasFormat(mimeType)) {
            return {};
        }
        TDataGridRenderOptions options;
        // The page measure follows the system's locale, not a setting of the grid.
        options.bMetricPage = QLocale::system().measurementSystem() == QLocale::MetricSystem;
        const TDataGridFrame &grid = FView->Grid();
        if (mimeType.startsWith(QStringLiteral("text/plain"))) {
            // The Unicode-text rendering, in UTF-8.
            const std::string utf16 =
                RenderDataGrid(grid, FRows, TDataGridFormat::UnicodeText, options);
            // The renderer returns UTF-16 as a byte string, so the number of code units is half
            // its size: 10 bytes are 5 units.
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.data()),
                                   static_cast<qsizetype>(utf16.size() / 2));
            return text.toUtf8();
        }
        // The default serves both RTF names; hasFormat has already turned away unknown types.
        TDataGridFormat format = TDataGridFormat::RTF;
        if (mimeType == QStringLiteral("text/csv")) {
            format = TDataGridFormat::CSV;
        } else if (mimeType == QStringLiteral("text/html")) {
            format = TDataGridFormat::HTML;
        }
        const std::string bytes = RenderDataGrid(grid, FRows, format, options);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }

private:
    // The clipboard owns this object and may keep it longer than the view lives; the pointer turns
    // null when the view is destroyed.
    QPointer<TDataGridView> FView;
    std::vector<std::int32_t> FRows;
};

} // namespace

TDataGridView::TDataGridView(TDataGridFrame &grid, QWidget *parent)
    : QWidget(parent)
    , FGrid(grid)
    , FDefToolBar(new QToolBar(this))
    , FToolImages(new TPNGImageList(this))
    , FActionImages(nullptr)
    , FAcReset(nullptr)
    , FAcClear(nullptr)
    , FAcAutoSizeColumns(nullptr)
    , FAcAutoScroll(nullptr)
    , FAcExportData(nullptr)
    , FAcCopyToClipboard(nullptr)
    , FCbMode(nullptr)
    , FTable(new TDataGridTable(this))
    , FModel(new TDataGridTableModel(grid, this))
    , FHeaderPopup(new QMenu(this))
{
    // Must precede the first makeAction call, which registers its action with FActionImages.
    FActionImages = SetUpAnalyzerToolbar(*FDefToolBar, *FToolImages, this);
    auto makeAction = [this](std::uint32_t text, std::int32_t picture, auto execute) {
        TJXAction *action = CreateAction(
            *this, UITexts.GetItem(text), QString(), [execute](TJXAction &) { execute(); });
        action->setToolTip(action->text());
        // The shortcut acts only while the focus is in this view or one of its children, so Ctrl+C
        // elsewhere in the window is left alone.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->SetImageIndex(picture);
        FActionImages->Add(*action);
        return action;
    };
    FAcReset = makeAction(TextReset, PictureReset, [this] { FGrid.Reset(); });
    FAcClear = makeAction(TextClear, PictureClear, [this] { FGrid.Clear(); });
    FAcAutoSizeColumns = makeAction(
        TextAutoSizeColumns, PictureAutoSizeColumns, [this] { FGrid.AutoSizeColumns(); });
    FAcAutoScroll = makeAction(
        TextAutoScroll, PictureAutoScroll, [this] { FGrid.SetAutoScroll(!FGrid.AutoScroll()); });
    FAcAutoScroll->setCheckable(true);
    FAcAutoScroll->setChecked(FGrid.AutoScroll());
    FAcExportData = makeAction(TextExportData, PictureExportData, [this] { FGrid.ExportData(); });
    // makeAction has already copied the plain text into the tool tip, so the tool tip is set again
    // after the dots are added.
    FAcExportData->setText(FAcExportData->text() + QStringLiteral("..."));
    FAcExportData->setToolTip(FAcExportData->text());
    FAcCopyToClipboard =
        makeAction(TextCopyToClipboard, PictureCopyToClipboard, [this] { FGrid.CopyToClipboard(); });
    FAcCopyToClipboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));

    FCbMode = new TDataGridModeBox(*FToolImages, FDefToolBar);
    FCbMode->setIconSize(QSize(FToolImages->Width(), FToolImages->Height()));
    FCbMode->setFixedWidth(FToolImages->Width() + 22);
    // Items are added in the order of the mode values, so an item's index equals its mode. The
    // setCurrentIndex calls that take FGrid.Mode() depend on this.
    for (std::int32_t mode = 0; mode < static_cast<std::int32_t>(DataGridModeTextIDs.size());
         ++mode) {
        FCbMode->addItem(
            QIcon(FCbMode->ModePicture(mode)),
            ToQString(UITexts.GetItem(DataGridModeTextIDs[static_cast<std::size_t>(mode)])),
            mode);
    }
    FCbMode->setCurrentIndex(FGrid.Mode());
    FCbMode->setToolTip(FCbMode->currentText());
    // The activated signal comes only from the user's choice, so setting the index in code does
    // not lead back into SetMode. Reading the mode back afterwards makes the box show what the
    // frame actually has.
    QObject::connect(FCbMode, &QComboBox::activated, this, [this](int index) {
        FGrid.SetMode(static_cast<TDataGridMode>(FCbMode->itemData(index).toInt()));
        UpdateModeBox();
    });

    FDefToolBar->addAction(FAcReset);
    FDefToolBar->addAction(FAcClear);
    FDefToolBar->addWidget(FCbMode);
    FDefToolBar->addAction(FAcExportData);
    FDefToolBar->addAction(FAcCopyToClipboard);
    FDefToolBar->addAction(FAcAutoSizeColumns);
    FDefToolBar->addAction(FAcAutoScroll);

    auto *header = new TDataGridHeader(grid, FTable);
    header->OnPopup = [this](const QPoint &position) { ShowHeaderPopup(position); };
    // Replaces the table's own header, so it has to stand before the settings and connections
    // below, which are made on the new one.
    FTable->setHorizontalHeader(header);
    FTable->setModel(FModel);
    FTable->verticalHeader()->hide();
    FTable->setShowGrid(true);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTable->setWordWrap(false);
    // A view does not own its delegates; the table as parent both deletes it and is what paint
    // looks up.
    FTable->setItemDelegateForColumn(0, new TFirstColumnDelegate(FTable));
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    QObject::connect(
        header, &QHeaderView::sectionClicked, this, [this](int column) { HeaderClicked(column); });
    QObject::connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        ColumnMoved(from, to);
    });
    QObject::connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        ColumnResized(column, size);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FDefToolBar);
    layout->addWidget(FTable);

    if (FGrid.ColumnCount() > 0) {
        ColumnsAppended(0, FGrid.ColumnCount());
    }
    UpdateModeBox();
    // Brings the header into the frame's column order before the view is registered; ColumnMoved
    // does not report these moves back.
    ColumnsReordered();
    // Registered last, because notifications reach the model, the popup and the mode box, which
    // must exist by then.
    FGrid.SetObserver(this);
    FGrid.SetHost(this);
}

TDataGridView::~TDataGridView()
{
    // The frame lets go of the view first, so no notification can arrive while the widgets are
    // being destroyed.
    FGrid.SetHost(nullptr);
    FGrid.SetObserver(nullptr);
    // The list is a child of this view and is deleted with it, so it must leave the shared
    // collection before that.
    ToolbarImageLists().Remove(FToolImages);
}

QWidget *TDataGridView::ModeBox() const noexcept
{
    return FCbMode;
}

void TDataGridView::AddToolBarAction(TJXAction &action)
{
    // The button goes behind the present ones. The toolbar does not take ownership, so the caller
    // keeps the action alive.
    FDefToolBar->addAction(&action);
    FActionImages->Add(action);
}

QTableView *TDataGridView::Table() const noexcept
{
    return FTable;
}

// The narrowest width a visible column may get: its caption, or four digits for the row column,
// plus 15 pixels. A caption 60 pixels wide gives 75. An unknown column gives 0, which means no
// limit.
std::int32_t TDataGridView::MinimumColumnWidth(std::int32_t column) const
{
    if (column < 0 || column >= FGrid.ColumnCount()) {
        return 0;
    }
    const QFontMetrics metrics = FTable->horizontalHeader()->fontMetrics();
    const auto &map = FGrid.ColumnToTranslatorMap();
    // The row column comes from no translator, hence the negative index, and is told from other
    // such columns by its field index.
    const bool rowColumn = map[static_cast<std::size_t>(column)].nTranslatorIndex < 0
                           && map[static_cast<std::size_t>(column)].nFieldIndex == icRow;
    const QString sample =
        rowColumn ? QStringLiteral("9999") : ToQString(FGrid.Column(column).Caption);
    // Digits are painted in the cells and captions in the header, so each sample is measured in
    // the font of its place.
    return (rowColumn ? FTable->fontMetrics() : metrics).horizontalAdvance(sample) + 15;
}

void TDataGridView::FitColumnsToContent(bool bCaptions)
{
    QHeaderView *header = FTable->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    for (std::int32_t column = 0; column < FGrid.ColumnCount(); ++column) {
        std::int32_t width = std::max(FTable->ContentWidth(column), MinimumColumnWidth(column));
        if (bCaptions) {
            // For ordinary columns the minimum already holds the caption plus 15, so this term can
            // widen only the row column, whose minimum is measured from digits.
            width = std::max(
                width, metrics.horizontalAdvance(ToQString(FGrid.Column(column).Caption)) + 12);
        }
        header->resizeSection(column, width);
    }
}

void TDataGridView::RowsAppended(std::int32_t first, std::int32_t count)
{
    FModel->RowsAppended(first, count);
}

void TDataGridView::RowsChanged()
{
    FModel->AllChanged();
}

void TDataGridView::ColumnsAppended(std::int32_t first, std::int32_t count)
{
    // The header gets its new sections from the model's insertion, so hiding and sizing them can
    // only follow it.
    FModel->ColumnsAppended(first, count);
    QHeaderView *header = FTable->horizontalHeader();
    for (std::int32_t column = first; column < first + count; ++column) {
        const TDataGridColumn &c = FGrid.Column(column);
        header->setSectionHidden(column, !c.Visible);
        // Widens where necessary but never narrows, so a larger default width stays.
        header->resizeSection(column,
                              std::max(header->sectionSize(column), MinimumColumnWidth(column)));
        // Entries are appended in column order and so stand at their column's index; ColumnChanged
        // finds them by that position.
        QAction *entry = FHeaderPopup->addAction(ToQString(c.PopupCaption));
        entry->setCheckable(true);
        entry->setChecked(c.Visible);
        entry->setData(column);
        // Switches the frame's state rather than using the entry's own check mark, which
        // ColumnChanged sets from the frame.
        QObject::connect(entry, &QAction::triggered, this, [this, column] {
            FGrid.SetColumnVisible(column, !FGrid.GetColumnVisible(column));
        });
    }
    UpdateModeBox();
}

void TDataGridView::ColumnChanged(std::int32_t column)
{
    // An index outside the columns, such as -1, stands for a change to the whole table and
    // refreshes the cells.
    if (column < 0 || column >= FGrid.ColumnCount()) {
        FModel->AllChanged();
        return;
    }
    const bool visible = FGrid.GetColumnVisible(column);
    FTable->horizontalHeader()->setSectionHidden(column, !visible);
    const QList<QAction *> entries = FHeaderPopup->actions();
    if (column < entries.size()) {
        entries[column]->setChecked(visible);
    }
    FModel->ColumnChanged(column);
}

void TDataGridView::RowsCleared()
{
    FModel->RowsRemoved();
}

void TDataGridView::ColumnsCleared()
{
    // Emptied along with the columns, so that entries added later again stand at their column's
    // index.
    FHeaderPopup->clear();
    FModel->ColumnsRemoved();
    FTable->horizontalHeader()->setSortIndicatorShown(false);
    UpdateModeBox();
}

void TDataGridView::RowsSorted()
{
    QHeaderView *header = FTable->horizontalHeader();
    // A negative sort column means unsorted and hides the arrow.
    header->setSortIndicatorShown(FGrid.SortColumn() >= 0);
    // Only places the arrow: sorting by the table itself is not switched on here, so the order
    // comes from the frame alone.
    header->setSortIndicator(FGrid.SortColumn(),
                             FGrid.SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    FModel->Sorted();
}

void TDataGridView::FitColumns()
{
    // The Shift key is read at the moment of the call; holding it makes the captions count as
    // well.
    FitColumnsToContent((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0);
}

void TDataGridView::ScrollToRow(std::int32_t row)
{
    // Only vertically: the leftmost shown column keeps its place.
    const std::int32_t column = std::max(0, FTable->columnAt(0));
    // An index needs a column as well as a row. columnAt gives -1 when no column lies at the left
    // edge, which becomes 0; a row out of range gives an invalid index and ends the call.
    const QModelIndex index = FModel->index(row, column);
    if (!index.isValid()) {
        return;
    }
    // Qt may scroll sideways to show a partly hidden column in full; putting the old value back
    // undoes that.
    const std::int32_t x = FTable->horizontalScrollBar()->value();
    FTable->scrollTo(index, QAbstractItemView::EnsureVisible);
    FTable->horizontalScrollBar()->setValue(x);
}

// Follows changes made in the frame by other means than this toolbar. Names other than these two
// are ignored.
void TDataGridView::PropertyChanged(std::string_view name)
{
    if (name == "AutoScroll") {
        FAcAutoScroll->setChecked(FGrid.AutoScroll());
    } else if (name == "Mode") {
        FCbMode->setCurrentIndex(FGrid.Mode());
        FCbMode->setToolTip(FCbMode->currentText());
    }
}

void TDataGridView::HeaderClicked(std::int32_t column)
{
    FGrid.HeaderClick(column);
}

void TDataGridView::ShowHeaderPopup(const QPoint &position)
{
    // Without columns there are no entries, and an empty menu is not opened.
    if (!FHeaderPopup->actions().isEmpty()) {
        FHeaderPopup->popup(position);
    }
}

void TDataGridView::ColumnMoved(std::int32_t oldVisual, std::int32_t newVisual)
{
    // Qt reports moves made in code just like drags. The flag holds back those of
    // ColumnsReordered, which would otherwise change the order it is reading.
    if (!FOrdering) {
        FGrid.MoveColumn(oldVisual, newVisual);
    }
}

void TDataGridView::ColumnsReordered()
{
    QHeaderView *header = FTable->horizontalHeader();
    const std::vector<std::int32_t> &order = FGrid.ColumnOrder();
    FOrdering = true;
    // Fills the places from left to right, so each move leaves the finished ones alone. For the
    // order 2, 0, 1 and a header at 0, 1, 2, column 2 moves to the front and the others are then
    // already right. Columns the header does not know have the visual index -1 and are skipped.
    for (std::size_t position = 0; position < order.size(); ++position) {
        const int visual = header->visualIndex(order[position]);
        if (visual >= 0 && visual != static_cast<int>(position)) {
            header->moveSection(visual, static_cast<int>(position));
        }
    }
    FOrdering = false;
}

std::vector<std::int32_t> TDataGridView::SelectedRows() const
{
    std::vector<std::int32_t> rows;
    if (const QItemSelectionModel *selection = FTable->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows()) {
            rows.push_back(index.row());
        }
    }
    // The selection lists rows in no promised order; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TDataGridView::PromptForExportFile(const WideString &filter,
                                        WideString &fileName,
                                        std::int32_t &filterIndex)
{
    TFileNameRequest request;
    request.Filter = filter;
    request.SaveDialog = true;
    request.FilterIndex = filterIndex;
    // When the user cancels, both reference parameters keep their values. The filter index goes in
    // as the preselection and comes back as the choice made.
    if (!Dialogs().PromptForFileName(request)) {
        return false;
    }
    fileName = request.FileName;
    filterIndex = request.FilterIndex;
    return true;
}

void TDataGridView::PutOnClipboard(std::vector<std::int32_t> rows)
{
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(new TDataGridMimeData(*this, std::move(rows)));
}

void TDataGridView::ColumnResized(std::int32_t column, std::int32_t newSize)
{
    const std::int32_t minimum = MinimumColumnWidth(column);
    // Hiding a column is reported as size 0, which must pass, or hidden columns would be widened
    // again. The call below comes back here once with the minimum itself and then stops.
    if (newSize > 0 && newSize < minimum) {
        FTable->horizontalHeader()->resizeSection(column, minimum);
    }
}

void TDataGridView::UpdateModeBox()
{
    // Whether the mode may change depends on the frame's state, so this runs again when columns
    // come or go.
    FCbMode->setEnabled(FGrid.CanChangeMode());
    FCbMode->setCurrentIndex(FGrid.Mode());
    FCbMode->setToolTip(FCbMode->currentText());
}

} // namespace kelvara

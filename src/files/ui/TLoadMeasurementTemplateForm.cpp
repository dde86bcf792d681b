/*
 * Shows a tree of template items as columns of tiles, one column for the children of each opened
 * node, and hands back the file name of the chosen template. A tile reports focus, selection, keys
 * and opening through callbacks that the form sets in AddColumn. Selecting a tile leads to
 * TileSelected, which cuts off the columns to its right and, for a category, calls AddColumn
 * again, so a remembered path opens by recursion. FColumns holds the open columns, FSelectedItems
 * the path chosen through them and FFilename the result, which is empty while a category is
 * selected. Set the root items before showing the window, since showEvent builds the columns
 * through FormActivate.
 */
#include "files/ui/TLoadMeasurementTemplateForm.h"

#include "chunkfiles/ui/IJXFileInfo.h"
#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "files/ui/TemplateBrowserRules.h"
#include "platform/rtl/CheckedMath.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TLinkLabelRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelvara {

namespace {

// Keys for UITexts.GetItem. The button and check box captions are looked up in FormActivate, not
// in the constructor, so they are read afresh at each showing.
constexpr std::uint32_t TextOK = 0x10001C;
constexpr std::uint32_t TextCancel = 0x10001D;
constexpr std::uint32_t TextOnlyCompatible = 0x100363;
constexpr std::uint32_t TextShowAtStartup = 0x100384;
constexpr std::uint32_t TextOpenHint = 0x100402;
constexpr std::uint32_t TextMoreInformation = 0x100355;

const QColor TileLineColor(0x00, 0x80, 0xC0);
const QColor TileSelectedColor(0xDA, 0xE7, 0xE8);
const QColor TileHighlightColor(0xEB, 0xF5, 0xF5);

// The overload with an error code does not throw for a path that is missing or cannot be read;
// such a path simply counts as no folder.
bool IsExistingFolder(const WideString &path)
{
    std::error_code error;
    return std::filesystem::is_directory(WideToUtf8(path), error);
}

// The result holds its own reference, so callers keep it in a TComPtr for as long as they use the
// raw pointer. An item without data gives null, which AddColumn takes as a sign to look at the
// disk.
TComPtr<IInterface> DataOf(IJXFileIndexItem *item)
{
    return item ? item->GetData().AsInterface() : nullptr;
}

// The information objects answer the query of their own kind.
TComPtr<IJXFileInfo> FileInfoOf(IInterface *data)
{
    // The three kinds are tried in turn, and the last two are handed on as their common
    // IJXFileInfo. Null means that there is no information, so callers test the result before they
    // read a title or an image.
    if (TComPtr<IJXFileInfo> info = Query<IJXFileInfo>(data)) {
        return info;
    }
    if (const TComPtr<IJXSetFileInfo> info = Query<IJXSetFileInfo>(data)) {
        return TComPtr<IJXFileInfo>(info.Get());
    }
    const TComPtr<IJXDirectoryInfo> info = Query<IJXDirectoryInfo>(data);
    return TComPtr<IJXFileInfo>(info.Get());
}

} // namespace

// The inner widget is not resizable because AddColumn gives it the exact size of its tiles; the
// vertical bar then appears once that size exceeds the height set by LayoutColumns.
TColumnControl::TColumnControl(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setWidget(new QWidget(this));
    setBackgroundRole(QPalette::Base);
}

TUserControl::TUserControl(QWidget *parent)
    : QWidget(parent)
    , FCaption(new QLabel(this))
    , FPicture(new QLabel(this))
{
    // The fixed size matches the grid in AddColumn, which places tiles by TileTop and sizes the
    // content by TileWidth without asking the tile.
    setFixedSize(TileWidth, TileHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    FCaption->setWordWrap(true);
    FCaption->setAlignment(Qt::AlignCenter);
    QPalette palette = FCaption->palette();
    palette.setColor(QPalette::WindowText, TileLineColor);
    FCaption->setPalette(palette);
    for (QLabel *child : {FCaption, FPicture}) {
        // Clicks on the children act on the tile.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    FPicture->setScaledContents(true);
    FPicture->hide();
    Relayout();
}

// Acts only on a change. Selecting the selected tile again therefore does not reach TileSelected
// and leaves the columns to its right open, and clearing a selection repaints the tile without
// firing OnSelect.
void TUserControl::SetSelected(bool value)
{
    if (!Replace(FSelected, value)) {
        return;
    }
    update();
    if (FSelected && OnSelect) {
        OnSelect(*this);
    }
}

// Besides the bold caption this flag decides the outline in paintEvent, the column width in
// LayoutColumns and whether TileSelected opens a column or yields a file name. It has to be right
// before the tile is selected.
void TUserControl::SetIsCategory(bool value)
{
    if (!Replace(FIsCategory, value)) {
        return;
    }
    QFont font = FCaption->font();
    font.setBold(value);
    FCaption->setFont(font);
    Relayout();
}

WideString TUserControl::Title() const
{
    return FromQString(FCaption->text());
}

void TUserControl::SetTitle(const WideString &value)
{
    FCaption->setText(ToQString(value));
    Relayout();
}

void TUserControl::SetPicture(const QImage &image)
{
    FPicture->setPixmap(QPixmap::fromImage(image));
    FPicture->setVisible(!image.isNull());
    Relayout();
}

// The focus comes first, so OnEnter shows this tile's information before the selection opens
// further columns. Remembered tiles in those columns are selected without a click, which leaves
// the focus here.
void TUserControl::Click()
{
    setFocus(Qt::MouseFocusReason);
    SetSelected(true);
}

// Lays out twice because the caption wraps: its height is known only after its width. The first
// pass assumes a caption of height 0 just to get the maximum width, adjustSize then measures the
// wrapped text, and the second pass places caption and picture with the real height.
void TUserControl::Relayout()
{
    const QPixmap picture = FPicture->pixmap();
    const TPoint pictureSize =
        FPicture->isVisible() ? TPoint{picture.width(), picture.height()} : TPoint{};
    const TTileLayout first = LayoutTile(width(), height(), pictureSize, true, 0);
    FCaption->setMaximumWidth(std::max(0, first.CaptionMaxWidth));
    FCaption->adjustSize();
    const TTileLayout layout = LayoutTile(
        width(), height(), pictureSize, !FCaption->text().isEmpty(), FCaption->height());
    FCaption->move(layout.CaptionLeft, layout.CaptionTop);
    // An empty rectangle means there is no room or no picture, and the picture label then keeps
    // its old geometry.
    if (layout.Picture.Right > layout.Picture.Left) {
        FPicture->setGeometry(layout.Picture.Left,
                              layout.Picture.Top,
                              layout.Picture.Right - layout.Picture.Left,
                              layout.Picture.Bottom - layout.Picture.Top);
    }
}

void TUserControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Selection wins over the mouse highlight, so a selected tile does not change colour under the
    // pointer.
    const QColor background =
        FSelected ? TileSelectedColor : (FHighLight ? TileHighlightColor : QColor(Qt::white));
    // The whole area is painted white first, as the arrow shape of a category does not cover the
    // corners and the widget does not fill its own background.
    painter.fillRect(rect(), Qt::white);
    const bool focused = hasFocus();
    const std::vector<TPoint> outline = TileOutline(width(), height(), FIsCategory, focused);
    QPen pen(TileLineColor);
    pen.setWidth(focused ? 2 : 1);
    painter.setPen(pen);
    painter.setBrush(background);
    if (FIsCategory) {
        QPolygon polygon;
        for (const TPoint &corner : outline) {
            polygon << QPoint(corner.X, corner.Y);
        }
        painter.drawPolygon(polygon);
    } else {
        // For a plain tile the outline is two corners. A QRect made from two points includes both,
        // hence the 1 taken off: X from 0 to 99 gives a width of 99, and drawRect then puts a one
        // pixel wide right line at X = 99.
        painter.drawRect(QRect(QPoint(outline[0].X, outline[0].Y),
                               QPoint(outline[1].X - 1, outline[1].Y - 1)));
    }
}

void TUserControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TUserControl::enterEvent(QEnterEvent *event)
{
    FHighLight = true;
    update();
    QWidget::enterEvent(event);
}

void TUserControl::leaveEvent(QEvent *event)
{
    FHighLight = false;
    update();
    QWidget::leaveEvent(event);
}

// OnEnter fires for focus gained in any way, so the information pane follows the focus even when
// the selection stays the same.
void TUserControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
    if (OnEnter) {
        OnEnter(*this);
    }
}

void TUserControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TUserControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        Click();
    }
}

// The tile is selected before OnOpen runs, because the handler set in AddColumn accepts whatever
// FFilename holds at that moment.
void TUserControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        Click();
        if (OnOpen) {
            OnOpen(*this);
        }
    }
}

// A key that OnKey turns down goes to QWidget, which ignores it and so lets it travel on to the
// parent widgets.
void TUserControl::keyPressEvent(QKeyEvent *event)
{
    if (!(OnKey && OnKey(*this, event->key()))) {
        QWidget::keyPressEvent(event);
    }
}

// The interception has to sit here, as QWidget::event uses Tab and Backtab for the focus chain and
// may not call keyPressEvent for them.
bool TUserControl::event(QEvent *event)
{
    // Tab reaches the key handler instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

TLoadMeasurementTemplateForm::TLoadMeasurementTemplateForm(QWidget *owner)
    : QDialog(owner)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowSystemMenuHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPnlMain = new QSplitter(Qt::Horizontal, this);
    FPnlMain->setHandleWidth(2);
    FSbNavigation = new QScrollArea(FPnlMain);
    FSbNavigation->setObjectName(QStringLiteral("sbNavigation"));
    FSbNavigation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSbNavigation->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FSbNavigation->setWidgetResizable(false);
    FSbNavigation->setBackgroundRole(QPalette::Base);
    FColumnsHost = new QWidget(FSbNavigation);
    FSbNavigation->setWidget(FColumnsHost);
    // Wheel events of the navigation area arrive at its viewport, so the filter that eventFilter
    // serves is installed there and not on the scroll area.
    FSbNavigation->viewport()->installEventFilter(this);
    FSbInfo = new QScrollArea(FPnlMain);
    FSbInfo->setFrameShape(QFrame::NoFrame);
    FSbInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSbInfo->setWidgetResizable(true);
    auto *info = new QWidget(FSbInfo);
    auto *infoLayout = new QVBoxLayout(info);
    FLblTitle = new QLabel(info);
    FLblTitle->setWordWrap(true);
    QFont bold = FLblTitle->font();
    bold.setBold(true);
    FLblTitle->setFont(bold);
    FLblDescription = new QLabel(info);
    FLblDescription->setWordWrap(true);
    FLblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeURLLinkLabel(*FLblDescription);
    infoLayout->addWidget(FLblTitle);
    infoLayout->addWidget(FLblDescription, 1);
    FSbInfo->setWidget(info);
    layout->addWidget(FPnlMain, 1);

    auto *pnlBottom = new QWidget(this);
    pnlBottom->setFixedHeight(42);
    auto *bottom = new QHBoxLayout(pnlBottom);
    auto *checks = new QVBoxLayout();
    FChkOnlyShowCompatible = new QCheckBox(pnlBottom);
    FChkShowAtStartup = new QCheckBox(pnlBottom);
    checks->addWidget(FChkOnlyShowCompatible);
    checks->addWidget(FChkShowAtStartup);
    bottom->addLayout(checks);
    bottom->addStretch(1);
    FBtOK = new QPushButton(pnlBottom);
    FBtCancel = new QPushButton(pnlBottom);
    for (QPushButton *button : {FBtOK, FBtCancel}) {
        button->setFixedSize(90, 25);
        bottom->addWidget(button);
    }
    FBtOK->setDefault(true);
    layout->addWidget(pnlBottom);
    connect(FBtOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBtCancel, &QPushButton::clicked, this, &QDialog::reject);
    // While the window is hidden a rebuild would be wasted, since FormActivate rebuilds the
    // columns on showing.
    connect(FChkOnlyShowCompatible, &QCheckBox::toggled, this, [this] {
        if (isVisible()) {
            RebuildColumns();
        }
    });
    // The position is kept as a fraction of the width, so that resizeEvent can restore the same
    // proportion at another size. The width test avoids a division by zero.
    connect(FPnlMain, &QSplitter::splitterMoved, this, [this] {
        if (FPnlMain->width() > 0) {
            FSplitterPosition = FSbNavigation->width() / double(FPnlMain->width());
        }
    });

    // AfterConstruction: at most 1050 x 675, and no more than 90 % of the screen.
    const QScreen *screen = QApplication::primaryScreen();
    // A screen with 1000 x 700 available gives a window of 900 x 630. With no screen, 1280 x 1024
    // is assumed, and both limits then apply: 1050 x 675.
    const QSize available = screen ? screen->availableSize() : QSize(1280, 1024);
    resize(std::min<int>(static_cast<int>(Round(0.9 * available.width())), 1050),
           std::min<int>(static_cast<int>(Round(0.9 * available.height())), 675));
    FChkOnlyShowCompatible->setVisible(false);
}

TLoadMeasurementTemplateForm::~TLoadMeasurementTemplateForm() = default;

int TLoadMeasurementTemplateForm::ShowModal()
{
    return static_cast<int>(ModalWindows().ShowModal(*this));
}

void TLoadMeasurementTemplateForm::SetRootItemAll(IJXFileIndexItem *value)
{
    if (value == FRootItemAll.Get()) {
        return;
    }
    FRootItemAll = value;
    // Defaults are seeded only while nothing is remembered, so a new root does not replace choices
    // made earlier in the run.
    if (value && LastSelectedItems().empty()) {
        SeedDefaultSelections(value->Filename());
    }
    // Rebuilds only when the new root is the one on show. A null value passes this test too if no
    // compatible root is in use, and RebuildColumns then just empties the window.
    if (isVisible() && value == RootItem()) {
        RebuildColumns();
    }
}

void TLoadMeasurementTemplateForm::SetRootItemCompatible(IJXFileIndexItem *value)
{
    if (value == FRootItemCompatible.Get()) {
        return;
    }
    FRootItemCompatible = value;
    FChkOnlyShowCompatible->setVisible(value != nullptr);
    if (isVisible() && value && value == RootItem()) {
        RebuildColumns();
    }
}

IJXFileIndexItem *TLoadMeasurementTemplateForm::RootItem() const noexcept
{
    return FChkOnlyShowCompatible->isChecked() && FRootItemCompatible ? FRootItemCompatible.Get()
                                                                      : FRootItemAll.Get();
}

bool TLoadMeasurementTemplateForm::OnlyShowCompatible() const
{
    return FChkOnlyShowCompatible->isChecked();
}

void TLoadMeasurementTemplateForm::SetOnlyShowCompatible(bool value)
{
    FChkOnlyShowCompatible->setChecked(value);
}

// The value is held within 0 to 1. At a width of 1000, a position of 0.75 gives 750 pixels to the
// columns and 250 to the information pane.
void TLoadMeasurementTemplateForm::SetSplitterPosition(double value)
{
    FSplitterPosition = std::clamp(value, 0.0, 1.0);
    const int total = FPnlMain->width();
    const int navigation = static_cast<int>(Round(FSplitterPosition * total));
    FPnlMain->setSizes({navigation, std::max(0, total - navigation)});
}

// Returns a copy, which lets callers click tiles while looping although a click can change
// FColumns. An index out of range, such as the -1 of ColumnOf, gives an empty list.
std::vector<TUserControl *> TLoadMeasurementTemplateForm::Tiles(std::int32_t column) const
{
    if (column < 0 || column >= ColumnCount()) {
        return {};
    }
    return FColumns[static_cast<std::size_t>(column)].Tiles;
}

void TLoadMeasurementTemplateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TLoadMeasurementTemplateForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    SetSplitterPosition(FSplitterPosition);
    LayoutColumns();
}

void TLoadMeasurementTemplateForm::FormActivate()
{
    FBtOK->setEnabled(false);
    FBtOK->setText(ToQString(UITexts.GetItem(TextOK)));
    FBtCancel->setText(ToQString(UITexts.GetItem(TextCancel)));
    FChkOnlyShowCompatible->setText(ToQString(UITexts.GetItem(TextOnlyCompatible)));
    FChkShowAtStartup->setText(ToQString(UITexts.GetItem(TextShowAtStartup)));
    FChkOnlyShowCompatible->setVisible(FRootItemCompatible != nullptr);
    FLblTitle->hide();
    FLblDescription->hide();
    SetSplitterPosition(FSplitterPosition);
    RebuildColumns();
}

// Removes columns from the right until index of them remain. Each leaves FColumns before it is
// hidden, so focus events set off by the hiding do not find it there, and deleteLater keeps its
// tiles alive until any of their handlers still running have returned.
void TLoadMeasurementTemplateForm::FreeColumnsFrom(std::size_t index)
{
    while (FColumns.size() > index) {
        TColumnControl *control = FColumns.back().Control;
        FColumns.pop_back();
        control->hide();
        control->deleteLater();
    }
}

std::int32_t TLoadMeasurementTemplateForm::ColumnOf(const TUserControl &tile) const
{
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
        const auto &tiles = FColumns[c].Tiles;
        if (std::find(tiles.begin(), tiles.end(), &tile) != tiles.end()) {
            return static_cast<std::int32_t>(c);
        }
    }
    return -1;
}

void TLoadMeasurementTemplateForm::RebuildColumns()
{
    // Read before any tile is selected, because TileSelected calls RememberSelection and the
    // answer must describe the state before this rebuild.
    const bool remembered = !LastSelectedItems().empty();
    // The path has to be empty before AddColumn runs, which takes an empty path as the sign that
    // it may click the first tile by itself.
    FSelectedItems.clear();
    FFilename.clear();
    FBtOK->setEnabled(false);
    FreeColumnsFrom(0);
    if (!RootItem()) {
        return;
    }
    AddColumn(RootItem());
    if (remembered) {
        // AddColumn has already reopened the remembered path, so the search from the right finds
        // its deepest tile. ShowItemInfo is called as well as setFocus, since a focus event
        // arrives only once the window is active.
        for (std::int32_t c = ColumnCount() - 1; c >= 0; --c) {
            for (TUserControl *tile : Tiles(c)) {
                if (tile->Selected()) {
                    tile->setFocus(Qt::OtherFocusReason);
                    ShowItemInfo(*tile);
                    return;
                }
            }
        }
        return;
    }
    // ColumnCount is read anew on each pass, because clicking a category adds a column. The walk
    // goes down the first tiles and ends at a template or an empty folder. If column 0 was already
    // clicked by AddColumn, the second click only takes the focus.
    for (std::int32_t c = 0; c < ColumnCount(); ++c) {
        const std::vector<TUserControl *> tiles = Tiles(c);
        if (!tiles.empty()) {
            tiles.front()->Click();
        }
    }
}

// Adds the column for the children of node at the right end and then selects its remembered tile,
// which may call this method again through TileSelected. An item without children gives an empty
// column.
void TLoadMeasurementTemplateForm::AddColumn(IJXFileIndexItem *node)
{
    auto *control = new TColumnControl(FColumnsHost);
    control->setObjectName(QStringLiteral("TColumnControl"));
    FColumns.push_back({control, {}});
    // The column is addressed by index, not by reference, because later additions to FColumns can
    // move its elements.
    const std::size_t columnIndex = FColumns.size() - 1;
    QWidget *content = control->widget();
    const std::int32_t count = node->GetChildCount();
    // TileTop(count) is the place where one more tile would start, so the content is just high
    // enough for the tiles 0 to count - 1.
    content->resize(TileWidth + 2 * TileGap, TileTop(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IJXFileIndexItem> child = node->GetChild(i);
        auto *tile = new TUserControl(content);
        tile->move(TileGap, TileTop(i));
        tile->SetItem(child.Get());
        const TComPtr<IInterface> data = DataOf(child.Get());
        WideString title = child->Basename();
        if (const TComPtr<IJXFileInfo> info = FileInfoOf(data.Get())) {
            if (const QImage *image = info->Image()) {
                tile->SetPicture(*image);
            }
            if (!info->Label_().empty()) {
                title = info->Label_();
            }
        }
        if (Query<IJXDirectoryInfo>(data.Get())) {
            tile->SetIsCategory(true);
        } else if (Query<IJXSetFileInfo>(data.Get())) {
            tile->setToolTip(ToQString(UITexts.GetItem(TextOpenHint)));
            tile->OnOpen = [this](TUserControl &) {
                if (!FFilename.empty()) {
                    accept();
                }
            };
        } else if (!data) {
            // An item without data can only be judged by its path: an existing folder becomes a
            // category, anything else a plain tile.
            tile->SetIsCategory(IsExistingFolder(child->Filename()));
        }
        tile->SetTitle(title);
        // The callbacks are in place before the selection at the end of this method, which depends
        // on OnSelect to open the next column.
        tile->OnEnter = [this](TUserControl &t) { ShowItemInfo(t); };
        tile->OnSelect = [this](TUserControl &t) { TileSelected(t); };
        tile->OnKey = [this](TUserControl &t, int key) { return TileKeyDown(t, key); };
        tile->show();
        FColumns[columnIndex].Tiles.push_back(tile);
    }
    control->show();
    LayoutColumns();
    // Scrolls to the right end so that the newest column is in view.
    if (QScrollBar *bar = FSbNavigation->horizontalScrollBar(); bar && bar->isVisible()) {
        bar->setValue(bar->maximum());
    }
    // A copy, since SetSelected and Click below can add columns and so move the vector inside
    // FColumns.
    const std::vector<TUserControl *> tiles = FColumns[columnIndex].Tiles;
    // A remembered name that matches no tile selects nothing, and the path ends at the column
    // before. Without a remembered name only the first column gets a click, because deeper columns
    // already find an entry in FSelectedItems.
    if (const std::optional<WideString> name = RememberedSelection(node->Filename())) {
        for (TUserControl *tile : tiles) {
            if (tile->Item()->Basename() == *name) {
                tile->SetSelected(true);
                return;
            }
        }
    } else if (FSelectedItems.empty() && !tiles.empty()) {
        tiles.front()->Click();
    }
}

// Places the columns side by side, each starting where the one before ends. A visible scroll bar
// counts towards the width, so it does not cover the tiles.
void TLoadMeasurementTemplateForm::LayoutColumns()
{
    const int height = std::max(0, FSbNavigation->viewport()->height() - 16);
    int left = 0;
    for (const TColumn &column : FColumns) {
        const bool folders = std::any_of(column.Tiles.begin(),
                                         column.Tiles.end(),
                                         [](const TUserControl *t) { return t->IsCategory(); });
        const QScrollBar *bar = column.Control->verticalScrollBar();
        const int width = ColumnWidth(bar && bar->isVisible() ? bar->width() : 0, folders);
        column.Control->setGeometry(left, 0, width, height);
        left += width;
    }
    FColumnsHost->resize(std::max(left, 1), std::max(height, 1));
}

// With A, B and C chosen in three columns, selecting X in column 1 shortens the path to A, frees
// column 2 and makes the path A, X. If X is a category, a new column 2 follows.
void TLoadMeasurementTemplateForm::TileSelected(TUserControl &tile)
{
    const std::int32_t column = ColumnOf(tile);
    if (column < 0) {
        return;
    }
    // Deselecting does not fire OnSelect, so this loop does not come back into this method.
    for (TUserControl *other : Tiles(column)) {
        if (other != &tile) {
            other->SetSelected(false);
        }
    }
    FColumns[static_cast<std::size_t>(column)].Control->ensureWidgetVisible(&tile, 0, 0);
    FSelectedItems.resize(static_cast<std::size_t>(column));
    FreeColumnsFrom(static_cast<std::size_t>(column) + 1);
    // The tile above in the path, or the root for column 0, is the folder shown in this column.
    // Its file name is the key under which AddColumn later asks for the remembered choice.
    IJXFileIndexItem *parent =
        column > 0 ? FSelectedItems[static_cast<std::size_t>(column) - 1].Get() : RootItem();
    if (parent) {
        RememberSelection(parent->Filename(), tile.Item()->Basename());
    }
    FSelectedItems.emplace_back(tile.Item());
    FFilename = tile.IsCategory() ? WideString() : tile.Item()->Filename();
    FBtOK->setEnabled(!FFilename.empty());
    // This comes last, because the new column may select a tile at once, and that nested call
    // needs this tile already in FSelectedItems. It also replaces the empty FFilename if it
    // reaches a template.
    if (tile.IsCategory()) {
        AddColumn(tile.Item());
    }
}

// Clicking the selected tile only moves the focus, so going left and right with the arrow keys
// keeps the open columns.
void TLoadMeasurementTemplateForm::ClickSelectedOrFirst(std::int32_t column)
{
    const std::vector<TUserControl *> tiles = Tiles(column);
    if (tiles.empty()) {
        return;
    }
    auto selected = std::find_if(tiles.begin(), tiles.end(), [](TUserControl *t) {
        return t->Selected();
    });
    (selected != tiles.end() ? *selected : tiles.front())->Click();
}

bool TLoadMeasurementTemplateForm::TileKeyDown(TUserControl &tile, int qtKey)
{
    const std::int32_t column = ColumnOf(tile);
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Both directions go to the first of the three controls that can be used; with OK disabled
        // and the check box hidden that is Cancel. The break leaves the loop, not the switch.
        for (QWidget *target : std::initializer_list<QWidget *>{
                 FChkOnlyShowCompatible, FBtOK, FBtCancel}) {
            if (target->isEnabled() && target->isVisible()) {
                target->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a category does nothing but still counts as handled, so the key does not travel
        // on to the dialog.
        if (!FFilename.empty()) {
            accept();
        }
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Left:
        if (column > 0) {
            ClickSelectedOrFirst(column - 1);
        }
        return true;
    case Qt::Key_Right:
        if (column + 1 < ColumnCount()) {
            ClickSelectedOrFirst(column + 1);
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const std::vector<TUserControl *> tiles = Tiles(column);
        const auto at = std::find(tiles.begin(), tiles.end(), &tile);
        // A negative result means there is no tile to go to, and the focus then stays where it is.
        const std::int32_t next = NextTileIndex(static_cast<std::int32_t>(at - tiles.begin()),
                                                static_cast<std::int32_t>(tiles.size()),
                                                qtKey == Qt::Key_Down);
        if (next >= 0) {
            tiles[static_cast<std::size_t>(next)]->Click();
        }
        return true;
    }
    default:
        return false;
    }
}

// Fills the right pane. An item without a title of its own shows its file name, and the
// description label is hidden when there is no text for it.
void TLoadMeasurementTemplateForm::ShowItemInfo(TUserControl &tile)
{
    IJXFileIndexItem *item = tile.Item();
    const TComPtr<IJXFileInfo> info = FileInfoOf(DataOf(item).Get());
    const WideString title = info && !info->Title().empty() ? info->Title() : item->Filename();
    FLblTitle->setText(ToQString(title));
    FLblTitle->show();
    const WideString description = info ? info->Description() : WideString();
    FLblDescription->setVisible(!description.empty());
    if (!description.empty()) {
        WideString text = ItemInfoDescription(HTMLEscaped(description),
                                              info->URL().empty() ? WideString()
                                                                  : HTMLEscaped(info->URL()),
                                              HTMLEscaped(UITexts.GetItem(TextMoreInformation)));
        QString html = ToQString(text);
        // Line breaks become tags only after the text has been escaped, or the tags would be
        // escaped too. The pair goes first: "a\n\rb" becomes "a<br>b", while replacing the single
        // "\n" first would leave the "\r" behind.
        html.replace(QStringLiteral("\n\r"), QStringLiteral("<br>"));
        html.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
        FLblDescription->setText(html);
    }
}

// Scrolls the column under the pointer if it has a visible bar, otherwise or with Shift the row of
// columns sideways. Only the sign of the wheel movement counts: turning down with 3 lines and a
// single step of 20 adds 60 to the bar.
bool TLoadMeasurementTemplateForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FSbNavigation->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int step = wheel->angleDelta().y() < 0 ? 1 : -1;
        const int lines = QApplication::wheelScrollLines();
        if (!(wheel->modifiers() & Qt::ShiftModifier)) {
            // The columns are children of FColumnsHost, which moves under the viewport as the row
            // scrolls, so the pointer is converted to its coordinates before the comparison.
            const QPoint at = FColumnsHost->mapFrom(FSbNavigation->viewport(),
                                                    wheel->position().toPoint());
            for (const TColumn &column : FColumns) {
                QScrollBar *bar = column.Control->verticalScrollBar();
                if (column.Control->geometry().contains(at) && bar->isVisible()) {
                    bar->setValue(bar->value() + step * lines * bar->singleStep());
                    return true;
                }
            }
        }
        QScrollBar *bar = FSbNavigation->horizontalScrollBar();
        bar->setValue(bar->value() + step * lines * bar->singleStep());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelvara

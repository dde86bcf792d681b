/*
 * Builds and lays out the window of a meter, either as a form of its own or as a bare panel to be
 * placed elsewhere. The meter orders rows, columns and tiles to be added or removed, and its
 * column list is matched to the widgets here by index, so both must keep the same order. Changes
 * of minimum size and resizes lead to the same layout steps, with FLayingOut keeping one from
 * starting the other again. Menus are built when asked for, and their commands go to the meter.
 * Closing the form is turned into a request to the meter, which ends the window itself.
 */
#include "display/meters/ui/TMeterWindowForm.h"

#include "common/TextTable.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "display/meters/ui/TMeterCaption.h"
#include "display/meters/ui/TMeterColumn.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TOwnForm.h"
#include "ui/base/VectorPictures.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QPixmap>

#include <algorithm>
#include <map>
#include <memory>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_DisplayEntries = 0x1001D6;
constexpr std::uint32_t JXID_Measurement = 0x100037;
constexpr std::uint32_t JXID_Type = 0x1001D7;
constexpr std::uint32_t JXID_Segment = 0x1001D8;
constexpr std::uint32_t JXID_Gauge = 0x1001D9;
constexpr std::uint32_t JXID_RemoveDisplay = 0x1000D2;
constexpr std::uint32_t JXID_AddDisplay = 0x10005D;
constexpr std::uint32_t JXID_DisconnectSource = 0x100020;
constexpr std::uint32_t JXID_AlwaysOnTop = 0x1001B6;
constexpr std::int32_t MeterWindowHelpContext = 677;

QString Text(std::uint32_t id)
{
    return QString::fromStdU16String(UITexts.GetItem(id));
}

QString MeasurementCaption(unsigned k)
{
    return QString::fromStdU16String(StdMeasurementCaption(static_cast<TStdMeasurement>(k)));
}

// Keeps a menu entry as long as the menu showing it.
class TMenuEntryHolder final : public QObject
{
public:
    // Takes over the entry and becomes a child of the menu. Qt deletes children with their parent,
    // so the entry is freed along with the menu.
    TMenuEntryHolder(std::unique_ptr<TJxMenuItemEx> entry, QObject *menu)
        : QObject(menu)
        , FEntry(std::move(entry))
    {}

private:
    std::unique_ptr<TJxMenuItemEx> FEntry;
};

} // namespace

// Hears the form's resize, close and destruction; owned by the form, so it outlives the
// window object when the meter lets go of its window first.
class TMeterWindowForm::TFormFilter final : public QObject
{
public:
    TFormFilter(TMeterWindowForm &window, QObject *parent)
        : QObject(parent)
        , Window(&window)
    {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window object is gone but the form still waits for its deferred deletion, so events
        // pass through untouched.
        if (Window == nullptr) {
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Resize) {
            Window->FormResized();
        } else if (event->type() == QEvent::Close) {
            // The form is neither hidden nor freed by closing: the meter ends itself, and
            // its window goes with it.
            event->ignore();
            // May destroy the window object, so nothing after this call uses Window. The filter
            // itself survives, because its parent is deleted later and not at once.
            Window->FormClosing();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    // The form's own always-on-top command reaches the meter's property.
    void PropertyChanged(TObject * /*sender*/, std::string_view name)
    {
        // FForm is tested because the window can also be a bare panel, which has no such property.
        if (Window != nullptr && name == "AlwaysOnTop" && Window->FForm) {
            Window->FMeter.SetAlwaysOnTop(Window->FForm->AlwaysOnTop());
        }
    }

    // Set to null by the window's destructor; both handlers test it before use.
    TMeterWindowForm *Window;
};

TMeterWindowForm::TMeterWindowForm(TSinkMeter &meter, bool ownForm)
    : FMeter(meter)
{
    const TColor color = meter.Settings().BackGroundColor();
    if (ownForm) {
        FForm = new TOwnForm();
        FForm->HelpContext = MeterWindowHelpContext;
        // The form's deletion is left to the destructor of this class, so Qt must not delete it on
        // close.
        FForm->setAttribute(Qt::WA_DeleteOnClose, false);
        try {
            FForm->setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture("METER"))));
        } catch (const Exception &) {
            // A build without the picture keeps the program's icon.
        }
        // Just a small starting size. LayoutRows raises it to what the columns need before the
        // form is first shown.
        FForm->resize(10, 10);
        FPanel = new TMeterDropPanel(meter, FForm);
        FPanel->SetColor(color);
        FFilter = new TFormFilter(*this, FForm);
        // Bound to the filter and not to this object, as the form can outlive the window and the
        // filter lives as long as the form.
        FForm->OnPropertyChanged = TNotifyString(FFilter, &TFormFilter::PropertyChanged);
        FForm->installEventFilter(FFilter);
        FMeter.RegisterFormToFront(FForm);
        // Shown with its first column (AddColumn), at the size that column asks for.
    } else {
        FPanel = new TMeterDropPanel(meter, nullptr);
        FPanel->resize(10, 10);
        FFilter = new TFormFilter(*this, FPanel);
        FPanel->installEventFilter(FFilter);
    }
}

TMeterWindowForm::~TMeterWindowForm()
{
    // Done first, so that a resize or close event sent during the teardown does not reach a
    // half-destroyed window.
    if (FFilter != nullptr) {
        FFilter->Window = nullptr;
    }
    // The tiles go at once: their models belong to the meter, which may free them next.
    for (TMeterColumn *column : FColumns) {
        // Takes the last tile until the list is empty. The list is read anew in each round because
        // RemoveTile changes it.
        while (!column->Tiles().empty()) {
            column->RemoveTile(column->Tiles().back()->Model());
        }
    }
    if (FForm) {
        FMeter.UnregisterFormToFront();
        FForm->hide();
        // Deferred, because this destructor can run inside the form's own close event, reached
        // through FormClosing. Deleting the form there would pull it from under Qt's event
        // handling.
        FForm->deleteLater();
    } else if (FPanel) {
        FPanel->hide();
        FPanel->deleteLater();
    }
}

TOwnForm *TMeterWindowForm::Form() const noexcept
{
    return FForm;
}

bool TMeterWindowForm::HasForm() const
{
    return FForm != nullptr;
}

QWidget &TMeterWindowForm::Panel() const noexcept
{
    return *FPanel;
}

void TMeterWindowForm::SetCaption(const WideString &caption)
{
    if (FForm) {
        FForm->setWindowTitle(QString::fromStdU16String(caption));
    }
}

void TMeterWindowForm::SetBackGroundColor(TColor color)
{
    if (!FPanel) {
        return;
    }
    // Panel, rows and columns each fill themselves with their own colour, so it has to be set on
    // all of them.
    FPanel->SetColor(color);
    for (TMeterRow *row : FRows) {
        row->SetColor(color);
    }
    for (TMeterColumn *column : FColumns) {
        column->SetColor(color);
    }
}

void TMeterWindowForm::SetAlwaysOnTop(bool value)
{
    if (FForm) {
        FForm->SetAlwaysOnTop(value);
    }
}

TRect TMeterWindowForm::BoundsRect() const
{
    if (!FForm) {
        return {};
    }
    const QRect r = FForm->geometry();
    // Right and bottom lie one past the last pixel: x 100 and width 300 give 400, where
    // QRect::right() would give 399.
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void TMeterWindowForm::SetBoundsRect(const TRect &bounds)
{
    if (FForm) {
        FForm->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
}

void TMeterWindowForm::AddRow()
{
    auto *row = new TMeterRow(FMeter, FPanel);
    FRows.push_back(row);
    // A child added to a parent that is already visible stays hidden until shown. The row gets its
    // place at the next layout, for instance when a column is added.
    row->show();
}

void TMeterWindowForm::AddColumn(std::int32_t row, ISource *source)
{
    if (row < 0 || static_cast<std::size_t>(row) >= FRows.size()) {
        return;
    }
    auto *column = new TMeterColumn(FMeter, source, FRows[static_cast<std::size_t>(row)]);
    column->OnMinSizeChanged = [this] { LayoutRows(); };
    column->OnColumnMenu = [this, column](QPoint at) {
        // The index is looked up when the menu is asked for, since removing an earlier column
        // shifts the later ones. A column no longer in the list gives -1 and opens no menu.
        const std::int32_t index = ColumnIndex(column);
        if (index >= 0) {
            QMenu menu;
            FillColumnMenu(menu, index);
            ShowMenu(menu, at);
        }
    };
    column->OnDisplayMenu = [this](TCustomMeterDisplay &tile, QPoint at) {
        QMenu menu;
        FillDisplayMenu(menu, tile);
        ShowMenu(menu, at);
    };
    // Added before the layout, because CurrentLayout walks this list and would miss the new
    // column.
    FColumns.push_back(column);
    column->show();
    LayoutRows();
    if (FForm && !FFormShown) {
        // A window without a stored place opens centred at its full size.
        FFormShown = true;
        FForm->show();
    }
}

void TMeterWindowForm::RemoveColumn(std::int32_t column)
{
    if (column < 0 || static_cast<std::size_t>(column) >= FColumns.size()) {
        return;
    }
    TMeterColumn *widget = FColumns[static_cast<std::size_t>(column)];
    // Columns behind this one move down by one index. The layout is not redone here; ColumnChanged
    // does that.
    FColumns.erase(FColumns.begin() + column);
    widget->hide();
    // Deferred, because the removal can come from the column's own context menu, whose event
    // handler is then still running.
    widget->deleteLater();
}

void TMeterWindowForm::AddDisplay(std::int32_t column,
                                  TCustomMeterDisplayModel &model,
                                  TCustomMeterDisplayModel *replaced)
{
    if (column >= 0 && static_cast<std::size_t>(column) < FColumns.size()) {
        FColumns[static_cast<std::size_t>(column)]->AddTile(model, replaced);
    }
}

void TMeterWindowForm::RemoveDisplay(std::int32_t column, TCustomMeterDisplayModel &model)
{
    if (column >= 0 && static_cast<std::size_t>(column) < FColumns.size()) {
        FColumns[static_cast<std::size_t>(column)]->RemoveTile(model);
    }
}

void TMeterWindowForm::ColumnChanged(std::int32_t /*column*/)
{
    // The index is not needed: a new size in one column can move its neighbours and the rows
    // below, so everything is laid out again.
    LayoutRows();
}

void TMeterWindowForm::SourceChanged(std::int32_t column, std::uint32_t changes)
{
    if (column >= 0 && static_cast<std::size_t>(column) < FColumns.size()) {
        FColumns[static_cast<std::size_t>(column)]->Caption().SourceChanged(changes);
    }
}

void TMeterWindowForm::CaptionSettingsChanged()
{
    for (TMeterColumn *column : FColumns) {
        // Each caption keeps its own copy of the settings, so a change has to be copied into all
        // of them. The layout follows because the captions' minimum sizes may have changed.
        column->Caption().Settings().Assign(FMeter.Settings().CaptionSettings());
        column->Caption().update();
    }
    LayoutRows();
}

std::int32_t TMeterWindowForm::ColumnIndex(const TMeterColumn *column) const noexcept
{
    const auto found = std::find(FColumns.begin(), FColumns.end(), column);
    return found != FColumns.end() ? static_cast<std::int32_t>(found - FColumns.begin()) : -1;
}

TMeterLayout TMeterWindowForm::CurrentLayout() const
{
    TMeterLayout layout;
    layout.ScaleCaption = FMeter.Settings().ScaleCaption();
    layout.Rows.resize(FRows.size());
    const auto &models = FMeter.Columns();
    // Stops at the shorter of the two lists, since the meter's columns and the widgets may differ
    // in number while one is being added or removed.
    for (std::size_t c = 0; c < FColumns.size() && c < models.size(); ++c) {
        const TMeterColumn &widget = *FColumns[c];
        TMeterLayoutColumn column;
        column.Row = models[c]->Row;
        column.CaptionMin = {widget.Caption().minimumWidth(), widget.Caption().minimumHeight()};
        for (const TDisplayMeasurement &entry : models[c]->DisplayMeasurements) {
            for (const TCustomMeterDisplayModel *model : entry.DisplayLst) {
                if (const TCustomMeterDisplay *tile = widget.TileOf(*model)) {
                    column.DisplayMins.push_back({tile->minimumWidth(), tile->minimumHeight()});
                }
            }
        }
        // Needs the caption and tile minimums, so it comes after they are gathered.
        UpdateColumnMinSize(column);
        layout.Columns.push_back(std::move(column));
    }
    return layout;
}

void TMeterWindowForm::LayoutRows()
{
    // Setting the form's size sends a resize event that leads to FormResized. The flag makes that
    // nested call return at once, and likewise stops a tile's size change from starting a second
    // layout.
    if (FLayingOut || !FPanel) {
        return;
    }
    FLayingOut = true;
    TMeterLayout layout = CurrentLayout();
    const TPoint min = ColumnMinSizeChanged(layout, {0, 0}, FForm != nullptr);
    if (FForm) {
        // Readouts that widen grow the window, which stays on its screen.
        FForm->SetMinimumSizeOnScreen(QSize(min.X, min.Y));
        FPanel->setGeometry(0, 0, FForm->width(), FForm->height());
    } else {
        FPanel->setMinimumSize(min.X, min.Y);
        // The panel grows to the minimum but does not shrink: with a minimum of 200 by 80, a panel
        // of 150 by 100 becomes 200 by 100.
        if (FPanel->width() < min.X || FPanel->height() < min.Y) {
            FPanel->resize(std::max(FPanel->width(), min.X), std::max(FPanel->height(), min.Y));
        }
    }
    LayoutRowsOf(layout);
    FLayingOut = false;
}

void TMeterWindowForm::LayoutRowsOf(TMeterLayout &layout)
{
    // The namespace must be named, as a plain LayoutRows would find the member function of this
    // class.
    kelvara::LayoutRows(layout, {FPanel->width(), FPanel->height()});
    ApplyLayout(layout);
}

void TMeterWindowForm::ApplyLayout(const TMeterLayout &layout)
{
    std::int32_t y = 0;
    for (std::size_t r = 0; r < FRows.size() && r < layout.Rows.size(); ++r) {
        FRows[r]->setGeometry(0, y, FPanel->width(), layout.Rows[r].Height);
        y += layout.Rows[r].Height;
    }
    // One running left edge for each row. Columns of width 120 and 80 in the same row start at 0
    // and 120, while a column in another row starts at 0 again.
    std::vector<std::int32_t> x(FRows.size(), 0);
    const auto &models = FMeter.Columns();
    for (std::size_t c = 0; c < FColumns.size() && c < layout.Columns.size(); ++c) {
        const TMeterLayoutColumn &column = layout.Columns[c];
        if (column.Row < 0 || static_cast<std::size_t>(column.Row) >= FRows.size()) {
            continue;
        }
        TMeterColumn &widget = *FColumns[c];
        std::int32_t &left = x[static_cast<std::size_t>(column.Row)];
        widget.setGeometry(left, 0, column.Width, column.Height);
        left += column.Width;
        // The border is taken off on both sides, and the result is held at 1 or more so that a
        // very narrow column still gives a valid width.
        const std::int32_t inner = std::max(column.Width - 2 * MeterColumnBorder, 1);
        widget.Caption().setGeometry(
            MeterColumnBorder, MeterColumnBorder, inner, std::max(column.CaptionHeight, 1));
        // Heights in the order of the entries; the tiles stand top to bottom as placed.
        std::map<const TCustomMeterDisplayModel *, std::int32_t> heights;
        std::size_t i = 0;
        for (const TDisplayMeasurement &entry : models[c]->DisplayMeasurements) {
            for (const TCustomMeterDisplayModel *model : entry.DisplayLst) {
                if (widget.TileOf(*model) != nullptr && i < column.DisplayHeights.size()) {
                    heights[model] = column.DisplayHeights[i];
                }
                ++i;
            }
        }
        std::int32_t top = MeterColumnBorder + column.CaptionHeight;
        for (TCustomMeterDisplay *tile : widget.Tiles()) {
            const auto h = heights.find(&tile->Model());
            const std::int32_t height = h != heights.end() ? h->second : tile->height();
            tile->setGeometry(MeterColumnBorder, top, inner, std::max(height, 1));
            // Uses the height the tile really got. Qt raises a geometry below the widget's minimum
            // to that minimum, and adding the requested height would then make the next tile
            // overlap.
            top += tile->height();
        }
    }
}

void TMeterWindowForm::FormResized()
{
    if (FLayingOut || !FPanel) {
        return;
    }
    FLayingOut = true;
    if (FForm) {
        // The panel takes the form's new size first, because LayoutRowsOf shares out the panel's
        // width and height.
        FPanel->setGeometry(0, 0, FForm->width(), FForm->height());
    }
    // Unlike LayoutRows, this discards the minimum returned below: the user's size is accepted and
    // no new limits are set.
    TMeterLayout layout = CurrentLayout();
    (void)ColumnMinSizeChanged(layout, {0, 0}, FForm != nullptr);
    LayoutRowsOf(layout);
    FLayingOut = false;
}

void TMeterWindowForm::FormClosing()
{
    FMeter.FormClosed();
}

void TMeterWindowForm::ShowMenu(QMenu &menu, QPoint at)
{
    // exec runs an event loop of its own, and a chosen command can drop the last other reference
    // to the meter. This one holds it until the menu has closed.
    const TComPtr<IInterface> keepAlive(static_cast<ISink *>(&FMeter));
    menu.exec(at);
}

void TMeterWindowForm::AddMenuTail(QMenu &menu)
{
    // The commands capture the meter and not this window, as the window may be gone by the time
    // one of them has run.
    TSinkMeter *meter = &FMeter;
    menu.addSeparator();
    QAction *dbm = menu.addAction(QString::fromStdU16String(
        meter->Command(TValueCollectionCommandKind::DBmReferenceResistance).Caption));
    QObject::connect(dbm, &QAction::triggered, [meter] { EditDBmRefResistance(*meter); });
    QAction *copy = menu.addAction(QString::fromStdU16String(
        meter->Command(TValueCollectionCommandKind::CopyToClipboard).Caption));
    QObject::connect(copy, &QAction::triggered, [meter] { meter->CopyToClipboard(); });
    QAction *onTop = menu.addAction(Text(JXID_AlwaysOnTop));
    onTop->setCheckable(true);
    onTop->setChecked(meter->AlwaysOnTop());
    QObject::connect(onTop, &QAction::triggered, [meter] { meter->ToggleAlwaysOnTop(); });
    AddDataRangeMenu(menu);
}

void TMeterWindowForm::AddDataRangeMenu(QMenu &menu)
{
    std::unique_ptr<TJxInterfaceItemMenuItem> entry = CreateInterfaceItemMenuItem(
        FMeter.InterfaceItems().InterfaceItemOf("MeasurementDataRange").Get(), WideString());
    // Without an entry for the data range the menu simply goes without this submenu.
    if (!entry) {
        return;
    }
    const auto title = [](const TJxMenuItemEx &item) {
        return ToQString(TJxMenuItemEx::ShortCutColumnText(item.Caption()));
    };
    QMenu *sub = menu.addMenu(title(*entry));
    auto *view = new TJxMenuView(sub, *entry);
    // The plain pointer stays valid after the move below: moving a unique_ptr changes the owner,
    // not the object's address.
    view->OnModelChanged = [sub, item = entry.get(), title] { sub->setTitle(title(*item)); };
    // The entry lives as long as the menu; whichever of it and its view goes first, the
    // view lets go of it.
    new TMenuEntryHolder(std::move(entry), sub);
}

void TMeterWindowForm::FillColumnMenu(QMenu &menu, std::int32_t column)
{
    TSinkMeter *meter = &FMeter;
    const TMeterColumnMenuState state = meter->ColumnMenuState(column);
    QMenu *add = menu.addMenu(Text(JXID_AddDisplay));
    // The submenu is greyed out and not left away when nothing can be added.
    add->setEnabled(state.AddDisplayEnabled);
    for (unsigned k = 0; k < StdMeasurementCount; ++k) {
        if (!state.AddDisplayVisible[k]) {
            continue;
        }
        QAction *entry = add->addAction(MeasurementCaption(k));
        // Captured by value, since the loop variable has moved on by the time the entry is chosen.
        QObject::connect(entry, &QAction::triggered, [meter, column, k] {
            meter->AddDisplay(column, static_cast<TStdMeasurement>(k));
        });
    }
    QAction *disconnect = menu.addAction(Text(JXID_DisconnectSource));
    QObject::connect(
        disconnect, &QAction::triggered, [meter, column] { meter->DisconnectColumn(column); });
    AddMenuTail(menu);
}

void TMeterWindowForm::FillDisplayMenu(QMenu &menu, TCustomMeterDisplay &tile)
{
    TSinkMeter *meter = &FMeter;
    // The commands below name the display by its model, so they don't depend on the tile still
    // being there.
    TCustomMeterDisplayModel *model = &tile.Model();
    const TMeterDisplayMenuState state = meter->DisplayMenuState(*model);
    QMenu *own = menu.addMenu(Text(JXID_DisplayEntries));
    tile.FillPopupMenu(*own);
    // Checked after the tile has filled the submenu; one without entries can't be opened.
    own->setEnabled(!own->actions().isEmpty());
    QMenu *measurements = menu.addMenu(Text(JXID_Measurement));
    // A QActionGroup is exclusive by default, so checking one measurement unchecks the others. The
    // submenu is its parent and deletes it.
    auto *measurementGroup = new QActionGroup(measurements);
    for (unsigned k = 0; k < StdMeasurementCount; ++k) {
        if (!state.MeasurementVisible[k]) {
            continue;
        }
        QAction *entry = measurements->addAction(MeasurementCaption(k));
        entry->setCheckable(true);
        entry->setChecked(state.MeasurementChecked[k]);
        measurementGroup->addAction(entry);
        QObject::connect(entry, &QAction::triggered, [meter, model, k] {
            meter->ShowMeasurement(*model, static_cast<TStdMeasurement>(k));
        });
    }
    QMenu *types = menu.addMenu(Text(JXID_Type));
    auto *typeGroup = new QActionGroup(types);
    // The position in this array is the type number given to SetDisplayType, 0 for segment and 1
    // for gauge, so the order must not change.
    const std::uint32_t typeTexts[] = {JXID_Segment, JXID_Gauge};
    for (std::uint32_t t = 0; t < 2; ++t) {
        QAction *entry = types->addAction(Text(typeTexts[t]));
        entry->setCheckable(true);
        entry->setChecked(state.TypeChecked[t]);
        typeGroup->addAction(entry);
        QObject::connect(
            entry, &QAction::triggered, [meter, model, t] { meter->SetDisplayType(*model, t); });
    }
    QAction *remove = menu.addAction(Text(JXID_RemoveDisplay));
    QObject::connect(remove, &QAction::triggered, [meter, model] { meter->RemoveDisplay(*model); });
    AddMenuTail(menu);
}

TMeterWindowForm *MeterWindowForm(const TSinkMeter &meter) noexcept
{
    // Gives null if the meter has no window or one of another kind, so callers have to test the
    // result.
    return dynamic_cast<TMeterWindowForm *>(meter.Window());
}

void RegisterMeterWindows()
{
    // The presets are created before the factory is set, so they exist by the time a meter can ask
    // for a window. UnregisterMeterWindows undoes the steps in reverse order.
    CreateMeterSettingsPresets();
    SetMeterWindowFactory([](TSinkMeter &meter, bool ownForm) -> std::unique_ptr<TMeterWindow> {
        return std::make_unique<TMeterWindowForm>(meter, ownForm);
    });
    SetMeterClipboardWriter([](TSinkMeter &meter) { CopyValueCollectionToClipboard(meter); });
}

void UnregisterMeterWindows() noexcept
{
    SetMeterClipboardWriter(nullptr);
    SetMeterWindowFactory(nullptr);
    FreeMeterSettingsPresets();
}

} // namespace kelvara

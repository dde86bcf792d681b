/*
 * Callers change FReadings first, then ShowReadings brings the table in line with it, so the list
 * is only a picture of the readings. Rows that come or go make the list's model signal, and that
 * signal leads to AdjustHeight, which fixes the window's height. A click on a measurement button
 * and a loaded measurement set both pass through SetStdMeasurements, which keeps buttons, readings
 * and rows in step. Printing and saving take the measurements from FReadings and not from the
 * list.
 */
#include "display/graph/TCursorWindowXY.h"

#include "display/graph/TCursorWindow_p.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/CursorWindowChunks.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/lines/TSourceSinkScale.h"
#include "platform/gui/TCanvas.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TToolbarDock.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace kelvara {

namespace {

// The count and the set below belong together: buttons are made for ordinals 0 to 5, and a
// measurement outside that range would have no button to switch it off.
constexpr unsigned CursorMeasurementCount = 6;
constexpr TStdMeasurements CursorMeasurements{TStdMeasurement::smLeft,
                                              TStdMeasurement::smRight,
                                              TStdMeasurement::smRightMinLeft,
                                              TStdMeasurement::smTop,
                                              TStdMeasurement::smBottom,
                                              TStdMeasurement::smTopMinBottom};

} // namespace

TCursorWindowXY::TCursorWindowXY(QWidget *owner)
    : TOwnForm(owner)
{
    // This must come first: it installs the vertical layout that the cast below relies on, and the
    // dock that is the parent of both toolbars.
    FDock = SetUpCursorWindow(*this, HelpContext);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());

    FActionToolbar = NewCursorWindowToolbar(FDock);
    FCursorMeasurementsToolbar = NewCursorWindowToolbar(FDock);
    for (unsigned i = 0; i < CursorMeasurementCount; ++i) {
        // The ordinal is stored in the button's data, which is how a click and SetStdMeasurements
        // find the measurement of a button.
        QAction *button = NewMeasurementButton(
            *this, i, [this](QAction *clicked) { MeasurementButtonClicked(clicked); });
        FCursorMeasurementsToolbar->addAction(button);
        FButtons.push_back(button);
    }
    AlwaysOnTopAction().ImageIndex = 0;
    AlwaysOnTopAction().setIcon(CursorWindowPicture(MeasurementActionImages(), 0));
    FActionToolbar->addAction(&AlwaysOnTopAction());
    FDock->BeginUpdate();
    FDock->AddToolbar(*FActionToolbar, 0, 0, /*handle=*/false);
    FDock->AddToolbar(*FCursorMeasurementsToolbar, 0, 1, /*handle=*/false);
    FDock->EndUpdate();

    FMeasurementListView = new TJXNoScrollListView(this);
    FMeasurementListView->setGeometry(0, 0, 404, 171);
    // Rows and header get the same height that the window's height rule counts per row; otherwise
    // the rows would not fill the window exactly.
    FitCursorListRows(*FMeasurementListView);
    FMeasurementListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FMeasurementListView->setColumnCount(1);
    FMeasurementListView->setHeaderLabels({ToQString(UITexts.GetItem(0x100037))});
    FMeasurementListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(FMeasurementListView, 1);
    QAbstractItemModel *model = FMeasurementListView->model();
    // Both signals arrive after the model has changed, so -1 makes AdjustHeight count the rows as
    // they now are.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { AdjustHeight(-1); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { AdjustHeight(-1); });

    SetStdMeasurements(CursorMeasurements);
    // Sets the height even when the call above inserted no row and therefore no signal came.
    AdjustHeight(-1);
}

TCursorWindowXY::~TCursorWindowXY()
{
    // The list is a child widget and is deleted by the base destructor, when the members of this
    // class are already gone. A row signal at that point would run AdjustHeight on them.
    FMeasurementListView->model()->disconnect(this);
}

void TCursorWindowXY::Add(ISource *sourceY, ISource *sourceX)
{
    // The table is refreshed only when the readings report a change.
    if (FReadings.Add(sourceY, sourceX)) {
        ShowReadings();
    }
}

void TCursorWindowXY::Remove(ISource *sourceY, ISource *sourceX)
{
    if (FReadings.Remove(sourceY, sourceX)) {
        ShowReadings();
    }
}

void TCursorWindowXY::SetHorizontalCursorPositions(double pos1, double pos2)
{
    FReadings.SetHorizontalCursorPositions(pos1, pos2);
    ShowReadings();
}

void TCursorWindowXY::SetVerticalCursorPositions(double pos1, double pos2)
{
    FReadings.SetVerticalCursorPositions(pos1, pos2);
    ShowReadings();
}

bool TCursorWindowXY::HorizontalCursorEnabled() const noexcept
{
    return FReadings.HorizontalCursorEnabled();
}

void TCursorWindowXY::SetHorizontalCursorEnabled(bool value)
{
    FReadings.SetHorizontalCursorEnabled(value);
    ShowReadings();
}

bool TCursorWindowXY::VerticalCursorEnabled() const noexcept
{
    return FReadings.VerticalCursorEnabled();
}

void TCursorWindowXY::SetVerticalCursorEnabled(bool value)
{
    FReadings.SetVerticalCursorEnabled(value);
    ShowReadings();
}

TStdMeasurements TCursorWindowXY::StdMeasurements() const noexcept
{
    return FReadings.StdMeasurements();
}

void TCursorWindowXY::SetStdMeasurements(TStdMeasurements value)
{
    FReadings.SetStdMeasurements(value);
    for (QAction *button : FButtons) {
        // setChecked does not emit triggered, the signal the buttons are connected to, so this
        // does not come back through MeasurementButtonClicked.
        button->setChecked(value.Contains(static_cast<TStdMeasurement>(button->data().toInt())));
    }
    ShowReadings();
}

void TCursorWindowXY::MeasurementButtonClicked(QAction *button)
{
    TStdMeasurements set = FReadings.StdMeasurements();
    const auto m = static_cast<TStdMeasurement>(button->data().toInt());
    // The check mark has already flipped when the click arrives, so it tells the wanted state:
    // button 2 now unchecked means that 2 leaves the set.
    if (button->isChecked()) {
        set.Include(m);
    } else {
        set.Exclude(m);
    }
    SetStdMeasurements(set);
}

void TCursorWindowXY::ScaleChanged(TObject *sender)
{
    // A null sender or one of another type gives null here and is ignored.
    auto *scale = dynamic_cast<TSourceSinkScale *>(sender);
    if (!scale) {
        return;
    }
    const bool vertical = scale->Orientation() == TObjectOrientation::ooVertical;
    // Each source on the scale gets the new bounds before the table is refreshed once, after the
    // loop.
    for (std::int32_t i = 0; i < scale->SourceCount(); ++i) {
        FReadings.ScaleChanged(scale->GetSource(i).Get(), vertical, scale->Bounds());
    }
    ShowReadings();
}

void TCursorWindowXY::UpdateSourceNames()
{
    // The column captions are asked for anew on each refresh, so this is enough to show changed
    // names.
    ShowReadings();
}

void TCursorWindowXY::ShowReadings()
{
    QTreeWidget &list = *FMeasurementListView;
    const std::vector<TStdMeasurement> &rows = FReadings.Measurements();
    const std::size_t pairs = FReadings.Sources().size();
    QStringList captions{ToQString(UITexts.GetItem(0x100037))};
    for (std::size_t i = 0; i < pairs; ++i) {
        captions.push_back(ToQString(FReadings.ColumnCaption(i)));
    }
    // setHeaderLabels adds missing columns but removes none, so the count is set first: going from
    // two pairs to one takes the table from 3 columns to 2.
    if (list.columnCount() != captions.size()) {
        list.setColumnCount(static_cast<int>(captions.size()));
    }
    list.setHeaderLabels(captions);
    // Rows that no longer stand where their measurement stands go, with all below them.
    int keep = 0;
    // With rows 0, 1, 2 listed and 0, 2 wanted, keep stops at 1: the last two rows are deleted and
    // 2 is added anew. An unchanged set deletes and adds nothing, so the height is left alone too.
    while (keep < list.topLevelItemCount() && static_cast<std::size_t>(keep) < rows.size()
           && list.topLevelItem(keep)->data(0, Qt::UserRole).toInt()
                  == static_cast<int>(rows[static_cast<std::size_t>(keep)])) {
        ++keep;
    }
    // Taking rows from the end leaves the indexes of the kept ones valid. takeTopLevelItem hands
    // the item over to the caller, hence the delete.
    while (list.topLevelItemCount() > keep) {
        delete list.takeTopLevelItem(list.topLevelItemCount() - 1);
    }
    for (std::size_t j = static_cast<std::size_t>(keep); j < rows.size(); ++j) {
        auto *item = new QTreeWidgetItem;
        item->setData(0, Qt::UserRole, static_cast<int>(rows[j]));
        item->setText(0, ToQString(StdMeasurementCaption(rows[j])));
        item->setIcon(
            0,
            CursorWindowPicture(MeasurementImages(),
                                StdMeasurementImageIndex[static_cast<std::size_t>(rows[j])]));
        list.addTopLevelItem(item);
    }
    // Kept rows need fresh values too, so this starts at 0 and not at keep. Column 0 holds the
    // caption, which puts pair i in column i + 1.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        QTreeWidgetItem *item = list.topLevelItem(static_cast<int>(j));
        for (std::size_t i = 0; i < pairs; ++i) {
            item->setText(static_cast<int>(i + 1), ToQString(FReadings.Cells()[j][i]));
            item->setTextAlignment(static_cast<int>(i + 1), Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TCursorWindowXY::AdjustHeight(std::int32_t rows)
{
    if (rows < 0) {
        rows = FMeasurementListView->topLevelItemCount();
    }
    // The dock's height is read again each time because it is part of the window's height; the 0
    // stands for the bottom panel, which this window does not have.
    FDockHeight = FDock->height();
    FitCursorWindowHeight(*this, *FMeasurementListView, rows, FDockHeight, 0);
}

TPoint TCursorWindowXY::RequiredSize(TCanvas &canvas) const
{
    // The sign of the font height is turned, so -12 is passed on as 12. PrintTo uses the same
    // texts, height and width measure, which keeps the two in agreement.
    return XYCursorTableRequiredSize(
        XYCursorTableTexts(FReadings), -canvas.Font.Height, CanvasTextWidths(canvas));
}

void TCursorWindowXY::PrintTo(TCanvas &canvas,
                              const TRect &rect,
                              const TValueTableColors &colors) const
{
    const TValueTableLayout layout = XYCursorTableLayout(XYCursorTableTexts(FReadings),
                                                         rect,
                                                         -canvas.Font.Height,
                                                         colors.FillTitles(),
                                                         CanvasTextWidths(canvas));
    DrawValueTableLayout(canvas, layout, colors);
}

std::int32_t
TCursorWindowXY::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t /*options*/)
{
    const TCursorWindowXYChunks read = ReadCursorWindowXYChunks(iff, chunk);
    // Without stored bounds the window stays where it is. Only position and width are taken over;
    // the height keeps following the rows.
    PlaceCursorWindow(*this, read.Bounds);
    // A group without measurements leaves the current choice as it is.
    if (read.Measurements) {
        SetStdMeasurements(*read.Measurements);
    }
    return 0;
}

std::int32_t TCursorWindowXY::SaveToIFFStream(TIFFStream *iff,
                                              PChunkItem &chunk,
                                              bool &parentChunk,
                                              std::uint32_t /*options*/)
{
    WriteCursorWindowXYChunks(
        iff, chunk, parentChunk, CursorWindowBounds(*this), FReadings.StdMeasurements());
    return 0;
}

} // namespace kelvara

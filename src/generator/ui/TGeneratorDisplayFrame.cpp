/*
 * Connects one generator to its rows of settings and to a small preview graph. The constructor
 * builds the panel and the preview blocks once; SetGenerator then rebuilds the rows, gives the
 * scale, signal block and clipper the generator's output limits and attaches a change handler to
 * its current settings. Each reported change runs through FollowGenerator, which hands a snapshot
 * of the settings and the change mask to GeneratorPreviewUpdate and applies the parts that come
 * back. Two chains can feed the one clipper, the signal block directly or the arbitrary source
 * through gain/offset, and FIsArbInUse records which is connected. The rows layout must end in its
 * stretch item, because the insert positions are counted from it.
 */
#include "generator/ui/TGeneratorDisplayFrame.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataRanged.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/TObjectRef.h"
#include "generator/display/GeneratorDisplayRules.h"
#include "generator/model/IAWG.h"
#include "generator/sources/TIOSignalGenerator.h"
#include "generator/sources/TSrcArbitrary.h"
#include "generator/ui/TGeneratorPropertyRowConnected.h"
#include "processing/workers/IClipper.h"
#include "processing/workers/IGainOffset.h"
#include "processing/workers/MeasureRoutines.h"
#include "processing/workers/TIOClipper2.h"
#include "processing/workers/TIOGainOffset2.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "ui/base/QtColors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvara {

namespace {

namespace idx = fg_index;

// Serves as data length and as sample frequency, so the record lasts 5000 / 5000 = 1 s, exactly
// one period at 1 Hz. Both uses have to change together.
constexpr TDataSize PreviewLength = 5000;

// The block has to offer IMIMO, since the result of the query is used directly.
TComPtr<ISource> OutputOf(IInterface *block)
{
    return Query<IMIMO>(block)->GetOutput(0);
}

// What the preview's arbitrary source shows while the generator has no arbitrary waveform:
// one zero sample in -1 .. 1 V.
TComPtr<IJXData> NoArbitraryWaveform()
{
    const TComPtr<TJXDataRanged> placeholder = CreateRangedData(vtFloat64, -1, 1, u"V", 0);
    placeholder->SetArray(TJXArray::Create(vtFloat64, 1, 0));
    return placeholder;
}

// Auto fill is needed as well as the palette: a plain child widget does not paint its Window
// colour without it.
void SetBackground(QWidget &widget, TColor color)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget.setPalette(palette);
}

} // namespace

TGeneratorDisplayFrame::TGeneratorDisplayFrame(QWidget *parent)
    : QWidget(parent)
    , FPnlView(new QFrame(this))
    , FSbProperties(new QScrollArea(FPnlView))
    , FRowsHolder(new QWidget)
    , FRowsLayout(new QVBoxLayout(FRowsHolder))
    , FGeneratorRef(new TObjectRef())
{
    // Attached before any generator can be set, so SetGenerator only has to point the reference at
    // the new one.
    FGeneratorRef->OnObjectHiding = TNotifyEvent(this, &TGeneratorDisplayFrame::GeneratorHiding);
    FSettings.Assign(GeneratorDisplaySettings());

    auto *frameLayout = new QVBoxLayout(this);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(FPnlView);
    FPnlView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FPnlView->setContentsMargins(4, 4, 4, 4);
    auto *viewLayout = new QHBoxLayout(FPnlView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(0);

    FSbProperties->setFixedWidth(416);
    FSbProperties->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSbProperties->setFrameShape(QFrame::NoFrame);
    FSbProperties->setWidgetResizable(true);
    FRowsLayout->setContentsMargins(0, 0, 0, 0);
    FRowsLayout->setSpacing(0);
    // The stretch pushes the rows to the top and stays the last item; count() - 1 is therefore the
    // insert position below the existing rows.
    FRowsLayout->addStretch(1);
    // The holder was made without a parent; the scroll area takes ownership of it here.
    FSbProperties->setWidget(FRowsHolder);

    // Must come before SetSettings, which uses FView and FGraph without a check.
    BuildPreview();
    viewLayout->addWidget(FView, 1);
    viewLayout->addWidget(FSbProperties);
    // Passing the frame's own settings skips the copy in SetSettings and only applies the colours.
    SetSettings(FSettings);
}

TGeneratorDisplayFrame::~TGeneratorDisplayFrame()
{
    if (FSignalIntObj) {
        FSignalIntObj->Free();
    }
    if (FGainOffset) {
        static_cast<TIOGainOffset2 *>(FGainOffset.Get())->Free();
    }
    // With null, SetGenerator removes the change handler, clears the rows and returns before it
    // reaches the signal block, which has already been let go above. It still needs FGeneratorRef,
    // so the reference is freed afterwards.
    SetGenerator(nullptr);
    FGeneratorRef->Free();
    // The graph's line lets go of the clipper before the blocks go.
    delete FView;
    FView = nullptr;
    FLine = nullptr;
    if (FClipper) {
        static_cast<TIOClipper2 *>(FClipper.Get())->Free();
    }
    if (FSignalArbObj) {
        FSignalArbObj->Free();
    }
}

void TGeneratorDisplayFrame::BuildPreview()
{
    FView = new TDXView(FPnlView);
    FView->setContentsMargins(8, 8, 8, 8);
    // A disabled widget gets no mouse or keyboard input, so the preview cannot be zoomed or edited
    // by hand.
    FView->setEnabled(false);
    FGraph = FView->GetEmptyGraph();
    FGraph->Grid().SetHorDivs(10);
    FGraph->Grid().SetVerDivs(8);
    FGraph->Grid().SetVisible(true);
    FGraph->Settings().SetShowLegend(false);
    FGraph->Settings().SetShowMarkers(false);
    FGraph->SetShowControls(false);
    FGraph->SetScreenBorderSize(1);
    FGraph->SetDrawStyle(dsNoInterpolation);
    FGraph->setEnabled(false);

    FSignalIntObj = CreateObject<TIOSignalGenerator>();
    FSignalInt = Query<ISignalGenerator>(FSignalIntObj->Self());
    // The setters stand between HoldChanges and ReleaseChanges so that the block takes them
    // together, not one by one.
    FSignalIntObj->HoldChanges(false);
    FSignalInt->SetFixedRange(true);
    FSignalInt->SetDataLength(PreviewLength);
    FSignalInt->SetSampleFrequency(static_cast<double>(PreviewLength));
    FSignalInt->SetFrequency(1);
    FSignalIntObj->ReleaseChanges();

    FSignalArbObj = CreateObject<TSrcArbitrary>();
    FSignalArb = FSignalArbObj->Self();
    // Gives the source a valid record from the start; FollowGenerator replaces it when an
    // arbitrary waveform is loaded.
    FSignalArbObj->SetData(NoArbitraryWaveform().Get());

    TIOGainOffset2 *gainOffset = CreateObject<TIOGainOffset2>();
    FGainOffset = Query<IGainOffset>(gainOffset->Self());
    (void)Query<ISink>(FGainOffset.Get())->ConnectSource(Query<ISource>(FSignalArb.Get()).Get());

    // The clipper starts on the signal block, which matches the initial false of FIsArbInUse. If
    // one changes without the other, the first reconnect decision rests on a wrong state.
    TIOClipper2 *clipper = CreateObject<TIOClipper2>();
    FClipper = Query<IClipper>(clipper->Self());
    (void)Query<ISink>(FClipper.Get())->ConnectSource(OutputOf(FSignalInt.Get()).Get());

    // The preview's blocks are no objects of the user's setup: they give their numbers back,
    // so that the user's first block of each kind is number 1.
    FSignalIntObj->SetNumber(0);
    FSignalArbObj->SetNumber(0);
    gainOffset->SetNumber(0);
    clipper->SetNumber(0);

    // The line reads the clipper's output, so FollowGenerator can swap the clipper's input without
    // touching the graph. Add may give no line, which is why FLine is tested wherever it is used.
    FLine = FGraph->Add(OutputOf(FClipper.Get()).Get(), TAlign::alLeft);
    if (FLine) {
        if (TCustomScale *scale = FLine->GetScale(0)) {
            // The scale keeps the limits that SetGenerator gives it, so a small amplitude looks
            // small against the full output range.
            scale->SetRangeFixed(true);
        }
    }
}

// Can be called with FSettings itself to apply the colours again; the address test leaves out the
// self-assignment.
void TGeneratorDisplayFrame::SetSettings(const TGeneratorDisplaySettings &value)
{
    if (&value != &FSettings) {
        FSettings.Assign(value);
    }
    const TLCDColors &colors = FSettings.LCDColors();
    SetBackground(*FView, colors.BackGroundColor);
    FGraph->Settings().SetBackGndColor(colors.BackGroundColor);
    FGraph->GridSettings().SetColor(colors.LCDHalfColor);
    SetBackground(*FGraph, colors.LCDHalfColor);
    if (FLine) {
        FLine->SetColor(colors.LCDOnColor);
    }
    SetBackground(*FSbProperties, colors.BackGroundColor);
    SetBackground(*FRowsHolder, colors.BackGroundColor);
    // Only direct children, the rows and the spacer, are coloured here; each row passes the
    // colours on to its own labels and display.
    for (QWidget *child : FRowsHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        ApplyRowColors(*child);
    }
    FView->update();
}

void TGeneratorDisplayFrame::ApplyRowColors(QWidget &child) const
{
    if (auto *row = dynamic_cast<TGeneratorPropertyRow *>(&child)) {
        row->SetLCDColors(FSettings.LCDColors());
    } else {
        // Reached by the spacer that AddRows puts above the rows.
        SetBackground(child, FSettings.BackGroundColor());
    }
}

std::vector<TGeneratorPropertyRow *> TGeneratorDisplayFrame::Rows() const
{
    std::vector<TGeneratorPropertyRow *> rows;
    for (int i = 0; i < FRowsLayout->count(); ++i) {
        // Walks the layout, not the child list, because RowVisibleChanged reorders the layout. The
        // stretch has no widget and the spacer is no row, so the cast gives null for both and they
        // are skipped.
        if (auto *row = dynamic_cast<TGeneratorPropertyRow *>(FRowsLayout->itemAt(i)->widget())) {
            rows.push_back(row);
        }
    }
    return rows;
}

// Gives null when no row carries the name, as for a property that AddRows left out because it is
// not numeric.
TGeneratorPropertyRowConnected *TGeneratorDisplayFrame::RowOf(std::string_view itemName) const
{
    for (TGeneratorPropertyRow *row : Rows()) {
        auto *connected = dynamic_cast<TGeneratorPropertyRowConnected *>(row);
        if (connected && connected->TpProperty()
            && connected->TpProperty()->GetItemName() == itemName) {
            return connected;
        }
    }
    return nullptr;
}

// The handler leaves the old settings before the new generator is stored, so no change of the old
// one reaches the preview afterwards. FGenerator must be set before AddRows, which queries it for
// the item list.
void TGeneratorDisplayFrame::SetGenerator(IFunctionGenerator *value)
{
    // Also makes a second SetGenerator(nullptr) harmless, as in the destructor after the generator
    // has already hidden.
    if (value == FGenerator.Get()) {
        return;
    }
    if (FGeneratorCurrent) {
        FGeneratorCurrent->RemoveChangeHandler(Handler());
        FGeneratorCurrent = nullptr;
    }
    FGenerator = value;
    FGeneratorRef->SetIFace(value);
    ClearRows();
    if (!value) {
        return;
    }
    AddRows();
    value->GetCurrent(FGeneratorCurrent);
    // Without current settings the rows stay, but the preview keeps its last state and
    // FollowGenerator answers false.
    if (!FGeneratorCurrent) {
        return;
    }
    FGeneratorCurrent->AddChangeHandler(Handler());
    const double lo = FGeneratorCurrent->GetOutputValueMin();
    const double hi = FGeneratorCurrent->GetOutputValueMax();
    if (FLine) {
        if (TCustomScale *scale = FLine->GetScale(0)) {
            scale->SetMinMaxVal(lo, hi);
            scale->SetMinMaxVisible(lo, hi);
        }
    }
    FSignalIntObj->HoldChanges(false);
    FSignalIntObj->SetRangeMin(lo);
    FSignalIntObj->SetRangeMax(hi);
    FSignalIntObj->ReleaseChanges();
    FClipper->SetClipBounds(lo, hi);
    // The full mask makes the preview take over every setting of the new generator; FIsArbInUse
    // still tells which chain the previous one left connected.
    FollowGenerator(TSettingMask::All());
}

void TGeneratorDisplayFrame::ClearRows()
{
    // Stops at one item so that the stretch survives. Deleting a layout item does not delete its
    // widget, so both are deleted, the widget first because it is reached through the item.
    while (FRowsLayout->count() > 1) {
        QLayoutItem *item = FRowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
}

void TGeneratorDisplayFrame::AddRows()
{
    auto *spacer = new QWidget;
    spacer->setFixedHeight(8);
    SetBackground(*spacer, FSettings.BackGroundColor());
    // With only the stretch present count() is 1, so the spacer goes to index 0 and the first row
    // to index 1.
    FRowsLayout->insertWidget(FRowsLayout->count() - 1, spacer);
    const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(FGenerator.Get());
    if (!list) {
        return;
    }
    std::vector<TComPtr<IJxProperty>> properties;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        const TComPtr<IJxProperty> property = Query<IJxProperty>(list->GetInterfaceItem(i).Get());
        if (property && PropertyIsNumeric(property.Get())) {
            properties.push_back(property);
        }
    }
    // Higher categories on top; items of one category keep their list order, reversed.
    std::stable_sort(properties.begin(), properties.end(), [](const auto &a, const auto &b) {
        return a->GetCategory() < b->GetCategory();
    });
    // For a list A (category 1), B (2), C (1) the sort gives A, C, B, and walking backwards puts
    // B, C, A from top to bottom.
    for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
        auto *row = new TGeneratorPropertyRowConnected;
        row->setFixedHeight(30);
        row->SetLCDColors(FSettings.LCDColors());
        FRowsLayout->insertWidget(FRowsLayout->count() - 1, row);
        row->OnUnitWidthChanged = [this](TGeneratorPropertyRow *r) { RowUnitWidthChanged(r); };
        row->SetTpProperty(it->Get());
        // Attached only after SetTpProperty, so a row shown or hidden inside that call is not
        // moved by RowVisibleChanged.
        row->OnVisibleChanged = [this](TGeneratorPropertyRow *r) { RowVisibleChanged(r); };
        // Called directly because the row reports only a change of its own width; without a report
        // it would miss the common minimum of the rows above it.
        RowUnitWidthChanged(row);
    }
}

void TGeneratorDisplayFrame::RowVisibleChanged(TGeneratorPropertyRow *row)
{
    // A hidden row keeps its place until it is shown again; an index of -1 means the row is not in
    // the layout.
    if (row->isHidden() || FRowsLayout->indexOf(row) < 0) {
        return;
    }
    // Directly above the topmost visible row of a lower (positive) category.
    TGeneratorPropertyRow *below = nullptr;
    for (TGeneratorPropertyRow *other : Rows()) {
        // Rows of the same category are passed over, so the row lands after them: with 3, 2 and 1
        // visible, another row of category 2 goes between 2 and 1.
        if (other != row && !other->isHidden() && other->Tag > 0 && other->Tag < row->Tag) {
            below = other;
            break;
        }
    }
    // Taken out before the index is looked up; otherwise the row would still count, and a target
    // below it would come out one too high.
    FRowsLayout->removeWidget(row);
    const int index = below ? FRowsLayout->indexOf(below) : FRowsLayout->count() - 1;
    FRowsLayout->insertWidget(index, row);
}

// Starts from 0 each time, so the common column can shrink as well as grow; hidden rows count too.
// SetUnitWidthMin leaves a row's own UnitWidth alone, so this does not call itself again.
void TGeneratorDisplayFrame::RowUnitWidthChanged(TGeneratorPropertyRow *)
{
    std::int32_t widest = 0;
    const std::vector<TGeneratorPropertyRow *> rows = Rows();
    for (TGeneratorPropertyRow *row : rows) {
        widest = std::max(widest, row->UnitWidth());
    }
    for (TGeneratorPropertyRow *row : rows) {
        row->SetUnitWidthMin(widest);
    }
}

void TGeneratorDisplayFrame::GeneratorSettingsChanged(IInterface *, TSettingMask changes)
{
    FollowGenerator(changes);
}

bool TGeneratorDisplayFrame::FollowGenerator(TSettingMask changes)
{
    if (!FGeneratorCurrent) {
        return false;
    }
    IFGSettings &settings = *FGeneratorCurrent;
    // Frequency is passed to the decision but not written to the signal block, which stays at the
    // 1 Hz of BuildPreview.
    TGeneratorPreviewInput input;
    input.SignalType = settings.GetSignalType();
    input.Amplitude = settings.GetAmplitude();
    input.Offset = settings.GetOffset();
    input.Symmetry = settings.GetSymmetry();
    input.Width = settings.GetWidth();
    input.Frequency = settings.GetFrequency();
    input.Phase = settings.GetPhase();
    input.OutputInvert = settings.GetOutputInvert();
    input.AmplitudeWritable = settings.GetSupportsSet().Contains(idx::Amplitude);
    const TGeneratorPreviewUpdate update = GeneratorPreviewUpdate(input, changes, FIsArbInUse);

    FSignalIntObj->HoldChanges(false);
    if (update.BlockType) {
        FSignalInt->SetSignalType(*update.BlockType);
    }
    // Only BlockAmplitude is tested, so GeneratorPreviewUpdate has to fill BlockOffset, Gain and
    // OutputOffset whenever it fills this one.
    if (update.BlockAmplitude) {
        FSignalInt->SetAmplitude(*update.BlockAmplitude);
        FSignalInt->SetOffset(*update.BlockOffset);
        FGainOffset->SetGain(*update.Gain);
        FGainOffset->SetOutputOffset(*update.OutputOffset);
    }
    if (update.Symmetry) {
        FSignalInt->SetSymmetry(*update.Symmetry);
    }
    if (update.Phase) {
        FSignalInt->SetPhase(*update.Phase);
    }
    FSignalIntObj->ReleaseChanges();
    if (update.Reconnect) {
        FIsArbInUse = update.ArbitraryInUse;
        // The old source is disconnected first, so that just one of the two chains feeds the
        // clipper.
        const TComPtr<ISink> clipper = Query<ISink>(FClipper.Get());
        (void)clipper->DisconnectSources();
        IInterface *input = FIsArbInUse ? static_cast<IInterface *>(FGainOffset.Get())
                                        : static_cast<IInterface *>(FSignalInt.Get());
        (void)clipper->ConnectSource(OutputOf(input).Get());
    }
    // Independent of Reconnect: new waveform data can arrive while the arbitrary chain is already
    // connected.
    if (update.LoadArbitrary) {
        if (const TComPtr<IAWG> awg = Query<IAWG>(FGenerator.Get())) {
            TComPtr<IJXData> data;
            awg->GetDataArbitrary(data);
            // Scaled to its peak, so that the size on the graph comes from the gain/offset block.
            // Missing data and a failed normalisation both end in the placeholder.
            TComPtr<IJXData> normalized = data ? NormalizeToPeak(data.Get(), 0) : nullptr;
            FSignalArbObj->SetData(normalized ? normalized.Get() : NoArbitraryWaveform().Get());
        }
    }
    return update.Involved;
}

void TGeneratorDisplayFrame::GeneratorHiding(TObject *)
{
    // Takes the same path as an explicit change, which removes the handler and gives up the
    // counted references.
    SetGenerator(nullptr);
}

} // namespace kelvara

/*
 * Shows a value collection in a window of its own: measurement buttons in a toolbar dock, the list
 * of measurements, and a bottom panel with one row of base info. The collection fills the list
 * through FListAdapter, while its events reach handlers here that refresh the buttons, the base
 * row and the title. Clicks go the other way, as calls on the collection or on the window's own
 * state. Changes of rows, dock height or panel visibility meet in AdjustHeight. Once the
 * collection is released FValueCollection is null, and the destructor then has nothing left to
 * detach from it.
 */
#include "display/graph/TCursorWindow.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "display/graph/TCursorWindow_p.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/TValueListViewAdapter.h"
#include "display/graph/core/CursorWindowChunks.h"
#include "display/graph/core/CursorWindowRules.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"
#include "foundation/IHide.h"
#include "foundation/TObjectRef.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarDock.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr std::int32_t BottomPanelHeight = 48;
// Sample frequency, data size, pre-samples and start value.
constexpr std::uint32_t SpanChanges = 0x4E;

// The picture is looked up here once, so ImageIndex must be set before the call; BuildToolbars
// does that for its own action and for the always-on-top one.
void AddActionButton(QToolBar &toolbar, TJXAction &action)
{
    action.setIcon(CursorWindowPicture(MeasurementActionImages(), action.ImageIndex));
    toolbar.addAction(&action);
}

} // namespace

TCursorWindow::TCursorWindow(QWidget *owner, TValueCollection *valueCollection)
    : TOwnForm(owner)
    , FValueCollection(valueCollection)
{
    // The order of these steps matters: SetUpCursorWindow gives the dock and the vertical layout
    // fetched below, BuildToolbars needs the dock and FActions, and BuildPopup needs FActions and
    // the list that BuildLists makes.
    FDock = SetUpCursorWindow(*this, HelpContext);
    FActions = new TValueCollectionActions(*valueCollection, this);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    BuildToolbars();
    BuildLists();
    layout->addWidget(FMeasurementListView, 1);
    layout->addWidget(FBottomPanel);

    // This reference does not keep the collection alive; it is here to report through
    // OnObjectHiding that the collection is going into hiding.
    FValueCollectionRef = CreateOwned<TObjectRef>(static_cast<ISink *>(valueCollection),
                                                  /*keepAlive=*/false);
    FValueCollectionRef->OnObjectHiding = TNotifyEvent(this, &TCursorWindow::CollectionHiding);
    FListAdapter = std::make_unique<TValueListViewAdapter>(*FMeasurementListView);
    valueCollection->SetSourceListView(FListAdapter.get());
    setWindowTitle(ToQString(valueCollection->GetCaption()));
    TakeCollectionEvents();
    BuildPopup();

    // The base info list has this single row. It must exist before DomainChanged, which writes
    // into item 0 and also brings the base values and the button visibility up to date for the
    // first time.
    QTreeWidgetItem *row = new QTreeWidgetItem(FCommonListView);
    for (int column = 1; column < 5; ++column) {
        row->setText(column, QStringLiteral("-"));
    }
    DomainChanged(nullptr);
    SyncBottomPanel();
    AdjustHeight(-1);
    // AdjustHeight records the dock height it worked with, so a resize that changes just the width
    // is ignored here, while toolbars wrapping to another height refit the window.
    FDock->OnResize = [this](TToolbarDock &dock) {
        if (dock.height() != FDockHeight) {
            AdjustHeight(-1);
        }
    };
    // Comes after OnResize is set, so that a dock height changed by the widening still reaches
    // AdjustHeight.
    FitToolbarsWidth();
}

TCursorWindow::~TCursorWindow()
{
    // The children go after this body; nothing of theirs may reach the window then.
    FMeasurementListView->model()->disconnect(this);
    FMeasurementListView->viewport()->removeEventFilter(this);
    FDock->OnResize = nullptr;
    FValueCollectionRef->OnObjectHiding = {};
    FValueCollectionRef.reset();
    // The adapter is a member and dies after this body, so the collection must let go of it first.
    // The events are emptied before HideNotify, which leaves the collection no handler of this
    // window to call from there.
    if (FValueCollection) {
        FValueCollection->SetSourceListView(nullptr);
        ClearCollectionEvents();
        if (const TComPtr<IHideNotify> hide =
                Query<IHideNotify>(static_cast<ISink *>(FValueCollection))) {
            hide->HideNotify();
        }
    }
}

void TCursorWindow::BuildToolbars()
{
    using enum TStdMeasurement;
    FActionToolbar = NewCursorWindowToolbar(FDock);
    FCursorMeasurementsToolbar = NewCursorWindowToolbar(FDock);
    FMeasurementsToolbar = NewCursorWindowToolbar(FDock);
    // Chosen sets the check mark and allowed the visibility, independently: a measurement that is
    // chosen but not allowed now keeps its mark on a hidden button.
    const TStdMeasurements chosen = FValueCollection->GetStdMeasurements();
    const TStdMeasurements allowed = FValueCollection->CurrentlyAllowedStdMeasurements();
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        QAction *button = NewMeasurementButton(
            *this, i, [this](QAction *clicked) { MeasurementButtonClicked(clicked); });
        button->setChecked(chosen.Contains(m));
        button->setVisible(allowed.Contains(m));
        (i <= static_cast<unsigned>(smSlope) ? FCursorMeasurementsToolbar : FMeasurementsToolbar)
            ->addAction(button);
        FButtons.push_back(button);
    }

    FShowBaseInfo = true;
    // The handler relies on the toggled connection below. With the panel shown, a click clears the
    // mark, toggled restores it from FShowBaseInfo, and then this handler reads true and asks for
    // false. Without that connection it would read the flipped mark and ask for the state already
    // held.
    FAcShowBaseInfo =
        CreateAction(*this, UITexts.GetItem(0x1002DA), QString(), [this](TJXAction &) {
            SetShowBaseInfo(!FAcShowBaseInfo->isChecked());
        });
    FAcShowBaseInfo->setObjectName(QStringLiteral("TActionShowBaseInfo"));
    FAcShowBaseInfo->ImageIndex = 3;
    FAcShowBaseInfo->setCheckable(true);
    FAcShowBaseInfo->setChecked(FShowBaseInfo);
    // A checkable action flips its mark before it runs; the mark follows the state instead.
    connect(FAcShowBaseInfo, &QAction::toggled, this, [this](bool) {
        FAcShowBaseInfo->setChecked(FShowBaseInfo);
    });
    AlwaysOnTopAction().ImageIndex = 0;
    AddActionButton(*FActionToolbar, *FActions->SelectMeasurementsAction());
    AddActionButton(*FActionToolbar, *FActions->CopyToClipboardAction());
    AddActionButton(*FActionToolbar, *FAcShowBaseInfo);
    AddActionButton(*FActionToolbar, AlwaysOnTopAction());
    AddActionButton(*FActionToolbar, *FActions->DBmReferenceResistanceAction());

    FDock->BeginUpdate();
    FDock->AddToolbar(*FActionToolbar, 0, 0, /*handle=*/false);
    FDock->AddToolbar(*FCursorMeasurementsToolbar, 0, 1, /*handle=*/false);
    FDock->AddToolbar(*FMeasurementsToolbar, 0, 2, /*handle=*/false);
    FDock->EndUpdate();
}

void TCursorWindow::BuildLists()
{
    FMeasurementListView = new TJXNoScrollListView(this);
    FMeasurementListView->setGeometry(0, 0, 404, 171);
    FitCursorListRows(*FMeasurementListView);
    FMeasurementListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FMeasurementListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse presses on an item view arrive at its viewport, not at the view itself, so the filter
    // has to sit there.
    FMeasurementListView->viewport()->installEventFilter(this);
    QAbstractItemModel *model = FMeasurementListView->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { AdjustHeight(-1); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { AdjustHeight(-1); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { AdjustHeight(-1); });

    FBottomPanel = new QWidget(this);
    FBottomPanel->setFixedHeight(BottomPanelHeight);
    auto *panelLayout = new QVBoxLayout(FBottomPanel);
    // The 4 pixels on top separate the panel from the list above and leave 44 of its 48 pixels for
    // the base info list.
    panelLayout->setContentsMargins(0, 4, 0, 0);
    FCommonListView = new TJXNoHScrollListView(FBottomPanel);
    FCommonListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FCommonListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelLayout->addWidget(FCommonListView);
    FCommonListView->setColumnCount(5);
    FCommonListView->setHeaderLabels({ToQString(UITexts.GetItem(0x1000AD)),
                                      ToQString(UITexts.GetItem(0x100111)),
                                      ToQString(UITexts.GetItem(0x100112)),
                                      ToQString(UITexts.GetItem(0x100117)),
                                      ToQString(UITexts.GetItem(0x100118))});
    FCommonListView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TCursorWindow::BuildPopup()
{
    // The two items switch the measurement of the cell whose tag they carry on or off.
    const auto valueSwitchItem =
        [this](QAction *&item, std::uint32_t caption, bool enabled, const QString &name) {
            // The handler captures the address of the member, since the item exists only once
            // CreateMenuItem has returned. It reads the tag when the item is chosen, so it acts on
            // the cell of the latest right press.
            item = CreateMenuItem(
                UITexts.GetItem(caption),
                {},
                false,
                true,
                [this, target = &item, enabled] {
                    const int tag = (*target)->data().toInt();
                    FValueCollection->SetMeasurementEnabled(
                        CursorCellTagRow(tag), CursorCellTagColumn(tag), enabled);
                },
                0,
                name);
        };
    valueSwitchItem(miEnableValue, 0x10009B, true, QStringLiteral("miEnableValue"));
    valueSwitchItem(miDisableValue, 0x10009C, false, QStringLiteral("miDisableValue"));
    miRemoveMeasurement = CreateMenuItem(
        UITexts.GetItem(0x1000DB),
        {},
        false,
        true,
        [this] { FValueCollection->RemoveMeasurement(miRemoveMeasurement->data().toInt()); },
        0,
        QStringLiteral("miRemoveMeasurement"));
    FPopup = new QMenu(FMeasurementListView);
    // Makes the popup the owner of the three items; the shared actions added below stay with
    // FActions.
    for (QAction *item : {miEnableValue, miDisableValue, miRemoveMeasurement}) {
        item->setParent(FPopup);
    }
    FPopup->addAction(miEnableValue);
    FPopup->addAction(miDisableValue);
    FPopup->addSeparator();
    FPopup->addAction(FActions->SelectMeasurementsAction());
    FPopup->addAction(miRemoveMeasurement);
    FPopup->addAction(FActions->CopyToClipboardAction());
}

void TCursorWindow::TakeCollectionEvents()
{
    TValueCollection &c = *FValueCollection;
    c.OnStdMeasurementsChanged = TNotifyEvent(this, &TCursorWindow::StdMeasurementsChanged);
    c.OnAllowedStdMeasurementsChanged =
        TNotifyEvent(this, &TCursorWindow::AllowedStdMeasurementsChanged);
    c.OnCaptionChanged = TNotifyEvent(this, &TCursorWindow::CaptionChanged);
    c.OnReleaseContainer = TNotifyEvent(this, &TCursorWindow::ReleaseContainer);
    c.OnConnectSource = TNotifyEvent(this, &TCursorWindow::SourcesChanged);
    c.OnDisconnectedSource = TNotifyEvent(this, &TCursorWindow::SourcesChanged);
    c.OnMinMaxValChanged = TNotifyEvent(this, &TCursorWindow::MinMaxValChanged);
    c.OnDomainChanged = TNotifyEvent(this, &TCursorWindow::DomainChanged);
    c.OnUseSubRangeChanged = TNotifyEvent(this, &TCursorWindow::UseSubRangeChanged);
    c.OnSourceChanged = TNotifyIndexChanges(this, &TCursorWindow::SourceChanged);
    c.OnGetClipboardText = TGetTextLines(this, &TCursorWindow::GetClipboardText);
}

// Must name the same events as TakeCollectionEvents. FValueCollection must not be null here; both
// callers check it first.
void TCursorWindow::ClearCollectionEvents() noexcept
{
    TValueCollection &c = *FValueCollection;
    c.OnCaptionChanged = {};
    c.OnReleaseContainer = {};
    c.OnDisconnectedSource = {};
    c.OnConnectSource = {};
    c.OnStdMeasurementsChanged = {};
    c.OnAllowedStdMeasurementsChanged = {};
    c.OnMinMaxValChanged = {};
    c.OnDomainChanged = {};
    c.OnUseSubRangeChanged = {};
    c.OnSourceChanged = {};
    c.OnGetClipboardText = {};
}

void TCursorWindow::SetShowBaseInfo(bool value)
{
    // The new state has to be stored before setChecked: the toggled handler sets the mark from
    // FShowBaseInfo and would otherwise put the old one back.
    if (!Replace(FShowBaseInfo, value)) {
        return;
    }
    FAcShowBaseInfo->setChecked(value);
    FBottomPanel->setVisible(value);
    if (value) {
        UpdateBaseInfo();
    }
    AdjustHeight(-1);
}

// Detaches from the collection and closes the window. The pointer is cleared before close, so
// whatever closing sets off finds no collection, and the destructor later sends it no HideNotify.
void TCursorWindow::ReleaseValueCollection()
{
    if (FValueCollection) {
        FValueCollection->SetSourceListView(nullptr);
        ClearCollectionEvents();
    }
    FValueCollection = nullptr;
    close();
}

void TCursorWindow::UpdateBaseInfo()
{
    if (!FValueCollection) {
        return;
    }
    const std::array<WideString, 4> texts = BaseInfoTexts(*FValueCollection);
    QTreeWidgetItem *row = FCommonListView->topLevelItem(0);
    // In the frequency domain just columns 1 to 3 are written, and column 4 keeps the dash from
    // DomainChanged. In any other domain the four texts fill columns 1 to 4; column 0 holds the
    // domain caption.
    const int cells = FValueCollection->Domain() == TDomain::dmFrequency ? 3 : 4;
    for (int i = 0; i < cells; ++i) {
        row->setText(i + 1, ToQString(texts[static_cast<std::size_t>(i)]));
    }
}

void TCursorWindow::SyncBottomPanel()
{
    // isVisibleTo asks whether the panel would show with the window. Plain isVisible is false
    // until the window itself is shown, which would make this test wrong during construction.
    if (FBottomPanel->isVisibleTo(this) == FShowBaseInfo) {
        return;
    }
    FBottomPanel->setVisible(FShowBaseInfo);
    if (FShowBaseInfo) {
        UpdateBaseInfo();
    }
    AdjustHeight(-1);
}

// A negative count means the rows now in the list. The dock height is stored for the comparison in
// OnResize, and a hidden panel counts as 0.
void TCursorWindow::AdjustHeight(std::int32_t rows)
{
    if (rows < 0) {
        rows = FMeasurementListView->topLevelItemCount();
    }
    FDockHeight = FDock->height();
    const std::int32_t panel = FBottomPanel->isVisibleTo(this) ? FBottomPanel->height() : 0;
    FitCursorWindowHeight(*this, *FMeasurementListView, rows, FDockHeight, panel);
}

void TCursorWindow::MeasurementButtonClicked(QAction *button)
{
    if (!FValueCollection) {
        return;
    }
    const int tag = button->data().toInt();
    TStdMeasurements set = FValueCollection->GetStdMeasurements();
    // A tag outside the measurements leaves the set as it was. The check mark already shows the
    // state after the click, so a checked button means include.
    if (tag >= 0 && tag < static_cast<int>(StdMeasurementCount)) {
        const auto m = static_cast<TStdMeasurement>(tag);
        if (button->isChecked()) {
            set.Include(m);
        } else {
            set.Exclude(m);
        }
    }
    FValueCollection->SetStdMeasurements(set);
    // The collection may refuse a member; the buttons show what it took.
    UpdateButtonChecks();
}

void TCursorWindow::UpdateButtonChecks()
{
    const TStdMeasurements set = FValueCollection->GetStdMeasurements();
    for (QAction *button : FButtons) {
        button->setChecked(set.Contains(static_cast<TStdMeasurement>(button->data().toInt())));
    }
}

void TCursorWindow::UpdateButtonVisibility()
{
    const TStdMeasurements set = FValueCollection->CurrentlyAllowedStdMeasurements();
    for (QAction *button : FButtons) {
        button->setVisible(set.Contains(static_cast<TStdMeasurement>(button->data().toInt())));
    }
    // The toolbars are arranged anew first, because the width needed depends on which buttons are
    // visible.
    FDock->ArrangeToolbars();
    FitToolbarsWidth();
}

// Sets the flag alone; after a change to false the window is not widened until the next
// FitToolbarsWidth.
void TCursorWindow::SetKeepsStoredWidth(bool value)
{
    FKeepsStoredWidth = value;
}

void TCursorWindow::FitToolbarsWidth()
{
    if (FKeepsStoredWidth) {
        return;
    }
    const std::int32_t needed = FDock->ToolbarsWidth();
    // The window is widened but never narrowed here: with a width of 404, a need of 430 gives 430,
    // while a need of 300 changes nothing.
    if (needed > width()) {
        resize(needed, height());
        // A shown window stays inside its screen; toolbars without room show the rest behind
        // their overflow buttons.
        if (isVisible()) {
            FitOnScreen();
        }
    }
}

void TCursorWindow::RelayoutList()
{
    FMeasurementListView->updateGeometry();
    FMeasurementListView->doItemsLayout();
}

void TCursorWindow::ListView1MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::RightButton || !FValueCollection) {
        return;
    }
    // The row is looked up at x = 5 whatever the mouse's x, so a press to the right of the columns
    // still finds its row.
    QTreeWidgetItem *item = FMeasurementListView->itemAt(QPoint(5, pos.y()));
    std::int32_t column = -1;
    std::int32_t row = 0;
    if (item) {
        const QHeaderView *header = FMeasurementListView->header();
        std::vector<std::int32_t> widths;
        for (int visual = 0; visual < header->count(); ++visual) {
            widths.push_back(header->sectionSize(header->logicalIndex(visual)));
        }
        // The widths are in visual order, as the user may see moved columns, and the header offset
        // turns the mouse position into one within the whole header. With sections of 100 and 60
        // scrolled by 30, x = 90 is looked up as 120, inside the second section. The result is
        // then turned back into a logical column.
        const std::int32_t visual = CursorListColumnAt(widths, pos.x() + header->offset());
        column = visual < 0 ? -1 : header->logicalIndex(visual);
        row = FMeasurementListView->indexOfTopLevelItem(item);
    }
    // A press below the rows asks with row 0 and column -1. The tags set from the answer are what
    // the item handlers read later.
    const TCursorPopupState state = CursorPopupState(*FValueCollection, row, column);
    miRemoveMeasurement->setVisible(state.RemoveVisible);
    miRemoveMeasurement->setData(state.RemoveTag);
    miEnableValue->setVisible(state.ValueItemsVisible);
    miDisableValue->setVisible(state.ValueItemsVisible);
    miEnableValue->setEnabled(state.EnableEnabled);
    miDisableValue->setEnabled(state.DisableEnabled);
    miEnableValue->setData(state.ValueTag);
    miDisableValue->setData(state.ValueTag);
    if (!FPopup->actions().isEmpty()) {
        FPopup->popup(FMeasurementListView->viewport()->mapToGlobal(pos));
    }
}

bool TCursorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FMeasurementListView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        ListView1MouseDown(mouse->button(), mouse->position().toPoint());
    }
    // The press is passed on rather than consumed, so the list still handles it, selection
    // included. The popup does not block, so this is reached while it is open.
    return TOwnForm::eventFilter(watched, event);
}

std::int32_t
TCursorWindow::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    // The flag is set before the steps that follow, because loading the collection can change the
    // allowed measurements and so reach FitToolbarsWidth, which would widen a window given its
    // stored bounds. Without stored bounds the flag stays as it is.
    const TCursorWindowChunks read = ReadCursorWindowChunks(iff, chunk);
    if (read.Bounds) {
        FKeepsStoredWidth = true;
    }
    PlaceCursorWindow(*this, read.Bounds);
    SetShowBaseInfo(read.ShowBaseInfo);
    if (read.Collection && FValueCollection) {
        (void)FValueCollection->LoadFromIFFStream(iff, read.Collection, options);
    }
    return 0;
}

std::int32_t TCursorWindow::SaveToIFFStream(TIFFStream *iff,
                                            PChunkItem &chunk,
                                            bool &parentChunk,
                                            std::uint32_t /*options*/)
{
    // After a release nothing is written, and chunk and parentChunk stay untouched.
    if (FValueCollection) {
        WriteCursorWindowChunks(
            iff, chunk, parentChunk, CursorWindowBounds(*this), FShowBaseInfo, *FValueCollection);
    }
    return 0;
}

void TCursorWindow::CaptionChanged(TObject * /*sender*/)
{
    setWindowTitle(ToQString(FValueCollection->GetCaption()));
}

void TCursorWindow::ReleaseContainer(TObject * /*sender*/)
{
    ReleaseValueCollection();
}

void TCursorWindow::SourcesChanged(TObject * /*sender*/)
{
    // While a sub range is in use, connecting or disconnecting sources leaves the base row alone;
    // the list is laid out again in either case.
    if (!FValueCollection->GetUseSubRange()) {
        UpdateBaseInfo();
    }
    RelayoutList();
}

void TCursorWindow::MinMaxValChanged(TObject * /*sender*/)
{
    UpdateBaseInfo();
}

void TCursorWindow::DomainChanged(TObject * /*sender*/)
{
    QTreeWidgetItem *row = FCommonListView->topLevelItem(0);
    WideString caption;
    DomainCaption(FValueCollection->Domain(), caption);
    row->setText(0, ToQString(caption));
    // Clears what another domain left in column 4, which UpdateBaseInfo does not write for
    // frequency. It must come before MinMaxValChanged, which fills the column again in the other
    // domains.
    row->setText(4, QStringLiteral("-"));
    MinMaxValChanged(nullptr);
    AllowedStdMeasurementsChanged(nullptr);
}

void TCursorWindow::UseSubRangeChanged(TObject * /*sender*/)
{
    // SyncBottomPanel refreshes the row only when it has just shown the panel, so the second call
    // covers a panel that was already right.
    SyncBottomPanel();
    UpdateBaseInfo();
}

void TCursorWindow::SourceChanged(TObject * /*sender*/,
                                  std::int32_t /*source*/,
                                  std::uint32_t changes)
{
    // One matching bit is enough: changes of 0x41 give 0x40 and refresh the row, while 0x01 gives
    // 0 and leaves it.
    if (!FValueCollection->GetUseSubRange() && (changes & SpanChanges) != 0) {
        UpdateBaseInfo();
    }
}

void TCursorWindow::StdMeasurementsChanged(TObject * /*sender*/)
{
    UpdateButtonChecks();
}

void TCursorWindow::AllowedStdMeasurementsChanged(TObject * /*sender*/)
{
    UpdateButtonVisibility();
}

void TCursorWindow::GetClipboardText(TObject * /*sender*/, std::vector<WideString> &strings)
{
    // The lines are appended, so text already in the list stays in front of them.
    for (WideString &line : BaseInfoClipboardLines(*FValueCollection)) {
        strings.push_back(std::move(line));
    }
}

void TCursorWindow::CollectionHiding(TObject * /*sender*/)
{
    // Unlike ReleaseContainer, this keeps the pointer and the event handlers; detaching is left to
    // the destructor or to a later release.
    close();
}

} // namespace kelvara

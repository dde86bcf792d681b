#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TOwned.h"
#include "platform/rtl/WideString.h"
#include "ui/base/TOwnForm.h"

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace kelvara {

class TIFFStream;
class TJXAction;
class TJXNoHScrollListView;
class TJXNoScrollListView;
class TObjectRef;
class TToolbarDock;
class TValueCollection;
class TValueCollectionActions;
class TValueListViewAdapter;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The floating value window of a Yt or spectrum graph: the table of a value collection (a
// row per chosen measurement, a column per source), buttons that choose the measurements,
// the collection's commands, and a one-row panel with the measured interval, its length and
// its reciprocal. The window's height follows the table's rows; the user changes only its
// width.
//
// The graph owns the window, the window only shows the collection: the window ends when the
// collection hides or releases its container, and the collection is told to hide when the
// window ends unless it was released first. Closing the window frees it. Main thread.
class TCursorWindow : public TOwnForm
{
public:
    // valueCollection must be set; the window never frees it.
    TCursorWindow(QWidget *owner, TValueCollection *valueCollection);
    ~TCursorWindow() override;

    TJXNoScrollListView *ListView() const noexcept { return FMeasurementListView; }
    // Null once released.
    TValueCollection *ValueCollection() const noexcept { return FValueCollection; }
    bool ShowBaseInfo() const noexcept { return FShowBaseInfo; }
    void SetShowBaseInfo(bool value);
    TJXAction *ShowBaseInfoAction() const noexcept { return FAcShowBaseInfo; }

    // Forgets the collection (its list is detached) and closes the window.
    void ReleaseValueCollection();

    // A window of the first width (no stored bounds) grows with its toolbars so that they
    // show whole; one placed at stored bounds keeps the stored width.
    void SetKeepsStoredWidth(bool value);
    // Widens a window of the first width to its toolbars (after it was placed).
    void FitToolbarsWidth();

    // The "CUWI" group: bounds, the base-information switch and the collection. Both answer 0.
    std::int32_t LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    std::int32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, std::uint32_t options);

    // A mouse button went down at `pos` of the table's viewport: the right button opens the
    // popup for the cell there.
    void ListView1MouseDown(Qt::MouseButton button, QPoint pos);

    QMenu *PopupMenu() const noexcept { return FPopup; }
    QAction *EnableValueItem() const noexcept { return miEnableValue; }
    QAction *DisableValueItem() const noexcept { return miDisableValue; }
    QAction *RemoveMeasurementItem() const noexcept { return miRemoveMeasurement; }
    // The thirty measurement buttons by ordinal.
    const std::vector<QAction *> &MeasurementButtons() const noexcept { return FButtons; }
    QToolBar *ActionToolbar() const noexcept { return FActionToolbar; }
    TToolbarDock *Dock() const noexcept { return FDock; }
    QWidget *BottomPanel() const noexcept { return FBottomPanel; }
    TJXNoHScrollListView *CommonListView() const noexcept { return FCommonListView; }
    TValueCollectionActions *CollectionActions() const noexcept { return FActions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildToolbars();
    void BuildLists();
    void BuildPopup();
    void TakeCollectionEvents();
    void ClearCollectionEvents() noexcept;

    void UpdateBaseInfo();
    void SyncBottomPanel();
    void AdjustHeight(std::int32_t rows);
    void MeasurementButtonClicked(QAction *button);
    void UpdateButtonChecks();
    void UpdateButtonVisibility();
    void RelayoutList();

    void CaptionChanged(TObject *sender);
    void ReleaseContainer(TObject *sender);
    void SourcesChanged(TObject *sender);
    void MinMaxValChanged(TObject *sender);
    void DomainChanged(TObject *sender);
    void UseSubRangeChanged(TObject *sender);
    void SourceChanged(TObject *sender, std::int32_t source, std::uint32_t changes);
    void StdMeasurementsChanged(TObject *sender);
    void AllowedStdMeasurementsChanged(TObject *sender);
    void GetClipboardText(TObject *sender, std::vector<WideString> &strings);
    void CollectionHiding(TObject *sender);

    QToolBar *FActionToolbar = nullptr;
    TJXAction *FAcShowBaseInfo = nullptr;
    bool FShowBaseInfo = true;
    TToolbarDock *FDock = nullptr;
    std::int32_t FDockHeight = 0;
    bool FKeepsStoredWidth = false;
    QToolBar *FCursorMeasurementsToolbar = nullptr;
    QToolBar *FMeasurementsToolbar = nullptr;
    TJXNoScrollListView *FMeasurementListView = nullptr;
    TJXNoHScrollListView *FCommonListView = nullptr;
    QWidget *FBottomPanel = nullptr;
    TValueCollection *FValueCollection = nullptr;
    TOwned<TObjectRef> FValueCollectionRef;
    QAction *miEnableValue = nullptr;
    QAction *miDisableValue = nullptr;
    QAction *miRemoveMeasurement = nullptr;
    QMenu *FPopup = nullptr;
    std::vector<QAction *> FButtons;
    TValueCollectionActions *FActions = nullptr;
    std::unique_ptr<TValueListViewAdapter> FListAdapter;
};

} // namespace kelvara

#pragma once

#include "platform/rtl/TRect.h"
#include "protocols/elements/TDataGridFrame.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

class TObjectDrag;
class TSinkDataGrid;

// Marks the data-grid sinks among the signal objects; no methods.
class ISinkDataGrid : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{8FD889D4-1417-427B-A17D-A9111B745165}");

protected:
    ~ISinkDataGrid() = default;
};

// The data-grid sink's window as the sink sees it: a tool window that shows the sink's
// frame. Implemented by the window code; owned by the sink. When the user closes the window
// the window code calls TSinkDataGrid::WindowDestroyed, which ends the sink.
class TDataGridSinkWindow
{
public:
    virtual ~TDataGridSinkWindow() = default;

    virtual TRect GetBounds() const = 0;
    virtual void SetBounds(const TRect &r) = 0;
    virtual bool GetAlwaysOnTop() const = 0;
    virtual void SetAlwaysOnTop(bool value) = 0;
    virtual void SetCaption(const WideString &caption) = 0;
    virtual void BringToFront() = 0;
    // The object that publishes "FormToFront" and "AlwaysOnTop".
    virtual TObject *ItemTarget() = 0;
    // Takes the frame's view out of the window (the frame stays the sink's).
    virtual void ReleaseFrame() = 0;
};

// Makes the window of a data-grid sink, shown, with the sink's frame inside. Installed by
// the window code at start-up (RegisterDataGridWindows); without one the sinks have no
// window.
using TDataGridWindowFactory =
    std::function<std::unique_ptr<TDataGridSinkWindow>(TSinkDataGrid &sink)>;
void SetDataGridWindowFactory(TDataGridWindowFactory factory);

// The sink that lists decoded data: every new block of any number of connected sources goes
// into its TDataGridFrame with the source's id, and the grid follows the names of the
// sources. Each connected source gets a fresh id (NewDataGridSourceId); saved settings keep
// the ids as tokens (SourceIdToken) in connection order, and sources connected after loading
// take the tokens in that order back. A source already connected is refused. The grid's
// commands and properties are interface items of the sink; the window (OwnForm) is made by
// the installed factory, and closing it ends the sink. Main thread only.
class TSinkDataGrid : public TInterfaced<TCustomSink, ISinkDataGrid>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{04FD0CB3-60F9-424E-91F8-B167524ADCE8}")

    explicit TSinkDataGrid(IInterface *controller = nullptr);
    ~TSinkDataGrid() override;

    // Sources offering a data object that holds data, whose base unit is the grid's or
    // either of them is "?", and that are not connected yet.
    bool Compatible(ISource *aSource) override;

    // Nil once the sink has ended.
    TDataGridFrame *Frame() const noexcept { return FFrame.get(); }
    TDataGridSinkWindow *Form() const noexcept { return FForm.get(); }
    bool OwnForm() const noexcept { return FForm != nullptr; }
    // True makes the window when a factory is installed; False releases it and lets the sink
    // live on without one.
    void SetOwnForm(bool value);
    // The grid's id of a connected source; 0 for any other.
    std::uint64_t SourceId(ISource *aSource) const noexcept;
    // Tokens of saved sources still waiting for their source, oldest first.
    const std::deque<std::uint32_t> &PendingSourceTokens() const noexcept
    {
        return FSourceIdMap;
    }

    // Drag and drop on the window, the frame and the grid: accepted when the payload
    // carries sources and every one is compatible; the drop connects each.
    bool AcceptsDrag(const TObjectDrag &drag);
    void DropSources(const TObjectDrag &drag);
    // The window code reports the end of the window: the sink forgets it and, unless it is
    // itself ending, leaves the setup.
    void WindowDestroyed();
    // A window item changed its value.
    void WindowItemChanged(std::string_view name);

    void Changed(std::uint32_t dwChanges) override;
    void HideNotify() noexcept override;

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    virtual std::unique_ptr<TDataGridFrame> CreateFrame();
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    WideString WindowCaption() const;
    void FramePropertyChanged(TObject *sender, std::string_view name);
    void FrameHostChanged(TObject *sender);
    void FreeFrame() noexcept;
    void ReleaseForm() noexcept;
    void UnregisterWindowItems() noexcept;

    std::deque<std::uint32_t> FSourceIdMap;
    std::unique_ptr<TDataGridSinkWindow> FForm;
    std::unique_ptr<TDataGridFrame> FFrame;
    TNameFlags FSourceNameFlags;
    // The ids of the connected sources by the identity of their IInterface.
    std::vector<std::pair<IInterface *, std::uint64_t>> FSourceIds;
    bool FEnding = false;
};

} // namespace kelvara

/*
 * Feeds connected signal sources into a data grid frame and can show that frame in a window of its
 * own. The sink owns both: CreateSubObjects builds the frame before SetOwnForm asks the factory
 * for a window, and teardown lets go of the window before the frame. Each connected source gets an
 * id in FSourceIds, under which SourceChanged passes its name and new data to the frame. Saved
 * settings hold a token per source; LoadData queues them in FSourceIdMap and SourceConnected takes
 * them in order, so the frame can exchange each saved token for the new id.
 */
#include "protocols/elements/TSinkDataGrid.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RectRoutines.h"
#include "common/UnitRoutines.h"
#include "data/objects/JXNestedData.h"
#include "foundation/IJXObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/elements/DataGridChunks_p.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/SignalFlags.h"
#include "signals/TObjectDrag.h"

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

constexpr std::uint32_t TextName = 0x1002AF;
constexpr std::uint32_t TextDescription = 0x1003F7;
constexpr std::uint32_t TextMode = 0x10036A;
constexpr std::uint32_t TextReset = 0x100184;
constexpr std::uint32_t TextClear = 0x1000D7;
constexpr std::uint32_t TextExportData = 0x1001C9;
constexpr std::uint32_t TextCopyToClipboard = 0x1001B4;
constexpr std::uint32_t TextAutoSizeColumns = 0x1002CA;
constexpr std::uint32_t TextAutoScroll = 0x1001EF;
constexpr std::uint32_t TextFormToFront = 0x1002C8;
constexpr std::uint32_t TextAlwaysOnTop = 0x1001B6;
constexpr std::int32_t CategoryGrid = 5500;
constexpr std::int32_t CategoryFormToFront = 10000;
constexpr std::int32_t HelpContext = 653;
constexpr std::int32_t ImageIndex = 89;
// Every change but the two stream flags: a new source shows its name and data at once.
constexpr std::uint32_t ChangeAllButStream = 0x9FFFFFFF;
constexpr TFourChars ChunkTokens = TFourChars::FromText("TIDX");
constexpr TFourChars ChunkOnTop = TFourChars::FromText("ATOP");
// More sources than this are not kept in settings.
constexpr std::uint32_t MaxSavedTokens = 65536;

TDataGridWindowFactory &Factory()
{
    // Built on the first call, so the factory can be set during static initialisation whatever the
    // order of the modules.
    static TDataGridWindowFactory factory;
    return factory;
}

} // namespace

void SetDataGridWindowFactory(TDataGridWindowFactory factory)
{
    // Has to happen before the sinks are created: a sink whose CreateSubObjects ran earlier found
    // no factory and got no window.
    Factory() = std::move(factory);
}

TSinkDataGrid::TSinkDataGrid(IInterface *controller)
    : TInterfaced(controller)
{}

TSinkDataGrid::~TSinkDataGrid()
{
    // Keeps WindowDestroyed from starting HideNotify while the object is going away.
    FEnding = true;
    ReleaseForm();
    FreeFrame();
}

TCustomSignal *TSinkDataGrid::NewInstance() const
{
    return CreateObject<TSinkDataGrid>();
}

std::unique_ptr<TDataGridFrame> TSinkDataGrid::CreateFrame()
{
    return std::make_unique<TDataGridFrame>();
}

void TSinkDataGrid::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    SetMaxSourceCount(0);
    FImageIndex = ImageIndex;
    SetNameID(TextName);
    SetDescriptionID(TextDescription);
    SetHelpContext(HelpContext);
    FSourceNameFlags = TNameFlags{TNameFlag::nfShort, TNameFlag::nfNoNumber};
    // The frame comes before the items, which are registered with a pointer to it.
    FFrame = CreateFrame();
    FFrame->OnPropertyChanged = TNotifyString(this, &TSinkDataGrid::FramePropertyChanged);
    FFrame->OnHostChanged = TNotifyEvent(this, &TSinkDataGrid::FrameHostChanged);
    TJxInterfaceItemListObject &items = InterfaceItems();
    // The names registered for the frame must match the list in FreeFrame; one missing there would
    // stay registered after the frame is gone.
    items.RegisterInterfaceItem(FFrame.get(), "Mode", TextMode, CategoryGrid);
    items.RegisterInterfaceItem(FFrame.get(), "Reset", TextReset, CategoryGrid);
    items.RegisterInterfaceItem(FFrame.get(), "Clear", TextClear, CategoryGrid);
    items.RegisterInterfaceItem(FFrame.get(), "ExportData", TextExportData, CategoryGrid);
    items.RegisterInterfaceItem(
        FFrame.get(), "CopyToClipboard", TextCopyToClipboard, CategoryGrid);
    items.RegisterInterfaceItem(
        FFrame.get(), "AutoSizeColumns", TextAutoSizeColumns, CategoryGrid);
    items.RegisterInterfaceItem(FFrame.get(), "AutoScroll", TextAutoScroll, CategoryGrid);
    items.SetGroupable("ExportData", false);
    items.SetGroupable("CopyToClipboard", false);
    // Sets the starting state of the export items, since OnHostChanged reports only later changes.
    FrameHostChanged(nullptr);
    // Comes last, because SetOwnForm opens no window without a frame.
    SetOwnForm(true);
}

void TSinkDataGrid::BeforeDestruction() noexcept
{
    // Set for good here, unlike in HideNotify, which restores the earlier value.
    FEnding = true;
    ReleaseForm();
    TCustomSink::BeforeDestruction();
}

void TSinkDataGrid::SetOwnForm(bool value)
{
    if (value == OwnForm()) {
        return;
    }
    if (!value) {
        ReleaseForm();
        return;
    }
    const TDataGridWindowFactory &factory = Factory();
    // Without a factory or a frame the sink simply stays without a window; no error is raised.
    if (!factory || !FFrame) {
        return;
    }
    FForm = factory(*this);
    if (!FForm) {
        return;
    }
    TJxInterfaceItemListObject &items = InterfaceItems();
    items.RegisterInterfaceItem(
        FForm->ItemTarget(), "FormToFront", TextFormToFront, CategoryFormToFront);
    items.RegisterInterfaceItem(FForm->ItemTarget(), "AlwaysOnTop", TextAlwaysOnTop, CategoryGrid);
    FForm->SetCaption(WindowCaption());
}

void TSinkDataGrid::ReleaseForm() noexcept
{
    if (!FForm) {
        return;
    }
    // The window's end must not end the sink from here.
    std::unique_ptr<TDataGridSinkWindow> form = std::move(FForm);
    // The items go while the window they target still exists. The window then lets go of the frame
    // before it is destroyed, since the sink still owns the frame.
    UnregisterWindowItems();
    form->ReleaseFrame();
    form.reset();
}

void TSinkDataGrid::UnregisterWindowItems() noexcept
{
    for (const char *name : {"FormToFront", "AlwaysOnTop"}) {
        // The try stands inside the loop so that a failure on one name does not leave the other
        // registered. An exception leaving this noexcept method would end the program.
        try {
            InterfaceItems().UnRegisterInterfaceItem(name);
        } catch (...) {
            // An item that is gone already needs nothing.
        }
    }
}

void TSinkDataGrid::FreeFrame() noexcept
{
    if (!FFrame) {
        return;
    }
    // Menus must not reach the grid once it is gone.
    for (const char *name :
         {"Mode", "Reset", "Clear", "ExportData", "CopyToClipboard", "AutoSizeColumns", "AutoScroll"}) {
        try {
            InterfaceItems().UnRegisterInterfaceItem(name);
        } catch (...) {
            // An item that is gone already needs nothing.
        }
    }
    std::unique_ptr<TDataGridFrame> frame = std::move(FFrame);
    // The handlers are cleared first, so the frame's destruction cannot call back into the sink,
    // whose FFrame is already empty.
    frame->OnDestroy = {};
    frame->OnPropertyChanged = {};
    frame->OnHostChanged = {};
    frame.reset();
}

void TSinkDataGrid::WindowDestroyed()
{
    // The window's view went with it.
    if (FForm) {
        std::unique_ptr<TDataGridSinkWindow> form = std::move(FForm);
        UnregisterWindowItems();
        form.reset();
    }
    // Closing the window ends the sink's display as well, unless a teardown is already under way.
    // The reference in keepAlive holds the sink until HideNotify has returned.
    if (!FEnding) {
        const TComPtr<IInterface> keepAlive(Self());
        HideNotify();
    }
}

void TSinkDataGrid::WindowItemChanged(std::string_view name)
{
    InterfaceItems().Changed(name);
}

void TSinkDataGrid::HideNotify() noexcept
{
    const TComPtr<IInterface> keepAlive(Self());
    // While the flag is true, a WindowDestroyed call made from the steps below does not start
    // HideNotify again. Keeping the old value lets a call made during destruction leave the flag
    // set.
    const bool wasEnding = std::exchange(FEnding, true);
    // The window shows the frame: it goes first.
    ReleaseForm();
    FreeFrame();
    TCustomSink::HideNotify();
    FEnding = wasEnding;
}

WideString TSinkDataGrid::WindowCaption() const
{
    // The name lists the sources as "Data grid( CAN decoder )"; a title reads
    // "Data grid (CAN decoder)".
    const WideString name = GetName(0, FSourceNameFlags);
    const WideString full = GetName(1, FSourceNameFlags);
    // The min keeps the start within full, because substr throws for a position past the end.
    const std::u16string_view sources =
        std::u16string_view(full).substr(std::min(name.size(), full.size()));
    // The rewrite needs full to begin with name and the rest to be enclosed in "( " and " )",
    // which takes at least four characters; other names are shown unchanged.
    if (full.compare(0, name.size(), name) != 0 || sources.size() < 4 || !sources.starts_with(u"( ")
        || !sources.ends_with(u" )")) {
        return full;
    }
    // For "( CAN decoder )", 15 characters long, the 11 from position 2 on are kept.
    return name + u" (" + WideString(sources.substr(2, sources.size() - 4)) + u")";
}

void TSinkDataGrid::FramePropertyChanged(TObject * /*sender*/, std::string_view name)
{
    InterfaceItems().Changed(name);
}

void TSinkDataGrid::FrameHostChanged(TObject * /*sender*/)
{
    // ExportData and CopyToClipboard do nothing without a host, so their items are disabled until
    // there is one.
    const bool shown = FFrame && FFrame->Host() != nullptr;
    InterfaceItems().SetEnabled({"ExportData", "CopyToClipboard"}, shown);
}

void TSinkDataGrid::Changed(std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeName) != 0 && FForm) {
        FForm->SetCaption(WindowCaption());
    }
    TCustomSink::Changed(dwChanges);
}

bool TSinkDataGrid::Compatible(ISource *aSource)
{
    if (aSource == nullptr || !TCustomSink::Compatible(aSource)) {
        return false;
    }
    const TComPtr<ISource2> source2 = Query<ISource2>(aSource);
    if (!source2) {
        return false;
    }
    const TComPtr<IJXData> data = source2->GetData();
    if (!data) {
        return false;
    }
    const WideString gridUnit = FFrame ? FFrame->BaseUnit() : WideString(UnknownUnitText);
    const WideString dataUnit = GetNestedBaseUnit(data.Get());
    // Only two known units that differ are refused: a grid in V takes a source in V or one of
    // unknown unit, but not one in A.
    return gridUnit == UnknownUnitText || dataUnit == UnknownUnitText || gridUnit == dataUnit;
}

std::uint64_t TSinkDataGrid::SourceId(ISource *aSource) const noexcept
{
    // One object can have different pointers for its different interfaces, so sources are compared
    // by their identity pointer. The result 0 means that the source has no id.
    const TComPtr<IInterface> identity = Identity(aSource);
    for (const auto &[key, id] : FSourceIds) {
        if (key == identity.Get()) {
            return id;
        }
    }
    return 0;
}

void TSinkDataGrid::SourceConnected()
{
    if (GetSourceCount() > 0) {
        // The source that has just connected is taken to be the last one.
        const TComPtr<ISource> source = GetSource(GetSourceCount() - 1);
        const TComPtr<IInterface> identity = Identity(source.Get());
        const std::uint64_t id = NewDataGridSourceId();
        FSourceIds.emplace_back(identity.Get(), id);
        // Saved tokens are used up in the order of connection: with 7 and 9 queued, the first
        // source takes 7, the second 9 and later ones none.
        if (!FSourceIdMap.empty() && FFrame) {
            const std::uint32_t token = FSourceIdMap.front();
            FSourceIdMap.pop_front();
            FFrame->ChangeSourceId(token, id);
        }
        // The id must be stored by now, because SourceChanged ignores a source without one.
        EventSink().PretendChanges(source.Get(), ChangeAllButStream);
    }
    TCustomSink::SourceConnected();
}

void TSinkDataGrid::SourceDisconnecting(std::int32_t nIndex)
{
    if (const TComPtr<ISource> source = GetSource(nIndex)) {
        const TComPtr<IInterface> identity = Identity(source.Get());
        const auto found =
            std::find_if(FSourceIds.begin(), FSourceIds.end(), [&identity](const auto &entry) {
                return entry.first == identity.Get();
            });
        if (found != FSourceIds.end()) {
            if (FFrame) {
                // Only the name is cleared; nothing here removes the rows the source has
                // delivered.
                FFrame->SetSourceName(found->second, WideString());
            }
            FSourceIds.erase(found);
        }
    }
    // The base class comes last, so that GetSource(nIndex) above still finds the source that is
    // leaving.
    TCustomSink::SourceDisconnecting(nIndex);
}

void TSinkDataGrid::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomSink::SourceChanged(aSource, dwChanges);
    if (!FFrame || aSource == nullptr) {
        return;
    }
    const std::uint64_t id = SourceId(aSource);
    if (id == 0) {
        return;
    }
    // dwChanges is a set of bits, so one call may carry both a name and new data. The name goes
    // first, so the frame has it when the data arrives.
    if ((dwChanges & ChangeName) != 0) {
        const TComPtr<IJXObject> named = Query<IJXObject>(aSource);
        FFrame->SetSourceName(id, named ? named->GetName(0, FSourceNameFlags) : WideString());
    }
    if ((dwChanges & ChangeNewData) != 0) {
        if (const TComPtr<ISource2> source2 = Query<ISource2>(aSource)) {
            const TComPtr<IJXData> data = source2->GetData();
            if (data) {
                (void)FFrame->Add(data.Get(), id);
            }
        }
    }
}

bool TSinkDataGrid::AcceptsDrag(const TObjectDrag &drag)
{
    return DragSourcesCompatible(drag, *this);
}

void TSinkDataGrid::DropSources(const TObjectDrag &drag)
{
    ConnectDragSources(drag, *this);
}

std::uint32_t TSinkDataGrid::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    // Tokens left over from an earlier load are dropped; otherwise the next sources to connect
    // would take them first.
    FSourceIdMap.clear();
    for (const std::int32_t token :
         ReadListChunk(aIFF, aIFF->FindChunkIn(aChunk, ChunkTokens, 0), MaxSavedTokens)) {
        FSourceIdMap.push_back(static_cast<std::uint32_t>(token));
    }
    TIFFHelper fields(aIFF, aChunk);
    if (FForm) {
        TRect r;
        // Saved bounds may come from another screen layout, so they pass through
        // EnsureRectOnDesktop before the window gets them.
        if (ReadRectChunk(fields, r)) {
            EnsureRectOnDesktop(r);
            FForm->SetBounds(r);
        }
        // The default must stay equal to the one SaveData passes to WriteLongBoolDef.
        FForm->SetAlwaysOnTop(fields.ReadLongBool(ChunkOnTop, false));
    }
    const std::array<TFourChars, 2> gridPair{kIFFRiffID, DataGridTypeID};
    if (PChunkItem grid = aIFF->FindStdChunkIn(aChunk, gridPair, 0); grid && FFrame) {
        FFrame->LoadFromIFFStream(aIFF, grid);
    }
    return result;
}

std::uint32_t TSinkDataGrid::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    std::vector<std::int32_t> tokens;
    // Tokens are matched by position on loading, so they are written in source order. A source
    // without an id still writes a token, made from id 0, which keeps the later ones in place.
    for (std::int32_t i = 0; i < GetSourceCount(); ++i) {
        tokens.push_back(
            static_cast<std::int32_t>(SourceIdToken(SourceId(GetSource(i).Get()))));
    }
    if (!tokens.empty()) {
        WriteListChunk(fields, ChunkTokens, tokens);
    } else {
        // A list left in the chunk from an earlier save would otherwise be read back for sources
        // that no longer exist.
        fields.Remove(ChunkTokens);
    }
    if (FForm) {
        WriteRectChunk(fields, FForm->GetBounds());
        fields.WriteLongBoolDef(ChunkOnTop, FForm->GetAlwaysOnTop(), false);
    }
    if (FFrame) {
        FFrame->SaveToIFFStream(aIFF, aChunk, true);
    }
    return result;
}

namespace {

// Writing the published property goes through SetOwnForm, so it opens or closes the window.
constexpr TPublishedProperty SinkDataGridProperties[] = {
    PublishedProperty<&TSinkDataGrid::OwnForm, &TSinkDataGrid::SetOwnForm>("OwnForm",
                                                                           TypeInfoBoolean),
};

} // namespace

constinit const TPublishedClass TSinkDataGrid::Published{
    &TCustomSink::Published, SinkDataGridProperties, {}};

} // namespace kelvara

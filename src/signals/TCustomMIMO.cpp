/*
 * Implements a signal node that takes its inputs through TCustomSink and owns a list of outputs.
 * FMode decides how a source's change travels: mmAllToAll reaches all outputs, mmOneToOne the
 * output with the source's index, and mmCustom none from here. A change is announced with
 * Changing, then handled while the outputs' own notices are held, and released when the scope
 * ends. Listeners may alter the output list or drop the node, so many walks use a snapshot and
 * many methods hold a reference to the node itself. Outputs are saved as nested chunks carrying an
 * index, and loading fills outputs that already exist.
 */
#include "signals/TCustomMIMO.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace kelvara {

namespace {

constexpr TFourChars ChunkDeleteOnNoSink = TFourChars::FromText("DNSI");
constexpr TFourChars ContainerGroup = TFourChars::FromText("RIFF");
constexpr TFourChars ContainerSource = TFourChars::FromText("SRC ");

// A list kept in place while it holds the usual few entries: the per-notification paths
// walk a block's outputs without a heap allocation.
template <class T, std::size_t InPlace = 4>
class TInPlaceList
{
public:
    TInPlaceList() = default;
    TInPlaceList(const TInPlaceList &) = delete;
    TInPlaceList &operator=(const TInPlaceList &) = delete;

    // Items stay in the array until it is full. With InPlace at 4, the fifth item reserves room
    // for 8, moves the four across and follows them, so the order is kept. From then on a
    // non-empty FMore tells all members where the items live.
    void Add(T item)
    {
        if (FMore.empty() && FCount < InPlace) {
            FInPlace[FCount++] = std::move(item);
            return;
        }
        if (FMore.empty()) {
            FMore.reserve(2 * InPlace);
            for (std::size_t i = 0; i < FCount; ++i) {
                FMore.push_back(std::move(FInPlace[i]));
            }
        }
        FMore.push_back(std::move(item));
    }
    // Pointers from begin() and end() do not survive an Add that moves the items to FMore.
    T *begin() noexcept { return FMore.empty() ? FInPlace.data() : FMore.data(); }
    T *end() noexcept { return begin() + (FMore.empty() ? FCount : FMore.size()); }
    const T *begin() const noexcept { return FMore.empty() ? FInPlace.data() : FMore.data(); }
    const T *end() const noexcept { return begin() + (FMore.empty() ? FCount : FMore.size()); }
    // Overwriting with T{} drops what the in-place items hold, such as counted references;
    // resetting the count alone would keep them until the list itself ends.
    void Clear() noexcept
    {
        for (std::size_t i = 0; i < FCount; ++i) {
            FInPlace[i] = T{};
        }
        FCount = 0;
        FMore.clear();
    }

private:
    std::array<T, InPlace> FInPlace{};
    std::size_t FCount = 0;
    std::vector<T> FMore;
};

// The outputs as they are now, for a walk during which the list may change.
class TOutputSnapshot : public TInPlaceList<TCustomBaseOutput *>
{
public:
    // Copies bare pointers and takes no reference; code that needs the outputs to outlast a
    // callback must hold them separately, as TOutputHolds does.
    explicit TOutputSnapshot(const std::vector<TOwned<TCustomBaseOutput>> &outputs)
    {
        for (const auto &output : outputs) {
            Add(output.get());
        }
    }
};

// Holds the changes of outputs for the span of a scope and releases them on every way out;
// counted references keep each output's memory while it is held.
class TOutputHolds
{
public:
    template <class Outputs>
    TOutputHolds(Outputs &&outputs, bool bFireChanging)
    {
        try {
            for (TCustomBaseOutput *output : outputs) {
                // The reference is taken before the hold, so the output's memory is secured before
                // HoldChanges can call anyone.
                TComPtr<IInterface> keep(output->Self());
                output->HoldChanges(bFireChanging);
                try {
                    FOutputs.Add({output, std::move(keep)});
                } catch (...) {
                    // Out of memory when the list spills: this hold is not listed yet.
                    output->ReleaseChanges();
                    throw;
                }
            }
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the outputs
            // held so far are released here.
            Release();
            throw;
        }
    }
    TOutputHolds(const TOutputHolds &) = delete;
    TOutputHolds &operator=(const TOutputHolds &) = delete;
    ~TOutputHolds() { Release(); }

private:
    void Release() noexcept
    {
        // All outputs are released first and the references dropped afterwards, so a notice sent
        // by one release cannot free the memory of an output still waiting in the list.
        for (auto &[output, keep] : FOutputs) {
            output->ReleaseChanges();
        }
        FOutputs.Clear();
    }

    TInPlaceList<std::pair<TCustomBaseOutput *, TComPtr<IInterface>>> FOutputs;
};

} // namespace

TCustomMIMO::TCustomMIMO(IInterface *controller)
    : TSignalInterfaced(controller)
{}

TCustomMIMO::~TCustomMIMO() = default;

TCustomSignal *TCustomMIMO::NewInstance() const
{
    return CreateObject<TCustomMIMO>();
}

bool TCustomMIMO::GetInterface(const TGUID &iid, void **obj) noexcept
{
    // One ISink for every partner: the one that IMIMO derives from.
    if (iid == ISink::IID) {
        *obj = static_cast<ISink *>(static_cast<IMIMO *>(this));
        return true;
    }
    return TSignalInterfaced::GetInterface(iid, obj);
}

// Must remain the pointer that GetInterface gives for ISink::IID, or partners comparing pointers
// would take one node for two sinks.
ISink *TCustomMIMO::SinkInterface() noexcept
{
    return static_cast<IMIMO *>(this);
}

void TCustomMIMO::InitSubObjects()
{
    TSignalInterfaced::InitSubObjects();
    // The snapshot is the range expression itself, so it lives for the whole loop. Outputs added
    // meanwhile are not visited.
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        output->InitSubObjects();
    }
}

void TCustomMIMO::AfterInitialize()
{
    TSignalInterfaced::AfterInitialize();
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        output->AfterInitialize();
    }
}

void TCustomMIMO::BeforeDestruction() noexcept
{
    // Marked first, because outputs losing their sinks call OutputSinkDisconnected, which must not
    // start a disconnect or delete at this stage.
    MarkDestroying();
    // The outputs end while this object is whole: their sinks let go first.
    while (!FOutputs.empty()) {
        // The output leaves the list and loses its FMIMO pointer before it is destroyed at the end
        // of the pass, so callbacks no longer find it among the outputs.
        TOwned<TCustomBaseOutput> output = std::move(FOutputs.back());
        FOutputs.pop_back();
        output->FMIMO = nullptr;
    }
    TSignalInterfaced::BeforeDestruction();
}

// This and the next two are the plain answers behind the callbacks that AddOutput binds: size 0,
// resizing refused, no data.
std::int64_t TCustomMIMO::GetOutputDataSize(TObject * /*sender*/)
{
    return 0;
}

bool TCustomMIMO::SetOutputDataSize(TObject * /*sender*/, std::int64_t /*nDataSize*/)
{
    return false;
}

void *TCustomMIMO::GetOutputDataPointer(TObject * /*sender*/)
{
    return nullptr;
}

TDateTime TCustomMIMO::GetOutputNewDataDateTime(TObject * /*sender*/)
{
    // The first source stands for the whole node, whichever output asks; without one the time is
    // 0.
    const TComPtr<ISource> first = GetSource(0);
    return first ? first->GetDateTime() : 0;
}

TComPtr<ISource> TCustomMIMO::GetOutput(std::int32_t nIndex)
{
    TCustomBaseOutput *output = GetOutputObj(nIndex);
    return output != nullptr ? TComPtr<ISource>(output) : nullptr;
}

TCustomBaseOutput *TCustomMIMO::GetOutputObj(std::int32_t nIndex) const noexcept
{
    // Accepts any index, so a failed search result such as -1 can be passed straight in and yields
    // null.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= FOutputs.size()) {
        return nullptr;
    }
    return FOutputs[static_cast<std::size_t>(nIndex)].get();
}

std::int32_t TCustomMIMO::GetOutputCount()
{
    return static_cast<std::int32_t>(FOutputs.size());
}

std::int32_t TCustomMIMO::IndexOfOutput(IInterface *aOutput)
{
    if (aOutput == nullptr) {
        return -1;
    }
    // Outputs are found by their own pointers first, without asking them anything; any
    // other pointer (another interface of an output) is asked for its source.
    for (std::size_t i = 0; i < FOutputs.size(); ++i) {
        TCustomBaseOutput *output = FOutputs[i].get();
        if (aOutput == output->Self() || aOutput == static_cast<ISource *>(output)) {
            return static_cast<std::int32_t>(i);
        }
    }
    // If the pointer does not answer to ISource, source is null, no entry equals it and the result
    // is -1.
    const TComPtr<ISource> source = Query<ISource>(aOutput);
    for (std::size_t i = 0; i < FOutputs.size(); ++i) {
        if (source.Get() == static_cast<ISource *>(FOutputs[i].get())) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool TCustomMIMO::GetHaveOutputsOwnName()
{
    // A node with a variable output count uses output names even while it has just one, so that
    // output is not named like the node.
    return GetOutputCount() > 1 || FIsOutputCountVariable;
}

// This and the similar forwards below give the interface's calls the input handling of
// TCustomSink. The class name in the call is essential: without it each would call itself forever.
std::uint32_t TCustomMIMO::GetSupportedDataTypesSI()
{
    return TCustomSink::GetSupportedDataTypesSI();
}

TComPtr<ISource> TCustomMIMO::GetSource(std::int32_t nIndex)
{
    return TCustomSink::GetSource(nIndex);
}

std::int32_t TCustomMIMO::GetSourceCount()
{
    return TCustomSink::GetSourceCount();
}

std::int32_t TCustomMIMO::GetMaxSourceCount()
{
    return TCustomSink::GetMaxSourceCount();
}

bool TCustomMIMO::GetDeleteOnNoSources()
{
    return TCustomSink::GetDeleteOnNoSources();
}

void TCustomMIMO::SetDeleteOnNoSources(bool value)
{
    TCustomSink::SetDeleteOnNoSources(value);
}

std::int32_t TCustomMIMO::ConnectSource(ISource *aSource)
{
    return TCustomSink::ConnectSource(aSource);
}

std::int32_t TCustomMIMO::DisconnectSource(ISource *aSource)
{
    return TCustomSink::DisconnectSource(aSource);
}

std::int32_t TCustomMIMO::DisconnectSources()
{
    return TCustomSink::DisconnectSources();
}

bool TCustomMIMO::IsInput(ISource *aSource, bool bOnlyDirect)
{
    return TCustomSink::IsInput(aSource, bOnlyDirect);
}

TCustomBaseOutput *TCustomMIMO::AddOutputOfClass(TCustomBaseOutputClass aOutputClass,
                                                 std::int32_t index)
{
    TCustomBaseOutputClass make =
        aOutputClass != nullptr ? aOutputClass : &NewBaseOutput<TCustomBaseOutput>;
    // The bare pointer has no owner until InsertOutput wraps it.
    TCustomBaseOutput *output = make(Self());
    InsertOutput(output, index);
    return output;
}

TCustomOutput *TCustomMIMO::AddOutput(std::uint32_t aDataTypeSI,
                                      TCustomOutputClass aOutputClass,
                                      std::int32_t index)
{
    TCustomOutputClass make =
        aOutputClass != nullptr ? aOutputClass : &NewCustomOutput<TCustomOutput>;
    TCustomOutput *output = make(Self(),
                                 TGetDataSize(this, &TCustomMIMO::GetOutputDataSize),
                                 TSetDataSize(this, &TCustomMIMO::SetOutputDataSize),
                                 TGetDataPointer(this, &TCustomMIMO::GetOutputDataPointer),
                                 TGetDateTime(this, &TCustomMIMO::GetOutputNewDataDateTime));
    // Set before the insertion, so listeners told of ChangeOutputList already see the data type.
    output->SetDataTypeSI(aDataTypeSI);
    InsertOutput(output, index);
    return output;
}

void TCustomMIMO::InsertOutput(TCustomBaseOutput *aOutput, std::int32_t index)
{
    // Ownership is taken before anything else, so the output is freed if the insertion fails.
    TOwned<TCustomBaseOutput> owned(aOutput);
    aOutput->OnDisconnectedSink = TNotifyEvent(this, &TCustomMIMO::OutputSinkDisconnected);
    // With 3 outputs, index 1 inserts at 1, while -1 and 7 both append at 3.
    const bool append = index < 0 || static_cast<std::size_t>(index) >= FOutputs.size();
    const std::size_t position = append ? FOutputs.size() : static_cast<std::size_t>(index);
    FOutputs.insert(FOutputs.begin() + static_cast<std::ptrdiff_t>(position), std::move(owned));
    aOutput->FMIMO = this;
    aOutput->SetName(GetName());
    // The item is registered on the step from one output to two, and DeleteOutput removes it on
    // the way back to one. Further outputs find it already there.
    if (FOutputs.size() == 1) {
        InterfaceItems().UnRegisterInterfaceItem("DisconnectAllSinks");
    } else if (FOutputs.size() == 2) {
        InterfaceItems().RegisterInterfaceItem(this, "DisconnectAllSinks", 0x100025, 2400);
        // The older output's composed name changes now that it has a sibling.
        FOutputs[position == 0 ? 1 : 0]->Changed(ChangeName);
    }
    if (FIsOutputCountVariable) {
        aOutput->InterfaceItems().RegisterInterfaceItem(aOutput, "Delete", 0x1000D2, 1300);
    }
    Changed(ChangeOutputList);
}

void TCustomMIMO::DeleteOutput(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= FOutputs.size()) {
        return;
    }
    // Hiding can make sinks let go, which through OutputSinkDisconnected may delete this node in
    // the middle of the method.
    const TComPtr<IInterface> keepAlive(Self());
    TCustomBaseOutput *output = FOutputs[static_cast<std::size_t>(index)].get();
    // Hidden while still listed and linked to this node; removal follows afterwards.
    output->HideNotify();
    // The hide may have changed the list.
    const auto it = std::find_if(
        FOutputs.begin(), FOutputs.end(), [&](const auto &entry) { return entry.get() == output; });
    if (it != FOutputs.end()) {
        // Moved out before the erase, so the output is destroyed at the end of the block, when the
        // list is already shorter and its FMIMO pointer is null.
        TOwned<TCustomBaseOutput> ending = std::move(*it);
        FOutputs.erase(it);
        ending->FMIMO = nullptr;
    }
    // The last remaining output has no sibling any more, so its composed name may change, the
    // reverse of the step in InsertOutput.
    if (FOutputs.size() == 1) {
        InterfaceItems().UnRegisterInterfaceItem("DisconnectAllSinks");
        FOutputs.front()->Changed(ChangeName);
    }
    Changed(ChangeOutputList);
}

bool TCustomMIMO::PairedInputName(const IInterface *aOutput,
                                  std::int32_t nDepth,
                                  TNameFlags options,
                                  WideString &name) const
{
    auto *self = const_cast<TCustomMIMO *>(this);
    // Only indices present on both sides form pairs: 3 sources and 2 outputs give pairs 0 and 1.
    const std::int32_t pairs = std::min(self->GetSourceCount(), self->GetOutputCount());
    for (std::int32_t i = 0; i < pairs; ++i) {
        // Compared by address along the ISource path, so callers must pass the output's ISource
        // pointer converted to IInterface; another interface of the same output would not match.
        if (static_cast<IInterface *>(static_cast<ISource *>(GetOutputObj(i))) != aOutput) {
            continue;
        }
        const TComPtr<IJXObject> input = Query<IJXObject>(self->GetSource(i).Get());
        // An input that is no IJXObject still counts as found, with an empty name. False is kept
        // for an output without a paired input.
        name = input ? input->GetName(nDepth, options) : WideString();
        return true;
    }
    return false;
}

WideString TCustomMIMO::GetOutputName(ISource *aOutput, std::int32_t nDepth, TNameFlags options)
{
    const std::int32_t count = GetOutputCount();
    // A transparent node shows the input's name in place of its own. A single output is paired
    // with source 0 in any mode; if there is no source, the cases below apply.
    if (FIsNameTransparent && (FMode == TMimoMode::mmOneToOne || count == 1)) {
        WideString name;
        if (PairedInputName(aOutput, nDepth, options, name)) {
            return name;
        }
    }
    if (count == 1 && !GetHaveOutputsOwnName()) {
        return GetName(nDepth, options);
    }
    // The node's own name is asked with depth 0 because the input part is appended here. A node
    // named Gain fed by Mic gives "Gain( Mic )"; without a paired input nothing is appended.
    if (FMode == TMimoMode::mmOneToOne) {
        return GetName(0, options)
               + GetSourceNames(aOutput,
                                nDepth,
                                options - TNameFlags{TNameFlag::nfNoPrefix, TNameFlag::nfPostFix});
    }
    const TComPtr<IJXObject> output = Query<IJXObject>(aOutput);
    const WideString own =
        output ? output->GetName(0, options | TNameFlags{TNameFlag::nfNoPrefix}) : WideString();
    // Otherwise node and output names are joined by a dot, so output L of node Mix becomes
    // "Mix.L".
    return GetName(nDepth, options) + u"." + own;
}

WideString
TCustomMIMO::GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const
{
    if (aOutput == nullptr || FMode != TMimoMode::mmOneToOne) {
        return TSignalInterfaced::GetSourceNames(aOutput, nDepth, options);
    }
    WideString name;
    if (PairedInputName(aOutput, nDepth, options - TNameFlags{TNameFlag::nfNoPrefix}, name)) {
        return u"( " + name + u" )";
    }
    return {};
}

void TCustomMIMO::SetAlias(const WideString &value)
{
    // Compared before the base call, after which the old alias is lost. The alias is passed on to
    // a sole output; with several, each keeps its own.
    const bool differs = value != GetAlias();
    TSignalInterfaced::SetAlias(value);
    if (differs && FOutputs.size() == 1) {
        FOutputs.front()->SetAlias(value);
    }
}

void TCustomMIMO::OutputsChanged(std::uint32_t dwChanges)
{
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        output->Changed(dwChanges);
    }
}

void TCustomMIMO::Changed(std::uint32_t dwChanges)
{
    TSignalInterfaced::Changed(dwChanges);
    // The outputs' names are composed from the node's, so a name change concerns them too. Other
    // change bits are not forwarded here.
    if ((dwChanges & ChangeName) != 0) {
        OutputsChanged(ChangeName);
    }
}

TCustomBaseOutput *TCustomMIMO::PairedOutput(IInterface *aSource)
{
    const TComPtr<ISource> source = Query<ISource>(aSource);
    // The pair shares its index: source 2 belongs to output 2. Null when the source is not
    // connected here or has no output at its index.
    return GetOutputObj(IndexOfSource(source.Get()));
}

void TCustomMIMO::SourceChanging(TObject * /*sender*/, IInterface *aSource)
{
    switch (FMode) {
    case TMimoMode::mmAllToAll:
        for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
            output->Changing();
        }
        break;
    case TMimoMode::mmOneToOne:
        if (TCustomBaseOutput *output = PairedOutput(aSource)) {
            output->Changing();
        }
        break;
    case TMimoMode::mmCustom:
        break;
    }
}

void TCustomMIMO::SourcesChanging(TObject * /*sender*/)
{
    // Unlike SourceChanging this ignores FMode, so outputs are warned in mmCustom as well.
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        output->Changing();
    }
}

void TCustomMIMO::SourceChangedEvent(TObject *sender, IInterface *aSource, std::uint32_t dwChanges)
{
    switch (FMode) {
    case TMimoMode::mmAllToAll: {
        // Notices the outputs raise during the base handling wait until holds goes out of scope.
        // Changing is requested in the hold only with two or more outputs.
        const TOutputHolds holds(TOutputSnapshot(FOutputs), /*bFireChanging=*/FOutputs.size() > 1);
        TSignalInterfaced::SourceChangedEvent(sender, aSource, dwChanges);
        break;
    }
    case TMimoMode::mmOneToOne: {
        // Holds no item or one, so an unpaired source still gets the base handling, just with
        // nothing held.
        TInPlaceList<TCustomBaseOutput *> paired;
        if (TCustomBaseOutput *output = PairedOutput(aSource)) {
            paired.Add(output);
        }
        const TOutputHolds holds(paired, /*bFireChanging=*/false);
        TSignalInterfaced::SourceChangedEvent(sender, aSource, dwChanges);
        break;
    }
    // The base handling is not called in this mode either, so a class using mmCustom has to do the
    // whole work itself.
    case TMimoMode::mmCustom:
        break;
    }
}

void TCustomMIMO::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TSignalInterfaced::SourceChanged(aSource, dwChanges);
    const bool newData = (dwChanges & ChangeNewData) != 0;
    switch (FMode) {
    case TMimoMode::mmAllToAll: {
        TOutputSnapshot outputs(FOutputs);
        if (newData) {
            // Each output depends on all inputs here, so their kinds are combined bit by bit, not
            // just that of the changed source: inputs with 1 and 4 give 5.
            std::uint32_t kinds = 0;
            for (std::int32_t i = 0; i < GetSourceCount(); ++i) {
                if (const TComPtr<ISource> input = GetSource(i)) {
                    kinds |= input->GetDataProtectionKind();
                }
            }
            for (TCustomBaseOutput *output : outputs) {
                output->SetDataProtectionKind(kinds);
            }
        }
        for (TCustomBaseOutput *output : outputs) {
            (void)output->ChangeSourceProperties(aSource, dwChanges);
        }
        break;
    }
    case TMimoMode::mmOneToOne:
        if (TCustomBaseOutput *output = PairedOutput(aSource)) {
            if (newData) {
                // The output follows its own input alone, and gets the kind before the changed
                // properties are passed on.
                output->SetDataProtectionKind(aSource->GetDataProtectionKind());
            }
            (void)output->ChangeSourceProperties(aSource, dwChanges);
        }
        break;
    case TMimoMode::mmCustom:
        break;
    }
}

void TCustomMIMO::SourceConnected()
{
    if (FCopyDataDistribution) {
        const std::int32_t inputs = GetSourceCount();
        // Copied only while there is a single input; with a second one the outputs keep the
        // distribution they have.
        if (FMode == TMimoMode::mmAllToAll && inputs == 1) {
            const std::uint32_t distribution = GetSource(0)->GetDataDistribution();
            for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
                output->SetDataDistribution(distribution);
            }
        } else if (FMode == TMimoMode::mmOneToOne && inputs > 0 && GetOutputCount() >= inputs) {
            // Treats the last source as the one just connected: with 3 inputs, source 2 sets
            // output 2. The count check above guarantees that this output exists.
            GetOutputObj(inputs - 1)
                ->SetDataDistribution(GetSource(inputs - 1)->GetDataDistribution());
        }
    }
    // Output names can contain input names, so a new input may rename them.
    OutputsChanged(ChangeName);
    TSignalInterfaced::SourceConnected();
}

void TCustomMIMO::SourceDisconnected()
{
    // Disconnecting the sinks can lead to this node's deletion, yet the lines after it still use
    // the object.
    const TComPtr<IInterface> keepAlive(Self());
    if (FDisconnectOnNoSources && GetSourceCount() == 0) {
        (void)DisconnectSinks();
    }
    OutputsChanged(ChangeName);
    TSignalInterfaced::SourceDisconnected();
}

void TCustomMIMO::OutputSinkDisconnected(TObject * /*sender*/)
{
    if ((!FDisconnectOnNoSink && !FDeleteOnNoSink) || Destroying()) {
        return;
    }
    // One sink left on any output is enough to keep the node connected.
    for (const auto &output : FOutputs) {
        if (output->GetSinkCount() > 0) {
            return;
        }
    }
    // Either step below may give up the last outside reference. The sources are let go first, and
    // FDeleteOnNoSink is read only after that.
    const TComPtr<IInterface> keepAlive(Self());
    if (FDisconnectOnNoSink) {
        (void)DisconnectSources();
    }
    if (FDeleteOnNoSink) {
        Delete();
    }
}

std::int32_t TCustomMIMO::DisconnectSinks()
{
    const TComPtr<IInterface> keepAlive(Self());
    const TOutputSnapshot outputs(FOutputs);
    // The references keep the outputs' memory through both passes, even if a callback takes one
    // off the list.
    std::vector<TComPtr<IInterface>> keep;
    // The first pass warns all outputs before the second removes any sink, so no listener sees a
    // half-finished disconnect unannounced. Both run from the last output to the first.
    for (auto it = std::make_reverse_iterator(outputs.end());
         it != std::make_reverse_iterator(outputs.begin());
         ++it) {
        keep.emplace_back((*it)->Self());
        (*it)->Changing();
    }
    // Each output's own loop stops when a step removes nothing.
    for (auto it = std::make_reverse_iterator(outputs.end());
         it != std::make_reverse_iterator(outputs.begin());
         ++it) {
        const std::int32_t result = (*it)->DisconnectSinks();
        if (result != ConnectDone) {
            // Stops at the first failure; outputs with lower indices keep their sinks.
            return result;
        }
    }
    return ConnectDone;
}

void TCustomMIMO::DisconnectAllSinks()
{
    (void)DisconnectSinks();
}

bool TCustomMIMO::Compatible(ISource *aSource)
{
    if (!TCustomSink::Compatible(aSource)) {
        return false;
    }
    // One of the node's own outputs as its source would be the shortest possible loop.
    for (const auto &output : FOutputs) {
        if (static_cast<ISource *>(output.get()) == aSource) {
            return false;
        }
    }
    // A source that does not answer to ISink has no inputs to follow, so no longer loop is
    // searched.
    const TComPtr<ISink> feeding = Query<ISink>(aSource);
    if (!feeding) {
        return true;
    }
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        // Looks through the whole chain: if this node feeds B, then B as a source is refused,
        // because one of these outputs is already an input of B, directly or further up.
        if (feeding->IsInput(output, /*bOnlyDirect=*/false)) {
            return false;
        }
    }
    // Refuses a source that is already its own input somewhere along its chain.
    return !feeding->IsInput(aSource, /*bOnlyDirect=*/false);
}

void TCustomMIMO::HideNotify() noexcept
{
    const TComPtr<IInterface> keepAlive(Self());
    const TOutputSnapshot outputs(FOutputs);
    try {
        // Holds and hide notices use the same snapshot, so the outputs notified are exactly those
        // whose memory is kept.
        const TOutputHolds holds(outputs, /*bFireChanging=*/false);
        TSignalInterfaced::HideNotify();
        for (TCustomBaseOutput *output : outputs) {
            output->HideNotify();
        }
    } catch (...) {
        // A hide notice reaches every holder; a failing listener cannot stop it.
    }
}

std::uint32_t
TCustomMIMO::LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const TComPtr<IInterface> keepAlive(Self());
    // Covers the whole load, so outputs send their notices once the data is in place. Outputs
    // created during the load are not held.
    const TOutputHolds holds(TOutputSnapshot(FOutputs), /*bFireChanging=*/false);
    return TSignalInterfaced::LoadFromIFFStream(aIFF, aChunk, dwOptions);
}

std::uint32_t TCustomMIMO::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // pDeeper leads to the first child and pLower to the next sibling; a null chunk gives no
    // passes.
    for (PChunkItem child = aChunk != nullptr ? aChunk->pDeeper : nullptr; child != nullptr;
         child = child->pLower) {
        if (child->sID != ContainerGroup || child->sTypeID != ContainerSource) {
            continue;
        }
        std::uint32_t index = 0;
        // The stored index, not the order of the chunks, selects the output. A record that is
        // missing or shorter than 4 bytes skips the chunk.
        if (TIFFHelper(aIFF, child)
                .ReadRecord(SignalChunkOutputIndex, &index, sizeof index, sizeof index)
            != sizeof index) {
            continue;
        }
        // Loading creates no outputs here, so they must exist by now; with 2 outputs, a chunk with
        // index 2 is ignored.
        if (index < FOutputs.size()) {
            (void)FOutputs[index]->LoadFromIFFStream(aIFF, child, dwOptions);
        }
    }
    // A missing value reads as false, so loading also clears a flag set earlier.
    FDeleteOnNoSink = TIFFHelper(aIFF, aChunk).ReadWordBool(ChunkDeleteOnNoSink, false);
    return result;
}

std::uint32_t TCustomMIMO::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TSignalInterfaced::SaveData(aIFF, aChunk, dwOptions);
    // The default given here must agree with the one LoadData uses.
    TIFFHelper(aIFF, aChunk).WriteWordBoolDef(ChunkDeleteOnNoSink, FDeleteOnNoSink, false);
    // The extra option applies to the outputs alone; the base class has saved with the caller's
    // options.
    const std::uint32_t outputOptions =
        SavesOutputsWithoutData(dwOptions) ? dwOptions | LoadSaveWithoutData : dwOptions;
    for (TCustomBaseOutput *output : TOutputSnapshot(FOutputs)) {
        // Fresh variables for each output, so nothing one save does to them reaches the next. With
        // parentChunk true, aChunk serves as the parent.
        PChunkItem container = aChunk;
        bool parentChunk = true;
        (void)output->SaveToIFFStream(aIFF, container, parentChunk, outputOptions);
    }
    return result;
}

bool TCustomMIMO::SavesOutputsWithoutData(std::uint32_t dwOptions)
{
    // Both conditions are needed: with the option set but no source connected, the outputs are
    // saved with the caller's options unchanged.
    return (dwOptions & LoadSaveInputsInside) != 0 && GetSourceCount() > 0;
}

// The text equals the one InsertOutput and DeleteOutput use for the interface item, so keep them
// in step.
constexpr TPublishedMethod CustomMIMOMethods[] = {
    PublishedMethod<&TCustomMIMO::DisconnectAllSinks>("DisconnectAllSinks")};
constinit const TPublishedClass TCustomMIMO::Published{
    &TCustomSink::Published, {}, CustomMIMOMethods};

} // namespace kelvara

/*
 * Keeps the object tree as plain nodes under five fixed groups and reports changes to a listener.
 * Add picks a group by the interfaces an object supports; NewChild and SetNodeObject then make the
 * node and hook it to the event sink, the reference list and the channel settings. The callbacks
 * from those hooks find the node again by object identity and refresh, extend or remove it, and
 * FreeNode undoes the hooks. In a drag, DragOver stores the target and its verdict and Drop acts
 * on them, so DragOver has to run first.
 */
#include "app/mainwindow/logic/TObjectTreeModel.h"

#include "instruments/combined/ICombiInstrument.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "foundation/IJXObject.h"
#include "foundation/ISignal.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TValidFGJXData.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/TCustomSettings.h"
#include "signals/IContainedObject.h"
#include "signals/IMIMO.h"
#include "signals/IMSMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/SignalListRoutines.h"
#include "signals/TSourceDataBaseCache.h"

#include <algorithm>

namespace kelvara {

namespace {

struct TGroup
{
    std::uint32_t TextID;
    std::int32_t ImageIndex;
    std::int32_t HelpContext;
};
// The position in this table is also the position in FGroups, and so the order in which FindNodeOf
// searches the groups.
constexpr std::array<TGroup, 5> GroupNodes{{
    {0x100039, 8, 39},
    {0x10003C, 6, 1102},
    {0x10003E, 10, 654},
    {0x100042, 7, 655},
    {0x100040, 9, 656},
}};

// Name depth and options of a node's caption: short, with the instrument and the number.
constexpr std::int32_t CaptionDepth = 1;
constexpr TNameFlags CaptionOptions = TNameFlags::FromBits(27);

// Bits of the change mask that SourceChanged receives; several can be set in one call.
constexpr std::uint32_t CaptionChanged = 0x10000000;
constexpr std::uint32_t ImageChanged = 0x08000000;
constexpr std::uint32_t OutputsChanged = 0x04000000;
// Belongs to the settings mask of an instrument, not to the source change mask above.
constexpr std::uint64_t InstrumentOutputsChanged = 4;
// The channel's enabled state can be written.
constexpr std::uint64_t ChannelEnabledWritable = 0x40;

bool SameObject(IInterface *a, IInterface *b) noexcept
{
    // Two interfaces of one object can have different addresses, so their identities are compared.
    // A null matches nothing, not even another null.
    return a != nullptr && b != nullptr && Identity(a).Get() == Identity(b).Get();
}

// Searches the subtree depth first and never returns the start node itself. The caller must pass
// an identity that is already resolved, since only the node's side is resolved here.
TObjectTreeNode *FindIn(const TObjectTreeNode &node, IInterface *identity)
{
    for (const auto &child : node.Children) {
        if (child->Object && Identity(child->Object.Get()).Get() == identity) {
            return child.get();
        }
        if (TObjectTreeNode *found = FindIn(*child, identity)) {
            return found;
        }
    }
    return nullptr;
}

// A sink that is not also a source: a sink, or the input side of a processing block.
bool AcceptsOnSink(ISink &sink, const std::vector<TComPtr<IInterface>> &dragged)
{
    const auto n = static_cast<std::int32_t>(dragged.size());
    const std::int32_t max = sink.GetMaxSourceCount();
    const std::int32_t cur = sink.GetSourceCount();
    // A maximum of 0 sets no limit. An empty sink for one source takes any number, because
    // DropOnSink clones it for the others. Otherwise the free places must suffice: with a maximum
    // of 4 and 2 connected, 2 more fit and 3 do not.
    if (n == 0 || !(max == 0 || (max == 1 && cur == 0) || max - cur >= n)) {
        return false;
    }
    // Both sides have to agree, and one object that is no source or does not fit refuses the whole
    // drag.
    return std::all_of(dragged.begin(), dragged.end(), [&sink](const TComPtr<IInterface> &object) {
        const TComPtr<ISource> source = Query<ISource>(object.Get());
        return source && sink.Compatible(source.Get()) && source->Compatible(&sink);
    });
}

// What the dragged objects stand for where they drop: a processing block of one fixed output
// as that output, for the tree shows no node of its own for it; every other object as it is.
std::vector<TComPtr<IInterface>> StandIns(const std::vector<TComPtr<IInterface>> &dragged)
{
    // DragOver and Drop both convert their objects here, so the verdict and the drop apply to the
    // same kind of list.
    std::vector<TComPtr<IInterface>> result;
    for (const TComPtr<IInterface> &object : dragged) {
        if (AppendSourcesOf(object.Get(), result, TContainerOutputs::coSingleFixed) == 0) {
            result.push_back(object);
        }
    }
    return result;
}

bool AcceptsOnGenerator(IFunctionGenerator &generator,
                        const std::vector<TComPtr<IInterface>> &dragged)
{
    TComPtr<IFGSettings> settings;
    generator.GetCurrent(settings);
    // DropOnGenerator switches to the arbitrary signal type after loading the data, so the
    // generator must offer that type.
    if (!settings || !settings->GetSignalTypes().Contains(TGeneratorSignalType::gstArbitrary)) {
        return false;
    }
    if (!Supports<IAWG>(&generator) && !Supports<IAwgOld>(&generator)) {
        return false;
    }
    if (dragged.size() != 1) {
        return false;
    }
    IInterface *object = dragged.front().Get();
    // An ISource2 is accepted without looking at its data, while an ISource must already hold
    // samples in the time domain.
    if (Supports<ISource2>(object)) {
        return true;
    }
    const TComPtr<ISource> source = Query<ISource>(object);
    return source && source->GetDataSize() > 0 && source->GetDomain() == TDomain::dmTime;
}

} // namespace

std::int32_t TObjectTreeNode::Row() const noexcept
{
    // Groups have no parent and answer -1, which RemoveNode uses to leave them alone.
    if (Parent == nullptr) {
        return -1;
    }
    const auto &siblings = Parent->Children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TObjectTreeModel::TObjectTreeModel(bool ownsObjects)
    : FEventSink(std::make_unique<TSourceEventsMultiSink>())
    , FOwnsObjects(ownsObjects)
    , FObjectReferences(new TObjectReferences(/*keepAlive=*/false))
{
    FEventSink->OnSourceChanged = TChangedEvent(this, &TObjectTreeModel::SourceChanged);
    FObjectReferences->OnObjectHiding = TNotifyIUnknown(this, &TObjectTreeModel::ObjectHiding);
    // Group nodes get no object and no parent. They live as long as the model, and identity
    // searches pass over them.
    for (std::size_t i = 0; i < GroupNodes.size(); ++i) {
        auto group = std::make_unique<TObjectTreeNode>();
        group->Caption = UITexts.GetItem(GroupNodes[i].TextID);
        group->ImageIndex = GroupNodes[i].ImageIndex;
        group->HelpContext = GroupNodes[i].HelpContext;
        FGroups[i] = std::move(group);
    }
}

TObjectTreeModel::~TObjectTreeModel()
{
    // Without a listener the teardown below is not reported to a view.
    FListener = nullptr;
    // The event sink goes first, so no change reaches nodes that are going.
    FEventSink->OnSourceChanged = {};
    try {
        FEventSink->DisconnectAll();
    } catch (...) {
        // The sink goes all the same; its sources drop it when they end.
    }
    // FreeNode tests this pointer and skips its own disconnecting once it is null.
    FEventSink.reset();
    for (const auto &group : FGroups) {
        for (const auto &child : group->Children) {
            // The nodes go as if deleted one by one, so a model that owns its objects still tells
            // them to hide.
            FreeNode(*child, /*objectHiding=*/false);
        }
        group->Children.clear();
    }
    FObjectReferences->OnObjectHiding = {};
    FObjectReferences->Free();
}

TObjectTreeNode *
TObjectTreeModel::NewChild(TObjectTreeNode *parent, std::int32_t row, IInterface *aObject)
{
    auto node = std::make_unique<TObjectTreeNode>();
    node->Parent = parent;
    TObjectTreeNode *result = node.get();
    if (FListener != nullptr) {
        FListener->BeginInsert(parent, row);
    }
    // The node joins the tree before it gets its object, because SetNodeObject can lead to
    // UpdateChannelState, which finds the node by searching the tree.
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    if (FListener != nullptr) {
        FListener->EndInsert();
    }
    // If hooking up the object fails, the half-made node is taken out again, the listener gets the
    // matching removal and the caller gets the exception.
    try {
        SetNodeObject(*result, aObject);
    } catch (...) {
        RemoveNode(result, /*objectHiding=*/false);
        throw;
    }
    // The listener was told of the insertion while the node was still blank; this call lets it
    // fetch the caption and picture.
    Changed(result);
    return result;
}

void TObjectTreeModel::SetNodeObject(TObjectTreeNode &node, IInterface *aObject)
{
    node.Object = nullptr;
    node.ImageIndex = -1;
    node.Color = -1;
    node.Object = aObject;
    // An object without IJXObject keeps the picture index -1 and whatever caption the node has.
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(aObject)) {
        node.Caption = jx->GetName(CaptionDepth, CaptionOptions);
        node.ImageIndex = jx->GetImageIndex();
    }
    FObjectReferences->Add(aObject);
    if (const TComPtr<IChannel> channel = Query<IChannel>(aObject)) {
        if (const TComPtr<IChannelSettings> settings = channel->GetCurrentChannelSettings()) {
            settings->AddChangeHandler(
                TSettingsChangeHandler(this, &TObjectTreeModel::ChannelSettingsChanged));
            // The handler reports only later changes, so the present state is read once here.
            UpdateChannelState(settings.Get());
        }
    }
    // FreeNode repeats this test before it disconnects; the two have to stay alike.
    if (Supports<ISignal>(aObject)) {
        FEventSink->Connect(aObject);
    }
}

TObjectTreeNode *TObjectTreeModel::Add(IInterface *aObject)
{
    if (aObject == nullptr) {
        return nullptr;
    }
    // Tested before IInstrument, so a generator that is also an instrument goes under the
    // generators and gets no instrument settings handler. FreeNode makes the same exception when
    // it removes handlers.
    if (const TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(aObject)) {
        return Add(generator.Get());
    }
    TObjectTreeNode *node = nullptr;
    if (const TComPtr<IInstrument> instrument = Query<IInstrument>(aObject)) {
        node = AddChildObject(InstrumentNode(), aObject);
        if (const TComPtr<IInstrumentSettings> settings =
                instrument->GetCurrentInstrumentSettings()) {
            settings->AddChangeHandler(
                TSettingsChangeHandler(this, &TObjectTreeModel::InstrumentSettingsChanged));
        }
    } else if (Supports<IMSMO>(aObject) || Supports<IMIMO>(aObject)) {
        // Tested before ISource and ISink, so a processing block that supports those as well still
        // lands in this group.
        node = AddChildObject(MIMONode(), aObject);
    } else if (Supports<ISource>(aObject)) {
        node = AddChildObject(SourceNode(), aObject);
    } else if (Supports<ISink>(aObject)) {
        node = AddChildObject(SinkNode(), aObject);
    }
    // An object of none of these kinds gets no node, and the caller receives null.
    if (node != nullptr) {
        AddOutputNodes(node, aObject);
        ExpandAfterAdd(node);
    }
    return node;
}

TObjectTreeNode *TObjectTreeModel::Add(IFunctionGenerator *aObject)
{
    TObjectTreeNode *node = AddChildObject(GeneratorNode(), aObject);
    if (node != nullptr) {
        ExpandAfterAdd(node);
    }
    return node;
}

void TObjectTreeModel::AddOutputNodes(TObjectTreeNode *node, IInterface *aObject)
{
    const TComPtr<ISourceContainer> container = Query<ISourceContainer>(aObject);
    // A container that does not count as multi-output gets no child nodes; StandIns replaces a
    // block of one fixed output by that output when it is dragged.
    if (!container || !IsMultiOutputContainer(container.Get())) {
        return;
    }
    for (std::int32_t i = 0; i < container->GetOutputCount(); ++i) {
        if (const TComPtr<ISource> output = container->GetOutput(i)) {
            NewChild(node, static_cast<std::int32_t>(node->Children.size()), output.Get());
        }
    }
}

void TObjectTreeModel::ExpandAfterAdd(TObjectTreeNode *node)
{
    // A node without children has nothing to open, so its group is opened instead to make it
    // visible.
    Expand(node->Children.empty() ? node->Parent : node);
}

void TObjectTreeModel::Expand(TObjectTreeNode *node)
{
    if (node == nullptr) {
        return;
    }
    // Recorded in the node as well, so the state is kept when no listener is attached.
    node->Expanded = true;
    if (FListener != nullptr) {
        FListener->ExpandNode(node);
    }
}

TObjectTreeNode *TObjectTreeModel::AddChildObject(TObjectTreeNode *node, IInterface *aObject)
{
    if (aObject == nullptr || node == nullptr) {
        return nullptr;
    }
    TObjectTreeNode *child =
        NewChild(node, static_cast<std::int32_t>(node->Children.size()), aObject);
    // Only the first child opens the parent; later ones leave its state as it is.
    if (node->Children.size() == 1) {
        Expand(node);
    }
    return child;
}

TObjectTreeNode *TObjectTreeModel::InsertNodeObject(TObjectTreeNode *aNode,
                                                    TNodeAttachMode mode,
                                                    IInterface *aObject)
{
    if (aObject == nullptr || aNode == nullptr) {
        return nullptr;
    }
    switch (mode) {
    case TNodeAttachMode::amInsertBefore:
    case TNodeAttachMode::amInsertAfter:
        // A group has no parent and so no siblings to insert among.
        if (aNode->Parent == nullptr) {
            return nullptr;
        }
        // For a node in row 2, inserting before uses row 2 and pushes the node down, while
        // inserting after uses row 3.
        return NewChild(aNode->Parent,
                        aNode->Row() + (mode == TNodeAttachMode::amInsertAfter ? 1 : 0),
                        aObject);
    case TNodeAttachMode::amAddChildFirst:
        return NewChild(aNode, 0, aObject);
    case TNodeAttachMode::amAddChildLast:
        break;
    }
    return AddChildObject(aNode, aObject);
}

TObjectTreeNode *TObjectTreeModel::FindNodeOf(IInterface *iface) const
{
    if (iface == nullptr) {
        return nullptr;
    }
    // Resolved once for the whole search and held here, so the raw pointer given to FindIn stays
    // valid.
    const TComPtr<IInterface> identity = Identity(iface);
    for (const auto &group : FGroups) {
        if (TObjectTreeNode *found = FindIn(*group, identity.Get())) {
            return found;
        }
    }
    return nullptr;
}

// Unhooks a node and its subtree from everything that refers to them but leaves the nodes in
// place; RemoveNode or the destructor erases them afterwards.
void TObjectTreeModel::FreeNode(TObjectTreeNode &node, bool objectHiding) noexcept
{
    for (const auto &child : node.Children) {
        // The children's objects are not the one hiding.
        FreeNode(*child, /*objectHiding=*/false);
    }
    // The selection and the drag target are plain pointers to nodes and would dangle once the node
    // is erased.
    FSelection.erase(std::remove_if(FSelection.begin(),
                                    FSelection.end(),
                                    [&node](TObjectTreeNode *n) { return n == &node; }),
                     FSelection.end());
    if (FDragOverNode == &node) {
        FDragOverNode = nullptr;
        FLastDragOverAccept = false;
    }
    IInterface *object = node.Object.Get();
    if (object == nullptr) {
        return;
    }
    try {
        const TComPtr<IInstrument> instrument = Query<IInstrument>(object);
        // Mirrors Add, which gives this handler to instruments but not to generators.
        if (instrument && !Supports<IFunctionGenerator>(object)) {
            if (const TComPtr<IInstrumentSettings> s = instrument->GetCurrentInstrumentSettings()) {
                s->RemoveChangeHandler(
                    TSettingsChangeHandler(this, &TObjectTreeModel::InstrumentSettingsChanged));
            }
        }
        if (const TComPtr<IChannel> channel = Query<IChannel>(object)) {
            if (const TComPtr<IChannelSettings> s = channel->GetCurrentChannelSettings()) {
                s->RemoveChangeHandler(
                    TSettingsChangeHandler(this, &TObjectTreeModel::ChannelSettingsChanged));
            }
        }
        if (FEventSink && Supports<ISignal>(object)) {
            FEventSink->Disconnect(object);
        }
        // Dropped before HideNotify below: a hiding report for this object would find the node
        // still in the tree and start removing it a second time.
        FObjectReferences->Remove(object);
    } catch (...) {
        // A node goes whatever its object says.
    }
    // An object that is hiding already is not told a second time.
    if (FOwnsObjects && !objectHiding) {
        const TComPtr<IHideNotify> hide = Query<IHideNotify>(object);
        const TComPtr<IContainedObject> contained = Query<IContainedObject>(object);
        // An object that still has a container, such as an output of a processing block, is not
        // told to hide.
        if (hide && !(contained && contained->GetContainer())) {
            hide->HideNotify();
        }
    }
}

void TObjectTreeModel::RemoveNode(TObjectTreeNode *node, bool objectHiding)
{
    TObjectTreeNode *parent = node->Parent;
    const std::int32_t row = node->Row();
    // Leaves groups and nodes that are no longer in their parent's list untouched.
    if (parent == nullptr || row < 0) {
        return;
    }
    // Keep the node's object alive while its node goes.
    const TComPtr<IInterface> hold = node->Object;
    FreeNode(*node, objectHiding);
    if (FListener != nullptr) {
        FListener->BeginRemove(parent, row);
    }
    parent->Children.erase(parent->Children.begin() + row);
    if (FListener != nullptr) {
        FListener->EndRemove();
    }
}

void TObjectTreeModel::DeleteNode(TObjectTreeNode *node)
{
    if (node != nullptr && !node->IsGroup()) {
        RemoveNode(node, /*objectHiding=*/false);
    }
}

void TObjectTreeModel::UpdateOutputNodes(ISourceContainer *aContainer)
{
    TObjectTreeNode *node = FindNodeOf(aContainer);
    if (node == nullptr) {
        return;
    }
    const std::int32_t outputCount = aContainer->GetOutputCount();
    const auto childCount = static_cast<std::int32_t>(node->Children.size());
    const bool multi = IsMultiOutputContainer(aContainer);
    // Walks children and outputs side by side and inserts each output that has no node. With
    // children A, C and outputs A, B, C, A matches, B goes in at row 1, and C matches at row 2.
    if (childCount < outputCount && multi) {
        std::int32_t output = 0;
        for (std::size_t c = 0; c < node->Children.size(); ++c) {
            TObjectTreeNode *child = node->Children[c].get();
            // The output index runs on from child to child and is never reset, so the children
            // must stand in the order of the outputs.
            while (output < outputCount) {
                const TComPtr<ISource> source = aContainer->GetOutput(output++);
                if (SameObject(source.Get(), child->Object.Get())) {
                    break;
                }
                if (source) {
                    NewChild(node, child->Row(), source.Get());
                }
            }
            // Insertions have pushed the child down. Going on from its new row keeps the loop from
            // returning to nodes it has already dealt with.
            c = static_cast<std::size_t>(child->Row());
        }
        // Outputs behind the last matched child are appended at the end; for a node without
        // children that is all of them.
        while (output < outputCount) {
            if (const TComPtr<ISource> source = aContainer->GetOutput(output++)) {
                NewChild(node, static_cast<std::int32_t>(node->Children.size()), source.Get());
            }
        }
    } else if (childCount >= outputCount && !multi) {
        // Once the container no longer counts as multi-output, its output nodes go, the last one
        // first, so the rows of the others do not shift.
        while (!node->Children.empty()) {
            RemoveNode(node->Children.back().get(), /*objectHiding=*/false);
        }
    }
}

void TObjectTreeModel::SetColor(TObjectTreeNode *node, std::int32_t aColor)
{
    if (node != nullptr && node->Color != aColor) {
        node->Color = aColor;
        Changed(node);
    }
}

std::int32_t TObjectTreeModel::GetColor(const TObjectTreeNode *node) const noexcept
{
    // Null and groups answer -1, the same as a node without a color of its own.
    return node == nullptr || node->IsGroup() ? -1 : node->Color;
}

std::vector<TComPtr<IInterface>> TObjectTreeModel::GetSelectedObjects() const
{
    std::vector<TComPtr<IInterface>> objects;
    GetSelectedObjectsInList(objects);
    return objects;
}

void TObjectTreeModel::GetSelectedObjectsInList(std::vector<TComPtr<IInterface>> &aObjectList) const
{
    // Appends to the list without clearing it. A selected group has no object and adds nothing.
    for (const TObjectTreeNode *node : FSelection) {
        if (node->Object) {
            aObjectList.push_back(node->Object);
        }
    }
}

bool TObjectTreeModel::CanEdit(const TObjectTreeNode *node) const
{
    return FEditable && node != nullptr && Supports<ISource>(node->Object.Get());
}

void TObjectTreeModel::SetNewCaption(TObjectTreeNode *node, const WideString &text)
{
    if (node == nullptr) {
        return;
    }
    node->Caption = text;
    // An object without IJXObject is renamed in the tree alone.
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(node->Object.Get())) {
        jx->SetAlias(text);
    }
    Changed(node);
}

bool TObjectTreeModel::CanStartDrag(const TObjectTreeNode *node) const
{
    return node != nullptr && !node->IsGroup() && !node->Disabled
           && std::find(FSelection.begin(), FSelection.end(), node) != FSelection.end();
}

std::int32_t TObjectTreeModel::ClickHelpContext() const
{
    if (FSelection.size() != 1) {
        return DefaultHelpContext;
    }
    const TObjectTreeNode *node = FSelection.front();
    if (node->IsGroup()) {
        return node->HelpContext;
    }
    if (const TComPtr<IJXObject> jx = Query<IJXObject>(node->Object.Get())) {
        // A context of 0 counts as none and falls back to the default.
        if (const std::int32_t context = jx->GetHelpContext(); context != 0) {
            return context;
        }
    }
    return DefaultHelpContext;
}

bool TObjectTreeModel::DragOver(TObjectTreeNode *node,
                                const std::vector<TComPtr<IInterface>> &draggedObjects)
{
    // Replace stores the new node and tells whether it differs. Over the same node the earlier
    // verdict is returned without asking the objects again, so the dragged objects must stay the
    // same until EndDrag.
    if (!Replace(FDragOverNode, node)) {
        return FLastDragOverAccept;
    }
    FLastDragOverAccept = false;
    const std::vector<TComPtr<IInterface>> dragged = StandIns(draggedObjects);
    IInterface *object = node == nullptr ? nullptr : node->Object.Get();
    const TComPtr<ISink> sink = Query<ISink>(object);
    const TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(object);
    // An object that is both sink and source does not qualify here; unless it is a generator or a
    // combined instrument, it refuses the drop.
    if (sink && !Supports<ISource>(object)) {
        FLastDragOverAccept = AcceptsOnSink(*sink, dragged);
    } else if (generator) {
        FLastDragOverAccept = AcceptsOnGenerator(*generator, dragged);
    } else if (const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(object)) {
        // The combined instrument takes all of the objects or none. The test for empty is needed
        // because all_of is true for an empty list.
        FLastDragOverAccept =
            !dragged.empty() && std::ranges::all_of(dragged, [&](const TComPtr<IInterface> &item) {
                const TComPtr<IInstrument> instrument = Query<IInstrument>(item.Get());
                return instrument && combi->CanAdd(instrument.Get());
            });
    }
    return FLastDragOverAccept;
}

bool TObjectTreeModel::Drop(const std::vector<TComPtr<IInterface>> &draggedObjects)
{
    // Target and verdict are copied first, because EndDrag clears both. Ending the drag before the
    // work also leaves no stale target if a step below throws.
    TObjectTreeNode *node = FDragOverNode;
    const bool accepted = FLastDragOverAccept && node != nullptr;
    EndDrag();
    if (!accepted) {
        return false;
    }
    // The calls below rely on the verdict from DragOver instead of testing each object again, so
    // the caller must pass the objects that were dragged there.
    const std::vector<TComPtr<IInterface>> dragged = StandIns(draggedObjects);
    // Holds the target for the whole drop, even if its node is removed on the way; the node is not
    // used after this.
    const TComPtr<IInterface> object = node->Object;
    if (Supports<IFunctionGenerator>(object.Get())) {
        // AcceptsOnGenerator lets exactly one object through, so front() exists.
        DropOnGenerator(object.Get(), dragged.front().Get());
    } else if (const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(object.Get())) {
        for (const TComPtr<IInterface> &item : dragged) {
            combi->Add(Query<IInstrument>(item.Get()).Get());
        }
    } else {
        DropOnSink(object.Get(), dragged);
    }
    return true;
}

void TObjectTreeModel::EndDrag() noexcept
{
    FDragOverNode = nullptr;
    FLastDragOverAccept = false;
}

void TObjectTreeModel::DropOnGenerator(IInterface *generator, IInterface *source)
{
    const TComPtr<IFunctionGenerator> fg = Query<IFunctionGenerator>(generator);
    TComPtr<IFGSettings> settings;
    fg->GetCurrent(settings);
    WithHeldChanges(*settings, [&] {
        TComPtr<IJXData> data;
        // An object with both interfaces delivers its data through ISource.
        if (const TComPtr<ISource> old = Query<ISource>(source)) {
            data = GetSourceDataBaseCache().GetSourceData(old.Get(), false, true, nullptr, false);
        } else if (const TComPtr<ISource2> newStyle = Query<ISource2>(source)) {
            data = newStyle->GetData();
        }
        // The type is switched only after the data went in; without data or after a failed load
        // this step is skipped.
        if (data && LoadDataIntoGenerator(fg.Get(), data.Get())) {
            settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
        }
    });
}

void TObjectTreeModel::DropOnSink(IInterface *sinkObject,
                                  const std::vector<TComPtr<IInterface>> &dragged)
{
    const TComPtr<ISink> sink = Query<ISink>(sinkObject);
    // Three sources dropped on a sink for one source connect the first to the sink itself and the
    // other two to a clone each.
    if (dragged.size() > 1 && sink->GetMaxSourceCount() == 1) {
        // One copy of the sink for each further source; a copy that cannot be made leaves
        // its source unconnected.
        (void)sink->ConnectSource(Query<ISource>(dragged.front().Get()).Get());
        for (std::size_t k = 1; k < dragged.size(); ++k) {
            TComPtr<ISink> clone;
            try {
                clone = Query<ISink>(sink->Clone(false).Get());
            } catch (...) {
                clone = nullptr;
            }
            if (clone) {
                (void)clone->ConnectSource(Query<ISource>(dragged[k].Get()).Get());
            }
        }
        return;
    }
    for (const TComPtr<IInterface> &object : dragged) {
        (void)sink->ConnectSource(Query<ISource>(object.Get()).Get());
    }
}

void TObjectTreeModel::Changed(TObjectTreeNode *node)
{
    if (FListener != nullptr) {
        FListener->NodeChanged(node);
    }
}

void TObjectTreeModel::UpdateChannelState(IInterface *settingsObject)
{
    const TComPtr<IChannelSettings> settings = Query<IChannelSettings>(settingsObject);
    if (!settings) {
        return;
    }
    // The controller of channel settings is the object the node was made for; without a node for
    // it there is nothing to update.
    TObjectTreeNode *node = FindNodeOf(settings->GetController().Get());
    if (node == nullptr) {
        return;
    }
    // A channel that is off but can be switched on is not shown as disabled; it has to be off and
    // not writable.
    const bool disabled = !settings->GetEnabled()
                          && (settings->GetSupportsSet().Bits() & ChannelEnabledWritable) == 0;
    // Replace tells whether the value differed, so the listener does not hear of settings changes
    // that leave the state alone.
    if (Replace(node->Disabled, disabled)) {
        Changed(node);
    }
}

void TObjectTreeModel::SourceChanged(TObject *, IInterface *source, std::uint32_t changes)
{
    if (TObjectTreeNode *node = FindNodeOf(source)) {
        // A caption and a picture change that arrive together cause one notification. Output
        // changes are treated apart, as the listener learns of those through insertions and
        // removals.
        if ((changes & (CaptionChanged | ImageChanged)) != 0) {
            const TComPtr<IJXObject> jx = Query<IJXObject>(source);
            if (jx && (changes & CaptionChanged) != 0) {
                node->Caption = jx->GetName(CaptionDepth, CaptionOptions);
            }
            if (jx && (changes & ImageChanged) != 0) {
                node->ImageIndex = jx->GetImageIndex();
            }
            Changed(node);
        }
        if ((changes & OutputsChanged) != 0) {
            if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(source)) {
                UpdateOutputNodes(container.Get());
            }
        }
    }
}

void TObjectTreeModel::InstrumentSettingsChanged(IInterface *sender, TSettingMask settings)
{
    if ((settings.Bits() & InstrumentOutputsChanged) == 0) {
        return;
    }
    // The sender can be the settings object, whose controller is then the instrument with the
    // node; any other sender is taken as the instrument itself.
    TComPtr<IInterface> changed(sender);
    if (const TComPtr<ISettings> s = Query<ISettings>(sender)) {
        changed = s->GetController();
    }
    if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(changed.Get())) {
        UpdateOutputNodes(container.Get());
    }
}

void TObjectTreeModel::ChannelSettingsChanged(IInterface *sender, TSettingMask)
{
    // Whether the channel is on and whether it may be switched on change with different
    // flags (a measurement brings the first, the end of one the second): the state is
    // read anew after every change.
    UpdateChannelState(sender);
}

void TObjectTreeModel::ObjectHiding(TObject *, IInterface *object)
{
    // One object can have several nodes, so the search repeats until none is left. It ends because
    // each node found is a child, never a group, and RemoveNode takes it out.
    while (TObjectTreeNode *node = FindNodeOf(object)) {
        RemoveNode(node, /*objectHiding=*/true);
    }
}

} // namespace kelvara

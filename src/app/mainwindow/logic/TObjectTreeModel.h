#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class IFunctionGenerator;
class ISourceContainer;
class TObject;
class TObjectReferences;
class TSourceEventsMultiSink;

// One node of the object tree: a group node (no object) or the node of an object.
struct TObjectTreeNode
{
    TComPtr<IInterface> Object;
    WideString Caption;
    std::int32_t ImageIndex = -1;
    // Text colour; -1 for the default colour.
    std::int32_t Color = -1;
    // Greyed out: a channel that cannot be used.
    bool Disabled = false;
    bool Expanded = false;
    // The help context of a group node; 0 for object nodes.
    std::int32_t HelpContext = 0;
    TObjectTreeNode *Parent = nullptr;
    std::vector<std::unique_ptr<TObjectTreeNode>> Children;

    bool IsGroup() const noexcept { return Parent == nullptr; }
    std::int32_t Row() const noexcept;
};

// What a view of the object tree learns: structure changes (announced before and after),
// nodes whose display changed and nodes to expand. Rows count among the parent's children;
// a nil parent stands for the top level.
class TObjectTreeListener
{
public:
    virtual void BeginInsert(TObjectTreeNode *parent, std::int32_t row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TObjectTreeNode *parent, std::int32_t row) = 0;
    virtual void EndRemove() = 0;
    virtual void NodeChanged(TObjectTreeNode *node) = 0;
    virtual void ExpandNode(TObjectTreeNode *node) = 0;

protected:
    ~TObjectTreeListener() = default;
};

// Where InsertNodeObject places the new node relative to the given one.
enum class TNodeAttachMode : std::uint8_t {
    amInsertBefore,
    amInsertAfter,
    amAddChildFirst,
    amAddChildLast
};

// The contents of the main window's object tree, without a window: the instruments,
// generators, sources, processing blocks and sinks of the program under five group nodes,
// each object with its name and picture, the outputs of multi-output objects below them.
// Nodes follow their objects: a name, picture or output list that changes is shown anew, a
// channel that cannot be used greys out, and an object that hides loses its node at once.
// Also the rules of the tree's editing, clicks and drag and drop. When the tree owns its
// objects, a node that goes tells its object to hide (unless the object lives in a
// container). The view sets the selection and listens. Main thread.
class TObjectTreeModel
{
public:
    static constexpr std::int32_t DefaultHelpContext = 40;

    explicit TObjectTreeModel(bool ownsObjects = false);
    ~TObjectTreeModel();
    TObjectTreeModel(const TObjectTreeModel &) = delete;
    TObjectTreeModel &operator=(const TObjectTreeModel &) = delete;

    void SetListener(TObjectTreeListener *listener) noexcept { FListener = listener; }

    // The group nodes: instruments, generators, sources, processing blocks, sinks.
    const std::array<std::unique_ptr<TObjectTreeNode>, 5> &Groups() const noexcept
    {
        return FGroups;
    }
    TObjectTreeNode *InstrumentNode() const noexcept { return FGroups[0].get(); }
    TObjectTreeNode *GeneratorNode() const noexcept { return FGroups[1].get(); }
    TObjectTreeNode *SourceNode() const noexcept { return FGroups[2].get(); }
    TObjectTreeNode *MIMONode() const noexcept { return FGroups[3].get(); }
    TObjectTreeNode *SinkNode() const noexcept { return FGroups[4].get(); }

    // Adds the object under the group of its kind, with its outputs below it when it is a
    // multi-output container; nil for nil and for objects of no known kind.
    TObjectTreeNode *Add(IInterface *aObject);
    TObjectTreeNode *Add(IFunctionGenerator *aObject);
    // Nil for a nil object.
    TObjectTreeNode *AddChildObject(TObjectTreeNode *node, IInterface *aObject);
    TObjectTreeNode *
    InsertNodeObject(TObjectTreeNode *aNode, TNodeAttachMode mode, IInterface *aObject);
    // The first node in tree order whose object is `iface` (same object identity); nil for
    // nil or none.
    TObjectTreeNode *FindNodeOf(IInterface *iface) const;
    // Deletes the node with its children; group nodes stay.
    void DeleteNode(TObjectTreeNode *node);
    // Shows the container's outputs anew below its node.
    void UpdateOutputNodes(ISourceContainer *aContainer);

    void SetColor(TObjectTreeNode *node, std::int32_t aColor);
    // -1 for nil and for group nodes.
    std::int32_t GetColor(const TObjectTreeNode *node) const noexcept;

    // The selection, kept by the view in its order.
    void SetSelection(std::vector<TObjectTreeNode *> nodes) { FSelection = std::move(nodes); }
    const std::vector<TObjectTreeNode *> &Selection() const noexcept { return FSelection; }
    // The objects of the selected nodes; group nodes have none.
    std::vector<TComPtr<IInterface>> GetSelectedObjects() const;
    void GetSelectedObjectsInList(std::vector<TComPtr<IInterface>> &aObjectList) const;

    // Captions may be edited only while editing is on and only for sources; a new caption
    // also becomes the object's alias.
    bool Editable() const noexcept { return FEditable; }
    void SetEditable(bool value) noexcept { FEditable = value; }
    bool CanEdit(const TObjectTreeNode *node) const;
    void SetNewCaption(TObjectTreeNode *node, const WideString &text);

    // The help context of a click with the current selection: the group's for one group
    // node, the object's (when not 0) for one object node, else 40.
    std::int32_t ClickHelpContext() const;

    // The objects a drag of the selection carries; empty when no object node is selected.
    std::vector<TComPtr<IInterface>> DragObjects() const { return GetSelectedObjects(); }
    // Whether a press on the node may start a drag: only on an object node that the press
    // left selected (a greyed node cannot be selected, and a drag carries the selection).
    bool CanStartDrag(const TObjectTreeNode *node) const;
    // Whether the dragged objects may drop on the node: sources on a sink that has room for
    // them and fits them, one source with data in the time domain on a generator that plays
    // arbitrary waveforms, oscilloscopes on a combined instrument that can take each of them.
    // A processing block of one fixed output, which has no output node, stands for that
    // output (so a block never feeds itself or what feeds it: the sink refuses such a source).
    // Asked again for the same node, the last answer is given.
    bool DragOver(TObjectTreeNode *node, const std::vector<TComPtr<IInterface>> &dragged);
    // Drops on the node of the last accepted drag-over test; false when it did not accept
    // (the caller's own behaviour then applies). Clears the remembered test.
    bool Drop(const std::vector<TComPtr<IInterface>> &dragged);
    void EndDrag() noexcept;

private:
    TObjectTreeNode *NewChild(TObjectTreeNode *parent, std::int32_t row, IInterface *aObject);
    void SetNodeObject(TObjectTreeNode &node, IInterface *aObject);
    void AddOutputNodes(TObjectTreeNode *node, IInterface *aObject);
    void ExpandAfterAdd(TObjectTreeNode *node);
    void Expand(TObjectTreeNode *node);
    void FreeNode(TObjectTreeNode &node, bool objectHiding) noexcept;
    void RemoveNode(TObjectTreeNode *node, bool objectHiding);
    void Changed(TObjectTreeNode *node);
    void UpdateChannelState(IInterface *settings);
    void SourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    void InstrumentSettingsChanged(IInterface *sender, TSettingMask settings);
    void ChannelSettingsChanged(IInterface *sender, TSettingMask settings);
    void ObjectHiding(TObject *sender, IInterface *object);
    void DropOnGenerator(IInterface *generator, IInterface *source);
    void DropOnSink(IInterface *sink, const std::vector<TComPtr<IInterface>> &dragged);

    std::unique_ptr<TSourceEventsMultiSink> FEventSink;
    bool FOwnsObjects;
    TObjectReferences *FObjectReferences;
    TObjectTreeNode *FDragOverNode = nullptr;
    bool FLastDragOverAccept = false;
    std::array<std::unique_ptr<TObjectTreeNode>, 5> FGroups;
    std::vector<TObjectTreeNode *> FSelection;
    bool FEditable = true;
    TObjectTreeListener *FListener = nullptr;
};

} // namespace kelvara

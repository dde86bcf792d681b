#pragma once

#include "foundation/TInterfacedHideObject.h"
#include "signals/IMIMO.h"
#include "signals/IMSMO.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomSignal.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObjectReferences;

// Base of containers: a signal holding other objects (its sub-objects: signals, sink and
// source containers) and exposing some of their sinks and outputs as its own. The three lists
// keep their entries alive; an entry that ends drops out by itself; adding an entry twice needs
// two removals. Saved as the signal fields, SIDX (positions of the saved sub-objects), RIDX and
// TIDX (positions of the exposed sinks and outputs), CLST (the connections between the
// sub-objects) and one container per signal sub-object; loading creates the sub-objects through
// the program's class registry and connects them again. A sub-object that cannot be created is
// skipped (its class GUID is reported by SkippedClasses) and the rest loads.
// Main thread only.
class TCustomMSMO : public TSignalInterfaced<TCustomSignal, IMSMO, ISinkContainer, ISourceContainer>
{
public:
    KELVARA_CLASS_GUID("{0F1E3781-0B94-4AC8-A2B5-F996B2D449C0}")

    explicit TCustomMSMO(IInterface *controller = nullptr);
    ~TCustomMSMO() override;

    // Indexes outside the lists raise the list's index error.
    TComPtr<ISink> GetSink(std::int32_t nIndex) override;
    std::int32_t GetSinkCount() override;
    std::int32_t IndexOfSink(IInterface *aSink) override;
    TComPtr<ISource> GetOutput(std::int32_t nIndex) override;
    std::int32_t GetOutputCount() override;
    std::int32_t IndexOfOutput(IInterface *aOutput) override;
    TComPtr<IInterface> GetSubObject(std::int32_t nIndex) override;
    std::int32_t GetSubObjectCount() override;
    std::int32_t IndexOfSubObject(IInterface *aObject) override;

    // Empties the exposed sinks, the exposed outputs and the sub-objects, in this order.
    void Clear();
    // Appends a sub-object; it neither links the object to the container nor exposes anything.
    void Add(ISignal *aSignal);
    void AddSourceContainer(ISourceContainer *aSourceContainer);
    void AddSinkContainer(ISinkContainer *aSinkContainer);
    // One removal from the sub-objects.
    void Remove(IInterface *aObject);

    virtual void BeginUpdate();
    // An end without a begin is ignored.
    virtual void EndUpdate();

    TObjectReferences &Sinks() const noexcept { return *FSinks; }
    TObjectReferences &Outputs() const noexcept { return *FOutputs; }
    TObjectReferences &SubObjects() const noexcept { return *FSubObjects; }
    bool Embedded() const noexcept { return FEmbedded; }
    void SetEmbedded(bool value) noexcept { FEmbedded = value; }
    // The class GUIDs of the sub-objects the last load skipped (none created); nil GUIDs stand
    // for sub-objects without a class GUID.
    const std::vector<TGUID> &SkippedClasses() const noexcept { return FSkippedClasses; }

    TOnCreateSignalFromIFFStream OnCreateSignalFromIFFStream;

protected:
    TComPtr<ISignal>
    DoCreateSignalFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    std::int32_t UpdateCount() const noexcept { return FUpdateCount; }
    // The sink lies inside: it is a sub-object or its container is one.
    bool IsInside(ISignal *aSignal);

    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    // Every sink it is or holds has sources, all of them inside.
    bool AllInputsInside(IInterface *aObject);
    bool SourcesAllInside(ISink *aSink);
    TObjectIndices PositionOf(IInterface *aEnd, bool bSink);

    TObjectReferences *FSinks;
    TObjectReferences *FOutputs;
    TObjectReferences *FSubObjects;
    std::int32_t FUpdateCount = 0;
    bool FEmbedded = false;
    std::vector<TGUID> FSkippedClasses;
};

// The plain group that saves whole setups and parts of them; keeps its exposed lists clean
// when sub-objects go.
class TCustomSignalGroup : public TCustomMSMO
{
public:
    KELVARA_CLASS_GUID("{803E972C-ABDC-4D1E-B3F7-7AFD65B0AA9E}")

    explicit TCustomSignalGroup(IInterface *controller = nullptr);
    // Empties the lists while the removal bookkeeping can still run.
    ~TCustomSignalGroup() override;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TCustomSignalGroup>(); }
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("MSMO"); }
    virtual void SubObjectRemoved(TObject *sender, IInterface *aObject, std::int32_t nIndex);
};

// A group that exposes by itself the sinks and outputs whose connections cross its border;
// recomputed when sub-objects come or go, once at the outermost EndUpdate inside an update.
class TCustomSignalCombiner : public TCustomSignalGroup
{
public:
    KELVARA_CLASS_GUID("{DF0C639A-C4E7-47C4-ABA2-B3819CDA7622}")

    explicit TCustomSignalCombiner(IInterface *controller = nullptr);

    void EndUpdate() override;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TCustomSignalCombiner>(); }
    void SubObjectRemoved(TObject *sender, IInterface *aObject, std::int32_t nIndex) override;

private:
    void SubObjectAdded(TObject *sender, IInterface *aObject, std::int32_t nIndex);
    void RequestUpdate();
    void UpdateInOutputLists();
    bool HasOutsideSource(ISink *aSink);
    bool HasOutsideSink(ISource *aOutput);

    bool FUpdateInOutputListsNeeded = false;
};

// A plain list of sinks that can be a sub-object of a container (not a signal).
class TCustomSinkContainer : public TInterfaced<TInterfacedHideObject, ISinkContainer>
{
public:
    using TInterfaced::TInterfaced;

    // Appends the sink unless it is listed.
    void Add(ISink *aSink);
    TComPtr<ISink> GetSink(std::int32_t nIndex) override;
    std::int32_t GetSinkCount() override;
    std::int32_t IndexOfSink(IInterface *aSink) override { return IndexOf(aSink); }
    std::int32_t IndexOf(IInterface *aSink);

private:
    std::vector<TComPtr<ISink>> FSinkList;
};

} // namespace kelvara

#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TOwned.h"
#include "signals/ISink.h"
#include "signals/TCustomSignal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class ISource;
class TSourceEventsMultiSink;

// The consumer end of the signal graph (graph lines, meters, writers, the inputs of
// processing objects). Keeps its sources in connection order and connects and disconnects
// them together with the source's own list of sinks, so either side may start; refuses
// what it cannot take with the results of SignalFlags.h; hears the changes of all its
// sources through one event sink and hands each to SourceChanged; may end itself when its
// last source goes (DeleteOnNoSources). A connect, disconnect or hide keeps the sink alive
// with a reference of its own until it is over. Main thread only.
class TCustomSink : public TSignalInterfaced<TCustomSignal, ISink>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{9FD10C34-8C1A-46CB-A79D-440F2FCBA64B}")

    explicit TCustomSink(IInterface *controller = nullptr);
    ~TCustomSink() override;

    std::uint32_t GetSupportedDataTypesSI() override { return FSupportedDataTypesSI; }
    TComPtr<ISource> GetSource(std::int32_t nIndex) override;
    std::int32_t GetSourceCount() override;
    std::int32_t GetMaxSourceCount() override { return FMaxSourceCount; }
    // Disconnects the last sources until no more than a positive maximum are left.
    void SetMaxSourceCount(std::int32_t value);
    bool GetDeleteOnNoSources() override { return FDeleteOnNoSources; }
    void SetDeleteOnNoSources(bool value) override { FDeleteOnNoSources = value; }
    bool Compatible(ISource *aSource) override;
    std::int32_t ConnectSource(ISource *aSource) override;
    std::int32_t DisconnectSource(ISource *aSource) override;
    std::int32_t DisconnectSources() override;
    bool IsInput(ISource *aSource, bool bOnlyDirect) override;
    // Position of the source; -1 when absent.
    std::int32_t IndexOfSource(ISource *aSource) const noexcept;

    // With a non-zero depth the names of the sources follow the sink's own, unless the
    // alias is asked for and set; a negative depth names the whole chain.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    using TCustomSignal::GetName;
    // "( " + the sources' names joined by ", " + " )"; empty without sources. AOutput is
    // for processing objects that name one of their outputs.
    virtual WideString
    GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const;

    bool IsConnecting() const noexcept { return FIsConnecting; }
    bool IsDisconnecting() const noexcept { return FIsDisconnecting; }
    bool MultiConnect() const noexcept { return FMultiConnect; }
    void SetMultiConnect(bool value) noexcept { FMultiConnect = value; }
    void SetSupportedDataTypesSI(std::uint32_t value) noexcept { FSupportedDataTypesSI = value; }

    // Published actions: disconnect every source; let the user pick the ones to disconnect.
    void DisconnectAllSources();
    void DisconnectSourcesDialog();

    void HideNotify() noexcept override;
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("SINK"); }

    TNotifyEvent OnConnectSource;
    TNotifyIndex OnDisconnectingSource;
    TNotifyEvent OnDisconnectedSource;

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;

    virtual void SourceConnected();
    virtual void SourceDisconnecting(std::int32_t nIndex);
    // May end the sink (DeleteOnNoSources).
    virtual void SourceDisconnected();
    virtual void SourceChanging(TObject *sender, IInterface *aSource);
    virtual void SourcesChanging(TObject *sender);
    // Holds the sink's changes around SourceChanged.
    virtual void SourceChangedEvent(TObject *sender, IInterface *aSource, std::uint32_t dwChanges);
    virtual void SourcesChanged(TObject *sender);
    // Passes on only the name bit of the source's changes.
    virtual void SourceChanged(ISource *aSource, std::uint32_t dwChanges);

    // Every connected source reports every property as changed once.
    void AfterLoad(TIFFStream *aIFF,
                   PChunkItem aChunk,
                   std::uint32_t dwOptions,
                   std::uint32_t &result) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    TSourceEventsMultiSink &EventSink() noexcept;
    // Sources a and b change places in the connection order (a block whose inputs have roles
    // lets the user swap them); nothing unless both are valid positions.
    void ExchangeSources(std::int32_t a, std::int32_t b) noexcept;
    // The sink as its partners see it: the ISink that QueryInterface answers. A class that
    // reaches ISink on a second path (through an interface derived from it) answers that one.
    virtual ISink *SinkInterface() noexcept { return this; }

    std::uint32_t FSupportedDataTypesSI = 0;
    bool FMultiConnect = false;

private:
    class TSourcesEventSink;

    void UpdateSourceActions();
    // Drops the entry of aSource appended last, with its subscription.
    void RemoveLastEntry(ISource *aSource) noexcept;
    // The source lists this sink at least as often as this sink lists the source.
    bool InStepWith(ISource *aSource);
    // Disconnects the last source until `keep` are left or a step removes nothing.
    std::int32_t DisconnectDownTo(std::int32_t keep);

    TOwned<TSourcesEventSink> FEventSink;
    std::vector<TComPtr<ISource>> FSources;
    std::int32_t FMaxSourceCount = 1;
    bool FDeleteOnNoSources = false;
    bool FIsConnecting = false;
    bool FIsDisconnecting = false;
};

// Declares the overrides of a block that makes its own copies, sets up its sub-objects, follows
// its sources' changes and keeps settings of its own in its chunk.
#define KELVARA_SINK_BLOCK_OVERRIDES                                                               \
    TCustomSignal *NewInstance() const override;                                                   \
    void CreateSubObjects() override;                                                              \
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;                        \
    KELVARA_JX_DATA_CHUNK_OVERRIDES

// The source feeds the sink directly or, unless bOnlyDirect, through sources that are
// sinks themselves (an output answers for its processing object). Relies on the graph
// having no cycles.
bool IsInputOf(ISource *aSource, ISink *aSink, bool bOnlyDirect);

} // namespace kelvara

#pragma once

#include "foundation/TOwned.h"
#include "signals/IMIMO.h"
#include "signals/TCustomOutput.h"
#include "signals/TCustomSink.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// How a processing object pairs its inputs with its outputs.
enum class TMimoMode : std::uint8_t {
    mmAllToAll, // every output depends on every input
    mmOneToOne, // input i feeds output i
    mmCustom,   // the subclass routes the changes itself
};

// Makes an output of a TCustomBaseOutput class; stands for the class in AddOutputOfClass.
using TCustomBaseOutputClass = TCustomBaseOutput *(*)(IInterface *controller);

template <class T>
TCustomBaseOutput *NewBaseOutput(IInterface *controller)
{
    return CreateObject<T>(controller);
}

// A node of the signal graph with inputs and outputs (filters, mathematics, spectra,
// decoders, worker blocks): a sink that owns a list of outputs and routes the changes of
// its inputs to them under its TMimoMode. Names its outputs, refuses connections that would
// close a loop through itself, can disconnect or delete itself when its inputs or its
// consumers go, and saves its outputs inside its own container ("RIFF"/"MIMO" holding one
// "RIFF"/"SRC " per output, found again by its OUT# field).
//
// Owns its outputs (aggregated, see TCustomBaseOutput): they end with it or through
// DeleteOutput, and their memory stays while references taken through them remain.
// Subclasses make their outputs in CreateSubObjects (AddOutput, AddOutputOfClass); outputs
// made then are initialised with the object. Main thread only.
class TCustomMIMO : public TSignalInterfaced<TCustomSink, IMIMO, ISourceContainer>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{B0ECA69B-D458-4708-9C81-895F24627239}")

    explicit TCustomMIMO(IInterface *controller = nullptr);
    ~TCustomMIMO() override;

    // The data callbacks of TCustomOutput, Sender being the output: no buffer here; new
    // data carry the time stamp of the first input (0 without inputs).
    virtual std::int64_t GetOutputDataSize(TObject *sender);
    virtual bool SetOutputDataSize(TObject *sender, std::int64_t nDataSize);
    virtual void *GetOutputDataPointer(TObject *sender);
    virtual TDateTime GetOutputNewDataDateTime(TObject *sender);

    // Nil outside 0 .. count-1.
    TComPtr<ISource> GetOutput(std::int32_t nIndex) override;
    virtual TCustomBaseOutput *GetOutputObj(std::int32_t nIndex) const noexcept;
    std::int32_t GetOutputCount() override;
    std::int32_t IndexOfOutput(IInterface *aOutput) override;
    std::int32_t DisconnectSinks() override;
    WideString GetOutputName(ISource *aOutput, std::int32_t nDepth, TNameFlags options) override;
    bool GetIsOutputCountVariable() override { return FIsOutputCountVariable; }
    bool GetHaveOutputsOwnName() override;
    bool GetDisconnectOnNoSources() override { return FDisconnectOnNoSources; }
    void SetDisconnectOnNoSources(bool value) override { FDisconnectOnNoSources = value; }
    bool GetDisconnectOnNoSink() override { return FDisconnectOnNoSink; }
    void SetDisconnectOnNoSink(bool value) override { FDisconnectOnNoSink = value; }
    bool GetDeleteOnNoSink() override { return FDeleteOnNoSink; }
    void SetDeleteOnNoSink(bool value) override { FDeleteOnNoSink = value; }
    bool GetIsNameTransparent() const noexcept { return FIsNameTransparent; }
    TMimoMode GetMode() const noexcept { return FMode; }

    // ISink, reached also through IMIMO.
    std::uint32_t GetSupportedDataTypesSI() override;
    TComPtr<ISource> GetSource(std::int32_t nIndex) override;
    std::int32_t GetSourceCount() override;
    std::int32_t GetMaxSourceCount() override;
    bool GetDeleteOnNoSources() override;
    void SetDeleteOnNoSources(bool value) override;
    // Also refuses its own outputs and the outputs of processing objects that it feeds or
    // that feed themselves.
    bool Compatible(ISource *aSource) override;
    std::int32_t ConnectSource(ISource *aSource) override;
    std::int32_t DisconnectSource(ISource *aSource) override;
    std::int32_t DisconnectSources() override;
    bool IsInput(ISource *aSource, bool bOnlyDirect) override;

    // With exactly one output, the output takes the same alias.
    void SetAlias(const WideString &value) override;
    // A name change reaches every output too.
    void Changed(std::uint32_t dwChanges) override;
    void HideNotify() noexcept override;
    // The outputs hold their changes for the whole load and report once afterwards.
    std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("MIMO"); }
    WideString
    GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const override;

    // Published action, offered while there are two outputs or more.
    void DisconnectAllSinks();

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    ISink *SinkInterface() noexcept override;
    void InitSubObjects() override;
    void AfterInitialize() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;

    // An output of the class (TCustomBaseOutput when nil), inserted at Index (appended when
    // negative).
    TCustomBaseOutput *AddOutputOfClass(TCustomBaseOutputClass aOutputClass, std::int32_t index);
    // An output of the class (TCustomOutput when nil) served by the data callbacks above,
    // with data-type code aDataTypeSI.
    TCustomOutput *
    AddOutput(std::uint32_t aDataTypeSI, TCustomOutputClass aOutputClass, std::int32_t index);
    // Takes over an output made with this object as controller.
    void InsertOutput(TCustomBaseOutput *aOutput, std::int32_t index);
    // Ends the output for its holders and drops it from the list; nothing outside the list.
    void DeleteOutput(std::int32_t index);

    void SourceConnected() override;
    void SourceDisconnected() override;
    void SourceChanging(TObject *sender, IInterface *aSource) override;
    void SourcesChanging(TObject *sender) override;
    void SourceChangedEvent(TObject *sender, IInterface *aSource, std::uint32_t dwChanges) override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    // The OnDisconnectedSink handler of every output.
    // Nothing while the object ends.
    void OutputSinkDisconnected(TObject *sender);

    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    // Whether a save with these options leaves the outputs' samples out: here when every
    // input is saved beside the object (LoadSaveInputsInside) and one is connected, since the
    // outputs are computed again after loading. A block whose outputs follow a rule of its own
    // answers that rule instead; options that already hold LoadSaveWithoutData reach the
    // outputs in any case.
    virtual bool SavesOutputsWithoutData(std::uint32_t dwOptions);

    bool FDisconnectOnNoSources = false;
    bool FDisconnectOnNoSink = false;
    bool FDeleteOnNoSink = false;
    bool FIsOutputCountVariable = false;
    TMimoMode FMode = TMimoMode::mmAllToAll;
    bool FCopyDataDistribution = true;
    bool FIsNameTransparent = false;

private:
    friend class TCustomBaseOutput;

    // The output paired with an input in mmOneToOne; nil when there is none.
    TCustomBaseOutput *PairedOutput(IInterface *aSource);
    // Input i's name when output i is aOutput, for i below both counts; false otherwise.
    bool PairedInputName(const IInterface *aOutput,
                         std::int32_t nDepth,
                         TNameFlags options,
                         WideString &name) const;
    void OutputsChanged(std::uint32_t dwChanges);

    std::vector<TOwned<TCustomBaseOutput>> FOutputs;
};

} // namespace kelvara

#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/Variant.h"
#include "signals/ISource.h"
#include "signals/TCustomSignal.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// How a source's drawing colour is chosen.
enum class TColorMode : std::uint8_t { cmAuto, cmAsSource, cmUser };

// The producer end of the signal graph (instrument channels, generator and file sources,
// the outputs of processing objects). Keeps the sinks it feeds, connects and disconnects
// them together with the sink's own list, and describes its data: buffer and data-type
// code, size, axis, time stamp, unit, the shown output range (fixed, or following the data
// and optionally widened to standard values) and its colour. Every property change goes
// out as a change flag. The sample buffer belongs to subclasses. A connect, disconnect or
// hide keeps the source alive with a reference of its own until it is over. Main thread.
class TCustomSource : public TSignalInterfaced<TCustomSignal, ISourceInternal>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{B4D0B0D4-5697-41C5-A0CA-2DCD17A62570}")

    explicit TCustomSource(IInterface *controller = nullptr);
    ~TCustomSource() override;

    std::int32_t GetColor() override { return FColor; }
    // -1 is the automatic colour; it switches a user colour to automatic.
    void SetColor(std::int32_t value) override;
    bool GetColoredBitmap() override { return FColoredBitmap; }
    TColorMode GetColorMode() const noexcept { return FColorMode; }
    virtual void SetColorMode(TColorMode value);
    // -1 automatic, -2 as the source, else the user's colour.
    std::int32_t GetColorAndColorMode() const noexcept;
    void SetColorAndColorMode(std::int32_t value);

    double GetSampleFrequency() override { return FSampleFrequency; }
    virtual void SetSampleFrequency(double value);
    double GetBinsPerHz() override { return FBinsPerHz; }
    void SetBinsPerHz(double value);
    WideString GetUnit() override { return FUnit; }
    void SetUnit(const WideString &value) override;
    // Changes the unit unless it is locked; bForce changes a locked one too.
    virtual void SetUnitEx(const WideString &aUnit, bool bForce);
    bool GetUnitLocked() override { return FUnitLocked; }
    void SetUnitLocked(bool value) override { FUnitLocked = value; }
    // The unit in the user-interface language; a logarithmic distribution shows the
    // logarithm of a plain unit. Writing it locks the unit unless it is the no-unit text
    // and raises the unit parser's error for an invalid text.
    WideString GetUnitUI() const;
    void SetUnitUI(const WideString &value);

    double GetMinVal() override { return FBounds.rLow; }
    double GetMaxVal() override { return FBounds.rHigh; }
    void SetMinVal(double value);
    void SetMaxVal(double value);
    // Sets the output range before snapping; a fixed range changes only with bForce.
    // Empty or reversed ranges leave the shown range as it is.
    virtual void SetMinMaxVal(double rMin, double rMax, bool bForce);
    void SetMinMaxVal(const TBounds &bounds, bool bForce);
    const TBounds &BoundsOriginal() const noexcept { return FBoundsOriginal; }
    // A range Variant of the shown range; writing fixes the range and stops snapping.
    Variant GetOutputRange() const;
    void SetOutputRange(const Variant &value);
    WideString GetOutputRangeUnit() const { return GetUnitUI(); }
    bool GetOutputRangeFixed() const noexcept { return FOutputRangeFixed; }
    void SetOutputRangeFixed(bool value);
    bool GetOutputRangeSnapToStd() const noexcept { return FOutputRangeSnapToStd; }
    void SetOutputRangeSnapToStd(bool value);

    std::int64_t GetDataSize() override { return FDataSize; }
    virtual void SetDataSize(std::int64_t value);
    TDomain GetDomain() override { return FDomain; }
    void SetDomain(TDomain value) noexcept { FDomain = value; }
    double GetStartVal() override { return FStartVal; }
    void SetStartVal(double value);
    TDateTime GetDateTime() override { return FDateTime; }
    void SetDateTime(TDateTime value) noexcept { FDateTime = value; }
    // The time stamp that new data gets; 0 here.
    virtual TDateTime GetNewDataDateTime() { return 0; }
    std::int64_t GetPreSamples() override { return FPreSamples; }
    void SetPreSamples(std::int64_t value);
    std::int64_t GetPostSamples() override { return GetDataSize() - GetPreSamples(); }
    void *GetDataPointer() override { return nullptr; }
    std::int32_t GetResolution() override { return FResolution; }
    void SetResolution(std::int32_t value);
    std::uint32_t GetDataDistribution() override { return FDataDistribution; }
    void SetDataDistribution(std::uint32_t value) noexcept { FDataDistribution = value; }
    // The Variant element type of the data-type code.
    std::uint16_t GetDataType() const noexcept;
    // The data type changes only while no sink is connected.
    void SetDataType(std::uint16_t value);
    std::uint32_t GetDataTypeSI() override { return FDataTypeSI; }
    void SetDataTypeSI(std::uint32_t value);
    std::uint32_t GetDataProtectionKind() override { return FDataProtectionKind; }
    void SetDataProtectionKind(std::uint32_t value) noexcept { FDataProtectionKind = value; }

    TComPtr<ISink> GetSink(std::int32_t nIndex) override;
    std::int32_t GetSinkCount() override;
    std::int32_t GetMaxSinkCount() override { return FMaxSinkCount; }
    bool Compatible(ISink *aSink) override;
    std::int32_t ConnectSink(ISink *aSink) override;
    std::int32_t DisconnectSink(ISink *aSink) override;
    std::int32_t DisconnectSinks() override;
    std::int32_t IndexOfSink(ISink *aSink) const noexcept;
    bool IsConnecting() const noexcept { return FIsConnecting; }
    bool IsDisconnecting() const noexcept { return FIsDisconnecting; }

    // Copies the properties of aSource whose change bits are in dwMask (range, frequency,
    // bins per Hz, size, pre-samples, unit, start value, resolution, colour) in one held
    // change; answers the bits it did not handle.
    virtual std::uint32_t CopySourceProperties(ISource *aSource, std::uint32_t dwMask);

    // Stamps new data with GetNewDataDateTime, except a loaded non-zero time stamp.
    void Changed(std::uint32_t dwChanges) override;

    // Published actions: disconnect every sink; let the user pick the ones to disconnect.
    void DisconnectAllSinks();
    void DisconnectSinksDialog();
    // For sources whose colour is not the user's choice.
    void UnregisterColorAndModeProperty();

    void HideNotify() noexcept override;
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("SRC "); }

    TNotifyEvent OnConnectSink;
    TNotifyEvent OnDisconnectedSink;

    // Widens a non-negative value to the next of 1, 2, 4, 8 times its decade (the decade
    // in single precision): 3 gives 4, 9 gives 10, 0.5 gives 0.8000000119.
    static double SnapToStdValue(double value);

    // The attributes of the colour item.
    std::vector<std::int32_t> FColorAndColorModeStdValues{-1};
    std::vector<std::int32_t> FColorAndColorModeAliasKeyArray{-1, -2};
    std::vector<std::uint32_t> FColorAndColorModeAliasStringOrIDArray{0x100274, 0x100275};

protected:
    void CreateSubObjects() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    // The description, then the samples through the buffer of GetDataPointer (plain or
    // enciphered); the result carries LoadSaveResultNoData when no samples were loaded, and
    // the buffer is then silent. Ends with the change of new data at the end of a stream.
    // The index among the container's outputs, the description and the samples, stored in
    // the narrowest type that keeps them (CompactSampleType); LoadSaveResultNoData when no
    // samples were written. Faults of the chunk stream raise.
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    // Also answers ISource, the base of ISourceInternal.
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;

    virtual void SinkConnected();
    virtual void SinkDisconnected();
    void UpdateOutputRange();

    bool FMultiConnect = true;
    std::int32_t FMaxSinkCount = 0;

private:
    void LoadDescription(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    // True when samples were read into the buffer.
    bool LoadSamples(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    void SaveDescription(TIFFStream *aIFF, PChunkItem aChunk);
    // True when the samples were written.
    bool SaveSamples(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    void UpdateSinkActions();
    void RemoveLastEntry(ISink *aSink) noexcept;
    bool InStepWith(ISink *aSink);

    std::vector<TComPtr<ISink>> FSinks;
    bool FIsConnecting = false;
    bool FIsDisconnecting = false;
    std::int64_t FDataSize = 0;
    TDomain FDomain = TDomain::dmTime;
    double FStartVal = 0;
    TDateTime FDateTime = 0;
    std::int64_t FPreSamples = 0;
    std::int32_t FColor = 0;
    TColorMode FColorMode = TColorMode::cmUser;
    bool FColoredBitmap = false;
    double FSampleFrequency = 10000;
    double FBinsPerHz = 0;
    WideString FUnit;
    bool FUnitLocked = false;
    TBounds FBounds{-200, 200};
    TBounds FBoundsOriginal{0, 0};
    bool FUpdatingOutputRange = false;
    bool FOutputRangeFixed = false;
    bool FOutputRangeSnapToStd = false;
    std::int32_t FResolution = 16;
    std::uint32_t FDataDistribution = 0;
    std::uint32_t FDataTypeSI = 0;
    std::uint32_t FDataProtectionKind = 0;
};

} // namespace kelvara

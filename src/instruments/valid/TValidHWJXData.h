#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/objects/IJXDataFactory.h"
#include "instruments/valid/TValidHW.h"
#include "signals/ISource2.h"
#include "signals/SetSourceFromData.h"
#include "signals/TCustomSignal.h"
#include "signals/TWorkerLoadIFFData.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class TValidHWJXData;

// The channel of a measured-data instrument: holds each measured block as a data object
// over the instrument's common time axis and announces it with the new-data and stream
// flags. Ranges itself automatically when its instrument asks for it, rescales a complete
// block when the probe gain or the unit changes, and copies the block into a plain array
// of doubles for readers of the older source interface.
class TValidChannelJXData : public TSignalInterfaced<TValidChannel, ISource2Internal>
{
public:
    KELVARA_CLASS_GUID("{4E9D27A1-8C35-4B60-A1F4-D27E05B93C18}")

    TValidChannelJXData(TValidHW *owner, std::int32_t channel);
    ~TValidChannelJXData() override;

    // ISource2 and ISource2Internal: the current block.
    TComPtr<IJXData> GetData() override { return FData; }
    // Sets the block (nothing for the present one) and announces it once.
    void SetData(IJXData *aData) override;
    // Sets the empty block of the channel.
    void ClearData() override;

    // Every produced block arrives here: auto-ranging first (unless empty) when the
    // instrument performs it, then scaled by a probe gain other than 1. `known`: what the
    // caller knows of the block (see SetSourceFromData), used when it is not scaled.
    void SetNewData(IJXData *aData, bool bIsEmpty, const TKnownBlockParts *known = nullptr);
    // Moves the next range one entry up or down when the block lies beyond or well inside
    // the device range.
    virtual void AutoRangeStep(IJXData *aData);
    virtual bool IsRangeMaxReachable();
    // The lowest and highest raw code and the code of zero for the group's coupling,
    // resolution and range.
    virtual void GetRawLimits(TSettingsGroupEx group,
                              std::int64_t &rawMin,
                              std::int64_t &rawMid,
                              std::int64_t &rawMax) = 0;

    void SetUnitEx(const WideString &aUnit, bool bForce) override;
    // The samples as doubles, built on demand; nil while loading or without samples.
    void *GetDataPointer() override;
    TDateTime GetNewDataDateTime() override { return GetDateTime(); }
    TDateTime GetDateTime() override { return TCustomSource::GetDateTime(); }

protected:
    void InitSubObjects() override;
    void ProbeGainChanged() override;
    [[nodiscard]] std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;

private:
    friend class TValidHWJXData;

    TValidHWJXData *OwnerJXData() const noexcept;
    // SetData with what the caller knows of the block, if anything.
    void SetDataKnown(IJXData *aData, const TKnownBlockParts *known);
    // A complete block whose sample count is the data size.
    bool HasCompleteBlock();
    void ReplaceData(TComPtr<IJXData> data);
    // After the instrument's load: the saved block, or the empty one when none was loaded.
    void TakeLoadedBlock();

    TComPtr<IJXData> FData;
    double FLastValue = 0;
    std::vector<double> FDataArray;
    TComPtr<IJXData> FLoadedData;
    // What the empty block of ClearData is made from; it is made again when they change.
    struct TEmptyBlockSettings
    {
        WideString Unit;
        bool Reachable = false;
        std::int64_t RawMin = 0;
        std::int64_t RawMax = 0;
        double RangeMin = 0;
        double RangeMax = 0;
        bool operator==(const TEmptyBlockSettings &) const = default;
    };
    TEmptyBlockSettings FEmptyBlockSettings;
    // The empty block of those settings, ready to be built on the current axis.
    TComPtr<IJXDataFactory> FEmptyBlock;
    // What that block is built from once it is known to be plain ranged data: each new axis
    // then gets a new object with these parts instead of a run of the factory.
    struct TEmptyBlockParts
    {
        double Min = 0;
        double Max = 0;
        WideString Unit;
        TComPtr<IArrayNew> Array;
        std::uint32_t Flags = 0;
        std::int64_t TimeStamp = 0;
        // Array as a gain/offset view and the raw codes behind it, when it is one.
        TComPtr<IArrayNewGainOffset> Codes;
        TComPtr<IArrayNew> RawCodes;
    };
    std::optional<TEmptyBlockParts> FEmptyBlockParts;
    // The probe gain the present block is scaled by.
    double FDataGain = 1;
};

// A validated instrument whose channels hold their blocks as data objects on one time axis
// per measurement run: the infinite axis starts at the trigger moment (pre-trigger samples
// have negative times), and each block is the part of it the measurement covers. Stream
// blocks follow one another on the same axis; a block-mode measurement starts a new one.
class TValidHWJXData : public TValidHW
{
public:
    KELVARA_CLASS_GUID("{B7A30E62-5D18-4C9F-8E24-6F1A09D3C751}")

    explicit TValidHWJXData(const WideString &description,
                            TValidChannelClass channelClass,
                            TDescriptionHooks *hooks = nullptr);
    ~TValidHWJXData() override;

    // The measurement is complete: stamps it and builds the axis of its blocks from the
    // device group.
    void MarkNewMeasurement() override;
    void EnsureCommonBase();
    // The pre-trigger samples of the current block that were really measured.
    virtual std::int64_t ValidPreSamples() = 0;

    void ValidateChange(THWTR kind,
                        TSettingsGroupEx group,
                        TSettingIndex setting,
                        std::int32_t channel,
                        std::int64_t value) override;

    TValidChannelJXData *JXDataChannel(std::int32_t channel) const noexcept
    {
        return static_cast<TValidChannelJXData *>(ChannelObject(channel));
    }
    const TComPtr<IJXData> &CommonBase() const noexcept { return FCommonBase; }
    // The common base's axis parts as a source reads them (linear interface and array),
    // borrowed from it; none when the base was not built here as a part of the run's axis.
    TKnownBlockParts CommonBaseParts() const noexcept { return FCommonBaseParts; }
    // The run's unbounded axis, which the blocks' axes are parts of: made when first asked
    // for, from the axis array the run keeps.
    const TComPtr<IJXData> &CommonBaseInfinite();
    std::int64_t DataLowIndex() const noexcept { return FDataLowIndex; }
    std::uint32_t DataFlagsExtra() const noexcept { return FDataFlagsExtra; }

    // Each non-empty block runs the channel's auto-ranging step first.
    bool FPerformAutoRanging = false;

protected:
    // Loading starts again from the current settings and takes the axis of the first saved
    // source; the channels share one loader, so that their blocks share one base.
    KELVARA_JX_LOAD_HOOK_OVERRIDES;

private:
    friend class TValidChannelJXData;

    void BuildCommonBase();
    // Makes the part [first, first + count - 1] of the run's axis, with its data flags
    // changed, the common base. `slice`: that part's array when the caller has it already.
    void SetRunAxisPart(std::int64_t first,
                        std::int64_t count,
                        std::uint32_t clear,
                        std::uint32_t set,
                        TComPtr<IArrayNew> slice = nullptr);
    // The array of the present block axis when the next block-mode run needs the same part
    // [first, first + count - 1] of an axis with the same step: the run's axis array and
    // that part of it are then kept for the new run, whose data objects and time stamp are
    // its own. Nil when a new axis array is needed.
    TComPtr<IArrayNew> SamePartOfSameAxis(double delta, std::int64_t first, std::int64_t count);
    void SetCommonBase(TComPtr<IJXData> base) noexcept;
    void ForgetRunAxis() noexcept;
    // The loader the channels share while a setup is read.
    IWorkerLoadIFFData &OldDataLoader();

    TSettingsGroupEx FBaseSourceSettings = TSettingsGroupEx::sgCur;
    // The run's axis: its unbounded array and time stamp; the data object over them is made
    // only on request (most runs never ask).
    TComPtr<IArrayNew> FRunAxis;
    // The step of FRunAxis, which starts at 0.
    double FRunAxisDelta = 0;
    std::int64_t FRunAxisStamp = 0;
    TComPtr<IJXData> FCommonBaseInfinite;
    TComPtr<IJXData> FCommonBase;
    // Borrowed from FCommonBase; set with it.
    TKnownBlockParts FCommonBaseParts;
    std::int64_t FDataLowIndex = 0;
    std::uint32_t FDataFlagsExtra = 4;
    TComPtr<IWorkerLoadIFFData> FOldDataLoader;
};

} // namespace kelvara
